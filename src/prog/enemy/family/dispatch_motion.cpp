// The family's sound sets and voices, the placement of held objects, and the motion choosers.
#include <cmath>

#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/runtime/maths/random.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/motion/motion.h"

namespace {

constexpr float kPi = 3.14159265f;

// One row per sound set, with row 0 serving any set number outside 1 to 3. The columns share one
// order across the rows, since callers read soundSet by index.
const uint8_t kSoundSets[4][EM_SOUND_SET_SIZE] = {
    {22, 23, 24, 25, 26, 27, 28, 37, 71, 72, 73, 74, 75, 76, 77, 78, 91, 181, 21},
    {30, 31, 32, 33, 34, 35, 36, 39, 81, 82, 83, 84, 85, 86, 87, 88, 92, 182, 29},
    {46, 47, 48, 49, 50, 51, 52, 41, 101, 102, 103, 104, 105, 106, 107, 108, 93, 183, 45},
    {54, 55, 56, 57, 58, 59, 60, 43, 111, 112, 113, 114, 115, 116, 117, 118, 94, 184, 53},
};
enum : uint8_t { kMerchantFirstSound = 14, kMerchant = 6 };
enum : int { kIdleVoiceSlot = 6, kIdleVoiceIndex = 7 };
enum : uint16_t { kEngineGap = 150 };

// Gives 20 to 39 for a non-negative random number; the voice functions pass it along with each
// sound they start.
uint16_t Busy() { return static_cast<uint16_t>(20 + MathRand() % 20); }
int32_t IdleGap() { return static_cast<int32_t>(120 + MathRand() % 120); }

// Read from the flag at each call, so a change made by EmCommonHeldGrip shows at once in later
// tests and in the next motion started.
bool LeftHanded(const EmCommon* u) { return (u->placeFlags & EM_PLACE_MIRRORED) != 0; }
// The kind of the held object while it is there.
uint8_t Held(const EmCommon* u) { return u->heldObject.Get() ? u->heldKind : 0; }
bool Guard(const EmCommon* u) { return u->em60Object.Get() != nullptr; }
bool Hunting(const EmCommon* u) { return (u->aiFlags & EM_AI_HUNTING) != 0; }

// A per-gait key table: base + gait.
EmMotionPick Gaits(uint32_t motion, uint32_t firstKeys, int gait) {
  // The motion stays the same and only the key table moves with the gait: first table 8 and gait 3
  // give table 11. The five gaits therefore need five key slots in a row.
  return EmMotionPick{motion, firstKeys + static_cast<uint32_t>(gait)};
}

// Returns false before the body motion is touched when the package has no such motion, which lets
// the caller fall back. A missing key table is no failure: the motion then plays without keys.
bool Start(EmCommon* u, const EmMotionPick& pick, uint32_t blend, bool loop, bool randomStart, uint8_t argument) {
  if (!EmPackMotion(u, EmPackSlotOffset(EmFamilyMotionSlot(pick.motion)), &u->chosenMotion)) return false;
  const bool keyed = pick.keys && EmPackKeys(u, EmPackSlotOffset(EmFamilyMotionSlot(pick.keys)), &u->chosenKeys);
  uint32_t flags = MOT_PLAY_ROOT_MOTION;
  if (loop) flags |= MOT_PLAY_LOOP;
  if (LeftHanded(u)) flags |= MOT_PLAY_MIRRORED;
  MotSet(u, &u->motion, &u->chosenMotion, keyed ? &u->chosenKeys : nullptr, blend, flags, 0);
  // The frame count is read from the motion just set, so a start inside it takes a second MotSet.
  // The argument is a fraction in 1/256: with 40 frames, 128 starts at frame 20, and 255 at frame
  // 39, still inside the motion.
  const float count = MotGetFrameCount(&u->motion);
  int start = 0;
  if (count >= 1.0f) {
    const uint32_t frames = static_cast<uint32_t>(count);
    start = randomStart ? static_cast<int>(MathRand() % frames) : static_cast<int>(count * argument / 256.0f);
  }
  if (start) MotSet(u, &u->motion, &u->chosenMotion, keyed ? &u->chosenKeys : nullptr, blend, flags, start);
  return true;
}

}  // namespace

// ---- Sounds and voices ----------------------------------------------------------------------------

void EmCommonSetSoundSet(EmCommon* u, int set) {
  // The whole row is copied into the unit, so the exception for variant 6 changes that unit's set
  // and not the shared table.
  const uint8_t* row = kSoundSets[set >= 1 && set <= 3 ? set : 0];
  for (uint32_t i = 0; i < EM_SOUND_SET_SIZE; ++i) u->soundSet[i] = row[i];
  if (u->variant == kMerchant) u->soundSet[0] = kMerchantFirstSound;
}

// The default splits in two: variants from 27 up share slot 0, while lower ones without a case of
// their own, such as 2 or 10, get slot 2.
int EmCommonVoiceSlot(uint8_t variant) {
  switch (variant) {
    case 1: return 1;
    case 3: case 26: return 3;
    case 4: return 4;
    case 6: return 5;
    case 0: case 11: case 12: case 22: return 0;
    default: return variant >= 27 ? 0 : 2;
  }
}

// Both handles are stopped before the head test, so a unit that has lost its head falls silent
// even though no new voice starts. A new voice also restarts the idle timer, which keeps the idle
// voice from following at once.
void EmCommonVoice(EmCommon* u, int sound) {
  EmSoundStop(u->voiceHandles[0]);
  EmSoundStop(u->voiceHandles[1]);
  if (u->aiFlags & EM_AI_HEAD_DESTROYED) return;
  u->voiceHandles[0] = EmSoundHelperReplay(u->soundSlots, u, Busy(), sound, EmCommonVoiceSlot(u->variant));
  u->idleVoiceTimer = IdleGap();
}

void EmCommonVoiceEx(EmCommon* u, int sound, int category) {
  EmSoundStop(u->voiceHandles[0]);
  EmSoundStop(u->voiceHandles[1]);
  if (u->aiFlags & EM_AI_HEAD_DESTROYED) return;
  // Plays in slot 6 whatever the variant, the slot whose hold EmCommonIdleVoice tests before it
  // speaks.
  u->voiceHandles[0] = EmSoundHelperPlayAt(u->soundSlots, u, Busy(), sound, kIdleVoiceSlot, category);
  u->idleVoiceTimer = IdleGap();
}

// Counts down one per call and speaks when the timer runs out; a timer already at 0 passes at
// once.
void EmCommonIdleVoice(EmCommon* u) {
  if (u->idleVoiceTimer > 0 && --u->idleVoiceTimer > 0) return;
  // The new gap is set before the remaining tests, so an attempt blocked by a lost head or a busy
  // slot waits a full gap before the next one.
  u->idleVoiceTimer = IdleGap();
  if (u->aiFlags & EM_AI_HEAD_DESTROYED) return;
  if (u->soundSlots && u->soundSlots->hold[kIdleVoiceSlot] != 0) return;
  // The handle is replaced only when a sound really started, so a failed request does not lose the
  // previous one.
  if (const uint32_t h = EmSoundHelperPlay(u->soundSlots, u, Busy(), u->soundSet[kIdleVoiceIndex], kIdleVoiceSlot))
    u->voiceHandles[1] = h;
}

// Needs a running tool, held kind 4 and a living player. Beyond 5000 the sound repeats on
// engineTimer, which counts down here from 150 to 299. Nearer, it waits until engineQuiet is 0, a
// value this function sets but does not count down, and it stops the previous sound before
// starting the next.
void EmCommonEngineSound(EmCommon* u) {
  if (!(u->aiFlags & EM_AI_TOOL_RUNNING) || u->heldKind != 4 || g_SystemWork->game.playerHp <= 0) return;
  int index = 0;
  if (u->playerDist2 > 5000.0f * 5000.0f) {
    if (u->engineTimer > 0 && --u->engineTimer > 0) return;
    index = 75;
  } else {
    if (u->engineQuiet != 0) return;
    EmSoundStop(u->engineSoundHandle);
    index = 62;
  }
  u->engineQuiet = kEngineGap;
  u->engineTimer = static_cast<int16_t>(kEngineGap + MathRand() % kEngineGap);
  u->engineSoundHandle = SndSeRequest(6, index, &u->position.x, 0, 0, &u->flags);
}

// ---- Held objects -----------------------------------------------------------------------------------

EmGrip EmCommonGripOf(uint8_t kind) {
  // Rotations are in radians, so 1.5707964 is a quarter turn. Kinds without a case, such as 2, 7
  // or 16, share the default grip.
  switch (kind) {
    case 1: return {{-843.58f, 5.81f, 866.87f, 1}, {0, -0.7166758f, 0, 0}};
    case 4: return {{-304.24f, -17.86f, -57.43f, 1}, {1.48353f, 0, -1.5707964f, 0}};
    case 5: return {{-80, -35, -10, 1}, {0, -2.0943952f, 0, 0}};
    case 6: return {{-403, -120.94f, 296.24f, 1}, {0, -0.73521996f, 0, 0}};
    case 8: return {{-384.25f, -24.01f, 17.94f, 1}, {1.5707964f, 0, -1.5707964f, 0}};
    case 11: return {{-86, -28, -6, 1}, {0, -0.7853982f, 0, 0}};
    case 12: return {{220, 120, 25, 1}, {0, 0, 0, 0}};
    case 13: return {{-540, -25, 5, 1}, {0, -1.5707964f, 0, 0}};
    case 14: return {{-199, -27, 459, 1}, {0, -0.2617994f, 0, 0}};
    default: return {{-313.85f, -21.2f, 102.21f, 1}, {0, -1.0402162f, 0, 0}};
  }
}

// Does nothing without an object or for a kind outside 1 to 16. The grip values are for the right
// hand and are mirrored here for a left-handed unit.
void EmCommonHeldGrip(EmCommon* u) {
  ModelObject* object = u->heldObject.Get();
  const uint8_t kind = u->heldKind;
  if (!object || kind < 1 || kind > 16) return;
  EmGrip g = EmCommonGripOf(kind);
  if (LeftHanded(u)) {
    if (kind == 4 || kind == 6) {
      // Kinds 4 and 6 have no left-hand grip: the unit itself becomes right-handed. The flag stays
      // cleared, so the attachment below and the motions started later are unmirrored too.
      u->placeFlags &= ~EM_PLACE_MIRRORED;
    } else if (kind == 1 || kind == 8 || kind == 12) {
      // Mirrors across the hand's x axis: the x offset, yaw and roll change sign. Kind 8 goes from
      // a roll of -1.5707964 to 1.5707964.
      g.offset.x = -g.offset.x, g.rotation.y = -g.rotation.y, g.rotation.z = -g.rotation.z;
    } else {
      // These kinds keep their yaw and take pi minus the roll. Kind 5 goes from x -80 and roll 0
      // to x 80 and roll pi.
      g.offset.x = -g.offset.x, g.rotation.z = kPi - g.rotation.z;
    }
  }
  // The grip is the object's place in the hand's frame.
  object->position = g.offset;
  object->rotation = g.rotation;
  // The hand is tested again here because the flag may have been cleared above.
  EmObjemPortGet().EmHeldObjectAttach(object, u, LeftHanded(u) ? 16 : 10, LeftHanded(u) ? 1 : 0);
  if (kind == 6) EmEffectSpawn(object, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 73, 0, u->effectGroups[0], object);
  if (kind == 8 || kind == 12) u->gripByte = 2;
}

void EmCommonHeldSounds(int kind, ModelObject* object, EmCommon* u) {
  // Kinds 0 and 9 get no records at all, so the object keeps whatever it had.
  if (kind == 0 || kind == 9 || !object) return;
  const int bank = u->id;
  EmObjemPortGet().EmHeldObjectSetHitSound(object, EM_SOUND_CATEGORY, 63, bank);
  EmObjemPortGet().EmHeldObjectSetLandSound(object, EM_SOUND_CATEGORY, kind == 7 ? 70 : 11, bank);
  const int a = (kind == 1 || kind == 6 || kind == 8 || kind == 12) ? 65 : kind == 7 ? 67 : 64;
  EmObjemPortGet().EmHeldObjectSetTumbleSound(object, EM_SOUND_CATEGORY, a, bank);
  EmObjemPortGet().EmHeldObjectSetFlightSound(object, EM_SOUND_CATEGORY, kind == 7 ? 66 : 69, bank, 4);
  EmObjemPortGet().EmHeldObjectSetHitEffect(object, 0, 24);
  EmObjemPortGet().EmHeldObjectSetTumbleEffect(object, EM_EFFECT_BANK_ENEMY, 11);
  EmObjemPortGet().EmHeldObjectSetSplashEffect(object, 1, 55);
}

// ---- Motion choosers ---------------------------------------------------------------------------------

uint32_t EmFamilyMotionSlot(uint32_t motion) { return EM_FAMILY_MOTION_BASE + motion; }

// The water test comes before the flag test, and 1 is not affected by the latter. Set number 14
// gives gait 4, or 3 with either of the two top bits set, or 1 in water.
int EmCommonGait(const EmCommon* u) {
  int gait = u->setNumber % 5;
  if (EmInWaterAtJoint(const_cast<EmCommon*>(u), 0)) gait = 1;
  if ((g_SystemWork->sysFlags & 0xC0000000u) && (gait == 2 || gait == 4)) --gait;
  return gait;
}

// Later assignments win, so the variant beats em60Object and em60Object beats the held kind. A
// unit of variant 0 with both kind 4 and em60Object gets 356, not 229. The key slot stays 0, so
// idle motions play without keys.
EmMotionPick EmCommonIdlePick(const EmCommon* u) {
  EmMotionPick p{4, 0};
  switch (Held(u)) {
    case 1: p.motion = 329; break;
    case 4: p.motion = 229; break;
    case 6: p.motion = 313; break;
    case 7: case 9: case 11: p.motion = 214; break;
    case 12: p.motion = 379; break;
    default: break;
  }
  if (Guard(u)) p.motion = 356;
  if (u->variant == 6) p.motion = 163;
  if (u->variant == 10 || u->variant == 13) p.motion = 263;
  if (u->variant == 2) p.motion = 398;
  return p;
}

// Here the first match wins, so the order of the returns is the priority. A held kind without a
// line of its own changes the walk only while the unit hunts and is not returning: kind 7 at gait
// 3 then gives motion 215 with keys 219, and otherwise the style lines decide.
EmMotionPick EmCommonWalkPick(const EmCommon* u) {
  const int gait = EmCommonGait(u);
  const uint8_t held = Held(u);
  if (u->variant == 2) return {399, 400};
  if (u->variant == 10 || u->variant == 13) return {264, 265};
  if (Guard(u)) return {357, 358};
  if (held == 12) return {380, 381};
  if (held == 6) return {314, 315};
  if (held == 8) return Hunting(u) ? Gaits(293, 294, gait) : EmMotionPick{291, 292};
  if (held == 4) return Hunting(u) ? EmMotionPick{238, 239} : EmMotionPick{236, 237};
  if (held == 1) return Gaits(330, 331, gait);
  if (held && Hunting(u) && !(u->aiFlags & EM_AI_RETURNING)) return Gaits(215, 216, gait);
  if (u->variant == 6) return {167, 170};
  if (u->familyStyle == 1) return Gaits(205, 206, gait);
  if (u->walkStyle == 1) return Gaits(13, 14, gait);
  return Gaits(7, 8, gait);
}

// The last match wins, as in the idle chooser, but the ranking differs: held kind 12 comes after
// em60Object and the variants, and only variant 2 overrides it.
EmMotionPick EmCommonRunPick(const EmCommon* u) {
  const int gait = EmCommonGait(u);
  const uint8_t held = Held(u);
  EmMotionPick p = Gaits(173, 174, gait);
  if (held == 4) p = Gaits(240, 241, gait);
  if (held == 1) p = Gaits(336, 337, gait);
  if (held == 6) p = {319, 320};
  if (held == 7 || held == 9 || held == 11) p = Gaits(221, 222, gait);
  if (u->variant == 6) p = {168, 171};
  if (Guard(u)) p = {359, 360};
  if (u->variant == 10 || u->variant == 13) p = {268, 269};
  if (held == 12) p = {382, 383};
  if (u->variant == 2) p = {401, 402};
  return p;
}

bool EmCommonSetIdleMotion(EmCommon* u, uint32_t blend) {
  // Starts at a random frame, so units that begin to idle together do not move in step. Variant 6
  // plays its idle once instead of looping.
  return Start(u, EmCommonIdlePick(u), blend, u->variant != 6, true, 0);
}

bool EmCommonSetWalkMotion(EmCommon* u, uint32_t blend) {
  // The walk starts at routine[3] / 256 of its length: a value of 64 begins a quarter of the way
  // in.
  return Start(u, EmCommonWalkPick(u), blend, true, false, u->routine[3]);
}

bool EmCommonSetRunMotion(EmCommon* u) { return Start(u, EmCommonRunPick(u), 5, true, false, 0); }

namespace {
// Does nothing when the slot is not bound, so the motion already playing goes on. Unlike Start, it
// does not mirror for a left-handed unit.
void StartWord(EmCommon* u, const EmMotionSlot& m, uint32_t blend) {
  if (m.bound) MotSet(u, &u->motion, &m.data, m.keyed ? &m.keys : nullptr, blend, MOT_PLAY_LOOP | MOT_PLAY_ROOT_MOTION, 0);
}
}  // namespace

void EmStartStandMotion(EmCommon* u, uint32_t blend) {
  if (!EmCommonSetIdleMotion(u, blend)) StartWord(u, u->motions[0], blend);
}
void EmStartWalkMotion(EmCommon* u, uint32_t blend) {
  if (!EmCommonSetWalkMotion(u, blend)) StartWord(u, u->motions[1], blend);
}
