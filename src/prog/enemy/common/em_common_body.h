// The pieces a common enemy is drawn from besides its body model: two hands whose shape follows what
// they do, a head that can be swapped for a hurt one, worn accessories chosen by the placement flags,
// the variant-6 pieces, the kind-4 gear, and the props it carries (kind-18 bar objects, an Em60 held at
// a joint, swinging kind-29 objects). Each piece is a model-data node made from a model block and a
// texture block of the enemy's data and given its PC model file by name; a piece whose block is missing
// is skipped (one line names the data file and entry).
#pragma once

#include <cstdint>

class EmCommon;

// Hand poses.
enum : uint8_t { EM_HAND_OPEN = 0, EM_HAND_POSE_1 = 1, EM_HAND_POSE_2 = 2, EM_HAND_HOLDING = 3 };

void EmSetHandPose(EmCommon* unit, int pose);
// Head modes: 0 normal, 1 hurt.
void EmSetHead(EmCommon* unit, int mode);
void EmAttachCarriedProps(EmCommon* unit);
void EmAttachEm60(EmCommon* unit);
void EmAttachKind4Gear(EmCommon* unit);
// Variant 6: its second piece (choice 1 the first shape, any other the second), and its extra piece.
void EmSetLanternModel(EmCommon* unit, int choice);
void EmShowVariant6Extra(EmCommon* unit, int show);
// The hanging props of variants 10 and 13 (A) and variant 2 (B).
void EmCreateHangingPropA(EmCommon* unit);
void EmCreateHangingPropB(EmCommon* unit);

// The hand model of a family row (0 to 4) and shape (0 to 4), e.g. "em19lh04".
const char* EmHandModelName(uint32_t row, uint32_t shape, bool right);
// The head model of a head row (0 to 32) and column (0 normal, 1 hurt, 2 tilted hurt); null for the
// rows without head names (4, 11, 12, 17) and any other.
const char* EmHeadModelName(uint32_t row, uint32_t column);
// The head row of a body index and head choice.
uint32_t EmHeadRow(uint8_t bodyIndex, uint8_t headChoice);
// "XFile\Obj\obm\<name>.pmd" into out; false when it does not fit.
bool EmObjModelFile(const char* name, char* out, uint32_t size);
