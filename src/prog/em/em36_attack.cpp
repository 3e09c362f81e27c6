// Type 0x36's attacks, the grab windows, the holds, and the routines it runs on the player and partner.
#include <cmath>

#include "prog/em/em36.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_link.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/rank.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/view/cam_shake.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr float kPi = kMathPi;
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION;
constexpr uint16_t kMirror1 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED;
enum : int { kRankMissed = 11, kPlayerSounds = 1, kStepSounds = 5 };
// These step numbers are shared by both sides of a hold. The creature keeps its step in
// routine[2], the victim his in routine[1], and Em36PlayerHeld and Em36PlayerHeldLow copy the
// creature's value straight into theirs once it reaches kKill. The values must therefore mean the
// same in the state and in the routine: kKill and kRelease start a motion, and the step after each
// plays it out.
enum : uint8_t { kGrab = 0, kHold = 1, kKill = 2, kKillEnd = 3, kRelease = 4, kReleaseEnd = 5 };

EnemyBase* Player() { return EmTypePlayer(); }
EnemyBase* Partner() { return static_cast<EnemyBase*>(g_PartnerUnit); }
int16_t& PlayerHp() { return g_SystemWork->game.playerHp; }
uint8_t Rank() { return g_SystemWork->game.rank; }
// On a victim the routine bytes sit one place lower than on the creature: routine[1] is the step,
// routine[2] a frame counter and routine[3] a one-run message from the creature. On the creature
// routine[1] is the move sub-state and routine[2] the step.
uint8_t& Step(EnemyBase* p) { return p->routine[1]; }
uint8_t& Counter(EnemyBase* p) { return p->routine[2]; }
uint8_t& Argument(EnemyBase* p) { return p->routine[3]; }
bool Damaged(const Em36* u, uint32_t bit) { return (u->damagedParts & bit) != 0; }
void To(Em36* u, uint8_t sub) { EmSetMoveState(u, sub); }
// The main routine is tested too, so a creature thrown into damage or death no longer counts as
// being in its hold. The player routines rely on this to let go.
bool In(const Em36* u, uint8_t sub) { return u->routine[0] == EM_ROUTINE_NORMAL && u->routine[1] == sub; }

// Frames of homing by rank: ranks 0 to 2 give 5, 3 to 7 give 20, 8 and up give 30.
int TurnFrames() { return Rank() < 3 ? 5 : Rank() > 7 ? 30 : 20; }

// The attack target: the victim's place, or (head intact) where he will be `frames` ahead.
Vec4 AttackTarget(Em36* u, EnemyBase* victim, float frames) {
  if (!victim) return u->position;
  // With the head shot off the lead is dropped: the creature aims at where the victim stands now,
  // so a moving victim is easier to miss.
  if (Damaged(u, EM36_PART_HEAD)) return victim->position;
  Vec4 out = victim->position;
  EmGetRootOffsetPos(&out, frames, victim);
  return out;
}
EnemyBase* SwipeVictim(const Em36* u) {
  return (u->typeFlags & EM36_TARGET_PARTNER) && Partner() ? Partner() : Player();
}

// The linked step closes the gap to the partner of a catch by the turn and slide shares. Without
// motion data, or with ownMissing set, the plain step runs instead. The twin below tests
// otherMissing, since it moves the victim.
uint16_t LinkedStep(Em36* u, float turn, float slide) {
  if (u->ownMissing || !u->motion.data) return EmTypeStep(u);
  return EmMoveWithLinked(u, turn, slide);
}
uint16_t LinkedStepOn(Em36* u, EnemyBase* p, float turn, float slide) {
  if (u->otherMissing || !p->motion.data) return EmTypeStepOn(u, p);
  return EmMoveWithLinked(p, turn, slide);
}

// The end of a miss: rank event 11.
void Missed() { GameRankEvent(kRankMissed); }

// The reach, the leap and the one-armed grab: tracking and turning while the motion's turn bit is set.
void Reach(Em36* u, uint32_t motion, uint32_t keys, bool aroundTurn) {
  EnemyBase* p = Player();
  if (EmEnterStep(u)) {
    // The aim starts 18 frames ahead, and the lead then shrinks with trackCounter: 17 frames later
    // in this same call, 16 on the next, down to 0. The last update is thus the player's actual
    // place, and from then on the aim is frozen.
    u->attackTarget = AttackTarget(u, p, 18.0f);
    const bool ahead = std::fabs(MathYawStepTo(&u->position, &u->attackTarget, u->rotation.y, kPi)) < kPi / 2.0f;
    // A target more than 90 degrees off the facing gets the turning motion, if the caller allows
    // it. turnTarget then starts half a turn from the present yaw, so homing is measured from the
    // heading the motion is to end on.
    if (aroundTurn && !ahead) {
      EmTypePlay(u, 54, 55, 5, kPlay1);
      u->turnTarget = MathWrapAngle(u->rotation.y + kPi);
    } else {
      EmTypePlay(u, motion, keys, 5, kPlay1);
      u->turnTarget = u->rotation.y;
    }
    u->trackCounter = 18;
    u->attackHit = 0;
  }
  if (u->trackCounter > 0) {
    --u->trackCounter;
    u->attackTarget = AttackTarget(u, p, static_cast<float>(u->trackCounter));
  }
  if (EmTypeEvents(u) & EM36_EV_TURN) {
    // The correction is worked out from turnTarget, not from the present yaw, and the same step
    // goes to both. It is capped at 0.12566371 radians, 7.2 degrees a frame. Measuring from
    // rotation.y would make the turning motion fight its own half turn.
    const float step = MathYawStepTo(&u->position, &u->attackTarget, u->turnTarget, 0.12566371f);
    u->turnTarget = MathWrapAngle(u->turnTarget + step);
    u->rotation.y = MathWrapAngle(u->rotation.y + step);
  }
}

// The grab windows' shared part: the player free and seen, his place tested, the lines clear.
bool WindowOpen(Em36* u) {
  EnemyBase* p = Player();
  // The window exists just while the motion's grab bit is set and the creature lives. The callers
  // use the player without a null check once this has returned true.
  if (!p || u->hp <= 0 || !(EmTypeEvents(u) & EM36_EV_GRAB)) return false;
  // The player must have no hit state besides a pending one, no hit timer running and hit points
  // left, and must be seen at both heights. EM36_STAT_GRAB, raised by the player routines through
  // Begin, keeps a player who is already held or flung from being seized again.
  return (p->hitRecord.state & ~EM_HIT_PENDING) == 0 && p->hitRecord.timer == 0 && PlayerHp() > 0 &&
         (u->typeFlags & EM36_SEEN) && !StatFlagTest(EM36_STAT_GRAB) && (u->typeFlags & EM36_SEEN_HIGH);
}

// A point of the frame at `at` turned by the yaw (the inverse of EmToYawFrame).
Vec4 YawPoint(const Vec4& at, float yaw, float x, float y, float z) {
  // Forward is (sin yaw, cos yaw). At a yaw of a quarter turn the offset x 300, z 500 lands at
  // at.x + 500, at.z - 300.
  const float sn = std::sin(yaw), c = std::cos(yaw);
  return Vec4{at.x + x * c + z * sn, at.y + y, at.z - x * sn + z * c, 1.0f};
}

// Three tests at 500 above the ground: the straight line between the two in both collision
// systems, then two parallel feelers 300 to either side, reaching 500 towards the player, in
// HitSysEat alone. The feelers refuse a grab through a gap too narrow for the body. The player
// must exist; WindowOpen has made sure of that.
bool LinesClear(Em36* u) {
  EnemyBase* p = Player();
  const Vec4 a = EmRaised(u->position, 500.0f), b = EmRaised(p->position, 500.0f);
  if (HitCheckLine(&HitSysSat, &a, &b, nullptr, nullptr, 0, 0) || HitCheckLine(&HitSysEat, &a, &b, nullptr, nullptr, 0, 0))
    return false;
  // Adding the full, uncapped step to the yaw gives the bearing to the player, so the feelers
  // point at him whichever way the creature faces.
  const float yaw = u->rotation.y + MathYawStepTo(&u->position, &p->position, u->rotation.y, kPi);
  for (float x : {300.0f, -300.0f}) {
    const Vec4 from = YawPoint(u->position, yaw, x, 500.0f, 0.0f), to = YawPoint(u->position, yaw, x, 500.0f, 500.0f);
    if (HitCheckLine(&HitSysEat, &from, &to, nullptr, nullptr, 0, 0)) return false;
  }
  return true;
}

// Both get a hit timer of 2 to cover the change into the hold; the player's routine then renews
// his at 10 on each run through Begin. The hold states expect to begin at step 0, kGrab.
void Seize(Em36* u, uint8_t next) {
  EnemyBase* p = Player();
  EmHitSetTimer(&p->hitRecord, 0, 2);
  EmHitSetTimer(&u->hitRecord, 0, 2);
  EmTypeVibrate(7);
  EmTypeVibrate(7);
  To(u, next);
}

// The player is put into the creature's own frame and must lie within 400 to either side, 500 up
// or down, and between 0 and zMax ahead. A player 1200 ahead is caught with the standing limit of
// 1700 but not with the crawling one of 1000. The line checks come last, after the cheap tests.
void Box(Em36* u, float zMax, uint8_t next) {
  if (!WindowOpen(u)) return;
  EnemyBase* p = Player();
  const Vec4 local = EmToYawFrame(u->position, u->rotation.y, p->position);
  if (local.x < -400.0f || local.x > 400.0f || local.y < -500.0f || local.y > 500.0f || local.z < 0.0f ||
      local.z > zMax)
    return;
  if (LinesClear(u)) Seize(u, next);
}

// Puts back the idle effects that a hold removed. They carry id 1 so that Em36KillGroup with idOne
// can find them again; effect 8 is left out for the second set and for a broken head.
void HeldEffectsBack(Em36* u) {
  if (!Em36SecondSet(u) && !Damaged(u, EM36_PART_HEAD)) Em36Effect(u, 8, 1, u->effectGroup[1]);
  Em36Effect(u, 9, 1, u->effectGroup[2]);
}

// Mash and drain of a hold: an escape above the presses while the player has more than 1 hit point.
bool MashEscape(Em36* u, int presses) {
  EnemyBase* p = Player();
  EmPlayerPort& pl = EmPlayerPortGet();
  pl.PlMashCount();
  // The drain cannot take the last hit point, so a hold ends in a kill by its own test for less
  // than 2. As the drain comes before the test below, a player brought down to 1 on this frame
  // cannot escape however often he pressed.
  if (p) EmApplyDamageEx(p, 20, 0, EM_DAMAGE_KEEP_ONE);
  (void)u;
  // The callers pass EM36_MASH_ESCAPE + 1, that is 31, and the test is "at least", so 30 presses
  // do not free him and 31 do.
  return PlayerHp() > 1 && pl.PlMashGet() >= presses;
}

// A hold's grab: the creature's motion, the player's face, the catch at the offset with his routine.
void Grip(Em36* u, uint32_t motion, uint32_t keys, uint32_t blend, float x, float z, EmRoutine routine) {
  EmTypePlay(u, motion, keys, blend, kPlay1);
  EmPlayerPortGet().PlSetFaceAnim(1);
  EmCatchPlayer(u, 0.0f, EM_CATCH_BOTH_SLIDE, x, 0.0f, z, routine);
}

void EndHold(Em36* u) { u->body.flags &= static_cast<uint16_t>(~HIT_BODY_RANK1); }

// The player's routine frame: flag 48, a no-hit period of 10, the creature's package.
Em36* Begin(EnemyBase* p) {
  // With no holder found the calling routine returns at once, before the grab flag and the hit
  // timer are touched. Otherwise both are renewed on each run, so the 10 frames cannot run out
  // while the routine goes on.
  Em36* u = EmTypeRoutineHolder<Em36>(p);
  if (!u) return nullptr;
  StatFlagSet(EM36_STAT_GRAB);
  EmHitSetTimer(&p->hitRecord, 0, 10);
  return u;
}
// The exit of a run that stays in the routine; a run that ends the routine goes through Release
// instead. A routine should take exactly one of the two.
void Finish(EnemyBase* p) {
  p->linkPos = p->position;
  EmTypeRoutineEnd(p);
}
void Release(EnemyBase* p) { EmTypeRoutineRelease(p); }
void PlayOn(Em36* u, EnemyBase* p, uint32_t motion, uint32_t blend) { EmTypePlayOn(u, p, motion, EM_NO_KEYS, blend, kPlay1); }
bool PlayerAt(const EnemyBase* p, float f) { return EmTypeModelAt(p, f); }
uint32_t PlSound(Em36* u, int category, int index, const Vec4& at) { return EmTypeSoundOf(u, category, index, &at); }
Vec4 PlayerPart(EnemyBase* p, int part) {
  const ModelPart* j = ModelGetJoint(p, part);
  // A model without that joint gives the player's own position, so sounds still have a place.
  return j ? j->jointWorld : p->position;
}

}  // namespace

// ---- The attack test ---------------------------------------------------------------------------------------

int Em36AttackHit(Em36* u, const Vec4& point, int record, const Vec4& previous) {
  // One attack lands once. The state clears attackHit on entry, and the first hit closes the test
  // for the remaining points and frames. It is read just here, so a single test can still strike
  // both the player and the partner.
  if (u->attackHit) return 0;
  // Record 0 is the swipe, which flings its victim through a routine; record 1 is the strike of
  // Em36Lunge and Em36CrawlStrike, which adds just a sound, an effect and vibration. In the
  // result, bit 0 is the player and bit 1 the partner.
  const int r = EmAttackPlayer(&Em36AttackTable[record], &point, &previous, 0);
  EmPlayerPort& pl = EmPlayerPortGet();
  EnemyBase* p = Player();
  EnemyBase* partner = Partner();
  int hit = 0;
  if ((r & 1) && p) {
    u->attackHit = 1, hit = 1;
    if (record == 0) {
      EmTypeSound(u, 27, &p->position);
      pl.PlSetFaceAnim(1);
      pl.PlSetExtRoutine(u, Em36PlayerFlung);
      EmTypeVibrate(11);
    } else {
      EmTypeSound(u, 53, &p->position);
      PlSpawnHitEffectToward(&point, 1, EM36_BANK, 70);
      EmTypeVibrate(7);
    }
    CamShakeStart(0, 0, 5, 22.0f, 2);
  }
  if ((r & 2) && partner) {
    u->attackHit = 1, hit = 1;
    if (record == 0) {
      EmTypeSound(u, 27);
      pl.PartnerSetExtRoutine(u, Em36PartnerFlung);
      EmPlayerPortGet().PartnerCallSlot10(1);
    } else {
      EmTypeSound(u, 53, &partner->position);
      PartnerSpawnHitEffect(&point, 1, EM36_BANK, 70);
    }
  }
  return hit;
}

// ---- Grab windows ------------------------------------------------------------------------------------------

void Em36GrabWindowFar(Em36* u) { Box(u, 1700.0f, EM36_GRAB_HOLD); }
void Em36GrabWindowNear(Em36* u) { Box(u, 1000.0f, EM36_CRAWL_HOLD); }
// Unlike the box windows this one ignores the facing: the player is measured from part 10, within
// 500 on the flat and 500 in height. The flat distance is squared, hence 500 * 500.
void Em36GrabWindowAround(Em36* u) {
  if (!WindowOpen(u)) return;
  EnemyBase* p = Player();
  const Vec4 hand = Em36PartPos(u, 10);
  if (EmFlatDist2(hand, p->position) >= 500.0f * 500.0f || std::fabs(hand.y - p->position.y) >= 500.0f) return;
  if (LinesClear(u)) Seize(u, EM36_LEAP_HOLD);
}

// ---- Attack states ------------------------------------------------------------------------------------------

void Em36Swipe(Em36* u) {
  EnemyBase* victim = SwipeVictim(u);
  if (EmEnterStep(u)) {
    u->attackTarget = AttackTarget(u, victim, 18.0f);
    const bool ahead = std::fabs(MathYawStepTo(&u->position, &u->attackTarget, u->rotation.y, kPi)) < kPi / 2.0f;
    // With arm A gone the swipe is mirrored, so the other arm strikes.
    const uint32_t flags = Damaged(u, EM36_PART_ARM_A) ? kMirror1 : kPlay1;
    // A victim in front is homed on for TurnFrames; one behind gets the other motion and no
    // homing. At 0.13659099 radians, about 7.8 degrees a frame, 5 frames turn at most 39 degrees
    // and 20 frames about 157.
    if (ahead) EmTypePlay(u, 67, 68, 5, flags), u->turnCounter = TurnFrames();
    else EmTypePlay(u, 69, 70, 5, flags), u->turnCounter = 0;
    u->trackCounter = 23;
    u->attackHit = 0;
  }
  // The lead stays at 18 frames here instead of shrinking as in Reach, and the aim freezes after
  // 23 runs. At ranks above 7 the 30 turning frames outlast it, so the last 7 turn towards a fixed
  // point.
  if (u->trackCounter > 0) --u->trackCounter, u->attackTarget = AttackTarget(u, victim, 18.0f);
  if (u->turnCounter > 0) --u->turnCounter, EmTypeTurnTo(u, u->attackTarget, 0.13659099f);
  // The side is taken from the unit, not from the damage bits, so the glow and the striking parts
  // stay with the arm in motion even if an arm breaks during the swipe.
  const bool mirrored = Em36Mirrored(u);
  u->typeFlags |= mirrored ? (EM36_GLOW | EM36_GLOW_ARM_B | EM36_GLOW_TABLE3) : (EM36_GLOW | EM36_GLOW_ARM_A | EM36_GLOW_TABLE3);
  const uint16_t s = EmTypeStep(u);
  if (EmTypeEvents(u) & EM36_EV_HIT) {
    // Four parts along the striking arm are tested, 7 to 10 or, mirrored, 13 to 16. The same point
    // is passed as the previous one, so no path is swept between frames.
    const int first = mirrored ? 13 : 7;
    for (int part = first; part < first + 4; ++part) {
      const Vec4 at = Em36PartPos(u, part);
      Em36AttackHit(u, at, 0, at);
    }
    // A fifth point takes the flat place of the arm's second part but sits 500 above the
    // creature's feet, which reaches a victim the arm itself passes over or under.
    Vec4 raised = Em36PartPos(u, mirrored ? 14 : 8);
    raised.y = u->position.y + 500.0f;
    Em36AttackHit(u, raised, 0, raised);
  }
  if (!EmCycled(s)) return;
  if (u->attackHit) {
    u->restTimer = 0;
    return To(u, EM36_ROAR);
  }
  Missed();
  To(u, EM36_CHASE);
}

namespace {

// The rest is given after a miss alone; a hit sets restTimer to 0. The hit point is part 0, and
// the glow is raised just on the frames whose hit bit is set.
void Strike(Em36* u, uint32_t motion, uint32_t keys, uint8_t afterHit, uint8_t afterMiss, bool missEvent, int32_t rest) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, motion, keys, 5, kPlay1);
    u->attackHit = 0;
  }
  const uint16_t s = EmTypeStep(u);
  if (EmTypeEvents(u) & EM36_EV_HIT) {
    u->typeFlags |= EM36_GLOW | EM36_GLOW_TABLE3;
    const Vec4 at = Em36PartPos(u, 0);
    Em36AttackHit(u, at, 1, at);
  }
  if (!EmCycled(s)) return;
  u->restTimer = u->attackHit ? 0 : rest;
  if (!u->attackHit && missEvent) Missed();
  To(u, u->attackHit ? afterHit : afterMiss);
}

}  // namespace

void Em36Lunge(Em36* u) { Strike(u, 162, 163, EM36_ROAR, EM36_CHASE, true, 0); }

void Em36CrawlStrike(Em36* u) {
  // The step clears EM36_WALKING and EM36_TILT each frame, so they have to be raised again on
  // every run.
  u->typeFlags |= EM36_CRIPPLED | EM36_WALKING | EM36_TILT;
  Strike(u, 164, 165, EM36_CRAWL_IDLE, EM36_CRAWL_IDLE, false, 30);
  // Strike leaves restTimer at 0 after a hit. Once it has moved on to the crawl idle this makes
  // the rest 30 for a hit as well as a miss.
  if (u->routine[1] == EM36_CRAWL_IDLE) u->restTimer = 30;
}

void Em36GrabReach(Em36* u) {
  Reach(u, 52, 53, true);
  // Reaching the end of the motion here means that nobody was caught, because Seize would have
  // moved the creature to another state.
  if (!EmCycled(EmTypeStep(u))) return;
  Missed();
  To(u, EM36_CHASE);
}

void Em36LeapGrab(Em36* u) {
  // Tested before Reach, whose entry step uses up step 0; placed after it, the effect would not
  // start.
  if (u->routine[2] == 0) Em36Effect(u, 7);
  Reach(u, 56, 57, false);
  if (!EmCycled(EmTypeStep(u))) return;
  Missed();
  Em36RankPause(u);
  To(u, EM36_CHASE);
}

void Em36GrabOneArm(Em36* u) {
  Reach(u, 63, 64, false);
  // Unlike the reach and the leap, a miss with one arm raises no rank event.
  if (EmCycled(EmTypeStep(u))) To(u, EM36_CHASE);
}

void Em36CrawlLunge(Em36* u) {
  u->typeFlags |= EM36_WALKING;
  if (EmEnterStep(u)) {
    EmTypePlay(u, 99, 100, 5, kPlay1);
    u->turnCounter = Rank() < 3 ? 5 : Rank() > 7 ? 30 : 20;
    u->attackHit = 0;
  }
  // Homing is on the current target point, which may be the partner's, at up to 0.19634955
  // radians, 11.25 degrees a frame: 5 frames turn at most 56.25 degrees. No attack test runs in
  // this state, so the lunge by itself does no damage.
  if (u->turnCounter > 0) --u->turnCounter, EmTypeTurnTo(u, u->targetPoint, 0.19634955f);
  if (EmTypeEvents(u) & EM36_EV_LUNGE) u->typeFlags |= EM36_RECOIL_ON_HIT;
  if (!EmCycled(EmTypeStep(u))) return;
  u->restTimer = 30;
  To(u, EM36_CRAWL_IDLE);
}

// ---- Holds --------------------------------------------------------------------------------------------------

void Em36GrabHold(Em36* u) {
  EnemyBase* p = Player();
  EmPlayerPort& pl = EmPlayerPortGet();
  // Set to 2 again on each run, so it stays up for as long as the hold lasts and runs out by
  // itself afterwards.
  u->noPushTimer = 2;
  switch (u->routine[2]) {
    case kGrab:
      Grip(u, 58, EM_NO_KEYS, 5, -328.61f, 648.33f, Em36PlayerHeld);
      pl.PlMashReset();
      Em36KillGroup(u, u->effectGroup[1], true);
      Em36KillGroup(u, u->effectGroup[2], true);
      if (Damaged(u, EM36_PART_HEAD)) Em36Effect(u, 47);
      else Em36Effect(u, 11, 1, u->effectGroup[1]);
      Em36Sound(u, 14);
      EmTypeSoundStop(&u->voiceHandle);
      u->voiceTimer = 2;
      // For the first 25 runs of kHold presses are not counted and no hit points drain. For the
      // first 10 the creature slides into place, matching the counter of 10 and the same 0.3 and
      // 0.2 shares in Em36PlayerHeld.
      u->holdCounter = 25, u->moveCounter = 10;
      u->routine[2] = kHold;
      break;
    case kHold: {
      bool escaped = false;
      if (u->holdCounter > 0) --u->holdCounter;
      else escaped = MashEscape(u, EM36_MASH_ESCAPE + 1);
      uint16_t s;
      if (u->moveCounter > 0) --u->moveCounter, s = LinkedStep(u, 0.3f, 0.2f);
      else s = EmTypeStep(u);
      if (EmTypeFrameWithin(u, 22.7f, 23.3f)) Em36Voice(u, 11);
      // The hold ends on an escape or when the motion runs out. With 1 hit point left it goes to
      // the kill; otherwise it releases him, even without enough presses.
      if (escaped || EmCycled(s)) u->routine[2] = !escaped && PlayerHp() < 2 ? kKill : kRelease;
      break;
    }
    case kKill:
      EmTypePlay(u, 61, 62, 5, kPlay1);
      EmCatchPlayer(u, 0.0f, EM_CATCH_BOTH_SLIDE, -285.13f, 0.0f, 307.3f, Em36PlayerHeld);
      // Written after the catch, so that the player goes on at the kill step whatever the catch
      // did to his routine.
      if (p) Step(p) = kKill;
      PlayerHp() = 0;
      // The hold's own effect in this group goes first; the idle effects that are put back next
      // share the group and would be removed with it.
      Em36KillGroup(u, u->effectGroup[1], true);
      HeldEffectsBack(u);
      Em36Effect(u, 45);
      u->routine[2] = kKillEnd;
      break;
    case kKillEnd:
      if (EmCycled(EmTypeStep(u))) EndHold(u), To(u, EM36_ROAR);
      break;
    case kRelease:
      EmTypePlay(u, 59, 60, 5, kPlay1);
      EmCatchPlayer(u, 0.0f, EM_CATCH_BOTH_SLIDE, -285.13f, 0.0f, 307.3f, Em36PlayerHeld);
      if (p) Step(p) = kRelease;
      Em36KillGroup(u, u->effectGroup[1], true);
      HeldEffectsBack(u);
      Em36Effect(u, 12);
      pl.PlMashReset();
      u->routine[2] = kReleaseEnd;
      break;
    default:
      if (EmTypeEvents(u) & EM36_EV_HIT) EmTypeSoundStop(&u->voiceHandle);
      if (EmCycled(EmTypeStep(u))) EndHold(u), To(u, EM36_CHASE);
      break;
  }
}

void Em36LeapHold(Em36* u) {
  EnemyBase* p = Player();
  EmPlayerPort& pl = EmPlayerPortGet();
  u->noPushTimer = 2;
  // Renewed on each run, which keeps the creature's hit timer running through the whole pin.
  EmHitSetTimer(&u->hitRecord, 0, 2);
  if (u->routine[2] == kGrab) {
    Grip(u, 65, 66, 0, 186.17f, 3266.86f, Em36PlayerPinned);
    if (p) {
      const Vec4 at = PlayerPart(p, 3);
      Em36Sound(u, 36, &at);
    }
    pl.PlMashReset();
    Em36Effect(u, 36);
    u->routine[2] = kHold;
    return;
  }
  const uint16_t s = LinkedStep(u, 1.0f, 1.0f);
  if (p && (EmTypeEvents(u) & EM36_EV_HIT)) {
    const Vec4 at = PlayerPart(p, 3);
    Em36Sound(u, 35, &at);
  }
  if (EmCycled(s)) {
    Em36RankPause(u);
    EndHold(u);
    // Tells Em36PlayerPinned to stay for one more run although the creature has left
    // EM36_LEAP_HOLD. Without it the player would be released before the next hold catches him.
    if (p) Argument(p) = 1;
    return To(u, Em36SecondSet(u) ? EM36_SLAM : EM36_GRAB_HOLD);
  }
  if (p) {
    const Vec4 a = EmRaised(u->position, 500.0f), b = EmRaised(p->position, 500.0f);
    // Something solid between the two breaks the pin. The player is not told: his routine finds
    // the creature in another state with no message set, and releases him.
    if (HitCheckLine(&HitSysSat, &a, &b, nullptr, nullptr, 0, 0) || HitCheckLine(&HitSysEat, &a, &b, nullptr, nullptr, 0, 0))
      To(u, EM36_SIDE_STEP);
  }
}

void Em36Slam(Em36* u) {
  EnemyBase* p = Player();
  u->noPushTimer = 2;
  if (u->routine[2] == kGrab) {
    // The damage must come before the grip, because the hit points left choose motion 156 or 157,
    // and Em36PlayerCrushed makes the matching choice from them.
    if (p) EmApplyDamageEx(p, 1100, 0, 0);
    Grip(u, PlayerHp() > 0 ? 156 : 157, EM_NO_KEYS, 0, -50.16f, 887.11f, Em36PlayerCrushed);
    EmHitSetTimer(&u->hitRecord, 0, 90);
    Em36Sound(u, 53);
    EmTypeVibrate(11);
    u->moveCounter = 10, u->holdCounter = 45;
    u->routine[2] = kHold;
    return;
  }
  uint16_t s;
  if (u->moveCounter > 0) --u->moveCounter, s = LinkedStep(u, 1.0f, 1.0f);
  else s = EmTypeStep(u);
  if (u->holdCounter > 0) --u->holdCounter;
  // The glow lasts 44 runs, as the counter goes from 45 to 44 before the first test and fails at
  // 0. Over a dead player it goes on.
  if (u->holdCounter > 0 || PlayerHp() <= 0) u->typeFlags |= EM36_GLOW | EM36_GLOW_TABLE2;
  // With the player dead the creature stays in this state; just a survivor sends it on to the
  // roar.
  if (EmCycled(s) && PlayerHp() > 0) {
    EndHold(u);
    To(u, EM36_ROAR);
  }
}

void Em36CrawlHold(Em36* u) {
  EnemyBase* p = Player();
  EmPlayerPort& pl = EmPlayerPortGet();
  u->noPushTimer = 2;
  switch (u->routine[2]) {
    case kGrab:
      Grip(u, 100, EM_NO_KEYS, 0, -101.71f, 555.67f, Em36PlayerHeldLow);
      Em36Voice(u, 11);
      Em36Effect(u, 43, 1, u->effectGroup[0]);
      pl.PlMashReset();
      u->routine[2] = kHold;
      break;
    case kHold: {
      // There is no grace period as in Em36GrabHold: presses count and hit points drain from the
      // first run after the grab.
      const bool escaped = MashEscape(u, EM36_MASH_ESCAPE + 1);
      const uint16_t s = LinkedStep(u, 1.0f, 1.0f);
      if (escaped || EmCycled(s)) u->routine[2] = !escaped && PlayerHp() < 2 ? kKill : kRelease;
      break;
    }
    case kKill:
      EmTypePlay(u, 103, EM_NO_KEYS, 0, kPlay1);
      EmCatchPlayer(u, 0.0f, EM_CATCH_BOTH_SLIDE, -19.96f, 0.0f, 405.95f, Em36PlayerHeldLow);
      if (p) Step(p) = kKill;
      PlayerHp() = 0;
      pl.PlPlayVoice(13);
      Em36KillGroup(u, u->effectGroup[0], false);
      Em36Effect(u, 46);
      u->routine[2] = kKillEnd;
      break;
    case kRelease:
      EmTypePlay(u, 102, 103, 0, kPlay1);
      EmCatchPlayer(u, 0.0f, EM_CATCH_BOTH_SLIDE, 89.73f, 0.0f, 328.37f, Em36PlayerHeldLow);
      if (p) Step(p) = kRelease;
      pl.PlMashReset();
      EmTypeSoundStop(&u->voiceHandle);
      Em36KillGroup(u, u->effectGroup[0], false);
      Em36Effect(u, 44);
      u->routine[2] = kReleaseEnd;
      break;
    // Serves both kKillEnd and kReleaseEnd, so a kill and a release alike end in the crawl idle
    // with a rest of 90.
    default:
      if (EmCycled(EmTypeStep(u))) {
        EndHold(u);
        u->restTimer = 90;
        To(u, EM36_CRAWL_IDLE);
      }
      break;
  }
}

// ---- The player's routines ----------------------------------------------------------------------------------

void Em36PlayerFlung(EnemyBase* p) {
  Em36* u = Begin(p);
  if (!u) return;
  // Read afresh on each run; the routine starts after the blow, so it already tells whether the
  // player survived it.
  const bool alive = PlayerHp() > 0;
  if (Step(p) == 0) {
    PlayOn(u, p, alive ? 126 : 127, 5);
    EmTypeEffect(p, EM36_BANK, alive ? 52 : 51);
    EmPlayerPortGet().PlPlayVoice(alive ? 0 : 13);
    Step(p) = 1;
  }
  const uint16_t s = EmTypeStepOn(u, p);
  if (PlayerAt(p, 5.0f)) PlSound(u, kStepSounds, 5, p->position);
  if (alive) {
    if (PlayerAt(p, 88.0f) || PlayerAt(p, 117.0f)) PlSound(u, kStepSounds, 0, p->position);
    if (PlayerAt(p, 107.0f) || PlayerAt(p, 131.0f)) PlSound(u, kStepSounds, 1, p->position);
    if (PlayerAt(p, 60.0f)) PlSound(u, kPlayerSounds, 4, p->position), PlSound(u, kPlayerSounds, 41, PlayerPart(p, 0));
    // A survivor is released at the end of the motion. A dead player keeps running the routine and
    // stays down.
    if (EmCycled(s)) return Release(p);
  }
  Finish(p);
}

void Em36PlayerHeld(EnemyBase* p) {
  Em36* u = Begin(p);
  if (!u) return;
  EmPlayerPort& pl = EmPlayerPortGet();
  const auto stopHeld = [&] {
    EmTypeSoundStop(&u->heldSound);
    PadVibrateStop(1);
  };
  switch (Step(p)) {
    case 0:
      PlayOn(u, p, 119, 5);
      HitBodySetSize(&p->body, 480.0f, 400.0f, 10);
      Counter(p) = 10;
      Step(p) = 1;
      [[fallthrough]];
    case 1: {
      if (Counter(p) > 0) --Counter(p), LinkedStepOn(u, p, 0.3f, 0.2f);
      else EmTypeStepOn(u, p);
      if (PlayerAt(p, 15.0f)) EmTypeVibrate(15);
      // The creature was hit, killed or moved on without reaching a kill or release step, so the
      // sound and vibration of the hold are stopped before letting go. This is checked in step 1
      // alone: once the release motion has begun it plays out whatever the creature does.
      if (!In(u, EM36_GRAB_HOLD)) {
        stopHeld();
        return Release(p);
      }
      const Vec4 hand = PlayerPart(p, 4);
      if (PlayerAt(p, 25.0f)) u->heldSound = EmTypeSound(u, 55, &hand);
      // Follows the creature into kKill or kRelease; the new step starts on the next run.
      if (u->routine[2] >= kKill) Step(p) = u->routine[2];
      break;
    }
    case kKill:
      PlayOn(u, p, 121, 0);
      PlayerHp() = 0;
      pl.PlPlayVoice(13);
      EmTypeEffect(p, EM36_BANK, 49);
      Step(p) = kKillEnd;
      break;
    // Has no way out: the dead player is held in this step.
    case kKillEnd:
      EmTypeStepOn(u, p);
      if (PlayerAt(p, 92.0f)) PlSound(u, kStepSounds, 4, p->position);
      if (PlayerAt(p, 126.0f)) PlSound(u, kStepSounds, 5, p->position);
      break;
    case kRelease:
      PlayOn(u, p, 120, 0);
      PadVibrateStop(1);
      EmTypeEffect(p, EM36_BANK, 48);
      EmTypeSoundStop(&u->heldSound);
      {
        const Vec4 hand = PlayerPart(p, 4);
        EmTypeSound(u, 59, &hand);
      }
      Step(p) = kReleaseEnd;
      break;
    default:
      if (EmCycled(EmTypeStepOn(u, p))) return Release(p);
      break;
  }
  Finish(p);
}

void Em36PlayerPinned(EnemyBase* p) {
  Em36* u = Begin(p);
  if (!u) return;
  switch (Step(p)) {
    case 0:
      PlayOn(u, p, 125, 0);
      HitBodySetSize(&p->body, 480.0f, 400.0f, 10);
      Step(p) = 1;
      [[fallthrough]];
    case 1:
      LinkedStepOn(u, p, 1.0f, 1.0f);
      // The message from Em36LeapHold is used up here, so it covers a single run. If no new hold
      // has taken him by the next one, he is released.
      if (Argument(p)) {
        Argument(p) = 0;
      } else if (In(u, EM36_LEAP_HOLD)) {
        if (u->routine[2] > 1) Step(p) = u->routine[2];
      } else {
        return Release(p);
      }
      break;
    case kKill:
    case kKillEnd:
      if (Step(p) == kKill) PlayOn(u, p, 121, 0), Step(p) = kKillEnd;
      EmTypeStepOn(u, p);
      break;
    default:
      if (Step(p) == kRelease) PlayOn(u, p, 120, 0), Step(p) = kReleaseEnd;
      if (EmCycled(EmTypeStepOn(u, p))) return Release(p);
      break;
  }
  Finish(p);
}

void Em36PlayerCrushed(EnemyBase* p) {
  Em36* u = Begin(p);
  if (!u) return;
  const bool alive = PlayerHp() > 0;
  if (Step(p) == 0) {
    PlayOn(u, p, alive ? 158 : 159, 0);
    EmTypeEffect(p, EM36_BANK, alive ? 68 : 69);
    HitBodySetSize(&p->body, 480.0f, 400.0f, 10);
    Counter(p) = 10;
    Step(p) = 1;
  }
  uint16_t s;
  // Ten linked frames, the same number as moveCounter in Em36Slam, bring the two together. The
  // creature's state is not watched here, so a survivor gets free at the end of his own motion.
  if (Counter(p) > 0) --Counter(p), s = LinkedStepOn(u, p, 1.0f, 1.0f);
  else s = EmTypeStepOn(u, p);
  if (PlayerAt(p, 7.0f)) EmPlayerPortGet().PlPlayVoice(alive ? 0 : 13);
  if (alive && PlayerAt(p, 62.0f)) {
    const Vec4 at = PlayerPart(p, 4);
    EmTypeSound(u, 62, &at);  // the creature's id is the sub-bank
  }
  if (alive && EmCycled(s)) return Release(p);
  Finish(p);
}

void Em36PlayerHeldLow(EnemyBase* p) {
  Em36* u = Begin(p);
  if (!u) return;
  switch (Step(p)) {
    case 0:
      PlayOn(u, p, 122, 0);
      HitBodySetSize(&p->body, 480.0f, 400.0f, 10);
      EmTypeVibrate(15);
      {
        const Vec4 hand = PlayerPart(p, 4);
        u->heldSound = EmTypeSound(u, 55, &hand);
      }
      Step(p) = 1;
      [[fallthrough]];
    case 1:
      // Linked for the whole hold, as the creature's side is in Em36CrawlHold, and not just for
      // the first 10 frames as in the standing hold.
      LinkedStepOn(u, p, 1.0f, 1.0f);
      if (!In(u, EM36_CRAWL_HOLD)) {
        EmTypeSoundStop(&u->heldSound);
        PadVibrateStop(1);
        return Release(p);
      }
      if (u->routine[2] >= kKill) Step(p) = u->routine[2];
      break;
    case kKill:
      PlayOn(u, p, 124, 0);
      Counter(p) = 10;
      EmTypeEffect(p, EM36_BANK, 67);
      Step(p) = kKillEnd;
      break;
    case kKillEnd:
      EmTypeStepOn(u, p);
      if (PlayerAt(p, 16.0f)) PlSound(u, kStepSounds, 5, p->position);
      break;
    case kRelease:
      PlayOn(u, p, 123, 0);
      EmTypeEffect(p, EM36_BANK, 50);
      PadVibrateStop(1);
      EmTypeSoundStop(&u->heldSound);
      {
        const Vec4 hand = PlayerPart(p, 4);
        EmTypeSound(u, 59, &hand);
      }
      Counter(p) = 10;
      Step(p) = kReleaseEnd;
      break;
    default:
      if (EmCycled(EmTypeStepOn(u, p))) return Release(p);
      break;
  }
  Finish(p);
}

void Em36PartnerFlung(EnemyBase* c) {
  auto* u = dynamic_cast<Em36*>(c->linkedUnit.Get());
  EmPlayerPort& pl = EmPlayerPortGet();
  // A lost link, a holder of another type or a dead unit ends the routine here, before the data
  // block is swapped, so nothing has to be put back.
  if (!u || !UnitIsLive(u)) return pl.PartnerClearExtRoutine();
  // The partner borrows the creature's data block while its motions are started and stepped. It
  // must be given back before the routine returns, or the partner's own motions would be looked up
  // in the wrong package.
  c->dataBlock = u->dataBlock;
  EmHitSetTimer(&c->hitRecord, 0, 2);
  StatFlagSet(EM36_STAT_PARTNER_HELD);
  if (Step(c) == 0) {
    EmApplyDamage(c, 780, 0);
    c->body.flags |= HIT_BODY_ON;
    // Taken after the damage of 780, so the motion, voice and effect fit the outcome of this blow.
    const bool alive = g_SystemWork->game.partnerHp > 0;
    EmTypePlayOn(u, c, alive ? 138 : 139, EM_NO_KEYS, 5, kPlay1);
    const Vec4 at = PlayerPart(c, 3);
    SndSeRequest(EM_TYPE_SOUND_CATEGORY, alive ? 9 : 13, &at.x, c->id, 0, &c->flags);
    EmEffectSpawn(c, -1, nullptr, nullptr, EM36_BANK, alive ? 65 : 66, 0, 0, c);
    Step(c) = 1;
  }
  const uint16_t s = EmTypeStepOn(u, c);
  if (EmTypeModelAt(c, 5.0f)) EmTypeSoundOf(u, kStepSounds, 5, &c->position);
  c->dataBlock = c->ownDataBlock;
  // A partner with no hit points left is not freed and stays in the routine.
  if (g_SystemWork->game.partnerHp > 0 && EmCycled(s)) pl.PartnerClearExtRoutine();
}
