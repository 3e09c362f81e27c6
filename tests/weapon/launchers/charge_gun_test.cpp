// The charge gun of weapon 46: it is not ready again for 60 frames after a shot, an uncharged release
// makes three blast spheres, a charged one five beams that count as one shot, and the held full
// charge pulses the pad every 9 frames.
#include "prog/weapon/launchers/charge_gun.h"
#include "weapon/weapon_fixture.h"

namespace weptest {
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

}  // namespace
}  // namespace weptest
