// Enemy type 0x30, module "rel\em30.rel": a large rooted creature. It rests until a hit reaches it,
// then turns its body toward the player while he keeps 2000 or more away; joint 3 follows the player
// by itself. Hits cannot take it below 1 hit point: it dies only when a hit finds it at 0, and fades
// out (it is never released). Placement flag bit 31 hides meshes A and B and hangs three props on
// joint 3, each with four swinging sub-props.
//
// Its package: 3 and 4 the body's model data and textures, 5 and 7 meshes A and B (textures 6), 8, 9
// (variant 0) or 10, 11 and 12 meshes C to F (textures 4), 13 the effect data (bank 40), motions 14
// (rest, flinch, death) and 15 (facing), 17 to 19 the sub-prop's model data, textures and motion, 20
// and 21 the prop's model data and textures, 22 to 30 its motions and 31 its link data.
//
// Type 0x34 (em34.h) is built on the same steps: the rooted class below, the hit intake with its own
// damage table, the target, the joint's look, rest, facing, flinch and the fade.
#pragma once

#include <cstdint>

#include "prog/em/em_frame.h"
#include "prog/enemy/base/unit_ref.h"
#include "prog/runtime/draw/shadow.h"
#include "prog/world/chain/chain.h"

struct ModuleRecord;
class ModelData;

enum : uint8_t { EM30_REST = 0, EM30_FACE = 1, EM30_MOVE_STATES = 2 };
// typeFlags (the status word): bits 0 to 4 are cleared at every step's start; LOOK lets joint 3
// follow the player; bit 3 is the frame's EM_TYPE_STATUS_DAMAGED.
enum : uint32_t { EM30_FRAME_BITS = 0x1F, EM30_LOOK = 0x10 };
// Placement flag bit 31: the prop build.
enum : uint32_t { EM30_PLACE_PROPS = 0x80000000u };
enum : uint8_t { EM30_PROPS = 3, EM30_SUB_PROPS = 4 };
enum : uint8_t { EM30_LOOK_JOINT = 3 };
// The facing state's range: nearer than this the creature rests again.
constexpr float EM30_REST_RANGE = 2000.0f;
// Kinds 7, 8 and 33 from a player nearer than this (squared) deal 10.
constexpr float EM30_NEAR_SHOT2 = 4000.0f * 4000.0f;
extern const char EM30_MODULE_FILE[];

// What types 0x30 and 0x34 share.
class EmRooted : public EmType {
 public:
  Vec4 turnTarget{};  // the player, or the next route point toward him
  Vec4 faceTarget{};  // the facing state steers toward it
  float lookYaw = 0.0f;
  ChainDesc chainA{}, chainB{};
  HitShape shapes[3] = {};
  int32_t fadeCounter = 0;
  ShadowCaster shadowCaster{};  // on the shared six shadow points
};

class Em30 : public EmRooted {
 public:
  static constexpr uint8_t kType = 0x30;
  void Move() override;

  ModelData* meshA = nullptr;
  ModelData* meshB = nullptr;
  UnitRef<ModelObject> props[EM30_PROPS];
  UnitRef<ModelObject> subProps[EM30_PROPS][EM30_SUB_PROPS];
  MotionData propMotions[9] = {};  // slots 22 to 30
  MotionData subPropMotion{};
};

// ---- The rooted creature's steps (types 0x30 and 0x34) ------------------------------------------------

// A hit's damage: the base, and whether a draw's bit 0 is added (10 or 11, 50 or 51).
struct EmRootedDamage {
  int base;
  bool drawn;
};
// The damage a hit of the kind deals with the player at that squared distance.
EmRootedDamage Em30HitDamage(uint8_t kind, float playerDist2);
// The pending hit: no-hit timer 1 (17 for kind 16), the damage of the table with 1 hit point kept, the
// kind's hit effects; at 0 hit points the kill and the die routine.
void EmRootedTakeHit(EmRooted* unit, EmRootedDamage (*damage)(uint8_t kind, float playerDist2));
// A step's start: the hit intake (not while the unit is unbuilt), the frame's status bits cleared, the
// target chosen.
void EmRootedBeginStep(EmRooted* unit, EmRootedDamage (*damage)(uint8_t kind, float playerDist2));
// A step's end after the routine: the joint's look, the shadow, the parts linked, the push, the body
// and the background.
void EmRootedEndStep(EmRooted* unit);
// A further mesh of the package with its textures added to the body; the node, or null (one line when
// a slot is missing).
ModelData* EmRootedAddMesh(EmRooted* unit, uint32_t mesh, uint32_t texture);
// The turn target: the player, or the next route point toward him (none while the hit points are 0);
// the player counts as far while the unit is not yet built.
void EmRootedSelectTarget(EmRooted* unit);
// Joint 3's yaw eased toward the player (60 degrees at most) while EM30_LOOK is set, else back.
void EmRootedTurnJoint(EmRooted* unit);
// The body's volume, its push and background body, its four hit shapes, the shadow joints, the aim
// joint and the area shading.
void EmRootedBody(EmRooted* unit, float radius, float push, float height);
// Rest: the motion looped (blend 30) until the hit record's state or its no-hit timer is not 0: facing.
void EmRootedRest(EmRooted* unit, uint32_t motion);
// Facing's step: the motion started (blend 10), the body turned toward the face target by pi/64 at
// most, the motion stepped; whether the player is nearer than 2000.
bool EmRootedFace(EmRooted* unit, uint32_t motion);
// Flinch: the motion once with the blend, then facing with argument 10.
void EmRootedFlinch(EmRooted* unit, uint32_t motion, uint32_t blend);
// Die: the motion once with the blend; at its end the state bits 0, 5, 6 and 7 and the body collision
// off; 30 frames, then the opacity falls by 0.02 a frame to 0 and the body is undrawn. Never released.
void EmRootedDie(EmRooted* unit, uint32_t motion, uint32_t blend);

Em30* Em30Construct(void* slot);
int Em30Create(void* slot);
int Em30Prolog(int argument, ModuleRecord* record);
void Em30Register();
