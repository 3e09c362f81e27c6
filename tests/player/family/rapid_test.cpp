// The rapid-fire family on the player's test room with the fake weapon: the burst with its dry fire,
// the reloads (the blend-0 hold after one from the aim-in, the cancel by the done frame, the armoured
// costume's voiced every-fourth reload and its voice stopped by a hit) and the kind-2 exception.
#include "prog/player/family/rapid.h"

#include <gtest/gtest.h>

#include "player/weapon_fixture.h"
#include "prog/player/damage/pl_damage.h"

namespace pltest {
namespace player_family_rapid_test {
namespace {

using RapidTest = WeaponTest;

constexpr uint64_t kReady = PL_PAD_READY, kFire = PL_PAD_READY | PL_PAD_FIRE;

TEST_F(RapidTest, FiveLoadedShotsFireThreeFramesApartThenOneDryFireBackToTheHold) {
  Armed(WepFamilyRapid, 11, 5);
  const auto pads = [](int i) { return i < 20 ? kReady : kFire; };
  const std::vector<TraceRow> expected = {
      {0, "(0,6,0,0)/0"},  {1, "(0,6,0,1)/0"},  {6, "(0,6,1,4)/0"},  {13, "(0,6,1,0)/0"}, {14, "(0,6,1,1)/0"},
      {20, "(0,6,2,0)/0"}, {21, "(0,6,2,1)/3"}, {23, "(0,6,2,0)/3"}, {24, "(0,6,2,1)/3"}, {26, "(0,6,2,0)/3"},
      {27, "(0,6,2,1)/3"}, {29, "(0,6,2,0)/3"}, {30, "(0,6,2,1)/3"}, {32, "(0,6,2,0)/3"}, {33, "(0,6,2,1)/3"},
      {35, "(0,6,1,0)/3"}, {36, "(0,6,1,1)/3"},
  };
  EXPECT_EQ(Run(40, pads), expected);
  ASSERT_EQ(shots_.shots.size(), 5u);
  for (const ShotRecord& s : shots_.shots) {
    EXPECT_EQ(s.kind, 11);
    EXPECT_EQ(s.flags, 0);
    EXPECT_EQ(s.reach, 6000.0f);
  }
  EXPECT_EQ(weapon_.used, 5);
  EXPECT_EQ(g_PlAim.recoilScale, 0.2f);
  EXPECT_EQ(weapon_.raysInStep[2], 5);  // the sight line recomputed at each shot
}

TEST_F(RapidTest, AReloadFromTheAimInHoldsAtOnceAndOneFromTheHoldBlendsIn) {
  PlayerBase* p = Armed(WepFamilyRapid, 11, 0);
  Frames(3, kReady);
  Frame(kReady | PL_PAD_RELOAD);  // during the aim-in
  EXPECT_EQ(Routine(), "(0,6,4,0)");
  EXPECT_EQ(p->stateWork[PL_WORD_RELOAD_ENTRY], 1);
  for (int i = 0; i < 100 && p->routine[2] != 1; ++i) Frame(kReady);
  EXPECT_EQ(weapon_.state, WEP_STATE_RELOAD);
  Frame(kReady);  // the hold starts
  EXPECT_EQ(p->motion.blendTotal, 0);
  // Fire without a shot loaded reloads from the hold (word 0 = 0): that reload's hold blends in.
  Frames(2, kReady);
  Frame(kFire);
  EXPECT_EQ(Routine(), "(0,6,4,0)");
  for (int i = 0; i < 100 && p->routine[2] != 1; ++i) Frame(kReady);
  Frame(kReady);
  EXPECT_EQ(p->motion.blendTotal, 3);
}

TEST_F(RapidTest, ReleasingTheReadyLowersOnlyAfterTheReloadsDoneFrame) {
  g_SystemWork->game.reloadLevel = 2;  // weapon 11 at level 2: done at frame 30 of a 40-frame motion
  for (const int release : {20, 34}) {
    PlayerBase* p = Armed(WepFamilyRapid, 11, 0);
    Frames(14, kReady);
    Frame(kFire);
    ASSERT_EQ(Routine(), "(0,6,4,0)");
    Frame(kReady);  // the reload starts: frame 1
    for (int f = 2; f < release; ++f) Frame(kReady);
    Frames(2, 0);
    if (release < 30)
      EXPECT_EQ(p->routine[2], 4) << release;  // it goes on
    else
      EXPECT_EQ(p->routine[1], PL_NORMAL_IDLE) << release;  // lowered to standing
  }
}

TEST_F(RapidTest, TheArmouredCostumesWeapon12TakesTheLevel2MotionAndStream266EveryFourthReload) {
  g_SystemWork->game.costumeChoice = PL_COSTUME_SETTING_ARMOURED;
  PlayerBase* p = Armed(WepFamilyRapid, 12, 0);
  Frames(14, kReady);
  std::vector<int> streams, lengths;
  for (int reload = 0; reload < 5; ++reload) {
    Frame(kFire);
    ASSERT_EQ(Routine(), "(0,6,4,0)") << reload;
    Frame(kReady);
    streams.push_back(weapon_.streamNumber);
    lengths.push_back(p->motion.playLength);
    for (int i = 0; i < 100 && p->routine[2] != 1; ++i) Frame(kReady);
    EXPECT_EQ(weapon_.streamNumber, -1) << "stopped at the reload's end";
    Frames(2, kReady);
  }
  EXPECT_EQ(streams, (std::vector<int>{267, 267, 267, 266, 267}));
  EXPECT_EQ(lengths, (std::vector<int>{50, 50, 50, 40, 50}));
}

TEST_F(RapidTest, AHitDuringTheVoicedReloadStopsItsStream) {
  g_SystemWork->game.costumeChoice = PL_COSTUME_SETTING_ARMOURED;
  PlayerBase* p = Armed(WepFamilyRapid, 12, 0);
  Frames(14, kReady);
  Frame(kFire);
  Frame(kReady);
  ASSERT_EQ(weapon_.streamNumber, 267);
  PlSetExtRoutine(nullptr, [](EnemyBase*) {});  // a grab takes the player
  EXPECT_EQ(weapon_.streamNumber, -1);
  EXPECT_EQ(weapon_.streamHandle, -1);
  EXPECT_EQ(p->routine[0], PL_MAIN_EXTERNAL);
}

TEST_F(RapidTest, Kind2WithWeapon12NeverReloadsFromTheButton) {
  for (const uint8_t kind : {uint8_t{0}, uint8_t{2}}) {
    Armed(WepFamilyRapid, 12, 0, kind);
    Frames(14, kReady);
    Frame(kReady | PL_PAD_RELOAD);
    EXPECT_EQ(PlPlayer()->routine[2], kind == 2 ? 1 : 4) << int{kind};
  }
}

}  // namespace
}  // namespace player_family_rapid_test
}  // namespace pltest
