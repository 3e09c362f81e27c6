// Room 0x11d in the real game loop, on a room file and a placement list the suite builds: entered
// through the real room change, its set-up run at its load and its scripts in the room frames, driven
// by putting the real player in its areas. The first visit's sweep ends in the storm and the music;
// area 2 wakes the wave; area 6 plays the carrier sequence (entries 230 and 236, the held model, the
// pickup from the core data) to its end; area 22 springs the first ambush. Left and entered again, the
// wave restarts at once and the carrier is rebuilt while its item is not taken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/player_blocks.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/room_game_suite.h"
#include "room/st1/r11d_files.h"
#include "room/st1/ending_carrier_game_files.h"

namespace room_st1_ending_carrier_game_test {

namespace {

using room_test::AreaAt;
using room_test::GameRoomFile;
using room_test::ListRow;
using scenario_test::Bytes;
using room_test::R11aGameFile;
using room_test::R11dGameFile;
using room_test::CarrierList;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }

class Stage1Carrier : public room_test::RoomGameSuite {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    WriteRooms({{"st1/r120", scenario_test::TagFile({{"CNS", Bytes(64, 0)}})},
                {"st1/r11a", R11aGameFile()},
                {"st1/r11d", R11dGameFile()}});
    WriteCoreFiles();
    // The list the stage's load picks (0 from the new game's first room, 1 from 0x10c on).
    for (const char* list : {"etc/embrek00.esl", "etc/embrek01.esl"}) tree_->File(list, scenario_test::Text(CarrierList()));
    WriteCharacterFiles();
    NullGame::SetUpTestSuite();
  }
  static void Enter(uint16_t room, float x, float z) {
    RoomGameSuite::Enter(room, 0x11a, 0, x, z);
    ASSERT_EQ(g_SystemWork->game.currentRoom, room);
  }
};

TEST_F(Stage1Carrier, Room11dSweepsWakesItsWavePlaysTheCarrierAndAmbushes) {
  StartNewGame();
  testing::internal::CaptureStderr();
  Enter(0x11d, 40000.0f, 40000.0f);
  EXPECT_NE(StatFlagTest(53), 0u);
  ASSERT_TRUE(FramesUntilTraced("Start LightningTask", 900)) << "the sweep ends";
  EXPECT_NE(Flags(0x11d) & Flag(2), 0u);
  EXPECT_TRUE(Traced("Start MusicTask"));
  EXPECT_EQ(g_EvtTasks.eventLock, 0);

  // The six the set-up bound stand: the wave waits for fewer than five. Beaten, it starts.
  PlayerTo(0.0f, 20000.0f);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FALSE(Traced("Alert 210"));
  std::vector<BaseObject*> bound;
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    const auto* e = static_cast<const EnemyBase*>(o);
    if (e->setNumber >= 220 && e->setNumber <= 228) bound.push_back(o);
  }
  EXPECT_EQ(bound.size(), 6u);
  for (BaseObject* o : bound) g_EnemyPool.Release(o);
  ASSERT_TRUE(FramesUntilTraced("Alert 210", 60));
  ASSERT_TRUE(FramesUntilTraced("Alert 215", 90));
  EXPECT_NE(Flags(0x11d) & Flag(0), 0u);

  PlayerTo(20000.0f, 0.0f);
  ASSERT_TRUE(FramesUntilTraced("ObjCreateModel", 120));
  EXPECT_NE(Flags(0x11d) & Flag(3), 0u);
  ASSERT_TRUE(FramesUntilTraced("ActorBindEnemy 236", 900)) << "the carrier lands";
  ASSERT_TRUE(FramesUntilTraced("ActorFindEnemy 244", 900)) << "the sequence ends";
  EXPECT_EQ(StatFlagTest(70), 0u);
  EXPECT_EQ(FlagArrayTest(2), 0u);
  EXPECT_NE(FlagArrayTest(0), 0u);
  EXPECT_NE(FlagArrayTest(1), 0u);
  EXPECT_NE(SetObjGet(26)->flags & UNIT_DATA_BOUND, 0u);
  EXPECT_EQ(SetObjGet(50)->flags & UNIT_DATA_BOUND, 0u);
  EXPECT_EQ(g_EvtTasks.eventLock, 0);

  PlayerTo(0.0f, -20000.0f);
  ASSERT_TRUE(FramesUntilTraced("ActorStartScript 231", 60));
  EXPECT_NE(Flags(0x11d) & Flag(6), 0u);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Frame(), 0);

  // Entered again: the storm at once, the wave restarted, the carrier rebuilt (its item not taken).
  room_test::Trace().clear();
  Enter(0x11a, 40000.0f, 40000.0f);
  Enter(0x11d, 40000.0f, 40000.0f);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FALSE(Traced("Start IntroTask"));
  EXPECT_TRUE(Traced("Start WaveEvent"));
  EXPECT_TRUE(Traced("ObjCreateModel"));
  EXPECT_FALSE(Traced("ActorStartScript 231"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("room 0x11d:"), std::string::npos) << err;
}

}  // namespace

}  // namespace room_st1_ending_carrier_game_test
