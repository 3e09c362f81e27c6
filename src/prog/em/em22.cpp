/*
 * Runs one enemy unit from spawn to removal: a frame takes hits, senses the player, runs one
 * routine (init, move, damage, death or motion alone), then settles pose, collision and
 * presentation. Within the move routine, routine[1] is the state and routine[2] its step, and the
 * state functions choose their own successor through To. Sensing leaves distances, angles and a
 * target on the unit, and the states decide from those. During the grab and the strike the player
 * runs a routine given out here, which follows the unit through routine[2], playerStep and
 * playerTimer, so both sides must agree on the step numbers.
 */
#include "prog/em/em22.h"

#include <algorithm>
#include <cmath>

#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_link.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_game_port.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/variants/em_variants.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/states/rank.h"
#include "prog/runtime/maths/random.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/route/route.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/camera_view.h"

const char EM22_MODULE_FILE[] = "rel\\em22.rel";

namespace {

constexpr float kPi = kMathPi;
enum : uint32_t { kModel = 3, kTexture = 4, kEffects = 5 };
enum : uint32_t { kArmModel = 56, kArmTexture = 57, kArmMotion = 58, kHeldModel = 70, kHeldTexture = 71, kHeldMotion = 72 };
enum : int { kBank = 26 };
// Attribute masks: the first is what Ledge accepts from its line test, the second goes to the
// background check while airborne, the third to the grab camera's line test.
enum : uint32_t { kLedgeAttributes = 0x80020, kAirborneMask = 0x180800, kCameraMask = 0x8000 };
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION, kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
constexpr uint16_t kMirrored = MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED;

// Swaps joint 7 with 8, 9-12 with 13-16 and 18-21 with 22-25. The other joints stand for
// themselves.
const EmMirrorTable<50> kMirror{0, 1, 2, 3, 4, 5, 6, 8, 7, 13, 14, 15, 16, 9, 10, 11, 12, 17, 22, 23, 24, 25, 18, 19, 20, 21};

bool Alive(const Em22* u) { return u->hp > 0; }
bool Armed(const Em22* u) { return (u->typeFlags & EM22_ARMED) != 0; }
void To(Em22* u, uint8_t sub, uint8_t subStep = 0) { EmSetMoveState(u, sub, subStep); }
// Gives 32 to 36 from the set number, so a unit keeps one set of walk keys for life while
// neighbours differ: number 7 gives 34.
uint32_t WalkKeys(const Em22* u) { return 32 + u->setNumber % 5; }
uint32_t PauseId(const Em22* u) { return (u->flags & UNIT_PAUSE_RUNNER) ? 1 : 0; }
void Effect(Em22* u, int number) { EmTypeEffect(u, kBank, number, PauseId(u), u->effectGroup); }
// A missing player, an active hit record or no hp left makes this false, and both the grab and the
// strike then give up.
bool PlayerFree() {
  const EnemyBase* p = EmTypePlayer();
  return p && !EmHitIsActive(&p->hitRecord) && g_SystemWork->game.playerHp > 0;
}
bool PlayerCrouched() {  // the player's main routine 0, sub-state 3
  const ModelObject* p = EmTypePlayer();
  return p && p->routine[0] == 0 && p->routine[1] == 3;
}
// The player at the unit's local frame.
Vec4 PlayerLocal(const Em22* u) { return EmTypePlayer() ? EmToFrame(u, EmTypePlayer()->position) : Vec4{0, 0, 1.0e9f, 1}; }
// With no player the local point lies 1.0e9 ahead, outside the boxes used here, so callers get
// false without a null test of their own.
bool PlayerInBox(const Em22* u, float x, float z0, float z1, float y) {
  const Vec4 l = PlayerLocal(u);
  return std::fabs(l.x) <= x && l.z >= z0 && l.z <= z1 && std::fabs(l.y) <= y;
}
bool LineClearToPlayer(const Em22* u) { return EmTypePlayer() && EmMainClearAbove(u, EmTypePlayer(), 500.0f); }

// ---- Presentation ------------------------------------------------------------------------------------

void Lean(Em22* u, float turn) { EmTypeLean(u, &u->lean, turn, 0.5236f, 0.0491f); }

// Idle effect 8 (calm states, every 9th frame) and 9 (moving states, every 15th frame).
void IdleEffect(Em22* u, int number) {
  // Both effects share one timer, so a change between calm and moving states carries the remaining
  // wait over instead of restarting it.
  if (EmTimerRepeat(u->idleEffect, static_cast<int16_t>(number == 8 ? 8 : 14))) Effect(u, number);
}

// The motion loops, so the walking states play it once on entry and then just step it.
void Walk(Em22* u) { EmTypePlay(u, 8, WalkKeys(u), 10, kPlay5); }

// Turning toward the target in the walking states, then the lean by what is left.
void WalkTurn(Em22* u) {
  // Turns at about 4.5 degrees a frame, or 3.4 while stuckTimer runs, which Move sets to 3 when
  // the unit was blocked.
  const float turn = EmTypeTurnTo(u, u->target, u->stuckTimer > 0 ? 0.0589f : 0.0785f);
  Lean(u, turn);
}

// ---- Props --------------------------------------------------------------------------------------------

void PlayProp(Em22* u, ModelObject* prop, const MotionData* motion, uint32_t flags, int start) {
  // A prop that could not be created or a motion that was not unpacked is skipped, so callers may
  // pass either without a check.
  if (prop && motion->base) EmObjectPortGet().ObjPlayMotion(prop, motion, flags, start);
  (void)u;
}

// Does nothing once EM22_ARMED is set. The flag is set at the end even if a prop could not be
// created, so a missing one is not tried again.
void Arm(Em22* u) {
  if (Armed(u)) return;
  const EmBlock model = EmPackSlot(u, kArmModel), texture = EmPackSlot(u, kArmTexture);
  // The unpacked motion stays in the unit because the props are handed a pointer to it; it has to
  // outlive them.
  if (!u->armMotion.base) EmPackMotion(u, EmPackSlotOffset(kArmMotion), &u->armMotion);
  const int count = static_cast<int>(MotGetFrameCount(&u->motion) > 0 ? u->armMotion.frameWord & 0x3FFF : 0);
  for (int i = 0; i < EM22_ARM_PROPS; ++i) {
    const Vec4 zero{0, 0, 0, 1}, rot{0, MathRandSF() * kPi, 0, 0};
    ModelObject* prop =
        EmObjectPortGet().ObjCreateEnemyProp(model, texture, u, u, 35 + i, 5, 0, &zero, &rot);
    u->armProps[i].Set(prop);
    if (!prop) continue;
    // Spreads the props over the loop so they do not move in step: with 50 frames, index 2 starts
    // at 2 * 50 / 5 = 20. A count of 0 starts them together at frame 0.
    PlayProp(u, prop, &u->armMotion, MOT_PLAY_LOOP, i * count / 5);
    const float s = (i == 0 || i == 4) ? 1.3f : 1.5f;
    const Vec4 scale{s, s, s, 1.0f};
    EmObjectPortGet().ObjEnemyPropSetScale(prop, &scale);
  }
  u->typeFlags |= EM22_ARMED;
}

// Clears the references but leaves EM22_ARMED set, so a later Arm makes no second set. The armed
// sound in Presentation stops too, as it needs armProps[0].
void DetachArmProps(Em22* u) {
  for (auto& ref : u->armProps) {
    if (ModelObject* p = ref.Get()) EmObjectPortGet().ObjDetach(p);
    ref.Clear();
  }
}

// The held props' mirror table: every joint its own, so that a mirrored set plays mirrored.
constexpr EmMirrorTable<256> kHeldPropMirror{std::initializer_list<int>{}};

// Fills empty slots and leaves live props alone, so it can run again while some are still held.
// Starts are a third of the loop apart: 30 frames give 0, 10 and 20.
void HeldPropsCreate(Em22* u) {
  const EmBlock model = EmPackSlot(u, kHeldModel), texture = EmPackSlot(u, kHeldTexture);
  // Index 0 is the open motion, 1 and 2 are the hold pair and 3 is the strike; the three functions
  // below rely on this order.
  for (int m = 0; m < 4; ++m)
    if (!u->heldMotions[m].base) EmPackMotion(u, EmPackSlotOffset(kHeldMotion + m), &u->heldMotions[m]);
  const int count = u->heldMotions[0].frameWord & 0x3FFF;
  for (int i = 0; i < EM22_HELD_PROPS; ++i) {
    if (u->heldProps[i].Get()) continue;
    const Vec4 zero{0, 0, 0, 1}, still{0, 0, 0, 0};
    ModelObject* prop = EmObjectPortGet().ObjCreateEnemyProp(model, texture, u, u, 35 + i, 6, 5, &zero, &still);
    u->heldProps[i].Set(prop);
    if (prop) EmTypeSetMirror(prop, kHeldPropMirror);
    PlayProp(u, prop, &u->heldMotions[0], MOT_PLAY_LOOP, i * count / 3);
  }
}

// The three sets of the held props: open, strike and hold.
void HeldPropsOpen(Em22* u) {
  for (int i = 0; i < EM22_HELD_PROPS; ++i)
    PlayProp(u, u->heldProps[i].Get(), &u->heldMotions[0], i == 1 ? kPlay5 | MOT_PLAY_MIRRORED : kPlay5, 0);
}
void HeldPropsStrike(Em22* u) {
  for (int i = 0; i < EM22_HELD_PROPS; ++i)
    PlayProp(u, u->heldProps[i].Get(), &u->heldMotions[3], i == 1 ? kPlay1 | MOT_PLAY_MIRRORED : kPlay1, 0);
}
void HeldPropsHold(Em22* u) {
  PlayProp(u, u->heldProps[0].Get(), &u->heldMotions[1], kPlay1, 0);
  PlayProp(u, u->heldProps[1].Get(), &u->heldMotions[2], kPlay1 | MOT_PLAY_MIRRORED, 0);
  // Shares its motion with prop 1 but is not mirrored and starts at frame 5, so the two do not
  // move as exact copies.
  PlayProp(u, u->heldProps[2].Get(), &u->heldMotions[2], kPlay1, 5);
}

// ---- Perception ----------------------------------------------------------------------------------------

RouteAgent Agent(Em22* u) { return RouteAgent{u->position, u->body.flags, u->id, &u->route}; }

void Sense(Em22* u) {
  const ModelObject* player = EmTypePlayer();
  // On these exits the previous results stay as they are, EM22_SEES included, so the states may
  // act on values some frames old when another unit has the route turn.
  if (!Alive(u) || !player || RouteIsOthersTurn(u)) return;
  u->typeFlags &= ~EM22_SEES;
  RouteAgent agent = Agent(u);
  RouteNextPoint(agent, &player->position, &u->playerRoute, 0, nullptr);
  // The angle is to the next point of the route, not to the player. With a wall between, a small
  // playerYaw means facing the way to walk, not facing the player.
  u->playerYaw = MathYawDelta(&u->position, &u->playerRoute, u->rotation.y);
  u->playerYawAbs = std::fabs(u->playerYaw);
  if (EmWallsClearAbove(u, player, 500.0f)) u->typeFlags |= EM22_SEES;
  // The player's route is the default target. Script mode replaces it first and fleeing second, so
  // a script order wins over a running fleeTimer.
  u->target = u->playerRoute;
  u->targetYaw = u->playerYaw, u->targetYawAbs = u->playerYawAbs;
  u->targetDist2 = u->playerDist2;
  u->routeDist = RouteDistance(&u->position, &player->position);
  if (u->scriptMode) {
    RouteNextPoint(agent, &u->scriptPoint, &u->target, 0, nullptr);
    u->targetDist2 = EmFlatDist2(u->position, u->scriptPoint);
  } else if (u->fleeTimer > 0) {
    // Only the point changes here: targetDist2 keeps the distance to the player set above.
    RouteGetFleePoint(agent, &player->position, &u->target);
  } else {
    return;
  }
  // Reached when the target was replaced, so the angles taken from the player's route no longer
  // fit and are worked out again.
  u->targetYaw = MathYawDelta(&u->position, &u->target, u->rotation.y);
  u->targetYawAbs = std::fabs(u->targetYaw);
}

bool SeesInRange(const Em22* u) {
  // Both sides are squares, which saves a root: a radius of 8000 is compared as 64000000.
  return (u->typeFlags & EM22_SEES) && u->playerDist2 < u->territoryRadius * u->territoryRadius;
}

bool OnScreen(const Em22* u) {
  // Tries the unit's own position first and then joint 4; one of them inside the 512 by 448 screen
  // is enough.
  for (int j : {-1, 4}) {
    const FrameObject* part = j < 0 ? static_cast<const FrameObject*>(u) : ModelGetPart(const_cast<Em22*>(u), j);
    if (!part) continue;
    const Vec4 at = j < 0 ? u->position : part->jointWorld;
    Vec4 screen;
    if (CamProjectPoint(&at, &screen) && screen.x > 0.0f && screen.x < 512.0f && screen.y > 0.0f && screen.y < 448.0f)
      return true;
  }
  return false;
}

// Follows the player while a state has set EM22_CALM this frame, otherwise eases back to straight
// ahead. Runs after the routine for that reason, so the flag is current.
void HeadLook(Em22* u) {
  const ModelObject* player = EmTypePlayer();
  if ((u->typeFlags & EM22_CALM) && player) {
    float yaw = MathYawDelta(&u->position, &player->position, u->rotation.y);
    // The look is limited to 60 degrees to either side, and the head closes on it by at most pi /
    // 32, about 5.6 degrees, per frame.
    yaw = yaw > 1.0472f ? 1.0472f : yaw < -1.0472f ? -1.0472f : yaw;
    u->headYaw += MathAngleStep(u->headYaw, yaw, kPi / 32.0f);
    const FrameObject* own = ModelGetPart(u, 4);
    const FrameObject* his = ModelGetPart(const_cast<ModelObject*>(player), 4);
    float pitch = 0.0f;
    if (own && his)
      pitch = -std::atan2(his->jointWorld.y - own->jointWorld.y, std::sqrt(EmFlatDist2(own->jointWorld, his->jointWorld)));
    // Limits the pitch to 70 degrees. The minus sign above makes it negative when the player's
    // joint has the larger y.
    pitch = pitch > 1.2217f ? 1.2217f : pitch < -1.2217f ? -1.2217f : pitch;
    u->headPitch += MathAngleStep(u->headPitch, pitch, kPi / 32.0f);
  } else {
    // Shrinks by a tenth a frame and so approaches zero without reaching it: from 1.0 it takes 44
    // frames to fall under 0.01, where the pitch below is cut to 0.
    u->headYaw *= 0.9f;
    u->headPitch *= 0.9f;
  }
  // The turn is shared by three joints, a third each: a yaw of 0.9 puts 0.3 on every one of them.
  for (int j : {3, 4, 5})
    if (ModelPart* part = ModelGetJoint(u, j)) {
      part->extraRotation[0] = std::fabs(u->headPitch) >= 0.01f ? u->headPitch / 3.0f : 0.0f;
      part->extraRotation[1] = u->headYaw / 3.0f;
      part->extraRotation[2] = 0.0f;
      part->partFlags |= PART_EXTRA_ROTATION;
    }
}

// ---- The moving states' checks --------------------------------------------------------------------------

// A ledge ahead sends the unit climbing; true when it fired (the frame's work ends).
bool Ledge(Em22* u) {
  // Asks for at least two blocked frames in a row and a target within 30 degrees ahead, so
  // brushing past a wall does not start a climb.
  if (u->stuckCount < 2 || u->targetYawAbs > kPi / 6.0f) return false;
  const FrameObject* hip = ModelGetPart(u, 2);
  const Vec4 base = hip ? hip->jointWorld : u->position;
  const Vec4 from = EmYawFramePoint(base, u->rotation.y, 0.0f, 500.0f, 0.0f);
  const Vec4 to = EmYawFramePoint(base, u->rotation.y, 0.0f, 500.0f, 600.0f);
  Vec4 point, normal;
  const uint32_t hit = HitCheckLine(&HitSysSat, &from, &to, &point, &normal, 0, 0);
  if (!(hit & kLedgeAttributes)) return false;
  // Turns the unit square to the wall, against its normal: a normal of (0, 0, -1) gives yaw 0.
  // Climb then measures its landing place along this yaw.
  u->rotation.y = std::atan2(-normal.x, -normal.z);
  To(u, EM22_CLIMB);
  return true;
}

// The common tail of the walking states; true when a check switched the state.
bool ScriptModeExit(Em22* u) {
  // On true the state has already been changed, so the caller must return without touching the
  // step or choosing another state.
  if (!u->scriptMode) return false;
  To(u, EM22_GO_TO_POINT);
  return true;
}

// ---- States ----------------------------------------------------------------------------------------------

void GoToPoint(Em22* u) {
  u->typeFlags |= EM22_CALM;
  if (EmEnterStep(u)) Walk(u);
  WalkTurn(u);
  EmTypeStep(u);
  // Arrival is within 1000 by full distance, height included, unlike the flat distance Sense uses.
  // scriptMode has to be cleared before Stand, which would otherwise send the unit straight back
  // here.
  if (EmDist2(u->position, u->scriptPoint) < 1000.0f * 1000.0f) {
    u->scriptMode = 0;
    return To(u, EM22_STAND);
  }
  if (Ledge(u)) return;
  Em22OpenDoors(u);
  IdleEffect(u, 9);
}

// Two looped motions in turn, 58 frames of the first and 252 of the second, with routine[3]
// telling which is running; then the unit starts to watch.
void Slumber(Em22* u) {
  u->typeFlags |= EM22_CALM;
  if (EmEnterStep(u)) {
    EmTypePlay(u, 67, 69, 0, kPlay5);
    u->timerA = 58;
  }
  EmTypeStep(u);
  IdleEffect(u, 8);
  if (!EmTimerRun(u->timerA)) return;
  if (u->routine[3] == 0) {
    EmTypePlay(u, 12, 38, 10, kPlay5);
    u->timerA = 252;
    u->routine[3] = 1;
  } else {
    To(u, EM22_WATCH);
  }
}

// Steps: 0 and 1 wait for 150 frames, 2 falls, 3 finishes the landing loop, 4 arms, 5 waits 28
// frames. Collision stays off from step 0 until the floor is reached in step 2.
void DropIn(Em22* u) {
  u->typeFlags |= EM22_CALM;
  IdleEffect(u, 8);
  switch (u->routine[2]) {
    case 0:
      EmTypeCollision(u, false);
      EmTypePlay(u, 12, 38, 0, kPlay5);
      u->timerA = 150;
      u->routine[2] = 1;
      [[fallthrough]];
    case 1:
      EmTypeStep(u);
      if (!EmTimerRun(u->timerA)) break;
      EmTypePlay(u, 10, EM_NO_KEYS, 10, kPlay1);
      u->routine[2] = 2;
      break;
    case 2: {
      Lean(u, 0.0f);
      EmTypeStep(u);
      // The floor under the previous height; without one the unit lands at the miss height.
      const Vec4 from{u->position.x, u->prevPosition.y, u->position.z, 1.0f};
      // Probing from last frame's height keeps a fast fall from passing through the floor: from
      // 120 down to -30 in one frame, a floor at 0 is still found, and 0 >= -30 lands the unit.
      const float floor = EmTypeFloorAt(from);
      if (floor >= u->position.y || u->position.y <= static_cast<float>(EM_TYPE_NO_FLOOR)) {
        u->position.y = floor > static_cast<float>(EM_TYPE_NO_FLOOR) ? floor : static_cast<float>(EM_TYPE_NO_FLOOR);
        EmTypePlay(u, 11, EM_NO_KEYS, 3, kPlay5);
        EmTypeCollision(u, true);
        u->routine[2] = 3;
      }
      break;
    }
    case 3:
      // The landing motion loops, so the step waits for one full cycle instead of an end.
      if (!EmCycled(EmTypeStep(u))) break;
      EmTypePlay(u, 13, 43, 3, kPlay1);
      Effect(u, 6);
      u->routine[2] = 4;
      break;
    case 4: {
      const uint16_t s = EmTypeStep(u);
      // The props appear on the motion's own event, not at its start. A unit placed armed passes
      // through here unchanged.
      if (EmTypeEvents(u) & 0x1) Arm(u);
      if (!EmEnded(s)) break;
      EmTypePlay(u, 12, 38, 3, kPlay5);
      u->timerA = 28;
      u->routine[2] = 5;
      break;
    }
    default:
      EmTypeStep(u);
      if (EmTimerRun(u->timerA)) To(u, EM22_WATCH);
      break;
  }
}

void Vanish(Em22* u) {
  u->typeFlags |= EM22_CALM;
  if (EmEnterStep(u)) {
    EmTypeCollision(u, false);
    EmTypePlay(u, 12, 38, 10, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP | MOT_PLAY_MIRRORED, 15);
    u->timerA = 310;
  }
  // Step 1 is the running wait. Step 2, set at the end, parks the unit so the removal below
  // happens once.
  if (u->routine[2] != 1) return;
  EmTypeStep(u);
  IdleEffect(u, 8);
  if (!EmTimerRun(u->timerA)) return;
  // Ends the unit without going through Death, so the kill record, the item drop and the slow fade
  // there do not run.
  u->hp = 0;
  EmFlagClear(u, 5);
  u->factors[1] = 0.0f;
  EmTypeLeaveInert(u);
  u->routine[2] = 2;
}

void WaitTrigger(Em22* u) {
  u->typeFlags |= EM22_CALM;
  if (EmEnterStep(u)) EmTypePlay(u, 12, 38, 0, MOT_PLAY_LOOP);
  EmTypeStep(u);
  IdleEffect(u, 8);
  // The trigger bit is left set here. Stand clears it, so a unit that reaches Stand later leaves
  // it at once for the stalk.
  if (!(u->placeFlags & EM22_PLACE_TRIGGER)) return;
  if (u->scriptMode) return To(u, EM22_GO_TO_POINT);
  To(u, EM22_PURSUE);
}

void WaitSight(Em22* u) {
  u->typeFlags |= EM22_CALM;
  IdleEffect(u, 8);
  if (u->routine[2] == 0) {
    EmTypePlay(u, 6, EM_NO_KEYS, 30, kPlay5);
    u->routine[2] = 1;
  }
  if (u->routine[2] == 1) {
    EmTypeStep(u);
    // The order is a priority: sight first, then a script order, then the trigger, which first
    // plays the rising step below.
    if (SeesInRange(u)) return To(u, EM22_STALK);
    if (u->scriptMode) return To(u, EM22_GO_TO_POINT);
    if (u->placeFlags & EM22_PLACE_TRIGGER) {
      EmTypePlay(u, 88, 89, 3, kPlay1);
      EmTypeSound(u, 8);
      EmTypeCollision(u, false);
      u->timerA = 20;
      u->routine[2] = 2;
    }
    Em22OpenDoors(u);
    return;
  }
  // While this is set, Em22Reaction answers a hit with a knock back, whatever its kind.
  u->typeFlags |= EM22_HEAVY;
  Lean(u, 0.0f);
  if (u->timerA > 0) {
    // A short timer renewed for as long as collision is off; once the 20 frames are over it is no
    // longer renewed and runs out by itself.
    EmHitSetTimer(&u->hitRecord, 0, 2);
    if (EmTimerRun(u->timerA)) EmTypeCollision(u, true);
  }
  if (EmEnded(EmTypeStep(u))) To(u, u->scriptMode ? EM22_GO_TO_POINT : EM22_STALK);
}

void Stand(Em22* u) {
  u->typeFlags |= EM22_CALM;
  IdleEffect(u, 8);
  if (u->routine[2] == 0) {
    EmTypePlay(u, 6, EM_NO_KEYS, 30, kPlay5);
    u->routine[2] = 1;
  }
  // Turning starts above 45 degrees and stops below 15. The gap keeps the unit from switching
  // motions back and forth when the player stands near one limit.
  if (u->routine[2] == 1 && u->playerYawAbs > kPi / 4.0f) {
    EmTypePlay(u, 67, 69, 10, kPlay5);
    u->routine[2] = 2;
  }
  if (u->routine[2] == 2) {
    EmTypeTurnTo(u, u->target, kPi / 64.0f);
    Lean(u, 0.0f);
    if (u->playerYawAbs < kPi / 12.0f) {
      EmTypePlay(u, 6, EM_NO_KEYS, 30, kPlay5);
      u->routine[2] = 1;
    }
  }
  EmTypeStep(u);
  if (u->scriptMode) return To(u, EM22_GO_TO_POINT);
  const bool trigger = (u->placeFlags & EM22_PLACE_TRIGGER) != 0;
  // Three causes wake the unit: the trigger, sight inside its territory, or the notice flag with
  // the player within 25000, which needs no sight at all.
  if (trigger || SeesInRange(u) || (StatFlagTest(EM_STAT_NOTICE_FAR) && EmWithin(u->playerDist2, 25000.0f))) {
    u->placeFlags &= ~EM22_PLACE_TRIGGER;
    To(u, EM22_STALK);
  }
}

// The tail every walking state runs after its own exits: script mode, the near back-off, patience,
// the ledge, a target far aside, the doors and the idle effect. `arms`: patience arms at once.
void WalkTail(Em22* u, bool nearBackOff, bool armAtOnce) {
  if (ScriptModeExit(u)) return;
  if (nearBackOff && EmWithin(u->playerDist2, 2500.0f)) return To(u, EM22_BACK_OFF);
  // Patience starts at 300 to 1199 frames and is counted down in Move. When it is gone, Pursue
  // arms in mid-walk and goes on, while Stalk stops to play the arming motion.
  if (!Armed(u) && u->patience <= 0) {
    if (armAtOnce) Arm(u);
    else return To(u, EM22_ARM);
  }
  if (Ledge(u)) return;
  // A target more than 120 degrees aside is met by turning on the spot, since the walking turn
  // would take a wide arc.
  if (u->targetYawAbs > 2.0f * kPi / 3.0f) return To(u, EM22_TURN);
  Em22OpenDoors(u);
  IdleEffect(u, 9);
}

void Stalk(Em22* u) {
  u->typeFlags |= EM22_CALM;
  if (EmEnterStep(u)) Walk(u);
  WalkTurn(u);
  EmTypeStep(u);
  // The branches below may switch the state. Comparing the number afterwards keeps WalkTail from
  // choosing another state over the new one.
  const uint8_t before = u->routine[1];
  if ((u->typeFlags & EM22_SEES) && EmWithin(u->playerDist2, 7000.0f) && u->playerYawAbs < kPi / 6.0f) {
    To(u, EM22_WATCH);
  } else if (u->stuckCount < 6) {
    if (PlayerCrouched() && u->routeDist > 5000.0f) To(u, EM22_PURSUE);
  } else {
    // After six blocked frames walking on is pointless, so the unit stops to watch when the way is
    // ahead, or turns when it is not.
    To(u, u->playerYawAbs < kPi / 6.0f ? EM22_WATCH : EM22_TURN);
  }
  if (u->routine[1] != before) return;
  WalkTail(u, true, false);
}

void Pursue(Em22* u) {
  u->typeFlags |= EM22_CALM;
  if (EmEnterStep(u)) Walk(u);
  WalkTurn(u);
  EmTypeStep(u);
  const bool ahead = u->playerYawAbs < kPi / 6.0f;
  const bool sees = (u->typeFlags & EM22_SEES) != 0;
  // Close, ahead and standing ends the pursuit whatever the draw says: the lunge needs a clear
  // line, a visible unit, sight and a one in two draw, and failing one of them gives the stalk.
  if (EmWithin(u->playerDist2, 4500.0f) && ahead && !PlayerCrouched()) {
    const bool lunge = !u->noApproach && LineClearToPlayer(u) && OnScreen(u) && EmTypeRand() % 10 >= 5 && sees;
    return To(u, lunge ? EM22_LUNGE : EM22_STALK);
  }
  // A standing player within 4500 was handled above, so this is the crouched case, and it lets the
  // unit come nearer before it decides.
  if (EmWithin(u->playerDist2, 2000.0f) && ahead) {
    if (u->noApproach || !LineClearToPlayer(u) || !OnScreen(u)) return To(u, EM22_STALK);
    return To(u, EmTypeRand() % 10 >= 5 && sees ? EM22_LUNGE : EM22_STALK);
  }
  WalkTail(u, false, true);
}

// Below 45 degrees the whole angle is turned here. Above that a quarter-turn motion is used and
// turnRemain holds what 90 degrees leaves over: 120 degrees leaves 30, and 60 leaves -30, which
// turns back.
void TurnState(Em22* u) {
  u->typeFlags |= EM22_CALM;
  if (EmEnterStep(u)) {
    const float d = MathYawDelta(&u->position, &u->target, u->rotation.y);
    if (std::fabs(d) < kPi / 4.0f) {
      EmTypePlay(u, 61, 64, 3, kPlay1);
      u->turnRemain = d;
    } else if (d < 0.0f) {
      EmTypePlay(u, 62, 65, 3, kMirrored);
      u->turnRemain = d + kPi / 2.0f;
    } else {
      EmTypePlay(u, 62, 65, 3, kPlay1);
      u->turnRemain = d - kPi / 2.0f;
    }
  }
  // Takes a tenth of the rest per frame, so the turn is quick at first and soft at the end: 30
  // degrees goes by 3, 2.7, 2.43, and about an eighth is left after 20 frames.
  const float step = u->turnRemain * 0.1f;
  u->rotation.y = MathWrapAngle(u->rotation.y + step);
  u->turnRemain -= step;
  Lean(u, 0.0f);
  if (!EmEnded(EmTypeStep(u))) return;
  if (ScriptModeExit(u)) return;
  if (EmWithin(u->playerDist2, 2500.0f)) return To(u, EM22_BACK_OFF);
  if (PlayerCrouched()) {
    if (u->routeDist > 5000.0f) To(u, EM22_PURSUE);
    else u->routine[2] = 0;  // stays: the turn again
    return;
  }
  To(u, u->routeDist > 7000.0f ? EM22_STALK : EM22_WATCH);
}

void BackOff(Em22* u) {
  // Beyond 5000 the flag stays off, so HeadLook lets the head swing back to the front while the
  // unit walks away.
  if (EmWithin(u->playerDist2, 5000.0f)) u->typeFlags |= EM22_CALM;
  // Renewed per frame: Move takes one off before Sense runs, so Sense still finds 1 and aims at
  // the flee point. Once the state is left it lapses by itself.
  u->fleeTimer = 2;
  if (u->routine[2] == 0) {
    // Sense ran before fleeTimer was first set, so the target may still be the player. The flee
    // point is fetched here to choose the right turn on the first frame.
    if (const ModelObject* player = EmTypePlayer()) {
      RouteAgent agent = Agent(u);
      RouteGetFleePoint(agent, &player->position, &u->target);
    }
    if (!EmTypeAlertRaised()) EmTypeAlertRaise(u->position);
    // More than 135 degrees away plays the about-turn first; a smaller angle is left to the turn
    // of the walk.
    if (std::fabs(MathYawDelta(&u->position, &u->target, u->rotation.y)) > 3.0f * kPi / 4.0f) {
      EmTypePlay(u, 63, 66, 3, kPlay1);
      u->routine[2] = 2;
    } else {
      u->routine[2] = 3;
    }
  }
  if (u->routine[2] == 2) {
    Lean(u, 0.0f);
    if (!EmEnded(EmTypeStep(u))) return;
    u->routine[2] = 3;
  }
  if (u->routine[2] == 3) {
    Walk(u);
    u->timerA = static_cast<int16_t>(30 + EmTypeRand() % 30);
    u->routine[2] = 4;
  }
  WalkTurn(u);
  EmTypeStep(u);
  EmTimerDown(u->timerA);
  if (ScriptModeExit(u)) return;
  // Needs both 7000 of distance and the 30 to 59 frame wait. Sub-step 1 skips the stalk's entry,
  // so the walk already playing goes on unbroken.
  if (!EmWithin(u->playerDist2, 7000.0f) && u->timerA == 0) return To(u, EM22_STALK, 1);
  if (Ledge(u)) return;
  if (u->targetYawAbs > 2.0f * kPi / 3.0f) return To(u, EM22_TURN);
  Em22OpenDoors(u);
  IdleEffect(u, 9);
}

void Watch(Em22* u) {
  u->typeFlags |= EM22_CALM;
  if (EmEnterStep(u)) {
    EmTypePlay(u, 12, 38, 10, kPlay5);
    u->timerA = static_cast<int16_t>(30 + EmTypeRand() % 15);
  }
  Lean(u, 0.0f);
  EmTypeStep(u);
  const ModelObject* player = EmTypePlayer();
  const uint8_t before = u->routine[1];
  // The wait of 30 to 44 frames runs down just in frames where the player faces the unit, so a
  // player looking away delays the advance.
  if (player && UnitIsFacing(player, u, kPi / 3.0f)) {
    if (EmTimerRun(u->timerA)) To(u, u->noApproach ? EM22_STALK : EM22_PURSUE);
  }
  if (u->routine[1] == before) {
    if (u->playerYawAbs > kPi / 2.0f) {
      To(u, EM22_TURN);
    } else if (PlayerCrouched()) {
      if (u->routeDist > 5000.0f) To(u, EM22_PURSUE);
    } else if (EmWithin(u->playerDist2, 4000.0f) && u->playerYawAbs < kPi / 6.0f && !u->noApproach &&
               LineClearToPlayer(u)) {
      // This is the one place that starts the charge, and the clear line was tested just above.
      To(u, EM22_CHARGE);
    }
  }
  if (u->routine[1] != before) return;
  if (ScriptModeExit(u)) return;
  if (!Armed(u) && u->patience <= 0) return To(u, EM22_ARM);
  if (Em22AimedAt(u)) {
    // Sixteen aimed frames in a row start the dodge; one frame without aim starts the count again.
    if (++u->aimedCount >= 16) return To(u, EM22_DODGE);
  } else {
    u->aimedCount = 0;
  }
  IdleEffect(u, 8);
}

void Dodge(Em22* u) {
  EmHitSetTimer(&u->hitRecord, 0, 2);
  if (EmEnterStep(u)) {
    u->aimedCount = 0;
    const bool left = (EmTypeRand() & 1) != 0;
    const auto clear = [u](float x) {
      return EmMainClear(EmFramePoint(u, 0.0f, 500.0f, 0.0f), EmFramePoint(u, x, 500.0f, 0.0f));
    };
    bool mirrored = left;
    if (!clear(mirrored ? 1000.0f : -1000.0f)) mirrored = !mirrored;
    EmTypePlay(u, 14, 44, 3, mirrored ? kMirrored : kPlay1);
  }
  Lean(u, 0.0f);
  if (!EmEnded(EmTypeStep(u))) return IdleEffect(u, 9);
  if (ScriptModeExit(u)) return;
  const ModelObject* player = EmTypePlayer();
  if (player && UnitIsFacing(player, u, kPi / 3.0f) && !u->noApproach) return To(u, EM22_PURSUE);
  To(u, EM22_STALK, 1);
}

// The pre of the lunge: the grab check.
void GrabCheck(Em22* u) {
  // Works on the frames where the lunge motion raises its event, so touching the player earlier or
  // later in the motion does nothing.
  if (!(EmTypeEvents(u) & 0x1) || !PlayerFree() || !(u->typeFlags & EM22_SEES)) return;
  if (!PlayerInBox(u, 500.0f, 0.0f, 1200.0f, 500.0f)) return;
  ModelObject* player = EmTypePlayer();
  // The way to the player is tested at two heights, so a low obstacle or a high one alone is
  // enough to stop the grab.
  if (!EmMainClearAbove(u, player, 1500.0f) || !EmMainClearAbove(u, player, 500.0f) || !EmWallsClearAbove(u, player, 500.0f))
    return;
  const float yaw = MathYawTo(&u->position, &player->position);
  if (!EmWallsClear(EmYawFramePoint(u->position, yaw, 300.0f, 500.0f, 0.0f), EmYawFramePoint(u->position, yaw, 300.0f, 500.0f, 500.0f)))
    return;
  To(u, EM22_GRAB);
  EmHitSetTimer(&EmTypePlayer()->hitRecord, 0, 30);
  EmHitSetTimer(&u->hitRecord, 0, 30);
  EmTypeVibrate(7);
}

void Lunge(Em22* u) {
  u->typeFlags |= EM22_CALM;
  if (EmEnterStep(u)) {
    EmTypePlay(u, 21, 50, 3, kPlay1);
    EmTypeSound(u, 8);
    u->timerA = 10;
  }
  u->typeFlags |= EM22_HEAVY;
  // Homes in for the first 10 frames at about 2.8 degrees each, 28 in total. After that the
  // direction is fixed and the player can step aside.
  if (u->timerA > 0 && EmTypePlayer()) {
    EmTypeTurnTo(u, EmTypePlayer()->position, kPi / 64.0f);
    EmTimerDown(u->timerA);
  }
  Lean(u, 0.0f);
  // The motion ran out without GrabCheck taking over, so the lunge missed: the rank event is sent
  // and the unit retreats.
  if (EmEnded(EmTypeStep(u))) {
    GameRankEvent(11);
    if (ScriptModeExit(u)) return;
    return To(u, EM22_BACK_OFF);
  }
  Em22OpenDoors(u);
  IdleEffect(u, 9);
}

// ---- The grab ----------------------------------------------------------------------------------------------

bool GrabCameraBlocked() {
  const ModelObject* p = EmTypePlayer();
  return p && !EmWallsClear(EmFramePoint(p, -15.0f, 225.0f, -1604.0f), EmFramePoint(p, 115.0f, 349.0f, 136.0f));
}

void GrabCamera(Em22* u) {
  const ModelObject* p = EmTypePlayer();
  if (!p) return;
  // Two camera set-ups in the player's frame. The choice was made once at the start of the grab,
  // so the view does not jump sides halfway.
  const Vec4 eye = u->cameraBlocked ? EmFramePoint(p, 1221.0f, 1748.0f, 1085.0f) : EmFramePoint(p, -373.0f, 101.0f, -1260.0f);
  const Vec4 target = u->cameraBlocked ? EmFramePoint(p, -137.0f, 211.0f, -208.0f) : EmFramePoint(p, 196.0f, 358.0f, -45.0f);
  CamBlock& c = u->camera;
  // Closes a fifth of the gap per frame, starting from the game camera copied in step 0 of the
  // grab: after 5 frames about a third of the way is left.
  VecLerp(&c.eye, &eye, &c.eye, 0.2f);
  VecLerp(&c.target, &target, &c.target, 0.2f);
  c.eye.w = c.target.w = 1.0f;
  // The eye pushed 250 out along the target-to-eye line, pulled back to a wall between and moved in by
  // the same 250, never past the target.
  CamBlock& view = u->cameraShown;
  // The wall correction is made on a copy. Written back into the smoothed camera, it would be
  // taken up by the next frame's blend.
  view = c;
  const float d = VecDistance(&c.eye, &c.target);
  // Closer than 10 the direction is not worth using, and at 0 it would divide by zero, so the view
  // stays as blended.
  if (d > 10.0f) {
    const Vec4 dir{(c.eye.x - c.target.x) / d, (c.eye.y - c.target.y) / d, (c.eye.z - c.target.z) / d, 0.0f};
    const Vec4 far{c.eye.x + dir.x * 250.0f, c.eye.y + dir.y * 250.0f, c.eye.z + dir.z * 250.0f, 1.0f};
    Vec4 hit = far;
    HitCheckLine(&HitSysEat, &c.target, &far, &hit, nullptr, 0, kCameraMask);
    // With eye and target 1000 apart the line ends at 1250. No hit gives 1250 - 250 = 1000, the
    // old place; a wall at 900 gives 650, and one at 200 gives 0, the target itself.
    const float keep = std::max(VecDistance(&c.target, &hit) - 250.0f, 0.0f);
    view.eye = Vec4{c.target.x + dir.x * keep, c.target.y + dir.y * keep, c.target.z + dir.z * keep, 1.0f};
  }
  view.up = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
  view.fov = 50.0f;
  view.distance = VecDistance(&view.eye, &view.target);
  CamCalcViewMatrix(&view);
  CamSetOverride(&view);
}

void StopGrabSounds(Em22* u) {
  for (uint32_t& h : u->grabSounds) EmTypeSoundStop(&h);
}

// Steps: 0 catches, 1 pulls the player in, 2 and 3 hold, 4 and 5 let go, 6 and 7 kill.
// Em22GrabbedRoutine switches on the same numbers, so changing one side means changing the other.
void Grab(Em22* u) {
  EmHitSetTimer(&u->hitRecord, 0, 2);
  EnemyBase* player = EmTypePlayer();
  EmPlayerPort& pl = EmPlayerPortGet();
  switch (u->routine[2]) {
    case 0:
      EmTypePlay(u, 22, EM_NO_KEYS, 0, kPlay1);
      pl.PlSetFaceAnim(1);
      u->playerStep = 0;
      // playerStep has to be 0 before this, because the player's routine counts its own step
      // starts from it.
      EmCatchPlayer(u, 0.0f, EM_CATCH_BOTH_SLIDE, -41.59f, 0.0f, 638.16f, Em22GrabbedRoutine);
      pl.PlPlayVoice(0);
      u->timerA = 10;
      EmTypeSound(u, 21);
      pl.PlMashReset();
      // Tested once here and kept for the whole grab.
      u->cameraBlocked = GrabCameraBlocked() ? 1 : 0;
      u->camera = g_SystemWork->camera;
      u->routine[2] = 1;
      break;
    case 1: {
      GrabCamera(u);
      uint16_t s = EmMoveWithLinked(u, 1.0f, 1.0f);
      // Forces the end of the step when ownMissing is set, so the grab moves on instead of waiting
      // for the motion.
      if (u->ownMissing) s |= MOT_STATUS_AT_END;
      if (!EmEnded(s)) break;
      u->routine[2] = 2;
      break;
    }
    case 2:
      EmTypePlay(u, 23, EM_NO_KEYS, 3, kPlay1);
      u->grabSounds[0] = EmTypeSound(u, 18);
      u->grabSounds[1] = player ? EmTypeSound(u, 33, &player->position) : 0;
      Effect(u, 13);
      u->timerA = 0;
      u->routine[2] = 3;
      [[fallthrough]];
    case 3: {
      GrabCamera(u);
      pl.PlMashCount();
      // The steady drain stops at 1 hp, so the hold alone does not bring the player to 0; what
      // happens then is decided when the motion ends.
      if (player) EmApplyDamageEx(player, 10, 0, EM_DAMAGE_KEEP_ONE);
      const uint16_t s = EmTypeStep(u);
      if (!EmEnded(s)) {
        if (EmTimerRepeat(u->timerA, int16_t{5})) Effect(u, 7);
        break;
      }
      // Fewer than 15 counted presses cost a further 200, this time without the floor of 1. The
      // test below is for more than 1, so a player drained to exactly 1 is lost as well.
      if (pl.PlMashGet() < 15 && player) EmApplyDamageEx(player, 200, 0, 0);
      if (g_SystemWork->game.playerHp > 1) {
        u->routine[2] = 4;
        // Calls itself to start the next step within the same frame. Neither step 4 nor step 6
        // calls again, so it goes one level deep.
        return Grab(u);
      }
      g_SystemWork->game.playerHp = 0;
      u->routine[2] = 6;
      return Grab(u);
    }
    case 4:
      EmTypePlay(u, 24, 51, 3, kPlay1);
      u->timerA = 45;
      u->routine[2] = 5;
      [[fallthrough]];
    case 5: {
      if (u->timerA > 0) {
        --u->timerA;
        GrabCamera(u);
      }
      const uint8_t e = EmTypeEvents(u);
      if (e & 0x1) {
        StopGrabSounds(u);
        EmTypeSound(u, 17);
        if (player) EmTypeSound(u, 34, &player->position);
      }
      if ((e & 0x2) && EmEffectPortGet().EffWeatherExposed(&u->position)) EmTypeEffectAt(u, kBank, 4, u->position);
      const uint16_t s = EmTypeStep(u);
      if (EmEnded(s)) {
        HitBodySetMode(&u->body, 0);
        return To(u, EM22_RECOVER);
      }
      if (u->timerA > 0) --u->timerA;
      else {
        Effect(u, 10);
        u->timerA = 5;
      }
      break;
    }
    case 6:
      EmTypePlay(u, 25, EM_NO_KEYS, 3, 0);
      EmTypeSoundStop(&u->grabSounds[1]);
      if (player) EmTypeSoundOf(u, 1, 13, &player->position);
      Effect(u, 11);
      EmGamePortGet().GameOverStart(30, GAME_OVER_KIND_AUTO);
      u->routine[2] = 7;
      [[fallthrough]];
    default:
      GrabCamera(u);
      EmTypeStep(u);
      break;
  }
  u->linkPos = u->position;
}

// The pre of the charge: the strike check.
void StrikeCheck(Em22* u) {
  if (!(EmTypeEvents(u) & 0x1) || !PlayerFree()) return;
  // Reaches 4000 ahead where the grab reaches 1200. There is no wall test here; Watch tested the
  // line before it began the charge.
  if (!PlayerInBox(u, 500.0f, 0.0f, 4000.0f, 500.0f)) return;
  To(u, EM22_STRIKE);
  EmHitSetTimer(&EmTypePlayer()->hitRecord, 0, 30);
  EmHitSetTimer(&u->hitRecord, 0, 30);
  EmTypeVibrate(7);
}

void Charge(Em22* u) {
  u->typeFlags |= EM22_CALM | EM22_HOLDING;
  if (EmEnterStep(u)) {
    EmTypePlay(u, 79, 81, 3, kPlay1);
    EmTypeSound(u, 46);
    EmTypeSound(u, 44);
    u->timerB = 30;
    u->timerA = 15;
  }
  if (u->timerB > 0 && EmTimerRun(u->timerB)) EmTypeSound(u, 45);
  // Turns up to 11.25 degrees a frame for 15 frames, much sharper than the lunge, and then keeps
  // its direction.
  if (u->timerA > 0 && EmTypePlayer()) {
    EmTypeTurnTo(u, EmTypePlayer()->position, kPi / 16.0f);
    EmTimerDown(u->timerA);
  }
  Lean(u, 0.0f);
  const uint8_t e = EmTypeEvents(u);
  // Creation comes before the strike motion below: if both events fall in one frame, the other
  // order would find empty slots and play nothing.
  if (e & 0x80) {
    HeldPropsCreate(u);
    Arm(u);
  }
  if (e & 0x40) HeldPropsStrike(u);
  if (!EmEnded(EmTypeStep(u))) return;
  GameRankEvent(11);
  To(u, EM22_BACK_OFF);
}

// The unit keeps 2500 from the player for the strike when the way there is clear.
void KeepAway(Em22* u) {
  const ModelObject* p = EmTypePlayer();
  if (!p || !EmWithin(u->playerDist2, 2500.0f)) return;
  const float d = std::sqrt(EmFlatDist2(u->position, p->position));
  // At the same spot there is no direction to move along, and the division below would fail.
  if (d <= 0.0f) return;
  // Stretches the offset from the player to length 2500 and keeps its direction: 1000 away along x
  // becomes 1000 * 2500 / 1000 = 2500. The height follows the floor there, or stays when none is
  // found.
  Vec4 to{p->position.x + (u->position.x - p->position.x) * 2500.0f / d, u->position.y,
          p->position.z + (u->position.z - p->position.z) * 2500.0f / d, 1.0f};
  const float floor = EmTypeFloorAt(to);
  if (floor > static_cast<float>(EM_TYPE_NO_FLOOR)) to.y = floor;
  if (!EmMainClear(EmRaised(p->position, 500.0f), EmRaised(to, 500.0f))) return;
  u->position = to;
}

void Strike(Em22* u) {
  u->typeFlags |= EM22_CALM | EM22_HOLDING;
  EmHitSetTimer(&u->hitRecord, 0, 2);
  EmPlayerPort& pl = EmPlayerPortGet();
  if (EmEnterStep(u)) {
    // Comes before the player's routine is set, because that routine turns the player toward the
    // unit's position on its first run.
    KeepAway(u);
    EmTypePlay(u, 78, EM_NO_KEYS, 3, kPlay1);
    pl.PlSetFaceAnim(1);
    u->playerStep = 0;
    pl.PlSetExtRoutine(u, Em22StruckRoutine);
    HeldPropsHold(u);
    EmTypeSound(u, 47);
    pl.PlPlayVoice(0);
  }
  if (EmTypePlayer()) EmTypeTurnTo(u, EmTypePlayer()->position, kPi / 32.0f);
  if (!EmEnded(EmTypeStep(u))) return;
  HitBodySetMode(&u->body, 0);
  // Holds back the lunge and the charge for 30 frames, as Pursue and Watch both test it. Move sets
  // it to 30 again while the player's hit record is active.
  u->noApproach = 30;
  HeldPropsOpen(u);
  To(u, EM22_STALK);
}

void Recover(Em22* u) {
  if (EmEnterStep(u)) {
    // Read before the new motion is played: the side of the knock back carries over, so the unit
    // rises from the pose it lies in.
    const bool mirrored = (u->motion.playFlags & MOT_PLAY_MIRRORED) != 0;
    const uint16_t flags = mirrored ? kMirrored : kPlay1;
    if (u->targetYawAbs < kPi / 2.0f) EmTypePlay(u, 19, 48, 3, flags);
    else EmTypePlay(u, 20, 49, 3, flags);
    u->timerA = 15;
  }
  if (u->timerA > 0) {
    // For the first 15 frames Em22Reaction ignores light hits, so the unit is not flinched out of
    // getting up. Heavier kinds still knock it back.
    u->typeFlags |= EM22_RECOVERING;
    EmTimerDown(u->timerA);
  }
  Lean(u, 0.0f);
  if (!EmEnded(EmTypeStep(u))) return;
  if (ScriptModeExit(u)) return;
  To(u, EM22_STALK);
}

void ArmState(Em22* u) {
  // Light hits do not interrupt the arming. If a heavier one does before the event, the unit is
  // still unarmed with no patience left, and the stalk sends it here again.
  u->typeFlags |= EM22_ARMING;
  if (EmEnterStep(u)) {
    EmTypePlay(u, 13, 43, 3, kPlay1);
    Effect(u, 6);
  }
  Lean(u, 0.0f);
  const uint16_t s = EmTypeStep(u);
  if (EmTypeEvents(u) & 0x1) Arm(u);
  if (!EmEnded(s)) return;
  if (ScriptModeExit(u)) return;
  To(u, EM22_STALK);
}

void Climb(Em22* u) {
  u->typeFlags |= EM22_CALM;
  if (EmEnterStep(u)) {
    EmTypePlay(u, 59, 60, 3, kPlay1);
    const Vec4 ahead = EmYawFramePoint(u->position, u->rotation.y, 0.0f, 500.0f, 4356.0f);
    // Looks for the floor 4356 ahead and stores the height difference in turnRemain, which here is
    // a rise and not an angle. Without a floor the rise is 0.
    const float floor = HitGetFloorY(&HitSysSat, &ahead, nullptr, 1000.0f, 100000.0f, 0);
    u->turnRemain = (floor > static_cast<float>(EM_TYPE_NO_FLOOR) ? floor : u->position.y) - u->position.y;
  }
  // Same easing as in TurnState: a rise of 1000 goes by 100, 90, 81, while the motion carries the
  // unit forward.
  const float rise = u->turnRemain * 0.1f;
  u->position.y += rise;
  u->turnRemain -= rise;
  u->typeFlags |= EM22_HEAVY | EM22_AIRBORNE;
  Lean(u, 0.0f);
  if (!EmEnded(EmTypeStep(u))) return IdleEffect(u, 9);
  if (ScriptModeExit(u)) return;
  To(u, EM22_PURSUE);
}

void RunMove(Em22* u) {
  // Indexed by state number, so the rows must stay in the order of the state values. A first entry
  // in a pair is the check that goes with the state.
  static const EmStatePair<Em22> kMove[EM22_MOVE_STATES] = {
      {nullptr, GoToPoint}, {nullptr, Slumber}, {nullptr, DropIn},    {nullptr, Vanish},   {nullptr, WaitTrigger},
      {nullptr, WaitSight}, {nullptr, Stand},   {nullptr, Stalk},     {nullptr, Pursue},   {nullptr, TurnState},
      {nullptr, BackOff},   {nullptr, Watch},   {nullptr, Dodge},     {GrabCheck, Lunge},  {nullptr, Grab},
      {StrikeCheck, Charge}, {nullptr, Strike}, {nullptr, Recover},   {nullptr, ArmState}, {nullptr, Climb},
  };
  EmDispatchPairs(u, kMove);
}

// ---- Damage ---------------------------------------------------------------------------------------------

void Flinch(Em22* u) {
  if (EmEnterStep(u)) {
    // Four equal cases from one draw: 0 and 1 take motion 15, 2 and 3 take motion 68, and the odd
    // ones are mirrored.
    const uint32_t r = EmTypeRand() % 4;
    EmTypePlay(u, r < 2 ? 15 : 68, EM_NO_KEYS, 3, (r & 1) ? kMirrored : kPlay1);
    EmTypeSound(u, 12);
    u->aimedCount = 0;
    u->timerA = 8;
  }
  // When the 8 frames are up, one flinch in four is cut short by a dodge.
  if (u->timerA > 0 && EmTimerRun(u->timerA) && EmTypeRand() % 4 == 0) {
    EmHitSetTimer(&u->hitRecord, 0, 5);
    return To(u, EM22_DODGE);
  }
  if (!EmEnded(EmTypeStep(u))) return;
  if (Em22AimedAt(u)) return To(u, EM22_DODGE);
  if (EmTypeRand() & 1) return To(u, EM22_BACK_OFF);
  To(u, u->noApproach ? EM22_STALK : EM22_PURSUE);
}

void Land(Em22* u, float floor) {
  u->position.y = floor;
  u->knockVelocity = Vec4{};
  // The fall costs 50 per airborne frame, so 20 frames ask for 1000. A unit killed by it still
  // plays the landing and is sent to dying when that ends.
  EmApplyDamage(u, 50 * u->airborneFrames, 0);
  static const uint32_t kLanding[4] = {83, 85, 87, 87};
  EmTypePlay(u, kLanding[u->knockSide], EM_NO_KEYS, 3, u->knockSide == 3 ? kMirrored : kPlay1);
  EmTypeSound(u, 16);
  u->routine[3] = 2;
}

void KnockBack(Em22* u) {
  u->typeFlags |= EM22_RECOVERING;
  if (EmEnterStep(u)) {
    Vec4 at = u->hitRecord.position;
    const float d = MathYawDelta(&u->position, &at, u->rotation.y);
    // Side 0 is a hit from within 45 degrees of the front, 1 from behind beyond 135, 2 and 3 from
    // the flanks by the sign of the angle. Side 3 is side 2 mirrored, so the tables repeat its
    // entry.
    uint8_t side = 2;
    if (std::fabs(d) < kPi / 4.0f) side = 0;
    else if (std::fabs(d) > 3.0f * kPi / 4.0f) side = 1;
    else side = d >= 0.0f ? 2 : 3;
    u->knockSide = side;
    static const uint32_t kMotion[4] = {17, 16, 18, 18}, kKeys[4] = {46, 45, 47, 47};
    EmTypePlay(u, kMotion[side], kKeys[side], 3, side == 3 ? kMirrored : kPlay1);
    // Local velocities that push away from the hit: one from the front gives z = -200, one from
    // behind z = 200. They are used if the unit goes over an edge; on the ground the motion alone
    // moves it.
    static const Vec4 kVelocity[4] = {{0, -100, -200, 0}, {0, -100, 200, 0}, {-200, -100, 0, 0}, {200, -100, 0, 0}};
    u->knockVelocity = EmYawFramePoint(Vec4{0, 0, 0, 1}, u->rotation.y, kVelocity[side].x, kVelocity[side].y,
                                       kVelocity[side].z);
    if (u->hp > 0) {
      EmTypeSound(u, 12);
    } else {
      EmTypeSoundStop(&u->slotSound);
      EmTypeSound(u, 30);
    }
    u->airborneFrames = 0;
    u->routine[3] = 0;  // 0 before the ground test, 1 falling, 2 landing or standing
  }
  if (u->routine[3] == 0) {
    u->typeFlags |= EM22_HEAVY | EM22_AIRBORNE;
    const uint16_t s = EmTypeStep(u);
    if (EmTypeEvents(u) & 0x2 || EmEnded(s)) {
      if (EmEffectPortGet().EffWeatherExposed(&u->position)) EmTypeEffectAt(u, kBank, 4, u->position);
      const float floor = EmTypeFloorAt(u->position);
      // A floor up to 1 below still counts as standing: at height 100 a floor at 99 holds the
      // unit, while one at 98 starts the fall.
      if (floor > static_cast<float>(EM_TYPE_NO_FLOOR) && floor >= u->position.y - 1.0f) {
        u->position.y = floor > u->position.y ? floor : u->position.y;
        u->routine[3] = 2;
      } else {
        static const uint32_t kFall[4] = {82, 84, 86, 86};
        EmTypePlay(u, kFall[u->knockSide], EM_NO_KEYS, 3, u->knockSide == 3 ? kMirrored : kPlay1);
        u->routine[3] = 1;
      }
      // The motion's end was reported in this very frame, so it is dealt with now instead of being
      // waited for below.
      if (u->routine[3] == 2 && EmEnded(s)) goto standing;
    }
    return;
  }
  if (u->routine[3] == 1) {
    u->typeFlags |= EM22_HEAVY | EM22_AIRBORNE;
    ++u->airborneFrames;
    u->position.x += u->knockVelocity.x, u->position.y += u->knockVelocity.y, u->position.z += u->knockVelocity.z;
    // Lowered after the move, so the first frames drop by 100, 120 and 140.
    u->knockVelocity.y -= 20.0f;
    EmTypeStep(u);
    // The floor; without one the fall ends at the miss height.
    const float floor = EmTypeFloorAt(u->position);
    const float ground = floor > static_cast<float>(EM_TYPE_NO_FLOOR) ? floor : static_cast<float>(EM_TYPE_NO_FLOOR);
    if (u->position.y <= ground) Land(u, ground);
    return;
  }
  if (!EmEnded(EmTypeStep(u))) return;
standing:
  // A killed unit goes through the same knock back as a living one and turns to the dying routine
  // here, once it lies still.
  if (u->hp > 0) return To(u, EM22_RECOVER);
  EmTypeCollision(u, false);
  EmSetRoutine(u, EM_ROUTINE_DYING, 0);
}

// ---- Death ----------------------------------------------------------------------------------------------

void Death(Em22* u) {
  if (EmEnterStep(u)) {
    u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    HitBodySetMode(&u->body, 2);
    EmTypeRecordKill(u);
    EmCountKill();
    EmFlagClear(u, 5);
    EmFlagSet(u, 8);
    EmDropItem(u);
    EmEffectKillGroup(u->effectGroup, u);
    Effect(u, 5);
    DetachArmProps(u);
    u->timerA = 30;
    u->timerB = 150;
    u->squash = 1.0f;
  }
  EmTypeStep(u);
  // The first 30 frames just wait. Then squash goes from 1.0 to 0.1 in steps of 0.01, about 90
  // frames, while the body sinks 3 a frame, near 270 in total.
  if (u->timerA > 0) {
    if (EmTimerRun(u->timerA)) EmTypeSound(u, 38);
  } else if (u->squash > 0.1f) {
    u->squash -= 0.01f;
    if (u->squash < 0.1f) u->squash = 0.1f;
    u->position.y -= 3.0f;
  }
  // The position may have been lowered after the step, so the matrix is built again.
  u->CalcMatrix();
  // 150 frames outlast the wait and the squash, about 120 together, so the fade starts on a body
  // that has stopped changing.
  if (u->timerB > 0) {
    EmTimerDown(u->timerB);
    return;
  }
  // Already faded out: without this exit the unit would be made inert again on later frames.
  if (u->factors[1] <= 0.0f) return;
  u->factors[1] -= 0.1f;
  if (u->factors[1] <= 0.0f) {
    u->factors[1] = 0.0f;
    EmTypeLeaveInert(u);
  }
}

void RunDamage(Em22* u) {
  static void (*const kDamage[])(Em22*) = {Flinch, KnockBack};
  EmDispatch(u, kDamage);
}
void RunDie(Em22* u) {
  u->route.planner = 0;
  static void (*const kDie[])(Em22*) = {Death};
  EmDispatch(u, kDie);
}

void DamageCheck(Em22* u) {
  EmHitRecord& hit = u->hitRecord;
  // A raised alert can kill the unit outright, with no hit record involved; Move darkens a unit
  // that died this way.
  if (Alive(u) && !EmHitIsActive(&hit) && EmTypeAlertKills(u)) {
    EmTypeRecordKill(u);
    u->hp = 0;
    u->typeFlags |= EM22_BURNT;
    return EmSetRoutine(u, EM_ROUTINE_DAMAGE, EM22_KNOCK_BACK);
  }
  if (!EmTypeTakeHit(u)) return;
  const uint8_t kind = hit.kind;
  // These three kinds end here, with no damage, effect, sound or reaction.
  if (kind == 25 || kind == 31 || kind == 32) return;
  // Kind 16 blocks the record for 17 instead of 1, which spaces out its repeated hits.
  EmHitSetTimer(&hit, 0, kind == 16 ? 17 : 1);
  const bool near = EmTypeHitNear(u);
  const int damage = Em22HitDamage(u, kind, near);
  // Kinds 23 and 42 kill an armed unit whatever damage was worked out.
  if (Armed(u) && (kind == 23 || kind == 42)) u->hp = 0;
  EmApplyDamageEx(u, damage, 0, 0);
  const int effect = Em22HitEffect(kind, near);
  if (effect >= 0) EmSpawnHitEffect(u, kBank, effect, 0, 0, 0);
  EmTypeSound(u, EM_TYPE_HIT_SOUND);
  if (u->hp <= 0) {
    EmTypeRecordKill(u);
    return EmSetRoutine(u, EM_ROUTINE_DAMAGE, EM22_KNOCK_BACK);
  }
  const int reaction = Em22Reaction(u, kind, near, static_cast<uint8_t>(EmTypeRand()));
  // With no reaction the damage stands but the current state goes on undisturbed.
  if (reaction != EM22_NO_REACTION) EmSetRoutine(u, EM_ROUTINE_DAMAGE, static_cast<uint8_t>(reaction));
}

// ---- The motion-keyed sounds and the per-frame presentation ------------------------------------------------

void KeyedSounds(Em22* u) {
  // Held by reference so that the zero at the end marks the cue as played; otherwise it could
  // sound again next frame. Cues not handled here are left as they are.
  uint8_t& cue = u->motion.current.soundCue;
  if (!cue || !u->soundSlots) return;
  const int value = cue;
  if (value == 1 || value == 2) EmSoundHelperPlay(u->soundSlots, u, 3, value - 1, 12);
  else if (value == 3) EmSoundHelperPlay(u->soundSlots, u, 3, 2, 13);
  else if (value == 5 || value == 6 || value == 9 || value == 10) u->slotSound = EmSoundHelperPlay(u->soundSlots, u, 10, value - 1, 14);
  else return;
  cue = 0;
}

void Presentation(Em22* u) {
  KeyedSounds(u);
  if (Alive(u) && u->armProps[0].Get() && EmTimerRepeat(u->armedSound, int16_t{30})) EmTypeSound(u, 40);
  if (Alive(u) && Armed(u)) Effect(u, 16);
  if (EmEffectPortGet().EffWeatherExposed(&u->position)) {
    const uint8_t e = EmTypeEvents(u);
    static const int kJoints[4] = {12, 16, 21, 25};
    // Event bits 0x4, 0x8, 0x10 and 0x20 stand for the joints in order: 0x10 is i = 2, joint 21.
    for (int i = 0; i < 4; ++i)
      if (e & (0x4 << i))
        if (const FrameObject* j = ModelGetPart(u, kJoints[i])) EmTypeEffectAt(u, kBank, 3, j->jointWorld);
  }
  // Charge and Strike set this flag per frame, so the held props are let go on the first frame
  // that another state or routine runs, even if a hit broke the attack off.
  if (!(u->typeFlags & EM22_HOLDING))
    for (auto& ref : u->heldProps) {
      if (ModelObject* p = ref.Get()) EmObjectPortGet().ObjDetach(p);
      ref.Clear();
    }
}

void Em22Init(Em22* u) {
  u->route.planner = 1;
  // Without a body nothing below runs and the move state is not set.
  if (!EmTypeSetBody(u, kModel, kTexture, "XFile\\Em\\em22\\em2200.pmd")) return;
  EmTypeRegisterEffects(u, kEffects);
  EmTypeSetMirror(u, kMirror);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{2000.0f, 2000.0f, 2000.0f, 1.0f};
  ModelVolumeSet(&u->volume, 0, 0, &centre, &size, 2);
  HitBodyInit(&u->body, 0.0f, 0.0f, 0.0f, 450.0f, 400.0f, 400, 500.0f, 2, 0x2000, 10);
  HitShapeInit(u, 0, -100, -150, 250, 650, 1, 5);
  HitShapeAdd(u, &u->shapes[0], 0, 0, 0, 150, 100, 5, 5);
  HitShapeAdd(u, &u->shapes[1], 0, -400, 0, 100, 400, 10, 1);
  HitShapeAdd(u, &u->shapes[2], 0, -400, 0, 100, 400, 14, 1);
  HitShapeAdd(u, &u->shapes[3], 0, -400, 0, 150, 200, 19, 1);
  HitShapeAdd(u, &u->shapes[4], 0, -400, 0, 150, 200, 23, 1);
  u->soundSlots = EmSoundHelperGet();
  u->shared = EmSharedGet();
  // The first state runs at the end of this function, before Sense has measured anything, so the
  // player counts as far away until then.
  u->routeDist = 1.0e8f;
  u->squash = 1.0f;
  u->patience = static_cast<int16_t>(300 + EmTypeRand() % 900);
  u->effectGroup = EM22_EFFECT_GROUP;
  Effect(u, 2);
  EmFlagSet(u, 5);
  if (u->startKind > EM22_STAND) EmTypeReportKind(u, EM22_STAND);
  // Kinds 1 to 5 start in the state of the same number; 0 and the rest stand, and those above
  // EM22_STAND are reported as well.
  const uint8_t start = u->startKind >= 1 && u->startKind <= 5 ? u->startKind : uint8_t{EM22_STAND};
  EmSetMoveState(u, start);
  if (u->placeFlags & EM22_PLACE_ARMED) Arm(u);
  // Gives the unit a pose on its spawn frame, before the first state puts its own motion in place.
  EmTypePlay(u, 6, EM_NO_KEYS, 0, kPlay5);
  EmTypeStep(u);
  RunMove(u);
}

}  // namespace

void Em22OpenDoors(Em22* u) { EmTypeBashDoors(u, u->stuckCount); }

int Em22HitDamage(const Em22* u, uint8_t kind, bool near) {
  // Kinds above 48 get a flat 100 and do not reach the damage lookup.
  if (kind > 48) return 100;
  if (Armed(u) && kind == 46) return EM_DAMAGE_KILL;
  return EmGetDamage(u, kind, near ? 1 : 0);
}

// Returns -1 for a kind without an effect, which the caller must test for. Kinds 7, 8 and 33
// depend on range: 1 when near, 0 otherwise.
int Em22HitEffect(uint8_t kind, bool near) {
  switch (kind) {
    case 1: case 2: case 3: case 4: case 11: case 12: case 16: case 17: case 27: case 29: case 38: case 39: case 43:
      return 0;
    case 5: case 6: case 9: case 10: case 13: case 14: case 15: case 18: case 19: case 21: case 40: case 41: case 44:
    case 45:
      return 1;
    case 7: case 8: case 33: return near ? 1 : 0;
    default: return -1;
  }
}

// The order matters: a heavy state is tested first, then near shots, so those two can knock a unit
// back even while it recovers or arms. The draw comes from the caller.
int Em22Reaction(const Em22* u, uint8_t kind, bool near, uint8_t draw) {
  if (u->typeFlags & EM22_HEAVY) return EM22_KNOCK_BACK;
  // The kinds that give effect 0 in Em22HitEffect, with kind 0 added.
  const bool light = kind <= 4 || kind == 11 || kind == 12 || kind == 16 || kind == 17 || kind == 27 || kind == 29 ||
                     kind == 38 || kind == 39 || kind == 43;
  const bool shot = kind == 7 || kind == 8 || kind == 33;
  // Three draws in four knock back: 5 % 4 = 1 does, 8 % 4 = 0 flinches.
  if (shot && near) return draw % 4 != 0 ? EM22_KNOCK_BACK : EM22_FLINCH;
  if (light || shot) return (u->typeFlags & (EM22_RECOVERING | EM22_ARMING)) ? int{EM22_NO_REACTION} : int{EM22_FLINCH};
  return EM22_KNOCK_BACK;
}

bool Em22AimedAt(const Em22* u) {
  const ModelObject* p = EmTypePlayer();
  if (!p || p->routine[0] != 0 || p->routine[1] != 6 || !EmWithin(u->playerDist2, 8000.0f)) return false;
  // Weapon 16 and an empty weapon do not count as a threat, so neither makes the unit dodge.
  if (g_SystemWork->game.weaponId == 16 || !EmPlayerPortGet().PlWeaponRoundsLoaded()) return false;
  if (!UnitIsFacing(p, u, kPi / 3.0f)) return false;
  const FrameObject* hand = ModelGetPart(const_cast<ModelObject*>(p), 10);
  const FrameObject* root = ModelGetPart(const_cast<Em22*>(u), 0);
  if (!hand || !root) return false;
  Mtx44 inverse;
  // Brings the unit's root into the frame of the player's joint 10. It counts as aimed at when it
  // lies along negative x and within 500 in y and z: (-3000, 200, -100) does, (100, 0, 0) does
  // not.
  MtxInverseRigid(&hand->world, &inverse);
  Vec4 local;
  MtxApplyPoint(&inverse, &root->jointWorld, &local);
  return local.x <= 0.0f && std::fabs(local.y) <= 500.0f && std::fabs(local.z) <= 500.0f;
}

// The grabbed player follows the unit's grab step: each step's start once (every step passed since the
// last frame), then the step's frame.
void Em22GrabbedRoutine(EnemyBase* player) {
  auto* u = dynamic_cast<Em22*>(player->linkedUnit.Get());
  EmPlayerPort& pl = EmPlayerPortGet();
  // The cast gives null when the link is empty or holds another type. In that case, or once the
  // unit has left the grab, for example through a hit, the player is set free at once.
  if (!u || u->routine[1] != EM22_GRAB) return pl.PlClearExtRoutine();
  StatFlagSet(EM_STAT_GRAB);
  EmHitSetTimer(&player->hitRecord, 0, 10);
  player->dataBlock = u->dataBlock;
  const uint8_t step = u->routine[2];
  // The unit can pass two steps in a frame: it goes from 2 to 3 at once, so with playerStep 2 and
  // step 3 this runs the start of 2 and then 3. Looking at the current step alone would miss the
  // player's hold motion.
  for (uint8_t s = u->playerStep; s <= step; ++s) {
    switch (s) {
      case 0:
        EmTypePlayOn(u, player, 52, EM_NO_KEYS, 0, kPlay1);
        HitBodySetSize(&player->body, 480.0f, 400.0f, 10);
        pl.PlShowWeapon(1, 0);
        EmTypeVibrate(15);
        break;
      case 2:
        // Turns the player to face the unit and sets a fixed offset, so the paired motions line up
        // however the pull ended.
        player->rotation.y = MathWrapAngle(u->rotation.y + kPi);
        player->position = EmFramePoint(u, -35.86f, 0.0f, 235.52f);
        EmTypePlayOn(u, player, 53, EM_NO_KEYS, 3, kPlay1);
        break;
      case 4:
        EmTypePlayOn(u, player, 54, EM_NO_KEYS, 3, 0);
        u->playerTimer = 45;
        PadVibrateStop(1);
        break;
      case 6: EmTypePlayOn(u, player, 55, EM_NO_KEYS, 3, 0); break;
      default: break;
    }
  }
  // One past the current step, so the starts just run are not run again while the unit stays in
  // it.
  u->playerStep = static_cast<uint8_t>(step + 1);
  switch (step) {
    case 1: {
      const float f = player->motion.position;
      // A narrow window around frame 7 instead of an equality test, since the motion position is a
      // float.
      if (f > 6.7f && f < 7.3f) EmTypeSoundOf(u, 5, 12, &player->position);
      EmMoveWithLinked(player, 1.0f, 1.0f);
      break;
    }
    case 5:
      if (u->playerTimer > 0 && EmTimerRun(u->playerTimer)) pl.PlShowWeapon(0, 0);
      if (EmEnded(EmTypeStepOn(u, player))) {
        pl.PlClearExtRoutine();
        EmHitSetTimer(&player->hitRecord, 0, 30);
        return;
      }
      break;
    default: EmTypeStepOn(u, player); break;
  }
  player->linkPos = player->position;
}

void Em22StruckRoutine(EnemyBase* player) {
  auto* u = dynamic_cast<Em22*>(player->linkedUnit.Get());
  EmPlayerPort& pl = EmPlayerPortGet();
  if (!u) return pl.PlClearExtRoutine();
  StatFlagSet(EM_STAT_GRAB);
  EmHitSetTimer(&player->hitRecord, 0, 10);
  player->dataBlock = u->dataBlock;
  // Strike set playerStep to 0; it serves as a latch so the start runs once.
  if (u->playerStep == 0) {
    player->rotation.y = MathYawTo(&player->position, &u->position);
    EmTypePlayOn(u, player, 75, EM_NO_KEYS, 3, kPlay1);
    EmTypeEffect(player, kBank, 12);
    EmTypeVibrate(14);
    u->playerTimer = 45;
    u->playerStep = 1;
  }
  if (u->playerTimer > 0) {
    // 10 a frame for 45 frames, 450 in total, with no floor of 1 as in the hold, so this attack
    // can kill. Death is looked at once, when the timer runs out.
    EmApplyDamageEx(player, 10, 0, 0);
    if (EmTimerRun(u->playerTimer) && g_SystemWork->game.playerHp < 1) {
      pl.PlPlayVoice(13);
      PlTakeHit(PL_REACT_HOLD_DEATH, 0, 0);
    }
  }
  if (EmEnded(EmTypeStepOn(u, player))) {
    pl.PlClearExtRoutine();
    EmHitSetTimer(&player->hitRecord, 0, 30);
  }
}

void Em22::SetMoveTarget(const Vec4* point, uint32_t mode) {
  // Set even without a point: a null point with mode 0 cancels the order, and with another mode
  // sends the unit to the last point given.
  scriptMode = mode;
  if (!point) return;
  scriptPoint = *point;
  const float floor = EmTypeFloorAt(*point);
  // The target is kept 50 above the floor under it; with no floor the given height stays.
  if (floor > static_cast<float>(EM_TYPE_NO_FLOOR)) scriptPoint.y = floor + 50.0f;
}

void Em22::Move() {
  // Comes before the frame bits are cleared, because the reaction depends on the heavy, recovering
  // and arming flags the last state set. The state sets them afresh further down.
  DamageCheck(this);
  typeFlags &= ~EM22_FRAME_BITS;
  EmTimerDown(noApproach);
  if (const EnemyBase* p = EmTypePlayer(); p && EmHitIsActive(&p->hitRecord)) noApproach = 30;
  EmTimerDown(stuckTimer);
  EmTimerDown(fleeTimer);
  // Set after the countdown, so Sense still finds 1 and steers the unit away from a dead player.
  if (g_SystemWork->game.playerHp <= 0) fleeTimer = 1;
  // Time spent in the damage routine does not use up patience, and an armed unit has no further
  // need of it.
  if (routine[0] == EM_ROUTINE_NORMAL && !Armed(this) && patience > 0) --patience;
  motion.stateFlags &= ~MOT_STATE_KEEP_MATRIX;
  // Runs ahead of the routine so the states decide on fresh values. In the init frame the unit is
  // not set up yet.
  if (routine[0] != EM_ROUTINE_INIT) Sense(this);
  static void (*const kRoutines[])(Em22*) = {Em22Init, RunMove, RunDamage, RunDie, EmTypeMotionOnly<Em22>};
  if (!EmRunRoutine(this, kRoutines)) return;
  if (typeFlags & EM22_BURNT) EmTypeDarken(this);
  if (Alive(this) && Armed(this))
    for (int j : {31, 32, 33, 34})
      if (ModelPart* part = ModelGetJoint(this, j)) {
        // Keeps nine tenths and adds a fixed amount, so if nothing else writes the angle it
        // settles near ten times that amount, 0.873 or 50 degrees. Joints 31 and 33 go one way, 32
        // and 34 the other.
        part->rotation.z = part->rotation.z * 0.9f + (j == 31 || j == 33 ? 0.0873f : -0.0873f);
        part->CalcMatrix();
      }
  HeadLook(this);
  ModelLinkPartMatrices(this);
  // Comes after the part matrices are linked, so the squash is not overwritten by them.
  if (routine[0] == EM_ROUTINE_DYING) EmTypeSquashJoints(this, squash);
  const Vec4 before = position;
  // An airborne unit is switched to mode 2 just for the push and the step; the saved rank bits are
  // put back afterwards and the other body flags keep what the check set.
  const uint16_t mode = body.flags;
  const bool airborne = (typeFlags & EM22_AIRBORNE) != 0;
  if (airborne) HitBodySetMode(&body, 2);
  UnitPushApart(this);
  HitBodyStep(&body);
  if (airborne) HitBodyCheckBgMask(&HitSysSat, this, kAirborneMask);
  else HitBodyCheckBg(&HitSysSat, this, 0);
  if (airborne) body.flags = static_cast<uint16_t>((body.flags & ~HIT_BODY_RANK_MASK) | (mode & HIT_BODY_RANK_MASK));
  // Compares with the position before the push and the collision. The count feeds Ledge at 2 and
  // Stalk at 6, and one free frame resets it.
  if (EmTypeBlocked(this, before)) {
    ++stuckCount;
    stuckTimer = 3;
  } else {
    stuckCount = 0;
  }
  Presentation(this);
  EmTypeKeepFinite(this);
}

EM_TYPE_MODULE(Em22, EM22_MODULE_FILE);
