// The room-file frame: room flags at the ends of the word, work blocks, the first scene callback,
// room data blocks by index, units kept with their slot serial, parts past a model's parts and the
// event tasks a room leaves behind.
#include <gtest/gtest.h>

#include "console/sys_assert.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/world/objects/model_object.h"
#include "room/room_fixture.h"

namespace room_frame_room_frame_test {

namespace {

using room_test::Bytes;
using room_test::RoomTest;

using RoomFrame = RoomTest;

// Flag n is the mask 0x80000000 >> n, so flag 31 is 0x1 and flag 0 is 0x80000000. With both set
// the word reads 0x80000001, and clearing 31 must leave flag 0 alone.
TEST_F(RoomFrame, FlagThirtyOneIsTheLowestBitOfTheWord) {
  Enter(0x100);
  RoomState* state = RoomGetState(0x100);
  ASSERT_NE(state, nullptr);
  state->flags = 0;
  RoomFlagSet(31, 0x100);
  EXPECT_EQ(state->flags, 0x1u);
  EXPECT_NE(RoomFlagTest(31, 0x100), 0);
  RoomFlagSet(0, 0x100);
  EXPECT_EQ(state->flags, 0x80000001u);
  RoomFlagClear(31, 0x100);
  EXPECT_EQ(state->flags, 0x80000000u);
  EXPECT_EQ(RoomFlagTest(31, 0x100), 0);
}

using RoomFrameDeathTest = RoomTest;

TEST_F(RoomFrameDeathTest, FlagThirtyTwoHaltsWithTheHaltLine) {
  // The threadsafe style starts the test binary afresh for each death check, so the child runs
  // Enter itself before it reaches the halting call.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Enter(0x100);
  const auto halts = testing::ExitedWithCode(kExitHalt);
  // The exit happens in the child process, so the checks after it still run. Both the exit code
  // and the file-and-line text on stderr have to match.
  EXPECT_EXIT(RoomFlagSet(32, 0x100), halts, "HALT .*\\.cpp\\([0-9]+\\)");
  EXPECT_EXIT(RoomFlagClear(32, 0x100), halts, "HALT .*\\.cpp\\([0-9]+\\)");
  EXPECT_EXIT(RoomFlagTest(40, 0x100), halts, "HALT .*\\.cpp\\([0-9]+\\)");
}

TEST_F(RoomFrame, EveryEntryTakesAFreshZeroFilledWorkBlock) {
  struct Work {
    uint32_t words[34];
  };
  Work* work = nullptr;
  ASSERT_NE(RoomWorkTake(&work), nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(work) % 16, 0u);
  // Dirties the first block so that a second take returning memory without clearing it would show
  // up as nonzero words.
  for (uint32_t& w : work->words) w = 0xFFFFFFFFu;
  Work* first = work;
  ASSERT_NE(RoomWorkTake(&work), nullptr);
  EXPECT_NE(work, first);
  for (uint32_t w : work->words) EXPECT_EQ(w, 0u);
}

// The body is empty because only the function's address matters: the test compares it with what
// the lookup returns.
void Mine(EventInstance*, uint32_t) {}

TEST_F(RoomFrame, TheFirstSceneCallbackRegisteredUnderANameWins) {
  Enter(0x100);
  ASSERT_TRUE(EvtRegisterFunc("evt_r100s40_func", Mine));
  Init(R100Init);  // registers its own under the same name
  EvtSceneFunc found = nullptr;
  ASSERT_TRUE(EvtFindFunc(&found, "evt_r100s40_func"));
  EXPECT_EQ(found, Mine);
  // Finding a second name that only R100Init registers shows that its registrations ran, so Mine
  // was kept against a real rival.
  EXPECT_TRUE(EvtFindFunc(&found, "evt_r100s03_func"));
  EXPECT_NE(found, Mine);
}

TEST_F(RoomFrame, RoomDataBlocksAreTakenByIndexAndCheckedAgainstTheFile) {
  // Each block has its own length and fill byte, so an index off by one shows in both: index 1
  // must give 12 bytes of value 2.
  Bytes file = scenario_test::TagFile({{"AAA", Bytes(8, 1)}, {"BBB", Bytes(12, 2)}, {"CCC", Bytes(4, 3)}});
  Enter(0x100, file);
  uint32_t length = 0;
  uint8_t* block = RoomDataBlock(1, &length);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0], 2);
  EXPECT_EQ(length, 12u);
  ASSERT_NE(RoomDataBlock(2, &length), nullptr);
  EXPECT_EQ(length, 4u);
  struct Case {
    int n;
    const char* what;
  };
  // Three blocks make 3 the first index past the end. The length still holds 4 from the last good
  // call, so reading 0 proves that a refusal resets it.
  for (const Case& c : {Case{3, "past the count"}, Case{-1, "negative"}}) {
    EXPECT_EQ(RoomDataBlock(c.n, &length), nullptr) << c.what;
    EXPECT_EQ(length, 0u) << c.what;
  }
  // An offset past the file's end: that block is absent, the others stay.
  scenario_test::PutLE32(file_, 16 + 4 * 1, static_cast<uint32_t>(file_.size() + 64));
  TagBlockFileRegister(file_.data(), static_cast<uint32_t>(file_.size()), "st1/test.dat");
  EXPECT_EQ(RoomDataBlock(1, &length), nullptr);
  EXPECT_NE(RoomDataBlock(0, &length), nullptr);
  // A count whose table does not fit the file refuses every block.
  scenario_test::PutLE32(file_, 0, 1000);
  // With the offset table at byte 16, 1000 entries of 4 bytes would need 4016 bytes.
  TagBlockFileRegister(file_.data(), static_cast<uint32_t>(file_.size()), "st1/test.dat");
  EXPECT_EQ(RoomDataBlock(0, &length), nullptr);
  g_SystemWork->roomData = nullptr;
  EXPECT_EQ(RoomDataBlock(0, &length), nullptr);
}

TEST_F(RoomFrame, AKeptUnitIsNotTakenForALaterUnitInItsSlot) {
  EnemyBase* unit = Character(0x12, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
  ASSERT_NE(unit, nullptr);
  RoomUnitRef ref;
  RoomUnitSet(&ref, unit);
  EXPECT_EQ(RoomUnit<EnemyBase>(ref), unit);
  g_EnemyPool.Release(unit);
  g_EnemyPool.Sweep();
  g_EnemyPool.Sweep();
  EXPECT_EQ(RoomUnitGet(ref), nullptr);
  EnemyBase* later = nullptr;
  // Spawns until the pool hands out the old address again. The old pointer is only compared here,
  // not read.
  for (int i = 0; i < 40 && later != unit; ++i) later = Character(0x13, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
  ASSERT_EQ(later, unit);  // the same slot
  // The new unit is live, so the null that follows comes from the serial mismatch and not from a
  // dead unit.
  EXPECT_TRUE(UnitIsLive(later));
  EXPECT_EQ(RoomUnitGet(ref), nullptr);
  RoomUnitSet(&ref, nullptr);
  EXPECT_EQ(RoomUnitGet(ref), nullptr);
}

TEST_F(RoomFrame, APartPastAModelsPartsIsSkipped) {
  EXPECT_EQ(RoomModelPart(player_, 0), nullptr);  // the player's stand-in has no skeleton
  EXPECT_EQ(RoomModelPart(nullptr, 3), nullptr);
  EXPECT_EQ(RoomModelPart(player_, -1), nullptr);
}

int LiveEventTasks() {
  int n = 0;
  // Both end levels are included, and a task in any state but free counts.
  for (int level = EVT_LEVEL_FIRST; level <= EVT_LEVEL_LAST; ++level) n += TaskGetState(level) != TASK_STATE_FREE;
  return n;
}

TEST_F(RoomFrame, TheLeftRoomsEndlessTaskIsKilledAndTheNextRoomSeesOnlyItsOwn) {
  Enter(0x100, room_test::R100File());
  Init(R100Init);
  Frames(5);
  // Without a task running here, the zero after the leave would prove nothing.
  ASSERT_GE(LiveEventTasks(), 1);  // the music task never ends
  SceRoomLeave();
  EXPECT_EQ(LiveEventTasks(), 0);
  Enter(0x120);
  Init(R120Init);
  // A task left over from room 0x100 would raise this count to two.
  EXPECT_EQ(LiveEventTasks(), 1);  // the ending task
}

}  // namespace

}  // namespace room_frame_room_frame_test
