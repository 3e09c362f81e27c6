// Each chain preset read back from the ChainDesc it fills: joints and strands, links, tables,
// spheres, parameters and flags; the joint copy and the update flags of the per-frame forms; and the
// characters' own chain movement.
#include "prog/enemy/chain/chain_presets.h"

#include <gtest/gtest.h>

#include <vector>

#include "enemy/enemy_fixtures.h"
#include "prog/enemy/base/enemy_base.h"

namespace enemy_chain_chain_presets_test {

namespace {

using enemy_test::EnemyTest;

// Holds the model blocks and texture packs as members, so the pointers given to ModelSetData
// outlive the Model() call and stay valid through the test body.
class ChainPresetTest : public EnemyTest {
 protected:
  // A model with enough joints for every preset (200).
  ModelObject* Model() {
    blocks_.push_back(enemy_test::BodyModel(200));
    packs_.push_back(worldtest::TexturePack());
    auto* m = static_cast<ModelObject*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
    EXPECT_NE(ModelSetData(m, blocks_.back().data(), static_cast<uint32_t>(blocks_.back().size()),
                           packs_.back().data(), static_cast<uint32_t>(packs_.back().size())),
              nullptr);
    return m;
  }
  // Widens bytes to int so a failed comparison prints numbers, not characters. A null pointer
  // gives -1 in each place, which no byte can equal, so a missing array fails the comparison
  // instead of crashing.
  static std::vector<int> Bytes(const uint8_t* p, uint32_t n) {
    std::vector<int> v;
    for (uint32_t i = 0; i < n; ++i) v.push_back(p ? p[i] : -1);
    return v;
  }
  std::vector<std::vector<uint8_t>> blocks_, packs_;
};

// Filled by position in the rows below, so moving a field here changes what those rows mean. The
// row for preset 91 reads: 91 joints from 29 to 119, 13 strand starts, record 0 linked to joint
// 36, then the three table switches.
struct Expect {
  uint32_t count;
  uint8_t first, last;       // the first and last joints in record order
  uint32_t strandStarts;      // joints with no previous joint
  int link1Of, link1;         // a joint's link (index in the record), -1 none
  bool factors, weights, phases;
  uint32_t spheres;
  float gravity, damping;
  uint32_t iterations;
  float stiffness;
  uint32_t flags;
};

// Needs at least one joint, since the last record is read at count - 1. The ASSERT on the link
// array leaves this function only, so the caller goes on to the next preset.
void Check(const ChainDesc& d, const Expect& e, const char* name) {
  SCOPED_TRACE(name);
  EXPECT_EQ(d.count, e.count);
  EXPECT_EQ(d.joints[0], e.first);
  EXPECT_EQ(d.joints[d.count - 1], e.last);
  uint32_t starts = 0;
  for (uint32_t i = 0; i < d.count; ++i) {
    if (d.parent[i] == CHAIN_NONE) {
      ++starts;
    } else {
      // The parent array holds joint numbers, not record indices: in preset 27 record 1 is joint
      // 57, so a parent there must be 56.
      EXPECT_EQ(d.parent[i], d.joints[i] - 1);
    }
    if (d.tip[i] != CHAIN_NONE) {
      EXPECT_EQ(d.tip[i], d.joints[i] + 1);
    }
  }
  EXPECT_EQ(starts, e.strandStarts);
  if (e.link1Of >= 0) {
    ASSERT_NE(d.links[0], nullptr);
    EXPECT_EQ(d.links[0][e.link1Of], e.link1);
  }
  EXPECT_EQ(d.dampingTable != nullptr, e.factors);
  EXPECT_EQ(d.bendLimitTable != nullptr, e.weights);
  EXPECT_EQ(d.phaseTable != nullptr, e.phases);
  EXPECT_EQ(d.colliderCount, e.spheres);
  EXPECT_FLOAT_EQ(d.gravity, e.gravity);
  EXPECT_FLOAT_EQ(d.damping, e.damping);
  EXPECT_EQ(d.iterations, e.iterations);
  EXPECT_FLOAT_EQ(d.stiffness, e.stiffness);
  EXPECT_EQ(d.inertia, 0.0f);
  EXPECT_EQ(d.swayAngle, 0.0f);
  EXPECT_EQ(d.gravityTable, nullptr);
  EXPECT_EQ(d.flags, e.flags);
}

// One descriptor is reused throughout, so each init must also clear what the one before it set:
// preset 30 follows 49 and has to drop its phase table, spheres and flags.
TEST_F(ChainPresetTest, EveryPresetReadBack) {
  ModelObject* m = Model();
  ChainDesc d;
  EXPECT_EQ(ChainPresetInit91(m, &d), 91u);
  Check(d, {91, 29, 119, 13, 0, 36, false, true, false, 16, 20, 0.7f, 0, 1.0f, 256}, "91");
  // 91 joints in 13 strands make seven a strand, and joint 29 links seven on to 36. Record 84 is
  // 12 times 7, where the last strand starts.
  EXPECT_EQ(d.links[0][84], CHAIN_NONE) << "the last strand links nothing";
  EXPECT_EQ(d.colliderModel, m);
  ChainPresetInit2(m, &d);
  Check(d, {2, 124, 125, 1, -1, 0, true, true, false, 5, 15, 0.8f, 0, 1.0f, 256}, "2");
  EXPECT_FLOAT_EQ(d.bendLimitTable[1], 0.4f);
  ChainPresetInit27(m, &d, false);
  Check(d, {27, 56, 55, 4, 0, 37, true, true, false, 15, 20, 0.1f, 0, 0.05f, 256}, "27");
  EXPECT_EQ(Bytes(d.joints, 6), (std::vector<int>{56, 57, 58, 59, 60, 34}));
  // The record opens with 56 to 60, so joint 34 sits at record 5 and joint 47 at 5 + 13 = 18. Both
  // link eight joints on; 48 + 8 would pass 55, the end of that run.
  EXPECT_EQ(d.links[0][5], 42) << "34 to 42";
  EXPECT_EQ(d.links[0][13 + 5], 55) << "47 to 55";
  EXPECT_EQ(d.links[0][13 + 6], CHAIN_NONE) << "48 links nothing";
  EXPECT_FLOAT_EQ(d.bendLimitTable[2], 0.5f);
  ChainPresetInit27(m, &d, true);
  Check(d, {27, 56, 55, 4, 0, 37, false, true, false, 15, 20, 0.1f, 0, 1.0f, 256}, "27 with the flag");
  ChainPresetInit8(m, &d);
  Check(d, {8, 64, 71, 3, -1, 0, true, true, false, 8, 10, 0.8f, 4, 0.1f, 256}, "8");
  ChainPresetInit39(m, &d);
  Check(d, {39, 72, 110, 13, 0, 75, true, true, false, 12, 15, 0.9f, 4, 0.1f, 256}, "39");
  ChainPresetInit60(m, &d, false);
  Check(d, {60, 91, 150, 12, 0, 96, false, true, false, 17, 10, 0.8f, 4, 0.1f, 256}, "60");
  EXPECT_FLOAT_EQ(d.colliders[0].radius, 170.0f);
  ChainPresetInit60(m, &d, true);
  // The flag scales the sphere by 0.85: 170 * 0.85 = 144.5.
  EXPECT_FLOAT_EQ(d.colliders[0].radius, 144.5f);
  ChainPresetInit46(m, &d, false);
  Check(d, {46, 151, 198, 20, 0, 154, false, true, false, 11, 10, 0.8f, 4, 0.1f, 256}, "46");
  EXPECT_EQ(d.links[0][15], CHAIN_NONE) << "the last strand of the first group";
  EXPECT_FLOAT_EQ(d.bendLimitTable[20], 0.5f);
  ChainPresetInit46(m, &d, true);
  EXPECT_FLOAT_EQ(d.colliders[0].radius, 127.5f);
  EXPECT_NEAR(d.colliders[10].radius, 187.0f, 1e-3f);
  ChainPresetInit49(m, &d);
  Check(d, {49, 94, 142, 7, 7, 94, false, true, true, 2, 30, 0.9f, 20, 1.0f, 256}, "49");
  EXPECT_FLOAT_EQ(d.phaseTable[48], 3.0f);
  EXPECT_FLOAT_EQ(d.amplitudeTable[0], 0.5f);
  EXPECT_FLOAT_EQ(d.amplitudeTable[6], 1.0f);
  ChainPresetInit30(m, &d);
  Check(d, {30, 64, 93, 8, 9, 68, false, true, false, 0, 15, 0.5f, 0, 0.05f, 0}, "30");
  EXPECT_EQ(d.links[0][27], 88) << "91 to 88";
  ChainPresetInit6(m, &d);
  Check(d, {6, 48, 53, 2, 3, 48, false, true, true, 0, 30, 0.9f, 20, 1.0f, 256}, "6");
  // The first link array ties record 3, joint 51, back to 48; the second holds the same pair seen
  // from 48.
  EXPECT_EQ(d.links[1][0], 51);
  ChainPresetInit10(m, &d);
  Check(d, {10, 38, 47, 4, 4, 45, false, true, false, 0, 10, 0.5f, 0, 0.05f, 0}, "10");
  EXPECT_EQ(d.links[1][7], 42);
  ChainPresetSwingProp(m, &d);
  Check(d, {5, 1, 5, 1, -1, 0, false, false, false, 5, 20, 0.8f, 100, 0.1f, 0}, "swing prop");
}

TEST_F(ChainPresetTest, ThePerFrameFormsCopyJointsAndClearTheUpdateFlags) {
  ModelObject* m = Model();
  ChainDesc d;
  ChainPresetInit46(m, &d, false);
  ModelGetJoint(m, 7)->rotation.z = 0.4f;
  ModelGetJoint(m, 11)->rotation.z = -0.2f;
  // The sources differ in size and sign, so a move that swapped joints 7 and 11 would fail.
  ChainPresetMove46(m, &d);
  EXPECT_FLOAT_EQ(ModelGetJoint(m, 169)->rotation.z, 0.4f);
  EXPECT_FLOAT_EQ(ModelGetJoint(m, 184)->rotation.z, -0.2f);
  ChainPresetInit27(m, &d, false);
  // The extra bit lies outside the update flags and must survive, which shows that the move does
  // not simply zero the word.
  m->flags |= CHAIN_UPDATE_FLAGS | 0x1000000u;
  ChainPresetMove27(m, &d);
  EXPECT_EQ(m->flags & CHAIN_UPDATE_FLAGS, 0u);
  EXPECT_TRUE(m->flags & 0x1000000u);
}

}  // namespace

namespace {

// The chains of a character follow its explicit movement only while bit 0 of its override byte is set;
// a model that is no character has none.
TEST_F(ChainPresetTest, TheChainMovementIsTheCharactersOwnWhileItsOverrideBitIsSet) {
  auto* unit = dynamic_cast<EnemyBase*>(Model());
  ASSERT_NE(unit, nullptr);
  unit->chainMovement = Vec4{10.0f, -20.0f, 30.0f, 0.0f};
  Vec4 move{};
  EXPECT_FALSE(EmChainMovement(unit, &move));
  unit->chainOverride = 0xFE;  // every bit but the override
  EXPECT_FALSE(EmChainMovement(unit, &move));
  unit->chainOverride = EM_CHAIN_OVERRIDE;
  ASSERT_TRUE(EmChainMovement(unit, &move));
  EXPECT_FLOAT_EQ(move.y, -20.0f);
  EXPECT_FLOAT_EQ(move.z, 30.0f);
  // A bare ModelObject is not an EnemyBase, so it has no override byte to consult.
  ModelObject plain;
  EXPECT_FALSE(EmChainMovement(&plain, &move));
}

}  // namespace

}  // namespace enemy_chain_chain_presets_test
