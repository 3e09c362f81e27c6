// Code modules with their data: the module tables, the four on-demand character slots, the weapon
// slot and the player slot.
#include "prog/scenario/modules/read_module.h"

#include <gtest/gtest.h>

#include <string>

#include "prog/player/family/scope.h"
#include "prog/player/weapon/held_weapon.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/game/boot/main.h"
#include "prog/runtime/states/snapshot.h"
#include "prog/scenario/data/tag_block.h"
#include "prog/scenario/modules/module_tables.h"
#include "scenario/scenario_fixtures.h"

namespace scenario_modules_read_module_test {

namespace {

using scenario_test::Bytes;

int g_prologs = 0;
int g_epilogs = 0;
int Creator(void*) { return 1; }
int Prolog(int, ModuleRecord*) {
  ++g_prologs;
  EnemyCreateHook = Creator;
  return 1;
}
int Epilog(int, ModuleRecord*) {
  ++g_epilogs;
  return 1;
}

class ModuleTest : public scenario_test::ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    g_prologs = g_epilogs = 0;
    EnemyCreateHook = nullptr;
    for (const char* code : {"rel/em11.rel", "rel/em12.rel", "rel/em14.rel", "rel/em15.rel", "rel/em17.rel",
                             "rel/pl11.rel", "rel/pl02.rel"})
      ModuleRegister(code, {Prolog, Epilog, nullptr});
    for (const char* data : {"em/em11", "em/em12", "em/em14", "em/em15", "em/em17", "em/pl18", "em/wep24",
                             "em/pl16"}) {
      Put(std::string(data) + ".dat", scenario_test::TagFile({{"EFF", {1, 2, 3, 4}}}));
      Put(std::string(data) + ".snd", scenario_test::EmptyLinkFile());
    }
  }
  void TearDown() override {
    RunInTask(ReadModuleFreeAll);
    RunInTask([] { ReadWeaponModuleFree(); });
    RunInTask(ReadPlayerModulesFree);
    TagBlockFilesClear();
    ModuleRegistryClear();
    ScenarioTest::TearDown();
  }
  uint8_t* Get(uint8_t id, uint32_t minimum = 0) {
    uint8_t* block = nullptr;
    EXPECT_TRUE(RunInTask([&] { block = ReadModuleGet(id, nullptr, minimum); }));
    return block;
  }
};

// Module data are registered for GetDataExt only when they are a whole tagged-block file: a
// character's offset package loads without a line and stays unknown to it.
TEST_F(ModuleTest, ACharactersOffsetPackageLoadsQuietlyAndIsNoTaggedFile) {
  Put("em/em14.dat", scenario_test::DataPack({{}, {}, {}, {}, Bytes(64, 4), Bytes(64, 5)}));
  testing::internal::CaptureStderr();
  uint8_t* pack = Get(0x14);
  uint8_t* tagged = Get(0x11);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_NE(pack, nullptr);
  EXPECT_EQ(TagBlockFileSize(pack), 0u);
  ASSERT_NE(tagged, nullptr);
  EXPECT_NE(GetDataExt(tagged, "EFF", 0, nullptr), nullptr);
}

TEST(ModuleTables, RowsByPlayerKind) {
  const struct {
    uint8_t kind;
    uint32_t id;
    const char* data;
    const char* code;
    const char* low;
    uint32_t preload;
  } rows[] = {
      {0, 0, "em/pl00.das", nullptr, nullptr, 1},
      {0, 5, "em/pl15.das", "rel/pl11.rel", nullptr, 1},
      {0, 0x33, "em/em10.das", "rel/em10.rel", nullptr, 1},
      {0, 0x13, "em/em13.das", "rel/em13.rel", "em/em13low.das", 1},
      {0, 0x1C, "em/em1c.das", "rel/em1c.rel", "em/em1Clow.das", 1},
      {0, 0x30, "em/em30.das", "rel/em30.rel", nullptr, 0},
      {0, 0x3E, "em/em3e.das", "rel/emmark.rel", nullptr, 1},
      {0, 0x4D, "em/em4da.das", "rel/em4da.rel", nullptr, 1},
      {2, 2, "em/pl1a.das", "rel/pl1a.rel", nullptr, 1},
      {2, 0x13, "em/ema3.das", "rel/em13.rel", "em/ema3low.das", 1},
      {2, 0x20, "em/em50.das", "rel/em20.rel", "em/em50low.das", 1},
      {5, 0x1F, "em/em5f.das", "rel/em1f.rel", nullptr, 1},
      {4, 0x20, "em/em70.das", "rel/em20.rel", "em/em70low.das", 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "kind " << int{r.kind} << " id " << r.id);
    const ModuleDataRow* row = ModuleCharacterRow(r.kind, r.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->data, FileNumberFind(r.data));
    EXPECT_NE(row->data, 0);
    EXPECT_EQ(row->code, r.code ? FileNumberFind(r.code) : 0);
    EXPECT_EQ(row->lowData, r.low ? FileNumberFind(r.low) : 0);
    EXPECT_EQ(row->preload, r.preload);
  }
  EXPECT_EQ(ModuleCharacterRow(0, 0x50), nullptr);
  EXPECT_EQ(ModuleWeaponRow(0, 30)->data, FileNumberFind("em/wep46.das"));
  EXPECT_EQ(ModuleWeaponRow(0, 30)->code, FileNumberFind("rel/wep13.rel"));
  EXPECT_EQ(ModuleWeaponRow(5, 4)->data, FileNumberFind("em/wep45.das"));
  EXPECT_EQ(ModuleWeaponRow(5, 4)->preload, 0u);
  EXPECT_EQ(ModuleWeaponRow(3, 1)->data, 0);
  EXPECT_EQ(ModuleWeaponRow(0, 49), nullptr);
}

TEST(ModuleTables, WeaponRemapByKindAndVariant) {
  const struct {
    uint8_t kind, costume, id, variant, row;
  } cases[] = {{0, 0, 9, 2, 0x18}, {0, 0, 9, 1, 0x15}, {0, 0, 0x0B, 3, 0x14}, {0, 2, 0x0C, 0, 0x2D},
               {0, 0, 0x0C, 0, 0x0C}, {0, 0, 0x20, 0, 0x13}, {4, 0, 0x16, 0, 0x17}, {5, 0, 0x0A, 0, 5},
               {5, 0, 0x19, 0, 4},    {3, 0, 9, 2, 9}};
  for (const auto& c : cases)
    EXPECT_EQ(ReadWeaponRemap(c.kind, c.costume, c.id, c.variant), c.row)
        << int{c.kind} << " " << int{c.id} << " " << int{c.variant};
}

TEST_F(ModuleTest, FourSlotsFillAHeldIdIsAHitAndTheFifthIsRefused) {
  uint8_t* first = Get(0x11);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(g_prologs, 1);
  EXPECT_NE(GetDataExt(first, "EFF", 0, nullptr), nullptr);  // module data is a tagged file
  ASSERT_NE(Get(0x12), nullptr);
  ASSERT_NE(Get(0x14), nullptr);
  ASSERT_NE(Get(0x15), nullptr);
  EXPECT_EQ(g_prologs, 4);
  // A hit: the same block, no new load, the slot's creator back in the hook.
  EnemyCreateHook = nullptr;
  File("em/em11.dat", "gone");
  EXPECT_EQ(Get(0x11), first);
  EXPECT_EQ(EnemyCreateHook, Creator);
  EXPECT_EQ(g_prologs, 4);
  EXPECT_EQ(Get(0x17), nullptr);
  RunInTask(ReadModuleFreeAll);
  EXPECT_EQ(g_epilogs, 4);
  EXPECT_EQ(ReadModuleFind(0x11), nullptr);
  EXPECT_NE(Get(0x17), nullptr);
}

TEST_F(ModuleTest, AModuleWithoutCodeLeavesNoCreatorBehind) {
  Put("em/pl00.dat", scenario_test::TagFile({{"EFF", {1, 2, 3, 4}}}));
  Put("em/pl00.snd", scenario_test::EmptyLinkFile());
  ASSERT_NE(Get(0x11), nullptr);
  EXPECT_EQ(EnemyCreateHook, Creator);
  // Id 1 has data but no code: its creator is none, not the one the previous module left.
  ASSERT_NE(Get(1), nullptr);
  EXPECT_EQ(EnemyCreateHook, nullptr);
  EXPECT_EQ(ReadModuleFind(1)->creator, nullptr);
}

TEST_F(ModuleTest, ThePartnerCostumeSettingPicksTheSlot) {
  // The costume byte of player kind 0 under setting 2 is 4; the setting, not the byte, picks id 12.
  g_SystemWork->game.costume = 4;
  g_SystemWork->game.costumeChoice = 2;
  uint8_t* block = Get(5);
  ASSERT_NE(block, nullptr);
  ModuleSlot* slot = ReadModuleFind(3);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->id, 12);
  EXPECT_EQ(slot->data, block);
  g_SystemWork->sysFlags |= 0x1000u;  // the flag forces costume 3
  EXPECT_EQ(ReadModuleFind(12), nullptr);
}

TEST_F(ModuleTest, AFailedReadFailsTheLoadAndLeavesTheSlotFree) {
  std::remove(tree_.Host("em/em12.dat").c_str());
  EXPECT_EQ(Get(0x12), nullptr);
  EXPECT_EQ(ReadModuleFind(0x12), nullptr);
  EXPECT_EQ(g_prologs, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadModuleSlots()[i].data, nullptr);
}

TEST_F(ModuleTest, AMissingSoundSetFailsTheLoadWithALineNamingIt) {
  std::remove(tree_.Host("em/em12.snd").c_str());
  testing::internal::CaptureStderr();
  EXPECT_EQ(Get(0x12), nullptr);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("em12.snd"), std::string::npos) << said;
  EXPECT_EQ(said.find("em12.dat"), std::string::npos) << "the data file is not read: " << said;
  EXPECT_EQ(ReadModuleFind(0x12), nullptr);
  EXPECT_EQ(g_prologs, 0);
  // A row without the preload flag does not read a sound set (0x30).
  Put("em/em30.dat", scenario_test::TagFile({{"EFF", {1}}}));
  ModuleRegister("rel/em30.rel", {Prolog, Epilog, nullptr});
  EXPECT_NE(Get(0x30), nullptr);
}

TEST_F(ModuleTest, AMinimumSizeGrowsTheBlockWithItsBytesInPlace) {
  const Bytes file = scenario_test::TagFile({{"EFF", {9, 8, 7, 6}}});
  Put("em/em11.dat", file);
  uint8_t* block = Get(0x11, 4096);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(Bytes(block, block + file.size()), file);
  EXPECT_EQ(block[4095], 0);
  EXPECT_EQ(ReadModuleFind(0x11)->dataSize, 4096u);
  EXPECT_EQ(GetDataExt(block, "EFF", 0, nullptr)[0], 9);
}

// The weapon load registers the weapon modules itself (module wep09 here): its prolog hands the
// player a ready hook, its epilog takes it back.
TEST_F(ModuleTest, TheWeaponModuleLoadsOncePerWeapon) {
  SystemWork& sw = *g_SystemWork;
  sw.game.weaponId = 9;
  PlWeaponReadyHook = nullptr;
  ASSERT_TRUE(RunInTask([] { ReadWeaponModuleLoad(9, 2); }));
  EXPECT_EQ(ReadWeaponLoadedId(), 0x18);
  ASSERT_NE(sw.weaponData, nullptr);
  EXPECT_NE(PlWeaponReadyHook, nullptr);  // the prolog ran
  PlWeaponReadyHook = nullptr;
  std::remove(tree_.Host("em/wep24.dat").c_str());
  ASSERT_TRUE(RunInTask([] { ReadWeaponModuleLoad(9, 2); }));
  EXPECT_EQ(PlWeaponReadyHook, nullptr);  // nothing loaded again
  // Another weapon whose file is missing: the old one goes, the load ends without a module.
  PlWeaponReadyHook = WepFamilyScope;
  ASSERT_TRUE(RunInTask([] { ReadWeaponModuleLoad(1, 0); }));
  EXPECT_EQ(PlWeaponReadyHook, nullptr);  // the epilog ran
  EXPECT_EQ(sw.weaponData, nullptr);
  EXPECT_EQ(ReadWeaponLoadedId(), MODULE_WEAPON_NONE);  // the next load tries again
}

TEST_F(ModuleTest, ThePlayerModulesLoadOnlyWhenAsked) {
  SystemWork& sw = *g_SystemWork;
  ASSERT_TRUE(RunInTask([] { ReadPlayerModulesLoad(2, 3); }));
  EXPECT_EQ(sw.playerData, nullptr);
  sw.game.playerSet = 1;
  ASSERT_TRUE(RunInTask([] { ReadPlayerModulesLoad(2, 3); }));
  EXPECT_EQ(sw.game.playerSet, 0);
  ASSERT_NE(sw.playerData, nullptr);
  EXPECT_EQ(ReadPlayerSlot().id, FileNumberFind("em/pl16.das"));
  EXPECT_EQ(g_prologs, 1);
  // The package is an offset package, not a tagged-block file: it loads without a message.
  Put("em/pl16.dat", scenario_test::DataPack({{1, 2}, {}, {3, 4, 5, 6, 7, 8, 9, 10}, {11}}));
  sw.game.playerSet = 1;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(RunInTask([] { ReadPlayerModulesLoad(2, 3); }));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(static_cast<const uint8_t*>(sw.playerData)[0], 4);
  // A kind whose data are missing ends the load with no player data.
  sw.game.playerSet = 1;
  ASSERT_TRUE(RunInTask([] { ReadPlayerModulesLoad(3, 0); }));
  EXPECT_EQ(g_epilogs, 2);
  EXPECT_EQ(sw.playerData, nullptr);
}

// A restored snapshot may name another weapon than the one in memory: the next load reloads.
TEST_F(ModuleTest, ARestoredSnapshotMakesTheNextWeaponLoadReload) {
  g_SystemWork->game.weaponId = 9;
  ASSERT_TRUE(RunInTask([] { ReadWeaponModuleLoad(9, 2); }));
  ASSERT_EQ(ReadWeaponLoadedId(), 0x18);
  // The snapshot lives in work memory: here the fixture's heap region.
  g_WorkMemory = region_;
  g_WorkMemorySize = kRegion;
  GameSnapshot* snapshot = GameSnapshotCreate();
  ASSERT_NE(snapshot, nullptr);
  ASSERT_TRUE(GameSnapshotSave(snapshot, SNAPSHOT_KIND_ROOM));
  ASSERT_TRUE(GameSnapshotLoad(snapshot));
  EXPECT_EQ(ReadWeaponLoadedId(), MODULE_WEAPON_NONE);
  PlWeaponReadyHook = nullptr;
  ASSERT_TRUE(RunInTask([] { ReadWeaponModuleLoad(9, 2); }));
  EXPECT_EQ(ReadWeaponLoadedId(), 0x18);
  EXPECT_NE(PlWeaponReadyHook, nullptr);  // the module was started again
  MemFree(snapshot);
  g_GameSnapshot = nullptr;
  g_WorkMemory = nullptr;
  g_WorkMemorySize = 0;
}

}  // namespace

}  // namespace scenario_modules_read_module_test
