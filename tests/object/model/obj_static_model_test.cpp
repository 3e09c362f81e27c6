// Static models: created at a point, pinned to a joint they follow without its scale, released when
// their owner goes (or a new unit takes its slot), a motion stopped by the pinning, and the collision
// body that keeps them on the floor once they are given one.
#include "prog/object/model/obj_static_model.h"

#include <gtest/gtest.h>

#include "object/object_room.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/world/motion/motion.h"

namespace object_model_obj_static_model_test {

namespace {

// Creates static models in the object pool, ties some of them to a character of the enemy pool,
// and checks where a frame leaves them. Frames steps g_ObjPool alone, so an owner keeps its pose
// unless a case updates or releases it. That makes the owner's joint matrices a fixed reference
// for the pinned object.
class StaticModels : public objtest::ObjectRoom {
 protected:
  ObjStaticModel* Make(const Vec4* at = nullptr) {
    const Data d = Model(2);
    return ObjCreateModel(d.model, d.modelLength, d.textures, d.textureLength, at, nullptr);
  }
  // Length of one axis row of a matrix without its fourth column; 1 means the axis carries no
  // scale.
  static float RowLength(const Mtx44& m, int r) {
    return std::sqrt(m.at(r, 0) * m.at(r, 0) + m.at(r, 1) * m.at(r, 1) + m.at(r, 2) * m.at(r, 2));
  }
};

TEST_F(StaticModels, AJointScaledBy2GivesAnObjectOfItsOwnSize) {
  EnemyBase* owner = Character(0x10, {1000, 0, 0, 1}, 4);
  owner->parts->scale = Vec4{2, 2, 2, 1};
  // Carries the root's scale down to the world matrix of joint 1; without it the joint would still
  // hold the unscaled pose from Character.
  owner->Update();
  ObjStaticModel* o = Make();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o, g_ObjPool.LiveHead()) << "from the front";
  // Once pinned, this position is an offset from the joint. With the joint's scale of 2 left in,
  // the 100 would come out as 200.
  o->position = Vec4{100, 0, 0, 1};
  EXPECT_EQ(ObjSetOwner(o, owner, 1), o);
  Frames(1);
  const ModelPart* joint = ModelGetJoint(owner, 1);
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(RowLength(o->world, r), 1.0f, 1e-4f) << r;
  EXPECT_NEAR(o->world.at(3, 0), joint->world.at(3, 0) + 100.0f, 1e-3f) << "the offset in the joint's unscaled frame";
  EXPECT_NEAR(o->world.at(3, 1), joint->world.at(3, 1), 1e-3f);
}

TEST_F(StaticModels, AnOwnerThatGoesOrWhoseSlotIsTakenAgainReleasesTheObject) {
  EnemyBase* owner = Character(0x10, {0, 0, 0, 1}, 4);
  ObjStaticModel* a = Make();
  ObjSetOwner(a, owner, 0);
  Frames(1);
  EXPECT_TRUE(Live(a));
  g_EnemyPool.ReleaseNow(owner);
  // No frame runs between release and reuse, so the object never sees an empty slot. The owner's
  // pointer is unchanged and live again, and neither is enough to tell that the unit is a
  // different one.
  EnemyBase* next = Character(0x11, {5000, 0, 0, 1}, 4);
  ASSERT_EQ(next, owner) << "the same slot, a new unit";
  Frames(1);
  EXPECT_FALSE(Live(a)) << "released on its next Move, never following the unit that took the slot";
}

TEST_F(StaticModels, PinningStopsTheMotionAndNullObjectsAreIgnored) {
  const std::vector<uint8_t> motion = worldtest::Motion(64 * 10, {{MOT_TARGET_ROTATION, 0, {{{0, 0.5f}}, {}, {}}}});
  MotionData data;
  ASSERT_TRUE(MotionDataBind(&data, motion.data(), static_cast<uint32_t>(motion.size()), "motion"));
  ObjStaticModel* o = Make();
  ObjSetMotion(o, &data, 0x10000u | MOT_PLAY_LOOP, nullptr);
  // The unit holds the pointer to data itself, so data has to outlive the playing.
  EXPECT_EQ(o->motion.data, &data);
  // The unit keeps the whole word it was given, while for the motion's own flags only the loop bit
  // is checked.
  EXPECT_EQ(o->playFlags, 0x10000u | MOT_PLAY_LOOP);
  EXPECT_EQ(o->motion.playFlags & MOT_PLAY_LOOP, MOT_PLAY_LOOP);
  ObjSetOwner(o, Character(0x10, {0, 0, 0, 1}, 4), 0);
  EXPECT_EQ(o->motion.data, nullptr);
  EXPECT_EQ(ObjSetOwner(nullptr, nullptr, 0), nullptr);
  ObjSetMotion(nullptr, &data, 0, nullptr);
  ObjStaticSetCollision(nullptr, 100.0f);
}

TEST_F(StaticModels, OnlyACollisionBodyKeepsItOnTheFloor) {
  const Vec4 below{0, -50, 0, 1};
  ObjStaticModel* plain = Make(&below);
  ObjStaticModel* bodied = Make(&below);
  ObjStaticSetCollision(bodied, 100.0f);
  EXPECT_TRUE(bodied->body.flags & HIT_BODY_BACKGROUND);
  EXPECT_FALSE(bodied->body.flags & HIT_BODY_PUSH);
  Frames(2);
  // Exact equality: without a body it is neither lifted to the floor nor pulled further down,
  // whereas its twin from the same point rises about 50.
  EXPECT_FLOAT_EQ(plain->position.y, -50.0f);
  EXPECT_NEAR(bodied->position.y, 0.0f, 1.0f);
}

}  // namespace

}  // namespace object_model_obj_static_model_test
