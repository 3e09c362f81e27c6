// Rooms 0x530, 0x531, 0x533 and 0x534: each row of stage 5 runs the room's own pair, whose set-up takes
// a one-byte work block at every entry; rows 0x530 to 0x532 carry a state record, 0x533, 0x534 and
// 0x51f none.
#include <gtest/gtest.h>

#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/states/game_state.h"
#include "prog/scenario/stage/stage_module.h"
#include "room/st3/st3_fixture.h"

namespace room_st5_r530_test {

namespace {

class R530 : public room_test::St3Test {};

TEST_F(R530, TheEmptyRoomsTakeTheirByteAndOnlyTheHallsRowsHaveAState) {
  StageRoomsFill(5);
  struct Case {
    uint16_t room;
    RoomFunction init, frame;
    bool state;
  };
  const Case cases[] = {{0x530, R530Init, R530Frame, true},
                        {0x531, R531Init, R531Frame, true},
                        {0x533, R533Init, R533Frame, false},
                        {0x534, R534Init, R534Frame, false}};
  RoomRow* rows = RoomTableRows(5, nullptr);
  const uint8_t state = g_SystemWork->gameState[0];
  g_SystemWork->gameState[0] = GAME_STATE_ROOM;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    EXPECT_EQ(rows[c.room & 0xFF].init, c.init);
    EXPECT_EQ(rows[c.room & 0xFF].frame, c.frame);
    EXPECT_EQ(RoomGetState(c.room) != nullptr, c.state);
    for (int entry = 0; entry < 2; ++entry) {
      Enter(c.room);
      Init(c.init);
      uint32_t size = 0;
      EXPECT_NE(RoomWorkCurrent(&size), nullptr);
      EXPECT_EQ(size, 1u);
      RoomFrames(c.frame, 2);
    }
  }
  EXPECT_NE(RoomGetState(0x532), nullptr);
  EXPECT_EQ(RoomGetState(0x51f), nullptr);
  g_SystemWork->gameState[0] = state;
  EXPECT_EQ(Calls("RoomFault"), 0);
}

}  // namespace

}  // namespace room_st5_r530_test
