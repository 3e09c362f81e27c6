// Type 0x32's floor states (idle, watch, run, walk, recover, turn, threat), its phase changes, the
// waiting start modes, the leaps between the arena's points and the climb into and out of the ceiling.
#include <cmath>

#include "prog/em/em32.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"

namespace {

constexpr float kPi = kMathPi;
// Angles in radians: kTurn is 75 degrees, kAside 30, kQuarter 45, kSixty 60, kBehind 135 and
// kLeapTurn 22.5.
constexpr float kTurn = 1.3089969f, kAside = 0.5235988f, kQuarter = 0.7853982f, kSixty = 1.0471976f;
constexpr float kBehind = 2.3561945f, kLeapTurn = 0.3926991f;
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION;
constexpr uint16_t kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;

// The value is a squared distance, so the limits it meets are squares too: 9.0e6 means 3000 units,
// 2.5e7 means 5000 and 4.9e7 means 7000.
float Dist(const Em32* u) { return u->playerDist2; }
uint8_t Rank() { return g_SystemWork->game.rank; }
bool Seen(const Em32* u) { return (u->typeFlags & EM32_SEES) != 0; }
bool HitComing(const Em32* u) { return (u->hitRecord.state & EM_HIT_PENDING) || u->hitRecord.timer; }
bool AtHalf(const Em32* u) { return u->hp - u->hpMax * 4 / 8 <= 0; }
uint8_t Argument(const Em32* u) { return u->routine[3]; }
uint8_t& Step(Em32* u) { return u->routine[2]; }
// Gives 0 to 9, so `> 4` and `>= 5` are even chances, `< 8` is eight in ten and `> 7` two in ten.
uint32_t Rand10() { return EmTypeRand() % 10; }
// Gives 150 to 299; while climbPause is above 0, Walking does not consider a climb.
int32_t ClimbPause() { return static_cast<int32_t>(EmTypeRand() % 150) + 150; }

void Play(Em32* u, uint32_t motion, uint32_t keys, uint32_t blend, uint32_t flags = kPlay1) {
  EmTypePlay(u, motion, keys, blend, flags);
}
// Pairs by phase: phase 0 or phases 1 and 2.
void PlayPair(Em32* u, uint32_t first, uint32_t later, uint32_t blend) {
  const uint32_t m = u->phase == 0 ? first : later;
  Play(u, m, m + 1, blend);
}
void PlayIdle(Em32* u, uint32_t blend) { Play(u, Em32IdleSlot(u), EM_NO_KEYS, blend, kPlay5); }

// Keeps the field and the model in step; the fades read the field back to work out their next
// value.
void Opacity(Em32* u, float value) {
  u->opacity = value;
  ModelSetOpacity(u, value);
}

// Stores the flat way to the target for Glide to use up; height is dropped. Overshoot adds 1000
// units in the same direction: a rest of (3000, 4000) has length 5000 and becomes (3600, 4800).
// The length test avoids a division by zero when already on the target.
void FlatRest(Em32* u, const Vec4& target, bool overshoot) {
  Vec4 d{target.x - u->position.x, 0.0f, target.z - u->position.z, 0.0f};
  const float len = std::sqrt(d.x * d.x + d.z * d.z);
  if (overshoot && len > 0.0f) d.x += d.x / len * 1000.0f, d.z += d.z / len * 1000.0f;
  u->moveRest = d;
}

// A share `rate` of what remains of the move.
void Glide(Em32* u, float rate) {
  // What is added to the position is taken from the rest, so their sum stays on the target. With
  // rate 0.1 a rest of 1000 moves 100, then 90, then 81: fast at first, slowing as it nears.
  const float x = u->moveRest.x * rate, y = u->moveRest.y * rate, z = u->moveRest.z * rate;
  u->position.x += x, u->position.y += y, u->position.z += z;
  u->moveRest.x -= x, u->moveRest.y -= y, u->moveRest.z -= z;
}

void FacePlayer(Em32* u, float max) {
  if (EnemyBase* p = EmTypePlayer()) EmTypeTurnTo(u, p->position, max);
}

// Without a usable point this returns the creature's own position, so a FlatRest toward it gives a
// zero move.
Vec4 CurrentPoint(const Em32* u, bool* found) {
  EmiPoint p{};
  *found = u->curPoint != EM32_NO_POINT && EmiPointGet(u->curPoint, &p);
  return *found ? p.position : u->position;
}

// Within 7000 units it runs whatever the draw; farther away run and walk are an even chance.
void RunOrWalk(Em32* u) { Em32To(u, Rand10() >= 5 || Dist(u) < 4.9e7f ? EM32_RUN : EM32_WALK); }

// The end of recover, turn and the like: Turn, the phase-2 sweep, or run or walk.
void AfterMotion(Em32* u) {
  if (u->routeYawAbs > kTurn) return Em32To(u, EM32_TURN);
  if (u->phase == 2 && u->routeYawAbs < kAside && Dist(u) < 2.5e7f) return Em32To(u, EM32_SWEEP);
  RunOrWalk(u);
}

// Phase 1's head strikes; true when one was chosen.
bool HeadStrike(Em32* u) {
  // Under 3000 units and within 30 degrees a failed draw for the snap falls through to the bite,
  // so some strike is certain there; from 30 to 45 degrees only the bite is possible.
  if (u->routeYawAbs < kAside && Dist(u) < 9.0e6f && Rand10() > 4) return Em32To(u, EM32_SNAP), true;
  if (u->routeYawAbs < kQuarter && Dist(u) < 9.0e6f) return Em32To(u, EM32_BITE), true;
  return false;
}

// Phase 0's close lashes toward the predicted player point; true when one was chosen.
bool CloseLash(Em32* u) {
  // The grab is the default: the plain lash needs both a won even draw and an aim point nearer
  // than 2000 units. From 2000 to 2500 it is the grab alone.
  if (u->aimYawAbs < kSixty && u->aimDist2 < 6.25e6f) {
    Em32To(u, Rand10() > 4 && u->aimDist2 < 4.0e6f ? EM32_LASH : EM32_LASH_GRAB);
    return true;
  }
  return false;
}
// Between the lash's 2500 units and the lunge's 3000 nothing is chosen. `lungeWaits` makes the
// lunge respect lungePause: Walking passes true, Em32Watch false.
bool LashOrLunge(Em32* u, bool lungeWaits) {
  if (CloseLash(u)) return true;
  if (u->aimYawAbs < kAside && u->aimDist2 >= 9.0e6f && u->aimDist2 < 2.5e7f && (!lungeWaits || u->lungePause == 0))
    return Em32To(u, EM32_LUNGE), true;
  return false;
}

// Sends a creature with 1 hp or less that is inside the ceiling line to look for a way up;
// Em32CeilingHide then turns the last point into 0.
void FloorTail(Em32* u) {
  if (u->hp <= 1 && u->position.x <= EM32_CEILING_LINE) Em32FindCeilingPoint(u);
}

void StartWait(Em32* u) {
  u->typeFlags |= EM32_GUARDED;
  u->hitRecord.timer = 2;
}
// Clears the flag as it reads it, so one release from the placement starts one waiting mode once.
bool Released(Em32* u) {
  if (!(u->placeFlags & EM32_RELEASE)) return false;
  u->placeFlags &= ~EM32_RELEASE;
  return true;
}

// The shared body of run and walk. The end of a motion cycle gives the chance to rest, leap or
// turn, otherwise the phase picks its attack or change; flight and leaps ahead are tested last.
void Walking(Em32* u, bool run) {
  static const uint32_t kRun[3][4] = {{10, 11, 12, 13}, {62, 63, 64, 65}, {57, 58, 59, 60}};
  static const uint32_t kWalk[3][4] = {{32, 33, 34, 35}, {92, 93, 94, 95}, {47, 48, 49, 50}};
  u->typeFlags |= EM32_LOOK;
  Em32Shield(u, false);
  // The motion tables have three rows, so any higher phase uses the last one.
  const int phase = u->phase > 2 ? 2 : u->phase;
  if (EmEnterStep(u)) {
    Em32StartBlend(u, run ? kRun[phase] : kWalk[phase], kPlay5, run && Argument(u) == 1);
    // Gives 3 to 6. Each cycle's end takes one off and the walk stops at the first end that finds
    // 0, so a 3 lasts four cycles.
    if (!run) u->timerA = static_cast<int32_t>(EmTypeRand() & 3) + 3;
  }
  Em32BlendWalk(u);
  const uint16_t s = EmTypeStep(u);
  bool switched = false;
  if (EmCycled(s)) {
    if (!run && u->timerA == 0) {
      u->decideTimer = 60;
      Em32To(u, EM32_IDLE);
      switched = true;
    } else {
      if (!run) --u->timerA;
      if (Em32FindLeapPoint(u)) switched = true;
      else if (u->routeYawAbs > kTurn) Em32To(u, EM32_TURN), switched = true;
    }
  }
  // A state chosen at the cycle's end must not be replaced by an attack chosen in the same frame.
  if (!switched) {
    if (u->phase == 1) {
      // The half-health change comes before the strikes, so a player standing close cannot hold it
      // back.
      if (AtHalf(u) && (u->typeFlags & EM32_HALF_PHASE)) Em32To(u, EM32_PHASE_TWO);
      else HeadStrike(u);
    } else if (u->phase == 2) {
      if (u->routeYawAbs < kAside && Dist(u) < 2.5e7f) Em32To(u, EM32_SWEEP);
    } else if (u->position.x > EM32_PHASE_LINE) {
      Em32To(u, EM32_PHASE_ONE);
    } else if (!Em32TrySideLash(u) && !(Seen(u) && LashOrLunge(u, true))) {
      // Beyond 6000 units, eight draws in ten only start a new pause; the other two look for a
      // ceiling point. Without the pause the draw would come every frame and soon succeed.
      if (u->climbPause == 0 && Dist(u) > 3.6e7f) {
        if (Rand10() < 8) u->climbPause = ClimbPause();
        else Em32FindCeilingPoint(u);
      }
    }
    if (run && (EmTypeEvents(u) & EM32_EV1))
      for (int part = 84; part <= 93; ++part) Em32AttackHitAtPart(part, u, 4);
  }
  // Runs even when a state was chosen above, so flight at 1 hp and a leap point ahead take
  // precedence over it. Success also skips the props, the smash and the loop sound.
  if ((u->hp <= 1 && u->position.x <= EM32_CEILING_LINE && Em32FindCeilingPoint(u)) || Em32FindLeapPointAhead(u)) return;
  Em32TopplePropsAhead(u);
  if (u->blockedFrames > 30 && u->phase != 0) {
    // Reset before the draw, so a lost draw waits until the count passes 30 again.
    u->blockedFrames = 0;
    if (Rand10() > 4) return Em32To(u, EM32_SMASH);
  }
  Em32LoopSound(u);
}

}  // namespace

void Em32Glide(Em32* u, float rate) { Glide(u, rate); }
void Em32Opacity(Em32* u, float value) { Opacity(u, value); }

// Unlike AfterMotion, phase 2 sweeps here at any distance and at any angle up to 75 degrees.
void Em32MoveChoice(Em32* u) {
  if (u->routeYawAbs > kTurn) return Em32To(u, EM32_TURN);
  if (u->phase == 2) return Em32To(u, EM32_SWEEP);
  RunOrWalk(u);
}

// ---- Floor states --------------------------------------------------------------------------------------------

void Em32Idle(Em32* u) {
  u->typeFlags |= EM32_LOOK;
  Em32Shield(u, false);
  if (EmEnterStep(u)) PlayIdle(u, 30);
  else if (u->decideTimer == 0) Em32MoveChoice(u);
  EmTypeStep(u);
  FloorTail(u);
  Em32LoopSound(u);
}

void Em32Watch(Em32* u) {
  u->typeFlags |= EM32_LOOK;
  Em32Shield(u, false);
  if (EmEnterStep(u)) {
    PlayIdle(u, u->phase == 0 ? 5 : 30);
    // Forgets an earlier sighting, so phase 0's lash and lunge need the flag set anew after the
    // watch begins.
    u->typeFlags &= ~EM32_SEES;
    u->timerA = 15;
  } else if (u->timerA > 0) {
    --u->timerA;
  }
  if (Step(u) == 1 && u->timerA == 0) {
    if (u->phase == 1) HeadStrike(u);
    if (u->phase == 0 && !Em32TrySideLash(u) && Seen(u)) LashOrLunge(u, false);
    if (HitComing(u)) {
      // The searches are tried in order and stop at the first success: the ceiling (two draws in
      // ten, phase 0), then a leap within 4000 units, which needs no draw after a landed hit. If
      // both fail, the ordinary move choice follows.
      const bool ceiling = u->phase == 0 && Rand10() >= 8 && Em32FindCeilingPoint(u);
      const bool leap =
          !ceiling && (u->hitDone || Rand10() >= 5) && Dist(u) < 1.6e7f && Em32FindLeapPointNear(u);
      if (!ceiling && !leap) Em32MoveChoice(u);
    }
  }
  EmTypeStep(u);
  Em32LoopSound(u);
}

void Em32Run(Em32* u) { Walking(u, true); }
void Em32Walk(Em32* u) { Walking(u, false); }

void Em32Recover(Em32* u) {
  u->typeFlags |= EM32_LOOK;
  if (EmEnterStep(u)) {
    if (u->phase == 2) Play(u, 96, 97, 3);
    else Play(u, 116, 117, 3);
  }
  if (EmEnded(EmTypeStep(u))) AfterMotion(u);
  Em32LoopSound(u);
}

void Em32Turn(Em32* u) {
  // Positive yaw, negative yaw, about-turn by phase.
  static const uint32_t kTurns[3][3] = {{22, 24, 30}, {100, 102, 98}, {53, 55, 51}};
  u->typeFlags |= EM32_LOOK;
  if (EmEnterStep(u)) {
    // The about-turn wins over the sign: -2.5 radians in phase 1 gives column 2, motion 98 with
    // keys 99, while -1.5 gives column 1, motion 102.
    const int which = u->routeYawAbs >= kBehind ? 2 : u->routeYaw < 0.0f ? 1 : 0;
    const uint32_t m = kTurns[u->phase > 2 ? 2 : u->phase][which];
    Play(u, m, m + 1, 10);
    u->hitDone = 0;
  }
  if (EmEnded(EmTypeStep(u))) AfterMotion(u);
  Em32TopplePropsAhead(u);
  Em32LoopSound(u);
}

void Em32Threat(Em32* u) {
  u->typeFlags |= EM32_LOOK;
  if (EmEnterStep(u)) {
    uint32_t blend = 10;
    if (Argument(u) == 1) blend = 0, u->typeFlags |= EM32_LOOK | EM32_NO_BG;
    Em32Collisions(u, true);
    if (u->phase == 1) {
      Play(u, 61, EM_NO_KEYS, blend, kPlay5);
    } else {
      const bool first = u->phase == 0;
      Play(u, first ? 76 : 130, first ? 77 : 131, blend);
      Em32Effect(u, first ? 9 : 35, u->effGroupC);
    }
  }
  const uint16_t s = EmTypeStep(u);
  if (!EmCycled(s)) {
    // Before the motion's cycle ends, only a player both wide of the front and beyond 3500 units
    // breaks off the threat; other choices wait for the cycle.
    if (u->routeYawAbs > kTurn && Dist(u) > 1.225e7f) Em32To(u, EM32_TURN);
  } else if (u->phase == 1 && HeadStrike(u)) {
  } else if (u->phase == 2 && Rand10() > 7) {
    Em32To(u, EM32_AMBUSH);
  } else if (u->phase == 0 && Seen(u) && CloseLash(u)) {
  } else if (u->routeYawAbs > kTurn) {
    Em32To(u, EM32_TURN);
  } else if (u->phase != 2) {
    RunOrWalk(u);
  } else if (u->routeYawAbs < kAside && Dist(u) < 2.5e7f) {
    // When this fails too, phase 2 stays in the threat for another cycle.
    Em32To(u, EM32_SWEEP);
  }
  FloorTail(u);
}

// ---- Phase changes ------------------------------------------------------------------------------------------

void Em32PhaseOne(Em32* u) {
  u->typeFlags |= EM32_GUARDED | EM32_NO_IDLE_LAYER;
  if (EmEnterStep(u)) {
    Play(u, 66, 67, 3);
    // Shape numbers count from 1, hence the index one lower.
    for (int shape = 26; shape <= 28; ++shape) u->shapes[shape - 1].kind |= HIT_SHAPE_ACTIVE;
    Em32Effect(u, 5, u->effGroupB);
    // The group is emptied before effect 6 joins it; the other way round the new effect would be
    // killed as well.
    Em32KillGroup(u, u->effGroupA);
    Em32Effect(u, 6, u->effGroupA);
    Em32StopLoopSound(u);
    Em32Sound(u, 23);
  }
  if (!EmEnded(EmTypeStep(u))) return;
  u->phase = 1;
  u->decideTimer = 10;
  Em32To(u, EM32_IDLE);
}

void Em32PhaseTwo(Em32* u) {
  if (EmEnterStep(u)) {
    Play(u, 122, 123, 3);
    Em32Effect(u, 34);
  }
  const uint16_t s = EmTypeStep(u);
  if (!EmEnded(s)) {
    // The phase changes at the motion's event, not its end, and from then on the guard flag is no
    // longer set here.
    if (EmTypeEvents(u) & EM32_EV1) u->phase = 2;
    if (u->phase != 2) u->typeFlags |= EM32_GUARDED;
    return;
  }
  if (u->routeYawAbs > kTurn) return Em32To(u, EM32_TURN);
  // If the event was missed the phase is still 1, and the run's half-health test can send the
  // creature back here.
  Em32To(u, u->phase == 2 ? EM32_SWEEP : EM32_RUN);
}

// ---- Start modes ---------------------------------------------------------------------------------------------

void Em32Emerge(Em32* u) {
  StartWait(u);
  switch (Step(u)) {
    case 0:
      Em32Drawn(u, false);
      Em32KillGroup(u, u->effGroupA);
      Play(u, 82, 83, 0, kPlay5);
      Step(u) = 1;
      break;
    case 1:
      if (!Released(u)) break;
      // The motion was set looping while hidden and is not stepped until release; it starts afresh
      // without the loop so that the last step can wait for its end.
      Play(u, 82, 83, 0);
      Em32Shield(u, false);
      Em32Effect(u, 4, u->effGroupA);
      Em32Effect(u, 12, u->effGroupA);
      Em32Drawn(u, true);
      Step(u) = 2;
      break;
    default:
      if (EmEnded(EmTypeStep(u))) Em32To(u, EM32_THREAT);
      break;
  }
}

void Em32CeilingWait(Em32* u) {
  StartWait(u);
  Em32Drawn(u, false);
  Opacity(u, 0.0f);
  if (!Released(u)) return;
  Em32Shield(u, false);
  Em32NearestCeilingPoint(u);
  // Argument 1 makes Em32ComeDown end in the change to phase 1 instead of a move choice.
  Em32To(u, EM32_COME_DOWN, 1);
}

void Em32Show(Em32* u) {
  StartWait(u);
  if (EmEnterStep(u)) {
    Play(u, 120, EM_NO_KEYS, 0);
    Em32Drawn(u, true);
    Opacity(u, 1.0f);
    Em32Shield(u, true);
  }
  if (Step(u) != 1) return;  // it rests
  if (!EmEnded(EmTypeStep(u))) return;
  Em32Drawn(u, false);
  Opacity(u, 0.0f);
  // Step 2 has no way out in this state: the creature stays hidden, with only the guard and hit
  // timer renewed.
  Step(u) = 2;
}

void Em32ScriptWait(Em32* u) {
  StartWait(u);
  switch (Step(u)) {
    case 0:
      Em32Drawn(u, false);
      Play(u, 121, EM_NO_KEYS, 0);
      Step(u) = 1;
      break;
    case 1:
      if (!Released(u)) break;
      Play(u, 121, EM_NO_KEYS, 0);
      Em32Shield(u, false);
      Em32Effect(u, 4, u->effGroupA);
      Em32Drawn(u, true);
      Step(u) = 2;
      break;
    default:
      EmTypeStep(u);
      break;
  }
}

// ---- Leaps ---------------------------------------------------------------------------------------------------

void Em32Leap(Em32* u) {
  u->typeFlags |= EM32_GUARDED | EM32_NO_REACT | EM32_NO_BG;
  if (EmEnterStep(u)) {
    PlayPair(u, 26, 86, 10);
    FlatRest(u, u->leapTarget, true);
  }
  const uint16_t s = EmTypeStep(u);
  if (EmTypeEvents(u) & EM32_EV1) {
    FacePlayer(u, kLeapTurn);
    Glide(u, 0.1f);
  }
  if (!EmEnded(s) || Em32FindPerchPoint(u)) return;
  Em32To(u, Argument(u) == 1 || Em32InLeapZone(u) ? EM32_LEAP_LAND : EM32_LEAP_RECOVER);
}

void Em32LeapLand(Em32* u) {
  u->typeFlags |= EM32_GUARDED | EM32_NO_REACT | EM32_NO_BG;
  if (EmEnterStep(u)) {
    PlayIdle(u, 30);
    u->timerA = 90;
  }
  EmTypeStep(u);
  EmTimerDown(u->timerA);
  // With argument 1 the perch search waits for the 90 frames to run out; otherwise it is tried
  // each frame. Inside the leap zone the creature stays and goes on trying even after the time is
  // up.
  const bool tried = Argument(u) != 1 || u->timerA == 0;
  if (!(tried && Em32FindPerchPoint(u)) && !Em32InLeapZone(u) && u->timerA == 0) Em32To(u, EM32_LEAP_RECOVER);
  Em32LoopSound(u);
}

void Em32LeapRecover(Em32* u) {
  u->typeFlags |= EM32_GUARDED | EM32_NO_REACT | EM32_NO_BG;
  if (EmEnterStep(u)) {
    PlayPair(u, 28, 88, 10);
    Em32Effect(u, u->phase == 0 ? 24 : 25);
    Em32PickPerchPoint(u);
    FlatRest(u, u->leapTarget, false);
  }
  const uint16_t s = EmTypeStep(u);
  if (EmTypeEvents(u) & EM32_EV1) {
    FacePlayer(u, kLeapTurn);
    Glide(u, 0.3f);
  }
  if (!EmEnded(s)) return;
  u->climbPause = ClimbPause();
  Em32MoveChoice(u);
}

// ---- The ceiling ---------------------------------------------------------------------------------------------

void Em32ClimbUp(Em32* u) {
  u->typeFlags |= EM32_GUARDED | EM32_NO_REACT | EM32_NO_BG;
  if (EmEnterStep(u)) {
    PlayPair(u, 14, 114, 10);
    bool found = false;
    FlatRest(u, CurrentPoint(u, &found), false);
  }
  const uint16_t s = EmTypeStep(u);
  const uint8_t events = EmTypeEvents(u);
  if (events & EM32_EV4) Glide(u, 0.1f);
  if (events & EM32_EV1) Em32FirstVisit(u, 1);
  if (EmEnded(s)) Em32To(u, EM32_CEILING_HIDE);
}

void Em32CeilingHide(Em32* u) {
  u->typeFlags |= EM32_GUARDED | EM32_NO_BG;
  u->hitRecord.timer = 2;
  Em32Shield(u, true);
  switch (Step(u)) {
    case 0:
      Play(u, 14, EM_NO_KEYS, 10);
      u->timerA = 15;
      Step(u) = 1;
      break;
    case 1:
      EmTypeStep(u);
      if (u->timerA > 0) {
        --u->timerA;
        break;
      }
      Opacity(u, u->opacity - 0.1f);
      // The fade goes on until the value drops below 0, which is then set back to exactly 0.
      if (u->opacity >= 0.0f) break;
      Opacity(u, 0.0f);
      Em32Drawn(u, false);
      // Done once it is invisible. With 0 hp the last step stops before its countdown, so it does
      // not come down again.
      if (u->hp <= 1) u->hp = 0;
      Step(u) = 2;
      break;
    case 2: {
      PlayIdle(u, 30);
      Em32KillGroup(u, u->effGroupA);
      const uint8_t rank = Rank();
      // Later rules replace earlier ones: ranks 0 and 1 wait 120 to 179, 2 and 3 wait 90 to 149, 4
      // to 6 wait 60 to 89, 7 to 9 wait 45 to 104 and 10 waits 30 to 89.
      int32_t t = static_cast<int32_t>(EmTypeRand() % 30) + 60;
      if (rank < 4) t = static_cast<int32_t>(EmTypeRand() % 60) + 90;
      if (rank < 2) t = static_cast<int32_t>(EmTypeRand() % 60) + 120;
      if (rank > 6) t = static_cast<int32_t>(EmTypeRand() % 60) + 45;
      if (rank == 10) t = static_cast<int32_t>(EmTypeRand() % 60) + 30;
      u->timerA = t;
      Step(u) = 3;
      break;
    }
    default: {
      EnemyBase* p = EmTypePlayer();
      if (p) {
        // Keeps the hidden creature 2000 units along the player's own frame and 6000 above him,
        // turned to face against his yaw, so the point searches start near him.
        Vec4 at = EmFramePoint(p, 0.0f, 0.0f, 2000.0f);
        at.y = p->position.y + 6000.0f;
        ModelSetPos(u, &at);
        u->rotation.y = MathWrapAngle(p->rotation.y + kPi);
      }
      EmTypeStep(u);
      if (u->hp <= 0) break;  // fled into the ceiling for good
      const bool moving = p && p->routine[0] == 0 && p->routine[1] >= 1 && p->routine[1] <= 3;
      // Above 44 the count runs only while the player is in one of those three routines; the last
      // 44 frames run regardless. A wait of 60 thus needs 16 such frames first.
      if (u->timerA > 44 && !moving) break;
      if (u->timerA > 0) --u->timerA;
      // At 0 the timer stays there and the search repeats each frame, the drop before a climb
      // down, until one finds a point.
      if (u->timerA == 0 && !Em32FindDropPoint(u)) Em32FindCeilingPointClose(u);
      break;
    }
  }
  Em32LoopSound(u);
}

void Em32ComeDown(Em32* u) {
  u->typeFlags |= EM32_GUARDED | EM32_NO_REACT | EM32_NO_BG;
  Em32Shield(u, false);
  if (EmEnterStep(u)) {
    PlayPair(u, 16, 168, 10);
    Em32Effect(u, u->phase == 0 ? 22 : 23);
    Em32Effect(u, 4, u->effGroupA);
    bool found = false;
    const Vec4 at = CurrentPoint(u, &found);
    FlatRest(u, at, false);
    if (!found) u->moveRest = Vec4{};
    Em32Drawn(u, true);
  }
  // Fades in by a tenth a frame, capped at 1.
  Opacity(u, u->opacity + 0.1f > 1.0f ? 1.0f : u->opacity + 0.1f);
  const uint16_t s = EmTypeStep(u);
  const uint8_t events = EmTypeEvents(u);
  if (events & EM32_EV4) Glide(u, 0.15f);
  if ((events & EM32_EV1) && u->curPoint != EM32_NO_POINT) Em32FirstVisit(u, 0);
  if (!EmEnded(s)) return;
  u->climbPause = ClimbPause();
  // This is the arrival from Em32CeilingWait; a descent without the argument goes back to ordinary
  // moves.
  if (Argument(u) == 1) return Em32To(u, EM32_PHASE_ONE);
  Em32MoveChoice(u);
}
