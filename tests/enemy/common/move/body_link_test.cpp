// The strike of the body link: the id-0x25 unit's near attack within 1600 and its far attack beyond,
// which starts linkTimer; the prop's strike from frame 30, or its release from frame 0 with
// familyStyle 1; the cooldown by rank only when the link hit; a link unit gone from its slot is no link.
#include <gtest/gtest.h>

#include "enemy/common/move/attack_fixtures.h"
#include "prog/world/motion/motion.h"

namespace enemy_common_move_body_link_test {

namespace {

using attack_test::AttackTest;
using enemy_test::RandScript;

class BodyLinkTest : public AttackTest {
 protected:
  EmCommon* Striker() {
    EmCommon* u = WithEntries({{0xa38, 40}});
    EmSetMove(u, 32);
    return u;
  }
  // Runs the strike to its end (at most 60 frames).
  static void RunOut(EmCommon* u) {
    for (int i = 0; i < 60 && u->routine[1] == 32; ++i) g_EnemyPool.MoveAll();
  }
};

TEST_F(BodyLinkTest, TheMountAttacksNearWithin1600AndFarBeyondItStartingTheLinkTimer) {
  struct Case {
    float z;
    const char* call;
    uint16_t timer;
  } cases[] = {{1500.0f, "near", 0}, {1700.0f, "far", 377}};
  for (const Case& c : cases) {
    attack.calls.clear();
    Standing({0, 0, c.z, 1}, kMathPi);
    EmCommon* u = WithEntries({{0xa38, 40}});  // its set-up measured him
    EnemyBase* mount = enemy_test::Plain(0x25, {0, 0, 0, 1});
    u->bodyLink2.Set(mount);
    EmSetMove(u, 32);
    RandScript::Set({77, 77, 77, 77});
    g_EnemyPool.MoveAll();
    ASSERT_EQ(attack.calls.size(), 1u) << c.z;
    EXPECT_EQ(attack.calls[0], c.call);
    if (c.timer) { EXPECT_NEAR(u->linkTimer, c.timer, 1) << "300 + a draw, counted from the next frame"; }
    EXPECT_GT(MotGetTime(&u->motion), 25.0f) << "the body from frame 30";
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(mount);
    g_EnemyPool.ReleaseNow(static_cast<EnemyBase*>(g_PlayerUnit));
  }
}

TEST_F(BodyLinkTest, ThePropStrikesFromFrame30OrIsReleasedFromFrame0WithStyle1) {
  for (uint8_t style : {0, 1}) {
    attack.calls.clear();
    EmCommon* u = Striker();
    ModelObject* prop = enemy_test::Plain(22, {0, 0, 0, 1});
    u->bodyLink.object.Set(prop);
    u->familyStyle = style;
    g_EnemyPool.MoveAll();
    ASSERT_EQ(attack.calls.size(), 1u);
    EXPECT_EQ(attack.calls[0], style ? "release" : "strike 0");
    if (style)
      EXPECT_LT(MotGetTime(&u->motion), 5.0f) << "released: from frame 0";
    else
      EXPECT_GT(MotGetTime(&u->motion), 25.0f) << "striking from the body: from frame 30";
    u->bodyLink.object.Clear();
    g_EnemyPool.ReleaseNow(u);
  }
}

// Only a landed link strike sets the cooldown: 15, 45 below rank 4, 90 below rank 2.
TEST_F(BodyLinkTest, OnlyALandedStrikeSetsTheCooldownByRank) {
  struct Case {
    bool hit;
    uint8_t rank;
    int16_t cooldown;
  } cases[] = {{true, 5, 15}, {true, 3, 45}, {true, 1, 90}, {false, 5, 0}};
  for (const Case& c : cases) {
    SetRank(c.rank);
    attack.mountHit = c.hit;
    EmCommon* u = Striker();
    EnemyBase* mount = enemy_test::Plain(0x25, {0, 0, 0, 1});
    u->bodyLink2.Set(mount);
    u->attackCooldown = 0;
    RunOut(u);
    EXPECT_EQ(u->attackCooldown, c.cooldown) << c.hit << " " << int(c.rank);
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(mount);
  }
}

// A mount released from its slot (another unit may take the slot) is not called on.
TEST_F(BodyLinkTest, AMountGoneFromItsSlotIsNoLink) {
  EmCommon* u = Striker();
  EnemyBase* mount = enemy_test::Plain(0x25, {0, 0, 0, 1});
  u->bodyLink2.Set(mount);
  g_EnemyPool.ReleaseNow(mount);
  EnemyBase* other = enemy_test::Plain(0x25, {0, 0, 0, 1});  // may reuse the slot
  attack.mountHit = true;
  RunOut(u);
  EXPECT_TRUE(attack.calls.empty());
  EXPECT_EQ(u->bodyLink2.Get(), nullptr);
  EXPECT_EQ(u->attackCooldown, 0) << "no hit of a link it no longer has";
  g_EnemyPool.ReleaseNow(other);
}

}  // namespace

}  // namespace enemy_common_move_body_link_test
