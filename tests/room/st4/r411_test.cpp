// Room 0x411: the ambush of area 15 with the door shut behind the player, the door watch opening it once
// the leader is gone (also after a re-entry, at once when the leader was killed), the late pair at nine
// or fewer of the leader's kind, area 2's pair at seven or fewer, and room flag 3's branch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/enemy/lib/em_set.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "room/st4/side_fixture.h"
#include "room/st4/side_files.h"

namespace room_st4_r411_test {

namespace {

using room_test::Flag;

constexpr uint16_t kRoom = 0x411;
constexpr uint32_t kAmbush = Flag(0), kDoorLeft = Flag(3);
constexpr uint8_t kKind = 0x12;

class R411 : public room_test::SideTest {
 protected:
  R411() : SideTest(kRoom) {}
  void Arrange() override {
    EmSetKillBitClear(225, 6);
    Build({ScriptArea(2), ScriptArea(15, false), PresenceArea(10), PresenceArea(11), PresenceArea(12),
           PresenceArea(13), PresenceArea(14)});
    EtcReset();
    DoorAt(1);
    SetEntry(225, kKind);
    for (int e : {205, 214, 215, 217, 218, 226, 227, 228, 229}) SetEntry(e);
  }
  void Start(uint32_t flags) { Enter(R411Init, room_test::SidePlainFile(), flags, 0x410); }
  static EnemyBase* Leader() { return Placed(225, Vec4{-50000.0f, 0.0f, 0.0f, 1.0f}, kKind); }
  // n more live units of the leader's kind.
  static std::vector<EnemyBase*> OfKind(int n) { return Crowd(n, kKind); }
};

// Area 15: flag 0, the five bound, the door shut; the watch releases set numbers 200 and 201 and waits
// for the leader; once it is gone entry 205 comes, lock 126 opens, area 15 goes off and the door is let
// go; the late pair waits for nine or fewer of the leader's kind.
TEST_F(R411, TheAmbushAndTheDoorWatch) {
  EnemyBase* leader = Leader();
  Placed(200, Vec4{-50000.0f, 0.0f, 5000.0f, 1.0f});
  std::vector<EnemyBase*> crowd = OfKind(10);
  Start(0);
  EXPECT_TRUE(Traced("EmDoorClose"));
  PlayerTo(At(15));
  RoomFrames(R411Frame, 1);
  PlayerAway();
  for (int i = 0; i < 100 && SceEventLockDepth() > 0; ++i) RoomFrames(R411Frame, 1);
  EXPECT_NE(RoomFlags() & kAmbush, 0u);
  for (int e = 226; e <= 229; ++e) EXPECT_NE(EmFindBySetNo(e), nullptr) << e;
  RoomFrames(R411Frame, 20);
  EXPECT_EQ(EmFindBySetNo(200), nullptr);
  EXPECT_FALSE(RoomDoorUnlockIs(126)) << "the leader lives";
  Deactivate(leader);
  RoomFrames(R411Frame, 2);
  EXPECT_TRUE(RoomDoorUnlockIs(126));
  EXPECT_NE(EmFindBySetNo(205), nullptr);
  EXPECT_EQ(AreaIsEnabled(15), 0);
  EXPECT_TRUE(Traced("EmDoorRelease"));
  RoomFrames(R411Frame, 30);
  EXPECT_EQ(EmFindBySetNo(217), nullptr) << "ten of the kind live";
  Deactivate(crowd.back());
  RoomFrames(R411Frame, 2);
  EXPECT_NE(EmFindBySetNo(217), nullptr);
  EXPECT_NE(EmFindBySetNo(218), nullptr);
  EXPECT_NE(RoomFlags() & Flag(2), 0u);
}

// Entered again after the ambush: the door shut and watched again; with the leader killed the watch
// opens it at once. With room flag 3 area 15 stays off and nothing is watched.
TEST_F(R411, ReEntryShutsAndWatchesTheDoorAgain) {
  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed);
    Reset();
    if (killed)
      EmSetKillBitSet(225, 6);
    else
      Leader();
    Start(kAmbush);
    EXPECT_TRUE(Traced("EmDoorClose"));
    EXPECT_NE(AreaIsEnabled(15), 0);
    RoomFrames(R411Frame, 3);
    EXPECT_EQ(RoomDoorUnlockIs(126), killed);
  }
  Reset();
  Start(kAmbush | kDoorLeft);
  EXPECT_EQ(AreaIsEnabled(15), 0);
  EXPECT_FALSE(Traced("EmDoorClose"));
  RoomFrames(R411Frame, 3);
  EXPECT_FALSE(RoomDoorUnlockIs(126));
}

// Area 2 brings 214 and 215 at the player while seven or fewer of the leader's kind live.
TEST_F(R411, AreaTwoBringsItsPairAtSevenOrFewer) {
  for (int live : {8, 7}) {
    SCOPED_TRACE(live);
    Reset();
    OfKind(live);
    Start(kAmbush | kDoorLeft);
    PlayerTo(At(2));
    RoomFrames(R411Frame, 2);
    EXPECT_EQ(EmFindBySetNo(214) != nullptr, live <= 7);
    EXPECT_EQ(EmFindBySetNo(215) != nullptr, live <= 7);
    EXPECT_NE(RoomFlags() & Flag(1), 0u);
  }
}

}  // namespace

}  // namespace room_st4_r411_test
