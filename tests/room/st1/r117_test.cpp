// Room 0x117 on recording fakes: the dials' first values (2, 3, 1) stored in room flags 3 to 26 and
// restored from them, the menu's answers (a dial chosen, turns that wrap below 0, any other answer back
// to the menu, the check, leave and cancel), the check's symbol element, the solved way's rise and its
// skip, and the solved state on re-entry.
#include <gtest/gtest.h>

#include "prog/room/st1/st1_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/room_files_dials.h"
#include "room/st2/st2_fixture.h"

namespace room_st1_r117_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x117;

// The values' and angles' flags of dial values v0, v1, v2 and angles a0, a1, a2.
uint32_t DialFlags(int v0, int v1, int v2, int a0, int a1, int a2) {
  return Flag(3 + v0) | Flag(7 + v1) | Flag(11 + v2) | Flag(15 + a0) | Flag(19 + a1) | Flag(23 + a2);
}
constexpr uint32_t kDialMask = 0x1FFFFFE0u;  // flags 3 to 26

class R117 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    SetObjectsAt({0, 1, 2, 25, 26, 27, 46, 48, 49, 50});
    Build({ScriptArea(8, false), ScriptArea(4), ScriptArea(7), PresenceArea(5), ScriptArea(6)});
    GameProgressFlagSet(11);
    PlayerAway();
  }
  void TearDown() override {
    scene_test::Recorded().answer = 1;
    GameProgressFlagClear(11);
    St2Test::TearDown();
  }
  void Start(uint32_t flags) {
    Trace().clear();
    St2Test::Start(kRoom, flags, room_test::R117File(),
                   R117Init);
  }
  uint32_t Flags() const { return RoomGetState(kRoom)->flags; }
  // The puzzle's area used, its intro run to the menu.
  void Begin() {
    ASSERT_EQ(AreaTrigger(8), 1);
    ASSERT_TRUE(FramesUntil(R117Frame, "CamSetById 2", 200));
  }
  // Frames with an answer standing until a line is traced.
  bool AnswerUntil(uint8_t answer, const std::string& line, int frames = 200) {
    scene_test::Recorded().answer = answer;
    return FramesUntil(R117Frame, line, frames);
  }
};

TEST_F(R117, AFirstVisitStoresTheFirstValuesAndALaterOneRestoresThem) {
  Start(0);
  EXPECT_EQ(Flags() & kDialMask, DialFlags(2, 3, 1, 0, 0, 0));
  EXPECT_FALSE(Faulted());
  EXPECT_TRUE(Traced("SetObjCreate"));

  // Activated with other values: restored from the flags, the symbols shown, angles on the dials.
  Start(Flag(2) | DialFlags(0, 1, 3, 2, 0, 1));
  EXPECT_EQ(Flags() & kDialMask, DialFlags(0, 1, 3, 2, 0, 1));
  EXPECT_TRUE(Traced("Symbols 1"));
  EXPECT_NEAR(SetObjGet(50)->rotation.z, 3.14159f, 1e-4f);
  EXPECT_NEAR(SetObjGet(49)->rotation.z, 1.5708f, 1e-4f);

  // Solved: the way stands open (set objects 1 and 2 hidden, area 5 on), the area stays unarmed.
  Start(Flag(1) | DialFlags(0, 0, 0, 1, 1, 1));
  EXPECT_FALSE(SetObjGet(1)->flags & UNIT_DATA_BOUND);
  EXPECT_FALSE(SetObjGet(2)->flags & UNIT_DATA_BOUND);
  EXPECT_TRUE(AreaIsEnabled(5));
  EXPECT_NEAR(SetObjGet(48)->rotation.z, 1.5708f, 1e-4f);
  AreaTrigger(8);
  RoomFrames(R117Frame, 5);
  EXPECT_FALSE(Traced("MesOpen 3"));
}

TEST_F(R117, TurnsWrapBelowZeroOtherAnswersGoBackAndCancelLeavesTheValues) {
  Start(0);
  Begin();
  EXPECT_NE(Flags() & Flag(2), 0u);
  ASSERT_TRUE(AnswerUntil(3, "Menu answer 3"));
  ASSERT_TRUE(AnswerUntil(1, "Dial 2 value 0"));
  ASSERT_TRUE(FramesUntil(R117Frame, "Dial 2 value 3", 60)) << "the turn question repeats";
  ASSERT_TRUE(AnswerUntil(2, "Menu answer 2", 60));
  EXPECT_EQ(Flags() & kDialMask, DialFlags(2, 3, 3, 0, 0, 2));
  // A wrong check: its element for (2, 3, 3), message 5 and the menu again.
  ASSERT_TRUE(AnswerUntil(4, "Check element 36"));
  EXPECT_TRUE(FramesUntil(R117Frame, "MesOpen 3", 200));
  EXPECT_EQ(Flags() & Flag(1), 0u);
  // Each way out ends the task with the values kept; the area can be used again.
  for (uint8_t out : {5, 255}) {
    SCOPED_TRACE(out);
    ASSERT_TRUE(AnswerUntil(out, "PuzzleEnd 0"));
    EXPECT_EQ(g_SystemWork->room.gameFlags & GAME_FLAG_INPUT_LOCKED, 0u);
    EXPECT_EQ(Flags() & kDialMask, DialFlags(2, 3, 3, 0, 0, 2));
    Trace().clear();
    Begin();
  }
}

TEST_F(R117, ZerosOpenTheWayAndASkipFinishesIt) {
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    SetObjectsAt({0, 1, 2, 25, 26, 27, 46, 48, 49, 50});
    Build({ScriptArea(8, false), ScriptArea(4), ScriptArea(7), PresenceArea(5)});
    Start(Flag(2) | DialFlags(0, 0, 0, 0, 0, 0));
    Begin();
    const float y1 = SetObjGet(1)->position.y;
    ASSERT_TRUE(AnswerUntil(4, "Check element 23"));
    ASSERT_TRUE(FramesUntil(R117Frame, "RoomFlagSet 1", 100));
    if (skip) {
      RoomFrames(R117Frame, 5);
      EvtSkip();
      RoomFrames(R117Frame, 3);
    } else {
      RoomFrames(R117Frame, 140);
      EXPECT_NEAR(SetObjGet(1)->position.y, y1 + 22.0f * 140.0f, 30.0f);
    }
    ASSERT_TRUE(FramesUntil(R117Frame, "PuzzleEnd 1", 30));
    EXPECT_EQ(Flags() & (Flag(1) | Flag(2)), Flag(1));
    EXPECT_FALSE(SetObjGet(1)->flags & UNIT_DATA_BOUND);
    EXPECT_TRUE(AreaIsEnabled(5));
    EXPECT_EQ(g_SystemWork->room.gameFlags & GAME_FLAG_INPUT_LOCKED, 0u);
  }
}

TEST_F(R117, TheFirstVisitArmsTheEntryAndTheHandleAndAnAbsentHandleBlockIsAFault) {
  GameProgressFlagClear(11);
  Trace().clear();
  St2Test::Start(kRoom, 0, room_test::R117File({27}), R117Init);
  EXPECT_TRUE(Traced("RoomFault blocks 27 and 28"));
  EXPECT_TRUE(Traced("ReadModuleGet"));
  EXPECT_FALSE(Traced("ActorFindEnemy 80"));
  PlayerTo(At(7));
  ASSERT_TRUE(FramesUntil(R117Frame, "SsCommCall", 60));
  EXPECT_NE(GameProgressFlagTest(11), 0);
  EXPECT_TRUE(Traced("EvtPlay event/evd/r117s00.evd"));
  // The leaving scene on area 6: the entrance byte 1, chapter end 3, the effects on the player.
  PlayerTo(At(6));
  ASSERT_TRUE(FramesUntil(R117Frame, "SceChapterEnd", 60));
  EXPECT_TRUE(Traced("EvtPlay event/evd/r117s10.evd"));
  EXPECT_EQ(g_SystemWork->game.roomOption, 1);
  EXPECT_FALSE(AreaIsEnabled(2));
  g_SystemWork->game.roomOption = 0;

  // After the entry scene the guards of entries 80 and 81 are made sure of.
  Start(0);
  EXPECT_TRUE(Traced("ActorFindEnemy 80"));
  EXPECT_TRUE(Traced("ActorFindEnemy 81"));
}

}  // namespace

}  // namespace room_st1_r117_test
