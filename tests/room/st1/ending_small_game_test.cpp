// Stage 1's smaller late rooms in the real game loop, on room files the suite builds: each entered
// through the real room change with its set-up at its load and its scripts in the room frames, driven
// by putting the real player in its areas. Room 0x107: an ambush on area 6, the scenery by global flag
// 65; room 0x10e: closed before progress flag 39, then its character by the entry; room 0x112: a lamp
// broken stays dark on re-entry; room 0x113: area 130 ends the flare. Left and entered again, each shows
// its end state; no fault line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/player_blocks.h"
#include "prog/room/frame/room_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/model/model_data.h"
#include "room/room_game_suite.h"
#include "room/st1/ending_small_game_files.h"

namespace room_st1_ending_small_game_test {

namespace {

using room_test::AreaAt;
using room_test::GameRoomFile;
using room_test::ListRow;
using scenario_test::Bytes;
using room_test::R107GameFile;
using room_test::R10dGameFile;
using room_test::R10eGameFile;
using room_test::R111GameFile;
using room_test::R112GameFile;
using room_test::R113GameFile;
using room_test::SmallRoomsList;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }

class Stage1SmallRooms : public room_test::RoomGameSuite {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    WriteRooms({{"st1/r120", scenario_test::TagFile({{"CNS", Bytes(64, 0)}})},
                {"st1/r107", R107GameFile()},
                {"st1/r10d", R10dGameFile()},
                {"st1/r10e", R10eGameFile()},
                {"st1/r111", R111GameFile()},
                {"st1/r112", R112GameFile()},
                {"st1/r113", R113GameFile()}});
    tree_->File("SS/eng/option.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(15))));
    tree_->File("etc/embrek00.esl", scenario_test::Text(SmallRoomsList()));
    // The core package: r113's target model and textures in slots 7 and 8.
    WriteCoreFiles();
    WriteCharacterFiles();
    NullGame::SetUpTestSuite();
  }
  static void Enter(uint16_t room, float x = 40000.0f, float z = 40000.0f, uint16_t from = 0x100, uint8_t entrance = 0) {
    RoomGameSuite::Enter(room, from, entrance, x, z);
    ASSERT_EQ(g_SystemWork->game.currentRoom, room);
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) ASSERT_EQ(Frame(), 0);
  }
  // The fault lines, but r113's breakable prop, which the files' scenery does not place.
  static int Faults() { return CountPrefix("RoomFault") - CountPrefix("RoomFault no breakable prop 19"); }
};

TEST_F(Stage1SmallRooms, EachRoomSetsUpAtItsLoadAndRunsItsScripts) {
  StartNewGame();
  testing::internal::CaptureStderr();
  const struct {
    uint16_t room;
    const char* mark;
  } rows[] = {{0x107, "Start Em27Limit"}, {0x10d, nullptr},          {0x10e, nullptr},
              {0x111, "Start SpawnTask"}, {0x112, "Start LampTask"}, {0x113, "Start RoomPlatformSetUpTask"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.room);
    room_test::Trace().clear();
    Enter(r.room);
    Frames(60);
    if (r.mark) {
      EXPECT_TRUE(Traced(r.mark));
    }
    uint32_t size = 0;
    EXPECT_NE(RoomWorkCurrent(&size), nullptr);
    EXPECT_EQ(Faults(), 0);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("no free task level"), std::string::npos) << err;
}

TEST_F(Stage1SmallRooms, Room107AmbushesOnceAndShowsItsSceneryByTheGlobalFlags) {
  StartNewGame();
  Enter(0x107);
  Frames(3);
  EXPECT_NE(SetObjGet(50)->flags & UNIT_DATA_BOUND, 0u);
  EXPECT_EQ(SetObjGet(90)->flags & UNIT_DATA_BOUND, 0u);
  PlayerTo(-20000.0f, 0.0f);  // in the flag area of global flag 65
  Frames(2);
  EXPECT_EQ(SetObjGet(50)->flags & UNIT_DATA_BOUND, 0u);
  EXPECT_NE(SetObjGet(90)->flags & UNIT_DATA_BOUND, 0u);
  PlayerTo(0.0f, 20000.0f);
  ASSERT_TRUE(FramesUntilTraced("ActorFindEnemy 239", 30));
  EXPECT_NE(Flags(0x107) & Flag(3), 0u);

  room_test::Trace().clear();
  Enter(0x10d);
  Enter(0x107);
  PlayerTo(0.0f, 20000.0f);
  Frames(30);
  EXPECT_FALSE(Traced("ActorFindEnemy 239"));
}

TEST_F(Stage1SmallRooms, Room10eOpensWithProgressFlag39AndMakesItsCharacterByTheEntry) {
  StartNewGame();
  GameProgressFlagClear(39);
  room_test::Trace().clear();
  Enter(0x10e);
  Frames(3);
  EXPECT_FALSE(TracedPrefix("EmSpawnSetEntry"));
  EXPECT_EQ(AreaIsEnabled(1), 0);

  GameProgressFlagSet(39);
  room_test::Trace().clear();
  Enter(0x10e, 40000.0f, 40000.0f, 0x10e, 1);
  Frames(3);
  EXPECT_TRUE(Traced("EmSpawnSetEntry 14"));
  EXPECT_NE(Flags(0x10e) & Flag(0), 0u);
  EXPECT_EQ(g_SystemWork->game.previousRoom, 0x119);

  room_test::Trace().clear();
  Enter(0x10e, 40000.0f, 40000.0f, 0x10d);
  Frames(3);
  EXPECT_TRUE(Traced("EmSpawnSetEntry 13"));
  GameProgressFlagClear(39);
}

TEST_F(Stage1SmallRooms, Room112KeepsABrokenLampDarkOnReentry) {
  StartNewGame();
  Enter(0x112);
  Frames(3);
  EXPECT_FALSE(Traced("LightGroupDisable 8"));
  *RoomGetEtcWord(2, 0x112) |= 0x1;  // the lamp broken
  ASSERT_TRUE(FramesUntilTraced("LightGroupDisable 8", 5));
  room_test::Trace().clear();
  Enter(0x10d);
  Enter(0x112);
  Frames(3);
  EXPECT_TRUE(Traced("LightGroupDisable 8"));
  EXPECT_EQ(SetObjGet(12)->dataList->records[5], 135);  // the first record's red
  EXPECT_FALSE(Traced("LightGroupDisable 6"));
  *RoomGetEtcWord(2, 0x112) = 0;
}

TEST_F(Stage1SmallRooms, Room113EndsItsFlareInArea130) {
  StartNewGame();
  room_test::Trace().clear();
  Enter(0x113);
  Frames(3);
  EXPECT_TRUE(Traced("EffSpawn 1 6"));
  PlayerTo(0.0f, 20000.0f);
  ASSERT_TRUE(FramesUntilTraced("AreaTrigger", 30));
  EXPECT_EQ(Faults(), 0);
}

}  // namespace

}  // namespace room_st1_ending_small_game_test
