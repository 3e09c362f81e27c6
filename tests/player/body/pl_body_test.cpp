// The head look (a priority target, the ease back while readying), the twist's split over the spine
// and the head, the foot-sound cues, and the side-spot test of the trigger areas.
#include "prog/player/body/pl_body.h"

#include <gtest/gtest.h>

#include "player/player_fixture.h"
#include "prog/effect/particle/eff_helpers.h"

namespace pltest {
namespace player_body_pl_body_test {
namespace {

using BodyTest = PlayerTest;

EnemyBase* Enemy(float x, float z, bool priority) {
  auto* e = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  e->hp = 10;
  e->position = Vec4{x, 1200.0f, z, 1.0f};
  if (priority) e->stateBits |= 0x200;
  return e;
}

TEST_F(BodyTest, APriorityTargetIsLookedAtFrom5000AndKept) {
  PlayerBase* p = MakePlayer();
  const Vec4 eye = PlPartPosition(p, 3);
  // 5005 from the eye: too far for a plain unit, near enough with the priority's preference.
  EnemyBase* plain = Enemy(eye.x + 5005.0f, eye.z, false);
  EXPECT_EQ(PlHeadLookTarget(p), nullptr);
  EnemyBase* priority = Enemy(eye.x - 5005.0f, eye.z, true);
  EXPECT_EQ(PlHeadLookTarget(p), priority);
  Frames(2);
  EXPECT_EQ(p->headLook.target.Get(), priority);
  EXPECT_EQ(p->headLook.timer, PL_LOOK_PRIORITY);
  Frames(60);
  EXPECT_EQ(p->headLook.target.Get(), priority);
  EXPECT_EQ(p->headLook.timer, PL_LOOK_PRIORITY);
  EXPECT_NEAR(std::fabs(p->headLook.angle), kPlLookMaxAngle, 1e-4f);  // 90 degrees aside: clamped at 45
  (void)plain;
}

TEST_F(BodyTest, ReadyingEasesTheHeadBackSixDegreesAFrame) {
  PlayerBase* p = MakePlayer();
  Enemy(3000.0f, 0.0f, false);
  Frames(12);
  ASSERT_NEAR(std::fabs(p->headLook.angle), kPlLookMaxAngle, 1e-4f);
  PlWeaponReadyHook = [](PlayerBase*) {};  // holds the ready state
  p->routine[1] = PL_NORMAL_WEAPON_READY, p->routine[2] = 1;
  float before = std::fabs(p->headLook.angle);
  for (int i = 0; i < 8; ++i) {  // 45 degrees in 6-degree steps
    Frame();
    const float now = std::fabs(p->headLook.angle);
    EXPECT_NEAR(before - now, std::fmin(before, 0.10471976f), 1e-4f) << i;
    before = now;
  }
  EXPECT_NEAR(p->headLook.angle, 0.0f, 1e-6f);
  EXPECT_EQ(p->headLook.timer, 0);
}

TEST_F(BodyTest, TheTwistTurnsTheSpineByHalvesAndTheHeadBack) {
  PlayerBase* p = MakePlayer();
  p->twistSource.twist = 0.4f;
  Frame();
  EXPECT_EQ(p->bodyParts.twist, 0.4f);
  EXPECT_FLOAT_EQ(ModelGetJoint(p, 1)->extraRotation[1], 0.2f);
  EXPECT_FLOAT_EQ(ModelGetJoint(p, 2)->extraRotation[1], 0.2f);
  EXPECT_FLOAT_EQ(ModelGetJoint(p, 3)->extraRotation[1], -0.4f);
  EXPECT_FLOAT_EQ(PlGetBodyYaw(), p->rotation.y + 0.4f);
  EXPECT_FLOAT_EQ(PlGetBodyTwist(), 0.4f);
}

TEST_F(BodyTest, TheFootCuesTurnIntoStepSounds) {
  struct Case {
    uint8_t cue, surface;
    bool armoured;
    int category, part;
    bool footstep;
    int extra, costume;
  } const cases[] = {
      {0, 0, false, 0, 0, false, 0, 0},  {1, 0, false, 5, 21, true, 42, 0},  {2, 0, false, 5, 25, true, 42, 0},
      {3, 0, false, 5, 21, true, 47, 0}, {15, 0, false, 5, 25, true, 47, 0}, {21, 0, false, 5, 25, true, 47, 0},
      {5, 0, false, 5, 0, false, 0, 0},  {9, 0, false, 1, 0, false, 0, 0},   {1, 1, false, 1, 21, true, 0, 0},
      {2, 2, false, 6, 25, true, 0, 0},  {14, 3, false, 2, 21, true, 0, 0},  {9, 3, true, 2, 0, false, 0, 67},
      {10, 0, true, 1, 0, false, 0, 69}, {24, 0, true, 1, 0, false, 0, 80},  {99, 0, true, 1, 0, false, 0, 83},
  };
  for (const Case& c : cases) {
    const PlFootCue f = PlFootCueFor(c.cue, c.surface, c.armoured);
    EXPECT_EQ(f.category, c.category) << int{c.cue} << "/" << int{c.surface};
    EXPECT_EQ(f.part, c.part) << int{c.cue};
    EXPECT_EQ(f.footstep, c.footstep) << int{c.cue};
    EXPECT_EQ(f.extra, c.extra) << int{c.cue};
    EXPECT_EQ(f.costume, c.costume) << int{c.cue};
  }
  // A cue plays once: the byte is cleared, the footstep flag marks that frame only. The idle's key
  // table gives the cue at the frame the idle steps to next.
  PlayerBase* p = MakePlayer();
  const uint32_t next = static_cast<uint32_t>(p->motion.position) + 1;
  table_[PL_MT_IDLE + 1][4 + 4 * next + 1] = 2;
  Frame();
  EXPECT_EQ(p->motion.current.soundCue, 0);
  EXPECT_TRUE(StatFlagTest(PL_STAT_FOOTSTEP));
  Frame();
  EXPECT_FALSE(StatFlagTest(PL_STAT_FOOTSTEP));
}

TEST_F(BodyTest, TheSideSpotIsThePositiveSideTheNegativeOrNone) {
  struct Case {
    std::vector<Wall> sides;
    int spot;
  } const cases[] = {
      {{}, 1},
      {{{-2000, 1000, -300, 0, 3000, 0, 2}}, 2},                                     // -x closed
      {{{-2000, 1000, -300, 0, 3000, 0, 2}, {-2000, 1000, 300, 0, 3000, 0, 1}}, 0},  // both closed
  };
  for (const Case& c : cases) {
    std::vector<Wall> walls = c.sides;
    walls.push_back({-3000, 3000, 400, 0, 3000, 0});
    SetRoom(walls);
    MakePlayer();
    EXPECT_EQ(PlSideSpotCheck(), c.spot) << c.sides.size();
  }
  SetRoom({});
  MakePlayer();
  EXPECT_EQ(PlSideSpotCheck(), 0);  // no wall ahead
}

// The effects' footsteps on surface 4 take the player's own pair of the step kind, and none without
// one.
TEST_F(BodyTest, TheFootstepsOnSurface4TakeThePlayersPairs) {
  PlayerBase* p = MakePlayer();
  const Vec4 at{0, 0, 0, 1};
  int bank = 0, number = 0;
  EXPECT_FALSE(PlFootstepEffect(0, &bank, &number));
  EXPECT_EQ(EffFootstepSpawn(0, 4, &at), 0);
  p->footstepEffects[1][0] = 3, p->footstepEffects[1][1] = 12;
  ASSERT_TRUE(PlFootstepEffect(1, &bank, &number));
  EXPECT_EQ(bank, 3);
  EXPECT_EQ(number, 12);
  EXPECT_EQ(EffFootstepSpawn(1, 4, &at), 1);
  EXPECT_FALSE(PlFootstepEffect(0, &bank, &number)) << "step kind 0 has none";
  EXPECT_FALSE(PlFootstepEffect(2, &bank, &number));
}

}  // namespace
}  // namespace player_body_pl_body_test
}  // namespace pltest
