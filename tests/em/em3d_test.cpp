// Type 0x3D, the allied gunship: the script operations through the type port (points held to 0..7),
// its complaints at most once in 90 frames with its hit points never changed, the attack cycle that
// moves on to the next point (7 to 0) and launches its four carried missiles, then fresh ones made at
// joint 12, at the attack point without a target; a warning that extends an attack once; its gun
// target dropped when the unit goes.
#include <gtest/gtest.h>

#include <vector>

#include "em/em_fixtures.h"
#include "prog/em/em3d.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/seam/em_type_port.h"

namespace em_em3d_test {

namespace {

using enemy_test::ScriptedPlayer;

// The recording form with the radio's messages and the missiles (plain units) it makes and launches.
struct Form : enemy_test::RecordingServices {
  void MesOpen(int number, int, int, uint32_t, int, int, int) override { messages.push_back(number); }
  ModelObject* ObjMissileCreate(const EmBlock&, const EmBlock&, const Vec4*, const Vec4*, int) override {
    ModelObject* m = enemy_test::Plain(0x56);
    made.push_back(m);
    return m;
  }
  void ObjMissileAttach(ModelObject*, EnemyBase*, int joint) override { joints.push_back(joint); }
  void ObjMissileLaunch(ModelObject* missile, const Vec4* target) override {
    launched.push_back(missile);
    targets.push_back(target ? *target : Vec4{});
  }
  std::vector<int> messages, joints;
  std::vector<ModelObject*> made, launched;
  std::vector<Vec4> targets;
};

class Em3dTest : public em_test::EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    EmPortsBindAll(&form);
    PutType(0x3D, em_test::TypePack(em_test::Em3dLayout()).Build());
    player = NewPlayer();
    PlayerAt({0, 0, 0, 1});
  }
  void TearDown() override {
    EmPortsBindAll(&services);
    EmTypeTest::TearDown();
  }
  void PlayerAt(const Vec4& at) {
    player->script = [at](int) {
      ScriptedPlayer::Pose pose;
      pose.position = at;
      return pose;
    };
  }
  Em3d* Ship(const Vec4& at) { return Spawn<Em3d>(0x3D, at, 0, 0, 1); }
  // Frames until the unit is back in its idle state (at most n); the frames taken.
  int UntilIdle(Em3d* u, int n) {
    int i = 0;
    for (; i < n && u->routine[1] != EM3D_IDLE; ++i) Frame(player);
    return i;
  }
  // The frames from the attack's start to its missile's launch.
  int AttackToLaunch(int n, int moveAt = -1, const Vec4& to = {}) {
    const size_t before = form.launched.size();
    for (int i = 0; i < n; ++i) {
      if (i == moveAt) PlayerAt(to);
      Frame(player);
      if (form.launched.size() > before) return i;
    }
    return -1;
  }
  Form form;
  ScriptedPlayer* player = nullptr;
};

TEST_F(Em3dTest, TheScriptOperationsHoldThePointToZeroToSeven) {
  Em3d* u = Ship(Em3dHoverPoint(0));
  ASSERT_NE(u, nullptr);
  EmTypePort& port = EmTypePortGet();
  struct Case {
    int given, kept;
  };
  for (const Case c : {Case{-5, 0}, Case{0, 0}, Case{3, 3}, Case{7, 7}, Case{8, 7}, Case{1000, 7}}) {
    port.Em3dSetPoint(u, c.given, 9000.0f);
    EXPECT_EQ(u->point, c.kept) << c.given;
    const Vec4 at{100, 20000, 200, 1};
    port.Em3dWarpToPoint(u, c.given, &at, 1.0f, 9000.0f);
    EXPECT_EQ(u->point, c.kept) << c.given;
    EXPECT_EQ(u->routine[1], EM3D_DASH);
    EXPECT_FLOAT_EQ(u->position.x, 100.0f);
  }
  EXPECT_EQ(u->targetRange, 9000.0f);
  EXPECT_EQ(&Em3dHoverPoint(-1), &Em3dHoverPoint(0));
  EXPECT_EQ(&Em3dAttackPoint(99), &Em3dAttackPoint(7));
}

// Hit every frame, it complains once in 90 frames (a blast, or a hit near the player, by the close
// call's line), and its hit points stay 1.
TEST_F(Em3dTest, HitsMakeItComplainAtMostOnceIn90FramesAndNeverHurtIt) {
  struct Case {
    uint8_t kind;
    bool nearPlayer;
    int message;
  };
  for (const Case c : {Case{2, false, EM3D_MES_COMPLAINT}, Case{19, false, EM3D_MES_CLOSE}, Case{2, true, EM3D_MES_CLOSE}}) {
    SCOPED_TRACE(testing::Message() << "kind " << int{c.kind} << (c.nearPlayer ? " near him" : ""));
    Em3d* u = Ship(Em3dHoverPoint(0));
    PlayerAt(c.nearPlayer ? u->position : Vec4{0, 0, 0, 1});
    form.messages.clear();
    for (int i = 0; i < 180; ++i) {
      EmHitSetTimer(&u->hitRecord, 0, 0);
      EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, c.kind, &u->position, 0, &u->hitShape);
      Frame(player);
      ASSERT_EQ(u->hp, 1);
    }
    EXPECT_EQ(form.messages, (std::vector<int>{c.message, c.message}));
    g_EnemyPool.ReleaseNow(u);
  }
}

// Sent to point 7 it flies there, attacks, launches a carried missile at attack point 7 and moves on
// to point 0. Four attacks spend the carried missiles; the fifth makes a fresh one at joint 12.
TEST_F(Em3dTest, AttacksWrapToPointZeroAndSpendTheCarriedMissilesFirst) {
  Em3d* u = Ship(Em3dHoverPoint(7));
  ASSERT_EQ(form.made.size(), 4u);
  EXPECT_EQ(form.joints, (std::vector<int>{12, 13, 14, 15}));
  Frames(3, player);
  EXPECT_TRUE(EmTypePortGet().Em3dIsReady(u) || u->routine[2] == 1);
  EmTypePortGet().Em3dSetPoint(u, 7, EM3D_TARGET_RANGE);
  Frames(2, player);
  ASSERT_EQ(u->routine[1], EM3D_FLY_TO);
  UntilIdle(u, 2000);
  ASSERT_EQ(form.launched.size(), 1u);
  EXPECT_EQ(form.launched[0], form.made[0]);
  EXPECT_FLOAT_EQ(form.targets[0].x, Em3dAttackPoint(7).x);
  EXPECT_EQ(u->point, 0) << "after 7 comes 0";
  for (int n = 1; n < 5; ++n) {
    EmTypePortGet().Em3dWarpToPoint(u, n, &Em3dHoverPoint(n), 0.0f, EM3D_TARGET_RANGE);
    ASSERT_EQ(u->routine[1], EM3D_DASH);
    Frame(player);
    ASSERT_GT(UntilIdle(u, 2000), 0);
    ASSERT_EQ(form.launched.size(), size_t(n) + 1);
    EXPECT_EQ(u->point, n + 1);
  }
  for (int n = 0; n < 4; ++n) EXPECT_EQ(form.launched[n], form.made[n]) << n;
  ASSERT_EQ(form.made.size(), 5u);
  EXPECT_EQ(form.launched[4], form.made[4]);
  EXPECT_EQ(form.joints.back(), 12);
  EXPECT_EQ(u->hp, 1);
}

// The attack launches its missile 240 frames in; a player who comes within 8000 of the attack point
// mid-attack brings the warning and 240 frames more, once: the next warning (90 frames on) adds none.
TEST_F(Em3dTest, AWarningExtendsTheAttackOnce) {
  Em3d* u = Ship(Em3dHoverPoint(2));
  EmTypePortGet().Em3dWarpToPoint(u, 2, &Em3dHoverPoint(2), 0.0f, EM3D_TARGET_RANGE);
  for (int i = 0; i < 100 && u->routine[1] != EM3D_ATTACK; ++i) Frame(player);
  ASSERT_EQ(u->routine[1], EM3D_ATTACK);
  const int plain = AttackToLaunch(1000);
  EXPECT_NEAR(plain, EM3D_ATTACK_FRAMES, 2);
  UntilIdle(u, 200);
  form.messages.clear();
  EmTypePortGet().Em3dWarpToPoint(u, 3, &Em3dHoverPoint(3), 0.0f, EM3D_TARGET_RANGE);
  for (int i = 0; i < 100 && u->routine[1] != EM3D_ATTACK; ++i) Frame(player);
  const int warned = AttackToLaunch(1000, 100, Em3dAttackPoint(3));
  EXPECT_NEAR(warned, 100 + EM3D_ATTACK_FRAMES, 2);
  ASSERT_GE(form.messages.size(), 2u);
  EXPECT_EQ(form.messages[0], EM3D_MES_WARNING);
}

// A common-family unit at the attack point is its gun target while live; released, the target goes.
TEST_F(Em3dTest, TheGunTargetIsDroppedWhenItsUnitGoes) {
  Em3d* u = Ship(Em3dHoverPoint(1));
  EnemyBase* e = enemy_test::Plain(0x10, Em3dAttackPoint(1), 100);
  e->flags |= UNIT_ACTIVE;
  EmTypePortGet().Em3dWarpToPoint(u, 1, &Em3dHoverPoint(1), 0.0f, EM3D_TARGET_RANGE);
  for (int i = 0; i < 200 && !u->target.Get(); ++i) Frame(player);
  ASSERT_EQ(u->target.Get(), e);
  g_EnemyPool.ReleaseNow(e);
  Frame(player);
  EXPECT_EQ(u->target.Get(), nullptr);
  EXPECT_FALSE(u->target.Held());
}

}  // namespace

}  // namespace em_em3d_test
