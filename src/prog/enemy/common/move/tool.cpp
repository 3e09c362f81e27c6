/*
 * Runs four attack moves made with the running tool as small per-frame state machines, with
 * routine[2] as the step and 0 as the start. The two swings share one body that plays a motion,
 * turns for a few frames and reports a miss to the rank. The two catches seize the player and
 * bracket each frame with CatchFrameStart and CatchFrameEnd, while routine[3] holds the close-up
 * preset. The grinding sound's handle sits in stateWord, so a catch must leave that field alone
 * until GrindEnd has run.
 */
#include "prog/enemy/common/move/tool.h"

#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/common/move/blows.h"
#include "prog/enemy/common/move/em_move_pursuit.h"
#include "prog/enemy/family/cameras.h"
#include "prog/enemy/family/checks.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/path/em_obstacles.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/enemy/family/victims.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_link.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/runtime/states/rank.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Pi/32 is 5.625 degrees, so the five turning frames of a swing add up to about 28 degrees.
constexpr float kPi32 = 0.09817477f;
constexpr uint32_t kFlags = MOT_PLAY_ROOT_MOTION;
enum : uint8_t { kKeyBlow = 0x1, kKeyCall = 0x10 };
enum : int { kSharedAttack = 6, kSharedThrow = 8, kSharedBackOff = 9, kRankMissed = 11, kRankCaught = 2 };
enum : int { kCategoryTool = 6, kSoundEngine = 80, kSoundSwing = 61, kSoundGrind = 79, kSoundGrindEnd = 84 };
enum : uint8_t { kPresetCut = 1, kPresetPlain = 3, kPlayerKindSmall = 2, kMoveHold = 27 };
// The count has to exceed this: 30 presses still hold the player, 31 free him.
enum : int32_t { kMashFree = 30 };

EmCommon* AsCommon(EnemyBase* u) { return static_cast<EmCommon*>(u); }
int16_t& PlayerHp() { return g_SystemWork->game.playerHp; }
uint32_t Mirror(const EmCommon* u) { return EmPlacementMirror(u, kFlags); }

void GrindStop(EmCommon* u) {
  // stateWord is signed, so the handle is cast back to unsigned here; zeroing it afterwards keeps
  // a later stop from naming an old sound.
  uint32_t h = static_cast<uint32_t>(u->stateWord);
  EmSoundStop(h);
  u->stateWord = 0;
}
void GrindStart(EmCommon* u) {
  // A swing may have left the engine sound running, and the grinding replaces it.
  EmSoundStop(u->engineSoundHandle);
  u->stateWord = static_cast<int32_t>(EmSoundRequest(u, kCategoryTool, kSoundGrind, u->position));
}
void GrindEnd(EmCommon* u) {
  GrindStop(u);
  EmSoundRequest(u, kCategoryTool, kSoundGrindEnd, u->position);
}
void CatchFrameStart(EmCommon* u) {
  // Set again on each frame of a catch. A step that wants the close-up gone clears it later in the
  // same frame, before CatchFrameEnd tests it.
  u->aiFlags |= EM_AI_SCALE_ONE;
  EmSharedSet(u->sharedCounters, kSharedAttack, 30);
  EmSharedSet(u->sharedCounters, kSharedThrow, 120);
  EmHitSetTimer(&u->hitRecord, 0, 2);
}
void OnTool(EmCommon* u, int number) {
  if (ModelObject* held = u->heldObject.Get()) EmObjemPortGet().EmHeldObjectEffect(held, EM_EFFECT_BANK_ENEMY, number);
}

// The swings 47 (toward the route point, with the door and toppler strikes) and 49 (toward the player).
void Swing(EmCommon* u, bool first) {
  EmHeadTrack(u);
  if (u->routine[2] == 0) {
    if (first)
      EmMoveMotion(u, 0x3a4, 0x3a8, 10, Mirror(u), 30);
    else
      EmMoveMotion(u, 0x3ac, 0x3b0, 10, Mirror(u));
    // The start frame already uses one of these five, so the turn is over after four more.
    u->stateTimer = 5;
    // Cleared at the start so that the flag, when the motion ends, speaks for this swing alone.
    u->attackHitDone = 0;
    u->flinchSkip = 0;
    EmSoundStop(u->engineSoundHandle);
    u->engineSoundHandle = EmSoundRequest(u, kCategoryTool, kSoundEngine, u->position);
    EmSoundStop(u->voiceHandles[0]);
    EmSoundStop(u->voiceHandles[1]);
    u->voiceHandles[0] = EmSoundRequest(u, kCategoryTool, kSoundSwing, u->position);
    u->routine[2] = 1;
  }
  if (u->stateTimer > 0) {
    --u->stateTimer;
    if (first)
      EmTurnToward(u, u->pursuitPoint, kPi32);
    else
      EmTurnToPlayer(u, kPi32);
  }
  if (EmMotionEnded(MotUpdate(u))) {
    // Nothing was hit during the whole swing, which counts as a miss for the rank.
    if (!u->attackHitDone) GameRankEvent(kRankMissed);
    EmChooseAction(u);
  } else if (first && EmKeyEvent(u, kKeyBlow) && u->heldObject.Get()) {
    EmStrikeDoors(u, 2);
    EmPushTopplers(u, 2);
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

// The frame end of the catches: the previous position, the close-up camera, the call.
void CatchFrameEnd(EmCommon* u, bool jitter) {
  u->linkPos = u->position;
  if (u->aiFlags & EM_AI_SCALE_ONE) EmCloseCamera(u->routine[3], u, jitter ? 1 : 0);
  EmSetHandPose(u, EM_HAND_OPEN);
}

}  // namespace

void EmMoveToolSwing(EnemyBase* base) { Swing(AsCommon(base), true); }
void EmMoveToolSwingB(EnemyBase* base) { Swing(AsCommon(base), false); }

void EmMoveToolCatch(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  CatchFrameStart(u);
  switch (u->routine[2]) {
    case 0: {
      const bool small = g_SystemWork->game.playerKind == kPlayerKindSmall;
      EmCatchPlayer(u, 0.0f, EM_CATCH_BOTH_SLIDE, small ? 8.56f : -15.17f, 0.0f, small ? 520.49f : 853.48f,
                    PlRoutineHeldFront);
      EmMoveMotion(u, 0x3ec, 0, 5, kFlags);
      EmPlayerPortGet().PlPlayVoice(0);
      GrindStart(u);
      // With gore off the draws 5 to 9 of ten take the cut preset, half the catches; with gore on
      // it is the plain one throughout.
      u->routine[3] = (!EmGoreOn() && MathRand() % 10 > 4) ? kPresetCut : kPresetPlain;
      EmPlayerPortGet().PlMashReset();
      // The player's time limit. In step 1 the timer takes 19 frames, during which stateCounter
      // falls from 41 to 22; from then on the counter drops twice a frame and reaches 0 on frame
      // 30. Frame 31 finds both at 0 and the player dies.
      u->stateTimer = 19, u->stateCounter = 41;
      GameRankEvent(kRankCaught);
      u->stateCounter2 = 0;
      EmVibrate(13);
      u->routine[2] = 1;
      break;
    }
    case 1:
      EmSharedSet(u->sharedCounters, kSharedBackOff, 5);
      // Starting from 0 and reloading 2 gives the effect on the first frame and then on every
      // third one: 1, 4, 7.
      if (u->heldObject.Get() && --u->stateCounter2 < 0) {
        u->stateCounter2 = 2;
        OnTool(u, 80);
      }
      if (u->stateTimer > 0)
        --u->stateTimer;
      else if (u->stateCounter > 0)
        --u->stateCounter;
      if (u->stateTimer == 0 && u->stateCounter == 0) PlayerHp() = 0;
      // Tested before the escape, so on the last frame death wins over the mashing. Health lost in
      // some other way ends the hold here too.
      if (PlayerHp() <= 0) {
        u->hitRecord.timer = 2;
        u->routine[2] = 4;
        GrindEnd(u);
        break;
      }
      if (u->stateCounter > 0) --u->stateCounter;
      // The end of the linked motion frees the player just as enough mashing does.
      if (EmMotionEnded(EmMoveWithLinked(u, 0.3f, 0.2f)) || EmPlayerPortGet().PlMashGet() > kMashFree) {
        u->hitRecord.timer = 2;
        u->routine[2] = 2;
        GrindEnd(u);
      }
      break;
    case 2:
      u->body.flags &= static_cast<uint16_t>(~EM_BODY_EXPOSED);
      EmMoveMotion(u, 0x3f8, 0x3fc, 5, Mirror(u));
      // The step falls through, so the new motion already advances on this frame.
      u->routine[2] = 3;
      [[fallthrough]];
    case 3:
      u->hitRecord.timer = 2;
      // Undoes CatchFrameStart for this frame, which keeps the close-up off during the whole
      // breakaway.
      u->aiFlags &= ~EM_AI_SCALE_ONE;
      if (EmMotionEnded(MotUpdate(u))) {
        u->attackCooldown = EmBlowCooldown();
        EmChooseAction(u);
      }
      break;
    case 4:
      u->body.flags &= static_cast<uint16_t>(~EM_BODY_EXPOSED);
      // The fallthrough takes one off at once, so the close-up holds for 29 frames and is dropped
      // on the thirtieth.
      u->stateTimer = 30;
      EmMoveMotion(u, 0x3f4, 0, 5, Mirror(u));
      u->routine[2] = 5;
      [[fallthrough]];
    default:
      u->hitRecord.timer = 2;
      if (u->stateTimer > 0) --u->stateTimer;
      if (u->stateTimer == 0) u->aiFlags &= ~EM_AI_SCALE_ONE;
      // The motion's end is not acted on: after the kill the unit stays in this step.
      MotUpdate(u);
      break;
  }
  CatchFrameEnd(u, true);
  u->aiFlags |= EM_AI_BUSY_STATE;
  if (EmKeyEvent(u, kKeyCall)) AlertEventAdd(&g_AlertEventPool, 3, 2, u->position, 1500.0f, 800.0f);
}

void EmMoveToolLevel(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  CatchFrameStart(u);
  if (u->routine[2] == 0) {
    EmMoveMotion(u, 0x400, 0, 5, kFlags);
    // This catch has no mash test and writes no health itself; the player's own routine carries
    // the outcome.
    EmCatchPlayer(u, 0.0f, EM_CATCH_BOTH_SLIDE, 24.27f, 0.0f, 805.87f, PlRoutineSevered);
    u->stateCounter = 0;
    GrindStart(u);
    u->routine[3] = kPresetCut;
    // These 18 frames pace both the tool effect and the camera jitter; the grinding ends
    // separately, by the motion's frame 18.
    u->stateTimer = 18;
    u->stateCounter2 = 0;
    GameRankEvent(kRankCaught);
    if (!EmGoreOn() && g_PlayerUnit) EmSoundRequest(u, kCategoryTool, 92, g_PlayerUnit->position);
    EmVibrate(13);
    u->routine[2] = 1;
  } else {
    EmSharedSet(u->sharedCounters, kSharedBackOff, 5);
    if (u->stateTimer > 0) {
      --u->stateTimer;
      if (u->heldObject.Get() && --u->stateCounter2 < 0) {
        u->stateCounter2 = 2;
        OnTool(u, 79);
      }
    }
    if (EmInFrameWindow(u, 18.0f)) GrindEnd(u);
    if (EmMotionEnded(EmMoveWithLinked(u, 0.3f, 0.2f))) EmSetMove(u, kMoveHold);
  }
  CatchFrameEnd(u, u->stateTimer > 0);
}
