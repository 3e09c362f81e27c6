// Rooms 0x312, 0x315 and 0x316 in the real game loop, on room files and a placement list the suite
// writes, each entered through the real room change from room 0x30e, run 300 frames, left and entered
// again: r312's door opened once and open on return; r315's arrival played by the real player (its
// motion to the end, then control back) and its slide rebuilt on return; r316's first visit through the
// chapter end into the fight, and on return the fight again at once with door 1's hook armed. Each case
// keeps a golden table, prints no fault line of its room and gives one table in two runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/player/base/player_base.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/golden_trace.h"
#include "room/st2/st2_game.h"
#include "room/st3/st3h_files.h"
#include "room/st3/stage3_rooms_st3h_game_files.h"

namespace room_st3_stage3_rooms_st3h_game_test {

namespace {

using room_test::AreaAt;
using room_test::ListRow;
using scenario_test::Bytes;
using room_test::stage3_312::kAwayZ;
using room_test::stage3_312::kAwayX;
using room_test::stage3_312::FarAreas;
using room_test::stage3_312::R312GameFile;
using room_test::stage3_312::R315GameFile;
using room_test::stage3_312::R316GameFile;
using room_test::stage3_312::List7;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }
constexpr uint16_t kNeighbour = 0x30e;

class St3hGame : public room_test::St2Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st3/r312", R312GameFile()},
                  {"st3/r315", R315GameFile()},
                  {"st3/r316", R316GameFile()},
                  {"st3/r30e", room_test::GameRoomFile({}, {}, {}, 4, {})}});
    tree_->File("etc/embrek07.esl", scenario_test::Text(List7()));
    NullGame::SetUpTestSuite();
  }
  // The room entered from its neighbour, the player far from its areas.
  static void EnterRoom(uint16_t room) { Enter(room, kNeighbour, 0, kAwayX, kAwayZ); }
  static void Leave(uint16_t room) { Enter(kNeighbour, room, 0, kAwayX, kAwayZ); }
  static void Run(int frames) {
    for (int i = 0; i < frames; ++i) ASSERT_EQ(Frame(), 0);
  }
  // The case run twice, one table; no fault line of the room.
  void Twice(uint16_t room, std::vector<std::string> (St3hGame::*run)()) {
    testing::internal::CaptureStderr();
    const std::vector<std::string> first = (this->*run)();
    const std::vector<std::string> second = (this->*run)();
    EXPECT_EQ(first, second) << "two runs, one table";
    char name[16];
    std::snprintf(name, sizeof name, "room 0x%03x", room);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find(name), std::string::npos) << "no fault line";
    golden_.ExpectGolden(__FILE__);
  }

 public:
  std::vector<std::string> Run312() {
    constexpr float kOpen = -110.0f * 3.14159265f / 180.0f;
    StartNewGame();
    room_test::Trace().clear();
    golden_.Start();
    EnterRoom(0x312);
    EXPECT_TRUE(InRoomNumber(0x312));
    EXPECT_FLOAT_EQ(SetObjGet(56) ? SetObjGet(56)->rotation.y : -1.0f, 0.0f);
    AreaTrigger(6);
    EXPECT_TRUE(RunUntil([] { return (Flags(0x312) & Flag(2)) != 0; }, 10));
    Run(300);
    EXPECT_NEAR(SetObjGet(56) ? SetObjGet(56)->rotation.y : 0.0f, kOpen, 1e-4f);
    golden_.Sample();
    Leave(0x312);
    EnterRoom(0x312);
    EXPECT_NEAR(SetObjGet(56) ? SetObjGet(56)->rotation.y : 0.0f, kOpen, 1e-4f) << "open on return";
    EXPECT_EQ(AreaIsEnabled(6), 0);
    Run(30);
    EXPECT_FALSE(TracedPrefix("RoomFault"));
    golden_.Sample();
    return golden_.Rows();
  }

  std::vector<std::string> Run315() {
    StartNewGame();
    room_test::Trace().clear();
    golden_.Start();
    EnterRoom(0x315);
    EXPECT_TRUE(InRoomNumber(0x315));
    EXPECT_TRUE(FramesUntilTraced("PlSetExtRoutine arrival", 5));
    EXPECT_FLOAT_EQ(g_PlayerUnit->position.x, 8600.0f);
    EXPECT_FLOAT_EQ(g_PlayerUnit->rotation.y, -1.67f);
    EXPECT_EQ(static_cast<EnemyBase*>(g_PlayerUnit)->routine[0], PL_MAIN_EXTERNAL);
    EXPECT_TRUE(FramesUntilTraced("PlClearExtRoutine", 60)) << "the motion played to its end";
    EXPECT_NE(static_cast<EnemyBase*>(g_PlayerUnit)->routine[0], PL_MAIN_EXTERNAL);
    EXPECT_EQ(g_EvtTasks.eventLock, 0);
    AreaTrigger(3);
    EXPECT_TRUE(RunUntil([] { return (Flags(0x315) & Flag(3)) != 0; }, 10));
    Run(300);
    EXPECT_NEAR(SetObjGet(31) ? SetObjGet(31)->position.x : 0.0f, 31800.0f, 1e-1f);
    golden_.Sample();
    Leave(0x315);
    room_test::Trace().clear();
    EnterRoom(0x315);
    EXPECT_NEAR(SetObjGet(31) ? SetObjGet(31)->position.x : 0.0f, 31800.0f, 1e-1f) << "slid on return";
    Run(30);
    EXPECT_FALSE(Traced("PlSetExtRoutine arrival")) << "the arrival once";
    EXPECT_FALSE(TracedPrefix("RoomFault"));
    golden_.Sample();
    return golden_.Rows();
  }

  std::vector<std::string> Run316() {
    StartNewGame();
    room_test::Trace().clear();
    golden_.Start();
    EnterRoom(0x316);
    EXPECT_TRUE(InRoomNumber(0x316));
    EXPECT_TRUE(FramesUntilTraced("SceChapterEnd 15 -1", 30));
    // The results' question answered on the pad.
    DwrPadScript pad;
    for (int k = 0; k < 8; ++k) pad.Add(10, 0), pad.Add(1, DWR_PAD_BUTTON_CROSS);
    pad.Add(1, 0);
    DwrPadScriptInstall(&pad);
    EXPECT_TRUE(FramesUntilTraced("ActorFindEnemy 4 made", 3000)) << "the fight after the chapter end";
    DwrPadScriptInstall(nullptr);
    EXPECT_TRUE(Traced("SsRequest"));
    Run(300);
    for (int n : {4, 6, 7}) EXPECT_NE(EmFindBySetNo(n), nullptr) << n;
    golden_.Sample();
    Leave(0x316);
    room_test::Trace().clear();
    EnterRoom(0x316);
    for (int n : {4, 6, 7}) EXPECT_NE(EmFindBySetNo(n), nullptr) << n << " placed again by the load";
    Run(40);
    EXPECT_FALSE(TracedPrefix("ActorFindEnemy")) << "four stand: the cap holds";
    if (EnemyBase* e = EmFindBySetNo(12)) g_EnemyPool.ReleaseNow(e);
    EXPECT_TRUE(FramesUntilTraced("ActorFindEnemy 4 made", 5)) << "the fight's script runs again";
    EXPECT_FALSE(Traced("SceChapterEnd 15 -1"));
    EXPECT_NE(AreaFind(1) ? AreaFind(1)->exitHook : nullptr, nullptr);
    Run(30);
    EXPECT_FALSE(TracedPrefix("RoomFault"));
    golden_.Sample();
    return golden_.Rows();
  }

 protected:
  room_test::GoldenTrace golden_;
};

class R312Game : public St3hGame {};
class R315Game : public St3hGame {};
class R316Game : public St3hGame {};

TEST_F(R312Game, Room312OpensItsDoorOnceAndKeepsItOpen) { Twice(0x312, &St3hGame::Run312); }
TEST_F(R315Game, Room315PlaysItsArrivalOnceAndKeepsItsSlide) { Twice(0x315, &St3hGame::Run315); }
TEST_F(R316Game, Room316EndsItsChapterBeforeItsFightAndResumesTheFight) { Twice(0x316, &St3hGame::Run316); }

}  // namespace

}  // namespace room_st3_stage3_rooms_st3h_game_test
