// Types 0x23 and 0x24. The flyer: one hit point on the first perch, any hit (0-damage kinds too)
// shoots it down, a fall with no floor stops at the miss height, the cruise heights. The small
// creature: the kinds it ignores, the kill of any other, the ambush that cannot be hit, and the pickup
// it leaves by the nibble drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "em/em_fixtures.h"
#include "prog/em/em23.h"
#include "prog/em/em24.h"

namespace em_em23_24_test {

namespace {

using enemy_test::RandScript;
using em_test::EmTypeTest;

class Em23Test : public EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    PutType(0x23, em_test::TypePack(em_test::Em23Layout()).Build());
    RandScript::Set({});
  }
  static void Hit(EnemyBase* u, uint8_t kind) {
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &u->position, 0, &u->hitShape);
  }
};

TEST_F(Em23Test, TheFirstPerchHasOneHitPointAndAnyHitShootsItDown) {
  Em23* perched = Spawn<Em23>(0x23, {0, 3000, 0, 1}, 1, 0, 500);
  Em23* other = Spawn<Em23>(0x23, {5000, 3000, 0, 1}, 0, 0, 500);
  ASSERT_TRUE(perched && other);
  EXPECT_EQ(perched->routine[1], EM23_PERCH_TAKE_OFF);
  EXPECT_EQ(perched->hp, 1);
  EXPECT_EQ(other->routine[1], EM23_PERCHED);
  EXPECT_EQ(other->hp, 500);
  // Kinds 14, 25, 31 and 32 deal nothing, and shoot it down all the same.
  for (uint8_t kind : {14, 25, 31, 32, 2}) {
    EXPECT_EQ(Em23HitDamage(kind, false, 0) == 0, kind != 2) << int(kind);
    EmSetMoveState(other, EM23_PERCHED);
    EmHitSetTimer(&other->hitRecord, 0, 0);
    Hit(other, kind);
    Frame();
    EXPECT_EQ(other->routine[0], EM_ROUTINE_DAMAGE) << int(kind);
  }
  EXPECT_EQ(Em23HitDamage(7, true, 0), EM_DAMAGE_KILL);
  EXPECT_EQ(Em23HitDamage(7, false, 150), 1050);
}

TEST_F(Em23Test, AFlyerShotDownOverNothingStopsAtTheMissHeight) {
  Em23* u = Spawn<Em23>(0x23, {0, 3000, 0, 1}, 0, 0, 100);
  ASSERT_NE(u, nullptr);
  Hit(u, 13);  // 9999: dead in the air
  int frames = 0;
  while (u->routine[0] != EM_ROUTINE_DYING && ++frames < 3000) Frame();
  EXPECT_LT(frames, 3000);
  EXPECT_FLOAT_EQ(u->position.y, static_cast<float>(EM_TYPE_NO_FLOOR));
}

TEST(Em23Cruise, TheCruiseHeightBySetNumberAndRoom) {
  for (uint8_t set = 0; set < 12; ++set) {
    EXPECT_FLOAT_EQ(Em23CruiseHeight(set, 0x105), 8000.0f + 1000.0f * (set % 5));
    EXPECT_FLOAT_EQ(Em23CruiseHeight(set, EM23_HIGH_ROOM), 20000.0f + 2000.0f * (set % 5));
  }
}

class Em24Test : public EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    PutType(0x24, em_test::TypePack(em_test::Em24Layout()).Build());
    RandScript::Set({});
  }
};

TEST_F(Em24Test, IgnoredKindsDoNothingAndAnyOtherKills) {
  const std::vector<int> ignored = {14, 20, 22, 23, 25, 31, 32, 42};
  for (int kind = 0; kind <= 48; ++kind) {
    const bool ignores = std::find(ignored.begin(), ignored.end(), kind) != ignored.end();
    EXPECT_EQ(Em24IgnoresKind(static_cast<uint8_t>(kind)), ignores) << kind;
  }
  for (uint8_t kind : {22, 2}) {
    Em24* u = Spawn<Em24>(0x24, {0, 0, 0, 1}, 1, 0, 10);
    ASSERT_NE(u, nullptr);
    Frame();
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &u->position, 0, &u->hitShape);
    Frame();
    EXPECT_EQ(u->routine[0], kind == 2 ? EM_ROUTINE_DYING : EM_ROUTINE_NORMAL) << int(kind);
    EXPECT_EQ(u->hp, kind == 2 ? 0 : 10);
    g_EnemyPool.ReleaseNow(u);
  }
}

TEST_F(Em24Test, AnAmbushWithoutItsFlagKeepsItsNoHitTimer) {
  Em24* u = Spawn<Em24>(0x24, {0, 0, 0, 1}, 0, 0, 10);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->routine[1], EM24_AMBUSH);
  for (int i = 0; i < 60; ++i) {
    Frame();
    ASSERT_GT(u->hitRecord.timer, 0) << "frame " << i;
  }
  EXPECT_EQ(u->routine[2], 1) << "it never leaps";
  u->placeFlags |= EM24_PLACE_LEAP;
  Frames(50);
  EXPECT_EQ(u->routine[2], 2) << "with the flag it leaps after 45 frames";
}

// Every nibble: items 8, 9 and 10 twelve, three and one times in sixteen, each a held object of kind
// 290 + item bound to its item area.
TEST_F(Em24Test, ThePickupOfEveryNibbleIsAHeldObjectBoundToItsArea) {
  int counts[11] = {};
  for (uint32_t n = 0; n < 16; ++n) ++counts[Em24PickupItem(n)];
  EXPECT_EQ(counts[8], 12);
  EXPECT_EQ(counts[9], 3);
  EXPECT_EQ(counts[10], 1);
  struct Held : enemy_test::RecordingServices {
    ModelObject* EmHeldObjectCreate(const EmBlock&, const EmBlock& texture, const Vec4*, const Vec4*, int mode,
                                    int kind) override {
      kinds.push_back(kind);
      modes.push_back(mode);
      textures.push_back(texture.data);
      return object;
    }
    void EmHeldObjectSetArea(ModelObject*, int area) override { areas.push_back(area); }
    ModelObject* object = nullptr;
    std::vector<int> kinds, modes, areas;
    std::vector<const uint8_t*> textures;
  } form;
  form.object = enemy_test::Plain(0x52);
  EmPortsBindAll(&form);
  for (uint32_t nibble : {0u, 12u, 15u}) {
    Em24* u = Spawn<Em24>(0x24, {0, 0, 0, 1}, 1, 0, 10);
    ASSERT_NE(u, nullptr);
    RandScript::Set({nibble});
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, 2, &u->position, 0, &u->hitShape);
    Frames(30);
    RandScript::Set({});
    g_EnemyPool.ReleaseNow(u);
  }
  EXPECT_EQ(form.kinds, (std::vector<int>{298, 299, 300}));
  EXPECT_EQ(form.modes, (std::vector<int>{1, 1, 1}));
  ASSERT_EQ(form.areas.size(), 3u);
  for (int a : form.areas) EXPECT_GE(a, 0);
  EXPECT_NE(form.textures[0], form.textures[1]) << "each item's own textures";

  // Without the pickup's model: one line naming its slot, and no object.
  RunInTask(ReadModuleFreeAll);
  em_test::TypePackLayout bare = em_test::Em24Layout();
  bare.extraModels.clear();
  PutType(0x24, em_test::TypePack(bare).Build());
  form.kinds.clear(), form.areas.clear();
  Em24* u = Spawn<Em24>(0x24, {0, 0, 0, 1}, 1, 0, 10);
  ASSERT_NE(u, nullptr);
  testing::internal::CaptureStderr();
  EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, 2, &u->position, 0, &u->hitShape);
  Frames(30);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(form.kinds.empty());
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("em\\em24.das: slot 24"), std::string::npos) << err;
  EmPortsBindAll(&services);
}

}  // namespace

}  // namespace em_em23_24_test
