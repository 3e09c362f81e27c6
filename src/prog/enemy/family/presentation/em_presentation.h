// How a member of the common family looks and sounds beyond deciding and fighting: footsteps by foot
// (with rain splashes), the opening and closing limbs of variants 10 and 13, the spinning part of
// variant 2, the swinging chain of variant 22, a two-layer directional motion, splashes when it falls
// into water or through a marked surface, and the taunt when the player turns his back. The ripples
// and the wake of a wading member are the per-frame wading step of EmCommon::Move.
#pragma once

#include <cstdint>

class EmCommon;
class ModelObject;
struct ChainDesc;
struct MotionData;
struct MotFrameTable;

// Limb states (EmCommon::partStates, group A part 35, group B part 34).
enum : uint8_t { EM_LIMB_START = 0, EM_LIMB_OPENING = 1, EM_LIMB_OPEN = 2, EM_LIMB_CLOSING = 3, EM_LIMB_CLOSED = 4 };

void EmCommonFootCue(EmCommon* unit);
void EmCommonLimbsUpdate(EmCommon* unit);
void EmCommonSpinSound(EmCommon* unit);
// Variant 22's six-joint chain on joints 34 to 39.
void EmCommonChainInit(ModelObject* unit, ChainDesc* chain);
void EmCommonBlendMotions(const MotFrameTable* keys, uint32_t playFlags, EmCommon* unit, const MotionData* motion,
                          const MotFrameTable* keysNegative, const MotionData* motionNegative,
                          const MotFrameTable* keysPositive, const MotionData* motionPositive);
void EmCommonClearBodyTwist(EmCommon* unit);
// The splash of a body in water (size 1 the big one), with its sound; a pause of 10 or 5 frames.
void EmSplashStep(EmCommon* unit, int size);
// A fall's or a jump's entry into water, once a state while stateWord is 0: when the root is in the
// water, stateWord = 1 and the splash (room 0x311 its own effect and sound).
void EmWaterCheck(EmCommon* unit);
void EmCommonImpactEffect(EmCommon* unit);
void EmCommonTaunt(EmCommon* unit);
