/*
 * Binds model blocks built in memory to ModelObject units and checks the joints, tables and flags
 * that result. Bind from the fixture builds a block and a texture pack, keeps both alive and
 * passes them to ModelSetData, which takes a data node and one part per joint from the room pools.
 * The tests then cover failures of two kinds: a block or pack that is refused leaves the earlier
 * binding in place, while a pool that runs out during a rebind leaves the model unbound. Pool
 * sizes are set anew before each test, so slot numbers can be predicted.
 */
#include "prog/world/model/model_data.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "prog/runtime/draw/ps2_dealtim2.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "world/model_pools.h"

namespace world_model_model_data_test {

namespace {

using worldtest::Joint;
using worldtest::ModelOptions;
using worldtest::ModelPools;
using worldtest::ThreeJoints;

constexpr float kTol = 1e-4f;

using ModelDataTest = ModelPools;

TEST_F(ModelDataTest, ThreeJointModelBindsWithItsInverseBinds) {
  ModelObject m;
  // Set before the bind, because the joints' world positions are worked out during it.
  m.position = Vec4{100, 0, 0, 1};
  ModelData* node = Bind(&m, ThreeJoints());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(m.dataList, node);
  EXPECT_EQ(m.partCount, 3);
  EXPECT_EQ(m.flags & (UNIT_DATA_BOUND | UNIT_SKELETON | UNIT_ROOM_LIT),
            uint32_t{UNIT_DATA_BOUND} | UNIT_SKELETON | UNIT_ROOM_LIT);
  // The inverse binds are relative to the model, so its x of 100 is absent: joint 2 sits at (5,
  // 30, 0) and gets (-5, -30, 0). The world positions include it, giving (105, 30, 0).
  const float invBind[3][3] = {{0, -10, 0}, {0, -30, 0}, {-5, -30, 0}};
  const float world[3][3] = {{100, 10, 0}, {100, 30, 0}, {105, 30, 0}};
  for (int i = 0; i < 3; ++i) {
    const ModelPart* p = ModelGetJoint(&m, i);
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(p->inverseBind.at(3, c), invBind[i][c], kTol) << i;
      EXPECT_NEAR(p->inverseBind.at(c, c), 1.0f, kTol);  // a pure translation
      EXPECT_NEAR((&p->jointWorld.x)[c], world[i][c], kTol) << i;
      // The previous position starts equal to the current one, so a new model shows no movement
      // from an unset place.
      EXPECT_EQ((&p->jointPrev.x)[c], (&p->jointWorld.x)[c]);
    }
  }
  // A root joint has the model itself as parent; other joints point to the part of their parent
  // joint.
  EXPECT_EQ(ModelGetJoint(&m, 0)->parent, &m);
  EXPECT_EQ(ModelGetJoint(&m, 2)->parent, ModelGetJoint(&m, 1));
  EXPECT_EQ(node->recordCount, 2u);
  EXPECT_EQ(node->flags, 9u);
  EXPECT_EQ(node->bounds[0].z, 3.0f);
  EXPECT_EQ(node->bounds[1].x, 4.0f);
  EXPECT_EQ(node->colour[3], 0xFF);
  EXPECT_EQ(m.factors[0], 1.0f);
}

TEST_F(ModelDataTest, SkeletonShapes) {
  ModelObject none;
  ASSERT_NE(Bind(&none, {}), nullptr);  // joint count 0: bound, no parts
  EXPECT_EQ(none.parts, nullptr);
  EXPECT_EQ(ModelGetPart(&none, 0), nullptr);

  ModelObject roots;
  // A parent of 255 marks a root. Joint 2 is a second root after a child, so its z of 7 comes
  // straight from the model and not from the joint before it.
  ASSERT_NE(Bind(&roots, {{255, 1, 0, 0}, {0, 1, 0, 0}, {255, 0, 0, 7}}), nullptr);
  EXPECT_EQ(ModelGetJoint(&roots, 2)->parent, &roots);
  EXPECT_NEAR(ModelGetJoint(&roots, 2)->jointWorld.z, 7.0f, kTol);
}

TEST_F(ModelDataTest, FragmentedPartPoolStillBuildsAChain) {
  SizePools(8, 4);
  // Taking slots 1, 3 and 5 leaves 0, 2, 4, 6 and 7 free: enough for three parts, but no three
  // side by side.
  for (uint32_t i : {1u, 3u, 5u}) ASSERT_NE(g_PartPool->CreateAt(0, i), nullptr);
  ModelObject m;
  ASSERT_NE(Bind(&m, ThreeJoints()), nullptr);
  // Without the array flag the parts may not be reached by indexing from the first one;
  // ModelGetJoint still finds them in joint order.
  EXPECT_FALSE(m.flags & UNIT_PARTS_IN_ARRAY);
  EXPECT_EQ(ModelGetJoint(&m, 0), g_PartPool->UnitAt(0));
  EXPECT_EQ(ModelGetJoint(&m, 1), g_PartPool->UnitAt(2));
  EXPECT_EQ(ModelGetJoint(&m, 2), g_PartPool->UnitAt(4));
  ModelObject second;
  EXPECT_EQ(Bind(&second, ThreeJoints()), nullptr);  // two free parts left: nothing half built
  EXPECT_EQ(second.parts, nullptr);
  EXPECT_EQ(second.dataList, nullptr);
  // Slot 6 is the first one a partial chain would have held, so it shows that nothing stayed
  // taken.
  EXPECT_TRUE(UnitSlotIsFree(g_PartPool->UnitAt(6)));
}

// An exhausted pool met after the old binding was let go leaves no part of it behind: no parts,
// tables or bound flags of the old skeleton.
TEST_F(ModelDataTest, AnExhaustedPoolLeavesTheModelUnbound) {
  ModelOptions newer;
  // The first binding uses the newer layout so that it has mirror and in-between tables, which the
  // failed rebind must clear.
  newer.newer = true;
  newer.mirror = {-1, 2, 1};
  newer.inBetween = {1, 0, 2, 50};
  const std::vector<Joint> many(20, Joint{255, 0, 0, 0});
  enum class Pool { Data, Parts };
  for (const Pool exhausted : {Pool::Data, Pool::Parts}) {
    // Both rounds start from freshly sized pools, 8 parts and 2 data nodes.
    SizePools(8, 2);
    ModelObject m;
    ASSERT_NE(Bind(&m, ThreeJoints(), newer), nullptr);
    if (exhausted == Pool::Data) {
      // The node taken out by a script; the pool then filled by others.
      ASSERT_EQ(ModelRemoveDataNode(&m, m.dataList), 1);
      // Fills the slot just freed as well. Had m kept its node, letting go of the old binding
      // could have freed a slot for the new one.
      while (ModelDataCreate(g_DataPool, blocks_[0].data(), blocks_[0].size(), packs_[0].data(), packs_[0].size())) {
      }
      EXPECT_EQ(Bind(&m, ThreeJoints()), nullptr);
    } else {
      // Even with the three old parts given back, 8 slots cannot hold 20 joints.
      EXPECT_EQ(Bind(&m, many), nullptr);  // 20 joints in a pool of 8
    }
    const char* what = exhausted == Pool::Data ? "data pool" : "part pool";
    EXPECT_EQ(m.dataList, nullptr) << what;
    EXPECT_EQ(m.parts, nullptr) << what;
    EXPECT_EQ(m.partCount, 0) << what;
    EXPECT_EQ(m.mirrorTable, nullptr) << what;
    EXPECT_EQ(m.inBetween, nullptr) << what;
    EXPECT_EQ(m.inBetweenCount, 0u) << what;
    EXPECT_EQ(m.flags & (UNIT_DATA_BOUND | UNIT_SKELETON | UNIT_PARTS_IN_ARRAY), 0u) << what;
    // All eight slots must be free: the old skeleton's three parts are returned and no part of the
    // new one is kept.
    for (uint32_t i = 0; i < 8; ++i) EXPECT_TRUE(UnitSlotIsFree(g_PartPool->UnitAt(i))) << what << " part " << i;
  }
}

TEST_F(ModelDataTest, OneBlockOnTwoModelsAndOnePackAssignedOnce) {
  blocks_.push_back(worldtest::ModelBin(ThreeJoints()));
  packs_.push_back(worldtest::TexturePack());
  // These references hold only while nothing more is pushed to the two lists, which is why this
  // test calls ModelSetData directly instead of Bind.
  auto& b = blocks_.back();
  auto& t = packs_.back();
  ModelObject a, c;
  ASSERT_NE(ModelSetData(&a, b.data(), b.size(), t.data(), t.size()), nullptr);
  EXPECT_TRUE(DwrLoadLE32(t.data() + 12) & TEXPACK_ASSIGNED);
  // The first bind marks the pack in place, in the flags word at byte 12. The copy shows that a
  // second bind changes no byte of it.
  const std::vector<uint8_t> afterFirst = t;
  ASSERT_NE(ModelSetData(&c, b.data(), b.size(), t.data(), t.size()), nullptr);
  EXPECT_EQ(t, afterFirst);
  // The block is shared, but each model has its own parts, so the two can be posed apart.
  EXPECT_NE(a.parts, c.parts);
}

TEST_F(ModelDataTest, NodeSettings) {
  ModelObject m;
  ModelData* node = Bind(&m, ThreeJoints());
  ASSERT_NE(node, nullptr);
  // A swap table is taken with its length, and refused when its pairs run past it.
  const uint8_t table[8] = {2, 0, 0, 0, 247, 248, 3, 249};
  // The table is a 32-bit count of 2 followed by two byte pairs, 4 + 2 * 2 = 8 bytes. A length of
  // 7 cuts the last pair and 3 does not even cover the count.
  EXPECT_EQ(ModelDataSetMatOverride(node, table, 7), 0);
  EXPECT_EQ(ModelDataSetMatOverride(node, table, 3), 0);
  EXPECT_EQ(ModelDataSetMatOverride(node, nullptr, 8), 0);
  EXPECT_EQ(node->matOverride, nullptr);
  EXPECT_FALSE(node->drawFlags & MODEL_DRAW_OVERRIDE);
  ASSERT_EQ(ModelDataSetMatOverride(node, table, sizeof table), 1);
  EXPECT_EQ(node->matOverrideLength, 8u);
  EXPECT_TRUE(node->drawFlags & MODEL_DRAW_OVERRIDE);
  ModelDataSetAlpha(node, 0);  // off even though the override record stays
  EXPECT_FALSE(node->drawFlags & MODEL_DRAW_OVERRIDE);
  // The node keeps the caller's pointer and not a copy, so the table must outlive its use by the
  // node.
  EXPECT_EQ(node->matOverride, table);
  // A non-zero alpha turns the override on again without the table being set a second time.
  ModelDataSetAlpha(node, 40);
  EXPECT_TRUE(node->drawFlags & MODEL_DRAW_OVERRIDE);
  ModelDataSetColour(node, 1, 2, 3);
  EXPECT_EQ(node->records[16 + 5], 1);
  EXPECT_EQ(node->records[16 + 7], 3);
  ModelDataSetFlag8(&m, 0, 0);
  EXPECT_EQ(node->flags & MODEL_DATA_FLAG8, 0u);
}

TEST_F(ModelDataTest, NewerLayoutTables) {
  ModelObject m;
  ModelOptions o;
  o.newer = true;
  o.mirror = {-1, 2, 1};
  o.inBetween = {1, 0, 2, 50};
  ASSERT_NE(Bind(&m, ThreeJoints(), o), nullptr);
  ASSERT_NE(m.mirrorTable, nullptr);
  // Mirror entries are signed 16-bit numbers, since -1 is one of the values. Byte 2 is entry 1,
  // which names joint 2.
  EXPECT_EQ(static_cast<int16_t>(DwrLoadLE16(m.mirrorTable + 2)), 2);
  EXPECT_EQ(m.inBetweenCount, 1u);
  // An in-between entry is four 16-bit words, here 1, 0, 2 and 50, so the last one is at byte 6.
  EXPECT_EQ(DwrLoadLE16(m.inBetween + 6), 50);
  ModelObject older;
  // The options still hold both tables; only the layout changes, and an older block must yield
  // neither.
  o.newer = false;
  ASSERT_NE(Bind(&older, ThreeJoints(), o), nullptr);
  EXPECT_EQ(older.mirrorTable, nullptr);
  EXPECT_EQ(older.inBetween, nullptr);
}

TEST_F(ModelDataTest, PlayerModelAttachmentsAreNotLinked) {
  std::vector<Joint> joints(36, Joint{255, 0, 0, 0});
  ModelObject player;
  // Must be set before the bind, which decides the link flags by comparing the model with the
  // player. Joints from 34 on are marked, 33 is not.
  g_PlayerUnit = &player;
  ASSERT_NE(Bind(&player, joints), nullptr);
  g_PlayerUnit = nullptr;
  EXPECT_FALSE(ModelGetJoint(&player, 33)->partFlags & PART_NOT_LINKED);
  EXPECT_TRUE(ModelGetJoint(&player, 34)->partFlags & PART_NOT_LINKED);
  EXPECT_TRUE(ModelGetJoint(&player, 35)->partFlags & PART_NOT_LINKED);
}

TEST_F(ModelDataTest, BadBlocksAreRefusedAndTheModelKeepsItsData) {
  using Edit = std::function<void(std::vector<uint8_t>&)>;
  const auto put32 = [](std::vector<uint8_t>& b, uint32_t at, uint32_t v) { DwrStoreLE32(&b[at], v); };
  // Each case damages one field of a good block. Joint records start at 0x30, take 16 bytes and
  // hold the parent in byte 1, so writing 2 at 0x30 + 16 + 1 puts joint 1 under joint 2, its own
  // child. The in-between table starts with a 32-bit count, so its start + 4 + 2 is the second
  // word of the first entry; 3 is one past the last joint, 2.
  struct Case {
    const char* what;
    Edit edit;
    // Selects the newer layout, for the cases that damage a table which the older layout does not
    // read.
    bool newer;
  } cases[] = {
      {"short header", [](auto& b) { b.resize(0x20); }, false},
      {"joint table outside", [&](auto& b) { put32(b, 0x04, static_cast<uint32_t>(b.size()) - 8); }, false},
      {"parent after the joint", [](auto& b) { b[0x30 + 16 + 1] = 2; }, false},
      {"parent past the joints", [](auto& b) { b[0x30 + 1] = 9; }, false},
      {"records outside", [](auto& b) { DwrStoreLE16(&b[0x0A], 4000); }, false},
      {"extra block outside", [&](auto& b) { put32(b, 0x20, 0xFFFFFF00u); }, false},
      {"bounds outside", [&](auto& b) { put32(b, 0x28, static_cast<uint32_t>(b.size()) - 4); }, false},
      {"mirror word used as an address", [&](auto& b) { put32(b, 0x2C, 0x80000000u); }, true},
      {"mirror past the end", [&](auto& b) { put32(b, 0x2C, static_cast<uint32_t>(b.size()) - 6); }, true},
      {"in-between outside", [&](auto& b) { put32(b, 0x1C, static_cast<uint32_t>(b.size())); }, true},
      {"in-between count negative", [&](auto& b) { put32(b, DwrLoadLE32(&b[0x1C]), 0xFFFFFFFFu); }, true},
      {"in-between joint past the joints",
       [&](auto& b) { DwrStoreLE16(&b[DwrLoadLE32(&b[0x1C]) + 4 + 2], 3); }, true},
  };
  ModelObject m;
  ModelData* good = Bind(&m, ThreeJoints());
  ASSERT_NE(good, nullptr);
  // Kept to show that a refused block does not even rebuild the skeleton: checking comes before
  // the old binding is let go.
  ModelPart* parts = m.parts;
  for (const Case& c : cases) {
    ModelOptions o;
    o.newer = c.newer;
    o.inBetween = {1, 0, 2, 50};
    std::vector<uint8_t> block = worldtest::ModelBin(ThreeJoints(), o);
    c.edit(block);
    // The texture pack is a good one, so the refusal can only come from the damaged block.
    EXPECT_EQ(ModelSetData(&m, block.data(), static_cast<uint32_t>(block.size()), packs_[0].data(), packs_[0].size()),
              nullptr)
        << c.what;
    EXPECT_NE(std::string(RoomBlockLastError()).find("model data block"), std::string::npos) << c.what;
    EXPECT_EQ(m.dataList, good) << c.what;
    EXPECT_EQ(m.parts, parts) << c.what;
  }
  // Three bytes are too few to reach the pack's flags word at byte 12.
  std::vector<uint8_t> badPack = {1, 2, 3};
  EXPECT_EQ(ModelSetData(&m, blocks_[0].data(), blocks_[0].size(), badPack.data(), 3), nullptr);
  EXPECT_EQ(ModelSetData(&m, nullptr, 0, packs_[0].data(), packs_[0].size()), nullptr);
  EXPECT_EQ(m.dataList, good);

  // A pack lying inside its block (entries of a room block may overlap): its flags word is the block's
  // bounds offset, which the pack's mark moves outside; the block is checked as the mark leaves it.
  std::vector<uint8_t> shared = worldtest::ModelBin(ThreeJoints());
  // The pack starts at 0x1C, so its flags word at byte 12 falls on 0x28, where the block keeps its
  // bounds offset. A check made before the mark would pass an offset that the mark then changes.
  EXPECT_EQ(ModelSetData(&m, shared.data(), static_cast<uint32_t>(shared.size()), shared.data() + 0x1C,
                         static_cast<uint32_t>(shared.size()) - 0x1C),
            nullptr);
  EXPECT_NE(std::string(RoomBlockLastError()).find("bounds record"), std::string::npos);
  EXPECT_EQ(m.dataList, good);
}

}  // namespace

}  // namespace world_model_model_data_test
