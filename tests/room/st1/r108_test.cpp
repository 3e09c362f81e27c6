// Room 0x108 on recording fakes: the dial (answer 1 moves three positions, answer 2 four, the lamp
// where it stops toggled), the table's pattern opening the gate and arming the prize, leaving that
// resets the dial and puts its lamps out, and the solved dial's gate open on re-entry.
#include <gtest/gtest.h>

#include "prog/room/st1/st1_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/st2/st2_fixture.h"

namespace room_st1_r108_test {

namespace {

using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x108;

class R108 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    SetObjectsAt({49, 50, 51});
    Build({ScriptArea(10)});
    GameProgressFlagClear(16);
    PlayerAway();
  }
  void TearDown() override {
    GameProgressFlagClear(16);
    scene_test::Recorded().answer = 1;
    for (uint32_t n = 0; n < 7; ++n) FlagArrayClear(n);
    St2Test::TearDown();
  }
  void Start() {
    Trace().clear();
    St2Test::Start(kRoom, 0, room_test::BlocksFile(4, {}), R108Init);
  }
  // The dial answered in turn; the positions it stopped at.
  std::vector<std::string> Answer(const std::vector<uint8_t>& answers) {
    PlayerTo(At(10));
    for (uint8_t a : answers) {
      scene_test::Recorded().answer = a;
      const int before = Calls("Dial at");
      for (int i = 0; i < 200 && Calls("Dial at") == before; ++i) RoomFrames(R108Frame, 1);
    }
    return Lines("Dial at");
  }
  static std::vector<bool> Lamps() {
    std::vector<bool> on;
    for (uint32_t n = 0; n < 7; ++n) on.push_back(FlagArrayTest(n) != 0);
    return on;
  }
};

TEST_F(R108, AnswersMoveTheDialThreeOrFourAndTheTablesPatternOpensTheGate) {
  Start();
  const std::vector<std::string> stops = Answer({1, 1, 1, 2, 2, 2, 1});
  EXPECT_EQ(stops, (std::vector<std::string>{"Dial at 3", "Dial at 6", "Dial at 2", "Dial at 6", "Dial at 3",
                                              "Dial at 0", "Dial at 3"}));
  RoomFrames(R108Frame, 80);
  EXPECT_NE(GameProgressFlagTest(16), 0);
  EXPECT_FLOAT_EQ(SetObjGet(50)->position.x, 50000.0f + 220.0f);
  EXPECT_FLOAT_EQ(SetObjGet(51)->position.x, 51000.0f - 220.0f);
  EXPECT_EQ(g_SystemWork->room.gameFlags & GAME_FLAG_INPUT_LOCKED, 0u);

  // Entered again: the gate stands open at once.
  SetObjectsAt({49, 50, 51});
  Start();
  EXPECT_FLOAT_EQ(SetObjGet(50)->position.x, 50000.0f + 220.0f);
  EXPECT_FLOAT_EQ(SetObjGet(51)->position.x, 51000.0f - 220.0f);
}

TEST_F(R108, LeavingTheDialResetsItAndTheNextAttemptStartsDark) {
  Start();
  Answer({1, 2});  // positions 3 and 0: lamps 3 and 0 on
  EXPECT_EQ(Lamps(), (std::vector<bool>{true, false, false, true, false, false, false}));
  scene_test::Recorded().answer = 3;
  RoomFrames(R108Frame, 30);
  EXPECT_FLOAT_EQ(RoomModelPart(SetObjGet(49), 0)->rotation.y, 0.0f);
  EXPECT_EQ(GameProgressFlagTest(16), 0);
  EXPECT_EQ(g_SystemWork->room.gameFlags & GAME_FLAG_INPUT_LOCKED, 0u);
  // The next attempt (the area fired again) puts every lamp out and starts at position 0.
  Build({ScriptArea(10)});
  Start();
  Trace().clear();
  EXPECT_EQ(Answer({2}), std::vector<std::string>{"Dial at 4"});
  EXPECT_EQ(Lamps(), (std::vector<bool>{false, false, false, false, true, false, false}));
}

}  // namespace

}  // namespace room_st1_r108_test
