// Two-bone limb chains: after the motion has posed a model, each marked chain end (a foot, a hand) is
// moved to its target, raised to the floor where the floor under it is higher, and the two bones above
// it are turned so that the chain reaches the target, bending about the end's axis. The motion data's
// track descriptors are the chain table: a track whose target class has 0x10 or 0x20 marks its joint
// as an end, its component code (0 to 5) is the bend axis, target bit 0x80 places the end without the
// floor. The chains register with the motion code at start-up (prog/world/motion/mot_ik.h): MotSet
// sets them up (MotIkSetup), the motion update runs the pass after its first link (MotIkApply): the
// pass writes the changed joints' local matrices and asks for a second link
// (MOT_STATE_RELINK), which carries every part below them along.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class ModelObject;
class ModelPart;
struct MotWork;

// Chain bits of a part's flags (PART_SOLVER_CHAIN_MASK is 0x4 | 0x10 | 0x100 | 0x200).
enum : uint32_t {
  PART_LIMB_END = 0x4,
  PART_LIMB_LONG = 0x10,          // solved from one joint higher (with the twist mode)
  PART_LIMB_HIGH_FLOOR = 0x40,    // the floor is searched from 6,000 above, not 500
  PART_LIMB_TWIST = 0x100,        // the end takes part in the twist
  PART_LIMB_PLACED = 0x200,       // put at the target, not raised to the floor
  PART_LIMB_REACH = 0x400,        // also raised to a floor within the margin below it
  PART_LIMB_TWIST_MIDDLE = 0x1000,  // the twist is spread over the end and its middle joint
  PART_LIMB_BONE_Z = 0x2000,      // the lower bone has no x and no y
  PART_LIMB_BONE_NO_Y = 0x4000,   // the lower bone has no y
  PART_LIMB_BONE_FULL = 0x8000,   // the lower bone has x, y and z
};
// Target-class bits of the chain tracks.
enum : uint8_t { LIMB_TRACK_LONG = 0x10, LIMB_TRACK_TWIST = 0x20, LIMB_TRACK_PLACED = 0x80 };
enum : uint32_t { LIMB_AXES = 6 };

constexpr float kLimbFloorUp = 500.0f, kLimbFloorUpHigh = 6000.0f, kLimbFloorDown = 100000.0f;
constexpr float kLimbReachMargin = 1.0f;

// The unit axis of a code (0 +y, 1 -y, 2 +x, 3 -x, 4 +z, 5 -z); +y for other codes.
Vec4 LimbAxisOfCode(uint8_t code);

// Sets MOT_STATE_NO_SOLVER, clears every part's chain bits, then marks the chains of the motion's
// solver tracks (clearing the flag again). A chain whose bone has no length or whose end has no two
// joints above it is not marked.
void LimbChainSetup(ModelObject* model, MotWork* motion);
// The angles of a two-bone solve: at the end between the end-to-root line and the lower bone, at the
// root between it and the upper bone; both 0 (straight) when the bones cannot bend to reach. False,
// and no angles, for a target on the root.
bool LimbChainAngles(float distance, float lower, float upper, float* endAngle, float* rootAngle);
// The twist angle kept continuous with the last one: past +-pi/2 the new angle is moved by 2 pi
// toward the stored one.
float LimbTwistContinue(float stored, float angle);
// The twist spread over the joints as turns about the bone axis: a half at the end, a quarter at the
// middle and (root not null) an eighth at the root.
void LimbTwistSpread(ModelPart* end, ModelPart* middle, ModelPart* root, const Vec4& axis, float angle);
// The per-frame pass: every chain end of the model moved to its target and its bones solved; nothing
// while MOT_STATE_NO_SOLVER is set.
void LimbChainPass(ModelObject* model);

// The solver's link anchor: the roof names it, so that its registration with the motion (a static
// initializer) is linked in.
void LimbChainAnchor();
