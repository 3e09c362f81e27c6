// Player bolts: 60 frames of flight, a wall that holds the bolt 120 frames before it fades, a
// character it hurts and rides for 1800 frames before falling off, the splash only on the way down,
// the burn on character 0x2f, and the cut-scene lock that releases only bolts that ride nothing.
#include "prog/object/debris/obj_bolt.h"

#include <gtest/gtest.h>

#include "object/object_room.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/object/debris/obj_door_bar.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/world/model/model_data.h"

namespace object_debris_obj_bolt_test {

namespace {

using objtest::CallLog;

class Bolts : public objtest::ObjectRoom {
 protected:
  ObjBolt* Fire(const Vec4& at, const Vec4& velocity) {
    const Data d = Model(2);
    ObjBolt* b = ObjCreateBolt(d.model, d.modelLength, d.textures, d.textureLength, &at, nullptr);
    if (!b) return nullptr;
    b->Update();
    ObjBoltFire(b, &velocity);
    return b;
  }
};

TEST_F(Bolts, ABoltThatHitsNothingEndsAfter60FramesOfFlight) {
  ObjBolt* b = Fire({0, 50000, 0, 1}, {0, 300, 0, 0});
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->id, OBJ_KIND_BOLT);
  Frames(60);
  EXPECT_TRUE(Live(b));
  EXPECT_EQ(b->routine[1], OBJ_BOLT_FLYING);
  Frames(1);
  EXPECT_FALSE(Live(b));
}

TEST_F(Bolts, AWallHoldsItFor120FramesThenItFades) {
  ObjBolt* b = Fire({2000, 1000, 0, 1}, {600, 15, 0, 0});
  Frames(2);
  ASSERT_EQ(b->routine[1], OBJ_BOLT_STUCK);
  EXPECT_NEAR(b->position.x, 3000.0f, 1e-2f);
  EXPECT_EQ(CallLog::Pairs(OBJ_CALL_SOUND), (std::vector<std::pair<int, int>>{{6, 1}}));
  Frames(120);
  EXPECT_FLOAT_EQ(b->factors[0], 1.0f);
  Frames(1);
  EXPECT_NEAR(b->factors[0], 0.9f, 1e-5f);
  Frames(10);
  EXPECT_FALSE(Live(b));
}

TEST_F(Bolts, ACharacterIsHurtAndRiddenFor1800FramesThenTheBoltFallsOff) {
  EnemyBase* target = Character(0x10, {0, 0, 1000, 1}, 4, 500);
  enemy_test::Capsule(target, 0, 200, 1500);
  ObjBolt* b = Fire({0, 800, 0, 1}, {0, 0, 400, 0});
  Frames(3);
  ASSERT_EQ(b->routine[1], OBJ_BOLT_RIDING);
  EXPECT_EQ(target->hitRecord.kind, 21);
  EXPECT_FLOAT_EQ(b->scale.x, 1.5f);
  EXPECT_EQ(b->rideCountdown, 1800 - 1);
  target->position = Vec4{400, 0, 1000, 1};
  target->Update();
  Frames(1);
  EXPECT_NEAR(b->world.at(3, 0), 400.0f, 1e-2f) << "it rides on the unit's root";
  Frames(1797);
  EXPECT_EQ(b->routine[1], OBJ_BOLT_RIDING);
  Frames(1);
  EXPECT_EQ(b->routine[1], OBJ_BOLT_FALLING) << "the unit lives, the bolt falls off all the same";
  for (int i = 0; i < 200 && b->routine[1] == OBJ_BOLT_FALLING; ++i) Frames(1);
  EXPECT_EQ(b->routine[1], OBJ_BOLT_STUCK) << "settled, then it fades as in a wall";
}

TEST_F(Bolts, OnCharacter0x2fItBurnsFor600Frames) {
  EnemyBase* target = Character(0x2f, {0, 0, 1000, 1}, 4, 500);
  enemy_test::Capsule(target, 0, 200, 1500);
  ObjBolt* b = Fire({0, 800, 0, 1}, {0, 0, 400, 0});
  Frames(3);
  ASSERT_EQ(b->routine[1], OBJ_BOLT_RIDING);
  EXPECT_EQ(CallLog::Count(OBJ_CALL_EFFECT, 39, 0), 1);
  EXPECT_EQ(CallLog::Count(OBJ_CALL_EFFECT, 39, 5), 1);
  EXPECT_EQ(CallLog::Count(OBJ_CALL_SOUND, 8, 4), 1);
  Frames(700);
  EXPECT_EQ(CallLog::Count(OBJ_CALL_EFFECT, 39, 11), 300);
}

TEST_F(Bolts, ItSplashesCrossingTheSurfaceDownwardOnly) {
  SetWater(500.0f);
  ObjBolt* down = Fire({0, 700, 0, 1}, {0, -300, 0, 0});
  ObjBolt* up = Fire({1000, 300, 0, 1}, {0, 400, 0, 0});
  Frames(2);
  EXPECT_EQ(CallLog::Count(OBJ_CALL_EFFECT, 15, 19), 1);
  EXPECT_EQ(CallLog::Count(OBJ_CALL_SOUND, 6, 0), 1);
  const ObjCall splash = CallLog::Of(OBJ_CALL_EFFECT)[0];
  EXPECT_FLOAT_EQ(splash.position.y, 500.0f);
  EXPECT_NEAR(splash.position.x, 0.0f, 1e-3f);
  (void)down, (void)up;
}

TEST_F(Bolts, ACutSceneLockReleasesOnlyBoltsThatRideNothing) {
  EnemyBase* hand = Character(0x10, {0, 0, 0, 1}, 12);
  const Data d = Model(2);
  ObjBolt* held = ObjCreateBolt(d.model, d.modelLength, d.textures, d.textureLength, nullptr, nullptr);
  ObjBoltHold(held, hand, 10, 0);
  ObjBolt* flying = Fire({0, 5000, 0, 1}, {0, 0, 100, 0});
  Frames(1);
  ObjPoolEventBegin();
  EXPECT_TRUE(Live(held));
  EXPECT_FALSE(Live(flying));
}

}  // namespace

namespace {

// The lake boat's harpoon: a kind-27 object made from the end of the pool and set to follow the
// holder's part rides there as a bolt, and the throw sends it flying with the velocity from where
// the part holds it.
TEST_F(Bolts, TheHeldHarpoonRidesItsHoldersPartAndFliesWhenThrown) {
  EnemyBase* holder = Character(0x10, {0, 50000, 0, 1}, 4, 500);
  ModelObject* o = ObjCreateFromEnd(OBJ_KIND_BOLT);
  ASSERT_NE(o, nullptr);
  const Data d = Model(2);
  ASSERT_TRUE(ModelSetData(o, d.model, d.modelLength, d.textures, d.textureLength));
  ObjSetFollow(o, holder, 0, 0);
  auto* b = static_cast<ObjBolt*>(o);
  EXPECT_EQ(b->routine[1], OBJ_BOLT_RIDING);
  Frames(2);
  EXPECT_NEAR(b->world.at(3, 1), 50000.0f, 1.0f) << "carried at the holder's part";
  const Vec4 velocity{0, 0, 400, 0};
  ObjHeldThrow(o, &velocity);
  EXPECT_EQ(b->routine[1], OBJ_BOLT_FLYING);
  EXPECT_FLOAT_EQ(b->velocity.z, 400.0f);
  Frames(1);
  EXPECT_GT(b->position.z, 300.0f);
}

}  // namespace

}  // namespace object_debris_obj_bolt_test
