/*
 * Plays one unit's hit reactions and deaths, a frame per call. The first call of a state takes the
 * EmEnterStep branch, which starts a motion and sets its timers; later calls step that motion and
 * pass on to another state when it ends, or earlier on a timer, event or aim test. The knock-downs
 * share one fall, whose phase sits in routine[2] so that the next frame knows whether the unit is
 * in the air or landed. Hit points left at the end of a knock-down decide between EM2C_PAUSE and
 * the collapse, and the other die states lead on to Em2cDead.
 */
#include "prog/em/em2c_react.h"

#include <cmath>

#include "prog/em/em2c_attack.h"
#include "prog/em/em2c_ground.h"
#include "prog/em/em2c_surface.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

namespace {

constexpr float kPi = kMathPi;
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION, kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
constexpr uint16_t kMirrored1 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED;
enum : uint8_t { kEventWindow = 0x1, kEventChoice = 0x4 };
// The falls' phases in the step byte.
enum : uint8_t { kFalling = 1, kFallingOn = 2, kLanding = 3 };

// With kPi as the limit the step is not cut short, so this is the whole signed turn from the
// unit's yaw to the hit. HitFront takes less than a quarter turn to either side as a hit from the
// front.
float HitYawStep(const Em2c* u) { return MathYawStepTo(&u->position, &u->hitRecord.position, u->rotation.y, kPi); }
bool HitFront(const Em2c* u) { return std::fabs(HitYawStep(u)) < kPi / 2.0f; }

void KillAura(Em2c* u) { Em2cKillGroup(u, u->auraGroup); }
void KillBody(Em2c* u) { Em2cKillGroup(u, u->bodyGroup); }

// The kill counted in the room's totals, once a unit: a fall off a surface dead ends in the collapse,
// which counts no second time.
void CountKill(Em2c* u) {
  if (u->killCounted) return;
  u->killCounted = 1;
  EmCountKill();
}

void Hurt(Em2c* u) {
  Em2cStopBreath(u);
  Em2cSound(u, 15);
}

// The start of being thrown off a surface: out along its normal, the body turned over.
void OffTheSurface(Em2c* u) {
  // The position must move before Em2cTurnBody, which copies it into the matrix. On a ceiling with
  // normal (0, -1, 0) the unit starts 700 lower and falls with velocity (0, -100, 0).
  const Vec4& n = u->surfaceNormal;
  u->fallVelocity = Vec4{n.x * 100.0f, n.y * 100.0f, n.z * 100.0f, 0.0f};
  u->position = Vec4{u->position.x + n.x * 700.0f, u->position.y + n.y * 700.0f, u->position.z + n.z * 700.0f, 1.0f};
  Em2cTurnBody(u, 'x', kPi);
  Em2cPlay(u, 103, EM_NO_KEYS, 0, kPlay5);
}

// One frame of a reaction's fall (no-hit timer 2 and the righting where the reaction takes them); at the
// floor the landing: the heading, motion 104 and the sound. True once landed.
bool Fall(Em2c* u, bool noHit, bool rightUp, void (*sound)(Em2c*)) {
  u->typeFlags |= EM2C_AIRBORNE;
  EmFlagSet(u, 3);
  if (noHit) EmHitSetTimer(&u->hitRecord, 0, 2);
  const uint16_t s = EmTypeStep(u);
  if (!Em2cFallStep(u)) {
    if (rightUp) Em2cRightUp(u);
    // The opening motion 102 hands over to the looping 103 once. The phase and slot tests keep a
    // later cycle of 103 from restarting it.
    if (EmCycled(s) && u->routine[2] == kFalling && u->ownSlot == 102) {
      Em2cPlay(u, 103, EM_NO_KEYS, 0, kPlay5);
      u->routine[2] = kFallingOn;
    }
    return false;
  }
  // The heading is read before pitch and roll are cleared; from here on the yaw alone describes
  // the body, standing on a level floor.
  u->rotation.y = Em2cForwardHeading(u);
  u->rotation.x = u->rotation.z = 0.0f;
  u->surfaceNormal = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
  Em2cPlay(u, 104, 105, 5, kPlay1);
  sound(u);
  u->routine[2] = kLanding;
  return true;
}

// The end of the knock-downs: the pause when it lives, else the collapse. The landing keeps state bit 3
// as the fall did, every frame of the reaction.
void KnockEnd(Em2c* u) {
  EmFlagSet(u, 3);
  if (!EmCycled(EmTypeStep(u))) return;
  if (u->hp > 0) return Em2cTo(u, EM2C_PAUSE);
  EmSetRoutine(u, EM_ROUTINE_DYING, EM2C_COLLAPSE);
}

// The reaction's fall with its landing and end.
void FallReaction(Em2c* u, bool noHit, bool rightUp, void (*sound)(Em2c*)) {
  if (u->routine[2] == kLanding) return KnockEnd(u);
  // The sound is picked from the phase as it stood before Fall runs: a fall long enough to reach
  // motion 103 ends in the thud, a shorter one in the caller's sound. KnockEnd takes over on the
  // call after the landing.
  Fall(u, noHit, rightUp, u->routine[2] == kFallingOn ? Em2cThudSound : sound);
}

void CounterPrompt(Em2c* u) {
  const EnemyBase* p = EmTypePlayer();
  // Distances are kept squared: 2250000 is 1500 squared. The player must also face the unit to
  // within kPi / 4.
  if (!p || u->playerDist2 >= 2250000.0f || u->promptTaken || !UnitIsFacing(p, u, kPi / 4.0f)) return;
  Em2cOffer(u, EM2C_PROMPT_COUNTER, Em2cOnCounterPrompt, 1, 1);
}

// The flinches' end: the ceiling leap on a draw of 0 in 3, else the end choice.
void FlinchEnd(Em2c* u) {
  u->damageAccum = 0;
  // A successful Em2cCeilingJumpCheck has already changed the state, so the end choice must not
  // run after it. The other two draws skip the check.
  if (EmTypeRand() % 3 == 0 && Em2cCeilingJumpCheck(u)) return;
  Em2cEndChoice(u, true);
}

}  // namespace

// ---- Damage ---------------------------------------------------------------------------------------------

void Em2cFlinch(Em2c* u) {
  u->typeFlags |= EM2C_BUSY;
  if (EmEnterStep(u)) {
    if (HitFront(u)) {
      const uint32_t r = EmTypeRand() % 3;
      // Draws 0, 1 and 2 give the motion pairs 28/29, 30/31 and 32/33.
      Em2cPlay(u, 28 + 2 * r, 29 + 2 * r, 5, kPlay1);
    } else {
      Em2cPlay(u, 34, 35, 5, kPlay1);
    }
    Hurt(u);
    KillAura(u);
    u->stateTimer = 30;
  }
  const uint16_t s = EmTypeStep(u);
  if (EmCycled(s) || ((EmTypeEvents(u) & kEventChoice) && Em2cCoin())) return FlinchEnd(u);
  // Once the timer has run, being aimed at cuts the flinch short. The ceiling check comes first
  // and moves the unit itself when it can, so the side step is the fallback under an unsuitable
  // ceiling.
  if (EmTimerRun(u->stateTimer) && Em2cAimedAt(u) && !Em2cCeilingJumpCheck(u)) Em2cTo(u, EM2C_SIDE_STEP);
}

void Em2cStagger(Em2c* u) {
  u->typeFlags |= EM2C_NO_REACTION;
  if (EmEnterStep(u)) {
    if (u->typeFlags & EM2C_ON_BACK) Em2cPlay(u, 145, EM_NO_KEYS, 5, kPlay1);
    else Em2cPlay(u, 106, 107, 5, kPlay1);
    Hurt(u);
    KillAura(u);
  }
  if (EmCycled(EmTypeStep(u))) Em2cTo(u, EM2C_RECOVER);
}

void Em2cKnockedDown(Em2c* u) {
  if (EmEnterStep(u)) {
    u->rotation.y = MathYawTo(&u->position, &u->hitRecord.position);
    const Vec4 below = Em2cFramePoint(u, 0.0f, -1028.32f, 0.0f);
    u->position = below;
    // The matrix has to be rebuilt after the new yaw, because the throw below is turned through
    // it: the unit now faces the hit, so local (0, 0, -100) carries it away from there. The zero w
    // keeps the translation out of the velocity.
    u->CalcMatrix();
    const Vec4 back{0.0f, 0.0f, -100.0f, 0.0f};
    MtxApplyVector(&u->world, &back, &u->fallVelocity);
    u->fallVelocity.w = 0.0f;
    Em2cPlay(u, 102, EM_NO_KEYS, 0, kPlay5);
    Hurt(u);
    u->typeFlags |= EM2C_ON_BACK;
    KillAura(u);
  }
  FallReaction(u, true, true, Em2cLandSound);
}

void Em2cThrownOff(Em2c* u) {
  if (EmEnterStep(u)) {
    OffTheSurface(u);
    Hurt(u);
    u->typeFlags |= EM2C_ON_BACK;
    KillAura(u);
    // OffTheSurface has already started motion 103, so the phase skips the opening 102.
    u->routine[2] = kFallingOn;
  }
  FallReaction(u, true, true, Em2cThudSound);
}

void Em2cLightFlinch(Em2c* u) {
  if (EmEnterStep(u)) {
    Em2cPlay(u, 16, 17, 5, kPlay1);
    u->stateTimer = 30;
    KillAura(u);
  }
  const uint16_t s = EmTypeStep(u);
  if (EmCycled(s)) {
    u->damageAccum = 0;
    if (Em2cAimedAt(u)) {
      if (!Em2cCeilingJumpCheck(u)) Em2cTo(u, EM2C_SIDE_STEP);
      return;
    }
    return FlinchEnd(u);
  }
  // The timer runs before the event branch can return, so frames with an event still count towards
  // it.
  const bool timed = EmTimerRun(u->stateTimer);
  if ((EmTypeEvents(u) & kEventChoice) && Em2cInSight(u)) {
    if (!Em2cChoiceB(u, true, false)) Em2cRunOnCoin(u);
    return;
  }
  if (timed && Em2cAimedAt(u)) Em2cTo(u, EM2C_SIDE_STEP);
}

void Em2cFormBegins(Em2c* u) {
  u->typeFlags &= ~EM2C_REACTING;
  if (EmEnterStep(u)) {
    Em2cPlay(u, 45, 46, 5, kPlay1);
    Em2cStopBreath(u);
    Em2cSound(u, 51);
    Em2cSound(u, 52);
    KillAura(u);
    // Cleared before CounterPrompt below, which offers nothing while promptTaken is set.
    u->promptTaken = 0;
  }
  CounterPrompt(u);
  if (EmCycled(EmTypeStep(u))) Em2cTo(u, EM2C_FORM_WALK);
}

void Em2cFormDrop(Em2c* u) {
  if (EmEnterStep(u)) {
    const Vec4& n = u->surfaceNormal;
    u->fallVelocity = Vec4{n.x * 100.0f, n.y * 100.0f, n.z * 100.0f, 0.0f};
    if (const EnemyBase* p = EmTypePlayer()) {
      // The fall starts 6000 above the player with the yaw opposite to his. With no player the
      // unit drops from where it is.
      u->position = Vec4{p->position.x, p->position.y + 6000.0f, p->position.z, 1.0f};
      u->rotation.y = MathWrapAngle(p->rotation.y + kPi);
    }
    u->CalcMatrix();
    Em2cPlay(u, 103, EM_NO_KEYS, 0, kPlay5);
    // Undoes the fade of Em2cLeapVanish, which took factors[1] to 0, cleared the drawn bit and
    // killed the body effects that are started again below.
    u->flags |= EM_OBJ_DRAWN;
    u->factors[1] = 1.0f;
    Em2cEffect(u, 1, u->bodyGroup);
    Em2cEffect(u, 6, u->bodyGroup);
    Em2cStopBreath(u);
    Em2cSound(u, 51);
    Em2cSound(u, 52);
    u->typeFlags |= EM2C_ON_BACK;
    KillAura(u);
    u->routine[2] = kFallingOn;
  }
  if (u->routine[2] == kLanding) return KnockEnd(u);
  // Fall returns true on the landing frame alone, so collision is switched on once, at the floor.
  if (Fall(u, false, false, Em2cThudSound)) EmTypeCollision(u, true);
}

void Em2cFormFlinch(Em2c* u) {
  u->typeFlags |= EM2C_BUSY;
  if (EmEnterStep(u)) {
    const bool front = HitFront(u);
    Em2cPlay(u, front ? 57 : 59, front ? 58 : 60, 5, Em2cMirrored(u) ? kPlay1 : kMirrored1);
    Hurt(u);
    u->stateTimer = 30;
  }
  const uint16_t s = EmTypeStep(u);
  if (EmCycled(s)) {
    u->damageAccum = 0;
    if (u->secondFormTimer == 0) return Em2cTo(u, EM2C_FORM_ENDS);
    return Em2cTo(u, Em2cHangingBack(u) ? EM2C_TURN_ABOUT : EM2C_FORM_WALK);
  }
  if (!EmTimerRun(u->stateTimer)) return;
  if (u->secondFormTimer == 0) {
    u->damageAccum = 0;
    return Em2cTo(u, EM2C_FORM_ENDS);
  }
  // With time left in the second form, the rest of the flinch after the timer gives up the
  // reacting bit and opens the counter prompt.
  u->typeFlags &= ~EM2C_REACTING;
  CounterPrompt(u);
}

void Em2cKickedDown(Em2c* u) {
  u->typeFlags |= EM2C_ON_BACK;
  if (EmEnterStep(u)) {
    const bool front = HitFront(u);
    // Turns the body to face the hit exactly, or to put its back to it. At yaw 0 with the hit at
    // 150 degrees, 150 + 180 wraps to -30, which leaves the hit straight behind.
    u->rotation.y = MathWrapAngle(u->rotation.y + HitYawStep(u) + (front ? 0.0f : kPi));
    Em2cPlay(u, front ? 61 : 63, front ? 62 : 64, 5, kPlay1);
    EmTypeEffect(u, EM2C_BANK, front ? 40 : 41);
    // A killing kick skips the hurt sound; the collapse follows when the motion ends, and
    // EM2C_ON_BACK makes it use motion 146.
    if (u->hp > 0) Hurt(u);
  }
  if (!EmCycled(EmTypeStep(u))) return;
  if (u->hp < 1) return EmSetRoutine(u, EM_ROUTINE_DYING, EM2C_COLLAPSE);
  Em2cTo(u, EM2C_PAUSE);
}

// ---- Death -----------------------------------------------------------------------------------------------

void Em2cDead(Em2c* u) {
  // Everything below runs on the entry frame alone, which is what keeps the kill record and the
  // drop to one each.
  if (!EmEnterStep(u)) return;
  EmTypeCollision(u, false);
  EmTypeRecordKill(u);
  EmFlagClear(u, 5);
  EmFlagSet(u, 8);
  EmDropItem(u);
  KillBody(u);
  if (u->flags & EM_OBJ_DRAWN) Em2cEffectUntagged(u, 49);
  u->stateTimer = 30;
  u->stateTimer2 = 150;
}

void Em2cDeath(Em2c* u) {
  if (EmEnterStep(u)) {
    Em2cPlay(u, 143, 144, 5, kPlay1);
    CountKill(u);
    KillBody(u);
    EmTypeEffect(u, EM2C_BANK, 51);
  }
  if (EmCycled(EmTypeStep(u))) EmSetRoutine(u, EM_ROUTINE_DYING, EM2C_DEAD);
}

void Em2cBurst(Em2c* u) {
  if (EmEnterStep(u)) {
    CountKill(u);
    u->stateTimer = 11;
    u->stateTimer2 = 8;
  }
  EmTypeStep(u);
  // The entry call counts too, so the burst comes on the eighth call. The test for more than 0
  // stops it from firing again while stateTimer runs on.
  if (u->stateTimer2 > 0 && --u->stateTimer2 == 0) {
    KillBody(u);
    Em2cEffectUntagged(u, 10);
    const Vec4 facing{0.0f, MathYawTo(&u->position, &g_SystemWork->camera.eye), 0.0f, 0.0f};
    EmEffectSpawn(nullptr, -1, &u->position, &facing, EM2C_BANK, 50, 0, 0, u);
    Em2cSound(u, 65);
  }
  if (!EmTimerRun(u->stateTimer)) return;
  // Hidden before the change of state, so Em2cDead sees the drawn bit clear and leaves out its
  // effect 49.
  u->flags &= ~EM_OBJ_DRAWN;
  EmSetRoutine(u, EM_ROUTINE_DYING, EM2C_DEAD);
}

void Em2cCollapse(Em2c* u) {
  if (EmEnterStep(u)) {
    if (u->typeFlags & EM2C_ON_BACK) Em2cPlay(u, 146, EM_NO_KEYS, 5, kPlay1);
    else Em2cPlay(u, 108, 109, 5, kPlay1);
    CountKill(u);
    KillBody(u);
  }
  if (EmCycled(EmTypeStep(u))) EmSetRoutine(u, EM_ROUTINE_DYING, EM2C_DEAD);
}

void Em2cFallsDead(Em2c* u) {
  if (EmEnterStep(u)) {
    OffTheSurface(u);
    u->typeFlags |= EM2C_ON_BACK;
    KillBody(u);
    CountKill(u);
    u->routine[2] = kFallingOn;
  }
  if (u->routine[2] == kLanding) {
    EmFlagSet(u, 3);
    // No look at hit points here, unlike KnockEnd: the unit is already dead and counted, and the
    // collapse is the one way on.
    if (EmCycled(EmTypeStep(u))) EmSetRoutine(u, EM_ROUTINE_DYING, EM2C_COLLAPSE);
    return;
  }
  Fall(u, false, true, Em2cLandSound);
}
