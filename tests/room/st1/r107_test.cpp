// Room 0x107 on recording fakes: the scenery following global flags 64 and 65 every frame, the
// ambushes of areas 6 to 8 once each, the double door, the swim limit of its type-0x27 characters and
// the fight music while an enemy is engaged.
#include <gtest/gtest.h>

#include <vector>

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/st2/st2_fixture.h"

namespace room_st1_r107_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

// Each test starts the room with a chosen room-flag word, then steps R107Frame and reads the
// outcome from object flags, room flags and the call trace. SetUp must lay out the script areas
// and set objects before Start, because R107Init and the frames work on them. Global flags 64 and
// 65 are cleared on both sides of a test, so no test hands its scenery state to the next.
constexpr uint16_t kRoom = 0x107;

class R107 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    Build({ScriptArea(6), ScriptArea(7), ScriptArea(8)});
    SetObjectsAt({50, 60, 70, 80, 90, 100});
    FlagArrayClear(64), FlagArrayClear(65);
    PlayerAway();
  }
  void TearDown() override {
    FlagArrayClear(64), FlagArrayClear(65);
    St2Test::TearDown();
  }
  void Start(uint32_t flags) { St2Test::Start(kRoom, flags, {}, R107Init); }
  static bool Shown(int n) { return (SetObjGet(n)->flags & UNIT_DATA_BOUND) != 0; }
  // Walks the numbers in ascending order, so an expected list must be ascending too.
  static std::vector<int> ShownOnes() {
    std::vector<int> out;
    for (int n : {50, 60, 70, 80, 90, 100})
      if (Shown(n)) out.push_back(n);
    return out;
  }
};

TEST_F(R107, TheSceneryFollowsTheGlobalFlagsEveryFrame) {
  Start(0);
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(0), 0u);
  // The rows run on one started room and each changes a single flag, so scenery has to be undone
  // as well as shown. Object 50 needs both flags clear, 90 needs either one, and 100 needs 65
  // alone.
  const struct {
    bool a, b;
    std::vector<int> shown;
  } rows[] = {{false, false, {50, 60}}, {true, false, {60, 70, 80, 90}}, {true, true, {60, 70, 80, 90}},
              {false, true, {90, 100}}, {false, false, {50, 60}}};
  for (const auto& r : rows) {
    r.a ? FlagArraySet(64) : FlagArrayClear(64);
    r.b ? FlagArraySet(65) : FlagArrayClear(65);
    R107Frame();
    EXPECT_EQ(ShownOnes(), r.shown) << r.a << r.b;
  }
}

TEST_F(R107, EachAmbushComesOnceAndNotAgainOnReentry) {
  Start(0);
  for (int area : {6, 7, 8}) {
    PlayerTo(At(area));
    RoomFrames(R107Frame, 3);
  }
  // The lines are compared in order, so swapping two areas or two lookups fails here just as a
  // missing one does.
  EXPECT_EQ(Lines("ActorFindEnemy"),
            (std::vector<std::string>{"ActorFindEnemy 239", "ActorFindEnemy 237", "ActorFindEnemy 238",
                                      "ActorFindEnemy 165", "ActorFindEnemy 166", "ActorFindEnemy 167",
                                      "ActorFindEnemy 168", "ActorFindEnemy 169"}));
  const uint32_t done = Flag(3) | Flag(4) | Flag(5);
  EXPECT_EQ(RoomGetState(kRoom)->flags & done, done);

  PlayerAway();
  Trace().clear();
  Build({ScriptArea(6), ScriptArea(7), ScriptArea(8)});
  // The second visit gets the flag word the first one left. With the areas rebuilt and the player
  // walking through them again, only room flags 3 to 5 can account for the zero lookups.
  Start(RoomGetState(kRoom)->flags);
  for (int area : {6, 7, 8}) {
    PlayerTo(At(area));
    RoomFrames(R107Frame, 3);
  }
  EXPECT_EQ(Calls("ActorFindEnemy"), 0);
}

TEST_F(R107, TheDoorsArePairedOnlyWhenBothLeavesExist) {
  DoorAt(0);
  Start(0);
  EXPECT_EQ(Calls("EmDoorLinkPair"), 0);
  DoorAt(21);
  Start(0);
  EXPECT_EQ(Calls("EmDoorLinkPair"), 1);
}

TEST_F(R107, EveryLiveSwimmerGetsTheLimitAFrameAfterTheSetUp) {
  const Vec4 far{0.0f, 0.0f, -90000.0f, 1.0f};
  Character(0x27, far), Character(0x27, far), Character(0x26, far);
  Start(0);
  EXPECT_EQ(Calls("Em27SetSwimHeight"), 0);
  RoomFrames(R107Frame, 2);
  // Three characters live but two calls come, because the one of type 0x26 is passed over. The
  // five further frames add none, so the limit is set once and not every frame.
  EXPECT_EQ(Calls("Em27SetSwimHeight"), 2);
  RoomFrames(R107Frame, 5);
  EXPECT_EQ(Calls("Em27SetSwimHeight"), 2);
}

TEST_F(R107, TheFightMusicRunsFromAnEngagedEnemyUntilNoneIsLeft) {
  Start(0);
  RoomFrames(R107Frame, 5);
  EXPECT_EQ(Calls("BgmRoomPlay"), 0);
  EmCommon* enemy = Fighter(Vec4{0.0f, 0.0f, 1500.0f, 1.0f}, true);
  ASSERT_NE(enemy, nullptr);
  PlayerTo(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
  // The start of the music is asserted first, since the checks on its stop mean nothing without
  // it.
  ASSERT_TRUE(FramesUntil(R107Frame, "BgmRoomPlay", 10));
  RoomFrames(R107Frame, 5);
  EXPECT_EQ(Calls("BgmRoomStop"), 0);
  ReleaseCharacters();
  EXPECT_TRUE(FramesUntil(R107Frame, "BgmRoomStop", 5));
  EXPECT_EQ(Calls("BgmRoomPlay"), 1);
}

}  // namespace

}  // namespace room_st1_r107_test
