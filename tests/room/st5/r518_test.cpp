// Room 0x518: the chapter card 24 once, then r518s00, the map screen and, once sub-screens may open
// again, the room music; the lifts' travel (random steps in (0, 100] ending exactly on their heights);
// the lift sequence skipped at any frame leaves what the played one leaves; the top-ups by the live
// count; the closing fight's at most three active list enemies, the final wave after all eleven, the
// bridge and the restart point; the area-8 skip stopping the falling prop without its sound; the
// restart placement; the state rebuilt from the flags; absent blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "prog/menu/subscreen/sscrn.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "room/st5/duel_fixture.h"

namespace room_st5_r518_test {

namespace {

using room_test::Flag;

constexpr uint16_t kRoom = 0x518;
constexpr int kLiftA = 42, kLiftB = 43;

class R518 : public room_test::DuelTest {
 protected:
  void Start(uint32_t flags, uint16_t from = 0x517, const Bytes& file = room_test::R518File()) {
    Fresh(kRoom);
    Build({ScriptArea(0), ScriptArea(5), ScriptArea(6), ScriptArea(7), ScriptArea(8), ScriptArea(10),
           ScriptArea(11), ScriptArea(12), ScriptArea(27), ScriptArea(28), ScriptArea(29), ScriptArea(30),
           PresenceArea(13), PresenceArea(31), PresenceArea(32), PresenceArea(49)});
    SetObjectsAt({18, 42, 43, 46, 47, 48, 50, 51, 54});
    EntryRange(40, 140);
    PlayerAway();
    StartFrom(kRoom, from, flags, file, R518Init);
  }
  static void Frames(int n) { RoomFrames(R518Frame, n); }
  // Frames with a lift's height after each.
  static std::vector<float> Heights(int lift, int n) {
    std::vector<float> out;
    for (int i = 0; i < n; ++i) {
      Frames(1);
      out.push_back(ObjY(lift));
    }
    return out;
  }
  static void ExpectTravel(const std::vector<float>& ys, float from, float to) {
    float last = from;
    bool arrived = false;
    for (float y : ys) {
      const float step = std::abs(y - last);
      if (arrived) {
        EXPECT_EQ(y, to) << "it stays";
      } else {
        EXPECT_LE(step, 100.0f) << "from " << last;
      }
      if (y == to) arrived = true;
      last = y;
    }
    EXPECT_TRUE(arrived) << "ends exactly on " << to;
  }
  static bool Unlocked(uint32_t n) { return RoomDoorUnlockIs(n); }
};

// The first visit: the card 24 shown and freed, the scene, area 188, the map; the music and the
// emitters only once sub-screens may open again (status flag 6).
TEST_F(R518, TheFirstVisitShowsCard24TheSceneAndTheMapThenTheMusic) {
  StatFlagClear(SS_STAT_MAY_OPEN);
  Start(0);
  Frames(30);
  EXPECT_EQ(card_.calls, (std::vector<std::string>{"Load", "Show 24", "Free"}));
  EXPECT_NE(Flags() & Flag(0), 0u);
  EXPECT_LT(Position("HudInit"), Position("EvtPlay event/evd/r518s00.evd"));
  EXPECT_LT(Position("EvtPlay event/evd/r518s00.evd"), Position("AreaTrigger"));
  EXPECT_LT(Position("AreaTrigger"), Position("SsRequest"));
  EXPECT_FALSE(Traced("BgmRoomPlay")) << "waits for the map screen";
  StatFlagSet(SS_STAT_MAY_OPEN);
  Frames(2);
  EXPECT_TRUE(Traced("BgmRoomPlay"));
  EXPECT_EQ(Count("SndEmitterEnable"), 5) << "3 off at the set-up, 0 and 1 off, then on";
  Start(Flag(0));
  Frames(5);
  EXPECT_TRUE(card_.calls.empty());
  EXPECT_TRUE(Traced("SndAmbienceStart"));
}

// Gate 46's area raises lift A to 10961; the lift sequence lowers A to 8124 and B to 8184 (each in
// steps of (0, 100], ending exactly), shuts gates 47 and 48 and makes the six enemies.
TEST_F(R518, TheLiftsTravelInStepsOfAtMost100EndingExactly) {
  Start(Flag(0));
  EXPECT_EQ(ObjY(kLiftB), 10961.0f) << "lift B up at every entry";
  EXPECT_FLOAT_EQ(PartZ(47), -1.24f);
  const float a0 = ObjY(kLiftA);
  PlayerTo(At(27));
  ExpectTravel(Heights(kLiftA, 400), a0, 10961.0f);
  EXPECT_NE(Flags() & Flag(11), 0u);
  EXPECT_FLOAT_EQ(PartZ(46), -1.24f) << "gate 46 open";
  EXPECT_TRUE(Unlocked(150));
  PlayerTo(At(10));
  std::vector<float> a, b;
  for (int i = 0; i < 400; ++i) {
    Frames(1);
    PlayerAway();
    a.push_back(ObjY(kLiftA));
    b.push_back(ObjY(kLiftB));
  }
  ExpectTravel(a, 10961.0f, 8124.0f);
  ExpectTravel(b, 10961.0f, 8184.0f);
  EXPECT_FLOAT_EQ(PartZ(47), -0.59f);
  EXPECT_FLOAT_EQ(PartZ(48), -0.59f);
  EXPECT_EQ(CreatedOf({45, 46, 47, 51, 54, 58}), (std::vector<int>{45, 46, 47, 51, 54, 58}));
  EXPECT_NE(Flags() & Flag(6), 0u);
  EXPECT_FALSE(Unlocked(150));
  EXPECT_FALSE(Unlocked(152));
  EXPECT_NE(FlagArrayTest(1), 0u);
  EXPECT_NE(FlagArrayTest(2), 0u);
  EXPECT_EQ(SceEventLockDepth(), 0);
}

// What the lift sequence leaves, played or skipped at any frame.
struct LiftEnd {
  float a, b, gate47, gate48;
  std::vector<int> made;
  uint32_t flags;
  bool unlocked150, unlocked152, aDown, bDown, bLowered, locked;
  bool operator==(const LiftEnd&) const = default;
};

TEST_F(R518, SkippingTheLiftSequenceAnywhereLeavesWhatThePlayLeaves) {
  auto run = [this](int skipAt) {
    Start(Flag(0));
    PlayerTo(At(10));
    Frames(1);
    PlayerAway();
    if (skipAt >= 0) {
      Frames(skipAt);
      EvtSkip();
    }
    Frames(400);
    return LiftEnd{ObjY(kLiftA), ObjY(kLiftB), PartZ(47), PartZ(48), CreatedOf({45, 46, 47, 51, 54, 58}),
                   Flags(), Unlocked(150), Unlocked(152), FlagArrayTest(1) != 0, FlagArrayTest(2) != 0,
                   FlagArrayTest(35) != 0, SceEventLockDepth() != 0};
  };
  const LiftEnd played = run(-1);
  EXPECT_EQ(played.a, 8124.0f);
  EXPECT_EQ(played.b, 8184.0f);
  EXPECT_FALSE(played.locked);
  for (int at : {0, 1, 20, 60, 90, 130}) {
    SCOPED_TRACE(at);
    EXPECT_TRUE(run(at) == played);
  }
}

// Area 6 thins the handles to 3 and brings in the last 9 - c of its six (c live of 0x10 to 0x20).
TEST_F(R518, WaveATopsUpByTheLiveCount) {
  const std::vector<int> list{43, 78, 80, 70, 71, 72};
  for (int live = 0; live <= 9; ++live) {
    SCOPED_TRACE(live);
    Start(Flag(0));
    LiveOfType(0x11, live);
    PlayerTo(At(6));
    Frames(10);
    const int n = std::max(0, std::min(6, 9 - live));
    EXPECT_EQ(CreatedOf({43, 78, 80, 70, 71, 72}), std::vector<int>(list.end() - n, list.end()));
  }
}

// The closing fight: never more than three active list enemies, the final wave only after all eleven,
// then the bridge lowered by 1140, room flags 14 and 15, door-unlock flag 149 and the restart point.
TEST_F(R518, TheClosingFightKeepsThreeActiveAndEndsWithTheBridge) {
  Start(Flag(0));
  const std::vector<int> first{86, 93, 94, 126}, list{59, 67, 74, 87, 92, 124, 125, 127, 128, 129, 130};
  const float bridge0 = SetObjGet(54)->parts->position.x;
  PlayerTo(At(8));
  Frames(2);
  PlayerAway();
  int most = 0;
  bool finalBeforeAll = false;
  std::vector<int> alive, fallen;
  auto seen = [&](int n) {
    return std::find(alive.begin(), alive.end(), n) != alive.end() || std::find(fallen.begin(), fallen.end(), n) != fallen.end();
  };
  for (int frame = 0; frame < 900 && !(Flags() & Flag(14)); ++frame) {
    for (const std::vector<int>* group : {&first, &list})
      for (int n : *group)
        if (Created(n) && !seen(n)) alive.push_back(n);
    for (int n : alive) Activate({n});
    if (frame % 6 == 5 && !alive.empty()) {  // the oldest one falls
      if (EnemyBase* e = EmFindBySetNo(alive.front())) Deactivate(e);
      fallen.push_back(alive.front());
      alive.erase(alive.begin());
    }
    int active = 0;
    for (int n : list) if (EnemyBase* e = EmFindBySetNo(n)) active += (e->stateBits >> 5) & 1;
    most = std::max(most, active);
    if (Created(64) && CreatedOf({59, 67, 74, 87, 92, 124, 125, 127, 128, 129, 130}).size() < 11) finalBeforeAll = true;
    Frames(1);
    for (int n : alive) Activate({n});
  }
  EXPECT_LE(most, 3);
  EXPECT_FALSE(finalBeforeAll);
  EXPECT_EQ(CreatedOf({64, 65, 66, 97}), (std::vector<int>{64, 65, 66, 97}));
  EXPECT_NE(Flags() & Flag(5), 0u);
  EXPECT_NE(Flags() & Flag(15), 0u);
  ASSERT_NE(Flags() & Flag(14), 0u);
  EXPECT_FLOAT_EQ(SetObjGet(54)->parts->position.x, bridge0 - 1140.0f);
  EXPECT_TRUE(Unlocked(149));
  EXPECT_EQ(Count("GameSnapshotSave"), 1);
  EXPECT_EQ(SceEventLockDepth(), 0);
}

// The prop of instance 35 falls to the floor with its sound; the skip's global flag 0 stops it at once,
// silent.
TEST_F(R518, TheSkipsFlagStopsTheFallingPropAtOnceWithoutItsSound) {
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    Start(Flag(0));
    EnemyBase* prop = AtInstance(35, 18, Vec4{0.0f, 14000.0f, 0.0f, 1.0f});
    ASSERT_NE(prop, nullptr);
    PlayerTo(At(8));
    Frames(6);
    PlayerAway();
    EXPECT_LT(prop->position.y, 14000.0f) << "falling";
    if (skip) {
      FlagArraySet(0);  // what the skip of area 8's camera sets
    }
    Frames(1);
    const float next = prop->position.y;
    Frames(60);
    if (skip) {
      EXPECT_EQ(prop->position.y, next) << "stopped at its next step";
      EXPECT_FALSE(Traced("SndSeRequest 6 0"));
    } else {
      EXPECT_LE(prop->position.y, 10470.0f);
      EXPECT_TRUE(Traced("SndSeRequest 6 0"));
    }
    EXPECT_EQ(prop->flags & UNIT_DATA_BOUND, 0u) << "hidden again";
    EXPECT_EQ(CreatedOf({86, 93, 94, 126}), (std::vector<int>{86, 93, 94, 126})) << "the fight begins";
    EtcReset();
  }
}

// A continue from the bridge's restart point (system flag 12, room flag 14) places the player and
// makes the final wave again; never when coming from room 0x519.
TEST_F(R518, TheRestartPlacementNeedsFlag12AndFlag14AndNeverFrom519) {
  struct Case {
    uint16_t from;
    bool sysFlag;
    bool placed;
  };
  for (const Case& c : {Case{0x517, true, true}, Case{0x519, true, false}, Case{0x517, false, false}}) {
    SCOPED_TRACE(c.from);
    if (c.sysFlag) {
      SysFlagSet(12);
    } else {
      SysFlagClear(12);
    }
    Start(Flag(0) | Flag(4) | Flag(5) | Flag(6) | Flag(14) | Flag(15), c.from);
    EXPECT_EQ(Traced("RestartPlacement"), c.placed);
    EXPECT_EQ(CreatedOf({64, 65, 66, 97}).size(), c.placed ? 4u : 0u);
    if (c.placed) {
      EXPECT_FLOAT_EQ(player_->position.x, 82984.0f);
    }
  }
  SysFlagClear(12);
}

// Entered again: gate 46 open with lift A up until the lift sequence has run; the bridge lowered at
// once; no area of a step done keeps its script.
TEST_F(R518, ReentryRebuildsTheGatesLiftsAndBridgeFromTheFlags) {
  Start(Flag(0) | Flag(11));
  EXPECT_FLOAT_EQ(PartZ(46), -1.24f);
  EXPECT_EQ(ObjY(kLiftA), 10961.0f);
  const float bridge0 = SetObjGet(54)->parts->position.x;
  Start(Flag(0) | Flag(11) | Flag(6) | Flag(15));
  EXPECT_NE(ObjY(kLiftA), 10961.0f) << "lift A stays down";
  EXPECT_FLOAT_EQ(SetObjGet(54)->parts->position.x, bridge0 - 1140.0f);
  PlayerTo(At(10));
  Frames(5);
  EXPECT_FALSE(Traced("SceRemoveEnemies")) << "the lift sequence once";
}

// Without the introductions' blocks area 5 still runs its camera, each block named once.
TEST_F(R518, AbsentBlocksSkipTheirStepsWithALine) {
  Start(Flag(0), 0x517, room_test::R518File({44, 45}));
  PlayerTo(At(5));
  Frames(10);
  EXPECT_EQ(Count("RoomFault motion block 44"), 1);
  EXPECT_EQ(Count("RoomFault key block 45"), 1);
  EXPECT_TRUE(Traced("CamSetById 39"));
  EXPECT_EQ(SceEventLockDepth(), 0);
}

}  // namespace

}  // namespace room_st5_r518_test
