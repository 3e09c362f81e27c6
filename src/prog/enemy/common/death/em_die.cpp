/*
 * Plays out a unit's death one frame at a time, with routine[2] as the step: 0 does the one-off
 * work and later values keep the motion running. Dying while lying, standing or collapsing starts
 * a motion, and when EmReactStep reports its end, EmSetDying passes the unit on to the corpse. The
 * corpse settles the kill, the drop and the props once, then waits before it blows up, stays or
 * sinks. stateTimer is reused by these routines for different waits, so each one that needs it
 * sets it on its own entry step.
 */
#include "prog/enemy/common/death/em_die.h"

#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/common/damage/em_intake.h"
#include "prog/enemy/common/damage/em_react_frame.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/family/damage/em_death.h"
#include "prog/enemy/family/damage/em_take_damage.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/held/em_held.h"
#include "prog/enemy/family/presentation/em_presentation.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

namespace {

enum : uint32_t { kStateBlown = 8, kStateAwake = 5 };
enum : uint8_t { kDieSink = 3, kDieBlast = 5 };
enum : uint16_t { kBodyUnitPush = 0x200 };
enum : uint32_t { kPlaceKeepCorpse = 0x10000000, kPlaceKeepStyle1 = 0x100 };
enum : uint16_t { kRoomKeep = 0x100, kRoomSinkFirst = 0x400, kRoomSinkLast = 0x404 };
enum : uint8_t { kStartKeep = 57 };
enum : int32_t { kDropFrame = 73 };

EmCommon* Common(EnemyBase* u) { return static_cast<EmCommon*>(u); }
void Finish(EmCommon* u) { EmSetHandPose(u, EM_HAND_OPEN); }
// A standing death can come through here twice, at its timer and again when the corpse starts. The
// state bits are changed before EmDropItem is called, so that call already sees the unit as no
// longer awake.
void Dropped(EmCommon* u) {
  EmFlagClear(u, kStateAwake);
  EmFlagSet(u, kStateBlown);
  EmDropItem(u);
}
// The head prop of variants 10 and 13 let go with the corpse.
void ReleaseArmouredProp(EmCommon* u) {
  if (!EmArmoured(u)) return;
  // The effect is killed while the prop can still be named, then the prop is detached. The link is
  // cleared even when its target has already gone.
  if (ModelObject* prop = u->bodyLink.object.Get()) {
    EmEffectPortGet().EffKill(0, u->effectGroups[4], prop);
    EmObjectPortGet().ObjDetach(prop);
  }
  u->bodyLink.object.Clear();
}
bool Key(const EmCommon* u, uint8_t key) { return EmReactKeys(u) & key; }

}  // namespace

// The sinking rooms are tested first and so override every keep rule: variant 6 in room 0x402
// still sinks. Placement bit 0x100 counts only for family style 1, while 0x10000000 counts for any
// style.
bool EmCorpseStays(const EmCommon* u) {
  const uint16_t room = EmRoom();
  if (room >= kRoomSinkFirst && room <= kRoomSinkLast) return false;
  const uint8_t v = u->variant;
  return room == kRoomKeep || (u->placeFlags & kPlaceKeepCorpse) || v == 6 || v == 2 || v == 10 || v == 13 ||
         v == 26 || u->startKind == kStartKeep || (u->familyStyle == 1 && (u->placeFlags & kPlaceKeepStyle1));
}

void EmDieCorpse(EnemyBase* base) {
  EmCommon* u = Common(base);
  EmLyingFlags(u);
  switch (u->routine[2]) {
    case 0:
      EmResetHeadTurn(u);
      if (u->variant == 6) {
        EmSetLanternModel(u, 0);
        EmShowVariant6Extra(u, 1);
      }
      EmScoreKill(u);
      EmRecordKill(u);
      if (u->variant != 6) {
        // deadFlag is read here and set just below, so a unit that enters this step again is not
        // counted twice. Variant 6 is left out of the count altogether.
        if (!u->deadFlag) EmCountKill();
        EmUpdateDropItem(u);
      }
      u->deadFlag = 1;
      Dropped(u);
      u->body.flags &= static_cast<uint16_t>(~kBodyUnitPush);
      // With a second body link the corpse waits 60 frames. With 0 the first frame of step 1 goes
      // straight on to the later tests.
      u->stateTimer = u->bodyLink2.Get() ? 60 : 0;
      // Gives back this unit's share of the revival counter once. The cast turns -1 into 65535,
      // which lowers a 16-bit count by one when added, for example 3 + 65535 = 65538, which wraps
      // to 2.
      if (u->sharedCounted) {
        u->sharedCounted = 0;
        EmSharedAdd(u->sharedCounters, EM_SHARED_REVIVALS, static_cast<uint16_t>(-1));
      }
      ReleaseArmouredProp(u);
      EmDropKit(u);
      EmFreeCompanion(u);
      EmCommonLoseHeadProp(0, u, 0);
      u->routine[2] = 1;
      break;
    case 1:
      MotUpdate(u);
      // A burning fuse comes before the wait and the keep rules, so even a corpse that would stay
      // goes to the blast.
      if (u->fuseTimer) {
        EmSetDying(u, kDieBlast);
        break;
      }
      if (u->stateTimer > 0 && --u->stateTimer > 0) break;
      // This is tested ahead of the keep rules, so a corpse that will stay also remains in step 1
      // until the shared pause has run out.
      if (EmSharedTest(u->sharedCounters, EM_SHARED_SINK_PAUSE)) break;
      if (EmCorpseStays(u)) {
        u->routine[2] = 2;
        break;
      }
      if (!EmGoreOn()) EmDetachProp(u);
      EmSetDying(u, kDieSink);
      // Blocks the next corpse for 15 to 24 frames: a low random byte of 137 gives 137 % 10 = 7,
      // hence 22.
      EmSharedSet(u->sharedCounters, EM_SHARED_SINK_PAUSE, static_cast<uint16_t>(15 + (MathRand() & 0xFFu) % 10));
      break;
    default:
      MotUpdate(u);
      break;
  }
  Finish(u);
}

void EmDieLying(EnemyBase* base) {
  EmCommon* u = Common(base);
  EmLyingFlags(u);
  if (u->routine[2] == 0) {
    EmResetHeadTurn(u);
    EmScoreKill(u);
    // The flag picks both the motion and the delay of the sound, so the two must be changed
    // together.
    const bool alt = u->aiFlags & EM_AI_LYING_ALT;
    EmReactPlay(u, alt ? 106 : 107, 0, 6, EM_PLAY_ONCE);
    u->stateTimer = alt ? 70 : 74;
    EmVoiceHurtOrDie(u, EM_VOICE_GRUNT, EM_VOICE_DEATH);
    EmDropKit(u);
    u->routine[2] = 1;
  }
  // The timer already drops on the entry frame, so 70 sounds on the 70th frame counting that one.
  // It then rests at 0 and the sound is not repeated.
  if (u->stateTimer > 0 && --u->stateTimer == 0) EmSoundRequest(u, EM_SOUND_CATEGORY, 4, u->position);
  if (EmReactStep(u)) EmSetDying(u, 0, 1);
  Finish(u);
}

void EmDieStanding(EnemyBase* base) {
  EmCommon* u = Common(base);
  if (u->routine[2] == 0) {
    EmResetHeadTurn(u);
    if (u->variant == 6) {
      EmSetLanternModel(u, 0);
      EmShowVariant6Extra(u, 0);
    }
    EmScoreKill(u);
    EmReactPlay(u, 102, 103, 15, EM_PLAY_ONCE);
    u->aiFlags &= ~EM_AI_LYING_ALT;
    EmVoiceHurtOrDie(u, EM_VOICE_GRUNT, EM_VOICE_DEATH);
    EmDropKit(u);
    if (u->variant != 6) EmUpdateDropItem(u);
    u->stateTimer = kDropFrame;
    EmSplashStep(u, 0);
    EmSoundStop(u->engineSoundHandle);
    if (EmArmoured(u)) {
      EmEffectSpawn(u, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 133, 0, u->effectGroups[0], u);
      EmSoundRequest(u, EM_SOUND_CATEGORY, 68, u->position);
      ReleaseArmouredProp(u);
    }
    u->routine[2] = 1;
  }
  if (Key(u, EM_KEY_LYING)) EmLyingFlags(u);
  if (Key(u, EM_KEY_GROUND)) {
    // The unit's yaw is offset by a random multiple of pi and wrapped, so repeated ground effects
    // do not all face the same way.
    const Vec4 turn{0.0f, MathWrapAngle(u->rotation.y + kMathPi * MathRandSF()), 0.0f, 0.0f};
    EmEffectSpawn(u, -1, &u->position, &turn, EM_EFFECT_BANK_ENEMY, 24, 0, u->effectGroups[0], u);
    EmGroundEffect(u);
  }
  if (EmReactStep(u)) {
    // The end of the motion wins over the drop timer. If the motion finishes before the countdown
    // does, the item is left to the corpse's entry step.
    EmSetDying(u, 0, 1);
  } else if (u->stateTimer > 0 && --u->stateTimer == 0) {
    Dropped(u);
    u->flags |= EM_FLAG_DROP_DONE;
  }
  Finish(u);
}

void EmDieCollapse(EnemyBase* base) {
  EmCommon* u = Common(base);
  if (u->routine[2] == 0) {
    EmResetHeadTurn(u);
    EmScoreKill(u);
    EmReactPlay(u, 88, 89, 3, EM_PLAY_ONCE);
    u->aiFlags &= ~EM_AI_LYING_ALT;
    // Health is forced to 0 here, so the tests on hp elsewhere, such as those for hunting and the
    // fuse, treat the unit as dead from this frame. No item is dropped in this routine; the corpse
    // does that.
    u->hp = 0;
    EmVoiceHurtOrDie(u, EM_VOICE_GRUNT, EM_VOICE_DEATH);
    EmSplashStep(u, 0);
    EmSoundStop(u->engineSoundHandle);
    EmDropKit(u);
    u->routine[2] = 1;
  }
  if (Key(u, EM_KEY_LYING)) EmLyingFlags(u);
  if (Key(u, EM_KEY_GROUND)) EmGroundEffect(u);
  if (EmReactStep(u)) EmSetDying(u, 0, 1);
  Finish(u);
}
