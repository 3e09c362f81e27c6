// The set carrier: its moves keep A within the variant's x range, B within pi/4 of A, lifts stop at
// the ceiling, and the start, run and stop phases with the zone test.
#include "prog/world/helper/set_carrier.h"

#include <gtest/gtest.h>

#include <cmath>

#include "prog/world/objects/model_object.h"

namespace world_helper_set_carrier_test {

namespace {

constexpr float kPi = 3.14159265358979f;

class SetCarrierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_HelperPool.Init(HELPER_POOL_DEFAULT);
    carrier = static_cast<SetCarrierHelper*>(g_HelperPool.CreateFromEnd(HELPER_TYPE_SET_CARRIER));
    ASSERT_NE(carrier, nullptr);
    ModelObject* row[4] = {&a, &b, &c, &d};
    const int at[4] = {SET_CARRIER_A, SET_CARRIER_B, SET_CARRIER_C, SET_CARRIER_D};
    for (int i = 0; i < 4; ++i) {
      const Vec4 p{-10000.0f + 100.0f * i, 0.0f, 0.0f, 1.0f};
      ModelSetPos(row[i], &p);
      row[i]->CalcMatrix();
      carrier->objects[at[i]] = row[i];
    }
  }
  void TearDown() override { g_HelperPool.Init(0); }
  ModelObject a, b, c, d;
  SetCarrierHelper* carrier = nullptr;
};

TEST_F(SetCarrierTest, TheSetObjectsAreRequiredAndTheCarrierComesFromTheEndOfThePool) {
  EXPECT_EQ(carrier, g_HelperPool.UnitAt(HELPER_POOL_DEFAULT - 1));
  EXPECT_EQ(SetCarrierCreate(0), nullptr);  // the room has none of its set objects
  EXPECT_EQ(SetCarrierCreate(3), nullptr);
}

TEST_F(SetCarrierTest, AdvanceMovesAllFourAndCutsAsXAtTheVariantsRange) {
  carrier->Advance(1000.0f);
  EXPECT_FLOAT_EQ(a.position.x, -9000.0f);
  EXPECT_FLOAT_EQ(d.position.x, -8700.0f);
  carrier->Advance(10000.0f);  // variant 0 stops A at -6300
  EXPECT_FLOAT_EQ(a.position.x, -6300.0f);
  EXPECT_FLOAT_EQ(b.position.x, -6200.0f);
  carrier->variant = 2;  // does not move
  carrier->Advance(-1000.0f);
  EXPECT_FLOAT_EQ(a.position.x, -6300.0f);
}

TEST_F(SetCarrierTest, TurnsStayWithinAQuarterPiOfA) {
  carrier->Turn(1.0f);
  EXPECT_NEAR(b.rotation.y, kPi / 4.0f, 1e-5f);
  EXPECT_NEAR(carrier->GetRelativeYaw(), kPi / 4.0f, 1e-5f);
  carrier->Realign();
  EXPECT_NEAR(b.rotation.y, kPi / 4.0f - kPi / 512.0f, 1e-5f);
  carrier->SetRelativeYaw(-0.5f);
  EXPECT_NEAR(carrier->GetYaw(), -0.5f, 1e-5f);
  Mtx44 out;
  out.m[0] = 42.0f;
  carrier->GetObjectMatrix(&out, SET_CARRIER_UNUSED);  // the null entry copies nothing
  EXPECT_EQ(out.m[0], 42.0f);
  carrier->GetObjectMatrix(&out, SET_CARRIER_A);
  EXPECT_EQ(out.m[12], a.world.m[12]);
}

TEST_F(SetCarrierTest, LiftsStopAtTheCeilingAndAMoveStartsAndEndsTheMovingState) {
  carrier->Lift(0.5f);  // moves, but too little to count as a move
  EXPECT_EQ(carrier->stateBits, 0);
  carrier->Lift(5999.5f);
  EXPECT_FLOAT_EQ(a.position.y, 6000.0f);
  EXPECT_EQ(carrier->stateBits, SET_CARRIER_MOVED);
  carrier->Lift(100.0f);  // A is above 5000: refused
  EXPECT_FLOAT_EQ(a.position.y, 6000.0f);
  carrier->Lift(-100.0f);  // down is allowed
  EXPECT_FLOAT_EQ(c.position.y, 5900.0f);
  carrier->Update();  // moved while not moving: moving
  EXPECT_EQ(carrier->stateBits, SET_CARRIER_MOVING);
  carrier->Update();  // moving without a move: stopped
  EXPECT_EQ(carrier->stateBits, 0);
}

TEST_F(SetCarrierTest, StartRunsThirtyFramesThenTheZoneHoldsUntilTheStop) {
  const Vec4 inZone{b.position.x, 0.0f, 10000.0f, 1.0f};
  const Vec4 outside{b.position.x + 1600.0f, 0.0f, 10000.0f, 1.0f};
  EXPECT_FALSE(carrier->InZone(&inZone));
  carrier->Start();
  for (int frame = 0; frame < 30; ++frame) carrier->Update();
  EXPECT_EQ(carrier->stopCountdown, 59);  // set to 60 and counted in the same frame
  EXPECT_TRUE(carrier->InZone(&inZone));
  EXPECT_FALSE(carrier->InZone(&outside));
  for (int frame = 0; frame < 60; ++frame) carrier->Update();
  EXPECT_FALSE(carrier->InZone(&inZone));
}

}  // namespace

}  // namespace world_helper_set_carrier_test
