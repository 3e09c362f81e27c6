// Room 0x30f: the schedule's rows under the live-enemy limit (rows 239 and 248 past it), the rank rows
// of segment 9, the station counter held at 1 until the wave, the drop to room 0x334, the shift of
// everything the room carries and the drift, the roaming orders, the two ride effects at most twice,
// the lever's question, and the faults of a file without vehicle, creature or collision meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/common/em_common.h"
#include "prog/object/kit/obj_kit.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/rides/obj_vehicle.h"
#include "prog/room/st3/r30f_ride.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/areas/area_shape.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/objects/model_object.h"
#include "room/st3/r30f_files.h"
#include "room/st3/st3_fixture.h"

namespace room_st3_r30f_test {

namespace {

using room_test::Flag;
using room_test::St3Test;

constexpr uint16_t kRoom = 0x30f;

class R30f : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    InRoom(kRoom);
    ClearFlags();
  }
  void TearDown() override {
    ClearFlags();
    g_PartnerUnit = nullptr;
    g_CamWorldShift = Vec4{};
    St3Test::TearDown();
  }
  static void ClearFlags() {
    for (uint32_t n = 0; n < 22; ++n) FlagArrayClear(n);
    FlagArrayClear(64);
  }
  void Start(uint32_t flags = 0, const std::vector<int>& absent = {}) {
    ClearScene();
    // Fresh pools for each case of a table (the last case's vehicle, creature and meshes gone).
    SetObjLoad(nullptr, 0, nullptr, 0, nullptr, 0);
    ObjPoolClear();
    scene_test::RoomPools(40, 40, 400, 32);
    ObjPoolInit(16);
    InRoom(kRoom);
    player_ = Character(0, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    g_PlayerUnit = player_;
    std::vector<scene_test::AreaDef> aev;
    for (uint8_t id : {0, 2, 3, 4, 5, 6, 10, 11, 12, 13, 15, 21}) aev.push_back(ScriptArea(id, false));
    Build(aev);
    PlayerAway();
    SetObjectsAt({13, 18, 23, 24, 27, 28, 30, 31, 32, 33, 34});
    room_test::St3Test::Start(kRoom, flags, room_test::R30fFile(absent), R30fInit);
  }
  static R30fWork& W() { return *R30fWorkGet(); }
  static ObjVehicle* V() { return ObjAs<ObjVehicle>(RoomUnit<ModelObject>(W().vehicle)); }
  // The vehicle held still at segment s, frame f (its own update off), and one room frame.
  static void Ride(int s, int f) {
    ObjVehicle* v = V();
    ASSERT_NE(v, nullptr);
    v->flags &= ~UNIT_ACTIVE;
    v->routine[0] = static_cast<uint8_t>(s), v->routine[1] = 1;
    v->framesInState = f;
    RoomFrames(R30fFrame, 1);
  }
  static bool Bound(int entry) { return ActorIsLive(&W().enemies[entry - 120]); }
  // Live common-family characters of entries 10 on, far off.
  static void LiveEnemies(int n) {
    for (int k = 0; k < n; ++k) Placed(10 + k, Vec4{-80000.0f, 0.0f, 1000.0f * k, 1.0f});
  }
};

// With six live, a row binds nothing and is not tried again; rows 239 and 248 bind past that limit, 248
// only while fewer than seven are live.
TEST_F(R30f, ScheduleRowsBindOnlyUnderSixLiveButRows239And248) {
  struct Case {
    int frame, entry, live;
    bool bound;
  };
  for (const Case& c : {Case{1, 179, 5, true}, Case{1, 179, 6, false}, Case{239, 141, 8, true},
                        Case{248, 135, 6, true}, Case{248, 135, 7, false}}) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frame << ", " << c.live << " live");
    ReleaseCharacters();
    for (int e : {179, 180, 141, 135}) SetEntry(e);
    Start();
    LiveEnemies(c.live);
    Ride(4, c.frame);
    EXPECT_EQ(Bound(c.entry), c.bound);
    if (c.bound) continue;
    ReleaseCharacters();
    Ride(4, 2);
    EXPECT_EQ(Bound(c.entry), c.bound) << "the row is not tried again";
  }
}

// Segment 9's rank rows: 164 always, 171 above rank 4, 172 above 6, 163 above 8; 174 at frame 500 above 2.
TEST_F(R30f, SegmentNineBindsByRank) {
  struct Case {
    int rank;
    std::set<int> bound;
  };
  for (const Case& c : {Case{2, {164}}, Case{3, {164, 174}}, Case{4, {164, 174}}, Case{5, {164, 171, 174}},
                        Case{6, {164, 171, 174}}, Case{7, {164, 171, 172, 174}},
                        Case{8, {164, 171, 172, 174}}, Case{9, {163, 164, 171, 172, 174}}}) {
    SCOPED_TRACE(c.rank);
    ReleaseCharacters();
    for (int e : {163, 164, 171, 172, 174}) SetEntry(e);
    g_SystemWork->game.rank = static_cast<uint8_t>(c.rank);
    Start();
    Ride(9, 1);
    Ride(9, 500);
    std::set<int> bound;
    for (int e : {163, 164, 171, 172, 174})
      if (Bound(e)) bound.insert(e);
    EXPECT_EQ(bound, c.bound);
  }
  g_SystemWork->game.rank = 0;
}

// At the station the counter starts at 1 and holds there until the wave is bound (game flag 7); then it
// counts a frame at a time and binds entry 149 at 990 and 156 at 1690.
TEST_F(R30f, TheStationCounterHoldsUntilTheWaveThenBindsAt990And1690) {
  for (int e : {149, 156}) SetEntry(e);
  Start();
  Ride(5, 1);
  EXPECT_EQ(W().stationCount, 1);
  EXPECT_TRUE(Traced("RoomTaskStart")) << "the station's task";
  for (int i = 0; i < 50; ++i) Ride(5, 2 + i);
  EXPECT_EQ(W().stationCount, 1);
  FlagArraySet(7);
  while (W().stationCount < 989) Ride(5, 100);
  EXPECT_FALSE(Bound(149));
  Ride(5, 100);
  EXPECT_EQ(W().stationCount, 990);
  EXPECT_TRUE(Bound(149));
  while (W().stationCount < 1689) Ride(5, 100);
  EXPECT_FALSE(Bound(156));
  Ride(5, 100);
  EXPECT_TRUE(Bound(156));
}

// Off the vehicle at the station (zone flag 64) with the bridge down (room flag 0), 30 frames later the
// vehicle stops being updated, game flags 4 and 19 are set and the drop jumps to room 0x334; without the
// bridge down nothing drops.
TEST_F(R30f, SteppingOffWithTheBridgeDownDropsToRoom334) {
  for (bool lever : {false, true}) {
    SCOPED_TRACE(lever ? "bridge down" : "bridge up");
    Start(lever ? Flag(0) : 0);
    for (int f = 1; f <= 29; ++f) {
      FlagArraySet(64);
      Ride(5, f);
    }
    EXPECT_EQ(W().dropTimer, lever ? 1 : 0);
    EXPECT_FALSE(FlagArrayTest(4));
    FlagArraySet(64);
    Ride(5, 30);
    EXPECT_EQ(FlagArrayTest(4) != 0, lever);
    EXPECT_EQ(FlagArrayTest(19) != 0, lever);
    EXPECT_EQ((V()->flags & UNIT_PAUSE_RUNNER) != 0, lever) << "the vehicle runs on through the fade";
    RoomFrames(R30fFrame, 3);
    EXPECT_EQ(Traced("SceJumpRoom"), lever);
    EXPECT_EQ(Traced("RoomFault"), false);
  }
}

// Every 30 frames away from the station an active unit farther than the limit is sent (order 12) within
// 3000 of the partner, of the player when there is no partner, or of the creature's point while an
// attack runs; one near the player is left alone.
TEST_F(R30f, RoamingEnemiesHeadForThePartnerThePlayerOrTheCreaturesPoint) {
  struct Case {
    bool partner, attacking, near;
    Vec4 centre;
  };
  const Vec4 player{0.0f, 0.0f, 0.0f, 1.0f}, partnerAt{30000.0f, 0.0f, 30000.0f, 1.0f};
  for (const Case& c : {Case{true, false, false, partnerAt}, Case{false, false, false, player},
                        Case{true, true, false, Vec4{-20327.0f, -40500.0f, 32426.0f, 1.0f}},
                        Case{false, false, true, player}}) {
    SCOPED_TRACE(testing::Message() << c.partner << c.attacking << c.near);
    Start();
    if (c.partner) Partner(partnerAt);
    if (c.attacking) FlagArraySet(20);
    PlayerTo(player);
    EmCommon* u = Fighter(Vec4{-60000.0f, 0.0f, -60000.0f, 1.0f}, false);
    ASSERT_NE(u, nullptr);
    ActorBindDirect(&W().enemies[0], u);
    u->playerDist2 = c.near ? 4000.0f : 1.0e8f;
    Ride(4, 30);
    EXPECT_EQ(u->orderKind, c.near ? 0u : 12u);
    if (!c.near) {
      EXPECT_LE(std::fabs(u->goalPoint.x - c.centre.x), 3000.0f);
      EXPECT_LE(std::fabs(u->goalPoint.z - c.centre.z), 3000.0f);
    }
    g_PartnerUnit = nullptr;
    FlagArrayClear(20);
  }
}

// From the gate stop the room carries: player, partner, set object 30, the camera's shift and the
// shapes of areas 6, 12 and 11 move by the vehicle's step, and the drift is that step with y x 2.01.
// With game flag 9 set the carry clears the drift and moves nothing.
TEST_F(R30f, TheCarryShiftsEverythingByTheVehicleStepUntilTheGateLets) {
  for (bool leave : {false, true}) {
    SCOPED_TRACE(leave ? "flag 9 set" : "carrying");
    Start();
    EnemyBase* partner = Partner(Vec4{100.0f, 0.0f, 100.0f, 1.0f});
    PlayerTo(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    ObjVehicle* v = V();
    ASSERT_NE(v, nullptr);
    v->flags &= ~UNIT_ACTIVE;
    v->status |= VEHICLE_AT_STOP;
    R30fBoardStep();
    ASSERT_NE(v->rideHook, nullptr);
    EXPECT_EQ(v->carryYaw, 0) << "the vehicle does not move the player itself";
    if (leave) FlagArraySet(9);
    const Vec4 step{30.0f, 10.0f, -20.0f, 1.0f};
    const Vec4 from = v->position, player = g_PlayerUnit->position, p30 = SetObjGet(30)->position;
    const AreaShape shape = AreaShapeDecode(AreaBytes(AreaFind(12)) + AREA_SHAPE);
    const Vec4 to{from.x + step.x, from.y + step.y, from.z + step.z, 1.0f};
    ModelSetPos(v, &to);
    v->MatrixUpdate();
    v->rideHook(v);
    const float k = leave ? 0.0f : 1.0f;
    EXPECT_FLOAT_EQ(g_PlayerUnit->position.x, player.x + k * step.x);
    EXPECT_FLOAT_EQ(g_PlayerUnit->position.y, player.y + k * step.y);
    EXPECT_FLOAT_EQ(partner->position.z, 100.0f + k * step.z);
    EXPECT_FLOAT_EQ(SetObjGet(30)->position.x, p30.x + k * step.x);
    const AreaShape moved = AreaShapeDecode(AreaBytes(AreaFind(12)) + AREA_SHAPE);
    EXPECT_FLOAT_EQ(moved.base, shape.base + k * step.y);
    EXPECT_FLOAT_EQ(moved.p[0], shape.p[0] + k * step.x);
    EXPECT_FLOAT_EQ(moved.p[1], shape.p[1] + k * step.z);
    EXPECT_FLOAT_EQ(W().drift.x, k * step.x);
    EXPECT_FLOAT_EQ(W().drift.y, k * step.y * 2.01f);
    if (!leave) {
      EXPECT_FLOAT_EQ(g_CamWorldShift.z, step.z);
    }
    g_CamWorldShift = Vec4{};
    v->status &= ~VEHICLE_AT_STOP;
    R30fBoardStep();
    EXPECT_EQ(v->rideHook, nullptr);
    EXPECT_EQ(v->carryYaw, 1);
    EXPECT_FLOAT_EQ(W().drift.x, 0.0f);
    g_PartnerUnit = nullptr;
  }
}

// However often the vehicle passes frame 53 of segments 3 and 10, effects 3 and 18 show twice.
TEST_F(R30f, EffectsThreeAndEighteenShowAtMostTwice) {
  Start();
  ObjVehicle* v = V();
  ASSERT_NE(v, nullptr);
  v->flags &= ~UNIT_ACTIVE;
  for (int s : {3, 10})
    for (int pass = 0; pass < 4; ++pass) {
      v->routine[0] = static_cast<uint8_t>(s), v->framesInState = 53;
      R30fBoardStep();
    }
  EXPECT_EQ(Count("EffSpawn 1 3"), 2);
  EXPECT_EQ(Count("EffSpawn 1 18"), 2);
  EXPECT_EQ(W().spawnCount3, 4u);
}

// The lever's question: any answer but 1 leaves the lever, its effect, room flag 0 and area 10 as they
// were; 1 turns the lever down, shows its lowered effect, sets room flag 0 and switches area 10 off.
TEST_F(R30f, OnlyAnswerOnePullsTheLever) {
  for (uint8_t answer : {0, 2, 1}) {
    SCOPED_TRACE(static_cast<int>(answer));
    Start();
    scene_test::Recorded().answer = answer;
    const int lowered = Count("EffSpawn 1 0");
    ModelPart* lever = RoomSetObjPart(18);
    ASSERT_NE(lever, nullptr);
    lever->rotation.z = 1.38f;  // raised, as the lift scene leaves it
    PlayerTo(At(10));
    RoomFrames(R30fFrame, 1);
    PlayerAway();
    RoomFrames(R30fFrame, 80);
    const bool pulled = answer == 1;
    EXPECT_EQ(RoomFlagIs(0), pulled);
    EXPECT_EQ(AreaIsEnabled(10), pulled ? 0 : 1);
    EXPECT_EQ(Count("EffSpawn 1 0") - lowered, pulled ? 1 : 0);
    EXPECT_FLOAT_EQ(lever->rotation.z, pulled ? 0.0f : 1.38f);
    EXPECT_EQ(Traced("SndSeRequest 6 34"), pulled);
  }
}

// The vehicle's own collision objects come from this room's table (block 42; block 38 is a creature
// motion), and are placed each frame of the ride.
TEST_F(R30f, TheVehicleTakesItsCollisionObjectsFromBlock42) {
  Start();
  ObjVehicle* v = V();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->meshBlock, 42u);
  ASSERT_NE(v->meshes[0], nullptr);
  ASSERT_NE(v->meshes[1], nullptr);
  EXPECT_TRUE(v->meshes[0]->state & HIT_OBJ_ENABLED);
}

// A file without the vehicle's blocks, the creature's or block 42: one line each naming the file, and
// the room runs its frames without them (segment 0: nothing scheduled).
TEST_F(R30f, MissingVehicleCreatureOrMeshesAreNamedOnce) {
  struct Case {
    std::vector<int> absent;
    const char* line;
  };
  for (const Case& c : {Case{{4}, "RoomFault st3/r30f.dat: no vehicle (segment 0, nothing scheduled, boarding idle)"},
                        Case{{21}, "RoomFault st3/r30f.dat: no creature (no attack)"},
                        Case{{42}, "RoomFault st3/r30f.dat: no block 42 (collision meshes)"}}) {
    SCOPED_TRACE(c.line);
    for (int e = 120; e < 210; ++e) SetEntry(e);
    Start(0, c.absent);
    if (V()) {
      for (int s : {4, 5, 7}) Ride(s, s == 5 ? 1 : 1800);  // scenery stages that make and delete meshes
      Ride(4, 1);
    } else {
      RoomFrames(R30fFrame, 30);
      int bound = 0;
      for (const ActorHandle& h : W().enemies) bound += ActorIsLive(&h) ? 1 : 0;
      EXPECT_EQ(bound, 0);
    }
    EXPECT_EQ(Count(c.line), 1);
    EXPECT_EQ(Calls("RoomFault"), 1);
  }
}

}  // namespace

// ---- The closing reading's mends ------------------------------------------------------------------------

namespace {

class R30fReading : public R30f {};

// Area 12 puts the climbing player at the vehicle's root plus the boarding offset (0, 0, -4600.4) turned
// about y by 1.572 (his own z plus the turned offset's z), facing 1.572.
TEST_F(R30fReading, TheClimbBackOnTurnsTheBoardingOffset) {
  Start();
  Ride(5, 1);
  RoomFrames(R30fFrame, 2);
  PlayerTo(Vec4{500.0f, 0.0f, 700.0f, 1.0f});
  const Vec4 root = RoomPartPoint(RoomUnit<ModelObject>(W().vehicle), 0);
  AreaTrigger(12);
  RoomFrames(R30fFrame, 1);
  const float a = 1.572f;
  EXPECT_NEAR(g_PlayerUnit->position.x, root.x - 4600.4f * std::sin(a), 0.5f);
  EXPECT_NEAR(g_PlayerUnit->position.y, root.y, 0.5f);
  EXPECT_NEAR(g_PlayerUnit->position.z, 700.0f - 4600.4f * std::cos(a), 0.5f);
  EXPECT_NEAR(g_PlayerUnit->rotation.y, a, 1e-4f);
}

// On a later entry (the final attack only) the zero-filled hit points do not count as the creature
// beaten: the closing motion is asked for only once the final attack's hit points are gone.
TEST_F(R30fReading, TheFinalClosingWaitsForTheFinalAttacksHitPoints) {
  Start(Flag(1));
  ObjVehicle* v = V();
  ASSERT_NE(v, nullptr);
  v->flags &= ~UNIT_ACTIVE;
  RoomFrames(R30fFrame, 3);  // boarded at once
  EXPECT_EQ(W().attackPhase, 2);
  v->status |= VEHICLE_LAST_LEG;
  R30fBoardStep();
  EXPECT_EQ(W().creatureHp, 0) << "the attack has not begun";
  EXPECT_EQ(v->alternativeEnd, 0);
  RoomFrames(R30fFrame, 3);
  EXPECT_EQ(W().creatureHp, 500) << "the final attack's hit points";
  EXPECT_EQ(v->alternativeEnd, 0);
  W().creatureHp = 0;
  R30fBoardStep();
  EXPECT_EQ(v->alternativeEnd, 1) << "beaten: the closing motion";
}

// The first boarding plays the partner's block 68 when the costume is 2, else block 13.
TEST_F(R30fReading, ThePartnerBoardsWithBlock68InCostume2) {
  for (uint8_t costume : {0, 2}) {
    SCOPED_TRACE(static_cast<int>(costume));
    g_SystemWork->game.costume = costume;
    Start();
    EnemyBase* partner = Partner(Vec4{100.0f, 0.0f, 100.0f, 1.0f});
    AreaTrigger(2);
    RoomFrames(R30fFrame, 1);
    EXPECT_EQ(partner->motion.data, R30fMotionSlot(&W(), costume == 2 ? 68 : 13));
    g_PartnerUnit = nullptr;
  }
  g_SystemWork->game.costume = 0;
}

}  // namespace

}  // namespace room_st3_r30f_test
