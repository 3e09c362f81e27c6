/*
 * Flies a hovering gunship that circles in wait, goes on order to a numbered point, rakes the
 * ground there with two guns at the enemies it finds, and ends each run with one missile. A run
 * goes Idle, FlyTo, Attack and back to Idle; WarpToPoint enters through Dash in place of FlyTo.
 * The states only steer, pick targets and raise frame flags. Move then drops lost targets, tilts
 * the body, rebuilds the matrices and lets Guns act on those flags, so the order within Move
 * matters. Radio lines share one cooldown, which Move counts down.
 */
#include "prog/em/em3d.h"

#include <algorithm>
#include <cmath>

#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/seam/em_item_port.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/vecmath.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/seam/world_effect_port.h"

const char EM3D_MODULE_FILE[] = "rel\\em3d.rel";

namespace {

constexpr float kPi = kMathPi;
constexpr float kDeg30 = 0.5235988f;
constexpr float kTurn = 0.034906585f;
enum : uint32_t { kEffects = 3, kMesh = 5, kTexture = 6, kMissileMesh = 7, kMissileTexture = 8 };
enum : int { kBank = 50, kRoom = 6 };
enum : int {
  kSndEngine = 0, kSndGuns = 1, kSndImpact = 10, kSndFlyTo = 105, kSndComplaint = 108, kSndClose = 109,
  kSndWarning = 110, kSndFew = 113, kSndMany = 114,
};
constexpr uint32_t kSightMask = 0x404000;
constexpr uint32_t kMessageFlags = 0x2000052;
constexpr uint32_t kObjCastFlag = 0x1000000;  // cleared with room lighting: the hovering body's own light
constexpr uint16_t kShapeAlongZ = 69;
constexpr int kMissileJoints[EM3D_MISSILES] = {12, 13, 14, 15};

// Row n here and row n of kAttack belong together: the craft hovers near the first and turns its
// nose and guns to the second, so the two tables must keep the same order.
const Vec4 kHover[EM3D_POINTS] = {
    {64477, 16694, 39279, 1}, {71742, 18189, 6156, 1},  {76500, 21158, 11073, 1}, {78400, 22195, 18985, 1},
    {30104, 18091, -7604, 1}, {38118, 17783, -12089, 1}, {39018, 17783, -11119, 1}, {38763, 22559, -319, 1},
};
const Vec4 kAttack[EM3D_POINTS] = {
    {60169, 12923, 27734, 1}, {69984, 11609, 25335, 1}, {61087, 12269, 14072, 1}, {76253, 15319, 6588, 1},
    {41774, 10000, -12444, 1}, {35073, 10920, 730, 1},  {27033, 6732, -13125, 1}, {25807, 13198, -13498, 1},
};

EnemyBase* Player() { return EmTypePlayer(); }
const Vec4& HoverK(const Em3d* u) { return Em3dHoverPoint(u->point); }
const Vec4& AttackK(const Em3d* u) { return Em3dAttackPoint(u->point); }

void RoomSound(Em3d* u, int index, const Vec4* at = nullptr) {
  EmTypeSoundOf(u, kRoom, index, at ? at : &u->position);
}
// A radio line: its sound in place of the engine's, and its message at the standard place.
void Radio(Em3d* u, int sound, int message) {
  u->engineSound = EmTypeSoundOf(u, kRoom, sound, &u->position);
  EmItemPort& items = EmItemPortGet();
  int width = 0, height = 0;
  items.MesCharSize(0, &width, &height);
  items.MesOpen(message, 100, 335 - width - height, kMessageFlags, 0, 0, 4);
  u->radioCooldown = EM3D_RADIO_COOLDOWN;
}

// Moves by the velocity first and damps it afterwards, so a steady push settles at a top speed: 30
// a frame with a decay of 0.95 levels off at 30 / (1 - 0.95) = 600 units a frame. The bob is
// applied to the position itself, not to the velocity.
void Fly(Em3d* u, float decay) {
  u->position.x += u->velocity.x, u->position.y += u->velocity.y, u->position.z += u->velocity.z;
  u->velocity = Vec4{u->velocity.x * decay, u->velocity.y * decay, u->velocity.z * decay, 0.0f};
  EmBobStep(&u->bob, &u->position, 20.0f, 10.0f, 20.0f);
}
void Push(Em3d* u, float speed, float up) {
  u->velocity.x += std::sin(u->rotation.y) * speed;
  u->velocity.z += std::cos(u->rotation.y) * speed;
  u->velocity.y += up;
}
// The vertical push toward a height: `push` down while more than 500 above it, up while more than 500
// below.
float Toward(const Em3d* u, float height, float push) {
  if (u->position.y > height + 500.0f) return -push;
  if (u->position.y < height - 500.0f) return push;
  return 0.0f;
}

// The line ends 1000 above the target's position, the same height Guns aims at, so a target that
// passes this test can be seen at the aimed point.
bool InSight(const Em3d* u, const EnemyBase* t) {
  return EmWallsClear(u->position, EmRaised(t->position, 1000.0f), kSightMask);
}

// Held without a unit means that the referenced unit is gone; such a reference is dropped like a
// dead or hidden target. Move calls this after the state and before Guns, so the guns don't follow
// a target lost in this frame.
void CheckTarget(Em3d* u) {
  const EnemyBase* t = u->target.Get();
  if (u->target.Held() && (!t || t->hp <= 0 || !InSight(u, t))) u->target.Clear();
}

// Keeps a target it already has. Otherwise it takes the first match in pool order, not the
// nearest: a live common enemy within targetRange of the attack point, in sight, and no more than
// 30 degrees off the line from the craft to that point.
void PickTarget(Em3d* u) {
  if (u->target.Get()) return;
  const Vec4& attack = AttackK(u);
  Vec4 d{attack.x - u->position.x, attack.y - u->position.y, attack.z - u->position.z, 0.0f};
  VecNormalizeOrZero(&d, &d);
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* e = static_cast<EnemyBase*>(o);
    if (e == u || (e->flags & (UNIT_LIVE | UNIT_ACTIVE)) != (UNIT_LIVE | UNIT_ACTIVE) || !UnitIsLive(e) ||
        !EmIsCommonFamily(e->id) || e->hp <= 0)
      continue;
    if (EmDist2(e->position, attack) > u->targetRange * u->targetRange) continue;
    Vec4 to{e->position.x - u->position.x, e->position.y - u->position.y, e->position.z - u->position.z, 0.0f};
    VecNormalizeOrZero(&to, &to);
    // The angle is taken in three dimensions. A unit exactly at the craft's position gives a zero
    // direction, whose dot product of 0 means 90 degrees, and so is passed over.
    if (MathAcosClamped(d.x * to.x + d.y * to.y + d.z * to.z) > kDeg30 || !InSight(u, e)) continue;
    u->target.Set(e);
    // Counts picks, not different enemies: one that is lost from sight and picked again counts
    // twice. Attack chooses its closing radio line by this number.
    ++u->targets;
    return;
  }
}

// ---- The guns -------------------------------------------------------------------------------------

// A turret's pitch and yaw joints stepped toward the point, each held within its limit of the body.
void AimJoints(Em3d* u, int pitchJoint, int yawJoint, const Vec4& at, float limit, float yawLimit) {
  // Angles are measured from the yaw joint's place and made relative to the body: its heading is
  // taken off the yaw, and joint 0's tilt, which Move sets, off the pitch. A point 45 degrees to
  // the side with a yaw limit of 20 is held at 20, reached from the centre in about 15 steps of
  // 1.4 degrees.
  const Vec4 from = EmJointAt(u, yawJoint);
  const float dx = at.x - from.x, dy = at.y - from.y, dz = at.z - from.z;
  const float yaw = MathWrapAngle(std::atan2(dx, dz) - u->rotation.y);
  const float pitch = MathWrapAngle(-std::atan2(dy, std::sqrt(dx * dx + dz * dz)) - EmJointAngle(u, 0, 0));
  EmJointStepTo(u, pitchJoint, 0, std::clamp(pitch, -limit, limit), 0.02454369f, limit);
  EmJointStepTo(u, yawJoint, 1, std::clamp(yaw, -yawLimit, yawLimit), 0.02454369f, yawLimit);
}

// The end point is set in the joint's own space, so spread against reach gives the scatter: 5000
// over 100000 is about 3 degrees to a side, 2000 over 300000 about 0.4. The shot is fired without
// its own impact, so a second line check here finds where to put one.
void Gun(Em3d* u, int joint, float spread, float reach, bool sound) {
  const Vec4 from = EmJointAt(u, joint);
  const Vec4 to = EmJointPoint(u, joint, Vec4{MathRandSF() * spread, MathRandSF() * spread, reach, 1.0f});
  EmShotPortGet().WepShoot(u, &from, &to, 10, WEP_SHOT_NO_IMPACT | WEP_SHOT_NOT_COUNTED, 6000.0f);
  Vec4 point{}, normal{};
  if (!HitCheckLine(&HitSysEat, &from, &to, &point, &normal, 0, 0)) return;
  Vec4 d{to.x - from.x, to.y - from.y, to.z - from.z, 0.0f};
  VecNormalizeOrZero(&d, &d);
  // Pulled back 30 units along the shot so that the effect stands in front of the surface rather
  // than in it.
  const Vec4 at{point.x - d.x * 30.0f, point.y - d.y * 30.0f, point.z - d.z * 30.0f, 1.0f};
  const Vec4 facing{-MathPitch(&d), std::atan2(d.x, d.z), 0.0f, 0.0f};
  EmTypeEffectAt(u, kBank, 6, at, &facing);
  if (sound) RoomSound(u, kSndImpact, &at);
}

void Guns(Em3d* u) {
  const EnemyBase* t = u->target.Get();
  if (u->frameFlags & EM3D_IDLING) {
    AimJoints(u, 2, 3, u->idleHover, kDeg30, 0.34906587f);
    AimJoints(u, 5, 6, u->idleHover, kDeg30, 0.34906587f);
    AimJoints(u, 8, 9, u->idleHover, 0.7853982f, 0.7853982f);
  } else {
    AimJoints(u, 8, 9, AttackK(u), 0.7853982f, 0.7853982f);
    // Without a target these two turrets keep their last angles. The firing below asks only for
    // EM3D_FACING, so the guns go on shooting with no target held.
    if ((u->frameFlags & EM3D_FACING) && t) {
      const Vec4 aim = EmRaised(t->position, 1000.0f);
      AimJoints(u, 2, 3, aim, kDeg30, 0.34906587f);
      AimJoints(u, 5, 6, aim, kDeg30, 0.34906587f);
    }
  }
  EmJointTurn(u, 4, 2, 0.34906587f);
  EmJointTurn(u, 7, 2, 0.34906587f);
  // The counter is reached only while EM3D_FACING is up, so the firing rhythm stands still between
  // bursts and resumes where it stopped.
  if (!(u->frameFlags & EM3D_FACING) || !EmTimerRepeat(u->gunCounter, uint8_t{2})) return;
  EmTypeEffect(u, kBank, 1, 0, u->effectId);
  EmTypeEffect(u, kBank, 2, 0, u->effectId);
  RoomSound(u, kSndGuns);
  Gun(u, 4, 5000.0f, 100000.0f, true);
  Gun(u, 7, 2000.0f, 300000.0f, false);
}

// Launches the first missile still mounted, in slot order, and empties its slot. Slots are not
// refilled, so once all are used each further run makes a missile at the first mounting joint and
// launches it at once.
void FireMissile(Em3d* u) {
  const Vec4 target = AttackK(u);
  EmObjectPort& objects = EmObjectPortGet();
  for (UnitRef<ModelObject>& m : u->missiles) {
    ModelObject* missile = m.Get();
    if (!missile) continue;
    objects.ObjMissileLaunch(missile, &target);
    m.Clear();
    return;
  }
  if (ModelObject* fresh = EmMissileMake(u, kMissileMesh, kMissileTexture, nullptr, 0, kMissileJoints[0]))
    objects.ObjMissileLaunch(fresh, &target);
}

// ---- States ----------------------------------------------------------------------------------------

void Idle(Em3d* u) {
  u->frameFlags |= EM3D_IDLING;
  uint8_t& step = u->routine[2];
  if (step == 0) {
    // Attack enters with 1, which holds EM3D_READY back for 30 frames after a run; routine[3] is
    // cleared so that later rounds of this state start without that delay.
    u->wait = u->routine[3] == 1 ? 30 : 0;
    u->routine[3] = 0;
    u->frameFlags &= ~EM3D_ORDERED;
    u->target.Clear();
    u->second = static_cast<int32_t>(MathRand() % 90 + 90);
    step = 1;
  }
  if (step == 1) {
    if (EmTimerRun(u->wait)) u->frameFlags |= EM3D_READY;
    Fly(u, 0.95f);
    EmTurnShareTo(u, u->idleHover, 0.05f, kTurn);
    if (EmTimerRun(u->second)) {
      u->wait = static_cast<int32_t>(MathRand() % 30 + 120);
      step = 3;
    }
  } else if (step >= 2) {
    u->frameFlags |= EM3D_READY;
    Push(u, 30.0f, u->position.y < 25000.0f ? 15.0f : 0.0f);
    u->rotation.y = MathWrapAngle(u->rotation.y + 0.012271847f);
    Fly(u, 0.95f);
    const EnemyBase* p = Player();
    // On guard, the guns may fire during the circling phase, but only while the player is more
    // than 5000 from idleHover (25000000 is 5000 squared).
    if ((u->frameFlags & EM3D_GUARD) && p && EmDist2(u->idleHover, p->position) > 25000000.0f)
      u->frameFlags |= EM3D_FACING;
    if (EmTimerRun(u->wait)) step = 0;
  }
  if (!u->goOrder) return;
  u->goOrder = 0;
  EmSetMoveState(u, EM3D_FLY_TO, 0);
}

// Turns almost on the spot first and thrusts only when the heading is within 2 degrees of the
// hover point. The leftover drift is zeroed in between, so the flight starts straight along the
// new heading.
void FlyTo(Em3d* u) {
  uint8_t& step = u->routine[2];
  const Vec4& hover = HoverK(u);
  if (step == 0) {
    EmTypeSoundStop(&u->engineSound);
    u->engineSound = EmTypeSoundOf(u, kRoom, kSndFlyTo, &u->position);
    step = 1;
  }
  if (step == 1) {
    const float angle = EmTurnShareTo(u, hover, 0.1f, kTurn);
    Fly(u, 0.95f);
    if (std::fabs(angle) <= kTurn) step = 2;
    return;
  }
  if (step == 2) {
    u->velocity = Vec4{};
    step = 3;
  }
  Push(u, 30.0f, Toward(u, hover.y, 15.0f));
  EmTurnShareTo(u, hover, 0.05f, kTurn);
  Fly(u, 0.95f);
  // Arrival is flat distance only, under 3000; a remaining height difference is worked off by
  // Attack, which keeps pushing toward the hover height.
  if (EmFlatDist2(u->position, hover) >= 9000000.0f) return;
  u->target.Clear();
  EmSetMoveState(u, EM3D_ATTACK);
}

void Attack(Em3d* u) {
  uint8_t& step = u->routine[2];
  const Vec4& attack = AttackK(u);
  const float height = HoverK(u).y;
  if (step == 0) {
    u->targets = 0;
    u->warned = 0;
    u->wait = EM3D_ATTACK_FRAMES;
    step = 1;
  }
  if (step == 1) {
    u->velocity.y += Toward(u, height, 15.0f);
    Fly(u, 0.93f);
    EmTurnShareTo(u, attack, 0.05f, kTurn);
    PickTarget(u);
    const EnemyBase* p = Player();
    if (u->radioCooldown == 0 && p && EmDist2(p->position, attack) < 64000000.0f) {
      Radio(u, kSndWarning, EM3D_MES_WARNING);
      // Only the first warning of a run can restart the countdown, so a player who stays within
      // 8000 of the attack point can't put the missile off for ever. The lower bound of 31 keeps a
      // run that is about to raise EM3D_ENDING from being stretched.
      if (!u->warned && u->wait >= 31 && u->wait <= 239) u->wait = EM3D_ATTACK_FRAMES;
      u->warned = 1;
    }
    if (u->wait < 30) u->frameFlags |= EM3D_ENDING;
    if (EmTimerRun(u->wait)) {
      FireMissile(u);
      step = 2;
    }
  } else {
    if (step == 2) {
      u->wait = 45;
      step = 3;
    }
    u->velocity.y += Toward(u, height, 30.0f);
    Fly(u, 0.95f);
    EmTurnShareTo(u, attack, 0.1f, 0.20943952f);
    if (EmTimerRun(u->wait)) {
      u->point = (u->point + 1) % EM3D_POINTS;
      if (g_SystemWork->game.playerHp > 0 && u->radioCooldown == 0) {
        if (u->targets <= 2) Radio(u, kSndFew, EM3D_MES_FEW);
        else Radio(u, kSndMany, EM3D_MES_MANY);
      }
      // Leaves before the facing test below, which would otherwise measure against the next point
      // and could let the guns fire on the way out.
      return EmSetMoveState(u, EM3D_IDLE, 1);
    }
  }
  if (std::fabs(MathYawDelta(&u->position, &AttackK(u), u->rotation.y)) <= kDeg30) u->frameFlags |= EM3D_FACING;
}

// Starts at 1000 units a frame along the current heading and coasts: with the 0.95 decay it covers
// about 18000 units in 45 frames. It ends by time, not by distance, so the start place and yaw
// given to WarpToPoint decide where the attack begins.
void Dash(Em3d* u) {
  if (EmEnterStep(u)) {
    u->velocity = Vec4{std::sin(u->rotation.y) * 1000.0f, 0.0f, std::cos(u->rotation.y) * 1000.0f, 0.0f};
    u->wait = 45;
  }
  EmTurnShareTo(u, HoverK(u), 0.1f, kTurn);
  Fly(u, 0.95f);
  if (EmTimerRun(u->wait)) EmSetMoveState(u, EM3D_ATTACK);
}

void RunMove(Em3d* u) {
  // Indexed by the move state, so the order must match the EM3D_ state numbers.
  static void (*const kMove[EM3D_MOVE_STATES])(Em3d*) = {Idle, FlyTo, Attack, Dash};
  EmDispatch(u, kMove);
}

// A hit only makes it complain, at most once every 90 frames: a close one (a blast, a grenade, or a
// hit within 3000 of the player) by its own line.
void HitMessage(Em3d* u) {
  // EmTypeTakeHit stands first so that it is called on each pass, even while the cooldown keeps
  // the radio silent.
  if (!EmTypeTakeHit(u) || u->radioCooldown > 0) return;
  const uint8_t kind = u->hitRecord.kind;
  Vec4 at = u->hitRecord.position, angles{};
  EmGetHitPos(u, &at, &angles);
  const EnemyBase* p = Player();
  const bool close = kind == 19 || kind == 13 || kind == 18 || (p && EmDist2(at, p->position) < 9000000.0f);
  if (close) Radio(u, kSndClose, EM3D_MES_CLOSE);
  else Radio(u, kSndComplaint, EM3D_MES_COMPLAINT);
}

void Em3dInit(Em3d* u) {
  // Returns before any state is set when the body can't be set up, so nothing further down runs
  // without a model.
  if (!EmTypeSetBody(u, kMesh, kTexture, "XFile\\Obj\\obm\\obm3e00.pmd")) return;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{10000.0f, 10000.0f, 10000.0f, 1.0f};
  ModelVolumeSet(&u->volume, 0, 0, &centre, &size, 2);
  HitBodyInit(&u->body, 0.0f, 0.0f, 0.0f, 800.0f, 700.0f, 700, 3000.0f, 1, 0x2000, 10);
  u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  EmFlagSet(u, 1);
  EmFlagSet(u, 11);
  u->flags &= ~(EM_OBJ_ROOM_LIT | kObjCastFlag);
  HitShapeInit(u, 0, 750, -3000, 1500, 6000, 1, kShapeAlongZ);
  u->aimPart = 2;
  EmTypeRegisterEffects(u, kEffects, kBank);
  u->effectId = static_cast<uint8_t>(WorldEffectPortGet().EffIdAlloc());
  u->frameFlags = 0;
  u->gunCounter = 0;
  // Random phases and a different range of rates for each axis keep the three sways from falling
  // into step.
  for (float& p : u->bob.phase) p = MathRandSF() * kPi;
  u->bob.rate[0] = MathRandF() * 0.17453294f + 0.17453294f;
  u->bob.rate[1] = MathRandF() * 0.05235988f + 0.13962634f;
  u->bob.rate[2] = MathRandF() * 0.05235988f + 0.2443461f;
  u->velocity = Vec4{};
  u->targetRange = EM3D_TARGET_RANGE;
  u->point = 0;
  u->target.Clear();
  u->secondTimer = 150;
  u->hp = 1;
  for (int i = 0; i < EM3D_MISSILES; ++i)
    u->missiles[i].Set(EmMissileMake(u, kMissileMesh, kMissileTexture, nullptr, 0, kMissileJoints[i]));
  u->idleHover = kHover[0];
  EmTypeEffect(u, kBank, 0, 1, u->effectId);
  EmTypeEffect(u, kBank, 3, 1, u->effectId);
  EmSetMoveState(u, EM3D_IDLE);
  u->engineSound = EmTypeSoundOf(u, kRoom, kSndEngine, &u->position);
  RunMove(u);
}

}  // namespace

int Em3dClampPoint(int point) { return std::clamp(point, 0, EM3D_POINTS - 1); }
const Vec4& Em3dHoverPoint(int point) { return kHover[Em3dClampPoint(point)]; }
const Vec4& Em3dAttackPoint(int point) { return kAttack[Em3dClampPoint(point)]; }

// Point and range change at once, whatever the state; the flight itself waits in goOrder until
// Idle takes it up. A number out of range is clamped to the nearest end of the tables.
void Em3d::SetPoint(int n, float range) {
  frameFlags |= EM3D_ORDERED;
  goOrder = 1;
  point = Em3dClampPoint(n);
  targetRange = range;
}

// The yaw must be in place before Dash starts, since Dash takes its velocity from it. Dash and
// Attack leave goOrder set, so the Idle that follows flies on at once to the point Attack has
// advanced to.
void Em3d::WarpToPoint(int n, const Vec4* at, float yaw, float range) {
  goOrder = 1;
  point = Em3dClampPoint(n);
  frameFlags |= EM3D_ORDERED;
  targetRange = range;
  rotation.y = yaw;
  if (at) ModelSetPos(this, at);
  EmSetMoveState(this, EM3D_DASH);
}

void Em3d::SetPauseRun(int on) {
  ModelObject::SetPauseRun(on);
  // Reaches only missiles still mounted, as FireMissile clears the slot of a launched one.
  for (UnitRef<ModelObject>& m : missiles)
    if (ModelObject* missile = m.Get()) missile->SetPauseRun(on);
}

void Em3d::Move() {
  if (routine[0] != EM_ROUTINE_INIT) HitMessage(this);
  // These four flags hold for one frame and are raised again by the running state; the others,
  // such as EM3D_ORDERED and EM3D_GUARD, persist.
  frameFlags &= ~(EM3D_FACING | EM3D_READY | EM3D_ENDING | EM3D_IDLING);
  EmTimerDown(radioCooldown);
  static void (*const kRoutines[])(Em3d*) = {Em3dInit, RunMove};
  if (!EmRunRoutine(this, kRoutines)) return;
  CheckTarget(this);
  // The nose tilts with flat speed: 15 degrees at rest, 35 from 100 units a frame up, closing a
  // tenth of the gap each frame. It is set before the matrices are built so that it shows in this
  // frame.
  const float speed = std::min(std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z) * 0.01f, 1.0f);
  if (ModelPart* body = ModelGetJoint(this, 0))
    body->rotation.x = 0.9f * body->rotation.x + 0.1f * (0.2617994f + 0.34906587f * speed);
  EmJointTurn(this, 10, 1, 0.61086524f);
  EmJointTurn(this, 11, 0, -0.61086524f);
  CalcMatrix();
  ModelCalcPartMatrices(this);
  ModelLinkPartMatrices(this);
  hp = 0;  // its own bullets pass it by
  Guns(this);
  hp = 1;
  HitBodyStep(&body);
  HitBodyCheckBg(&HitSysSat, this, 0);
  // A one-time request: it speaks whatever the cooldown says, and the flag is cleared so the line
  // isn't started again next frame.
  if (frameFlags & EM3D_RADIO) {
    EmTypeSoundStop(&engineSound);
    Radio(this, kSndComplaint, EM3D_MES_COMPLAINT);
    frameFlags &= ~EM3D_RADIO;
  }
  EmTypeKeepFinite(this);
}

EM_TYPE_MODULE(Em3d, EM3D_MODULE_FILE);
