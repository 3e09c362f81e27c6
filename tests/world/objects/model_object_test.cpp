/*
 * Checks how a model object finds, links, moves, draws and gives back its skeleton parts and data
 * nodes. The tests bind a small skeleton through the shared pool fixture, change the object or a
 * part, and read the resulting matrices. A change written straight into a part's fields shows in
 * its world matrix after MatrixUpdate, while ModelSetPos carries the linked parts along itself.
 * Matrices keep the axes in rows 0 to 2 and the translation in row 3, which is why the checks read
 * at(3, n) for a place.
 */
#include "prog/world/objects/model_object.h"

#include <gtest/gtest.h>

#include <cmath>

#include "prog/world/maths/game_math.h"
#include "world/model_pools.h"

namespace world_objects_model_object_test {

namespace {

using worldtest::ModelPools;
using worldtest::ThreeJoints;

constexpr float kTol = 1e-4f;

Vec4 RowOf(const Mtx44& m, int r) { return Vec4{m.at(r, 0), m.at(r, 1), m.at(r, 2), 0}; }
float Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

using ModelObjectTest = ModelPools;

TEST_F(ModelObjectTest, GetPartByIndexByChainAndOutOfRange) {
  ModelObject m;
  // Index -1 stands for the object itself, so it works with or without a skeleton, while index 0
  // needs bound parts.
  EXPECT_EQ(ModelGetPart(&m, -1), &m);
  EXPECT_EQ(ModelGetPart(&m, 0), nullptr);  // no skeleton
  ASSERT_NE(Bind(&m, ThreeJoints()), nullptr);
  EXPECT_TRUE(m.flags & UNIT_PARTS_IN_ARRAY);
  EXPECT_EQ(ModelGetPart(&m, -1), &m);
  EXPECT_EQ(ModelGetPart(&m, 0), m.parts);
  // The parts lie in one array but are chained as well, and both ways must lead to the same part.
  EXPECT_EQ(ModelGetPart(&m, 2), m.parts->nextPart->nextPart);
  EXPECT_EQ(ModelGetPart(&m, 3), nullptr);  // past the part count, even in one array
}

TEST_F(ModelObjectTest, NonUniformParentScaleDoesNotShearTheChild) {
  ModelObject m;
  ASSERT_NE(Bind(&m, {{255, 0, 0, 0}, {0, 10, 0, 0}}), nullptr);
  ModelPart* root = m.parts;
  ModelPart* child = root->nextPart;
  // Stretching the root along x alone is what could shear a child turned by 0.7 about y. The
  // child's offset of 10 becomes 10 x 2 = 20.
  root->scale = Vec4{2, 1, 1, 1};
  child->rotation = Vec4{0, 0.7f, 0, 0};
  m.MatrixUpdate();
  EXPECT_NEAR(child->jointWorld.x, 20.0f, kTol);  // the joint sits at the scaled offset
  const Vec4 r0 = RowOf(child->world, 0), r1 = RowOf(child->world, 1), r2 = RowOf(child->world, 2);
  // Rows at right angles to each other mean there is no shear, whatever their lengths.
  EXPECT_NEAR(Dot(r0, r2), 0.0f, kTol);
  EXPECT_NEAR(Dot(r0, r1), 0.0f, kTol);
  EXPECT_NEAR(Dot(r1, r2), 0.0f, kTol);
  EXPECT_NEAR(child->accScale.x, 2.0f, kTol);

  m.plainLink = 1;  // without compensation the rows are sheared
  m.MatrixUpdate();
  // With the parent's scale applied after the child's turn, the product of rows 0 and 2 is (4 - 1)
  // x sin 0.7 x cos 0.7, about 1.48, well above the limit.
  EXPECT_GT(std::fabs(Dot(RowOf(child->world, 0), RowOf(child->world, 2))), 0.5f);

  m.plainLink = 0;
  root->scale = Vec4{0, 1, 1, 1};  // a zero component gives a zero row, not a division by zero
  m.MatrixUpdate();
  for (float v : child->world.m) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(ModelObjectTest, ExtraRotationActsInOneLinkStep) {
  ModelObject m;
  ASSERT_NE(Bind(&m, {{255, 0, 0, 0}}), nullptr);
  ModelPart* p = m.parts;
  // The angle takes effect through the flag. The update clears the flag, so the second update
  // gives the unturned axis although the angle is still stored.
  p->extraRotation[1] = kMathHalfPi;
  p->partFlags |= PART_EXTRA_ROTATION;
  m.MatrixUpdate();
  EXPECT_NEAR(p->world.at(0, 2), -1.0f, kTol);  // x axis turned about the vertical
  EXPECT_FALSE(p->partFlags & PART_EXTRA_ROTATION);
  m.MatrixUpdate();
  EXPECT_NEAR(p->world.at(0, 0), 1.0f, kTol);
}

TEST_F(ModelObjectTest, SetPosMovesTheLinkedSkeletonAndMarksTheBody) {
  ModelObject m;
  ASSERT_NE(Bind(&m, ThreeJoints()), nullptr);
  ModelPart* last = ModelGetJoint(&m, 2);
  const Vec4 before = last->jointWorld;
  // Cleared first, so that the state found after the call must have been written by it.
  m.body.state = 0;
  ModelSetPos(&m, &m.position);  // no move: parts unchanged, volume and body still refreshed
  EXPECT_EQ(last->jointWorld.x, before.x);
  EXPECT_EQ(m.body.state, HIT_BODY_STATE_NO_PREVIOUS);
  // The object stands at x = 0, so this makes a movement of 1 a frame. After the jump to 100 the
  // previous position has to be 99, or the jump itself would count as speed.
  m.prevPosition = Vec4{-1, 0, 0, 1};
  const Vec4 to{100, 0, 50, 1};
  ModelSetPos(&m, &to);
  EXPECT_NEAR(last->jointWorld.x, before.x + 100, kTol);
  EXPECT_NEAR(last->world.at(3, 2), 50.0f, kTol);
  EXPECT_NEAR(m.prevPosition.x, 99.0f, kTol);  // the velocity is kept
  EXPECT_EQ(m.world.at(3, 0), 100.0f);
}

TEST_F(ModelObjectTest, AnchorCorrectsXAndZOnly) {
  ModelObject m;
  ASSERT_NE(Bind(&m, ThreeJoints()), nullptr);
  const Vec4 moved = m.position;
  EXPECT_EQ(ModelAnchorApply(&m), 0);  // no anchor: nothing
  EXPECT_EQ(m.position.x, moved.x);
  ModelAnchorSet(&m, 2);
  // Copied before the turn, because the joint's own value changes with it.
  const Vec4 anchor = ModelGetJoint(&m, 2)->jointWorld;
  Vec4 turn{0, kMathHalfPi, 0, 0};
  ModelSetRot(&m, &turn);
  m.position.y = 7;
  // The joint lies 5 along x from the object, and the quarter turn takes it to z = -5. Shifting
  // the object by 5 in x and 5 in z brings the joint back, and the height of 7 set above stays.
  // The anchor is used up by the call.
  ModelAnchorApply(&m);
  EXPECT_EQ(m.anchorJoint, 0);
  EXPECT_NEAR(ModelGetJoint(&m, 2)->jointWorld.x, anchor.x, kTol);
  EXPECT_NEAR(ModelGetJoint(&m, 2)->jointWorld.z, anchor.z, kTol);
  EXPECT_EQ(m.position.y, 7.0f);
}

TEST_F(ModelObjectTest, RemovingTheFirstDataNodePutsTheReplacementLast) {
  ModelObject m;
  ModelData* first = Bind(&m, ThreeJoints());
  ASSERT_NE(first, nullptr);
  // Kept apart from the node, since the address is needed again after the node has been removed.
  uint8_t* firstBlock = first->block;
  blocks_.push_back(worldtest::ModelBin({}));
  ModelData* second = ModelDataCreate(g_DataPool, blocks_.back().data(), blocks_.back().size(), packs_[0].data(),
                                      packs_[0].size());
  ModelAddData(&m, second);
  ModelData* replacement = ModelDataCreate(g_DataPool, blocks_.back().data(), blocks_.back().size(),
                                           packs_[0].data(), packs_[0].size());
  // The node is looked up by its block. The replacement joins at the tail and does not take the
  // removed node's place, so the order becomes second, replacement.
  EXPECT_EQ(ModelRemoveData(&m, firstBlock, replacement), 1);
  EXPECT_EQ(m.dataList, second);
  EXPECT_EQ(second->nextNode, replacement);
  EXPECT_EQ(replacement->nextNode, nullptr);
  // The block is no longer on the list, so the same removal now finds nothing and returns 0.
  EXPECT_EQ(ModelRemoveData(&m, firstBlock, nullptr), 0);
  ModelObject empty;
  EXPECT_EQ(ModelRemoveData(&empty, firstBlock, nullptr), 0);
}

TEST_F(ModelObjectTest, ReleaseReturnsPartsAndNodesToThePools) {
  ModelObject m;
  ASSERT_NE(Bind(&m, ThreeJoints()), nullptr);
  // Set by hand so that the release has this flag to clear as well.
  m.flags |= UNIT_ACTIVE;
  ModelRelease(&m);
  EXPECT_EQ(m.parts, nullptr);
  EXPECT_EQ(m.dataList, nullptr);
  EXPECT_EQ(m.flags & (UNIT_DATA_BOUND | UNIT_ACTIVE), 0u);
  // This model was the one user of both pools, so their live lists must be empty again.
  EXPECT_EQ(g_PartPool->LiveHead(), nullptr);
  EXPECT_EQ(g_DataPool->LiveHead(), nullptr);
}

TEST_F(ModelObjectTest, TheDrawGetsPartMatricesInPcUnits) {
  ModelObject m;
  m.position = Vec4{100, 0, 0, 1};
  ASSERT_NE(Bind(&m, ThreeJoints()), nullptr);
  Mtx44 bones[4];
  EXPECT_EQ(ModelDrawPartCount(&m), 3u);
  // The count is cut to the room given: 2 of the 3 parts here, then all 3 when there is room for
  // 4.
  EXPECT_EQ(ModelDrawPartMatrices(&m, bones, 2), 2u);
  EXPECT_EQ(ModelDrawPartMatrices(&m, bones, 4), 3u);
  EXPECT_NEAR(bones[2].at(3, 0), 1.05f, kTol);  // (105, 30, 0) x 0.01
  EXPECT_NEAR(bones[2].at(3, 1), 0.30f, kTol);
  // The factor of 0.01 goes on the translation row alone, so the axes keep their length.
  EXPECT_EQ(bones[2].at(0, 0), 1.0f);
}

}  // namespace

}  // namespace world_objects_model_object_test
