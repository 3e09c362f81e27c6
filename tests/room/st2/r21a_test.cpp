// Room 0x21a: the normal game's entry (trap finished, extras removed, entries 100 and 101 by zone 64),
// the wave of 94 to 96 tried once by the live count, the chain of nine steps one a frame with steps 7
// to 9 held by entries 105 to 107, the trap's fall through its states to the game over when its props
// cannot be made, and a replacement 450 frames after entry 100 is down.
#include <gtest/gtest.h>

#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/memory/sys_flag.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r21a_test {

namespace {

using room_test::Flag;
using room_test::St2Test;

constexpr uint16_t kRoom = 0x21a;

class R21a : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    Areas();
  }
  void Areas() {
    std::vector<scene_test::AreaDef> aev;
    for (uint8_t id : {3, 4, 5, 6, 7, 8}) aev.push_back(ScriptArea(id));
    for (uint32_t n : {64u, 65u, 66u}) aev.push_back(FlagArea(n));
    Build(aev, {});
    PlayerAway();
  }
  void TearDown() override {
    g_SystemWork->game.normalDifficulty = 0;
    St2Test::TearDown();
  }
  void Start(uint32_t flags, bool variant) {
    g_SystemWork->game.currentRoom = kRoom;
    g_SystemWork->game.normalDifficulty = variant ? 1 : 0;
    for (int n = 83; n <= 119; ++n) SetEntry(n);
    DoorAt(5);
    SetObjectsAt({25, 39, 63, 64, 65, 66});
    St2Test::Start(kRoom, flags, room_test::R21aFile(), R21aInit);
  }
  // Between the cases of a table: the tasks, characters, flags and scenery records of the last.
  void Reset() {
    EvtTaskKillAll();
    ReleaseCharacters();
    for (uint32_t& w : g_SystemWork->room.roomFlagBits) w = 0;
    g_SystemWork->game.shopFlags[0] = 0;
    room_test::Trace().clear();
    EtcReset();
    ObjPoolClear();
    ObjPoolInit(16);
    SetObjLoad(nullptr, 0, nullptr, 0, nullptr, 0);
    Areas();
  }
  static bool Flagged(int n) { return (RoomGetState(kRoom)->flags & Flag(n)) != 0; }
};

TEST_F(R21a, TheNormalGameFinishesTheTrapAtEntryAndBringsEntries100And101ByZone64) {
  Start(0, false);
  EXPECT_TRUE(Flagged(1));
  RoomFrames(R21aFrame, 3);
  for (int n : {84, 85, 89, 107, 110}) EXPECT_EQ(EmFindBySetNo(n), nullptr) << n;
  for (int n : {83, 86, 88, 91, 92}) EXPECT_NE(EmFindBySetNo(n), nullptr) << n;
  EXPECT_EQ(EmFindBySetNo(100), nullptr);
  PlayerTo(At(7));  // the trap's area does nothing
  RoomFrames(R21aFrame, 3);
  EXPECT_EQ(FlagArrayTest(0), 0u);
  PlayerTo(FlagAt(64));
  ASSERT_TRUE(FramesUntil(R21aFrame, "RoomFlagSet 6", 5));
  RoomFrames(R21aFrame, 1);
  EXPECT_NE(EmFindBySetNo(100), nullptr);
  EXPECT_NE(EmFindBySetNo(101), nullptr);
}

// Shop flag 19 tries the wave of 94 to 96 once: more than five living then, and it never comes.
TEST_F(R21a, TheWaveOf94To96IsTriedOnceByTheLiveCount) {
  for (int living : {5, 6}) {
    SCOPED_TRACE(living);
    Start(0, false);
    RoomFrames(R21aFrame, 2);
    ReleaseCharacters();
    for (int i = 0; i < living; ++i) Fighter(Vec4{-60000.0f + 1000.0f * i, 0.0f, 60000.0f, 1.0f}, false);
    ShopFlagSet(19);
    ASSERT_TRUE(FramesUntil(R21aFrame, "RoomFlagSet 2", 3));
    EXPECT_EQ(EmFindBySetNo(94) != nullptr, living <= 5);
    ReleaseCharacters();
    RoomFrames(R21aFrame, 3);
    EXPECT_EQ(EmFindBySetNo(94), nullptr) << "never tried again";
    Reset();
  }
}

// Zone 65 runs the chain one step a frame; steps 7 to 9 wait while any of 105 to 107 is active.
TEST_F(R21a, TheChainTakesOneStepAFrameAndWaitsOn105To107) {
  Start(Flag(2) | Flag(17), false);
  RoomFrames(R21aFrame, 2);
  ReleaseCharacters();
  ShopFlagSet(19);
  FlagArraySet(7);  // the wave of 105 to 107
  PlayerTo(FlagAt(65));
  ASSERT_TRUE(FramesUntil(R21aFrame, "RoomFlagSet 7", 4));
  for (int n : {105, 106}) {  // 107 the normal game removed at entry
    ASSERT_NE(EmFindBySetNo(n), nullptr) << n;
    EmFindBySetNo(n)->stateBits |= 1u << 5;
  }
  for (int step = 8; step <= 12; ++step) {
    const int before = Calls("RoomFlagSet");
    RoomFrames(R21aFrame, 1);
    EXPECT_TRUE(Traced("RoomFlagSet " + std::to_string(step)));
    EXPECT_EQ(Calls("RoomFlagSet"), before + 1) << "one step a frame";
  }
  RoomFrames(R21aFrame, 5);
  EXPECT_FALSE(Traced("RoomFlagSet 13"));
  for (int n : {105, 106}) Deactivate(EmFindBySetNo(n));
  RoomFrames(R21aFrame, 3);
  for (int step : {13, 14, 15, 16}) EXPECT_TRUE(Traced("RoomFlagSet " + std::to_string(step))) << step;
  for (int n : {119, 117, 115, 116, 118, 111, 112, 113, 114}) EXPECT_NE(EmFindBySetNo(n), nullptr) << n;
}

// Without the props (no core data, said once) the trap cannot be stopped: its states 1 to 6 come
// at their heights and times, and at the floor the game over and the crush view start.
TEST_F(R21a, TheTrapFallsThroughItsStatesToTheGameOverWithoutProps) {
  testing::internal::CaptureStderr();
  Start(0, true);
  PlayerTo(At(7));
  ASSERT_TRUE(FramesUntil(R21aFrame, "FlagArraySet 0", 4));
  PlayerAway();
  RoomFrames(R21aFrame, 5);
  EvtSkip();
  ASSERT_TRUE(FramesUntil(R21aFrame, "EffSpawn 1 11", 5));
  EXPECT_TRUE(Traced("EmDoorClose"));
  EXPECT_NE(EmFindBySetNo(100), nullptr);
  EXPECT_NEAR(SetObjGet(63)->position.y, 3095.0f, 1.0f);
  int frames = 0;
  while (!Traced("Trap state 1") && frames < 2000) RoomFrames(R21aFrame, 1), ++frames;
  EXPECT_NEAR(frames, 1800, 2);
  EXPECT_LE(SetObjGet(63)->position.y, 1500.0f);
  ASSERT_TRUE(FramesUntil(R21aFrame, "Trap state 3", 60));
  EXPECT_LE(SetObjGet(63)->position.y, 1400.0f);
  ASSERT_TRUE(FramesUntil(R21aFrame, "Trap state 6", 60));
  EXPECT_LE(SetObjGet(63)->position.y, 1100.0f);
  ASSERT_TRUE(FramesUntil(R21aFrame, "SceGamePortGet().GameOverStart", 60));
  RoomFrames(R21aFrame, 100);
  EXPECT_TRUE(Traced("GameFlagSet 1"));
  EXPECT_NE(g_SystemWork->room.gameFlags & (0x80000000u >> 1), 0u);
  EXPECT_EQ(Calls("RoomFault no prop data"), 1);
  EXPECT_FALSE(Flagged(1));
  testing::internal::GetCapturedStderr();
}

// Entry 100 down while the trap runs: entry 102 comes 450 frames later, once.
TEST_F(R21a, AReplacementComes450FramesAfterEntry100IsDown) {
  testing::internal::CaptureStderr();
  Start(0, true);
  PlayerTo(At(7));
  ASSERT_TRUE(FramesUntil(R21aFrame, "FlagArraySet 0", 4));
  PlayerAway();
  RoomFrames(R21aFrame, 3);
  EvtSkip();
  ASSERT_TRUE(FramesUntil(R21aFrame, "EffSpawn 1 11", 5));
  Deactivate(EmFindBySetNo(100));
  EmFindBySetNo(101)->stateBits |= 1u << 5;
  RoomFrames(R21aFrame, 440);
  EXPECT_EQ(EmFindBySetNo(102), nullptr);
  ASSERT_TRUE(FramesUntil(R21aFrame, "FlagArraySet 5", 20));
  EXPECT_NE(EmFindBySetNo(102), nullptr);
  EXPECT_EQ(EmFindBySetNo(103), nullptr);
  testing::internal::GetCapturedStderr();
}

}  // namespace

}  // namespace room_st2_r21a_test
