// The layers around the player's body motion: the head-look controller (a look pose on the second
// motion layer toward the nearest enemy in sight), the upper-body twist, the body-parts record (the
// model-data nodes of body, hands, face and heads with the drawing models they carry, the weapon's
// hand pose and the face channel), the foot sounds from the motion's sound cues, the release of the
// camera and light overrides the states took, and the side-spot test of the trigger areas.
#pragma once

#include <cstdint>

#include "prog/player/base/pl_motion.h"
#include "prog/runtime/memory/vecmath.h"
#include "prog/player/base/pl_unit_ref.h"

class EnemyBase;
class ModelData;
class ModelObject;
class PlayerBase;

// ---- Head look -----------------------------------------------------------------------------------

enum : uint8_t { PL_LOOK_OFF = 0, PL_LOOK_ACTIVE = 1, PL_LOOK_RESUME = 2 };
enum : int32_t { PL_LOOK_PRIORITY = 0x7fffffff, PL_LOOK_FRAMES = 20 };
constexpr float kPlLookMaxAngle = 0.7853982f;  // 45 degrees
constexpr float kPlLookStep = 0.10471976f;     // 6 degrees a frame
constexpr float kPlLookRange2 = 2.5e7f;        // 5000 units, squared
constexpr float kPlLookPreference = 1.0e5f;    // taken off a priority unit's squared distance

struct PlHeadLook {
  PlayerBase* owner = nullptr;
  PlUnitRef target;
  int32_t timer = 0;
  uint16_t side = 0;  // 1 while the positive-side pose plays
  uint8_t state = PL_LOOK_ACTIVE;
  float angle = 0.0f;
  PlPair poseA;  // the negative side
  PlPair poseB;  // the positive side
};

void PlHeadLookInit(PlHeadLook* look, PlayerBase* owner);
void PlHeadLookSet(PlHeadLook* look, const PlPair& poseA, const PlPair& poseB, int start);
// What the states that must not look around call: pose A cleared.
void PlHeadLookOff(PlHeadLook* look);
void PlHeadLookStateSet(PlHeadLook* look, uint8_t state);
void PlHeadLookPlay(PlayerBase* player, const PlPair& pose, int start);
EnemyBase* PlHeadLookTarget(PlayerBase* player);
// Where one looks and aims at a unit: its aim part's joint (its position without one) plus its aim
// offset.
Vec4 PlUnitAimPoint(EnemyBase* unit);
void PlHeadLookStep(PlHeadLook* look);

// ---- Body parts ----------------------------------------------------------------------------------

enum : uint32_t { PL_NODE_NAME = 40, PL_BODY_NODES = 8 };

// What a node of the body is to its kind (the head variants replace the face and head nodes).
enum : uint8_t {
  PL_ROLE_NONE = 0,
  PL_ROLE_FACE = 1,
  PL_ROLE_HEAD = 2,       // the attached head model
  PL_ROLE_HEAD_PART = 3,  // the second head node
  PL_ROLE_ARM = 4,
  PL_ROLE_VARIANT = 5,  // a head variant's node
};

// A model-data node of the body with the drawing model it carries (the name is what was attached;
// empty for a node without a drawing model).
struct PlNode {
  ModelData* node = nullptr;
  const uint8_t* data = nullptr;
  int16_t pose = -1;
  uint8_t role = PL_ROLE_NONE;
  char name[PL_NODE_NAME] = {};
};

// The face's key-stream channel: the key data of the package slot it plays and whether it holds the
// last key.
struct PlFaceChannel {
  const uint8_t* keys = nullptr;
  uint32_t length = 0;
  uint16_t slot = 0;  // 0: stopped
  uint16_t frame = 0;
  uint8_t holdLast = 0;
};

// The two channel records the main player class drives (the idle part animations).
struct PlPoseChannel {
  uint8_t mode = 0;
  uint16_t frame = 0;
};

enum : int8_t { PL_NODE_NONE = -1 };

struct PlBodyParts {
  PlayerBase* owner = nullptr;
  PlNode body;                  // the first data node: the body model
  PlNode nodes[PL_BODY_NODES];  // the further nodes, in the order the kind adds them
  uint8_t nodeCount = 0;
  int8_t face = PL_NODE_NONE;      // index of the face node
  int8_t attached = PL_NODE_NONE;  // the attached head model (its node flag 0x8 hides it)
  PlNode rightHand, leftHand;
  int16_t leftPrevious = 0;  // the left pose that 99 repeats
  PlBlock weaponHand;        // the hand data the held weapon stores
  int32_t weaponPose = 0;
  PlBlock weaponMotionSet;  // the weapon's hand pose data
  int32_t holdKind = 0;
  PlFaceChannel faceChannel;
  float twist = 0.0f;
  PlPoseChannel poseChannels[2];
};

// The node flag that hides a drawing node.
enum : uint32_t { PL_NODE_HIDDEN = 0x8 };

void PlBodyPartsInit(PlBodyParts* parts, PlayerBase* owner);
// Binds the body model (package slots data and texture) with its drawing model: the skeleton and the
// first data node. False when a slot is absent or the data is refused (the player stays without one).
bool PlBodySetMain(PlayerBase* player, uint32_t dataSlot, uint32_t textureSlot, const char* model);
// Adds a node bound to package slots (data, texture) carrying the named drawing model (null or ""
// none); the node's index, or PL_NODE_NONE when a slot is absent or no node could be had.
int PlBodyAddNode(PlayerBase* player, uint32_t dataSlot, uint32_t textureSlot, const char* model);
// The same from given model data and texture (a head variant's, which may come from another package).
int PlBodyAddNodeData(PlayerBase* player, const PlBlock& data, const PlBlock& texture, const char* model);
// Replaces a hand: the old node removed, a new one from the data with the package's texture slot
// and the named drawing model.
void PlBodySetHand(PlayerBase* player, PlNode* hand, const PlBlock& data, uint32_t textureSlot, const char* model,
                   int pose);
// Removes node i (its drawing model with it) and closes the gap; the face and attached indices follow.
void PlBodyRemoveNode(PlayerBase* player, int i);
// Gives node i its role (the face and head roles also set the face and attached indices).
void PlBodySetRole(PlayerBase* player, int i, uint8_t role);
// Removes every node of the role.
void PlBodyRemoveRole(PlayerBase* player, uint8_t role);
// Node i's model-data flags word gets the bits (0x40, 0x20: the kinds' drawing marks).
void PlBodyNodeFlags(PlayerBase* player, int i, uint32_t bits);
void PlBodySetHidden(PlayerBase* player, int i, bool hidden);
// The names of the body's drawing models in order: body, further nodes, right hand, left hand.
int PlBodyNames(const PlBodyParts* parts, const char* out[], int capacity);

void PlTwistSet(PlBodyParts* parts, float angle);
void PlTwistApply(PlayerBase* player);
void PlSetWeaponMotionSet(PlBodyParts* parts, const PlBlock& data, int32_t holdKind);
// The upper body of a ready frame: the twist, the part matrices, the held weapon's matrices and its
// aim ray (drawn as the player's, with the ray's three arguments).
void PlReadyFrameCommon(PlayerBase* player, int drawBeam, int skipTest, int strong);
void PlFaceReset(PlayerBase* player);
void PlFaceChannelPlay(PlBodyParts* parts, uint32_t slot);
void PlFaceChannelStop(PlBodyParts* parts);
void PlFaceChannelStep(PlBodyParts* parts);
// Releases the camera and light overrides playerFlags records; whether any was released.
bool PlScopeViewEnd(PlayerBase* player);

// ---- Foot sounds ---------------------------------------------------------------------------------

// What one sound cue plays: the step sound (number cue - 1 of the category, at the part), whether it
// marks a footstep (status flag 32), and up to two extra sounds of category 1 (0: none) at the root
// part or at part 0.
struct PlFootCue {
  int category = 0;
  int part = 0;
  bool footstep = false;
  int extra = 0;    // surface 0: 42 or 47 at the root part
  int costume = 0;  // the armoured costume's clank at part 0
};
// The cue's sounds for the surface bits and whether the player is the partner character in costume
// setting 2; a cue of 0 plays nothing (category 0).
PlFootCue PlFootCueFor(uint8_t cue, uint8_t surface, bool armouredPartner);
void PlFootSound(PlayerBase* player);

// ---- Side spot -----------------------------------------------------------------------------------

// 1 for a free spot on the positive side of the wall ahead, 2 on the negative side, 0 none.
int PlSideSpotCheck();

// The effect (bank, number) of the player's footsteps of step kind 0 or 1 from its current data
// record; false without one (the effects' footsteps on surface 4).
bool PlFootstepEffect(int stepKind, int* bank, int* number);
