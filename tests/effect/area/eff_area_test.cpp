// Area effects: walking between areas switches their effects in one frame, forced groups, enabling
// and disabling effect-area groups, the weather and the shelter flags, the room-wide effects of the
// room load, and an "EAR" block that claims more than it holds or names groups past 31.
#include "prog/effect/area/eff_area.h"

#include <gtest/gtest.h>

#include <string>

#include "effect/particle/class_fixtures.h"
#include "prog/effect/data/eff_system.h"
#include "prog/runtime/draw/room_block.h"

namespace effect_area_eff_area_test {

namespace {

using efftest::Area;
using efftest::Billboard;
using efftest::Definition;

class AreaEffects : public efftest::ParticleClasses {
 protected:
  void SetUp() override {
    ParticleClasses::SetUp();
    EffSetPrewarmFrames(0);
    for (uint32_t f : {STAT_FLAG_EFF_WEATHER, STAT_FLAG_EFF_ROOM_SHELTERED, STAT_FLAG_EFF_AREA_BY_CAMERA}) StatFlagClear(f);
  }
  // Bank 1's area-list rows: (effect-area group, area group id) with one lasting billboard each.
  void Rows(const std::vector<std::pair<uint8_t, uint16_t>>& rows) {
    efftest::Block k;
    for (const auto& [key, id] : rows) {
      Definition d{key, 0, EFF_JOINT_WORLD, {}, {}, {Billboard(1)}};
      d.areaGroup = id;
      k.areas.push_back(d);
    }
    ASSERT_EQ(Register(k, EFF_BANK_ROOM), 1);
  }
  void PlayerAt(float x, float z) {
    const Vec4 p{x, 0, z, 1};
    PlPositionSet(&p);
  }
  // Live instances and particles of an effect group.
  static int InGroup(uint8_t group) {
    int n = 0;
    for (uint32_t i = 0; i < EffTableCount(); ++i) {
      const EffInstance* r = EffTableAt(i);
      n += (r->state & (EFF_INST_IN_USE | EFF_INST_DYING)) == EFF_INST_IN_USE && r->head.group == group;
    }
    for (const EffParticle* p : Live()) n += p->group == group;
    return n;
  }
  void Step() {
    EffAreaUpdate();
    Frame();
  }
};

TEST_F(AreaEffects, WalkingFromAreaGroupThreeIntoFiveSwitchesTheirEffectsInOneFrame) {
  Rows({{0, 3}, {0, 5}});
  Areas({Area{3, 0, -1000, -1000, 0, 1000}, Area{5, 0, 0, -1000, 1000, 1000}});
  PlayerAt(-500, 0);
  Step();
  EXPECT_EQ(InGroup(15), 1);  // the particle of group 3's row, in group 3 + 12
  EXPECT_EQ(InGroup(17), 0);
  PlayerAt(500, 0);
  EffAreaUpdate();
  EXPECT_EQ(InGroup(15), 0);  // killed, instances and particles alike
  EXPECT_EQ(InGroup(17), 1);  // its sequence, spawned in the same frame
  EXPECT_EQ(EffAreaGroupIsOn(3), 0);
  EXPECT_EQ(EffAreaGroupIsOn(5), 1);
}

TEST_F(AreaEffects, AForcedAreaGroupStaysOnWhereverThePlayerIs) {
  Rows({{0, 7}});
  Areas({Area{3, 0, -1000, -1000, 0, 1000}});
  EffAreaForceGroups(1u << 7);
  for (float x : {-500.0f, 500.0f, 9000.0f}) {
    PlayerAt(x, 0);
    Step();
    EXPECT_EQ(EffAreaGroupIsOn(7), 1);
  }
  EXPECT_EQ(InGroup(19), 1);  // spawned once
  EffAreaForceGroups(0);
  Step();
  EXPECT_EQ(InGroup(19), 0);
}

TEST_F(AreaEffects, ADisabledGroupLeavesItsEffectsUntilTheirAreaSwitchesOffAndReturnsForTheAreasHoldingThePlayer) {
  Rows({{2, 3}, {2, 5}});
  Areas({Area{3, 0, -1000, -1000, 0, 1000}, Area{5, 0, 0, -1000, 1000, 1000}});
  PlayerAt(-500, 0);
  Step();
  ASSERT_EQ(InGroup(15), 1);
  EffAreaGroupSet(2, 0);
  Step();
  EXPECT_EQ(InGroup(15), 1);  // disabling kills nothing
  PlayerAt(500, 0);
  Step();
  EXPECT_EQ(InGroup(15), 0);  // its area switched off
  EXPECT_EQ(InGroup(17), 0);  // area 5 came on, but its row's group is disabled
  EffAreaGroupSet(2, 1);
  Frame();
  EXPECT_EQ(InGroup(17), 1);  // for the area that holds the player only
  EXPECT_EQ(InGroup(15), 0);
}

TEST_F(AreaEffects, TheWeatherReachesOnlyPositionsOutsideShelter) {
  Areas({Area{1, EFF_AREA_SHELTERED, -100, -100, 100, 100}, Area{2, 0, 200, -100, 400, 100}});
  const Vec4 inside{0, 0, 0, 1}, open{300, 0, 0, 1};
  EXPECT_EQ(EffWeatherExposed(&open), 0);  // no weather in the room
  StatFlagSet(STAT_FLAG_EFF_WEATHER);
  EXPECT_EQ(EffWeatherExposed(&open), 1);
  EXPECT_EQ(EffWeatherExposed(&inside), 0);
  // The shelter flag: the room's own, or a sheltered area round the reference point.
  PlayerAt(300, 0);
  EffAreaUpdate();
  EXPECT_FALSE(StatFlagTest(STAT_FLAG_EFF_SHELTERED));
  PlayerAt(0, 0);
  EffAreaUpdate();
  EXPECT_TRUE(StatFlagTest(STAT_FLAG_EFF_SHELTERED));
  PlayerAt(300, 0);
  StatFlagSet(STAT_FLAG_EFF_ROOM_SHELTERED);
  EffAreaUpdate();
  EXPECT_TRUE(StatFlagTest(STAT_FLAG_EFF_SHELTERED));
  StatFlagClear(STAT_FLAG_EFF_ROOM_SHELTERED);
  StatFlagClear(STAT_FLAG_EFF_WEATHER);
}

TEST_F(AreaEffects, TheRoomWideEffectsStartInGroupOneAfterTwoHundredPreRunFrames) {
  Rows({{0, EFF_AREA_ROOM_WIDE}, {0, 4}, {40, EFF_AREA_ROOM_WIDE}});
  // As the room load calls it: bank 1, the whole room, group 1, effect-area groups 0 to 47, pre-run.
  EXPECT_EQ(EffAreaSpawnGroup(EFF_BANK_ROOM, EFF_AREA_ROOM_WIDE, 1, 0, 47, 1), 1);  // not 40: past 31
  ASSERT_EQ(Live().size(), 1u);
  EXPECT_EQ(Live()[0]->group, 1);
  EXPECT_EQ(Live()[0]->effId, EFF_AREA_EFFECT_ID);
  EXPECT_EQ(Live()[0]->age, EFF_AREA_PRERUN);
  EXPECT_EQ(EffPrewarmFramesGet(), 0);
}

TEST_F(AreaEffects, AnAreaListIsReadOnlyAsFarAsItsBlockHoldsAndGroupsPast31NameNothing) {
  const std::vector<uint8_t> ear = efftest::AreaList({Area{40, 0, -1000, -1000, 1000, 1000}}, 1000);
  ASSERT_EQ(EffAreaListSet(ear.data(), static_cast<uint32_t>(ear.size())), 1);
  EXPECT_EQ(EffAreaCount(), 1u);
  EXPECT_NE(std::string(RoomBlockLastError()).find("EAR"), std::string::npos);
  EXPECT_NE(std::string(RoomBlockLastError()).find("1000 areas"), std::string::npos);
  Rows({{0, 8}, {0, 40}});
  PlayerAt(0, 0);
  Step();
  for (uint32_t g = 0; g < EFF_AREA_GROUPS; ++g) EXPECT_EQ(EffAreaGroupIsOn(g), 0) << g;  // 40 is not 8
  EXPECT_EQ(Live().size(), 0u);
  const uint8_t shortBlock[2] = {1, 0};
  g_EffWork->areaList = nullptr;
  EXPECT_EQ(EffAreaListSet(shortBlock, 2), 0);
}

}  // namespace

}  // namespace effect_area_eff_area_test
