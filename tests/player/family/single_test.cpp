// The single-shot family: repeated fire held by the fire-rate frame, the tilted and level reloads,
// weapon 2's aiming mark, and the releases.
#include "prog/player/family/single.h"

#include <gtest/gtest.h>

#include "player/weapon_fixture.h"

namespace pltest {
namespace player_family_single_test {
namespace {

using SingleTest = WeaponTest;

constexpr uint64_t kReady = PL_PAD_READY, kFire = PL_PAD_READY | PL_PAD_FIRE;

std::vector<int> Gaps(const std::vector<int>& at) {
  std::vector<int> gaps;
  for (size_t i = 1; i < at.size(); ++i) gaps.push_back(at[i] - at[i - 1]);
  return gaps;
}

TEST_F(SingleTest, FireHeldShootsAgainFromTheFireRateFrame) {
  // Weapon 4: frame 14 at level 0, frame 6 at level 4; the aim hold takes the next shot a frame later.
  for (const auto& [level, gap] : {std::pair{4, 7}, std::pair{0, 15}}) {
    g_SystemWork->game.fireRateLevel = static_cast<uint8_t>(level);
    Armed(WepFamilySingle, 4, 4);
    shots_.shots.clear();
    const std::vector<int> at = ShotFrames([](int i) { return i < 14 ? kReady : kFire; }, 80);
    ASSERT_EQ(at.size(), 4u) << level;
    EXPECT_EQ(Gaps(at), (std::vector<int>{gap, gap, gap})) << level;
    EXPECT_EQ(shots_.shots[0].kind, 4);
  }
}

TEST_F(SingleTest, ATiltedReloadAimsAgainAfterItsDoneFrameALevelOnePlaysOut) {
  // Weapon 4, level 0: a 60-frame reload done at frame 38.
  for (const bool tilted : {true, false}) {
    PlayerBase* p = Armed(WepFamilySingle, 4, 0);
    Frames(14, kReady);
    Frame(kFire);  // no shot loaded, the weapon can reload
    ASSERT_EQ(Routine(), "(0,6,4,0)");
    Frame(kReady);
    g_PlAim.value = tilted ? 0.5f : 0.0f;
    float reAimAt = -1.0f, last = 0.0f;
    int reAimFrames = 0;
    for (int i = 0; i < 100 && p->routine[2] == 4; ++i) {
      last = p->motion.position;
      Frame(kReady);
      if (p->routine[3] == 2 && reAimAt < 0.0f) reAimAt = p->motion.position;
      if (p->routine[3] == 3) ++reAimFrames;
    }
    EXPECT_EQ(Routine(), "(0,6,1,0)") << tilted;
    if (tilted) {
      EXPECT_GE(reAimAt, 38.0f);  // from the done frame on
      EXPECT_LT(reAimAt, 39.0f);
      EXPECT_EQ(reAimFrames, 8);  // the hold poses started, then eight blend frames
    } else {
      EXPECT_LT(reAimAt, 0.0f);
      EXPECT_GE(last, 59.0f);  // the motion played to its end
    }
  }
}

TEST_F(SingleTest, Weapon2sAimingMarkAndTheReleases) {
  PlayerBase* p = Armed(WepFamilySingle, 2, 1);
  Frame(kReady);
  Frame(kReady);
  EXPECT_TRUE(weapon_.classCounter & WEP_MARK_AIMING);
  Frames(14, kReady);
  Frame(kFire);
  Frame(kFire);
  EXPECT_EQ(p->routine[2], 2);
  EXPECT_FALSE(weapon_.classCounter & WEP_MARK_AIMING);  // cleared by the shot
  for (int i = 0; i < 20 && p->routine[2] == 2; ++i) Frame(kReady);
  EXPECT_TRUE(weapon_.classCounter & WEP_MARK_AIMING);  // set again at the fire-rate frame
  Frame(0);
  EXPECT_EQ(Routine(), "(0,0,2,0)");  // lowered
  EXPECT_EQ(weapon_.state, WEP_STATE_LOWER);
  EXPECT_FALSE(weapon_.classCounter & WEP_MARK_AIMING);
  // Let go during the aim-in: standing at once, or sub-state 17 under the action mark.
  for (const bool mark : {false, true}) {
    Frames(10, 0);
    Frame(kReady);
    Frame(kReady);
    if (mark) p->playerFlags |= PL_FLAG_ACTION_MARK;
    Frame(0);
    EXPECT_EQ(p->routine[1], mark ? PL_NORMAL_CROUCH_LOOK : PL_NORMAL_IDLE) << mark;
  }
}

}  // namespace
}  // namespace player_family_single_test
}  // namespace pltest
