// Cartridge casings: their drawing model by choice, the flight and bounce at half speed with the spin
// reversed and damped, at most three clicks, the row-2 floor that ends a player's casing at once, the
// weapons whose casings pass through floors, the water, and the end by lifetime (at once with the
// parameter block, after a five-frame fade without).
#include "prog/object/debris/obj_casing.h"

#include <gtest/gtest.h>

#include <string>

#include "object/object_room.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/world/collision/hit_mesh.h"

namespace object_debris_obj_casing_test {

namespace {

using objtest::CallLog;

class Casings : public objtest::ObjectRoom {
 protected:
  // Flag 0x1 turns collision on, so a test that wants a free fall passes 0. The default lifetime
  // of 200 outlasts the longest run here, 60 frames, so it does not end a casing by itself.
  ObjCasing* Drop(const Vec4& at, const Vec4& velocity, uint32_t flags = 0x1, int32_t lifetime = 200,
                  bool params = true) {
    const Data d = Model(2);
    const Vec4 rotation{0, 0, 0, 0};
    // The 10 is added to the downward speed before each move, and half of the 50 is the radius.
    // From y 100 at -60 the speed becomes -70 and the casing stands at 30; then -80 would take it
    // to -50.
    ObjCasing* c = ObjCreateCasing(d.model, d.modelLength, d.textures, d.textureLength, &at, &rotation, &velocity,
                                   10.0f, 50.0f, lifetime, flags, 2);
    // The parameter block decides the end: with it the casing goes once its lifetime is used up,
    // without it a fade comes first. A full pool makes c null, which is handed on to the caller.
    if (c && params) ObjCasingSetParams(c, 0, 0, 0, 0, 0, 0, 19, 0, 0);
    if (c) c->variant = OBJ_CASING_PLAYER;
    return c;
  }
};

TEST_F(Casings, TheModelChoiceTakesItsLowThreeBits) {
  // Choices 8 and 9 show the masking: 8 & 7 is 0 and 9 & 7 is 1, so they repeat the first two
  // rows.
  const struct {
    int choice;
    const char* file;
  } rows[] = {{0, "bal02"}, {1, "bal01"}, {2, "bal02"}, {3, "bal03"}, {7, "bal07"}, {8, "bal02"}, {9, "bal01"}};
  for (const auto& r : rows)
    EXPECT_NE(std::string(ObjCasingModelFile(r.choice)).find(std::string(r.file) + ".pmd"), std::string::npos) << r.choice;
}

TEST_F(Casings, ABounceGoesBackAtHalfSpeedWithTheSpinReversedAndDamped) {
  ObjCasing* c = Drop({0, 100, 0, 1}, {0, -60, 0, 0}, 0x1 | 0x4);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->id, OBJ_KIND_CASING);
  EXPECT_EQ(c, g_ObjPool.UnitAt(g_ObjPool.Capacity() - 1)) << "casings take the last free slot";
  // Kept from before the first frame: the flight leaves the spin alone, and the bounce multiplies
  // it by -0.8.
  const float spinX = c->spin.x;
  EXPECT_LT(spinX, -0.19f);
  Frames(1);  // y 30: above the floor by more than the radius of 25
  EXPECT_FLOAT_EQ(c->position.y, 30.0f);
  EXPECT_FLOAT_EQ(c->velocity.y, -70.0f);
  Frames(1);  // -50: pushed back onto the floor, 80 units a frame turned up at half speed
  EXPECT_NEAR(c->position.y, 25.0f, 0.01f);
  EXPECT_NEAR(c->velocity.y, 40.0f, 0.01f);
  EXPECT_FLOAT_EQ(c->spin.x, spinX * -0.8f);
  EXPECT_EQ(CallLog::Pairs(OBJ_CALL_SOUND), (std::vector<std::pair<int, int>>{{2, 15}}));
}

TEST_F(Casings, ThreeClicksAtMostAndTheEnemysCasingsBounceInSilence) {
  ObjCasing* c = Drop({0, 200, 0, 1}, {0, -100, 0, 0});
  ObjCasing* quiet = Drop({500, 200, 0, 1}, {0, -100, 0, 0});
  quiet->variant = OBJ_CASING_ENEMY;
  Frames(60);
  // The bounce count runs on past 3 while the clicks stop there. A total of three over both
  // casings also shows that the enemy's made none.
  EXPECT_GT(c->bounces, 3);
  EXPECT_EQ(CallLog::Count(OBJ_CALL_SOUND, 2, 15), 3);
  EXPECT_TRUE(Live(quiet));
  EXPECT_NEAR(quiet->position.y, 25.0f, 30.0f) << "it lies on the floor";
}

TEST_F(Casings, APlayersCasingOnARow2FloorClicksOnceAndEndsAtOnce) {
  LoadRoom(HIT_ATTR_ROW_2);
  ObjCasing* c = Drop({0, 100, 0, 1}, {0, -60, 0, 0});
  Frames(1);
  EXPECT_TRUE(Live(c));
  Frames(1);
  EXPECT_FALSE(Live(c));
  EXPECT_EQ(CallLog::Pairs(OBJ_CALL_SOUND), (std::vector<std::pair<int, int>>{{2, 10}}));
}

TEST_F(Casings, WithWeapon11Or12CasingsPassThroughFloorsAndWater) {
  for (uint8_t weapon : {11, 12}) {
    SCOPED_TRACE(weapon);
    g_SystemWork->game.weaponId = weapon;
    SetWater(50.0f);
    ObjCasing* c = Drop({0, 100, 0, 1}, {0, -60, 0, 0});
    // Speeds of 70, 80 and 90 add up to 240, so the casing is at -140. It passed the water at 50
    // in the first frame, where other weapons' casings leave a ripple.
    Frames(3);
    EXPECT_LT(c->position.y, -100.0f);
    EXPECT_TRUE(CallLog::Of(OBJ_CALL_RIPPLE).empty());
    ObjRelease(&g_ObjPool, c);
  }
}

TEST_F(Casings, WithoutCollisionACasingFallsThroughUntilItsLifetimeEnds) {
  ObjCasing* c = Drop({0, 100, 0, 1}, {0, 0, 0, 0}, 0, 30);
  Frames(30);
  EXPECT_TRUE(Live(c));
  EXPECT_LT(c->position.y, -1000.0f);
  Frames(1);
  EXPECT_FALSE(Live(c)) << "the parameter block is set: it ends at once";
}

TEST_F(Casings, WithoutParametersACasingFadesOverFiveFrames) {
  ObjCasing* c = Drop({0, 1000, 0, 1}, {0, 0, 0, 0}, 0, 3, false);
  Frames(3);
  EXPECT_FLOAT_EQ(c->factors[0], 1.0f);
  // The fade takes 0.2 a frame: four frames bring the factor from 1 to 0.2, and the fifth ends the
  // casing.
  Frames(4);
  EXPECT_TRUE(Live(c));
  EXPECT_NEAR(c->factors[0], 0.2f, 1e-5f);
  Frames(1);
  EXPECT_FALSE(Live(c));
}

TEST_F(Casings, WaterTakesACasingSilentlyForTheEnemyAndWithASoundForThePlayer) {
  SetWater(50.0f);
  ObjCasing* c = Drop({0, 100, 0, 1}, {0, -60, 0, 0});
  ObjCasing* e = Drop({500, 100, 0, 1}, {0, -60, 0, 0});
  e->variant = OBJ_CASING_ENEMY;
  Frames(1);
  // The move would end at 30, under the surface, so the casing is put back on it. Its lifetime is
  // cleared instead of the slot being released on the spot, so it lasts until the next frame.
  EXPECT_FLOAT_EQ(c->position.y, 50.0f);
  EXPECT_EQ(c->lifetime, 0);
  ASSERT_EQ(CallLog::Of(OBJ_CALL_RIPPLE).size(), 2u);
  EXPECT_FLOAT_EQ(CallLog::Of(OBJ_CALL_RIPPLE)[0].value, 0.5f);
  EXPECT_EQ(CallLog::Pairs(OBJ_CALL_SOUND), (std::vector<std::pair<int, int>>{{2, 10}}));
  Frames(1);
  EXPECT_FALSE(Live(c));
  EXPECT_FALSE(Live(e));
}

TEST_F(Casings, ARefusedModelGivesItsSlotBackAndAFullPoolGivesNull) {
  const Data d = Model(1);
  const Vec4 at{0, 0, 0, 1}, zero{0, 0, 0, 0};
  EXPECT_EQ(ObjCreateCasing(d.model, 8, d.textures, d.textureLength, &at, &zero, &zero, 10, 50, 30, 3, 2), nullptr);
  EXPECT_FALSE(UnitIsLive(g_ObjPool.UnitAt(g_ObjPool.Capacity() - 1))) << "released again";
  // With two slots the third creation finds none free, and Drop passes the null on.
  ObjPoolInit(2);
  EXPECT_NE(Drop(at, zero), nullptr);
  EXPECT_NE(Drop(at, zero), nullptr);
  EXPECT_EQ(Drop(at, zero), nullptr);
  ObjCasingSetParams(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0);  // ignored
}

}  // namespace

}  // namespace object_debris_obj_casing_test
