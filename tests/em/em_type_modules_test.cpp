// The enemy-type module not built yet (0x2A): registered by the pool's set-up, loaded with its data
// package through a character slot, and leaving no creator, so that no unit is built.
#include <gtest/gtest.h>

#include <string>

#include "enemy/enemy_fixtures.h"
#include "prog/scenario/modules/read_module.h"

namespace {

using enemy_test::Bytes;

class EmTypeModules : public enemy_test::EnemyTest {
 protected:
  void TearDown() override {
    RunInTask(ReadModuleFreeAll);
    EnemyCreateHook = nullptr;
    EnemyTest::TearDown();
  }
};

TEST_F(EmTypeModules, TheLeastModuleLoadsItsDataAndBuildsNoUnit) {
  for (const char* type : {"em2a"}) {
    Put(std::string("em/") + type + ".dat", scenario_test::DataPack({{}, {}, {}, Bytes(16, 3)}));
    Put(std::string("em/") + type + ".snd", scenario_test::EmptyLinkFile());
  }
  for (uint8_t id : {uint8_t{0x2A}}) {
    SCOPED_TRACE(testing::Message() << std::hex << int{id});
    // The creator an earlier module left stays out of the type's slot.
    EnemyCreateHook = EmVariantCreate;
    BaseObject* unit = reinterpret_cast<BaseObject*>(1);
    ASSERT_TRUE(RunInTask([&] { unit = g_EnemyPool.Create(id); }));
    EXPECT_EQ(unit, nullptr);
    const ModuleSlot* slot = ReadModuleFind(id);
    ASSERT_NE(slot, nullptr) << "the module and its data are loaded";
    EXPECT_NE(slot->record, nullptr);
    EXPECT_EQ(slot->creator, nullptr);
    EXPECT_EQ(EnemyCreateHook, nullptr);
  }
  EXPECT_EQ(g_EnemyPool.LiveHead(), nullptr);
}

}  // namespace
