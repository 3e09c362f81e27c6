// Enemy type 0x25, module "rel\em25.rel": a smaller enemy that rides a joint of a host of the common
// family or walks on its own for 900 frames. A host takes a dormant unit and drives it through its
// sixteen operations (perch, strike, throw debris, flinch, drop off, withdraw); on the ground it walks,
// runs and turns toward the player and lunges for a grab with a button-mash escape. It never leaves the
// pool by itself: death, withdrawal or a reset return it to a hidden dormant state, from which it can
// be placed again.
//
// Its package: 3 and 4 the body, 6 the effect data (bank 29), motions 7 to 42 (the unit's), key tables
// 12 to 45, 46 and 47 (51 and 52 with player kind 2) the grabbed player's motions, 48 to 50 the three
// props' model, textures and motion.
#pragma once

#include <cstdint>

#include "prog/em/em_frame.h"
#include "prog/enemy/lib/em_damage.h"

struct ModuleRecord;

enum : uint8_t {
  EM25_DORMANT = 0, EM25_APPEAR = 1, EM25_DECIDE = 2, EM25_WALK = 3, EM25_RUN = 4, EM25_TURN = 5, EM25_LUNGE = 6,
  EM25_GRAB = 7, EM25_MOUNT = 8, EM25_PERCH = 9, EM25_STRIKE = 10, EM25_THROW = 11, EM25_MOVE_STATES = 12,
};
enum : uint8_t { EM25_FLINCH_HOST = 0, EM25_DROP_OFF = 1, EM25_LIGHT = 2, EM25_HEAVY = 3, EM25_ALERT_HIT = 4 };
enum : uint8_t { EM25_WITHDRAW = 0, EM25_DEATH = 1, EM25_COLLAPSE = 2 };
// typeFlags; the ones cleared every Move.
enum : uint32_t {
  EM25_DIRECT = 0x1, EM25_SENSED = 0x4, EM25_REACTING = 0x8, EM25_PROPS = 0x10, EM25_TILTED = 0x20,
  EM25_FRAME_BITS = 0x1 | 0x2 | 0x4 | 0x8 | 0x20,
};
// The room-control (script) flag word's bit that stops the life countdown.
enum : uint32_t { EM25_LIFE_PAUSED = 0x20000 };
enum : int16_t { EM25_LIFE = 900 };
enum : uint8_t { EM25_HOST_JOINT = 3, EM25_EFFECT_GROUP = 71 };
extern const char EM25_MODULE_FILE[];
extern const EmAttackParam EM25_ATTACKS[3];

class Em25 : public EmType {
 public:
  static constexpr uint8_t kType = 0x25;
  void Move() override;

  // The sixteen operations its hosts call, in their slot order (9 to 24).
  virtual bool IsFree();
  virtual void AttachTo(EnemyBase* host, int joint, const Vec4* position, const Vec4* rotation);
  virtual void Perch();
  virtual void StartAttack();
  virtual bool AttackLanded();
  virtual void StartThrow();
  virtual int GetMotionFrame();
  virtual void Withdraw();
  virtual bool IsReleased();
  virtual void Knock(int flag);
  virtual void Reset();
  virtual bool IsDormant();
  virtual void PlaceAt(const Vec4* position, float yaw);
  virtual bool IsExposed();
  virtual void Flinch();
  virtual bool PartnerNearer();

  UnitRef<EnemyBase> host;
  uint8_t hostJoint = EM25_HOST_JOINT;
  uint8_t attached = 0;
  int16_t life = 0, noApproach = 0, alertCooldown = 0, idleSound = 0, rideEffect = 0, grabBody = 0;
  uint8_t released = 0, attackLanded = 0, exposed = 0;
  UnitRef<ModelObject> props[3];
  MotionData propMotion{};
  float squash = 1.0f;
  uint8_t effectGroup = EM25_EFFECT_GROUP;
  Vec4 routePoint{}, target{};
  float routeYaw = 0.0f, routeYawAbs = 0.0f, routeYawCopy = 0.0f, playerDistCopy = 0.0f;
  int16_t timerA = 0, timerB = 0;
  uint16_t loops = 0;
  uint32_t keptSound = 0;
  HitShape shapes[3];
};

// The damage of a hit of the kind (before the attached rule) and its hit effect of bank 29 (-1 none).
int Em25HitDamage(const Em25* unit, uint8_t kind, bool near);
int Em25HitEffect(uint8_t kind, bool near);
// The player's routine while the unit holds him.
void Em25GrabbedRoutine(EnemyBase* player);

Em25* Em25Construct(void* slot);
int Em25Create(void* slot);
int Em25Prolog(int argument, ModuleRecord* record);
void Em25Register();
