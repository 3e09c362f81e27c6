#include "dwr/files/dwr_stream.h"
#include "prog/world/motion/motion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "prog/runtime/memory/work.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/camera_view.h"
#include "world/model_pools.h"

namespace world_motion_motion_test {

namespace {

using worldtest::Key;
using worldtest::Track;

constexpr float kTol = 1e-3f;

class MotionTest : public worldtest::ModelPools {
 protected:
  void SetUp() override {
    ModelPools::SetUp();
    g_SystemWork->motionScale = 1.0f;
    g_SystemWork->sysFlags = 0;
    g_SystemWork->game.currentRoom = 0x100;
    CamResetBlock();
    FrustumInit();
    CamUpdate();
  }
  const MotionData* Motion(uint16_t frames, const std::vector<Track>& tracks) {
    bytes_.push_back(worldtest::Motion(frames, tracks));
    data_.push_back(std::make_unique<MotionData>());
    EXPECT_EQ(MotionDataBind(data_.back().get(), bytes_.back().data(), bytes_.back().size(), "motion"), 1);
    return data_.back().get();
  }
  // A track whose three channels hold the same keys.
  static Track Joint(uint8_t target, uint8_t joint, const std::vector<Key>& keys) { return {target, joint, {keys, keys, keys}}; }
  // A track with keys on y only (x and z stay 0).
  static Track JointY(uint8_t target, uint8_t joint, const std::vector<Key>& keys) {
    return {target, joint, {{{0, 0}}, keys, {{0, 0}}}};
  }
  // The motion evaluator's cubic with zero tangents, from a to b at u.
  static float Ease(float a, float b, float u) {
    const float values[2] = {a, b}, tangents[2] = {0, 0};
    return MathHermite(values, tangents, u);
  }
  // Root translation: z from 0 to distance over the motion.
  static Track RootZ(uint16_t frames, float distance) {
    return {MOT_TARGET_ROOT_TRANSLATION, 0, {{{0, 0}}, {{0, 0}}, {{0, 0}, {frames, distance}}}};
  }
  std::vector<std::vector<uint8_t>> bytes_;
  std::vector<std::unique_ptr<MotionData>> data_;
};

TEST_F(MotionTest, PlayRangesOfLoopingAndHeldMotions) {
  ModelObject m;
  ASSERT_NE(Bind(&m, worldtest::ThreeJoints()), nullptr);
  const MotionData* d = Motion(30, {Joint(MOT_TARGET_ROTATION, 0, {{0, 0}, {30, 1}})});
  MotSet(&m, &m.motion, d, nullptr, 0, 0, 0);
  EXPECT_EQ(m.motion.playLength, 31);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(MotAdvanceFrame(&m.motion), MOT_STATUS_RUNNING);
  EXPECT_EQ(m.motion.position, 30.0f);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(MotAdvanceFrame(&m.motion), MOT_STATUS_AT_END);  // and holds
    EXPECT_EQ(m.motion.position, 30.0f);
  }

  MotSet(&m, &m.motion, d, nullptr, 0, MOT_PLAY_LOOP, 0);
  EXPECT_EQ(m.motion.playLength, 30);
  for (int i = 0; i < 29; ++i) EXPECT_EQ(MotAdvanceFrame(&m.motion), MOT_STATUS_RUNNING);
  EXPECT_EQ(MotAdvanceFrame(&m.motion), MOT_STATUS_WRAPPED);
  EXPECT_EQ(m.motion.position, 0.0f);

  MotSet(&m, &m.motion, d, nullptr, 0, 0, 500);  // clamped to the last frame
  EXPECT_EQ(m.motion.position, 30.0f);
  MotSet(&m, &m.motion, d, nullptr, 0, MOT_PLAY_BACKWARDS, 2);
  MotAdvanceFrame(&m.motion);
  MotAdvanceFrame(&m.motion);
  EXPECT_EQ(MotAdvanceFrame(&m.motion), MOT_STATUS_AT_START);  // the end costs a tick
  MotSet(&m, &m.motion, nullptr, nullptr, 0, 0, 0);
  EXPECT_EQ(ModelGetMotFrame(&m), -1);
  EXPECT_EQ(MotGetTime(&m.motion), -1.0f);
}

TEST_F(MotionTest, CheckFrameCatchesEachFrameOncePerPass) {
  ModelObject m;
  ASSERT_NE(Bind(&m, worldtest::ThreeJoints()), nullptr);
  const MotionData* d = Motion(30, {Joint(MOT_TARGET_ROTATION, 0, {{0, 0}, {30, 1}})});
  MotSet(&m, &m.motion, d, nullptr, 0, 0, 0);
  EXPECT_FALSE(MotCheckFrame(&m.motion, 0.0f));  // not before the first pose
  int tens = 0;
  for (int i = 0; i < 40; ++i) {
    MotUpdate(&m);
    tens += MotCheckFrame(&m.motion, 10.0f);
  }
  EXPECT_EQ(tens, 1);

  m.motion.speed = 1.5f;
  MotSet(&m, &m.motion, d, nullptr, 0, MOT_PLAY_LOOP, 0);
  m.motion.speed = 1.5f;
  int nearStart = 0, nearEnd = 0;
  for (int i = 0; i < 81; ++i) {  // four loops of 20 steps after the first
    MotUpdate(&m);
    nearStart += MotCheckFrame(&m.motion, 0.2f);
    nearEnd += MotCheckFrame(&m.motion, 29.8f);
  }
  EXPECT_EQ(nearStart, 4);
  EXPECT_EQ(nearEnd, 4);
}

TEST_F(MotionTest, LoopingRootMotionMovesByItsLoopDistanceAndRaisesEachEventOnce) {
  ModelObject m;
  ASSERT_NE(Bind(&m, worldtest::ThreeJoints()), nullptr);
  const MotionData* d = Motion(30, {RootZ(30, 100.0f), Joint(MOT_TARGET_ROTATION, 1, {{0, 0}, {15, 0.5f}, {30, 0}})});
  // A frame table with frame i at motion time i and events on frames 5 and 20.
  std::vector<std::pair<uint8_t, uint16_t>> entries;
  for (uint16_t i = 0; i < 30; ++i) entries.push_back({static_cast<uint8_t>(i == 5 ? 1 : i == 20 ? 2 : 0), uint16_t(i * 64)});
  bytes_.push_back(worldtest::FrameTable(entries));
  MotFrameTable table;
  ASSERT_EQ(MotFrameTableBind(&table, bytes_.back().data(), bytes_.back().size(), "table"), 1);
  MotSet(&m, &m.motion, d, &table, 0, MOT_PLAY_LOOP | MOT_PLAY_ROOT_MOTION, 0);
  MotUpdate(&m);  // the first step samples the start: no movement
  EXPECT_EQ(m.position.z, 0.0f);
  int events[3] = {};
  for (int loop = 1; loop <= 3; ++loop) {
    for (int i = 0; i < 30; ++i) {
      MotUpdate(&m);
      for (int bit = 0; bit < 2; ++bit) events[bit] += (m.motion.previous.events >> bit) & 1;
    }
    EXPECT_NEAR(m.position.z, 100.0f * loop, kTol) << loop;  // the loop distance, across the wrap
    EXPECT_NEAR(m.position.x, 0.0f, kTol);
  }
  EXPECT_EQ(events[0], 3);
  EXPECT_EQ(events[1], 3);
}

// A bound motion whose offset word is stamped afterwards (a texture pack read over the same bytes sets
// bit 27 of its flags word) samples nothing from the moved track instead of reading past its block.
TEST_F(MotionTest, ATrackStampedAfterItsBindIsNotRead) {
  ModelObject m;
  ASSERT_NE(Bind(&m, worldtest::ThreeJoints()), nullptr);
  const MotionData* d = Motion(30, {RootZ(30, 100.0f)});
  uint8_t* offsetWord = bytes_.back().data() + d->offsetTable;
  DwrStoreLE32(offsetWord, DwrLoadLE32(offsetWord) | 0x8000000u);
  MotSet(&m, &m.motion, d, nullptr, 0, MOT_PLAY_ROOT_MOTION, 0);
  for (int i = 0; i < 10; ++i) MotUpdate(&m);
  EXPECT_EQ(m.position.z, 0.0f);
}

TEST_F(MotionTest, MirroredRootMotionGoesAndTurnsTheOtherWay) {
  worldtest::ModelOptions o;
  o.newer = true;
  o.mirror = {-1, 2, 1};
  const Track side{MOT_TARGET_ROOT_TRANSLATION, 0, {{{0, 0}, {10, 50}}, {{0, 0}}, {{0, 0}}}};
  const Track turn{MOT_TARGET_ROOT_ROTATION, 0, {{{0, 0}}, {{0, 0}, {10, 0.2f}}, {{0, 0}}}};
  for (bool mirrored : {false, true}) {
    ModelObject m;
    ASSERT_NE(Bind(&m, worldtest::ThreeJoints(), o), nullptr);
    const MotionData* d = Motion(10, {side, turn});
    MotSet(&m, &m.motion, d, nullptr, 0, MOT_PLAY_ROOT_MOTION | (mirrored ? MOT_PLAY_MIRRORED : 0), 0);
    MotUpdate(&m);
    MotUpdate(&m);
    EXPECT_EQ(m.position.x > 0.0f, !mirrored);
    EXPECT_EQ(m.rotation.y > 0.0f, !mirrored);
    EXPECT_TRUE(m.motion.playFlags & MOT_PLAY_MIRRORED || !mirrored);
  }
  ModelObject plain;  // no mirror table: plays unmirrored and drops the flag
  ASSERT_NE(Bind(&plain, worldtest::ThreeJoints()), nullptr);
  MotSet(&plain, &plain.motion, Motion(10, {side}), nullptr, 0, MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED, 0);
  MotUpdate(&plain);
  MotUpdate(&plain);
  EXPECT_GT(plain.position.x, 0.0f);
  EXPECT_FALSE(plain.motion.playFlags & MOT_PLAY_MIRRORED);
}

TEST_F(MotionTest, CrossFadeBlendsFromThePreviousResultEachFrame) {
  ModelObject m;
  ASSERT_NE(Bind(&m, {{255, 0, 0, 0}}), nullptr);
  const MotionData* a = Motion(30, {JointY(MOT_TARGET_ROTATION, 0, {{0, 0.0f}})});
  const MotionData* b = Motion(30, {JointY(MOT_TARGET_ROTATION, 0, {{0, 1.0f}})});
  MotSet(&m, &m.motion, a, nullptr, 0, MOT_PLAY_LOOP, 0);
  MotUpdate(&m);
  MotSet(&m, &m.motion, b, nullptr, 4, MOT_PLAY_LOOP, 0);
  // c = 1/4, 2/4, 3/4, 1, each blending from the last frame's angle toward 1.
  float angle = 0.0f;
  for (float c : {0.25f, 0.5f, 0.75f, 1.0f}) {
    MotUpdate(&m);
    angle += c * (1.0f - angle);
    EXPECT_NEAR(std::atan2(-m.parts->local.at(0, 2), m.parts->local.at(0, 0)), angle, kTol) << c;
  }
  EXPECT_EQ(m.motion.blendLeft, 0);
  MotUpdate(&m);
  EXPECT_NEAR(std::atan2(-m.parts->local.at(0, 2), m.parts->local.at(0, 0)), 1.0f, kTol);
}

TEST_F(MotionTest, OverrideLayerWeights) {
  for (float w : {1.0f, 0.0f, 0.5f}) {
    ModelObject m;
    ASSERT_NE(Bind(&m, {{255, 0, 0, 0}}), nullptr);
    MotSet(&m, &m.motion, Motion(30, {JointY(MOT_TARGET_ROTATION, 0, {{0, 0.0f}})}), nullptr, 0, MOT_PLAY_LOOP, 0);
    MotWork layer;
    layer.stateFlags = MOT_STATE_LAYER;
    MotSet(&m, &layer, Motion(30, {JointY(MOT_TARGET_ROTATION, 0, {{0, 0.8f}})}), nullptr, 0, MOT_PLAY_LOOP, 0);
    layer.layerWeight = w;
    m.blendLayer = &layer;
    MotUpdate(&m);
    MotUpdate(&m);
    const float yaw = std::atan2(-m.parts->world.at(0, 2), m.parts->world.at(0, 0));
    EXPECT_NEAR(yaw, 0.8f * w, kTol) << w;
    EXPECT_EQ(layer.position, 2.0f) << w;  // the layer's frame advances whatever its weight
  }
}

TEST_F(MotionTest, CulledModelsKeepMovingButSkipTheirPose) {
  // The camera at (0, 1000, 2000) looks at the origin; a model far behind it is not drawn.
  ModelObject m;
  m.position = Vec4{0, 0, 20000, 1};
  ASSERT_NE(Bind(&m, worldtest::ThreeJoints()), nullptr);
  const MotionData* walk = Motion(30, {RootZ(30, 300.0f), JointY(MOT_TARGET_ROTATION, 0, {{0, 0}, {30, 1.5f}})});
  MotSet(&m, &m.motion, walk, nullptr, 3, MOT_PLAY_LOOP | MOT_PLAY_ROOT_MOTION, 0);
  m.motion.stateFlags |= MOT_STATE_VIEW_CULL;
  const Mtx44 before = m.parts->world;
  for (int i = 0; i < 10; ++i) MotUpdate(&m);
  EXPECT_NEAR(m.position.z, 20000.0f + Ease(0, 300, 9.0f / 30), kTol);  // still moves along its root track
  EXPECT_EQ(m.motion.position, 10.0f);
  EXPECT_TRUE(m.motion.stateFlags & MOT_STATE_SKIPPED);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.parts->world.m[i], before.m[i]);  // no skeleton work
  EXPECT_EQ(m.motion.blendLeft, 3);

  // Back in view: the new pose at once, without the cross-fade.
  Vec4 eye{0, 1000, m.position.z + 2000, 1}, target{0, 0, m.position.z, 1};
  CamBlockSet(&g_SystemWork->camera, &eye, &target, 0, 50);
  CamUpdate();
  MotUpdate(&m);
  EXPECT_EQ(m.motion.blendLeft, 0);
  EXPECT_FALSE(m.motion.stateFlags & MOT_STATE_SKIPPED);
  EXPECT_NEAR(m.parts->rotation.y, Ease(0, 1.5f, 10.0f / 30), kTol);
  EXPECT_NEAR(std::atan2(-m.parts->local.at(0, 2), m.parts->local.at(0, 0)), m.parts->rotation.y, kTol);

  // Within 3000 of the camera a model is always shown, even behind it.
  ModelObject near;
  near.position = Vec4{0, 0, eye.z + 1500, 1};
  ASSERT_NE(Bind(&near, worldtest::ThreeJoints()), nullptr);
  MotSet(&near, &near.motion, walk, nullptr, 0, MOT_PLAY_LOOP | MOT_PLAY_ROOT_MOTION, 0);
  near.motion.stateFlags |= MOT_STATE_VIEW_CULL;
  MotUpdate(&near);
  EXPECT_FALSE(near.motion.stateFlags & MOT_STATE_SKIPPED);
}

TEST_F(MotionTest, BindPoseDetachesTheMotion) {
  ModelObject m;
  ASSERT_NE(Bind(&m, worldtest::ThreeJoints()), nullptr);
  MotSet(&m, &m.motion, Motion(30, {Joint(MOT_TARGET_TRANSLATION, 2, {{0, 40}})}), nullptr, 0, 0, 0);
  MotUpdate(&m);
  EXPECT_EQ(ModelGetJoint(&m, 2)->position.x, 40.0f);
  ModelUpdateBindPose(&m, 0);
  EXPECT_EQ(m.motion.data, nullptr);
  EXPECT_NEAR(ModelGetJoint(&m, 2)->position.x, 5.0f, kTol);
  EXPECT_NEAR(ModelGetJoint(&m, 1)->position.y, 20.0f, kTol);
}

}  // namespace

}  // namespace world_motion_motion_test
