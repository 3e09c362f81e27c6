/*
 * Drives one enemy type that has two bodies, chosen by its variant: a hovering gunship and a mine
 * that walks. Each call to Move settles damage first, then ticks the fire hold, runs either the
 * setup or the current state through a table, and last poses the joints and collides the body. The
 * states share the enemy's routine bytes, with routine[2] as the step inside several of them and
 * routine[3] as an argument, and they hand over to one another through EmSetMoveState. The gunship
 * patrols, then swaps between attack and pursuit until it is shot down. The mine sleeps or idles,
 * chases, and ends by blowing itself up or lying down again. Setup must have run before any state,
 * since it allocates the effect id and the hit shapes that they use.
 */
#include "prog/em/em3a.h"

#include <algorithm>
#include <cmath>

#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_hit_test.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/route/route.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/seam/world_effect_port.h"
#include "prog/world/view/cam_shake.h"

const char EM3A_MODULE_FILE[] = "rel\\em3a.rel";

namespace {

constexpr float kPi = kMathPi;
constexpr float kDeg30 = 0.5235988f;
enum : uint32_t {
  kEffects = 3, kShipMesh = 4, kShipTexture = 5, kGunOut = 6, kGunIn = 7, kChargeMesh = 8, kChargeTexture = 9,
  kMineMesh = 10, kMineTexture = 11, kStand = 12, kWalk = 13, kWalkKeys = 14, kTurn = 15, kLieDown = 16,
  kDormantPose = 17, kWakeUp = 18, kWeakHit = 19, kDormantHitMotion = 20,
};
// Em3aInit registers the effects under this bank, so every spawn below has to name the same one.
enum : int { kBank = 2 };
enum : int {
  kFxShip = 0, kFxHit = 1, kFxSmoke = 2, kFxMuzzle = 3, kFxImpact = 4, kFxFlyerDeath = 6, kFxPlayerHit = 7,
  kFxAlarm = 9, kFxMine = 10, kFxMineAlarm = 11, kFxLieDown = 12, kFxWake = 13, kFxDormantHit = 14,
  kFxWeakHit = 15, kFxBlast = 16, kFxAim = 17, kFxArm = 18,
};
enum : int { kSndEngine = 0, kSndShot = 1, kSndDeath = 2, kSndAim = 3, kSndMine = 5, kSndMineHit = 7, kSndAlarm = 10 };
enum : int { kRoomSndImpact = 10, kRoomSndPlayerHit = 21, kRoomCategory = 6 };
constexpr uint16_t kOnce = MOT_PLAY_ROOT_MOTION, kLoop = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
constexpr uint16_t kMirroredOnce = MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED;
constexpr uint32_t kObjCastFlag = 0x1000000;  // cleared with room lighting: the hovering body's own light
constexpr uint32_t kBgMask = 0x383810;
constexpr uint8_t kAllyId = 0x39;

// Swaps 1 with 3, 2 with 4, 5 with 7 and 6 with 8, and leaves 0 and 9 to 11 in place. Only the
// mine installs it, for the turns that Idle and Chase play mirrored.
const EmMirrorTable<12> kMirror{0, 3, 4, 1, 2, 7, 8, 5, 6, 9, 10, 11};

bool Mine(const Em3a* u) { return u->variant == EM3A_VARIANT_MINE; }
bool Alive(const Em3a* u) { return u->hp > 0; }
EnemyBase* Player() { return EmTypePlayer(); }
// Move refills the fire hold for as long as this is true, so the gunship does not open a new
// attack on a player still reacting to a hit.
bool PlayerHitRuns() {
  const EnemyBase* p = Player();
  return p && ((p->hitRecord.state & EM_HIT_PENDING) || p->hitRecord.timer > 0);
}
int Rank() { return std::min<int>(g_SystemWork->game.rank, 10); }

void KillOwnEffects(Em3a* u) { EmEffectKillGroup(u->effectId, u); }
void OwnEffect(Em3a* u, int number) { EmTypeEffect(u, kBank, number, 1, u->effectId); }
void SoundAtJoint(Em3a* u, int index, int joint) {
  const Vec4 at = EmJointAt(u, joint);
  EmTypeSound(u, index, &at);
}

// The squared distance of the hit's shape from the shot's start (an area hit: the poster's value).
float HitDistance2(const Em3a* u) {
  // The source pointer is read only after it has matched one of this enemy's own shapes. Any other
  // source counts as an area hit, whose squared distance is in the record's value.
  const auto* shape = static_cast<const HitShape*>(u->hitRecord.source);
  for (const HitShape* s = &u->hitShape; s; s = s->next)
    if (s == shape) return shape->lastDistance[0];
  return static_cast<float>(u->hitRecord.value);
}
bool HitOnJoint(const Em3a* u, int joint) {
  const auto* shape = static_cast<const HitShape*>(u->hitRecord.source);
  // A shape holds its joint number plus one, so asking for joint 10 matches the shape that was
  // added with 11.
  for (const HitShape* s = &u->hitShape; s; s = s->next)
    if (s == shape) return s->joint == joint + 1;
  return false;
}

// ---- Senses --------------------------------------------------------------------------------------

bool PlayerAhead(const Em3a* u, float halfAngle) {
  // The angle is allowed to either side, so kDeg30 gives a cone 60 degrees wide. Without a player
  // this is false.
  const EnemyBase* p = Player();
  return p && std::fabs(MathYawDelta(&u->position, &p->position, u->rotation.y)) <= halfAngle;
}

bool SeePlayer(Em3a* u) {
  const EnemyBase* p = Player();
  if (!p) return false;
  // An alerted enemy, or a player within 2500, needs neither facing nor a clear line. The squared
  // limits here are 2500, 15000 and 10000 multiplied out, to match playerDist2.
  if ((u->frameFlags & EM3A_ALERTED) || u->playerDist2 < 6250000.0f) return true;
  const float range = Mine(u) ? 5000.0f : 15000.0f;
  if (PlayerAhead(u, kDeg30) && u->playerDist2 < range * range &&
      EmWallsClear(EmJointAt(u, Mine(u) ? 10 : 0), EmRaised(p->position, 1000.0f)))
    return true;
  // The mine has only closeness and sight to go by. The gunship also reacts to being hit, to the
  // far-notice flag within 15000 and to a raised alert within 10000 of it.
  if (Mine(u)) return false;
  if (EmHitIsActive(&u->hitRecord)) return true;
  if (StatFlagTest(EM_STAT_NOTICE_FAR) && u->playerDist2 < 225000000.0f) return true;
  return EmTypeAlertRaised() && EmDist2(u->position, EmTypeAlertPoint()) < 100000000.0f;
}

bool MineSeesPlayer(Em3a* u) {
  const EnemyBase* p = Player();
  // The height limit applies on top of every way of seeing, so a player close by but on another
  // level does not wake the mine.
  return p && SeePlayer(u) && std::fabs(u->position.y - p->position.y) < 250.0f;
}

bool LineOfSight(const Em3a* u) {
  const EnemyBase* p = Player();
  // Tests walls only, with no regard to range or facing; callers add their own distance checks.
  return p && EmWallsClear(EmRaised(u->position, 200.0f), EmRaised(p->position, 1000.0f));
}

bool AllyNear(const Em3a* u) {
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    const auto* n = static_cast<const EnemyBase*>(o);
    if (n->id == kAllyId && UnitIsLive(n) && n->hp > 0 && EmDist2(n->position, u->position) < 16000000.0f)
      return true;
  }
  return false;
}

// ---- Movement ------------------------------------------------------------------------------------

float Floor(const Em3a* u) { return EmTypeFloorAt(u->position); }

// The gunship's hover: the height kept between 1800 and 2000 above the floor, the velocity applied and
// damped, the bob.
void Hover(Em3a* u) {
  const float floor = Floor(u);
  if (floor > static_cast<float>(EM_TYPE_NO_FLOOR)) {
    // Vertical speed changes by 10 a call and is held to 20 either way. Starting at rest below the
    // band, the climb goes 10, 19, then 20, because a tenth is lost after each move. Inside the
    // band, or with no floor below, only the damping acts.
    if (u->position.y < floor + 1800.0f) u->velocity.y = std::min(u->velocity.y + 10.0f, 20.0f);
    else if (u->position.y > floor + 2000.0f) u->velocity.y = std::max(u->velocity.y - 10.0f, -20.0f);
  }
  u->position.x += u->velocity.x, u->position.y += u->velocity.y, u->position.z += u->velocity.z;
  u->velocity = Vec4{u->velocity.x * 0.9f, u->velocity.y * 0.9f, u->velocity.z * 0.9f, u->velocity.w * 0.9f};
  EmBobStep(&u->bob, &u->position, 6.0f, 3.0f, 6.0f);
}

// Momentum only (the entry's), with the bob.
void Drift(Em3a* u) {
  // Nothing here pulls the body toward the hover band, so a gunship that has just flown in keeps
  // the height it arrived at, down to the minimum that Collide enforces.
  u->position.x += u->velocity.x, u->position.y += u->velocity.y, u->position.z += u->velocity.z;
  u->velocity = Vec4{u->velocity.x * 0.9f, u->velocity.y * 0.9f, u->velocity.z * 0.9f, 0.0f};
  EmBobStep(&u->bob, &u->position, 6.0f, 3.0f, 6.0f);
}

void Push(Em3a* u, float speed) {
  u->velocity.x += std::sin(u->rotation.y) * speed;
  u->velocity.z += std::cos(u->rotation.y) * speed;
}

void TurnToPlayer(Em3a* u, float max) {
  if (const EnemyBase* p = Player()) EmTypeTurnTo(u, p->position, max);
}

// A step toward a point through the route's detour, from the body's place 500 above the floor: turned
// by at most `max`, pushed when nearly facing it.
void SteerTo(Em3a* u, const Vec4& goal, float max) {
  // The start is put 500 above the floor to match the 500 that the callers add to their goals, so
  // the detour is looked up near the ground and not at hover height.
  Vec4 from = u->position;
  const float floor = Floor(u);
  if (floor > static_cast<float>(EM_TYPE_NO_FLOOR)) from.y = floor + 500.0f;
  Vec4 target = goal;
  RouteGetDetour(&from, &goal, &target);
  u->moveTarget = target;
  // Measured before the turn below, with a limit of half a circle so that the whole difference is
  // kept for the push test.
  u->targetYaw = MathYawStepTo(&u->position, &target, u->rotation.y, kPi);
  u->targetYawAbs = std::fabs(u->targetYaw);
  EmTypeTurnTo(u, target, max);
  // The push needs the heading to be within 5 degrees of the target, so the gunship turns first
  // and then moves off. With Hover damping by 0.9, a push of 10 every call moves it 10, 19, 27.1
  // and so on, levelling off near 100 a call.
  if (u->targetYawAbs < 0.08726647f) Push(u, 10.0f);
}

// ---- The route ------------------------------------------------------------------------------------

bool RoutePointAt(int32_t n, EmiPoint* out) { return n >= 0 && EmiPointGet(static_cast<uint32_t>(n), out); }

void RouteNext(Em3a* u) {
  EmiPoint point{};
  if (!RoutePointAt(u->routePoint, &point)) return;
  // Arrival is judged on the flat, within 500, because the gunship hovers well above the route
  // points.
  if (EmFlatDist2(u->position, point.position) >= 250000.0f) return;
  // Looks for the next order in the same group and goes back to order 0 when there is none: with
  // orders 0, 1 and 2, the search for 3 gives -1 and the round restarts.
  const int32_t next = Em3aRoutePoint(u->behaviourKind, static_cast<uint8_t>(point.paramB + 1));
  u->routePoint = next >= 0 ? next : Em3aRoutePoint(u->behaviourKind, 0);
  // Sends Patrol back to its first step, so the gunship pauses at each point before it leaves for
  // the next.
  u->routine[2] = 0;
}

// ---- The gun ---------------------------------------------------------------------------------------

void AimGun(Em3a* u) {
  const EnemyBase* p = Player();
  if (!p || !(u->frameFlags & EM3A_GUN_OUT)) return;
  const Vec4 joint = EmJointAt(u, 9);
  const float flat = std::sqrt(EmFlatDist2(joint, p->position));
  // The sign is turned so that positive means downward: the gun reaches 45 degrees down and 15
  // degrees up. With the joint 2000 above the aimed height and 2000 away on the flat, the result
  // is exactly the 45 degree limit.
  const float elevation = std::clamp(-std::atan2(p->position.y + 1300.0f - joint.y, flat), -0.2617994f, 0.7853982f);
  const float now = EmJointAngle(u, 9, 0);
  // The quarter turn added is the joint's offset from level, and the step limit of about 1.4
  // degrees lets the gun lag behind a fast player.
  EmJointTurn(u, 9, 0, MathAngleStep(now, elevation + 1.5707964f, 0.02454369f));
}

// Fires in two passes: WepShoot deals with everything but the player, then PlHitTestShot tests the
// player along the same line. The result is 1 when the player was hit, which Fight uses to shorten
// the burst.
int FireShot(Em3a* u) {
  OwnEffect(u, kFxMuzzle);
  EmTypeSound(u, kSndShot);
  const Vec4 from = EmJointAt(u, 11);
  // The end point lies 50000 ahead in the frame of joint 11, with a random sideways part scaled by
  // 5000, so each unit of the random factor is a slope of one in ten.
  const Vec4 to = EmJointPoint(u, 11, Vec4{MathRandSF() * 5000.0f, MathRandSF() * 5000.0f, 50000.0f, 1.0f});
  const int16_t hp = u->hp;
  u->hp = 0;  // its own shot passes it by
  EmShotPortGet().WepShoot(u, &from, &to, 12, WEP_SHOT_NO_IMPACT | WEP_SHOT_NOT_COUNTED, 6000.0f);
  // Restored at once, because a zero here would make Alive and the damage check treat the gunship
  // as dead.
  u->hp = hp;
  Vec4 point = to, normal{};
  uint32_t wall = 0;
  HitShape* sphere = PlHitTestShot(&from, &to, &point, &normal, &wall);
  Vec4 direction{to.x - from.x, to.y - from.y, to.z - from.z, 0.0f};
  VecNormalizeOrZero(&direction, &direction);
  if (!sphere) {
    // Pulled back 30 toward the muzzle so that the impact effect shows in front of the surface and
    // is not buried in it.
    const Vec4 at{point.x - direction.x * 30.0f, point.y - direction.y * 30.0f, point.z - direction.z * 30.0f, 1.0f};
    const Vec4 facing{-MathPitch(&direction), std::atan2(direction.x, direction.z), 0.0f, 0.0f};
    EmTypeEffectAt(u, kBank, kFxImpact, at, &facing);
    EmEffectPortGet().EffSpawnRay(&from, &direction);
    EmTypeSoundOf(u, kRoomCategory, kRoomSndImpact, &at);
    return 0;
  }
  EnemyBase* player = Player();
  EmTypeVibrate(7);
  if (player) EmTypeSoundOf(u, kRoomCategory, kRoomSndPlayerHit, &player->position);
  CamShakeStart(0, 0, 5, 22.0f, 2);
  PlSpawnHitEffect(0, kBank, kFxPlayerHit);
  const EmAttackParam attack{0.0f, 0, 600, 0, 0, 0};
  PlTakeAttack(u, &attack, &from, &to);
  return 1;
}

void LaunchCharge(Em3a* u) {
  const Vec4 offset{0.0f, -101.0f, -143.0f, 1.0f};
  // Every launch makes a new missile object, and when none can be made the shot is skipped. The
  // charge held since setup is not touched here.
  if (ModelObject* c = EmMissileMake(u, kChargeMesh, kChargeTexture, &offset, 1, 9))
    EmObjectPortGet().ObjMissileLaunch(c, nullptr);
}

// ---- The gunship's states ------------------------------------------------------------------------

void Alerted(Em3a* u) {
  // From here on SeePlayer answers true without looking. None of the gunship's states clears the
  // flag, so it does not go back to an unaware state.
  u->frameFlags |= EM3A_ALERTED;
  KillOwnEffects(u);
  OwnEffect(u, kFxAlarm);
  SoundAtJoint(u, kSndAlarm, 0);
}

void Patrol(Em3a* u) {
  uint8_t& step = u->routine[2];
  if (step == 0) {
    // Gives 90 to 179 calls of waiting before the gunship sets off.
    u->wait = static_cast<int32_t>(MathRand() % 90 + 90);
    step = 1;
  }
  if (step == 1) {
    Hover(u);
    u->rotation.y = MathWrapAngle(u->rotation.y + 0.008726646f);
    EmiPoint point{};
    // Without a route point the step stays at 1 even after the wait has run out, so a gunship with
    // no route hovers on the spot and turns half a degree a call.
    if (EmTimerRun(u->wait) && RoutePointAt(u->routePoint, &point)) step = 2;
  } else {
    EmiPoint point{};
    if (!RoutePointAt(u->routePoint, &point)) {
      step = 0;
    } else {
      step = 3;
      SteerTo(u, EmRaised(point.position, 500.0f), 0.01745329f);
      Hover(u);
      RouteNext(u);
    }
  }
  // Checked in every step, so the player is noticed while waiting as well as under way.
  if (!SeePlayer(u)) return;
  Alerted(u);
  EmSetMoveState(u, EM3A_ATTACK);
}

// The aim's count in step 3 of the attacks, with the rules of sub-state 1 or 4; true when it ran out
// and the gun may fire.
bool CountAim(Em3a* u, bool entry) {
  const EnemyBase* p = Player();
  if (!p) return false;
  if (entry) {
    // The entry attack freezes its count while fire is held. The normal attack checks the facing
    // first, so there a player who leaves the cone resets the aim even during the hold.
    if (u->holdFire > 0) return false;
    if (u->playerDist2 > 225000000.0f || !PlayerAhead(u, kDeg30)) {
      u->wait = 90;
      return false;
    }
  } else {
    if (!PlayerAhead(u, kDeg30)) {
      u->wait = 76;
      return false;
    }
    if (u->holdFire > 0 || g_SystemWork->game.playerHp < 1) return false;
  }
  if (u->wait > 0) {
    --u->wait;
    // The warning sounds on multiples of 15. A count of 76 gives it at 75, 60, 45, 30, 15 and 0;
    // the reset to 90 above puts the first one 15 calls away, while 76 brings it on the next call.
    if (u->wait % 15 == 0) {
      EmTypeSound(u, kSndAim);
      OwnEffect(u, kFxAim);
    }
  }
  // Once at zero the count stays there, so an ally in the way only delays the shot and the aim
  // need not start over.
  return u->wait == 0 && !Em3aAllyInLine(u);
}

// Sub-states 1 and 4: the gun out, the aim, the bursts and the charges.
void Fight(Em3a* u, bool entry) {
  uint8_t& step = u->routine[2];
  // The entry attack drifts on its momentum and turns at once; the normal one holds its height and
  // turns only when alerted.
  const auto move = [&](float turn) {
    if (entry) Drift(u);
    else Hover(u);
    if (entry || (u->frameFlags & EM3A_ALERTED)) TurnToPlayer(u, turn);
  };
  if (step == 0) {
    // The flag outlives a change of state, so on the way back from Pursue the gun is already out
    // and its motion is skipped.
    if (u->frameFlags & EM3A_GUN_OUT) {
      step = 2;
    } else {
      EmTypePlay(u, kGunOut, EM_NO_KEYS, 0, kOnce);
      step = 1;
    }
  }
  if (step == 1) {
    move(0.03490658f);
    if (!EmEnded(EmTypeStep(u))) return;
    u->frameFlags |= EM3A_GUN_OUT;
    step = 2;
  }
  if (step == 2) {
    u->wait = Em3aAimTime(Rank());
    step = 3;
  }
  const EnemyBase* p = Player();
  // Compares height only; distance is judged separately.
  const bool near = p && std::fabs(p->position.y - u->position.y) <= 5000.0f;
  switch (step) {
    case 3: {
      move(0.03490658f);
      if (entry) {
        // These two tests come before the line of sight, so an entry attack on hold stays where it
        // is even when the player is hidden. The normal attack tests sight and range first and may
        // leave to pursue during a hold.
        if (!near || u->holdFire > 0) return;
        // Pursue returns to the normal attack, so the entry attack is not resumed once sight has
        // been lost.
        if (!LineOfSight(u)) return EmSetMoveState(u, EM3A_PURSUE);
      } else {
        if (!LineOfSight(u) || u->playerDist2 > 100000000.0f) return EmSetMoveState(u, EM3A_PURSUE);
        if (!near) return;
      }
      if (!CountAim(u, entry)) return;
      step = u->variant == EM3A_VARIANT_CHARGE ? 6 : 4;
      return;
    }
    case 4:
      u->wait = EM3A_BURST_FRAMES;
      u->shots = 0;
      step = 5;
      [[fallthrough]];
    case 5: {
      move(0.01745329f);
      if (entry && !LineOfSight(u)) return EmSetMoveState(u, EM3A_PURSUE);
      // An ally that moves into the line of fire ends the burst early, with the same pause as a
      // finished one.
      bool over = Em3aAllyInLine(u);
      if (!over) {
        --u->wait;
        if (u->wait % 3 == 0 && u->shots < EM3A_BURST_FRAMES / 3) {
          ++u->shots;
          // A hit cuts a long burst down to its last 30 calls, which leaves room for ten more
          // shots, at 27, 24 and so on to 0. The test on the count keeps later hits from
          // stretching it again.
          if (FireShot(u) && u->wait > 30) u->wait = 30;
        }
        over = u->wait <= 0;
      }
      if (!over) return;
      u->holdFire = entry ? 60 : 30;
      step = 2;
      return;
    }
    case 6:
      u->wait = 30;
      step = 7;
      [[fallthrough]];
    case 7:
      move(0.01745329f);
      if (!EmTimerRun(u->wait)) return;
      LaunchCharge(u);
      // After a charge the entry attack keeps the gun out and aims again, while the normal attack
      // folds it away first and only then starts the hold.
      if (entry) {
        u->holdFire = 60;
        step = 2;
      } else {
        step = 8;
      }
      return;
    case 8:
      EmTypePlay(u, kGunIn, EM_NO_KEYS, 0, kOnce);
      // Cleared as the motion begins, so AimGun stops turning joint 9 while the gun folds. On the
      // way out the flag is set only after the motion has ended, for the same reason.
      u->frameFlags &= ~EM3A_GUN_OUT;
      step = 9;
      [[fallthrough]];
    case 9:
      move(0.03490658f);
      if (!EmEnded(EmTypeStep(u))) return;
      u->holdFire = 60;
      step = 0;
      return;
    default: return;
  }
}

void Attack(Em3a* u) { Fight(u, false); }
void EntryAttack(Em3a* u) { Fight(u, true); }

void Pursue(Em3a* u) {
  if (const EnemyBase* p = Player()) SteerTo(u, EmRaised(p->position, 500.0f), 0.03490658f);
  Hover(u);
  // Uses the same 10000 at which Attack gives up, so the two states meet at one distance.
  if (LineOfSight(u) && u->playerDist2 < 100000000.0f) EmSetMoveState(u, EM3A_ATTACK);
}

// Sub-state 3: the entry's flight out of cover (its argument the direction), then the attack.
void Entry(Em3a* u) {
  if (EmEnterStep(u)) {
    // Directions in the gunship's own frame: up, down, the two sides, and forward. With a tenth
    // lost per call, a kick of 250 carries it about 2200 in 20 calls.
    static const Vec4 kKicks[5] = {{0, 250, 0, 0}, {0, -250, 0, 0}, {-250, 0, 0, 0}, {250, 0, 0, 0}, {0, 0, 350, 0}};
    u->velocity = kKicks[std::min<uint8_t>(u->routine[3], 4)];
    u->wait = 20;
  }
  Vec4 world;
  // The velocity stays in the body's frame during the flight and is turned into the world's only
  // for the move.
  VecRotateXYZ(&u->velocity, &u->rotation, &world);
  u->position.x += world.x, u->position.y += world.y, u->position.z += world.z;
  u->velocity = Vec4{u->velocity.x * 0.9f, u->velocity.y * 0.9f, u->velocity.z * 0.9f, 0.0f};
  EmBobStep(&u->bob, &u->position, 6.0f, 3.0f, 6.0f);
  if (!EmTimerRun(u->wait)) return;
  Alerted(u);
  // Drift adds the velocity to the position as it stands, so what is left must be in world axes
  // before the entry attack takes over.
  VecRotateXYZ(&u->velocity, &u->rotation, &u->velocity);
  u->velocity.w = 0.0f;
  EmSetMoveState(u, EM3A_ENTRY_ATTACK);
}

// The collision body's background and push bits.
void BodyOn(Em3a* u, bool on) {
  if (on) u->body.flags |= HIT_BODY_ON;
  else u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
}

void FlyerDie(Em3a* u) {
  // Everything below happens once; later calls do nothing, and the hidden body stays in this
  // state.
  if (!EmEnterStep(u)) return;
  u->hp = 0;
  EmRecordKill(u);
  EmCountKill();
  // Has to come before the death effect, which is spawned under the same effect id and would be
  // removed with the others.
  KillOwnEffects(u);
  OwnEffect(u, kFxFlyerDeath);
  EmTypeSoundStop(&u->engineSound);
  EmTypeSound(u, kSndDeath);
  EmFlagClear(u, 5);  // no longer among the room's active enemies
  u->flags &= ~EM_OBJ_DRAWN;
  BodyOn(u, false);
}

// ---- The mine's states -----------------------------------------------------------------------------

void Alarm(Em3a* u) {
  KillOwnEffects(u);
  OwnEffect(u, kFxMineAlarm);
  SoundAtJoint(u, kSndAlarm, 10);
}

void Dormant(Em3a* u) {
  // DamageCheck reads this flag to choose the dormant hit rules.
  u->frameFlags |= EM3A_ASLEEP;
  if (EmEnterStep(u)) {
    BodyOn(u, false);
    EmTypePlay(u, kDormantPose, EM_NO_KEYS, 3, kLoop);
    u->frameFlags &= ~EM3A_ALERTED;
    u->wait = 30;
    u->turnDirection = 0;
  }
  EmTypeStep(u);
  const uint8_t byFlag = u->routine[3];
  if (byFlag) {
    // A mine placed to wait for its flag ignores the player entirely. SleepAgain passes 0, so
    // after its first chase such a mine wakes by sight like the others.
    if (!(u->placeFlags & 1)) return;
  } else {
    if (u->turnDirection)
      u->rotation.y = MathWrapAngle(u->rotation.y + (u->turnDirection == 1 ? 0.02617994f : -0.02617994f));
    if (EmTimerRun(u->wait)) {
      if (u->turnDirection) {
        u->turnDirection = 0;
        u->wait = static_cast<int32_t>(MathRand() % 60 + 60);
      } else {
        u->turnDirection = (MathRand() & 1) ? 1 : 2;
        // At 1.5 degrees a call, 60 calls turn it about 90 degrees and 30 calls about 45. Between
        // turns it rests for 60 to 119 calls.
        u->wait = (MathRand() & 1) ? 60 : 30;
      }
    }
    if (!MineSeesPlayer(u)) return;
  }
  Alarm(u);
  EmSetMoveState(u, EM3A_WAKE, byFlag);
}

void SleepAgain(Em3a* u) {
  if (EmEnterStep(u)) {
    // The sleeping flag is not set here but in Dormant, so a hit while the mine is still lying
    // down follows the rules for one that is awake.
    u->frameFlags &= ~(EM3A_ALERTED | EM3A_GUN_OUT);
    EmTypePlay(u, kLieDown, EM_NO_KEYS, 3, kOnce);
    SoundAtJoint(u, kSndMine, 10);
    KillOwnEffects(u);
    OwnEffect(u, kFxMine);
    EmTypeEffect(u, kBank, kFxLieDown, 0, u->effectId);
  }
  if (EmEnded(EmTypeStep(u))) EmSetMoveState(u, EM3A_DORMANT, 0);
}

void Wake(Em3a* u) {
  if (EmEnterStep(u)) {
    // Cleared as the motion starts, so hits during the waking already count as hits on an awake
    // mine.
    u->frameFlags &= ~EM3A_ASLEEP;
    BodyOn(u, true);
    EmTypePlay(u, kWakeUp, EM_NO_KEYS, 3, kOnce);
    SoundAtJoint(u, kSndMine, 10);
    EmTypeEffect(u, kBank, kFxWake, 0, u->effectId);
  }
  if (!EmEnded(EmTypeStep(u))) return;
  // The fuse counts up from zero in every new chase.
  u->blast = 0;
  EmSetMoveState(u, EM3A_CHASE);
}

void Idle(Em3a* u) {
  uint8_t& step = u->routine[2];
  u->frameFlags &= ~EM3A_ASLEEP;
  BodyOn(u, true);
  if (step == 0) {
    EmTypePlay(u, kStand, EM_NO_KEYS, 3, kLoop);
    u->frameFlags &= ~EM3A_ALERTED;
    u->turnDirection = 0;
    step = 1;
  }
  const uint16_t status = EmTypeStep(u);
  if (step == 1 && EmCycled(status)) {
    u->turnDirection = (MathRand() & 1) ? 1 : 2;
    // The number of turns in a row, 2 to 4, all in the same direction. A count of 3 plays the turn
    // three times before the mine stands again.
    u->wait = static_cast<int32_t>(MathRand() % 3 + 2);
    step = 2;
  } else if (step == 3 && EmEnded(status)) {
    step = --u->wait > 0 ? 2 : 0;
  }
  if (step == 2) {
    EmTypePlay(u, kTurn, EM_NO_KEYS, 3, u->turnDirection == 1 ? kOnce : kMirroredOnce);
    step = 3;
  }
  if (!MineSeesPlayer(u)) return;
  Alarm(u);
  EmSetMoveState(u, EM3A_CHASE);
}

// The blast's count while the player is within 3000 and no ally within 4000; the fuse past the rank's
// count sets it off.
bool Arm(Em3a* u) {
  const EnemyBase* p = Player();
  // Moving out of reach, or an ally coming near, throws the whole count away, so the fuse needs an
  // unbroken stay.
  if (!p || EmDist2(u->position, p->position) >= 9000000.0f || AllyNear(u)) {
    u->blast = 0;
    return false;
  }
  ++u->blast;
  // The warning sounds at 5, 20, 35 and so on. With a fuse of 46 the blast comes at 47, after
  // three warnings; with 121 there are eight.
  if (u->blast % 15 == 5) {
    EmTypeSound(u, kSndAim);
    EmTypeEffect(u, kBank, kFxArm, 0, u->effectId);
  }
  return u->blast > Em3aFuse(Rank());
}

// The lost count: frames beyond 5000, or 90 at once for a height of more than 1000 between them.
bool Lost(Em3a* u) {
  const EnemyBase* p = Player();
  if (!p) return false;
  if (u->playerDist2 > 25000000.0f) ++u->lost;
  else u->lost = 0;
  // Placed after the distance test so that being close on the flat cannot cancel it.
  if (std::fabs(u->position.y - p->position.y) > 1000.0f) u->lost = 90;
  return u->lost >= 90;
}

void Chase(Em3a* u) {
  if (const EnemyBase* p = Player()) {
    RouteAgent agent{u->position, u->body.flags, u->id, &u->route};
    Vec4 target = p->position;
    // Walks toward the next point of the route, not straight at the player. Without a player the
    // last target and angle are kept.
    RouteNextPoint(agent, &p->position, &target, 0, nullptr);
    u->moveTarget = target;
    u->targetYaw = MathYawDelta(&u->position, &target, u->rotation.y);
    u->targetYawAbs = std::fabs(u->targetYaw);
  }
  uint8_t& step = u->routine[2];
  const auto turnStep = [&] {
    // A target to the negative side uses the same motion mirrored.
    EmTypePlay(u, kTurn, EM_NO_KEYS, 5, u->targetYaw < 0.0f ? kMirroredOnce : kOnce);
    u->wait = static_cast<int32_t>(MathRand() % 3 + 2);
    step = 3;
  };
  switch (step) {
    case 0:
      EmTypePlay(u, kWalk, kWalkKeys, 5, kLoop);
      u->wait = static_cast<int32_t>(MathRand() % 3 + 2);
      step = 1;
      [[fallthrough]];
    case 1: {
      EmTypeTurnTo(u, u->moveTarget, 0.05235988f);
      // The wait is counted in whole walk cycles, 2 to 4 of them, after which the mine stands for
      // 60 to 119 calls.
      if (EmCycled(EmTypeStep(u)) && --u->wait <= 0) {
        EmTypePlay(u, kStand, EM_NO_KEYS, 10, kLoop);
        u->wait = static_cast<int32_t>(MathRand() % 60 + 60);
        step = 5;
      } else if (u->lost >= 90) {
        return EmSetMoveState(u, EM3A_SLEEP_AGAIN);
      } else if (u->targetYawAbs > kDeg30) {
        turnStep();
      }
      break;
    }
    case 2: turnStep(); break;
    case 3:
      if (EmEnded(EmTypeStep(u))) {
        // Repeats the turn until the target is within 30 degrees, then walks. Standing, the mine
        // tolerates up to 60 degrees before it turns, and walking it corrects 3 degrees a call.
        if (u->targetYawAbs <= kDeg30) step = 0;
        else turnStep();
      }
      break;
    case 4:
      EmTypePlay(u, kStand, EM_NO_KEYS, 10, kLoop);
      u->wait = static_cast<int32_t>(MathRand() % 60 + 60);
      step = 5;
      [[fallthrough]];
    case 5:
      EmTypeStep(u);
      if (u->targetYawAbs > 1.0471976f) turnStep();
      else if (u->lost >= 90) return EmSetMoveState(u, EM3A_SLEEP_AGAIN);
      else if (EmTimerRun(u->wait)) step = 0;
      break;
    default: break;
  }
  // Tested before the lost count, so a fuse that has run out wins over going back to sleep.
  if (Arm(u)) return EmSetMoveState(u, EM3A_SELF_DESTRUCT);
  if (Lost(u)) EmSetMoveState(u, EM3A_SLEEP_AGAIN);
}

// Sub-states 11 and 12: the hit reaction, then the fuse of 50 frames.
void HitFuse(Em3a* u, uint32_t motion, int effect, bool dormant) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, motion, EM_NO_KEYS, 3, kOnce);
    EmTypeEffect(u, kBank, effect, 0, u->effectId);
    if (dormant) SoundAtJoint(u, kSndMine, 10);
    SoundAtJoint(u, kSndMineHit, 10);
    // With no health left DamageCheck only takes up further hits, so nothing can restart or divert
    // the fuse. Move also stops the pushing and the collision from this point.
    u->hp = 0;
    u->wait = 50;
  }
  EmTypeStep(u);
  if (EmTimerRun(u->wait)) EmSetMoveState(u, EM3A_SELF_DESTRUCT);
}
void WeakHit(Em3a* u) { HitFuse(u, kWeakHit, kFxWeakHit, false); }
void DormantHit(Em3a* u) { HitFuse(u, kDormantHitMotion, kFxDormantHit, true); }

void SelfDestruct(Em3a* u) {
  if (!EmEnterStep(u)) return;
  // Must precede the blast below, which, like the gunship's own shots, passes by a body with no
  // health.
  u->hp = 0;
  EmRecordKill(u);
  EmCountKill();
  KillOwnEffects(u);
  OwnEffect(u, kFxBlast);
  EmTypeSoundStop(&u->engineSound);
  EmTypeSound(u, kSndDeath);
  EmFlagClear(u, 5);
  EmFlagSet(u, 8);
  EmDropItem(u);
  const Vec4 at = EmRaised(u->position, 250.0f);
  // Start and end are the same point, 250 above the ground position, so the shot acts as a burst
  // around the mine and not along a line.
  EmShotPortGet().WepShoot(u, &at, &at, 19, WEP_SHOT_NO_IMPACT | WEP_SHOT_NOT_COUNTED, 3000.0f);
  u->flags &= ~EM_OBJ_DRAWN;
  BodyOn(u, false);
}

void RunMove(Em3a* u) {
  // Indexed by the state number, so the order has to follow the state constants: 1 and 4 are the
  // two attacks, 5 and 13 the two deaths.
  static void (*const kMove[EM3A_MOVE_STATES])(Em3a*) = {
      Patrol, Attack, Pursue, Entry, EntryAttack, FlyerDie, Dormant, SleepAgain, Wake, Idle, Chase, WeakHit,
      DormantHit, SelfDestruct};
  EmDispatch(u, kMove);
}

// ---- Damage ----------------------------------------------------------------------------------------

void DamageCheck(Em3a* u) {
  if (!Alive(u)) {  // a dead body takes no more hits
    EmTypeTakeHit(u);
    return;
  }
  if (Mine(u) && EmTypeAlertKills(u)) {
    u->hp = 0;
    return EmSetMoveState(u, EM3A_SELF_DESTRUCT);
  }
  if (!EmTypeTakeHit(u)) return;
  const uint8_t kind = u->hitRecord.kind;
  // These kinds are taken up but have no further effect: no damage, no hit effect and no change of
  // state.
  if (kind == 25 || kind == 31 || kind == 32) return;
  EmHitSetTimer(&u->hitRecord, 0, kind == 16 ? 17 : 1);
  if (Mine(u)) {
    EmSpawnHitEffect(u, kBank, kFxHit, 0, 0, u->effectId);
    if (u->frameFlags & EM3A_ASLEEP) {
      // A sleeping mine shrugs off these three kinds from more than 1000 away. Any other hit that
      // gets this far sets it off whatever its damage.
      if ((kind == 19 || kind == 41 || kind == 45) && HitDistance2(u) > 1000000.0f) return;
      u->hp = 0;
      return EmSetMoveState(u, EM3A_DORMANT_HIT);
    }
    // A hit on this joint skips the damage table and goes straight to the weak-point reaction.
    if (HitOnJoint(u, 10)) {
      u->hp = 0;
      return EmSetMoveState(u, EM3A_WEAK_HIT);
    }
  }
  EmApplyDamage(u, Em3aHitDamage(u, kind, HitDistance2(u) < static_cast<float>(EM_TYPE_NEAR_SHOT2)), 0);
  EmSpawnHitEffect(u, kBank, kFxHit, 0, 0, u->effectId);
  // The flag makes the smoke start with the first damaging hit and not again.
  if (!Mine(u) && !(u->frameFlags & EM3A_SMOKING)) {
    u->frameFlags |= EM3A_SMOKING;
    OwnEffect(u, kFxSmoke);
  }
  if (u->hp <= 0) EmSetMoveState(u, Mine(u) ? EM3A_SELF_DESTRUCT : EM3A_FLYER_DIE);
}

// ---- Init --------------------------------------------------------------------------------------------

void Em3aInit(Em3a* u) {
  const bool mine = Mine(u);
  // On failure nothing else is set up and no state is chosen, as the joints used below belong to
  // this body.
  if (!EmTypeSetBody(u, mine ? kMineMesh : kShipMesh, mine ? kMineTexture : kShipTexture,
                     mine ? "XFile\\Em\\em3a\\em3a02.pmd" : "XFile\\Em\\em3a\\em3a00.pmd"))
    return;
  if (mine) EmTypeSetMirror(u, kMirror);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{10000.0f, 10000.0f, 10000.0f, 1.0f};
  ModelVolumeSet(&u->volume, 0, 0, &centre, &size, 2);
  HitBodyInit(&u->body, 0.0f, 0.0f, 0.0f, 400.0f, 350.0f, 350, 300.0f, 1, 0x2000, 10);
  u->flags &= ~(EM_OBJ_ROOM_LIT | kObjCastFlag);
  if (mine) {
    HitShapeInit(u, 0, 50, 0, 250, 0, 1, HIT_SHAPE_ACTIVE);
    // The 11 marks this shape as joint 10, the weak point that DamageCheck looks for.
    HitShapeAddEx(u, &u->shapes[0], 0, -50, 0, 150, 200, 150, 11, HIT_SHAPE_ACTIVE);
  } else {
    HitShapeInit(u, 0, 0, -250, 200, 800, 1, HIT_SHAPE_ACTIVE | HIT_SHAPE_AXIS_Z);
    HitShapeAddEx(u, &u->shapes[0], 0, -50, 0, 250, 100, 250, 5, HIT_SHAPE_ACTIVE);
    HitShapeAddEx(u, &u->shapes[1], 0, -50, 0, 250, 100, 250, 7, HIT_SHAPE_ACTIVE);
    HitShapeAddEx(u, &u->shapes[2], 0, -170, 180, 50, 140, 250, 10, HIT_SHAPE_ACTIVE);
    HitShapeAddEx(u, &u->shapes[3], 0, -50, 150, 100, 70, 250, 4, HIT_SHAPE_ACTIVE);
  }
  if (!mine && u->variant == EM3A_VARIANT_CHARGE) {
    // The same offset as in LaunchCharge, so the launched charge leaves from where the held one is
    // shown.
    const Vec4 offset{0.0f, -101.0f, -143.0f, 1.0f};
    u->charge.Set(EmMissileMake(u, kChargeMesh, kChargeTexture, &offset, 1, 9));
    if (ModelPart* part = ModelGetJoint(u, 10)) part->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  }
  u->aimPart = 2;
  EmTypeRegisterEffects(u, kEffects, kBank);
  // Needed before the first OwnEffect, since the id is what later lets KillOwnEffects remove this
  // enemy's effects and no others.
  u->effectId = static_cast<uint8_t>(WorldEffectPortGet().EffIdAlloc());
  u->frameFlags = 0;
  // Random phases and rates keep several gunships from bobbing in step.
  for (float& p : u->bob.phase) p = MathRandSF() * kPi;
  u->bob.rate[0] = MathRandF() * 0.06981317f + 0.08726647f;
  u->bob.rate[1] = MathRandF() * 0.02617994f + 0.06981317f;
  u->bob.rate[2] = MathRandF() * 0.02617994f + 0.12217305f;
  u->velocity = Vec4{};
  u->engineCountdown = 29;
  u->holdFire = 0;
  // Gives -1 for group 0 or a group without a first point, and Patrol then stays in place.
  u->routePoint = Em3aRoutePoint(u->behaviourKind, 0);
  if (!mine) {
    if (ModelPart* mast = ModelGetJoint(u, 4)) mast->rotation.z = 0.61086524f;
    if (ModelPart* mast = ModelGetJoint(u, 6)) mast->rotation.z = -0.61086524f;
  }
  OwnEffect(u, mine ? kFxMine : kFxShip);
  EmFlagSet(u, 5);
  const uint8_t kind = u->startKind;
  if (mine) {
    const uint32_t motion = kind == EM3A_KIND_IDLE ? kStand : kDormantPose;
    if (kind == EM3A_KIND_IDLE) EmSetMoveState(u, EM3A_IDLE);
    else EmSetMoveState(u, EM3A_DORMANT, kind == EM3A_KIND_FLAG_WAIT ? 1 : 0);
    // Plays and steps one motion now so the mine has a pose before the state's own first step
    // replaces it in RunMove below.
    EmTypePlay(u, motion, EM_NO_KEYS, 0, kOnce);
    EmTypeStep(u);
  } else if (kind >= EM3A_KIND_ENTRY_FIRST && kind <= EM3A_KIND_ENTRY_LAST) {
    // The start kind less one becomes the index into Entry's table of kicks.
    EmSetMoveState(u, EM3A_ENTRY, static_cast<uint8_t>(kind - 1));
  } else {
    EmSetMoveState(u, EM3A_PATROL);
  }
  RunMove(u);
}

// The gunship's hover bound, then its collision with the attributes it passes over.
void Collide(Em3a* u) {
  if (Mine(u)) {
    HitBodyCheckBg(&HitSysSat, u, 0);
    return;
  }
  const float floor = Floor(u);
  if (floor > static_cast<float>(EM_TYPE_NO_FLOOR) && u->position.y < floor + EM3A_MIN_HEIGHT)
    u->position.y = floor + EM3A_MIN_HEIGHT;
  HitBodyCheckBgMask(&HitSysSat, u, kBgMask);
  // Repeated because the background check may have pushed the body down below the minimum again.
  if (floor > static_cast<float>(EM_TYPE_NO_FLOOR) && u->position.y < floor + EM3A_MIN_HEIGHT)
    u->position.y = floor + EM3A_MIN_HEIGHT;
}

}  // namespace

// Each value is one more than a multiple of 15, so the first warning comes on the first count: six
// warnings at the lowest ranks, two at the highest.
int Em3aAimTime(int rank) {
  if (rank <= 1) return 76;
  if (rank <= 3) return 61;
  if (rank <= 6) return 46;
  if (rank <= 9) return 31;
  return 16;
}

// Compared with a strict greater-than in Arm, so the blast comes one call after the count given
// here.
int Em3aFuse(int rank) {
  if (rank <= 1) return 121;
  if (rank <= 3) return 91;
  if (rank <= 6) return 76;
  if (rank <= 9) return 61;
  return 46;
}

int Em3aHitDamage(const EnemyBase* u, uint8_t kind, bool near) {
  // Kinds above 48 never reach the damage table and do a flat 500. For the rest, a table value of
  // 100 also comes to 500.
  if (kind > 48) return 500;
  return EmGetDamage(u, kind, near ? 1 : 0) * 5;
}

bool Em3aAllyInLine(const EnemyBase* u) {
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    const auto* n = static_cast<const EnemyBase*>(o);
    if (n->id != kAllyId || !UnitIsLive(n) || n->hp <= 0 || !(n->flags & EM_OBJ_DRAWN)) continue;
    const Vec4 local = EmToFrame(u, n->position);
    // Two zones count: a lane 4000 to either side out to 30000, and a cone of 45 degrees out to
    // 15000. An ally 6000 aside and 10000 ahead is outside the lane but inside the cone, at about
    // 31 degrees; at 20000 ahead it is clear of both. Height is not considered.
    if (std::fabs(local.x) < 4000.0f && local.z > 0.0f && local.z < 30000.0f) return true;
    if (local.z > 0.0f && local.z < 15000.0f && std::fabs(std::atan2(local.x, local.z)) <= 0.7853982f) return true;
  }
  return false;
}

int32_t Em3aRoutePoint(uint8_t group, uint8_t order) {
  // Group 0 means no route. When several points share a group and order, the one with the lowest
  // index is returned.
  if (group == 0) return -1;
  const uint32_t count = EmiPointCount();
  for (uint32_t n = 0; n < count; ++n) {
    EmiPoint p{};
    if (EmiPointGet(n, &p) && p.kind == EM3A_ROUTE_POINT && p.paramA == group && p.paramB == order)
      return static_cast<int32_t>(n);
  }
  return -1;
}

void Em3a::Move() {
  // Skipped until setup has run, because the hit shapes are made there.
  if (routine[0] != EM_ROUTINE_INIT) DamageCheck(this);
  EmTimerDown(holdFire);
  // Set after the tick, so the hold stays at its full value during the player's reaction and
  // starts to fall only when that is over.
  if (PlayerHitRuns()) holdFire = EM3A_HOLD_ON_PLAYER_HIT;
  static void (*const kRoutines[])(Em3a*) = {Em3aInit, RunMove};
  if (!EmRunRoutine(this, kRoutines)) return;
  const bool ship = !Mine(this);
  if (ship && Alive(this)) {
    EmJointTurn(this, 5, 1, 0.5235988f);
    EmJointTurn(this, 7, 1, 0.5235988f);
  }
  if (ship) {
    // Joint angles have to be changed before the matrices are worked out, or the gun would show
    // the previous call's aim.
    AimGun(this);
    CalcMatrix();
    ModelCalcPartMatrices(this);
  }
  ModelLinkPartMatrices(this);
  // A dead body neither pushes others nor collides, which lets the final effects play where it
  // fell.
  if (Alive(this)) {
    UnitPushApart(this);
    HitBodyStep(&body);
    Collide(this);
  }
  if (ship && Alive(this) && EmTimerRun(engineCountdown)) {
    engineCountdown = 29;
    // Keeps the handle of the latest engine sound, which the death states need to stop it.
    engineSound = EmTypeSound(this, kSndEngine);
  }
  EmTypeKeepFinite(this);
}

EM_TYPE_MODULE(Em3a, EM3A_MODULE_FILE);
