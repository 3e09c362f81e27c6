// Type 0x3B: the machine waits for placement flag bit 0, never drops below 1 hit point and breaks down
// at frame 250 or 320 of its run by when it reached 1 (else its run ends and sets flag bit 1); the
// crush reaches of the machine and the rolling object; the explosive object that an alert sets off
// only while drawn, a hit always; its recovery through the type port.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "em/em_fixtures.h"
#include "prog/em/em3b.h"
#include "prog/em/em_flyer.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/runtime/reader/alert_event.h"

namespace em_em3b_test {

namespace {

using enemy_test::ScriptedPlayer;

class Em3bTest : public em_test::EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    PutType(0x3B, em_test::Em3bPack().Build());
    ASSERT_TRUE(AlertEventPoolCreate(&g_AlertEventPool, 8));
    player = NewPlayer();
    PlayerAt({0, 0, 30000, 1});
  }
  void TearDown() override {
    AlertEventPoolDestroy(&g_AlertEventPool);
    EmTypeTest::TearDown();
  }
  void PlayerAt(const Vec4& at) {
    player->position = at;
    player->script = [at](int) {
      ScriptedPlayer::Pose pose;
      pose.position = at;
      return pose;
    };
  }
  Em3b* Unit(uint8_t variant, const Vec4& at = {0, 0, 0, 1}, int16_t hp = 3000) {
    BaseObject* unit = nullptr;
    if (!RunInTask([&] { unit = g_EnemyPool.Create(0x3B); })) return nullptr;
    auto* u = dynamic_cast<Em3b*>(static_cast<EnemyBase*>(unit));
    if (!u) return nullptr;
    u->variant = variant;
    u->hp = u->hpMax = hp;
    u->setNumber = 1;
    u->position = u->prevPosition = at;
    u->CalcMatrix();
    u->Move();
    return u;
  }
  static void Hit(EnemyBase* u, uint8_t kind) {
    EmHitSetTimer(&u->hitRecord, 0, 0);
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &u->position, 0, &u->hitShape);
  }
  ScriptedPlayer* player = nullptr;
};

// Weakened at run frame `at` (-1 never): the breakdown it takes, or the run's end with flag bit 1.
TEST_F(Em3bTest, TheMachineBreaksDownByWhenItReachedOneHitPoint) {
  struct Case {
    int at;
    int breakdown;  // -1 none
  };
  for (const Case c : {Case{100, 0}, Case{240, 0}, Case{280, 1}, Case{330, -1}, Case{-1, -1}}) {
    SCOPED_TRACE(testing::Message() << "weakened at " << c.at);
    Em3b* u = Unit(0, {0, 0, 0, 1}, 600);
    ASSERT_NE(u, nullptr);
    Frames(40, player);
    EXPECT_EQ(u->routine[1], EM3B_WAIT) << "it waits for its flag";
    u->placeFlags |= EM3B_FLAG_START;
    for (int i = 0; i < 60 && u->routine[1] == EM3B_WAIT; ++i) Frame(player);
    ASSERT_EQ(u->routine[1], EM3B_RUN);
    for (int i = 0; i < 600 && u->routine[1] == EM3B_RUN && !(u->placeFlags & EM3B_FLAG_OVER); ++i) {
      if (c.at >= 0 && EmTypeFrame(u) >= static_cast<float>(c.at) && u->hp > 1) {
        while (u->hp > 1) {
          Hit(u, 33);
          Frame(player);
        }
        EXPECT_EQ(u->hp, 1) << "never below 1";
        EXPECT_TRUE(EmTypePortGet().Em3bIsRecovering(u));
      }
      Frame(player);
    }
    if (c.breakdown < 0) {
      EXPECT_EQ(u->routine[1], EM3B_RUN);
      EXPECT_TRUE(u->placeFlags & EM3B_FLAG_OVER);
      EXPECT_FALSE(EmFlagTest(u, 5));
    } else {
      EXPECT_EQ(u->routine[1], EM3B_BREAKDOWN);
      EXPECT_EQ(u->routine[3], c.breakdown);
      Frames(200, player);
      EXPECT_TRUE(u->placeFlags & EM3B_FLAG_OVER);
    }
    g_EnemyPool.ReleaseNow(u);
  }
}

// The reaches: the running machine's parts crush the player within 2500 and common enemies within 4500
// (flat); the rolling object's part hurts him within 1500 and crushes enemies within 1700.
TEST_F(Em3bTest, TheCrushReachesOfTheMachineAndTheRollingObject) {
  struct Case {
    uint8_t variant;
    bool enemy;
    float distance;
    bool crushed;
  };
  const Case cases[] = {{0, false, 2400, true},  {0, false, 2600, false}, {0, true, 4400, true},
                        {0, true, 4600, false},  {1, false, 1400, true},  {1, false, 1600, false},
                        {1, true, 1650, true},   {1, true, 1750, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "variant " << int{c.variant} << (c.enemy ? " enemy" : " player") << " at "
                                    << c.distance);
    g_SystemWork->game.playerHp = 1000;
    Em3b* u = Unit(c.variant);
    Frame(player);
    // Level with the object's part, so that its reach is the distance (the machine's is flat).
    const float y = c.variant ? EmJointAt(u, 1).y : 0.0f;
    EnemyBase* e = nullptr;
    if (c.enemy) e = enemy_test::Plain(0x10, {c.distance, y, 0, 1}, 100);
    else PlayerAt({c.distance, y, 0, 1});
    if (c.variant) {
      Hit(u, 2);
    } else {
      u->placeFlags |= EM3B_FLAG_START;
    }
    const int16_t unitHp = player->hp;
    bool hurt = false;  // his script gives him 1000 again each frame
    for (int i = 0; i < (c.variant ? 30 : 80); ++i) {
      Frame(player);
      hurt = hurt || g_SystemWork->game.playerHp < 1000 || player->hp < unitHp;
    }
    if (c.enemy) EXPECT_EQ(e->hp == 0, c.crushed);
    else EXPECT_EQ(hurt, c.crushed);
    g_EnemyPool.ReleaseNow(u);
    if (e) g_EnemyPool.ReleaseNow(e);
    PlayerAt({0, 0, 30000, 1});
    player->hitRecord.timer = 0;
  }
}

// An alert (kind 1) sets off a drawn object, not an undrawn one; a hit sets off either. Set off, the
// rolling object recovers for 150 frames, and its blast leaves it gone.
TEST_F(Em3bTest, AnUndrawnObjectIgnoresAlertsNotHitsAndRecoversAfterItGoesOff) {
  for (bool drawn : {true, false}) {
    SCOPED_TRACE(drawn ? "drawn" : "undrawn");
    Em3b* u = Unit(EM3B_VARIANT_BLAST, {0, 0, 0, 1}, 10);
    ASSERT_EQ(u->routine[1], EM3B_POSE);
    if (!drawn) u->flags &= ~EM_OBJ_DRAWN;
    ASSERT_TRUE(AlertEventAdd(&g_AlertEventPool, 1, 3, u->position, 1000.0f, 1000.0f));
    Frame(player);
    EXPECT_EQ(u->routine[1] != EM3B_POSE, drawn);
    Frames(5, player);
    Hit(u, 2);
    Frame(player);
    Frames(3, player);
    EXPECT_EQ(u->routine[1], EM3B_GONE);
    g_EnemyPool.ReleaseNow(u);
  }
  Em3b* roll = Unit(EM3B_VARIANT_ROLLING, {0, 0, 0, 1}, 10);
  Hit(roll, 2);
  Frame(player);
  EXPECT_EQ(roll->routine[1], EM3B_FUSE);
  EXPECT_TRUE(EmTypePortGet().Em3bIsRecovering(roll));
  Frames(148, player);
  EXPECT_TRUE(EmTypePortGet().Em3bIsRecovering(roll));
  Frames(200, player);
  EXPECT_EQ(roll->routine[1], EM3B_GONE);
  EXPECT_FALSE(roll->flags & EM_OBJ_DRAWN);
}

}  // namespace

}  // namespace em_em3b_test
