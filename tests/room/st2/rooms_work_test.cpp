// Rooms 0x200 to 0x204 with their work block refused (the current memory area used up): one line
// naming the room, no script started, no flag changed, and frames that do nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/main_mem.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_rooms_work_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

class Stage2WorkBlock : public St2Test {};

TEST_F(Stage2WorkBlock, ARefusedWorkBlockIsOneLineAndTheRoomStaysIdle) {
  struct Row {
    uint16_t room;
    room_test::Bytes file;
    RoomFunction init, frame;
  };
  const Row rows[] = {{0x200, room_test::R200File(), R200Init, R200Frame},
                      {0x201, room_test::R201File(), R201Init, R201Frame},
                      {0x202, room_test::R202File(), R202Init, R202Frame},
                      {0x203, room_test::BlocksFile(4, {}), R203Init, R203Frame},
                      {0x204, room_test::R204File(), R204Init, R204Frame}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.room));
    // The counts below are exact for one room, so entries left by the row before would spoil them.
    Trace().clear();
    Enter(r.room, r.file);
    // Two bits are set beforehand so that a cleared flag shows up as well as a newly set one.
    const uint32_t flags = Flag(1) | Flag(8);
    RoomGetState(r.room)->flags = flags;
    std::vector<void*> taken;
    // Each size is taken until it fails, then halved from 0x10000 down to 16, so smaller blocks
    // fill the gaps that larger ones leave.
    for (uint32_t size = 0x10000; size >= 16; size /= 2)
      while (void* p = MemAlloc(size, "fill", 0, 0, MEM_AREA_CURRENT, 16)) taken.push_back(p);
    testing::internal::CaptureStderr();
    Init(r.init);
    // The frames run while the area is still full, and the single fault expected below covers them
    // too.
    RoomFrames(r.frame, 3);
    const std::string err = testing::internal::GetCapturedStderr();
    // The blocks go back before the next row enters its room.
    for (void* p : taken) MemFree(p);
    EXPECT_EQ(Count("RoomFault no work block"), 1);
    EXPECT_EQ(Calls("RoomTaskStart"), 0);
    EXPECT_EQ(Calls("RoomFlag"), 0);
    EXPECT_EQ(RoomGetState(r.room)->flags, flags);
    char line[40];
    // The room prints in hex here, 0x200 as "room 0x200: no work block", while the scoped trace
    // shows 512.
    std::snprintf(line, sizeof line, "room 0x%03x: no work block", r.room);
    EXPECT_NE(err.find(line), std::string::npos) << err;
  }
}

}  // namespace

}  // namespace room_st2_rooms_work_test
