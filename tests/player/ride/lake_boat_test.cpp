// The lake boat: its two-point hull under drive, the turn on the spot, the rope's circle, and the
// rider's tables (the swim distance, the mash cap and gain, the landing zones).
#include "prog/player/ride/lake_boat.h"

#include <gtest/gtest.h>

#include <cmath>

#include "player/companion_fixture.h"
#include "prog/object/debris/obj_bolt.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/view/camera_view.h"

namespace pltest {
namespace player_ride_lake_boat_test {
namespace {

constexpr float kPi = 3.14159265f;

// Each test drives the boat by hand through its bits and steps. The hull is two points, with
// points[0] the bow and points[1] the stern, and most checks read those points rather than the
// model.
class LakeBoatTest : public CompanionTest {
 protected:
  LakeBoat* MakeBoat() {
    MakePlayer();
    auto* b = dynamic_cast<LakeBoat*>(Create(0x0F));
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed cast is
    // recorded here and null is returned. Callers must assert on the result before using it.
    EXPECT_NE(b, nullptr);
    if (!b) return nullptr;
    b->Move();  // its set-up frame
    const Vec4 at{0, 0, 0, 1};
    // Placed after the set-up frame, at the origin with yaw 0, so the bow points along +z and a
    // test can read progress straight from z.
    b->Place(&at, 0.0f);
    return b;
  }
  // Measured in the xz plane, so a difference in height between bow and stern does not count. The
  // helper returns a squared distance, hence the root.
  static float Hull(const LakeBoat* b) { return std::sqrt(MathDistSqXZ(&b->points[0].pos, &b->points[1].pos)); }
  static void Drive(LakeBoat* b, uint32_t bits, int frames) {
    for (int i = 0; i < frames; ++i) {
      // The bits have to be set again every frame because LakeBoatDrive clears them. It turns them
      // into the stern's velocity first, and the physics step then works from that velocity.
      b->driveBits = bits;
      LakeBoatDrive(b);
      LakeBoatPhysics(b);
    }
  }
};

TEST_F(LakeBoatTest, TheHullPointsStay4000ApartUnderDrive) {
  LakeBoat* b = MakeBoat();
  ASSERT_NE(b, nullptr);
  EXPECT_NEAR(Hull(b), 4000.0f, 1.0f);
  const Vec4 start = b->points[0].pos;
  Drive(b, BOAT_DRIVE_FORWARD, 60);
  EXPECT_NEAR(Hull(b), 4000.0f, 1.0f);
  EXPECT_GT(b->points[0].pos.z - start.z, 1000.0f) << "forward drives the bow ahead";
  // The turn starts from the speed built up by the first run, so the hull length is also checked
  // while the boat swings at speed.
  Drive(b, BOAT_DRIVE_FORWARD | BOAT_DRIVE_TURN_A, 60);
  EXPECT_NEAR(Hull(b), 4000.0f, 1.0f);
}

TEST_F(LakeBoatTest, ATurnWithoutForwardTurnsOnTheSpot) {
  const struct {
    uint32_t bits;
    // Without forward the steer is pi/8 (22.5 degrees) at a thrust of 25. Back turns that into
    // -12.5, while forward narrows the steer to pi/20 (9 degrees) and doubles the thrust to 50.
    float steer, thrust;  // the stern's push in the boat's frame
  } cases[] = {{BOAT_DRIVE_TURN_A, -kPi / 8, 25.0f},
               {BOAT_DRIVE_TURN_B, kPi / 8, 25.0f},
               {BOAT_DRIVE_TURN_A | BOAT_DRIVE_BACK, -kPi / 8, -12.5f},
               {BOAT_DRIVE_TURN_B | BOAT_DRIVE_FORWARD, kPi / 20, 50.0f}};
  for (const auto& c : cases) {
    LakeBoat* b = MakeBoat();
    ASSERT_NE(b, nullptr);
    // Cleared so that what the stern holds after the call is the thrust of this one call. The
    // physics step is left out for the same reason.
    b->points[1].vel = Vec4{};
    b->driveBits = c.bits;
    LakeBoatDrive(b);
    EXPECT_NEAR(b->steerAngle, c.steer, 1e-5f) << c.bits;
    // The push points along the boat's yaw plus the steer, with x from the sine and z from the
    // cosine. At yaw 0, TURN_A gives x = sin(-22.5 degrees) * 25 = -9.57 and z = 23.10.
    const float yaw = b->rotation.y + c.steer;
    EXPECT_NEAR(b->points[1].vel.x, std::sin(yaw) * c.thrust, 1e-3f) << c.bits;
    EXPECT_NEAR(b->points[1].vel.z, std::cos(yaw) * c.thrust, 1e-3f) << c.bits;
    EXPECT_EQ(b->driveBits, 0u) << "the request is the frame's";
    g_EnemyPool.Release(b);
  }
  // Towed by the creature, the turn on the spot is half as sharp and twice as strong.
  LakeBoat* b = MakeBoat();
  ASSERT_NE(b, nullptr);
  // Made from the placeholder id and then given the creature's id and health by hand. The boat
  // reaches it through its monster handle.
  auto* creature = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  creature->id = BOAT_CREATURE_ID;
  creature->hp = 100;
  b->monster.Set(creature);
  b->points[1].vel = Vec4{};
  b->driveBits = BOAT_DRIVE_TURN_B;
  LakeBoatDrive(b);
  EXPECT_NEAR(b->steerAngle, kPi / 16, 1e-5f);
  // The length of the push is compared, whatever its direction: 50 against the 25 of an untowed
  // turn.
  EXPECT_NEAR(std::hypot(b->points[1].vel.x, b->points[1].vel.z), 50.0f, 1e-3f);
}

TEST_F(LakeBoatTest, ABowAtTheRopesLengthStaysOnItsCircle) {
  LakeBoat* b = MakeBoat();
  ASSERT_NE(b, nullptr);
  BoatPoint& bow = b->points[0];
  // The tether lies exactly one rope length ahead of the bow on +z, so the rope is taut from the
  // first frame.
  bow.tetherPoint = Vec4{bow.pos.x, bow.pos.y, bow.pos.z + 30000.0f, 1.0f};
  bow.ropeLength = 30000.0f;
  // Driven away from the tether (held each frame, as the tow holds it), the bow keeps to the rope's
  // length.
  b->rotation.y = kPi;
  for (int i = 0; i < 90; ++i) {
    bow.tethered = 1;
    Drive(b, BOAT_DRIVE_FORWARD, 1);
  }
  // The relaxation ends each pass with the hull's distance, which leaves the bow a few units off.
  EXPECT_NEAR(std::sqrt(MathDistSqXZ(&bow.pos, &bow.tetherPoint)), 30000.0f, 10.0f);
  EXPECT_NEAR(Hull(b), 4000.0f, 1.0f);
}

TEST_F(LakeBoatTest, TheWallStopsTheBoatButNotTheFerries) {
  for (const uint8_t variant : {0, 1}) {
    LakeBoat* b = MakeBoat();
    ASSERT_NE(b, nullptr);
    SetRoom({{-20000, 20000, 8000, -2000, 4000, 0}});
    // Set after the set-up frame, so the variant bears only on the drive and the physics here.
    b->variant = variant;
    Drive(b, BOAT_DRIVE_FORWARD, 150);
    const float bow = b->points[0].pos.z;
    if (BoatIsFerry(b)) {
      EXPECT_GT(bow, 8000.0f) << "a ferry keeps to its course through the walls";
    } else {
      EXPECT_LT(bow, 8000.0f - 250.0f) << "the bow is held off the wall";
      // The lower bound matters as much as the upper one: a boat that never moved would also be
      // short of the wall.
      EXPECT_GT(bow, 6000.0f) << "it got there";
    }
    EXPECT_NEAR(Hull(b), 4000.0f, 1.0f);
    g_EnemyPool.Release(b);
  }
}

TEST_F(LakeBoatTest, TheFerriesArriveAfterTheirTimersAtTheirLandingPoints) {
  const struct {
    uint8_t state;
    int forward, arrive;
    float yaw, x, y, z;
  } cases[] = {{BOAT_ARRIVAL_A, 45, 75, 1.47f, -500.0f, -2280.0f, -16870.0f},
               {BOAT_ARRIVAL_B, 65, 95, 1.568879f, 38250.0f, -15000.0f, 52360.0f},
               {BOAT_ARRIVAL_C, 65, 95, 1.57f, -46610.0f, -15000.0f, 39280.0f}};
  for (const auto& c : cases) {
    LakeBoat* b = MakeBoat();
    ASSERT_NE(b, nullptr);
    // The state is entered by hand from its first step, with both sub-steps at 0, as if the ride
    // had just reached it.
    b->routine[0] = EM_ROUTINE_NORMAL, b->routine[1] = c.state, b->routine[2] = b->routine[3] = 0;
    int frames = 0, driven = 0;
    // The cap of 200 ends the loop if the state is never left. The frame count then misses the
    // expected 75 or 95 and the test fails.
    while (b->routine[1] == c.state && frames < 200) {
      const int32_t left = b->stateTimer;
      b->Move();
      ++frames;
      // The timer changes only while the ferry is driven forward. In each row the other 30 frames
      // leave it alone, as in 75 - 45 and 95 - 65.
      if (b->stateTimer != left) ++driven;  // a frame of the drive forward
    }
    EXPECT_EQ(frames, c.arrive) << int{c.state};
    EXPECT_EQ(driven, c.forward) << int{c.state};
    EXPECT_EQ(b->routine[1], BOAT_MOORED);
    const PlayerBase* p = PlPlayer();
    EXPECT_EQ(p->routine[2], BOAT_STEP_LAND);
    // Words 8 to 11 of the player's work carry the landing to his step: the yaw, then x, y and z,
    // read back as floats.
    EXPECT_FLOAT_EQ(PlWordFloat(p, 8), c.yaw);
    EXPECT_FLOAT_EQ(PlWordFloat(p, 9), c.x);
    EXPECT_FLOAT_EQ(PlWordFloat(p, 10), c.y);
    EXPECT_FLOAT_EQ(PlWordFloat(p, 11), c.z);
    g_EnemyPool.Release(b);
  }
}

TEST_F(LakeBoatTest, WithoutACreatureTheRopeIsUntetheredAndHidden) {
  LakeBoat* b = MakeBoat();
  ASSERT_NE(b, nullptr);
  b->routine[0] = EM_ROUTINE_NORMAL, b->routine[1] = BOAT_TOWED, b->routine[2] = b->routine[3] = 0;
  for (int i = 0; i < 5; ++i) b->Move();
  EXPECT_EQ(b->points[0].tethered, 0u);
  // The rope may be absent, in which case only the tether flag is checked.
  if (ModelObject* rope = b->rope.Get()) {
    EXPECT_EQ(rope->flags & UNIT_DATA_BOUND, 0u) << "not drawn";
  }
}

// In the room with the rope head, the rope's link 28 (joint 29) is pinned to the head's grip every
// frame, and the rope's solver holds it there; with the head gone the pin is let go.
TEST_F(LakeBoatTest, TheRopeHeadHoldsTheRopesLinkAndItsLossLetsItGo) {
  // Set before the boat is made, because the rope head asserted below depends on the room.
  g_SystemWork->game.currentRoom = 0x10b;
  LakeBoat* b = MakeBoat();
  ASSERT_NE(b, nullptr);
  ModelObject* rope = b->rope.Get();
  ModelObject* head = b->ropeHead.Get();
  ASSERT_NE(rope, nullptr);
  ASSERT_NE(head, nullptr);
  // The head's frame: its y axis along the world's z, at (1500, 200, -700).
  MtxUnit(&head->world);
  // The y row becomes (0, 0, 1) and the z row (0, -1, 0), which keeps the matrix a proper
  // rotation.
  head->world.at(1, 1) = 0.0f, head->world.at(1, 2) = 1.0f, head->world.at(2, 1) = -1.0f, head->world.at(2, 2) = 0.0f;
  const Vec4 at{1500.0f, 200.0f, -700.0f, 1.0f};
  MtxSetTrans(&head->world, &at);
  b->Move();
  const ModelPart* held = ModelGetJoint(rope, 29);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->chain.pin & 1, 1);
  // The grip is 1000 along the head's own y axis: z = -700 + 1000 = 300. An offset along the
  // world's y would give (1500, 1200, -700) instead.
  const Vec4 grip{1500.0f, 200.0f, 300.0f, 1.0f};
  EXPECT_LT(MathDistance(&held->chain.target, &grip), 0.01f);
  for (int joint : {28, 30}) EXPECT_EQ(ModelGetJoint(rope, joint)->chain.pin & 1, 0) << joint;
  // The boat's frame only sets the pin and its target. The link's position follows when the rope
  // runs its own frame, so that is called here by hand.
  rope->Move();
  EXPECT_LT(MathDistance(&held->chain.position, &grip), 0.01f) << "the solver keeps the link on the grip";

  // Only the head is released. The rope stays, so the held joint can still be read after the
  // boat's next frame.
  ObjRelease(&g_ObjPool, head);
  b->Move();
  EXPECT_EQ(held->chain.pin & 1, 0) << "no head, no pin";
}

TEST_F(LakeBoatTest, ReadyTakesTheHarpoonAndReleasingDropsIt) {
  LakeBoat* b = MakeBoat();
  ASSERT_NE(b, nullptr);
  BoatRiderStart(b, BOAT_STEP_STEER);
  PlayerBase* p = PlPlayer();
  RoomFrames(5);
  ASSERT_EQ(p->routine[2], BOAT_STEP_STEER);
  EXPECT_EQ(p->rideUnit.Get(), b);
  // Ready is held for these 40 frames. The later 60 run without the button, and that is the
  // release.
  RoomFrames(40, PL_PAD_READY);
  EXPECT_EQ(p->routine[2], BOAT_STEP_READY);
  ModelObject* harpoon = p->heldHarpoon.Get();
  ASSERT_NE(harpoon, nullptr) << "in his right hand";
  // A bolt riding his joint 10, made as bolts are: no unit push, a 3000 by 3000 volume.
  auto* bolt = dynamic_cast<ObjBolt*>(harpoon);
  ASSERT_NE(bolt, nullptr);
  EXPECT_EQ(bolt->routine[1], OBJ_BOLT_RIDING);
  EXPECT_EQ(bolt->rider.Get(), p);
  EXPECT_EQ(bolt->part, 10);
  EXPECT_EQ(bolt->body.flags & HIT_BODY_ON, 0);
  EXPECT_FLOAT_EQ(bolt->volume.size.x, 3000.0f);
  RoomFrames(60);
  EXPECT_EQ(p->heldHarpoon.Get(), nullptr) << "released, it is dropped";
  // The slot may already have been freed, so liveness is tested first and the routine is read only
  // from a live bolt.
  EXPECT_TRUE(!UnitIsLive(bolt) || bolt->routine[1] == OBJ_BOLT_END) << "the dropped bolt ends";
  EXPECT_EQ(p->routine[2], BOAT_STEP_STEER);
}

TEST_F(LakeBoatTest, AGoneBoatGivesThePlayerBackHisOwnRoutine) {
  LakeBoat* b = MakeBoat();
  ASSERT_NE(b, nullptr);
  BoatRiderStart(b, BOAT_STEP_STEER);
  PlayerBase* p = PlPlayer();
  RoomFrames(3);
  // The hook is a global, so it must be seen set while he rides for its clearing below to mean
  // anything.
  ASSERT_EQ(PlCharacterHook, BoatRideHook);
  g_EnemyPool.Release(b);
  RoomFrames(2);
  EXPECT_EQ(PlCharacterHook, nullptr);
  EXPECT_EQ(p->rideUnit.Get(), nullptr);
  EXPECT_EQ(p->dataBlock, p->ownDataBlock);
  EXPECT_NE(p->routine[1], PL_NORMAL_RIDE) << "he stands again";
}

TEST_F(LakeBoatTest, AimedAtTheScreenCentreTheHarpoonFliesTo25000AheadOfTheCamera) {
  MakePlayer();
  PlayerBase* p = PlPlayer();
  CamResetBlock();  // eye (0, 1000, 2000) looking at the origin
  CamBlock& cam = g_SystemWork->camera;
  // No room frame runs in this test, so the view matrix is built by hand from the reset camera
  // before the aim is worked out.
  CamCalcViewMatrix(&cam);
  p->aimYaw = 0.0f;
  // This inverts y = 180 - rideSteer * 0.390625. The steer is -44 / 0.390625 = -112.64, which
  // gives 180 + 44 = 224.
  p->rideSteer = (180.0f - 224.0f) / 0.390625f;  // the aim point at the screen's centre
  float x = 0.0f, y = 0.0f;
  BoatAimScreenPoint(p, &x, &y);
  EXPECT_FLOAT_EQ(x, 256.0f);
  EXPECT_FLOAT_EQ(y, 224.0f);
  const Vec4 target = BoatThrowTarget(p);
  Vec4 ahead;
  VecSub(&cam.target, &cam.eye, &ahead);
  VecNormalizeOrZero(&ahead, &ahead);
  // The target lies on the line of sight. From (0, 1000, 2000) toward the origin, 25000 along is
  // about (0, -10180, -20361), and 25 units of slack is a thousandth of that distance.
  EXPECT_NEAR(target.x, cam.eye.x + ahead.x * 25000.0f, 25.0f);
  EXPECT_NEAR(target.y, cam.eye.y + ahead.y * 25000.0f, 25.0f);
  EXPECT_NEAR(target.z, cam.eye.z + ahead.z * 25000.0f, 25.0f);
}

TEST_F(LakeBoatTest, TheRiderViewsEyeTargetAndBlend) {
  LakeBoat* b = MakeBoat();
  ASSERT_NE(b, nullptr);
  // Boat and rider stand apart by 300 in x and 200 in z, so a view built on the wrong one of them
  // misses by far more than the tolerance.
  const Vec4 boat{1000, 0, 2000, 1}, rider{1300, 0, 2200, 1};
  b->Place(&boat, 0.0f);  // yaw 0: each frame's offsets add to its point
  PlayerBase* p = PlPlayer();
  ModelSetPosRotY(p, &rider, 0.0f);
  const auto at = [](const Vec4& o, float x, float y, float z) { return Vec4{o.x + x, o.y + y, o.z + z, 1}; };
  const struct {
    int view;
    float blend;
    Vec4 eye, target;
    float fov;  // 0: eased from the block's own
  } cases[] = {
      {BOAT_VIEW_NORMAL, 0, at(boat, -1000, 1500, -5000), at(boat, 0, 1000, 5000), 0},
      {BOAT_VIEW_AIMING, 0, at(boat, -500, 1900, -1500), at(boat, 0, 1500, 5000), 0},
      {BOAT_VIEW_SCRIPTED_AIM, 1.0f, at(rider, -500, 1850, -1800), at(rider, 0, -200, 10000), 0},
      {BOAT_VIEW_SCRIPTED_STAND, 1.0f, at(rider, -300, 1700, -2500), at(rider, 0, 1600, 10000), 40},
      {BOAT_VIEW_BOAT_SIDE, 1.0f, at(boat, -3500, 2000, -2000), at(boat, 5000, -500, 500), 40},
      {BOAT_VIEW_FAR, 1.0f, at(rider, 0, -2000, -40000), rider, 40},
  };
  for (const auto& c : cases) {
    // The published camera already there: a blended view lands on its own eye and target.
    g_SystemWork->camera.eye = c.eye;
    g_SystemWork->camera.target = c.target;
    // 40 is where the easing rests: 0.9 * 40 + 4 = 40.
    b->camera.fov = 40.0f;
    BoatView(b, p, c.view, c.blend);
    const CamBlock& v = b->camera;
    EXPECT_NEAR(MathDistance(&v.eye, &c.eye), 0.0f, 0.5f) << "view " << c.view;
    EXPECT_NEAR(MathDistance(&v.target, &c.target), 0.0f, 0.5f) << "view " << c.view;
    EXPECT_FLOAT_EQ(v.fov, c.fov ? c.fov : 0.9f * 40.0f + 4.0f) << "view " << c.view;
  }
  // The normal view moves the eye half and the target three tenths of the way from the camera's.
  const Vec4 eye = at(boat, -1000, 1500, -5000), target = at(boat, 0, 1000, 5000);
  g_SystemWork->camera.eye = at(eye, 0, 0, -2000);
  g_SystemWork->camera.target = at(target, 1000, 0, 0);
  BoatView(b, p, BOAT_VIEW_NORMAL, 0.0f);
  // Worked out: the view's own eye is at z = 2000 - 5000 = -3000 and the camera's at -5000, so
  // halfway is -4000.
  EXPECT_NEAR(b->camera.eye.z, eye.z - 1000.0f, 0.5f);
  // The target goes from x = 2000 toward 1000 by three tenths and stops at 1700.
  EXPECT_NEAR(b->camera.target.x, target.x + 700.0f, 0.5f);
}

TEST_F(LakeBoatTest, TheRidersTables) {
  // With the boat at 500 the rows fit a base that grows as the player's health falls: 15000 from
  // 800, 17000 from 400, 24000 below that and 26000 at 1. A bit of 1 adds 2000, so 400 with the
  // bit gives 19000. With the boat at 900 it is 15000 even at health 1 with the bit set.
  const struct {
    int boatHp, playerHp, bit;
    float distance;
  } swims[] = {{900, 1, 1, 15000}, {500, 800, 0, 15000}, {500, 799, 0, 17000}, {500, 400, 1, 19000},
               {500, 399, 0, 24000}, {500, 2, 1, 26000}, {500, 1, 0, 26000}, {500, 1, 1, 28000}};
  for (const auto& s : swims)
    EXPECT_FLOAT_EQ(BoatSwimDistance(s.boatHp, s.playerHp, s.bit), s.distance) << s.boatHp << " " << s.playerHp;
  // Indexed by rank: 12 for ranks 0 to 3, 8 for 4 to 6, and 4 for 7 to 10.
  const int caps[] = {12, 12, 12, 12, 8, 8, 8, 4, 4, 4, 4};
  for (uint8_t rank = 0; rank <= 10; ++rank) EXPECT_EQ(BoatMashCap(rank), caps[rank]) << int{rank};
  // A second argument of 0 or 1 gives half the first, rounded up, so 5 gives 3 and 12 gives 6.
  // With 2 the whole 5 is kept.
  EXPECT_EQ(BoatMashGain(5, 1), 3);
  EXPECT_EQ(BoatMashGain(5, 0), 3);
  EXPECT_EQ(BoatMashGain(5, 2), 5);
  EXPECT_EQ(BoatMashGain(12, 1), 6);
  const struct {
    float x, z;
    // A zone reaches 7000 from its centre along an axis: 6999 is inside and 7001 is not. The
    // diagonal offset of 4000 by 4000 is about 5657 away and inside. -1 means no zone.
    int zone;
  } zones[] = {{-48000, 22350, 0}, {-48000 + 6999, 22350, 0}, {-48000, 22350 + 7001, -1},
               {124900, 148110, 1}, {124900 - 4000, 148110 + 4000, 1}, {0, 0, -1}};
  for (const auto& z : zones) {
    const Vec4 at{z.x, 0, z.z, 1};
    EXPECT_EQ(BoatLandingZone(&at), z.zone) << z.x << " " << z.z;
  }
}

}  // namespace
}  // namespace player_ride_lake_boat_test
}  // namespace pltest
