// Type 0x2E, the winged pest: the touch death by status flag 32 and the range (never on a surface),
// the wing beat, the death effects in the air and on a surface, the surface start with and without a
// wall ahead, the surface alignment on a slanted wall and with an up axis opposite the normal, and
// routine 4.
#include <gtest/gtest.h>

#include <cmath>

#include "em/em_fixtures.h"
#include "prog/em/em2e.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/collision/hit_body.h"

namespace em_em2e_test {

namespace {

using enemy_test::EffectLog;
using enemy_test::RandScript;
using enemy_test::ScriptedPlayer;
using em_test::EmTypeTest;

class Em2eTest : public EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    PutType(0x2E, em_test::TypePack(em_test::Em2eLayout()).Build());
    RandScript::Set({});
  }
  void TearDown() override {
    StatFlagClear(EM2E_STAT_TOUCH_KILLS);
    EmTypeTest::TearDown();
  }
  static Vec4 Up(const Em2e* u) {
    const Vec4 y{0, 1, 0, 0};
    Vec4 out;
    MtxApplyVector(&u->world, &y, &out);
    return out;
  }
};

// With flag 32 the player within 400 kills an air pest (399 does, 401 does not); without it he passes
// through; a surface pest never dies by touch.
TEST_F(Em2eTest, TheTouchDeathNeedsFlagThirtyTwoTheRangeAndTheAir) {
  struct Case {
    bool flag;
    uint8_t start;
    float distance;
    bool dies;
  };
  const Case cases[] = {{true, 0, 399, true}, {true, 0, 401, false}, {false, 0, 100, false}, {true, 1, 100, false}};
  ScriptedPlayer* player = PlayerAt({0, 0, 0, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flag " << c.flag << " start " << int{c.start} << " at " << c.distance);
    c.flag ? StatFlagSet(EM2E_STAT_TOUCH_KILLS) : StatFlagClear(EM2E_STAT_TOUCH_KILLS);
    const Vec4 at{0, 5000, 0, 1};
    player->script = [&](int) {
      ScriptedPlayer::Pose pose;
      pose.position = Vec4{at.x, at.y - c.distance, at.z, 1};
      return pose;
    };
    player->position = Vec4{0, 0, 0, 1};  // far at the set-up
    Em2e* u = Spawn<Em2e>(0x2E, at, c.start, 0, 1);
    ASSERT_NE(u, nullptr);
    EffectLog::Calls().clear();
    Frame(player);
    EXPECT_EQ(u->hp == 0, c.dies);
    EXPECT_EQ(u->routine[0] == EM_ROUTINE_DYING, c.dies);
    if (c.dies) {
      EXPECT_EQ(EffectLog::Pairs(), (std::vector<std::pair<int, int>>{{38, 0}}));
    }
    g_EnemyPool.ReleaseNow(u);
  }
}

// One beat, both ways, takes 16 frames between -pi/16 and +pi/16.
TEST_F(Em2eTest, AWingBeatTakesSixteenFrames) {
  Em2e* u = Spawn<Em2e>(0x2E, {0, 5000, 0, 1});
  ASSERT_NE(u, nullptr);
  std::vector<float> angles;
  for (int i = 0; i < 40; ++i) {
    Em2eBeatWings(u);
    angles.push_back(u->wingAngle);
  }
  const float limit = kMathPi / 16.0f;
  for (float a : angles) EXPECT_LE(std::fabs(a), limit + 1e-6f);
  std::vector<int> lows;
  for (int i = 0; i < 40; ++i)
    if (std::fabs(angles[i] + limit) < 1e-6f) lows.push_back(i);
  ASSERT_GE(lows.size(), 2u);
  EXPECT_EQ(lows[1] - lows[0], 16);
}

// A hit kills in the air with effect 38/0 on the pest (tagged with it), on a surface with 38/1 at its
// place turned away from the wall (untagged); the dead pest is undrawn, without collision, and kept.
TEST_F(Em2eTest, AHitKillsWithTheAirOrTheSurfaceEffect) {
  HitSysSat.Init(8);
  Wall({-3000, 4000, 1000, 1}, {3000, 4000, 1000, 1});  // 1000 ahead along +z
  for (uint8_t start : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "start " << int{start});
    Em2e* u = Spawn<Em2e>(0x2E, {0, 5000, 0, 1}, start, 0, 1);
    ASSERT_NE(u, nullptr);
    Frames(3);
    EffectLog::Calls().clear();
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, 2, &u->position, 0, &u->hitShape);
    Frame();
    ASSERT_EQ(EffectLog::Calls().size(), 1u);
    const EmEffectCall& call = EffectLog::Calls()[0];
    EXPECT_EQ(call.bank, 38);
    EXPECT_EQ(call.number, start);
    if (start == 1) {
      EXPECT_TRUE(call.placed);
      EXPECT_EQ(call.owner, nullptr);
      EXPECT_EQ(call.tag, nullptr) << "the surface death's effect carries no tag";
      EXPECT_NEAR(call.rotation.y, std::atan2(u->surfaceNormal.x, u->surfaceNormal.z), 1e-5f);
    } else {
      EXPECT_EQ(call.owner, u);
      EXPECT_EQ(call.tag, u);
    }
    Frame();
    EXPECT_EQ(u->flags & EM_OBJ_DRAWN, 0u);
    EXPECT_EQ(u->body.flags & HIT_BODY_ON, 0);
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, 2, &u->position, 0, &u->hitShape);
    Frames(30);
    EXPECT_EQ(EffectLog::Calls().size(), 1u) << "a hidden pest dies once";
    EXPECT_TRUE(UnitIsLive(u));
    g_EnemyPool.ReleaseNow(u);
  }
}

// The surface start takes the wall within 2000 ahead, its up axis turned onto the wall's normal; facing
// open space it stays where it is. Either way its background collision is off and it clings.
TEST_F(Em2eTest, TheSurfaceStartTakesTheWallAheadOrKeepsItsPlace) {
  HitSysSat.Init(8);
  Wall({-3000, 4000, 1500, 1}, {3000, 4000, 1500, 1});
  Em2e* walled = Spawn<Em2e>(0x2E, {0, 5000, 0, 1}, EM2E_START_SURFACE);
  Em2e* open = Spawn<Em2e>(0x2E, {0, 5000, 0, 1}, EM2E_START_SURFACE, 0, 1, kMathPi);
  ASSERT_TRUE(walled && open);
  EXPECT_NEAR(walled->position.z, 1500.0f, 1.0f);
  EXPECT_NEAR(std::fabs(walled->surfaceNormal.z), 1.0f, 1e-4f);
  const Vec4 up = Up(walled);
  EXPECT_NEAR(up.x * walled->surfaceNormal.x + up.y * walled->surfaceNormal.y + up.z * walled->surfaceNormal.z, 1.0f,
              1e-3f);
  EXPECT_FLOAT_EQ(open->position.z, 0.0f);
  EXPECT_FLOAT_EQ(open->position.y, 5000.0f);
  for (const Em2e* u : {walled, open}) {
    EXPECT_EQ(u->routine[1], EM2E_CLING);
    EXPECT_TRUE(u->typeFlags & EM2E_SURFACE);
    EXPECT_EQ(u->body.flags & HIT_BODY_BACKGROUND, 0);
  }
  Frames(400);
  EXPECT_FLOAT_EQ(open->position.y, 5000.0f) << "it crawls in its plane";
  EXPECT_TRUE(std::isfinite(walled->position.x) && std::isfinite(open->world.at(0, 0)));
}

// A pest on a wall met at a slant keeps its up axis on the wall's normal while it clings, swivels and
// crawls: the turns are about the world's axes, after the body's own matrix.
TEST_F(Em2eTest, ASurfacePestKeepsItsUpAxisOnTheWallsNormal) {
  HitSysSat.Init(8);
  Wall({-30000, 4000, 1500, 1}, {30000, 4000, 1500, 1});
  Em2e* u = Spawn<Em2e>(0x2E, {0, 5000, 0, 1}, EM2E_START_SURFACE, 0, 1, 0.5f);
  ASSERT_NE(u, nullptr);
  bool swivelled = false, crawled = false;
  for (int frame = 0; frame < 300; ++frame) {
    Frame();
    swivelled = swivelled || u->routine[1] == EM2E_SWIVEL;
    crawled = crawled || u->routine[1] == EM2E_CRAWL;
    const Vec4 up = Up(u);
    const Vec4& n = u->surfaceNormal;
    ASSERT_NEAR(up.x * n.x + up.y * n.y + up.z * n.z, 1.0f, 1e-3f) << "frame " << frame;
    ASSERT_NEAR(u->position.z, 1500.0f, 1.0f) << "frame " << frame;
  }
  EXPECT_TRUE(swivelled && crawled);
}

// An up axis opposite the normal turns over about a perpendicular axis: no NaN.
TEST_F(Em2eTest, AnUpAxisOppositeTheNormalTurnsOver) {
  Em2e* u = Spawn<Em2e>(0x2E, {0, 5000, 0, 1}, EM2E_START_SURFACE);
  ASSERT_NE(u, nullptr);
  u->CalcMatrix();
  u->surfaceNormal = Vec4{0, -1, 0, 0};
  Em2eStickToSurface(u);
  const Vec4 up = Up(u);
  EXPECT_NEAR(up.y, -1.0f, 1e-4f);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(u->world.at(r, c)));
}

// Routine 4 steps the (absent) motion only: the pest does not move.
TEST_F(Em2eTest, RoutineFourOnlyStepsTheMotion) {
  Em2e* u = Spawn<Em2e>(0x2E, {0, 5000, 0, 1});
  ASSERT_NE(u, nullptr);
  EmSetRoutine(u, 4, 1);
  RandScript::Set({0, 0, 0});
  const Vec4 at = u->position;
  const float yaw = u->rotation.y;
  Frames(60);
  EXPECT_EQ(u->routine[0], 4);
  EXPECT_EQ(u->routine[1], 1);
  EXPECT_FLOAT_EQ(u->position.z, at.z);
  EXPECT_FLOAT_EQ(u->rotation.y, yaw);
}

}  // namespace

}  // namespace em_em2e_test
