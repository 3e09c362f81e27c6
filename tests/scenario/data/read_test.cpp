// The room data file, the core and option packages through the reader, from a task.
#include "prog/scenario/data/read.h"

#include <gtest/gtest.h>

#include "prog/runtime/memory/work.h"
#include "prog/game/states/game.h"
#include "prog/scenario/data/tag_block.h"
#include "prog/scenario/route/route.h"
#include "scenario/scenario_fixtures.h"

namespace scenario_data_read_test {

namespace {

using scenario_test::Bytes;
using scenario_test::DataPack;
using scenario_test::TagFile;

// Each test puts files under the paths the loader asks for, sets the room or language in the
// global work, and runs the load through RunInTask. Results are then read from g_SystemWork and
// the slot getters. Registered tag files and the loaded route live outside the fixture, so they
// are dropped before the base teardown.
class ReadTest : public scenario_test::ScenarioTest {
 protected:
  void TearDown() override {
    TagBlockFilesClear();
    RouteLoad(nullptr, 0, nullptr);
    ScenarioTest::TearDown();
  }
  // One entry in each list, which a good load shows as a RouteCount() of 1.
  static Bytes Route() { return scenario_test::RouteBlock({{0, 0, 0, {}}}, {{0}}); }
};

TEST_F(ReadTest, TheRoomFileLandsInTheRoomBufferWithItsFourBlocks) {
  // The path has to match currentRoom: 0x105 gives st1/r105.dat. Each block carries a different
  // byte, so a pointer filed under the wrong tag shows up.
  Put("st1/r105.dat", TagFile({{"RTP", Route()}, {"MDT", {1, 2}}, {"OSD", {3}}, {"EMI", Bytes(16, 0)}}));
  SystemWork& sw = *g_SystemWork;
  sw.game.currentRoom = 0x105;
  ASSERT_TRUE(RunInTask(ReadRoomData));
  ASSERT_NE(sw.roomData, nullptr);
  EXPECT_EQ(sw.room.roomBlocks[ROOM_BLOCK_ROUTE], GetDataExt(sw.roomData, "RTP", 0, nullptr));
  EXPECT_EQ(static_cast<uint8_t*>(sw.room.roomMessage)[1], 2);
  EXPECT_EQ(static_cast<uint8_t*>(sw.room.roomBlocks[ROOM_BLOCK_OSD])[0], 3);
  EXPECT_NE(sw.room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS], nullptr);
  EXPECT_EQ(RouteCount(), 1);

  // With the room-loaded flag the buffer is kept: nothing is read, the pointers are refreshed.
  void* buffer = sw.roomData;
  // Cleared so that a non-null value afterwards can only come from the refresh.
  sw.room.roomMessage = nullptr;
  File("st1/r105.dat", "not a room any more");
  // The flag serves one load: ReadRoomData clears it.
  sw.sysFlags |= SYS_FLAG_ROOM_LOADED;
  ASSERT_TRUE(RunInTask(ReadRoomData));
  EXPECT_FALSE(sw.sysFlags & SYS_FLAG_ROOM_LOADED);
  EXPECT_EQ(sw.roomData, buffer);
  EXPECT_NE(sw.room.roomMessage, nullptr);
}

// The task still ends when there is no file. RouteCount() is then -1, not 0.
TEST_F(ReadTest, AMissingRoomFileEndsTheLoadWithNoBlocks) {
  SystemWork& sw = *g_SystemWork;
  sw.game.currentRoom = 0x106;
  ASSERT_TRUE(RunInTask(ReadRoomData));
  EXPECT_EQ(sw.roomData, nullptr);
  EXPECT_EQ(sw.room.roomBlocks[ROOM_BLOCK_ROUTE], nullptr);
  EXPECT_EQ(sw.room.roomMessage, nullptr);
  EXPECT_EQ(RouteCount(), -1);
}

TEST_F(ReadTest, TheCoreAndOptionPackagesAndTheirSlots) {
  const Bytes lights = {0x11, 0x12, 0x13, 0x14};
  const Bytes camera = {0x21};
  // Slots left empty must come back as null, as the texture slots show below.
  std::vector<Bytes> core(12);
  core[CORE_SLOT_LIGHTS] = lights;
  core[CORE_SLOT_CAMERA] = camera;
  Put("etc/core.dat", DataPack(core));
  std::vector<Bytes> option(15);
  option[OPTION_DATA_LOADING] = {0x44};
  Put("SS/eng/option.dat", DataPack(option));
  // Both language values have to find the one option file put here, under eng; the second pass
  // loads over the first.
  for (uint8_t language : {uint8_t{2}, uint8_t{7}}) {
    g_OptionWork->language = language;
    ASSERT_TRUE(RunInTask(CoreDataLoad));
    ASSERT_NE(g_SystemWork->coreData, nullptr);
    ASSERT_NE(g_SystemWork->optionData, nullptr) << int{language};
    EXPECT_EQ(CoreDataLightBlock()[3], 0x14);
    EXPECT_EQ(CoreDataCameraBlock()[0], 0x21);
    EXPECT_EQ(CoreDataSlot(CORE_SLOT_TEXTURES), nullptr);
    EXPECT_EQ(OptionDataSlot(OPTION_DATA_LOADING)[0], 0x44);
    EXPECT_EQ(OptionDataSlot(OPTION_DATA_TEXTURES), nullptr);
  }
  // A reload goes into the buffer it has.
  const void* buffer = g_SystemWork->coreData;
  ASSERT_TRUE(RunInTask(CoreDataReload));
  EXPECT_EQ(g_SystemWork->coreData, buffer);
}

// Two bytes and no bytes: neither file can hold its count. The load still ends, and the getters
// answer null with no package behind them.
TEST_F(ReadTest, APackageShorterThanItsCountIsNotUsed) {
  File("etc/core.dat", "ab");
  File("SS/jpn/option.dat", "");
  g_OptionWork->language = 0;
  ASSERT_TRUE(RunInTask(CoreDataLoad));
  EXPECT_EQ(g_SystemWork->coreData, nullptr);
  EXPECT_EQ(g_SystemWork->optionData, nullptr);
  EXPECT_EQ(CoreDataLightBlock(), nullptr);
  EXPECT_EQ(OptionDataSlot(OPTION_DATA_LOADING), nullptr);
}

}  // namespace

}  // namespace scenario_data_read_test
