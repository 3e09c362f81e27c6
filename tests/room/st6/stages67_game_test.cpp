// Stages 6 and 7 in the real game loop, on room files the suite writes, each room entered through the
// real room change (stage 5's module fills stage 6; stage 7's loads and binds nothing), run 300 frames,
// left and entered again: a placeholder room takes its byte, r610 stands its three walls and moves its
// two set objects, row 0x61f runs r600's pair, and room 0x700 runs no set-up at all. The runs' rows of
// (frame, flag, event) match a golden table, twice the same, with no fault line.
#include <gtest/gtest.h>

#include "prog/room/frame/room_frame.h"
#include "prog/room/st6/st6_rooms.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/collision/hit_system.h"
#include "room/room_game_files.h"
#include "room/st3/st3_game.h"
#include "room/st6/stages67_game_files.h"

namespace room_st6_stages67_game_test {

namespace {

using scenario_test::Bytes;
using room_test::stage6_610::R610GameFile;
using room_test::stage6_610::PlainFile;

int LiveWalls(HitSystem& system) {
  int n = 0;
  for (BaseObject* o = system.LiveHead(); o; o = o->next) n += (static_cast<HitObject*>(o)->state & HIT_OBJ_ENABLED) != 0;
  return n;
}

class Stages67Game : public room_test::St3Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st6/r601", PlainFile()},
                  {"st6/r610", R610GameFile()},
                  {"st6/r61f", PlainFile()},
                  {"st7/r700", PlainFile()}});
    NullGame::SetUpTestSuite();
  }
  static void Stay() { RunUntil([] { return false; }, 300); }
  // The room's own work block right after the entry (null when its set-up took none).
  static const void* WorkBlock(uint32_t* size) { return RoomWorkCurrent(size); }
};

TEST_F(Stages67Game, EveryRoomOfStagesSixAndSevenIsEnteredAndRunsItsPlaceholderOrNothing) {
  TwoRuns(__FILE__, {"room 0x6", "room 0x7"}, [this] {
    uint32_t size = 0;
    // A placeholder: its byte at every entry.
    Enter(0x601, 0x110, 0, 0.0f, 0.0f);
    golden_.Sample();
    ASSERT_TRUE(InRoomNumber(0x601));
    EXPECT_NE(WorkBlock(&size), nullptr);
    EXPECT_EQ(size, 1u);
    Stay();
    // r610: its walls and set objects.
    Enter(0x610, 0x601, 0, 0.0f, 0.0f);
    golden_.Sample();
    ASSERT_TRUE(InRoomNumber(0x610));
    EXPECT_EQ(LiveWalls(HitSysSat), 3) << "the hall's floor and the two walls";
    EXPECT_EQ(LiveWalls(HitSysEat), 2) << "the hall and the enemy-only wall";
    ASSERT_NE(SetObjGet(24), nullptr);
    EXPECT_FLOAT_EQ(SetObjGet(24)->position.y, 3500.0f);
    ASSERT_NE(SetObjGet(25), nullptr);
    EXPECT_FLOAT_EQ(SetObjGet(25)->rotation.z, 1.5707964f);
    Stay();
    // 0x61f on r600's pair; 0x700 with no script.
    Enter(0x61f, 0x610, 0, 0.0f, 0.0f);
    golden_.Sample();
    ASSERT_TRUE(InRoomNumber(0x61f));
    EXPECT_EQ(RoomTableRows(6, nullptr)[0x1f].init, &R600Init);
    EXPECT_NE(WorkBlock(&size), nullptr);
    Stay();
    Enter(0x700, 0x61f, 0, 0.0f, 0.0f);
    golden_.Sample();
    ASSERT_TRUE(InRoomNumber(0x700));
    EXPECT_EQ(RoomTableRows(7, nullptr)[0].init, nullptr);
    EXPECT_EQ(WorkBlock(&size), nullptr) << "no set-up ran";
    Stay();
    // Left and entered again.
    Enter(0x610, 0x700, 0, 0.0f, 0.0f);
    golden_.Sample();
    ASSERT_TRUE(InRoomNumber(0x610));
    EXPECT_EQ(LiveWalls(HitSysSat), 3);
    Stay();
  });
}

}  // namespace

}  // namespace room_st6_stages67_game_test
