// The body pieces: the model names by row and shape, the hands a pose and a held object give, the head
// rows (those without names make no head), the accessories and props the placement flags choose by
// group, and the checked reads of the package the pieces come from.
#include "prog/enemy/common/em_common_body.h"

#include <gtest/gtest.h>

#include <string>

#include "enemy/enemy_fixtures.h"
#include "prog/enemy/lib/em_pack.h"

namespace enemy_common_em_common_body_test {

namespace {

using enemy_test::Bytes;
using enemy_test::EnemyTest;

class EmCommonBodyTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    services.barObject = enemy_test::Plain(0x12);
  }
  static std::string File(const EmPiece& p) { return p.file; }
};

TEST(EmBodyNames, HandsHeadsBodiesAndTheirFiles) {
  EXPECT_STREQ(EmHandModelName(0, 4, false), "em10lh03");
  EXPECT_STREQ(EmHandModelName(1, 0, true), "em18rh00");
  EXPECT_STREQ(EmHandModelName(1, 2, true), "em10rh02");
  EXPECT_STREQ(EmHandModelName(2, 4, false), "em19lh04");
  EXPECT_STREQ(EmHandModelName(3, 1, true), "em1erh01");
  EXPECT_STREQ(EmHandModelName(4, 2, false), "em10rh02");  // row 4 gives the left hand the right names
  EXPECT_EQ(EmHandModelName(5, 0, true), nullptr);
  for (uint32_t row : {4u, 11u, 12u, 17u, 33u, 200u})
    for (uint32_t column = 0; column < 3; ++column) EXPECT_EQ(EmHeadModelName(row, column), nullptr) << row;
  EXPECT_STREQ(EmHeadModelName(9, 0), "em1a01");
  EXPECT_STREQ(EmHeadModelName(9, 2), "em1901b");
  EXPECT_STREQ(EmHeadModelName(20, 1), "em1001a");
  EXPECT_STREQ(EmHeadModelName(25, 0), "em1e01d");
  EXPECT_STREQ(EmHeadModelName(32, 2), "em2001a");
  struct Remap {
    uint8_t body, choice;
    uint32_t row;
  };
  for (const Remap& r : {Remap{13, 3, 25}, {14, 1, 23}, {15, 1, 27}, {16, 5, 30}, {18, 1, 32}, {35, 0, 13 + 9}, {8, 2, 8}})
    EXPECT_EQ(EmHeadRow(r.body, r.choice), r.row) << int(r.body);
  EXPECT_STREQ(EmBodyModelName(20), "em1000");
  EXPECT_STREQ(EmBodyModelName(21 + 22), "em4400");
  char file[40];
  ASSERT_TRUE(EmModelFile("em1e00b", file, sizeof file));
  EXPECT_STREQ(file, "XFile\\Em\\em1e\\em1e00b.pmd");
  EXPECT_FALSE(EmModelFile("em1e00b", file, 20));
  ASSERT_TRUE(EmObjModelFile("obm2400a", file, sizeof file));
  EXPECT_STREQ(file, "XFile\\Obj\\obm\\obm2400a.pmd");
}

TEST_F(EmCommonBodyTest, TheDefaultEnemysBodyHeadAndHands) {
  EmCommon* u = SetUpCommon(0x10, 0);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(File(u->head), "XFile\\Em\\em10\\em1001.pmd");
  ASSERT_NE(u->head.node, nullptr);
  EXPECT_TRUE(u->head.node->flags & MODEL_DATA_FLAG8);
  EXPECT_EQ(File(u->handRight), "XFile\\Em\\em10\\em10rh00.pmd");
  EXPECT_EQ(File(u->handLeft), "XFile\\Em\\em10\\em10lh00.pmd");
  // The variant-7 enemy wears the em19 hands and head.
  EmCommon* v7 = SetUpCommon(0x11, 7);
  EXPECT_EQ(File(v7->handRight), "XFile\\Em\\em19\\em19rh00.pmd");
  EXPECT_EQ(File(v7->head), "XFile\\Em\\em19\\em1901.pmd");
}

TEST_F(EmCommonBodyTest, HeadRowsWithoutNamesMakeNoHead) {
  EmCommon* u = SetUpCommon(0x10, 0);
  for (uint8_t body : {4, 11, 12, 17}) {
    u->head = EmPiece{};
    u->bodyIndex = body;
    EmSetHead(u, 0);
    EXPECT_EQ(u->head.node, nullptr) << int(body);
    EXPECT_STREQ(u->head.file, "") << int(body);
  }
  // Variants 2, 10, 13 and 22 have no head piece at all.
  EmCommon* v2 = SetUpCommon(0x1d, 2);
  EXPECT_EQ(v2->head.node, nullptr);
}

TEST_F(EmCommonBodyTest, TheTiltedHurtHeadThreeTimesInFourWithoutFlag4000) {
  EmCommon* u = SetUpCommon(0x11, 7);  // family style 1
  struct Case {
    uint32_t draw, flags;
    const char* file;
  };
  for (const Case& c : {Case{1, 0, "XFile\\Em\\em19\\em1901b.pmd"}, Case{4, 0, "XFile\\Em\\em19\\em1901a.pmd"},
                        Case{3, 0x4000, "XFile\\Em\\em19\\em1901a.pmd"}}) {
    u->placeFlags = c.flags;
    enemy_test::RandScript::Set({c.draw});
    EmSetHead(u, 1);
    EXPECT_EQ(File(u->head), c.file) << c.draw;
  }
}

TEST_F(EmCommonBodyTest, AHeldObjectPutsTheHoldingHandInShapeThreeOnce) {
  EmCommon* u = SetUpCommon(0x10, 0);
  EnemyBase* held = enemy_test::Plain(0x52);
  u->heldObject.Set(held);
  u->heldKind = 2;
  EmSetHandPose(u, EM_HAND_OPEN);
  EXPECT_EQ(File(u->handRight), "XFile\\Em\\em10\\em10rh03.pmd");
  EXPECT_EQ(File(u->handLeft), "XFile\\Em\\em10\\em10lh00.pmd");
  ModelData* right = u->handRight.node;
  EmSetHandPose(u, EM_HAND_OPEN);  // the pose stays 3: nothing is rebuilt
  EXPECT_EQ(u->handRight.node, right);
  // Mirrored, the left hand holds; held kind 6 gives the left its fifth shape.
  EmCommon* m = SetUpCommon(0x10, 0, 0, EM_PLACE_MIRRORED);
  m->heldObject.Set(held);
  m->heldKind = 6;
  EmSetHandPose(m, EM_HAND_OPEN);
  EXPECT_EQ(File(m->handRight), "XFile\\Em\\em10\\em10rh00.pmd");
  EXPECT_EQ(File(m->handLeft), "XFile\\Em\\em10\\em10lh03.pmd");
  // Pose 2 opens the left hand when mirrored, the right otherwise.
  EmCommon* open = SetUpCommon(0x10, 0, 0, EM_PLACE_MIRRORED);
  EmSetHandPose(open, EM_HAND_POSE_2);
  EXPECT_EQ(File(open->handLeft), "XFile\\Em\\em10\\em10lh02.pmd");
  EXPECT_EQ(File(open->handRight), "XFile\\Em\\em10\\em10rh00.pmd");
  // Variants without hands ignore poses.
  EmCommon* v10 = SetUpCommon(0x1b, 10);
  EmSetHandPose(v10, EM_HAND_POSE_1);
  EXPECT_EQ(v10->handRight.node, nullptr);
}

TEST_F(EmCommonBodyTest, TheEm19CoverHidesTheHeadForFlag0x200) {
  EmCommon* u = SetUpCommon(0x11, 7, 0, 0x200);
  EXPECT_EQ(File(u->accessory[1]), "XFile\\Em\\em19\\em1905.pmd");
  EXPECT_EQ(File(u->accessory[6]), "XFile\\Em\\em19\\em19ac03.pmd");
  ASSERT_NE(u->head.node, nullptr);
  EXPECT_FALSE(u->head.node->flags & MODEL_DATA_FLAG8);
  EXPECT_TRUE(u->placeFlags & 0x1000);
  EXPECT_FALSE(u->placeFlags & 0x80000);
  // Flag 0x2 gives the other cover and the second accessory of slot 5.
  EmCommon* v9 = SetUpCommon(0x11, 9, 0, 0x2);
  EXPECT_EQ(File(v9->accessory[1]), "XFile\\Em\\em1b\\em1b04.pmd");
  EXPECT_EQ(File(v9->accessory[5]), "XFile\\Em\\em19\\em19ac07.pmd");
}

TEST_F(EmCommonBodyTest, TheEm1eGroupAndTheBarPropsAndVariantTwo) {
  EmCommon* e = SetUpCommon(0x1d, 15, 0, 0x100 | 0x800000 | 0x40000);
  EXPECT_EQ(File(e->accessory[5]), "XFile\\Em\\em1e\\em1eac08.pmd");
  EXPECT_EQ(File(e->accessory[1]), "XFile\\Em\\em1e\\em1eac05.pmd");
  EXPECT_STREQ(e->carriedProp.file, "XFile\\Obj\\obm\\obm9600.pmd");
  EXPECT_EQ(e->carriedPropKind, 9);
  // The bar props: the first main prop wins; the worn prop is a node.
  EmCommon* b = SetUpCommon(0x10, 0, 0, 0x800000 | 0x400000 | 0x200000);
  EXPECT_STREQ(b->carriedProp.file, "XFile\\Obj\\obm\\obm2400.pmd");
  EXPECT_EQ(b->carriedPropKind, 1);
  EXPECT_STREQ(b->carriedProp2.file, "XFile\\Obj\\obm\\obm2600.pmd");
  EXPECT_EQ(File(b->accessory[2]), "XFile\\Obj\\obm\\obm4700.pmd");
  EmCommon* v2 = SetUpCommon(0x1d, 2, 0, 0x800000);
  EXPECT_STREQ(v2->carriedProp.file, "XFile\\Obj\\obm\\obm6400.pmd");
  EXPECT_EQ(v2->carriedPropKind, 10);
  // Variants 10 and 13 carry nothing.
  EmCommon* v13 = SetUpCommon(0x1c, 13, 0, 0x800000 | 0x100);
  EXPECT_FALSE(v13->carriedProp.object.Held());
  EXPECT_EQ(v13->accessory[5].node, nullptr);
}

TEST_F(EmCommonBodyTest, TheHandShapeCommandUsesTheEm10NamesAndOneHand) {
  EmCommon* u = SetUpCommon(0x11, 7);
  u->heldKind = 6;
  u->SetHandShape(3, 1);
  EXPECT_EQ(File(u->handRight), "XFile\\Em\\em10\\em10rh00.pmd");  // R4: "any other block"
  u->SetHandShape(3, 0);
  EXPECT_EQ(File(u->handLeft), "XFile\\Em\\em10\\em10lh03.pmd");
  u->heldKind = 0;
  u->SetHandShape(2, 1);
  EXPECT_EQ(File(u->handRight), "XFile\\Em\\em10\\em10rh02.pmd");
  EXPECT_EQ(u->handPose, 0) << "the command keeps the last pose";
}

TEST_F(EmCommonBodyTest, PackEntriesComeOnlyThroughTheCheckedAccessor) {
  // A package whose cover-2 block is missing, and an entry whose offset points past the package.
  auto builder = enemy_test::CommonPack();
  builder.Slot(4 + EM_RES_COVER_2, {});
  Bytes pack = builder.Build();
  const uint32_t far = EmPackSlotOffset(4 + EM_RES_LEAD);
  scenario_test::PutLE32(pack, far, static_cast<uint32_t>(pack.size()) + 64);
  EmCommon* u = NewCommon(0x11, 7, &pack);
  u->placeFlags = 0x1000;
  testing::internal::CaptureStderr();
  u->Move();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(u->accessory[1].node, nullptr);
  EXPECT_NE(err.find("em11.das"), std::string::npos) << err;
  EXPECT_NE(err.find("entry 0x"), std::string::npos) << err;
  // Offsets that are not 4 + 4n, or past the count, name no entry; an offset outside the package
  // neither.
  EXPECT_FALSE(EmPackEntry(u, 0x97e));
  EXPECT_FALSE(EmPackEntry(u, 2));
  EXPECT_FALSE(EmPackEntry(u, EmPackSlotOffset(5000)));
  EXPECT_FALSE(EmPackEntry(u, far));
  EXPECT_FALSE(u->resources[EM_RES_LEAD]);
  EXPECT_TRUE(EmPackEntry(u, 0x97c));
}

}  // namespace

}  // namespace enemy_common_em_common_body_test
