/*
 * Runs the start states of enemies that stay hidden, standing or dormant until their trigger bit
 * is set, and a jump down that needs no trigger. Each state is called again and again and keeps
 * its step in routine[2], where 0 sets up the motion. Hide and EmAppear are the two ends of the
 * hidden states; the standing ones do without them. A state ends by handing over through EmSetMove
 * or EmChooseAction, and those that lead to a drop first leave the take-off point in jumpStart.
 */
#include "prog/enemy/common/move/em_move_hidden.h"

#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/common/move/em_move_pursuit.h"
#include "prog/enemy/common/move/em_move_wait.h"
#include "prog/enemy/family/checks.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/family/sense/em_sense.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/data/tag_block.h"
#include "prog/scenario/route/route.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr float kPi = 3.14159265f, kPi20 = 0.15707963f;
enum : uint32_t { kPlaceTrigger = 0x1 };
enum : uint16_t { kRoomPursuit = 0x100, kRoomHuntedOnce = 0x227 };
enum : uint8_t { kDrop = 67, kWake = 57 };
// The drop's posture bits: no background collision and the masked background.
constexpr uint32_t kDropPosture = EM_AI_BG_MASKED | EM_AI_POSTURE_4_SURVIVE;
enum : uint8_t { kVoiceJump = 9 };

EmCommon* AsCommon(EnemyBase* u) { return static_cast<EmCommon*>(u); }
bool Triggered(const EmCommon* u) { return (u->placeFlags & kPlaceTrigger) != 0; }

// EmAppear is the way back: it clears hiddenFlag and turns drawing, full alpha and the body's hit
// bit on.
void Hide(EmCommon* u) {
  EmHideUnit(u);
  u->hiddenFlag = 1;
}

// The floor under a point, searched from 600 above to 100000 below.
float FloorUnder(const Vec4& at) { return HitGetFloorY(EmMainSystem(), &at, nullptr, 600.0f, 100000.0f, 0); }

// The room's jump motion: the blocks of the room data file whose offset words lie at 0x78 (the motion)
// and 0x7c (its key table), bound into the unit's chosen motion; false when the room has none.
constexpr uint32_t kRoomJumpMotion = 0x78, kRoomJumpKeys = 0x7c;
bool RoomMotion(EmCommon* u, uint32_t entry, uint32_t keys, uint32_t blend, uint32_t flags) {
  auto* file = static_cast<uint8_t*>(g_SystemWork->roomData);
  const uint32_t size = file ? TagBlockFileSize(file) : 0;
  const auto block = [&](uint32_t at, uint32_t* length) {
    // The constants are byte places of offset words, so the header is taken off and the rest
    // divided by the 4 bytes of a word to give a block index. The key table at 0x7c is therefore
    // one index after the motion at 0x78.
    return TagBlockAt(file, size, (at - TAG_BLOCK_HEADER) / 4, length);
  };
  uint32_t length = 0;
  const uint8_t* motion = block(entry, &length);
  if (!motion || !MotionDataBind(&u->chosenMotion, motion, length, "room jump motion")) return false;
  const uint8_t* table = block(keys, &length);
  // A missing or unusable key table is not a failure: the motion is then set with a null table,
  // and the result is still true.
  const bool keyed = table && MotFrameTableBind(&u->chosenKeys, table, length, "room jump keys");
  MotSet(u, &u->motion, &u->chosenMotion, keyed ? &u->chosenKeys : nullptr, blend, flags, 0);
  return true;
}

// Keeps two points: the anchor lies on the floor found by the caller, while jumpStart stays at the
// height the unit leaves from. Both must be stored before the move changes.
void ToDrop(EmCommon* u, float floor) {
  u->anchorPosition = u->position;
  u->anchorPosition.y = floor;
  u->jumpStart = u->position;
  EmSetMove(u, kDrop);
}

// routine[3] is cleared before the run motion is asked for, and a unit that gets no run motion
// walks instead.
void StartRun(EmCommon* u) {
  u->routine[3] = 0;
  if (!EmCommonSetRunMotion(u)) EmStartWalkMotion(u, 5);
  u->actionPick = 0;
}

// Every model-data node of the object gets the colour scale.
void Tint(ModelObject* object, uint8_t r, uint8_t g, uint8_t b) {
  if (!object) return;
  for (ModelData* node = object->dataList; node; node = node->nextNode)
    node->colour[0] = r, node->colour[1] = g, node->colour[2] = b;
}

}  // namespace

void EmHeldObjectCue(EmCommon* u) {
  ModelObject* held = u->heldObject.Get();
  if (!held) return;
  if (u->heldKind == 7) {
    EmObjemPortGet().EmHeldObjectEffect(held, EM_EFFECT_BANK_ENEMY, 20);
    EmObjemPortGet().EmHeldObjectSetStateEffect(held, EM_EFFECT_BANK_ENEMY, 28);
  } else if (u->heldKind == 8) {
    EmEffectSpawn(held, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 31, 0, u->effectGroups[3], held);
  }
}

void EmAppear(EmCommon* u) {
  u->body.flags |= HIT_BODY_ON;
  u->flags |= EM_FLAG_DRAWN;
  MotUpdate(u);
  EmSetDrawAlpha(u, 1.0f);
  u->hiddenFlag = 0;
  EmFlagSet(u, EM_STATE_AWAKE);  // awake first: the hunt starts only for an awake unit
  u->StartHunting();
  u->hitRecord.timer = 0;
  u->startKind = 0;
  u->aiFlags &= ~EM_AI_INACTIVE;
  EmHeldObjectCue(u);
}

// ---- 2: hidden, walks in --------------------------------------------------------------------------

void EmMoveHiddenWalkIn(EnemyBase* base) {
  // Step 0 goes straight on to the trigger test, so a unit whose trigger is already set appears on
  // its first call. Until then only the hand pose is set and the motion stands still.
  EmCommon* u = AsCommon(base);
  if (u->routine[2] == 0) {
    EmStartWalkMotion(u, 0);
    MotUpdate(u);
    Hide(u);
    u->routine[2] = 1;
  }
  if (u->routine[2] == 1) {
    if (!Triggered(u)) return EmSetHandPose(u, EM_HAND_OPEN);
    u->aiFlags |= EM_AI_LINK_TRACKING;
    EmCommonUpdateTarget(u);
    u->routine[2] = 2;
  }
  EmStartWalkMotion(u, 0);
  MotUpdate(u);
  EmAppear(u);  // its own step too
  if (g_SystemWork->game.currentRoom == kRoomPursuit) u->pursuitTimer = 150;
  EmChooseAction(u);
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 3: hidden, drops -----------------------------------------------------------------------------

void EmMoveHiddenDrop(EnemyBase* base) {
  // The trigger is tested from the second call on, since the first one only sets up the stand and
  // hides the unit. The floor is searched under the unit's own position.
  EmCommon* u = AsCommon(base);
  if (u->routine[2] == 0) {
    EmStartStandMotion(u, 0);
    MotUpdate(u);
    Hide(u);
    u->routine[2] = 1;
  } else if (Triggered(u)) {
    EmAppear(u);
    if (g_SystemWork->game.currentRoom == kRoomHuntedOnce) u->huntedOnce = 1;
    ToDrop(u, FloorUnder(u->position));
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 4: hidden, runs in ---------------------------------------------------------------------------

void EmMoveHiddenRunIn(EnemyBase* base) {
  // Waits hidden, then picks a route point towards the player once, at the trigger, and runs at
  // that fixed point until the ground ahead falls away. The run does not follow the player's later
  // movement.
  EmCommon* u = AsCommon(base);
  switch (u->routine[2]) {
    case 0:
      EmStartWalkMotion(u, 0);
      MotUpdate(u);
      Hide(u);
      u->routine[2] = 1;
      break;
    case 1:
    case 2:
      if (!Triggered(u)) break;
      EmAppear(u);
      StartRun(u);
      if (const ModelObject* player = g_PlayerUnit) {
        RouteAgent self{u->position, u->body.flags, u->id, &u->route};
        RouteNextPoint(self, &player->position, &u->pursuitPoint, 0, nullptr);
        // With a step limit of half a turn the result is the whole signed angle to the point; its
        // absolute value goes into the second element of each pair.
        const float yaw = MathYawStepTo(&u->position, &u->pursuitPoint, u->rotation.y, kPi);
        u->yawToPursuit[0] = u->yawToTarget[0] = yaw;
        u->yawToPursuit[1] = u->yawToTarget[1] = yaw < 0.0f ? -yaw : yaw;
      }
      // Without a player unit the route is not asked, and the run goes to whatever pursuitPoint
      // already held.
      u->runTarget = u->pursuitPoint;
      u->targetDist2 = u->playerDist2;
      u->routine[2] = 3;
      break;
    default: {
      // Written again on each call of the run, so the timer still stands at 10 when the drop takes
      // over.
      u->hitRecord.timer = 10;
      u->aiFlags |= EM_AI_NO_BACKGROUND;
      EmTurnToward(u, u->runTarget, kPi20);
      MotUpdate(u);
      // 200 ahead through the world matrix (its scale and tilt with it).
      const Vec4 ahead{0.0f, 0.0f, 200.0f, 1.0f};
      Vec4 probe{};
      MtxApplyPoint(&u->world, &ahead, &probe);
      const float floor = FloorUnder(probe);
      // The floor ahead must be more than 350 lower. For a unit at height 1000, a floor at 640
      // starts the drop and one at 650 does not.
      if (floor < u->position.y - 350.0f) ToDrop(u, floor);
      break;
    }
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 97: wait, then drop --------------------------------------------------------------------------

void EmMoveWaitThenDrop(EnemyBase* base) {
  // The unit stays visible here, so there is no EmAppear; the start kind is spent and the drop
  // posture set by hand before state 67 begins. The anchor is left as it was.
  EmCommon* u = AsCommon(base);
  if (u->routine[2] == 0) {
    EmStartStandMotion(u, 0);
    u->routine[2] = 1;
  } else {
    MotUpdate(u);
    if (Triggered(u)) {
      u->jumpStart = u->position;
      u->startKind = 0;
      u->aiFlags |= kDropPosture;
      EmSetMove(u, kDrop);
    }
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 98: wait, then run ---------------------------------------------------------------------------

void EmMoveWaitThenRun(EnemyBase* base) {
  // The trigger only moves the step on, so the cue and the run begin one call later.
  EmCommon* u = AsCommon(base);
  switch (u->routine[2]) {
    case 0:
      EmStartStandMotion(u, 0);
      u->routine[2] = 1;
      break;
    case 1:
      MotUpdate(u);
      if (Triggered(u)) u->routine[2] = 2;
      break;
    case 2:
      EmHeldObjectCue(u);
      StartRun(u);
      u->routine[2] = 3;
      break;
    default:
      u->hitRecord.timer = 10;
      MotUpdate(u);
      // On a true result the take-off point is stored and the start kind spent; this state does
      // not set another move itself.
      if (EmCheckDropOff(u)) {
        u->jumpStart = u->position;
        u->startKind = 0;
      }
      break;
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 99: dormant ----------------------------------------------------------------------------------

void EmMoveDormant(EnemyBase* base) {
  // Keeps the unit at 0 hit points and undrawn, though its motion goes on. The carried prop may be
  // absent, which Tint accepts.
  EmCommon* u = AsCommon(base);
  if (u->routine[2] == 0) {
    EmStartStandMotion(u, 0);
    u->flags &= ~EM_FLAG_DRAWN;
    u->hp = 0;
    Tint(u, 24, 8, 8);
    Tint(u->carriedProp.object.Get(), 32, 32, 32);
    u->routine[2] = 1;
  } else {
    MotUpdate(u);
    if (Triggered(u)) {
      // The cleared drawn flag also marks the first triggered call, so the hit points are restored
      // and the sound is requested once.
      if (!(u->flags & EM_FLAG_DRAWN)) {
        u->flags |= EM_FLAG_DRAWN;
        u->hp = u->hpMax;
        EmSoundRequest(u, 6, 3, u->position);
      }
      // The delay is whatever stateTimer held on entry and runs only while the trigger stays set.
      // With 3, three calls count 2, 1, 0 and the fourth wakes the unit.
      if (u->stateTimer > 0)
        --u->stateTimer;
      else
        EmSetMove(u, kWake);
    }
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 103: jump down -------------------------------------------------------------------------------

void EmMoveJumpDown(EnemyBase* base) {
  // Step 1 is the fall, step 2 the landing effect and step 3 the landing motion. Both ways out of
  // the fall go through land, so the motion is always started before the effect step.
  EmCommon* u = AsCommon(base);
  const auto land = [u] {
    EmMoveMotion(u, 0x94, 0, 3, MOT_PLAY_ROOT_MOTION);
    MotUpdate(u);
    u->routine[2] = 2;
  };
  switch (u->routine[2]) {
    case 0:
      // A room without its own jump motion gets the stand motion, and the fall then ends with
      // that.
      if (!RoomMotion(u, kRoomJumpMotion, kRoomJumpKeys, 3, MOT_PLAY_ROOT_MOTION)) EmStartStandMotion(u, 3);
      EmCommonVoiceEx(u, u->soundSet[kVoiceJump], EM_SOUND_CATEGORY);
      u->routine[2] = 1;
      break;
    case 1: {
      u->aiFlags |= kDropPosture;
      EmFlagSet(u, EM_STATE_AIRBORNE);
      const bool ended = EmMotionEnded(MotUpdate(u));
      if (EmKeyEvent(u, 0x4)) {
        // The probe takes the height of the previous frame because this frame's step may already
        // have gone through the floor. Falling from 300 to -40 over a floor at 0 still finds it,
        // and the unit is put back to 0.
        const Vec4 probe{u->position.x, u->prevPosition.y, u->position.z, 1.0f};
        const float floor = FloorUnder(probe);
        if (floor != kHitNoFloor && u->position.y < floor) {
          u->position.y = floor;
          u->fallVelocity[1] = 0.0f;
          EmSoundRequest(u, EM_SOUND_CATEGORY, 5, u->position);
          land();
          break;
        }
      }
      // A motion that ends without touching a floor lands all the same, at the height it has
      // reached.
      if (ended) land();
      break;
    }
    case 2: {
      const Vec4 turn{0.0f, u->rotation.y, 0.0f, 0.0f};
      EmEffectSpawn(nullptr, -1, &u->position, &turn, EM_EFFECT_BANK_ENEMY,
                    EmEffectPortGet().EffWeatherExposed(&u->position) ? 49 : 23, 0, 0, u);
      u->routine[2] = 3;
      break;
    }
    default:
      if (EmMotionEnded(MotUpdate(u))) {
        // The cooldown is set before the choice, so the choice is made with it running.
        u->attackCooldown = 15;
        EmChooseAction(u);
      }
      break;
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}
