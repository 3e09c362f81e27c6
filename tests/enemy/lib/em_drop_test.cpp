// Item drops with scripted draws and item counts: once only, the special drop ids, the money chance,
// the run counter's limits, healing on the third empty visit, the scores and the taken flags.
#include "prog/enemy/lib/em_drop.h"

#include <gtest/gtest.h>

#include "enemy/enemy_fixtures.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/scenario/data/tag_block.h"
#include "prog/scenario/modules/read_module.h"

namespace enemy_lib_em_drop_test {

namespace {

using enemy_test::EnemyTest;
using enemy_test::Plain;
using enemy_test::RandScript;

class EmDropTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    g_SystemWork->game.currentRoom = 0x205;  // stage 2: the money chance is 20
    g_SystemWork->sysFlags = 0;
  }
  EnemyBase* Carrier(int16_t item, int16_t count = 0, int16_t flag = 0) {
    EnemyBase* u = Plain(0x10, Vec4{100, 0, 200, 1});
    u->SetDropItem(item, count, flag, flag ? 12 : 0, 3);
    return u;
  }
};

TEST_F(EmDropTest, AGivenItemDropsOnceAndNoneNever) {
  EnemyBase* u = Carrier(44, 1, 11);
  EmDropItem(u);
  EmDropItem(u);
  ASSERT_EQ(services.drops.size(), 1u);
  EXPECT_EQ(services.drops[0].item, 44);
  EXPECT_EQ(services.drops[0].count, 1);
  EXPECT_EQ(services.drops[0].kind, 3);
  EXPECT_EQ(services.drops[0].position.x, 100.0f);
  EXPECT_TRUE(u->flags & EM_FLAG_DROP_DONE);
  EXPECT_EQ(services.taken.count({11, 12}), 1u);
  EnemyBase* none = Carrier(-1);
  EmDropItem(none);
  EXPECT_EQ(services.drops.size(), 1u);
  // A taken item does not drop again (from another carrier).
  EnemyBase* again = Carrier(44, 1, 11);
  EmDropItem(again);
  EXPECT_EQ(services.drops.size(), 1u);
}

TEST_F(EmDropTest, TheSpecialIdsCharacterChooserAndFixedItems) {
  // 4096: a character of id 0x24 at the drop point instead of an item.
  ModuleRegister("rel/em24.rel", {[](int, ModuleRecord*) {
                                    EnemyCreateHook = [](void* slot) {
                                      new (slot) EnemyBase();
                                      return 1;
                                    };
                                    return 1;
                                  },
                                  nullptr, nullptr});
  Put("em/em24.dat", scenario_test::TagFile({{"EFF", {1, 2, 3, 4}}}));
  Put("em/em24.snd", scenario_test::EmptyLinkFile());
  // Keeping a carried 4096 registered never makes its character (it runs every frame).
  EnemyBase* carried = Carrier(EM_DROP_SPAWN_0x24);
  ASSERT_TRUE(RunInTask([&] {
    for (int i = 0; i < 3; ++i) EmUpdateDropItem(carried);
  }));
  EXPECT_EQ(g_EnemyPool.FindById(0x24, nullptr), nullptr);
  EnemyBase* spawner = Carrier(EM_DROP_SPAWN_0x24);
  ASSERT_TRUE(RunInTask([&] { EmDropItem(spawner); }));
  EXPECT_TRUE(services.drops.empty());
  EnemyBase* made = g_EnemyPool.FindById(0x24, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_NEAR(made->position.x, 100.0f, 1e-3f);
  EXPECT_EQ(made->setNumber, EM_SET_NONE);
  RunInTask(ReadModuleFreeAll);
  TagBlockFilesClear();
  ModuleRegistryClear();
  // 4097: the chooser for id 0x10 (a money draw here).
  EnemyBase* chosen = Carrier(EM_DROP_CHOSEN);
  RandScript::Set({0, 0, 0, 0, 0, 0});  // D 0 < 20: money, four draws of 0
  EmDropItem(chosen);
  ASSERT_EQ(services.drops.size(), 1u);
  EXPECT_EQ(services.drops[0].item, EM_ITEM_MONEY);
  // 4099 to 4101: nothing for player kinds 0 and 1; the item table decides for the others.
  for (uint8_t kind : {0, 1}) {
    g_SystemWork->game.playerKind = kind;
    for (int16_t id : {4099, 4100, 4101}) EmDropItem(Carrier(id));
  }
  g_SystemWork->game.playerKind = 0;
  EXPECT_EQ(services.drops.size(), 1u);
  int item = 0, count = 0;
  EXPECT_EQ(EmDropResolve(4102, &item, &count, nullptr, nullptr), 0);
  EXPECT_EQ(EmDropResolve(77, &item, &count, nullptr, nullptr), 1);
  EXPECT_EQ(item, 77);
}

TEST_F(EmDropTest, TheMoneyChanceAndItsAmounts) {
  // Beyond the money chance the id takes id 0x25's road, where the healing draw 8 gives item 6.
  services.ammo[4] = 400;
  SetRank(8);
  struct Case {
    uint16_t room;
    uint8_t mode;
    uint32_t d;
    bool money;
  };
  for (const Case& c : {Case{0x205, 5, 19, true}, Case{0x205, 5, 20, false}, Case{0x105, 5, 16, true},
                        Case{0x105, 5, 17, false}, Case{0x205, 3, 17, false}, Case{0x205, 3, 16, true}}) {
    g_SystemWork->game.currentRoom = c.room, g_SystemWork->game.difficultyMode = c.mode;
    RandScript::Set({c.d, 8, 3, 1, 2, 5});
    int item = -1, count = -1;
    ASSERT_EQ(EmChooseDrop(0x10, &item, &count, 0), 1);
    EXPECT_EQ(item, c.money ? int{EM_ITEM_MONEY} : 6) << std::hex << c.room << std::dec << " " << c.d;
    if (c.money) {
      EXPECT_EQ(count, 100);  // (3 + 1 + 2 + 5 + 10) x 5 down to a multiple of 10
    }
  }
  services.ammo.clear();
  // The large ids add 20; one time in 64 (low six bits 30) 330, and of those one in 16 the top prize.
  g_SystemWork->game.difficultyMode = 5, g_SystemWork->game.currentRoom = 0x205;
  int item = 0, count = 0;
  RandScript::Set({0, 0, 0, 0, 0, 0});
  ASSERT_EQ(EmChooseDrop(0x11, &item, &count, 0), 1);
  EXPECT_EQ(count, 100);
  RandScript::Set({0, 30, 1});
  ASSERT_EQ(EmChooseDrop(0x11, &item, &count, 0), 1);
  EXPECT_EQ(count, 330);
  RandScript::Set({0, 30, 16});
  ASSERT_EQ(EmChooseDrop(0x11, &item, &count, 0), 1);
  EXPECT_EQ(count, 1980);
  RandScript::Set({0, 94, 0});
  ASSERT_EQ(EmChooseDrop(0x10, &item, &count, 0), 1);
  EXPECT_EQ(count, 990);
  // Never money in the bonus modes.
  g_SystemWork->sysFlags = SYS_FLAG_TIMED;
  RandScript::Set({0});
  EXPECT_EQ(EmChooseDrop(0x10, &item, &count, 0), 0);
  g_SystemWork->sysFlags = 0;
  // Ids that never drop at random.
  for (uint8_t id : {0x21, 0x24, 0x26, 0x2C, 0x2E, 0x35, 0x37, 0x3B, 0x3F, 0x4B, 0x4E, 0x0F, 0x50}) {
    RandScript::Set({0});
    EXPECT_EQ(EmChooseDrop(id, &item, &count, 0), 0) << std::hex << int(id);
  }
}

TEST_F(EmDropTest, TheRunCounterGrowsToItsLimitThenDrops) {
  // No money (D above the chances): id 0x25's rule with an ammunition score below 80 (limit 4) or
  // not (limit 6).
  struct Case {
    int ammo4;
    uint32_t limit;
  };
  for (const Case& c : {Case{0, 4}, Case{400, 6}}) {
    EmDropCountersReset();
    services.ammo[4] = c.ammo4;
    uint32_t refusals = 0;
    for (uint32_t i = 0; i < c.limit; ++i) {
      RandScript::Set({99, 0});  // D 99; at 3 or more the reset draw 0 (mod 10 below 5)
      int item = 0, count = 0;
      if (!EmChooseDrop(0x25, &item, &count, 0)) ++refusals;
    }
    EXPECT_EQ(refusals, c.limit) << c.ammo4;
    EXPECT_EQ(EmDropRunCounter(), c.limit);
    RandScript::Set({99, 0});
    int item = 0, count = 0;
    EmChooseDrop(0x25, &item, &count, 0);
    EXPECT_EQ(EmDropRunCounter(), 0u) << "at the limit the common choice runs";
  }
  // Flags bit 0 never lets the counter refuse.
  EmDropCountersReset();
  RandScript::Set({99, 0});
  int item = 0, count = 0;
  EmChooseDrop(0x25, &item, &count, EM_CHOOSE_ALWAYS);
  EXPECT_EQ(EmDropRunCounter(), 0u);
}

TEST_F(EmDropTest, HealingOnTheThirdEmptyVisitAndTheScores) {
  services.ammo[4] = 400;  // enough ammunition: no ammunition drop
  services.ammo[114] = 1;
  g_SystemWork->game.playerHp = 1000;
  SetRank(8);  // the healing limit is 0
  int item = 0, count = 0;
  // D below the threshold: straight to the common choice; the healing draw 0 (not 8 or 9) each time.
  for (int visit = 1; visit <= 3; ++visit) {
    RandScript::Set({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    item = count = -1;
    const int chose = EmChooseDrop(0x25, &item, &count, 0);
    if (visit < 3) {
      EXPECT_NE(item, 6) << visit;
      EXPECT_EQ(EmDropNoHealCounter(), static_cast<uint32_t>(visit));
    } else {
      EXPECT_EQ(chose, 1);
      EXPECT_EQ(item, 6);
      EXPECT_EQ(count, 0);
      EXPECT_EQ(EmDropNoHealCounter(), 0u);
    }
  }
  // A healing stock above the limit stops the count.
  services.counts[22] = 1;
  EXPECT_EQ(EmHealScore(), 2);
  services.ammo[4] = 9, services.ammo[24] = 2, services.ammo[32] = 7, services.ammo[114] = 0;
  EXPECT_EQ(EmAmmoScore(), (9 / 2 + 1) + 8 + (7 / 3 + 1) + 5 - 5);
}

}  // namespace

}  // namespace enemy_lib_em_drop_test
