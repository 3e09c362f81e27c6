/*
 * Runs the beast one frame at a time through three state tables, picked by the routine bytes: the
 * second byte chooses the state, the third the step inside it. Swim is the hub: it follows the
 * spots and hands over to a veer, dive, roar or charge, which all come back to it, while a ram can
 * cut in on any of these. The states share the status bits for depth and mirroring, and two timers
 * that each state sets again for its own use. The event and frame bits last one frame, so a step
 * raises them anew for as long as they should hold.
 */
#include "prog/em/em2f_states.h"

#include <cmath>

#include "prog/em/em2f.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/seam/em_game_port.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/view/cam_shake.h"

namespace {

// Motion slots and their key tables.
enum : uint32_t {
  kApproach = 8, kWait = 9, kRise = 12, kDiveTurn = 13, kVeerLeft = 14, kVeerRight = 15, kRoarA = 18, kRoarB = 19,
  kRamBite = 20, kRoarSurface = 21, kBite = 22, kRoarDeep = 23, kDive = 24, kSurface = 25, kSwallow = 26,
  kCharge = 27, kDeath = 45, kEmerge = 49,
  kSwimKeys = 28, kRiseKeys = 29, kDiveTurnKeys = 30, kVeerLeftKeys = 31, kVeerRightKeys = 32, kRoarAKeys = 35,
  kRoarBKeys = 36, kRamBiteKeys = 37, kRoarSurfaceKeys = 38, kBiteKeys = 39, kRoarDeepKeys = 40, kDiveKeys = 41,
  kSurfaceKeys = 42, kSwallowKeys = 43, kChargeKeys = 44, kApproachKeys = 50, kEmergeKeys = 51,
};
// Effects of the beast's bank.
enum : int {
  kVeerLeftEffect = 1, kRiseEffect = 4, kRamBiteEffect = 7, kRoarBEffect = 8, kRoarAEffect = 9, kDiveTurnEffect = 12,
  kVeerRightEffect = 13, kRoarSurfaceEffect = 14, kBiteEffect = 15, kRoarDeepEffect = 16, kDiveEffect = 17,
  kSurfaceEffect = 18, kSwallowEffect = 19, kEmergeEffect = 21, kRecoilEffect = 22,
};
// Sounds of its list.
enum : int {
  kRamWarnSound = 14, kRamBSound = 25, kChargeSoundA = 26, kBiteSound = 27, kChargeSoundB = 28, kCaughtSound = 30,
  kCaughtPlayerSound = 31,
};
constexpr uint16_t kPlayOnce = MOT_PLAY_ROOT_MOTION;
constexpr uint16_t kPlayLoop = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
constexpr uint16_t kPlayOnceSmooth = MOT_PLAY_ROOT_MOTION | MOT_PLAY_SMOOTH_ROOT;
constexpr uint16_t kPlayLoopSmooth = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP | MOT_PLAY_SMOOTH_ROOT;

// Pi / 200 is 0.9 degrees a call and pi / 32 about 5.6, so the swim's turns are wide and the
// approach's tight.
constexpr float kSwimTurn = kMathPi / 200.0f;
constexpr float kApproachTurn = kMathPi / 32.0f;
constexpr float kApproachStop = 1000.0f;
// Both are compared squared and flat, so depth does not count. The first is measured from joint 8,
// the second from the beast's position.
constexpr float kSpotReached = 10000.0f, kSpotNear = 40000.0f;
constexpr float kUnderWaterDepth = 5000.0f;
constexpr float kDepthEase = 0.05f;
constexpr float kChargeBiteRange2 = 900000000.0f;  // 30,000 squared
// The trap: its point, the beast's two places below it, the player's reach and the cameras.
constexpr float kTrapYaw = -1.57f;
const Vec4 kTrapPoint{-46800.0f, -734.0f, 22157.0f, 1.0f};
constexpr float kTrapReach = 2500.0f, kTrapLowest = -800.0f;
const Vec4 kSwallowEye{-51287.0f, 3580.0f, 23010.0f, 1.0f}, kSwallowTarget{-46241.0f, 28.0f, 22609.0f, 1.0f};
const Vec4 kSwallowEye2{-57285.0f, 38.0f, 22167.0f, 1.0f}, kSwallowTarget2{-45583.0f, 221.0f, 22613.0f, 1.0f};
constexpr uint32_t kPadLockLow = 0xEFCF1000u, kPadLockHigh = 0x540u;
enum : int32_t { kTrapShakes = 5 };
// The rams' frames: the warning's, the waits, the strikes' event frames.
constexpr float kRamAStrikeFrame = 130.0f, kRamBStrikeFrame = 60.0f, kFrameWindow = 0.3f;
enum : int32_t { kDeathHold = 112, kFadeWait = 30 };

// The event bits the states raise: the charge's roar (0x28), its deep wait (0x128) and its rise and bite
// (0x12C); a ram's wait (0x108).
constexpr uint32_t kChargeRoar = EM2F_EVENT_STEP | EM2F_EVENT_SLACK;
constexpr uint32_t kChargeDeep = kChargeRoar | EM2F_EVENT_ROPE_OFF;
constexpr uint32_t kChargeRising = kChargeDeep | EM2F_EVENT_PUSH;
constexpr uint32_t kRamWaiting = EM2F_EVENT_ROPE_OFF | EM2F_EVENT_SLACK;

EnemyBase* Player() { return EmTypePlayer(); }

bool Under(const Em2f* u) { return (u->typeFlags & EM2F_UNDER_WATER) != 0; }
// The bit is the level the beast is meant to be at, not one measured from its height. States flip
// it as a turn, dive or bite starts, and Swim's step 0 later works out the height still to go from
// it.
void SetUnder(Em2f* u, bool under) {
  if (under) u->typeFlags |= EM2F_UNDER_WATER;
  else u->typeFlags &= ~EM2F_UNDER_WATER;
}
void Events(Em2f* u, uint32_t bits) { u->placeFlags |= bits; }
void Show(EnemyBase* u, bool shown) {
  if (shown) u->flags |= EM_OBJ_DRAWN;
  else u->flags &= ~EM_OBJ_DRAWN;
}
void GoSwim(Em2f* u) { EmSetMoveState(u, EM2F_SWIM); }
// The motion started with the swim family's flags (looping, mirrored while status bit 5 is set).
void PlayA(Em2f* u, uint32_t motion, uint32_t keys, uint32_t blend = 30) {
  EmTypePlay(u, motion, keys, blend, Em2fFlagsA(u));
}
// Advances the motion as well as testing it. A state must step its motion once a frame, through
// this, Step or EmTypeStep; a second call would play it too fast.
bool Ended(Em2f* u) { return EmCycled(EmTypeStep(u)); }
// One step of the motion: whether it ended, and the events of the key it shows now.
struct Stepped {
  bool ended;
  uint8_t key;
};
// The motion moves first and the events are read after, so the key belongs to the new frame. Veer
// and its turn bit work the other way round, on the frame before the step.
Stepped Step(Em2f* u) {
  const bool ended = Ended(u);
  return {ended, EmTypeEvents(u)};
}
void TurnToSpot(Em2f* u) { EmTypeTurnTo(u, u->spot, kSwimTurn); }
// The player's routine bytes (the boat rider's steps).
void PlayerRoutine(uint8_t step) {
  if (EnemyBase* p = Player()) EmSetRoutine(p, 0, EM2F_PLAYER_RIDE, step, 0);
}

// Water, then the ram check (the swim, veer, dive and roar); whether a ram started.
bool WaterThenRams(Em2f* u) {
  Em2fWaterEffects(u);
  return Em2fCheckRam(u);
}
// The ram check, and the water without a switch (the charge and the rams).
void RamsThenWater(Em2f* u) {
  if (!Em2fCheckRam(u)) Em2fWaterEffects(u);
}

// Nothing in this state leaves it; a change has to come from outside.
void Wait(Em2f* u) {
  if (EmEnterStep(u)) EmTypePlay(u, kWait, EM_NO_KEYS, 10, kPlayLoopSmooth);
  EmTypeStep(u);
}

// It steers at targetPoint but stops by the distance to the player, so the two need not agree on
// when it has arrived.
void Approach(Em2f* u) {
  if (EmEnterStep(u)) EmTypePlay(u, kApproach, EM_NO_KEYS, 10, kPlayLoopSmooth);
  EmTypeTurnTo(u, u->targetPoint, kApproachTurn);
  EmTypeStep(u);
  if (EmWithin(u->playerDist2, kApproachStop)) EmSetMoveState(u, EM2F_WAIT);
}

void Lurk(Em2f* u) {
  // The motion is stepped once so that the hidden beast has a pose, then it stands still: later
  // frames only test the status flag, from the frame after this one.
  if (EmEnterStep(u)) {
    EmTypePlay(u, kWait, EM_NO_KEYS, 0, kPlayOnce);
    EmTypeStep(u);
    Show(u, false);
    return;
  }
  if (!StatFlagTest(EM2F_STAT_FIGHT)) return;
  Show(u, true);
  GoSwim(u);
}

// The swim's dive or rise turn (steps 2 and 4): its motion and effect, 80 frames before the next
// decision, then its wait (steps 3 and 5), which turns toward the spot until the motion ends.
void SwimTurn(Em2f* u, uint32_t motion, uint32_t keys, int effect) {
  PlayA(u, motion, keys);
  Em2fEffect(u, effect);
  u->stateTimer = 80;
  ++u->routine[2];
  TurnToSpot(u);
  if (Ended(u)) u->routine[2] = 0;
}

// The swim's decisions once its steps ran: at a spot the next one is taken (at an attack spot the roar
// or the charge), else the turn, the veer, the dive, or the rise or dive turn facing it.
void SwimDecide(Em2f* u) {
  // Arrival and facing are judged from joint 8, with the root position as the fallback when the
  // joint is absent.
  const ModelPart* head = ModelGetJoint(u, 8);
  const Vec4& front = head ? head->jointWorld : u->position;
  if (EmFlatDist2(front, u->spot) < kSpotReached * kSpotReached) {
    // The kind of the spot just reached is kept before the next one replaces it, since it is the
    // old spot that decides on an attack here and on rising or diving below.
    u->prevSpotKind = u->spotKind;
    u->spotKind = Em2fNextSpot(u);
    if (u->prevSpotKind == EM2F_SPOT_ATTACK) {
      // Roars use up attacksLeft and the charge follows at 0. If the timer of a turn is still
      // running, the attack is passed over, as the next spot has already been taken.
      if (u->stateTimer == 0) EmSetMoveState(u, u->attacksLeft > 0 ? EM2F_ROAR : EM2F_CHARGE);
      return;
    }
  }
  if (u->stateTimer > 0) return;
  const float theta = std::fabs(MathYawStepTo(&front, &u->spot, u->rotation.y, kMathPi));
  // The order of the tests matters. A spot 150 degrees off and 30,000 away is too close to turn
  // to, so one ahead replaces it; at 50,000 the same angle gives the dive, and 90 degrees gives
  // the veer. Within 60 degrees the beast may change its level.
  if (theta > kMathPi / 3.0f && EmFlatDist2(u->position, u->spot) < kSpotNear * kSpotNear) {
    Em2fSpotAhead(u);
  } else if (theta > 3.0f * kMathPi / 4.0f) {
    EmSetMoveState(u, EM2F_DIVE);
  } else if (theta > kMathPi / 3.0f) {
    EmSetMoveState(u, EM2F_VEER);
  } else if (Under(u) && u->prevSpotKind == EM2F_SPOT_SURFACE) {
    // Flipping the bit before the turn also keeps this branch from being taken again while
    // prevSpotKind stays the same, and gives step 0 the new target height when the turn is over.
    SetUnder(u, false);
    u->routine[2] = 4;
  } else if (!Under(u) && u->prevSpotKind == EM2F_SPOT_DIVE) {
    SetUnder(u, true);
    u->routine[2] = 2;
  }
}

void Swim(Em2f* u) {
  switch (u->routine[2]) {
    case 0:
      u->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
      PlayA(u, kWait, kSwimKeys);
      u->decisionDelay = 90 + static_cast<int32_t>(EmTypeRand() % 90);
      u->stateTimer = 0;
      // The signed height still to go. With the water at 0 and the beast at 0, going under gives
      // -5000; step 1 then moves it -250, next -237.5, always 5% of the rest, so it settles
      // without a jump. Steps 2 to 5 leave it alone and step 0 measures it afresh.
      u->depthOffset = (Under(u) ? u->waterY - kUnderWaterDepth : u->waterY) - u->position.y;
      u->routine[2] = 1;
      [[fallthrough]];
    case 1: {
      TurnToSpot(u);
      EmTypeStep(u);
      // The swim's key tells which side its cycle is on. The bit follows it every frame, so the
      // motion that comes next starts on the matching side.
      if (EmTypeEvents(u) & EM2F_KEY_MIRROR) u->typeFlags |= EM2F_MIRRORED;
      else u->typeFlags &= ~EM2F_MIRRORED;
      const float rise = kDepthEase * u->depthOffset;
      u->position.y += rise;
      u->depthOffset -= rise;
      break;
    }
    case 2:
      SwimTurn(u, kDiveTurn, kDiveTurnKeys, kDiveTurnEffect);
      break;
    case 4:
      SwimTurn(u, kRise, kRiseKeys, kRiseEffect);
      break;
    default:
      TurnToSpot(u);
      if (Ended(u)) u->routine[2] = 0;
      break;
  }
  // A ram has already set the state, so the timer and the decisions are skipped; SwimDecide could
  // otherwise replace it.
  if (WaterThenRams(u)) return;
  EmTimerDown(u->stateTimer);
  SwimDecide(u);
}

void Veer(Em2f* u) {
  if (EmEnterStep(u)) {
    const bool left = MathYawStepTo(&u->position, &u->spot, u->rotation.y, kMathPi) < 0.0f;
    const bool mirrored = (u->typeFlags & EM2F_MIRRORED) != 0;
    // Mirroring swaps the sides of a motion, so a mirrored beast turning left plays the right
    // motion. The effect below goes by the real side, and is made at the surface only.
    const bool leftMotion = left != mirrored;
    PlayA(u, leftMotion ? kVeerLeft : kVeerRight, leftMotion ? kVeerLeftKeys : kVeerRightKeys);
    if (!Under(u)) Em2fEffect(u, left ? kVeerLeftEffect : kVeerRightEffect);
  }
  // The beast steers only during the part of the motion whose key allows it.
  if (EmTypeEvents(u) & EM2F_KEY_TURN) TurnToSpot(u);
  // The swim is set before the ram check, so a ram starting on the last frame wins over it.
  if (Ended(u)) GoSwim(u);
  WaterThenRams(u);
}

// Each visit changes the level: surfacing from below, diving from the surface. The bit is flipped
// at the start, and what height the motion leaves over is eased away by Swim's step 0.
void Dive(Em2f* u) {
  if (EmEnterStep(u)) {
    if (Under(u)) {
      PlayA(u, kSurface, kSurfaceKeys);
      SetUnder(u, false);
      Em2fEffect(u, kSurfaceEffect);
    } else {
      PlayA(u, kDive, kDiveKeys);
      SetUnder(u, true);
      Em2fEffect(u, kDiveEffect);
    }
  }
  if (Ended(u)) GoSwim(u);
  WaterThenRams(u);
}

void Roar(Em2f* u) {
  if (EmEnterStep(u)) {
    // Roars count down only while status flag 42 is set; with it clear and attacks left, attack
    // spots keep giving roars and no charge.
    if (StatFlagTest(EM2F_STAT_FIGHT) && u->attacksLeft > 0) --u->attacksLeft;
    if (Under(u)) {
      PlayA(u, kRoarDeep, kRoarDeepKeys);
      // At the surface the first draw gives this roar's surface form three times in four, and the
      // second splits the rest, one in eight each for A and B. The level is tested before the bit
      // is cleared below, as every roar ends at the surface.
      Em2fEffect(u, kRoarDeepEffect);
    } else if ((EmTypeRand() & 3) != 0) {
      PlayA(u, kRoarSurface, kRoarSurfaceKeys);
      Em2fEffect(u, kRoarSurfaceEffect);
    } else if (EmTypeRand() & 1) {
      PlayA(u, kRoarA, kRoarAKeys);
      Em2fEffect(u, kRoarAEffect);
    } else {
      PlayA(u, kRoarB, kRoarBKeys);
      Em2fEffect(u, kRoarBEffect);
    }
    SetUnder(u, false);
  }
  if (Ended(u)) {
    SetUnder(u, false);
    GoSwim(u);
  }
  WaterThenRams(u);
}

// The bite's and the recoil's end: a spot ahead, then the swim.
void SwimOnAhead(Em2f* u) {
  Em2fSpotAhead(u);
  GoSwim(u);
}

// A bite's start (the charge's step 8, a ram's step 4): its motion once, at the surface, its effect, 90
// frames of its events; the next step.
void StartBite(Em2f* u, uint32_t motion, uint32_t keys, int effect) {
  EmTypePlay(u, motion, keys, 10, kPlayOnceSmooth);
  SetUnder(u, false);
  Em2fEffect(u, effect);
  u->stateTimer2 = 90;
  ++u->routine[2];
}

void Charge(Em2f* u) {
  // Noted on every step, but step 4 clears it, so only hits taken after the beast has emerged turn
  // the bite into the recoil.
  if (u->typeFlags & EM2F_HIT) u->hitDuringCharge = 1;
  uint8_t& step = u->routine[2];
  switch (step) {
    case 0:
      PlayA(u, kCharge, kChargeKeys);
      u->typeFlags &= ~EM2F_MIRRORED;
      u->stateTimer = 120;
      // One to three roars must follow before Swim picks the next charge.
      u->attacksLeft = 1 + static_cast<int32_t>(EmTypeRand() % 3);
      BgmRoomStop(5);
      BgmStopEvent(5);
      u->typeFlags |= EM2F_MUSIC_STOPPED;
      step = 1;
      [[fallthrough]];
    case 1:
      if (EmTimerRun(u->stateTimer)) Events(u, kChargeRoar);
      if (Ended(u)) {
        Show(u, false);
        step = 2;
      }
      break;
    case 2:
      EmTypePlay(u, kWait, kSwimKeys, 0, kPlayLoop);
      SetUnder(u, true);
      u->stateTimer = 90 + static_cast<int32_t>(EmTypeRand() % 90);
      step = 3;
      [[fallthrough]];
    case 3:
      Events(u, kChargeDeep);
      EmTypeStep(u);
      if (EmTimerRun(u->stateTimer)) step = 4;
      break;
    case 4:
      // The beast is moved while it is still hidden and shown only once its new motion has
      // started, so the jump is not seen.
      Em2fEmergeFar(u);
      u->hitDuringCharge = 0;
      PlayA(u, kEmerge, kEmergeKeys);
      Show(u, true);
      BgmRoomPlay(1, 3, 1);
      u->typeFlags &= ~EM2F_MUSIC_STOPPED;
      Em2fEffect(u, kEmergeEffect);
      step = 5;
      [[fallthrough]];
    case 5:
      Events(u, kChargeRising);
      u->typeFlags |= EM2F_SPIKES_ALLOWED | EM2F_ROAR_LOOP;
      if (Ended(u)) step = 6;
      break;
    case 6:
      EmTypePlay(u, kApproach, kApproachKeys, 30, kPlayLoop);
      Em2fSound(u, kChargeSoundA);
      Em2fSound(u, kChargeSoundB);
      SetUnder(u, false);
      step = 7;
      [[fallthrough]];
    case 7:
      Events(u, kChargeRising);
      u->typeFlags |= EM2F_SPIKES_ALLOWED | EM2F_WAKE_ALT | EM2F_ROAR_LOOP;
      EmTypeStep(u);
      // Both sides are squared distances. A beast hit on its way in goes to the recoil at step 10,
      // an unhurt one bites at step 8.
      if (u->playerDist2 < kChargeBiteRange2) step = u->hitDuringCharge ? 10 : 8;
      break;
    case 8:
      StartBite(u, kBite, kBiteKeys, kBiteEffect);
      [[fallthrough]];
    case 9: {
      // The events last for the first 90 frames of the bite, the spikes and the roar until the
      // motion ends.
      if (u->stateTimer2 > 0) {
        Events(u, kChargeRising);
        --u->stateTimer2;
      }
      u->typeFlags |= EM2F_SPIKES_ALLOWED | EM2F_ROAR_LOOP;
      const Stepped m = Step(u);
      if (m.key & EM2F_KEY_BITE) Em2fSound(u, kBiteSound);
      if (m.ended) SwimOnAhead(u);
      break;
    }
    case 10:
      PlayA(u, kDiveTurn, kDiveTurnKeys);
      Em2fEffect(u, kRecoilEffect);
      u->stateTimer2 = 90;
      step = 11;
      [[fallthrough]];
    default:
      // The recoil leaves out the push bit that the rise and the bite raise, so its contact does
      // not knock the boat back.
      Events(u, kChargeRoar);
      if (u->stateTimer2 > 0) {
        Events(u, EM2F_EVENT_ROPE_OFF);
        --u->stateTimer2;
      }
      if (Ended(u)) SwimOnAhead(u);
      break;
  }
  RamsThenWater(u);
}

// Ram A (astern, a bite from behind) and ram B (abeam, the swallowing bite).
void Ram(Em2f* u) {
  // Both rams share this function and its steps; the state byte tells them apart.
  const bool a = u->routine[1] == EM2F_RAM_A;
  if (a) Events(u, EM2F_EVENT_TOP);
  uint8_t& step = u->routine[2];
  switch (step) {
    case 0:
      Em2fPlaceBehindPair(u);
      u->typeFlags &= ~EM2F_MIRRORED;
      EmTypePlay(u, kWait, kSwimKeys, 0, kPlayLoop);
      u->stateTimer = 149;
      u->stateTimer2 = 15;
      // Cleared at the start so that this ram cannot pass on to another until status flag 41 has
      // been seen clear.
      u->ramsOn = 0;
      SetUnder(u, true);
      step = 1;
      [[fallthrough]];
    case 1:
      Events(u, kRamWaiting);
      EmTypeStep(u);
      // The count sticks at 0, so the warning sounds once, on the 15th frame of the wait.
      if (u->stateTimer2 > 0 && --u->stateTimer2 == 0) Em2fSound(u, kRamWarnSound);
      if (!EmTimerRun(u->stateTimer)) break;
      // The flag is tested again after the wait: a ram whose flag has gone is called off before
      // the beast is placed for the strike.
      if (!StatFlagTest(EM2F_STAT_RAMS)) {
        GoSwim(u);
        break;
      }
      step = 2;
      break;
    case 2:
      a ? Em2fPlaceAstern(u) : Em2fPlaceAbeam(u);
      // A ram can break into a charge after it stopped the music and before step 4 brought it
      // back, so the music is restarted here.
      if (u->typeFlags & EM2F_MUSIC_STOPPED) {
        BgmRoomPlay(1, 3, 1);
        u->typeFlags &= ~EM2F_MUSIC_STOPPED;
      }
      EmTypePlay(u, kWait, kSwimKeys, 0, kPlayLoop, a ? 75 : 0);
      SetUnder(u, true);
      u->stateTimer = a ? 170 : 180;
      step = 3;
      [[fallthrough]];
    case 3:
      Events(u, kRamWaiting);
      EmTypeStep(u);
      if (EmTimerRun(u->stateTimer)) step = 4;
      break;
    case 4:
      if (a) StartBite(u, kRamBite, kRamBiteKeys, kRamBiteEffect);
      else StartBite(u, kBite, kBiteKeys, kBiteEffect);
      [[fallthrough]];
    case 5: {
      if (u->stateTimer2 > 0) {
        Events(u, EM2F_EVENT_ROPE_OFF);
        --u->stateTimer2;
      }
      const Stepped m = Step(u);
      if (!a && (m.key & EM2F_KEY_BITE)) Em2fSound(u, kRamBSound);
      // The strike catches the player only while status flag 41 is still set. The knock by frame
      // number below does not ask for the flag.
      if ((m.key & EM2F_KEY_STRIKE) && StatFlagTest(EM2F_STAT_RAMS)) {
        PlayerRoutine(EM2F_PLAYER_CAUGHT);
        EnemyBase* player = Player();
        if (a) {
          Em2fSound(u, kCaughtSound);
          if (player) Em2fSound(u, kCaughtPlayerSound, &player->position);
          Events(u, EM2F_EVENT_KNOCK);
        } else {
          if (player) Show(player, false);
          Em2fSound(u, kCaughtSound);
        }
      }
      if (std::fabs(EmTypeFrame(u) - (a ? kRamAStrikeFrame : kRamBStrikeFrame)) <= kFrameWindow)
        Events(u, EM2F_EVENT_KNOCK);
      if (!m.ended) break;
      // Only ram B with the player at 0 hit points goes on to the closing dive turn; every other
      // ending returns to the swim at once.
      if (a || g_SystemWork->game.playerHp > 0) {
        SwimOnAhead(u);
        break;
      }
      step = 6;
      break;
    }
    case 6:
      EmTypePlay(u, kDiveTurn, kDiveTurnKeys, 30, kPlayOnce);
      Em2fEffect(u, kDiveTurnEffect);
      step = 7;
      [[fallthrough]];
    default:
      if (Ended(u)) SwimOnAhead(u);
      break;
  }
  if (!StatFlagTest(EM2F_STAT_RAMS)) u->ramsOn = 1;
  // A ram checks for the next only once status flag 41 was clear during it: else it would start
  // itself again every frame.
  if (u->ramsOn && Em2fCheckRam(u)) return;
  Em2fWaterEffects(u);
}

void Trap(Em2f* u) {
  uint8_t& step = u->routine[2];
  switch (step) {
    case 0:
      u->rotation.y = kTrapYaw;
      // The previous position is written too, so that the placement does not count as movement.
      u->position = u->prevPosition = EmYawFramePoint(kTrapPoint, kTrapYaw, -58.0f, -48095.0f, -35742.0f);
      EmTypePlay(u, kWait, EM_NO_KEYS, 0, kPlayLoopSmooth);
      EmTypeStep(u);
      Show(u, false);
      u->stateTimer = kTrapShakes;
      step = 1;
      break;
    case 1: {
      // The fourth routine byte is a latch: once the player has set off the trap, stepping out of
      // reach or losing the flag no longer stops it.
      if (u->routine[3] == 0) {
        const EnemyBase* player = Player();
        if (!player || !StatFlagTest(EM2F_STAT_TRAP) || player->position.y < kTrapLowest ||
            EmFlatDist2(player->position, kTrapPoint) >= kTrapReach * kTrapReach)
          break;
        u->routine[3] = 1;
      }
      // One shake is started a frame for five frames; the sixth goes straight on into step 2.
      if (u->stateTimer > 0) {
        --u->stateTimer;
        CamShakeStart(0, 0, 30, 3.0f, 2);
        break;
      }
      step = 2;
      [[fallthrough]];
    }
    case 2:
      u->rotation.y = kTrapYaw;
      u->position = u->prevPosition = EmYawFramePoint(kTrapPoint, kTrapYaw, -58.0f, -24500.0f, -20000.0f);
      Show(u, true);
      PadLock(kPadLockLow, kPadLockHigh);
      // The whole current camera is copied so that its other fields carry over. Eye and target are
      // then set equal to the points they ease toward, which makes the first view a cut.
      u->camera = g_SystemWork->camera;
      u->camera.eye = u->cameraEye = kSwallowEye;
      u->camera.target = u->cameraTarget = kSwallowTarget;
      u->stateTimer = 3;
      u->stateTimer2 = 15;
      EmTypePlay(u, kSwallow, kSwallowKeys, 0, kPlayOnce);
      Em2fEffect(u, kSwallowEffect);
      step = 3;
      [[fallthrough]];
    case 3: {
      if (u->stateTimer > 0) {
        --u->stateTimer;
      } else if (u->stateTimer2 > 0 && --u->stateTimer2 == 0) {
        u->cameraEye = kSwallowEye2;
        u->cameraTarget = kSwallowTarget2;
      }
      Em2fSwallowCamera(u);
      const Stepped m = Step(u);
      EnemyBase* player = Player();
      if ((m.key & EM2F_KEY_BITE) && player) Show(player, false);
      if (m.key & EM2F_KEY_STRIKE) {
        EmGamePortGet().GameOverStart(2, GAME_OVER_KIND_AUTO);
        g_SystemWork->game.playerHp = 0;
      }
      if (!m.ended) break;
      // At 0 hit points the hidden beast no longer answers the boat's body test, and step 4 does
      // nothing from then on.
      Show(u, false);
      u->hp = 0;
      step = 4;
      break;
    }
    default:
      break;
  }
}

// A flinch always ends in the waiting state, whatever the beast was doing before.
void Flinch(Em2f* u) {
  if (EmEnterStep(u)) EmTypePlay(u, kApproach, EM_NO_KEYS, 3, kPlayOnceSmooth);
  if (Ended(u)) EmSetRoutine(u, EM_ROUTINE_NORMAL, EM2F_WAIT);
}

// Serves both the damage table's second entry and the die table's first.
void Die(Em2f* u) {
  uint8_t& step = u->routine[2];
  switch (step) {
    case 0:
      Em2fSetDeathSpot(u);
      EmTypePlay(u, kDeath, EM_NO_KEYS, 0, kPlayOnceSmooth);
      PlayerRoutine(EM2F_PLAYER_STAND);
      u->stateTimer = kDeathHold;
      step = 1;
      [[fallthrough]];
    case 1:
      // Flag 5 is cleared at the motion's end or when the 112-frame hold runs out, but only the
      // motion's end leads on to the fade.
      if (Ended(u)) {
        EmFlagClear(u, 5);
        step = 2;
      } else if (EmTimerRun(u->stateTimer)) {
        EmFlagClear(u, 5);
      }
      break;
    case 2:
      u->fadeCounter = kFadeWait;
      step = 3;
      break;
    default:
      EmTypeFade(u, &u->fadeCounter);
      break;
  }
}

}  // namespace

void Em2fRunMove(Em2f* u) {
  // Indexed by the state byte, so the order must match the EM2F_WAIT to EM2F_TRAP values; Ram
  // stands twice, for 7 and 8.
  static void (*const kMove[EM2F_MOVE_STATES])(Em2f*) = {Wait, Approach, Lurk, Swim, Veer, Dive,
                                                         Roar, Ram,      Ram,  Charge, Trap};
  EmDispatch(u, kMove);
}

void Em2fRunDamage(Em2f* u) {
  static void (*const kDamage[])(Em2f*) = {Flinch, Die};
  EmDispatchDamage(u, kDamage);
}

void Em2fRunDie(Em2f* u) {
  // A single entry, so the die routine's sub-state has to be 0.
  static void (*const kDie[])(Em2f*) = {Die};
  EmDispatchDamage(u, kDie);
}
