// The thrown objects in a room the test builds (a floor at height 0, a wall across z at 3000): the
// launch velocity by weapon and strength, the bounce, the floor sounds, the grenade's fuse, the floor
// blasts of kinds 41 and 42, water, and the long fuses that end without a blast.
#include <cmath>

#include "prog/weapon/throwables/thrown_object.h"
#include "prog/world/collision/hit_system.h"
#include "weapon/weapon_fixture.h"

namespace weptest {
namespace weapon_throwables_thrown_test {
namespace {

float Yz(const Vec4& v) { return std::hypot(v.y, v.z); }

class ThrownTest : public WeaponObjectTest {
 public:
  void SetUp() override {
    WeaponObjectTest::SetUp();
    room_ = pltest::RoomMesh({{-8000.0f, 8000.0f, 3000.0f, -500.0f, 5000.0f, 0}});
    HitSystemInit(1, 8, room_.data(), static_cast<uint32_t>(room_.size()));
    Player(19);
  }
  // A thrown object of the weapon's kind and variant, launched at the strength.
  ThrownObject* Throw(uint8_t weapon, float strength = 0.0f) {
    g_SystemWork->game.weaponId = weapon;
    static const struct {
      uint8_t weapon, kind, variant;
    } kRows[] = {{19, 26, 0}, {22, 41, 1}, {23, 42, 2}, {25, 58, 3}, {31, 58, 4}, {32, 58, 5}};
    for (const auto& r : kRows) {
      if (r.weapon != weapon) continue;
      auto* t = dynamic_cast<ThrownObject*>(static_cast<RoomObject*>(g_ObjPool.CreateFromEnd(r.kind)));
      if (!t) return nullptr;
      t->variant = r.variant;
      ThrownObjectLaunch(t, nullptr, strength);
      return UnitIsLive(t) ? t : nullptr;
    }
    return nullptr;
  }
  // Held at a point with a velocity.
  static void Place(ThrownObject* t, Vec4 at, Vec4 velocity) {
    ModelSetPos(t, &at);
    t->prevPosition = at;
    t->velocity = velocity;
  }
  // Thrown with the logs cleared, then held 1000 up drifting ahead.
  ThrownObject* Dropped(uint8_t weapon) {
    log_.calls.clear();
    log_.shoots.clear();
    ThrownObject* t = Throw(weapon);
    if (t) Place(t, Vec4{0.0f, 1000.0f, 0.0f, 1.0f}, Vec4{0.0f, 0.0f, 50.0f, 0.0f});
    return t;
  }
  Bytes room_;
};

TEST_F(ThrownTest, TheLaunchVelocityIsTheWeaponsBaseScaledByTheStrength) {
  const float grenade = std::hypot(30.0f, 283.5f), light = std::hypot(5.0f, 500.0f);
  struct Case {
    uint8_t weapon;
    float strength, speed;
  } const cases[] = {{19, 0.0f, grenade},        {19, 0.5f, 1.5f * grenade},  {19, -0.5f, 0.8f * grenade},
                     {22, 1.0f, 2.0f * grenade}, {25, 0.0f, light},           {31, 0.5f, 1.5f * light},
                     {32, -1.0f, 0.6f * light},  {23, 0.1f, grenade}};
  for (const Case& c : cases) {
    const Vec4 v = ThrownVelocityLocal((g_SystemWork->game.weaponId = c.weapon, c.strength));
    EXPECT_NEAR(Yz(v), c.speed, 0.01f) << int{c.weapon} << " " << c.strength;
    EXPECT_LE(std::fabs(v.x), 15.0f);
  }
  // With no throw the grenade leaves at 30 up and 283.5 ahead, turned 15 degrees up.
  g_SystemWork->game.weaponId = 19;
  const Vec4 v = ThrownVelocityLocal(0.0f);
  EXPECT_NEAR(std::atan2(v.y, v.z), std::atan2(30.0f, 283.5f) + 0.2617994f, 1e-4f);
}

TEST_F(ThrownTest, AFloorBounceHalvesTheSpeedTurnsTheSpinAndLeavesAtLeast50Up) {
  ThrownObject* t = Throw(19);
  ASSERT_NE(t, nullptr);
  t->fuse = 1000;
  Place(t, Vec4{0.0f, 100.0f, 0.0f, 1.0f}, Vec4{0.0f, -120.0f, 40.0f, 0.0f});
  const float spin0 = t->spin[0], spin2 = t->spin[2];
  ObjUpdateAll(&g_ObjPool);  // down through the floor: the bounce
  ASSERT_GT(t->velocity.y, 0.0f);
  const float before = std::hypot(40.0f, 120.0f + t->gravity);
  EXPECT_NEAR(std::hypot(t->velocity.y, t->velocity.z), 0.5f * before, 1.0f);
  EXPECT_NEAR(t->spin[0], -0.8f * spin0, 1e-5f);
  EXPECT_NEAR(t->spin[2], -0.8f * spin2, 1e-5f);
  EXPECT_GE(t->position.y, 0.0f);
  // A slow fall leaves the floor at 50.
  Place(t, Vec4{0.0f, 30.0f, 0.0f, 1.0f}, Vec4{0.0f, -30.0f, 0.0f, 0.0f});
  ObjUpdateAll(&g_ObjPool);
  EXPECT_EQ(t->velocity.y, 50.0f);
}

TEST_F(ThrownTest, AGrenadeSoundsFourBouncesAtMostAndBlowsUpAtItsFuse) {
  ThrownObject* t = Throw(19, 1.0f);
  ASSERT_NE(t, nullptr);
  Place(t, Vec4{0.0f, 1500.0f, 0.0f, 1.0f}, t->velocity);
  const int frames = UntilGone(t, 100);
  EXPECT_EQ(frames, 46);  // 45 frames of fuse, then the blast
  EXPECT_LE(log_.Count("snd 5/6"), 4);
  EXPECT_GE(log_.Count("snd 5/6"), 1);
  ASSERT_EQ(log_.shoots.size(), 1u);
  EXPECT_EQ(log_.shoots[0].kind, 19);
  EXPECT_EQ(log_.shoots[0].reach, 6000.0f);
  EXPECT_EQ(log_.Count("snd 1/20"), 1);
  EXPECT_EQ(g_SystemWork->explosiveShot, 1);
}

TEST_F(ThrownTest, Kinds41And42BlowUpOnTheFloorLongBeforeTheirFuses) {
  for (uint8_t weapon : {uint8_t{22}, uint8_t{23}}) {
    SCOPED_TRACE(int{weapon});
    ThrownObject* t = Dropped(weapon);
    ASSERT_NE(t, nullptr);
    const int frames = UntilGone(t, 300);
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 30);  // at the floor
    if (weapon == 22) {
      EXPECT_EQ(log_.Count("snd 1/34"), 1);
      EXPECT_TRUE(log_.shoots.empty());
    } else {
      ASSERT_EQ(log_.shoots.size(), 1u);
      EXPECT_EQ(log_.shoots[0].kind, 23);
      EXPECT_EQ(log_.shoots[0].reach, 15000.0f);
    }
  }
}

TEST_F(ThrownTest, InWaterKinds41And42FizzleAndTheGrenadeStillBlowsUpAtItsFuse) {
  log_.water = true;
  log_.waterLevel = 400.0f;
  for (uint8_t weapon : {uint8_t{22}, uint8_t{23}}) {
    SCOPED_TRACE(int{weapon});
    ThrownObject* t = Dropped(weapon);
    ASSERT_NE(t, nullptr);
    EXPECT_GT(UntilGone(t, 300), 0);
    EXPECT_EQ(log_.Count("snd 1/34") + log_.Count("snd 1/19"), 0);  // no blast
    EXPECT_EQ(log_.Count(weapon == 22 ? "snd 1/35" : "snd 1/36"), 1);  // the fizzle
    EXPECT_TRUE(log_.shoots.empty());
  }
  ThrownObject* t = Dropped(19);
  ASSERT_NE(t, nullptr);
  EXPECT_NEAR(UntilGone(t, 100), 45, 1);  // its fuse, at rest in the water
  EXPECT_EQ(log_.Count("snd 1/23"), 1);  // the sunk grenade's blast
  ASSERT_EQ(log_.shoots.size(), 1u);
  EXPECT_EQ(log_.shoots[0].kind, 19);
}

TEST_F(ThrownTest, The300FrameFusesEndWithoutABlast) {
  HitSystemInit(1, 8, nullptr, 0);  // nothing to land on
  for (uint8_t weapon : {uint8_t{22}, uint8_t{23}, uint8_t{25}}) {
    SCOPED_TRACE(int{weapon});
    log_.calls.clear();
    log_.shoots.clear();
    ThrownObject* t = Throw(weapon);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(UntilGone(t, 400), 301);
    EXPECT_TRUE(log_.shoots.empty() || weapon == 25);
    EXPECT_EQ(log_.Count("snd 1/34") + log_.Count("snd 1/19") + log_.Count("snd 1/6"), 0);
  }
}

TEST_F(ThrownTest, ACutSceneLockReleasesEveryThrownObject) {
  std::vector<ThrownObject*> thrown;
  for (uint8_t weapon : {uint8_t{19}, uint8_t{22}, uint8_t{23}, uint8_t{25}}) thrown.push_back(Throw(weapon));
  for (ThrownObject* t : thrown) {
    ASSERT_NE(t, nullptr);
    t->OnEventLock(1);
    EXPECT_FALSE(UnitIsLive(t));
  }
  EXPECT_TRUE(log_.shoots.empty());  // gone without a blast
}

}  // namespace
}  // namespace weapon_throwables_thrown_test
}  // namespace weptest
