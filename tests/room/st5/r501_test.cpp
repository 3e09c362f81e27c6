// Room 0x501 on recording fakes: the bridge's turn (-141 degrees in all, under camera 4) and a later
// visit that shows it turned with no action left at area 3; area 7's enemies once a game with the
// door's answer while it stands, area 8's every time; the ambience lowered inside area 4, and at once
// on an entry from room 0x500.
#include <gtest/gtest.h>

#include <string>

#include "prog/room/st5/st5_rooms.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/model_object.h"
#include "room/st5/st5open_files.h"
#include "room/st5/st5open_fixture.h"

namespace room_st5_r501_test {

namespace {

using room_test::Flag;
using room_test::St5OpenTest;
using room_test::Trace;

constexpr uint16_t kRoom = 0x501;
constexpr float kTurned = -141.0f * 0.0174533f;

class R501 : public St5OpenTest {
 protected:
  void SetUp() override {
    St5OpenTest::SetUp();
    InRoom(kRoom);
  }
  void Start(uint32_t flags, uint16_t from = 0x502) {
    ClearScene();
    SetObjectsFresh({37});
    Build({ScriptArea(3, false), ScriptArea(7, false), ScriptArea(8, false), PresenceArea(4)});
    PlayerAway();
    StartFrom(kRoom, from, flags, room_test::R501File(), R501Init);
  }
  static float Bridge() { return SetObjGet(37)->parts->rotation.z; }
  uint32_t Flags() const { return RoomGetState(kRoom)->flags; }
};

TEST_F(R501, TheBridgeTurnsThrough141DegreesOnceAndALaterVisitShowsItTurned) {
  Start(0);
  ASSERT_NE(SetObjGet(37), nullptr);
  const float rest = Bridge();
  ASSERT_EQ(AreaTrigger(3), 1);
  RoomFrames(R501Frame, 3);
  EXPECT_NE(Flags() & Flag(0), 0u) << "marked at the start";
  EXPECT_TRUE(Traced("CamSetById 4"));
  EXPECT_TRUE(Traced("SndSeRequest 6 3"));
  RoomFrames(R501Frame, 60);
  EXPECT_NEAR(Bridge() - rest, kTurned, 1e-4f);
  EXPECT_NE(SetObjGet(37)->flags & UNIT_ACTIVE, 0u);
  EXPECT_EQ(SceEventLockDepth(), 0);

  Start(Flag(0));
  EXPECT_NEAR(Bridge(), -2.46091f, 1e-6f);
  Trace().clear();
  AreaTrigger(3);
  RoomFrames(R501Frame, 40);
  EXPECT_FALSE(Traced("CamSetById 4")) << "no action left at area 3";
  EXPECT_NEAR(Bridge(), -2.46091f, 1e-6f);
}

// Area 7 brings entries 4 and 5 in once a game (the door of instance 0 answers while it has hit points);
// area 8 brings 3, 6, 7 and 8 at every trigger.
TEST_F(R501, Area7CallsItsEnemiesOnceAndArea8EveryTime) {
  EnemyBase* door = DoorAt(0);
  ASSERT_NE(door, nullptr);
  for (const int hp : {100, 0}) {
    SCOPED_TRACE(hp);
    Start(0);
    door->hp = static_cast<int16_t>(hp);
    AreaTrigger(7);
    RoomFrames(R501Frame, 4);
    EXPECT_TRUE(Traced("ActorBindEnemy 4"));
    EXPECT_TRUE(Traced("ActorFindEnemy 5"));
    EXPECT_EQ(Traced("SndSeRequest 1 25"), hp != 0);
    EXPECT_NE(Flags() & Flag(2), 0u);
  }
  Trace().clear();
  AreaTrigger(7);
  RoomFrames(R501Frame, 4);
  EXPECT_FALSE(Traced("ActorBindEnemy 4")) << "once a game";
  for (int round = 0; round < 2; ++round) {
    Trace().clear();
    AreaTrigger(8);
    RoomFrames(R501Frame, 5);
    EXPECT_EQ(Lines("ActorFindEnemy"),
              (std::vector<std::string>{"ActorFindEnemy 3", "ActorFindEnemy 6", "ActorFindEnemy 7", "ActorFindEnemy 8"}));
  }
}

TEST_F(R501, TheAmbienceIsLoweredInsideArea4AndAtOnceFromRoom500) {
  Start(0);
  RoomFrames(R501Frame, 2);
  EXPECT_EQ(Lines("SndAmbience"), (std::vector<std::string>{"SndAmbienceStart 0 0"}));
  PlayerTo(At(4));
  RoomFrames(R501Frame, 2);
  PlayerAway();
  RoomFrames(R501Frame, 2);
  EXPECT_EQ(Lines("SndAmbience"), (std::vector<std::string>{"SndAmbienceStart 0 0", "SndAmbienceSetVolume",
                                                            "SndAmbienceRestoreVolume"}));
  // From the square it starts lowered: inside area 4 nothing changes, outside it comes back.
  Start(0, 0x500);
  PlayerTo(At(4));
  RoomFrames(R501Frame, 3);
  PlayerAway();
  RoomFrames(R501Frame, 2);
  EXPECT_EQ(Lines("SndAmbience"), (std::vector<std::string>{"SndAmbienceStart 0 1", "SndAmbienceRestoreVolume"}));
}

}  // namespace

}  // namespace room_st5_r501_test
