// Room 0x31b in the real game loop, on a room file the suite writes, entered through the real room change
// from room 0x31a, run 300 frames, left and entered again: the first visit at area 4 shows the sections;
// section 0's two switches open it (door unlock 101, the countdown), prop 0 struck raises block 186 once,
// its shutter lets the player through
// and the section falls away behind him; on return the section stays down and its switches do nothing.
// A second case lets section 0's countdown run out: the floor drops under the player and the game is
// over. A third enters with sections 0 and 1 behind the player and lets section 2's countdown run out:
// the game over's continue enters the room again as it was entered. Each case keeps a golden table, prints no fault line naming its room and gives one table in two
// runs.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/game/states/gameover.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/hud/countdown.h"
#include "prog/world/objects/base_object.h"
#include "room/golden_trace.h"
#include "room/st2/st2_game.h"
#include "room/st3/st3l_files.h"
#include "room/st3/stage3_rooms_st3l_game_files.h"

namespace room_st3_stage3_rooms_st3l_game_test {

namespace {

using room_test::AreaAt;
using scenario_test::Bytes;
using room_test::stage3_31b::kAwayZ;
using room_test::stage3_31b::kAwayX;
using room_test::stage3_31b::R31bGameFile;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }
constexpr uint16_t kRoom = 0x31b, kNeighbour = 0x31a;

class R31bGame : public room_test::St2Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st3/r31a", room_test::GameRoomFile({}, {}, {}, 4, {})}, {"st3/r31b", R31bGameFile()}},
                 CoreWithProps());
    NullGame::SetUpTestSuite();
  }
  static void Run300() { RunUntil([] { return false; }, 300); }
  static void EnterRoom() { Enter(kRoom, kNeighbour, 0, kAwayX, kAwayZ); }
  static bool Shown(int n) { return SetObjGet(n) && (SetObjGet(n)->flags & UNIT_DATA_BOUND) != 0; }
  static float Y(int n) { return SetObjGet(n) ? SetObjGet(n)->position.y : -1.0f; }
  // The prop made on set object n (at its place), or null.
  static EnemyBase* PropOn(int n) {
    for (EnemyBase* p : LiveProps())
      if (SetObjGet(n) && p->position.x == SetObjGet(n)->position.x && p->position.z == SetObjGet(n)->position.z) return p;
    return nullptr;
  }
  // A hit posted on prop 0 (set object 184): its block 186 rises from 125 to 3000 over 30 frames.
  static void StrikeProp0() {
    EnemyBase* prop = PropOn(184);
    ASSERT_NE(prop, nullptr);
    EmHitSet(&prop->hitRecord, EM_HIT_PENDING, 0, 1, &prop->position, 0, nullptr);
    RunUntil([] { return false; }, 20);
    EXPECT_GT(Y(186), 0.0f);
    EXPECT_LT(Y(186), 3000.0f) << "on its way";
    RunUntil([] { return false; }, 20);
    EXPECT_FLOAT_EQ(Y(186), 3000.0f);
  }
  // The player into area 4, then through section 0's switches (areas 17 and 18).
  static void VisitAndOpen() {
    PlayerTo(-12000.0f, 20000.0f);
    EXPECT_TRUE(RunUntil([] { return (Flags(kRoom) & Flag(12)) != 0; }, 30)) << "the first visit";
    EXPECT_TRUE(RunUntil([] { return g_EvtTasks.eventLock == 0; }, 300));
    EXPECT_TRUE(Shown(17));
    Switch(-4000.0f, 20000.0f, 14);
    Switch(4000.0f, 20000.0f, 0);  // section 0 opened
    EXPECT_TRUE(Traced("DoorUnlockSet 101"));
  }
  // The player into a switch's area at (x, z) until room flag n stands, then away until its scene ends.
  static void Switch(float x, float z, int n) {
    PlayerTo(x, z);
    EXPECT_TRUE(RunUntil([n] { return (Flags(kRoom) & Flag(n)) != 0; }, 30)) << "room flag " << n;
    PlayerTo(kAwayX, kAwayZ);
    EXPECT_TRUE(RunUntil([] { return g_EvtTasks.eventLock == 0; }, 300));
  }
  void Expect(std::vector<std::string> (R31bGame::*run)()) {
    testing::internal::CaptureStderr();
    const std::vector<std::string> first = (this->*run)();
    const std::vector<std::string> second = (this->*run)();
    EXPECT_EQ(first, second) << "two runs, one table";
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x31b"), std::string::npos) << "no fault line";
    golden_.ExpectGolden(__FILE__);
  }

 public:
  std::vector<std::string> RunThrough() {
    StartNewGame();
    room_test::Trace().clear();
    golden_.Start();
    EnterRoom();
    EXPECT_TRUE(InRoomNumber(kRoom));
    EXPECT_FALSE(Shown(17)) << "hidden before the first visit";
    golden_.Sample();
    VisitAndOpen();
    StrikeProp0();
    EXPECT_EQ(CountPrefix("RoomFlagSet 16"), 1);
    const int rises = CountPrefix("SndSeRequest 6 4");
    if (EnemyBase* prop = PropOn(184)) EmHitSet(&prop->hitRecord, EM_HIT_PENDING, 0, 1, &prop->position, 0, nullptr);
    RunUntil([] { return false; }, 40);
    EXPECT_EQ(CountPrefix("SndSeRequest 6 4"), rises) << "a struck prop never raises its block twice";
    PlayerTo(12000.0f, 20000.0f);
    EXPECT_TRUE(RunUntil([] { return (Flags(kRoom) & Flag(2)) != 0; }, 400)) << "through the shutter";
    EXPECT_TRUE(RunUntil([] { return g_EvtTasks.eventLock == 0; }, 300));
    EXPECT_FALSE(Shown(17));
    EXPECT_FALSE(TracedPrefix("GameOverStart"));
    PlayerTo(kAwayX, kAwayZ);
    Run300();
    golden_.Sample();
    Enter(kNeighbour, kRoom, 0, kAwayX, kAwayZ);
    room_test::Trace().clear();
    EnterRoom();
    EXPECT_TRUE(InRoomNumber(kRoom));
    EXPECT_FALSE(Shown(17)) << "the section stays down";
    PlayerTo(-4000.0f, 20000.0f);
    Run300();
    EXPECT_FALSE(TracedPrefix("RoomFlagSet")) << "its switch does nothing";
    EXPECT_FALSE(TracedPrefix("RoomFault"));
    golden_.Sample();
    return golden_.Rows();
  }

  std::vector<std::string> RunTimeOut() {
    StartNewGame();
    room_test::Trace().clear();
    golden_.Start();
    EnterRoom();
    VisitAndOpen();
    Run300();
    EXPECT_TRUE(CountdownRunning());
    EXPECT_FALSE(TracedPrefix("GameOverStart"));
    CountdownSetFrames(0);  // the countdown at its end (this headless loop does not count it down)
    EXPECT_TRUE(FramesUntilTraced("GameOverStart 0 0", 60)) << "the countdown ran out";
    EXPECT_TRUE(FlagArrayTest(0));
    EXPECT_NE(Flags(kRoom) & Flag(2), 0u);
    EXPECT_EQ(Flags(kRoom) & Flag(1), 0u) << "the shutter never opened";
    golden_.Sample();
    return golden_.Rows();
  }

  // Sections 0 and 1 behind the player (their switches, openings, shutters and collapses), the first
  // visit seen; section 2's switches are at areas 28 (60000, 24000) and 29 (60000, 27000).
  static constexpr uint32_t kTwoDone = Flag(0) | Flag(1) | Flag(2) | Flag(3) | Flag(4) | Flag(5) | Flag(12) |
                                       Flag(14) | Flag(15) | Flag(18) | Flag(19);
  // A key held for a frame of the loop and let go for one.
  static void Press(int key) {
    host::NullSetKey(key, true);
    Frame();
    host::NullSetKey(key, false);
    Frame();
  }

  std::vector<std::string> RunSectionTwoTimeOut() {
    StartNewGame();
    RoomGetState(kRoom)->flags = kTwoDone;
    room_test::Trace().clear();
    golden_.Start();
    EnterRoom();
    EXPECT_TRUE(InRoomNumber(kRoom));
    EXPECT_FALSE(Shown(17)) << "section 0 down";
    EXPECT_TRUE(Shown(77)) << "section 2 standing";
    golden_.Sample();
    Switch(60000.0f, 24000.0f, 24);  // switch 4
    Switch(60000.0f, 27000.0f, 6);   // switch 5: section 2 opened
    EXPECT_TRUE(Traced("DoorUnlockSet 103"));
    Run300();
    EXPECT_TRUE(CountdownRunning());
    CountdownSetFrames(0);  // the countdown at its end (this headless loop does not count it down)
    EXPECT_TRUE(FramesUntilTraced("GameOverStart 0 0", 60)) << "the countdown ran out";
    EXPECT_NE(Flags(kRoom) & Flag(8), 0u) << "section 2 fell";
    golden_.Sample();
    // The game over's menu after its picture, and a continue from the room-entry snapshot.
    EXPECT_TRUE(RunUntil([] { return GameOverStep() == 2; }, 200));
    Press(kScanReturn);
    EXPECT_TRUE(RunUntil([] { return GameOverStep() == 4; }, 30));
    EXPECT_EQ(g_GameOverCursor, 1) << "continue";
    Press(kScanReturn);
    EXPECT_TRUE(RunUntil([] { return GameOverStep() == -1; }, 300));
    EXPECT_TRUE(RunUntil([] { return InRoomNumber(kRoom); }, 300));
    EXPECT_EQ(Flags(kRoom), kTwoDone) << "the room as it was entered";
    EXPECT_TRUE(Shown(77)) << "section 2 standing again";
    EXPECT_FALSE(Shown(17));
    EXPECT_FALSE(CountdownRunning());
    EXPECT_EQ(FlagArrayTest(0), 0u);
    golden_.Sample();
    Switch(60000.0f, 24000.0f, 24);  // switch 4 again
    EXPECT_FALSE(TracedPrefix("RoomFault"));
    golden_.Sample();
    return golden_.Rows();
  }

  room_test::GoldenTrace golden_;
};

TEST_F(R31bGame, SectionZeroOpensLetsThePlayerThroughAndStaysDownOnReturn) { Expect(&R31bGame::RunThrough); }

TEST_F(R31bGame, SectionZeroTimedOutDropsTheFloorAndEndsTheGame) { Expect(&R31bGame::RunTimeOut); }

TEST_F(R31bGame, SectionTwoTimedOutEndsTheGameAndTheContinueRestoresTheRoom) {
  Expect(&R31bGame::RunSectionTwoTimeOut);
}

}  // namespace

}  // namespace room_st3_stage3_rooms_st3l_game_test
