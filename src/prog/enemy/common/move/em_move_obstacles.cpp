/*
 * Moves the enemy over or through what blocks its way: a step over a low obstacle, and three kinds
 * of blows against doors, topplers and a vault panel. The blows share StartBash for the motion and
 * BashFrame for each frame of it, and key events pick the moment and strength of a hit. Event 0x20
 * is a light strike, 0x1 the main one, and 0x4 a chance to stop early when nothing is left ahead.
 * Steps 2 and 3 of routine[2] belong to that early stop.
 */
#include "prog/enemy/common/move/em_move_obstacles.h"

#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/common/move/em_move_pursuit.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/path/em_obstacles.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint8_t { kBash = 61, kKick = 62, kBreak = 63 };
enum : uint8_t { kHeldTool = 4 };
enum : uint8_t { kVoiceEffort = 1 };
enum : int { kDoorsStrike = 0, kDoorsOpenOrStrike = 1, kDoorsBreak = 2 };
enum : int { kTopplerStrike = 0, kTopplerPush = 2 };
enum : int { kStruckOnly = 1 };
constexpr uint32_t kFlags = MOT_PLAY_ROOT_MOTION;

EmCommon* AsCommon(EnemyBase* u) { return static_cast<EmCommon*>(u); }
bool HoldsTool(const EmCommon* u) { return u->heldKind == kHeldTool && u->heldObject.Get(); }

void Backs(EmCommon* u) {
  u->attackCooldown = 15;
  EmChooseAction(u);
}

// The bashing motion (the tool's own while the enemy holds one), the effort voice; step 1.
void StartBash(EmCommon* u, bool kick) {
  // The head tracking runs on each call, the rest only in step 0. A held tool takes precedence
  // over the kick, so a kicking enemy with a tool plays the tool's motion.
  EmHeadTrack(u);
  if (u->routine[2] != 0) return;
  if (HoldsTool(u)) {
    EmMoveMotion(u, 0x3a4, 0x3a8, 10, EmPlacementMirror(u, kFlags));
    EmSoundRequest(u, 6, 0x50, u->position);
  } else if (kick) {
    EmMoveMotion(u, 0x1f0, 0x1f4, 10, EmPlacementMirror(u, kFlags));
  } else {
    EmMoveMotion(u, 0x1e4, 0x1e8, 10, EmPlacementMirror(u, kFlags));
  }
  EmCommonVoiceEx(u, u->soundSet[kVoiceEffort], EM_SOUND_CATEGORY);
  u->routine[2] = 1;
}

// A bashing frame: the exposed body bit held two frames, the motion; true at its end (which backs off).
bool BashFrame(EmCommon* u) {
  // After a true result the next action is already chosen, so the callers skip their strikes; only
  // a false result lets them look at key events.
  u->body.flags |= EM_BODY_EXPOSED;
  u->exposeFrames = 2;
  if (!EmMotionEnded(MotUpdate(u))) return false;
  Backs(u);
  return true;
}

// Steps 2 and 3: the bash cut short on the short key table, then backing off at its end.
void CutShort(EmCommon* u) {
  // This is the bare-handed bash motion with key table 0x1ec in place of 0x1e8, also for an enemy
  // that holds a tool. The body is not exposed during it.
  if (u->routine[2] == 2) {
    EmMoveMotion(u, 0x1e4, 0x1ec, 10, EmPlacementMirror(u, kFlags));
    u->routine[2] = 3;
  }
  if (EmMotionEnded(MotUpdate(u))) Backs(u);
}

bool NothingAhead(EmCommon* u) { return !EmDoorAhead(u) && !EmTopplerAhead(u); }

// The panel being broken, while it is live (alive, hit points) with the serial it was taken with.
EnemyBase* LivePanel(EmCommon* u) {
  // A reference whose unit is gone is cleared. A panel at 0 hit points also gives null, but its
  // reference is kept.
  EnemyBase* panel = u->vaultPanel.Get();
  if (!panel) u->vaultPanel.Clear();
  return panel && panel->hp > 0 ? panel : nullptr;
}

}  // namespace

// ---- 60: step over ---------------------------------------------------------------------------------

void EmMoveStepOver(EnemyBase* base) {
  // Slides the enemy to the stored point while the motion plays, and leaves the height alone.
  // jumpStart changes its meaning in step 0, from a world point to the offset still to be covered.
  EmCommon* u = AsCommon(base);
  if (u->routine[2] == 0) {
    EmMoveMotion(u, 0x7c, 0x80, 10, kFlags);
    // The stored point as an offset in the enemy's own frame, level: the climb is the motion's.
    Vec4 offset = EmToYawFrame(u->position, u->rotation.y, u->jumpStart);
    offset.y = 0.0f;
    u->jumpStart = offset;
    u->routine[2] = 1;
  }
  // Takes a fifth of what remains per call, so the slide slows down: from 100 it moves 20, 16,
  // 12.8 and leaves 80, 64, 51.2. The offset shrinks without becoming exactly 0 by this rule.
  const Vec4 part{u->jumpStart.x * 0.2f, 0.0f, u->jumpStart.z * 0.2f, 0.0f};
  u->jumpStart.x -= part.x, u->jumpStart.z -= part.z;
  // The offset is in the enemy's own frame, so it is turned back by the yaw before it is added to
  // the position.
  const Vec4 to = EmYawFramePoint(u->position, u->rotation.y, part.x, 0.0f, part.z);
  u->position.x = to.x, u->position.z = to.z;
  const bool ended = EmMotionEnded(MotUpdate(u));
  if (EmKeyEvent(u, 0x4)) {
    u->aiFlags |= EM_AI_POSTURE_5;
    EmFlagSet(u, EM_STATE_AIRBORNE);
  }
  if (ended) {
    EmChooseAction(u);
    // Cleared after EmChooseAction, so the choice is still made with the flags as they were.
    u->senseFlagA = u->senseFlagB = 0;  // the fixed runs of start kinds 0x1d and 0x21
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 61: bash --------------------------------------------------------------------------------------

void EmMoveBash(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  if (u->routine[2] >= 2) return CutShort(u), EmSetHandPose(u, EM_HAND_OPEN);
  StartBash(u, false);
  if (!BashFrame(u)) {
    // When both events fall in one frame only the main blow counts, so an obstacle is not struck
    // twice.
    if (EmKeyEvent(u, 0x20) && !EmKeyEvent(u, 0x1)) {
      EmStrikeDoors(u, kDoorsStrike);
      EmPushTopplers(u, kTopplerStrike);
    } else if (EmKeyEvent(u, 0x1)) {
      if (HoldsTool(u)) {
        EmStrikeDoors(u, kDoorsBreak);
        EmPushTopplers(u, kTopplerPush);
      } else {
        const int result = EmStrikeDoors(u, kDoorsOpenOrStrike);
        // If the door was only struck, the topplers are only struck as well; any other result lets
        // the full push through.
        EmPushTopplers(u, result == kStruckOnly ? kTopplerStrike : kTopplerPush);
      }
    } else if (EmKeyEvent(u, 0x4) && NothingAhead(u)) {
      // The next call enters CutShort instead of finishing the long motion.
      u->routine[2] = 2;
    }
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 62: kick --------------------------------------------------------------------------------------

void EmMoveBashKick(EnemyBase* base) {
  // Has no light strike and no early stop: the one event 0x1 breaks doors and pushes topplers at
  // full strength, with or without a tool.
  EmCommon* u = AsCommon(base);
  StartBash(u, true);
  if (!BashFrame(u) && EmKeyEvent(u, 0x1)) {
    EmStrikeDoors(u, kDoorsBreak);
    EmPushTopplers(u, kTopplerPush);
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 63: break through -----------------------------------------------------------------------------

void EmMoveBreakThrough(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  if (u->routine[2] >= 2) return CutShort(u), EmSetHandPose(u, EM_HAND_OPEN);
  StartBash(u, false);
  if (!BashFrame(u)) {
    if (EmKeyEvent(u, 0x20) && !EmKeyEvent(u, 0x1)) {
      if (EnemyBase* panel = LivePanel(u)) EmObjemPortGet().EmVaultPanelStrike(panel);
      EmStrikeDoors(u, kDoorsStrike);
      EmPushTopplers(u, kTopplerStrike);
    } else if (EmKeyEvent(u, 0x1)) {
      bool broke = false;
      if (EnemyBase* panel = LivePanel(u)) {
        // Bare hands break a panel at 1 hit point but only strike one at 2, while a tool breaks it
        // at once.
        if (panel->hp < 2 || HoldsTool(u)) {
          EmObjemPortGet().EmVaultPanelBreakFrom(panel, &u->position);
          // The reference is dropped with the panel, so later events no longer find one and the
          // early stop becomes possible.
          u->vaultPanel.Clear();
          broke = true;
        } else {
          EmObjemPortGet().EmVaultPanelStrike(panel);
        }
      }
      // Bare hands that broke no panel only strike topplers and leave the doors alone. A broken
      // panel or a tool gives the full blow to both.
      if (!HoldsTool(u) && !broke) {
        EmPushTopplers(u, kTopplerStrike);
      } else {
        EmStrikeDoors(u, kDoorsBreak);
        EmPushTopplers(u, kTopplerPush);
      }
    } else if (EmKeyEvent(u, 0x4) && !LivePanel(u) && NothingAhead(u)) {
      u->routine[2] = 2;
    }
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}
