// The charge gun of weapon 46: it is not ready again for 60 frames after a shot, an uncharged release
// makes three blast spheres (none where a wall stands between the muzzle and it), a charged one five
// beams that count as one shot, and the held full charge pulses the pad every 9 frames.
#include <cmath>

#include "prog/weapon/launchers/charge_gun.h"
#include "prog/world/collision/hit_system.h"
#include "weapon/weapon_fixture.h"

namespace weptest {
namespace weapon_launchers_charge_gun_test {
namespace {

class ChargeTest : public WeaponObjectTest {
 public:
  WeaponBase* Gun() {
    PlayerBase* p = Player(46);
    UseWeaponPackage(WeaponPackageOf({7}, {6}));
    return Create("rel\\wep51.rel", p);
  }
  static bool Ready(const WeaponBase* w) { return w->classCounter & WEP_CHARGE_READY; }
};

TEST_F(ChargeTest, AfterAShotTheGunIsNotReadyFor60Frames) {
  WeaponBase* w = Gun();
  ASSERT_NE(w, nullptr);
  int frames = 0;  // since it was made, then since the shot (its own frame counted)
  while (!Ready(w) && frames < 100) Step(), ++frames;
  EXPECT_EQ(frames, 60);
  WepSetState(w, WEP_STATE_FIRE);
  Step();
  EXPECT_FALSE(Ready(w));
  w->ReturnToIdle();
  frames = 1;
  while (!Ready(w) && frames < 100) Step(), ++frames;
  EXPECT_EQ(frames, 60);
}

TEST_F(ChargeTest, ThreeSpheresUnchargedFiveBeamsChargedEachReleaseOneShot) {
  WeaponBase* w = Gun();
  ASSERT_NE(w, nullptr);
  struct Case {
    bool charged;
    std::vector<float> reaches;
  } const cases[] = {{false, {3300.0f, 1800.0f, 800.0f}}, {true, {6000.0f, 6000.0f, 6000.0f, 6000.0f, 6000.0f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charged);
    log_.shoots.clear();
    const uint32_t shots = g_SystemWork->game.chapterShots;
    w->ReturnToIdle();
    if (c.charged) w->classCounter |= WEP_CHARGE_CHARGED;
    WepSetState(w, WEP_STATE_FIRE);
    Step();
    std::vector<float> reaches;
    for (const pltest::ShotRecord& r : log_.shoots) {
      EXPECT_EQ(r.kind, 46);
      reaches.push_back(r.reach);
    }
    EXPECT_EQ(reaches, c.reaches);
    EXPECT_EQ(g_SystemWork->game.chapterShots, shots + 1);
  }
}

TEST_F(ChargeTest, TheHeldFullChargePulsesEvery9Frames) {
  WeaponBase* w = Gun();
  ASSERT_NE(w, nullptr);
  WepSetState(w, WEP_STATE_CHARGE);
  Step();
  w->classCounter |= WEP_CHARGE_CHARGING;
  Step();
  w->classCounter |= WEP_CHARGE_CHARGED;
  Step();  // the full charge: its sound and effect
  std::vector<int> pulses;
  log_.Since();
  for (int i = 1; i <= 40; ++i) {
    Step();
    for (const std::string& e : log_.Since())
      if (e == "vib 10") pulses.push_back(i);
  }
  ASSERT_GE(pulses.size(), 4u);
  for (size_t k = 1; k < pulses.size(); ++k) EXPECT_EQ(pulses[k] - pulses[k - 1], 9);
}

TEST_F(ChargeTest, ASphereBehindAWallFromTheMuzzleMakesNoShot) {
  WeaponBase* w = Gun();
  ASSERT_NE(w, nullptr);
  Step();
  const FrameObject* rootPart = ModelGetPart(w, 0);
  const Mtx44& root = rootPart ? rootPart->world : w->world;
  const auto point = [](const Mtx44& m, float x) {
    const Vec4 local{x, 0.0f, 0.0f, 1.0f};
    Vec4 out{};
    MtxApplyPoint(&m, &local, &out);
    return out;
  };
  // A wall across the gun's axis between the middle sphere and the far one.
  const Vec4 mid = point(root, -1500.0f), far = point(root, -3000.0f);
  ASSERT_GT(std::fabs(far.x - mid.x), 1000.0f);  // the gun lies along x
  const float x = 0.5f * (mid.x + far.x);
  const Bytes room = pltest::RoomMesh({{-8000.0f, 8000.0f, x, -5000.0f, 5000.0f, 0, 1},
                                       {-8000.0f, 8000.0f, x, -5000.0f, 5000.0f, 0, 2}});
  HitSystemInit(1, 8, room.data(), static_cast<uint32_t>(room.size()));
  log_.shoots.clear();
  WepSetState(w, WEP_STATE_FIRE);
  Step();
  std::vector<float> reaches;
  for (const pltest::ShotRecord& r : log_.shoots) reaches.push_back(r.reach);
  EXPECT_EQ(reaches, (std::vector<float>{1800.0f, 800.0f}));
  HitSystemInit(1, 8, nullptr, 0);
}

}  // namespace
}  // namespace weapon_launchers_charge_gun_test
}  // namespace weptest
