// Type 0x26: the kinds it ignores, its damage and hit effects by kind, the flinch by the shape hit, the
// bite that only a unit below half its hit points gives, the blast area's kill without a hit, and the
// frames it spends off screen, in which nothing of it moves.
#include "prog/em/em26.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "em/em_fixtures.h"
#include "prog/runtime/draw/frustum.h"
#include "prog/runtime/reader/alert_event.h"

namespace em_em26_test {

namespace {

using enemy_test::RandScript;
using enemy_test::ScriptedPlayer;
using em_test::EmTypeTest;

class Em26Test : public EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    // The bites 20 frames long, so that their frames 8 to 15 are played.
    PutType(0x26, em_test::TypePack(em_test::Em26Layout(), 10, {}, {{13, 20}, {14, 20}, {21, 20}, {22, 20}}).Build());
    RandScript::Set({});
  }
  void TearDown() override {
    AlertEventPoolDestroy(&g_AlertEventPool);
    g_ViewFrustum.fullWorld = FrustumShape{};
    EmTypeTest::TearDown();
  }
  Em26* Creature(int16_t hp = 1000, const Vec4& at = {0, 0, 0, 1}) { return Spawn<Em26>(0x26, at, 0, 0, hp); }
  static void Hit(Em26* u, uint8_t kind, const HitShape* shape = nullptr) {
    EmHitSetTimer(&u->hitRecord, 0, 0);
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &u->position, 0, shape ? shape : &u->hitShape);
  }
};

TEST_F(Em26Test, IgnoredKindsDoNothingAndTheOthersHurtByTheTable) {
  const std::vector<int> ignored = {14, 20, 22, 23, 25, 31, 32, 42};
  for (int kind = 0; kind < EM_HIT_KINDS; ++kind) {  // kinds past the table are posted as kind 2
    SCOPED_TRACE(kind);
    const bool ignores = std::find(ignored.begin(), ignored.end(), kind) != ignored.end();
    EXPECT_EQ(Em26IgnoresKind(static_cast<uint8_t>(kind)), ignores);
    Em26* u = Creature(20000);
    ASSERT_NE(u, nullptr);
    if (kind > 48) {
      EXPECT_EQ(Em26HitDamage(u, static_cast<uint8_t>(kind), true), 100);
    }
    // The shot's distance is 0 (near) and the camera far away.
    const int want = ignores ? 0 : Em26HitDamage(u, static_cast<uint8_t>(kind), true);
    RandScript::Set({0, 0, 1});  // the damage's two draws, then a body hit's draw that does not flinch
    enemy_test::EffectLog::Calls().clear();
    Hit(u, static_cast<uint8_t>(kind));
    Frame();
    EXPECT_EQ(u->hp < 20000, want > 0);
    EXPECT_EQ(u->routine[0], want >= EM_DAMAGE_KILL ? EM_ROUTINE_DYING : EM_ROUTINE_NORMAL) << "no flinch";
    const auto effects = enemy_test::EffectLog::Pairs();
    const bool shown = std::find(effects.begin(), effects.end(),
                                 std::pair<int, int>{EM26_BANK, Em26HitEffect(static_cast<uint8_t>(kind), true, false)}) !=
                       effects.end();
    EXPECT_EQ(shown, !ignores);
    g_EnemyPool.ReleaseNow(u);
  }
}

TEST(Em26Effects, TheHitEffectByKindDistanceAndCamera) {
  struct Case {
    uint8_t kind;
    bool near, close;
    int effect;
  } cases[] = {{7, true, true, 7},   {7, true, false, 1}, {33, false, true, 0}, {8, false, false, 0}, {0, true, true, 0},
               {43, false, false, 0}, {11, true, true, 5}, {39, false, false, 5}, {16, true, true, 6}, {13, true, true, 1},
               {45, false, false, 1}};
  for (const Case& c : cases) EXPECT_EQ(Em26HitEffect(c.kind, c.near, c.close), c.effect) << int{c.kind};
}

// A hit on the head (shape joint 5) or the tail (24) always flinches; one on the body only when the
// draw is a multiple of 5; the flinch returns to the idle, and the last hit point's loss is the death.
TEST_F(Em26Test, TheFlinchByTheShapeHitAndTheDeath) {
  Em26* u = Creature(20000);
  ASSERT_NE(u, nullptr);
  struct Case {
    const HitShape* shape;
    uint32_t draw;
    bool flinches;
  } cases[] = {{&u->shapes[0], 1, true}, {&u->shapes[1], 1, true}, {&u->hitShape, 1, false}, {&u->hitShape, 10, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shape->joint << " " << c.draw);
    EmSetMoveState(u, EM26_IDLE);
    RandScript::Set({0, 0, c.draw});  // the damage's two draws, then the flinch test's
    Hit(u, 2, c.shape);
    Frame();
    EXPECT_EQ(u->routine[0], c.flinches ? EM_ROUTINE_DAMAGE : EM_ROUTINE_NORMAL);
    Frames(12);
    EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL) << "back to the idle";
  }
  u->hp = 1;
  Hit(u, 2);
  Frame();
  EXPECT_EQ(u->routine[0], EM_ROUTINE_DYING);
  EXPECT_TRUE(EmFlagTest(u, 8));
  Hit(u, 2);
  Frames(2);
  EXPECT_EQ(u->hp, 0);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_DYING) << "the body takes no more hits";
}

// However close the player comes, a creature at full hit points never bites; below half it bites him
// once a bite (300, leaving him 1) and then idles again.
TEST_F(Em26Test, OnlyBelowHalfItsHitPointsItBitesThePlayerClose) {
  ScriptedPlayer* player = NewPlayer();
  Vec4 at{0, 0, 0, 1};
  player->script = [&at](int) {
    ScriptedPlayer::Pose p;
    p.position = at;
    return p;
  };
  HitShapeInit(player, 0, -300, 0, 600, 600, 0, 1);
  Em26* u = Creature(1000);
  ASSERT_NE(u, nullptr);
  at = ModelGetPart(u, 4)->jointWorld;
  at.x += 300.0f;
  at.w = 1.0f;
  for (int16_t hp : {1000, 500, 499}) {
    SCOPED_TRACE(hp);
    u->hp = hp;
    int bites = 0, hits = 0, ends = 0;
    for (int i = 0; i < 60; ++i) {
      EmHitSetTimer(&player->hitRecord, 0, 0);  // hittable again every frame
      const uint8_t before = u->routine[1];
      Frame(player);  // the script puts his hit points back to 1000 first
      bites += before != EM26_BITE && u->routine[1] == EM26_BITE;
      ends += before == EM26_BITE && u->routine[1] == EM26_IDLE;
      if (g_SystemWork->game.playerHp < 1000) {
        ++hits;
        EXPECT_EQ(g_SystemWork->game.playerHp, 700);
      }
    }
    EXPECT_EQ(bites > 0, hp < 500);
    EXPECT_EQ(hits, bites) << "one hit a bite";
    EXPECT_GE(ends, bites - 1) << "each bite ends in the idle";
  }
}

TEST_F(Em26Test, ABlastAreaKillsItWithoutAHit) {
  ASSERT_TRUE(AlertEventPoolCreate(&g_AlertEventPool, 8));
  Em26* u = Creature(1000);
  ASSERT_NE(u, nullptr);
  Frame();
  AlertEventAdd(&g_AlertEventPool, 4, 5, u->position, 1000.0f, 1000.0f);
  Frame();
  EXPECT_EQ(u->hp, 0);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_DYING);
  EXPECT_TRUE(u->typeFlags & EM26_BURNT);
  EXPECT_EQ(u->motion.stateFlags & MOT_STATE_VIEW_CULL, 0u) << "the dead are updated on or off screen";
}

// Off screen (the view's near plane turned away from it) nothing moves: no drift, no effect, no
// motion; back in view it goes on.
TEST_F(Em26Test, OffScreenNothingOfItMoves) {
  Em26* u = Creature(1000, {0, 0, 0, 1});
  ASSERT_NE(u, nullptr);
  u->position = Vec4{500, 0, 0, 1};  // 500 off its home
  FrustumShape away{};
  away.planes[0] = Vec4{-1, 0, 0, 1};
  away.corners[0] = Vec4{100000, 0, 0, 1};
  g_ViewFrustum.fullWorld = away;
  enemy_test::EffectLog::Calls().clear();
  const float frame = u->motion.position;
  Frames(60);
  EXPECT_FLOAT_EQ(u->position.x, 500.0f);
  EXPECT_FLOAT_EQ(u->motion.position, frame);
  EXPECT_TRUE(enemy_test::EffectLog::Calls().empty());
  g_ViewFrustum.fullWorld = FrustumShape{};
  Frames(60);
  EXPECT_LT(u->position.x, 500.0f * 0.99f * 0.99f) << "drifting home";
  EXPECT_FALSE(enemy_test::EffectLog::Calls().empty()) << "its small effects";
}

}  // namespace

}  // namespace em_em26_test
