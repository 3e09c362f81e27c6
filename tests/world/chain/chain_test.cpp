// Swinging chains: a strand hangs straight under gravity, tips are pushed out of collider spheres,
// pins hold, zero-length bones stay finite, and the wind follows its yaw.
#include "prog/world/chain/chain.h"

#include <gtest/gtest.h>

#include <cmath>

#include "prog/world/maths/game_math.h"
#include "world/model_pools.h"

namespace world_chain_chain_test {

namespace {

using ChainTest = worldtest::ModelPools;

// A root at (0, 200, 0) with a strand of three joints sticking out sideways, 20 apart.
std::vector<worldtest::Joint> Strand() { return {{255, 0, 200, 0}, {0, 20, 0, 0}, {1, 20, 0, 0}, {2, 20, 0, 0}}; }

const uint8_t kJoints[] = {1, 2, 3};
const uint8_t kParents[] = {CHAIN_NONE, 1, 2};
const uint8_t kTips[] = {2, 3, CHAIN_NONE};

ChainDesc StrandDesc() {
  ChainDesc d;
  d.count = 3;
  d.joints = kJoints;
  d.parent = kParents;
  d.tip = kTips;
  d.gravity = 15.0f;
  d.damping = 0.7f;
  d.iterations = 2;
  d.stiffness = 1.0f;
  d.inertia = 1.0f;
  d.flags = CHAIN_NO_FLOOR | CHAIN_NO_SWAY;
  return d;
}

float Dist(const Vec4& a, const Vec4& b) { return MathDistance(&a, &b); }

TEST_F(ChainTest, AStrandHangsStraightUnderGravity) {
  ModelObject m;
  ASSERT_NE(Bind(&m, Strand()), nullptr);
  m.MatrixUpdate();
  ChainDesc d = StrandDesc();
  ChainSetup(&m, &d, 100.0f);
  const ModelPart* first = ModelGetJoint(&m, 1);
  EXPECT_TRUE(first->partFlags & PART_NO_KEY_CACHE);
  EXPECT_FLOAT_EQ(first->chain.length, 20.0f);
  for (int frame = 0; frame < 200; ++frame) {
    m.MatrixUpdate();
    ChainUpdate(&m, &d, false);
  }
  const Vec4 anchor = ModelGetJoint(&m, 1)->jointWorld;
  for (int i = 0; i < 3; ++i) {
    const ModelPart* p = ModelGetJoint(&m, kJoints[i]);
    EXPECT_NEAR(p->chain.position.x, anchor.x, 0.5f) << i;
    EXPECT_NEAR(p->chain.position.z, anchor.z, 0.5f) << i;
    EXPECT_NEAR(p->chain.position.y, anchor.y - 20.0f * (i + 1), 0.5f) << i;
    for (float v : p->world.m) ASSERT_TRUE(std::isfinite(v));
  }
  // The joints are turned onto their bones: the first joint's x axis (its rest bone) points down.
  const ModelPart* p = ModelGetJoint(&m, 1);
  EXPECT_NEAR(p->world.at(0, 1), -1.0f, 1e-2f);
  EXPECT_NEAR(p->world.at(3, 1), anchor.y, 1e-3f);
}

// The final turn measures the bone against the rest direction turned by the joint's world matrix
// as it stands, scale included: at a world scale of 0.5 a bend of theta turns the joint by
// acos(0.5 cos theta).
TEST_F(ChainTest, TheJointTurnKeepsTheWorldScaleInItsAngle) {
  ModelObject m;
  ASSERT_NE(Bind(&m, Strand()), nullptr);
  m.scale = Vec4{0.5f, 0.5f, 0.5f, 1.0f};
  m.MatrixUpdate();
  ChainDesc d = StrandDesc();
  d.count = 1;  // the first element alone, bent a little by gravity
  d.gravity = 4.0f;
  d.iterations = 0;
  ChainSetup(&m, &d, 100.0f);
  m.MatrixUpdate();
  const ModelPart* p = ModelGetJoint(&m, 1);
  Vec4 before, after;
  MtxApplyVector(&p->world, &p->chain.restDirection, &before);
  ChainUpdate(&m, &d, false);
  MtxApplyVector(&p->world, &p->chain.restDirection, &after);
  const Vec4 bone{p->chain.position.x - p->jointWorld.x, p->chain.position.y - p->jointWorld.y,
                  p->chain.position.z - p->jointWorld.z, 0.0f};
  const float theta = VecAngleBetween(&before, &bone);
  ASSERT_GT(theta, 0.1f);
  EXPECT_NEAR(VecLength(&before), 0.5f, 1e-4f);
  EXPECT_NEAR(VecAngleBetween(&before, &after), std::acos(0.5f * std::cos(theta)), 1e-3f);
}

TEST(ChainCollide, PushesTheTipOntoTheSphereKeepingTheBone) {
  ChainColliderList list{};
  list.count = 1;
  list.entries[0] = ChainSphere{Vec4{0, -10, 1, 1}, 3.0f};
  const Vec4 anchor{0, 0, 0, 1};
  Vec4 tip{0, -10, 0, 1};
  ASSERT_TRUE(ChainCollide(&list, &tip, &anchor));
  EXPECT_NEAR(Dist(tip, anchor), 10.0f, 1e-3f);
  EXPECT_NEAR(Dist(tip, list.entries[0].centre), 3.0f, 1e-3f);
  EXPECT_LT(tip.z, 0.0f);  // on the old tip's side
  EXPECT_NEAR(tip.x, 0.0f, 1e-4f);
  Vec4 away{0, 10, 0, 1};
  EXPECT_FALSE(ChainCollide(&list, &away, &anchor));
  // A tip straight on the line to the centre, and a centre on the anchor: finite answers.
  list.entries[0].centre = Vec4{0, -12, 0, 1};
  tip = Vec4{0, -10, 0, 1};
  ASSERT_TRUE(ChainCollide(&list, &tip, &anchor));
  EXPECT_NEAR(Dist(tip, list.entries[0].centre), 3.0f, 1e-3f);
  list.entries[0].centre = anchor;
  tip = Vec4{0, -1, 0, 1};
  ASSERT_TRUE(ChainCollide(&list, &tip, &anchor));
  EXPECT_FLOAT_EQ(tip.y, 0.0f);
}

TEST_F(ChainTest, TheSolverPushesTheTipOutOfACollider) {
  ModelObject m;
  ASSERT_NE(Bind(&m, Strand()), nullptr);
  m.MatrixUpdate();
  ChainDesc d = StrandDesc();
  d.count = 1;  // the first element alone: its tip hangs 20 below (20, 200, 0)
  // A sphere on the root, 20 below and 6 to the side of the strand's anchor.
  const ChainCollider sphere{0, 0, 0, 1.0f, 10.0f, Vec4{20, -20, 6, 1}, Vec4{20, -20, 6, 1}};
  d.colliders = &sphere;
  d.colliderCount = 1;
  ChainSetup(&m, &d, 100.0f);
  for (int frame = 0; frame < 60; ++frame) {
    m.MatrixUpdate();
    ChainUpdate(&m, &d, true);
  }
  const ModelPart* p = ModelGetJoint(&m, 1);
  const Vec4 centre{20, 180, 6, 1};
  EXPECT_GE(Dist(p->chain.position, centre), 10.0f - 1e-2f);
  EXPECT_NEAR(Dist(p->chain.position, p->jointWorld), 20.0f, 1e-2f);
  EXPECT_TRUE(p->chain.hit & 1);
  EXPECT_LT(p->chain.position.z, 0.0f);

  // Without collide (or under the no-collision flag) the tip hangs into the sphere.
  ChainResetPose(&m, &d);
  for (int frame = 0; frame < 60; ++frame) {
    m.MatrixUpdate();
    ChainUpdate(&m, &d, false);
  }
  EXPECT_LT(Dist(p->chain.position, centre), 10.0f);
}

TEST_F(ChainTest, PinsHoldAndClearing) {
  ModelObject m;
  ASSERT_NE(Bind(&m, Strand()), nullptr);
  m.MatrixUpdate();
  ChainDesc d = StrandDesc();
  ChainSetup(&m, &d, 100.0f);
  const Vec4 hold{60, 200, 0, 1};
  ChainSetJointTarget(&m, &d, 2, &hold);
  ChainSetJointTarget(&m, &d, 7, &hold);  // past the count: ignored
  for (int frame = 0; frame < 50; ++frame) {
    m.MatrixUpdate();
    ChainUpdateC(&m, &d);
  }
  const ModelPart* last = ModelGetJoint(&m, 3);
  EXPECT_FLOAT_EQ(last->chain.position.x, 60.0f);
  EXPECT_FLOAT_EQ(last->chain.position.y, 200.0f);
  ChainClearJointTarget(&m, &d, 2);
  for (int frame = 0; frame < 50; ++frame) {
    m.MatrixUpdate();
    ChainUpdateB(&m, &d);
  }
  EXPECT_LT(last->chain.position.y, 190.0f);
}

TEST_F(ChainTest, ZeroLengthBonesAndBadJointsStayFinite) {
  ModelObject m;
  ASSERT_NE(Bind(&m, {{255, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}}), nullptr);
  m.MatrixUpdate();
  const uint8_t joints[] = {1, 2, 40, CHAIN_NONE};
  const uint8_t parents[] = {CHAIN_NONE, 1, 1, 1};
  const uint8_t tips[] = {2, CHAIN_NONE, 9, 2};
  const uint8_t links[] = {2, 1, 77, 1};
  const float limits[] = {0.3f, 0.3f, 0.3f, 0.3f};
  ChainDesc d;
  d.count = 4;
  d.joints = joints;
  d.parent = parents;
  d.tip = tips;
  d.links[0] = links;
  d.bendLimitTable = limits;
  d.iterations = 3;
  ChainSetup(&m, &d, 100.0f);
  for (int frame = 0; frame < 20; ++frame) {
    m.MatrixUpdate();
    ChainUpdate(&m, &d, true);
    ChainUpdateB(&m, &d);
  }
  for (int j = 1; j < 3; ++j) {
    const ModelPart* p = ModelGetJoint(&m, j);
    for (float v : p->world.m) ASSERT_TRUE(std::isfinite(v)) << j;
    ASSERT_TRUE(std::isfinite(p->chain.position.x) && std::isfinite(p->chain.position.y)) << j;
  }
}

TEST(ChainWind, FollowsTheYawAndStrength) {
  const ChainWindState saved = ChainWind;
  ChainSetWind(kMathHalfPi, 0.5f, 2.0f);
  EXPECT_NEAR(ChainWind.wind.x, 10.0f, 1e-4f);
  EXPECT_NEAR(ChainWind.wind.z, 0.0f, 1e-4f);
  EXPECT_NEAR(ChainWind.swayStep, kMathPi / 3.0f * 2.0f, 1e-5f);
  ChainWind = saved;
}

TEST_F(ChainTest, ColliderListNeedsItsInputsAndSkipsMissingJoints) {
  ModelObject m;
  ASSERT_NE(Bind(&m, Strand()), nullptr);
  m.MatrixUpdate();
  const ChainCollider shapes[] = {{CHAIN_COLLIDER_CAPSULE, 1, 2, 0.0f, 5.0f, Vec4{0, 0, 0, 1}, Vec4{0, 0, 0, 1}},
                                  {0, 1, 3, 0.5f, 4.0f, Vec4{0, 0, 0, 1}, Vec4{0, 0, 0, 1}},
                                  {0, 99, 1, 0.5f, 4.0f, Vec4{0, 0, 0, 1}, Vec4{0, 0, 0, 1}}};
  EXPECT_EQ(ChainColliderBuild(nullptr, 3, &m), nullptr);
  EXPECT_EQ(ChainColliderBuild(shapes, 0, &m), nullptr);
  EXPECT_EQ(ChainColliderBuild(shapes, 3, nullptr), nullptr);
  const ChainColliderList* list = ChainColliderBuild(shapes, 3, &m);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 2u);
  EXPECT_NEAR(list->entries[0].centre.x, 20.0f, 1e-4f);  // joint 1
  EXPECT_NEAR(list->entries[1].centre.x, 40.0f, 1e-4f);  // halfway between joints 1 and 3
}

}  // namespace

}  // namespace world_chain_chain_test
