// The room scripts' helpers: placing from loose numbers, the global game flags and the room flag test
// with their halts.
#include <gtest/gtest.h>

#include "object/kinds/kind_fixtures.h"
#include "console/sys_assert.h"
#include "prog/object/script/room_script.h"
#include "prog/scenario/room/roomdata.h"

namespace object_kinds_script_test {

namespace {

// Runs the script helpers and checks both what they return and what they leave behind in player_
// and g_SystemWork. The flag words are read raw, so the bit order itself is pinned and not merely
// that set and test agree.
class Script : public kindtest::KindTest {};

TEST_F(Script, APlaceAndATurnFromLooseNumbersMoveTheSkeleton) {
  ObjSetPosXYZ(player_, 100.0f, 20.0f, -30.0f);
  EXPECT_FLOAT_EQ(player_->position.x, 100.0f);
  EXPECT_FLOAT_EQ(player_->prevPosition.x, 100.0f);
  EXPECT_FLOAT_EQ(ModelGetJoint(player_, 0)->world.at(3, 0), 100.0f);
  ObjSetRotXYZ(player_, 0.0f, 1.0f, 0.0f);
  EXPECT_FLOAT_EQ(player_->rotation.y, 1.0f);
  ObjSetPosXYZ(nullptr, 1, 2, 3);
  ObjSetRotXYZ(nullptr, 1, 2, 3);
}

TEST_F(Script, FlagsAreNumberedFromTheTopBit) {
  FlagArraySet(0);
  // Flag 33 is word 33 / 32 = 1 and bit 33 % 32 = 1 counted from the top, so 0x80000000 >> 1 =
  // 0x40000000.
  FlagArraySet(33);
  EXPECT_EQ(g_SystemWork->room.roomFlagBits[0], 0x80000000u);
  EXPECT_EQ(g_SystemWork->room.roomFlagBits[1], 0x40000000u);
  EXPECT_EQ(FlagArrayTest(33), 0x40000000u);
  FlagArrayClear(33);
  EXPECT_EQ(FlagArrayTest(33), 0u);
  RoomFlagSet(31, kRoom);
  EXPECT_EQ(RoomFlagTest(31, kRoom), 1) << "flag 31 is the low bit";
  RoomFlagSet(0, kRoom);
  EXPECT_NE(RoomFlagTest(0, kRoom), 0);
}

using ScriptDeathTest = Script;

TEST_F(ScriptDeathTest, AFlagPastItsArrayHaltsWithTheCallersLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto halts = testing::ExitedWithCode(kExitHalt);
  // The first number past the last word, at 32 flags to a word. The pattern asks for this file's
  // name, so the halt must report the caller's place and not the helper's.
  EXPECT_EXIT(FlagArrayClear(ROOM_FLAG_WORDS * 32), halts, "HALT .*script_test\\.cpp\\([0-9]+\\)");
  EXPECT_EXIT(RoomFlagTest(32, kRoom), halts, "HALT .*script_test\\.cpp\\([0-9]+\\)");
  EXPECT_EXIT(RoomFlagTest(32, 0x9FF), halts, "HALT .*script_test\\.cpp\\([0-9]+\\)") << "with no room state too";
}

}  // namespace

}  // namespace object_kinds_script_test
