// Flying models: the blast (area shot of kind 19 at 6000, under water with its ripple), the burst on a
// floor and the six ticks it then lies for, the click, walls that never count as a landing, the fade
// without an end effect, water that takes a burst away, the fall below every floor that ends a burst,
// and the player's part model by kind and costume.
#include "prog/object/model/obj_flying_model.h"

#include <gtest/gtest.h>

#include <string>

#include "object/object_room.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/runtime/memory/sys_flag.h"

namespace object_model_obj_flying_model_test {

namespace {

using objtest::CallLog;

// Throws one model per case, steps the object pool a counted number of frames, and reads the
// outcome from the unit itself (live or not, routine, velocity) and from the calls gathered in
// CallLog. Throw creates the model and then gives it its parameters, both before the first frame
// runs. The log starts empty in each case because the room's SetUp clears it. The start height and
// the flags decide whether floor, wall, water or lifetime is met first.
class FlyingModels : public objtest::ObjectRoom {
 protected:
  ObjFlyingModel* Throw(const Vec4& at, const Vec4& velocity, int32_t mode, uint32_t flags = 0x1,
                        int32_t lifetime = 210) {
    const Data d = Model(2);
    const Vec4 rotation{0, 0, 0, 0};
    ObjFlyingModel* o = ObjCreateFlyingModel(d.model, d.modelLength, d.textures, d.textureLength, &at, &rotation,
                                             &velocity, 20.0f, 50.0f, lifetime, flags, OBJ_FLYING_PROP);
    // Around the mode stand four effects as (bank, number): (1, 18) for the end, (1, 17) added by
    // a burst on the floor, (0, 20) for a burst taken by water, (0, 3) for a blast under water.
    // The cases expect these very pairs, so a change here must be carried to them.
    if (o) ObjFlyingModelSetParams(o, 1, 18, mode, 1, 17, 0, 20, 0, 3);
    return o;
  }
};

TEST_F(FlyingModels, ABlastSetsItsFlagsShootsKind19At6000AndEnds) {
  ObjFlyingModel* o = Throw({0, 1000, 0, 1}, {0, 0, 0, 0}, OBJ_FLYING_BLAST, 0, 2);
  Frames(2);
  EXPECT_TRUE(Live(o));
  // A lifetime of n ends on frame n + 1: with 2 the model is still live after two frames and goes
  // on the third.
  Frames(1);
  EXPECT_FALSE(Live(o));
  EXPECT_TRUE(StatFlagTest(8));
  EXPECT_TRUE(StatFlagTest(34));
  ASSERT_EQ(CallLog::Of(OBJ_CALL_SHOT).size(), 1u);
  const ObjCall shot = CallLog::Of(OBJ_CALL_SHOT)[0];
  EXPECT_EQ(shot.a, 19);
  EXPECT_FLOAT_EQ(shot.value, 6000.0f);
  EXPECT_FLOAT_EQ(shot.position.y, shot.to.y);
  EXPECT_EQ(shot.owner, nullptr);
  EXPECT_EQ(CallLog::Pairs(OBJ_CALL_EFFECT), (std::vector<std::pair<int, int>>{{1, 18}}));
  EXPECT_EQ(CallLog::Pairs(OBJ_CALL_SOUND), (std::vector<std::pair<int, int>>{{1, 20}}));
  EXPECT_EQ(g_ObjNoisePoint.set, 1);
  // The released unit's slot is still pool memory, so its last position can be compared as long as
  // nothing new is created there.
  EXPECT_FLOAT_EQ(g_ObjNoisePoint.position.y, o->position.y);
}

TEST_F(FlyingModels, ABlastUnderWaterRipplesAndStillShoots) {
  SetWater(5000.0f);
  ObjFlyingModel* o = Throw({0, 1000, 0, 1}, {0, 0, 0, 0}, OBJ_FLYING_BLAST, 0, 1);
  Frames(2);
  EXPECT_FALSE(Live(o));
  EXPECT_EQ(CallLog::Pairs(OBJ_CALL_EFFECT), (std::vector<std::pair<int, int>>{{0, 3}}));
  EXPECT_EQ(CallLog::Pairs(OBJ_CALL_SOUND), (std::vector<std::pair<int, int>>{{1, 23}}));
  ASSERT_EQ(CallLog::Of(OBJ_CALL_RIPPLE).size(), 1u);
  EXPECT_FLOAT_EQ(CallLog::Of(OBJ_CALL_RIPPLE)[0].value, 1.0f);
  EXPECT_EQ(CallLog::Of(OBJ_CALL_SHOT).size(), 1u);
}

TEST_F(FlyingModels, ABurstOnTheFloorHidesItThenItLiesSixTicks) {
  ObjFlyingModel* o = Throw({0, 100, 0, 1}, {0, 0, 0, 0}, OBJ_FLYING_BURST, 0x1, 1);
  // The cap of 20 frames keeps a model that never lands from hanging the test; the assertion after
  // the loop then fails instead.
  int frames = 0;
  while (o->routine[0] == OBJ_FLYING_FLIGHT && frames < 20) Frames(1), ++frames;
  ASSERT_EQ(o->routine[0], OBJ_FLYING_LYING) << "a burst waits for its floor whatever its lifetime";
  EXPECT_FALSE(o->flags & OBJ_FLAG_DRAWN);
  ASSERT_EQ(CallLog::Of(OBJ_CALL_ALERT).size(), 1u);
  EXPECT_EQ(CallLog::Of(OBJ_CALL_ALERT)[0].a, 4);
  EXPECT_EQ(CallLog::Of(OBJ_CALL_ALERT)[0].b, 90);
  EXPECT_EQ(CallLog::Pairs(OBJ_CALL_EFFECT), (std::vector<std::pair<int, int>>{{1, 18}, {1, 17}}));
  // Drops the calls of the burst itself, so that the count at the end covers only the time it
  // lies.
  CallLog::Calls().clear();
  Frames(185);
  EXPECT_TRUE(Live(o));
  Frames(1);
  EXPECT_FALSE(Live(o)) << "186 frames after the burst";
  EXPECT_EQ(CallLog::Count(OBJ_CALL_SOUND, 1, 22), 6);
}

TEST_F(FlyingModels, ABurstThatFallsBelowEveryFloorEnds) {
  // Flags 0 instead of 0x1 let it pass through the floor at y 0. The 150 frames stay below the
  // default lifetime of 210, so the fall ends it and not the count.
  ObjFlyingModel* o = Throw({0, 100, 0, 1}, {0, 0, 0, 0}, OBJ_FLYING_BURST, 0);
  Frames(150);
  EXPECT_FALSE(Live(o));
  EXPECT_TRUE(CallLog::Of(OBJ_CALL_ALERT).empty());
}

TEST_F(FlyingModels, AClickModelClicksOnceOnTheFloor) {
  ObjFlyingModel* o = Throw({0, 100, 0, 1}, {0, 0, 0, 0}, OBJ_FLYING_CLICK, 0x1, 40);
  Frames(30);
  EXPECT_TRUE(Live(o));
  // The whole list is compared, so a second click in the remaining frames would fail; the lifetime
  // of 40 outlasts the 30 frames.
  EXPECT_EQ(CallLog::Pairs(OBJ_CALL_SOUND), (std::vector<std::pair<int, int>>{{5, 5}}));
  EXPECT_EQ(o->landingSound, 1);
}

TEST_F(FlyingModels, AWallBouncesItButIsNoLanding) {
  // From x 2800 a step of 400 would reach 3200, past the wall at 3000, within the first frame,
  // while y 3000 keeps the floor far out of reach.
  ObjFlyingModel* o = Throw({2800, 3000, 0, 1}, {400, 0, 0, 0}, OBJ_FLYING_BURST, 0x1);
  Frames(1);
  EXPECT_LT(o->velocity.x, 0.0f) << "off the wall";
  EXPECT_EQ(o->routine[0], OBJ_FLYING_FLIGHT);
  EXPECT_TRUE(CallLog::Of(OBJ_CALL_ALERT).empty());
}

TEST_F(FlyingModels, WithoutAnEndEffectItFadesOverFiveFramesWhateverTheMode) {
  ObjFlyingModel* o = Throw({0, 5000, 0, 1}, {0, 0, 0, 0}, OBJ_FLYING_BLAST, 0, 1);
  // Replaces the parameters Throw gave: -1 as the first number means no end effect. The mode stays
  // a blast, which shows that the missing effect outranks it. Lifetime 1 would end a blast on
  // frame 2; the fade takes frames 2 to 6.
  ObjFlyingModelSetParams(o, -1, 18, OBJ_FLYING_BLAST, -1, -1, -1, -1, -1, -1);
  Frames(5);
  EXPECT_TRUE(Live(o));
  Frames(1);
  EXPECT_FALSE(Live(o));
  EXPECT_TRUE(CallLog::Of(OBJ_CALL_SHOT).empty());
}

TEST_F(FlyingModels, WaterTakesABurstAwayWithItsSplash) {
  SetWater(50.0f);
  // One step of -100 from y 100 crosses the surface at 50 and gets down to the floor as well, so
  // the case also shows that water wins over landing.
  ObjFlyingModel* o = Throw({0, 100, 0, 1}, {0, -100, 0, 0}, OBJ_FLYING_BURST, 0x1);
  o->variant = OBJ_FLYING_SPLASH_SOUND_TYPE;
  Frames(1);
  EXPECT_FALSE(Live(o));
  EXPECT_EQ(CallLog::Pairs(OBJ_CALL_SOUND), (std::vector<std::pair<int, int>>{{2, 4}}));
  EXPECT_EQ(CallLog::Pairs(OBJ_CALL_EFFECT), (std::vector<std::pair<int, int>>{{0, 20}}));
  EXPECT_TRUE(CallLog::Of(OBJ_CALL_ALERT).empty());
}

TEST_F(FlyingModels, ThePlayersPartModelFollowsTheKindAndTheCostume) {
  // In these rows costume 2 changes the file for kind 0 only; kind 1 in the same costume still
  // gets pl000h.
  const struct {
    uint8_t kind, costume;
    const char* file;
  } rows[] = {{2, 0, "pl0b0h"}, {3, 0, "pl060h"}, {4, 0, "pl0a0h"}, {5, 0, "pl0d0h"},
              {0, 2, "pl190h"}, {0, 1, "pl000h"}, {1, 2, "pl000h"}};
  for (const auto& r : rows) {
    g_SystemWork->game.playerKind = r.kind, g_SystemWork->game.costume = r.costume;
    EXPECT_NE(std::string(ObjFlyingModelFile(OBJ_FLYING_PLAYER_PART)).find(r.file), std::string::npos) << r.file;
  }
  g_SystemWork->game.playerKind = g_SystemWork->game.costume = 0;
  EXPECT_NE(std::string(ObjFlyingModelFile(OBJ_FLYING_SCENERY)).find("Et1000"), std::string::npos);
}

}  // namespace

}  // namespace object_model_obj_flying_model_test
