// The first rooms in the real game loop: a new game enters room 0x120, whose closing sequence (no
// finished game, so no shop) sends the player to room 0x100 at its start point; every room load
// frees the render-texture slots and the effect group numbers, so ten entries of room 0x100 still
// take slot 0, and the left room's event tasks are gone when the next room starts.
#include <gtest/gtest.h>

#include "prog/effect/data/eff_registry.h"
#include "prog/effect/data/eff_work.h"
#include "prog/world/target/render_tex.h"
#include "room/room_fixture.h"
#include "scenario/harness/room_game.h"

namespace room_st1_first_rooms_game_test {

namespace {

class FirstRooms : public RoomGame {
 protected:
  static void SetUpTestSuite() {
    BootOn({{"st1/r120.dat", scenario_test::TagFile({{"CNS", scenario_test::Bytes(64, 0)}})},
            {"st1/r100.dat", room_test::R100File()}});
  }
  static int LiveEventTasks() {
    int n = 0;
    for (int level = EVT_LEVEL_FIRST; level <= EVT_LEVEL_LAST; ++level) n += TaskGetState(level) != TASK_STATE_FREE;
    return n;
  }
  static void Traced(const char* line) { room_test::Trace().push_back(line); }
};

TEST_F(FirstRooms, ANewGamePlaysRoom120ThenRoom100AndTheSlotsDoNotLeak) {
  room_test::Trace().clear();
  RoomTraceSet(Traced);
  g_SystemWork->game.playthroughCount = 0;
  StartNewGame(true);
  ASSERT_EQ(g_SystemWork->game.currentRoom, 0x120);
  EXPECT_EQ(RenderTexSlotCount(), 1);  // r120's frame-buffer slot
  ASSERT_TRUE(RunUntil([] { return InRoom(0x100); }));
  RoomTraceSet(nullptr);
  const auto& trace = room_test::Trace();
  EXPECT_EQ(std::count(trace.begin(), trace.end(), std::string("SsRequest")), 0);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), std::string("SceJumpRoom")), 1);
  const float* at = g_SystemWork->game.playerPos;
  EXPECT_FLOAT_EQ(at[0], -109450.0f);
  EXPECT_FLOAT_EQ(at[1], -515.0f);
  EXPECT_FLOAT_EQ(at[2], 820.0f);
  EXPECT_FLOAT_EQ(g_SystemWork->game.playerAngle, 0.0f);

  for (int entry = 0; entry < 10; ++entry) {
    SCOPED_TRACE(entry);
    EXPECT_EQ(RenderTexSlotCount(), 1);  // r100's surface slot, and no other
    EXPECT_EQ(RenderTexSlotGet(0)->active, 1u);
    EXPECT_EQ(RenderTexSlotGet(1)->active, 0u);
    EXPECT_GE(LiveEventTasks(), 1);  // the music task never ends
    const uint32_t group = EffIdAlloc();
    EXPECT_EQ(group, static_cast<uint32_t>(EFF_GROUPS_RESERVED));
    EnterRoom(0x100);
  }
}

}  // namespace

}  // namespace room_st1_first_rooms_game_test
