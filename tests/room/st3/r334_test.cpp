// Room 0x334: every entry boards the vehicle at its stop with room flags 0 and 1 set; the spawn schedule
// by stage, frame and rank under the cap of six (a skipped spawn stays skipped); the snapshots at the
// ride start and when the release is armed, the release 90 frames later; the stage-6 carry; the boss's
// hit points by rank and the strike of a boss left standing; the drop effect twice at most; absent
// blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/object/pool/obj_pool.h"
#include "prog/object/rides/obj_vehicle.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/base_object.h"
#include "prog/world/objects/model_object.h"
#include "room/st3/st3_fixture.h"
#include "room/st3/st3o_files.h"

namespace room_st3_r334_test {

namespace {

using room_test::Flag;
using room_test::St3Test;

constexpr uint16_t kRoom = 0x334;

class R334 : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    InRoom(kRoom);
  }
  void TearDown() override {
    for (uint32_t n : {2u, 3u, 4u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 23u, 64u}) FlagArrayClear(n);
    g_SystemWork->game.rank = 0;
    g_PartnerUnit = nullptr;
    St3Test::TearDown();
  }
  void Start(uint32_t flags = 0, const std::vector<int>& absent = {}) {
    ClearScene();
    scene_test::Recorded() = scene_test::Calls{};
    while (ObjVehicle* v = Vehicle()) ObjRelease(&g_ObjPool, v);
    std::vector<scene_test::AreaDef> aev;
    for (uint8_t id : {0, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 24, 25, 26, 28, 29})
      aev.push_back(PresenceArea(id));
    Build(aev);
    PlayerAway();
    std::vector<BaseObject*> made;  // the last case's boss
    for (BaseObject* u = g_SetObjPool.LiveHead(); u; u = u->next) made.push_back(u);
    for (BaseObject* u : made) ObjRelease(&g_SetObjPool, static_cast<ModelObject*>(u));
    SetObjPoolUpdate();  // their slots free again
    SetObjectsAt({13, 18, 23, 24, 26, 29, 30});
    for (int entry = 129; entry <= 174; ++entry) SetEntry(entry);
    St3Test::Start(kRoom, flags, room_test::R334File(absent), R334Init);
  }
  static ObjVehicle* Vehicle() {
    for (BaseObject* u = g_ObjPool.LiveHead(); u; u = u->next)
      if (auto* v = dynamic_cast<ObjVehicle*>(u)) return v;
    return nullptr;
  }
  // The vehicle held at a stage and its frame (the objects do not move in these tests), one room frame.
  static void At(int stage, int frame) {
    ObjVehicle* v = Vehicle();
    ASSERT_NE(v, nullptr);
    v->routine[0] = static_cast<uint8_t>(stage);
    v->framesInState = frame;
    RoomFrames(R334Frame, 1);
  }
  static void Frames(int n) { RoomFrames(R334Frame, n); }
};

// Entered with or without its flags: flags 0 and 1 set, the vehicle boarded at its stop (stage 5), the
// player at the ride's start, progress flag 24, walls 0 and 1; area 2's second start of the ride does
// not board again.
TEST_F(R334, EveryEntryBoardsTheVehicleAtItsStop) {
  for (uint32_t flags : {0u, Flag(0) | Flag(1)}) {
    SCOPED_TRACE(flags);
    Start(flags);
    Frames(2);
    EXPECT_EQ(RoomGetState(kRoom)->flags & (Flag(0) | Flag(1)), Flag(0) | Flag(1));
    ObjVehicle* v = Vehicle();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->routine[0], 5);
    EXPECT_TRUE(GameProgressFlagTest(24));
    EXPECT_FLOAT_EQ(player_->position.x, 22770.0f);
    EXPECT_FLOAT_EQ(player_->position.z, -25360.0f);
    EXPECT_EQ(Calls("HitObjCreate"), 2);
    AreaTrigger(2);
    Frames(2);
    EXPECT_EQ(Calls("ObjVehicleBoard"), 1);
    EXPECT_FALSE(Faulted());
  }
}

// The spawns by rank, in the schedule's order, and each spawned entry activated at its frame.
TEST_F(R334, TheSpawnScheduleFollowsStageFrameAndRank) {
  struct Case {
    uint8_t rank;
    std::vector<std::string> spawns;
  };
  const std::vector<std::string> base1{"Spawn 129", "Spawn 130", "Spawn 160", "Spawn 162",
                                       "Spawn 136", "Spawn 137", "Spawn 143", "Spawn 159"};
  auto with = [&](std::vector<std::string> tail) {
    std::vector<std::string> all = base1;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  const Case cases[] = {
      {0, with({"Spawn 164"})},
      {3, with({"Spawn 164", "Spawn 174"})},
      {5, with({"Spawn 164", "Spawn 171", "Spawn 174"})},
      {6, [&] { auto s = with({"Spawn 164", "Spawn 171", "Spawn 174"}); s.insert(s.begin() + 8, "Spawn 152"); return s; }()},
      {9, [&] { auto s = with({"Spawn 163", "Spawn 164", "Spawn 172", "Spawn 171", "Spawn 174"}); s.insert(s.begin() + 8, "Spawn 152"); return s; }()},
  };
  const int points[][2] = {{7, 1}, {7, 150}, {7, 320}, {7, 450}, {7, 600}, {7, 620}, {7, 660}, {8, 1}, {9, 1},
                           {9, 80}, {9, 110}, {9, 170}, {9, 200}, {9, 210}, {9, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.rank));
    g_SystemWork->game.rank = c.rank;
    Start();
    Frames(1);
    for (const auto& p : points) At(p[0], p[1]);
    EXPECT_EQ(Lines("Spawn "), c.spawns);
    std::vector<std::string> activated = Lines("Activate ");
    std::vector<std::string> expected{"Activate 130", "Activate 129", "Activate 160", "Activate 162"};
    if (c.rank > 8) expected.push_back("Activate 163");
    if (c.rank > 6) expected.push_back("Activate 172");
    expected.push_back("Activate 164");
    if (c.rank > 4) expected.push_back("Activate 171");
    EXPECT_EQ(activated, expected);
    EXPECT_TRUE(Traced("Scenery 4"));
    EXPECT_TRUE(Traced("Scenery 5"));
  }
}

// Six of the common family alive: the spawns of stage 7's first frame are skipped, and with the six gone
// their entries are neither tried again nor activated.
TEST_F(R334, ASkippedSpawnIsNeverRetriedAndItsActivationDoesNothing) {
  Start();
  Frames(1);
  std::vector<EnemyBase*> six;
  for (int n = 0; n < 6; ++n) six.push_back(Placed(n, Vec4{-60000.0f, 0.0f, 1000.0f * n, 1.0f}));
  At(7, 1);
  EXPECT_EQ(Lines("SpawnSkipped"), (std::vector<std::string>{"SpawnSkipped 129", "SpawnSkipped 130",
                                                             "SpawnSkipped 160", "SpawnSkipped 162"}));
  for (EnemyBase* e : six) Deactivate(e);
  ReleaseCharacters();
  for (const auto& p : {std::pair{7, 2}, {7, 320}, {7, 450}, {8, 1}}) At(p.first, p.second);
  EXPECT_EQ(Calls("Spawn "), 0);
  EXPECT_EQ(Calls("Activate"), 0);
}

// A snapshot when the ride starts and one when global flag 64 arms the release (never again); 90 frames
// later global flag 4, scenery group 3 and wall 2.
TEST_F(R334, SnapshotsAtTheRideStartAndWhenTheReleaseIsArmed) {
  Start();
  Frames(3);
  EXPECT_EQ(Calls("GameSnapshotSave"), 1);
  FlagArraySet(64);
  Frames(1);
  EXPECT_EQ(Calls("GameSnapshotSave"), 2);
  Frames(85);
  EXPECT_FALSE(FlagArrayTest(4));
  Frames(10);
  EXPECT_TRUE(FlagArrayTest(4));
  EXPECT_TRUE(Traced("Scenery 3"));
  EXPECT_EQ(Calls("HitObjCreate"), 3);
  Frames(60);
  EXPECT_EQ(Calls("GameSnapshotSave"), 2);
}

// While the vehicle moves in stage 6 the room carries the player by the first part's step, and hands the
// weapons that step with y times 2.01; once global flag 9 is set it carries nothing.
TEST_F(R334, TheStageSixCarryMovesThePlayerWithTheVehicle) {
  Start();
  Frames(2);
  ObjVehicle* v = Vehicle();
  ASSERT_NE(v, nullptr);
  v->status |= VEHICLE_AT_STOP;
  v->routine[0] = 6;
  Frames(1);
  ASSERT_NE(v->rideHook, nullptr);
  EXPECT_EQ(v->carryYaw, 0) << "the room carries, not the deck";
  const Vec4 before = player_->position;
  const Vec4 moved{v->position.x, v->position.y + 100.0f, v->position.z + 50.0f, 1.0f};
  ModelSetPos(v, &moved);
  v->Update();
  v->rideHook(v);
  EXPECT_NEAR(player_->position.y - before.y, 100.0f, 1e-2f);
  EXPECT_NEAR(player_->position.z - before.z, 50.0f, 1e-2f);
  EXPECT_TRUE(Traced("CarryVector 201.00"));
  FlagArraySet(9);
  const Vec4 again{v->position.x, v->position.y + 100.0f, v->position.z, 1.0f};
  ModelSetPos(v, &again);
  v->Update();
  const float y = player_->position.y;
  v->rideHook(v);
  EXPECT_FLOAT_EQ(player_->position.y, y);
  v->status &= ~VEHICLE_AT_STOP;
  Frames(1);
  EXPECT_EQ(v->rideHook, nullptr);
  EXPECT_EQ(v->carryYaw, 1);
}

// The boss at the last stage: 500 hit points, 900 above rank 8; still standing at its motion's end it
// strikes (global flags 8 and 23) and 29 frames later the player's hit points are 0 and the game over
// starts. The vehicle is never sent to its closing motion.
TEST_F(R334, ABossLeftStandingKillsThePlayer29FramesAfterTheStrike) {
  auto lastStage = [&](uint8_t rank) {
    g_SystemWork->game.rank = rank;
    Start();
    Frames(2);
    ObjVehicle* v = Vehicle();
    if (!v) return v;
    v->routine[0] = 11;
    v->status |= VEHICLE_LAST_LEG;
    Frames(3);
    return v;
  };
  ASSERT_NE(lastStage(8), nullptr);
  EXPECT_TRUE(Traced("BossHp 500"));
  ObjVehicle* v = lastStage(9);
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(Traced("BossHp 900"));
  ASSERT_TRUE(FramesUntil(R334Frame, "BossPhaseEnd 900", 40));
  EXPECT_TRUE(FlagArrayTest(8));
  EXPECT_TRUE(FlagArrayTest(23));
  Frames(28);
  EXPECT_FALSE(Traced("GameOverStart"));
  Frames(2);
  EXPECT_TRUE(Traced("GameOverStart"));
  EXPECT_EQ(g_SystemWork->game.playerHp, 0);
  EXPECT_EQ(v->alternativeEnd, 0);
  EXPECT_FALSE(Traced("AreaTrigger"));
}

// Stage 10 held at its frame 53: the drop effect and its sound twice, not a third time.
TEST_F(R334, TheDropEffectPlaysAtMostTwice) {
  Start();
  Partner(Vec4{-60000.0f, 0.0f, 0.0f, 1.0f});
  Frames(2);
  ObjVehicle* v = Vehicle();
  ASSERT_NE(v, nullptr);
  v->routine[0] = 10;
  v->framesInState = 53;
  Frames(5);
  int drops = 0;
  for (const auto& e : scene_test::Recorded().effects) drops += e == std::pair<int, int>{1, 18};
  EXPECT_EQ(drops, 2);
}

// Absent blocks: without the vehicle's one fault and a room that does nothing each frame; without the
// walls' block each wall's fault and wall 1's deletion at stage 7 harmless; without the boss's model
// the boss task ends at the last stage.
TEST_F(R334, AbsentBlocksSkipTheirSteps) {
  Start(0, {0});
  EXPECT_TRUE(Traced("RoomFault vehicle blocks 0 and 1"));
  Frames(30);
  EXPECT_EQ(Calls("ObjVehicleBoard"), 1);

  Start(0, {38});
  EXPECT_EQ(Calls("RoomFault wall block 38"), 2);
  Frames(2);
  At(7, 1);
  EXPECT_EQ(Calls("HitObjDelete"), 0);
  EXPECT_EQ(Calls("RoomFault wall block 38"), 3);

  Start(0, {17});
  Frames(2);
  Vehicle()->status |= VEHICLE_LAST_LEG;
  Frames(40);
  EXPECT_FALSE(Traced("BossHp"));
}

}  // namespace

}  // namespace room_st3_r334_test
