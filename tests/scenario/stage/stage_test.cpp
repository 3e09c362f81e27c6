// The stage services: placement lists by room, their loads, the stage change, the stage modules'
// prologs, the stage 1 pair counter and the quad test.
#include "prog/scenario/stage/stage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/scenario/modules/module_tables.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/stage/stage_module.h"
#include "scenario/data_packs.h"
#include "scenario/scenario_fixtures.h"

namespace scenario_stage_stage_test {

namespace {

using scenario_test::Bytes;

TEST(EnemySetLists, IndexByRoomAndFlags) {
  SystemWork& sw = *g_SystemWork;
  const struct {
    uint16_t room;
    uint32_t sysFlags;
    uint32_t progress[2];  // words 1 (flags 32 to 63) and 2 (64 to 95)
    int index;
  } cases[] = {
      {0x120, 0, {0, 0}, 0},          {0x10E, 0, {0, 0}, -1},
      {0x10E, 0x2000, {0, 0}, 1},     {0x10B, 0, {0, 0}, 0},
      {0x10C, 0, {0, 0}, 1},          {0x200, 0, {0, 0}, 1},
      {0x200, 0, {0x00800000, 0}, 2}, {0x22C, 0, {0, 0}, -1},
      {0x222, 0, {0, 0}, 4},          {0x21A, 0, {0, 0}, 5},
      {0x215, 0, {0, 0}, 4},          {0x201, 0, {0x10000000, 0}, 4},
      {0x209, 0, {0, 0}, 3},          {0x207, 0, {0, 0}, 2},
      {0x207, 0, {0x00040000, 0}, 3}, {0x314, 0, {0, 0}, 6},
      {0x334, 0, {0, 0}, 6},          {0x320, 0, {0, 0}, 7},
      {0x404, 0, {0, 0}, 12},         {0x405, 0, {0, 0}, 10},
      {0x401, 0, {0, 0}, 11},         {0x503, 0, {0, 0}, 13},
      {0x517, 0, {0, 0}, 16},         {0x51F, 0, {0, 0}, 18},
      {0x610, 0, {0, 0}, 18},         {0x700, 0, {0, 0}, 9},
      {0x004, 0, {0, 0}, -1},         {0x120, 0x80000000u, {0, 0}, 10},
      {0x403, 0x40000000u, {0, 0}, 12}, {0x120, 0x40000000u, {0, 0}, 11},
  };
  for (const auto& c : cases) {
    sw.sysFlags = c.sysFlags;
    sw.game.progressFlags[1] = c.progress[0];
    sw.game.progressFlags[2] = c.progress[1];
    EXPECT_EQ(EnemySetListIndex(c.room), c.index) << std::hex << c.room;
  }
  sw.sysFlags = 0;
  sw.game.progressFlags[1] = sw.game.progressFlags[2] = 0;
  EXPECT_STREQ(EnemySetListName(9), "etc/embrek09.esl");
  EXPECT_STREQ(EnemySetListName(18), "etc/omake08.esl");
  EXPECT_EQ(EnemySetListName(19), nullptr);
}

TEST(EnemySetLists, OnlyAWholeListIsTakenAndNothingStaleRemains) {
  static uint8_t table[256][32];
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  list[32 + 1] = 0x21;
  EXPECT_TRUE(EnemySetListAccept(list.data(), ENEMY_SET_LIST_SIZE, table, "list"));
  EXPECT_EQ(table[1][1], 0x21);
  EXPECT_FALSE(EnemySetListAccept(list.data(), 100, table, "short"));
  EXPECT_EQ(table[1][1], 0);
  std::memset(table, 0x55, sizeof table);
  Bytes longer(ENEMY_SET_LIST_SIZE + 32, 1);
  EXPECT_FALSE(EnemySetListAccept(longer.data(), static_cast<uint32_t>(longer.size()), table, "long"));
  EXPECT_EQ(table[255][31], 0);
  std::memset(table, 0x55, sizeof table);
  EXPECT_TRUE(EnemySetListAccept(nullptr, 0, table, "empty"));
  EXPECT_EQ(table[0][0], 0);
}

TEST(StageServices, PointInQuadIncludesItsEdgesAndCorners) {
  const Vec4 quad[4] = {{0, 0, 0, 1}, {0, 0, 100, 1}, {100, 0, 100, 1}, {100, 0, 0, 1}};
  const struct {
    float x, z;
    bool in;
  } cases[] = {{50, 50, true}, {0, 0, true}, {100, 100, true}, {0, 50, true}, {-1, 50, false}, {50, 101, false}};
  for (const auto& c : cases) {
    const Vec4 p{c.x, 7, c.z, 1};
    EXPECT_EQ(StagePointInQuad(&p, quad), c.in) << c.x << "," << c.z;
  }
}

class StageTest : public scenario_test::ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    RoomDataInit();
    for (int list = 0; list < 6; ++list) {
      Bytes bytes(ENEMY_SET_LIST_SIZE, 0);
      bytes[1] = static_cast<uint8_t>(0x40 + list);  // entry 0's id tells the list
      Put(EnemySetListName(list), bytes);
    }
  }
  static int LoadedId() { return g_SystemWork->game.enemySet[0][1]; }
  bool Load(uint16_t room) {
    g_SystemWork->game.currentRoom = room;
    return RunInTask([] { EnemySetListLoad(DVD_READ_NOW); });
  }
};

TEST_F(StageTest, APlacementListNeverGoesBackInNormalPlay) {
  SystemWorkGame& g = g_SystemWork->game;
  g.enemySetList = -1;
  ASSERT_TRUE(Load(0x21A));
  EXPECT_EQ(g.enemySetList, 5);
  EXPECT_EQ(LoadedId(), 0x45);
  ASSERT_TRUE(Load(0x211));  // list 4: earlier, nothing is read
  EXPECT_EQ(g.enemySetList, 5);
  EXPECT_EQ(LoadedId(), 0x45);
  g_SystemWork->sysFlags |= SYS_FLAG_NEW_GAME;
  ASSERT_TRUE(Load(0x211));
  g_SystemWork->sysFlags &= ~SYS_FLAG_NEW_GAME;
  EXPECT_EQ(g.enemySet[0][1], 0x44);
  ASSERT_TRUE(Load(0x10E));  // no list for this room
  EXPECT_EQ(g.enemySetList, 4);
  EXPECT_EQ(LoadedId(), 0x44);
}

TEST_F(StageTest, AListFileOfAnyOtherSizeIsRefusedWithALineNamingIt) {
  SystemWorkGame& g = g_SystemWork->game;
  for (const uint32_t size : {0u, 1u, ENEMY_SET_LIST_SIZE - 1}) {
    Put(EnemySetListName(0), Bytes(size, 0x40));
    g.enemySet[0][1] = 0x77;  // a stale entry
    g.enemySetList = -1;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Load(0x120));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(LoadedId(), 0) << size;  // nothing stale is placed
    EXPECT_NE(err.find("stage: etc\\embrek00.esl: " + std::to_string(size) + " bytes; a placement list has exactly"),
              std::string::npos)
        << size << ": " << err;
  }
}

TEST_F(StageTest, AStageChangeLoadsTheStageModuleAndThePlacementList) {
  SystemWorkGame& g = g_SystemWork->game;
  RoomTableSetFunctions(0x105, nullptr, nullptr);
  g.previousRoom = 0x0FFF;
  g.currentRoom = 0x105;
  g.enemySetList = -1;
  ASSERT_TRUE(RunInTask(StageChange));
  uint32_t rows = 0;
  const RoomRow* stage1 = RoomTableRows(1, &rows);
  EXPECT_EQ(rows, 33u);
  EXPECT_NE(stage1[5].init, nullptr);
  EXPECT_NE(stage1[0x20].frame, nullptr);
  EXPECT_EQ(stage1[0x10].init, nullptr);  // no room 110
  EXPECT_TRUE(g.progressFlags[0] & 0x4u);
  EXPECT_EQ(g.enemySetList, 0);
  EXPECT_EQ(LoadedId(), 0x40);
  EXPECT_EQ(RoomManagerGet().loadedModule, static_cast<uint16_t>(stage1[5].module));
  EXPECT_NE(RoomManagerGet().module, nullptr);
  // The next room of the same module group reloads nothing.
  const ModuleRecord* module = RoomManagerGet().module;
  g.previousRoom = 0x105;
  g.currentRoom = 0x106;
  ASSERT_TRUE(RunInTask(StageChange));
  EXPECT_EQ(RoomManagerGet().module, module);
  RoomModuleRelease();
}

// The area moves of a stage change run from the stage's area to the module group's: area 1 into
// slot 2, then area 2 into slot 3, which the room module loads into (the room load moves 3 into 4).
TEST_F(StageTest, TheModuleGroupsAreaIsMadeFromTheStagesAreaAndIsCurrentForTheModule) {
  ASSERT_EQ(MemAreaMove(0, 1), 1);  // the areas of a soft reset
  ASSERT_EQ(MemSetArea(1), 1);
  SystemWorkGame& g = g_SystemWork->game;
  g.previousRoom = 0x0FFF;
  g.currentRoom = 0x105;
  ASSERT_TRUE(RunInTask(StageChange));
  EXPECT_EQ(MemAreaHeap(2), 2);
  EXPECT_EQ(MemAreaHeap(3), 3) << "area 3 is made from area 2";
  EXPECT_EQ(MemGetArea(), 3);
  ASSERT_NE(RoomManagerGet().module, nullptr);
  // The room load moves area 3 into slot 4; the next module group of the stage makes area 3 anew.
  ASSERT_EQ(MemAreaMove(3, 4), 1);
  ASSERT_EQ(MemSetArea(4), 1);
  g.previousRoom = 0x105;
  g.currentRoom = 0x10C;
  ASSERT_TRUE(RunInTask(StageChange));
  EXPECT_EQ(MemGetArea(), 3);
  EXPECT_EQ(RoomManagerGet().loadedModule, FileNumberFind("rel/st1_2.rel"));
  RoomModuleRelease();
}

// Each stage's table lives with its rooms and only registers itself: the module the game loads for the
// stage (stage 6 shares stage 5's) must fill a room of that stage, with the stage's whole table there.
// Stage 7's module loads and runs its prolog but binds no room.
TEST_F(StageTest, EveryStagesTableIsLinkedInAndItsModuleFillsItsRooms) {
  const struct {
    int stage;
    const char* file;
    uint32_t rows;
    uint8_t room;  // a room of the stage (its low byte)
    bool bound;
  } cases[] = {
      {0, "rel/st0.rel", 7, 0x04, true},    {1, "rel/st1_0.rel", 29, 0x00, true},
      {2, "rel/st2_0.rel", 42, 0x00, true}, {3, "rel/st3_0.rel", 38, 0x00, true},
      {4, "rel/st4_0.rel", 14, 0x00, true}, {5, "rel/st5_0.rel", 53, 0x00, true},
      {6, "rel/st6_0.rel", 32, 0x1f, true}, {7, "rel/st7_0.rel", 0, 0x00, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StageTableOf(c.stage).count, c.rows) << "stage " << c.stage;
    RoomRow& row = RoomTableRows(c.stage, nullptr)[c.room];
    row.init = nullptr, row.frame = nullptr;
    const int number = DvdModuleRequestName(c.file, nullptr, 0);
    ASSERT_GE(number, 10000) << c.file;
    void* record = nullptr;
    ASSERT_EQ(DvdModuleLookup(number, nullptr, nullptr, &record), 1) << c.file;
    EXPECT_EQ(ModuleProlog(static_cast<ModuleRecord*>(record)), 1) << c.file;
    MemFree(record);
    EXPECT_EQ(row.init != nullptr, c.bound) << c.file;
    EXPECT_EQ(row.frame != nullptr, c.bound) << c.file;
  }
  EXPECT_EQ(StageTableOf(8).count, 0u);
  EXPECT_FALSE(StageTableRegister(8, StageTable{}));
}

TEST_F(StageTest, StageFivesPrologFillsStageSixToo) {
  uint32_t rows = 0;
  RoomRow* stage6 = RoomTableRows(6, &rows);
  stage6[1].init = nullptr;
  ASSERT_NE(StageModuleEntries(5).prolog, nullptr);
  StageModuleEntries(5).prolog(0, nullptr);
  EXPECT_NE(stage6[1].init, nullptr);
  RoomRow* stage5 = RoomTableRows(5, nullptr);
  EXPECT_NE(stage5[0x34].frame, nullptr);
  // Room 0x500 is bound, and rows 0x520 to 0x52f run its pair.
  EXPECT_NE(stage5[0].init, nullptr);
  for (int i = 0x20; i <= 0x2f; ++i) {
    EXPECT_EQ(stage5[i].init, stage5[0].init) << i;
    EXPECT_EQ(stage5[i].frame, stage5[0].frame) << i;
  }
}

TEST_F(StageTest, APairDestroyedInOneRoomCountsInBoth) {
  SystemWorkGame& g = g_SystemWork->game;
  g.currentRoom = 0x103;
  g.scenarioWords[0] = 0;
  EXPECT_TRUE(StagePairOpen(1, 1));
  RoomGetEtcWord(0x0F, 0x113)[0] |= 1u;
  StageFrame();
  EXPECT_TRUE(*RoomGetEtcWord(0x0F, 0x103) & 1u);
  EXPECT_EQ(g.scenarioWords[0], 1);
  EXPECT_EQ(StagePairTimer(), 299);  // shown for 300 frames, this one included
  EXPECT_FALSE(StagePairOpen(1, 1));
  EXPECT_TRUE(StagePairOpen(1, 2));
  EXPECT_FALSE(StagePairOpen(0, 2));
  // The map's collectible i is pair row i + 1, and only for the visit value 1.
  EXPECT_FALSE(SceneryPairUnset(1, 0));
  EXPECT_TRUE(SceneryPairUnset(1, 1));
  EXPECT_FALSE(SceneryPairUnset(0, 1));
  StageFrame();
  EXPECT_EQ(StagePairTimer(), 298);
  // Ten pairs: the reward flag.
  for (uint16_t object : {0x10, 0x11, 0x12, 0x14, 0x13, 0x15, 4, 5, 6})
    RoomGetEtcWord(object, object < 0x0F ? 0x108 : 0x103)[0] |= 1u;
  StageFrame();
  EXPECT_EQ(g.scenarioWords[0], 10);
  EXPECT_EQ(StagePairTimer(), 599);
  EXPECT_TRUE(g.progressFlags[0] & 0x40000u);
}

// The second scenario's results file takes its layout from slot 4: a file without one loads nothing.
TEST_F(StageTest, AResultsFileWithoutItsLayoutSlotLoadsNothing) {
  using scenario_test::Bytes;
  const Bytes noLayout = scenario_test::DataPack({Bytes(16, 1), {}, {}, Bytes(16, 2)});
  EXPECT_FALSE(ResultsLayoutLoad(noLayout.data(), static_cast<uint32_t>(noLayout.size())));
  const Bytes emptyLayout = scenario_test::DataPack({Bytes(16, 1), {}, {}, Bytes(16, 2), {}});
  EXPECT_FALSE(ResultsLayoutLoad(emptyLayout.data(), static_cast<uint32_t>(emptyLayout.size())));
  EXPECT_FALSE(ResultsLayoutLoad(nullptr, 0));
}

}  // namespace

}  // namespace scenario_stage_stage_test
