// Swinging-part chains: selected joints of a model (hair, straps, tails, cables) form chains of links
// that a per-frame position solver moves under gravity, the model's own movement, the global wind
// sway, link constraints, a floor and collision spheres; each joint's world matrix is then turned so
// that its bone points at the solved tip. The owner keeps a ChainDesc (tables plus a few live values),
// runs ChainSetup once after the model's first matrix update and one solver every frame after it.
// The chain state lives in the parts (ModelPart::chain). The collider list is one static list, so
// the solvers are not reentrant.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class ModelObject;
class ModelPart;

enum : uint8_t { CHAIN_NONE = 255 };  // a joint byte that names no joint

enum : uint32_t {
  CHAIN_NO_COLLIDER_LIST = 0x1,
  CHAIN_NO_CONSTRAINTS = 0x2,
  CHAIN_NO_SIDE_LINKS = 0x4,
  CHAIN_NO_LENGTH_RESTORE = 0x8,
  CHAIN_NO_BEND_LIMIT = 0x10,
  CHAIN_NO_INTEGRATION = 0x20,
  CHAIN_NO_SWAY = 0x40,
  CHAIN_NO_COLLISION = 0x80,
  CHAIN_NO_FLOOR = 0x100,
  CHAIN_MOVEMENT_DRAG = 0x200,  // ChainUpdateB only
};

// Bits of the model's flags word that the character classes set for their chains.
enum : uint32_t {
  UNIT_CHAIN_UNSCALED_MOVE = 0x100000,  // the model's movement is carried without the inertia factor
  UNIT_CHAIN_RESEAT = 0x200000,         // re-seat every chain on the current pose at the next solve
};

enum : uint16_t { CHAIN_COLLIDER_CAPSULE = 1 };  // any other kind: a sphere between the two points
enum : uint32_t { CHAIN_MAX_COLLIDERS = 64 };     // entries past this are not built

struct ChainCollider {
  uint16_t kind;
  uint8_t jointA;
  uint8_t jointB;
  float blend;   // sphere: the centre's place from point B (0) to point A (1)
  float radius;
  Vec4 pointA;   // in joint A's frame
  Vec4 pointB;   // in joint B's frame
};

struct ChainSphere {
  Vec4 centre;
  float radius;
};
struct ChainColliderList {
  uint32_t count;
  ChainSphere entries[CHAIN_MAX_COLLIDERS];
};

enum : int { CHAIN_LINKS = 4 };  // side links A to D

struct ChainDesc {
  uint32_t count = 0;
  const uint8_t* joints = nullptr;
  const uint8_t* links[CHAIN_LINKS] = {};  // A, B, C, D; null = none
  const uint8_t* parent = nullptr;
  const uint8_t* tip = nullptr;
  const float* gravityTable = nullptr;
  const float* dampingTable = nullptr;
  const float* bendLimitTable = nullptr;
  const float* phaseTable = nullptr;
  const float* amplitudeTable = nullptr;
  const ChainCollider* colliders = nullptr;
  uint32_t colliderCount = 0;
  float gravity = 15.0f;
  float damping = 0.7f;
  uint32_t iterations = 0;
  float swayAngle = 0.0f;
  float stiffness = 1.0f;
  float inertia = 1.0f;
  ModelPart* const* partTable = nullptr;  // indexed by joint number (below the part count)
  ModelObject* colliderModel = nullptr;   // null: the chain's own model
  uint32_t flags = 0;
};

// The wind every chain sways in: a vector and the sway step.
struct ChainWindState {
  Vec4 wind;
  float swayStep;
};
extern ChainWindState ChainWind;

// length: the hanging length of an element with neither a tip nor a parent.
void ChainSetup(ModelObject* model, ChainDesc* desc, float length);
void ChainSetJointTarget(ModelObject* model, ChainDesc* desc, uint32_t i, const Vec4* point);
void ChainClearJointTarget(ModelObject* model, ChainDesc* desc, uint32_t i);
// The full solver (collide: push the tips out of the collider spheres), and the two others: exact
// side and parent links with movement drag (B), relaxed links without floor on the sides (C).
void ChainUpdate(ModelObject* model, ChainDesc* desc, bool collide);
void ChainUpdateB(ModelObject* model, ChainDesc* desc);
void ChainUpdateC(ModelObject* model, ChainDesc* desc);
// wind = (0, 0, 1) turned by the yaw, times strength x 20; sway step = pi / 3 x speed.
void ChainSetWind(float yaw, float strength, float speed);
// The static list from the joints' current matrices; null without colliders, count or model.
const ChainColliderList* ChainColliderBuild(const ChainCollider* colliders, uint32_t count, ModelObject* model);
// Pushes the tip out of the spheres onto their surface, keeping its distance to the anchor; whether
// any sphere held it.
bool ChainCollide(const ChainColliderList* list, Vec4* tip, const Vec4* anchor);
void ChainResetPose(ModelObject* model, ChainDesc* desc);
