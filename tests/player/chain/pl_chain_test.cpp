// The swinging-part presets read back through the world's ChainDesc, and the sets' choice by costume.
#include "prog/player/chain/pl_chain.h"

#include <gtest/gtest.h>

#include <vector>

#include "player/player_fixture.h"

namespace pltest {
namespace player_chain_pl_chain_test {
namespace {

// The numbers are written out by hand, so a change to a preset's data fails here; the per-joint
// tables are instead compared by address with the preset itself.
struct Want {
  const PlChainPreset* preset;
  uint32_t count;
  std::vector<uint8_t> joints;
  float first[4];  // gravity, damping, stiffness, inertia
  uint32_t flags;
  float radius;  // of the one collider
};

// Runs each listed preset through PlChainFill with the same update mode and reads the resulting
// descriptor back field by field.
TEST(ChainPresets, EachPresetFillsTheDescriptorThroughTheOneMap) {
  // The two HairB5 variants differ in this table only by the collider radius, 72 against 65.
  const Want wants[] = {
      {&ChainPresetHair5(), 5, {64, 65, 66, 67, 68}, {15, 0.75f, 1, 0.5f}, 770, 90},
      {&ChainPresetSkirt7(), 7, {69, 70, 71, 72, 73, 74, 75}, {25, 0.5f, 0.1f, 0.5f}, 256, 145},
      {&ChainPresetStrap2(), 2, {29, 30}, {25, 0.7f, 1, 0.5f}, 256, 90},
      {&ChainPresetCape6(), 6, {72, 73, 74, 75, 76, 77}, {10, 0.6f, 1, 0.5f}, 512, 170},
      {&ChainPresetHairB5(false), 5, {64, 65, 66, 67, 68}, {15, 0.75f, 1, 0.5f}, 770, 72},
      {&ChainPresetHairB5(true), 5, {64, 65, 66, 67, 68}, {15, 0.75f, 1, 0.5f}, 770, 65},
      {&ChainPresetTie1(), 1, {67}, {15, 0.75f, 1, 0.5f}, 770, 72},
      {&ChainPresetRing12(false), 12, {69, 70, 71, 72, 73, 74, 80, 79, 78, 77, 76, 75}, {10, 0.9f, 1, 0.5f}, 256, 80},
      {&ChainPresetPairs12(),
       12,
       {144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155},
       {10, 0.7f, 0.1f, 0.5f},
       256,
       110},
      {&ChainPresetTail12(), 12, {78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89}, {10, 0.6f, 1, 0.5f}, 512, 100},
      {&ChainPresetObject8(), 8, {64, 65, 66, 67, 68, 69, 70, 71}, {15, 0.75f, 1, 0.5f}, 770, 75},
      {&ChainPresetKind2Long(),
       14,
       {64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77},
       {15, 0.75f, 1, 0.5f},
       770,
       65},
      {&ChainPresetKind2Short(), 5, {26, 31, 78, 79, 80}, {15, 0.7f, 1, 0.3f}, 770, 170},
  };
  for (const Want& w : wants) {
    // Each preset fills a slot of its own; the descriptor reference below points into it and ends
    // with this pass of the loop.
    PlChainSlot slot;
    PlChainFill(*w.preset, &slot, PL_CHAIN_UPDATE_B);
    const ChainDesc& d = slot.desc;
    // This has to stop the test on a mismatch: the loop below runs to the descriptor's count and
    // would index past the expected joints if that count were larger.
    ASSERT_EQ(d.count, w.count);
    for (uint32_t i = 0; i < d.count; ++i) EXPECT_EQ(d.joints[i], w.joints[i]) << w.count << " " << i;
    EXPECT_EQ(d.gravity, w.first[0]);
    EXPECT_EQ(d.damping, w.first[1]);
    EXPECT_EQ(d.stiffness, w.first[2]);
    EXPECT_EQ(d.inertia, w.first[3]);
    EXPECT_EQ(d.flags, w.flags);
    // Gravity and damping are one value for the whole chain here, so their tables stay null. The
    // other three tables are the preset's own arrays, not copies, so a preset must outlive every
    // slot filled from it.
    EXPECT_EQ(d.gravityTable, nullptr);
    EXPECT_EQ(d.dampingTable, nullptr);
    EXPECT_EQ(d.bendLimitTable, w.preset->table1);
    EXPECT_EQ(d.phaseTable, w.preset->table2);
    EXPECT_EQ(d.amplitudeTable, w.preset->table3);
    EXPECT_EQ(d.iterations, 0u);
    // The mode counts colliders; table 4 holds one, and no count reaches past it.
    ASSERT_EQ(d.colliderCount, 1u);
    EXPECT_EQ(d.colliders[0].radius, w.radius);
    EXPECT_EQ(d.colliders[0].blend, w.preset->table4[1]);
  }
  // Link patterns: rest targets and copies.
  const PlChainPreset& hair = ChainPresetHair5();
  // The index is the place in the joint list, the value a joint number. Place 0 is joint 64 and
  // rests toward 65; place 2 is joint 66 and copies 65, the joint before it.
  EXPECT_EQ(hair.restTarget[0], 65);
  EXPECT_EQ(hair.restCopy[2], 65);
  EXPECT_EQ(hair.restCopy[4], 67);
  // The ring closes on itself: joint 75, the last, links to 69.
  const PlChainPreset& ring = ChainPresetRing12(false);
  EXPECT_EQ(ring.joints[11], 75);
  // The list runs 69 to 74 and then back from 80 to 75, so place 11 is joint 75 and its first
  // neighbour is the list's first joint.
  EXPECT_EQ(ring.links[0][11], 69);
  // The room object's chain holds its eight named joints, no more.
  EXPECT_EQ(ChainPresetObject8().count, 8u);
  // Kind 5: every joint's first neighbour two further on, the even joint resting toward the odd.
  const PlChainPreset& five = ChainPresetKind5();
  EXPECT_EQ(five.count, 24u);
  EXPECT_EQ(five.links[0][0], 66);
  EXPECT_EQ(five.links[0][21], 87);
  // Places count from joint 64: place 21 is joint 85 and links to 87, the last of the 24. Place 22
  // is joint 86, whose neighbour would be 88, past the end, so it has none.
  EXPECT_EQ(five.links[0][22], CHAIN_NONE);
  EXPECT_EQ(five.restTarget[0], 65);
  EXPECT_EQ(five.restCopy[1], 64);
}

// A null entry in the expected slots means that the init must leave that slot off; costumes 2 and
// 3 expect the same single chain.
TEST(ChainPresets, TheEscortSetChoosesByCostume) {
  struct Case {
    uint8_t costume;
    const PlChainPreset* slots[PL_CHAIN_SLOTS];
  } const cases[] = {
      {0, {&ChainPresetSkirt7(), nullptr, &ChainPresetHair5()}},
      {1, {nullptr, &ChainPresetStrap2(), &ChainPresetHair5()}},
      {2, {nullptr, nullptr, &ChainPresetHair5()}},
      {3, {nullptr, nullptr, &ChainPresetHair5()}},
      {4, {nullptr, &ChainPresetCape6(), nullptr}},
  };
  for (const Case& c : cases) {
    PlChainSlot slots[PL_CHAIN_SLOTS];
    ChainSetEscortInit(nullptr, slots, c.costume);
    for (int i = 0; i < PL_CHAIN_SLOTS; ++i) {
      EXPECT_EQ(slots[i].on, c.slots[i] != nullptr) << int{c.costume} << " " << i;
      if (c.slots[i]) {
        // Equal addresses show which preset filled the slot, since the descriptor points at the
        // preset's joint array.
        EXPECT_EQ(slots[i].desc.joints, c.slots[i]->joints) << int{c.costume} << " " << i;
      }
    }
  }
}

// The same slots are filled three times without a reset, so each init must overwrite what the one
// before it left; slot 1 goes from off to the pairs and then to the ring.
TEST(ChainPresets, ThePartnerSetChoosesBySettingAndTheRingsInertiaFollowsFlag42) {
  PlChainSlot slots[PL_CHAIN_SLOTS];
  ChainSetPartnerInit(nullptr, slots, 2, false);
  EXPECT_EQ(slots[0].desc.joints, ChainPresetTie1().joints);
  EXPECT_FALSE(slots[1].on);
  ChainSetPartnerInit(nullptr, slots, 1, true);
  // Both HairB5 variants list joints 64 to 68, so joint numbers could not tell them apart; the
  // bend limit table is compared instead.
  EXPECT_EQ(slots[0].desc.bendLimitTable, ChainPresetHairB5(true).table1);
  EXPECT_EQ(slots[1].desc.joints, ChainPresetPairs12().joints);
  ChainSetPartnerInit(nullptr, slots, 0, false);
  EXPECT_EQ(slots[1].desc.joints, ChainPresetRing12(false).joints);
}

// The move functions read status flags and write to the unit, so these tests need the player
// fixture. GoogleTest does not let TEST and TEST_F share a suite name, hence the separate class.
class ChainMoves : public PlayerTest {};

// One init is followed by several moves, which shows that the move itself rewrites the ring's
// inertia from the current flag: 0.9 while it is set, back to the preset's 0.5 once it is cleared.
TEST_F(ChainMoves, TheRingsFourthScalarSwitchesWithFlag42EveryFrame) {
  PlayerBase* p = MakePlayer();
  PlChainSlot slots[PL_CHAIN_SLOTS];
  ChainSetPartnerInit(p, slots, 0, false);
  StatFlagSet(PL_STAT_NO_WATER);
  ChainSetPartnerMove(p, slots, 0, false);
  EXPECT_EQ(slots[1].desc.inertia, 0.9f);
  StatFlagClear(PL_STAT_NO_WATER);
  ChainSetPartnerMove(p, slots, 0, false);
  EXPECT_EQ(slots[1].desc.inertia, 0.5f);
  // The move also clears these three bits (21 to 23) of the unit's flags, so it needs a real unit
  // where the init tests above pass null.
  p->flags |= 0xE00000;
  ChainSetPartnerMove(p, slots, 0, false);
  EXPECT_EQ(p->flags & 0xE00000, 0u);
}

}  // namespace
}  // namespace player_chain_pl_chain_test
}  // namespace pltest
