// The launcher family: the shot handed to the weapon, the hand-over after it (unless variant 2) and
// the take-back at the next aim-in, the side steps, and the knife from the lower step.
#include "prog/player/family/launcher.h"

#include <gtest/gtest.h>

#include "player/weapon_fixture.h"
#include "prog/world/camera/cam_view.h"

namespace pltest {
namespace player_family_launcher_test {
namespace {

// The launcher's aim-in lasts to frame 32.
class LauncherTest : public CameraWeaponTest {
 public:
  void AdjustFrames(std::map<uint32_t, uint16_t>& frames, const WepFamilySlots& layout) override {
    frames[layout.aimIn] = 40;
  }
};

constexpr uint64_t kReady = PL_PAD_READY, kFire = PL_PAD_READY | PL_PAD_FIRE;

TEST_F(LauncherTest, AShotHandsTheLauncherOverAtFrame18AndTheNextAimInTakesItBack) {
  PlayerBase* p = Armed(WepFamilyLauncher, 13, 2);
  ToHold(p, kReady);
  EXPECT_TRUE(StatFlagTest(CAM_STAT_SCOPE_VIEW));
  Frame(kFire);
  EXPECT_TRUE(weapon_.Logged("LauncherSetAim"));
  EXPECT_EQ(Routine(), "(0,6,2,0)");
  weapon_.calls.clear();
  const std::vector<TraceRow> expected = {
      {0, "(0,6,2,1)/3"}, {38, "(0,6,6,0)/3"}, {39, "(0,6,6,1)/3"}, {58, "(0,0,2,0)/6"}};
  EXPECT_EQ(Run(59, Hold(kReady)), expected);
  EXPECT_TRUE(p->playerFlags & PL_FLAG_HANDED_OVER);
  EXPECT_EQ(weapon_.Count("SetupOwner"), 1);
  EXPECT_EQ(weapon_.used, 1);
  // The next aim-in takes it back.
  Frames(30, 0);
  Frames(3, kReady);
  EXPECT_FALSE(p->playerFlags & PL_FLAG_HANDED_OVER);
  EXPECT_EQ(weapon_.Count("SetupOwner"), 2);
  EXPECT_TRUE(WepShowFlag(&weapon_, 0));
}

TEST_F(LauncherTest, Variant2KeepsTheLauncherAndAimsAgain) {
  g_SystemWork->game.weaponVariant = 2;
  PlayerBase* p = Armed(WepFamilyLauncher, 13, 2);
  ToHold(p, kReady);
  Frame(kFire);
  for (int i = 0; i < 100 && p->routine[2] == 2; ++i) Frame(kReady);
  EXPECT_EQ(Routine(), "(0,6,1,0)");
  EXPECT_FALSE(p->playerFlags & PL_FLAG_HANDED_OVER);
  EXPECT_FALSE(weapon_.Logged("Holster"));
}

TEST_F(LauncherTest, TheSideStepsAndTheKnifeFromTheLowerStep) {
  PlayerBase* p = Armed(WepFamilyLauncher, 13, 2);
  ToHold(p, kReady);
  Frames(4, kReady | PL_PAD_TURN_UP);
  EXPECT_EQ(Routine(), "(0,6,1,3)");
  Frame(kReady);
  EXPECT_EQ(Routine(), "(0,6,1,0)");
  // Ready let go with the knife button held: the knife-ready poses, then the knife at their end.
  Frame(PL_PAD_KNIFE);
  EXPECT_EQ(Routine(), "(0,6,3,0)");
  Frame(PL_PAD_KNIFE);
  EXPECT_EQ(Routine(), "(0,6,3,3)");
  EXPECT_FALSE(StatFlagTest(CAM_STAT_SCOPE_VIEW));
  for (int i = 0; i < 200 && p->routine[1] == PL_NORMAL_WEAPON_READY; ++i) Frame(PL_PAD_KNIFE);
  EXPECT_EQ(Routine(), "(0,11,1,0)");
  EXPECT_TRUE(weapon_.Logged("ToRest"));
}

}  // namespace
}  // namespace player_family_launcher_test
}  // namespace pltest
