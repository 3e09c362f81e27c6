// Stage 2's rooms 0x216 to 0x219 in the real game loop, on room files and a placement list the suite
// writes: each room entered through the real room change, its scripts in the room frames, driven by
// the pad script, shots and putting the player in its areas. Each main line traces its rows of (frame,
// flag or event); a second run gives the same table, and no fault line is printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "em/game/em_room_files.h"
#include "enemy/enemy_packs.h"
#include "menu/menu_fixtures.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/menu/mes/mes_bank.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/room/frame/room_script.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/golden_trace.h"
#include "room/st2/st2_game.h"
#include "room/st2/stage2_rooms_216_game_files.h"

namespace room_st2_stage2_rooms_216_game_test {

namespace {

using namespace room_test;
using room_test::stage2_216::kItemFlag;
using room_test::stage2_216::R216GameFile;
using room_test::stage2_216::R217GameFile;
using room_test::stage2_216::R218GameFile;
using room_test::stage2_216::R219GameFile;
using room_test::stage2_216::R216List4;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }

// The rows of a run's table: the frame and the traced flag or event.
const char* const kRowPrefixes[] = {"RoomFlag", "ProgressFlag", "FlagArray", "DoorUnlock", "ActorFindEnemy",
                                    "EvtPlay",  "MovieStart",   "SceChapterEnd", "SceJumpRoom", "BgmPlay", "PartnerCommand"};

class Stage2Rooms216 : public room_test::St2Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st1/r120", scenario_test::TagFile({{"CNS", Bytes(64, 0)}})},
                  {"st2/r216", R216GameFile()},
                  {"st2/r217", R217GameFile()},
                  {"st2/r218", R218GameFile()},
                  {"st2/r219", R219GameFile()}});
    tree_->File("etc/core.dat", scenario_test::Text(room_test::TargetsCorePackage()));
    tree_->File("etc/embrek04.esl", scenario_test::Text(R216List4()));
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    DwrPadScriptInstall(nullptr);
    room_test::St2Game::TearDown();
  }
  static void PlayerAt(float x, float z) { g_PlayerUnit->position = Vec4{x, kFloor, z, 1.0f}; }
  static RoomState* State(uint16_t room) { return RoomGetState(room); }

  // A run's table: the room's rows as "frame line", the frame counted from the run's start.
  struct Table {
    int frame = 0;
    size_t seen = 0;
    std::vector<std::string> rows;
    void Take() {
      const auto& t = room_test::Trace();
      for (; seen < t.size(); ++seen)
        for (const char* p : kRowPrefixes)
          if (t[seen].rfind(p, 0) == 0) rows.push_back(std::to_string(frame) + " " + t[seen]);
    }
  };
  static Table* table_;
  // Frames until the test holds (at most n), each frame's rows taken.
  static bool Run(const std::function<bool()>& until, int n) {
    for (int i = 0; i < n; ++i) {
      if (until()) return true;
      if (Frame() != 0) return false;
      ++table_->frame;
      table_->Take();
    }
    return until();
  }
  static void Frames(int n) { Run([] { return false; }, n); }
  static bool Until(const std::string& line, int n) { return Run([&] { return Traced(line); }, n); }
  // The main line twice from a new game; the two tables equal, no fault line.
  // The first run's trace table matches the test's golden.
  static std::vector<std::string> TwoRuns(uint16_t room, const std::function<void()>& play) {
    std::vector<std::string> tables[2];
    for (auto& rows : tables) {
      StartNewGame();
      MathRandSeed(1);  // one generator state for both runs
      testing::internal::CaptureStderr();
      room_test::Trace().clear();
      room_test::GoldenTrace golden;
      if (&rows == &tables[0]) golden.Start();
      Table table;
      table_ = &table;
      play();
      table_ = nullptr;
      if (&rows == &tables[0] && !HasFatalFailure()) golden.ExpectGolden(__FILE__);
      char name[16];
      std::snprintf(name, sizeof name, "room 0x%03x", room);
      EXPECT_EQ(testing::internal::GetCapturedStderr().find(name), std::string::npos) << "no fault line";
      EXPECT_FALSE(TracedPrefix("RoomFault"));
      rows = table.rows;
      if (HasFatalFailure()) return {};
    }
    EXPECT_FALSE(tables[0].empty());
    EXPECT_EQ(tables[0], tables[1]);
    return tables[0];
  }
  // The events of a table in order, its frames left out.
  static std::vector<std::string> Events(const std::vector<std::string>& rows) {
    std::vector<std::string> out;
    for (const std::string& r : rows) out.push_back(r.substr(r.find(' ') + 1));
    return out;
  }
  // The enemies of some entries shot until they are down.
  static void ShootDown(std::initializer_list<int> entries) {
    for (int n : entries)
      for (int shot = 0; shot < 5 && EmFindBySetNo(n) && EmFindBySetNo(n)->hp > 0; ++shot) {
        em_room::Shoot(EmFindBySetNo(n));
        Frames(10);
      }
  }
  // The live target props (id 0x5d).
  static std::vector<EnemyBase*> Targets() {
    std::vector<EnemyBase*> out;
    for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next)
      if (static_cast<EnemyBase*>(o)->id == 0x5d) out.push_back(static_cast<EnemyBase*>(o));
    return out;
  }
};
Stage2Rooms216::Table* Stage2Rooms216::table_ = nullptr;

// Room 0x216 in the loop: the gate up at entry with area 1 off and area 128 armed; shot enemies of
// its waves sink and are released by the family (the waves count each slot once, as the unit suite
// shows); won (room flag 0), the next entry shows the turntables out and the gate up.
TEST_F(Stage2Rooms216, Room216StandsReadyAndShowsItsWonState) {
  TwoRuns(0x216, [] {
    Enter(0x216, 0x215, 0, 0.0f, 0.0f);
    ASSERT_TRUE(InRoomNumber(0x216));
    Frames(5);
    EXPECT_FLOAT_EQ(SetObjGet(10)->position.y, 2400.0f);
    EXPECT_EQ(AreaIsEnabled(1), 0);
    RoomFlagOn(0);  // the fight's end, as its finale sets it
    Enter(0x217, 0x216, 0, 5000.0f, 5000.0f);
    Enter(0x216, 0x217, 0, 0.0f, 0.0f);
    Frames(3);
    EXPECT_FLOAT_EQ(SetObjGet(10)->position.y, 2400.0f);
    for (int part : {47, 48, 49}) EXPECT_FLOAT_EQ(SetObjGet(part)->rotation.y, 0.0f) << part;
  });
}

// Room 0x216's question and item on the pad, on the room's message 0 (a question of two answers): the
// action button in area 128 asks; the second answer leaves the item and the area armed; asked again, the
// first answer takes the item and starts the fight (door 86 locked, the gate down, the first wave made).
TEST_F(Stage2Rooms216, Room216AsksItsQuestionAndTakesItsItemOnThePad) {
  const std::vector<std::string> rows = TwoRuns(0x216, [] {
    RoomDoorUnlockOn(86);  // the exit open, as the room's doors left it
    Enter(0x216, 0x215, 0, 0.0f, 0.0f);
    ASSERT_TRUE(InRoomNumber(0x216));
    std::vector<uint16_t> question = menutest::Text("Take");
    for (const char* answer : {"Yes", "No"})
      question = menutest::Cat(menutest::Cat(question, {menutest::kMesCodeItem}), menutest::Text(answer));
    question.push_back(menutest::kMesCodeChoice);
    static const Bytes bank = menutest::LanguageBank({menutest::Message(question)});
    MesBankSet(MES_BANK_ROOM, bank.data(), static_cast<uint32_t>(bank.size()), 0);
    Frames(5);
    PlayerAt(0.0f, 20000.0f);
    DwrPadScript pad;
    const auto press = [&pad](uint16_t button) { pad.Add(1, button), pad.Add(20, 0); };
    press(DWR_PAD_BUTTON_SQUARE), press(DWR_PAD_BUTTON_RIGHT), press(DWR_PAD_BUTTON_SQUARE);
    DwrPadScriptInstall(&pad);
    Frames(80);
    EXPECT_FALSE(AreaIsItemTaken(128)) << "declined";
    EXPECT_TRUE(RoomDoorUnlockIs(86));
    EXPECT_EQ(EmFindBySetNo(184), nullptr);

    pad.Clear();
    press(DWR_PAD_BUTTON_SQUARE), press(DWR_PAD_BUTTON_LEFT), press(DWR_PAD_BUTTON_SQUARE);
    for (int k = 0; k < 4; ++k) press(DWR_PAD_BUTTON_SQUARE);  // the pickup
    DwrPadScriptInstall(&pad);
    ASSERT_TRUE(Run([] { return AreaIsItemTaken(128) != 0; }, 300)) << "taken";
    DwrPadScriptInstall(nullptr);
    ASSERT_TRUE(Run([] { return !RoomDoorUnlockIs(86); }, 10)) << "door 86 locked";
    ASSERT_TRUE(Run([] { return SetObjGet(10)->position.y == 0.0f; }, 300)) << "the gate down";
    for (int n : {184, 185, 186}) EXPECT_NE(EmFindBySetNo(n), nullptr) << n;
  });
  EXPECT_EQ(Events(rows), (std::vector<std::string>{"DoorUnlockSet 86", "DoorUnlockClear 86"}));
}

// Room 0x217: the lever pulled early jams; the three targets shot, it starts the machine: the movie,
// the platform at 6790, lock 59 and progress flag 33.
TEST_F(Stage2Rooms216, Room217JamsThenStartsItsMachine) {
  const std::vector<std::string> rows = TwoRuns(0x217, [] {
    GameProgressFlagClear(33);
    Enter(0x217, 0x216, 0, 0.0f, 0.0f);
    ASSERT_TRUE(InRoomNumber(0x217));
    Frames(3);
    ASSERT_EQ(Targets().size(), 3u);
    PlayerAt(0.0f, 20000.0f);
    ASSERT_TRUE(Run([] { return g_EvtTasks.eventLock != 0; }, 10));
    PlayerAt(0.0f, 0.0f);
    ASSERT_TRUE(Run([] { return g_EvtTasks.eventLock == 0; }, 600));
    EXPECT_FALSE(GameProgressFlagTest(33));
    for (EnemyBase* t : Targets()) AnimPropOf(t)->event = 1;
    ASSERT_TRUE(Until("RoomFlagSet 8", 5));
    PlayerAt(0.0f, 20000.0f);
    ASSERT_TRUE(Until("MovieStart movie/r214_ev.sfd", 400));
    ASSERT_TRUE(Until("GameSnapshotSave", 900));
    EXPECT_TRUE(RoomDoorUnlockIs(59));
    EXPECT_FLOAT_EQ(SetObjGet(38)->position.y, 6790.0f);
  });
  EXPECT_EQ(Events(rows), (std::vector<std::string>{"RoomFlagSet 2", "RoomFlagSet 3", "RoomFlagSet 4", "RoomFlagSet 5",
                                                    "RoomFlagSet 6", "RoomFlagSet 8", "ProgressFlagSet 33",
                                                    "MovieStart movie/r214_ev.sfd", "DoorUnlockSet 59"}));
}

// Room 0x217's targets refused by a full pool are made again once it has room, so the lever can
// still work.
TEST_F(Stage2Rooms216, Room217RemakesTargetsAFullPoolRefused) {
  StartNewGame();
  Table table;
  table_ = &table;
  GameProgressFlagClear(33);
  Enter(0x217, 0x216, 0, 0.0f, 0.0f);
  ASSERT_TRUE(InRoomNumber(0x217));
  Frames(2);
  ASSERT_EQ(Targets().size(), 3u);
  FreeEnemies(Targets());
  const std::vector<EnemyBase*> fillers = FillEnemyPool();
  Frames(3);
  EXPECT_TRUE(Targets().empty());
  FreeEnemies(fillers);
  Frames(2);
  ASSERT_EQ(Targets().size(), 3u);
  for (EnemyBase* t : Targets()) AnimPropOf(t)->event = 1;
  EXPECT_TRUE(Until("RoomFlagSet 8", 5));
  table_ = nullptr;
}

// Room 0x218: the player leaves area 3, the gates drop and locks 60 and 87 shut; entry 1 shot down,
// the gates rise and the locks open; entered again the gates are gone.
TEST_F(Stage2Rooms216, Room218ClosesAndOpensAroundItsFight) {
  const std::vector<std::string> rows = TwoRuns(0x218, [] {
    Enter(0x218, 0x217, 0, 0.0f, 0.0f);
    ASSERT_TRUE(InRoomNumber(0x218));
    Frames(5);
    ASSERT_NE(EmFindBySetNo(1), nullptr);
    EXPECT_FLOAT_EQ(SetObjGet(41)->position.y, 2500.0f);
    PlayerAt(20000.0f, 0.0f);
    ASSERT_TRUE(Until("SndSeRequest 6 7", 400));
    EXPECT_FLOAT_EQ(SetObjGet(40)->position.y, 0.0f);
    ShootDown({1});
    ASSERT_TRUE(Until("DoorUnlockSet 87", 600));
    ASSERT_TRUE(Until("SndSeRequest 6 5", 300));
    EXPECT_FLOAT_EQ(SetObjGet(40)->position.y, 2500.0f);
    Enter(0x217, 0x218, 0, 5000.0f, 5000.0f);
    Enter(0x218, 0x217, 0, 0.0f, 0.0f);
    Frames(3);
    EXPECT_EQ(SetObjGet(41)->flags & UNIT_DATA_BOUND, 0u);
  });
  const std::vector<std::string> events = Events(rows);
  const std::vector<std::string> head(events.begin(), events.begin() + std::min<size_t>(3, events.size()));
  EXPECT_EQ(head, (std::vector<std::string>{"RoomFlagSet 0", "DoorUnlockSet 60", "DoorUnlockSet 87"}));
}

// Room 0x219 both ways: area 2's departure with its car and its fade, then the arrival through
// entrance 1 at its final place.
TEST_F(Stage2Rooms216, Room219DepartsAndArrives) {
  TwoRuns(0x219, [] {
    Enter(0x219, 0x218, 0, 0.0f, 0.0f);
    ASSERT_TRUE(InRoomNumber(0x219));
    Frames(3);
    PlayerAt(0.0f, 20000.0f);
    ASSERT_TRUE(Until("BgmPlay", 10));
    EXPECT_EQ(SetObjGet(24)->flags & UNIT_DATA_BOUND, 0u);
    ASSERT_TRUE(Until("SndSeRequest 6 4", 200));
    ASSERT_TRUE(Run([] { return g_EvtTasks.eventLock == 0; }, 100));
    Enter(0x219, 0x219, 1, 0.0f, 0.0f);
    ASSERT_TRUE(Until("PartnerCommand 1 1", 300));
    EXPECT_FLOAT_EQ(g_PlayerUnit->position.x, -78700.0f);
    EXPECT_NE(SetObjGet(24)->flags & UNIT_DATA_BOUND, 0u);
  });
}

}  // namespace

}  // namespace room_st2_stage2_rooms_216_game_test
