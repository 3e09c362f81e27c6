// What the enemy framework asks of subsystems now built, through its services: the shot's place the
// weapons record, the item areas' taken flags and fixed drops, the damage-cut item, the room's effect
// reset, the scenario's random drop, and a room script's alert query and script motion.
#include <gtest/gtest.h>

#include "enemy/family/family_fixtures.h"
#include "enemy/ports_bind.h"
#include "prog/effect/data/eff_element.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/melee/em_melee.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/family/script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area_items.h"
#include "world/world_fixtures.h"

namespace enemy_services_services_test {

namespace {

using enemy_test::RandScript;
using family_test::FamilyTest;

constexpr uint32_t kStatus2Shot = 0x20000000u;

class ServicesTest : public FamilyTest {
 protected:
  void TearDown() override {
    g_SystemWork->game.status2 &= ~kStatus2Shot;
    for (float& w : g_SystemWork->lastShotPoint) w = 0.0f;
    FamilyTest::TearDown();
  }
  EmPortsBind own_;  // the services' own bodies, without a test's answers
};

// A shot fired while the enemy sees the player (though not as its sight would alert it: he stands 8000
// behind it) alerts it when the weapons recorded the shot within 25000 of it; no shot recorded, none.
TEST_F(ServicesTest, AShotAlertsOnlyNearWhereTheWeaponsRecordedIt) {
  StandingPlayer({0, 0, -8000, 1}, 0.0f);
  struct Case {
    const char* name;
    Vec4 shot;
    bool recorded, alerted;
  } cases[] = {{"near", {0, 0, 20000, 1}, true, true}, {"far", {0, 0, 30000, 1}, true, false}, {"none", {}, false, false}};
  for (const Case& c : cases) {
    EmCommon* u = Member({0, 0, 0, 1});
    u->aiFlags |= EM_AI_SEES_PLAYER;
    u->playerDist2 = 8000.0f * 8000.0f;
    u->yawToPursuit[1] = kMathPi;
    u->routeDist[EM_ROUTE_PLAYER] = 8000.0f;
    g_SystemWork->game.status2 |= kStatus2Shot;
    const float w = c.recorded ? 1.0f : 0.0f;
    const float shot[4] = {c.shot.x, c.shot.y, c.shot.z, w};
    for (int i = 0; i < 4; ++i) g_SystemWork->lastShotPoint[i] = shot[i];
    EXPECT_EQ(EmCheckNotice(u, 0), c.alerted ? 1 : 0) << c.name;
    g_EnemyPool.ReleaseNow(u);
  }
}

// The drop's taken flags are the item areas': setting marks the taken and the second flag, the test
// reads the taken one; the fixed drops 4099 to 4101 are the areas' pseudo ids by the player kind.
TEST_F(ServicesTest, TheDropsTakenFlagsAndFixedItemsAreTheItemAreas) {
  EXPECT_FALSE(own_.ItemTakenTest(5, 0));
  own_.ItemTakenSet(5, 0);
  EXPECT_TRUE(own_.ItemTakenTest(5, 0));
  EXPECT_EQ(AreaItemTestTaken(5, 0), 1);
  EXPECT_EQ(AreaItemTestFlag2(5, 0), 1);
  EXPECT_FALSE(own_.ItemTakenTest(6, 0));
  struct Case {
    int id;
    uint8_t kind;
    bool given;
    int item, count;
  } cases[] = {{4099, 2, true, 32, 100}, {4099, 3, true, 1, 1}, {4100, 4, true, 114, 10},
               {4101, 2, true, 4, 20},   {4098, 2, false, 0, 0}, {4102, 2, false, 0, 0}};
  const uint8_t kind = g_SystemWork->game.playerKind;
  for (const Case& c : cases) {
    g_SystemWork->game.playerKind = c.kind;
    int item = 0, count = 0;
    EXPECT_EQ(own_.ItemDropFixed(c.id, c.kind, &item, &count), c.given) << c.id << " kind " << int(c.kind);
    if (c.given) {
      EXPECT_EQ(item, c.item) << c.id;
      EXPECT_EQ(count, c.count) << c.id;
    }
  }
  g_SystemWork->game.playerKind = kind;
}

// The damage-cut item counts for player kind 0 holding item 254 while system flag 26 is clear.
TEST_F(ServicesTest, TheDamageCutItemOnlyForKindZeroHoldingItWithoutFlag26) {
  struct Case {
    uint8_t kind;
    int held;
    bool flag26, cut;
  } cases[] = {{0, 1, false, true}, {0, 0, false, false}, {1, 1, false, false}, {0, 1, true, false}};
  const uint8_t kind = g_SystemWork->game.playerKind;
  for (const Case& c : cases) {
    g_SystemWork->game.playerKind = c.kind;
    family.counts[254] = c.held;
    c.flag26 ? SysFlagSet(EM_SYS_FLAG_FULL_BLOW) : SysFlagClear(EM_SYS_FLAG_FULL_BLOW);
    EXPECT_EQ(family.EmPortsBind::PlHasDamageCutItem(), c.cut) << int(c.kind) << " " << c.held << " " << c.flag26;
  }
  SysFlagClear(EM_SYS_FLAG_FULL_BLOW);
  g_SystemWork->game.playerKind = kind;
}

// The room's effect reset is the effects' own: it clears status flag 58 with every effect.
TEST_F(ServicesTest, TheRoomsEffectResetIsTheEffects) {
  StatFlagSet(STAT_FLAG_EFF_WATER3);
  own_.EffKillAllRoom();
  EXPECT_FALSE(StatFlagTest(STAT_FLAG_EFF_WATER3));
}

// The item areas' random pseudo id 0x1002 draws from the family's chooser (never suppressed, money the
// fallback).
TEST_F(ServicesTest, TheScenariosRandomDropIsTheFamilysChooser) {
  int item = -1, count = -1, expectedItem = -2, expectedCount = -2;
  RandScript::Set({50, 8, 3, 1, 2, 5});
  ASSERT_EQ(EmChooseDrop(0x10, &expectedItem, &expectedCount, EM_CHOOSE_ALWAYS), 1);
  RandScript::Set({50, 8, 3, 1, 2, 5});
  ASSERT_EQ(AreaItemResolveId(0x1002, &item, &count, nullptr, nullptr), 1);
  EXPECT_EQ(item, expectedItem);
  EXPECT_EQ(count, expectedCount);
}

// A room script's alert query: 1 for a hunting member of the family, 0 for a calm one or another unit.
TEST_F(ServicesTest, ARoomScriptAsksWhetherAMemberHunts) {
  EmCommon* u = Member({0, 0, 0, 1});
  EXPECT_EQ(EmCommonIsAlert(u), 0);
  EmFlagSet(u, EM_STATE_AWAKE);
  u->aiFlags |= EM_AI_HUNTING;
  EXPECT_EQ(EmCommonIsAlert(u), 1);
  EnemyBase* other = enemy_test::Plain(0x51);
  EXPECT_EQ(EmCommonIsAlert(other), 0);
  EXPECT_EQ(EmCommonIsAlert(nullptr), 0);
}

// A room script's motion block becomes a member's first special motion, bound; a block that is no motion
// and a unit of another class take nothing.
TEST_F(ServicesTest, ARoomScriptGivesAMemberItsMotionFromARoomBlock) {
  EmCommon* u = Member({0, 0, 0, 1});
  const std::vector<uint8_t> motion = worldtest::Motion(30, {});
  const std::vector<uint8_t> junk = {1, 2, 3, 4};
  EmCommonSetScriptMotion(u, junk.data(), static_cast<uint32_t>(junk.size()), 0, 0, 0);
  EXPECT_EQ(u->specialMotion[0], nullptr);
  EmCommonSetScriptMotion(u, motion.data(), static_cast<uint32_t>(motion.size()), 0, 0, 0);
  ASSERT_NE(u->specialMotion[0], nullptr);
  EXPECT_EQ(u->specialMotion[0]->base, motion.data());
  EXPECT_EQ(u->specialMotion[0]->length, motion.size());
  EnemyBase* other = enemy_test::Plain(0x51);
  EmCommonSetScriptMotion(other, motion.data(), static_cast<uint32_t>(motion.size()), 0, 0, 0);  // ignored
  EmCommonSetScriptMotion(nullptr, motion.data(), static_cast<uint32_t>(motion.size()), 0, 0, 0);
}

// The siege's operations: a member is ready once its quiet end has run and its revival brings it back
// at its placement point with its hit points; its placement byte and the copy its reset restores; a
// device it is sent to use. A unit of another class is left alone.
TEST_F(ServicesTest, ASiegeRevivesASpentMemberAndSendsItToADevice) {
  EmCommon* u = Member({0, 0, 0, 1});
  u->homePosition = Vec4{500.0f, 0.0f, 700.0f, 1.0f};
  u->hpMax = 80;
  EXPECT_EQ(EmCommonIsRespawnReady(u), 0);
  u->Vanish();
  EXPECT_EQ(EmCommonIsRespawnReady(u), 1);
  EmCommonSetSetByte(u, 14);
  EmCommonRespawn(u);
  EXPECT_EQ(EmCommonIsRespawnReady(u), 0);
  EXPECT_EQ(u->hp, 80);
  EXPECT_FLOAT_EQ(u->position.x, 500.0f);
  EXPECT_FLOAT_EQ(u->position.z, 700.0f);
  EXPECT_EQ(u->homeStartKind, 14);
  EXPECT_EQ(u->aiFlags & EM_AI_INACTIVE, 0u);

  EnemyBase* device = enemy_test::Plain(0x51);
  EmCommonUseDevice(u, device);
  EXPECT_EQ(u->deviceObject.Get(), device);
  EXPECT_EQ(u->routine[0], 1);
  EXPECT_EQ(u->routine[1], EM_ROUTINE_USE_DEVICE);
  device->routine[1] = 7;
  EmCommonUseDevice(device, u);  // not a member: nothing
  EXPECT_EQ(device->routine[1], 7);
  EXPECT_EQ(EmCommonIsRespawnReady(device), 0);
}

// The carry operation keeps the collider and the four carry motions, bound, in a member; a block that is
// no motion refuses the whole set (what was kept stays), and so does a unit of another class.
TEST_F(ServicesTest, TheCarryOperationKeepsTheColliderAndFourMotionsOfAMember) {
  EmCommon* u = Member({0, 0, 0, 1});
  EnemyBase* collider = enemy_test::Plain(0x51);
  const std::vector<uint8_t> motion = worldtest::Motion(30, {});
  const std::vector<uint8_t> junk = {1, 2, 3, 4};
  const uint8_t* blocks[EM_CARRY_MOTIONS] = {motion.data(), motion.data(), motion.data(), motion.data()};
  uint32_t lengths[EM_CARRY_MOTIONS];
  for (uint32_t& n : lengths) n = static_cast<uint32_t>(motion.size());
  ASSERT_EQ(EmCommonSetCarryMotions(u, collider, blocks, lengths), 1);
  EXPECT_EQ(u->carryCollider.Get(), collider);
  for (const MotionData& m : u->carryMotions) EXPECT_EQ(m.base, motion.data());
  blocks[3] = junk.data(), lengths[3] = static_cast<uint32_t>(junk.size());
  EXPECT_EQ(EmCommonSetCarryMotions(u, nullptr, blocks, lengths), 0);
  EXPECT_EQ(u->carryCollider.Get(), collider) << "the refused set changes nothing";
  blocks[3] = nullptr;
  EXPECT_EQ(EmCommonSetCarryMotions(u, nullptr, blocks, lengths), 0);
  blocks[3] = motion.data(), lengths[3] = static_cast<uint32_t>(motion.size());
  EXPECT_EQ(EmCommonSetCarryMotions(collider, u, blocks, lengths), 0) << "not a member";
}

}  // namespace

}  // namespace enemy_services_services_test
