/*
 * Runs an enemy's attempts to seize a victim and the holds that follow, one call per frame. The
 * handlers are step machines on routine[2]: step 0 starts the motion and sets the timers, and
 * later steps advance it until the motion ends, a counter runs out or the player mashes free. An
 * attempt whose motion plays out counts as a miss and leads to a new action. A hold opens its
 * frame with HoldBegin and closes it with EmHoldFrame; in between it moves both bodies by linked
 * motion, then branches to the release or the fatal end.
 */
#include "prog/enemy/common/move/grab.h"

#include <algorithm>
#include <cmath>

#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/common/damage/em_react_frame.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/common/move/em_move_pursuit.h"
#include "prog/enemy/common/move/holds.h"
#include "prog/enemy/family/cameras.h"
#include "prog/enemy/family/checks.h"
#include "prog/enemy/family/damage/em_death.h"
#include "prog/enemy/family/damage/em_take_damage.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/held/em_held.h"
#include "prog/enemy/family/melee/em_melee.h"
#include "prog/enemy/family/presentation/em_presentation.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/enemy/family/victims.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_link.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/states/rank.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kPlay = MOT_PLAY_ROOT_MOTION, kPlayMirrored = MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED };
enum : int { kRankGrab = 2, kRankMiss = 11, kCategoryPlayer = 1, kCategoryWater = 6, kBankWater = 1 };
enum : int { kSharedBackOff = 9 };
enum : uint32_t { kStatusPlayerHeld = 48, kStatusHold = 50, kPlaceHalfBlow = 0x4, kStateDead = 8, kStateAlive = 5 };
enum : uint8_t { kPlayerKindSmall = 2, kCostumeNoCarry = 2, kDrain = 10, kDrainHalf = 6 };
enum : int32_t { kStruggleMash = 10, kBombMash = 15, kBombFrames = 80, kBombFuse = 150 };
constexpr float kFront = 1.3089969f, kSide = 1.9634955f;  // 75 and 112.5 degrees

EmCommon* Common(EnemyBase* u) { return static_cast<EmCommon*>(u); }
SystemWorkGame& Game() { return g_SystemWork->game; }
// Without a player unit this gives the origin with w 1, so callers can use the point without a
// test.
Vec4 PlayerPlace() { return g_PlayerUnit ? g_PlayerUnit->position : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }
void PlayerHitTimer(int frames) {
  if (EnemyBase* p = EmPlayer()) EmHitSetTimer(&p->hitRecord, 0, frames);
}
bool CostumeNoCarry() { return Game().costumeChoice == kCostumeNoCarry; }

// First of every hold's frames: the scale held at 1, the cooldown and the room's tokens by rank.
void HoldBegin(EmCommon* u) {
  u->aiFlags |= EM_AI_SCALE_ONE;
  EmSetAttackCooldown(u, 1);
}
// Step 0 of a hold: the scale at 1 and the enemy's hit record idle.
void HoldStart(EmCommon* u) {
  u->scale = Vec4{1.0f, 1.0f, 1.0f, u->scale.w};
  EmHitSetTimer(&u->hitRecord, 0, 0);
}
// The end of a hold: alive the enemy lies (sub-state 30), dead it dies.
void HoldEnd(EmCommon* u) {
  EmHoldClear(u);
  EmSetAttackCooldown(u, 1);
  // The hold is cleared before the next move is set, and hp decides which: 1 or more lies down, 0
  // or less dies.
  if (u->hp >= 1)
    EmSetMove(u, EM_MOVE_LYING);
  else
    EmSetDying(u, 0, 1);
}
// This advances the pair's motion as well as reporting its end, so call it once a frame and store
// the result when other tests follow.
bool Linked(EmCommon* u) { return EmMotionEnded(EmMoveWithLinked(u, 0.3f, 0.2f)); }
// The blow that frees the victim: two thuds at the point, and the hurt (or death) voice.
void FreedBlow(EmCommon* u, const Vec4& at) {
  EmSoundRequest(u, kCategoryPlayer, 58, at);
  EmSoundRequest(u, kCategoryPlayer, 59, at);
  u->lastVoice = EM_VOICE_GRUNT;
  EmVoiceHurtOrDie(u, EM_VOICE_GRUNT, EM_VOICE_DEATH);
}
// The lunge's and the leap's target: the partner for a lunge with argument 1 while she exists.
ModelObject* LungeTarget(const EmCommon* u) {
  // routine[3] carries the lunge's argument. The result is null when the partner is not chosen and
  // there is no player, so the caller tests it before reading a position.
  if (u->routine[3] && g_PartnerUnit) return g_PartnerUnit;
  return g_PlayerUnit;
}

// The bomb hold's blast: the object goes off in the hand and takes the enemy with it.
void BombBlast(EmCommon* u) {
  u->fuseTimer = 0;
  // The object is removed while the reference still leads to it; after Clear, Get would have
  // nothing to hand over.
  if (ModelObject* held = u->heldObject.Get()) EmObjemPortGet().EmHeldObjectRemove(held);
  u->heldObject.Clear();
  u->heldKind = 0;
  EmDetachProp(u);
  EmFreeCompanion(u);
  u->hp = 0;
  u->body.flags = static_cast<uint16_t>((u->body.flags & ~HIT_BODY_ON) | EM_BODY_NO_STEP);
  EmRecordKill(u);
  EmUpdateDropItem(u);
  EmCountKill();
  EmFlagClear(u, kStateAlive);
  EmFlagSet(u, kStateDead);
  EmGrabSoundStop(u);
  EmSoundRequest(u, EM_SOUND_CATEGORY, 150, u->position);
  const ModelPart* root = ModelGetJoint(u, 0);
  const Vec4 at = root ? root->jointWorld : u->position;
  const Vec4& eye = g_SystemWork->camera.eye;
  // Squared distances save a root: at 3000 from the camera, 9,000,000 is at least 4,000,000 and
  // the far effect plays at the root joint. Closer than 2000, effect 71 is used instead, turned to
  // face the camera.
  if (EmDist2(eye, at) >= 2000.0f * 2000.0f) {
    EmEffectSpawn(u, 0, &at, nullptr, EM_EFFECT_BANK_ENEMY, 48, 0, u->effectGroups[0], u);
  } else {
    const Vec4 facing{0.0f, MathYawTo(&u->position, &eye), 0.0f, 0.0f};
    EmEffectSpawn(u, -1, &u->position, &facing, EM_EFFECT_BANK_ENEMY, 71, 0, u->effectGroups[0], u);
  }
  // Steps 2 and 3 of the bomb hold count this down: 3, 2, 1, and on the third frame after the
  // blast the body is hidden.
  u->stateTimer = 3;
  MotUpdate(u);
}

}  // namespace

// The sign picks the side and the size picks the class, with each limit belonging to the next
// class up. A bearing of -1.5 lies between 1.309 and 1.963 and gives 1, +1.5 gives 2, and 2.5 or
// -2.5 gives 3.
int EmGrabLungeClass(float s) {
  const float a = std::fabs(s);
  if (a < kFront) return 0;
  if (a < kSide) return s >= 0.0f ? 2 : 1;
  return 3;
}

// The result is the largest turn in one frame: 6 degrees below rank 4, 18 degrees from rank 4 up.
float EmGrabLungeRate() { return EmRank() < 4 ? kMathPi / 30.0f : kMathPi / 10.0f; }

void EmMoveGrabLunge(EnemyBase* base) {
  EmCommon* u = Common(base);
  ModelObject* target = LungeTarget(u);
  if (u->routine[2] == 0) {
    // With no target the bearing counts as 0, which selects the front motion.
    const float s = target ? MathYawDelta(&u->position, &target->position, u->rotation.y) : 0.0f;
    const int cls = EmGrabLungeClass(s);
    u->stateWord = cls;
    // Both sides share one motion pair, and mirroring tells them apart. The back class has a
    // single pair too, so the sign of s decides there, and the enemy turns round on the target's
    // side.
    const uint32_t flags = (cls == 1 || (cls == 3 && s < 0.0f)) ? kPlayMirrored : kPlay;
    if (cls == 0)
      EmMoveMotion(u, 0x218, 0x21c, 10, flags);
    else if (cls == 3)
      EmMoveMotion(u, 0x228, 0x22c, 10, flags);
    else
      EmMoveMotion(u, 0x220, 0x224, 10, flags);
    static constexpr float kTurn[4] = {0.0f, -kMathHalfPi, kMathHalfPi, kMathPi};
    // bodyYaw is the heading the body will have once the motion has turned it, while rotation.y is
    // still the old one. With rotation 0 and a target at 1.5 the class is 2 and bodyYaw starts at
    // 1.571, so tracking has only about -0.07 left to correct.
    u->bodyYaw = MathWrapAngle(u->rotation.y + kTurn[cls]);
    u->yawStep = EmGrabLungeRate();
    EmVoiceSay(u, EM_VOICE_GRAB);
    u->routine[2] = 1;
  } else {
    const uint16_t status = MotUpdate(u);
    if (EmKeyEvent(u, EM_KEY_TURNING) && target) {
      // The error is measured from bodyYaw, but the same clamped step goes to both angles, which
      // keeps the offset between them constant.
      const float t = std::clamp(MathYawDelta(&u->position, &target->position, u->bodyYaw), -u->yawStep, u->yawStep);
      u->bodyYaw = MathWrapAngle(u->bodyYaw + t);
      u->rotation.y = MathWrapAngle(u->rotation.y + t);
    }
    if (EmMotionEnded(status)) {
      EmHeadlessRule(u, false);
      // When EmDeathRule returns true, neither the miss event nor a new action follows, so its
      // outcome is not overwritten.
      if (!EmDeathRule(u)) {
        GameRankEvent(kRankMiss);
        EmChooseAction(u);
      }
    }
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

void EmMoveGrabLeap(EnemyBase* base) {
  EmCommon* u = Common(base);
  if (u->routine[2] == 0) {
    EmMoveMotion(u, 0x238, 0x23c, 10, kPlay);
    u->routine[3] = 0;
    EmVoiceSay(u, EM_VOICE_GRAB);
    // The leap steers toward the player during the 15 frames after this one; from then on nothing
    // here turns it.
    u->stateTimer = 15;
    u->routine[2] = 1;
    return;
  }
  if (u->stateTimer > 0) {
    --u->stateTimer;
    EmTurnToPlayer(u, kMathPi / 16.0f);
  }
  if (EmMotionEnded(MotUpdate(u))) {
    // The wait before another grab is 300 to 599 frames: a random 1234 leaves 34 and gives 334.
    u->grabCooldown = 300 + static_cast<int32_t>(MathRand() % 300);
    GameRankEvent(kRankMiss);
    EmChooseAction(u);
    return;
  }
  // The root joint decides the landing effect. In water the ground event triggers it; on dry
  // ground event 0x20 does, with its own effect and sound.
  if (EmInWaterAtJoint(u, 0)) {
    if (EmKeyEvent(u, EM_KEY_GROUND)) {
      EmEffectSpawn(u, -1, nullptr, nullptr, kBankWater, 51, 0, u->effectGroups[0], u);
      EmSoundRequest(u, kCategoryWater, 22, u->position);
    }
  } else if (EmKeyEvent(u, 0x20)) {
    EmEffectSpawn(u, -1, nullptr, nullptr, kBankWater, 52, 0, u->effectGroups[0], u);
    EmSoundRequest(u, kCategoryWater, 17, u->position);
  }
}

// Neither mashing nor damage plays a part here: the linked motion's length sets how long the
// partner is held. Its end starts the enemy's own motion, which leads to HoldEnd.
void EmMovePartnerHold(EnemyBase* base) {
  EmCommon* u = Common(base);
  HoldBegin(u);
  switch (u->routine[2]) {
    case 0:
      HoldStart(u);
      EmMoveMotion(u, 0xa3c, 0, 5, kPlay);
      EmPlayerPortGet().PartnerCallSlot10(1);
      // If there is no partner the catch is skipped, yet the steps still run through to the end.
      if (EnemyBase* partner = EmPartner())
        PartnerCatch(u, partner, 0.0f, 2, -180.0f, 0.0f, 470.18f, PartnerRoutineHeld);
      u->stateTimer = 15;
      u->stateCounter = 40;
      EmGrabSoundStart(u, u->position);
      u->routine[2] = 1;
      break;
    case 1:
      // Written again on each frame of this step, so the counter stays at 5 for as long as the
      // hold lasts.
      EmSharedSet(u->sharedCounters, kSharedBackOff, 5);
      if (EmInFrameWindow(u, 44.0f)) {
        // The stop has to come first, or it would silence the sound just started.
        EmGrabSoundStop(u);
        EmGrabSoundStart(u, u->position);
      }
      if (Linked(u)) u->routine[2] = 2;
      break;
    case 2:
      EmMoveMotion(u, 0xa48, 0xa4c, 5, kPlay);
      u->stateTimer = 14;
      EmGrabSoundStop(u);
      u->aiFlags |= EM_AI_LYING_ALT;
      u->routine[2] = 3;
      break;
    default: {
      const uint16_t status = MotUpdate(u);
      if (EmKeyEvent(u, EM_KEY_GROUND)) FreedBlow(u, PlayerPlace());
      if (EmMotionEnded(status)) {
        u->aiFlags |= EM_AI_LYING_ALT;
        // The step is reset before HoldEnd, because HoldEnd sets the next move and a later write
        // could disturb that move's own step.
        u->routine[2] = 0;
        HoldEnd(u);
      }
      break;
    }
  }
  EmHoldFrame(u);
}

void EmMoveStruggleHold(EnemyBase* base) {
  EmCommon* u = Common(base);
  HoldBegin(u);
  switch (u->routine[2]) {
    case 0:
      HoldStart(u);
      EmMoveMotion(u, 0x6a0, 0, 5, kPlay);
      EmCatchPlayer(u, 0.0f, 2, -150.33f, 0.0f, 415.26f, PlRoutineHeldThrow);
      u->stateCounter = 40;
      u->stateCounter2 = Game().playerHp;
      if (!CostumeNoCarry()) EmGrabSoundStart(u, u->position);
      EmSoundRequest(u, kCategoryPlayer, 7, u->position);
      u->routine[3] = 0;
      // Clearing the count here keeps earlier mashing from counting toward the escape.
      EmPlayerPortGet().PlMashReset();
      if (!CostumeNoCarry()) GameRankEvent(kRankGrab);
      u->stateTimer = 40;
      u->routine[2] = 1;
      break;
    case 1: {
      EmSharedSet(u->sharedCounters, kSharedBackOff, 5);
      EmCommonCamFollow(u);
      if (EmInFrameWindow(u, 40.0f)) {
        EmGrabSoundStop(u);
        EmGrabSoundStart(u, u->position);
      }
      // For the first 40 frames of this step there is neither damage nor mash counting. From the
      // 41st on, each frame counts mashing and deals 10, or 6 when the place flag is set and the
      // full-blow flag is not.
      if (u->stateTimer > 0) {
        --u->stateTimer;
      } else {
        EmPlayerPortGet().PlMashCount();
        const bool half = (u->placeFlags & kPlaceHalfBlow) && !SysFlagTest(EM_SYS_FLAG_FULL_BLOW);
        if (EnemyBase* p = EmPlayer()) EmApplyDamageEx(p, half ? kDrainHalf : kDrain, 0, 0);
      }
      // Stored before the test below, since inside the || chain another condition could skip the
      // call and the motion would miss a frame.
      const bool ended = Linked(u);
      // Escape needs a count of 11, as 10 is not enough. Whatever ended the hold, the player's
      // health alone picks the branch: above 0 the release in step 4, otherwise the fatal step 2.
      // With the no-carry costume the hold ends on the first frame of this step.
      if (ended || EmPlayerPortGet().PlMashGet() > kStruggleMash || Game().playerHp < 1 || CostumeNoCarry()) {
        u->hitRecord.timer = 2;
        u->routine[2] = Game().playerHp > 0 ? 4 : 2;
      }
      break;
    }
    case 2:
      EmMoveMotion(u, 0x6ac, 0, 5, kPlay);
      EmGrabSoundStop(u);
      EmVoiceSay(u, EM_VOICE_GRAB);
      EmSoundRequest(u, kCategoryPlayer, 13, u->position);
      u->routine[3] = static_cast<uint8_t>(MathRand() & 1u);
      u->routine[2] = 3;
      break;
    // This step has no exit of its own; the enemy keeps playing the motion here until other code
    // changes the move.
    case 3:
      EmCommonCamSide(u);
      u->hitRecord.timer = 2;
      MotUpdate(u);
      break;
    case 4:
      EmMoveMotion(u, 0x6a4, 0x6a8, 5, kPlay);
      EmGrabSoundStop(u);
      u->routine[3] = static_cast<uint8_t>(1 + (MathRand() & 1u));
      u->stateTimer = 55;
      EmSoundRequest(u, kCategoryPlayer, 53, u->position);
      PlayerHitTimer(2);
      u->routine[2] = 5;
      break;
    default: {
      u->hitRecord.timer = 2;
      // While the bodies are linked the timer drops twice a frame, here and below. From 55 that
      // gives 27 linked frames; on the 28th it goes from 1 to 0 and the enemy moves on alone.
      if (u->stateTimer > 0) {
        --u->stateTimer;
        EmCommonCamSide(u);
      }
      uint16_t status;
      if (u->stateTimer == 0) {
        status = MotUpdate(u);
      } else {
        --u->stateTimer;
        status = EmMoveWithLinked(u, 0.3f, 0.2f);
      }
      // On the last frame HoldEnd has already set the next move, so the key events are not read.
      if (EmMotionEnded(status)) {
        HoldEnd(u);
      } else {
        if (EmKeyEvent(u, EM_KEY_SECOND)) EmSplashStep(u, 1);
        if (EmKeyEvent(u, EM_KEY_GROUND)) EmSoundRequest(u, kCategoryPlayer, 58, u->position);
      }
      break;
    }
  }
  EmHoldFrame(u);
}

void EmMoveBombHold(EnemyBase* base) {
  EmCommon* u = Common(base);
  HoldBegin(u);
  switch (u->routine[2]) {
    case 0: {
      HoldStart(u);
      EmMoveMotion(u, 0xa50, 0, 5, kPlay);
      EmPlayerPortGet().PlPlayVoice(0);
      EmPlayerPortGet().PlSetFaceAnim(1);
      const float x = Game().playerKind == kPlayerKindSmall ? 178.53f : 178.63f;
      EmCatchPlayer(u, kMathPi, 2, x, 0.0f, -190.03f, PlRoutineHeldFatal);
      StatFlagSet(kStatusPlayerHeld);
      u->stateTimer = 15;
      // A fuse that is already running is set to 150, more than the 80 frames of the hold, so
      // stateCounter decides when the blast comes. A fuse of 0 stays 0.
      if (u->fuseTimer) u->fuseTimer = kBombFuse;
      EmGrabSoundStart(u, u->position);
      u->routine[3] = 0;
      EmPlayerPortGet().PlMashReset();
      StatFlagSet(kStatusHold);
      u->stateCounter = kBombFrames;
      u->routine[2] = 1;
      break;
    }
    case 1:
      EmSharedSet(u->sharedCounters, kSharedBackOff, 5);
      EmCommonCamFollow(u);
      EmPlayerPortGet().PlMashCount();
      // The decrement comes before the test, so 80 allows 79 linked frames and the blast falls on
      // the 80th. The mash count is tested on those 79 frames and must reach 16.
      if (--u->stateCounter > 0) {
        EmMoveWithLinked(u, 0.3f, 0.2f);
        if (EmPlayerPortGet().PlMashGet() > kBombMash) u->routine[2] = 4;
      } else {
        BombBlast(u);
        u->routine[2] = 2;
      }
      break;
    case 2:
    case 3:
      MotUpdate(u);
      // The first test stops the timer at 0, so hiding the enemy happens once and step 3 merely
      // keeps the motion and camera going.
      if (u->stateTimer > 0 && --u->stateTimer == 0) {
        u->aiFlags |= EM_AI_INACTIVE;
        u->vanished = 1;
        u->flags &= ~EM_FLAG_DRAWN;
        u->routine[2] = 3;
      }
      EmCommonCamFollow(u);
      break;
    case 4:
      EmMoveMotion(u, 0xa54, 0xa58, 5, kPlay);
      EmGrabSoundStop(u);
      EmSoundRequest(u, kCategoryPlayer, 61, PlayerPlace());
      EmEffectSpawn(u, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 74, 0, u->effectGroups[0], u);
      if (ModelObject* p = g_PlayerUnit) EmEffectSpawn(p, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 76, 0, u->effectGroups[0], p);
      PlayerHitTimer(2);
      u->routine[2] = 5;
      break;
    default: {
      u->hitRecord.timer = 2;
      const uint16_t status = MotUpdate(u);
      if (EmMotionEnded(status)) {
        // Unlike HoldEnd, this ending clears EM_AI_LYING_ALT and goes to the lying move without
        // looking at hp. The break leaves just the switch, so EmHoldFrame still runs.
        EmHoldClear(u);
        EmSetAttackCooldown(u, 1);
        u->aiFlags &= ~EM_AI_LYING_ALT;
        EmSetMove(u, EM_MOVE_LYING);
        break;
      }
      if (EmKeyEvent(u, EM_KEY_GROUND)) FreedBlow(u, EmPartPosition(u, 4));
      if (EmKeyEvent(u, EM_KEY_SECOND)) EmSplashStep(u, 1);
      break;
    }
  }
  EmHoldFrame(u);
}
