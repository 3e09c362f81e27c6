// Room 0x40d: the power cut by the item of area 129 and the power back by the switch's answer, each
// played or skipped, ending alike; the switch before the cut; the door hook of area 1; the state each
// entry rebuilds from the room's flags; the groups by the live hostiles, counted at each run.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "prog/enemy/lib/em_set.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "room/st4/side_fixture.h"
#include "room/st4/side_files.h"

namespace room_st4_r40d_test {

namespace {

using room_test::Flag;
using room_test::Trace;
using Effects = std::vector<std::pair<int, int>>;

constexpr uint16_t kRoom = 0x40d;
constexpr uint16_t kItemFlag = 42;
constexpr uint32_t kCut = Flag(0), kBack = Flag(1), kArea5 = Flag(4);

class R40d : public room_test::SideTest {
 protected:
  R40d() : SideTest(kRoom) {}
  void Arrange() override {
    Build({ScriptArea(1, false), ScriptArea(2, false), PresenceArea(3), PresenceArea(4), PresenceArea(5),
           ScriptArea(7, false), ScriptArea(8, false)},
          {TakenBy(129, kItemFlag), ItemArea(131)});
    SetObjects({{48}});
    EtcReset();
    gates_[0] = GateAt(0);
    gates_[1] = GateAt(1);
    for (int e = 144; e <= 156; ++e) SetEntry(e);
  }
  void Start(uint32_t flags) { Enter(R40dInit, room_test::SidePlainFile(), flags, 0x40c); }
  int HumCount() const {
    const auto& s = scene_test::Recorded().sounds;
    return static_cast<int>(std::count(s.begin(), s.end(), std::pair<int, int>{6, 9}));
  }
  // The last n effects of bank 1 (the lamps'; the pickups' glints are of their own bank).
  Effects LastEffects(size_t n) const {
    Effects e;
    for (const auto& x : scene_test::Recorded().effects)
      if (x.first == 1) e.push_back(x);
    return Effects(e.end() - static_cast<long>(std::min(n, e.size())), e.end());
  }
  // Frames until the lock is given back (the sequence played or skipped at its first camera).
  void Sequence(bool skip) {
    const int cameras = Count("CamSetById 6");
    for (int i = 0; i < 20 && Count("CamSetById 6") == cameras; ++i) RoomFrames(R40dFrame, 1);
    ASSERT_GT(Count("CamSetById 6"), cameras);
    if (skip) EvtSkip();
    for (int i = 0; i < 200 && SceEventLockDepth() > 0; ++i) RoomFrames(R40dFrame, 1);
    ASSERT_EQ(SceEventLockDepth(), 0);
  }
  // What a power sequence leaves: the room flags, the two locks, the gates' locks, the last effects and
  // whether the hum goes on.
  std::string State(size_t lampEffects) {
    const int hum = HumCount();
    RoomFrames(R40dFrame, 61);
    std::string s = std::to_string(RoomFlags() >> 28) + " locks " +
                    std::to_string(RoomDoorUnlockIs(127)) + std::to_string(RoomDoorUnlockIs(128)) + " gates " +
                    std::to_string(GateOf(gates_[0])->lock) + std::to_string(GateOf(gates_[1])->lock) + " hum " +
                    std::to_string(HumCount() > hum) + " effects";
    for (const auto& [bank, number] : LastEffects(lampEffects)) s += " " + std::to_string(number);
    return s;
  }
  EnemyBase* gates_[2] = {};
};

// The cut and the return, each played or skipped: the same lamps, locks, gates and hum at each end.
TEST_F(R40d, ThePowerSequencesEndAlikePlayedOrSkipped) {
  std::string off[2], on[2];
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    Reset();
    Start(0);
    EXPECT_EQ(LastEffects(2), (Effects{{1, 3}, {1, 4}})) << "both lamps on";
    PlayerTo(At(7));
    ASSERT_NO_FATAL_FAILURE(Sequence(skip));
    PlayerAway();
    EXPECT_NE(AreaIsItemTaken(129), 0);
    EXPECT_EQ(GateOf(gates_[0])->state, GATE_CLOSED);
    EXPECT_NE(AreaIsEnabled(3), 0);
    off[skip] = State(4);
    scene_test::Recorded().answer = 1;
    PlayerTo(At(2));
    ASSERT_NO_FATAL_FAILURE(Sequence(skip));
    PlayerAway();
    EXPECT_EQ(AreaIsEnabled(2), 0);
    EXPECT_EQ(AreaIsEnabled(3), 0);
    on[skip] = State(2);
    for (int e : {149, 150, 151, 152, 154, 155, 156}) EXPECT_NE(EmFindBySetNo(e), nullptr) << e;
  }
  EXPECT_EQ(off[0], "9 locks 00 gates 11 hum 1 effects 1 5 2 5") << "flags 0 and 3";
  EXPECT_EQ(off[1], off[0]);
  EXPECT_EQ(on[0], "15 locks 11 gates 00 hum 0 effects 3 4") << "flags 0 to 3";
  EXPECT_EQ(on[1], on[0]);
}

// Before the cut the switch shows message 2 only; after it, the cancel (the answer byte 0xff, -1) and
// answer 2 change nothing.
TEST_F(R40d, TheSwitchAsksOnlyAfterTheCut) {
  Start(0);
  PlayerTo(At(2));
  RoomFrames(R40dFrame, 1);
  PlayerAway();
  RoomFrames(R40dFrame, 3);
  EXPECT_EQ(scene_test::Recorded().messages, (std::vector<int>{2}));
  EXPECT_EQ(Calls("Answer"), 0);
  for (uint8_t answer : {0xff, 2}) {
    SCOPED_TRACE(answer);
    Reset();
    Start(kCut);
    scene_test::Recorded().answer = answer;
    PlayerTo(At(2));
    RoomFrames(R40dFrame, 1);
    PlayerAway();
    RoomFrames(R40dFrame, 3);
    EXPECT_EQ(scene_test::Recorded().messages, (std::vector<int>{0}));
    EXPECT_EQ(RoomFlags() & kBack, 0u);
    EXPECT_NE(AreaIsEnabled(2), 0);
  }
}

// After the cut, leaving by area 1's door removes the common enemies and marks entries 137 to 139.
TEST_F(R40d, TheDoorHookAfterTheCut) {
  for (int e : {137, 138, 139}) SetEntry(e)[EM_SET_ENTRY_STATE] = 0;
  EnemyBase* common = Placed(140, Vec4{-50000.0f, 0.0f, 0.0f, 1.0f});
  EnemyBase* other = Placed(141, Vec4{-50000.0f, 0.0f, 2000.0f, 1.0f}, 0x36);
  Start(kCut);
  AreaRecord* door = AreaFind(1);
  ASSERT_NE(door, nullptr);
  ASSERT_NE(door->exitHook, nullptr);
  door->exitHook(0);
  EXPECT_NE(RoomFlags() & Flag(5), 0u);
  EXPECT_FALSE(UnitIsLive(common));
  EXPECT_TRUE(UnitIsLive(other));
  for (int e : {137, 138, 139}) EXPECT_EQ(g_SystemWork->game.enemySet[e][EM_SET_ENTRY_STATE] & 1u, 1u) << e;
  Reset();
  Start(kCut | Flag(5));
  EXPECT_EQ(AreaFind(1)->exitHook, nullptr);
}

// Each entry rebuilds its state from the flags: the lamps, the switch, the gates' lock and the hum.
TEST_F(R40d, EachEntryRebuildsThePowerFromTheFlags) {
  const struct {
    uint32_t flags;
    Effects lamps;
    bool hum, locked, switchArmed;
  } cases[] = {{0, {{1, 3}, {1, 4}}, false, false, true},
               {kCut, {{1, 1}, {1, 5}, {1, 2}, {1, 5}}, true, true, true},
               {kCut | kBack | kArea5, {{1, 3}, {1, 4}}, false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    Reset();
    Start(c.flags);
    EXPECT_EQ(LastEffects(c.lamps.size()), c.lamps);
    RoomFrames(R40dFrame, 40);
    EXPECT_EQ(HumCount() > 0, c.hum);
    EXPECT_EQ(GateOf(gates_[0])->lock != 0, c.locked);
    EXPECT_EQ(GateOf(gates_[1])->lock != 0, c.locked);
    PlayerTo(At(2));
    RoomFrames(R40dFrame, 3);
    EXPECT_EQ(!scene_test::Recorded().messages.empty(), c.switchArmed);
  }
}

// The area-5 watch counts the live hostiles at each run (not once for the program): 146 at 10 or
// fewer, 145 below 10, 144 below 9; area 5 lets them go with their entries' behaviour 0.
TEST_F(R40d, TheAreaFiveWatchCountsTheHostilesEachRun) {
  const struct {
    int live;
    std::vector<int> bound;
  } cases[] = {{11, {}}, {0, {146, 145, 144}}, {10, {146}}, {9, {146, 145}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.live);
    Reset();
    for (int e : {144, 145, 146}) g_SystemWork->game.enemySet[e][EM_SET_ENTRY_BEHAVIOUR] = 3;
    Crowd(c.live);
    Start(kCut | kBack);
    RoomFrames(R40dFrame, 2);
    for (int e : {144, 145, 146}) {
      const bool want = std::find(c.bound.begin(), c.bound.end(), e) != c.bound.end();
      EXPECT_EQ(Made(e), want) << e;
    }
    PlayerTo(At(5));
    RoomFrames(R40dFrame, 2);
    EXPECT_NE(RoomFlags() & kArea5, 0u);
    for (int e : {144, 145, 146}) {
      const bool want = std::find(c.bound.begin(), c.bound.end(), e) != c.bound.end();
      EXPECT_EQ(g_SystemWork->game.enemySet[e][EM_SET_ENTRY_BEHAVIOUR], want ? 0 : 3) << e;
    }
  }
}

// The power's return brings 149 at 10 or fewer hostiles, 150 below 10, 151 below 9, 152 below 8.
TEST_F(R40d, TheReturnsGroupFollowsTheHostiles) {
  const struct {
    int live, made;
  } cases[] = {{11, 0}, {10, 1}, {9, 2}, {8, 3}, {7, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.live);
    Reset();
    Crowd(c.live);
    Start(kCut);
    scene_test::Recorded().answer = 1;
    PlayerTo(At(2));
    ASSERT_NO_FATAL_FAILURE(Sequence(true));
    int made = 0;
    for (int e : {149, 150, 151, 152}) made += Made(e);
    EXPECT_EQ(made, c.made);
  }
}

}  // namespace

}  // namespace room_st4_r40d_test
