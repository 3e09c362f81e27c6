/*
 * Drives a four-legged animal through one state machine with wild, trapped and ally behaviour.
 * Each frame Move first settles hits, then refreshes the route targets and angles, runs the
 * current state, and last turns the head and resolves collision. routine[0] picks the main
 * routine, routine[1] the state and routine[2] the step within it; a state hands over by setting a
 * new one. The states share the typeFlags bits, the alarm timer and the target that RouteUpdate
 * fills. Freeing a trapped animal runs in parallel on the player through an external routine.
 */
#include "prog/em/em21.h"

#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_link.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_item_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/enemy/variants/em_variants.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include <cmath>
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/route/route.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/view/camera_view.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"

const char EM21_MODULE_FILE[] = "rel\\em21.rel";

namespace {

constexpr float kPi = kMathPi;
constexpr float kDeg = kPi / 180.0f;
enum : uint32_t { kModel = 3, kTexture0 = 4, kTexture1 = 5 };
enum : int { kCryFlee = 11, kCryTrapped = 12, kCryAway = 7, kGrowl = 5 };
constexpr Vec4 kRunOffPoint{-24950.0f, -400.0f, -26740.0f, 1.0f};
constexpr uint32_t kPadLockLow = 0xefcf1000u, kPadLockHigh = 0x540u;
enum : uint8_t { kMusicType = 1, kMusicStream = 14 };
enum : uint32_t { kProgressFreed = 12 };

// Left and right parts trade places for mirrored motions: 7 with 8, 9 to 12 with 13 to 16, 18 to
// 21 with 22 to 25, while 0 to 6 and 17 map to themselves. The pairs must stay symmetric, so that
// mirroring twice gives the first pose again.
const EmMirrorTable<50> kMirror{0, 1, 2, 3, 4, 5, 6, 8, 7, 13, 14, 15, 16, 9, 10, 11, 12, 17, 22, 23, 24, 25, 18, 19, 20, 21};

bool Ally(const Em21* u) { return (u->typeFlags & EM21_ALLY_MODE) != 0; }

void Play(Em21* u, uint32_t motion, uint32_t keys, uint32_t blend, uint32_t flags) {
  EmTypePlay(u, motion, keys, blend, flags);
}

// The old sound is stopped through its handle before the handle is overwritten; otherwise a
// running cry could no longer be stopped and two would overlap.
void Cry(Em21* u, int index) {
  EmTypeSoundStop(&u->cry);
  u->cry = EmTypeSound(u, index);
}

// Turns toward a point at most `max` a frame and leans into the turn.
void TurnLean(Em21* u, const Vec4& point, float max) {
  const float turn = EmTypeTurnTo(u, point, max);
  EmTypeLean(u, &u->lean, turn, 30.0f * kDeg, 0.049f);
}
// Radians a frame: about 3.4 degrees normally, 4.5 while the stuck timer that Move sets on a
// blocked step is running, so the animal turns away from an obstacle faster.
float RunTurn(const Em21* u) { return u->stuckTimer > 0 ? 0.0785f : 0.0589f; }

// The look motion: motion 7 with key table 14, 15 or 16 for a draw of 1, 2 or 3, else 13.
void PlayLook(Em21* u) {
  const uint32_t r = EmTypeRand() % 4;
  Play(u, 7, r == 0 ? 13 : 13 + r, 30, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
}

bool PlayerFacesUnit(const Em21* u, float halfAngle) {
  const ModelObject* p = EmTypePlayer();
  return p && UnitIsFacing(p, u, halfAngle);
}

// The timer starts at 2 because Move counts it down before RouteUpdate tests it: the next frame
// still sees 1 and aims at a flee point instead of the player.
void ToFlee(Em21* u) {
  u->alarmTimer = 2;
  EmSetMoveState(u, EM21_FLEE);
}

// The trap sprung: it opens (main routine 1, sub-state 4) and the unit runs off at once.
void SpringTrap(Em21* u, EnemyBase* trap) {
  EmSetMoveState(trap, EM21_TRAP_SPRUNG);
  EmSetMoveState(u, EM21_RUN_OFF, 1);
  EmHitSetTimer(&u->hitRecord, 0, 60);
}

// The type takes no damage: a blast or a hit makes it flee, or springs its trap.
void ReactionCheck(Em21* u) {
  EmHitRecord& hit = u->hitRecord;
  // The trap counts only in the trapped state. A trapped unit with no linked trap gets null here
  // and flees like a wild one.
  EnemyBase* trap = u->routine[1] == EM21_TRAPPED ? u->trap.Get() : nullptr;
  if (!EmHitIsActive(&hit) && EmTypeAlertKills(u)) {
    EmHitSetTimer(&hit, 0, 30);
    // An ally keeps the hit timer but does not flee; AllyState reads the active hit record itself
    // and answers with a lunge.
    if (Ally(u)) return;
    if (trap) return SpringTrap(u, trap);
    // A freed or departing animal is left alone, since a new state would break off its exit.
    if (u->routine[1] != EM21_FREED && u->routine[1] != EM21_RUN_OFF) ToFlee(u);
    return;
  }
  if (!EmTypeTakeHit(u)) return;
  if (Ally(u)) return;
  if (trap) return SpringTrap(u, trap);
  if (u->routine[1] != EM21_FREED && u->routine[1] != EM21_RUN_OFF) EmSetMoveState(u, EM21_FLEE);
  EmHitSetTimer(&hit, 0, 60);
}

RouteAgent Agent(Em21* u) { return RouteAgent{u->position, u->body.flags, u->id, &u->route}; }

void RouteUpdate(Em21* u) {
  const ModelObject* player = EmTypePlayer();
  // On an early return the yaws, target and distances keep their last values, so the states may
  // work with figures some frames old. EM21_ROUTE_KNOWN, which Move clears each frame, marks the
  // frames with fresh ones.
  if (u->hp <= 0 || !player || RouteIsOthersTurn(u)) return;
  RouteAgent agent = Agent(u);
  RouteNextPoint(agent, &player->position, &u->playerRoute, 0, nullptr);
  u->typeFlags |= EM21_ROUTE_KNOWN;
  u->playerYaw = MathYawDelta(&u->position, &u->playerRoute, u->rotation.y);
  u->playerYawAbs = std::fabs(u->playerYaw);
  if (Ally(u)) {
    u->target = u->jumpPoint;
  } else if (u->typeFlags & EM21_TO_WANDER) {
    u->target = u->wanderPoint;
  } else {
    u->target = u->playerRoute;
    // Measured only when the target is the player's route point; during a wander or in ally mode
    // the earlier distance stands.
    u->routeDist = RouteDistance(&u->position, &player->position);
  }
  // This comes after the choice above so that an alarm overrides any target, and before the yaw
  // and distance below so that they describe the flee point.
  if (u->alarmTimer > 0) RouteGetFleePoint(agent, &player->position, &u->target);
  u->targetYaw = MathYawDelta(&u->position, &u->target, u->rotation.y);
  u->targetYawAbs = std::fabs(u->targetYaw);
  u->targetDist2 = EmFlatDist2(u->position, u->target);
}

// The head follows the target unit (or the player) while the look bit holds, else it relaxes; parts
// 3, 4 and 5 each take a third.
void HeadLook(Em21* u) {
  const ModelObject* look = u->targetUnit.Get() ? u->targetUnit.Get() : EmTypePlayer();
  if ((u->typeFlags & EM21_LOOK) && look) {
    float yaw = MathYawDelta(&u->position, &look->position, u->rotation.y);
    const float limit = 60.0f * kDeg;
    // Clamped to 60 degrees either side, so with the split into thirds no joint turns more than
    // 20. The head closes on this angle by at most 0.0982 radians a frame, about 5.6 degrees.
    yaw = yaw > limit ? limit : yaw < -limit ? -limit : yaw;
    u->headYaw += MathAngleStep(u->headYaw, yaw, 0.0982f);
    const FrameObject* head = ModelGetPart(u, 4);
    const FrameObject* lookHead = ModelGetPart(const_cast<ModelObject*>(look), 4);
    float pitch = 0.0f;
    if (head && lookHead) {
      const float dy = lookHead->jointWorld.y - head->jointWorld.y;
      pitch = -std::atan2(dy, std::sqrt(EmFlatDist2(head->jointWorld, lookHead->jointWorld)));
    }
    const float pitchLimit = 45.0f * kDeg;
    pitch = pitch > pitchLimit ? pitchLimit : pitch < -pitchLimit ? -pitchLimit : pitch;
    u->headPitch += MathAngleStep(u->headPitch, pitch, 0.0982f);
  } else {
    // Ten percent goes each frame, so about a third of the angle is left after ten frames and the
    // head eases back without a snap.
    u->headYaw *= 0.9f;
    u->headPitch *= 0.9f;
  }
  for (int j : {3, 4, 5})
    if (ModelPart* part = ModelGetJoint(u, j)) {
      part->extraRotation[0] = u->headPitch / 3.0f, part->extraRotation[1] = u->headYaw / 3.0f;
      part->extraRotation[2] = 0.0f;
      part->partFlags |= PART_EXTRA_ROTATION;
    }
}

// ---- Move states -----------------------------------------------------------------------------------

void Idle(Em21* u) {
  if (EmEnterStep(u)) {
    Play(u, 10, EM_NO_KEYS, 30, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    u->repeat = static_cast<int16_t>(EmTypeRand() % 3);
  }
  const uint16_t status = EmTypeStep(u);
  if (Em21Alarmed(u)) return ToFlee(u);
  if (u->routine[2] == 1 && EmCycled(status)) {
    // The count is tested before it drops, so a draw of 0, 1 or 2 gives one, two or three full
    // cycles before motion 11.
    if (u->repeat-- > 0) return;
    Play(u, 11, 22, 30, MOT_PLAY_ROOT_MOTION);
    u->routine[2] = 2;
  } else if (u->routine[2] == 2 && EmEnded(status)) {
    if (EmTypeRand() & 1) {
      RouteAgent agent = Agent(u);
      RouteWanderPoint(agent, &u->wanderPoint);
      return EmSetMoveState(u, EM21_WANDER);
    }
    // Back to step 0, so the next frame enters the state afresh with a new draw.
    u->routine[2] = 0;
  }
}

void Wander(Em21* u) {
  // RouteUpdate reads this flag to aim at the wander point. Both exits below clear it, or the next
  // state would go on steering by that point.
  u->typeFlags |= EM21_TO_WANDER;
  if (EmEnterStep(u)) {
    Play(u, 6, 12, 30, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    u->repeat = 0;
  }
  TurnLean(u, u->wanderPoint, 0.0245f);
  const uint16_t status = EmTypeStep(u);
  if (Em21Alarmed(u)) {
    u->typeFlags &= ~EM21_TO_WANDER;
    return ToFlee(u);
  }
  // Near the point it stops at the end of its second walk cycle there.
  if (EmFlatDist2(u->position, u->wanderPoint) < 800.0f * 800.0f && EmCycled(status) && ++u->repeat >= 2) {
    u->typeFlags &= ~EM21_TO_WANDER;
    EmSetMoveState(u, EM21_IDLE);
  }
}

void TurnToPlayer(Em21* u) {
  u->typeFlags |= EM21_LOOK;
  if (EmEnterStep(u)) Play(u, 6, 12, 30, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
  EmTypeTurnTo(u, u->playerRoute, 0.0491f);
  EmTypeStep(u);
  if (EmWithin(u->playerDist2, 4000.0f)) return ToFlee(u);
  // Watching starts below 22.5 degrees, but Watch turns again only above 45. The gap keeps the
  // unit from flipping between the two states.
  if (u->playerYawAbs < 22.5f * kDeg) EmSetMoveState(u, EM21_WATCH);
}

void Watch(Em21* u) {
  u->typeFlags |= EM21_LOOK;
  if (EmEnterStep(u)) Play(u, 10, EM_NO_KEYS, 30, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
  const uint16_t status = EmTypeStep(u);
  // All decisions wait for the end of a motion cycle, so a player who comes close in mid-cycle is
  // answered only when the loop completes.
  if (!EmCycled(status)) return;
  if (u->playerYawAbs > 45.0f * kDeg) return EmSetMoveState(u, EM21_TURN);
  if (EmWithin(u->playerDist2, 5000.0f)) return ToFlee(u);
  const bool looked = u->routine[2] == 2;
  if (!looked && PlayerFacesUnit(u, 45.0f * kDeg) && EmWithin(u->playerDist2, 10000.0f)) {
    PlayLook(u);
    u->routine[2] = 2;
  } else if (looked) {
    // Once it is looking, the limits widen from 45 degrees and 10000 to 60 degrees and 12000, so a
    // player at the edge does not make it start and stop.
    if (PlayerFacesUnit(u, 60.0f * kDeg) && EmWithin(u->playerDist2, 12000.0f)) {
      PlayLook(u);
    } else {
      Play(u, 10, EM_NO_KEYS, 30, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
      u->routine[2] = 1;
    }
  }
}

void Flee(Em21* u) {
  const ModelObject* player = EmTypePlayer();
  if (u->routine[2] == 0) {
    if (EmWithin(u->playerDist2, 5000.0f)) u->typeFlags |= EM21_LOOK;
    // routine[3] marks the opening as done. Step 3 returns to step 0 to start the run, and without
    // the mark it would cry again and could choose the turn again.
    if (u->routine[3] == 0) {  // the flight's start: its point, the cry and the room's first alarm
      u->routine[3] = 1;
      // The flee point itself, also when a hit (no alarm timer yet) sent it here this frame.
      if (player) {
        RouteAgent agent = Agent(u);
        RouteGetFleePoint(agent, &player->position, &u->target);
      }
      Cry(u, kCryFlee);
      if (!EmTypeAlertRaised()) EmTypeAlertRaise(u->position);
      if (std::fabs(MathYawDelta(&u->position, &u->target, u->rotation.y)) > 120.0f * kDeg) {
        u->routine[2] = 2;
        // The call goes one level deep: with step 2 set, it skips this block and begins the turn
        // in the same frame.
        return Flee(u);
      }
    }
    const uint32_t r = EmTypeRand() % 4;
    Play(u, 8, r == 0 ? 17 : 17 + r, 3, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    Em21AlarmNeighbours(u);
    // The heading points from the player through the unit, shifted by a random factor of 90
    // degrees so that a group scatters. Without a player the unit's own yaw serves as the base.
    u->fleeHeading = (player ? MathYawTo(&player->position, &u->position) : u->rotation.y) + MathRandSF() * 90.0f * kDeg;
    u->repeat = static_cast<int16_t>(3 + EmTypeRand() % 3);
    u->zigzag = static_cast<int16_t>(30 + EmTypeRand() % 30);
    u->routine[2] = 1;
  }
  if (u->routine[2] == 1) {
    if (EmTimerRun(u->zigzag)) {
      u->zigzag = static_cast<int16_t>(15 + EmTypeRand() % 15);
      u->fleeHeading = MathWrapAngle(u->fleeHeading + MathRandSF() * 45.0f * kDeg);
    }
    const float turn = MathAngleStep(u->rotation.y, u->fleeHeading, 0.0785f);
    u->rotation.y = MathWrapAngle(u->rotation.y + turn);
    EmTypeLean(u, &u->lean, turn, 30.0f * kDeg, 0.049f);
    u->alarmTimer = 2;
    // The count drops before the test, so a draw of 3 lasts four cycles and one of 5 lasts six.
    // The timer set above is renewed each frame, which holds RouteUpdate on the flee point while
    // it runs.
    if (EmCycled(EmTypeStep(u)) && --u->repeat < 0) EmSetMoveState(u, EM21_TURN);
    return;
  }
  // Steps 2 and 3: the turn toward a flee point behind it.
  if (u->routine[2] == 2) {
    Play(u, 9, 21, 3, MOT_PLAY_ROOT_MOTION);
    Em21AlarmNeighbours(u);
    u->routine[2] = 3;
  }
  // The unit turns only on frames where the motion raises event bit 0x2.
  if (EmTypeEvents(u) & 0x2) TurnLean(u, u->target, RunTurn(u));
  if (EmEnded(EmTypeStep(u))) u->routine[2] = 0;
}

// A trap holding an animal that another trapped animal has linked already.
bool TrapTaken(const Em21* u, const EnemyBase* trap) {
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    // The pool holds every enemy type; the cast gives null for the others, so only units of this
    // class are compared.
    const auto* n = dynamic_cast<const Em21*>(static_cast<EnemyBase*>(o));
    if (n && n != u && n->trap.Get() == trap) return true;
  }
  return false;
}

void Trapped(Em21* u) {
  if (EmEnterStep(u)) {
    Play(u, 23, EM_NO_KEYS, 0, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    u->randomTimer = static_cast<int16_t>(75 + EmTypeRand() % 30);
  }
  // The search repeats each frame until a trap is linked, so the trap may appear later than the
  // animal. Only variant 0 traps of start kind 1 that no other animal holds qualify.
  if (!u->trap.Held()) {
    for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
      auto* t = static_cast<EnemyBase*>(o);
      if (t->id != EM21_TRAP_TYPE || t->variant != 0 || t->startKind != 1 || TrapTaken(u, t)) continue;
      u->trap.Set(t);
      // The trap is moved to the animal, not the reverse. Setting both positions leaves no step
      // between them for that frame.
      t->position = t->prevPosition = EmFramePoint(u, 256.48f, 0.0f, -304.75f);
      t->rotation.y = u->rotation.y;
      break;
    }
  }
  EmTypeStep(u);
  if (EmTimerRun(u->randomTimer)) {
    Cry(u, kCryTrapped);
    u->randomTimer = static_cast<int16_t>(75 + EmTypeRand() % 30);
  }
  EnemyBase* trap = u->trap.Get();
  // The trap's sub-state is read only under its normal main routine. This catches a trap that was
  // opened from elsewhere, not through SpringTrap, which moves the unit on itself.
  if (trap && trap->routine[0] == EM_ROUTINE_NORMAL && trap->routine[1] == EM21_TRAP_SPRUNG) {
    EmSetMoveState(u, EM21_RUN_OFF, 1);
    EmHitSetTimer(&u->hitRecord, 0, 60);
    return;
  }
  if (EmTypePlayer() && EmWithin(u->playerDist2, EM21_PROMPT_RANGE))
    ActionPromptAdd(g_ActionPrompts, EM21_PROMPT_FREE, 0, Em21StartFreeing, u, 0, EM21_PROMPT_KIND, PROMPT_CALL, 0);
}

void Freed(Em21* u) {
  if (EmEnterStep(u)) {
    if (EnemyBase* trap = u->trap.Get()) trap->placeFlags |= EM21_TRAP_OPENED;
    Play(u, 24, 27, 3, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    BgmPlay(kMusicType, kMusicStream, BGM_START, 0, 0);
    GameProgressFlagSet(kProgressFreed);
    EmTypeCollision(u, false);
    // Zero hit points also stop RouteUpdate from here on; RunOff does not need it, as it steers by
    // a fixed point.
    u->hp = 0;
  }
  EmHitSetTimer(&u->hitRecord, 0, 2);
  if (EmCycled(EmTypeStep(u))) EmSetMoveState(u, EM21_RUN_OFF);
}

void RunOff(Em21* u) {
  if (EmEnterStep(u)) {
    EmRecordKill(u);
    // A value of 1 means the animal broke out of a sprung trap: it bolts with a cry. After a
    // freeing it leaves with motion 25 and no cry here.
    if (u->routine[3] == 1) {
      Play(u, 8, 17, 3, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
      Cry(u, kCryFlee);
    } else {
      Play(u, 25, 28, 3, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    }
    u->body.flags |= HIT_BODY_LINE_TESTS;
  }
  switch (u->routine[2]) {
    case 1:
      TurnLean(u, kRunOffPoint, RunTurn(u));
      EmTypeStep(u);
      // Squared distance: 3.6e7 is 6000 units. Within that the line tests set on entry go off
      // again and the leaving motions take over from the steering.
      if (EmFlatDist2(u->position, kRunOffPoint) < 3.6e7f) {
        Play(u, 29, EM_NO_KEYS, 3, MOT_PLAY_ROOT_MOTION);
        u->body.flags &= static_cast<uint16_t>(~HIT_BODY_LINE_TESTS);
        u->routine[2] = 2;
      }
      break;
    case 2:
      if (EmTypeFrameWithin(u, 2.7f, 3.3f)) Cry(u, kCryAway);
      if (EmEnded(EmTypeStep(u))) {
        Play(u, 25, 28, 3, MOT_PLAY_ROOT_MOTION);
        u->routine[2] = 3;
      }
      break;
    case 3:
      if (EmEnded(EmTypeStep(u))) u->routine[2] = 4;
      break;
    case 4:
      // Fades by a tenth a frame, so a factor of 1 is gone in about ten frames; then the unit is
      // made inert and step 5 does nothing more.
      u->factors[1] -= 0.1f;
      if (u->factors[1] <= 0.0f) {
        u->factors[1] = 0.0f;
        EmTypeLeaveInert(u);
        u->routine[2] = 5;
      }
      break;
    default: break;
  }
}

// ---- The ally ---------------------------------------------------------------------------------------

// The nearest jump point in the plane; false without one.
bool NearestJumpPoint(const Em21* u, Vec4* out) {
  const int n = RouteCount();
  float best = 0.0f;
  bool found = false;
  for (int i = 0; i < n; ++i) {
    Vec4 p;
    RoutePointGet(i, &p);
    if (static_cast<int>(p.w) != EM21_JUMP_POINT_KIND) continue;
    const float d = EmFlatDist2(u->position, p);
    // The strict comparison keeps the first of two equally near points. The fourth word carries
    // the kind in the route data, so the copy gets 1 there to serve as a position. Without a match
    // the output is untouched.
    if (!found || d < best) best = d, *out = Vec4{p.x, p.y, p.z, 1.0f}, found = true;
  }
  return found;
}

bool PreyOpen(Em21* u, EnemyBase* prey, float range) {
  return prey && EmFlatDist2(u->position, prey->position) < range * range && EmTypePortGet().Em2bIsOpen(prey);
}

void AllyStep(Em21* u, uint8_t step) { u->routine[2] = step; }

void AllyState(Em21* u) {
  u->typeFlags |= EM21_ALLY_MODE;
  EnemyBase* prey = u->targetUnit.Get();
  // A reference to routine[2], so assignments to it and calls of AllyStep change the same step.
  uint8_t& step = u->routine[2];
  const bool hitActive = EmHitIsActive(&u->hitRecord);
  // A hit during steps 2 to 15 breaks in with the lunge, except in 6 and 7, where it would restart
  // a lunge already under way.
  if (step >= 2 && step <= 15 && step != 6 && step != 7 && hitActive) step = 6;
  // This check must follow the hit check: a lost prey then sends even a new lunge back to the
  // search, and the steps below can use the prey pointer without testing it.
  if (step >= 2 && step <= 15 && !prey) step = 0;
  // Even steps up to 16 start a motion and fall through to the odd step that runs it, so no frame
  // passes without the motion advancing.
  switch (step) {
    case 0:
      Play(u, 35, EM_NO_KEYS, 0, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
      step = 1;
      [[fallthrough]];
    case 1:
      EmTypeStep(u);
      for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
        auto* t = static_cast<EnemyBase*>(o);
        if (t->id == EM21_PREY_TYPE && t->hp > 0 && EmFlagTest(t, 5)) {
          u->targetUnit.Set(t);
          step = 2;
          break;
        }
      }
      break;
    case 2:
      Play(u, 31, EM_NO_KEYS, 5, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
      u->randomTimer = static_cast<int16_t>(60 + EmTypeRand() % 60);
      step = 3;
      [[fallthrough]];
    case 3: {
      u->typeFlags |= EM21_LOOK;
      if (EmTimerRun(u->randomTimer)) {
        Cry(u, kGrowl);
        u->randomTimer = static_cast<int16_t>(60 + EmTypeRand() % 60);
      }
      const bool end = EmCycled(EmTypeStep(u));
      if (end && EmTypeRand() % 4 == 0) return AllyStep(u, 4);
      if (prey->hp <= 0) return AllyStep(u, 16);
      if (PreyOpen(u, prey, 5000.0f)) return AllyStep(u, 6);
      // The turn starts beyond 50 degrees and ends below 20 in step 15, which prevents constant
      // small corrections.
      if (std::fabs(MathYawDelta(&u->position, &prey->position, u->rotation.y)) > 50.0f * kDeg) AllyStep(u, 14);
      break;
    }
    case 4:
      PlayLook(u);
      step = 5;
      [[fallthrough]];
    case 5:
      if (EmEnded(EmTypeStep(u))) return AllyStep(u, 2);
      if (prey->hp <= 0) return AllyStep(u, 16);
      if (PreyOpen(u, prey, 5000.0f)) AllyStep(u, 6);
      break;
    case 6:
      Play(u, 30, 33, 3, (EmTypeRand() & 1) ? MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED : MOT_PLAY_ROOT_MOTION);
      step = 7;
      [[fallthrough]];
    case 7:
      if (!EmEnded(EmTypeStep(u))) break;
      if (!NearestJumpPoint(u, &u->jumpPoint)) return AllyStep(u, 2);
      // A jump point within 120 degrees of the heading is run to directly; one further behind
      // needs the turning motion of step 10 first.
      AllyStep(u, std::fabs(MathYawDelta(&u->position, &u->jumpPoint, u->rotation.y)) < 120.0f * kDeg ? 8 : 10);
      break;
    case 8:
      Play(u, 25, 28, 3, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
      step = 9;
      [[fallthrough]];
    case 9:
      TurnLean(u, u->jumpPoint, RunTurn(u));
      EmTypeStep(u);
      if (EmFlatDist2(u->position, u->jumpPoint) < 2000.0f * 2000.0f)
        AllyStep(u, std::fabs(MathYawDelta(&u->position, &prey->position, u->rotation.y)) < 100.0f * kDeg ? 2 : 12);
      break;
    case 10:
      Play(u, 9, 21, 3, MOT_PLAY_ROOT_MOTION);
      step = 11;
      [[fallthrough]];
    case 11:
      if (EmEnded(EmTypeStep(u))) AllyStep(u, 8);
      break;
    case 12:
      Play(u, 32, 34, 3, MOT_PLAY_ROOT_MOTION);
      step = 13;
      [[fallthrough]];
    case 13:
      if (EmEnded(EmTypeStep(u))) AllyStep(u, 2);
      break;
    case 14:
      Play(u, 37, 38, 3, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
      step = 15;
      [[fallthrough]];
    case 15:
      EmTypeTurnTo(u, prey->position, 0.0491f);
      EmTypeStep(u);
      if (std::fabs(MathYawDelta(&u->position, &prey->position, u->rotation.y)) < 20.0f * kDeg) return AllyStep(u, 2);
      if (PreyOpen(u, prey, 3000.0f)) AllyStep(u, 6);
      break;
    case 16:
      Play(u, 36, EM_NO_KEYS, 10, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
      step = 17;
      [[fallthrough]];
    default:
      EmTypeStep(u);
      break;
  }
}

void RunStates(Em21* u) {
  // Indexed by routine[1], so the order must match the EM21_IDLE to EM21_ALLY values.
  static void (*const kStates[EM21_STATES])(Em21*) = {Idle,    Wander, TurnToPlayer, Flee,     Watch,
                                                      Trapped, Freed,  RunOff,       AllyState};
  EmDispatch(u, kStates);
}

// The freeing's camera: eye 2000 above a point 2500 ahead of the unit, target (0, 1000, 1000) in its
// frame, both eased into the view a fifth of the way a frame.
void FreeingCamera(Em21* u) {
  CamBlock& c = u->camera;
  const Vec4 ahead = EmFramePoint(u, 0.0f, 0.0f, 2500.0f);
  const Vec4 eye = EmRaised(ahead, 2000.0f), target = EmFramePoint(u, 0.0f, 1000.0f, 1000.0f);
  VecLerp(&c.eye, &eye, &c.eye, 0.2f);
  VecLerp(&c.target, &target, &c.target, 0.2f);
  c.eye.w = c.target.w = 1.0f;
  c.up = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
  c.fov = 55.0f;
  // Taken from the eased eye and target, and before the matrix is built, so the block agrees with
  // the view shown this frame.
  c.distance = VecDistance(&c.eye, &c.target);
  CamCalcViewMatrix(&c);
  CamSetOverride(&c);
}

}  // namespace

bool Em21Alarmed(const Em21* u) {
  const float d2 = u->playerDist2;
  if (EmWithin(d2, 1500.0f)) return true;
  if (EmWithin(d2, 4000.0f) && (u->playerYawAbs < 45.0f * kDeg || StatFlagTest(EM_STAT_PLAYER_AIMING))) return true;
  // Noise is judged by the route distance, not the straight line, so a player close by but a long
  // way round is not heard. The last test uses 2.25e8, the square of 15000, around the alert's
  // point.
  if (u->routeDist < 15000.0f && (StatFlagTest(EM_STAT_PLAYER_LOUD) || StatFlagTest(EM_STAT_NOTICE_FAR))) return true;
  return EmTypeAlertRaised() && EmDist2(u->position, EmTypeAlertPoint()) < 2.25e8f;
}

void Em21AlarmNeighbours(Em21* u) {
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* n = dynamic_cast<Em21*>(static_cast<EnemyBase*>(o));
    if (!n || n == u || !UnitIsLive(n) || n->routine[0] != EM_ROUTINE_NORMAL) continue;
    const uint8_t s = n->routine[1];
    // Only calm states are stirred. An alarmed neighbour alarms its own neighbours when its flight
    // begins, so fright spreads in a chain, and it ends because units already fleeing are skipped.
    if ((s == EM21_IDLE || s == EM21_TURN || s == EM21_WATCH) &&
        EmDist2(n->position, u->position) < EM21_FLEE_ALARM_RANGE * EM21_FLEE_ALARM_RANGE)
      ToFlee(n);
  }
}

void Em21StartFreeing(void* target, int32_t) {
  auto* u = static_cast<Em21*>(target);
  // The state is tested again because the trap may have sprung between the prompt's offer and its
  // answer.
  if (!u || !UnitIsLive(u) || u->routine[1] != EM21_TRAPPED) return;
  EmPlayerPortGet().PlSetExtRoutine(u, Em21FreeingRoutine);
  EmSetMoveState(u, EM21_FREED);
  EmHitSetTimer(&u->hitRecord, 0, 2);
  if (auto* player = static_cast<EnemyBase*>(g_PlayerUnit)) EmHitSetTimer(&player->hitRecord, 0, 2);
  // FreeingCamera eases from this copy, so the shot starts at the current view instead of cutting.
  u->camera = g_SystemWork->camera;
}

void Em21FreeingRoutine(EnemyBase* player) {
  auto* u = dynamic_cast<Em21*>(player->linkedUnit.Get());
  if (!u) return EmPlayerPortGet().PlClearExtRoutine();
  // Motion 26 lies in the animal's package, so the player must point at that data before it is
  // played or stepped.
  player->dataBlock = u->dataBlock;
  if (player->routine[1] == 0) {
    player->position = player->prevPosition = EmFramePoint(u, 431.99f, 0.0f, -989.88f);
    player->rotation.y = u->rotation.y;
    PadLock(kPadLockLow, kPadLockHigh);
    EmTypePlayOn(u, player, 26, EM_NO_KEYS, 0, MOT_PLAY_ROOT_MOTION);
    player->routine[1] = 1;
  }
  EmItemPortGet().SsSetOpenDelay(20);
  FreeingCamera(u);
  if (!EmEnded(EmTypeStepOn(u, player))) return;
  g_SystemWork->room.gameFlags &= ~GAME_FLAG_INPUT_LOCKED;
  EmPlayerPortGet().PlClearExtRoutine();
  EmHitSetTimer(&player->hitRecord, 0, 30);
}

void Em21Init(Em21* u) {
  u->route.planner = 1;
  if (!EmTypeSetBody(u, kModel, u->variant == 1 ? kTexture1 : kTexture0,
                     u->variant == 1 ? "XFile\\Em\\em21\\em2101.pmd" : "XFile\\Em\\em21\\em2100.pmd"))
    return;
  EmFlagSet(u, 1);
  EmFlagSet(u, 11);
  EmTypeSetMirror(u, kMirror);
  u->hp = u->hpMax = 1000;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{1000.0f, 1000.0f, 0.0f, 1.0f};
  ModelVolumeSet(&u->volume, 0, 1, &centre, &size, 2);
  HitBodyInit(&u->body, 0.0f, -500.0f, 0.0f, 450.0f, 400.0f, 400, 1000.0f, 3, 0x2000, 10);
  HitShapeInit(u, 0, -100, -150, 250, 650, 2, 5);
  HitShapeAdd(u, &u->shapes[0], 0, 0, 0, 150, 100, 6, 5);
  HitShapeAdd(u, &u->shapes[1], 0, -400, 0, 100, 400, 11, 1);
  HitShapeAdd(u, &u->shapes[2], 0, -400, 0, 100, 400, 15, 1);
  HitShapeAdd(u, &u->shapes[3], 0, -400, 0, 150, 200, 20, 1);
  HitShapeAdd(u, &u->shapes[4], 0, -400, 0, 150, 200, 24, 1);
  u->typeFlags = 0;
  // Far above the 15000 that Em21Alarmed tests, so noise cannot startle the unit before
  // RouteUpdate has measured a real distance.
  u->routeDist = 1.0e8f;
  uint8_t start = EM21_IDLE;
  if (u->startKind > 2) EmTypeReportKind(u, 2);
  if (u->startKind == 1) {
    HitBodySetMode(&u->body, 1);
    start = EM21_TRAPPED;
  } else if (u->startKind == 2) {
    start = EM21_ALLY;
    u->typeFlags |= EM21_ALLY_MODE;
  }
  EmSetMoveState(u, start);
  Play(u, 10, EM_NO_KEYS, 0, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
  EmTypeStep(u);
  // Runs the chosen state at once, after a first step of motion 10, so the unit does not spend its
  // first frame without a state having run.
  RunStates(u);
}

void Em21::Move() {
  ReactionCheck(this);
  // The look lasts one frame: a state that wants the head to follow must set the bit again each
  // time it runs.
  typeFlags &= ~EM21_LOOK;
  EmTimerDown(stuckTimer);
  EmTimerDown(alarmTimer);
  // Set after the countdown, so with the player dead RouteUpdate still finds the alarm above zero
  // every frame.
  if (g_SystemWork->game.playerHp <= 0) alarmTimer = 1;
  typeFlags &= ~EM21_ROUTE_KNOWN;
  if (routine[0] != EM_ROUTINE_INIT) RouteUpdate(this);
  static void (*const kRoutines[])(Em21*) = {Em21Init, RunStates, RunStates, RunStates, EmTypeMotionOnly<Em21>};
  if (!EmRunRoutine(this, kRoutines)) return;
  HeadLook(this);
  ModelLinkPartMatrices(this);
  // Taken after the state's own movement, so the blocked test compares only what pushing and
  // collision changed. A blocked frame sets the stuck timer to 3, which gives RunTurn its faster
  // rate.
  const Vec4 before = position;
  UnitPushApart(this);
  HitBodyStep(&body);
  HitBodyCheckBg(&HitSysSat, this, 0);
  if (EmTypeBlocked(this, before)) stuckTimer = 3;
  EmTypeKeepFinite(this);
}

EM_TYPE_MODULE(Em21, EM21_MODULE_FILE);
