/*
 * Runs the floor behaviour of one enemy unit as a state machine: idling, walking, running,
 * turning, side-stepping and recovering, with a walk, idle and end of its own for a second form. A
 * state function sets its type flags, does its setup when EmEnterStep reports entry, steps the
 * motion, then tests its exits in order of priority and leaves through Em2cTo. Since the first
 * exit that applies wins, the order of those tests is the behaviour. The state number is in
 * routine[1] and the step within it in routine[2]; timers, turn rate and gait stay on the unit
 * between calls.
 */
#include "prog/em/em2c_ground.h"

#include <algorithm>
#include <cmath>

#include "prog/em/em2c_surface.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

namespace {

constexpr float kPi = kMathPi;
constexpr float kAside = 1.9198623f;  // 110 degrees
constexpr float kAhead = 1.2217305f;  // 70 degrees
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION, kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
constexpr uint16_t kMirrored1 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED;
// The bits come from the motion being played, so one bit serves several purposes: kEventWindow
// withholds the dodge flag in the duck, ends the second form in the recovery and halves the
// movement of the leap down.
enum : uint8_t { kEventWindow = 0x1, kEventChoice = 0x4, kEventTurn = 0x10, kEventStagger = 0x80 };
enum : uint8_t { kRank2 = 2, kRank4 = 4 };

uint8_t Rank() { return g_SystemWork->game.rank; }
bool PlayerHasHp() { return g_SystemWork->game.playerHp > 0; }
// Distances are compared as squares to spare the root; 25000000 is 5000 units.
bool Far(const Em2c* u) { return u->playerDist2 > 25000000.0f; }
uint32_t IdleFlags(const Em2c* u) { return Em2cMirrored(u) ? 0x45u : uint32_t{kPlay5}; }

// The room's far leap: the player far, a draw, room 0x221 and the unit behind him.
bool FarLeap(const Em2c* u, uint32_t above) {
  // The random draw is made only for a far player, as && stops at the first false test. With above
  // = 8 the remainders 8 and 9 pass, two in ten.
  return Far(u) && EmTypeRand() % 10 >= above && Em2cInRoom() && Em2cBearing(u) > kPi / 2.0f;
}

// The idle and turn exits: hanging back, the second form, the far leap, the run, else the walk.
void GroundExit(Em2c* u) {
  // Every path ends in Em2cTo, so a caller must return straight after this and not test further
  // exits.
  if (Em2cHangingBack(u)) return Em2cTo(u, EM2C_TURN_ABOUT);
  if (Em2cSecondForm(u)) return Em2cTo(u, EM2C_FORM_WALK);
  if (FarLeap(u, 8)) return Em2cTo(u, EM2C_LEAP_VANISH);
  if (Em2cCoin() && Em2cFacingRoute(u) && u->runCooldown == 0) return Em2cTo(u, EM2C_RUN);
  Em2cTo(u, EM2C_WALK);
}

// The aim response; true when it changed the state.
enum class Aim { Idle, Walk, Run };
// Counts calls in a row in which the unit is aimed at. The first five return false, the sixth
// reacts, and a single call without aim starts the count again.
bool AimResponse(Em2c* u, Aim where) {
  if (!Em2cAimedAt(u)) {
    u->aimedCount = 0;
    return false;
  }
  if (++u->aimedCount <= 5) return false;
  const uint8_t before = u->routine[1];
  switch (where) {
    case Aim::Idle:
      // One draw in three tries the ceiling jump. The side-step follows when the draw fails or the
      // check declines; when the check accepts, any change of state is its own doing.
      if (!(EmTypeRand() % 3 == 0 && Em2cCeilingJumpCheck(u))) Em2cTo(u, EM2C_SIDE_STEP);
      break;
    case Aim::Walk: {
      const uint8_t w = g_SystemWork->game.weaponId;
      const bool light = w <= 4 || w == 16 || w == 17 || w == 38 || w == 43;
      // With one of the listed weapon ids one draw in ten roars. Otherwise a fresh draw decides
      // between ceiling jump and side-step, as in the idle.
      if (light && EmTypeRand() % 10 == 9) Em2cTo(u, EM2C_ROAR);
      else if (!(EmTypeRand() % 3 == 0 && Em2cCeilingJumpCheck(u))) Em2cTo(u, EM2C_SIDE_STEP);
      break;
    }
    case Aim::Run:
      // Remainders 6 to 9, four in ten, side-step. The rest clear the count, so the run gets six
      // more aimed calls before the next draw.
      if (EmTypeRand() % 10 > 5) Em2cTo(u, EM2C_SIDE_STEP);
      else u->aimedCount = 0;
      break;
  }
  // A step of 0 counts as a change as well, since a restart of the same state leaves routine[1] as
  // it was.
  return u->routine[1] != before || u->routine[2] == 0;
}

// Close, level with him and well off the route: the yaw takes the body's heading and it scuttles.
bool SideCorrection(Em2c* u) {
  const EnemyBase* p = EmTypePlayer();
  // Within 1200 units, compared as squares, and at most 500 apart in height.
  if (!p || u->playerDist2 >= 1440000.0f || std::fabs(u->world.at(3, 1) - p->position.y) > 500.0f) return false;
  // Only a turn strictly between 60 and 110 degrees is corrected this way.
  if (u->absTurnToRoute <= kPi / 3.0f || u->absTurnToRoute >= kAside) return false;
  u->rotation.y = Em2cForwardHeading(u);
  Em2cTo(u, EM2C_SCUTTLE);
  return true;
}

// The gait: its motions bound once (main motion and key table, the overlays), started at its frame.
void GaitStart(Em2c* u, const Em2cGait& gait, int frame) {
  // Kept on the unit because GaitBlend needs the flags again on each call.
  u->gait = gait;
  // GaitBlend hands this count to MotSet and lowers it by one a call until it rests at 0.
  u->gaitBlend = 5;
  u->gaitFrame = frame;
  EmTypePlay(u, gait.main, gait.keys, u->gaitBlend, gait.flags, frame);
  const uint32_t overlays[2] = {gait.overlayA, gait.overlayB};
  for (int i = 0; i < 2; ++i) {
    // Cleared first, so that nothing of the previous gait stays behind; GaitBlend looks at base to
    // see whether an overlay was bound.
    u->overlayMotions[i] = MotionData{};
    // Slot 0 stands for no overlay and is passed over without a report.
    if (overlays[i] && !EmPackMotion(u, EmPackSlotOffset(overlays[i]), &u->overlayMotions[i]))
      EmTypeReport(u, overlays[i], "(a gait overlay) is absent: the gait plays without it");
  }
}

// Each frame the gait's motion restarts at its frame with its blend, the overlay at the same frame
// weighted by |turnRate| / 256; true at a loop end (the frame goes back to 0).
bool GaitBlend(Em2c* u, bool walk) {
  // With nothing to play, each call counts as a loop end. The run counts loop ends to finish, so
  // it still comes to its end.
  if (u->ownMissing || !u->motion.data) return true;
  const MotionData* main = u->motion.data;
  MotSet(u, &u->motion, main, u->motion.table, static_cast<uint32_t>(u->gaitBlend), u->gait.flags, u->gaitFrame);
  // The walk picks its overlay by the sign of the turn: zero or negative takes the second,
  // positive the first. The run uses the first whatever the sign.
  const MotionData& overlay = walk && u->turnRate <= 0.0f ? u->overlayMotions[1] : u->overlayMotions[0];
  if (overlay.base) {
    MotSet(u, &u->motion2, &overlay, nullptr, static_cast<uint32_t>(u->gaitBlend), u->gait.flags, u->gaitFrame);
    u->motion2.stateFlags |= MOT_STATE_LAYER;
    // At the run's cap of 255 the weight is 255 / 256, just under full.
    u->motion2.layerWeight = std::fabs(u->turnRate) / 256.0f;
    u->blendLayer = &u->motion2;
  }
  if (u->gaitBlend > 0) --u->gaitBlend;
  const int frames = static_cast<int>(MotGetFrameCount(&u->motion));
  // With 40 frames, 38 goes to 39 and 39 goes to 0. A count of 0 or 1 holds the frame at 0 and
  // reports a loop end on each call.
  u->gaitFrame = u->gaitFrame + 1 >= frames ? 0 : u->gaitFrame + 1;
  return u->gaitFrame == 0;
}

// The common tail of the walk and the run: the frames walked, the fall, the stuck side-step, the
// breathing.
void MovingTail(Em2c* u) {
  ++u->walkFrames;
  // The fall goes before the stuck test, so that a side-step cannot replace a fall that has just
  // begun.
  if (Em2cFallCheck(u)) return;
  if (u->stuckCount > 30) return Em2cTo(u, EM2C_SIDE_STEP);
  Em2cLoopSound(u);
}

// Callers save routine[1], make a call that may change the state, and stop if this is true; going
// on would let a later exit overwrite the new state.
bool Changed(const Em2c* u, uint8_t before) { return u->routine[1] != before || u->routine[2] == 0; }

// The end of the roar and the crouch: B without rules 1 and 3, else the run on a coin, else the turn or
// the walk.
void RoarEnd(Em2c* u) {
  // With both rules off, choice B can pick only the bite, the tail sweep, the lunge bite or the
  // snap, so it cannot lead back into a roar or a crouch.
  if (Em2cChoiceB(u, false, false) || Em2cRunOnCoin(u)) return;
  Em2cTo(u, Em2cHangingBack(u) ? EM2C_TURN_ABOUT : EM2C_WALK);
}

// The second form ends at this key (once): the form's bit and the glow.
void EndForm(Em2c* u, bool sounds) {
  // The form bit is its own guard: the event bit may be seen on several frames, and after the
  // first one this returns early.
  if (!Em2cSecondForm(u)) return;
  u->typeFlags &= ~EM2C_SECOND_FORM;
  if (sounds) {
    Em2cSound(u, 53);
    Em2cSound(u, 54);
  }
  Em2cEndGlow(u);
}

}  // namespace

// Once sight, facing and reach have passed, some attack, roar or crouch is certain to be chosen.
// The special cases come first and the even draw of three takes what is left.
bool Em2cChoiceA(Em2c* u, bool run) {
  if (!Em2cInSight(u) || !Em2cFacingRoute(u)) return false;
  const float bearing = Em2cBearing(u), d2 = u->playerDist2;
  // Reach is 1300 units when the bearing is past 90 degrees and 3500 otherwise.
  if (!(bearing > kPi / 2.0f ? d2 < 1690000.0f : d2 < 12250000.0f)) return false;
  // The draw is made only against a helpless player; remainders 5 to 9 pass, one in two.
  if (Em2cPlayerHelpless() && EmTypeRand() % 10 > 4 && !Em2cSecondForm(u)) {
    Em2cTo(u, EM2C_ROAR);
  } else if (bearing > kPi / 2.0f) {
    // From behind, the distance is taken to the point from Em2cPlayerRoot and not to the player's
    // position: under 2500 units bites, beyond that lunges.
    const Vec4 root = Em2cPlayerRoot(20.0f);
    Em2cTo(u, EmFlatDist2(u->position, root) < 6250000.0f ? EM2C_BITE : EM2C_LUNGE_BITE);
  } else if (d2 < 6250000.0f) {
    Em2cTo(u, EM2C_BITE);
  } else if (EmTypeRand() % 10 > 7 && bearing < kAhead) {
    // Reached from 2500 units out, on two draws in ten and with a bearing under 70 degrees. The
    // run crouches without a further draw; the walk roars instead on one more draw in ten.
    Em2cTo(u, run ? EM2C_CROUCH : (EmTypeRand() % 10 == 9 ? EM2C_ROAR : EM2C_CROUCH));
  } else {
    switch (EmTypeRand() % 3) {
      // Bearings past 90 degrees were dealt with above, so here the lunge is left for a bearing of
      // exactly 90.
      case 1: Em2cTo(u, bearing < kPi / 2.0f ? EM2C_TAIL_SWEEP : EM2C_LUNGE_BITE); break;
      case 2: Em2cTo(u, EM2C_LUNGE_BITE); break;
      default: Em2cTo(u, EM2C_SNAP); break;
    }
  }
  return true;
}

bool Em2cChoiceB(Em2c* u, bool rule1, bool rule3) {
  if (!Em2cInSight(u) || !Em2cFacingRoute(u)) return false;
  const float bearing = Em2cBearing(u), d2 = u->playerDist2;
  // Past 90 degrees the reach is 2000 units, longer than the 1300 of choice A; otherwise both use
  // 3500.
  if (!(bearing > kPi / 2.0f ? d2 < 4000000.0f : d2 < 12250000.0f)) return false;
  if (rule1 && Em2cPlayerHelpless() && EmTypeRand() % 10 > 4 && !Em2cSecondForm(u)) {
    Em2cTo(u, EM2C_ROAR);
  } else if (d2 < 6250000.0f && bearing < kPi / 2.0f) {
    Em2cTo(u, EM2C_BITE);
  } else if (rule3 && EmTypeRand() % 10 > 7 && bearing < kAhead) {
    Em2cTo(u, EmTypeRand() % 10 == 9 ? EM2C_ROAR : EM2C_CROUCH);
  } else {
    // A bearing past 90 degrees ends up here even at close range, because the bite asks for less
    // than 90.
    switch (EmTypeRand() % 3) {
      case 1: Em2cTo(u, EM2C_TAIL_SWEEP); break;
      case 2: Em2cTo(u, EM2C_LUNGE_BITE); break;
      default: Em2cTo(u, EM2C_SNAP); break;
    }
  }
  return true;
}

// The run is tried before the form is looked at, so a unit in its second form can also leave by
// running.
void Em2cEndChoice(Em2c* u, bool formVariant) {
  if (Em2cHangingBack(u)) return Em2cTo(u, EM2C_TURN_ABOUT);
  if (Em2cRunOnCoin(u)) return;
  Em2cTo(u, formVariant && Em2cSecondForm(u) ? EM2C_FORM_WALK : EM2C_WALK);
}

bool Em2cRunOnCoin(Em2c* u) {
  // Unlike GroundExit and the walk, this does not look at runCooldown.
  if (!(Em2cCoin() && Em2cFacingRoute(u))) return false;
  Em2cTo(u, EM2C_RUN);
  return true;
}

void Em2cWalkSteer(Em2c* u, bool second) {
  const float clamp = second ? kPi / 3.0f : kPi / 4.0f;
  // The step limit of pi lets the whole angle through; the clamp then cuts it to 45 degrees, or 60
  // in the second form.
  const float s = std::clamp(MathYawStepTo(&u->position, &u->routeTarget, u->rotation.y, kPi), -clamp, clamp);
  // Four fifths of the old rate are kept, which smooths the turn. At the clamp both factors aim at
  // the same 255 (324.6761 * pi / 4 and 243.50705 * pi / 3); from rest the rate goes 51, 91.8 and
  // so on towards it.
  u->turnRate = 0.8f * u->turnRate + 0.2f * (second ? 243.50705f : 324.6761f) * s;
  // A rate of 255 turns the unit by 0.049 radians a call, pi / 64 or about 2.8 degrees.
  u->rotation.y = MathWrapAngle(u->rotation.y + u->turnRate / 255.0f * 0.049087387f);
}

// ---- The states ---------------------------------------------------------------------------------------

void Em2cIdle(Em2c* u) {
  u->typeFlags |= EM2C_DODGES | EM2C_LOOKS;
  if (EmEnterStep(u)) Em2cPlay(u, 6, EM_NO_KEYS, 30, IdleFlags(u));
  EmTypeStep(u);
  // When the player has no hit points the wait is never acted on, and only the aim response or a
  // fall can end the idle.
  if (PlayerHasHp()) {
    const bool hit = EmHitIsActive(&u->hitRecord);
    // The wait is cut short at rank 4 when the player is far or the route lies more than 90
    // degrees off, and from rank 2 by an active hit.
    if ((u->absTurnToRoute > kPi / 2.0f && Rank() >= kRank4) || (Far(u) && Rank() >= kRank4) || (hit && Rank() >= kRank2))
      u->actionWait = 0;
    if (u->actionWait == 0 && !Em2cPortalAmbush(u)) return GroundExit(u);
    // The ambush check may have moved the unit to another state, and the tests below belong to the
    // idle.
    if (u->routine[1] != EM2C_IDLE) return;
  }
  if (AimResponse(u, Aim::Idle) || Em2cFallCheck(u)) return;
  Em2cLoopSound(u);
}

void Em2cWalk(Em2c* u) {
  u->typeFlags |= EM2C_DODGES;
  if (EmEnterStep(u)) {
    u->turnRate = 0.0f;
    GaitStart(u, {7, 8, 13, 12, kPlay5}, Em2cMirrored(u) ? 11 : 32);
  }
  Em2cWalkSteer(u, false);
  GaitBlend(u, true);
  EmTypeStep(u);
  const uint8_t before = u->routine[1];
  Em2cDoorOnPath(u);
  // A door in the way or an aim response ends the frame here, before the wait and the attacks can
  // override it.
  if (Changed(u, before) || AimResponse(u, Aim::Walk)) return;
  if (u->actionWait > 0) {
    // While a wait is running the walk gives way: to the scuttle within 1500 units and 45 degrees
    // of the route, else to the idle.
    const bool scuttle = u->playerDist2 < 2250000.0f && u->absTurnToRoute < kPi / 4.0f;
    return Em2cTo(u, scuttle ? EM2C_SCUTTLE : EM2C_IDLE);
  }
  if (Em2cChoiceA(u, false) || SideCorrection(u) || Em2cPortalAmbush(u)) return;
  // The run starts beyond 10000 units of route, or beyond 5000 with the player in sight, once the
  // cooldown that Em2cRun sets to 150 has reached 0.
  if (u->runCooldown == 0 && (u->routeDist > 10000.0f || (Em2cInSight(u) && u->routeDist > 5000.0f)))
    return Em2cTo(u, EM2C_RUN);
  MovingTail(u);
}

void Em2cRun(Em2c* u) {
  u->typeFlags |= EM2C_LOOKS;
  if (EmEnterStep(u)) {
    u->turnRate = Far(u) ? 255.0f : 0.0f;
    GaitStart(u, {9, 10, 11, 0, kPlay5}, Em2cMirrored(u) ? 8 : 0);
    // Counts loops of the motion, not frames: the fifteenth loop end sends the unit to the idle.
    u->stateTimer = 15;
    u->stateTimer2 = 0;
    u->runCooldown = 150;
  }
  EmTypeTurnTo(u, u->routeTarget, kPi / 32.0f);
  // Fires on the first frame and then on every sixth, as the count is tested before it is raised.
  if (u->stateTimer2++ % 6 == 0) Em2cEffect(u, 14, u->auraGroup);
  // In the run the rate does not steer, which EmTypeTurnTo does; it only weights the overlay. From
  // 0 it takes 16 frames to reach the cap of 255, and as many to fall back.
  if (Far(u) && Rank() >= kRank2) u->turnRate = std::min(u->turnRate + 16.0f, 255.0f);
  else u->turnRate = std::max(u->turnRate - 16.0f, 0.0f);
  const bool looped = GaitBlend(u, false);
  EmTypeStep(u);
  if (looped && u->stateTimer > 0) --u->stateTimer;
  const uint8_t before = u->routine[1];
  Em2cDoorOnPath(u);
  if (Changed(u, before) || AimResponse(u, Aim::Run)) return;
  if (looped && u->stateTimer == 0) return Em2cTo(u, EM2C_IDLE);
  if (Em2cChoiceA(u, true) || SideCorrection(u)) return;
  MovingTail(u);
}

void Em2cTurnAbout(Em2c* u) {
  u->typeFlags |= EM2C_BUSY;
  if (EmEnterStep(u)) {
    const bool second = Em2cSecondForm(u);
    Em2cPlay(u, second ? 51 : 18, second ? 52 : 19, 5, Em2cKeepSide(u));
    u->stateTimer = 60;
    // Half a turn ahead of the yaw. The steering below measures the route against this angle and
    // adds the same step to both, so it trims the turn-about without replacing it.
    u->stateAngle = u->rotation.y + kPi;
  }
  if (EmTypeEvents(u) & kEventTurn) {
    // At most 5.625 degrees a frame.
    const float s = MathYawStepTo(&u->position, &u->routeTarget, u->stateAngle, kPi / 32.0f);
    u->stateAngle += s;
    u->rotation.y = MathWrapAngle(u->rotation.y + s);
  }
  if (EmCycled(EmTypeStep(u)) && !Em2cPortalAmbush(u)) return GroundExit(u);
  if (u->routine[1] != EM2C_TURN_ABOUT || Em2cFallCheck(u)) return;
  Em2cLoopSound(u);
}

void Em2cAppear(Em2c* u) {
  u->typeFlags |= EM2C_BUSY | EM2C_LOOKS;
  if (EmEnterStep(u)) Em2cPlay(u, 6, EM_NO_KEYS, 30, kPlay5);
  if (u->routine[2] == 1) {
    EmTypeStep(u);
    // The first step idles until the player is within 10000 units.
    if (u->playerDist2 >= 100000000.0f) return;
    const EnemyBase* p = EmTypePlayer();
    // The sign of the full turn towards the player picks the side; with no player it is 0 and the
    // motion plays unmirrored.
    const float toward = p ? MathYawStepTo(&u->position, &p->position, u->rotation.y, kPi) : 0.0f;
    Em2cPlay(u, 14, 15, 5, toward >= 0.0f ? kPlay1 : kMirrored1);
    Em2cEffect(u, 9, u->auraGroup);
    Em2cSound(u, 64);
    u->routine[2] = 2;
    return;
  }
  if (EmCycled(EmTypeStep(u))) Em2cEndChoice(u, true);
}

void Em2cSideStep(Em2c* u) {
  u->typeFlags |= EM2C_BUSY | EM2C_LOOKS;
  if (EmEnterStep(u)) {
    // The probes start 500 up and reach 2000 to either side in the unit's own frame.
    const Vec4 from = Em2cFramePoint(u, 0.0f, 500.0f, 0.0f);
    const bool right = EmMainClear(from, Em2cFramePoint(u, 2000.0f, 500.0f, 0.0f), EM2C_SURFACE_MASK);
    const bool left = EmMainClear(from, Em2cFramePoint(u, -2000.0f, 500.0f, 0.0f), EM2C_SURFACE_MASK);
    // Mirrored means left, and needs the left clear. With both sides clear the coin decides, with
    // one clear that side is taken, and with neither the motion plays to the right.
    const bool mirrored = left && (Em2cCoin() || !right);
    Em2cPlay(u, 14, 15, 5, mirrored ? kMirrored1 : kPlay1);
    Em2cEffect(u, 9, u->auraGroup);
    Em2cStopBreath(u);
    Em2cSound(u, 64);
  }
  if (Em2cInSight(u) && Em2cFacingRoute(u)) EmTypeTurnTo(u, u->routeTarget, kPi / 32.0f);
  if (EmCycled(EmTypeStep(u))) return Em2cEndChoice(u, false);
  // The event lets the side-step break off into an attack or a run; if neither is chosen it plays
  // on to its end.
  if ((EmTypeEvents(u) & kEventChoice) && Em2cInSight(u) && !Em2cChoiceB(u, true, true)) Em2cRunOnCoin(u);
}

void Em2cScuttle(Em2c* u) {
  u->typeFlags |= EM2C_LOOKS | (u->routine[3] == 0 ? EM2C_BUSY : 0u);
  if (EmEnterStep(u)) {
    Em2cPlay(u, 38, 39, 5, kPlay1);
    EmTypeEffect(u, EM2C_BANK, 43);
    u->stateTimer = 10;
  }
  if (u->stateTimer > 0) {
    --u->stateTimer;
    // Ten frames at up to 11.25 degrees make 112.5, a little more than the 110-degree limit in
    // SideCorrection.
    EmTypeTurnTo(u, u->routeTarget, kPi / 16.0f);
  }
  if (!EmCycled(EmTypeStep(u)) || Em2cPortalAmbush(u)) return;
  // Remainders 6 to 9 pass, four in ten, against two in ten in GroundExit.
  if (Far(u) && EmTypeRand() % 10 > 5 && Em2cInRoom() && Em2cBearing(u) > kPi / 2.0f) return Em2cTo(u, EM2C_LEAP_VANISH);
  if (Em2cPlayerHelpless() && EmTypeRand() % 10 > 4 && !Em2cSecondForm(u)) return Em2cTo(u, EM2C_ROAR);
  Em2cTo(u, EM2C_WALK);
}

void Em2cRoar(Em2c* u) {
  u->typeFlags |= EM2C_DODGES;
  if (EmEnterStep(u)) {
    Em2cPlay(u, 67, EM_NO_KEYS, 5, kPlay1);
    u->damageAccum = 0;
    u->stateTimer = 20;
  }
  if (const EnemyBase* p = EmTypePlayer()) EmTypeTurnTo(u, p->position, kPi / 20.0f);
  const uint16_t s = EmTypeStep(u);
  // The narrow band around frame 25 allows for a frame number that is not whole.
  if (EmTypeFrameWithin(u, 24.7f, 25.3f)) Em2cSound(u, 69);
  if (EmCycled(s)) RoarEnd(u);
}

void Em2cCrouch(Em2c* u) {
  u->typeFlags |= EM2C_DODGES;
  if (EmEnterStep(u)) {
    Em2cPlay(u, 36, 37, 5, kPlay1);
    u->stateTimer = 20;
  }
  if (const EnemyBase* p = EmTypePlayer()) EmTypeTurnTo(u, p->position, kPi / 20.0f);
  if (EmCycled(EmTypeStep(u))) return RoarEnd(u);
  // Only rank 4 and above may break off early. If choice B declines, Em2cRunOnCoin tosses again,
  // so a run here takes two coins.
  if ((EmTypeEvents(u) & kEventChoice) && Em2cCoin() && Rank() >= kRank4) {
    if (Em2cInSight(u) && Em2cChoiceB(u, false, false)) return;
    Em2cRunOnCoin(u);
  }
}

void Em2cDuck(Em2c* u) {
  if (EmEnterStep(u)) {
    switch (EmTypeRand() % 3) {
      case 1: Em2cPlay(u, 126, 127, 4, kPlay1); break;
      case 2: Em2cPlay(u, 126, 127, 4, kMirrored1); break;
      default: Em2cPlay(u, 124, 125, 4, kPlay1); break;
    }
    Em2cEffect(u, 11, u->auraGroup);
    Em2cStopBreath(u);
    Em2cSound(u, 64);
    EmHitSetTimer(&u->hitRecord, 0, 3);
  }
  // The dodge flag is left out while the event window is open.
  if (!(EmTypeEvents(u) & kEventWindow)) u->typeFlags |= EM2C_DODGES;
  if (EmCycled(EmTypeStep(u))) return Em2cEndChoice(u, false);
  if ((EmTypeEvents(u) & kEventChoice) && Em2cCoin()) {
    if (Em2cInSight(u) && Em2cChoiceB(u, false, false)) return;
    Em2cRunOnCoin(u);
  }
}

void Em2cPause(Em2c* u) {
  u->typeFlags |= EM2C_STAGGERS;
  // Between 30 and 59 frames.
  if (EmEnterStep(u)) u->waitCountdown = static_cast<int32_t>(30 + EmTypeRand() % 30);
  EmTypeStep(u);
  // When the form's time is used up the wait is dropped; Em2cRecover then finds no time left and
  // plays the motion that ends the form.
  if (Em2cSecondForm(u) && u->secondFormTimer == 0) u->waitCountdown = 0;
  if (EmTimerRun(u->waitCountdown)) Em2cTo(u, EM2C_RECOVER);
}

void Em2cRecover(Em2c* u) {
  u->typeFlags |= EM2C_NO_REACTION | EM2C_BUSY;
  if (EmEnterStep(u)) {
    const bool keep = Em2cSecondForm(u) && u->secondFormTimer > 0;
    Em2cPlay(u, keep ? 65 : 118, keep ? 66 : 119, 10, kPlay1);
    // Remembers which motion was picked: 1 lets the event window end the form, 0 leaves the form
    // in place.
    u->routine[3] = keep ? 0 : 1;
  }
  const uint16_t s = EmTypeStep(u);
  const uint8_t e = EmTypeEvents(u);
  if (u->routine[3] == 1 && Em2cSecondForm(u) && (e & kEventWindow)) EndForm(u, true);
  if (EmCycled(s)) {
    u->damageAccum = 0;
    if (Em2cHangingBack(u)) return Em2cTo(u, EM2C_TURN_ABOUT);
    if (Em2cSecondForm(u)) return Em2cTo(u, EM2C_FORM_WALK);
    return Em2cTo(u, Em2cAimedAt(u) ? EM2C_SIDE_STEP : EM2C_WALK);
  }
  // Time may run out while the form-keeping motion plays. With the stagger bit the recovery starts
  // again, now with the ending motion; without it the unit goes to the form's own end.
  if ((e & kEventChoice) && Em2cSecondForm(u) && u->secondFormTimer == 0)
    Em2cTo(u, (e & kEventStagger) ? EM2C_RECOVER : EM2C_FORM_ENDS);
}

void Em2cLeapDown(Em2c* u) {
  if (EmEnterStep(u)) Em2cPlay(u, 86, 88, 5, 0);
  switch (u->routine[2]) {
    case 1: {
      u->rotation.y = MathWrapAngle(u->rotation.y + MathAngleStep(u->rotation.y, u->jumpYaw, kPi / 16.0f));
      const uint16_t s = EmTypeStep(u);
      Vec4 dp{}, dr{};
      // The motion was started without the root motion flag, so its movement is sampled and
      // applied by hand, which allows it to be halved inside the window.
      if (u->motion.data) MotBlendSample(u, &u->motion, 0, &dp, &dr);
      if (EmTypeEvents(u) & kEventWindow) {
        dp = Vec4{dp.x * 0.5f, dp.y * 0.5f, dp.z * 0.5f, 0.0f};
        dr = Vec4{dr.x * 0.5f, dr.y * 0.5f, dr.z * 0.5f, 0.0f};
        u->typeFlags |= EM2C_AIRBORNE;
        EmHitSetTimer(&u->hitRecord, 0, 2);
      }
      MotApplyRootDelta(u, &dp, &dr);
      if (!EmCycled(s)) return;
      Em2cPlay(u, 86, 89, 5, MOT_PLAY_LOOP);
      u->fallVelocity = Vec4{0.0f, -450.0f, 30.0f, 0.0f};
      u->routine[2] = 2;
      return;
    }
    case 2: {
      u->typeFlags |= EM2C_AIRBORNE;
      EmHitSetTimer(&u->hitRecord, 0, 2);
      u->position = Vec4{u->position.x + u->fallVelocity.x, u->position.y + u->fallVelocity.y,
                         u->position.z + u->fallVelocity.z, 1.0f};
      // Lowered after the move, so the fall covers 450, 470, 490 and so on per frame.
      u->fallVelocity.y -= 20.0f;
      EmTypeStep(u);
      const float floor = EmTypeFloorAt(u->position);
      // kHitNoFloor is the lowest height used, so the fall ends even where no floor is found.
      const float ground = floor > kHitNoFloor ? floor : kHitNoFloor;
      if (ground < u->position.y) return;
      u->position.y = ground;
      Em2cPlay(u, 86, 90, 5, kPlay1);
      u->routine[2] = 3;
      return;
    }
    default:
      if (!EmCycled(EmTypeStep(u))) return;
      if (Em2cHangingBack(u)) return Em2cTo(u, EM2C_TURN_ABOUT);
      Em2cTo(u, Em2cSecondForm(u) ? EM2C_FORM_WALK : EM2C_WALK);
  }
}

void Em2cFormIdle(Em2c* u) {
  u->typeFlags |= EM2C_BUSY | EM2C_LOOKS;
  if (EmEnterStep(u)) Em2cPlay(u, 42, EM_NO_KEYS, 30, IdleFlags(u));
  EmTypeStep(u);
  // Unlike Em2cIdle, neither rank nor a hit shortens this wait, and being aimed at gets no answer.
  if (PlayerHasHp() && u->actionWait == 0) return Em2cTo(u, Em2cHangingBack(u) ? EM2C_TURN_ABOUT : EM2C_FORM_WALK);
  if (Em2cFallCheck(u)) return;
  Em2cLoopSound(u);
}

void Em2cFormWalk(Em2c* u) {
  u->typeFlags |= EM2C_BUSY;
  if (EmEnterStep(u)) GaitStart(u, {43, 44, 50, 49, kPlay5}, Em2cMirrored(u) ? 11 : 34);
  Em2cWalkSteer(u, true);
  GaitBlend(u, true);
  EmTypeStep(u);
  const uint8_t before = u->routine[1];
  Em2cDoorOnPath(u);
  if (Changed(u, before)) return;
  // This is the common idle; its GroundExit brings a second-form unit back to this walk unless it
  // hangs back.
  if (u->actionWait > 0) return Em2cTo(u, EM2C_IDLE);
  if (Em2cInSight(u) && u->playerDist2 < 4000000.0f && Em2cFacingRoute(u)) return Em2cTo(u, EM2C_FORM_BITE);
  if (Em2cFallCheck(u)) return;
  // Tested after the bite and the fall, so a unit whose time is up may still bite first.
  if (u->secondFormTimer == 0) return Em2cTo(u, EM2C_FORM_ENDS);
  Em2cLoopSound(u);
}

void Em2cFormEnds(Em2c* u) {
  u->typeFlags |= EM2C_NO_REACTION | EM2C_LOOKS;
  if (EmEnterStep(u)) {
    Em2cPlay(u, 47, 48, 5, kPlay1);
    EmTypeEffect(u, EM2C_BANK, 38);
  }
  const uint16_t s = EmTypeStep(u);
  if (EmTypeEvents(u) & kEventWindow) EndForm(u, false);
  if (!EmCycled(s)) return;
  u->damageAccum = 0;
  // The walk gives way to the idle or the scuttle while this is above 0, which makes a short
  // pause; the run does not read it.
  u->actionWait = 30;
  if (Em2cHangingBack(u)) return Em2cTo(u, EM2C_TURN_ABOUT);
  Em2cTo(u, Far(u) ? EM2C_RUN : EM2C_WALK);
}
