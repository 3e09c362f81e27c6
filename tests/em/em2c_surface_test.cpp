// Type 0x2C on walls and ceilings: the surface alignment against planes, the leap onto the ceiling and
// its checks, the crawl's let-go after 450 frames and near a no-go point, the let-go fall and the leap
// that ends in hiding.
#include "em/em2c_fixture.h"

#include <cmath>

#include "prog/em/em2c_surface.h"

namespace em_em2c_surface_test {

namespace {

using em2c_test::Em2cTest;
using em2c_test::Marker;
using enemy_test::RandScript;

constexpr float kPi = kMathPi;

Vec4 UpAxis(const Em2c* u) {
  const Vec4 up{0, 1, 0, 0};
  Vec4 out;
  MtxApplyVector(&u->world, &up, &out);
  return out;
}

class Em2cSurfaceTest : public Em2cTest {
 protected:
  // A unit clinging to a ceiling at height y (upside down, its normal down), in the sub-state.
  Em2c* OnCeiling(float y, int state, const Vec4& at = {0, 0, 0, 1}) {
    Em2c* u = Crawler(Vec4{at.x, y, at.z, 1});
    if (!u) return nullptr;
    Em2cTurnBody(u, 'z', kPi);
    u->surfaceNormal = Vec4{0, -1, 0, 0};
    EmSetMoveState(u, state);
    return u;
  }
  void Room(uint16_t room) { g_SystemWork->game.currentRoom = room; }
};

// The alignment: with nothing around the body turns upright on (0, 1, 0) and reports no surface; under
// a ceiling or over a floor it takes the plane's normal and sits on it.
TEST_F(Em2cSurfaceTest, TheSurfaceAlignmentAgainstPlanes) {
  struct Case {
    const char* what;
    bool floor, ceiling;
    float y;
    bool flipped;  // upside down before the alignment
    bool onSurface;
    float normalY, endY;
  };
  const Case cases[] = {
      {"nothing", false, false, 500, false, false, 1, 500},
      {"nothing, tilted", false, false, 500, true, false, 1, 500},
      {"floor", true, false, 100, false, true, 1, 0},
      {"ceiling", false, true, 2900, true, true, -1, 3000},
  };
  for (const Case& c : cases) {
    HitSysSat.Init(8);
    if (c.floor) Put(em2c_test::Floor(0));
    if (c.ceiling) Put(em2c_test::Ceiling(3000));
    Em2c* u = Crawler({0, c.y, 0, 1});
    ASSERT_NE(u, nullptr);
    if (c.flipped) Em2cTurnBody(u, 'z', c.ceiling ? kPi : 1.0f);
    EXPECT_EQ(Em2cSurfaceAlign(u, 1.0f), c.onSurface) << c.what;
    EXPECT_NEAR(u->surfaceNormal.y, c.normalY, 1e-4f) << c.what;
    EXPECT_NEAR(UpAxis(u).y, c.normalY, 1e-3f) << c.what << ": the body's up axis on the normal";
    EXPECT_NEAR(u->position.y, c.endY, 1e-2f) << c.what;
    EXPECT_TRUE(u->motion.stateFlags & 0x40000000u) << c.what << ": the matrix is the body's own";
    g_EnemyPool.ReleaseNow(u);
  }
}

// An up axis exactly opposite to the normal has no cross product to turn about: the turn takes the
// body's fixed axis and still ends on the normal.
TEST_F(Em2cSurfaceTest, AnUpAxisOppositeTheNormalStillTurnsOntoIt) {
  Em2c* u = Crawler({0, 0, 0, 1});
  ASSERT_NE(u, nullptr);
  u->world = Mtx44{};
  u->world.at(0, 0) = 1, u->world.at(1, 1) = -1, u->world.at(2, 2) = -1, u->world.at(3, 3) = 1;
  Em2cTurnUpToward(u, Vec4{0, 1, 0, 0}, 1.0f);
  const Vec4 up = UpAxis(u);
  ASSERT_TRUE(std::isfinite(up.x) && std::isfinite(up.y) && std::isfinite(up.z));
  EXPECT_NEAR(up.y, 1.0f, 1e-4f);
  // Half the way: a quarter turn about z, the up axis level.
  u->world = Mtx44{};
  u->world.at(0, 0) = 1, u->world.at(1, 1) = -1, u->world.at(2, 2) = -1, u->world.at(3, 3) = 1;
  Em2cTurnUpToward(u, Vec4{0, 1, 0, 0}, 0.5f);
  EXPECT_NEAR(UpAxis(u).y, 0.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(UpAxis(u).x), 1.0f, 1e-4f);
}

// The ceiling leap: only in room 0x221, only with a ceiling within 8000 above, and never within 1500
// of a no-go point (EMI kind 16).
TEST_F(Em2cSurfaceTest, TheCeilingLeapCheck) {
  struct Case {
    uint16_t room;
    float ceiling;  // 0: none
    std::vector<Marker> markers;
    bool leaps;
  };
  const Case cases[] = {
      {EM2C_ROOM, 5000, {}, true},
      {EM2C_ROOM, 7900, {}, true},
      {EM2C_ROOM, 8100, {}, false},
      {EM2C_ROOM, 0, {}, false},
      {0x105, 5000, {}, false},
      {EM2C_ROOM, 5000, {{1400, 0, EM2C_EMI_NO_GO}}, false},
      {EM2C_ROOM, 5000, {{1600, 0, EM2C_EMI_NO_GO}}, true},
      {EM2C_ROOM, 5000, {{1000, 0, EM2C_EMI_DROP}}, true},
  };
  for (const Case& c : cases) {
    HitSysSat.Init(8);
    Room(c.room);
    if (c.ceiling > 0) Put(em2c_test::Ceiling(c.ceiling));
    Markers(c.markers);
    Em2c* u = Crawler();
    ASSERT_NE(u, nullptr);
    EmSetMoveState(u, EM2C_IDLE);
    u->damageAccum = 900;
    EXPECT_EQ(Em2cCeilingJumpCheck(u), c.leaps) << c.room << " " << c.ceiling << " " << c.markers.size();
    if (c.leaps) {
      EXPECT_EQ(u->routine[1], EM2C_LEAP_CEILING);
      EXPECT_EQ(u->damageAccum, 0);
    }
    g_EnemyPool.ReleaseNow(u);
  }
}

// The crawl lets go (sub-state 32) at its first check once more than 450 frames have passed since the
// last bite, and at once near a no-go point; otherwise it crawls on.
TEST_F(Em2cSurfaceTest, TheCrawlLetsGoAfter450FramesOrNearANoGoPoint) {
  struct Case {
    uint32_t walkFrames;
    std::vector<Marker> markers;
    int letGoAt;  // the frame of the let-go, -1 none in 40
  };
  const Case cases[] = {
      {0, {}, -1},
      {440, {}, 11},
      {0, {{1000, 0, EM2C_EMI_NO_GO}}, 0},
  };
  for (const Case& c : cases) {
    HitSysSat.Init(8);
    Put(em2c_test::Floor(0));
    Put(em2c_test::Ceiling(3000));
    Markers(c.markers);
    auto* player = Player({0, 0, 6000, 1}, kPi);
    Em2c* u = OnCeiling(3000, EM2C_CRAWL);
    ASSERT_NE(u, nullptr);
    u->walkFrames = c.walkFrames;
    int at = -1;
    for (int frame = 0; frame < 40 && at < 0; ++frame) {
      Frame(player);
      if (u->routine[1] == EM2C_LET_GO) at = frame;
      else ASSERT_EQ(u->routine[1], EM2C_CRAWL) << frame;
    }
    EXPECT_EQ(at, c.letGoAt) << c.walkFrames << " " << c.markers.size();
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(player);
    g_PlayerUnit = nullptr;
  }
}

// The let-go from a ceiling: six frames on it, then the fall along its normal that steps twice a frame
// (the floor query between the steps) with the no-hit timer held at 2, the landing on the floor and the
// walk or the turn about.
TEST_F(Em2cSurfaceTest, TheLetGoFallsTwiceAFrameUntouchableAndLands) {
  HitSysSat.Init(8);
  Put(em2c_test::Floor(0));
  Put(em2c_test::Ceiling(3000));
  auto* player = Player({0, 0, 8000, 1}, kPi);
  Em2c* u = OnCeiling(3000, EM2C_LET_GO);
  ASSERT_NE(u, nullptr);
  std::vector<float> drops;  // per frame of the fall, from the frame that starts it
  int frame = 0;
  for (; frame < 200 && u->routine[1] == EM2C_LET_GO && u->routine[2] < 4; ++frame) {
    const uint8_t step = u->routine[2];
    const float y = u->position.y;
    Frame(player);
    if (step < 2) continue;
    drops.push_back(y - u->position.y);
    if (u->routine[2] == 3) {
      EXPECT_EQ(u->hitRecord.timer, 2) << frame;
      EXPECT_TRUE(u->typeFlags & EM2C_FALLING);
    }
  }
  ASSERT_GE(drops.size(), 3u);
  EXPECT_FLOAT_EQ(drops[0], 150.0f + 170.0f) << "its normal x 150, then 20 less";
  EXPECT_FLOAT_EQ(drops[1], 170.0f + 190.0f);
  EXPECT_FLOAT_EQ(u->position.y, 0.0f) << "onto the floor";
  for (; frame < 300 && u->routine[1] == EM2C_LET_GO; ++frame) Frame(player);
  EXPECT_TRUE(u->routine[1] == EM2C_WALK || u->routine[1] == EM2C_TURN_ABOUT) << int(u->routine[1]);
  EXPECT_NEAR(UpAxis(u).y, 1.0f, 1e-3f) << "upright again";
}

// The leap and vanish: airborne on its window, it lands on the ceiling, fades 0.1 a frame to undrawn
// and goes to lurk with its body effects gone; a leap that ends short of any ceiling lets go instead.
TEST_F(Em2cSurfaceTest, TheLeapToHideEndsUndrawnOrLetsGoShortOfACeiling) {
  // The leap rises 4000 over its 20 frames, airborne throughout.
  worldtest::Track rise{MOT_TARGET_ROOT_TRANSLATION, 0, {{{0, 0}}, {{0, 0}, {20, 4000.0f}}, {{0, 0}}}};
  std::vector<std::pair<int, uint8_t>> window;
  for (int f = 0; f < 20; ++f) window.push_back({f, 1});
  for (bool ceiling : {true, false}) {
    PutType(0x2C, em_test::Em2cPack(10, {}, {{99, 12}})
                      .Slot(120, worldtest::Motion(20, {rise}))
                      .Slot(121, enemy_test::KeyTable(20, window))
                      .Build());
    RunInTask(ReadModuleFreeAll);
    HitSysSat.Init(8);
    Room(EM2C_ROOM);
    Put(em2c_test::Floor(0));
    if (ceiling) Put(em2c_test::Ceiling(2500));
    auto* player = Player({0, 0, 8000, 1}, kPi);
    Em2c* u = Crawler();
    ASSERT_NE(u, nullptr);
    EmSetMoveState(u, EM2C_LEAP_VANISH);
    enemy_test::EffectLog::Calls().clear();
    int frame = 0;
    for (; frame < 60 && u->routine[1] == EM2C_LEAP_VANISH; ++frame) Frame(player);
    if (ceiling) {
      EXPECT_EQ(u->routine[1], EM2C_LURK);
      EXPECT_FALSE(u->flags & EM_OBJ_DRAWN);
      EXPECT_FLOAT_EQ(u->factors[1], 0.0f);
      EXPECT_NEAR(u->position.y, 2500.0f, 1.0f) << "on the ceiling when it hid";
    } else {
      EXPECT_EQ(u->routine[1], EM2C_LET_GO) << "the leap's end without a ceiling";
      EXPECT_TRUE(u->flags & EM_OBJ_DRAWN);
    }
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(player);
    g_PlayerUnit = nullptr;
  }
}

}  // namespace

}  // namespace em_em2c_surface_test
