// Room 0x102 on recording fakes: set object 37's part turned 141 degrees down by area 3 and shown so at
// once on re-entry, the ambience quiet on arrival from rooms 0x101 and 0x111 and in area 4, and the
// darkening once EtcModel object 2 or 1 is destroyed.
#include <gtest/gtest.h>

#include "prog/room/st1/st1_rooms.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/model/model_data.h"
#include "room/st2/st2_fixture.h"

namespace room_st1_r102_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x102;
constexpr float kDown = -2.4609f;

class R102 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    SetObjectsAt({2, 6, 12, 34, 37});
    Build({ScriptArea(3), PresenceArea(4), ScriptArea(5)});
    PlayerAway();
  }
  void Start(uint32_t flags, uint16_t from = 0x103) {
    Trace().clear();
    g_SystemWork->game.previousRoom = from;
    St2Test::Start(kRoom, flags, room_test::BlocksFile(4, {}), R102Init);
  }
  static float LeverZ() { return RoomModelPart(SetObjGet(37), 0)->rotation.z; }
};

TEST_F(R102, Area3TurnsThePartDownOnceAndReentryShowsItDown) {
  Start(Flag(1));
  EXPECT_FLOAT_EQ(LeverZ(), 0.0f);
  PlayerTo(At(3));
  RoomFrames(R102Frame, 60);
  EXPECT_NEAR(LeverZ(), kDown, 1e-4f);
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(0), 0u);
  EXPECT_EQ(Calls("SndSeRequest 6 3"), 1);

  RoomModelPart(SetObjGet(37), 0)->rotation.z = 0.0f;
  Start(Flag(0) | Flag(1));
  EXPECT_FLOAT_EQ(LeverZ(), kDown);  // at once, with no sound nor camera
  RoomFrames(R102Frame, 60);
  EXPECT_FLOAT_EQ(LeverZ(), kDown);
  EXPECT_EQ(Calls("SndSeRequest"), 0);
}

TEST_F(R102, TheAmbienceIsQuietFromTheSiegeRoomsAndInArea4) {
  const struct {
    uint16_t from;
    const char* start;
  } cases[] = {{0x101, "SndAmbienceStart 0 1"}, {0x111, "SndAmbienceStart 0 1"}, {0x103, "SndAmbienceStart 0 0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    PlayerAway();
    Start(Flag(0) | Flag(1), c.from);
    RoomFrames(R102Frame, 3);
    EXPECT_TRUE(Traced(c.start));
    // Quiet already: leaving area 4's outside brings it up; entered loud, area 4 turns it down.
    const bool quiet = c.from != 0x103;
    EXPECT_EQ(Count("SndAmbienceRestoreVolume 0 600"), quiet ? 1 : 0);
    PlayerTo(At(4));
    RoomFrames(R102Frame, 3);
    EXPECT_EQ(Count("SndAmbienceSetVolume 0 1 600"), 1);
    PlayerAway();
    RoomFrames(R102Frame, 3);
    EXPECT_EQ(Count("SndAmbienceRestoreVolume 0 600"), quiet ? 2 : 1);
  }
}

TEST_F(R102, ADestroyedEtcObjectDarkensItsSetObjectsFromTheFirstFrame) {
  struct Case {
    int word;
    std::vector<int> dark, light;
    uint8_t red;
  };
  const Case cases[] = {{2, {2, 12, 37}, {6, 34}, 135}, {1, {6, 34}, {2, 12, 37}, 175}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    for (int n : {2, 6, 12, 34, 37}) SetObjGet(n)->dataList->colour[0] = 255;
    Enter(kRoom);
    for (int w : {1, 2}) *RoomGetEtcWord(w, kRoom) = w == c.word ? 1 : 0;
    Start(Flag(0) | Flag(1));
    RoomFrames(R102Frame, 2);
    for (int n : c.dark) EXPECT_EQ(SetObjGet(n)->dataList->colour[0], c.red) << n;
    for (int n : c.light) EXPECT_EQ(SetObjGet(n)->dataList->colour[0], 255) << n;
  }
}

}  // namespace

}  // namespace room_st1_r102_test
