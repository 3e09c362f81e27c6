/*
 * Carries out the attack states of the unit, one frame per call of Em3fAttackState. On its first
 * frame, caught by Em3fEntry, a state starts a motion, then adds its sound cues and starts the
 * limb, in that order, because Em3fPlay empties the cue list. Later frames step the motion, set
 * the state bits that the damage intake and the body's bend read, and leave through Em3fSetState
 * when the motion has cycled. The dodge and counter prompts share one window: Em3fPromptSetup lays
 * it out, Em3fPromptOpen tests it each frame and promptTaken closes it.
 */
#include <algorithm>
#include <cmath>

#include "prog/em/em3f/em3f.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_hit_test.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/rank.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/view/cam_shake.h"

namespace {

constexpr float kPi = kMathPi, kDeg = kMathPi / 180.0f;
enum : int { kPromptCaption = 37, kCounterCaption = 41, kPromptBucket = 11, kPromptUser = 3 };
const char kVolleyMovie[] = "movie/r51d_ev.sfd";
// Em3fRayFire passes the first record for a ray that strikes the player directly, the second when
// only the test around the point ahead of the unit catches him.
constexpr EmAttackParam kRayHit{300.0f, 0, 800, 0, 0, 0}, kRayGraze{650.0f, 0, 800, 0, 0, 0};

EnemyBase* Player() { return EmTypePlayer(); }
bool InRoom() { return g_SystemWork->game.currentRoom == EM3F_ROOM; }
// Half the sum of the lost hit points in tenths and the rank: 0 for an unhurt unit at rank 0, 5 at
// half its hit points and rank 5, at most 10. It makes the prompts harder, by opening them later
// or by shortening the charge before a shot.
float HpTerm(const Em3f* u) { return ((1.0f - u->hpRatio) * 10.0f + static_cast<float>(Em3fRank())) / 2.0f; }

void Bit(Em3f* u, uint32_t bit, bool on) {
  if (on) u->bits |= bit;
}
// A ratio of exactly 0.75 still gives one shot; 0.6 gives 2, 0.3 gives 3 and 0.2 gives 4.
int RepeatsByRatio(const Em3f* u) { return u->hpRatio < 0.25f ? 4 : u->hpRatio < 0.5f ? 3 : u->hpRatio < 0.75f ? 2 : 1; }
void Shake(int frames, float amplitude) { CamShakeStart(0, 0, static_cast<uint16_t>(frames), amplitude, 2); }

// The corridor test of states 14 and 15: the enemy and the player each in a corridor zone of room
// 0x51d.
bool CorridorHolds(const Em3f* u) {
  const EnemyBase* p = Player();
  const auto in = [](const Vec4& v) {
    // Height is left out, so the two may stand on different levels, which is what states 14 and 15
    // are for. The limits must stay equal to those of CorridorA and CorridorB in em3f_body.cpp, or
    // the choice of these states and their prompts would disagree.
    return (v.x >= 1200 && v.x <= 4300 && v.z >= -12800 && v.z <= -11100) ||
           (v.x >= 0 && v.x <= 1100 && v.z >= -11100 && v.z <= -4500);
  };
  return InRoom() && p && in(u->position) && in(p->position);
}

// ---- States -----------------------------------------------------------------------------------------

void Rush(Em3f* u) {
  // Step 1 turns in place until motion 20 ends, step 2 runs at the move target, and step 3 brakes
  // and may go over into a grab.
  EnemyBase* player = Player();
  uint8_t& step = u->routine[2];
  if (Em3fEntry(u)) {
    Em3fPlay(u, 20);
    u->speed = 0.0f;
    Em3fEffect(u, 11);
  }
  if (step == 1) {
    EmTypeTurnTo(u, u->moveTarget, 18.0f * kDeg);
    if (!EmCycled(EmTypeStep(u))) return;
    Em3fPlay(u, 21, 0);
    Em3fCueAdd(u, 52, 0, 0, 1);
    Em3fCueAdd(u, 32, 0, 0);
    step = 2;
    return;
  }
  if (step == 2) {
    u->bits |= EM3F_VULNERABLE;
    EmTypeTurnTo(u, u->moveTarget, 18.0f * kDeg);
    // The speed climbs 0, 200, 400 while the way is clear and the player is within 60 degrees, and
    // otherwise falls by 50 a frame. A tenth of it is added to the position, so the run covers at
    // most 40 units a frame.
    if ((u->bits & EM3F_CLEAR_WAY) && u->headYawAbs <= 60.0f * kDeg) u->speed = std::min(400.0f, u->speed + 200.0f);
    else u->speed = std::max(0.0f, u->speed - 50.0f);
    u->position.x += std::sin(u->rotation.y) * u->speed * 0.1f;
    u->position.z += std::cos(u->rotation.y) * u->speed * 0.1f;
    EmTypeStep(u);
    const bool close = player && EmFlatDist2(u->position, player->position) < 2500.0f * 2500.0f &&
                       Em3fSameLevel(u->position.y, player->position.y, 4);
    // The counter has run since the state was entered, turn included, so a rush that gets nowhere
    // is ended at frame 150 at the latest once running.
    if (close || u->counter >= 150.0f) {
      Em3fPlay(u, 22, 2);
      Em3fEffect(u, 13);
      step = 3;
    } else {
      Em3fEffect(u, 12);
    }
    return;
  }
  u->speed = std::max(0.0f, u->speed - 50.0f);
  if ((u->bits & EM3F_CLEAR_WAY) && u->distanceClass <= 1) {
    // TakeDamage reads this flag during the grab, to keep the rush's stagger threshold of 100 for
    // a hit on any shape.
    u->fromRush = 1;
    // Flag 2 carries the vulnerable bit over into the grab. Flag 4 is added only inside a chain,
    // so that repeats goes on from 1 to 2; without it the count would fall back to 0 and
    // Em3fChainAttack could go on too long.
    Em3fSetState(u, EM3F_GRAB, u->repeats ? 6 : 2);
    return;
  }
  if (EmCycled(EmTypeStep(u))) Em3fSetState(u, EM3F_IDLE, 0);
}

// The three level changes share this. A negative effectAt, arm or effect means none. Until frame
// offUntil the collision is off and the reduced background mask is asked for, so that the motion
// can carry the body past the ledge.
void Climb(Em3f* u, uint32_t motion, std::initializer_list<std::pair<int, float>> cues, float effectAt, float offUntil,
           bool turn, int arm = -1, int effect = -1) {
  if (Em3fEntry(u)) {
    Em3fPlay(u, motion);
    for (const auto& [sound, frame] : cues) Em3fCueAdd(u, sound, frame, 0);
    if (arm >= 0) Em3fArm(u, 0, static_cast<uint32_t>(arm));
    if (effect >= 0) Em3fEffect(u, effect);
  }
  // The counter moves in whole frames from 0, so the half-frame margin matches exactly one frame.
  if (effectAt >= 0.0f && std::fabs(u->counter - effectAt) < 0.5f) {
    Em3fEffect(u, 15);
    EmTypeSound(u, 4, &u->position);
  }
  const bool off = u->counter < offUntil;
  EmTypeCollision(u, !off);
  // Move reads EM3F_IMMUNE at the start of the next frame, before it clears the per-frame bits. It
  // holds off both the reactions to a hit and the change to the death state until the climb is
  // past this point.
  if (off) u->bits |= EM3F_REDUCED_MASK | EM3F_IMMUNE;
  if (turn) Em3fTurnStep(u);
  if (EmCycled(EmTypeStep(u))) {
    // Turned on again here too, for a motion that cycles before offUntil; otherwise the unit would
    // go idle without collision.
    EmTypeCollision(u, true);
    Em3fSetState(u, EM3F_IDLE, 0);
  }
}
void ClimbOver(Em3f* u) { Climb(u, 15, {{54, 15}, {53, 18}}, 35, 45, false); }
void Drop(Em3f* u) { Climb(u, 19, {{54, 13}, {53, 14}}, 36, 40, true); }
void ClimbUp(Em3f* u) { Climb(u, 16, {{22, 14}, {23, 23}, {54, 35}, {53, 36}, {4, 61}}, -1, 64, true, 74, 14); }

void BeamSweep(Em3f* u) {
  if (Em3fEntry(u)) {
    // The aim value has to be fresh before Em3fPlayAimed, which picks the upper or lower pose by
    // its sign.
    Em3fAimValue(u);
    Em3fPlayAimed(u, 26, 67, 68, 1);
    Em3fArm(u, 0, 75);
    // The start of 19 moves later by HpTerm: 24 with a term of 5, 29 at the most.
    Em3fPromptSetup(u, 4, 19, 44, true);
    for (const auto& [s, f] : {std::pair{31, 18}, {21, 36}, {22, 37}, {23, 60}, {38, 70}}) Em3fCueAdd(u, s, f, 0);
  }
  Em3fAimValue(u);
  Em3fAimLayer(u);
  // Up to frame 40 the bend follows the player, up to 63 it is held where it is, and after that it
  // decays, so a player who moves late is not tracked.
  Bit(u, EM3F_BEND, u->counter < 40);
  Bit(u, EM3F_BEND_HOLD, u->counter < 63);
  Bit(u, EM3F_ARM_WINDOW, Em3fWithin(u, 25, 42));
  Bit(u, EM3F_VULNERABLE, Em3fWithin(u, 21, 43));
  if (Em3fPromptOpen(u)) Em3fOfferPrompt(u, Em3fPromptDodgeB);
  if (!EmCycled(EmTypeStep(u))) return;
  if (u->promptTaken) Em3fChainAttack(u);
  else Em3fEndAttack(u);
}

void Slam(Em3f* u) {
  EnemyBase* player = Player();
  if (Em3fEntry(u)) {
    Em3fAimValue(u);
    Em3fPlayAimed(u, 23, 24, 25, 1);
    Em3fArm(u, 0, 76);
    if (player) Em3fTimedTurn(u, player->position, 3.0f * kDeg, 55);
    for (const auto& [s, f] : {std::pair{20, 15}, {21, 68}, {22, 69}, {23, 99}, {38, 121}}) Em3fCueAdd(u, s, f, 0);
  }
  Em3fAimValue(u);
  Em3fAimLayer(u);
  // The target is renewed while the turn lasts: 55 frames of 3 degrees allow 165 degrees in all.
  // From frame 68 the bend no longer follows the player and is only held, until frame 115.
  if (u->counter < 68) {
    u->bits |= EM3F_BEND;
    if (player) u->turnTarget = player->position;
  }
  Bit(u, EM3F_BEND_HOLD, u->counter < 115);
  Bit(u, EM3F_VULNERABLE, Em3fWithin(u, 15, 64));
  Em3fTurnStep(u);
  if (EmCycled(EmTypeStep(u))) Em3fEndAttack(u);
}

// The dodge of the charging states 13 to 15: A for side 0; for side 1 D on the last repeats, else C.
void ChargePrompt(Em3f* u) {
  if (!Em3fPromptOpen(u)) return;
  if (u->promptSide == 0) Em3fOfferPrompt(u, Em3fPromptDodgeA);
  else Em3fOfferPrompt(u, u->repeatCount < 2 ? Em3fPromptDodgeD : Em3fPromptDodgeC);
}

// Steps 2 and 3, charge and shot, alternate until repeatCount is used up; step 1 raises the arm
// and step 4 lowers it. The counter runs through all of them, so the prompt windows end at 999 and
// the countdown does the timing.
void ArmBeam(Em3f* u) {
  uint8_t& step = u->routine[2];
  if (Em3fEntry(u)) {
    Em3fPlay(u, 42);
    Em3fEffect(u, 22);
    u->beamArm = 0;
    for (const auto& [s, f] : {std::pair{19, 8}, {22, 29}, {21, 30}, {47, 35}}) Em3fCueAdd(u, s, f, 0);
  }
  if (step >= 1 && step <= 3 && u->counter >= 35) Shake(20, 15.0f);
  const uint16_t status = EmTypeStep(u);
  if (EmCycled(status)) u->ended = 1;
  if (step == 1) {
    // Both conditions are needed, and the end of the motion may come before frame 35; ended keeps
    // that event until Em3fPlay clears it.
    if (u->counter < 35 || !u->ended) return;
    Em3fPlay(u, 43, 0);
    Em3fPromptSetup(u, 1, 0, 999, false);
    u->countdown = Em3fWindowEnd(u, 25);
    u->repeatCount = RepeatsByRatio(u);
    step = 2;
    return;
  }
  if (step == 2) {  // charging
    Em3fEffect(u, 23);
    ChargePrompt(u);
    // A taken prompt ends the charge at once, so the beam goes off while the player is dodging.
    // Otherwise the charge lasts 25 frames less HpTerm, for example 20 with a term of 5.
    u->countdown = u->promptTaken ? 0.0f : u->countdown - 1.0f;
    if (u->countdown > 0.0f) return;
    u->beamArm = 1;
    Em3fArm(u, 0, 89);
    u->countdown = u->repeatCount < 2 ? 28.0f : 36.0f;
    step = 3;
    return;
  }
  if (step == 3) {  // firing
    Em3fEffect(u, 23);
    if (--u->countdown > 0.0f) return;
    const int was = u->repeatCount--;
    // The old count is tested, so 3 gives three shots: it reads 3, 2, then 1 and stops. A seized
    // limb, or a player with a clear way in the nearest distance class, breaks the series off
    // early.
    if (was <= 1 || u->limbBytes.seized || ((u->bits & EM3F_CLEAR_WAY) && u->distanceClass == 0)) {
      u->beamArm = 0;
      Em3fEffect(u, 24);
      Em3fPlay(u, 44, 0);
      Em3fArm(u, 0, 90);
      Em3fCueAdd(u, 23, 10, 0);
      Em3fCueAdd(u, 38, 22, 0);
      step = 4;
      return;
    }
    // Mode 2 swaps the prompt side, so shots in a row alternate their dodge, while the side of the
    // first one is drawn.
    Em3fPromptSetup(u, 2, 0, 999, false);
    u->countdown = Em3fWindowEnd(u, 25);
    step = 2;
    return;
  }
  if (EmCycled(status)) Em3fSetState(u, EM3F_IDLE, 0);
}

// One pass is one strike. For the next one the state enters itself again, which sets the step back
// to 0 and makes previous equal to state; the entry code tells a repeat from a first pass by that.
void Corridor(Em3f* u) {
  const bool down = u->state == EM3F_CORRIDOR_DOWN;
  uint8_t& step = u->routine[2];
  EnemyBase* player = Player();
  if (Em3fEntry(u)) {
    Em3fPlay(u, 13);
    if (u->previous == u->state) {
      Em3fPromptSetup(u, 2, 0, down ? 15 : 10, false);
    } else {
      Em3fPromptSetup(u, 1, 0, down ? 15 : 10, false);
      u->repeatCount = RepeatsByRatio(u);
    }
    u->countdown = Em3fWindowEnd(u, 15);
  }
  const uint16_t status = EmTypeStep(u);
  if (step == 1) {
    // Held at 0 so that the prompt window cannot run out during the charge; only the countdown
    // ends this step.
    u->counter = 0.0f;
    // Until the strike the unit stays exactly above or below the player, as long as both are in
    // the corridor.
    if (player && CorridorHolds(u)) u->position.x = player->position.x, u->position.z = player->position.z;
    ChargePrompt(u);
    u->countdown = u->promptTaken ? 0.0f : u->countdown - 1.0f;
    if (u->countdown > 0.0f) return;
    --u->repeatCount;
    Em3fPlay(u, down ? 41 : 40);
    Em3fArm(u, 0, down ? 85 : 84);
    Em3fEffect(u, down ? 21 : 20);
    for (const auto& [s, f] : {std::pair{21, 7}, {22, 8}, {38, 22}, {23, 35}}) Em3fCueAdd(u, s, f, 0);
    step = 2;
    return;
  }
  if (EmTypeFrame(u) >= (down ? 46.0f : 39.0f) && u->repeatCount > 0) {
    if (!u->limbBytes.seized && CorridorHolds(u)) {
      // The force flag is needed because the state is already current, the keep flag because
      // repeatCount would otherwise be cleared. With a count of 2, the first strike leaves 1 and
      // comes back here, and the second leaves 0 and plays to its end.
      Em3fSetState(u, u->state, EM3F_SET_FORCE | EM3F_SET_KEEP);
      return;
    }
    u->repeatCount = 0;
  }
  if (EmCycled(status)) Em3fSetState(u, EM3F_IDLE, 0);
}

void Volley(Em3f* u) {
  EnemyBase* player = Player();
  uint8_t& step = u->routine[2];
  if (Em3fEntry(u)) {
    // The room's movie of the volley, once a unit (the state goes on while it plays).
    if (!u->moviePlayed) SceSoundPortGet().MovieStart(kVolleyMovie, MOVIE_PLAIN);
    u->moviePlayed = 1;
    Em3fAimValue(u);
    Em3fPlayAimed(u, 30, 33, 36, 1);
    // Clearing rayCounter makes the player fill it up to 40 again before the next volley. rayHit
    // lets one ray of a volley hurt him.
    u->volley = 20, u->rayCounter = 0, u->rayHit = 0;
    Em3fCueAdd(u, 24, 10, 0);
    Em3fCueAdd(u, 20, 15, 0);
    Em3fEffect(u, 40);
  }
  Em3fAimValue(u);
  Em3fAimLayer(u);
  Bit(u, EM3F_VULNERABLE, Em3fWithin(u, 30, 79));
  // Renewed each frame with far more frames than needed, so the turn cannot lapse while the rays
  // are fired.
  if (step < 3 && player) Em3fTimedTurn(u, player->position, 0.0448799f, 999);
  Em3fTurnStep(u);
  const uint16_t status = EmTypeStep(u);
  if (step == 1) {
    if (!EmCycled(status)) return;
    step = 2;
    u->routine[3] = 0;
  }
  if (step == 2) {
    if (u->routine[3] == 0) {
      Em3fPlayAimed(u, 31, 34, 37, 0, 1);
      Em3fCueAdd(u, 55, 0, 1);
      Em3fCueAdd(u, 42, 0, 1);
      u->rayDelay = 2.0f;
      Em3fEffect(u, 42);
      u->routine[3] = 1;
    }
    Em3fEffect(u, 41);
    // The delay of 2 falls to 1 on the frame the loop starts and to 0 on the next, which fires.
    // The first test then keeps it from firing again in that pass.
    if (u->rayDelay > 0.0f && --u->rayDelay <= 0.0f) Em3fRayFire(u);
    if (!EmCycled(status)) return;
    u->routine[3] = 0;
    if (--u->volley > 0) return;
    Em3fPlayAimed(u, 32, 35, 38, 0, 1);
    Em3fEffect(u, 43);
    step = 3;
    return;
  }
  if (EmCycled(status)) Em3fSetState(u, EM3F_IDLE, 0);
}

void Strike(Em3f* u, uint32_t motion, uint32_t arm, int effect, std::initializer_list<std::pair<int, float>> cues,
            bool turn) {
  u->bits |= EM3F_TWIST;
  EnemyBase* player = Player();
  if (Em3fEntry(u)) {
    Em3fPlay(u, motion);
    Em3fArm(u, 0, arm);
    if (effect >= 0) Em3fEffect(u, effect);
    for (const auto& [s, f] : cues) Em3fCueAdd(u, s, f, 0);
    if (turn && player) Em3fTimedTurn(u, player->position, 3.0f * kDeg, 20);
  }
  Em3fTurnStep(u);
  if (EmCycled(EmTypeStep(u))) Em3fEndAttack(u);
}
void TurnStrike(Em3f* u) { Strike(u, 39, 88, 19, {{21, 18}, {22, 19}, {38, 40}}, false); }
void Hook(Em3f* u) { Strike(u, 70, 91, -1, {{19, 0}, {31, 1}, {22, 17}, {21, 18}}, true); }

void Recoil(Em3f* u) {
  if (Em3fEntry(u)) {
    Em3fPlay(u, 58);
    Em3fArm(u, 0, 87);
    for (const auto& [s, f] : {std::pair{8, 0}, {23, 1}, {38, 40}}) Em3fCueAdd(u, s, f, 0);
  }
  if (EmCycled(EmTypeStep(u))) Em3fSetState(u, EM3F_IDLE, 0);
}

// Step 1 goes down, step 2 kneels through motion 55 and step 3 gets up. During the kneel the aim
// part moves to 35, the shape whose hits TakeDamage answers with extra damage and EM3F_WEAK_HIT.
void Stagger(Em3f* u) {
  uint8_t& step = u->routine[2];
  if (Em3fEntry(u)) {
    Em3fPlay(u, 54);
    Em3fCueAdd(u, 11, 0, 0);
    Em3fCueAdd(u, 39, 1, 0);
    GameRankEvent(9);
    if (u->previous == EM3F_BEAM_SWEEP || u->previous == EM3F_REACH) {
      Em3fArm(u, 0, 86);
      Em3fCueAdd(u, 38, 10, 0);
    }
  }
  u->aimOffset = Vec4{};
  const uint16_t status = EmTypeStep(u);
  const bool kneeling = step == 2;
  u->exposed = kneeling ? 1 : 0;
  if (kneeling) {
    u->bits |= EM3F_COUNTER_WINDOW | EM3F_EXPOSED;
    u->aimPart = 35;
    if (++u->trailParity & 1) Em3fEffect(u, 10);
    if (Em3fPromptOpen(u))
      ActionPromptAdd(g_ActionPrompts, kCounterCaption, kPromptBucket, Em3fPromptCounter, u, 0, 14, PROMPT_CALL, 3);
  } else {
    u->aimPart = 5;
  }
  if (step == 1) {
    if (!EmCycled(status)) return;
    Em3fPlay(u, 55, 0);
    u->repeatCount = Em3fKneelCount(Em3fRank());
    Em3fPromptSetup(u, 3, 0, 9999, false);
    Em3fCueAdd(u, 12, 0, 1);
    step = 2;
    return;
  }
  if (step == 2) {
    if (!EmCycled(status)) return;
    // The old count is compared, so a count of 3 plays the kneeling motion three times, and 1 or
    // less plays it once.
    if (u->repeatCount-- > 1) return;
    Em3fPlay(u, 56, 0);
    step = 3;
    return;
  }
  if (EmCycled(status)) Em3fSetState(u, EM3F_IDLE, 0);
}

void Countered(Em3f* u) {
  if (Em3fEntry(u)) {
    Em3fPlay(u, 66, 0);
    Em3fEffect(u, 35);
    for (const auto& [s, f] : {std::pair{37, 19}, {18, 20}, {16, 40}}) Em3fCueAdd(u, s, f, 0);
  }
  if (u->counter < 39 && (++u->trailParity & 1)) Em3fEffect(u, 10);
  // Dealt directly and on one frame only, without the distance scaling of TakeDamage. If it uses
  // up the hit points, Move changes to the death state on the next frame.
  if (std::fabs(u->counter - 39.0f) < 0.5f) EmApplyDamageEx(u, 500, 0, 0);
  if (EmCycled(EmTypeStep(u))) Em3fSetState(u, EM3F_IDLE, 0);
}

}  // namespace

// Mode 1 draws the side, 2 swaps it, 4 and 5 make side 1 likelier as the hit points fall, and the
// rest give side 0.
void Em3fPromptSetup(Em3f* u, int mode, float start, float end, bool shorten) {
  switch (mode) {
    case 1: u->promptSide = static_cast<uint8_t>(MathRand() & 1); break;
    case 2: u->promptSide ^= 1; break;
    case 4:
      // Below 0.3 a failed first draw still gets the second one: with even draws from 0 to 1 that
      // is 0.5 + 0.5 * 0.25 = 0.625. From 0.3 to 0.7 only the second counts, 0.25.
      u->promptSide = (u->hpRatio < 0.3f && MathRandF() >= 0.5f) || (u->hpRatio < 0.7f && MathRandF() >= 0.75f) ? 1 : 0;
      break;
    case 5: u->promptSide = u->hpRatio < 0.3f && MathRandF() >= 0.75f ? 1 : 0; break;
    default: u->promptSide = 0; break;
  }
  // The start is moved later, but at least 12 frames stay open.
  if (shorten) start = std::min(start + HpTerm(u), end - 12.0f);
  u->windowStart = start, u->windowEnd = end;
  u->promptTaken = 0;
}

float Em3fWindowEnd(const Em3f* u, float a) { return std::max(12.0f, a - HpTerm(u)); }

bool Em3fPromptOpen(Em3f* u) {
  // Em3fPlayerIdle is false without a player, so the lines below may use the pointer unchecked.
  if (u->promptTaken || u->counter < u->windowStart || u->counter > u->windowEnd || !Em3fPlayerIdle() || u->hp <= 0)
    return false;
  const EnemyBase* p = Player();
  const bool level0 = Em3fSameLevel(u->position.y, p->position.y, 0);
  switch (u->state) {
    case EM3F_BEAM_SWEEP: return u->headYawAbs < 90.0f * kDeg && u->distance < 6700.0f && std::fabs(u->aim) < 200.0f;
    case EM3F_ARM_BEAM: return true;
    case EM3F_CORRIDOR_UP: case EM3F_CORRIDOR_DOWN: return CorridorHolds(u);
    case EM3F_CATCH: return (u->bits & EM3F_CLEAR_WAY) && u->distanceClass <= 4;
    case EM3F_GRAB:
      return u->headYawAbs < 90.0f * kDeg && Em3fSameLevel(u->position.y, p->position.y, 4) && u->distance < 2700.0f;
    case EM3F_REACH:
      return u->headYawAbs < 90.0f * kDeg && Em3fSameLevel(u->position.y, p->position.y, 2) && u->distance < 4000.0f;
    case EM3F_STAGGER:
      // Level type 0 accepts only two heights on the same outer floor, within 100 units of each
      // other, so a kneeling unit cannot be countered from a ledge or a stair.
      return (u->bits & EM3F_COUNTER_WINDOW) && (u->bits & EM3F_CLEAR_WAY) && level0 && u->distance < 3500.0f &&
             u->headYawAbs < 65.0f * kDeg;
    default: return false;
  }
}

void Em3fOfferPrompt(Em3f* u, void (*callback)(void*, int32_t)) {
  ActionPromptAdd(g_ActionPrompts, kPromptCaption, kPromptBucket, callback, u, 0, 3 + u->promptSide, PROMPT_CALL,
                  kPromptUser);
}

// Negative while the player is higher, since the angle is negated. The limit angle maps to 256: 30
// degrees up gives -128 at the limit of 60, and state 11 reaches that at 25 degrees. The clamp to
// 255 keeps the layer weight just below 1. A volley aims from joint 10 at a point 600 above the
// player's position.
float Em3fAimValue(Em3f* u) {
  const EnemyBase* p = Player();
  if (!p) return u->aim = 0.0f;
  const bool volley = u->state == EM3F_VOLLEY;
  const Vec4 from = volley ? EmTypeJoint(u, 10) : u->position;
  const Vec4 to = volley ? EmRaised(p->position, 600.0f) : p->position;
  const float limit = (u->state == EM3F_BEAM_SWEEP ? 50.0f : 60.0f) * kDeg;
  const float flat = std::sqrt(EmFlatDist2(from, to));
  const float value = -std::atan2(to.y - from.y, flat) / limit * 256.0f;
  return u->aim = std::clamp(value, -255.0f, 255.0f);
}

void Em3fRayFire(Em3f* u) {
  if (!Em3fPlayerIdle()) return;
  const Vec4 start = EmTypeJointPoint(u, 10, -68.0f, -6.0f, 10.0f);
  // The random sideways parts are scaled by 1000 against a length of 50000, so the rays spread by
  // a small angle about the joint's axis.
  const Vec4 end = EmTypeJointPoint(u, 10, 1000.0f * MathRandSF(), -50000.0f, 1000.0f * MathRandSF());
  // After the first hit of a volley the player is no longer tested, and later rays go straight to
  // the wall check.
  if (!u->rayHit) {
    Vec4 point, normal;
    uint32_t wall = 0;
    HitShape* shape = PlHitTestShot(&start, &end, &point, &normal, &wall);
    const EmAttackParam* record = &kRayHit;
    if (!shape) {
      // When the line itself misses, a second test around a point 1200 above and 400 ahead of the
      // unit catches a player standing close, under or beside the ray.
      const Vec4 graze = EmFramePoint(u, 0.0f, 1200.0f, 400.0f);
      if (EmAttackTestPlayer(&kRayGraze, &graze, &start)) record = &kRayGraze, point = graze;
      else record = nullptr;
    }
    if (record) {
      u->rayHit = 1;
      EmTypeVibrate(7);
      Shake(5, 20.0f);
      PlSpawnHitEffect(0, EM_EFFECT_DEFAULT_BANK, EM_EFFECT_DEFAULT_NUMBER);
      PlTakeAttack(u, record, &start, &end);
      Em3fEffect(u, 44);
      EmTypeSound(u, 43, &point);
      return;
    }
  }
  Vec4 impact;
  if (HitCheckLine(&HitSysSat, &start, &end, &impact, nullptr, 0, 0x400000)) {
    const Vec4 direction{impact.x - start.x, impact.y - start.y, impact.z - start.z, 0.0f};
    EmEffectPortGet().EffSpawnRay(&start, &direction);
    EmTypeSound(u, 44, &impact);
  }
}

// The step test lets the state start first. Em3fSetState clears hitReaction, so a reaction seen
// here came after the state was entered.
void Em3fArmShotCheck(Em3f* u) {
  if (u->routine[2] != 0 && u->hp > 0 && u->limbBytes.hitReaction) Em3fSetState(u, EM3F_RECOIL, 0);
}

// RunState has just set u->state from the routine bytes. A state without a case does nothing here.
void Em3fAttackState(Em3f* u) {
  switch (u->state) {
    case EM3F_RUSH: return Rush(u);
    case EM3F_CLIMB_OVER: return ClimbOver(u);
    case EM3F_DROP: return Drop(u);
    case EM3F_CLIMB_UP: return ClimbUp(u);
    case EM3F_BEAM_SWEEP: return BeamSweep(u);
    case EM3F_SLAM: return Slam(u);
    case EM3F_ARM_BEAM: return ArmBeam(u);
    case EM3F_CORRIDOR_UP: case EM3F_CORRIDOR_DOWN: return Corridor(u);
    case EM3F_VOLLEY: return Volley(u);
    case EM3F_TURN_STRIKE: return TurnStrike(u);
    case EM3F_HOOK: return Hook(u);
    case EM3F_RECOIL: return Recoil(u);
    case EM3F_STAGGER: return Stagger(u);
    case EM3F_COUNTERED: return Countered(u);
    default: return;
  }
}
