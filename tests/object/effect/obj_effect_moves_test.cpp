// The effect objects' moves, on objects made by the factory and filled by hand: debris that keeps its
// colour without a fade-in, detaches keeping its world place and direction, stops spinning on a floor
// bounce and reverses its spin off a wall, goes when its owner's slot holds a new unit, and settles;
// a shatter that frees every part at growth 255, one that never fades and parts laid flat; rigid boxes
// brought back from below the world and pushed apart by their corners.
#include <gtest/gtest.h>

#include <cmath>

#include "object/object_room.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/object/effect/obj_effect.h"
#include "prog/world/maths/game_math.h"

namespace object_effect_obj_effect_moves_test {

namespace {

class EffectMoves : public objtest::ObjectRoom {
 protected:
  template <class T>
  T* Make(uint8_t kind, uint32_t joints = 1) {
    auto* o = static_cast<T*>(g_ObjPool.CreateFromEnd(kind));
    const Data d = Model(joints);
    ModelSetData(o, d.model, d.modelLength, d.textures, d.textureLength);
    return o;
  }
  ObjEffectDebris* Debris(const Vec4& at) {
    auto* o = Make<ObjEffectDebris>(OBJ_KIND_EFFECT_DEBRIS);
    o->frame = EffWorldFrame();
    o->position = at;
    o->drag = 1.0f;
    o->width = o->height = o->scaleValue = 1.0f;
    o->scaleDamp = 1.0f;
    for (int c = 0; c < 4; ++c) o->baseColor[c] = 200, o->color[c] = 200.0f, o->colorDecay[c] = 1.0f;
    o->detachAge = 255;
    return o;
  }
};

TEST_F(EffectMoves, DebrisWithoutFadeInKeepsItsColourUntilItsDecay) {
  ObjEffectDebris* o = Debris({0, 5000, 0, 1});
  Frames(3);
  EXPECT_FLOAT_EQ(o->color[3], 200.0f);
  EXPECT_FLOAT_EQ(o->factors[0], 200.0f / 128.0f);
  EXPECT_EQ(o->drawClass, OBJ_PASS_TRANSLUCENT);
  EXPECT_EQ(o->age, 3);
  o->colorDecay[3] = 0.5f;
  Frames(1);
  EXPECT_FLOAT_EQ(o->color[3], 100.0f);
  Frames(6);
  EXPECT_FALSE(Live(o)) << "an alpha of 4 or less ends it";
}

TEST_F(EffectMoves, DebrisDetachesKeepingItsWorldPlaceAndDirectionThenFallsFreely) {
  EnemyBase* owner = Character(0x10, {1000, 0, 0, 1}, 3);
  owner->rotation.y = kMathHalfPi;
  owner->Update();
  ObjEffectDebris* o = Debris({100, 0, 0, 1});
  o->owner = owner, o->ownerSerial = owner->slotSerial;
  o->frame = ModelGetJoint(owner, 1);
  o->vel = Vec4{0, 0, 10, 0};
  o->detachAge = 2;
  Frames(2);
  const Vec4 before{o->world.at(3, 0), o->world.at(3, 1), o->world.at(3, 2), 1};
  Frames(1);
  EXPECT_EQ(o->frame, EffWorldFrame());
  EXPECT_NEAR(o->position.x, before.x + 10.0f, 1e-2f) << "the joint's z axis is the world's x after the quarter turn";
  EXPECT_NEAR(o->position.z, before.z, 1e-2f);
  EXPECT_NEAR(o->vel.x, 10.0f, 1e-4f);
}

TEST_F(EffectMoves, AFloorBounceStopsTheSpinAndARoomBounceReversesIt) {
  ObjEffectDebris* floor = Debris({0, 30, 0, 1});
  floor->debrisFlags = OBJ_DEBRIS_FLOOR_BOUNCE;
  floor->vel = Vec4{20, -100, 0, 0};
  floor->spin = Vec4{0.1f, 0.2f, 0.3f, 0};
  floor->bounce[0] = 0.5f, floor->bounce[1] = 0.5f;
  ObjEffectDebris* wall = Debris({2950, 1000, 0, 1});
  wall->debrisFlags = OBJ_DEBRIS_ROOM_BOUNCE;
  wall->vel = Vec4{100, 0, 0, 0};
  wall->spin = Vec4{0.5f, 0, 0, 0};
  wall->bounce[1] = 0.5f;
  Frames(1);
  EXPECT_FLOAT_EQ(floor->vel.y, 50.0f);
  EXPECT_FLOAT_EQ(floor->vel.x, 10.0f);
  EXPECT_FLOAT_EQ(floor->position.y, 0.0f);
  EXPECT_FLOAT_EQ(floor->spin.x, 0.0f);
  EXPECT_NEAR(wall->position.x, 2999.0f, 1e-2f) << "one unit off the wall";
  EXPECT_NEAR(wall->vel.x, -50.0f, 1e-3f);
  EXPECT_FLOAT_EQ(wall->spin.x, -0.4f);
}

TEST_F(EffectMoves, SettledDebrisTestsNothingButStillAgesAndFades) {
  ObjEffectDebris* o = Debris({0, 5, 0, 1});
  o->debrisFlags = OBJ_DEBRIS_FLOOR_BOUNCE;
  o->vel = Vec4{0, -10, 0, 0};
  o->accel = Vec4{0, -1, 0, 0};
  o->bounce[0] = o->bounce[1] = 0.5f;
  Frames(1);
  EXPECT_EQ(o->settled, 1);
  EXPECT_FLOAT_EQ(o->vel.y, 0.0f);
  o->position.y = -500.0f;  // below the floor: nothing puts it back
  o->life = 5;
  Frames(1);
  EXPECT_FLOAT_EQ(o->position.y, -500.0f);
  Frames(4);
  EXPECT_FALSE(Live(o));
}

TEST_F(EffectMoves, DebrisGoesWhenItsOwnersSlotHoldsANewUnit) {
  EnemyBase* owner = Character(0x10, {0, 0, 0, 1}, 3);
  ObjEffectDebris* o = Debris({0, 0, 0, 1});
  o->owner = owner, o->ownerSerial = owner->slotSerial;
  o->frame = ModelGetJoint(owner, 0);
  Frames(1);
  EXPECT_TRUE(Live(o));
  g_EnemyPool.ReleaseNow(owner);
  ASSERT_EQ(Character(0x11, {0, 0, 0, 1}, 3), owner);
  Frames(1);
  EXPECT_FALSE(Live(o));
}

TEST_F(EffectMoves, AShatterOfGrowth255FreesEveryPartAtOnceAndOneThatNeverFadesEndsByItsLifetime) {
  auto* s = Make<ObjShatter>(OBJ_KIND_SHATTER, 5);
  s->position = Vec4{0, 3000, 0, 1};
  s->widthFactor = s->heightFactor = s->scaleValue = 1.0f;
  s->scaleAccel = 1.0f;
  for (int c = 0; c < 4; ++c) s->color[c] = 255.0f, s->colorMul[c] = 1.0f;
  s->settings[0] = 10, s->settings[1] = 255;
  s->damping = 1.0f, s->gravity = -1.0f;
  s->life = 50;
  s->scaleStart = 1000;
  Frames(1);
  int flying = 0;
  for (ModelPart* p = s->parts; p; p = p->nextPart) flying += p->chain.pin == OBJ_SHATTER_FLYING;
  EXPECT_EQ(flying, 5);
  Frames(48);
  EXPECT_TRUE(Live(s));
  EXPECT_FLOAT_EQ(s->color[3], 255.0f);
  EXPECT_EQ(s->drawClass, OBJ_PASS_OPAQUE);
  Frames(2);
  EXPECT_FALSE(Live(s));
}

// A part laid flat turns by 0.1 a landing frame toward level, from 1.2 down to 0.4, and keeps flying,
// slow in the air too, until at most 0.4 is left to turn.
TEST_F(EffectMoves, AShatterPartLaidFlatTurnsDownStepByStepBeforeItRests) {
  auto* s = Make<ObjShatter>(OBJ_KIND_SHATTER, 1);
  s->position = Vec4{0, 200, 0, 1};
  s->widthFactor = s->heightFactor = s->scaleValue = 1.0f;
  for (int c = 0; c < 4; ++c) s->color[c] = 255.0f, s->colorMul[c] = 1.0f;
  s->settings[0] = 1, s->settings[1] = 255;  // freed at once, thrown up at 8 a frame
  s->damping = 1.0f, s->gravity = -5.0f;
  s->elementFlags = OBJ_SHATTER_FLOOR_BOUNCE | OBJ_SHATTER_LAY_FLAT;
  s->life = 500;
  s->scaleStart = 1000;
  ModelPart* p = s->parts;
  ASSERT_NE(p, nullptr);
  p->rotation.x = 1.2f;
  float last = p->rotation.x;
  int frames = 0;
  while (frames < 100) {
    Frames(1), ++frames;
    if (p->chain.pin != OBJ_SHATTER_FLYING) break;
    ASSERT_LE(p->rotation.x, last + 1e-5f);
    ASSERT_GE(last - p->rotation.x, -1e-5f);
    ASSERT_LE(last - p->rotation.x, 0.1f + 1e-5f);
    last = p->rotation.x;
  }
  EXPECT_EQ(p->chain.pin, OBJ_SHATTER_AT_REST);
  EXPECT_NEAR(p->chain.position.y, 0.0f, 1.0f) << "it rests on the floor, not where it was slow in the air";
  EXPECT_GT(p->rotation.x, 0.25f);
  EXPECT_LE(p->rotation.x, 0.4f + 1e-5f);
}

TEST_F(EffectMoves, ABoxBelowTheWorldComesBackAndTwoBoxesPushEachOtherApart) {
  auto box = [&](const Vec4& at) {
    auto* b = Make<ObjRigidBox>(OBJ_KIND_RIGID_BOX);
    b->centre = b->prevCentre = at;
    MtxUnit(&b->orientation);
    for (float& s : b->size) s = 400.0f;
    b->mass = 400.0f * 400.0f * 400.0f * 1000.0f * 1e-9f;
    for (float& i : b->inertia) i = b->mass * (2 * 400.0f * 400.0f) / 12.0f;
    for (float& s : b->drawScale) s = 4.0f;
    return b;
  };
  ObjRigidBox* lost = box({0, -20000, 0, 1});
  Frames(1);
  EXPECT_NEAR(lost->centre.x, 8000.0f, 50.0f);
  EXPECT_GT(lost->centre.y, 9000.0f);
  ObjRelease(&g_ObjPool, lost);
  ObjRigidBox* a = box({-1000, 5000, 0, 1});
  ObjRigidBox* b = box({-700, 5100, 50, 1});  // overlapping by 100 along x, its lower corners inside a
  Frames(1);
  EXPECT_LT(a->linearVelocity.x, 0.0f);
  EXPECT_GT(b->linearVelocity.x, 0.0f);
  for (const ObjRigidBox* o : {a, b}) {
    EXPECT_TRUE(std::isfinite(o->centre.x) && std::isfinite(o->centre.y));
    EXPECT_FLOAT_EQ(o->position.x, o->centre.x);
  }
}

}  // namespace

}  // namespace object_effect_obj_effect_moves_test
