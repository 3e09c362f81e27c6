// The aim and the lock-on: the per-weapon parameters, the yaw offset's two limits and the body turn
// beyond them, the recoil's kick (scaled, of the weapon's vertical and horizontal amplitudes) and sway,
// the lock-on score by distance and cone, the doors and item boxes only ahead, the switch that keeps
// the target only without another, and a target gone from its slot.
#include "prog/player/weapon/pl_aim.h"

#include <gtest/gtest.h>

#include <cmath>

#include "player/weapon_fixture.h"
#include "prog/player/family/rapid.h"
#include "prog/player/weapon/pl_lock_on.h"

namespace pltest {
namespace player_weapon_pl_aim_test {
namespace {

class AimTest : public WeaponTest {
 public:
  void TearDown() override {
    g_PadChannels[0].button = 0;
    WeaponTest::TearDown();
  }
  // A lockable character (with a skeleton of one joint) at a point, its aim point 1000 up.
  EnemyBase* Target(uint8_t id, float x, float z) {
    auto* u = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
    u->id = id;
    u->hp = u->hpMax = 100;
    u->stateBits |= 0x20;
    u->position = u->prevPosition = Vec4{x, 0.0f, z, 1.0f};
    models_.push_back(worldtest::ModelBin({{255, 0.0f, 0.0f, 0.0f}}));
    packs_.push_back(worldtest::TexturePack());
    ModelSetData(u, models_.back().data(), static_cast<uint32_t>(models_.back().size()), packs_.back().data(),
                 static_cast<uint32_t>(packs_.back().size()));
    u->aimOffset[1] = 1000.0f;
    u->Update();
    return u;
  }
  std::vector<Bytes> models_, packs_;
};

constexpr uint64_t kReady = PL_PAD_READY;

TEST_F(AimTest, TheParametersByWeapon) {
  struct Case {
    uint32_t weapon;
    uint8_t variant;
    float turn, limit, pitch;
  } const cases[] = {{4, 0, 1.5f, 0.06283186f, 1.2f},    {11, 0, 1.15f, 0.006544985f, 1.15f},
                     {14, 1, 1.2f, 0.006544985f, 1.5f},  {19, 2, 1.2f, 0.006544985f, 1.5f},
                     {14, 0, 1.0f, 0.20943952f, 1.0f},   {19, 0, 1.0f, 0.20943952f, 1.0f},
                     {22, 0, 1.2f, 0.006544985f, 1.5f},  {16, 0, 1.2f, 0.10471976f, 1.5f},
                     {1, 0, 1.0f, 0.20943952f, 1.0f}};
  for (const Case& c : cases) {
    const PlAimParams k = PlAimParamsFor(c.weapon, c.variant);
    EXPECT_EQ(k.turn, c.turn) << c.weapon << "/" << int{c.variant};
    EXPECT_EQ(k.yawLimit, c.limit) << c.weapon << "/" << int{c.variant};
    EXPECT_EQ(k.pitch, c.pitch) << c.weapon << "/" << int{c.variant};
  }
}

TEST_F(AimTest, TheYawOffsetStopsAtBOneWayAndAt08BTheOtherThenTheBodyTurns) {
  const float b = 0.20943952f;
  for (const auto& [pad, limit] : {std::pair{PAD_RIGHT, b}, std::pair{PAD_LEFT, -0.8f * b}}) {
    PlayerBase* p = Armed(WepFamilyRapid, 1, 0);
    ToHold(p, kReady);
    const float yaw = p->rotation.y;
    g_PadChannels[0].button = pad;
    Frames(30, kReady);
    g_PadChannels[0].button = 0;
    EXPECT_NEAR(PlAimYawOffset(p), limit, 1e-5f) << pad;
    EXPECT_GT(std::fabs(p->rotation.y - yaw), 0.01f) << pad;  // the body took the rest
    EXPECT_EQ(p->rotation.y > yaw, limit > 0.0f) << pad;
  }
}

TEST_F(AimTest, TheKickIsScaledAndTakesTheVerticalAmplitudeForThePitch) {
  PlayerBase* p = Armed(WepFamilyRapid, 1, 0);
  const float base = 0.3f * kPlTwoOverPi;
  const auto steady = [&] {
    float yaw = 0.0f;
    PlShotRecoil(p, PL_RECOIL_STEADY, &base, &yaw);
  };
  // With the scale still 0 a shot does not kick.
  weapon_.aimSway[WEP_SWAY_HORIZONTAL] = 0.1f;
  weapon_.aimSway[WEP_SWAY_VERTICAL] = 0.05f;
  weapon_.aimSway[WEP_SWAY_DRIFT_HORIZONTAL] = weapon_.aimSway[WEP_SWAY_DRIFT_VERTICAL] = 0.005f;
  steady();
  float yaw = 0.0f;
  EXPECT_EQ(PlShotRecoil(p, PL_RECOIL_SHOT, &base, &yaw), base);
  EXPECT_EQ(yaw, 0.0f);
  // ... but the sway at rest drifts, held within the kick's amplitudes of the steady aim.
  float value = base, drifted = 0.0f;
  for (int i = 0; i < 50; ++i) {
    value = PlShotRecoil(p, PL_RECOIL_REST, &value, &drifted);
    EXPECT_LE(std::fabs(value - base), 0.05f * kPlTwoOverPi + 1e-6f);
    EXPECT_LE(std::fabs(drifted), 0.1f + 1e-6f);
  }
  EXPECT_NE(value, base);
  // Only a horizontal amplitude: a shot kicks the yaw offset and never the pitch.
  PlRecoilScaleSet();
  weapon_.aimSway[WEP_SWAY_VERTICAL] = 0.0f;
  steady();
  float kicked = 0.0f;
  for (int i = 0; i < 20; ++i) {
    yaw = 0.0f;
    EXPECT_FLOAT_EQ(PlShotRecoil(p, PL_RECOIL_SHOT, &base, &yaw), base);
    EXPECT_LE(std::fabs(yaw), 0.2f * 0.1f + 1e-6f);
    kicked = std::fmax(kicked, std::fabs(yaw));
  }
  EXPECT_GT(kicked, 0.0f);
}

TEST_F(AimTest, TheLockOnScoreByDistanceAndCone) {
  PlayerBase* p = MakePlayer();
  ASSERT_EQ(p->rotation.y, 0.0f);
  const Vec4 eye{0.0f, 1000.0f, 0.0f, 1.0f};
  struct Case {
    float x, z, limit, score;
  } const cases[] = {
      {0, 3000, 0, 9.0e6f},                      // ahead and near: the distance
      {0, 5000, 0, 2.5e7f + 4.0e10f},           // ahead, beyond 4000
      {3000, 0, 0, 9.0e6f + 1.0e10f},           // beside
      {6000, 0, 0, 3.6e7f + 9.0e10f},           // beside and far
      {0, 11000, 0, 1.0e12f},                   // past the default limit
      {0, 16000, 4.0e8f, 2.56e8f + 1.6e11f},    // beyond 15000 within a larger limit
  };
  for (const Case& c : cases) {
    EnemyBase* u = Target(0x10, c.x, c.z);
    EXPECT_FLOAT_EQ(PlLockOnScore(&eye, u, c.limit), c.score) << c.x << "/" << c.z;
    g_EnemyPool.ReleaseNow(u);
  }
}

TEST_F(AimTest, DoorsAndItemBoxesAreLockedOnlyWithin60DegreesAhead) {
  g_OptionWork->optionBits |= PL_OPTION_LOCK_ON;
  MakePlayer();
  const Vec4 eye{0.0f, 1000.0f, 0.0f, 1.0f};
  for (const uint8_t id : {uint8_t{0x51}, uint8_t{0x53}, uint8_t{0x10}}) {
    EnemyBase* ahead = Target(id, 1000.0f, 3000.0f);  // 18 degrees off
    EnemyBase* side = Target(id, 3000.0f, 1000.0f);   // 72 degrees off
    EXPECT_TRUE(PlLockOnValid(ahead, &eye)) << int{id};
    EXPECT_EQ(PlLockOnValid(side, &eye), id == 0x10) << int{id};
    g_EnemyPool.ReleaseNow(ahead);
    g_EnemyPool.ReleaseNow(side);
  }
}

TEST_F(AimTest, TheSwitchKeepsTheTargetOnlyWhenNoOtherIsValid) {
  g_OptionWork->optionBits |= PL_OPTION_LOCK_ON;
  PlayerBase* p = MakePlayer();
  EnemyBase* a = Target(0x10, 0.0f, 3000.0f);
  PlLockOnAcquire(p);
  ASSERT_EQ(p->lockTarget.Get(), a);
  EXPECT_EQ(p->weaponHolder.lockCountdown, 10);
  PlLockOnSwitch(p);
  EXPECT_EQ(p->lockTarget.Get(), a);  // alone: kept
  EnemyBase* b = Target(0x10, 0.0f, 6000.0f);
  PlLockOnSwitch(p);
  EXPECT_EQ(p->lockTarget.Get(), b);  // another valid one takes it
  a->hp = 0;
  b->hp = 0;
  PlLockOnSwitch(p);
  EXPECT_EQ(p->lockTarget.Get(), nullptr);  // none valid: dropped
  g_OptionWork->optionBits &= ~PL_OPTION_LOCK_ON;
  b->hp = 100;
  PlLockOnAcquire(p);
  EXPECT_EQ(p->lockTarget.Get(), nullptr);  // without the option
}

TEST_F(AimTest, ATargetGoneFromItsSlotIsNoTargetForTheNextInIt) {
  g_OptionWork->optionBits |= PL_OPTION_LOCK_ON;
  PlayerBase* p = MakePlayer();
  EnemyBase* a = Target(0x10, 3000.0f, 3000.0f);
  PlLockOnAcquire(p);
  ASSERT_EQ(p->lockTarget.Get(), a);
  g_EnemyPool.ReleaseNow(a);
  EnemyBase* b = Target(0x10, -3000.0f, 3000.0f);
  ASSERT_EQ(static_cast<void*>(b), static_cast<void*>(a));  // the same slot
  const float yaw = p->rotation.y;
  PlLockOnStep(p);
  EXPECT_EQ(p->lockTarget.Get(), nullptr);
  EXPECT_EQ(p->rotation.y, yaw);
}

}  // namespace
}  // namespace player_weapon_pl_aim_test
}  // namespace pltest
