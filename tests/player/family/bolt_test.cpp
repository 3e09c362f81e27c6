// The bolt-action and hand-reload families: the cycle in the fire motion, the unloaded mark after the
// last shot and the cycle (not a shot) at the next press, the hand reload inside the fire step.
#include "prog/player/family/bolt.h"

#include <gtest/gtest.h>

#include "player/weapon_fixture.h"
#include "prog/player/family/hand_reload.h"

namespace pltest {
namespace player_family_bolt_test {
namespace {

using BoltTest = WeaponTest;

constexpr uint64_t kReady = PL_PAD_READY, kFire = PL_PAD_READY | PL_PAD_FIRE;

void Fire(PlayerBase* p) {
  PlayerTest::Frame(kFire);
  for (int i = 0; i < 200 && p->routine[2] != 1; ++i) PlayerTest::Frame(kReady);
}

TEST_F(BoltTest, TheLastShotLeavesTheBoltUncycledAndThePressAfterAReloadCyclesIt) {
  PlayerBase* p = Armed(WepFamilyBoltAction, 48, 2);
  ToHold(p, kReady);
  Fire(p);  // a shot left: the bolt cycles in the fire motion
  EXPECT_EQ(weapon_.used, 1);
  EXPECT_EQ(weapon_.Count("ShotShown"), 1);
  EXPECT_FALSE(weapon_.classCounter & WEP_MARK_UNLOADED);
  Frames(2, kReady);
  Fire(p);  // the last: the bolt stays back
  EXPECT_EQ(weapon_.used, 2);
  EXPECT_EQ(weapon_.Count("ShotShown"), 1);
  EXPECT_TRUE(weapon_.classCounter & WEP_MARK_UNLOADED);
  // Rounds come in from elsewhere: the press cycles (the reload step) instead of firing.
  weapon_.shots = 3;
  Frames(2, kReady);
  Frame(kFire);
  EXPECT_EQ(Routine(), "(0,6,4,0)");
  for (int i = 0; i < 200 && p->routine[2] == 4; ++i) Frame(kReady);
  EXPECT_EQ(weapon_.used, 2);
  EXPECT_FALSE(weapon_.classCounter & WEP_MARK_UNLOADED);
  Frames(2, kReady);
  Frame(kFire);
  EXPECT_EQ(Routine(), "(0,6,2,0)");  // now it fires
}

TEST_F(BoltTest, TheHandReloadTakesTheNextShotAtFrames16And35AndHasNoReloadStep) {
  PlayerBase* p = Armed(WepFamilyHandReload, 28, 3);
  ToHold(p, kReady);
  weapon_.calls.clear();
  offHand_.calls.clear();
  Frame(kFire);
  Frame(kReady);  // the shot: frame 1 of the fire motion
  EXPECT_EQ(weapon_.state, WEP_STATE_FIRE);
  int shown = -1, loaded = -1;
  for (int f = 2; f < 100 && p->routine[2] == 2; ++f) {
    Frame(kReady);
    if (shown < 0 && WepShowFlag(&offHand_, 1)) shown = f;
    if (loaded < 0 && weapon_.Logged("ShotShown")) loaded = f;
  }
  EXPECT_EQ(shown, 16 + 1);  // the frames whose step passes frames 16 and 35
  EXPECT_EQ(loaded, 35 + 1);
  EXPECT_FALSE(WepShowFlag(&offHand_, 1));
  EXPECT_EQ(Routine(), "(0,6,1,0)");
  Frames(2, kReady);
  Frame(kReady | PL_PAD_RELOAD);
  EXPECT_EQ(p->routine[2], 1);  // the reload button does nothing here
}

}  // namespace
}  // namespace player_family_bolt_test
}  // namespace pltest
