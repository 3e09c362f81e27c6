// The chase vehicle on a straight path of the test room: boarding needs a path, speed and the pursuit
// counter under the pads, the unequal sideways steps, the trail closing in and the caught end.
#include "prog/player/ride/chase_vehicle.h"

#include <gtest/gtest.h>

#include <cmath>

#include "player/companion_fixture.h"
#include "prog/runtime/input/pad.h"
#include "prog/game/states/gameover.h"
#include "prog/world/curve/curve_path.h"
#include "prog/world/maths/game_math.h"
#include "world/world_fixtures.h"

namespace pltest {
namespace player_ride_chase_vehicle_test {
namespace {

class ChaseVehicleTest : public CompanionTest {
 protected:
  void SetUp() override {
    CompanionTest::SetUp();
    // Two keys along +z, the time equal to the distance: 2,000,000 long, from z = -50000 (a run starts
    // 50000 along it: at the room's origin).
    worldtest::Bytes b;
    b.U16(0, 2);
    for (uint32_t k = 0; k < 2; ++k) {
      const uint32_t at = CURVE_PATH_HEADER + k * CURVE_KEY_SIZE;
      b.F32(at, 0.0f), b.F32(at + 4, 0.0f), b.F32(at + 8, k * 2.0e6f - 50000.0f);
      b.F32(at + 16, 1.0f);
      b.F32(at + 24, k * 2.0e6f);
      b.U8(at + 31, 1), b.U8(at + 32, 100);  // bound to the path frame's root
    }
    b.Fit(CURVE_PATH_HEADER + 2 * CURVE_KEY_SIZE);
    block_ = b.b;
    ASSERT_TRUE(CurvePathBind(block_.data(), static_cast<uint32_t>(block_.size()), &path_));
  }
  ChaseVehicle* MakeVehicle() {
    MakePlayer();
    auto* v = dynamic_cast<ChaseVehicle*>(Create(0x0E));
    EXPECT_NE(v, nullptr);
    if (v) v->Move();  // its set-up frame
    return v;
  }
  ChaseVehicle* Running() {
    ChaseVehicle* v = MakeVehicle();
    if (!v) return nullptr;
    v->SetPath(&path_);
    v->StartRun();
    return v;
  }
  static void Frames(ChaseVehicle* v, int n, uint64_t on) {
    for (int i = 0; i < n; ++i) {
      g_PadWork.TRG = on & ~g_PadWork.previousON;
      g_PadWork.ON = on;
      g_PadWork.previousON = on;
      v->Move();
    }
  }
  std::vector<uint8_t> block_;
  CurvePath path_{};
};

TEST_F(ChaseVehicleTest, WithoutAPathThereIsNoBoarding) {
  ChaseVehicle* v = MakeVehicle();
  ASSERT_NE(v, nullptr);
  v->Board();
  EXPECT_EQ(v->routine[1], CHASE_PARKED);
  EXPECT_EQ(PlPlayer()->rideUnit.Get(), nullptr);
  v->SetPath(&path_);
  v->Board();
  EXPECT_EQ(v->routine[1], CHASE_BOARDING);
  EXPECT_EQ(PlPlayer()->rideUnit.Get(), v);
}

TEST_F(ChaseVehicleTest, ForwardHeldKeepsTopSpeedAndAFullPursuitCounterAndAtCruiseItLasts150Frames) {
  ChaseVehicle* v = Running();
  ASSERT_NE(v, nullptr);
  Frames(v, 60, PL_PAD_FORWARD);
  EXPECT_FLOAT_EQ(v->speed, kChaseTop);
  EXPECT_EQ(v->gauge, 240);
  const float full = v->pursuit;
  Frames(v, 30, PL_PAD_FORWARD);
  EXPECT_FLOAT_EQ(v->pursuit, full) << "at top speed the pursuit counter does not drain";
  Frames(v, 40, PL_PAD_BACK);
  EXPECT_FLOAT_EQ(v->speed, kChaseSlow);
  // At cruise the full counter drains by 640 a frame: caught in the 150th frame.
  ChaseVehicle* w = Running();
  ASSERT_NE(w, nullptr);
  int frames = 0;
  while (w->routine[1] == CHASE_RUN && frames < 400) Frames(w, 1, 0), ++frames;
  EXPECT_EQ(frames, 150);
  EXPECT_EQ(w->routine[1], CHASE_CAUGHT_STATE);
  EXPECT_EQ(g_SystemWork->game.playerHp, 0);
  // Caught: the game over starts 30 frames on, the player in his caught step.
  w->Move();
  EXPECT_NE(g_SystemWork->game.status1 & STATUS1_GAME_OVER, 0u);
  EXPECT_EQ(g_GameOverArgs.delay, 30u);
  EXPECT_EQ(PlPlayer()->routine[2], CHASE_STEP_CAUGHT);
  EXPECT_TRUE(w->targetFlags & CHASE_CAUGHT);
}

TEST_F(ChaseVehicleTest, TheFirstTrickJumpAndTheLaterOnesPlayTheirOwnMotions) {
  const struct {
    uint32_t buttons;
    int slot;
    int32_t word;  // the player's jump kind
  } jumps[] = {{0, 10, 0}, {PAD_R1 | PAD_L1, 19, 2}, {PAD_R1, 10, 0}};
  // The first jump with the trick press plays slot 13 (kind 1); every jump after the first is a later
  // one.
  ChaseVehicle* first = Running();
  ASSERT_NE(first, nullptr);
  g_PadChannels[0].button = PAD_R1 | PAD_L1;
  first->routine[1] = CHASE_JUMP, first->routine[2] = 0;
  first->Move();
  EXPECT_EQ(PlayingOf(first), 13);
  EXPECT_EQ(PlPlayer()->stateWork[0], 1);
  EXPECT_EQ(PlPlayer()->routine[2], CHASE_STEP_JUMP);
  for (const auto& j : jumps) {
    g_PadChannels[0].button = j.buttons;
    first->routine[1] = CHASE_JUMP, first->routine[2] = 0;
    first->Move();
    EXPECT_EQ(PlayingOf(first), j.slot) << j.buttons;
    EXPECT_EQ(PlPlayer()->stateWork[0], j.word) << j.buttons;
  }
  g_PadChannels[0].button = 0;
}

TEST_F(ChaseVehicleTest, AWallAheadCrashesTheRide) {
  SetRoom({{-2000, 2000, 6000, 0, 2000, 0x800}});
  ChaseVehicle* v = Running();
  ASSERT_NE(v, nullptr);
  int frames = 0;
  while (v->routine[1] == CHASE_RUN && frames < 60) {
    Frames(v, 1, PL_PAD_FORWARD), ++frames;
  }
  EXPECT_EQ(v->routine[1], CHASE_CRASH);
  EXPECT_LT(v->position.z, 6000.0f - 2500.0f + 1440.0f) << "within 3500 of the wall";
  EXPECT_EQ(g_SystemWork->game.playerHp, 0);
  v->Move();
  EXPECT_EQ(PlPlayer()->routine[2], CHASE_STEP_CRASH);
  // A wall without the attribute is no crash.
  SetRoom({{-2000, 2000, 6000, 0, 2000, 0x10}});
  g_SystemWork->game.playerHp = 1200;
  ChaseVehicle* w = Running();
  ASSERT_NE(w, nullptr);
  Frames(w, 20, PL_PAD_FORWARD);
  EXPECT_EQ(w->routine[1], CHASE_RUN);
}

TEST_F(ChaseVehicleTest, APitEndsTheRideAndARampThrowsItIntoAJump) {
  // A pit at 3000 to 4000: the fall, the player down and the game over 30 frames on.
  SetRoom({}, {{-8000, 3000, 0.0f}, {3000, 4000, 0.0f, 0x2000}, {4000, 8000, 0.0f}});
  ChaseVehicle* v = Running();
  ASSERT_NE(v, nullptr);
  for (int i = 0; i < 30 && v->routine[1] == CHASE_RUN; ++i) Frames(v, 1, PL_PAD_FORWARD);
  EXPECT_EQ(v->routine[1], CHASE_FALL);
  EXPECT_GE(v->position.z, 3000.0f - 1440.0f);
  v->Move();
  EXPECT_EQ(g_SystemWork->game.playerHp, 0);
  EXPECT_EQ(PlPlayer()->routine[2], CHASE_STEP_FALL);
  EXPECT_EQ(g_GameOverArgs.delay, 30u);
  // A ramp there: a jump.
  g_SystemWork->game.status1 &= ~STATUS1_GAME_OVER;
  g_SystemWork->game.playerHp = 1200;
  SetRoom({}, {{-8000, 3000, 0.0f}, {3000, 4000, 0.0f, 0x80000}, {4000, 8000, 0.0f}});
  ChaseVehicle* w = Running();
  ASSERT_NE(w, nullptr);
  for (int i = 0; i < 30 && w->routine[1] == CHASE_RUN; ++i) Frames(w, 1, PL_PAD_FORWARD);
  EXPECT_EQ(w->routine[1], CHASE_JUMP);
  EXPECT_FLOAT_EQ(w->vertSpeed, 200.0f);
}

TEST_F(ChaseVehicleTest, SidewaysSteps80OneWayAnd50TheOtherUpTo400) {
  ChaseVehicle* v = Running();
  ASSERT_NE(v, nullptr);
  const struct {
    uint64_t on;
    int frames;
    float speed;
  } cases[] = {{PL_PAD_TURN_UP, 1, 80}, {PL_PAD_TURN_UP, 4, 400}, {PL_PAD_TURN_UP, 3, 400},
               {PL_PAD_TURN_DOWN, 1, 350}, {PL_PAD_TURN_DOWN, 20, -400},
               {PL_PAD_TURN_UP | PL_PAD_TURN_DOWN, 1, -320}};
  for (const auto& c : cases) {
    Frames(v, c.frames, c.on | PL_PAD_FORWARD);
    EXPECT_NEAR(v->lateralSpeed, c.speed, 1e-3f) << c.on << " x" << c.frames;
  }
  Frames(v, 1, PL_PAD_FORWARD);
  EXPECT_NEAR(v->lateralSpeed, -320.0f * 0.87f, 1e-2f) << "released, it eases off";
}

TEST_F(ChaseVehicleTest, TheTrailClosesFrom8000To4000AsThePursuitDrains) {
  ChaseVehicle* v = Running();
  ASSERT_NE(v, nullptr);
  ModelObject* trail = v->trailObject.Get();
  ASSERT_NE(trail, nullptr);
  Frames(v, 60, PL_PAD_FORWARD);  // at top speed the counter holds still
  const auto behind = [&] { return MathDistance(&v->position, &trail->position); };
  const struct {
    float pursuit, distance;
  } cases[] = {{kChasePursuit, 8000},
               {kChasePursuit / 2, 6000},
               {kChasePursuit / 4, 5000},
               {kChasePursuit / 96, 4041.67f}};  // at 0 it is caught
  for (const auto& c : cases) {
    v->pursuit = c.pursuit;
    Frames(v, 1, PL_PAD_FORWARD);
    EXPECT_NEAR(behind(), c.distance, 2.0f) << c.pursuit;
  }
}

TEST_F(ChaseVehicleTest, TheLeanBlendOfAMotionOfNoFramesStaysAtFrame0) {
  MakePlayer();
  std::vector<Bytes> slots(12);
  slots[4] = BodyModel();
  slots[5] = worldtest::TexturePack();
  slots[7] = MotionBlock(0);
  slots[8] = MotionBlock(8);
  std::vector<uint8_t> pack = Package(slots);
  auto* v = dynamic_cast<ChaseVehicle*>(BuildOnPackage(ChaseVehicleCreate, 0x0E, pack));
  ASSERT_NE(v, nullptr);
  v->Move();
  ASSERT_NE(UnitPackMotion(&v->pack, 7), nullptr);
  int32_t blend = 3, frame = 5;
  RideLeanBlend(&v->pack, v, &v->leanLayer, 7, 8, 8, 40.0f, &blend, &frame);
  EXPECT_EQ(frame, 0);
  EXPECT_EQ(blend, 2);
}

}  // namespace
}  // namespace player_ride_chase_vehicle_test
}  // namespace pltest
