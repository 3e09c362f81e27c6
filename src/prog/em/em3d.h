// Enemy type 0x3D, module "rel\em3d.rel": a large helicopter on the player's side, staged by room
// scripts. It cannot be destroyed (its hit points stay 1): hits only make it complain over the radio,
// at most once every 90 frames. It idles around a hover point; sent to one of eight fixed hover points,
// it flies there, holds, shoots the common-family enemies around the matching attack point with two
// rotary guns, fires one of its missiles at the point and moves on to the next pair (after 7 comes 0).
// It carries four missiles on joints 12 to 15; when they are spent, each attack makes a fresh one at
// joint 12.
//
// Its package: 3 the effect data (bank 50), 5 and 6 the body's mesh and textures, 7 and 8 the
// missiles' mesh and textures. Its sounds are the room's (category 6).
#pragma once

#include <cstdint>

#include "prog/em/em_flyer.h"
#include "prog/em/em_frame.h"

struct ModuleRecord;

enum : uint8_t { EM3D_IDLE = 0, EM3D_FLY_TO = 1, EM3D_ATTACK = 2, EM3D_DASH = 3, EM3D_MOVE_STATES = 4 };
// Frame flags: facing the attack point, idle and ready, the attack's last 30 frames, a radio request,
// ordered, guard mode, idle (the guns aim at the hover point).
enum : uint32_t {
  EM3D_FACING = 0x1, EM3D_READY = 0x2, EM3D_ENDING = 0x4, EM3D_RADIO = 0x8, EM3D_ORDERED = 0x10,
  EM3D_GUARD = 0x20, EM3D_IDLING = 0x40,
};
enum : int { EM3D_POINTS = 8, EM3D_MISSILES = 4, EM3D_RADIO_COOLDOWN = 90, EM3D_ATTACK_FRAMES = 240 };
// The messages of its radio: a complaint, a close call, the warning and the two reports.
enum : int { EM3D_MES_COMPLAINT = 2, EM3D_MES_CLOSE = 3, EM3D_MES_WARNING = 4, EM3D_MES_FEW = 5, EM3D_MES_MANY = 6 };
constexpr float EM3D_TARGET_RANGE = 12000.0f;
extern const char EM3D_MODULE_FILE[];

class Em3d : public EmType {
 public:
  static constexpr uint8_t kType = 0x3D;
  void Move() override;
  // Itself and the missiles it carries keep running in the world pause.
  void SetPauseRun(int on) override;
  // The script operations.
  bool IsReady() const { return (frameFlags & EM3D_READY) != 0; }
  void SetPoint(int point, float range);
  void WarpToPoint(int point, const Vec4* at, float yaw, float range);
  void SetHoverPoint(const Vec4* at) {
    if (at) idleHover = *at;
  }
  bool IsAttackEnding() const { return (frameFlags & EM3D_ENDING) != 0; }
  void RequestRadio() { frameFlags |= EM3D_RADIO; }
  void SetGuardPlayer() { frameFlags |= EM3D_GUARD; }

  uint32_t frameFlags = 0;
  int32_t wait = 0, second = 0;
  int32_t warned = 0;
  int32_t targets = 0;  // the targets counted in this attack
  EmBob bob;
  Vec4 velocity{};
  Vec4 idleHover{0.0f, 0.0f, 0.0f, 1.0f};
  int32_t point = 0;
  int32_t goOrder = 0;
  int32_t secondTimer = 0;
  UnitRef<EnemyBase> target;
  uint32_t engineSound = 0;
  int32_t radioCooldown = 0;
  float targetRange = EM3D_TARGET_RANGE;
  UnitRef<ModelObject> missiles[EM3D_MISSILES];
  uint8_t gunCounter = 0;
  uint8_t effectId = 0;
};

// A point index held to 0..7.
int Em3dClampPoint(int point);
// The hover and attack points of index n (held to 0..7).
const Vec4& Em3dHoverPoint(int point);
const Vec4& Em3dAttackPoint(int point);

Em3d* Em3dConstruct(void* slot);
int Em3dCreate(void* slot);
int Em3dProlog(int argument, ModuleRecord* record);
void Em3dRegister();
