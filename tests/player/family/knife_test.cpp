// The knife and charge families: the knife's reach and live frames by kind, the first live frame's
// three tests, the release during the draw, its partner call with no partner present; the charge
// gun firing on release, its charged view by variant, and a weapon without the charging flag.
#include "prog/player/family/knife.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "player/weapon_fixture.h"
#include "prog/player/family/charge.h"
#include "prog/player/family/single.h"
#include "prog/world/camera/cam_view.h"

namespace pltest {
namespace player_family_knife_test {
namespace {

using KnifeTest = CameraWeaponTest;

constexpr uint64_t kKnife = PL_PAD_KNIFE;

// Frames of the knife button until the knife is held (0, 11, 1, _).
void DrawKnife(const PlayerBase* p) {
  // The draw is cut off after 30 frames without reporting a failure, so a caller has to check the
  // routine itself before relying on the knife being held.
  for (int i = 0; i < 30 && !(p->routine[1] == PL_NORMAL_KNIFE && p->routine[2] == 1); ++i) PlayerTest::Frame(kKnife);
}

float Distance(const Vec4& a, const Vec4& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Each case counts the shot records added by every frame of the strike and files them under the
// motion frame that made them. The map is ordered, so its first and last keys are the first and
// last live frames: 6 and 10 for kind 0.
TEST_F(KnifeTest, TheBladeReachesByKindAndTestsOnlyInItsLiveFrames) {
  struct Case {
    uint8_t kind;
    float reach;
    int firstLive, lastLive;
  } const cases[] = {{0, 750.0f, 6, 10}, {2, 900.0f, 7, 12}, {4, 1200.0f, 6, 10}};
  for (const Case& c : cases) {
    g_SystemWork->sysFlags |= PL_SYS_NO_PARTNER;  // kind 2 carries the knife under the no-partner rule
    PlayerBase* p = Armed(WepFamilySingle, 1, 0, c.kind);
    DrawKnife(p);
    ASSERT_EQ(p->routine[1], PL_NORMAL_KNIFE) << int{c.kind};
    ASSERT_EQ(p->routine[2], 1) << int{c.kind};
    Frames(2, kKnife);
    Frame(kKnife | PL_PAD_FIRE);
    ASSERT_EQ(Routine(), "(0,11,2,0)");
    // Emptied before the strike so that shots[0] further down is the first record of the first
    // live frame.
    shots_.shots.clear();
    std::map<int, int> perFrame;
    float first = -1.0f;
    for (int i = 0; i < 40 && p->routine[2] == 2; ++i) {
      const size_t before = shots_.shots.size();
      Frame(kKnife);
      if (shots_.shots.size() > before) {
        // The motion position is a float, so it is rounded to give a whole frame number as the
        // key.
        const int frame = static_cast<int>(std::lround(p->motion.position));
        perFrame[frame] = static_cast<int>(shots_.shots.size() - before);
        if (first < 0.0f) first = p->motion.position;
      }
    }
    ASSERT_FALSE(perFrame.empty()) << int{c.kind};
    EXPECT_EQ(perFrame.begin()->first, c.firstLive) << int{c.kind};
    EXPECT_EQ(perFrame.rbegin()->first, c.lastLive) << int{c.kind};
    EXPECT_EQ(perFrame.begin()->second, 3) << int{c.kind};  // no sweep from the previous tip
    // From the second live frame there is a previous tip to sweep from, which brings the count
    // from 3 to 7.
    EXPECT_EQ(std::next(perFrame.begin())->second, 7) << int{c.kind};
    const PlKnifeReach r = PlKnifeReachOf(c.kind);
    EXPECT_EQ(r.reach, c.reach);
    const ShotRecord& s = shots_.shots[0];
    EXPECT_EQ(s.kind, 16);
    EXPECT_TRUE(s.flags & WEP_SHOT_NO_IMPACT);
    // The record dates from the first live frame, while the joint is read after the loop has
    // ended, so the 30 units of tolerance also have to cover any movement of the joint in between.
    EXPECT_NEAR(Distance(s.to, PlPartPosition(p, r.tipJoint)), c.reach, 30.0f) << int{c.kind};
    g_SystemWork->sysFlags &= ~PL_SYS_NO_PARTNER;
  }
}

TEST_F(KnifeTest, ReleasingTheKnifeDuringTheDrawShowsTheWeaponAndStands) {
  Armed(WepFamilySingle, 1, 0);
  // Cleared first, so that finding the flag set at the end proves the release set it.
  WepSetShowFlag(&weapon_, 2, 0);
  Frame(kKnife);
  Frame(kKnife);
  ASSERT_EQ(Routine(), "(0,11,0,1)");
  Frame(0);
  EXPECT_EQ(Routine(), "(0,0,0,0)");
  EXPECT_TRUE(WepShowFlag(&weapon_, 2));
}

TEST_F(KnifeTest, ThePartnerCallStaysUsableWithTheKnifeOutAndNoPartnerPresent) {
  PlayerBase* p = Armed(WepFamilySingle, 1, 0);
  DrawKnife(p);
  ASSERT_EQ(g_PartnerUnit, nullptr);
  Frames(3, kKnife | PL_PAD_AREA_ACTION);
  EXPECT_EQ(p->routine[1], PL_NORMAL_KNIFE);
  EXPECT_EQ(p->routine[2], 1);
}

TEST_F(KnifeTest, TheChargeGunChargesWhileHeldFiresOnReleaseAndTakesItsViewOnlyWithVariantBit0) {
  for (const uint8_t variant : {uint8_t{0}, uint8_t{1}}) {
    g_SystemWork->game.weaponVariant = variant;
    PlayerBase* p = Armed(WepFamilyCharge, 46, 3);
    // Assigned whole rather than or-ed in, which also drops any charge marks left by the previous
    // variant's pass.
    weapon_.classCounter = WEP_CHARGE_READY;
    weapon_.chargeLimit = 10;
    ToHold(p, PL_PAD_READY);
    // Twice the limit of 10, so the counter reading exactly 10 afterwards shows that it stops
    // there.
    Frames(20, PL_PAD_READY | PL_PAD_FIRE);
    EXPECT_EQ(p->routine[2], 1) << int{variant};  // no shot while held
    EXPECT_TRUE(weapon_.classCounter & WEP_CHARGE_CHARGED);
    EXPECT_EQ(weapon_.chargeCounter, 10);
    EXPECT_EQ(StatFlagTest(CAM_STAT_SCOPE_VIEW) != 0, variant == 1) << int{variant};
    EXPECT_FALSE(weapon_.Logged("Fire"));
    Frame(PL_PAD_READY);  // released
    EXPECT_EQ(Routine(), "(0,6,2,0)");
    EXPECT_FALSE(StatFlagTest(CAM_STAT_SCOPE_VIEW));  // the charged view given back
    // The release frame only enters the fire step; the weapon's Fire call is looked for after this
    // second frame.
    Frame(PL_PAD_READY);
    EXPECT_TRUE(weapon_.Logged("Fire"));
    EXPECT_EQ(weapon_.state, WEP_STATE_FIRE);
    EXPECT_FALSE(weapon_.classCounter & (WEP_CHARGE_CHARGING | WEP_CHARGE_CHARGED));
  }
}

// WEP_CHARGE_READY is not set here, unlike in the test above. The button is both held and let go,
// because letting go is what fires a charged gun.
TEST_F(KnifeTest, AChargeGunNotYetRecoveredNeitherChargesNorFiresOnAPress) {
  PlayerBase* p = Armed(WepFamilyCharge, 46, 3);
  ToHold(p, PL_PAD_READY);
  Frames(5, PL_PAD_READY | PL_PAD_FIRE);
  Frames(2, PL_PAD_READY);
  EXPECT_EQ(p->routine[2], 1);
  EXPECT_FALSE(weapon_.classCounter & WEP_CHARGE_CHARGING);
  EXPECT_FALSE(weapon_.Logged("Fire"));
}

}  // namespace
}  // namespace player_family_knife_test
}  // namespace pltest
