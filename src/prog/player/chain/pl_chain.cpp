/*
 * Drives the secondary motion of hair, skirts, capes and similar joint chains on a model. Constant
 * presets hold parallel lists, one entry per joint, and PlChainFill maps a preset onto the
 * descriptor and collider in a caller's slot. PlChainSetup then hands that descriptor to
 * ChainSetup, and PlChainStep later passes the same one to the update the slot's step names. The
 * set functions choose presets by costume for the escort and the partner, so an Init has to run
 * before its Move. The Move functions step the slots first and clear the model's chain flags last.
 */
#include "prog/player/chain/pl_chain.h"

#include <algorithm>
#include <bit>

#include "prog/player/base/pl_flags.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"

namespace {

// kNone below spells out 26 entries. If PL_CHAIN_JOINTS_MAX grows, the list must grow with it,
// because C++ fills the remaining elements of an array with 0, not 255.
constexpr uint8_t N = CHAIN_NONE;
constexpr uint32_t kModelChainFlags = 0x200000 | 0x400000 | 0x800000;
// Upper bound for the collider count in PlChainFill, since a slot has room for a single
// ChainCollider.
constexpr uint32_t kColliderEntries = 1;  // table 4 holds one collider of twelve floats

// A list of 255s long enough for every preset ("rests straight down").
constexpr uint8_t kNone[PL_CHAIN_JOINTS_MAX] = {N, N, N, N, N, N, N, N, N, N, N, N, N,
                                                N, N, N, N, N, N, N, N, N, N, N, N, N};

// ---- Hair of five joints ----
constexpr uint8_t kHair5Joints[] = {64, 65, 66, 67, 68};
// Copy and target are read together with the joint list. Here 64 targets 65 and 65 targets 66,
// while 66 ends the strand with no target and copies 65; 67 and 68 form a second, shorter strand
// the same way.
constexpr uint8_t kHair5Copy[] = {N, N, 65, N, 67};
constexpr uint8_t kHair5Target[] = {65, 66, N, 68, N};
constexpr float kHair5T1[] = {0.3f, 0.35f, 0.4f, 0.3f, 0.35f};
constexpr float kHair5T2[] = {0.0f, 0.0f, 0.0f, -1.5f, -1.5f};
constexpr float kHair5T3[] = {0.5f, 1.0f, 1.0f, 0.5f, 1.0f};
const PlChainPreset kHair5{5, kHair5Joints, {}, kHair5Copy, kHair5Target, kHair5T1, kHair5T2, kHair5T3,
                           {0, 1, 90, 0, 90, 0}, 4, {15.0f, 0.75f, 1.0f, 0.5f}, 770};

// ---- Skirt of seven joints ----
constexpr uint8_t kSkirt7Joints[] = {69, 70, 71, 72, 73, 74, 75};
// Holds joint numbers, not list indices: the entry for 69 is 70. The 255 after 75 leaves the row
// open at its end, unlike the ring's list further down.
constexpr uint8_t kSkirt7Next[] = {70, 71, 72, 73, 74, 75, N};
constexpr float kSkirt7T1[] = {0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f};
constexpr float kSkirt7T2[] = {0.0f, 0.9f, 1.5f, 1.7f, 1.9f, 2.4f, 3.1f};
constexpr float kSkirt7T3[] = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
const PlChainPreset kSkirt7{7, kSkirt7Joints, {kSkirt7Next, nullptr, nullptr, nullptr}, kNone, kNone, kSkirt7T1,
                            kSkirt7T2, kSkirt7T3, {0, 0.9f, 145, -50, 0, 30}, 2, {25.0f, 0.5f, 0.1f, 0.5f}, 256};

// ---- Strap of two joints ----
constexpr uint8_t kStrap2Joints[] = {29, 30};
constexpr float kStrap2T1[] = {0.1f, 0.1f};
constexpr float kStrap2T2[] = {0.0f, 1.5f};
constexpr float kStrap2T3[] = {0.1f, 0.1f};
const PlChainPreset kStrap2{2, kStrap2Joints, {}, kNone, kNone, kStrap2T1, kStrap2T2, kStrap2T3,
                            {0, 1, 90, 0, 50, 0}, 1, {25.0f, 0.7f, 1.0f, 0.5f}, 256};

// ---- Cape of six joints ----
constexpr uint8_t kCape6Joints[] = {72, 73, 74, 75, 76, 77};
// Two strands of three, 72 to 74 and 75 to 77. The last joint of each has no target, so it copies
// the one before it: 74 copies 73 and 77 copies 76.
constexpr uint8_t kCape6Copy[] = {N, N, 73, N, N, 76};
constexpr uint8_t kCape6Target[] = {73, 74, N, 76, 77, N};
// Shared by presets of different lengths, so it must cover the longest of them. The same padding
// rule as for kNone applies: entries not written out would be 0.
constexpr float kOnes[PL_CHAIN_JOINTS_MAX] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                              1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr float kCape6T3[] = {0.0f, 0.5f, 1.0f, 0.0f, 0.5f, 1.0f};
const PlChainPreset kCape6{6, kCape6Joints, {}, kCape6Copy, kCape6Target, kOnes, kOnes, kCape6T3,
                           {0, 0, 170, 0, 0, 15}, 3, {10.0f, 0.6f, 1.0f, 0.5f}, 512};

// ---- The partner's hair of five joints ----
constexpr float kHairBT1Variant[] = {0.2f, 0.2f, 0.2f, 0.2f, 0.2f};
constexpr float kHairBT2[] = {1.4f, 0.4f, 1.4f, 0.4f, 1.4f};
constexpr float kPoint4[PL_CHAIN_JOINTS_MAX] = {0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f,
                                                0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f,
                                                0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f};
const PlChainPreset kHairB5{5, kHair5Joints, {}, kNone, kNone, kOnes, kHairBT2, kPoint4,
                            {0, 1, 72, 0, 50, -10}, 5, {15.0f, 0.75f, 1.0f, 0.5f}, 770};
// Differs from kHairB5 in table 1 (0.2 instead of 1), in the collider radius (65 instead of 72)
// and in the number after the collider (7 instead of 5).
const PlChainPreset kHairB5Variant{5, kHair5Joints, {}, kNone, kNone, kHairBT1Variant, kHairBT2, kPoint4,
                                   {0, 1, 65, 0, 50, -10}, 7, {15.0f, 0.75f, 1.0f, 0.5f}, 770};

// ---- Tie of one joint ----
constexpr uint8_t kTie1Joints[] = {67};
// Borrows lists made for longer chains; with a count of 1 only their first entries belong to it,
// such as 1.4 from kHairBT2. Joint 67 is also one of the hair joints, so this preset must not run
// beside a hair preset on the same model.
const PlChainPreset kTie1{1, kTie1Joints, {}, kNone, kNone, kOnes, kHairBT2, kPoint4,
                          {0, 1, 72, 0, 50, -10}, 5, {15.0f, 0.75f, 1.0f, 0.5f}, 770};

// ---- Ring of twelve joints ----
constexpr uint8_t kRing12Joints[] = {69, 70, 71, 72, 73, 74, 80, 79, 78, 77, 76, 75};
// Closes the loop: 74 leads to 80, the numbers then run down to 75, and 75 leads back to 69. The
// joint list follows the same path around the ring, not numeric order, and table 2 rises to 3.0 at
// joint 80 before falling again.
constexpr uint8_t kRing12Next[] = {70, 71, 72, 73, 74, 80, 79, 78, 77, 76, 75, 69};
constexpr float kHalves[] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
constexpr float kFifths[] = {0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f};
constexpr float kRing12T2[] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 2.7f, 2.4f, 1.8f, 1.3f, 0.7f};
const PlChainPreset kRing12{12, kRing12Joints, {kRing12Next, nullptr, nullptr, nullptr}, kNone, kNone, kHalves,
                            kRing12T2, kOnes, {0, 1, 80, 10, -50, -20}, 11, {10.0f, 0.9f, 1.0f, 0.5f}, 256};
const PlChainPreset kRing12Variant{12, kRing12Joints, {kRing12Next, nullptr, nullptr, nullptr}, kNone, kNone, kFifths,
                                   kRing12T2, kOnes, {0, 1, 90, 10, -50, -20}, 11, {10.0f, 0.9f, 1.0f, 0.5f}, 256};

// ---- Pairs of twelve joints ----
constexpr uint8_t kPairs12Joints[] = {144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155};
// Six pairs: each even joint targets the odd one after it, and that odd joint copies the even one.
// For example, 144 targets 145 and 145 copies 144. Table 2 therefore repeats each value twice,
// once for each joint of a pair.
constexpr uint8_t kPairs12Copy[] = {N, 144, N, 146, N, 148, N, 150, N, 152, N, 154};
constexpr uint8_t kPairs12Target[] = {145, N, 147, N, 149, N, 151, N, 153, N, 155, N};
constexpr float kPairs12T1[] = {0.3f, 0.6f, 0.3f, 0.6f, 0.3f, 0.6f, 0.3f, 0.6f, 0.3f, 0.6f, 0.3f, 0.6f};
constexpr float kPairs12T2[] = {0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f, 1.5f, 1.5f, 2.0f, 2.0f, 2.5f, 2.5f};
constexpr float kHalfOne[PL_CHAIN_JOINTS_MAX] = {0.5f, 1, 0.5f, 1, 0.5f, 1, 0.5f, 1, 0.5f, 1, 0.5f, 1, 0.5f,
                                                 1,    0.5f, 1, 0.5f, 1, 0.5f, 1, 0.5f, 1, 0.5f, 1, 0.5f, 1};
const PlChainPreset kPairs12{12, kPairs12Joints, {}, kPairs12Copy, kPairs12Target, kPairs12T1, kPairs12T2, kHalfOne,
                             {0, 1, 110, -30, 0, 0}, 8, {10.0f, 0.7f, 0.1f, 0.5f}, 256};

// ---- Tail of twelve joints ----
constexpr uint8_t kTail12Joints[] = {78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89};
// One unbroken strand: each joint targets the next, and just the last, 89, has nothing to aim at
// and copies 88.
constexpr uint8_t kTail12Copy[] = {N, N, N, N, N, N, N, N, N, N, N, 88};
constexpr uint8_t kTail12Target[] = {79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, N};
constexpr float kTail12T3[] = {0.0f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
const PlChainPreset kTail12{12, kTail12Joints, {}, kTail12Copy, kTail12Target, kOnes, kOnes, kTail12T3,
                            {0, 0.8f, 100, 0, 0, 50}, 6, {10.0f, 0.6f, 1.0f, 0.5f}, 512};

// ---- The room object's eight joints ----
constexpr uint8_t kObject8Joints[] = {64, 65, 66, 67, 68, 69, 70, 71};
constexpr float kObject8T1[] = {0.3f, 0.3f, 0.15f, 0.15f, 0.15f, 0.15f, 0.3f, 0.3f};
constexpr float kObject8T2[] = {1.0f, 1.5f, 2.0f, 2.5f, -2.5f, -2.0f, -1.5f, -1.0f};
const PlChainPreset kObject8{8, kObject8Joints, {}, kNone, kNone, kObject8T1, kObject8T2, kOnes,
                             {0, 1, 75, 0, 50, 8}, 7, {15.0f, 0.75f, 1.0f, 0.5f}, 770};

// ---- Player kind 2 ----
constexpr uint8_t kKind2LongJoints[] = {64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77};
// Mixes pairs with single joints. 68 to 71 have 255 in both lists and so rest straight down, while
// the other ten form five pairs such as 64 with 65 and 72 with 73.
constexpr uint8_t kKind2LongCopy[] = {N, 64, N, 66, N, N, N, N, N, 72, N, 74, N, 76};
constexpr uint8_t kKind2LongTarget[] = {65, N, 67, N, N, N, N, N, 73, N, 75, N, 77, N};
constexpr float kKind2LongT1[] = {0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.1f, 0.1f, 0.1f, 0.1f};
constexpr float kKind2LongT2[] = {0, 0, 0.5f, 0.5f, 1, 1.5f, 2, 2.5f, 3, 3, -2.5f, -2.5f, -2, -2};
constexpr float kKind2LongT3[] = {0.5f, 1, 0.5f, 1, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1, 0.5f, 1, 0.5f, 1};
const PlChainPreset kKind2Long{14, kKind2LongJoints, {}, kKind2LongCopy, kKind2LongTarget, kKind2LongT1, kKind2LongT2,
                               kKind2LongT3, {0, 1, 65, 0, 50, -10}, 6, {15.0f, 0.75f, 1.0f, 0.5f}, 770};
constexpr uint8_t kKind2ShortJoints[] = {26, 31, 78, 79, 80};
constexpr uint8_t kKind2ShortCopy[] = {N, N, N, N, 79};
constexpr uint8_t kKind2ShortTarget[] = {N, N, 79, 80, N};
constexpr float kKind2ShortT1[] = {0.2f, 0.2f, 1.0f, 1.0f, 1.0f};
// The two nulls reach the descriptor as null phase and amplitude tables. Joints 26 and 31 stand
// alone, while 78, 79 and 80 form a strand.
const PlChainPreset kKind2Short{5, kKind2ShortJoints, {}, kKind2ShortCopy, kKind2ShortTarget, kKind2ShortT1, nullptr,
                                nullptr, {0, 1, 170, 50, -120, 30}, 1, {15.0f, 0.7f, 1.0f, 0.3f}, 770};

// ---- Player kind 5 ----
constexpr auto Kind5Lists() {
  struct Lists {
    uint8_t joints[24], next[24], copy[24], target[24];
    float t1[24], t3[24];
  } l{};
  for (int i = 0; i < 24; ++i) {
    const uint8_t j = static_cast<uint8_t>(64 + i);
    l.joints[i] = j;
    // Index 0 is joint 64 and leads to 66; index 21 is joint 85 and leads to 87. Indices 22 and 23
    // would point past the last joint, 87, so they end their rows.
    l.next[i] = i < 22 ? static_cast<uint8_t>(j + 2) : N;
    l.copy[i] = (i & 1) ? static_cast<uint8_t>(j - 1) : N;
    l.target[i] = (i & 1) ? N : static_cast<uint8_t>(j + 1);
    l.t1[i] = (i & 1) ? 0.3f : 0.2f;
    l.t3[i] = (i & 1) ? 1.0f : 0.5f;
  }
  return l;
}
// Must keep static lifetime, because kKind5Chain stores pointers into its arrays and does not copy
// them.
constexpr auto kKind5 = Kind5Lists();
constexpr float kKind5T2[] = {0,    0,    0.4f, 0.4f, 0.9f, 0.9f, 1.2f, 1.2f, 1.5f, 1.5f, 1.7f,  1.7f,
                              1.9f, 1.9f, 2.1f, 2.1f, 2.4f, 2.4f, 2.8f, 2.8f, 3.1f, 3.1f, -2.8f, -2.8f};
const PlChainPreset kKind5Chain{24, kKind5.joints, {kKind5.next, nullptr, nullptr, nullptr}, kKind5.copy,
                                kKind5.target, kKind5.t1, kKind5T2, kKind5.t3, {0, 1, 130, -30, 0, 10}, 6,
                                {25.0f, 0.5f, 0.1f, 0.5f}, 256};

}  // namespace

const PlChainPreset& ChainPresetHair5() { return kHair5; }
const PlChainPreset& ChainPresetSkirt7() { return kSkirt7; }
const PlChainPreset& ChainPresetStrap2() { return kStrap2; }
const PlChainPreset& ChainPresetCape6() { return kCape6; }
const PlChainPreset& ChainPresetHairB5(bool variant) { return variant ? kHairB5Variant : kHairB5; }
const PlChainPreset& ChainPresetTie1() { return kTie1; }
const PlChainPreset& ChainPresetRing12(bool variant) { return variant ? kRing12Variant : kRing12; }
const PlChainPreset& ChainPresetPairs12() { return kPairs12; }
const PlChainPreset& ChainPresetTail12() { return kTail12; }
const PlChainPreset& ChainPresetObject8() { return kObject8; }
const PlChainPreset& ChainPresetKind2Long() { return kKind2Long; }
const PlChainPreset& ChainPresetKind2Short() { return kKind2Short; }
const PlChainPreset& ChainPresetKind5() { return kKind5Chain; }

// ---- The field map -----------------------------------------------------------------------------------

void PlChainFill(const PlChainPreset& p, PlChainSlot* slot, int step) {
  ChainDesc& d = slot->desc;
  // Clears what an earlier preset left in the slot, so that fields not assigned below hold their
  // defaults.
  d = ChainDesc{};
  d.count = std::min(p.count, uint32_t{PL_CHAIN_JOINTS_MAX});
  d.joints = p.joints;
  for (int k = 0; k < CHAIN_LINKS; ++k) d.links[k] = p.links[k];
  d.parent = p.restCopy;
  d.tip = p.restTarget;
  // No per-joint tables for these two; the chain's single gravity and damping values come from
  // scalars further down.
  d.gravityTable = nullptr;
  d.dampingTable = nullptr;
  d.bendLimitTable = p.table1;
  d.phaseTable = p.table2;
  d.amplitudeTable = p.table3;
  // Table 4's twelve floats as one collider: the kind and joint bytes in its first word, then the
  // blend, the radius and point A; point B is zero.
  ChainCollider& c = slot->collider;
  // The float's bits are wanted, not its value, so a numeric conversion would destroy the packed
  // fields. A word of 0x08070001 would give kind 1, joint A 7 and joint B 8; the presets above
  // store 0, which gives 0 for all three.
  const uint32_t head = std::bit_cast<uint32_t>(p.table4[0]);
  c.kind = static_cast<uint16_t>(head & 0xFFFF);
  c.jointA = static_cast<uint8_t>(head >> 16);
  c.jointB = static_cast<uint8_t>(head >> 24);
  c.blend = p.table4[1];
  c.radius = p.table4[2];
  // For kRing12 this gives blend 1, radius 80 and point A at (10, -50, -20).
  c.pointA = Vec4{p.table4[3], p.table4[4], p.table4[5], 1.0f};
  c.pointB = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  // Points into the same slot, so a slot copied or moved after filling would still refer to the
  // old slot's collider. Fill slots where they will stay.
  d.colliders = &c;
  // A mode of 0 gives no collider, and any larger one is cut to 1, so the count never runs past
  // the one collider behind the pointer.
  d.colliderCount = std::min(p.mode, kColliderEntries);
  d.gravity = p.scalars[0];
  d.damping = p.scalars[1];
  d.iterations = 0;
  d.swayAngle = 0.0f;
  d.stiffness = p.scalars[2];
  d.inertia = p.scalars[3];
  d.partTable = nullptr;
  d.colliderModel = nullptr;
  d.flags = p.flags;
  slot->step = step;
  slot->on = true;
}

// With a null model the slot is still filled and switched on, but ChainSetup does not run.
void PlChainSetup(ModelObject* model, const PlChainPreset& preset, PlChainSlot* slot, int step) {
  PlChainFill(preset, slot, step);
  if (model) ChainSetup(model, &slot->desc, kPlChainLength);
}

// Does nothing for a null model, a null slot or one that is off, so callers can pass every slot of
// a set without checking. The default case takes PL_CHAIN_UPDATE_B and any other step value.
void PlChainStep(ModelObject* model, PlChainSlot* slot) {
  if (!model || !slot || !slot->on) return;
  switch (slot->step) {
    case PL_CHAIN_UPDATE: ChainUpdate(model, &slot->desc, false); break;
    case PL_CHAIN_UPDATE_COLLIDE: ChainUpdate(model, &slot->desc, true); break;
    default: ChainUpdateB(model, &slot->desc); break;
  }
}

void PlChainClearModelFlags(ModelObject* model) {
  if (model) model->flags &= ~kModelChainFlags;
}

// ---- The sets ----------------------------------------------------------------------------------------

namespace {

void Off(PlChainSlot slots[PL_CHAIN_SLOTS]) {
  for (int i = 0; i < PL_CHAIN_SLOTS; ++i) slots[i] = PlChainSlot{};
}

// The flags are cleared after the loop, not inside it, so that this code does not remove them
// before the later slots have been updated.
void StepAll(ModelObject* model, PlChainSlot slots[PL_CHAIN_SLOTS]) {
  for (int i = 0; i < PL_CHAIN_SLOTS; ++i) PlChainStep(model, &slots[i]);
  PlChainClearModelFlags(model);
}

}  // namespace

void ChainSetEscortInit(ModelObject* model, PlChainSlot slots[PL_CHAIN_SLOTS], uint8_t costume) {
  // Not every costume fills every slot. Without this reset, a change from costume 0 to 4 would
  // leave the old skirt and hair running beside the cape.
  Off(slots);
  if (costume == 0) PlChainSetup(model, ChainPresetSkirt7(), &slots[0], PL_CHAIN_UPDATE_COLLIDE);
  if (costume == 1) PlChainSetup(model, ChainPresetStrap2(), &slots[1], PL_CHAIN_UPDATE);
  if (costume == 4) PlChainSetup(model, ChainPresetCape6(), &slots[1], PL_CHAIN_UPDATE_COLLIDE);
  // Costume 4 has the cape alone; costumes other than 0, 1 and 4 get just the hair.
  if (costume != 4) PlChainSetup(model, ChainPresetHair5(), &slots[2], PL_CHAIN_UPDATE_B);
}

void ChainSetEscortMove(ModelObject* model, PlChainSlot slots[PL_CHAIN_SLOTS], uint8_t) { StepAll(model, slots); }

void ChainSetPartnerInit(ModelObject* model, PlChainSlot slots[PL_CHAIN_SLOTS], uint8_t setting, bool variant) {
  Off(slots);
  if (setting == PL_COSTUME_SETTING_ARMOURED) {
    PlChainSetup(model, ChainPresetTie1(), &slots[0], PL_CHAIN_UPDATE_B);
    // The armoured setting ends here with the tie in slot 0; going on would overwrite that slot
    // with the hair.
    return;
  }
  PlChainSetup(model, ChainPresetHairB5(variant), &slots[0], PL_CHAIN_UPDATE_B);
  if (setting == 1)
    PlChainSetup(model, ChainPresetPairs12(), &slots[1], PL_CHAIN_UPDATE_B);
  else
    PlChainSetup(model, ChainPresetRing12(variant), &slots[1], PL_CHAIN_UPDATE);
}

void ChainSetPartnerMove(ModelObject* model, PlChainSlot slots[PL_CHAIN_SLOTS], uint8_t setting, bool) {
  // Only the ring's inertia changes while it runs; 0.5 is the value its preset starts with. It is
  // rewritten before StepAll so the new value counts in this same update.
  if (setting != PL_COSTUME_SETTING_ARMOURED && setting != 1 && slots[1].on)
    slots[1].desc.inertia = StatFlagTest(PL_STAT_NO_WATER) ? 0.9f : 0.5f;
  // Turns the forearm parts before the pairs are updated, so that StepAll works with this step's
  // directions.
  if (setting == 1) PlArmFollow(model);
  StepAll(model, slots);
}

void ChainSetObjectInit(ModelObject* model, PlChainSlot* slot) {
  PlChainSetup(model, ChainPresetObject8(), slot, PL_CHAIN_UPDATE_B);
}
void ChainSetObjectMove(ModelObject* model, PlChainSlot* slot) {
  PlChainStep(model, slot);
  PlChainClearModelFlags(model);
}

void ChainSetTailInit(ModelObject* model, PlChainSlot* slot) {
  PlChainSetup(model, ChainPresetTail12(), slot, PL_CHAIN_UPDATE_COLLIDE);
}

// Parts 141 and 142 point along the forearms (7 to 8 and 13 to 14), their world positions kept.
void PlArmFollow(ModelObject* model) {
  static const int kPairs[2][3] = {{141, 7, 8}, {142, 13, 14}};
  // A missing part skips its own arm only; the other one is still turned.
  for (const auto& pair : kPairs) {
    ModelPart* part = ModelGetJoint(model, pair[0]);
    const ModelPart* from = ModelGetJoint(model, pair[1]);
    const ModelPart* to = ModelGetJoint(model, pair[2]);
    if (!part || !from || !to) continue;
    Vec4 dir{to->jointWorld.x - from->jointWorld.x, to->jointWorld.y - from->jointWorld.y,
             to->jointWorld.z - from->jointWorld.z, 0.0f};
    // Coinciding joints give no direction to build a matrix from, so the part keeps the matrix it
    // had.
    if (MathLength(&dir) == 0.0f) continue;
    VecNormalizeOrZero(&dir, &dir);
    const Vec4 up{0.0f, 1.0f, 0.0f, 0.0f};
    // The matrix built from the direction replaces the whole world matrix, so the position is put
    // back into it afterwards. With the forearm running from (0, 0, 0) to (0, 3, 4), the direction
    // is (0, 0.6, 0.8) and the part stays at its own joint position.
    const Vec4 keep = part->jointWorld;
    Mtx44 m;
    MtxMakeFromDir(&dir, &up, &m);
    MtxSetTrans(&m, &keep);
    part->world = m;
  }
}
