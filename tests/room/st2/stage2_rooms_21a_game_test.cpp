// Stage 2's rooms 0x21a, 0x21b and 0x21d in the real game loop, on room files the suite writes, each
// entered through the real room change: r21a's trap stopped by its four props (also after a full pool
// refused them) and failed to the game over; r21b's ride from the start lever through its halt and the
// resume lever to the last wave; r21d's shutters, valve, generators and elevator by their questions.
// Each run traces its (frame, event) rows of flags, scenes, movies and chapter ends; two runs give one
// table, and no fault line is printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/common/obj_cast.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/pool/room_object.h"
#include "prog/object/rides/obj_ride_cars.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/room/frame/room_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/unit_refs.h"
#include "room/golden_trace.h"
#include "room/st2/st2_game.h"
#include "room/st2/stage2_rooms_21a_game_files.h"

namespace room_st2_stage2_rooms_21a_game_test {

namespace {

using room_test::AreaAt;
using room_test::kFloor;
using scenario_test::Bytes;
using room_test::stage2_21a::kEtcDoor;
using room_test::stage2_21a::R21aGameFile;
using room_test::stage2_21a::R21bGameFile;
using room_test::stage2_21a::R21dGameFile;

// The rows a run traces: the frame since the room's entry and the line of each flag, lock, snapshot,
// scene, movie, game over and chapter end.
class RowTable {
 public:
  void Begin() {
    rows_.clear();
    seen_ = room_test::Trace().size();
    frame_ = 0;
  }
  // Frames (at most n) until done; whether it came.
  bool Until(const std::function<bool()>& done, int n) {
    for (int i = 0; i < n; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  bool UntilTraced(const std::string& line, int n) {
    return Until([&] { return Traced(line); }, n);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
  bool Traced(const std::string& line) const {
    const auto& t = room_test::Trace();
    return std::find(t.begin() + static_cast<long>(start_), t.end(), line) != t.end();
  }
  bool Has(const std::string& event) const {
    for (const std::string& r : rows_)
      if (r.substr(r.find(' ') + 1) == event) return true;
    return false;
  }
  const std::vector<std::string>& Rows() const { return rows_; }
  int Count(const std::string& prefix) const {
    int n = 0;
    const auto& t = room_test::Trace();
    for (size_t i = start_; i < t.size(); ++i) n += t[i].rfind(prefix, 0) == 0;
    return n;
  }
  void MarkStart() { start_ = room_test::Trace().size(); }

 private:
  void Step() {
    EXPECT_EQ(NullGame::Frame(), 0);
    ++frame_;
    const auto& t = room_test::Trace();
    for (; seen_ < t.size(); ++seen_) {
      const std::string& line = t[seen_];
      for (const char* p : {"RoomFlagSet", "RoomFlagClear", "ProgressFlagSet", "DoorUnlockSet", "DoorUnlockClear",
                            "GameSnapshotSave", "SceChapterEnd", "MovieStart", "GameFlagSet",
                            "SceGamePortGet().GameOverStart", "ObjRideCarsStart", "ObjRideCarsContinue"})
        if (line.rfind(p, 0) == 0) rows_.push_back(std::to_string(frame_) + " " + line);
      if (line.rfind("FlagArray", 0) == 0 && std::stoi(line.substr(line.rfind(' ') + 1)) < 64)
        rows_.push_back(std::to_string(frame_) + " " + line);
    }
  }
  std::vector<std::string> rows_;
  size_t seen_ = 0, start_ = 0;
  int frame_ = 0;
};

class Stage2Rooms21a : public room_test::St2Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    std::vector<Bytes> core(12);
    core[7] = room_test::ChainModel(2);  // the props
    core[8] = worldtest::TexturePack();
    PutGameFiles({{"st1/r120", scenario_test::TagFile({{"CNS", Bytes(64, 0)}})},
                  {"st2/r219", room_test::BlocksFile(4, {})},
                  {"st2/r21a", R21aGameFile()},
                  {"st2/r21b", R21bGameFile()},
                  {"st2/r21d", R21dGameFile()}},
                 core);
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    DwrPadScriptInstall(nullptr);
    g_SystemWork->game.difficultyMode = 1;
    room_test::St2Game::TearDown();
  }
  static void PlayerAt(float x, float z) { g_PlayerUnit->position = Vec4{x, kFloor, z, 1.0f}; }
  static std::vector<EnemyBase*> Props() {
    std::vector<EnemyBase*> out;
    for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next)
      if (static_cast<EnemyBase*>(o)->id == OBJEM_ANIM_PROP) out.push_back(static_cast<EnemyBase*>(o));
    return out;
  }
  static ModelObject* Ride() {
    for (BaseObject* o = g_ObjPool.LiveHead(); o; o = o->next)
      if (RoomObject* r = ObjLiveOfKind(o, ObjRideCars::kKind)) return r;
    return nullptr;
  }
  // The room entered afresh (its flags cleared) from the room before it.
  static void Fresh(uint16_t room, float x, float z) {
    RoomGetState(room)->flags = 0;
    for (uint32_t n = 0; n < 64; ++n) FlagArrayClear(n);
    for (uint32_t& w : g_SystemWork->game.doorUnlockFlags) w = 0;
    GameProgressFlagClear(91);
    Enter(room, 0x219, 0, x, z);
    ASSERT_TRUE(InRoomNumber(room));
  }
  // The first answer of a question taken by the cross button.
  static void Answer(DwrPadScript* pad) {
    pad->Clear();
    for (int k = 0; k < 8; ++k) pad->Add(10, 0), pad->Add(1, DWR_PAD_BUTTON_CROSS);
    pad->Add(1, 0);
    DwrPadScriptInstall(pad);
  }
};

// The trap stopped: the four props shot one a frame in reverse order (after a full pool refused them
// and they came again), the success scene, door lock 89.
TEST_F(Stage2Rooms21a, Room21aStopsItsTrapByItsFourPropsAndTwoRunsGiveOneTable) {
  StartNewGame();
  g_SystemWork->game.difficultyMode = 4;
  testing::internal::CaptureStderr();
  std::vector<std::vector<std::string>> tables;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    RowTable t;
    room_test::GoldenTrace golden;
    if (run == 0) golden.Start();
    t.Begin();
    t.MarkStart();
    Fresh(0x21a, -60000.0f, 60000.0f);
    t.Frames(3);
    ASSERT_EQ(Props().size(), 4u);
    // A full pool refuses the props; once it has room they come again.
    for (EnemyBase* u : Props()) g_EnemyPool.ReleaseNow(u);
    std::vector<EnemyBase*> fillers;
    while (BaseObject* u = g_EnemyPool.Create(EM_ID_PLACEHOLDER)) {
      static_cast<EnemyBase*>(u)->flags |= UNIT_LIVE;
      fillers.push_back(static_cast<EnemyBase*>(u));
    }
    t.Frames(3);
    EXPECT_TRUE(Props().empty());
    for (EnemyBase* u : fillers) g_EnemyPool.ReleaseNow(u);
    t.Frames(2);
    ASSERT_EQ(Props().size(), 4u);

    PlayerAt(0.0f, 20000.0f);
    ASSERT_TRUE(t.UntilTraced("EffSpawn 1 11", 400)) << "the trap runs";
    PlayerAt(-60000.0f, 60000.0f);
    std::vector<EnemyBase*> props = Props();
    for (auto it = props.rbegin(); it != props.rend(); ++it) {
      AnimPropOf(*it)->event = 1;
      t.Frames(1);
    }
    ASSERT_TRUE(t.UntilTraced("RoomFlagSet 1", 5));
    ASSERT_TRUE(t.Until([] { return g_EvtTasks.eventLock == 0; }, 300));
    for (int n = 1; n <= 4; ++n) EXPECT_TRUE(t.Has("FlagArraySet " + std::to_string(n))) << n;
    EXPECT_TRUE(t.Has("DoorUnlockSet 89"));
    EXPECT_FALSE(t.Has("SceGamePortGet().GameOverStart"));
    EXPECT_FLOAT_EQ(SetObjGet(64)->position.x, 31.366667f * 59.0f - 31648.0f);
    if (run == 0) golden.ExpectGolden(__FILE__);
    tables.push_back(t.Rows());
  }
  EXPECT_EQ(tables[0], tables[1]);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("room 0x21a"), std::string::npos) << err;
}

// The trap failed: no prop shot, the fall reaches the floor and the game over starts with the crush.
TEST_F(Stage2Rooms21a, Room21aFailedTrapEndsInTheGameOver) {
  StartNewGame();
  g_SystemWork->game.difficultyMode = 4;
  testing::internal::CaptureStderr();
  RowTable t;
  room_test::GoldenTrace golden;
  golden.Start();
  t.Begin();
  t.MarkStart();
  Fresh(0x21a, -60000.0f, 60000.0f);
  PlayerAt(0.0f, 20000.0f);
  ASSERT_TRUE(t.UntilTraced("EffSpawn 1 11", 400));
  PlayerAt(-60000.0f, 60000.0f);
  ASSERT_TRUE(t.UntilTraced("SceGamePortGet().GameOverStart", 2100));
  EXPECT_TRUE(t.Traced("Trap state 6"));
  EXPECT_FALSE(t.Has("RoomFlagSet 1"));
  golden.ExpectGolden(__FILE__);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("room 0x21a"), std::string::npos) << err;
}

// The trap counts only a prop's shot report (1): other reports leave the props standing and the trap
// running; a shot after them still counts.
TEST_F(Stage2Rooms21a, Room21aTrapCountsOnlyShotReports) {
  StartNewGame();
  g_SystemWork->game.difficultyMode = 4;
  RowTable t;
  t.Begin();
  t.MarkStart();
  Fresh(0x21a, -60000.0f, 60000.0f);
  PlayerAt(0.0f, 20000.0f);
  ASSERT_TRUE(t.UntilTraced("EffSpawn 1 11", 400)) << "the trap runs";
  PlayerAt(-60000.0f, 60000.0f);
  std::vector<EnemyBase*> props = Props();
  ASSERT_EQ(props.size(), 4u);
  for (int report : {2, 3, 0})
    for (EnemyBase* p : props) {
      AnimPropOf(p)->event = report;
      t.Frames(1);
    }
  for (int n = 1; n <= 4; ++n) EXPECT_FALSE(t.Has("FlagArraySet " + std::to_string(n))) << n;
  EXPECT_FALSE(t.Has("RoomFlagSet 1"));
  AnimPropOf(props[2])->event = 1;
  t.Frames(2);
  int shot = 0;
  for (int n = 1; n <= 4; ++n) shot += t.Has("FlagArraySet " + std::to_string(n)) ? 1 : 0;
  EXPECT_EQ(shot, 1) << "the shot counts";
}

// The ride: the start lever's prop shot twice swings it once; area 6 starts the ride; at frame 1878 the
// resume lever comes down; at the halt the fight takes at most 7 actions; the resume prop sends the
// ride on, and lists 4 to 6 wake by its second leg.
TEST_F(Stage2Rooms21a, Room21bRidesFromTheStartLeverThroughItsHaltAndTwoRunsGiveOneTable) {
  StartNewGame();
  testing::internal::CaptureStderr();
  std::vector<std::vector<std::string>> tables;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    RowTable t;
    room_test::GoldenTrace golden;
    if (run == 0) golden.Start();
    t.Begin();
    t.MarkStart();
    Fresh(0x21b, -60000.0f, 60000.0f);
    t.Frames(3);
    ASSERT_NE(Ride(), nullptr);
    ASSERT_EQ(Props().size(), 1u);
    EnemyBase* start = Props()[0];
    for (int i = 0; i < 2; ++i) {
      AnimPropOf(start)->event = 1;
      t.Frames(2);
    }
    t.Frames(40);
    PlayerAt(0.0f, 20000.0f);
    ASSERT_TRUE(t.UntilTraced("ObjRideCarsStart", 10));
    ASSERT_TRUE(t.UntilTraced("Wake slot 2", 400)) << "list 1 by frame 366";
    ASSERT_TRUE(t.UntilTraced("CamSetById 2", 1700)) << "the resume lever's scene past frame 1878";
    ASSERT_TRUE(t.Until([] { return ObjRideCarsFirstLegDone(Ride()); }, 100));
    t.Frames(60);
    ASSERT_EQ(Props().size(), 2u) << "the resume lever's prop at the halt";
    EXPECT_LE(t.Count("Halt action"), 7);
    for (EnemyBase* p : Props())
      if (p != start) AnimPropOf(p)->event = 1;
    ASSERT_TRUE(t.UntilTraced("ObjRideCarsContinue", 60));
    ASSERT_TRUE(t.UntilTraced("Wake slot 21", 2150)) << "list 6 by frame 2076 of the second leg";
    EXPECT_TRUE(t.Traced("Wake slot 7")) << "list 3 after lists 1 and 2";
    int starts = 0;
    for (const std::string& r : t.Rows()) starts += r.find("FlagArraySet 1") != std::string::npos;
    EXPECT_EQ(starts, 1) << "one lever task";
    if (run == 0) golden.ExpectGolden(__FILE__);
    tables.push_back(t.Rows());
    Enter(0x219, 0x21b, 0, -60000.0f, 60000.0f);
  }
  EXPECT_EQ(tables[0], tables[1]);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("room 0x21b"), std::string::npos) << err;
}

// The machine hall: the shutters' question raises them and starts the presses (a snapshot); the valve
// stops three; the generators one by one, the second with the movie; the elevator ends chapter 11.
TEST_F(Stage2Rooms21a, Room21dRunsItsShuttersValveGeneratorsAndElevatorAndTwoRunsGiveOneTable) {
  StartNewGame();
  testing::internal::CaptureStderr();
  std::vector<std::vector<std::string>> tables;
  DwrPadScript pad;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    RowTable t;
    room_test::GoldenTrace golden;
    if (run == 0) golden.Start();
    t.Begin();
    t.MarkStart();
    Fresh(0x21d, -60000.0f, 60000.0f);
    t.Frames(3);
    const float rest = SetObjGet(15)->position.y;
    PlayerAt(20000.0f, 0.0f);
    Answer(&pad);
    ASSERT_TRUE(t.UntilTraced("GameSnapshotSave", 400));
    DwrPadScriptInstall(nullptr);
    EXPECT_NEAR(SetObjGet(19)->position.y - 0.0f, 2800.0f, 1.0f) << "the shutter raised";
    t.Frames(20);
    EXPECT_GT(SetObjGet(15)->position.y, rest) << "the presses run";
    PlayerAt(-20000.0f, 0.0f);
    Answer(&pad);
    ASSERT_TRUE(t.UntilTraced("RoomFlagSet 9", 300));
    ASSERT_TRUE(t.Until([] { return g_EvtTasks.eventLock == 0; }, 600));
    DwrPadScriptInstall(nullptr);
    PlayerAt(0.0f, -20000.0f);
    Answer(&pad);
    ASSERT_TRUE(t.UntilTraced("RoomFlagSet 7", 300));
    ASSERT_TRUE(t.Until([] { return g_EvtTasks.eventLock == 0; }, 600));
    PlayerAt(20000.0f, -20000.0f);
    Answer(&pad);
    ASSERT_TRUE(t.UntilTraced("RoomFlagSet 8", 300));
    ASSERT_TRUE(t.UntilTraced("MovieStart", 600));
    ASSERT_TRUE(t.Until([] { return g_EvtTasks.eventLock == 0; }, 600));
    DwrPadScriptInstall(nullptr);
    EXPECT_TRUE(t.UntilTraced("RoomFlagSet 6", 30)) << "the rush";
    PlayerAt(-20000.0f, -20000.0f);
    ASSERT_TRUE(t.UntilTraced("SceChapterEnd", 200));
    EXPECT_TRUE(t.Has("RoomFlagSet 4"));
    EXPECT_TRUE(t.Has("DoorUnlockSet 73"));
    if (run == 0) golden.ExpectGolden(__FILE__);
    tables.push_back(t.Rows());
    for (int i = 0; i < 30; ++i) NullGame::Frame();
    Enter(0x219, 0x21d, 0, -60000.0f, 60000.0f);
  }
  EXPECT_EQ(tables[0], tables[1]);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("room 0x21d"), std::string::npos) << err;
}

}  // namespace

}  // namespace room_st2_stage2_rooms_21a_game_test
