/*
 * Steps two grab holds and a scripted head burst, with routine[2] as the step number. A hold
 * catches the player in step 0, then moves the linked pair while presses are counted, and the
 * outcome picks the later steps: finish the player, throw the enemy off, or let go. The holds
 * share the throw-off helpers, which deal the damage first, so the hp left afterwards picks the
 * sounds, the effects and whether the enemy lies or dies. Step 0 must come first, since it resets
 * the press count and starts the grab sound whose handle later steps stop.
 */
#include "prog/enemy/common/move/holds.h"

#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/common/damage/em_intake.h"
#include "prog/enemy/common/damage/em_react_frame.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/family/cameras.h"
#include "prog/enemy/family/checks.h"
#include "prog/enemy/family/damage/em_death.h"
#include "prog/enemy/family/damage/em_take_damage.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/melee/em_melee.h"
#include "prog/enemy/family/presentation/em_presentation.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/enemy/family/victims.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_link.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/runtime/states/rank.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/motion/motion.h"
#include "prog/world/view/cam_shake.h"

namespace {

enum : int { kRankGrab = 2, kRankKill = 9, kCategoryPlayer = 1, kGrabSound = 133 };
enum : int { kSharedAttack = 6, kSharedThrow = 8, kSharedBackOff = 9 };
// The rear hold's status flags: the hold (broken from outside when it clears) and the rear mark.
enum : uint32_t { kStatusRearMark = 48, kStatusHold = 50 };
enum : uint32_t { kPlaceBurstCue = 0x1, kPlaceHalfBlow = 0x4, kPlaceRevives = EM_PLACE_SETUP_CLEARED };
enum : uint16_t { kRoomNoCutA = 0x21B, kRoomNoCutB = 0x513 };
enum : uint8_t { kPlayerKindSmall = 2, kMashFinish = 10, kBurstFrame = 201 };
enum : int32_t { kMashFrontLow = 21, kMashFrontHigh = 31, kMashRearLow = 31, kMashRearHigh = 41 };
constexpr int32_t kBreakSoft = 100;

EmCommon* Common(EnemyBase* u) { return static_cast<EmCommon*>(u); }
int16_t& PlayerHp() { return g_SystemWork->game.playerHp; }
Vec4 PlayerAt(int joint) {
  // A negative joint gives the player's own position. Without a player the point is the origin, so
  // the callers still get a defined point.
  ModelObject* p = g_PlayerUnit;
  if (!p) return Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  return joint < 0 ? p->position : EmPartPosition(p, joint);
}
void PlayerHitTimer(int frames) {
  if (EnemyBase* p = EmPlayer()) EmHitSetTimer(&p->hitRecord, 0, frames);
}
// The end of a throw-off: alive the enemy lies, dead it dies.
void ThrownEnd(EmCommon* u) {
  EmHoldClear(u);
  EmSetAttackCooldown(u, 1);
  if (u->hp > 0)
    EmSetMove(u, EM_MOVE_LYING);
  else
    EmSetDying(u, 0, 1);
}
// The thrown-off enemy's damage and its sounds and effects.
void ThrownOff(EmCommon* u, int32_t low, int32_t high, int aliveEffect, int deadEffect, int soundJoint) {
  // The press count is read at the moment of the throw-off, so nothing may reset it between the
  // hold and this call.
  const int damage = EmGrabBreakDamage(u, EmPlayerPortGet().PlMashGet(), low, high);
  if (damage >= EM_DAMAGE_KILL) GameRankEvent(kRankKill);
  EmApplyDamageEx(u, damage, 0, 0);
  const Vec4 at = PlayerAt(soundJoint);
  if (u->hp > 0) {
    EmSoundRequest(u, kCategoryPlayer, 61, at);
    EmEffectSpawn(u, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, aliveEffect, 0, u->effectGroups[0], u);
  } else {
    EmSoundRequest(u, kCategoryPlayer, 53, at);
    // Where the head may burst, no effect is spawned here: ThrowKeys deals with the head when the
    // body lands.
    if (!EmHeadBurstAllowed(u))
      EmEffectSpawn(u, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, deadEffect, 0, u->effectGroups[0], u);
  }
  if (ModelObject* p = g_PlayerUnit)
    EmEffectSpawn(p, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 76, 0, u->effectGroups[0], p);
  PlayerHitTimer(2);
}
// The key events of the throw-off's fall: 0x2 the splash, 0x1 the landing (a dead enemy's head).
void ThrowKeys(EmCommon* u, int soundJoint) {
  const uint8_t keys = EmReactKeys(u);
  // Handled before the ground test, so a frame with the splash key but no landing still gets its
  // splash.
  if (keys & EM_KEY_SECOND) EmSplashStep(u, 1);
  if (!(keys & EM_KEY_GROUND)) return;
  // A dead enemy with its head on either loses it at the landing, unless it may revive, or has its
  // voices stopped and one sound played. The sounds and the voice further down follow for living
  // and dead alike.
  if (u->hp <= 0 && !EmHeadless(u)) {
    if (EmHeadBurstAllowed(u)) {
      if (!EmCommonMayRevive(u)) EmHeadDestroy(u, 0, true);
    } else {
      EmCommonStopVoices(u);
      EmSoundRequest(u, EM_SOUND_CATEGORY, 7, u->position);
    }
  }
  const Vec4 at = PlayerAt(soundJoint);
  EmSoundRequest(u, kCategoryPlayer, 58, at);
  EmSoundRequest(u, kCategoryPlayer, 59, at);
  u->lastVoice = EM_VOICE_GRUNT;
  EmVoiceHurtOrDie(u, EM_VOICE_GRUNT, EM_VOICE_DEATH);
}
bool Struggles(EmCommon* u) {
  // Moves the enemy and the player as a linked pair and tells whether the motion is over. Because
  // of that side effect callers put it first in their conditions; behind another test with || the
  // pair would stand still on some frames.
  return (EmMoveWithLinked(u, 0.3f, 0.2f) & MOT_STATUS_AT_END) || EmReactEnded(u);
}
bool CutAway() {
  const uint16_t room = EmRoom();
  const ModelObject* p = g_PlayerUnit;
  // The second room counts only while bit 0x1 of the player's routine[3] is set. A true result
  // keeps the front hold's finish on the follow camera instead of the side and shoulder ones.
  return room == kRoomNoCutA || (room == kRoomNoCutB && p && (p->routine[3] & 0x1));
}

}  // namespace

void EmGrabSoundStop(EmCommon* u) {
  // The handle is stored as a signed word and zeroed once stopped, so stateWord5 must not serve
  // anything else during a hold.
  uint32_t h = static_cast<uint32_t>(u->stateWord5);
  EmSoundStop(h);
  u->stateWord5 = 0;
}

void EmGrabSoundStart(EmCommon* u, const Vec4& at) {
  EmSoundRequest(u, EM_SOUND_CATEGORY, kGrabSound, at);
  u->stateWord5 = static_cast<int32_t>(EmSoundRequest(u, EM_SOUND_CATEGORY, kGrabSound, at));
}

void EmHoldClear(EmCommon* u) {
  u->aiFlags &= ~EM_AI_SCALE_ONE;
  u->body.flags &= static_cast<uint16_t>(~EM_BODY_EXPOSED);
}

void EmHoldFrame(EmCommon* u) {
  // Runs after the step has moved the enemy, so linkPos takes this frame's final position. It also
  // runs on the frame that has just chosen the next move.
  u->linkPos = u->position;
  EmSetHandPose(u, EM_HAND_POSE_1);
  if (EmReactKeys(u) & EM_KEY_LANDS) AlertEventAdd(&g_AlertEventPool, 3, 2, u->position, 1500.0f, 800.0f);
}

int EmGrabHoldDamage(const EmCommon* u) {
  // The product is truncated before it is halved: a factor of 1.25 gives 12, and the half blow 12
  // / 2 + 1 = 7. The added 1 keeps a halved blow from reaching 0.
  int damage = static_cast<int>(EmCommonStrengthFactor(u) * 10.0f);
  if ((u->placeFlags & kPlaceHalfBlow) && !SysFlagTest(EM_SYS_FLAG_FULL_BLOW)) damage = damage / 2 + 1;
  return damage;
}

int EmGrabBreakDamage(const EmCommon* u, int32_t n, int32_t low, int32_t high) {
  // The headless test comes first, so no count of presses kills a headless enemy. With the front
  // hold's limits, 20 presses give 100, 21 to 30 a coin toss, and 31 the kill.
  if (EmHeadless(u) || n < low) return kBreakSoft;
  if (n >= high) return EM_DAMAGE_KILL;
  return (MathRand() & 1u) ? EM_DAMAGE_KILL : kBreakSoft;
}

void EmMoveGrabHoldFront(EnemyBase* base) {
  EmCommon* u = Common(base);
  u->aiFlags |= EM_AI_SCALE_ONE;
  EmSetAttackCooldown(u, 1);
  switch (u->routine[2]) {
    case 0: {
      u->scale = Vec4{1.0f, 1.0f, 1.0f, u->scale.w};
      EmReactPlay(u, 654, 0, 5, EM_PLAY_ONCE);
      EmPlayerPortGet().PlPlayVoice(0);
      EmPlayerPortGet().PlSetFaceAnim(1);
      const bool small = g_SystemWork->game.playerKind == kPlayerKindSmall;
      EmCatchPlayer(u, 0.0f, 2, small ? -172.81f : -180.0f, 0.0f, small ? 428.66f : 470.18f, PlRoutineHeldBite);
      EmHitSetTimer(&u->hitRecord, 0, 0);
      u->stateTimer = 15;
      u->stateCounter = 40;
      // The player's hp at the catch, kept for the verdict at the end of step 1.
      u->stateCounter2 = PlayerHp();
      EmGrabSoundStart(u, u->position);
      u->routine[3] = 0;
      EmPlayerPortGet().PlMashReset();
      GameRankEvent(kRankGrab);
      u->routine[2] = 1;
      break;
    }
    case 1: {
      EmSharedSet(u->sharedCounters, kSharedBackOff, 5);
      EmCommonCamFollow(u);
      EmPlayerPortGet().PlMashCount();
      if (EmAtFrame(u, 44.0f)) {
        EmGrabSoundStop(u);
        EmGrabSoundStart(u, u->position);
      }
      // The blow is passed EM_DAMAGE_KEEP_ONE because the death is decided below, where 1 hp
      // counts as spent.
      if (EnemyBase* p = EmPlayer()) EmApplyDamageEx(p, EmGrabHoldDamage(u), 0, EM_DAMAGE_KEEP_ONE);
      if (Struggles(u) || EmAtFrame(u, 35.0f)) {
        u->hitRecord.timer = 2;
        // Ten presses do not save a player who was caught below 200 hp and drained to 1. Caught at
        // 150 and drained, 12 presses still lead to 0 hp and step 2; caught at 300, the same 12
        // lead to step 4 with 1 hp left. With 9 presses both go to step 2.
        if (EmPlayerPortGet().PlMashGet() < kMashFinish || (PlayerHp() <= 1 && u->stateCounter2 < 200)) {
          if (PlayerHp() <= 1) PlayerHp() = 0;
          u->routine[2] = 2;
        } else {
          u->routine[2] = 4;
        }
      }
      break;
    }
    case 2:
      EmReactPlay(u, 655, 656, 5, EM_PLAY_ONCE);
      // Step 3 follows in the same frame, so this frame is already the first of the 48.
      u->stateTimer = 48;
      EmGrabSoundStop(u);
      EmVoiceSay(u, EM_VOICE_GRAB);
      if (!CutAway()) EmCommonCamSide(u);
      u->routine[2] = 3;
      [[fallthrough]];
    case 3: {
      u->hitRecord.timer = 2;
      EmSharedSet(u->sharedCounters, kSharedBackOff, 5);
      bool ended;
      // For 48 frames the pair still moves linked; the camera shakes as the count reaches 0, and
      // from the next frame on the enemy's motion is stepped alone.
      if (u->stateTimer > 0) {
        ended = Struggles(u);
        if (--u->stateTimer == 0) CamShakeStart(0, 0, 10, 8.0f, 2);
      } else {
        ended = EmReactStep(u);
      }
      if (CutAway())
        EmCommonCamFollow(u);
      else
        EmCommonCamShoulder(u);
      if (ended) {
        EmHoldClear(u);
        // A headless enemy left at 1 hp with no grace time dies here, and so takes the damage
        // route below instead of a new action.
        if (EmHeadless(u) && u->headlessGraceTimer == 0 && u->hp == 1) u->hp = 0;
        if (u->hp > 0)
          EmChooseAction(u);
        else
          EmSetDamage(u, 9);
      }
      break;
    }
    case 4:
      EmReactPlay(u, 657, 658, 5, EM_PLAY_ONCE);
      if (g_SystemWork->game.playerKind == kPlayerKindSmall) {
        EmPlayerPortGet().PlSetFaceAnim(1);
        EmCatchPlayer(u, 0.0f, 2, -280.09f, 0.0f, 364.05f, PlRoutineHeldBite);
      }
      EmGrabSoundStop(u);
      u->routine[3] = 1;
      u->stateTimer = 55;
      // Called in step 4, which runs once, so the damage is not dealt again while step 5 plays the
      // fall.
      ThrownOff(u, kMashFrontLow, kMashFrontHigh, 75, 162, -1);
      u->aiFlags |= EM_AI_LYING_ALT;
      u->routine[2] = 5;
      [[fallthrough]];
    case 5: {
      u->hitRecord.timer = 2;
      if (u->stateTimer > 0) {
        --u->stateTimer;
        EmCommonCamFollow(u);
      }
      // The top of this function raises the scale flag again on every call, so it has to be taken
      // off on each frame after the 55 have run out, not just once.
      if (u->stateTimer == 0) u->aiFlags = (u->aiFlags & ~EM_AI_SCALE_ONE) | EM_AI_BUSY_STATE;
      // On the ending frame the keys are skipped, since ThrownEnd has already set what comes next.
      if (EmReactStep(u)) {
        u->aiFlags |= EM_AI_LYING_ALT;
        ThrownEnd(u);
      } else {
        ThrowKeys(u, -1);
      }
      break;
    }
    default: break;
  }
  EmHoldFrame(u);
}

void EmMoveGrabHoldRear(EnemyBase* base) {
  EmCommon* u = Common(base);
  u->aiFlags |= EM_AI_SCALE_ONE;
  EmSetAttackCooldown(u, 0);
  switch (u->routine[2]) {
    case 0: {
      for (int s : {kSharedAttack, kSharedThrow, kSharedBackOff}) EmSharedClear(u->sharedCounters, s);
      u->scale = Vec4{1.0f, 1.0f, 1.0f, u->scale.w};
      EmReactPlay(u, 659, 0, 5, EM_PLAY_ONCE);
      EmPlayerPortGet().PlPlayVoice(0);
      EmPlayerPortGet().PlSetFaceAnim(1);
      const bool small = g_SystemWork->game.playerKind == kPlayerKindSmall;
      EmCatchPlayer(u, kMathPi, 2, small ? 178.53f : 178.63f, 0.0f, -190.03f, PlRoutineHeldUnarmed);
      StatFlagSet(kStatusRearMark);
      EmHitSetTimer(&u->hitRecord, 0, 0);
      u->stateTimer = 15;
      // A running fuse is set to 30 frames; one at 0 stays at 0, so the grab starts no fuse.
      if (u->fuseTimer) u->fuseTimer = 30;
      EmGrabSoundStart(u, PlayerAt(4));
      u->routine[3] = 0;
      EmPlayerPortGet().PlMashReset();
      StatFlagSet(kStatusHold);
      u->stateCounter = 45;
      u->routine[2] = 1;
      break;
    }
    case 1: {
      EmCommonCamFollow(u);
      EmPlayerPortGet().PlMashCount();
      if (u->stateCounter > 0) --u->stateCounter;
      // The end of the motion or of the 45-frame count is tested before the hold flag, so if both
      // fall in one frame the enemy is thrown off. Presses do not shorten this hold; they only
      // weigh in the damage of step 2.
      if (Struggles(u) || u->stateCounter == 0) {
        u->hitRecord.timer = 2;
        u->routine[2] = 2;
      } else if (!StatFlagTest(kStatusHold)) {
        u->routine[2] = 4;
      }
      break;
    }
    case 2:
      EmReactPlay(u, 660, 661, 5, EM_PLAY_ONCE);
      EmGrabSoundStop(u);
      ThrownOff(u, kMashRearLow, kMashRearHigh, 74, 161, 4);
      u->routine[2] = 3;
      [[fallthrough]];
    case 3:
      u->hitRecord.timer = 2;
      if (EmReactStep(u)) {
        // The front hold's throw-off sets this flag instead before the enemy lies.
        u->aiFlags &= ~EM_AI_LYING_ALT;
        ThrownEnd(u);
      } else {
        ThrowKeys(u, 4);
      }
      break;
    case 4:
      // The way out when the hold flag was cleared: no throw-off damage is dealt, and the enemy
      // goes on to choose an action.
      EmReactPlay(u, 86, 87, 5, EM_PLAY_ONCE);
      EmGrabSoundStop(u);
      EmHoldClear(u);
      u->routine[2] = 5;
      [[fallthrough]];
    case 5:
      if (EmReactStep(u)) {
        EmSetAttackCooldown(u, 0);
        EmChooseAction(u);
      }
      break;
    default: break;
  }
  EmHoldFrame(u);
}

void EmMoveScriptedHeadBurst(EnemyBase* base) {
  EmCommon* u = Common(base);
  u->hitRecord.timer = 2;
  switch (u->routine[2]) {
    case 0:
      EmStartStandMotion(u, 0);
      u->routine[2] = 1;
      break;
    case 1:
      MotUpdate(u);
      if (u->placeFlags & kPlaceBurstCue) u->routine[2] = 2;
      break;
    case 2: {
      const bool ended = EmReactStep(u);
      // A motion that ends on this very frame skips the burst. The revive flag is set before the
      // head is destroyed, so it is already up while EmHeadDestroy runs.
      if (!ended && EmAtFrame(u, kBurstFrame)) {
        u->placeFlags |= kPlaceRevives;
        EmHeadDestroy(u, 2, false);
      }
      if (ended) u->routine[2] = 3;
      break;
    }
    case 3:
      EmStartWalkMotion(u, 7);
      u->routine[2] = 4;
      break;
    default:
      // Keeps the walk motion running. Nothing in this function leaves step 4, so another move has
      // to be set from outside.
      MotUpdate(u);
      break;
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}
