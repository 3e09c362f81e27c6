/*
 * Turns marks in a member into sounds, effects and part movements. Other code leaves a sound cue,
 * limb states or a spin flag in the unit, and the calls here act on them and then clear or advance
 * them. Splashes and taunts are held back by splashTimer, stateWord and a shared counter, which
 * are set here but neither counted down nor cleared here. Sounds go out through EmSoundRequest,
 * placed at a joint or at the unit itself.
 */
#include "prog/enemy/family/presentation/em_presentation.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/presentation/em_sound.h"

#include <cmath>

#include "prog/enemy/common/em_common.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/family/sense/em_sense.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/maths/random.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/chain/chain.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/motion/motion.h"

namespace {

enum : int { kFootLeft = 21, kFootRight = 25, kBankWater = 1 };
enum : uint8_t { kCueWaterMute = 120 };
enum : uint16_t { kRoomSplashOwn = 0x311 };
constexpr float kDeg90 = 1.5707964f;

Vec4 PartAt(ModelObject* u, int part) {
  const ModelPart* p = ModelGetJoint(u, part);
  return p ? p->jointWorld : u->position;
}

void Sound(EmCommon* u, int category, int number, const Vec4& at) { EmSoundRequest(u, category, number, at); }

// A footstep of a foot part: the sound there and, out in the rain, a splash on the floor below it.
void Step(EmCommon* u, int foot, int number) {
  // Clearing the cue marks it as handled; left set, a later call could play the same step again.
  u->motion.current.soundCue = 0;
  const Vec4 at = PartAt(u, foot);
  Sound(u, 5, number, at);
  if (!EmEffectPortGet().EffWeatherExposed(&at)) return;
  Vec4 floor = at;
  const float y = HitGetFloorY(&HitSysSat, &at, nullptr, 600.0f, 100000.0f, 0);
  // With no floor found there is no height for the splash, so only the sound remains.
  if (y == kHitNoFloor) return;
  floor.y = y;
  EmEffectSpawn(nullptr, -1, &floor, nullptr, EM_EFFECT_BANK_ENEMY, 58, 0, 0, u);
}

struct Limb {
  int part;
  float side;  // +1 group A, -1 group B
  int openEffect, closeEffect;
};
// The index is also the index into partStates. The side mirrors the target x: open, part 35 goes
// to 359.22 and part 34 to -359.22.
const Limb kLimbs[2] = {{35, 1.0f, 117, 123}, {34, -1.0f, 113, 122}};

void StepToward(float& value, float target, float step) {
  const float d = target - value;
  value = std::fabs(d) <= step ? target : value + (d > 0.0f ? step : -step);
}

// Travels in a straight line, a fixed distance a call: with step 50 and 120 to go it takes 50, 50
// and then the last 20. The snap within one step also keeps a distance of 0 out of the division.
// The part keeps its own w.
void MovePart(ModelPart* part, const Vec4& position, float scaleX, float scaleZ, float step, float scaleStep) {
  const float dx = position.x - part->position.x, dy = position.y - part->position.y, dz = position.z - part->position.z;
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (d <= step) {
    part->position = Vec4{position.x, position.y, position.z, part->position.w};
  } else {
    const float t = step / d;
    part->position.x += dx * t, part->position.y += dy * t, part->position.z += dz * t;
  }
  StepToward(part->scale.x, scaleX, scaleStep);
  StepToward(part->scale.y, 1.0f, scaleStep);
  StepToward(part->scale.z, scaleZ, scaleStep);
}

}  // namespace

// Cues 1 to 4 are steps, 1 and 3 on part 21, 2 and 4 on part 25; 5 and 6 sound only for armoured
// members. For armoured or chained members cues 1 and 2 set cueCountdown to 1, so sound 160
// follows on the next call, before that call's cue is looked at, while cues 3 and 4 play 164 at
// once.
void EmCommonFootCue(EmCommon* u) {
  const bool heavy = EmArmoured(u), chained = u->heldKind == 11 && EmHolds(u);
  if ((heavy || chained) && u->cueCountdown && --u->cueCountdown == 0) Sound(u, 8, 160, PartAt(u, 0));
  uint8_t& cue = u->motion.current.soundCue;
  if (!cue) return;
  if (EmInWaterAtJoint(u, 0)) {
    // In water the step cues are dropped without a sound, and other values are left as they are.
    if ((cue >= 1 && cue <= 6) || cue == kCueWaterMute) cue = 0;
    return;
  }
  const int foot = (cue == 1 || cue == 3) ? kFootLeft : kFootRight;
  if (heavy) {
    switch (cue) {
      case 1: case 2:
        u->cueCountdown = 1;
        Step(u, foot, cue == 1 ? 24 : 25);
        break;
      case 3: case 4:
        Sound(u, 8, 164, PartAt(u, 0));
        Step(u, foot, cue == 3 ? 26 : 27);
        break;
      case 5: case 6:
        Sound(u, 6, cue == 5 ? 111 : 112, PartAt(u, 0));
        cue = 0;
        break;
      default: break;
    }
    return;
  }
  if (cue < 1 || cue > 4) return;
  if (chained) {
    if (cue <= 2)
      u->cueCountdown = 1;
    else
      Sound(u, 8, 164, PartAt(u, 0));
  }
  // Cue 3 gives sound 15 + 3 = 18. Step zeroes the field that cue refers to, so the number has to
  // be worked out in the argument, before the call's body runs.
  Step(u, foot, 15 + cue);
}

// Works in two passes: the first plays sounds and effects and moves the states on, the second
// moves the parts toward the pose of the new state. OPENING and CLOSING therefore last one call,
// while the movement goes on under OPEN or CLOSED, up to 50 units a call.
void EmCommonLimbsUpdate(EmCommon* u) {
  if (!EmArmoured(u)) return;
  // Read before the loop, which turns START into CLOSED. It lets both parts cover up to 999 units
  // in this call, so a starting pose within that reach is taken without a slide.
  const bool jump = u->partStates[1] == EM_LIMB_START;
  bool played = false;
  for (int g = 0; g < 2; ++g) {
    uint8_t& state = u->partStates[g];
    const Limb& limb = kLimbs[g];
    const Vec4 at = PartAt(u, 0);
    if (state == EM_LIMB_START) {
      state = EM_LIMB_CLOSED;
    } else if (state == EM_LIMB_OPENING || state == EM_LIMB_CLOSING) {
      const bool opening = state == EM_LIMB_OPENING;
      // When both limbs change in one call a single sound serves them, chosen by group A as the
      // first; each limb still gets its own effect.
      if (!played) Sound(u, 6, opening ? 108 : 109, at);
      played = true;
      EmEffectSpawn(u, 0, &at, nullptr, EM_EFFECT_BANK_ENEMY, opening ? limb.openEffect : limb.closeEffect, 0, 0, u);
      state = opening ? EM_LIMB_OPEN : EM_LIMB_CLOSED;
    }
  }
  const float step = jump ? 999.0f : 50.0f, scaleStep = jump ? 1.0f : 0.1f;
  for (int g = 0; g < 2; ++g) {
    ModelPart* part = ModelGetJoint(u, kLimbs[g].part);
    if (!part) continue;
    const bool open = u->partStates[g] == EM_LIMB_OPENING || u->partStates[g] == EM_LIMB_OPEN;
    const float side = kLimbs[g].side;
    const Vec4 target = open ? Vec4{359.22f * side, 0.0f, -106.02f, 1.0f} : Vec4{160.0f * side, 0.0f, -120.0f, 1.0f};
    MovePart(part, target, open ? 1.0f : 0.4f, open ? 1.0f : 0.6f, step, scaleStep);
  }
}

void EmCommonSpinSound(EmCommon* u) {
  if (u->variant != 2) return;
  // The flag is cleared at the end of the call, so it must be set again before each call for the
  // part to keep turning.
  if (u->spinFlag) {
    if (!u->spinSound || SndSeIsPlaying(u->spinSound)) u->spinSound = EmSoundRequest(u, 6, 36, u->position);
    // About 20 degrees a call, a full turn in 18 calls.
    if (ModelPart* part = ModelGetJoint(u, 34)) part->rotation.x += 0.34906587f;
  } else if (u->spinSound) {
    // The stop zeroes the handle, so sound 37 plays once and not on each idle call.
    EmSoundStop(u->spinSound);
    Sound(u, 6, 37, u->position);
  }
  u->spinFlag = 0;
}

void EmCommonChainInit(ModelObject* unit, ChainDesc* chain) {
  // The chain keeps pointers to these tables, so they are static and outlive the call. They form
  // one line from joint 34, which has no parent, to 39, which has no child.
  static const uint8_t kJoints[6] = {34, 35, 36, 37, 38, 39};
  static const uint8_t kParents[6] = {CHAIN_NONE, 34, 35, 36, 37, 38};
  static const uint8_t kChildren[6] = {35, 36, 37, 38, 39, CHAIN_NONE};
  static const float kWeights[6] = {1, 1, 1, 1, 1, 1};
  *chain = ChainDesc{};
  chain->count = 6;
  chain->joints = kJoints;
  chain->parent = kParents;
  chain->tip = kChildren;
  chain->bendLimitTable = kWeights;
  chain->gravity = 20.0f;
  chain->damping = 0.1f;
  chain->iterations = 0;
  chain->stiffness = 0.0f;
  chain->inertia = 0.05f;
  chain->colliderModel = unit;
  ChainSetup(unit, chain, 100.0f);
}

void EmCommonBlendMotions(const MotFrameTable* keys, uint32_t playFlags, EmCommon* u, const MotionData* motion,
                          const MotFrameTable* keysNegative, const MotionData* motionNegative,
                          const MotFrameTable* keysPositive, const MotionData* motionPositive) {
  MotSet(u, &u->motion, motion, keys, u->blendFrames, playFlags, u->blendFrame);
  // The sign of blendWeight picks the second motion and its size the share: -128 takes the
  // negative one at 128 / 256 = 0.5. At 0 the positive motion is set with weight 0.
  const bool negative = u->blendWeight < 0.0f;
  MotSet(u, &u->blendWork, negative ? motionNegative : motionPositive, negative ? keysNegative : keysPositive,
         u->blendFrames, playFlags, u->blendFrame);
  u->blendWork.stateFlags |= MOT_STATE_LAYER;
  u->blendWork.layerWeight = std::fabs(u->blendWeight) / 256.0f;
  u->blendLayer = &u->blendWork;
  if (u->blendFrames) --u->blendFrames;
  const int frames = static_cast<int>(MotGetFrameCount(&u->motion));
  // Both layers were given the same frame, so they stay in step. It wraps on the base motion's
  // length: with 30 frames, 28 goes to 29 and 29 back to 0.
  u->blendFrame = static_cast<int16_t>(u->blendFrame + 1 >= frames ? 0 : u->blendFrame + 1);
}

void EmCommonClearBodyTwist(EmCommon* u) {
  if (u->hp <= 0 || EmHeadless(u)) return;
  for (int part = 27; part <= 33; ++part)
    if (ModelPart* p = ModelGetJoint(u, part)) p->extraRotation[0] = p->extraRotation[1] = p->extraRotation[2] = 0.0f;
}

void EmSplashStep(EmCommon* u, int size) {
  // The timer is set only after a splash, so a call made out of the water does not use up the
  // pause.
  if (u->splashTimer || !EmInWaterAtJoint(u, 4)) return;
  const bool big = size == 1;
  EmEffectSpawn(u, -1, &u->position, nullptr, kBankWater, big ? 51 : 52, 0, u->effectGroups[0], u);
  Sound(u, 6, big ? 22 : 17, PartAt(u, 0));
  u->splashTimer = big ? 10 : 5;
}

void EmWaterCheck(EmCommon* u) {
  if (u->stateWord || !EmInWaterAtJoint(u, 0)) return;
  // Set before the effect, so the entry counts as handled even when EmSplashStep declines because
  // of its timer or its own test on joint 4.
  u->stateWord = 1;
  if (EmRoom() == kRoomSplashOwn) {
    EmEffectSpawn(u, -1, &u->position, nullptr, kBankWater, 3, 0, u->effectGroups[0], u);
    Sound(u, 6, 10, u->position);
    return;
  }
  EmSplashStep(u, 1);  // the splash plays its own sound
}

void EmCommonImpactEffect(EmCommon* u) {
  Vec4 hit, normal;
  // The line runs from the previous position to the present one, so a thin surface passed between
  // the two is still found.
  const uint32_t attributes = HitCheckLine(&HitSysEat, &u->prevPosition, &u->position, &hit, &normal, 0, 0);
  if (!attributes) return;
  const HitSurfaceRow* row = HitSysGetSlotParams(&HitSysEat, HitAttrRowIndex(attributes));
  // Only a surface whose row has bit 0 of lead set gets the effect, which is placed at the member
  // and not at the hit point.
  if (!row || !(row->lead & 1u)) return;
  if (EmRoom() == kRoomSplashOwn) {
    EmEffectSpawn(nullptr, -1, &u->position, nullptr, kBankWater, 3, 0, 0, u);
    Sound(u, 6, 10, u->position);
    return;
  }
  EmEffectSpawn(u, -1, &u->position, nullptr, kBankWater, 50, 0, 0, u);
  Sound(u, 6, 22, u->position);
}

void EmCommonTaunt(EmCommon* u) {
  // Counter 12 is set to 300 below, so while it tests as set no member using the same counters
  // taunts. playerDist2 is a squared distance, hence the squared 3000.
  if (EmSharedTest(u->sharedCounters, 12) || u->attackCooldown || u->playerDist2 > 3000.0f * 3000.0f ||
      u->yawToPursuit[1] > kDeg90 || u->heldKind == 4)
    return;
  if (!EmPlayerTurnedAway(u) || !EmSees(u)) return;
  EmCommonVoiceEx(u, u->soundSet[4], EM_SOUND_CATEGORY);
  EmSharedSet(u->sharedCounters, 12, 300);
  u->idleVoiceTimer = 120 + static_cast<int32_t>(MathRand() % 120);
}
