// Carrying the partner away, on trigger areas and an "EMI" block built here: the goal away from the
// player; the switch to the exit of a near entry marker; within 800 of the goal the stop, 30 frames
// later the partner's hit points 0, the black screen, the room's effects ended and the lost game's
// flag; freed within those 30 frames, the enemy chooses again.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "enemy/common/move/attack_fixtures.h"
#include "prog/effect/area/eff_water.h"
#include "prog/effect/data/eff_element.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/victims.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/world/camera/cam_controller.h"
#include "scenario/scene_builders.h"

namespace enemy_common_move_carry_test {

namespace {

using attack_test::AttackTest;
using attack_test::ScriptedPlayer;
using family_test::Marker;

class CarryTest : public AttackTest {
 protected:
  void SetUp() override {
    AttackTest::SetUp();
    player_ = Standing({0, 0, 6000, 1}, kMathPi);
    her_ = enemy_test::Plain(3, {0, 0, 580, 1}, 600);
    g_PartnerUnit = her_;
    g_SystemWork->game.partnerHp = 600;
    // Two door areas: one toward the player, one away from him.
    scene_test::AreaDef toward;
    toward.kind = AREA_KIND_DOOR, toward.id = 1, toward.z = 3000;
    scene_test::AreaDef away = toward;
    away.id = 2, away.z = -2500;
    Areas({toward, away});
  }
  void TearDown() override {
    for (uint32_t f : {47u, 57u, 66u}) StatFlagClear(f);
    g_PartnerUnit = nullptr;
    CamSetOverride(nullptr);
    AttackTest::TearDown();
  }
  EmCommon* Carrier() {
    EmCommon* u = WithEntries({{0xa7c, 20}, {0xa80, 30, {}, true}, {0x25c, 20}});
    EmSetMove(u, 58);
    return u;
  }
  // Frames until the enemy's step (at most n).
  void Until(EmCommon* u, uint8_t step, int n) {
    for (int i = 0; i < n && u->routine[1] == 58 && u->routine[2] != step; ++i) Step(player_, her_);
  }
  ScriptedPlayer* player_ = nullptr;
  EnemyBase* her_ = nullptr;
};

TEST_F(CarryTest, ItCarriesHerAwayFromThePlayerAndLosesTheGameAtTheGoal) {
  EmCommon* u = Carrier();
  Step(player_, her_);
  EXPECT_EQ(her_->ownRoutine, &PartnerRoutineCarried) << "lifted";
  EXPECT_FLOAT_EQ(u->goalPoint.z, -2500.0f) << "the goal away from him";
  Until(u, 15, 300);
  ASSERT_EQ(u->routine[2], 15) << "stopped within 800 of the goal";
  EXPECT_LT(EmFlatDist2(u->position, u->goalPoint), 800.0f * 800.0f);
  for (int i = 0; i < 29; ++i) Step(player_, her_);
  EXPECT_EQ(u->routine[2], 15);
  EXPECT_EQ(g_SystemWork->game.partnerHp, 600) << "not yet";
  Step(player_, her_);
  EXPECT_EQ(g_SystemWork->game.partnerHp, 0) << "30 frames later";
  EXPECT_EQ(her_->hp, 0);
  Step(player_, her_);
  EXPECT_EQ(u->routine[2], 17);
  ASSERT_EQ(attack.fills.size(), 1u);
  EXPECT_EQ(attack.fills[0], (std::vector<int>{0, 0, 0, 0})) << "the black screen";
  EXPECT_EQ(attack.effectResets, 1);
  EXPECT_TRUE(StatFlagTest(57));
  for (int i = 0; i < 60; ++i) Step(player_, her_);
  EXPECT_EQ(her_->routine[2], 17) << "she keeps its step";
  EXPECT_LT(u->drawAlpha, 1.0f) << "it fades after 50 frames";
}

TEST_F(CarryTest, FreedWithinThirtyFramesOfTheGoalTheEnemyChoosesAgain) {
  EmCommon* u = Carrier();
  Until(u, 15, 300);
  ASSERT_EQ(u->routine[2], 15);
  for (int i = 0; i < 10; ++i) Step(player_, her_);
  StatFlagClear(47);  // she got free (her own routine gives up the flag)
  g_EnemyPool.MoveAll();
  EXPECT_NE(u->routine[1], 58);
  EXPECT_EQ(g_SystemWork->game.partnerHp, 600);
  EXPECT_TRUE(attack.fills.empty());
}

// Near an entry marker (kind 5, sub-kind 1, within 4000 and 1000 in height) the goal is the exit of
// its group.
TEST_F(CarryTest, NearAnEntryMarkerTheGoalSwitchesToItsExit) {
  enemy_test::Bytes block = family_test::EmiBlock({
      Marker{{3000, 0, 1000, 1}, 0, EMI_KIND_ESCAPE, EMI_ESCAPE_ENTRY, 7, 1},
      Marker{{9000, 0, 9000, 1}, 0, EMI_KIND_ESCAPE, EMI_ESCAPE_EXIT, 2, 1},
      Marker{{-9000, 0, 500, 1}, 0, EMI_KIND_ESCAPE, EMI_ESCAPE_EXIT, 7, 1},
  });
  Markers(block);
  EmCommon* u = Carrier();
  Step(player_, her_);
  EXPECT_FLOAT_EQ(u->goalPoint.x, -9000.0f);
  EXPECT_FLOAT_EQ(u->goalPoint.z, 500.0f);
}

// Every jump of the carry into water splashes once: the splash with its own sound (6, 22), or in room
// 0x311 that room's splash (effect 1/3 and sound 6, 10); a second jump splashes again.
TEST_F(CarryTest, EveryJumpIntoWaterSplashesOnce) {
  // The sea 200 up: the enemy's root stands in it and its head above it.
  std::vector<uint8_t> element(256, 0);
  const float height = 200.0f, width = 1.0f;
  std::memcpy(element.data() + EL_POS + 4, &height, 4);
  std::memcpy(element.data() + EL_WIDTH, &width, 4);
  EffInstance sea{};
  sea.state = EFF_INST_IN_USE, sea.type = EFF_TYPE_WATER3;
  ASSERT_EQ(EffWaterInstanceStart(&sea, element.data()), 1);
  StatFlagSet(STAT_FLAG_EFF_WATER);
  Floor(0, -20000, 20000);
  struct Case {
    uint16_t room;
    int category, number, bank, effect;
  } cases[] = {{0x100, 6, 22, 1, 51}, {0x311, 6, 10, 1, 3}};
  const uint16_t room = g_SystemWork->game.currentRoom;
  for (const Case& c : cases) {
    g_SystemWork->game.currentRoom = c.room;
    EmCommon* u = Carrier();
    Until(u, 3, 60);
    ASSERT_EQ(u->routine[2], 3) << "walking off with her";
    for (int jump = 0; jump < 2; ++jump) {
      family_test::SoundLog::Calls().clear();
      enemy_test::EffectLog::Calls().clear();
      u->routine[2] = 6;
      Until(u, 3, 200);
      ASSERT_EQ(u->routine[2], 3) << "landed and walking again";
      int splashes = 0;
      for (const auto& [bank, number] : enemy_test::EffectLog::Pairs()) splashes += bank == c.bank && number == c.effect;
      EXPECT_EQ(family_test::SoundLog::Count(c.category, c.number), 1) << c.room << " jump " << jump;
      EXPECT_EQ(family_test::SoundLog::Count(6, 22) + family_test::SoundLog::Count(6, 10), 1) << c.room;
      EXPECT_EQ(splashes, 1) << c.room << " jump " << jump;
    }
    g_EnemyPool.ReleaseNow(u);
  }
  g_SystemWork->game.currentRoom = room;
  StatFlagClear(STAT_FLAG_EFF_WATER);
  EffWaterReset();
}

}  // namespace

}  // namespace enemy_common_move_carry_test
