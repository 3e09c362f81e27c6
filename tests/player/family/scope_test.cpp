// The scope family: the scope view taken with the aim hold, the shot from its eye, weapon 9's bolt out
// of the scope and back, weapon 10's interval by fire-rate level, and a release mid-interval.
#include "prog/player/family/scope.h"

#include <gtest/gtest.h>

#include <cmath>

#include "player/weapon_fixture.h"
#include "prog/world/camera/cam_view.h"

namespace pltest {
namespace player_family_scope_test {
namespace {

using ScopeTest = CameraWeaponTest;

constexpr uint64_t kReady = PL_PAD_READY, kFire = PL_PAD_READY | PL_PAD_FIRE;

bool ScopeView() { return StatFlagTest(CAM_STAT_SCOPE_VIEW); }

// Frames in the shot's recovery before the aim hold again.
int Interval(PlayerBase* p) {
  int frames = 0;
  while (p->routine[2] == 2 && p->routine[3] == 1 && frames < 100) {
    PlayerTest::Frame(kReady);
    ++frames;
  }
  return frames;
}

TEST_F(ScopeTest, Weapon10ShootsFromTheScopesEyeAndWaitsItsInterval) {
  for (const auto& [level, wait] : {std::pair{0, 43}, std::pair{1, 12}}) {
    g_SystemWork->game.fireRateLevel = static_cast<uint8_t>(level);
    PlayerBase* p = Armed(WepFamilyScope, 10, 3);
    ToHold(p, kReady);
    EXPECT_TRUE(ScopeView());
    EXPECT_TRUE(p->playerFlags & PL_FLAG_CAMERA_OVERRIDE);
    Frames(6, kReady);  // the hold's lock-out of 5 frames runs out
    shots_.shots.clear();
    Frame(kFire);
    Frame(kReady);
    ASSERT_EQ(shots_.shots.size(), 1u);
    const ShotRecord& s = shots_.shots[0];
    EXPECT_EQ(s.kind, 10);
    const float dx = s.to.x - s.from.x, dy = s.to.y - s.from.y, dz = s.to.z - s.from.z;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 200000.0f, 1.0f);
    EXPECT_EQ(weapon_.state, WEP_STATE_FIRE);
    EXPECT_FALSE(WepShowFlag(&weapon_, 1));  // hidden in the scope
    EXPECT_EQ(Interval(p), wait + 1) << level;  // word 4 counts past the interval
    EXPECT_EQ(Routine(), "(0,6,1,0)");
  }
}

TEST_F(ScopeTest, Weapon9WorksItsBoltOutOfTheScopeAndGoesBackIn) {
  PlayerBase* p = Armed(WepFamilyScope, 9, 3);
  ToHold(p, kReady);
  Frames(6, kReady);
  Frame(kFire);
  Frame(kReady);
  Interval(p);
  Frame(kReady);
  EXPECT_EQ(Routine(), "(0,6,2,3)");  // the bolt
  EXPECT_FALSE(ScopeView());
  EXPECT_TRUE(WepShowFlag(&weapon_, 1));
  for (int i = 0; i < 60 && p->routine[2] == 2; ++i) Frame(kReady);
  EXPECT_EQ(Routine(), "(0,6,1,0)");
  EXPECT_TRUE(ScopeView());
}

TEST_F(ScopeTest, AReleaseMidIntervalLowersOnlyAfterMoreThan10Frames) {
  PlayerBase* p = Armed(WepFamilyScope, 10, 3);
  ToHold(p, kReady);
  Frames(6, kReady);
  Frame(kFire);
  Frame(kReady);
  int frames = 0;
  while (p->routine[2] == 2 && frames < 60) {
    Frame(0);
    ++frames;
  }
  EXPECT_EQ(frames, 11);  // the recovery counts on past 10 with the ready let go
  EXPECT_EQ(Routine(), "(0,6,3,0)");
  Frame(0);
  EXPECT_EQ(p->routine[1], PL_NORMAL_IDLE);
  EXPECT_FALSE(ScopeView());
}

}  // namespace
}  // namespace player_family_scope_test
}  // namespace pltest
