#include "prog/runtime/memory/work.h"

#include <gtest/gtest.h>

#include <cstring>

#include "console/lib_eekernel.h"
#include "console/libgraph.h"

namespace runtime_memory_work_test {

namespace {

uint32_t g_nowMs = 0;
uint32_t FakeClock() { return g_nowMs; }

class WorkTest : public testing::Test {
 protected:
  void SetUp() override {
    WorkRecordsClear();
    SysMsClockSet(FakeClock);
  }
  void TearDown() override {
    SysMsClockSet(nullptr);
    WorkRecordsClear();
  }
};

// Fills every byte of SystemWork with a pattern, so a clear shows which bytes it reached.
void Scribble() { std::memset(static_cast<void*>(g_SystemWork), 0x5A, sizeof(SystemWork)); }

TEST_F(WorkTest, RoomLoadKeepsTheGamePartAndStatusWordFour) {
  Scribble();
  SystemWorkClearRoom();
  const SystemWork& sw = *g_SystemWork;
  // Cleared: the per-room part, both room flag words, status words 1 to 3.
  EXPECT_EQ(sw.room.gameFlags, 0u);
  EXPECT_EQ(sw.room.roomFlagBits[0], 0u);
  EXPECT_EQ(sw.room.roomFlagBits[ROOM_FLAG_WORDS - 1], 0u);
  EXPECT_EQ(sw.room.roomWork, nullptr);
  EXPECT_EQ(sw.room.words[sizeof sw.room.words - 1], 0);
  EXPECT_EQ(sw.roomFlags, 0u);
  EXPECT_EQ(sw.roomFlags2, 0u);
  EXPECT_EQ(sw.game.status1, 0u);
  EXPECT_EQ(sw.game.status2, 0u);
  EXPECT_EQ(sw.game.status3, 0u);
  // Kept: status word 4, the rest of the game part and what lies around the per-room part.
  EXPECT_EQ(sw.game.status4, 0x5A5A5A5Au);
  EXPECT_EQ(sw.game.playTime, 0x5A5A5A5Au);
  EXPECT_EQ(sw.game.reserved0, 0x5A5A5A5Au);
  EXPECT_EQ(sw.scriptFlags, 0x5A5A5A5Au);
  EXPECT_EQ(sw.persistentFlags, 0x5A5A5A5Au);
  EXPECT_EQ(sw.camera.reserved284[19], 0x5A);
}

TEST_F(WorkTest, SoftResetKeepsOnlyTheHead) {
  Scribble();
  SystemWorkClearReset();
  const SystemWork& sw = *g_SystemWork;
  EXPECT_EQ(sw.developerHost, 0x5A);
  EXPECT_EQ(sw.teardown, 0x5A);
  EXPECT_EQ(sw.seenUnlocks, 0x5A5A5A5Au);
  // Everything from the reset-cleared part to the end, the play statistics of the game part with it.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&sw);
  for (size_t i = offsetof(SystemWork, resetFirst); i < sizeof(SystemWork); ++i)
    ASSERT_EQ(bytes[i], 0) << "byte " << i;
  EXPECT_EQ(sw.game.totalKills, 0u);
  EXPECT_EQ(sw.tail[sizeof sw.tail - 1], 0);
}

TEST_F(WorkTest, BootClearsBothRecords) {
  Scribble();
  std::memset(static_cast<void*>(g_OptionWork), 0x5A, sizeof(OptionWork));
  WorkRecordsClear();
  EXPECT_EQ(g_SystemWork->developerHost, 0);
  EXPECT_EQ(g_SystemWork->tail[sizeof g_SystemWork->tail - 1], 0);
  EXPECT_EQ(g_OptionWork->reserved44[2], 0u);
}

TEST_F(WorkTest, PlayTimeCountsClockSeconds) {
  SystemWork& sw = *g_SystemWork;
  g_nowMs = 100'000;
  GamePlayTimeMark();
  EXPECT_EQ(sw.frameTimerBase, 100u);

  struct Step {
    uint32_t nowMs;
    uint32_t playTime;
  };
  const Step steps[] = {
      {100'999, 0},   // less than a second since the base
      {160'500, 60},  // whole seconds only; the base moves with every update
      {161'000, 61},
      {50'000, 61},   // the clock went back (it wraps): nothing added, the base follows
      {55'000, 66},
  };
  for (const Step& s : steps) {
    g_nowMs = s.nowMs;
    GamePlayTimeUpdate();
    EXPECT_EQ(sw.game.playTime, s.playTime) << s.nowMs;
    EXPECT_EQ(sw.frameTimerBase, s.nowMs / 1000);
  }
}

TEST_F(WorkTest, PlayTimeNeverExceedsItsLimit) {
  SystemWork& sw = *g_SystemWork;
  sw.game.playTime = GAME_PLAY_TIME_MAX - 10;
  sw.frameTimerBase = 0;
  g_nowMs = 4'000'000'000u;  // a very long way past the base
  GamePlayTimeUpdate();
  EXPECT_EQ(sw.game.playTime, GAME_PLAY_TIME_MAX);
  g_nowMs += 5000;
  GamePlayTimeUpdate();
  EXPECT_EQ(sw.game.playTime, GAME_PLAY_TIME_MAX);
  // A corrupt play time above the limit is brought back to it.
  sw.game.playTime = 0xFFFFFFF0u;
  GamePlayTimeUpdate();
  EXPECT_EQ(sw.game.playTime, GAME_PLAY_TIME_MAX);

  uint32_t h, m, s;
  SysSplitSeconds(GAME_PLAY_TIME_MAX, &h, &m, &s);
  EXPECT_EQ(h * 10000 + m * 100 + s, 995959u);
  SysSplitSeconds(400000, &h, &m, &s);
  EXPECT_EQ(h * 10000 + m * 100 + s, 995959u);
  SysSplitSeconds(3725, &h, &m, &s);
  EXPECT_EQ(h * 10000 + m * 100 + s, 10205u);
}

TEST_F(WorkTest, PacketBufferFollowsTheFrameParity) {
  PacketBufferCreate();
  uint8_t* start = PacketBufferStart();
  ASSERT_NE(start, nullptr);
  g_SystemWork->frameParity = 1;  // an odd frame
  PacketBufferBegin();
  EXPECT_EQ(PacketAlloc(2), start + 1024);
  g_SystemWork->frameParity = 2;  // only bit 0 counts
  PacketBufferBegin();
  EXPECT_EQ(PacketAlloc(1), start);
}

TEST(WorkLayout, SavedPartsKeepTheirFormat) {
  // The game part is copied whole into snapshots and saves; OptionWork's 56 bytes into the system file.
  EXPECT_EQ(sizeof(SystemWorkGame), 13584u);
  EXPECT_EQ(sizeof(OptionWork), 56u);
  EXPECT_EQ(sizeof(CamBlock), 304u);
  EXPECT_EQ(offsetof(SystemWork, resetFirst), 20u);
  // Offset 9 of the game part is the stage byte of the current room.
  SystemWorkGame g{};
  g.currentRoom = 0x0312;
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&g)[9], 0x03);
}

}  // namespace

}  // namespace runtime_memory_work_test
