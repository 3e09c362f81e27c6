// The objects that carry what stands on them: the hanging cabin, the carrier platforms and the room
// vehicle with its door tasks, its lane and its run past the set objects.
#include <gtest/gtest.h>

#include <cmath>

#include "object/kinds/kind_fixtures.h"
#include "prog/object/rides/obj_carrier_platform.h"
#include "prog/object/rides/obj_hanging_cabin.h"
#include "prog/object/rides/obj_room_vehicle.h"
#include "prog/object/script/room_script.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/game/states/gameover.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "scenario/scene_builders.h"

namespace object_kinds_carriers_test {

namespace {

using kindtest::Bytes;
using kindtest::Count;
using kindtest::Floor;
using kindtest::SlideMotion;
using kindtest::StillMotion;

// Creates the cabin, the platforms and the room vehicle, steps them frame by frame and checks
// where they and their riders end up. The cabin is handed its motions directly, while the
// platforms and the vehicle take theirs from room data blocks, so RoomFile comes before the create
// call wherever those blocks are wanted. The vehicle's doors move in event tasks, so it has a
// fixture of its own that runs the tasks ahead of the objects. Results are read from the objects,
// their riders and global flags.
class Carriers : public kindtest::KindTest {};

// ---- The hanging cabin ---------------------------------------------------------------------------------

TEST_F(Carriers, TheCabinStopsAtFrame4105AndSetsItsRidersDownAtTheStop) {
  ObjHangingCabin* c = ObjCreateHangingCabin(Chain(3), nullptr, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->id, 53);
  EXPECT_NE(c->floors[0], nullptr) << "its floor is made at once";
  g_PartnerUnit = enemy_test::Plain(3);
  // The motion starts at frame 4000 of 4200, so the stop at 4105 is some 105 frames away: inside
  // the loop's limit of 200 and well before the motion's own end.
  ObjCabinPlayMotion(c, Keep(StillMotion(4200)), 4000);
  ObjCabinBoard(c);
  EXPECT_TRUE(StatFlagTest(26));
  EXPECT_EQ(c->partnerAboard, 1);
  // While aboard, the player stands on joint 0's point lowered by kCabinFloorDrop, so his height
  // follows the cabin and not the room's floor.
  EXPECT_NEAR(player_->position.y, ObjJointPoint(c, 0, Vec4{0, 0, 0, 1}).y - kCabinFloorDrop, 1e-2f);
  EXPECT_FLOAT_EQ(player_->rotation.y, 2.84f);
  c->routine[0] = CABIN_TO_STOP;
  int frames = 0;
  while (c->routine[0] == CABIN_TO_STOP && frames < 200) Frames(1), ++frames;
  EXPECT_EQ(static_cast<int>(MotGetTime(&c->motion)), 4105);
  // At the stop the riders are put at fixed world points, not at places relative to the cabin. The
  // partner lands 855 further along x than the player, and flag 26, set by boarding, is cleared
  // again.
  EXPECT_FLOAT_EQ(player_->position.x, 21722.0f);
  EXPECT_FLOAT_EQ(player_->position.z, -35327.0f);
  EXPECT_FLOAT_EQ(player_->rotation.y, -0.49f);
  EXPECT_FLOAT_EQ(g_PartnerUnit->position.x, 22577.0f);
  EXPECT_FALSE(StatFlagTest(26));
  EXPECT_FALSE(ObjCabinIsMoving(c));
}

TEST_F(Carriers, AFallWithThePlayerAboardEndsTheGameAndShowsTheCabinsCamera) {
  ObjHangingCabin* c = ObjCreateHangingCabin(Chain(3), nullptr, nullptr);
  ASSERT_NE(c, nullptr);
  // The cabin keeps the address of this work and later points blendLayer at it, so it has to
  // outlive the last Frames call.
  MotWork fall{};
  ObjCabinSetFall(c, &fall, Keep(StillMotion(30)), Keep(StillMotion(60)));
  ObjCabinPlayMotion(c, Keep(StillMotion(500)), 0);
  ObjCabinBoard(c);
  Frames(1);
  ASSERT_TRUE(ObjCabinIsMoving(c));
  ObjCabinShakeFall(c);
  EXPECT_EQ(c->routine[0], CABIN_FALL);
  Frames(1);
  EXPECT_EQ(g_SystemWork->game.playerHp, 0);
  EXPECT_TRUE(g_SystemWork->game.status1 & STATUS1_GAME_OVER);
  EXPECT_EQ(g_GameOverArgs.delay, 60u);
  EXPECT_NE(g_CamController.overrideBlock, nullptr) << "the cabin's own camera";
  // With the frame above this makes 41 frames since the shake, and the layer is still empty. The
  // two frames below make 43, so the checks bracket the change from both sides.
  Frames(40);
  EXPECT_EQ(c->blendLayer, nullptr);
  Frames(2);
  EXPECT_EQ(c->blendLayer, &fall) << "the fall motion after 42 frames";
}

TEST_F(Carriers, FivePassengersAtMostAndOneThatDriftsAwayIsLetGo) {
  ObjHangingCabin* c = ObjCreateHangingCabin(Chain(3), nullptr, nullptr);
  ASSERT_NE(c, nullptr);
  ObjCabinPlayMotion(c, Keep(StillMotion(500)), 0);
  std::vector<EnemyBase*> units;
  // All six start at z 9000, away from the cabin's places, so a unit still at 9000 after the
  // attach call was not placed.
  for (int i = 0; i < 6; ++i) units.push_back(enemy_test::Plain(0x10, Vec4{0, 0, 9000, 1}));
  for (EnemyBase* u : units) ObjCabinAttachUnit(c, u);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(ObjCabinCarries(c, units[i])) << i;
  EXPECT_FALSE(ObjCabinCarries(c, units[5])) << "a sixth is not placed";
  EXPECT_FLOAT_EQ(units[5]->position.z, 9000.0f);
  // The second unit attached gets place 1, an offset in joint 0's own space. It is turned into a
  // world point here because the cabin's position and heading both enter into it.
  const Vec4 place1 = ObjJointPoint(c, 0, Vec4{-300, -kCabinFloorDrop, -700, 1});
  EXPECT_NEAR(units[1]->position.x, place1.x, 1e-2f);
  EXPECT_NEAR(units[1]->position.z, place1.z, 1e-2f);
  // Moving a unit by hand stands in for one that walks off. The cabin notices on its next frame
  // and drops that unit alone, while the explicit detach below works at once, without a frame.
  units[2]->position.z += 5000.0f;
  Frames(1);
  EXPECT_FALSE(ObjCabinCarries(c, units[2]));
  EXPECT_TRUE(ObjCabinCarries(c, units[3]));
  ObjCabinDetachUnit(c, units[3]);
  EXPECT_FALSE(ObjCabinCarries(c, units[3]));
}

// ---- The carrier platforms -----------------------------------------------------------------------------

TEST_F(Carriers, FourPlatformsRideTheirMotion250FramesApart) {
  // The fourth platform runs 750 frames ahead of the first, so a length of 1200 keeps the four
  // from wrapping during these few frames. A wrap would spoil the differences of 250.
  RoomFile({{32, StillMotion(1200)}});
  ObjCarrierPlatform* p[CARRIER_PLATFORMS];
  for (int i = 0; i < CARRIER_PLATFORMS; ++i) {
    p[i] = ObjCreateCarrierPlatform(Chain(2), nullptr, nullptr, i);
    ASSERT_NE(p[i], nullptr);
    EXPECT_EQ(p[i]->id, 64);
    ObjPlatformSetRun(p[i], 1);
  }
  Frames(3);
  for (int i = 1; i < CARRIER_PLATFORMS; ++i)
    EXPECT_FLOAT_EQ(MotGetTime(&p[i]->motion) - MotGetTime(&p[i - 1]->motion), 250.0f) << i;
  ObjPlatformSetRun(p[0], 0);
  Frames(1);
  const float held = MotGetTime(&p[0]->motion);
  Frames(3);
  EXPECT_FLOAT_EQ(MotGetTime(&p[0]->motion), held) << "the run switch holds it";
}

TEST_F(Carriers, APlatformCarriesUnitsWithin1100ButNever24) {
  // Joint 1 slides 10 a frame along z, which gives the figures below: 50 over five frames, and 10
  // for the carry of a single frame and for the camera's shift.
  RoomFile({{32, SlideMotion(100, 1, 10.0f)}});
  ObjCarrierPlatform* p = ObjCreateCarrierPlatform(Chain(2), nullptr, nullptr, 0);
  ASSERT_NE(p, nullptr);
  ObjPlatformSetRun(p, 1);
  Frames(1);
  // The point moves with the platform, so it is read after the first frame and the units are
  // placed around where the platform stands now.
  const Vec4 at = ObjPlatformCarryPoint(p);
  // The limit is inclusive: 1100 is carried and 1101 is not. The unit of id 24 stands on the carry
  // point itself, so distance cannot be what leaves it behind.
  EnemyBase* in = enemy_test::Plain(0x10, Vec4{at.x + 1100, at.y, at.z, 1});
  EnemyBase* out = enemy_test::Plain(0x10, Vec4{at.x + 1101, at.y, at.z, 1});
  EnemyBase* never = enemy_test::Plain(24, at);
  player_->position = Vec4{at.x, at.y + 1000, at.z, 1};
  const float inZ = in->position.z, playerZ = player_->position.z;
  Frames(5);
  EXPECT_NEAR(in->position.z - inZ, 50.0f, 0.5f);
  EXPECT_TRUE(in->flags & UNIT_CHAIN_UNSCALED_MOVE);
  Vec4 delta{};
  EXPECT_TRUE(EmCarryGet(in, &delta));
  EXPECT_NEAR(delta.z, 10.0f, 0.01f);
  EXPECT_FLOAT_EQ(out->position.z, at.z);
  EXPECT_FLOAT_EQ(never->position.z, at.z);
  EXPECT_NEAR(player_->position.z - playerZ, 50.0f, 0.5f) << "the vertical tolerance is 1000";
  EXPECT_TRUE(StatFlagTest(26));
  EXPECT_NEAR(g_CamWorldShift.z, 10.0f, 0.01f);
}

TEST_F(Carriers, APlatformWithoutItsRoomBlocksIsMadeWithoutThemAndNamesThemOnce) {
  ObjCarrierPlatform* p = ObjCreateCarrierPlatform(Chain(2), nullptr, nullptr, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->floorA, nullptr);
  EXPECT_EQ(p->shot, nullptr);
  EXPECT_NE(std::string(RoomBlockLastError()).find("room data block 14"), std::string::npos);
  Frames(3);
  EXPECT_EQ(p->motion.data, nullptr);
  // The mask has one bit for each of four pieces, and all four are set after three frames.
  EXPECT_EQ(p->reported, 0xFu) << "each piece named once";
  EXPECT_EQ(ObjCreateCarrierPlatform(Chain(2), nullptr, nullptr, 4), nullptr) << "numbers 0 to 3";
  // A mesh entry the table does not hold is refused by the checked mesh access.
  RoomFile({{1, kindtest::MeshTable({Floor(), Floor()})}, {14, kindtest::MeshTable(std::vector<Bytes>(13, Floor()))}});
  // Block 1 holds only entries 0 and 1, so the request for entry 5 fails and floorB stays null.
  // The failure does not stop the other pieces or the platform itself from being made.
  ObjCarrierPlatform* q = ObjCreateCarrierPlatform(Chain(2), nullptr, nullptr, 0);
  ASSERT_NE(q, nullptr);
  EXPECT_NE(q->floorA, nullptr);
  EXPECT_EQ(q->floorB, nullptr);
  EXPECT_NE(q->shot, nullptr);
  EXPECT_EQ(std::string(RoomBlockLastError()).find("room data block 1 block: table entry 5"), 0u) << RoomBlockLastError();
}

// ---- The room vehicle -------------------------------------------------------------------------------------

class RoomVehicle : public kindtest::KindTest {
 protected:
  void SetUp() override {
    KindTest::SetUp();
    TaskInit();
    EvtTaskManagerClear(0);
    const Bytes keys = worldtest::FrameTable({{0, 0}, {0, 64}});
    RoomFile({{1, kindtest::MeshTable({Floor(), Floor(), Floor(), Floor()})},
              {14, kindtest::MeshTable(std::vector<Bytes>(8, Floor()))},
              {30, StillMotion(20)}, {33, StillMotion(20)}, {34, keys}, {56, StillMotion(20)}, {62, StillMotion(20)},
              {65, keys}, {88, StillMotion(20)}, {93, StillMotion(20)}, {94, StillMotion(20)}, {95, StillMotion(20)},
              {97, keys}, {98, keys}, {99, keys}});
  }
  // The tasks end before the base fixture goes, the reverse of the set-up, so no door task is left
  // to work on a vehicle that is gone.
  void TearDown() override {
    EvtTaskKillAll();
    TaskSchedulerShutdown();
    KindTest::TearDown();
  }
  // Room flag 9 is set before the create call because the vehicle chooses between idle and hold by
  // it. Passing false does not clear the flag, so a caller that wants the hold must clear it
  // first. The one frame lets the set-up run.
  ObjRoomVehicle* Make(bool ready) {
    if (ready) RoomFlagSet(9, kRoom);
    const Vec4 at{-50000, 0, -16560, 1};
    ObjRoomVehicle* v = ObjCreateRoomVehicle(Chain(23), &at, nullptr);
    if (v) Frames(1);
    return v;
  }
  // Tasks run before objects in each frame, so a task started by a zone during Frames takes its
  // first step only in the next round.
  static void Run(int n) {
    for (int i = 0; i < n; ++i) EvtRunTasks(), Frames(1);
  }
  // Door A is part 22 and swings about y, door B is part 21 and swings about x, hence the choice
  // of axis.
  static float Angle(ObjRoomVehicle* v, int part, bool aboutY) {
    const ModelPart* p = ModelGetJoint(v, part);
    return aboutY ? p->rotation.y : p->rotation.x;
  }
};

TEST_F(RoomVehicle, ItsSetUpMakesTheMeshesTheSidesAndTheFourteenZones) {
  ObjRoomVehicle* v = Make(true);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->id, 55);
  EXPECT_EQ(v->routine[0], ROOM_VEHICLE_IDLE) << "room flag 9 set";
  for (HitObject* m : v->floors) EXPECT_NE(m, nullptr);
  for (HitObject* m : v->shots) EXPECT_NE(m, nullptr);
  for (const auto& s : v->sides) EXPECT_NE(s.Get(), nullptr);
  for (const auto& z : v->zones) EXPECT_NE(z.Get(), nullptr);
  EXPECT_EQ(v->zones[13].Get()->hitShape.kind, HIT_SHAPE_ACTIVE);
  EXPECT_EQ(v->zones[0].Get()->hitShape.kind, 65);
  EXPECT_FLOAT_EQ(v->zones[11].Get()->hitShape.offset[1], 2000.0f);
  RoomFlagClear(9, kRoom);
  ObjRoomVehicle* held = Make(false);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->routine[0], ROOM_VEHICLE_HOLD) << "room flag 9 clear";
}

TEST_F(RoomVehicle, ADoorOnTheMoveIsNotRestartedAndTheOtherDoorClosesItAtTheEndOfItsMove) {
  ObjRoomVehicle* v = Make(true);
  ASSERT_NE(v, nullptr);
  const Vec4 at{0, 0, 0, 1};
  // Posts the hit straight into the zone's record, at the origin and with no hit shape, so no
  // bullet or aim is needed. Zone 13 works door A and zone 12 door B.
  const auto shoot = [&](int zone) { EmHitSet(&v->zones[zone].Get()->hitRecord, 0, EM_HIT_POST_TIMER, 3, &at, 0, nullptr); };
  shoot(13);
  Run(2);  // the zone starts the task, which runs its first step the next frame
  EXPECT_TRUE(FlagArrayTest(ROOM_VEHICLE_FLAG_DOOR_A_MOVING));
  EXPECT_TRUE(FlagArrayTest(ROOM_VEHICLE_FLAG_DOOR_A_OPEN));
  Run(5);
  shoot(13);  // shot again while it moves
  // This makes 17 frames since the first shot: the door has its full angle, about 85 degrees, but
  // the moving flag drops only on the next one. A restart by the second shot, five frames after
  // the door began, would show as a swing back to 0.
  Run(10);
  EXPECT_FLOAT_EQ(Angle(v, 22, true), -1.4835299f);
  Run(1);
  EXPECT_FALSE(FlagArrayTest(ROOM_VEHICLE_FLAG_DOOR_A_MOVING));
  Run(3);
  EXPECT_TRUE(FlagArrayTest(ROOM_VEHICLE_FLAG_DOOR_A_OPEN)) << "the second shot did not restart it to close";
  EXPECT_FLOAT_EQ(Angle(v, 22, true), -1.4835299f);
  shoot(12);
  Run(17);
  EXPECT_FLOAT_EQ(Angle(v, 21, false), -1.4835299f);
  EXPECT_FALSE(FlagArrayTest(ROOM_VEHICLE_FLAG_DOOR_A_OPEN));
  EXPECT_FLOAT_EQ(Angle(v, 22, true), 0.0f) << "door A closed at the end of door B's move";
  EXPECT_EQ(Count(OBJ_CALL_EFFECT, 1, 15), 0) << "door zones show no hit effect";
  shoot(3);
  Run(1);
  EXPECT_EQ(Count(OBJ_CALL_EFFECT, 1, 15), 0) << "the hit effect needs the hit's point on the zone";
}

TEST_F(RoomVehicle, TheLaneHoldsXAboveMinus60000AndTheStopIsExact) {
  ObjRoomVehicle* v = Make(true);
  ASSERT_NE(v, nullptr);
  ObjSetRoutine(v, ROOM_VEHICLE_MOVING, 0);
  Frames(1);
  EXPECT_FLOAT_EQ(v->position.z, -16560.0f);
  EXPECT_FLOAT_EQ(v->rotation.y, -kMathHalfPi);
  // The vehicle drives towards lower x, so the lane's limit is a lower bound. It is pushed 10000
  // past it here and is back on the limit after one frame.
  v->position.x = -70000.0f;
  Frames(1);
  EXPECT_FLOAT_EQ(v->position.x, kRoomVehicleMinX);
  ObjSetRoutine(v, ROOM_VEHICLE_TO_STOP, 0);
  v->position.x = -50000.0f;
  Frames(2);
  EXPECT_FALSE(FlagArrayTest(ROOM_VEHICLE_FLAG_STOP));
  // From -50000 two frames do not reach the stop, but from here one is enough. The position is
  // then set to the constant itself, so no remainder of the last step is left.
  v->position.x = -55600.0f;
  Frames(1);
  EXPECT_TRUE(FlagArrayTest(ROOM_VEHICLE_FLAG_STOP));
  EXPECT_FLOAT_EQ(v->position.x, kRoomVehicleStopX);
  EXPECT_EQ(v->routine[1], 2);
}

TEST_F(RoomVehicle, TheRunReachesItsSetObjectsInOrderEachFlagBFifteenFramesAfterItsFlagA) {
  std::vector<scene_test::SetRecord> records;
  const int indexes[ROOM_VEHICLE_ROWS] = {67, 68, 79, 80, 81, 82};
  for (int i = 0; i < ROOM_VEHICLE_ROWS; ++i) {
    scene_test::SetRecord r;
    r.index = static_cast<uint8_t>(indexes[i]);
    // Rows lie ever further along the run: row 0 at -62500, row 1 at -64000, row 5 at -68000. The
    // order of the flags can therefore be checked against the order of the rows.
    r.x = i == 0 ? -62500.0f : -63000.0f - 1000.0f * i;
    records.push_back(r);
  }
  const Bytes smd = scene_test::SmdBlock(records, {worldtest::ModelBin({{255, 0, 0, 0}})}, {worldtest::TexturePack()});
  // The block moves into the fixture's store before its pointer is handed on, so the loaded data
  // lasts beyond the test body.
  kept_.push_back(smd);
  SetObjLoad(kept_.back().data(), Size(smd), nullptr, 0, nullptr, 0);
  ASSERT_EQ(SetObjSetupAll(-1), 0);
  ASSERT_NE(SetObjGet(67), nullptr);
  ObjRoomVehicle* v = Make(true);
  ASSERT_NE(v, nullptr);
  ObjSetRoutine(v, ROOM_VEHICLE_RUN, 0);
  int setA[ROOM_VEHICLE_ROWS], setB[ROOM_VEHICLE_ROWS];
  // Minus one means not seen yet, and the loop notes only the first frame in which a flag is found
  // set. Row i uses flag 18 + i for A and 24 + i for B, so row 2 has 20 and 26.
  for (int i = 0; i < ROOM_VEHICLE_ROWS; ++i) setA[i] = setB[i] = -1;
  for (int f = 0; f < 200; ++f) {
    Frames(1);
    for (int i = 0; i < ROOM_VEHICLE_ROWS; ++i) {
      if (setA[i] < 0 && FlagArrayTest(18 + i)) setA[i] = f;
      if (setB[i] < 0 && FlagArrayTest(24 + i)) setB[i] = f;
    }
  }
  EXPECT_FLOAT_EQ(v->threshold < -63000.0f ? 1.0f : 0.0f, 1.0f);
  for (int i = 0; i < ROOM_VEHICLE_ROWS; ++i) {
    // Stops at a row that was never reached, since the -1 left in place would make the differences
    // below meaningless.
    ASSERT_GE(setA[i], 0) << i;
    if (i) {
      EXPECT_GT(setA[i], setA[i - 1]) << "in order: " << i;
    }
    EXPECT_EQ(setB[i] - setA[i], 15) << i;
  }
}

}  // namespace

}  // namespace object_kinds_carriers_test
