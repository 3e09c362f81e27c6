// Room 0x320 in the real game loop, on a room file the suite writes, entered through the real room
// change, run, left and entered again: the opening on area 5 plays both scenes (flag 0, the music
// watch), the slide of set object 54 on area 45 opens lock 110 and saves the restart point; entered
// again no opening runs and the slide stands open at once. A second suite plays blasts 2 and 3: the ally
// (entry 100 of list 7) takes orders 2 and 3 from the game flags of two flag areas, and each blast waits
// for global flag 0, which a third flag area raises. The suites leave only to room 0x325, so that no
// other room's script runs. Each run's rows of (frame, flag, event) match a golden table, twice the
// same, with no fault line.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/area/area_items.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/model_object.h"
#include "room/golden_trace.h"
#include "room/room_game_files.h"
#include "room/st3/st3_game.h"
#include "room/st3/st3n_files.h"
#include "scenario/scene_builders.h"
#include "room/st3/stage3_rooms_st3j_game_files.h"
#include "room/st3/stage3_rooms_st3n_game_files.h"

namespace room_st3_stage3_rooms_st3n_game_test {

namespace {

using room_test::AreaAt;
using scenario_test::Bytes;
using room_test::stage3_320::R320GameFile;
using room_test::stage3_31a::R325GameFile;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }
constexpr char kScene00[] = "event/evd/r320s00.evd", kScene01[] = "event/evd/r320s01.evd";


class R320Game : public room_test::St3Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st3/r320", R320GameFile()}, {"st3/r325", R325GameFile()}}, CoreWithProps());
    for (const char* scene : {kScene00, kScene01})
      tree_->File(scene, scenario_test::Text(scene_test::EventFile(scene, {scene_test::Cut(0, 20)})));
    NullGame::SetUpTestSuite();
  }
  static void Away() { PlayerTo(-40000.0f, -40000.0f); }
  static bool Locked() { return g_EvtTasks.eventLock != 0; }
};

TEST_F(R320Game, Room320PlaysItsOpeningAndSlideOnceAndRebuildsThemOnReturn) {
  TwoRuns(__FILE__, {"room 0x320"}, [this] {
    Enter(0x320, 0x325, 0, -40000.0f, -40000.0f);
    golden_.Sample();
    ASSERT_TRUE(InRoomNumber(0x320));
    EXPECT_NE(Flags(0x320) & Flag(23), 0u) << "the first-entry music";
    PlayerTo(0.0f, 20000.0f);
    ASSERT_TRUE(FramesUntilTraced(std::string("EvtPlay ") + kScene00, 30));
    Away();
    ASSERT_TRUE(FramesUntilTraced(std::string("EvtPlay ") + kScene01, 300)) << "the first scene not skipped";
    ASSERT_TRUE(RunUntil([] { return !Locked(); }, 600));
    EXPECT_NE(Flags(0x320) & Flag(0), 0u);
    golden_.Sample();
    const float x = SetObjGet(54)->position.x;
    PlayerTo(20000.0f, 20000.0f);
    ASSERT_TRUE(RunUntil([] { return (Flags(0x320) & Flag(22)) != 0; }, 30));
    Away();
    ASSERT_TRUE(RunUntil([] { return !Locked(); }, 300));
    EXPECT_TRUE(FlagWordsTest(g_SystemWork->game.doorUnlockFlags, 8, 110));
    EXPECT_TRUE(Traced("GameSnapshotSave"));
    EXPECT_NE(Flags(0x320) & Flag(18), 0u);
    RunUntil([] { return false; }, 300);
    golden_.Sample();
    Enter(0x325, 0x320, 0, -40000.0f, -40000.0f);
    golden_.Sample();
    Enter(0x320, 0x325, 0, -40000.0f, -40000.0f);
    golden_.Sample();
    EXPECT_FALSE(Locked()) << "no opening on return";
    RunUntil([] { return false; }, 30);
    EXPECT_EQ(AreaIsEnabled(44), 0);
    EXPECT_EQ(SetObjGet(54)->position.x, x) << "the slide moves the object's first part, not the object";
    RunUntil([] { return false; }, 270);
  });
}

// ---- Blasts 2 and 3 ---------------------------------------------------------------------------------

// A flag area raising a game flag (n) while the player stands in it.
scene_test::AreaDef FlagAreaAt(int id, float x, float z, uint16_t n) {
  scene_test::AreaDef a = AreaAt(AREA_KIND_FLAG, id, x, z);
  a.data = {{AREA_FLAG_TARGET, scene_test::U8(AREA_FLAG_GLOBAL)}, {AREA_FLAG_OPERATION, scene_test::U8(0)},
            {AREA_FLAG_NUMBER, scene_test::U16(n)}};
  return a;
}
constexpr float kSignalX = 20000.0f, kSignalZ = -20000.0f;
// Game flags 65 (order 2) at area 60 and 66 (order 3) at area 61; global flag 0 (the blast signal) at
// area 62, inside blast 3's area 47; item area 140 with its item in area 47.
Bytes R320BlastsFile() {
  const std::vector<scene_test::AreaDef> areas = {FlagAreaAt(60, -20000.0f, 20000.0f, 65),
                                                  FlagAreaAt(61, -20000.0f, -20000.0f, 66),
                                                  FlagAreaAt(62, kSignalX, kSignalZ, 0),
                                                  AreaAt(AREA_KIND_PRESENCE, 47, kSignalX, kSignalZ, 3000.0f)};
  scene_test::AreaDef item = AreaAt(AREA_KIND_ITEM, 140 - AREA_ITEM_ID_BIAS, 60000.0f, 60000.0f, 500.0f);
  item.data = {{AREA_ITEM_POSITION, scene_test::F32s({kSignalX, 0.0f, kSignalZ})},
               {AREA_ITEM_ID, scene_test::U16(30)}, {AREA_ITEM_FLAG, scene_test::U16(71)}};
  return room_test::GameRoomFile(areas, {item}, {54}, 40, room_test::R320Blocks());
}
// List 7: the ally, entry 100 of room 0x320 (a common-family stand-in, always aware: a point order does
// not end its readiness), made only by the room's script.
Bytes R320List7() {
  Bytes list = room_test::PlacementList(0x320, {room_test::ListRow{100, -60000.0f, -60000.0f, false, 100}});
  DwrStoreLE32(list.data() + EM_SET_ENTRY_SIZE * 100 + EM_SET_ENTRY_FLAGS, EM_PLACE_ALWAYS_AWARE);
  return list;
}

class R320BlastsGame : public room_test::St3Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st3/r320", R320BlastsFile()}, {"st3/r325", R325GameFile()}}, CoreWithProps());
    tree_->File("etc/embrek07.esl", scenario_test::Text(R320List7()));
    NullGame::SetUpTestSuite();
  }
  static void Away() { PlayerTo(-40000.0f, -40000.0f); }
  static bool Unlocked(int n) { return RunUntil([] { return g_EvtTasks.eventLock == 0; }, n); }
  // The order given with the player in its flag area.
  static void Order(float x, float z, const char* line) {
    PlayerTo(x, z);
    ASSERT_TRUE(FramesUntilTraced(line, 6000)) << line;
    Away();
  }
};

TEST_F(R320BlastsGame, Room320sBlastsWaitForTheFlagAreasSignal) {
  TwoRuns(__FILE__, {"room 0x320"}, [this] {
    // The opening seen, blast 1 done, squads A and B come, the first-entry music played.
    RoomGetState(0x320)->flags = Flag(0) | Flag(1) | Flag(9) | Flag(10) | Flag(23);
    Enter(0x320, 0x325, 0, -40000.0f, -40000.0f);
    ASSERT_TRUE(InRoomNumber(0x320));
    ASSERT_NE(EmFindBySetNo(100), nullptr) << "the ally";
    golden_.Sample();
    Order(-20000.0f, 20000.0f, "AllyOrder 1 24000");
    RunUntil([] { return false; }, 60);
    EXPECT_EQ(Flags(0x320) & Flag(2), 0u) << "blast 2 waits for its signal";
    PlayerTo(kSignalX, kSignalZ);
    ASSERT_TRUE(RunUntil([] { return (Flags(0x320) & Flag(2)) != 0; }, 30));
    Away();
    ASSERT_TRUE(RunUntil([] { return g_EvtTasks.eventLock != 0; }, 60)) << "its camera moment";
    ASSERT_TRUE(Unlocked(300));
    EXPECT_TRUE(Traced("Blast 71899 9544 27199"));
    golden_.Sample();
    Order(-20000.0f, -20000.0f, "AllyOrder 2 24000");
    RunUntil([] { return false; }, 60);
    EXPECT_EQ(Flags(0x320) & Flag(3), 0u) << "blast 3 waits for its signal";
    PlayerTo(kSignalX, kSignalZ);
    ASSERT_TRUE(RunUntil([] { return (Flags(0x320) & Flag(3)) != 0; }, 30));
    ASSERT_TRUE(RunUntil([] { return g_EvtTasks.eventLock != 0; }, 60)) << "its camera moment";
    ASSERT_TRUE(Unlocked(300));
    RunUntil([] { return false; }, 2);
    EXPECT_FLOAT_EQ(g_PlayerUnit->position.x, 58557.0f) << "out of area 47";
    EXPECT_EQ(AreaIsEnabled(140), 0) << "its item gone with the floor";
    Away();
    RunUntil([] { return false; }, 60);
    golden_.Sample();
    Enter(0x325, 0x320, 0, -40000.0f, -40000.0f);
    golden_.Sample();
    Enter(0x320, 0x325, 0, -40000.0f, -40000.0f);
    ASSERT_TRUE(InRoomNumber(0x320));
    EXPECT_EQ(Flags(0x320) & (Flag(2) | Flag(3)), Flag(2) | Flag(3));
    RunUntil([] { return false; }, 300);
    golden_.Sample();
  });
}

}  // namespace

}  // namespace room_st3_stage3_rooms_st3n_game_test
