// Room 0x307: the panel's presses and checks (marks of a partial match, the two solutions), the console's
// answers, the solved gate, the item pickup that arms area 1 and area 1's release of entry 50.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/enemy/lib/em_set.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "room/st3/st3_fixture.h"

namespace room_st3_r307_test {

namespace {

using room_test::Flag;
using room_test::St3Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x307;
constexpr uint32_t kReleased = Flag(0), kIntro = Flag(1), kSolved = Flag(2);
constexpr uint8_t kCancel = 0xFF;
constexpr int kItemFlag = 5;

class R307 : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    InRoom(kRoom);
    for (uint32_t& w : g_SystemWork->game.doorUnlockFlags) w = 0;
    gate_ = GateAt(50);
    Reset();
  }
  void TearDown() override {
    scene_test::Recorded().answer = 1;
    GameProgressFlagClear(51);
    for (uint32_t& w : g_SystemWork->game.enemyKillBits) w = 0;
    for (uint32_t& w : g_SystemWork->game.itemFlags) w = 0;
    St3Test::TearDown();
  }
  void Reset() {
    ClearScene();
    scene_test::Recorded().effects.clear();
    scene_test::Recorded().messages.clear();
    scene_test::AreaDef item = ItemArea(128);
    item.kind = AREA_KIND_ITEM;
    item.trigger = 0;  // triggered by the pickup scene
    item.data = {{AREA_ITEM_FLAG, scene_test::U16(kItemFlag)}};
    Build({ScriptArea(1), PresenceArea(2), ScriptArea(3), ScriptArea(4), ScriptArea(5, false), PresenceArea(7),
           PresenceArea(8), PresenceArea(9)},
          {item});
    PlayerAway();
  }
  void Start(uint32_t flags = kIntro) {
    SetObjects({{6}});
    St3Test::Start(kRoom, flags, {}, R307Init);
  }
  // The console entered and opened with an answer (the first press: that answer's group).
  void Open(uint8_t answer) {
    scene_test::Recorded().answer = answer;
    PlayerTo(At(5));
    RoomFrames(R307Frame, 1);
    PlayerAway();
  }
  // A button of the open console answered: the frames until its press is traced.
  void Press(int group) {
    scene_test::Recorded().answer = static_cast<uint8_t>(group + 1);
    const int before = Calls("Panel press");
    for (int i = 0; i < 4 && Calls("Panel press") == before; ++i) RoomFrames(R307Frame, 1);
    ASSERT_EQ(Calls("Panel press"), before + 1) << group;
  }
  static std::string Last(const std::string& prefix) {
    const std::vector<std::string> lines = Lines(prefix);
    return lines.empty() ? std::string() : lines.back();
  }
  static bool Spawned(int number) {
    for (const auto& e : scene_test::Recorded().effects)
      if (e == std::pair<int, int>{1, number}) return true;
    return false;
  }
  bool GateLocked() const { return GateOf(gate_)->lock != 0; }

  EnemyBase* gate_ = nullptr;
};

// A press steps only its group's cells (cells 2 and 8 round 0, 1, 2, 3, 0); a partial match of both
// solutions marks cells 0 and 3 with the marked effects, and the press that breaks it takes them off.
TEST_F(R307, PressesStepTheirGroupAndPartialMatchesMarkUntilTheNextPress) {
  Start();
  Open(1);
  EXPECT_EQ(Last("Panel press"), "Panel press 0: 1 2 1 2 2 0 1 0 0");
  EXPECT_NE(AreaIsEnabled(5), 0);
  for (const char* states : {"1 2 2 2 2 0 1 0 1", "1 2 3 2 2 0 1 0 2", "1 2 0 2 2 0 1 0 3"}) {
    Press(0);
    EXPECT_EQ(Last("Panel press"), std::string("Panel press 0: ") + states);
  }
  EXPECT_EQ(Last("Panel check"), "Panel check: solution -1, marks 000000000");
  scene_test::Recorded().effects.clear();
  Press(2);
  EXPECT_EQ(Last("Panel press"), "Panel press 2: 2 2 0 2 3 0 1 0 3");
  EXPECT_EQ(Last("Panel check"), "Panel check: solution -1, marks 100100000");
  EXPECT_TRUE(Spawned(6)) << "cell 0 marked in group 2, state 2";
  EXPECT_TRUE(Spawned(16 + 2)) << "cell 3 marked in group 3, state 2";
  EXPECT_TRUE(Spawned(24));
  EXPECT_EQ(Calls("SndSeRequest 6 4"), 5) << "one for each unsolved check";
  Press(2);
  EXPECT_EQ(Last("Panel check"), "Panel check: solution -1, marks 000000000");
  EXPECT_EQ(RoomGetState(kRoom)->flags & kSolved, 0u);
}

// From the initial states three presses of group 0, two of group 1 and one of group 2 (in any order)
// solve by solution 1 at the last press; a first press of group 3 makes the same presses solve by
// solution 0. The solved console unlocks door 96 and, after its scene, the gate.
TEST_F(R307, TheSolutionsByTheirPressesAndTheSolvedGate) {
  struct Case {
    std::vector<int> presses;
    int solution, effect;
  };
  const Case cases[] = {{{0, 0, 0, 1, 1, 2}, 1, 21}, {{2, 1, 0, 1, 0, 0}, 1, 21}, {{3, 0, 0, 0, 1, 1, 2}, 0, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.solution);
    Reset();
    for (uint32_t& w : g_SystemWork->game.doorUnlockFlags) w = 0;
    Start();
    EXPECT_TRUE(GateLocked());
    EXPECT_TRUE(Spawned(1)) << "the locked gate's effect";
    // The console opens on button 1 or 3 (answer 2 would end it): the first press is the opening one.
    ASSERT_NE(c.presses[0], 1);
    Open(static_cast<uint8_t>(c.presses[0] + 1));
    for (size_t i = 1; i < c.presses.size(); ++i) {
      EXPECT_EQ(Calls("Panel check: solution -1"), static_cast<int>(i)) << "unsolved before the last press";
      Press(c.presses[i]);
    }
    EXPECT_EQ(Last("Panel check"), "Panel check: solution " + std::to_string(c.solution) + ", marks " +
                                       (c.solution ? "100111111" : "100111001"));
    EXPECT_EQ(RoomGetState(kRoom)->flags & kSolved, 0u) << "15 frames before the success effect";
    ASSERT_TRUE(FramesUntil(R307Frame, "EffSpawn 1 " + std::to_string(c.effect), 20));
    EXPECT_NE(RoomGetState(kRoom)->flags & kSolved, 0u);
    EXPECT_TRUE(RoomDoorUnlockIs(96));
    EXPECT_EQ(AreaIsEnabled(5), 0);
    EXPECT_EQ(AreaIsEnabled(9), 0);
    EXPECT_TRUE(GateLocked());
    for (int i = 0; i < 200 && GateLocked(); ++i) RoomFrames(R307Frame, 1);
    EXPECT_FALSE(GateLocked());
    RoomFrames(R307Frame, 40);
    EXPECT_TRUE(Spawned(2));
    EXPECT_EQ(SceEventLockDepth(), 0);
    EXPECT_EQ(Calls("Panel press"), static_cast<int>(c.presses.size())) << "the console closed";
  }
  // The next entry: area 9 off, the gate unlocked with effect 1/3, the console not armed.
  Reset();
  scene_test::Recorded().effects.clear();
  Start(kIntro | kSolved);
  EXPECT_FALSE(GateLocked());
  EXPECT_TRUE(Spawned(3));
  EXPECT_EQ(AreaIsEnabled(9), 0);
  Open(1);
  EXPECT_EQ(Calls("Panel press"), 0);
}

// Answers 2 and cancel at the first question leave the panel shut and the console armed; 5 and cancel
// in the panel leave it unsolved with its effects cleared, and the next use starts from the initial
// states again.
TEST_F(R307, TheConsolesAnswersThatLeave) {
  Start();
  for (uint8_t first : {uint8_t{2}, kCancel}) {
    Open(first);
    RoomFrames(R307Frame, 2);
    EXPECT_EQ(Calls("Panel press"), 0) << int{first};
    EXPECT_EQ(Calls("CamSetById 7"), 0);
  }
  EXPECT_EQ(scene_test::Recorded().messages, std::vector<int>(2, 0)) << "asked at every entry";
  for (uint8_t leave : {uint8_t{5}, kCancel}) {
    SCOPED_TRACE(int{leave});
    Trace().clear();
    Open(1);
    Press(3);
    scene_test::Recorded().answer = leave;
    RoomFrames(R307Frame, 3);
    EXPECT_EQ(SceEventLockDepth(), 0);
    EXPECT_EQ(Calls("Panel press"), 2) << "left";
    EXPECT_EQ(RoomGetState(kRoom)->flags & kSolved, 0u);
    EXPECT_NE(AreaIsEnabled(5), 0);
  }
  Trace().clear();
  Open(1);
  EXPECT_EQ(Last("Panel press"), "Panel press 0: 1 2 1 2 2 0 1 0 0") << "reset at the next use";
}

// Area 4's pickup triggers item area 128 under camera 6 and arms area 1 once its item is taken; area 1
// sets flag 0 and progress flag 51, hides set object 6 and puts entry 51's placement over entry 50's.
// The next entry starts released, with the battle music while set number 50 is not killed.
TEST_F(R307, ThePickupArmsArea1WhichReleasesEntry50) {
  SetEntry(50);
  SetEntry(51);
  PlacementAt(51, 120, 0, -340, 2048);
  Start();
  PlayerTo(At(1));
  RoomFrames(R307Frame, 2);
  EXPECT_EQ(RoomGetState(kRoom)->flags & kReleased, 0u) << "area 1 not armed yet";
  PlayerTo(At(4));
  ASSERT_TRUE(FramesUntil(R307Frame, "CamSetById 6", 3));
  RoomFrames(R307Frame, 20);
  EXPECT_NE(AreaIsItemTaken(128), 0) << "taken by the trigger";
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_EQ(AreaIsEnabled(4), 0);
  PlayerTo(At(1));
  ASSERT_TRUE(FramesUntil(R307Frame, "RoomFlagSet 0", 3));
  EXPECT_TRUE(GameProgressFlagTest(51));
  EXPECT_EQ(AreaIsEnabled(2), 0);
  EXPECT_EQ(AreaIsEnabled(7), 0);
  EXPECT_EQ(AreaIsEnabled(8), 0);
  EXPECT_EQ(SetObjGet(6)->flags & UNIT_DATA_BOUND, 0u);
  const uint8_t* e = g_SystemWork->game.enemySet[50];
  EXPECT_EQ(DwrLoadLE16(e + EM_SET_ENTRY_POSITION), 120);
  EXPECT_EQ(e[EM_SET_ENTRY_STATE] & 1u, 1u);
  ASSERT_TRUE(FramesUntil(R307Frame, "BgmRoomStop", 40)) << "no enemy of type 0x36 left";

  // The music holds while a unit of type 0x36 lives and fades the frame after the last is gone.
  ClearScene();
  EnemyBase* hunter = Placed(60, Vec4{-60000.0f, 0.0f, 0.0f, 1.0f}, 0x36);
  ASSERT_NE(hunter, nullptr);
  Start(kIntro | kReleased);
  RoomFrames(R307Frame, 120);
  EXPECT_EQ(Calls("BgmRoomPlay"), 1);
  EXPECT_EQ(Calls("BgmRoomStop"), 0) << "a hunter lives";
  Deactivate(hunter);
  EXPECT_TRUE(FramesUntil(R307Frame, "BgmRoomStop", 2));

  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed);
    Reset();
    if (killed) EmSetKillBitSet(50, 6);
    Start(kIntro | kReleased);
    EXPECT_EQ(AreaIsEnabled(2), 0);
    EXPECT_EQ(AreaIsEnabled(7), 0);
    RoomFrames(R307Frame, 2);
    EXPECT_EQ(Calls("BgmRoomPlay"), killed ? 0 : 1);
  }
}

// Area 3's introduction: flag 1, the room music started and faded out at its end, entry 50 running
// during the pause and stopped after, the event lock released; not armed at the next entry.
TEST_F(R307, TheIntroductionPlaysOnce) {
  EnemyBase* guard = Placed(50, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
  ASSERT_NE(guard, nullptr);
  Start(0);
  PlayerTo(At(3));
  ASSERT_TRUE(FramesUntil(R307Frame, "CamSetById 4", 3));
  RoomFrames(R307Frame, 3);
  EXPECT_NE(RoomGetState(kRoom)->flags & kIntro, 0u);
  EXPECT_TRUE(Traced("BgmPlay"));
  EXPECT_TRUE(Traced("BgmControl"));
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_EQ(guard->flags & UNIT_PAUSE_RUNNER, 0u);
  Reset();
  Start(kIntro);
  PlayerTo(At(3));
  RoomFrames(R307Frame, 3);
  EXPECT_FALSE(Traced("CamSetById 4"));
}

}  // namespace

}  // namespace room_st3_r307_test
