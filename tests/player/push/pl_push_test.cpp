// Pushing a toppling prop: the sides by where the player stands, the sideways limit, and a prop
// pushed into a wall that ends the frame out of it.
#include "prog/player/push/pl_push.h"

#include <gtest/gtest.h>

#include "player/player_fixture.h"

namespace pltest {
namespace player_push_pl_push_test {
namespace {

using PushTest = PlayerTest;

TEST_F(PushTest, TheSideIsWhereThePlayerStandsAndACornerHasNone) {
  struct Case {
    float x, z;
    int32_t side;
  } const cases[] = {{0, 400, PL_SIDE_FRONT}, {0, -400, PL_SIDE_BACK},  {400, 0, PL_SIDE_RIGHT},
                     {-400, 0, PL_SIDE_LEFT}, {400, 400, PL_SIDE_NONE}, {-400, -400, PL_SIDE_NONE},
                     {100, 100, PL_SIDE_NONE}};
  for (const Case& c : cases) EXPECT_EQ(PlPushSideOf(c.x, c.z, 350, 350), c.side) << c.x << "," << c.z;
  EXPECT_FLOAT_EQ(PlPushLateralLimit(350.0f), 40.0f);
  EXPECT_FLOAT_EQ(PlPushLateralLimit(500.0f), 140.0f);
}

// A prop of half sizes 350 at z, facing the player (yaw pi).
EnemyBase* Prop(float z) {
  auto* prop = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  prop->id = PL_PROP_ID;
  prop->hp = 10;
  prop->position = Vec4{0.0f, 0.0f, z, 1.0f};
  prop->rotation.y = kMathPi;
  HitBodyInit(&prop->body, 0, 0, 0, 350.0f, 350.0f, 0, 500.0f, 0, 0, 0);
  prop->Update();
  return prop;
}

TEST_F(PushTest, TheFinderOffersAPropInFrontAndAlignsThePlayerWithinForty) {
  PlayerBase* p = MakePlayer();
  EnemyBase* prop = Prop(700.0f);
  ASSERT_TRUE(PlPushFind(&p->pushFinder));
  EXPECT_EQ(PlPushProp(&p->pushFinder), prop);
  EXPECT_EQ(p->pushFinder.pushSide, PL_SIDE_FRONT);
  EXPECT_FLOAT_EQ(p->position.z, 0.0f);  // put back after the search
  const PlPushExtents e = PlPushSideExtents(&p->pushFinder);
  EXPECT_TRUE(e.valid);
  EXPECT_FLOAT_EQ(e.halfWidth, 350.0f);
  EXPECT_NEAR(e.facing, 0.0f, 1e-5f);
  // 100 aside: pulled 40 toward the middle a frame until within the limit of 40.
  p->position.x = 100.0f;
  ASSERT_TRUE(PlPushAlign(&p->pushFinder));
  EXPECT_NEAR(p->position.x, 60.0f, 1e-3f);
  PlPushAlign(&p->pushFinder);
  EXPECT_NEAR(p->position.x, 20.0f, 1e-3f);
  PlPushAlign(&p->pushFinder);
  EXPECT_NEAR(p->position.x, 20.0f, 1e-3f);
  // Standing off its corner: nothing to push.
  p->position = Vec4{600.0f, 0.0f, 0.0f, 1.0f};
  p->rotation.y = 0.0f;
  EXPECT_FALSE(PlPushFind(&p->pushFinder));
}

TEST_F(PushTest, APropPushedIntoAWallIsOutOfItInTheSameFrame) {
  SetRoom({{-3000, 3000, 1300, 0, 2000, 0}});
  PlayerBase* p = MakePlayer();
  EnemyBase* prop = Prop(700.0f);
  ASSERT_TRUE(PlPushFind(&p->pushFinder));
  PlPushStart(&p->pushFinder, 0);
  ASSERT_NE(prop->motion.data, nullptr);
  bool stopped = false;
  for (int i = 0; i < 80 && !stopped; ++i) {
    stopped = PlPushStep(&p->pushFinder);
    EXPECT_LE(prop->position.z + 350.0f, 1300.0f + 1e-2f) << "frame " << i;
  }
  EXPECT_TRUE(stopped);
  EXPECT_GT(prop->position.z, 900.0f);    // it did move
  EXPECT_EQ(prop->motion.data, nullptr);  // and stopped
}

TEST_F(PushTest, AToppledOrFixedPropIsNotOffered) {
  PlayerBase* p = MakePlayer();
  EnemyBase* prop = Prop(700.0f);
  prop->variant = PL_PROP_VARIANT_FIXED;
  EXPECT_FALSE(PlPushFind(&p->pushFinder));
  prop->variant = 0;
  prop->hp = 0;
  EXPECT_FALSE(PlPushFind(&p->pushFinder));
  prop->hp = 1;
  prop->position.y = 600.0f;
  EXPECT_FALSE(PlPushFind(&p->pushFinder));
}

}  // namespace
}  // namespace player_push_pl_push_test
}  // namespace pltest
