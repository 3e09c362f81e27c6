// The spread-shot family: the pellets of a pull (19 for weapon 8, else 13, their flags), the pump's
// frame by kind and weapon, the side steps, and the aim-in turn held to the yaw pending at fractional
// frames.
#include "prog/player/family/spread.h"

#include <gtest/gtest.h>

#include "player/weapon_fixture.h"

namespace pltest {
namespace player_family_spread_test {
namespace {

using SpreadTest = WeaponTest;

constexpr uint64_t kReady = PL_PAD_READY, kFire = PL_PAD_READY | PL_PAD_FIRE;


TEST_F(SpreadTest, APullFiresItsPelletsWithTheirFlags) {
  for (const auto& [weapon, pellets] : {std::pair{8, 19}, std::pair{7, 13}}) {
    PlayerBase* p = Armed(WepFamilySpread, static_cast<uint8_t>(weapon), 2);
    ToHold(p, kReady);
    shots_.shots.clear();
    Frame(kFire);
    Frame(kFire);
    ASSERT_EQ(shots_.shots.size(), static_cast<size_t>(pellets)) << weapon;
    std::vector<int> flags;
    for (const ShotRecord& s : shots_.shots) {
      flags.push_back(s.flags);
      EXPECT_EQ(s.kind, weapon);
      EXPECT_EQ(s.shooter, p);
    }
    std::vector<int> expected{0};
    for (int i = 1; i < pellets; ++i) expected.push_back(i % 4 ? 5 : 4);
    EXPECT_EQ(flags, expected) << weapon;
    EXPECT_EQ(weapon_.state, WEP_STATE_FIRE);
  }
  // The first pellet leaves from the centre, the others from rings around it, all far ahead.
  float angle = 0.0f;
  EXPECT_EQ(PlSpreadPellet(0, &angle).start.x, -15.5f);
  const PlPellet seventh = PlSpreadPellet(7, &angle);
  EXPECT_EQ(seventh.start.x, 234.5f);
  EXPECT_NEAR(seventh.start.y, -24.0f + 300.0f * 0.5f, 1e-3f);  // second ring, first slot
  EXPECT_EQ(seventh.direction.x, -50000.0f);
}

TEST_F(SpreadTest, ThePumpEndsAtItsFrameByKindAndWeapon) {
  struct Case {
    uint8_t weapon, kind;
    float frame;
  } const cases[] = {{8, 0, 32.0f}, {7, 0, 40.0f}, {7, 2, 37.0f}};
  for (const Case& c : cases) {
    PlayerBase* p = Armed(WepFamilySpread, c.weapon, 2, c.kind);
    ToHold(p, kReady);
    Frame(kFire);
    float at = 0.0f;
    for (int i = 0; i < 60 && p->routine[2] == 2; ++i) {
      Frame(kReady);
      at = p->motion.position;
    }
    EXPECT_EQ(Routine(), "(0,6,1,4)") << int{c.weapon};
    EXPECT_GE(at, c.frame) << int{c.weapon} << "/" << int{c.kind};
    EXPECT_LT(at, c.frame + 1.0f) << int{c.weapon} << "/" << int{c.kind};
  }
}

TEST_F(SpreadTest, ASideStepLastsWhileItsButtonIsHeld) {
  PlayerBase* p = Armed(WepFamilySpread, 7, 2);
  ToHold(p, kReady);
  Frames(5, kReady | PL_PAD_TURN_DOWN);
  EXPECT_EQ(Routine(), "(0,6,1,2)");
  EXPECT_EQ(p->motion.playLength, 30);  // the side step's motion
  Frame(kReady);
  EXPECT_EQ(Routine(), "(0,6,1,0)");
}

TEST_F(SpreadTest, TheAimInTurnNeverTurnsMoreThanIsPending) {
  // At 0.7 a frame the turn-in reads frame 3.5, where a share of pending / (4 - f) would be twice it.
  PlayerBase* p = Armed(WepFamilySpread, 7, 2);
  Frame(kReady);
  Frame(kReady);  // the aim-in starts
  ASSERT_EQ(Routine(), "(0,6,0,1)");
  p->rotation.y = 0.0f;
  p->weaponHolder.aimYawPending = 0.6f;
  p->motion.speed = 0.7f;
  for (int i = 0; i < 8; ++i) Frame(kReady);
  EXPECT_NEAR(p->rotation.y, 0.6f, 1e-5f);
  EXPECT_NEAR(p->weaponHolder.aimYawPending, 0.0f, 1e-6f);
}

}  // namespace
}  // namespace player_family_spread_test
}  // namespace pltest
