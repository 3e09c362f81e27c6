/*
 * Turns a held object into a missile, flies it one frame at a time and runs the player's dodges
 * from a thrown charge. A launch function picks a Launcher row; Launch fills in velocity, shape,
 * attack, thrower and heading, and sets the state that EmHeldMissileStep later dispatches on
 * through routine[1]. Within a flight routine[2] is the phase, and 0 means its setup is still to
 * be done. A flight ends by falling, sticking, vanishing or exploding, and a shot can set off four
 * of the kinds through EmHeldMissileShot. The dodges run as player routines and keep their data in
 * g_dodge, so they no longer need the dynamite after their first frame.
 */
#include "prog/objem/held/em_held_missile.h"

#include <cmath>

#include "prog/enemy/family/checks.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_hit_test.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/object/common/obj_calls.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/objem/held/em_held_object.h"
#include "prog/player/base/pl_motion.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/states/rank.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/view/camera_view.h"

// Taken by Launch when the launcher attacks and the caller gives no attack of its own.
const EmAttackParam EmHeldDefaultAttack = {200.0f, 8, 400, 0, 0, 10};

namespace {

constexpr float kPi = 3.1415927f;
// A tenth of a full turn (36 degrees), so something turned by this each frame comes round in ten
// frames.
constexpr float kSpin = 0.6283185f;
constexpr uint32_t kEffectId = 2048;
// Status flags of an explosion (the noise the enemies hear, the blast), a charge shot and the rank's
// enemy reaction; the room's shared enemy counters a strike sets.
enum : uint32_t { kStatNoise = 8, kStatBlast = 34, kStatStruck = 46 };
enum : int { kRankReaction = 9, kRankDodge = 11 };
constexpr uint64_t kLowButtons = PAD_LEFT | PAD_RIGHT | PAD_DOWN | PAD_UP | PAD_SELECT;  // the five lowest bits
// Indices of the shared enemy counters that SharedCounters sets to 30 and 120 after a strike.
enum : int { kSharedStrikePause = 6, kSharedStrikeHold = 8 };
// The blast of an explosion: an area kind hitting every target in its reach.
enum : int { kBlastKind = 19, kBlastFlags = 3 };
// The blast is raised 1200 above the explosion's point, or 800 when a shot set the object off.
constexpr float kBlastReach = 5000.0f, kBlastRaise = 1200.0f, kBlastRaiseShot = 800.0f;
enum : int { kSoundPlayer = 1, kSoundFoot = 5, kSoundEnemy = 8, kStickySubBank = 57 };
enum : uint32_t { kVibrationStrike = 7 };
enum : int { kBankCommon = 0, kBankEnemy = 16, kBankPlayer = 3, kBankCharge = 47 };
// Bounce subtracts this constant itself and does not read the object's gravity, so a bouncing
// charge's fall is changed here and not in its Launcher row.
constexpr float kBounceRadius = 100.0f, kBounceGravity = 15.0f;
enum : uint32_t { kBounceFlags = 0x2001, kBounceMask = 0x4000 };
// Item boxes of variants 6 and 7 and vault panels stop a straight missile.
enum : uint8_t { kIdItemBox = 0x53, kIdVaultPanel = 0x56, kShieldHitKind = 24 };
constexpr float kShieldReach = 10000.0f;
// The dodge prompt: both shoulder buttons, one freshly, with the weapon ready.
enum : int { kDodgeCaption = 37, kDodgeBucket = 11, kDodgeBothShoulders = 3 };
enum : uint32_t { kDodgeFlags = PROMPT_WEAPON_OK };

// Level lays the model on its side and turns it to the heading, Pitched also tilts it along the
// climb or dive, and Blade sets the rotation but leaves the world matrix as it was in the hand.
enum class Aim : uint8_t { Level, Pitched, Blade };
// One row for each kind of flight; Launch reads everything that differs between the kinds from
// here.
struct Launcher {
  uint8_t state;
  float gravity;
  // A radius of 0 also leaves the object with 0 hit points; with a shape it gets 1.
  float radius, length, second;  // 0: no hit shape
  // When false the attack stays null, even if the caller gave one.
  bool attacks;
  // When false the holder is let go at launch, after the thrower and the default velocity have
  // been taken from it.
  bool keepsHolder;
  Aim aim;
  bool throwerGiven = false;  // the thrower is the launch's argument (else the holder)
};
// The gravity of 0 is only a start: EmHeldObjectLaunchArc writes the caller's value over it.
constexpr Launcher kArc{HELD_ARC, 0.0f, 400, 800, 400, true, false, Aim::Level};
constexpr Launcher kStraight{HELD_STRAIGHT, 0.0f, 400, 800, 400, true, true, Aim::Pitched};
constexpr Launcher kSticky{HELD_STICKY, 0.0f, 400, 800, 400, true, false, Aim::Pitched};
constexpr Launcher kRocket{HELD_ROCKET, 0.0f, 400, 800, 400, true, true, Aim::Pitched, true};
constexpr Launcher kFuseBomb{HELD_FUSE_BOMB, kBounceGravity, 400, 800, 400, false, false, Aim::Level};
constexpr Launcher kBlade{HELD_BLADE, 0.0f, 1800, 1800, 1800, true, false, Aim::Blade};
constexpr Launcher kFlash{HELD_FLASH, kBounceGravity, 0, 0, 0, false, false, Aim::Level};
constexpr Launcher kDynamite{HELD_DYNAMITE, kBounceGravity, 400, 800, 400, false, false, Aim::Level};

EnemyBase* Player() { return g_PlayerUnit ? static_cast<EnemyBase*>(g_PlayerUnit) : nullptr; }
EnemyBase* Partner() { return g_PartnerUnit ? static_cast<EnemyBase*>(g_PartnerUnit) : nullptr; }
// 255 in either byte means that no sound, or in the overload below no effect, is assigned.
bool Set(const ObjemSoundRecord& s) { return s.category != 255 && s.index != 255; }
bool Set(const ObjemEffectPair& e) { return e.bank != 255 && e.number != 255; }
// The result is a point: w is forced to 1, whatever the two operands hold there.
Vec4 Add(const Vec4& a, const Vec4& b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, 1.0f}; }
Vec4 Raised(const Vec4& p, float up) { return Vec4{p.x, p.y + up, p.z, 1.0f}; }

void StopFlight(EmHeldObject* h) { ObjSoundStop(&h->flightHandle); }

void PlaySound(EmHeldObject* h, int category, int index, int subBank, const Vec4* at = nullptr) {
  ObjSound(category, index, at ? at : &h->position, subBank);
}
// Puts the effect at a point, with the object's own rotation unless another is given.
void Spawn(EmHeldObject* h, int bank, int number, const Vec4* at, const Vec4* rotation = nullptr) {
  ObjEffect(nullptr, -1, at, rotation ? rotation : &h->rotation, bank, number, kEffectId, h->effectGroup, h);
}
// Hands the effect the object itself in place of a point and a rotation.
void Attach(EmHeldObject* h, int bank, int number) {
  ObjEffect(h, -1, nullptr, nullptr, bank, number, kEffectId, h->effectGroup, h);
}

// The matrix from the rotation and the position, laid on its side (a quarter turn about z first).
void SideMatrix(EmHeldObject* h) {
  h->CalcMatrix();
  Mtx44 quarter, turned;
  MtxMakeRotAxis(&quarter, 'z', kPi / 2.0f);
  MtxMul(&h->world, &quarter, &turned);
  h->world = turned;
}
// Writes only the translation, so the orientation built at launch and rolled since is kept.
void Place(EmHeldObject* h) { MtxSetTrans(&h->world, &h->position); }

// The flight sound of the first frames and the flight: restarted every interval frames.
void FlightSound(EmHeldObject* h) {
  // Phases above 1 belong to an object that has stopped in a wall, which makes no flight sound.
  if (h->routine[2] > 1) return;
  // The flights start counterA at 0, so the first call plays at once. With an interval of 20 the
  // sound comes on frames 1, 21, 41 and so on. The count also runs under water, where only the
  // sound itself is left out.
  if (--h->counterA > 0) return;
  h->counterA = h->flightInterval;
  if (Set(h->flightSound) && !h->inWater)
    h->flightHandle = ObjSound(h->flightSound.category, h->flightSound.index, &h->position, h->flightSound.subBank);
}

// The step from prevPosition to position is the segment that the wall, shield and strike tests
// use, so they have to come after this call in the frame.
void Fly(EmHeldObject* h) {
  h->prevPosition = h->position;
  h->position = Add(h->position, h->flightVelocity);
}

// Tests the last step against the background; when a point is asked for, it receives the place
// where the step met the surface.
bool Background(EmHeldObject* h, Vec4* point = nullptr) {
  Vec4 normal{};
  return HitCheckLine(&HitSysEat, &h->prevPosition, &h->position, point, point ? &normal : nullptr, 0,
                      EM_WALL_MASK) != 0;
}

void ImpactSound(EmHeldObject* h) {
  if (!h->inWater && Set(h->landSound)) EmHeldObjectPlay(h, h->landSound);
}

// Ends the flight by throwing the object again with no velocity given and the ordinary held-object
// gravity.
void Fall(EmHeldObject* h) { EmHeldObjectThrow(h, 0, nullptr, HELD_GRAVITY); }

void SharedCounters() {
  EmSharedSet(EmSharedGet(), kSharedStrikePause, 30);
  EmSharedSet(EmSharedGet(), kSharedStrikeHold, 120);
}

// The strike's sound, the flight sound stopped and the strike effect on the player (the default pair
// when either byte is unset; the blade's own pair); the player alone feels the pad and the shake.
void Strike(EmHeldObject* h, bool player, int bank, int number) {
  if (player) {
    ObjVibrate(kVibrationStrike);
    ObjShake(0, 5, 22.0f, 2);
  }
  if (Set(h->strikeSound)) EmHeldObjectPlay(h, h->strikeSound);
  StopFlight(h);
  PlSpawnHitEffect(0, bank, number);
}
// The pair is used whole or not at all: with one byte unset, both go on as 255.
void Strike(EmHeldObject* h, bool player) {
  const bool own = Set(h->strikeEffect);
  Strike(h, player, own ? h->strikeEffect.bank : 255, own ? h->strikeEffect.number : 255);
}

// The explosion's marks: the noise and blast flags, the area blast above the point, the last blast's
// place; the object is gone.
void Marker(EmHeldObject* h, const Vec4& point, bool shot) {
  StatFlagSet(kStatNoise);
  const Vec4 at = Raised(point, shot ? kBlastRaiseShot : kBlastRaise);
  // Start and end are the same raised point, as this kind strikes by reach and not along a line.
  ObjShoot(nullptr, &at, &at, kBlastKind, kBlastFlags, kBlastReach);
  StatFlagSet(kStatBlast);
  // The noise is recorded at the explosion's own point, not at the raised one.
  g_ObjNoisePoint.position = point;
  g_ObjNoisePoint.set = 1;
  h->flags &= ~OBJEM_FLAG_DRAWN;
  h->hp = 0;
  ObjemSetState(h, HELD_VANISHING);
}

// A shell's blast effect facing the camera's eye: near the eye (4000 from the first joint) the close
// form.
void ShellEffect(EmHeldObject* h, int near, int far) {
  const Vec4 eye = g_SystemWork->camera.eye;
  // Without model parts the object's position stands in for the first joint.
  const Vec4 joint = h->parts ? ObjemMatrixPoint(h->parts->world) : h->position;
  const Vec4 facing{0.0f, MathYawTo(&h->position, &eye), 0.0f, 0.0f};
  Spawn(h, kBankEnemy, MathDistSq(&eye, &joint) < 4000.0f * 4000.0f ? near : far, &h->position, &facing);
}
// The thrower's id selects the sub-bank, so nothing plays once the thrower has been cleared or is
// gone.
void ThrowerSound(EmHeldObject* h, int index) {
  if (const EnemyBase* t = h->thrower.Get()) PlaySound(h, kSoundEnemy, index, t->id);
}

// The sound has a fixed sub-bank because a charge stuck in a wall has already let its thrower go,
// which would leave ThrowerSound silent.
void ExplodeSticky(EmHeldObject* h) {
  StopFlight(h);
  EmHeldObjectKillEffects(h);
  Spawn(h, kBankCommon, 13, &h->position);
  Spawn(h, kBankCommon, 26, &h->position);
  h->hp = 0;
  PlaySound(h, kSoundEnemy, 21, kStickySubBank);
  Marker(h, h->position, false);
}

// The effect shows at the present position, but the blast is centred on the previous one. When the
// last step crossed a wall, that is the point still on the near side.
void ExplodeShell(EmHeldObject* h) {
  StopFlight(h);
  EmHeldObjectKillEffects(h);
  ShellEffect(h, 72, 65);
  h->hp = 0;
  ThrowerSound(h, 150);
  Marker(h, h->prevPosition, false);
}

// A shot bomb shows effect 66 at any distance, while one that burns down chooses between 72 near
// and 65 far. FuseBomb starts no flight sound, so there is none to stop here.
void ExplodeFuse(EmHeldObject* h, bool shot) {
  EmHeldObjectKillEffects(h);
  ShellEffect(h, shot ? 66 : 72, shot ? 66 : 65);
  h->hp = 0;
  ThrowerSound(h, 150);
  Marker(h, h->position, shot);
}

// Being shot changes only the height of the blast; effects and sound are the same either way.
void ExplodeDynamite(EmHeldObject* h, bool shot) {
  EmHeldObjectKillEffects(h);
  Spawn(h, kBankCommon, 13, &h->position);
  Spawn(h, kBankCommon, 26, &h->position);
  h->hp = 0;
  PlaySound(h, kSoundPlayer, 20, 0);
  Marker(h, h->position, shot);
}

// ---- Launch --------------------------------------------------------------------------------------

void Launch(ModelObject* object, const Vec4* velocity, const Launcher& l, const EmAttackParam* attack,
            EnemyBase* thrower) {
  EmHeldObject* h = EmHeldObjectOf(object);
  if (!h) return;
  // Read before anything is changed, since the holder gives the default velocity and the thrower
  // and may be cleared further down.
  EnemyBase* holder = h->holder.Get();
  Vec4 v{};
  if (velocity) {
    v = *velocity;
  } else {
    // The default throw goes mainly forward (350), with some rise (75) and a little sideways (20),
    // each varied at random, and is then turned from the holder's space into the world's. Without
    // a holder the object's own matrix serves.
    const Vec4 local{MathRandSF() * 10.0f + 20.0f, MathRandSF() * 10.0f + 75.0f, MathRandSF() * 10.0f + 350.0f, 0.0f};
    MtxApplyVector(holder ? &holder->world : &h->world, &local, &v);
  }
  v.w = 0.0f;
  h->flightVelocity = v;
  h->gravity = l.gravity;
  if (l.radius > 0.0f) {
    HitShapeInitEx(h, 0.0f, -400.0f, 0.0f, l.radius, l.length, l.second, 0, HIT_SHAPE_ACTIVE);
    h->hp = 1;
  } else {
    h->hp = 0;
  }
  // A null attack makes the flights that strike skip their strike tests.
  h->attack = l.attacks ? (attack ? attack : &EmHeldDefaultAttack) : nullptr;
  // Has to come before the holder is cleared, or the missile would have no thrower.
  h->thrower.Set(l.throwerGiven ? thrower : holder);
  if (!l.keepsHolder) h->holder.Clear();
  // The world matrix gives the true place, as position can hold an offset in a joint's space while
  // the object is attached. This must be done before SideMatrix, which rebuilds the matrix from
  // position.
  h->position = ObjemMatrixPoint(h->world);
  h->prevPosition = h->position;
  // Yaw 0 looks along +z: a velocity of (0, 0, 350) gives 0 and (350, 0, 0) gives a quarter turn.
  const float yaw = std::atan2(v.x, v.z);
  switch (l.aim) {
    case Aim::Level:
      h->rotation = Vec4{0.0f, yaw, 0.0f, 0.0f};
      SideMatrix(h);
      break;
    case Aim::Pitched:
      // Pitch is negative for a climb: a velocity of (0, 75, 350) gives about -0.21 radians, or 12
      // degrees upwards.
      h->rotation = Vec4{-std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z)), yaw, 0.0f, 0.0f};
      SideMatrix(h);
      break;
    case Aim::Blade: h->rotation = Vec4{0.0f, yaw, 0.0f, 0.0f}; break;
  }
  ObjemSetState(h, l.state);
}

// ---- The flights ---------------------------------------------------------------------------------

// A frame of the lob's and the blade's flight (with the fall step of a lob); true when it met the
// background and falls away.
bool FlyOrFall(EmHeldObject* h, float fall) {
  // Clearing counterA makes the flight sound start on this very frame.
  if (h->routine[2] == 0) h->counterA = 0, h->routine[2] = 1;
  FlightSound(h);
  // The fall is taken off before the move: at a vertical speed of 75 and a fall of 15, the first
  // frame rises 60 and the next 45.
  h->flightVelocity.y -= fall;
  Fly(h);
  // The wall is tested before the callers try their attack, so a step that meets the background
  // strikes nobody.
  if (!Background(h)) return false;
  Fall(h);
  ImpactSound(h);
  StopFlight(h);
  return true;
}

void Arc(EmHeldObject* h) {
  if (FlyOrFall(h, h->gravity)) return;
  if (h->attack)
    if (const int hit = EmAttackPlayer(h->attack, &h->position, &h->prevPosition, 0)) {
      // Bit 0 of the result decides whether this counts as a strike on the player, with the pad
      // and the shake.
      Strike(h, hit & 1);
      Fall(h);
      SharedCounters();
      return;
    }
  // The height is dropped, so the tumble follows the heading over the ground at a fixed 36 degrees
  // a frame, however fast the lob is.
  const Vec4 move{h->position.x - h->prevPosition.x, 0.0f, h->position.z - h->prevPosition.z, 0.0f};
  ObjemRollAlong(&h->world, move, kSpin);
  Place(h);
  EmHeldObjectSplash(h);
}

// The segment's frame at its start (its yaw), the units within 10000 to either side and not more than
// 10000 behind that the player faces within a right angle, tested with their spheres: a struck sphere
// is marked and the last unit struck takes a hit of kind 24.
bool HitShields(EmHeldObject* h, const Vec4& from, const Vec4& to) {
  Vec4 end = to, normal{};
  Vec4 wall{};
  // The segment is cut at the first wall, so a shield behind one is not struck.
  if (HitCheckLine(&HitSysEat, &from, &to, &wall, &normal, 0, EM_WALL_MASK)) end = wall;
  const float yaw = MathYawTo(&from, &end), s = std::sin(yaw), c = std::cos(yaw);
  const FrameObject* player = g_PlayerUnit;
  EnemyBase* struck = nullptr;
  for (BaseObject* b = g_EnemyPool.LiveHead(); b; b = b->next) {
    auto* u = static_cast<EnemyBase*>(b);
    if (u == h || u->hp <= 0) continue;
    const bool shield = (u->id == kIdItemBox && (u->variant == 6 || u->variant == 7)) || u->id == kIdVaultPanel;
    if (!shield) continue;
    const Vec4 joint = u->parts ? ObjemMatrixPoint(u->parts->world) : u->position;
    const float dx = joint.x - from.x, dz = joint.z - from.z;
    // The offset split into the segment's own axes: at yaw 0 side is dx and ahead is dz, at a
    // quarter turn side is -dz and ahead is dx. There is no limit forwards, as the sphere test
    // decides that.
    const float side = dx * c - dz * s, ahead = dx * s + dz * c;
    if (std::fabs(side) > kShieldReach || ahead < -kShieldReach) continue;
    // With no player unit the facing test is passed over and the shield stays a candidate.
    if (player && !UnitIsFacing(player, u, kPi / 2.0f)) continue;
    if (HitShape* shape = EmHitTestSpheres(u, &from, &end, 1e30f, 0)) {
      shape->kind |= HIT_SHAPE_MARKED;
      struck = u;
    }
  }
  // Written once after the loop, so when several units are struck only the last one gets the hit
  // record.
  if (struck) EmHitSet(&struck->hitRecord, EM_HIT_PENDING, 10, kShieldHitKind, &from, 0, h);
  return struck != nullptr;
}

// Stuck into the player or the partner at the struck shape: the shape's centre in its joint's space,
// turned to point from it, held there with a drop timer of 30 while the victim lives.
void StickInto(EmHeldObject* h, EnemyBase* victim, HitShape* shape) {
  // The shape counts its joints from 1: 3 becomes joint 2, and 0 or less becomes joint 0.
  const int joint = shape->joint > 0 ? shape->joint - 1 : 0;
  const Vec4 local{shape->offset[0], shape->offset[1], shape->offset[2], 1.0f};
  h->position = local;
  // The direction runs from the shape's centre back to the joint's origin: an offset of (100, 0,
  // 0) gives a yaw of minus a quarter turn and no pitch.
  h->rotation = Vec4{-std::atan2(-local.y, std::sqrt(local.x * local.x + local.z * local.z)),
                     std::atan2(-local.x, -local.z), 0.0f, 0.0f};
  // Life is read from the game work, which keeps it separately for the player and the partner, not
  // from the unit.
  const int hp = victim == Player() ? g_SystemWork->game.playerHp : g_SystemWork->game.partnerHp;
  h->dropTimer = hp >= 1 ? 30 : 0;
  EmHeldObjectAttach(h, victim, joint, 0);
  h->hp = 0;
  EmHeldObjectHeldStep(h);
  EmHeldObjectKillEffects(h);
}

// Phase 0 sets up, 1 flies, 2 settles into the wall on the frame after the impact, and 3 stays
// there until the drop timer runs out and the missile falls.
void Straight(EmHeldObject* h) {
  if (h->routine[2] == 0) {
    h->prevPosition = Vec4{h->position.x - h->flightVelocity.x, h->position.y - h->flightVelocity.y,
                           h->position.z - h->flightVelocity.z, 1.0f};
    // The count is lowered before the move, so a missile that meets nothing flies 89 steps and
    // vanishes on the 90th frame.
    h->counterA = 0, h->counterB = 90;
    h->routine[2] = 1;
  }
  // Runs once and goes straight on to phase 3, so this frame already counts as the first of the
  // 60.
  if (h->routine[2] == 2) {
    h->dropTimer = 60;
    h->thrower.Clear();
    h->hp = 0;
    EmFlagSet(h, OBJEM_STATE_HITTABLE);
    h->routine[2] = 3;
  }
  if (h->routine[2] == 3) {
    if (--h->dropTimer <= 0) {
      Fall(h);
      StopFlight(h);
    }
    return;
  }
  FlightSound(h);
  if (--h->counterB <= 0) return ObjemSetState(h, HELD_VANISHING);
  Fly(h);
  // Comes before the wall test. HitShields stops at walls by itself, so a shield standing in front
  // of a wall is struck and the missile falls away instead of sticking in the wall.
  if (HitShields(h, h->prevPosition, h->position)) return Fall(h);
  Vec4 point{};
  if (Background(h, &point)) {
    ImpactSound(h);
    h->hp = 0;
    StopFlight(h);
    // Pulled back to the surface; otherwise it would stay at the end of the step, beyond the wall.
    h->position = point;
    EmHeldObjectKillEffects(h);
    Place(h);
    h->routine[2] = 2;
    return;
  }
  if (h->attack) {
    Vec4 at{}, normal{};
    uint32_t wall = 0;
    // The player is tried first, and a strike on him ends the frame before the partner is tested.
    if (HitShape* shape = PlHitTestShot(&h->prevPosition, &h->position, &at, &normal, &wall)) {
      Strike(h, true);
      PlTakeAttack(h, h->attack, &h->prevPosition, &h->position);
      // A marked shape holds the missile in the body; from an unmarked one it drops.
      if (shape->kind & HIT_SHAPE_MARKED)
        StickInto(h, Player(), shape);
      else
        Fall(h);
      SharedCounters();
      return;
    }
    // The partner's strike has its effect at the struck point and neither shakes the view nor sets
    // the shared counters.
    if (HitShape* shape = PartnerHitTestShot(&h->prevPosition, &h->position, &at, &normal)) {
      if (Set(h->strikeSound)) EmHeldObjectPlay(h, h->strikeSound);
      StopFlight(h);
      PartnerSpawnHitEffect(&at, 0, Set(h->strikeEffect) ? h->strikeEffect.bank : 255,
                            Set(h->strikeEffect) ? h->strikeEffect.number : 255);
      PartnerPostHit(shape, h->attack, &h->position);
      if ((shape->kind & HIT_SHAPE_MARKED) && Partner())
        StickInto(h, Partner(), shape);
      else
        Fall(h);
      return;
    }
  }
  Place(h);
  EmHeldObjectSplash(h);
}

// Phases 0 and 1 fly as a straight missile does, but a struck body sets the charge off at once. A
// wall leads to phase 2, which arms the fuse, and the phase after it beeps until the explosion.
void Sticky(EmHeldObject* h) {
  switch (h->routine[2]) {
    case 0:
      Attach(h, kBankCharge, 7);
      h->counterA = 0, h->counterB = 90, h->counterC = 3;
      h->routine[2] = 1;
      [[fallthrough]];
    case 1: {
      FlightSound(h);
      if (--h->counterB <= 0) return ObjemSetState(h, HELD_VANISHING);
      Fly(h);
      Vec4 point{};
      // For the first three frames the wall test is left out, so a surface right at the launch
      // point does not catch the charge. The player and the partner are tested from the first
      // frame.
      if (h->counterC > 0) {
        --h->counterC;
      } else if (Background(h, &point)) {
        ImpactSound(h);
        StopFlight(h);
        h->position = point;
        Place(h);
        h->routine[2] = 2;
        return;
      }
      if (h->attack) {
        Vec4 at{}, normal{};
        uint32_t wall = 0;
        if (PlHitTestShot(&h->prevPosition, &h->position, &at, &normal, &wall)) {
          Strike(h, true);
          PlTakeAttack(h, h->attack, &h->prevPosition, &h->position);
          return ExplodeSticky(h);
        }
        if (HitShape* shape = PartnerHitTestShot(&h->prevPosition, &h->position, &at, &normal)) {
          Strike(h, false);
          PartnerPostHit(shape, h->attack, &h->position);
          return ExplodeSticky(h);
        }
      }
      Place(h);
      EmHeldObjectSplash(h);
      return;
    }
    case 2:
      // Done on the frame after the impact: the charge lets its thrower go and becomes hittable
      // while it sits in the wall.
      h->thrower.Clear();
      EmFlagSet(h, OBJEM_STATE_HITTABLE);
      h->fuse = HELD_STICKY_FUSE;
      h->counterB = HELD_STICKY_BEEP;
      h->counterA = 0;
      Attach(h, kBankCharge, 8);
      h->routine[2] = 3;
      [[fallthrough]];
    default:
      // The fuse comes before the beep, so the last frame explodes without one.
      if (--h->fuse <= 0) return ExplodeSticky(h);
      // The first beep comes at once, and each gap is 2 shorter than the last until it is 3 or
      // less: from 9 the gaps run 9, 7, 5, 3, 3 and so on.
      if (--h->counterA <= 0) {
        h->counterA = h->counterB;
        if (h->counterB > 3) h->counterB -= 2;
        PlaySound(h, kSoundEnemy, 20, kStickySubBank);
      }
      return;
  }
}

// A null unit counts as far away, and a unit without that joint is measured from its position.
// Squared distances are compared, which spares the root.
bool NearJoint2(const EnemyBase* unit, const Vec4& p) {
  if (!unit) return false;
  ModelPart* joint = unit->parts ? ModelGetJoint(const_cast<EnemyBase*>(unit), 2) : nullptr;
  const Vec4 at = joint ? ObjemMatrixPoint(joint->world) : unit->position;
  return MathDistSq(&at, &p) < HELD_ROCKET_REACH * HELD_ROCKET_REACH;
}

void Rocket(EmHeldObject* h) {
  // The rocket moves for at most 499 frames before it vanishes, and the wall test is left out on
  // the first two.
  if (h->routine[2] == 0) h->counterA = 0, h->counterB = 500, h->counterC = 2, h->routine[2] = 1;
  FlightSound(h);
  if (--h->counterB <= 0) return ObjemSetState(h, HELD_VANISHING);
  Fly(h);
  if (h->counterC > 0)
    --h->counterC;
  else if (Background(h))
    return ExplodeShell(h);
  // It goes off on coming within reach of either of them, not on a struck shape; the harm is left
  // to the area blast in Marker.
  if (NearJoint2(Player(), h->position) || NearJoint2(Partner(), h->position)) return ExplodeShell(h);
  Place(h);
}

// The bounce of a charge: it falls by 15 a frame, moves with a sphere of 100, and off a surface keeps
// half its speed along the reflected direction; the first bounce of the launch knocks.
void Bounce(EmHeldObject* h) {
  h->flightVelocity.y -= kBounceGravity;
  Fly(h);
  Vec4 normal{};
  HitMoveSphere(&HitSysEat, &normal, &h->prevPosition, &h->position, kBounceRadius, kBounceFlags, kBounceMask);
  // A normal still at zero means the sphere touched nothing, so velocity and sounds stay as they
  // are.
  if (normal.x == 0.0f && normal.y == 0.0f && normal.z == 0.0f) return;
  const float speed = std::sqrt(h->flightVelocity.x * h->flightVelocity.x + h->flightVelocity.y * h->flightVelocity.y +
                                h->flightVelocity.z * h->flightVelocity.z);
  Vec4 away{};
  VecReflect(&h->flightVelocity, &normal, &away);
  // The reflected vector gives only the direction, and the speed is the one from before the
  // contact. A drop at 40 onto level ground leaves at 20 upwards, and the next frame's fall takes
  // that down to 5.
  h->flightVelocity = Vec4{away.x * speed * 0.5f, away.y * speed * 0.5f, away.z * speed * 0.5f, 0.0f};
  // The flag is set again by StartBounce, so there is one knock for each launch, while the landing
  // sound may come with every contact.
  if (h->firstBounce) {
    h->firstBounce = 0;
    PlaySound(h, kSoundFoot, 6, 0);
  }
  ImpactSound(h);
  StopFlight(h);
}

void BounceSpin(EmHeldObject* h) {
  const Vec4 move{h->position.x - h->prevPosition.x, 0.0f, h->position.z - h->prevPosition.z, 0.0f};
  const float speed = std::sqrt(h->flightVelocity.x * h->flightVelocity.x + h->flightVelocity.y * h->flightVelocity.y +
                                h->flightVelocity.z * h->flightVelocity.z);
  // The roll grows with the speed up to 200: at 200 or more it is the full 36 degrees, at 100 it
  // is 18, and a charge at rest does not turn.
  ObjemRollAlong(&h->world, move, std::fmin(speed, 200.0f) * 0.005f * kSpin);
  Place(h);
}

void StartBounce(EmHeldObject* h) {
  // Acts only in phase 0 and then leaves it, so a caller with first-frame work of its own must do
  // that before calling. The fuse is not touched, as the launch has already set it.
  if (h->routine[2] != 0) return;
  h->counterA = h->counterB = 0;
  h->firstBounce = 1;
  h->routine[2] = 1;
}

void FuseBomb(EmHeldObject* h) {
  StartBounce(h);
  // Counted up from 0, so the sound comes on frames 6, 12, 18 and so on, while the thrower exists.
  if (++h->counterB % 6 == 0) ThrowerSound(h, 149);
  // Lowered before the test: a fuse of 60 gives 59 frames of bouncing and the explosion on the
  // 60th.
  if (--h->fuse > 0) {
    Bounce(h);
    BounceSpin(h);
    if (EmHeldObjectSplash(h)) Fall(h);  // the water puts it out
    return;
  }
  ExplodeFuse(h, false);
}

// Plays the death by the blade. With language2 at 0 that is a voice and one effect; otherwise the
// head's variant is switched and a separate body part is thrown off.
void BladeKill() {
  EnemyBase* player = Player();
  if (!player) return;
  if (g_OptionWork->language2 == 0) {
    EmPlayerPortGet().PlPlayVoice(13);
    ObjEffect(player, -1, nullptr, nullptr, kBankEnemy, 164);
    return;
  }
  EmPlayerPortGet().PlHeadVariantSecond(0);
  const SystemWorkGame& g = g_SystemWork->game;
  enum : uint32_t { kHeadTexture = 11, kHeadModel = 6, kHeadModelKind2 = 12, kHeadModelArmoured = 136 };
  enum : uint8_t { kCostumeArmoured = 2 };
  // Kind 2 takes entry 12, kind 0 in costume 2 takes 136, and everything else takes 6.
  const uint32_t entry = g.playerKind == 2 ? kHeadModelKind2
                         : (g.playerKind == 0 && g.costumeChoice == kCostumeArmoured) ? kHeadModelArmoured
                                                                                      : kHeadModel;
  const EmBlock texture = EmPackSlot(player, kHeadTexture), model = EmPackSlot(player, entry);
  ObjEffect(player, -1, nullptr, nullptr, kBankEnemy, 69);
  ObjSound(kSoundPlayer, 62, &player->position, 0);
  // The effect and the sound have already been started, so they play even when the pack has no
  // model or texture for the part.
  if (!texture || !model) return;
  const ModelPart* head = ModelGetJoint(player, 3);
  const Vec4 local{0.0f, 50.0f, -25.0f, 1.0f}, out{0.0f, 68.0f, 28.0f, 0.0f};
  Vec4 start = player->position, velocity{};
  // The start is a point and takes the joint's translation too; the velocity below is a vector and
  // is only turned, into 68 up and 28 forward of the player.
  if (head) MtxApplyPoint(&head->world, &local, &start);
  MtxApplyVector(&player->world, &out, &velocity);
  velocity.w = 0.0f;
  const float parameters[4] = {10.0f, 150.0f, 1000.0f, 17.0f};
  if (ModelObject* part = EmObjectPortGet().ObjCreateBodyPart(model, texture, &start, &player->rotation, &velocity,
                                                              parameters)) {
    EmObjectPortGet().ObjBodyPartSetParams(part, 4, 0);
    ObjEffect(part, -1, nullptr, nullptr, kBankEnemy, 70);
  }
}

// Flies level, as no fall is passed on. Unlike the lob it does not drop after a strike but goes on
// until it meets the background.
void Blade(EmHeldObject* h) {
  if (FlyOrFall(h, 0.0f)) return;
  if (h->attack)
    if (const int hit = EmAttackPlayer(h->attack, &h->position, &h->prevPosition, 0)) {
      Strike(h, hit & 1, kBankEnemy, 7);
      if (g_SystemWork->game.playerHp < 1) BladeKill();
      SharedCounters();
    }
  Mtx44 turn;
  MtxMakeRotAxis(&turn, 'y', -kSpin);
  // The turn is applied after the matrix, about the world's upright axis. With the translation
  // left in, the blade would circle the world's origin instead of spinning in place; Place puts
  // the position back afterwards.
  h->world.at(3, 0) = h->world.at(3, 1) = h->world.at(3, 2) = 0.0f;
  MtxMul(&turn, &h->world, &h->world);
  Place(h);
  EmHeldObjectSplash(h);
}

void Flash(EmHeldObject* h) {
  // Has to come before StartBounce, which leaves phase 0.
  if (h->routine[2] == 0) h->hp = 0;
  StartBounce(h);
  if (--h->fuse > 0) {
    Bounce(h);
    BounceSpin(h);
    return;
  }
  Spawn(h, kBankCharge, 5, &h->position);
  ObjEffect(nullptr, -1, nullptr, nullptr, kBankCharge, 6, kEffectId, h->effectGroup, h);
  PlaySound(h, kSoundPlayer, 19, 0);
  const EnemyBase* player = Player();
  // The player staggers at any distance from the flash, but only while alive and with no hit
  // already active.
  if (player && g_SystemWork->game.playerHp > 0 && !EmHitIsActive(&player->hitRecord))
    PlTakeHit(PL_REACT_STAGGER, 0, 0);
  h->flags &= ~OBJEM_FLAG_DRAWN;
  h->hp = 0;
  // Vanishes without going through Marker, so a flash makes no blast and no noise for the enemies.
  ObjemSetState(h, HELD_VANISHING);
}

void Dynamite(EmHeldObject* h) {
  // Cleared for each launch before StartBounce moves the phase on, so an earlier dodge does not
  // hold back the prompt.
  if (h->routine[2] == 0) h->dodgeTaken = 0;
  StartBounce(h);
  if (--h->fuse > 0) {
    const EnemyBase* player = Player();
    // The prompt is added anew on each frame that the fuse is short enough, the player is in reach
    // and no dodge has been taken. Choosing it calls EmHeldObjectDodgePrompt with this object.
    if (h->fuse < HELD_DYNAMITE_PROMPT_FUSE && player && !h->dodgeTaken &&
        MathDistSq(&player->position, &h->position) < HELD_DYNAMITE_PROMPT_REACH * HELD_DYNAMITE_PROMPT_REACH)
      ActionPromptAdd(g_ActionPrompts, kDodgeCaption, kDodgeBucket, EmHeldObjectDodgePrompt, h, kDodgeFlags,
                      kDodgeBothShoulders, PROMPT_CALL, 0);
    Bounce(h);
    BounceSpin(h);
    return;
  }
  ExplodeDynamite(h, false);
}

// ---- The player's dodges -------------------------------------------------------------------------

// The dynamite the player dodges (his linked unit), while it lasts.
EmHeldObject* Dodged(EnemyBase* player) { return EmHeldObjectOf(player->linkedUnit.Get()); }

// The dodge's work: the motions and the thrower are taken on its first frame, so the dodge plays on
// after the dynamite has gone off.
struct DodgeWork {
  const MotionData* motion = nullptr;
  const MotFrameTable* table = nullptr;
  UnitRef<EnemyBase> thrower;
  // The front and side dodges use countdown; duration and turn belong to the back dodge.
  int countdown = 0;
  int duration = 0;
  int turn = 0;
};
// A single work for the one player, cleared by DodgeStart when a new dodge begins.
DodgeWork g_dodge;
CamBlock g_dodgeCamera;

struct FrameSound {
  float from, to;
  int category, index;
};

// Plays each sound whose window holds the motion's present frame. The windows are 0.6 wide, so a
// motion that advances one frame a call meets each at most once.
void FrameSounds(EnemyBase* player, const FrameSound* sounds, int count) {
  const float f = player->motion.position;
  for (int i = 0; i < count; ++i)
    if (f >= sounds[i].from && f <= sounds[i].to) ObjSound(sounds[i].category, sounds[i].index, &player->position, 0);
}

Vec4 PartPoint(EnemyBase* u, int joint) {
  ModelPart* p = u->parts ? ModelGetJoint(u, joint) : nullptr;
  return p ? ObjemMatrixPoint(p->world) : u->position;
}

// True only on the dodge's first frame, which it tells by the player's routine[2] being 0. If the
// dynamite is already gone, the table and the thrower are left empty.
bool DodgeStart(EnemyBase* player, const MotionData* motion) {
  if (player->routine[2] != 0) return false;
  EmHeldObject* h = Dodged(player);
  g_dodge = DodgeWork{};
  g_dodge.motion = motion;
  g_dodge.table = h ? h->dodgeBackTable : nullptr;
  g_dodge.thrower.Set(h ? h->thrower.Get() : nullptr);
  player->routine[2] = 1;
  return true;
}

void DodgeAhead(EnemyBase* player, const MotionData* motion, const FrameSound* sounds, int count) {
  // Set again on every frame, so it still stands at 30 when the dodge ends.
  EmHitSetTimer(&player->hitRecord, 0, 30);
  if (DodgeStart(player, motion)) {
    if (motion) PlPlayPair(player, PlPair{motion, nullptr}, 3, 5, 1);
    ObjEffect(player, -1, nullptr, nullptr, kBankPlayer, 20);
    const Vec4 foot = PartPoint(player, 4);
    ObjSound(kSoundPlayer, 67, &foot, 0);
    ObjSound(kSoundPlayer, 68, &foot, 0);
    GameRankEvent(kRankDodge);
    g_dodge.countdown = 35;
    return;
  }
  // Without a motion the count alone ends the dodge: it goes from 35 down to -35, which takes 70
  // further frames.
  const bool ended = g_dodge.motion ? PlMotionEnded(MotUpdate(player)) : g_dodge.countdown <= -35;
  FrameSounds(player, sounds, count);
  --g_dodge.countdown;
  // From the 35th frame after the start, any of the low buttons breaks the dodge off before its
  // motion has ended.
  if (ended || (g_dodge.countdown <= 0 && (g_PadWork.ON & kLowButtons))) EmPlayerPortGet().PlClearExtRoutine();
}

void DodgeCamera(EnemyBase* player) {
  const Vec4 eyeLocal{-244.0f, 809.0f, 52.6f, 1.0f}, targetLocal{-376.0f, 575.0f, -1831.0f, 1.0f};
  CamBlock& c = g_dodgeCamera;
  // Starts from the current camera so that everything not set below carries over.
  c = g_SystemWork->camera;
  MtxApplyPoint(&player->world, &eyeLocal, &c.eye);
  MtxApplyPoint(&player->world, &targetLocal, &c.target);
  Vec4 hit{}, normal{};
  if (HitCheckLine(&HitSysSat, &c.eye, &c.target, &hit, &normal, 0, 0)) {
    Vec4 back{c.eye.x - hit.x, c.eye.y - hit.y, c.eye.z - hit.z, 0.0f};
    VecNormalizeOrZero(&back, &back);
    // When something blocks the view, the target moves to 250 short of it on the line to the eye:
    // a wall 1000 away puts the target at 750.
    c.target = Vec4{hit.x + back.x * 250.0f, hit.y + back.y * 250.0f, hit.z + back.z * 250.0f, 1.0f};
  }
  c.up = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
  // Must follow any shift of the target, and the view matrix must come after eye, target and up
  // are final.
  c.distance = MathDistance(&c.eye, &c.target);
  CamCalcViewMatrix(&c);
  CamSetOverride(&c);
}

}  // namespace

void EmHeldObjectLaunchArc(ModelObject* o, const Vec4* v, const EmAttackParam* attack, float gravity) {
  Launch(o, v, kArc, attack, nullptr);
  // Set after Launch, which would otherwise overwrite it with the row's 0.
  if (EmHeldObject* h = EmHeldObjectOf(o)) h->gravity = gravity;
}
void EmHeldObjectLaunchStraight(ModelObject* o, const Vec4* v, const EmAttackParam* attack) {
  Launch(o, v, kStraight, attack, nullptr);
}
void EmHeldObjectLaunchSticky(ModelObject* o, const Vec4* v, const EmAttackParam* attack) {
  Launch(o, v, kSticky, attack, nullptr);
}
// The thrower is named by the caller, because the object's holder need not be the one who fired;
// the holder is kept as well.
void EmHeldObjectLaunchRocket(ModelObject* o, EnemyBase* thrower, const Vec4* v, const EmAttackParam* attack) {
  Launch(o, v, kRocket, attack, thrower);
}
void EmHeldObjectLaunchFuseBomb(ModelObject* o, const Vec4* v, int fuse) {
  Launch(o, v, kFuseBomb, nullptr, nullptr);
  if (EmHeldObject* h = EmHeldObjectOf(o)) h->fuse = fuse;
}
void EmHeldObjectLaunchBlade(ModelObject* o, const Vec4* v, const EmAttackParam* attack) {
  Launch(o, v, kBlade, attack, nullptr);
}
void EmHeldObjectLaunchFlash(ModelObject* o, const Vec4* v, int fuse) {
  Launch(o, v, kFlash, nullptr, nullptr);
  if (EmHeldObject* h = EmHeldObjectOf(o)) h->fuse = fuse;
}
void EmHeldObjectLaunchDynamite(ModelObject* o, const Vec4* v, int fuse, const MotionData* back,
                                const MotFrameTable* backTable, const MotionData* front, const MotionData* side) {
  Launch(o, v, kDynamite, nullptr, nullptr);
  if (EmHeldObject* h = EmHeldObjectOf(o)) {
    h->fuse = fuse;
    // Kept on the object until a dodge starts, when DodgeStart copies what it needs.
    h->dodgeBack = back, h->dodgeBackTable = backTable, h->dodgeFront = front, h->dodgeSide = side;
  }
}

// States that are not flights pass through untouched.
void EmHeldMissileStep(EmHeldObject* h) {
  switch (h->routine[1]) {
    case HELD_ARC: return Arc(h);
    case HELD_STRAIGHT: return Straight(h);
    case HELD_STICKY: return Sticky(h);
    case HELD_ROCKET: return Rocket(h);
    case HELD_FUSE_BOMB: return FuseBomb(h);
    case HELD_BLADE: return Blade(h);
    case HELD_FLASH: return Flash(h);
    case HELD_DYNAMITE: return Dynamite(h);
    default: return;
  }
}

// Returns false for the kinds that a shot does not set off, with nothing changed. A charge stuck
// in a wall keeps its state, so it can still be shot there.
bool EmHeldMissileShot(EmHeldObject* h) {
  const uint8_t state = h->routine[1];
  if (state != HELD_STICKY && state != HELD_ROCKET && state != HELD_FUSE_BOMB && state != HELD_DYNAMITE) return false;
  StatFlagSet(kStatStruck);
  GameRankEvent(kRankReaction);
  if (state == HELD_STICKY) ExplodeSticky(h);
  else if (state == HELD_ROCKET) ExplodeShell(h);
  else if (state == HELD_FUSE_BOMB) ExplodeFuse(h, true);
  else ExplodeDynamite(h, true);
  return true;
}

void EmHeldObjectDodgePrompt(void* target, int32_t) {
  EmHeldObject* h = EmHeldObjectOf(static_cast<EnemyBase*>(target));
  EnemyBase* player = Player();
  if (!h || !player) return;
  h->dodgeTaken = 1;
  // With a limit of half a turn the step is the whole signed angle from the player's heading to
  // the dynamite.
  const float a = MathYawStepTo(&player->position, &h->position, player->rotation.y, kPi);
  // Within 45 degrees of straight ahead is the front dodge, up to 135 the side dodge and beyond
  // that the back dodge; 1.0 radian, about 57 degrees, gives the side.
  if (std::fabs(a) < kPi / 4.0f) return EmPlayerPortGet().PlSetExtRoutine(h, EmHeldObjectDodgeFront);
  if (std::fabs(a) < 3.0f * kPi / 4.0f) return EmPlayerPortGet().PlSetExtRoutine(h, EmHeldObjectDodgeSide);
  EmPlayerPortGet().PlSetExtRoutine(h, EmHeldObjectDodgeBack);
  if (a <= 0.0f) {
    // EmHeldObjectDodgeBack reads this on its first frame to choose the way its motion is played.
    player->routine[3] = 1;
    GameRankEvent(kRankReaction);
  }
}

void EmHeldObjectDodgeFront(EnemyBase* player) {
  static const FrameSound kSounds[] = {{10.7f, 11.3f, 1, 79}, {21.7f, 22.3f, 5, 20}, {36.7f, 37.3f, 5, 2},
                                       {49.7f, 50.3f, 5, 2},  {37.7f, 38.3f, 5, 3},  {50.7f, 51.3f, 5, 3}};
  EmHeldObject* h = Dodged(player);
  // Only the first frame takes the motion from the dynamite; later frames pass the one kept in
  // g_dodge, since the dynamite may be gone by then.
  DodgeAhead(player, player->routine[2] == 0 && h ? h->dodgeFront : g_dodge.motion, kSounds, 6);
}

void EmHeldObjectDodgeSide(EnemyBase* player) {
  static const FrameSound kSounds[] = {{21.7f, 22.3f, 5, 2}, {34.7f, 35.3f, 5, 3}};
  EmHeldObject* h = Dodged(player);
  DodgeAhead(player, player->routine[2] == 0 && h ? h->dodgeSide : g_dodge.motion, kSounds, 2);
}

// Unlike the other two it ends by its own count of 50 frames, not with the motion or a button, and
// runs its own camera throughout.
void EmHeldObjectDodgeBack(EnemyBase* player) {
  EmHitSetTimer(&player->hitRecord, 0, 2);
  EmHeldObject* h = Dodged(player);
  if (DodgeStart(player, h ? h->dodgeBack : nullptr)) {
    if (g_dodge.motion)
      PlPlayPair(player, PlPair{g_dodge.motion, g_dodge.table}, 3, 0, player->routine[3] ? 65 : 1);
    ObjSound(kSoundPlayer, 72, &player->position, 0);
    const Vec4 foot = PartPoint(player, 4);
    ObjSound(kSoundPlayer, 17, &foot, 0);
    g_dodge.duration = 50, g_dodge.turn = 15;
  } else if (g_dodge.motion) {
    MotUpdate(player);
  }
  DodgeCamera(player);
  // Turns the player towards the thrower for 15 frames by at most 0.2 radians each, 3 radians in
  // all. The count runs on even when there is no thrower to face.
  if (g_dodge.turn > 0) {
    --g_dodge.turn;
    if (const EnemyBase* t = g_dodge.thrower.Get())
      player->rotation.y = MathWrapAngle(player->rotation.y + MathYawStepTo(&player->position, &t->position,
                                                                            player->rotation.y, 0.2f));
  }
  const float f = player->motion.position;
  // A window around frame 12 of the motion, narrow enough for the effect and the sound to come
  // once at one frame a call.
  if (f >= 11.7f && f <= 12.3f) {
    ObjEffect(nullptr, -1, &player->position, &player->rotation, kBankPlayer, 19);
    ObjSound(kSoundFoot, 5, &player->position, 0);
  }
  if (--g_dodge.duration <= 0) EmPlayerPortGet().PlClearExtRoutine();
}
