// Two-bone limb chains on a leg of three joints (hip 100 up, knee and foot 50 below each): the chain
// table of the motion's tracks, a target out of reach, no floor, a step under the foot, the twist's
// continuity and spread, a target on the root, and the parts below the foot carried along.
#include "prog/effect/limb/limb_chain.h"

#include <gtest/gtest.h>

#include <cmath>

#include "prog/effect/particle/eff_math.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "world/model_pools.h"
#include "world/work_heap.h"

namespace effect_limb_limb_chain_test {

namespace {

constexpr float kTol = 1e-3f;

class LimbChains : public worldtest::ModelPools {
 protected:
  void SetUp() override {
    worldtest::WorkHeapOnce(32u << 20);
    ModelPools::SetUp();
    HitSystemInit(0, 8, nullptr, 0);
  }
  // The leg (and a toe 10 in front of the foot), posed as bound, with a chain track on the foot.
  void Leg(uint8_t target = LIMB_TRACK_TWIST, uint8_t code = 2, float kneeZ = 0.0f) {
    ASSERT_NE(Bind(&model_, {{255, 0, 100, 0}, {0, 0, -50, kneeZ}, {1, 0, -50, -kneeZ}, {2, 0, 0, 10}}), nullptr);
    model_.MatrixUpdate();
    worldtest::Track t{target, 2, {}, 0, code};
    motion_ = worldtest::Motion(10, {t});
    ASSERT_EQ(MotionDataBind(&data_, motion_.data(), static_cast<uint32_t>(motion_.size()), "leg"), 1);
    model_.motion.data = &data_;
    LimbChainSetup(&model_, &model_.motion);
  }
  // A box 20 high under the foot.
  static void Step() {
    const Vec4 corners[4] = {{-30, 0, -30, 1}, {30, 0, -30, 1}, {30, 0, 30, 1}, {-30, 0, 30, 1}};
    ASSERT_NE(HitObjCreateProc(&HitSysSat, nullptr, nullptr, corners, 20, 0, HIT_PROC_BOX), nullptr);
  }
  ModelPart* Part(int n) { return ModelGetJoint(&model_, n); }
  Vec4 At(int n) { return Part(n)->jointWorld; }
  // The pass and, when it asks for it, the second link, as the motion update runs them.
  void Pass() {
    LimbChainPass(&model_);
    if (model_.motion.stateFlags & MOT_STATE_RELINK) ModelLinkPartMatrices(&model_);
  }
  static float Angle(const Vec4& a, const Vec4& b) {
    return std::acos(std::clamp(eff::Dot(eff::Unit(a), eff::Unit(b)), -1.0f, 1.0f));
  }

  ModelObject model_;
  std::vector<uint8_t> motion_;
  MotionData data_{};
};

TEST_F(LimbChains, TheMotionsChainTracksMarkTheEnds) {
  Leg();
  EXPECT_FALSE(model_.motion.stateFlags & MOT_STATE_NO_SOLVER);
  EXPECT_TRUE(Part(2)->partFlags & PART_LIMB_END);
  EXPECT_TRUE(Part(2)->partFlags & PART_LIMB_TWIST);
  EXPECT_TRUE(Part(2)->partFlags & PART_LIMB_BONE_FULL);  // the lower bone (0, -50, 0) has a y
  EXPECT_FLOAT_EQ(Part(2)->limb.length, 50.0f);
  EXPECT_FLOAT_EQ(Part(1)->limb.length, 50.0f);
  EXPECT_FLOAT_EQ(Part(2)->limb.bendAxis.x, 1.0f);
  EXPECT_FLOAT_EQ(Part(2)->limb.rest.y, -100.0f);
  // A motion without chain tracks leaves none, and a placed end is one.
  worldtest::Track plain{MOT_TARGET_ROTATION, 2, {}, 0, 0};
  std::vector<uint8_t> block = worldtest::Motion(10, {plain});
  MotionData other{};
  ASSERT_EQ(MotionDataBind(&other, block.data(), static_cast<uint32_t>(block.size()), "plain"), 1);
  model_.motion.data = &other;
  LimbChainSetup(&model_, &model_.motion);
  EXPECT_TRUE(model_.motion.stateFlags & MOT_STATE_NO_SOLVER);
  EXPECT_FALSE(Part(2)->partFlags & PART_SOLVER_CHAIN_MASK);
  model_.motion.data = &data_;
  LimbChainSetup(&model_, &model_.motion);
  EXPECT_TRUE(Part(2)->partFlags & PART_LIMB_END);
}

TEST_F(LimbChains, ABoneWithoutLengthMakesNoChain) {
  ASSERT_NE(Bind(&model_, {{255, 0, 100, 0}, {0, 0, -50, 0}, {1, 0, 0, 0}}), nullptr);
  worldtest::Track t{LIMB_TRACK_LONG, 2, {}, 0, 2};
  motion_ = worldtest::Motion(10, {t});
  ASSERT_EQ(MotionDataBind(&data_, motion_.data(), static_cast<uint32_t>(motion_.size()), "leg"), 1);
  model_.motion.data = &data_;
  LimbChainSetup(&model_, &model_.motion);
  EXPECT_TRUE(model_.motion.stateFlags & MOT_STATE_NO_SOLVER);
  EXPECT_FALSE(Part(2)->partFlags & PART_LIMB_END);
}

TEST_F(LimbChains, ATargetOutOfReachLeavesBothBonesStraightTowardIt) {
  Leg(LIMB_TRACK_LONG);
  Part(2)->position = Vec4{0, -200, 80, 1};  // the motion pulls the foot away
  model_.MatrixUpdate();
  const Vec4 target = At(2), hip = At(0);
  Pass();
  const Vec4 knee = At(1);
  EXPECT_NEAR(Angle(eff::Sub(knee, hip), eff::Sub(target, hip)), 0.0f, kTol);
  EXPECT_NEAR(eff::Length(eff::Sub(knee, hip)), 50.0f, kTol);
  EXPECT_NEAR(At(2).y, target.y, kTol);
  EXPECT_NEAR(At(2).z, target.z, kTol);
}

TEST_F(LimbChains, WithoutAFloorUnderItTheFootKeepsItsAnimatedHeight) {
  Leg(LIMB_TRACK_LONG, 2, 20.0f);  // a bent knee
  model_.motion.stateFlags |= MOT_STATE_FLOOR_FOLLOW;
  const Vec4 foot = At(2);
  Pass();
  EXPECT_NEAR(At(2).y, foot.y, kTol);
  EXPECT_NEAR(At(2).z, foot.z, kTol);
  EXPECT_TRUE(std::isfinite(At(1).z));
}

TEST_F(LimbChains, AFootRaisedOntoAStepReachesItWithBothBonesAtTheirAngles) {
  Step();
  Leg(LIMB_TRACK_LONG);
  model_.motion.stateFlags |= MOT_STATE_FLOOR_FOLLOW;
  Pass();
  ASSERT_TRUE(model_.motion.stateFlags & MOT_STATE_RELINK);
  const Vec4 hip = At(0), knee = At(1), foot = At(2);
  EXPECT_NEAR(foot.y, 20.0f, kTol);
  // d = 80 with bones of 50: both angles acos(0.8).
  const float want = std::acos(0.8f);
  EXPECT_NEAR(Angle(eff::Sub(knee, hip), eff::Sub(foot, hip)), want, kTol);
  EXPECT_NEAR(Angle(eff::Sub(knee, foot), eff::Sub(hip, foot)), want, kTol);
  EXPECT_NEAR(eff::Length(eff::Sub(knee, hip)), 50.0f, kTol);
  EXPECT_NEAR(eff::Length(eff::Sub(foot, knee)), 50.0f, kTol);
  EXPECT_NEAR(knee.x, 0.0f, kTol);  // bent about the x axis
  // The toe below the foot follows it through the second link.
  EXPECT_NEAR(At(3).y, 20.0f, kTol);
}

TEST_F(LimbChains, APlacedEndIsNotRaisedAndATargetOnTheRootIsLeftAlone) {
  Step();
  Leg(LIMB_TRACK_PLACED);
  model_.motion.stateFlags |= MOT_STATE_FLOOR_FOLLOW;
  Pass();
  EXPECT_NEAR(At(2).y, 0.0f, kTol);
  Part(2)->position = Vec4{0, 50, 0, 1};  // the foot posed on the hip
  model_.MatrixUpdate();
  const Vec4 knee = At(1);
  float a = 1.0f, b = 1.0f;
  EXPECT_FALSE(LimbChainAngles(0.0f, 50.0f, 50.0f, &a, &b));
  Pass();
  EXPECT_EQ(At(1).x, knee.x);
  EXPECT_EQ(At(1).y, knee.y);
  EXPECT_FALSE(model_.motion.stateFlags & MOT_STATE_RELINK);
}

TEST_F(LimbChains, TheTwistStaysContinuousPastAQuarterTurnAndSpreadsByHalves) {
  const float kPi = 3.14159265f;
  const struct {
    float stored, angle, want;
  } rows[] = {{3.0f, -3.0f, -3.0f + 2 * kPi}, {-3.0f, 3.0f, 3.0f - 2 * kPi}, {1.0f, -1.0f, -1.0f}, {2.0f, 1.0f, 1.0f}};
  for (const auto& r : rows) EXPECT_NEAR(LimbTwistContinue(r.stored, r.angle), r.want, 1e-5f) << r.stored << " " << r.angle;
  Leg();
  const float turn = 0.8f;
  LimbTwistSpread(Part(2), Part(1), Part(0), Vec4{0, 1, 0, 0}, turn);
  const float shares[3] = {0.125f, 0.25f, 0.5f};  // root, middle, end
  for (int n = 0; n < 3; ++n) {
    const Mtx44& w = Part(n)->world;
    EXPECT_NEAR(std::atan2(w.m[8], w.m[10]), turn * shares[n], 1e-4f) << n;  // the z axis turned about y
  }
}

}  // namespace

}  // namespace effect_limb_limb_chain_test
