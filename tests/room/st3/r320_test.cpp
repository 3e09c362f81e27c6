// Room 0x320: the ally's order interval by phase and rank; the walls and areas the set-up rebuilds from
// the blasts already done (wall 2 gone with blast 7); the phase bumped on a return visit and capped;
// the first-entry music once; the guns made by the flags; absent blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/enemy/hit/em_hit.h"
#include "prog/object/common/obj_calls.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/base_object.h"
#include "room/st3/st3_fixture.h"
#include "room/st3/st3n_files.h"

namespace {

using room_test::Flag;
using room_test::St3Test;

constexpr uint16_t kRoom = 0x320;
constexpr uint32_t kOpening = Flag(0), kMusic = Flag(23);
constexpr uint32_t kBlast[8] = {0, Flag(1), Flag(2), Flag(3), Flag(4), Flag(5), Flag(6), Flag(7)};
constexpr uint32_t kPhase1 = Flag(19), kPhase2 = Flag(20), kPhase4 = Flag(21);

class R320 : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    InRoom(kRoom);
  }
  void TearDown() override {
    GameProgressFlagClear(67);
    GameProgressFlagClear(64);
    g_SystemWork->game.rank = 0;
    St3Test::TearDown();
  }
  void Start(uint32_t flags, const std::vector<int>& absent = {}) {
    ClearScene();
    std::vector<scene_test::AreaDef> aev;
    for (uint8_t id : {18, 38, 40, 41, 54}) aev.push_back(PresenceArea(id));
    Build(aev);
    PlayerAway();
    for (int system = 0; system < 2; ++system) HitSystemInit(system, 64, nullptr, 0);  // as a room load
    St3Test::Start(kRoom, flags, room_test::R320File(absent), R320Init);
  }
  static uint32_t Flags() { return RoomGetState(kRoom)->flags; }
  static int Phase() {
    const uint32_t f = Flags();
    return (f & kPhase1 ? 1 : 0) | (f & kPhase2 ? 2 : 0) | (f & kPhase4 ? 4 : 0);
  }
};

// The interval by phase (0 to 7, 7 repeated) and rank: 0 to 2 x 0.4, 3 x 0.5, ... 10 x 5.5, above 10
// unscaled; the product truncated, without a float's rounding below the exact value.
TEST_F(R320, TheOrderIntervalByPhaseAndRank) {
  struct Case {
    int phase;
    uint8_t rank;
    int interval;
  };
  for (const Case& c : {Case{0, 0, 144}, Case{0, 2, 144}, Case{1, 3, 525}, Case{1, 5, 735}, Case{2, 4, 810},
                        Case{3, 6, 1800}, Case{4, 7, 4080}, Case{5, 8, 7560}, Case{6, 9, 14175},
                        Case{7, 10, 17325}, Case{7, 11, 3150}, Case{2, 5, 945}, Case{9, 6, 3150}}) {
    SCOPED_TRACE(testing::Message() << "phase " << c.phase << " rank " << int{c.rank});
    g_SystemWork->game.rank = c.rank;
    EXPECT_EQ(R320OrderInterval(c.phase), c.interval);
  }
}

// The set-up removes the walls of each blast already done, and sets its areas: blast 3 swaps areas 18
// and 38, blasts 5 and 6 switch areas 40 and 41 on. Blast 7's enemy wall goes with it.
TEST_F(R320, TheSetUpRemovesTheWallsOfTheBlastsDone) {
  struct Case {
    int blast;
    int removed;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{4, 1}, Case{5, 2}, Case{6, 2},
                        Case{7, 1}}) {
    SCOPED_TRACE(testing::Message() << "blast " << c.blast);
    Start(kOpening | kBlast[c.blast]);
    EXPECT_EQ(Count("HitObjDelete"), c.removed);
    EXPECT_EQ(AreaIsEnabled(18), c.blast != 3);
    EXPECT_EQ(AreaIsEnabled(38), c.blast == 3);
    EXPECT_EQ(AreaIsEnabled(40), c.blast == 5);
    EXPECT_EQ(AreaIsEnabled(41), c.blast == 6);
  }
  uint32_t all = kOpening;
  for (int b = 1; b <= 7; ++b) all |= kBlast[b];
  Start(all);
  EXPECT_EQ(Count("HitObjDelete"), 11) << "every wall a blast breaks";
}

// On a return visit the phase rises by one for each of blasts 1 to 4 done, and stops at 7; the first
// visit leaves it alone until the opening sets it to 0.
TEST_F(R320, AReturnVisitBumpsThePhasePerBlastDone) {
  struct Case {
    uint32_t flags;
    int phase;
  };
  for (const Case& c : {Case{kOpening | kPhase1, 1}, Case{kOpening | kPhase1 | kBlast[1] | kBlast[2], 3},
                        Case{kOpening | kBlast[1] | kBlast[2] | kBlast[3] | kBlast[4] | kBlast[5], 4},
                        Case{kOpening | kPhase2 | kPhase4 | kBlast[1] | kBlast[2] | kBlast[3], 7},
                        Case{kPhase2 | kBlast[1], 2}}) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags);
    Start(c.flags);
    EXPECT_EQ(Phase(), c.phase);
  }
}

// The first entry starts the music (progress flag 67 and flag 23 set, the piece after 3 frames); a
// later entry does not. Guns A, B and the opening's gun on a first visit; none past blasts 1 and 4 on a
// return.
TEST_F(R320, FirstEntryMusicAndTheGunsByTheFlags) {
  Start(0);
  EXPECT_TRUE(GameProgressFlagTest(67));
  EXPECT_NE(Flags() & kMusic, 0u);
  RoomFrames(R320Frame, 4);
  EXPECT_EQ(Count("BgmPlay"), 1);
  for (const char* gun : {"ObjCreateCollider 0", "ObjCreateCollider 1", "ObjCreateCollider 5"})
    EXPECT_TRUE(Traced(gun)) << gun;
  Start(kOpening | kMusic | kBlast[1] | kBlast[4]);
  RoomFrames(R320Frame, 4);
  EXPECT_EQ(Count("BgmPlay"), 0);
  EXPECT_EQ(Calls("ObjCreateCollider"), 0) << "gun A gone with blast 1, gun B with blast 4, no opening";
}

// A gate swings its first part frame by frame, the speed growing by 0.0148 a frame, down to -1.24 on
// its area (27: gate 46, flag 15); gate 43's fall raises gates 47 and 48 back up to -0.59 the same way.
TEST_F(R320, GatesSwingWithAGrowingSpeedBothWays) {
  const auto swing = [](int object, float to) {
    std::vector<float> z;
    for (int i = 0; i < 60; ++i) {
      RoomFrames(R320Frame, 1);
      z.push_back(SetObjGet(object)->parts->rotation.z);
      if (z.back() == to) break;
    }
    return z;
  };
  const auto expectGrowing = [](std::vector<float> z, float start, float sign, float to) {
    while (!z.empty() && z.front() == start) z.erase(z.begin());  // frames before the script's first step
    ASSERT_GE(z.size(), 3u);
    EXPECT_FLOAT_EQ(z.back(), to);
    float at = start;
    for (size_t k = 0; k + 1 < z.size(); ++k) {
      at += sign * 0.0148f * static_cast<float>(k + 1);
      EXPECT_NEAR(z[k], at, 1e-4f) << "frame " << k;
    }
  };
  ClearScene();
  Build({ScriptArea(27), ScriptArea(46), PresenceArea(54)});
  PlayerAway();
  SetObjectsAt({42, 43, 46, 47, 48});
  SetObjGet(47)->parts->rotation.z = -1.24f;
  St3Test::Start(kRoom, kOpening, room_test::R320File(), R320Init);
  AreaTrigger(27);
  expectGrowing(swing(46, -1.24f), 0.0f, -1.0f, -1.24f);
  EXPECT_NE(Flags() & Flag(15), 0u);
  RoomFrames(R320Frame, 200);
  AreaTrigger(46);
  expectGrowing(swing(47, -0.59f), -1.24f, 1.0f, -0.59f);
}

// Area 30's action: the player held in its event for the motion (out of the background and push
// collisions, no hit taken, the per-model light off), shots of kind 19 only for 60 < i < 200 - 30 of the
// 200-frame motion, and the player let go at its end.
TEST_F(R320, ThePlayersActionShootsInsideItsWindowAndHoldsThePlayer) {
  static int shots = 0;
  shots = 0;
  ObjCallObserve([](const ObjCall& c) { shots += c.kind == OBJ_CALL_SHOT && c.a == 19; });
  ClearScene();
  Build({ScriptArea(30), PresenceArea(54)});
  PlayerAway();
  St3Test::Start(kRoom, kOpening, room_test::R320File(), R320Init);
  player_->body.flags |= HIT_BODY_ON;
  player_->flags |= UNIT_ROOM_LIT;
  AreaTrigger(30);
  RoomFrames(R320Frame, 20);
  EXPECT_EQ(player_->body.flags & HIT_BODY_ON, 0) << "held";
  EXPECT_EQ(player_->flags & UNIT_ROOM_LIT, 0u);
  EXPECT_GT(player_->hitRecord.timer, 0);
  RoomFrames(R320Frame, 200);
  ObjCallObserve(nullptr);
  EXPECT_EQ(shots, 169 - 61 + 1);
  EXPECT_EQ(player_->body.flags & HIT_BODY_ON, HIT_BODY_ON) << "let go";
  EXPECT_NE(player_->flags & UNIT_ROOM_LIT, 0u);
}

// Gun B's moment (area 11) ends with the player's pending hit cleared (the broken door's), and turns gun
// B's barrel; the final assault (area 20, flag 14) turns guns C to E by their yaw alone, their barrels
// left as they stood.
TEST_F(R320, GunBsMomentClearsThePlayersHitAndTheFinalTurnsOnlyTheYaw) {
  ClearScene();
  Build({ScriptArea(11), ScriptArea(20), PresenceArea(54)});
  PlayerAway();
  SetObjectsAt({42});
  St3Test::Start(kRoom, kOpening | kBlast[1], room_test::R320File(), R320Init);
  player_->routine[0] = player_->routine[1] = 0;
  player_->hitRecord.state |= EM_HIT_PENDING;
  AreaTrigger(11);
  RoomFrames(R320Frame, 60);
  EXPECT_NE(Flags() & Flag(11), 0u);
  EXPECT_EQ(player_->hitRecord.state & EM_HIT_PENDING, 0) << "cleared at the moment's end";
  std::vector<ModelPart*> barrels;  // the live guns' third parts
  AreaTrigger(20);
  RoomFrames(R320Frame, 2);
  for (uint32_t i = 0; i < g_ObjPool.Capacity(); ++i) {
    auto* m = dynamic_cast<ModelObject*>(g_ObjPool.UnitAt(i));
    if (m && (m->flags & UNIT_LIVE) && m->partCount == 3) barrels.push_back(RoomModelPart(m, 2));
  }
  ASSERT_GE(barrels.size(), 3u) << "guns C to E made";
  for (ModelPart* b : barrels) b->rotation.x = 0.5f;
  RoomFrames(R320Frame, 300);
  EXPECT_NE(Flags() & Flag(14), 0u);
  for (ModelPart* b : barrels) EXPECT_FLOAT_EQ(b->rotation.x, 0.5f);
}

// Without the mesh table or the gun blocks: one fault line naming the file and block, no walls or guns,
// and the frames run.
TEST_F(R320, AbsentBlocksSkipTheirSteps) {
  Start(0, {1, 30});
  EXPECT_TRUE(Traced("RoomFault st3/r320.dat: no block 1"));
  EXPECT_TRUE(Traced("RoomFault st3/r320.dat: no blocks 30 and 31"));
  RoomFrames(R320Frame, 10);
  EXPECT_EQ(Count("HitObjDelete"), 0);
}

}  // namespace
