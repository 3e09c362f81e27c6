/*
 * Runs the states in which an enemy unit waits unseen above the player and strikes from there,
 * alone or by sending a second body. A waiting state keeps the unit placed over the player, runs a
 * timer, offers a prompt near its end and then plays the strike, testing the attack on a range of
 * joints. The two bodies work together through bits in placeFlags: the first sets the release bit
 * on its partner, which clears it on striking, and the landed bit tells the first that it may
 * stop. Drops to the floor share DropFall for the descent and LandedExit to hand over to the
 * ground states.
 */
#include "prog/em/em2c_lurk.h"

#include <cmath>

#include "prog/em/em2c_attack.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

namespace {

constexpr float kPi = kMathPi;
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION, kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
enum : uint8_t { kEventWindow = 0x1 };
constexpr float kAbove = 4000.0f, kPlaceHeight = 4330.0f;

// Room 0x221's zones: a frame turned about y with its half width.
struct Zone {
  float yaw;
  Vec4 origin;
  float halfWidth;
};
const Zone kZones[3] = {{1.18f, {-21390.0f, 886.0f, -8534.0f, 1.0f}, 5000.0f},
                        {-1.47f, {-18407.0f, 886.0f, -31718.0f, 1.0f}, 5000.0f},
                        {2.45f, {-11984.0f, 886.0f, -74395.0f, 1.0f}, 10000.0f}};
constexpr float kEntranceYaw = -0.59f;
const Vec4 kEntrance{-12725.0f, 886.0f, -80973.0f, 1.0f};

void Hide(Em2c* u) { u->flags &= ~EM_OBJ_DRAWN; }
void Show(Em2c* u) { u->flags |= EM_OBJ_DRAWN; }

// The state's looping motion, started when another plays.
void Keep(Em2c* u, uint32_t motion, uint32_t flags) {
  // Callers ask for the motion every frame; comparing the slot keeps a running loop from being
  // started over.
  if (u->ownSlot != motion || !u->motion.data) Em2cPlay(u, motion, EM_NO_KEYS, 0, flags);
}

void Dust(Em2c* u, int number) {
  // Emits on two counts in three: a timer running 24, 23, 22 skips 24 and emits on the other two.
  // A timer resting at 0 emits nothing.
  if (u->stateTimer % 3 != 0) Em2cEffectAt(u, number, u->position);
}

// The attack window of a drop: attack k on the joints.
void DropWindow(Em2c* u, int kind, int first, int last) {
  if (!(EmTypeEvents(u) & kEventWindow)) return;
  // Both ends are included, so 11 to 13 tests three joints.
  for (int j = first; j <= last; ++j) Em2cAttackTest(u, kind, j);
}

// Null when there is no partner or when the link holds another class, so the result must be tested
// before use.
Em2c* Partner(Em2c* u) { return dynamic_cast<Em2c*>(u->partner.Get()); }

// The exit after a landing: hanging back, the run, else the walk.
void LandedExit(Em2c* u) {
  if (Em2cHangingBack(u)) return Em2cTo(u, EM2C_TURN_ABOUT);
  // Stricter than Em2cEndChoice, as the run also needs the player in sight.
  if (Em2cInSight(u) && Em2cCoin() && Em2cFacingRoute(u)) return Em2cTo(u, EM2C_RUN);
  Em2cTo(u, EM2C_WALK);
}

// The landing on the floor of the drops: the height, the heading, upright, the landing motion.
void Land(Em2c* u) {
  u->rotation.y = Em2cForwardHeading(u);
  u->rotation.x = u->rotation.z = 0.0f;
  u->surfaceNormal = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
  Em2cPlay(u, 122, EM_NO_KEYS, 5, kPlay1);
  // Leaves the sound and the collision switch to the next call of Landed, one frame after the
  // touch-down.
  u->landPending = 1;
}

// The drops' fall: the first step (the motion's own, by the velocity, which starts at zero) and, once
// its motion ended, the fall proper. `stepMotion`, `stepFall`: the steps of the two; true once landed
// (the landing started).
bool DropFall(Em2c* u, uint8_t stepMotion, uint8_t stepFall) {
  // Any step other than stepMotion is run as the fall proper; stepFall is only the number to move
  // on to.
  const uint8_t step = u->routine[2];
  u->typeFlags |= EM2C_FALLING;
  EmHitSetTimer(&u->hitRecord, 0, 2);
  if (step == stepMotion) {
    const uint16_t s = EmTypeStep(u);
    u->position = Vec4{u->position.x + u->fallVelocity.x, u->position.y + u->fallVelocity.y,
                       u->position.z + u->fallVelocity.z, 1.0f};
    const float floor = EmTypeFloorAt(u->position);
    // The first test rejects a missing floor, which would otherwise be taken as a height to land
    // on.
    if (floor > kHitNoFloor && floor >= u->position.y) {
      u->position.y = floor;
      Land(u);
      return true;
    }
    if (EmCycled(s)) {
      // Collision stays off during the first step and comes back before Em2cFallStep takes over.
      EmTypeCollision(u, true);
      Em2cPlay(u, 98, EM_NO_KEYS, 5, kPlay5);
      u->fallVelocity = Vec4{0.0f, -200.0f, 0.0f, 0.0f};
      u->routine[2] = stepFall;
    }
    return false;
  }
  EmTypeStep(u);
  if (!Em2cFallStep(u)) return false;
  Land(u);
  return true;
}

// The landing's next frame and its motion's end; true at the end.
bool Landed(Em2c* u) {
  if (u->landPending) {
    u->landPending = 0;
    // Needed here too, because a landing during the first step of DropFall never reaches the
    // switch made there.
    EmTypeCollision(u, true);
    Em2cLandSound(u);
    u->surfaceNormal = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
  }
  return EmCycled(EmTypeStep(u));
}

bool PlayerIdleRoutine() {
  const EnemyBase* p = EmTypePlayer();
  // No player counts as not idle, which holds the long part of the ambush timer.
  return p && p->routine[0] == 0 && p->routine[1] >= 1 && p->routine[1] <= 3;
}

// Room 0x221's lurk timer by rank after the first entry.
int32_t AmbushTimer() {
  const uint8_t rank = g_SystemWork->game.rank;
  const int32_t base = rank < 2 ? 300 : rank < 4 ? 200 : 100;
  // Ranks 0 and 1 wait 300 to 449 frames, ranks 2 and 3 wait 200 to 349, and higher ranks 100 to
  // 249.
  return static_cast<int32_t>(base + EmTypeRand() % 150);
}

// The attack of a drop starts: the landed bit cleared, the drop under way.
void DropStart(Em2c* u) {
  // The first ten frames of a strike, during which the states that offer a prompt keep offering
  // it.
  u->stateTimer = 10;
  u->attackLanded = 0;
  // Cleared so that the bit, when next read, speaks of this drop and not of an earlier one.
  u->placeFlags &= ~EM2C_PLACE_LANDED;
}

}  // namespace

void Em2cFindPartner(Em2c* u) {
  // A link that still resolves is kept; the search runs again only once it is empty.
  if (u->partner.Get()) return;
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* other = static_cast<EnemyBase*>(o);
    // The first live unit of this type with variant 1 and hit points left is taken, in pool order.
    if (other == u || other->id != Em2c::kType || other->variant != 1 || other->hp <= 0 || !UnitIsLive(other)) continue;
    u->partner.Set(other);
    return;
  }
}

bool Em2cDoorNear(const Em2c* u) {
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    const auto* door = static_cast<const EnemyBase*>(o);
    // Only doors and gates with hit points left count, within 2000 units on the floor plan.
    if ((door->id == EM2C_DOOR_ID || door->id == EM2C_GATE_ID) && door->hp > 0 &&
        EmFlatDist2(door->position, u->position) <= 4000000.0f)
      return true;
  }
  return false;
}

bool Em2cOutsideZones(const Em2c* u) {
  for (const Zone& z : kZones) {
    const Vec4 l = EmToYawFrame(z.origin, z.yaw, u->position);
    // In the zone's frame x runs across and z along it. Inside means within the half width and
    // past 1000 units behind the origin; with no far limit, a zone runs on without end along z.
    if (std::fabs(l.x) < z.halfWidth && l.z > -1000.0f) return false;
  }
  return true;
}

void Em2cPlaceAbove(Em2c* u) {
  const EnemyBase* p = EmTypePlayer();
  if (!p) return;
  // The place over the player is the fallback, kept if no drop point qualifies.
  u->position = Vec4{p->position.x, kPlaceHeight, p->position.z, 1.0f};
  u->rotation.y = MathWrapAngle(p->rotation.y + kPi);
  // A negative value means that no point has been taken yet.
  float best = -1.0f;
  const uint32_t n = EmiPointCount();
  for (uint32_t i = 0; i < n; ++i) {
    EmiPoint e{};
    if (!EmiPointGet(i, &e) || e.kind != EM2C_EMI_DROP) continue;
    const float d2 = EmFlatDist2(e.position, p->position);
    // Points within 1000 units of the player are passed over. Of the others the nearest wins, and
    // of two equally near the later one.
    if (d2 < 1000000.0f || (best >= 0.0f && d2 > best)) continue;
    best = d2;
    u->position = Vec4{e.position.x, kPlaceHeight, e.position.z, 1.0f};
  }
  // The jump to the new place must not show up as movement between the previous and the current
  // position.
  u->prevPosition = u->position;
}

void Em2cAbovePlayer(Em2c* u, float scale, float lift) {
  const EnemyBase* p = EmTypePlayer();
  if (!p) return;
  const Vec4 root = Em2cPlayerRoot(scale);
  // The height is taken from the player's own position and only x and z from the root point. A
  // negative lift puts the unit below him, as the second body uses with -500.
  u->position = Vec4{root.x, p->position.y + lift, root.z, 1.0f};
  u->rotation.y = MathWrapAngle(p->rotation.y + kPi);
}

// ---- The main body --------------------------------------------------------------------------------------

void Em2cLurk(Em2c* u) {
  u->typeFlags |= EM2C_LURKING | EM2C_TAIL_PAUSED | EM2C_NO_REACTION;
  if (EmEnterStep(u)) {
    u->promptTaken = 0;
    EmTypeCollision(u, false);
    u->factors[1] = 1.0f;
    u->stateTimer2 = 0;
    u->stateTimer = static_cast<int32_t>(60 + EmTypeRand() % 60);
  }
  Em2cFindPartner(u);
  Hide(u);
  Em2cAbovePlayer(u, 10.0f, kAbove);
  Keep(u, 137, kPlay5);
  EmTypeStep(u);
  if (Em2cDoorNear(u)) {
    // A door nearby renews the wait on each frame, to between 150 and 300 frames in steps of 30,
    // so the timer alone would never run out there.
    u->stateTimer = static_cast<int32_t>(150 + 30 * (EmTypeRand() % 6));
    ++u->stateTimer2;
  } else {
    u->stateTimer2 = 0;
  }
  if (u->stateTimer > 0) {
    --u->stateTimer;
    // The way out of that renewal: after more than 90 frames in a row near a door the unit drops
    // to the floor.
    if (u->stateTimer2 > 90) Em2cTo(u, EM2C_DROP_TO_FLOOR);
    return;
  }
  // With a partner the chance is even; without one the unit drops itself.
  Em2cTo(u, Partner(u) && EmTypeRand() % 10 >= 5 ? EM2C_SEND_PARTNER : EM2C_DROP_TO_FLOOR);
}

void Em2cSendPartner(Em2c* u) {
  u->typeFlags |= EM2C_KEEP_ONE | EM2C_TAIL_PAUSED | EM2C_NO_REACTION;
  if (EmEnterStep(u)) {
    u->promptTaken = 0;
    // The number of times the partner is sent, one to three, before the unit bites by itself.
    u->stateChoice = static_cast<int32_t>(1 + EmTypeRand() % 3);
    EmTypeCollision(u, false);
    // A landed bit from an earlier drop would end this state at the first expiry of the timer.
    if (Em2c* partner = Partner(u)) partner->placeFlags &= ~EM2C_PLACE_LANDED;
    Show(u);
    Em2cEffect(u, 1, u->bodyGroup);
    Em2cEffect(u, 6, u->bodyGroup);
    // Equal values open the prompt on the very first frame, where the timer goes to 23 and is
    // below 24.
    u->stateTimer = 24, u->stateTimer2 = 24;
    u->routine[3] = 0;
  }
  if (u->routine[2] == 1) {
    Em2cFindPartner(u);
    Em2cAbovePlayer(u, 10.0f, kAbove);
    Keep(u, 137, kPlay5);
    EmTypeStep(u);
    Em2c* partner = Partner(u);
    if (partner && (partner->placeFlags & EM2C_PLACE_LANDED)) u->routine[3] = 1;
    // Once the partner has landed an attack no more drops are sent; the unit comes down when the
    // timer runs out.
    if (u->stateTimer == 0 && u->routine[3] == 1) return Em2cTo(u, EM2C_DROP_TO_FLOOR);
    if (u->stateTimer == 0 && u->stateChoice == 0) {
      u->routine[2] = 2;  // the bite from above next frame; this frame's prompt is still offered
    } else if (u->stateTimer == 0) {
      // With a choice of 1 the first expiry sends the partner and leaves 0; the next expiry 30
      // frames later starts the unit's own bite.
      --u->stateChoice;
      // The new prompt opens only in the second half of the 30 frames, once the timer is below 15.
      u->stateTimer = 30, u->stateTimer2 = 15;
      if (partner) {
        const EnemyBase* p = EmTypePlayer();
        const Vec4 root = Em2cPlayerRoot(u->promptTaken ? 0.0f : 10.0f);
        partner->position = Vec4{root.x, (p ? p->position.y : root.y) + kAbove, root.z, 1.0f};
        partner->rotation.y = u->rotation.y;
        // Em2cPartnerLurk waits for this bit in its first step.
        partner->placeFlags |= EM2C_PLACE_RELEASE;
        partner->placeFlags &= ~EM2C_PLACE_LANDED;
      }
      u->promptTaken = 0;
    } else {
      --u->stateTimer;
    }
    if (u->stateTimer < u->stateTimer2) {
      if (!u->promptTaken && u->routine[3] == 0) {
        // A choice of 0 means that the coming strike is the unit's own bite, otherwise it is the
        // partner's drop; the two have different prompts and handlers.
        if (u->stateChoice == 0) Em2cOffer(u, EM2C_PROMPT_DODGE, Em2cOnDodgePrompt, 2, 4);
        else Em2cOffer(u, EM2C_PROMPT_EVADE, Em2cOnStruggleBPrompt, 2, 3);
      } else if (u->promptTaken) {
        // A taken prompt ends the countdown, so the next frame acts at once.
        u->stateTimer = 0;
      }
    }
    Dust(u, 12);
    return;
  }
  if (u->routine[2] == 2) {
    // Once the prompt is taken, the unit is no longer moved along with the player.
    if (!u->promptTaken) {
      Em2cAbovePlayer(u, 10.0f, kAbove);
      if (const EnemyBase* p = EmTypePlayer())
        u->rotation.y = MathWrapAngle(u->rotation.y + MathYawStepTo(&u->position, &p->position, u->rotation.y, kPi) + kPi);
    }
    Em2cPlay(u, 137, 138, 0, kPlay5);
    EmTypeEffect(u, EM2C_BANK, 33);
    DropStart(u);
    // Control runs on below, so the strike's first motion step falls in this same frame.
    u->routine[2] = 3;
  }
  const uint16_t s = EmTypeStep(u);
  if (u->stateTimer > 0) {
    --u->stateTimer;
    if (!u->promptTaken && u->routine[3] == 0) Em2cOffer(u, EM2C_PROMPT_DODGE, Em2cOnDodgePrompt, 2, 4);
  }
  DropWindow(u, EM2C_ATTACK_DROP, 11, 13);
  if (EmCycled(s)) Em2cTo(u, EM2C_DROP_TO_FLOOR);
}

void Em2cDropToFloor(Em2c* u) {
  u->typeFlags |= EM2C_CANNOT_DIE | EM2C_KEEP_ONE | EM2C_NO_REACTION;
  if (EmEnterStep(u)) {
    EmTypeCollision(u, false);
    Em2cPlaceAbove(u);
    u->factors[1] = 0.0f;
    Show(u);
    Em2cKillGroup(u, u->bodyGroup);
    u->stateTimer = 30;
    u->fallVelocity = Vec4{};  // the first fall step starts from rest
  }
  switch (u->routine[2]) {
    case 1:
      EmHitSetTimer(&u->hitRecord, 0, 2);
      // Started again on every frame of the wait, which holds the motion at its beginning for the
      // 30 frames.
      Em2cPlay(u, 136, EM_NO_KEYS, 0, kPlay1);
      EmTypeStep(u);
      if (EmTimerRun(u->stateTimer)) u->routine[2] = 2;
      return;
    case 2:
      EmTypeCollision(u, false);
      Em2cEffect(u, 1, u->bodyGroup);
      Em2cEffect(u, 6, u->bodyGroup);
      Em2cPlay(u, 136, EM_NO_KEYS, 5, kPlay1);
      u->routine[2] = 3;
      [[fallthrough]];
    case 3:
      // Climbs by 0.1 a frame from the 0 set on entry and stops at 1, as long as step 3 lasts.
      u->factors[1] = u->factors[1] + 0.1f > 1.0f ? 1.0f : u->factors[1] + 0.1f;
      [[fallthrough]];
    case 4:
      // Steps 3 and 4 are the two parts of the fall, and the unit can land from either.
      if (DropFall(u, 3, 4)) u->routine[2] = 5;
      return;
    default:
      if (Landed(u)) LandedExit(u);
  }
}

void Em2cLurkAmbush(Em2c* u) {
  u->typeFlags |= EM2C_KEEP_ONE | EM2C_TAIL_PAUSED | EM2C_NO_REACTION;
  if (EmEnterStep(u)) {
    u->promptTaken = 0;
    // A routine[3] of 0 marks the first wait, 60 to 119 frames; later waits take their length from
    // the rank.
    u->stateTimer = u->routine[3] == 0 ? static_cast<int32_t>(60 + EmTypeRand() % 60) : AmbushTimer();
    u->routine[3] = 1;
  }
  Em2cFindPartner(u);
  switch (u->routine[2]) {
    case 1: {
      Hide(u);
      Em2cAbovePlayer(u, 10.0f, kAbove);
      Keep(u, 137, kPlay5);
      EmTypeStep(u);
      // The room's switch bit keeps a door from renewing the timer; the timer runs on.
      if (!(u->placeFlags & EM2C_PLACE_PARTNER_SWITCH) && Em2cDoorNear(u))
        u->stateTimer = static_cast<int32_t>(60 + EmTypeRand() % 60);
      if (u->stateTimer >= 45) {
        // Down to 45 the timer moves only while the player is in one of his routines 1 to 3; from
        // 44 on it runs whatever he does.
        if (PlayerIdleRoutine()) --u->stateTimer;
      } else if (u->stateTimer > 0) {
        --u->stateTimer;
      } else if (EmTypeRand() % 10 < 4 || !Partner(u)) {
        u->routine[2] = 2;
      } else {
        Partner(u)->placeFlags |= EM2C_PLACE_RELEASE;
        u->routine[2] = 6;
      }
      break;
    }
    case 2:
      Em2cAbovePlayer(u, 10.0f, kAbove);
      Keep(u, 137, kPlay5);
      // Of these 70 frames the last ones, below 18, offer the prompt. Before that a door nearby
      // calls the strike off.
      u->stateTimer = 70;
      u->promptTaken = 0;
      u->routine[2] = 3;
      [[fallthrough]];
    case 3:
      Hide(u);
      // The unit follows the player until he takes the prompt, then keeps its place.
      if (!u->promptTaken) Em2cAbovePlayer(u, 10.0f, kAbove);
      Keep(u, 137, kPlay5);
      EmTypeStep(u);
      Dust(u, 12);
      if (u->stateTimer < 18) {
        if (!u->promptTaken) Em2cOffer(u, EM2C_PROMPT_DODGE, Em2cOnDodgePrompt, 1, 4);
      } else if (Em2cDoorNear(u)) {
        EmSetMoveState(u, EM2C_LURK_AMBUSH, 0);
        break;
      }
      if (EmTimerRun(u->stateTimer)) u->routine[2] = 4;
      break;
    case 4:
      if (!u->promptTaken) Em2cAbovePlayer(u, 10.0f, kAbove);
      Em2cPlay(u, 137, 138, 0, kPlay5);
      DropStart(u);
      FlagArraySet(EM2C_FLAG_DROPPED);
      u->routine[2] = 5;
      [[fallthrough]];
    case 5: {
      Show(u);
      const uint16_t s = EmTypeStep(u);
      if (u->stateTimer > 0) {
        --u->stateTimer;
        if (!u->promptTaken) Em2cOffer(u, EM2C_PROMPT_DODGE, Em2cOnDodgePrompt, 1, 4);
      }
      DropWindow(u, EM2C_ATTACK_DROP, 11, 13);
      if (EmCycled(s)) EmSetMoveState(u, EM2C_LURK_AMBUSH, 1);
      break;
    }
    case 6:
      u->promptTaken = 0;
      // The unit stays hidden for 120 frames while the released partner makes its strike.
      u->stateTimer = 120;
      u->routine[2] = 7;
      [[fallthrough]];
    default:
      Hide(u);
      Em2cAbovePlayer(u, 10.0f, kAbove);
      Keep(u, 137, kPlay5);
      EmTypeStep(u);
      if (EmTimerRun(u->stateTimer)) EmSetMoveState(u, EM2C_LURK_AMBUSH, 1);
      break;
  }
  // Tested after whichever step has run, so a release set on this unit ends the ambush at any
  // point of it.
  if (u->placeFlags & EM2C_PLACE_RELEASE) return Em2cTo(u, EM2C_ENTRANCE);
  Em2cLoopSound(u);
}

void Em2cEntrance(Em2c* u) {
  u->typeFlags |= EM2C_NO_REACTION;
  if (EmEnterStep(u)) {
    EmTypeCollision(u, false);
    u->rotation.y = u->jumpYaw = kEntranceYaw;
    ModelSetPos(u, &kEntrance);
    // Set to the same point as the position, so the placement does not count as movement.
    u->prevPosition = kEntrance;
    Show(u);
    u->factors[1] = 1.0f;
    Em2cPlay(u, 147, 148, 5, kPlay1);
  }
  const uint16_t s = EmTypeStep(u);
  if (EmTypeFrameWithin(u, 69.7f, 70.3f)) Em2cEffectUntagged(u, 7);
  // The push bit is still clear while collision is off, so the landing sound and the switch come
  // once and not on each frame of the window.
  if ((EmTypeEvents(u) & kEventWindow) && !(u->body.flags & HIT_BODY_PUSH)) {
    Em2cLandSound(u);
    EmTypeCollision(u, true);
  }
  if (!EmCycled(s)) return;
  u->placeFlags |= EM2C_PLACE_ENTERED;
  Em2cTo(u, EM2C_CROUCH);
}

void Em2cDropIn(Em2c* u) {
  u->typeFlags |= EM2C_KEEP_ONE | EM2C_NO_REACTION;
  // The step is handled by hand here, because the unit has to remain in step 0, repeating this
  // setup, until it is released.
  if (u->routine[2] == 0) {
    EmTypeCollision(u, false);
    u->position.y = kPlaceHeight;
    u->fallVelocity = Vec4{};  // the first fall step starts from rest
    Em2cPlay(u, 136, EM_NO_KEYS, 0, kPlay1);
    if (!(u->placeFlags & EM2C_PLACE_RELEASE)) {
      u->hp = 0;  // no hit points while it waits: nothing can hurt it before the release
      Hide(u);
      EmTypeStep(u);
      return;
    }
    u->hp = u->hpMax;
    Show(u);
    u->routine[2] = 1;
  }
  switch (u->routine[2]) {
    case 1: case 3:
      // DropFall itself moves the step from 1 to 3, so 2 is not used.
      if (DropFall(u, 1, 3)) u->routine[2] = 4;
      return;
    case 4:
      EmTypeCollision(u, true);
      Em2cLandSound(u);
      u->landPending = 0;
      u->routine[2] = 5;
      [[fallthrough]];
    default:
      if (EmCycled(EmTypeStep(u))) LandedExit(u);
  }
}

// ---- The second body -------------------------------------------------------------------------------------

void Em2cPartnerLurk(Em2c* u) {
  if (EmEnterStep(u)) u->promptTaken = 0;
  switch (u->routine[2]) {
    case 1:
      Hide(u);
      Em2cAbovePlayer(u, 10.0f, kAbove);
      Keep(u, 134, kPlay5);
      EmTypeStep(u);
      if (u->placeFlags & EM2C_PLACE_PARTNER_SWITCH) {
        // The start kind is changed in the set entry too, if there is one, so that the entry
        // agrees with the new state.
        if (uint8_t* entry = EmGetSetEntry(u)) entry[EM_SET_ENTRY_START_KIND] = EM2C_START_PARTNER_DROP;
        return Em2cTo(u, EM2C_PARTNER_DROP);
      }
      if (!(u->placeFlags & EM2C_PLACE_RELEASE)) return;
      // Used up at once: one release gives one strike.
      u->placeFlags &= ~EM2C_PLACE_RELEASE;
      u->routine[2] = 2;
      [[fallthrough]];
    case 2:
      Em2cAbovePlayer(u, 10.0f, kAbove);
      Keep(u, 134, kPlay5);
      // On half of the draws, and only outside the zones, the strike comes from below the player;
      // routine[3] remembers which of the two it is.
      if (EmTypeRand() % 10 < 5 && Em2cOutsideZones(u)) {
        u->routine[3] = 1;
        Em2cSound(u, 73);
      } else {
        u->routine[3] = 0;
      }
      u->stateTimer = 70;
      u->promptTaken = 0;
      u->routine[2] = 3;
      [[fallthrough]];
    case 3: {
      Hide(u);
      const EnemyBase* p = EmTypePlayer();
      if (u->routine[3] == 0) {
        Keep(u, 134, kPlay5);
        Em2cAbovePlayer(u, 10.0f, kAbove);
        Dust(u, 12);
      } else {
        Keep(u, 139, kPlay5);
        // Waits 500 below the player's height in place of 4000 above it.
        if (!u->promptTaken && p) Em2cAbovePlayer(u, 10.0f, -500.0f);
        Dust(u, 45);
      }
      EmTypeStep(u);
      if (u->stateTimer < 18) {
        if (!u->promptTaken) Em2cOffer(u, EM2C_PROMPT_EVADE, Em2cOnStrugglePrompt, 1, 3);
      } else if (((u->placeFlags & EM2C_PLACE_DROPPING) && Em2cDoorNear(u)) ||
                 (u->routine[3] == 1 && !Em2cOutsideZones(u))) {
        // Before the prompt opens, the strike is called off by a door nearby once an earlier drop
        // has been made, or, for the one from below, when the unit has followed the player into a
        // zone.
        return EmSetMoveState(u, EM2C_PARTNER_LURK, 0);
      }
      if (!EmTimerRun(u->stateTimer)) return;
      if (!u->promptTaken) Em2cAbovePlayer(u, 10.0f, kAbove);
      if (u->routine[3] == 0) {
        // The height is set again for both variants, because a taken prompt skips the placement
        // above and the one from below needs another height.
        if (p) u->position.y = p->position.y + kAbove;
        Em2cPlay(u, 134, 135, 0, kPlay5);
        EmTypeEffect(u, EM2C_BANK, 27);
        Em2cEffectAt(u, 31, u->position, &u->rotation);
        Em2cSound(u, 63);
      } else {
        if (p) u->position.y = p->position.y - 500.0f;
        Em2cPlay(u, 139, 140, 0, kPlay5);
        EmTypeEffect(u, EM2C_BANK, 30);
        EmTypeEffect(u, EM2C_BANK, 32);
        Em2cSound(u, 74);
      }
      Em2cSound(u, 58);
      DropStart(u);
      u->placeFlags |= EM2C_PLACE_DROPPING;
      FlagArraySet(EM2C_FLAG_DROPPED);
      u->routine[2] = 5;
      return;
    }
    default: {
      Show(u);
      const uint16_t s = EmTypeStep(u);
      if (u->stateTimer > 0) {
        --u->stateTimer;
        if (!u->promptTaken) Em2cOffer(u, EM2C_PROMPT_EVADE, Em2cOnStrugglePrompt, 1, 3);
      }
      // The second body strikes with joints 1 to 18, where the first uses only 11 to 13.
      DropWindow(u, EM2C_ATTACK_PARTNER_DROP, 1, 18);
      if (EmCycled(s)) EmSetMoveState(u, EM2C_PARTNER_LURK, 0);
    }
  }
}

void Em2cPartnerDrop(Em2c* u) {
  if (EmEnterStep(u)) u->promptTaken = 0;
  if (u->routine[2] == 1) {
    Hide(u);
    Em2cAbovePlayer(u, 3.0f, kAbove);
    Keep(u, 141, kPlay5);
    EmTypeStep(u);
    if (!(u->placeFlags & EM2C_PLACE_RELEASE)) return;
    u->routine[2] = 2;
  }
  // A release that arrives during a strike starts the strike over, without going back through the
  // wait.
  if (u->routine[2] == 2 || (u->placeFlags & EM2C_PLACE_RELEASE)) {
    u->placeFlags &= ~EM2C_PLACE_RELEASE;
    Em2cPlay(u, 141, 142, 0, kPlay5);
    EmTypeEffect(u, EM2C_BANK, 27);
    Em2cEffectAt(u, 31, u->position, &u->rotation);
    Em2cSound(u, 63);
    Em2cSound(u, 58);
    // This state offers no prompt, so the ten frames set in here are not counted down.
    DropStart(u);
    u->placeFlags |= EM2C_PLACE_DROPPING;
    u->routine[2] = 3;
  }
  Show(u);
  const uint16_t s = EmTypeStep(u);
  DropWindow(u, EM2C_ATTACK_PARTNER_DROP, 1, 18);
  if (EmCycled(s)) EmSetMoveState(u, EM2C_PARTNER_DROP, 0);
}
