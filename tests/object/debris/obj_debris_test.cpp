// Thrown projectiles: the invisible one of the core package that hits all the same, the sweep that
// posts one hit into each character it passes (none with hit kind 0), the attack record's hit on the
// player with its sound and vibration (no vibration with a hit effect), the floor and wall impacts
// with their effects, the setters' refusal of other kinds, and a projectile with no flight that stays.
#include "prog/object/debris/obj_debris.h"

#include <gtest/gtest.h>

#include "object/object_room.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/object/common/obj_kinds.h"

namespace object_debris_obj_debris_test {

namespace {

using objtest::CallLog;

constexpr EmAttackParam kBite{300.0f, 8, 100, 0, 0, 0};

class Projectiles : public objtest::ObjectRoom {
 protected:
  // The low bits of flagWord hold the hit kind, so OBJ_DEBRIS_FLAG_SWEEP | 5 is a sweep that hits
  // with kind 5.
  ObjDebris* Throw(ModelObject* owner, const Vec4& at, const Vec4& velocity, uint32_t flagWord, bool model = true,
                   const EmAttackParam* attack = nullptr) {
    const Data d = Model(1);
    const Vec4 zero{0, 0, 0, 0};
    ObjDebris* o = model ? ObjCreateDebris(owner, d.model, d.modelLength, d.textures, d.textureLength, &at, &zero, flagWord, attack)
                         : ObjCreateDebris(owner, nullptr, 0, nullptr, 0, &at, &zero, flagWord, attack);
    if (o) {
      // The 100 is the sweep radius and the 30 the lifetime in frames; creation alone gives no
      // flight.
      ObjDebrisSetMotion(o, &velocity, 0.0f, 100.0f, 30);
      // (8, 5) is the sound a hit on a character or on the player makes.
      ObjDebrisSetPair(o, 8, 5);
    }
    return o;
  }
};

TEST_F(Projectiles, WithoutModelDataItIsInvisibleButSweepsOneHitIntoEachCharacter) {
  LoadCore();
  EnemyBase* thrower = Character(0x30, {-3000, 0, 0, 1}, 4);
  EnemyBase* target = Character(0x10, {0, 0, 0, 1}, 4);
  enemy_test::Capsule(target, 0, 200, 1500);
  ObjDebris* o = Throw(thrower, {-1000, 800, 0, 1}, {200, 0, 0, 0}, OBJ_DEBRIS_FLAG_SWEEP | 5, false);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->id, OBJ_KIND_PROJECTILE);
  EXPECT_FALSE(o->flags & OBJ_FLAG_DRAWN);
  // After the first pair come the effects for a wall, for the floor and for a hit on a character,
  // so (29, 3) stands for the hit.
  ObjDebrisSetEffects(o, 0, 0, 29, 1, 29, 2, 29, 3, 0);
  // Ten frames at 200 units carry it from x -1000 to 1000, right through the target at 0 and well
  // inside its 30-frame lifetime.
  Frames(10);
  EXPECT_EQ(target->hitRecord.kind, 5);
  EXPECT_TRUE(target->hitRecord.state & EM_HIT_PENDING);
  EXPECT_FALSE(o->control & OBJ_DEBRIS_SWEEP) << "one sweep hit";
  EXPECT_EQ(CallLog::Count(OBJ_CALL_EFFECT, 29, 3), 1);
  EXPECT_EQ(CallLog::Count(OBJ_CALL_SOUND, 8, 5), 1);
  EXPECT_EQ(CallLog::Of(OBJ_CALL_SOUND)[0].subBank, 0x30) << "the thrower's id";
  EXPECT_TRUE(Live(o)) << "it flies on through the character";
}

TEST_F(Projectiles, HitKind0TurnsTheSweepOff) {
  EnemyBase* target = Character(0x10, {0, 0, 0, 1}, 4);
  enemy_test::Capsule(target, 0, 200, 1500);
  // The same path through the same capsule as in the test above, but the flag word has 0 as its
  // hit kind, so the sweep flag by itself posts nothing.
  Throw(nullptr, {-1000, 800, 0, 1}, {200, 0, 0, 0}, OBJ_DEBRIS_FLAG_SWEEP);
  Frames(10);
  EXPECT_FALSE(target->hitRecord.state & EM_HIT_PENDING);
}

TEST_F(Projectiles, TheAttackRecordHitsThePlayerWithSoundAndVibrationOnlyWithoutAHitEffect) {
  for (bool effect : {false, true}) {
    SCOPED_TRACE(effect);
    CallLog::Calls().clear();
    enemy_test::ScriptedPlayer* player = NewPlayer();
    player->position = player->prevPosition = Vec4{0, 0, 0, 1};
    player->CalcMatrix();
    enemy_test::Capsule(player, 0, 300, 1500);
    EnemyBase* thrower = Character(0x30, {-3000, 0, 0, 1}, 4);
    ObjDebris* o = Throw(thrower, {-600, 800, 0, 1}, {100, 0, 0, 0}, OBJ_DEBRIS_FLAG_ATTACK, true, &kBite);
    if (effect) ObjDebrisSetEffects(o, 0, 0, 0, 0, 0, 0, 37, 4, 1);
    Frames(6);
    EXPECT_FALSE(o->control & OBJ_DEBRIS_ATTACK);
    EXPECT_EQ(CallLog::Of(OBJ_CALL_VIBRATION).size(), effect ? 0u : 1u);
    EXPECT_EQ(CallLog::Count(OBJ_CALL_EFFECT, 37, 4), effect ? 1 : 0);
    EXPECT_EQ(CallLog::Count(OBJ_CALL_SOUND, 8, 5), 1);
    // The second pass needs the start of the first: the units and the projectile are released, the
    // global player pointer is cleared so that it does not point at a released unit, and the
    // player's health is set back to 1000.
    g_EnemyPool.ReleaseNow(player);
    g_EnemyPool.ReleaseNow(thrower);
    g_PlayerUnit = nullptr;
    ObjRelease(&g_ObjPool, o);
    g_SystemWork->game.playerHp = 1000;
  }
}

TEST_F(Projectiles, AFloorAndAWallEndItWithTheirEffects) {
  // Both cross their surface in the second frame: one goes 300, 100, -100 through the floor at 0,
  // the other 2500, 2900, 3300 through the wall at x 3000.
  ObjDebris* down = Throw(nullptr, {0, 300, 0, 1}, {0, -200, 0, 0}, 0);
  ObjDebris* across = Throw(nullptr, {2500, 300, 0, 1}, {400, 0, 0, 0}, 0);
  for (ObjDebris* o : {down, across}) ObjDebrisSetEffects(o, 0, 0, 29, 1, 29, 2, 0, 0, 0);
  // Gives the floor effect a yaw to take over; the wall effect gets its own from the wall's
  // normal.
  down->rotation.y = 0.5f;
  Frames(2);
  EXPECT_FALSE(Live(down));
  EXPECT_FALSE(Live(across));
  const std::vector<ObjCall> effects = CallLog::Of(OBJ_CALL_EFFECT);
  ASSERT_EQ(effects.size(), 2u);
  // The two effects may be logged in either order, so they are told apart by their second number,
  // 1 for the wall and 2 for the floor.
  const ObjCall& wall = effects[0].b == 1 ? effects[0] : effects[1];
  const ObjCall& floor = effects[0].b == 2 ? effects[0] : effects[1];
  EXPECT_NEAR(floor.position.y, 10.0f, 1e-3f) << "10 above the floor";
  EXPECT_FLOAT_EQ(floor.rotation.y, 0.5f);
  EXPECT_NEAR(wall.position.x, 3000.0f, 1e-2f);
  EXPECT_NEAR(wall.rotation.y, std::atan2(1.0f, 0.0f), 1e-4f) << "facing away from the wall's normal (-1, 0, 0)";
}

TEST_F(Projectiles, LifetimeEndsItWithTheWallEffectAndWithoutAFlightItStays) {
  ObjDebris* timed = Throw(nullptr, {0, 3000, 0, 1}, {0, 0, 0, 0}, 0);
  ObjDebrisSetEffects(timed, 0, 0, 29, 1, 0, 0, 0, 0, 0);
  const Data d = Model(1);
  const Vec4 at{0, 3000, 500, 1}, zero{0, 0, 0, 0};
  // Made without Throw, because ObjDebrisSetMotion is what gives a projectile its flight and
  // lifetime. It is still there after 331 frames.
  ObjDebris* still = ObjCreateDebris(nullptr, d.model, d.modelLength, d.textures, d.textureLength, &at, &zero, 0, nullptr);
  Frames(31);
  EXPECT_FALSE(Live(timed));
  EXPECT_EQ(CallLog::Count(OBJ_CALL_EFFECT, 29, 1), 1);
  Frames(300);
  EXPECT_TRUE(Live(still));
  EXPECT_FLOAT_EQ(still->position.y, 3000.0f);
}

TEST_F(Projectiles, TheSettersIgnoreOtherKindsAndReleasedProjectiles) {
  ObjDebris* o = Throw(nullptr, {0, 3000, 0, 1}, {0, 0, 0, 0}, 0);
  const Vec4 fast{1, 2, 3, 0};
  ObjDebrisSetMotion(o, &fast, 1.0f, 0.25f, 7);
  EXPECT_FLOAT_EQ(o->sweepRadius, 1.0f) << "a radius below 1 becomes 1";
  ObjRelease(&g_ObjPool, o);
  ObjDebrisSetMotion(o, &fast, 1.0f, 50.0f, 9);
  // The slot can still be read after the release; the 7 of the earlier call, not 9, shows that the
  // later one was refused.
  EXPECT_EQ(o->lifetime, 7);
  ModelObject* other = static_cast<ModelObject*>(g_ObjPool.Create(0));
  // Nothing is compared after the calls with a foreign kind and with null; they just have to
  // return.
  ObjDebrisSetPair(other, 1, 1);
  ObjDebrisSetMotion(nullptr, &fast, 1.0f, 50.0f, 9);
}

}  // namespace

}  // namespace object_debris_obj_debris_test
