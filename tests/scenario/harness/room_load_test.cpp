// The room load end to end: the game boots on the null platform, the title starts a new game, and
// a room change loads "st1/r105.dat" built here through the real room load; every block lands where
// its owner expects it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"
#include "prog/game/states/game.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/game/states/title.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/data/tag_block.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/route/route.h"
#include "prog/scenario/stage/stage.h"
#include "null_game.h"
#include "prog/game/boot/main.h"
#include "scenario/scenario_fixtures.h"

namespace scenario_harness_room_load_test {

namespace {

using scenario_test::Block;
using scenario_test::Bytes;

// Each block's first bytes tell it apart: its tag, then its instance.
Bytes Marked(const char* tag, uint8_t instance, size_t size = 16) {
  Bytes b(size, 0);
  for (int i = 0; i < 3; ++i) b[i] = static_cast<uint8_t>(tag[i]);
  b[3] = instance;
  return b;
}

const std::vector<std::pair<const char*, int>> kTags = {
    {"MDT", 1}, {"OSD", 1}, {"EMI", 1}, {"SMD", 2}, {"SMX", 1}, {"LIT", 2}, {"SAT", 1}, {"EAT", 1},
    {"AEV", 1}, {"ITA", 1}, {"SHD", 1}, {"EFF", 1}, {"EAR", 1}, {"ETM", 1}, {"ETS", 1}, {"ESE", 1},
    {"CAM", 1}, {"EVS", 1}, {"STB", 1}, {"DSE", 1}};

Bytes RoomFile() {
  std::vector<Block> blocks;
  Bytes route = scenario_test::RouteBlock({{0, 0, 0, {1}}, {500, 0, 0, {0}}}, {{0, 1}, {0, 1}});
  blocks.push_back({"RTP", route});
  Bytes cns(12, 0);  // one value present: 40 characters
  scenario_test::PutLE32(cns, 0, 1);
  scenario_test::PutLE32(cns, 4, 1);
  scenario_test::PutLE32(cns, 8, 40);
  blocks.push_back({"CNS", cns});
  for (const auto& [tag, count] : kTags)
    for (int n = 0; n < count; ++n) blocks.push_back({tag, Marked(tag, static_cast<uint8_t>(n))});
  return scenario_test::TagFile(blocks);
}

class RoomLoad : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    const Bytes link = scenario_test::EmptyLinkFile();
    for (const char* companion : {"etc/core.snd", "st1/r120.snd", "st1/r105.snd", "st1/r106.snd"})
      tree_->File(companion, scenario_test::Text(link));
    std::vector<Bytes> core(12);
    core[CORE_SLOT_LIGHTS] = Marked("LGT", 0);
    tree_->File("etc/core.dat", scenario_test::Text(scenario_test::DataPack(core)));
    std::vector<Bytes> option(15);
    option[OPTION_DATA_LOADING] = Marked("LAY", 0);
    tree_->File("SS/eng/option.dat", scenario_test::Text(scenario_test::DataPack(option)));
    Bytes list(ENEMY_SET_LIST_SIZE, 0);
    list[1] = 0x21;
    tree_->File("etc/embrek00.esl", scenario_test::Text(list));
    tree_->File("st1/r105.dat", scenario_test::Text(RoomFile()));
    tree_->File("st1/r106.dat", scenario_test::Text(RoomFile()));

    NullGame::SetUpTestSuite();
  }

};

TEST_F(RoomLoad, FromTheTitleToALoadedRoom) {
  StartNewGame();
  SystemWork& sw = *g_SystemWork;
  ASSERT_EQ(sw.game.currentRoom, 0x120);
  // The packages of the run.
  ASSERT_NE(sw.coreData, nullptr);
  EXPECT_EQ(CoreDataLightBlock()[0], 'L');
  EXPECT_EQ(OptionDataSlot(OPTION_DATA_LOADING)[0], 'L');
  // The first room: stage 1's module, the first placement list, no room file.
  EXPECT_EQ(sw.roomData, nullptr);
  EXPECT_NE(RoomManagerGet().module, nullptr);
  EXPECT_EQ(sw.game.enemySetList, 0);
  EXPECT_EQ(sw.game.enemySet[0][1], 0x21);
  EXPECT_NE(RoomTableRows(1, nullptr)[5].init, nullptr);

  EnterRoom(0x105);
  ASSERT_EQ(sw.game.currentRoom, 0x105);
  ASSERT_NE(sw.roomData, nullptr);
  for (const auto& [tag, count] : kTags)
    for (int n = 0; n <= count; ++n) {
      uint32_t length = 0;
      const uint8_t* block = GetDataExt(sw.roomData, tag, n, &length);
      if (n == count) {
        EXPECT_EQ(block, nullptr) << tag << " " << n;
        continue;
      }
      ASSERT_NE(block, nullptr) << tag << " " << n;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), 3), tag);
      EXPECT_EQ(block[3], n);
      EXPECT_EQ(length, 16u);
    }
  EXPECT_EQ(sw.room.roomBlocks[ROOM_BLOCK_ROUTE], GetDataExt(sw.roomData, "RTP", 0, nullptr));
  EXPECT_EQ(sw.room.roomMessage, GetDataExt(sw.roomData, "MDT", 0, nullptr));
  EXPECT_EQ(sw.room.roomBlocks[ROOM_BLOCK_OSD], GetDataExt(sw.roomData, "OSD", 0, nullptr));
  // The marked "EMI" block read as marker points: its first word as their count does not fit, refused.
  EXPECT_EQ(sw.room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS], nullptr);
  EXPECT_EQ(sw.room.roomCamera, GetDataExt(sw.roomData, "CAM", 0, nullptr));
  EXPECT_EQ(RouteCount(), 2);
  EXPECT_EQ(RoomLimitGet(ROOM_LIMIT_CHARACTERS), 40u);
  // The room's state is the selected one and records the entry.
  EXPECT_EQ(RoomManagerGet().cachedRoom, 0x105);
  EXPECT_EQ(RoomGetState(0x105)->visits, 0x40);
  EXPECT_EQ(RoomManagerGet().loadedModule, static_cast<uint16_t>(RoomTableRows(1, nullptr)[5].module));
}

TEST_F(RoomLoad, RoomChangesKeepTheWorkMemoryFlat) {
  StartNewGame();
  // Within a module group (105, 106) and across groups (10c loads another room module).
  for (uint16_t room : {0x105, 0x106, 0x10C, 0x105}) EnterRoom(room);
  const int area = MemGetArea();
  const uint32_t roomBlocks = HeapRecordCount(MemAreaHeap(area));
  const uint32_t kept = HeapRecordCount(0);
  for (uint16_t room : {0x106, 0x10C, 0x105}) EnterRoom(room);
  EXPECT_EQ(MemGetArea(), area);
  EXPECT_EQ(HeapRecordCount(MemAreaHeap(area)), roomBlocks);
  EXPECT_EQ(HeapRecordCount(0), kept);
}

}  // namespace

}  // namespace scenario_harness_room_load_test
