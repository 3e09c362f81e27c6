/*
 * Runs one enemy type. Each frame Move applies a pending hit, counts the timers down, plans a
 * route to the player and dispatches on routine[0] to init, move, damage or death; routine[1]
 * picks the sub-state and routine[2] the step inside it. After that the body is corrected against
 * other units and the background, and parts that have come loose overwrite the joint matrices the
 * skeleton was given. The player's and partner's routines at the end run on those units and reach
 * back to this enemy for its motions. The grab pause ties both sides together through pauseHeld,
 * so whichever path ends the grab must release it.
 */
#include "prog/em/em3c.h"

#include <algorithm>
#include <cmath>

#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/rank.h"
#include "prog/scenario/route/route.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/seam/world_effect_port.h"

const char EM3C_MODULE_FILE[] = "rel\\em3c.rel";

namespace {

constexpr float kPi = kMathPi;
// 120, 90 and 60 degrees in radians. They are compared with absolute yaw differences, so each one
// covers that angle to either side.
constexpr float kThird = 2.0943952f, kQuarterTurn = 1.5707964f, kSixth = 1.0471976f;
// Slot numbers in the enemy's data pack, some of them for motions played on the player or the
// partner. The two growth motion runs have different lengths: 74 to 84 is 11 slots and 86 to 95 is
// 10, right up to the link slots at 96 and 97. Em3cBurstHead depends on those counts.
enum : uint32_t { kEffects = 3, kGrowthModel = 72, kGrowthTexture = 73, kGrowthMotions = 74,
                  kGrowthMotionsAlt = 86, kGrowthLinkA = 96, kGrowthLinkB = 97, kPartnerEscape = 69,
                  kPartnerPulled = 99, kSmallModel = 101, kSmallTexture = 102, kSmallMotion = 103,
                  kPlayerPulled = 104, kPlayerEscape = 105, kPlayerEscapeSecond = 106, kPlayerThrown = 107 };
enum : int { kBank = 49, kPlayerCategory = 1, kStepCategory = 5 };
constexpr uint16_t kOnce = MOT_PLAY_ROOT_MOTION, kLoop = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
enum : int { kPromptCaption = 37, kPromptBucket = 5 };
constexpr uint32_t kPromptFlags = PROMPT_ANY_STATE | PROMPT_EXCLUSIVE;  // offered while he is held
enum : int { kRankEscape = 9, kRankMiss = 11 };

// The motions by use: the normal set's motion and key slot (the alternate set adds 26).
enum Use : uint32_t {
  kStand = 15, kWalk = 16, kRun = 18, kCatch = 20, kDormant = 24, kTurn = 26, kNearAttack = 28, kFarAttack = 30,
  kStaggerFront = 32, kStaggerBack = 34, kFlinch = 36, kWeakHit = 38, kLunge = 40,
};
// Added to both the motion and its key slot. The walk is motion 16 with keys 17 in the normal set,
// and motion 42 with keys 43 in the alternate one.
constexpr uint32_t kAltOffset = 26;

// Hit shapes: offset, radius, length, joint, kind.
struct Shape {
  float x, y, z, radius, length;
  uint16_t joint, kind;
};
// Entry 0 becomes the unit's own shape and entry i + 1 becomes u->shapes[i], so an index into
// shapes is one less than the row here. The last row starts with kind 0, and GrowthStep switches
// it on while a growth is attached.
constexpr Shape kShapes[EM3C_SHAPES + 1] = {
    {0, 0, 0, 200, 250, 1, 1},       {0, 0, 0, 150, 100, 4, 1},      {-300, 0, 0, 120, 300, 7, 3},
    {-300, 0, 0, 100, 300, 8, 3},    {0, 0, 0, 120, 300, 13, 3},     {0, 0, 0, 100, 300, 14, 3},
    {0, -400, 0, 150, 400, 18, 1},   {0, -400, 0, 130, 400, 19, 1},  {0, -400, 0, 150, 400, 22, 1},
    {0, -400, 0, 130, 400, 23, 1},   {0, 300, 0, 150, 50, 2, 1},     {0, 0, 0, 300, 0, 2, 0},
};
constexpr int kWeakShape = 0;   // shapes[0]: joint 4
// The last attached shape, registered on joint 2. GrowthStep writes its offset in the frame of
// kHeadJoint, so that row of kShapes and kHeadJoint must name the same joint.
constexpr int kGrowthShape = EM3C_SHAPES - 1;
constexpr uint16_t kHeadJoint = 2, kWeakJoint = 4;

// The loose-part template: five groups of five points.
constexpr float kTemplate[5][EM3C_PART_POINTS][3] = {
    {{0, 0, 300}, {0, 0, -300}, {300, 0, 0}, {-300, 0, 0}, {0, 300, 0}},
    {{0, 0, 300}, {0, 0, -300}, {300, 0, 0}, {-300, 0, 0}, {0, 600, 0}},
    {{0, 0, 200}, {0, 0, -200}, {200, 0, 0}, {-200, 0, 0}, {0, -500, 0}},
    {{0, 0, 200}, {0, 0, -200}, {200, 0, 0}, {-200, 0, 0}, {0, -600, 0}},
    {{0, 0, 2000}, {0, 0, -500}, {200, 0, 0}, {-200, 0, 0}, {0, 300, 0}},
};
// The rest lengths within each group, computed at every init.
float g_rest[5][EM3C_PART_POINTS][EM3C_PART_POINTS];

// Index i here is also the index into u->parts and kPartDelays, so the three must be changed
// together. Joints 0, 2, 4, 21, 25 and 26 are missing and get no loose part of their own.
constexpr uint8_t kPartJoints[EM3C_PARTS] = {1,  3,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                              16, 17, 18, 19, 20, 22, 23, 24, 27, 28, 29, 30};
// Frames each part waits before it starts to fall, which staggers the collapse. ScatterParts adds
// the death argument on top.
constexpr uint8_t kPartDelays[EM3C_PARTS] = {3, 2, 6, 5, 4, 3, 2, 1, 6, 5, 4, 3, 2, 1, 4, 5, 6, 7, 4, 5, 6, 5, 5, 5, 4};
// Chooses the point template, and with it the size and stiffness of the simulated part. Group 3
// also matters to Em3cPartsStep, where its first landing makes the sound.
uint8_t GroupOf(int joint) {
  switch (joint) {
    case 1: return 1;
    case 16: return 4;
    case 17: case 19: case 20: case 23: case 24: return 3;
    case 18: case 22: return 2;
    default: return 0;
  }
}
// Gives -1 for a joint that has no loose part; a caller must test for that before indexing
// u->parts.
int PartIndexOf(int joint) {
  for (int i = 0; i < EM3C_PARTS; ++i)
    if (kPartJoints[i] == joint) return i;
  return -1;
}

EnemyBase* Player() { return EmTypePlayer(); }
EnemyBase* Partner() { return static_cast<EnemyBase*>(g_PartnerUnit); }
SystemWorkGame& Game() { return g_SystemWork->game; }
// Capped at 10, so a test for rank >= 10 means the top rank however high the stored value goes.
int Rank() { return std::min<int>(Game().rank, 10); }
// True while a hit is waiting or its timer still counts. The player's routines below keep that
// timer set, which Move turns into a hold-off for this enemy.
bool HitRuns(const EnemyBase* u) { return u && ((u->hitRecord.state & EM_HIT_PENDING) || u->hitRecord.timer > 0); }
bool Invulnerable(const Em3c* u) { return u->frameFlags & EM3C_INVULNERABLE; }

uint32_t Motion(const Em3c* u, Use use) { return use + (u->altMotion ? kAltOffset : 0); }
// A key slot directly follows its motion slot. The stand and the lunge have no keys, so
// EmTypeEvents must not be relied on in those motions.
uint32_t Keys(const Em3c* u, Use use) {
  if (use == kStand || use == kLunge) return EM_NO_KEYS;
  return use + 1 + (u->altMotion ? kAltOffset : 0);
}
void Play(Em3c* u, Use use, uint32_t blend, uint32_t flags, int start = 0) {
  EmTypePlay(u, Motion(u, use), Keys(u, use), blend, flags, start);
}
void Sound(Em3c* u, int index, const Vec4* at = nullptr) { EmTypeSound(u, index, at); }
void Effect(Em3c* u, int number) { EmTypeEffect(u, kBank, number, 1, u->effectId); }
void EffectAt(Em3c* u, int number, const Vec4& at) { EmTypeEffectAt(u, kBank, number, at); }
Vec4 Joint(Em3c* u, int joint) { return EmTypeJoint(u, joint); }

void Collision(Em3c* u, bool on) { EmTypeCollision(u, on); }
void State(Em3c* u, uint8_t sub, uint8_t argument = 0) { EmSetRoutine(u, EM_ROUTINE_NORMAL, sub, 0, argument); }
void Damage(Em3c* u, uint8_t sub) { EmSetRoutine(u, EM_ROUTINE_DAMAGE, sub); }

// The hold-off after an attack: 45 frames, 60 below rank 4, 75 below rank 2.
int32_t HoldOffFrames() { return Rank() < 2 ? 75 : Rank() < 4 ? 60 : 45; }

// ---- Senses ---------------------------------------------------------------------------------------------

RouteAgent Agent(Em3c* u) { return RouteAgent{u->position, u->body.flags, u->id, &u->route}; }

// Chooses a point beside the player, asks the route system for the next step towards it and stores
// yaw and distance for the states. The yaw is towards that next step and not towards the player,
// so a large targetYaw can mean a corner in the path.
void PlanRoute(Em3c* u) {
  EnemyBase* player = Player();
  // Without a player the distance becomes 100000000, which fails the route tests in SeePlayer, and
  // the zero yaw asks for no turn.
  if (u->routine[0] == EM_ROUTINE_INIT || !player) {
    u->targetYaw = u->targetYawAbs = 0.0f;
    u->routeDist = 100000000.0f;
    return;
  }
  // Route work is shared out between units. On a frame that is not this unit's turn, the target,
  // yaw and distance of its last turn stay in use.
  if (u->hp <= 0 || RouteIsOthersTurn(u)) return;
  static constexpr float kSide[5] = {0.0f, 1500.0f, -1500.0f, 2000.0f, -2000.0f};
  // Fans the enemies out by set number and closes the fan as they come near. With setNumber 1 the
  // offset is 1500 at 6000 units or more, 750 at 3000 and 0 at the player, so distant units take
  // separate lines yet still arrive at him.
  const float k = std::min(std::sqrt(EmFlatDist2(u->position, player->position)), 6000.0f) / 6000.0f;
  const Vec4 raised = EmRaised(player->position, 500.0f);
  Vec4 approach = EmFramePoint(player, kSide[u->setNumber % 5] * k, 500.0f, 0.0f);
  Vec4 wall, normal;
  // The side point may lie behind a wall. The line from the player finds the wall, and the point
  // is moved 350 units off its surface on the player's side, where a route can reach it.
  if (HitCheckLine(&HitSysSat, &raised, &approach, &wall, &normal, 0, 0))
    approach = Vec4{wall.x + normal.x * 350.0f, wall.y + normal.y * 350.0f, wall.z + normal.z * 350.0f, 1.0f};
  RouteAgent agent = Agent(u);
  if (RouteNextPoint(agent, &approach, &u->moveTarget, 0, nullptr)) u->frameFlags |= EM3C_ROUTE;
  u->targetYaw = MathYawDelta(&u->position, &u->moveTarget, u->rotation.y);
  u->targetYawAbs = std::fabs(u->targetYaw);
  u->routeDist = RouteDistance(&u->position, &player->position);
}

// There are three ways to notice the player: he is within 60 degrees to either side and 10000
// units; an alert is raised within 25000 units; or the far-notice flag is set or this unit is
// being hit. The alert and the far-notice flag also need a route shorter than 25000. The large
// constants are squared distances. Walls are not tested here.
bool SeePlayer(Em3c* u) {
  const EnemyBase* p = Player();
  if (!p) return false;
  bool seen = false;
  if (std::fabs(MathYawDelta(&u->position, &p->position, u->rotation.y)) < kSixth && u->playerDist2 < 100000000.0f)
    seen = true;
  else if (EmTypeAlertRaised() && EmDist2(u->position, EmTypeAlertPoint()) < 625000000.0f && u->routeDist < 25000.0f)
    seen = true;
  else if ((StatFlagTest(EM_STAT_NOTICE_FAR) && u->routeDist < 25000.0f) || EmHitIsActive(&u->hitRecord))
    seen = true;
  if (seen) u->frameFlags |= EM3C_ALERTED;
  return seen;
}

// The flag is tested first, so the senses are skipped once the unit is alerted.
bool Alerted(Em3c* u) { return (u->frameFlags & EM3C_ALERTED) || SeePlayer(u); }

bool HoldingOff(const Em3c* u) { return u->holdOff > 0; }
bool PlayerWithin(const Em3c* u, float d) { return EmWithin(u->playerDist2, d); }

// ---- The prompt, the pause and the partner ----------------------------------------------------------------

void SetPause(EnemyBase* unit, bool on) {
  if (unit) unit->SetPauseRun(on ? 1 : 0);
}
// Starts or ends the pause around a grab. Pause running is switched together for this unit, the
// player, the partner and waiting units of the same type, since Ambush must go on counting while
// the pause is held. Every call with true needs a later call with false; pauseHeld records the
// debt, and the hit, the escape, the end of the catch and the destructor each check it before
// paying.
void GrabPause(Em3c* u, bool on) {
  if (on) {
    StatFlagSet(EM3C_STAT_PAUSE);
    EmEffectPortGet().EffKillAllRoom();
    StatFlagSet(EM3C_STAT_PAUSE_B);
  } else {
    StatFlagClear(EM3C_STAT_PAUSE);
    StatFlagClear(EM3C_STAT_PAUSE_B);
  }
  u->pauseHeld = on ? 1 : 0;
  SetPause(u, on);
  SetPause(Player(), on);
  SetPause(Partner(), on);
  // Dormant and ambushing units of this type are switched along with the grabbing one; those
  // already walking or fighting are left out.
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* e = static_cast<EnemyBase*>(o);
    if (e != u && e->id == Em3c::kType && UnitIsLive(e) && e->routine[0] == EM_ROUTINE_NORMAL &&
        (e->routine[1] == EM3C_DORMANT || e->routine[1] == EM3C_AMBUSH))
      SetPause(e, on);
  }
}

// Also checks that a partner exists, is live and has hit points, so callers need no test of their
// own.
bool PartnerWithin(const Em3c* u, float d) {
  const EnemyBase* partner = Partner();
  return partner && UnitIsLive(partner) && Game().partnerHp > 0 && EmWithin(EmDist2(partner->position, u->position), d);
}

// ---- Attacks ----------------------------------------------------------------------------------------------

struct Form {
  float reach;
  uint16_t damage;
  int effect;
};
// Indexed by the kForm values, so the order must match them. The far form does less damage than
// the near one, 380 against 780, but adds the throw; the long form has five times their reach and
// is used by the ambush.
constexpr Form kForms[3] = {{200.0f, 780, 10}, {200.0f, 380, 6}, {1000.0f, 780, 6}};
enum : uint8_t { kFormNear = 0, kFormFar = 1, kFormLong = 2 };

void ThrowPlayer(Em3c* u, EnemyBase* player) {
  EmPlayerPortGet().PlSetExtRoutine(u, Em3cPlayerThrown);
  EmTypeEffect(player, kBank, 9);
  EmPlayerPortGet().PlSetFaceAnim(1);
  // The player ends up facing the enemy or exactly away from it, with equal chance. A second
  // random bit goes into routine[3], where Em3cPlayerThrown reads it on its first step to choose
  // the plain or the mirrored motion, so it has to be written after the routine is set.
  const float toward = MathYawTo(&player->position, &u->position);
  player->rotation.y = (EmTypeRand() & 1) ? toward : MathWrapAngle(toward + kPi);
  player->routine[3] = static_cast<uint8_t>(EmTypeRand() & 1);
}

// The sweep of the limb: the origin of part 26 and points 500 and 1000 (the long form 1500) along it.
void AttackSweep(Em3c* u, uint8_t form) {
  // Contact counts only while the motion's key opens the window, and only once per swing. Attack
  // clears hitLanded on entry; without that the next swing could not land.
  if (!(EmTypeEvents(u) & EM3C_KEY_WINDOW) || u->hitLanded) return;
  const Form& f = kForms[form];
  EmAttackParam attack{};
  attack.reach = f.reach;
  attack.damage = f.damage;
  const Vec4 from = Joint(u, 26);
  const int points = form == kFormLong ? 4 : 3;
  for (int i = 0; i < points && !u->hitLanded; ++i) {
    const Vec4 at = EmTypeJointPoint(u, 26, 0.0f, 0.0f, 500.0f * static_cast<float>(i));
    // The result is a bit set: 1 for the player, 2 for the partner. Both may be struck by the same
    // point, so the two tests below are independent. The loop ends after the first point that
    // hits.
    const int hit = EmAttackPlayer(&attack, &at, &from, 0);
    if (!hit) continue;
    u->hitLanded = 1;
    if (hit & 1) {
      // The hit effect on the player is left out when playerKind is 1 and the partner's state byte
      // is 2; damage and sound are not affected.
      if (!(Game().playerKind == 1 && EmPlayerPortGet().PartnerStateByte() == 2))
        PlSpawnHitEffect(0, kBank, f.effect);
      if (form == kFormFar)
        if (EnemyBase* player = Player()) ThrowPlayer(u, player);
    }
    if (hit & 2) PartnerSpawnHitEffect(&at, 0, kBank, f.effect);
    EmTypeVibrate(7);
    Sound(u, 9);
  }
}

// ---- Move sub-states ----------------------------------------------------------------------------------------

void ToWalkOrTurn(Em3c* u) { State(u, u->targetYawAbs > kThird ? EM3C_TURN : EM3C_WALK); }

// Holds the first frame of the rising motion until bit 0x1 of placeFlags is set from outside, then
// lets the motion play and goes on to the walk or the turn.
void Dormant(Em3c* u) {
  if (EmEnterStep(u)) {
    Play(u, kDormant, 0, kOnce);
    u->hp = 1000;
    u->frameFlags |= EM3C_INVULNERABLE;
    return;
  }
  if (u->routine[2] == 1) {
    u->frameFlags |= EM3C_INVULNERABLE;
    // The unit returns before EmTypeStep while it waits, and the position is pinned to 0, so the
    // pose stays frozen.
    u->motion.position = 0.0f;
    if (!(u->placeFlags & 0x1)) return;
    EmFlagClear(u, 11);
    EmFlagSet(u, 5);
    u->hp = u->hpMax;
    u->frameFlags |= EM3C_ALERTED;
    Collision(u, true);
    u->routine[2] = 2;
  }
  if (EmEnded(EmTypeStep(u))) ToWalkOrTurn(u);
}

// Waits unseen, grabs the player when he enters the box in front, holds him, then strikes while
// offering a prompt. Steps: 0 starts the loop, 1 watches, 2 holds, 3 catches. Invulnerability is
// raised again each frame because the frame flags are cleared in Move.
void Ambush(Em3c* u) {
  u->frameFlags |= EM3C_INVULNERABLE;
  EnemyBase* player = Player();
  uint8_t& step = u->routine[2];
  if (step == 0) {
    EmTypePlay(u, u->altMotion ? 70 : 68, EM_NO_KEYS, 0, kLoop);
    step = 1;
  }
  if (step == 1) {
    EmTypeStep(u);
    if (!player || Game().playerHp <= 0) return;
    const Vec4 local = EmToFrame(u, player->position);
    // The trigger box in the enemy's own frame: 1000 to each side, 500 up and down, and 0 to 3000
    // ahead.
    if (local.x < -1000.0f || local.x > 1000.0f || local.y < -500.0f || local.y > 500.0f || local.z < 0.0f ||
        local.z > 3000.0f)
      return;
    // The unit is spent from the moment it grabs. With hp at 0 PlanRoute leaves it alone, other
    // units no longer count it as a rival, and the routine can only finish in death.
    u->hp = 0;
    EmRecordKill(u);
    Collision(u, false);
    // The player is set 1800 units ahead, facing the enemy and at his own height, so that the
    // pulled motion and the catch line up.
    const Vec4 front = EmFramePoint(u, 0.0f, 0.0f, 1800.0f);
    player->position = Vec4{front.x, player->position.y, front.z, 1.0f};
    player->rotation.y = MathYawTo(&player->position, &u->position);
    EmPlayerPortGet().PlSetExtRoutine(u, Em3cPlayerPulled);
    if (PartnerWithin(u, 5000.0f)) EmPlayerPortGet().PartnerSetExtRoutine(u, Em3cPartnerPulled);
    GrabPause(u, true);
    u->wait = Em3cHoldFrames(Rank());
    step = 2;
    return;
  }
  if (step == 2) {
    EmTypeStep(u);
    // Returns while the count is still above 0 after the decrement. A hold of 30 frames returns 29
    // times, and the 30th call passes through to the catch.
    if (u->wait > 0 && --u->wait > 0) return;
    // Becomes 1 or 2, passed to the prompt as 3 or 4. Zero is kept to mean that no prompt is open.
    u->promptChoice = 1 + static_cast<int32_t>(EmTypeRand() & 1);
    Play(u, kCatch, 0, kOnce);
    Effect(u, u->altMotion ? 35 : 32);
    u->second = 60;
    step = 3;
  }
  // The catch: the long sweep for 60 frames; the prompt until the attack's window opens.
  const uint16_t status = EmTypeStep(u);
  // The prompt is offered anew each frame until the attack window opens, the same key that lets
  // AttackSweep hit. The time to react and the time to be struck therefore do not overlap.
  if (u->promptChoice && !u->escaped && !(EmTypeEvents(u) & EM3C_KEY_WINDOW))
    ActionPromptAdd(g_ActionPrompts, kPromptCaption, kPromptBucket, Em3cQteSuccess, u, kPromptFlags,
                    u->promptChoice + 2, PROMPT_CALL, 0);
  if (EmTypeEvents(u) & EM3C_KEY_WINDOW) u->promptChoice = 0;
  if (EmTypeEvents(u) & EM3C_KEY_CATCH)
    EffectAt(u, 2, EmFramePoint(u, 100.0f, 0.0f, u->altMotion ? 1000.0f : 1150.0f));
  if (u->second > 0) {
    --u->second;
    const uint8_t landed = u->hitLanded;
    AttackSweep(u, kFormLong);
    // The first contact ends the pause at once. If nothing lands, it is released after the motion
    // or by the player's escape routine, whichever comes first.
    if (!landed && u->hitLanded) {
      u->placeFlags |= 0x2;
      if (u->pauseHeld) GrabPause(u, false);
    }
  }
  if (u->second > 0 || !EmEnded(status)) return;
  if (u->pauseHeld) GrabPause(u, false);
  // The argument 1 makes Die use the other effect, drop its later sound and delay each loose part
  // by one more frame.
  EmSetRoutine(u, EM_ROUTINE_DYING, 0, 0, 1);
}

// The resting state after attacks and for units that must queue: it leaves only when alerted, not
// crowded out and with no hold-off running.
void Stand(Em3c* u) {
  if (EmEnterStep(u)) Play(u, kStand, 10, kLoop);
  EmTypeStep(u);
  if (Alerted(u) && !Em3cCrowded(u) && !HoldingOff(u)) ToWalkOrTurn(u);
}

// A lunge needs the alternate model, a growth, a won coin toss and the prop's own readiness flag.
// The toss is made only when the first two hold.
bool LungeReady(Em3c* u) {
  ModelObject* growth = u->growth.Get();
  return u->altModel && growth && (EmTypeRand() & 1) && EmObjectPortGet().ObjEnemyPropFlagA(growth);
}

// The decisions of the walk and the run; true when the state changed.
bool Decide(Em3c* u, bool run, uint16_t status) {
  const bool loopEnd = EmCycled(status);
  if (run) {
    // Running stops at the end of a motion loop, so the change to the walk does not cut a stride.
    // The hold-off test below does not wait for the loop.
    if (loopEnd && PlayerWithin(u, 3000.0f) && (u->frameFlags & EM3C_ROUTE)) return State(u, EM3C_WALK), true;
    if (loopEnd && Em3cCrowded(u)) return State(u, EM3C_STAND), true;
    if (HoldingOff(u) && PlayerWithin(u, 2500.0f)) return State(u, EM3C_STAND), true;
  } else if ((loopEnd && Em3cCrowded(u)) || (HoldingOff(u) && PlayerWithin(u, 2500.0f))) {
    return State(u, EM3C_STAND), true;
  }
  if (EnemyBase* player = Player()) {
    Vec4 body;
    // Reach is measured to the player's root offset point and not to his position, since a motion
    // can carry his body away from it. The attack needs that point within 2000 units on the flat
    // and 90 degrees to either side.
    EmGetRootOffsetPos(&body, 1.0f, player);
    if (EmFlatDist2(body, u->position) < 2000.0f * 2000.0f &&
        std::fabs(MathYawDelta(&u->position, &body, u->rotation.y)) < kQuarterTurn)
      return State(u, LungeReady(u) ? EM3C_LUNGE : EM3C_ATTACK), true;
  }
  if (u->targetYawAbs > kThird) return State(u, EM3C_TURN), true;
  if (run) return false;
  const int rank = Rank();
  if (rank >= 10) return State(u, EM3C_RUN), true;
  // A lost toss blocks new tries for 150 frames. Without the cooldown a toss every frame would
  // start the run almost at once. The top rank skips the toss.
  if (rank >= 2 && u->routeDist > 7000.0f && u->runCooldown == 0) {
    if (EmTypeRand() & 1) return State(u, EM3C_RUN), true;
    u->runCooldown = 150;
  }
  return false;
}

// Shared by the walk and the run, which differ in motion, blend, turning step and the rules Decide
// applies.
void Advance(Em3c* u, bool run) {
  if (EmEnterStep(u)) {
    Play(u, run ? kRun : kWalk, run ? 5 : 10, kLoop);
    const float frames = std::max(MotGetFrameCount(&u->motion), 0.0f);
    // The state argument sets the starting phase in 256ths of the motion: 128 on a 60-frame loop
    // starts at frame 30. The State calls here leave it at 0.
    u->motion.position = static_cast<float>(u->routine[3]) * frames / 256.0f;
  }
  // Steering waits until the blend from the last motion is over. The step is 3.75 degrees for the
  // run and about 2.8 for the walk.
  if (!u->motion.blendLeft) EmTypeTurnTo(u, u->moveTarget, run ? 0.06544985f : 0.04908739f);
  // stuckCount comes from Em3cMoveBody on the frame before and tells the door code how long the
  // unit has been blocked.
  EmTypeBashDoors(u, u->stuckCount);
  Decide(u, run, EmTypeStep(u));
}
void Walk(Em3c* u) { Advance(u, false); }
void Run(Em3c* u) { Advance(u, true); }

void Turn(Em3c* u) {
  if (EmEnterStep(u)) Play(u, kTurn, 5, kOnce);
  // The body turns only while the motion's key allows it, 5.6 degrees a frame, so the rotation
  // matches the feet.
  if (EmTypeEvents(u) & EM3C_KEY_TURN) EmTypeTurnTo(u, u->moveTarget, 0.09817477f);
  if (!EmEnded(EmTypeStep(u))) return;
  State(u, Em3cCrowded(u) ? EM3C_STAND : EM3C_WALK);
}

// After a hit, or with the player still within 2500 units, the unit stands through a hold-off.
// Otherwise it follows him at once.
void AfterAttack(Em3c* u) {
  if (u->hitLanded || PlayerWithin(u, 2500.0f)) {
    u->holdOff = HoldOffFrames();
    State(u, EM3C_STAND);
  } else {
    State(u, EM3C_WALK);
  }
}

void Attack(Em3c* u) {
  if (EmEnterStep(u)) {
    // The far form is chosen only if all four tests fail: the target is at least 15 degrees off,
    // playerKind is not 1, the toss is lost and the rank is 2 or more. The throw that goes with it
    // is thus kept from playerKind 1.
    const bool nearForm = u->targetYawAbs < 0.2617994f || Game().playerKind == 1 || (EmTypeRand() & 1) || Rank() < 2;
    u->attackForm = nearForm ? kFormNear : kFormFar;
    u->hitLanded = 0;
    Play(u, nearForm ? kNearAttack : kFarAttack, 5, kOnce);
    Effect(u, u->altMotion ? (nearForm ? 36 : 37) : (nearForm ? 33 : 34));
    // Frames for which the near form keeps turning after the target: 10 below rank 3, 20 at ranks
    // 3 to 7 and 30 above. The far form does not track.
    u->second = Rank() < 3 ? 10 : Rank() > 7 ? 30 : 20;
  }
  if (u->attackForm == kFormNear && u->second > 0) {
    --u->second;
    EmTypeTurnTo(u, u->moveTarget, 0.09817477f);
  }
  AttackSweep(u, u->attackForm);
  if (!EmEnded(EmTypeStep(u))) return;
  // An attack that hits nobody is reported to the rank system.
  if (!u->hitLanded) GameRankEvent(kRankMiss);
  AfterAttack(u);
}

// The growth does the striking here. The unit plays its part and watches the prop for a hit, then
// chooses between standing and walking as after a normal attack.
void Lunge(Em3c* u) {
  ModelObject* growth = u->growth.Get();
  EmObjectPort& objects = EmObjectPortGet();
  if (EmEnterStep(u)) {
    u->hitLanded = 0;
    if (!u->altModel) {
      Play(u, kStand, 10, kOnce);
      if (growth) objects.ObjEnemyPropSetState(growth, 0);
      u->second = 120;
    } else {
      Play(u, kLunge, 10, kOnce);
      if (growth) objects.ObjEnemyPropRelease(growth);
      // A negative count means that the end of the motion ends the state; a count of 0 or more
      // ends it by time instead.
      u->second = -1;
    }
  }
  // The prop's flag is copied into hitLanded and kept, so a hit early in the lunge still counts
  // when it ends.
  if (growth && objects.ObjEnemyPropFlagB(growth)) u->hitLanded = 1;
  const uint16_t status = EmTypeStep(u);
  const bool over = u->second >= 0 ? (u->second == 0 || --u->second == 0) : EmEnded(status);
  if (!over) return;
  if (u->hitLanded) {
    u->holdOff = HoldOffFrames();
    State(u, EM3C_STAND);
  } else {
    State(u, EM3C_WALK);
  }
}

// ---- Damage sub-states --------------------------------------------------------------------------------------

// After a reaction: the run at rank 10, or at ranks 2 to 9 far along the route on a random half; else
// the walk.
void AfterReaction(Em3c* u) {
  const int rank = Rank();
  const bool run = rank >= 10 || (rank >= 2 && u->routeDist > 7000.0f && u->runCooldown == 0 && (EmTypeRand() & 1));
  State(u, run ? EM3C_RUN : EM3C_WALK);
}

void Stagger(Em3c* u) {
  if (EmEnterStep(u)) {
    Use use = kFlinch;
    // Half of the staggers use the plain flinch. The others fall to the front or the back motion,
    // depending on whether the hit came from within 90 degrees of the facing.
    if (!(EmTypeRand() & 1)) {
      const Vec4 from = u->hitRecord.position;
      use = std::fabs(MathYawDelta(&u->position, &from, u->rotation.y)) < kQuarterTurn ? kStaggerFront : kStaggerBack;
    }
    Play(u, use, 5, kOnce);
  }
  if (EmEnded(EmTypeStep(u))) AfterReaction(u);
}

// Strictly below half: with hpMax 1000, 500 is not yet due and 499 is. The done flag limits it to
// one burst per unit.
bool HeadBurstDue(const Em3c* u) { return u->hp * 2 < u->hpMax && !(u->frameFlags & EM3C_BURST_DONE); }

void Flinch(Em3c* u) {
  if (EmEnterStep(u)) {
    Play(u, kFlinch, 5, kOnce);
    u->second = 60;
  }
  const uint16_t status = EmTypeStep(u);
  // The burst comes on the 60th frame for which it is due. Damage keeps being applied during a
  // flinch, so it can become due midway; the test after the motion's end catches a burst that the
  // count did not reach.
  if (HeadBurstDue(u) && u->second > 0 && --u->second == 0) Em3cBurstHead(u);
  if (!EmEnded(status)) return;
  if (HeadBurstDue(u)) Em3cBurstHead(u);
  AfterReaction(u);
}

void WeakHit(Em3c* u) {
  u->frameFlags |= EM3C_WEAK_RUNS;
  if (EmEnterStep(u)) {
    Play(u, kWeakHit, 5, kOnce);
    Sound(u, 17);
  }
  const uint16_t status = EmTypeStep(u);
  // The key times the burst to the motion, and the call after the end is the fallback if the key
  // did not come. Calling twice does no harm, as Em3cBurstHead returns once done. If the hit count
  // ran out but weakCounter is still above 0, only the reaction plays.
  if ((EmTypeEvents(u) & EM3C_KEY_WEAK) && u->weakCounter <= 0) Em3cBurstHead(u);
  if (!EmEnded(status)) return;
  if (u->weakCounter <= 0) Em3cBurstHead(u);
  AfterReaction(u);
}

// ---- Death ------------------------------------------------------------------------------------------------------

bool WorldIsFinite(const Mtx44& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (!std::isfinite(m.at(r, c))) return false;
  return true;
}

// Turns the remaining joints into falling parts. A part already loose, such as the piece from the
// head burst, keeps its own movement.
void ScatterParts(Em3c* u, int extra) {
  for (int i = 0; i < EM3C_PARTS; ++i) {
    Em3cPart& p = u->parts[i];
    if (p.loose) continue;
    const ModelPart* part = ModelGetJoint(u, kPartJoints[i]);
    if (!part || !WorldIsFinite(part->world)) continue;  // a broken pose stays on the body
    p.loose = 1;
    p.landed = 0;
    p.group = GroupOf(kPartJoints[i]);
    p.delay = static_cast<uint8_t>(kPartDelays[i] + extra);
    for (int k = 0; k < EM3C_PART_POINTS; ++k) {
      const Vec4 local{kTemplate[p.group][k][0], kTemplate[p.group][k][1], kTemplate[p.group][k][2], 1.0f};
      Vec4 at;
      // The template points are carried through the joint's current world matrix, so the part
      // starts exactly in the pose of death. Each point then gets its own random speed, which
      // makes the part tumble as well as move.
      MtxApplyPoint(&part->world, &local, &at);
      p.point[k][0] = p.previous[k][0] = at.x;
      p.point[k][1] = p.previous[k][1] = at.y;
      p.point[k][2] = p.previous[k][2] = at.z;
      p.speed[k][0] = MathRandSF() * 50.0f;
      p.speed[k][1] = MathRandSF() * 30.0f;
      p.speed[k][2] = MathRandSF() * 50.0f;
      p.floor[k] = 0;
    }
  }
}

// Forgets the growth and its small props and switches the growth's hit shape off, so nothing can
// hit a shape whose prop is gone. The references are cleared even when detach is false.
void ReleaseGrowth(Em3c* u, bool detach) {
  EmObjectPort& objects = EmObjectPortGet();
  if (ModelObject* g = u->growth.Get(); g && detach) objects.ObjDetach(g);
  for (auto& ref : u->smallProps) {
    if (ModelObject* p = ref.Get(); p && detach) objects.ObjDetach(p);
    ref.Clear();
  }
  u->growth.Clear();
  u->shapes[kGrowthShape].kind &= static_cast<uint16_t>(~HIT_SHAPE_ACTIVE);
}

// Step 0 breaks the body up, step 1 waits 60 frames before the drop, step 2 fades the remains. The
// argument is 0 for a death by damage and 1 after an ambush.
void Die(Em3c* u) {
  uint8_t& step = u->routine[2];
  const uint8_t argument = u->routine[3];
  if (step == 0) {
    u->wait = 60;
    if (argument == 0) {
      Effect(u, 0);
      Effect(u, 3);
    } else {
      Effect(u, 5);
    }
    Sound(u, 4);
    if (ModelData* second = u->dataList ? u->dataList->nextNode : nullptr) second->flags &= ~MODEL_DATA_FLAG8;
    Collision(u, false);
    // Must run before ReleaseGrowth, which clears the reference this call needs to find the
    // growth's effects.
    EmEffectKillGroup(u->effectId, u->growth.Get());
    ReleaseGrowth(u, true);
    ScatterParts(u, argument);
    step = 1;
  }
  if (step == 1) {
    if (u->wait > 0 && --u->wait > 0) return;
    EmFlagClear(u, 5);
    EmFlagSet(u, 8);
    EmDropItem(u);
    if (argument == 0) Sound(u, 62);
    step = 2;
    return;
  }
  // The fade: starting from 1.0 it reaches 0 on the 36th frame, as 35 steps leave 0.00005.
  // Clearing the drawn flag then also stops the part physics in Move.
  u->factors[1] -= 0.02857f;
  if (u->factors[1] > 0.0f) return;
  u->factors[1] = 0.0f;
  u->flags &= ~EM_OBJ_DRAWN;
  u->flags |= EM_OBJ_INERT;
}

// ---- The damage check -------------------------------------------------------------------------------------

bool HeadHit(const Em3c* u) {
  const HitShape* s = EmTypeHitShape(u);
  return s && s->joint == kHeadJoint + 1;
}
bool WeakSpotHit(const Em3c* u) {
  const HitShape* s = EmTypeHitShape(u);
  return s && s->joint == kWeakJoint + 1;
}
// These kinds depend on distance: DamageCheck counts them as near only if EmTypeHitNear agrees,
// and a far hit causes no general reaction.
bool NearKind(uint8_t kind) { return kind == 7 || kind == 8 || kind == 33; }
// These kinds make no hit sound or effect of their own, and they kill outright a unit that carries
// a growth.
bool QuietKind(uint8_t kind) { return kind == 23 || kind == 42 || kind == 46; }
// These kinds take hit points but do not interrupt the enemy by themselves. The weak spot and the
// due head burst are tested earlier in DamageCheck, so they still can.
bool NoReactionKind(uint8_t kind) {
  switch (kind) {
    case 0: case 1: case 2: case 3: case 4: case 9: case 10: case 11: case 12: case 14: case 16: case 17: case 27:
    case 29: case 38: case 39: case 40: case 43:
      return true;
    default: return false;
  }
}
bool Reacting(const Em3c* u) { return u->routine[0] == EM_ROUTINE_DAMAGE || (u->frameFlags & EM3C_WEAK_RUNS); }

// Turns one taken hit into sound, damage and at most one change of state. The order carries the
// rules: feedback comes before the invulnerability test, damage before the reaction test, and the
// weak spot before the general flinch.
void DamageCheck(Em3c* u) {
  if (!EmTypeTakeHit(u)) return;
  const uint8_t kind = u->hitRecord.kind;
  // These kinds leave at once, with no timer, alert, sound or damage.
  if (kind == 20 || kind == 22 || kind == 25 || kind == 31 || kind == 32) return;
  EmHitSetTimer(&u->hitRecord, 0, kind == 16 ? 17 : 1);
  u->frameFlags |= EM3C_ALERTED;
  const bool head = HeadHit(u), weak = WeakSpotHit(u);
  const bool near = NearKind(kind) && EmTypeHitNear(u);
  if (!QuietKind(kind)) {
    if (head) {
      Sound(u, 56);
      EmSpawnHitEffect(u, kBank, 20, 0, 1, u->effectId);
    } else {
      Sound(u, weak ? 15 : 14);
      const bool strong = kind == 13 || kind == 18 || kind == 19 || kind == 41 || kind == 45 || near;
      EmSpawnHitEffect(u, kBank, strong ? 1 : 0, 0, 1, u->effectId);
    }
  }
  // An invulnerable unit still sounds, shows the effect and becomes alerted; it just loses no hit
  // points.
  if (Invulnerable(u)) return;
  const int damage = Em3cHitDamage(u, kind, near, head);
  EmApplyDamage(u, damage, 0);
  if (u->growth.Get() && QuietKind(kind)) u->hp = 0;
  if (u->hp > 0) {
    // Damage counts during a reaction but does not start another, so rapid hits cannot restart the
    // motion again and again.
    if (Reacting(u)) return;
    // The weak spot has two counts. Each hit takes its damage from weakCounter and one from
    // weakHits. With 60 and 2, two hits of 20 leave weakCounter at 20 and use up the hits: the
    // reaction plays without a burst and weakHits is drawn again from 1 to 3. The burst follows
    // once weakCounter reaches 0. After it the shape is inactive and this branch is skipped.
    if (weak && (u->shapes[kWeakShape].kind & HIT_SHAPE_ACTIVE)) {
      if (u->growth.Get()) Sound(u, 55);
      u->weakCounter -= damage;
      --u->weakHits;
      const bool spent = u->weakHits <= 0;
      if (spent) u->weakHits = static_cast<int32_t>(MathRand() % 3 + 1);
      if (u->weakCounter <= 0 || spent) Damage(u, EM3C_WEAK_HIT);
      return;
    }
    if (HeadBurstDue(u)) return Damage(u, EM3C_FLINCH);
    if (NoReactionKind(kind)) return;
    // The near kinds stagger on a won toss at close range and otherwise do nothing more.
    if (NearKind(kind)) {
      if (near && (EmTypeRand() & 1)) Damage(u, EM3C_STAGGER);
      return;
    }
    // Three times in four the flinch, otherwise the stagger.
    Damage(u, (EmTypeRand() & 3) != 0 ? EM3C_FLINCH : EM3C_STAGGER);
    return;
  }
  // The death sound and effect of the growth are made here, while its reference is still valid;
  // Die releases it.
  if (ModelObject* g = u->growth.Get()) {
    Sound(u, 61);
    if (u->altModel) EffectAt(u, 38, EmTypeJoint(g, 9));
    else Effect(u, 21);
  }
  EmRecordKill(u);
  EmCountKill();
  EmSetRoutine(u, EM_ROUTINE_DYING, 0, 0, 0);
}

// ---- Init --------------------------------------------------------------------------------------------------

void LoadModels(Em3c* u) {
  const bool altModel = u->altModel != 0;
  if (!EmTypeSetBody(u, altModel ? 9 : 5, altModel ? 10 : 6,
                     altModel ? "XFile\\Em\\em3c\\em3c00a.pmd" : "XFile\\Em\\em3c\\em3c00.pmd"))
    return;
  EmTypeAddModel(u, altModel ? 11 : 7, 8, altModel ? "XFile\\Em\\em3c\\em3c01a.pmd" : "XFile\\Em\\em3c\\em3c01.pmd");
  // The alternate arms share the arms' textures (slot 15 is the stand motion).
  const bool altArms = u->altMotion != 0;
  EmTypeAddModel(u, altArms ? 14 : 12, 13,
                 altArms ? "XFile\\Em\\em3c\\em3carm2.pmd" : "XFile\\Em\\em3c\\em3carm1.pmd");
}

// Fills the distances that Em3cPartsStep holds the points to. In group 0, points 0 and 1 are 600
// apart and points 0 and 2 about 424. The table is shared by all units, and rewriting it is
// harmless because the template is constant.
void RestLengths() {
  for (int g = 0; g < 5; ++g)
    for (int j = 0; j < EM3C_PART_POINTS; ++j)
      for (int k = 0; k < EM3C_PART_POINTS; ++k) {
        const float dx = kTemplate[g][j][0] - kTemplate[g][k][0], dy = kTemplate[g][j][1] - kTemplate[g][k][1],
                    dz = kTemplate[g][j][2] - kTemplate[g][k][2];
        g_rest[g][j][k] = std::sqrt(dx * dx + dy * dy + dz * dz);
      }
}

void RunMove(Em3c* u);

void Em3cInit(Em3c* u) {
  // Variant 1 has the alternate motions, 2 the alternate model, 3 both, and other values neither.
  // Set before LoadModels, which reads both.
  u->altMotion = (u->variant == 1 || u->variant == 3) ? 1 : 0;
  u->altModel = (u->variant == 2 || u->variant == 3) ? 1 : 0;
  u->route.planner = 1;
  LoadModels(u);
  // A unit marked for removal must not go on to register shapes and effects or enter a state.
  if (u->routine[0] == EM_ROUTINE_REMOVE) return;
  u->scale = Vec4{1.2f, 1.2f, 1.2f, 1.0f};
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{1000.0f, 1000.0f, 0.0f, 1.0f};
  ModelVolumeSet(&u->volume, 0, 0, &centre, &size, 2);
  u->aimPart = 0;
  HitBodyInit(&u->body, 0.0f, -900.0f, 0.0f, 550.0f, 450.0f, 450, 1800.0f, 0, 0x2000, 10);
  HitShapeInit(u, kShapes[0].x, kShapes[0].y, kShapes[0].z, kShapes[0].radius, kShapes[0].length,
               kShapes[0].joint + 1, kShapes[0].kind);
  for (int i = 0; i < EM3C_SHAPES; ++i) {
    const Shape& s = kShapes[i + 1];
    HitShapeAdd(u, &u->shapes[i], s.x, s.y, s.z, s.radius, s.length, static_cast<uint16_t>(s.joint + 1), s.kind);
  }
  EmTypeRegisterEffects(u, kEffects, kBank);
  // One id groups the unit's effects, which lets Die end them together.
  u->effectId = static_cast<uint8_t>(WorldEffectPortGet().EffIdAlloc());
  RestLengths();
  // The damage the weak spot takes before the head bursts, with some spread: for hpMax 1400 it is
  // 101 to 125.
  u->weakCounter = static_cast<int32_t>(MathRand() % 25) + u->hpMax / 14 + 1;
  u->weakHits = static_cast<int32_t>(MathRand() % 3 + 1);
  u->growlCountdown = 30;
  // Each start sets the flags its first state expects. A dormant unit has collision off until it
  // wakes; an ambusher ignores the background and drops no item; the others stand ready under flag
  // 5, which Em3cCrowded looks for.
  switch (u->startKind) {
    case EM3C_START_DORMANT:
      EmFlagSet(u, 11);
      Collision(u, false);
      u->frameFlags |= EM3C_INVULNERABLE;
      State(u, EM3C_DORMANT);
      break;
    case EM3C_START_AMBUSH:
      EmFlagSet(u, 11);
      HitBodySetMode(&u->body, 2);
      u->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
      u->flags |= EM_OBJ_NO_DROP;
      u->frameFlags |= EM3C_INVULNERABLE;
      State(u, EM3C_AMBUSH);
      break;
    default:
      EmFlagSet(u, 5);
      State(u, EM3C_STAND);
      break;
  }
  // Gives the skeleton a pose before the first sub-state runs. RunMove then enters that state
  // within the same frame, so Move can use the joints straight after init.
  Play(u, kStand, 0, kLoop);
  EmTypeStep(u);
  RunMove(u);
}

void RunMove(Em3c* u) {
  // The position in this table is the sub-state number given to State, so it must follow the order
  // of the EM3C_ constants.
  static void (*const kStates[])(Em3c*) = {Dormant, Ambush, Stand, Walk, Run, Turn, Attack, Lunge};
  EmDispatch(u, kStates);
}
void RunDamage(Em3c* u) {
  u->frameFlags |= EM3C_DAMAGE_RUNS;
  static void (*const kStates[])(Em3c*) = {Stagger, Flinch, WeakHit};
  EmDispatch(u, kStates);
}
void RunDie(Em3c* u) {
  // A dying unit stops planning routes.
  u->route.planner = 0;
  static void (*const kStates[])(Em3c*) = {Die};
  EmDispatch(u, kStates);
}

// ---- The post steps ----------------------------------------------------------------------------------------------

void HeadPieceStep(Em3c* u) {
  if (u->headCountdown <= 0) return;
  if (--u->headCountdown > 0) return;
  for (int joint : {3, 4})
    if (ModelPart* p = ModelGetJoint(u, joint)) {
      for (int r = 0; r < 3; ++r) p->world.at(3, r) = 0.0f;
      p->jointWorld = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    }
}

void GrowthStep(Em3c* u) {
  ModelObject* g = u->growth.Get();
  HitShape& shape = u->shapes[kGrowthShape];
  if (!g) {
    shape.kind &= static_cast<uint16_t>(~HIT_SHAPE_ACTIVE);
    return;
  }
  // A living unit with a growth makes its sound every 30 frames.
  if (u->hp > 0 && --u->growlCountdown <= 0) {
    u->growlCountdown = 30;
    Sound(u, u->altModel ? 48 : 58);
  }
  // The shape follows the growth's part in the frame of part 2.
  const Vec4 at = EmTypeJoint(g, u->altModel ? 9 : 21);
  Vec4 local = at;
  if (ModelPart* head = ModelGetJoint(u, kHeadJoint)) {
    Mtx44 inverse;
    MtxInverseRigid(&head->world, &inverse);
    MtxApplyPoint(&inverse, &at, &local);
  }
  shape.offset[0] = local.x, shape.offset[1] = local.y, shape.offset[2] = local.z;
  shape.kind |= HIT_SHAPE_ACTIVE;
}

// Settles the unit after its motion: parts are linked, units pushed apart and the background
// applied. The position is saved first so that the loss can be measured.
void Em3cMoveBody(Em3c* u) {
  const Vec4 before = u->position;
  ModelLinkPartMatrices(u);
  UnitPushApart(u);
  HitBodyStep(&u->body);
  HitBodyCheckBg(&HitSysSat, u, 0);
  const float moved = EmPlanarDistance(u->prevPosition, before), kept = EmPlanarDistance(u->prevPosition, u->position);
  // Stuck means that less than half of the step survived. A step of 40 cut to 15 adds one to the
  // count; cut to 20 it is exactly half and resets it, as does a frame without movement.
  u->stuckCount = moved > 0.0f && kept < moved * 0.5f ? u->stuckCount + 1 : 0;
}

}  // namespace

// ---- Public --------------------------------------------------------------------------------------------------------

int Em3cHitDamage(const Em3c* u, uint8_t kind, bool near, bool head) {
  // Kinds above 48 get a flat 20 and do not reach the damage lookup, not even for a head hit.
  // Below that, a head hit triples the value, so 40 becomes 120, except kind 46, which gives 9999.
  if (kind > 48) return 20;
  if (head && kind == 46) return 9999;
  const int d = EmGetDamage(u, kind, near ? 1 : 0);
  return head ? d * 3 : d;
}

// Limits how many units press the player at once. It counts live rivals of this type under flag 5
// with a shorter route: up to rank 2 one unit may advance, above that two. Units at equal distance
// do not count each other, so a tie lets both through.
bool Em3cCrowded(const Em3c* u) {
  int nearer = 0;
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    const auto* e = dynamic_cast<const Em3c*>(static_cast<EnemyBase*>(o));
    if (!e || e == u || !UnitIsLive(e) || e->hp <= 0 || !EmFlagTest(e, 5)) continue;
    if (e->routeDist < u->routeDist) ++nearer;
  }
  const bool free = Rank() > 2 ? nearer < 2 : nearer == 0;
  if (free) return false;
  // A unit more than 5000 away with no route is not held back, so it can still move up.
  return !(u->routeDist > 5000.0f && !(u->frameFlags & EM3C_ROUTE));
}

// Frames between the grab and the catch; a higher rank leaves less time.
int Em3cHoldFrames(int rank) { return rank <= 3 ? 30 : rank <= 6 ? 25 : rank <= 9 ? 23 : 21; }

// Called by the prompt system when the player succeeds. It closes the prompt through promptChoice
// and escaped, then replaces the pulled routines with the escape ones. The pause stays on until
// the player's escape motion ends.
void Em3cQteSuccess(void* target, int32_t) {
  auto* unit = static_cast<ModelObject*>(target);
  // The prompt keeps a bare pointer, so the pool is asked whether it still holds the unit before
  // anything is read from it.
  if (!unit || !g_EnemyPool.Holds(unit) || !UnitIsLive(unit)) return;
  auto* u = dynamic_cast<Em3c*>(static_cast<EnemyBase*>(unit));
  EnemyBase* player = Player();
  if (!u || !player) return;
  u->promptChoice = 0;
  u->escaped = 1;
  EmHitSetTimer(&player->hitRecord, 0, 2);
  EmPlayerPortGet().PlSetExtRoutine(u, Em3cPlayerEscape);
  if (PartnerWithin(u, 4000.0f)) EmPlayerPortGet().PartnerSetExtRoutine(u, Em3cPartnerEscape);
  GameRankEvent(kRankEscape);
}

// Happens once per unit: the weak spot is switched off, joint 3 flies off as a loose part, and the
// growth is built on joint 2. The done flag is set first, so a unit whose growth could not be made
// does not try again.
void Em3cBurstHead(Em3c* u) {
  if (u->frameFlags & EM3C_BURST_DONE) return;
  u->frameFlags |= EM3C_HEAD_BURST | EM3C_BURST_DONE;
  u->shapes[kWeakShape].kind &= static_cast<uint16_t>(~HIT_SHAPE_ACTIVE);
  u->weakCounter = 0;
  // Model part 3 comes loose.
  const int index = PartIndexOf(3);
  if (const ModelPart* part = ModelGetJoint(u, 3); part && index >= 0) {
    Em3cPart& p = u->parts[index];
    p.loose = 1, p.group = 0, p.delay = 0, p.landed = 0;
    // The point 10 units ahead minus the position gives a forward push of 10 units a frame, to
    // which the random spread is added. The upward part is only random.
    const Vec4 ahead = EmFramePoint(u, 0.0f, 0.0f, 10.0f);
    for (int k = 0; k < EM3C_PART_POINTS; ++k) {
      const Vec4 local{kTemplate[0][k][0], kTemplate[0][k][1], kTemplate[0][k][2], 1.0f};
      Vec4 at;
      MtxApplyPoint(&part->world, &local, &at);
      p.point[k][0] = p.previous[k][0] = at.x;
      p.point[k][1] = p.previous[k][1] = at.y;
      p.point[k][2] = p.previous[k][2] = at.z;
      p.speed[k][0] = MathRandSF() * 10.0f + (ahead.x - u->position.x);
      p.speed[k][1] = MathRandF() * 10.0f;
      p.speed[k][2] = MathRandSF() * 10.0f + (ahead.z - u->position.z);
      p.floor[k] = 0;
    }
  }
  Effect(u, 4);
  Sound(u, 7);
  // The growth.
  EmObjectPort& objects = EmObjectPortGet();
  const EmBlock model = EmPackSlot(u, kGrowthModel), texture = EmPackSlot(u, kGrowthTexture);
  // With a slot absent the head is still burst; the unit just goes on without a growth, which the
  // other methods allow for by testing the reference.
  if (!model || !texture) {
    EmTypeReport(u, model ? kGrowthTexture : kGrowthModel, "(the growth) is absent: the head grows none");
    return;
  }
  const Vec4 zero{0, 0, 0, 1}, still{0, 0, 0, 0};
  ModelObject* g = objects.ObjCreateEnemyProp(model, texture, u, u, kHeadJoint, 11, 0, &zero, &still);
  if (!g) return;
  u->growth.Set(g);
  const uint32_t first = u->altModel ? kGrowthMotionsAlt : kGrowthMotions;
  const uint32_t count = u->altModel ? 10 : 11;
  const MotionData* motions[OBJ_ENEMY_PROP_MOTIONS] = {};
  // Entries past the count, or that fail to load, stay null. The count must not exceed the set's
  // run of slots, or the next resources would be read as motions.
  for (uint32_t m = 0; m < OBJ_ENEMY_PROP_MOTIONS; ++m)
    if (m < count && EmPackMotion(u, EmPackSlotOffset(first + m), &u->growthMotionData[m]))
      motions[m] = &u->growthMotionData[m];
  objects.ObjEnemyPropSetMotions(g, motions);
  const EmBlock linkA = EmPackSlot(u, kGrowthLinkA), linkB = EmPackSlot(u, kGrowthLinkB);
  objects.ObjEnemyPropSetLink(g, reinterpret_cast<uintptr_t>(linkA.data), reinterpret_cast<uintptr_t>(linkB.data));
  if (!u->altModel) {
    const EmBlock sm = EmPackSlot(u, kSmallModel), st = EmPackSlot(u, kSmallTexture);
    const bool moving = EmPackMotion(u, EmPackSlotOffset(kSmallMotion), &u->smallMotion);
    // The low 14 bits hold the frame count. It spreads the small props over the loop in quarters:
    // with 60 frames prop 1 starts at frame 15 and prop 2 at 30, so they do not move in step.
    const int frames = u->smallMotion.frameWord & 0x3FFF;
    for (int i = 0; sm && st && i < EM3C_SMALL_PROPS; ++i) {
      ModelObject* p = objects.ObjCreateEnemyProp(sm, st, u, g, 22 + i, 12, 0, &zero, &still);
      u->smallProps[i].Set(p);
      if (p && moving) objects.ObjPlayMotion(p, &u->smallMotion, MOT_PLAY_LOOP, i * frames / 4);
    }
  }
  const Vec4 part3 = Joint(u, 3);
  Sound(u, 54, &part3);
  EmEffectSpawn(g, -1, nullptr, nullptr, kBank, u->altModel ? 13 : 17, 1, u->effectId, u);
  EmEffectSpawn(g, -1, nullptr, nullptr, kBank, 18, 1, u->effectId, u);
}

// Simulates each loose part as five points held at fixed distances. A frame applies gravity, moves
// the points, pulls them back to their rest lengths while keeping them above the floor, then
// derives new speeds from where they ended up. PartMatrix turns the points back into a joint
// matrix.
void Em3cPartsStep(Em3c* u) {
  constexpr float kGravity = 10.0f;
  // The floor is the height of the unit itself and not the background, so parts settle at one
  // level even on a slope.
  const float floorY = u->position.y;
  for (int i = 0; i < EM3C_PARTS; ++i) {
    Em3cPart& p = u->parts[i];
    if (!p.loose) continue;
    if (p.delay > 0) {
      --p.delay;
      continue;
    }
    for (int k = 0; k < EM3C_PART_POINTS; ++k) {
      p.speed[k][1] -= kGravity;
      for (int a = 0; a < 3; ++a) {
        p.previous[k][a] = p.point[k][a];
        p.point[k][a] += p.speed[k][a];
      }
      p.floor[k] = 0;
    }
    const auto& rest = g_rest[p.group];
    // Correcting one pair disturbs the others, so five rounds bring the part close to its shape
    // without solving it exactly.
    for (int round = 0; round < 5; ++round)
      for (int j = 0; j < EM3C_PART_POINTS; ++j)
        for (int k = 0; k < EM3C_PART_POINTS; ++k) {
          if (j == k) continue;
          float diff[3];
          for (int a = 0; a < 3; ++a) diff[a] = p.point[k][a] - p.point[j][a];
          const float d = std::sqrt(diff[0] * diff[0] + diff[1] * diff[1] + diff[2] * diff[2]);
          // Two points on one spot give no direction to part them along; an overflowed span none either.
          if (!(d > 1e-3f) || !std::isfinite(d)) continue;
          // Each point takes half the error. With a rest length of 600 and a distance of 500, c is
          // 0.1 and both points move 50 apart, which gives 600.
          const float c = (rest[j][k] - d) * 0.5f / d;
          for (int a = 0; a < 3; ++a) {
            p.point[k][a] += c * diff[a];
            p.point[j][a] -= c * diff[a];
          }
          // The clamp sits inside the relaxation so that later pairs already work with the
          // corrected point; clamping afterwards would bend the part at the floor.
          for (int n : {j, k})
            if (p.point[n][1] < floorY) {
              p.point[n][1] = floorY;
              p.floor[n] = 1;
            }
        }
    float energy = 0.0f;
    for (int k = 0; k < EM3C_PART_POINTS; ++k) {
      if (p.floor[k]) {
        // A floor point slides with friction and bounces: with a random value of 0.5 the factor is
        // -0.5, so a fall of 100 becomes a rise of 50. Its speed is not taken from its movement,
        // since the clamp has removed the fall from that.
        p.speed[k][0] *= 0.8f;
        p.speed[k][2] *= 0.8f;
        p.speed[k][1] *= MathRandF() * 0.2f - 0.6f;
        // A rebound below one frame's fall is a point lying still (else a part at rest bounces for ever).
        if (std::fabs(p.speed[k][1]) < kGravity) p.speed[k][1] = 0.0f;
        // landSounded belongs to the unit, so a whole scatter of parts makes this sound once.
        if (p.group == 3 && !p.landed && !u->landSounded) {
          u->landSounded = 1;
          Sound(u, 8);
        }
        p.landed = 1;
      } else {
        // Taking the speed from the real movement passes the pull of the rest lengths into the
        // next frame. Without it the points would keep flying apart and the part would not turn as
        // one body.
        for (int a = 0; a < 3; ++a) p.speed[k][a] = (p.point[k][a] - p.previous[k][a]) * 0.999f;
      }
      for (int a = 0; a < 3; ++a) energy += p.speed[k][a] * p.speed[k][a];
    }
    if (energy < 1.0f) p.loose = 2;  // at rest: its matrix stays rebuilt from its points
  }
}

namespace {

// The part's matrix from its points: z along points 0 to 1, x along 3 to 2, the place between 2 and 3.
void PartMatrix(Em3c* u) {
  for (int i = 0; i < EM3C_PARTS; ++i) {
    const Em3cPart& p = u->parts[i];
    if (!p.loose) continue;
    ModelPart* part = ModelGetJoint(u, kPartJoints[i]);
    if (!part) continue;
    float z[3], x[3], y[3];
    // Points 0 and 1 give the direction but not the place, because in group 4 they lie at 2000 and
    // -500 and their middle is not the joint. Points 2 and 3 are symmetric in every group.
    for (int a = 0; a < 3; ++a) z[a] = p.point[0][a] - p.point[1][a], x[a] = p.point[2][a] - p.point[3][a];
    const auto norm = [](float* v) {
      const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      if (!(l > 1e-6f)) return false;
      for (int a = 0; a < 3; ++a) v[a] /= l;
      return true;
    };
    const auto cross = [](const float* a, const float* b, float* out) {
      out[0] = a[1] * b[2] - a[2] * b[1];
      out[1] = a[2] * b[0] - a[0] * b[2];
      out[2] = a[0] * b[1] - a[1] * b[0];
    };
    // If an axis has collapsed or two of them are parallel, the joint keeps the matrix it already
    // has for this frame.
    if (!norm(z) || !norm(x)) continue;
    cross(z, x, y);
    if (!norm(y)) continue;
    // The measured x need not be square to z once the points have given way. Rebuilding it from y
    // and z makes the axes perpendicular, with z as the one that is kept.
    cross(y, z, x);
    for (int a = 0; a < 3; ++a) {
      part->world.at(0, a) = x[a];
      part->world.at(1, a) = y[a];
      part->world.at(2, a) = z[a];
      part->world.at(3, a) = (p.point[2][a] + p.point[3][a]) * 0.5f;
    }
    part->world.at(0, 3) = part->world.at(1, 3) = part->world.at(2, 3) = 0.0f;
    part->world.at(3, 3) = 1.0f;
    part->jointWorld = Vec4{part->world.at(3, 0), part->world.at(3, 1), part->world.at(3, 2), 1.0f};
  }
}

// ---- The player's and the partner's routines -----------------------------------------------------------------

Em3c* HolderOf(EnemyBase* unit) { return EmTypeRoutineHolder<Em3c>(unit); }

struct TimedSound {
  float frame;
  int category, index;
};
// Plays each sound on the frame its entry names. Called after the player's motion has stepped, so
// the frame tested is the current one.
void TimedSounds(Em3c* u, EnemyBase* player, std::initializer_list<TimedSound> sounds) {
  for (const TimedSound& s : sounds)
    if (EmTypeModelAt(player, s.frame)) EmTypeSoundOf(u, s.category, s.index, &player->position);
}

void PartnerRelease(EnemyBase* partner) {
  EmPlayerPortGet().PartnerClearExtRoutine();
  partner->dataBlock = partner->ownDataBlock;
}

// The motion lies in the enemy's data, so the partner borrows its data block for the length of the
// call and gets its own back before leaving. If the enemy is gone, the routine is released at
// once, which restores the block too.
void PartnerRoutine(EnemyBase* partner, uint32_t motion) {
  auto* u = dynamic_cast<Em3c*>(partner->linkedUnit.Get());
  if (!u) return PartnerRelease(partner);
  partner->dataBlock = u->dataBlock;
  if (partner->routine[2] == 0) {
    EmTypePlayOn(u, partner, motion, EM_NO_KEYS, 3, kOnce);
    partner->routine[2] = 1;
  }
  const uint16_t s = EmTypeStepOn(u, partner);
  partner->dataBlock = partner->ownDataBlock;
  if (EmEnded(s)) PartnerRelease(partner);
}

}  // namespace

// Plays while the enemy holds the player. It does not test for the end of its motion; the escape
// is started from Em3cQteSuccess.
void Em3cPlayerPulled(EnemyBase* player) {
  Em3c* u = HolderOf(player);
  if (!u) return;
  if (player->routine[2] == 0) {
    EmTypePlayOn(u, player, kPlayerPulled, EM_NO_KEYS, 3, kOnce);
    player->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    // The body flag is off just after the player has been moved in front of the enemy. The count
    // drops on the first call too, so the body is on again on the fifth.
    player->routine[3] = 5;
    player->routine[2] = 1;
  }
  // Renewed every frame so that the player's hit record stays running. Move then keeps the
  // hold-off of this enemy type at 5 or more, and the others do not start an attack.
  EmHitSetTimer(&player->hitRecord, 0, 10);
  if (player->routine[3] > 0 && --player->routine[3] == 0) player->body.flags |= HIT_BODY_ON;
  EmTypeStepOn(u, player);
  EmTypeRoutineEnd(player);
}

void Em3cPlayerEscape(EnemyBase* player) {
  Em3c* u = HolderOf(player);
  if (!u) return;
  const bool second = Game().playerKind == 1;
  if (player->routine[2] == 0) {
    EmTypePlayOn(u, player, second ? kPlayerEscapeSecond : kPlayerEscape, EM_NO_KEYS, 3, kOnce);
    // Switched on outright, so the escape does not depend on the count in Em3cPlayerPulled having
    // run out.
    player->body.flags |= HIT_BODY_ON;
    if (second) {
      EmTypeSoundOf(u, kPlayerCategory, 5, &player->position);
    } else {
      const Vec4 head = EmTypeJoint(player, 4);
      EmTypeSoundOf(u, kPlayerCategory, 67, &head);
      EmTypeSoundOf(u, kPlayerCategory, 68, &head);
    }
    player->routine[2] = 1;
  }
  EmHitSetTimer(&player->hitRecord, 0, 10);
  const uint16_t s = EmTypeStepOn(u, player);
  if (second)
    TimedSounds(u, player, {{25, kStepCategory, 5}, {61, kPlayerCategory, 6}, {61, kPlayerCategory, 18}});
  else
    TimedSounds(u, player, {{11, kPlayerCategory, 79}, {22, kStepCategory, 20}, {37, kStepCategory, 2},
                            {50, kStepCategory, 2}, {38, kStepCategory, 3}, {51, kStepCategory, 3}});
  if (!EmEnded(s)) return EmTypeRoutineEnd(player);
  // The pause may have ended already through a hit or the end of the catch, hence the test. It is
  // released before the routine, while the holder is still known.
  if (u->pauseHeld) GrabPause(u, false);
  EmTypeRoutineRelease(player);
}

void Em3cPlayerThrown(EnemyBase* player) {
  Em3c* u = HolderOf(player);
  if (!u) return;
  if (player->routine[2] == 0) {
    // routine[3] was drawn in ThrowPlayer and chooses the mirrored motion.
    EmTypePlayOn(u, player, kPlayerThrown, EM_NO_KEYS, 3, player->routine[3] ? kOnce | MOT_PLAY_MIRRORED : kOnce);
    EmPlayerPortGet().PlSetFaceAnim(0);
    player->routine[2] = 1;
  }
  EmHitSetTimer(&player->hitRecord, 0, 10);
  if (!EmEnded(EmTypeStepOn(u, player))) return EmTypeRoutineEnd(player);
  EmPlayerPortGet().PlClearExtRoutine();
  // Leaves the hit timer at 15 once control returns, a short grace period after the throw.
  EmHitSetTimer(&player->hitRecord, 0, 15);
  EmTypeRoutineEnd(player);
}

void Em3cPartnerPulled(EnemyBase* partner) { PartnerRoutine(partner, kPartnerPulled); }
void Em3cPartnerEscape(EnemyBase* partner) { PartnerRoutine(partner, kPartnerEscape); }

// If the unit is removed in the middle of a grab, the pause must still be released, or the player
// and the world flags would stay as the grab left them. The growth and its small props are let go
// as well.
Em3c::~Em3c() {
  if (pauseHeld) GrabPause(this, false);
  ReleaseGrowth(this, true);
}

void Em3c::Move() {
  // Runs before the frame flags are cleared, because it reads what the last frame's state raised,
  // such as invulnerability. It is skipped during init, when no shapes are registered yet.
  if (routine[0] != EM_ROUTINE_INIT) DamageCheck(this);
  frameFlags &= ~EM3C_PER_FRAME;
  EmTimerDown(spareCountdown);
  EmTimerDown(holdOff);
  // The minimum is renewed as long as the player's hit runs, so the unit waits a few frames beyond
  // it.
  if (HitRuns(Player()) && holdOff < 5) holdOff = 5;
  EmTimerDown(runCooldown);
  PlanRoute(this);
  // Indexed by routine[0]: init, normal, damage, dying. When EmRunRoutine returns false, the rest
  // of the frame is skipped.
  static void (*const kRoutines[])(Em3c*) = {Em3cInit, RunMove, RunDamage, RunDie};
  if (!EmRunRoutine(this, kRoutines)) return;
  // The order from here on matters: the body is settled and its matrices linked first, then the
  // loose parts replace theirs, and GrowthStep comes last so that it reads final joints.
  Em3cMoveBody(this);
  if (flags & EM_OBJ_DRAWN) Em3cPartsStep(this);
  PartMatrix(this);
  HeadPieceStep(this);
  if (EmTypeEvents(this) & EM3C_KEY_STEPS) {
    const Vec4 at = Joint(this, 0);
    Sound(this, 0, &at);
  }
  GrowthStep(this);
  EmTypeKeepFinite(this);
}

EM_TYPE_MODULE(Em3c, EM3C_MODULE_FILE);
