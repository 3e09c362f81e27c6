// The hit tests: the sphere primitive and the shot test against a brute-force scan of random
// segments; doors, piercing, walls, the partner and kind-46 rules, the caller's list size; area hits
// with their caps and the 0.3-radius rule; the swing test's replacement rule; the aim-frame filter.
#include "prog/enemy/lib/em_hit_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "enemy/enemy_fixtures.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "world/collision/segment_scan.h"

namespace enemy_lib_em_hit_test_test {

namespace {

using enemy_test::Capsule;
using enemy_test::EnemyTest;
using enemy_test::Plain;
using segment_scan::Dist2;
using segment_scan::FirstSample;
using segment_scan::SegDist2;

TEST(EmSegmentPrimitives, SpheresAgainstABruteForceScan) {
  std::mt19937 rng(29);
  std::uniform_real_distribution<float> coord(-600.0f, 600.0f);
  const auto point = [&] { return Vec4{coord(rng), coord(rng), coord(rng), 1.0f}; };
  const Vec4 c{-100, -200, 50, 1};
  const float r = 180.0f;
  for (int trial = 0; trial < 400; ++trial) {
    const Vec4 s = point(), e = point();
    const float ts = FirstSample(s, e, 2000, [&](const Vec4& p) { return Dist2(p, c) <= r * r; });
    EXPECT_EQ(EmSegHitsSphere(&s, &e, &c, r), ts >= 0.0f) << trial;
  }
}

TEST(EmSegmentPrimitives, TheConditionalKinds) {
  for (uint32_t k = 0; k < 50; ++k) {
    const bool skips = k == 1 || k == 2 || k == 3 || k == 4 || k == 17 || k == 38 || k == 43;
    EXPECT_EQ(EmKindSkipsShape(k), skips) << k;
  }
}

class EmHitTestTest : public EnemyTest {
 protected:
  // A character of the id at the place with an upright capsule of the radius from 0 to 1500.
  static EnemyBase* Target(uint8_t id, float x, float z, float radius = 200.0f, uint16_t kind = HIT_SHAPE_ACTIVE) {
    EnemyBase* u = Plain(id, Vec4{x, 0, z, 1});
    Capsule(u, 0, radius, 1500, kind);
    return u;
  }
  static void Walls(float z) {
    HitSystemInit(1, 8, nullptr, 0);
    const Vec4 c[4] = {{-8000, 0, 0, 1}, {8000, 0, 0, 1}, {8000, 0, 10, 1}, {-8000, 0, 10, 1}};
    const Vec4 at{0, 0, z, 1}, still{0, 0, 0, 0};
    ASSERT_NE(HitObjCreateProc(&HitSysEat, &at, &still, c, 3000, 0, HIT_PROC_WALLS), nullptr);
  }
  static int Shoot(EmHit* hits, uint32_t capacity, uint32_t size, uint32_t kind = 5, uint32_t flags = 0,
                   float toZ = 10000.0f, Vec4* normal = nullptr) {
    const Vec4 from{0, 700, 0, 1}, to{0, 700, toZ, 1};
    Vec4 point, n;
    uint32_t wall = 0;
    const int count = EmHitTestShot(&from, &to, hits, capacity, size, &point, &n, &wall, kind, flags);
    if (normal) *normal = n;
    return count;
  }
  void TearDown() override {
    HitSystemInit(1, 0, nullptr, 0);
    EnemyTest::TearDown();
  }
};

TEST_F(EmHitTestTest, TheShotTestAgainstABruteForceScanOfRandomSegments) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> spot(-3000.0f, 3000.0f), radius(80.0f, 400.0f);
  std::vector<EnemyBase*> units;
  for (int i = 0; i < 12; ++i) units.push_back(Target(0x10, spot(rng), spot(rng), radius(rng)));
  for (int trial = 0; trial < 60; ++trial) {
    const Vec4 from{spot(rng), 700 + spot(rng) / 10, spot(rng), 1}, to{spot(rng), 700 + spot(rng) / 10, spot(rng), 1};
    // Brute force: each unit's first sample inside its capsule, nearest first.
    std::vector<std::pair<float, EnemyBase*>> expected;
    for (EnemyBase* u : units) {
      const Vec4 a{u->position.x, 1500, u->position.z, 1}, b{u->position.x, 0, u->position.z, 1};
      const float r = u->hitShape.radius;
      const float t = FirstSample(from, to, 4000, [&](const Vec4& p) { return SegDist2(a, b, p) <= r * r; });
      if (t >= 0.0f) expected.push_back({t, u});
    }
    std::sort(expected.begin(), expected.end());
    EmHit hits[EM_SHOT_LIST_SIZE];
    Vec4 point, normal;
    uint32_t wall = 0;
    const int count = EmHitTestShot(&from, &to, hits, 20, EM_SHOT_LIST_SIZE, &point, &normal, &wall, 5, 0);
    ASSERT_EQ(count, static_cast<int>(expected.size())) << trial;
    // The same units, nearest first (units entered at the same sample may come either way).
    const float length = std::sqrt(Dist2(from, to));
    for (int i = 0; i < count; ++i) {
      const auto& e = expected[static_cast<size_t>(i)];
      EXPECT_NEAR(std::sqrt(hits[i].shape->lastDistance[0]), e.first * length, length / 2000.0f + 1.0f) << trial;
      EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [&](const auto& x) { return x.second == hits[i].unit; }));
      EXPECT_TRUE(hits[i].shape->kind & HIT_SHAPE_SHOT);
      if (i > 0) {
        EXPECT_LE(hits[i - 1].shape->lastDistance[0], hits[i].shape->lastDistance[0]);
      }
    }
    for (EnemyBase* u : units) u->hitShape.kind &= static_cast<uint16_t>(~HIT_SHAPE_SHOT);
  }
}

TEST_F(EmHitTestTest, ADoorStopsTheShotAndComesLast) {
  EnemyBase* near = Target(0x10, 0, 1000);
  EnemyBase* door = Target(0x51, 0, 2000, 300);
  Target(0x10, 0, 3000);
  EmHit hits[EM_SHOT_LIST_SIZE];
  Vec4 normal{1, 1, 1, 1};
  ASSERT_EQ(Shoot(hits, 20, EM_SHOT_LIST_SIZE, 5, 0, 10000, &normal), 2);
  EXPECT_EQ(hits[0].unit, near);
  EXPECT_EQ(hits[1].unit, door);
  EXPECT_EQ(normal.x, 0.0f);
  // A pierceable door lets the shot through and takes one more place.
  door->hitShape.kind |= HIT_SHAPE_PIERCEABLE;
  EXPECT_EQ(Shoot(hits, 1, EM_SHOT_LIST_SIZE), 3);
  // Kind 46 passes doors by.
  door->hitShape.kind &= static_cast<uint16_t>(~HIT_SHAPE_PIERCEABLE);
  EXPECT_EQ(Shoot(hits, 20, EM_SHOT_LIST_SIZE, 46), 2);
}

TEST_F(EmHitTestTest, PiercingGrowsTheListToTwentyAndNeverPastTheCallersArray) {
  for (int i = 0; i < 30; ++i) Target(0x10, 0, 1000.0f + 500.0f * i, 200, uint16_t{HIT_SHAPE_ACTIVE} | uint16_t{HIT_SHAPE_PIERCEABLE});
  EmHit hits[EM_SHOT_LIST_SIZE];
  EXPECT_EQ(Shoot(hits, 1, EM_SHOT_LIST_SIZE, 5, 0, 100000), 20);
  // A caller with room for three is never written past.
  struct Guarded {
    EmHit hits[3];
    EmHit guard[2];
  } g{};
  g.guard[0] = g.guard[1] = EmHit{nullptr, nullptr};
  EXPECT_EQ(Shoot(g.hits, 1, 3, 5, 0, 100000), 3);
  EXPECT_EQ(g.guard[0].unit, nullptr);
  EXPECT_EQ(g.guard[1].unit, nullptr);
  // Nor by the door after them.
  Target(0x51, 0, 99000, 300);
  EXPECT_EQ(Shoot(g.hits, 3, 3, 5, 0, 100000), 3);
  EXPECT_EQ(g.guard[0].unit, nullptr);
}

TEST_F(EmHitTestTest, WallsStopShotsButKind16ReachesItemBoxesAndBreakables) {
  Walls(1500);
  Target(0x10, 0, 3000);
  EnemyBase* box = Target(0x53, 0, 3500);
  EnemyBase* breakable = Target(0x5C, 0, 4000);
  EmHit hits[EM_SHOT_LIST_SIZE];
  EXPECT_EQ(Shoot(hits, 20, EM_SHOT_LIST_SIZE, 5), 0);
  ASSERT_EQ(Shoot(hits, 20, EM_SHOT_LIST_SIZE, 16), 2);
  EXPECT_EQ(hits[0].unit, box);
  EXPECT_EQ(hits[1].unit, breakable);
}

TEST_F(EmHitTestTest, ThePartnerRuleTheHitTimerAndTheKind46List) {
  EnemyBase* partner = Target(3, 0, 1000);
  EnemyBase* busy = Target(0x10, 0, 2000);
  EnemyBase* guard = Target(0x60, 0, 2500);
  EnemyBase* shop = Target(0x13, 0, 3000);
  shop->variant = 6;
  EnemyBase* far = Target(0x21, 0, 3500);  // not on the kind-46 list
  EnemyBase* listed = Target(0x10, 0, 4000);
  EmHitSetTimer(&busy->hitRecord, 0, 5);
  EmHitSetTimer(&guard->hitRecord, 0, 5);
  EmHit hits[EM_SHOT_LIST_SIZE];
  ASSERT_EQ(Shoot(hits, 20, EM_SHOT_LIST_SIZE), 5);
  EXPECT_EQ(hits[0].unit, partner);
  EXPECT_EQ(hits[1].unit, guard) << "id 0x60 is hit whatever its timer";
  ASSERT_EQ(Shoot(hits, 20, EM_SHOT_LIST_SIZE, 5, EM_HIT_SPARE_PARTNER), 4);
  EXPECT_EQ(hits[0].unit, guard);
  // Kind 46: 0x13's variant 6 and 0x21 are not on the list; the partner kind 3 is not either.
  const int n = Shoot(hits, 20, EM_SHOT_LIST_SIZE, 46);
  for (int i = 0; i < n; ++i) {
    EXPECT_NE(hits[i].unit, shop);
    EXPECT_NE(hits[i].unit, far);
  }
  ASSERT_EQ(n, 1);
  EXPECT_EQ(hits[0].unit, listed);
}

TEST_F(EmHitTestTest, AreaHitsTheirCapsAndTheThreeTenthsRule) {
  EnemyBase* partnerA = Target(3, 2500, 0, 100);
  EnemyBase* partnerB = Target(4, 0, 1700, 100);
  EnemyBase* enemy = Target(0x10, -4000, 0, 100);
  EmHit hits[EM_SHOT_LIST_SIZE];
  const Vec4 centre{0, 700, 0, 1};
  // A blast of 5000 reaches kind 3 within 3000 and kind 4 within 1500 only.
  int n = EmHitTestArea(&centre, 5000, hits, 20, 5, 0);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(hits[0].unit, partnerA);
  EXPECT_EQ(hits[1].unit, enemy);
  partnerA->position.x = 3500;
  partnerA->CalcMatrix();
  partnerB->position.z = 1300;
  partnerB->CalcMatrix();
  n = EmHitTestArea(&centre, 5000, hits, 20, 5, 0);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(hits[0].unit, partnerB);
  // Kinds 20 and 23 spare kind 3; flags bit 0 spares both.
  EXPECT_EQ(EmHitTestArea(&centre, 5000, hits, 20, 5, EM_HIT_SPARE_PARTNER), 1);
  // A wall between: the unit beyond 0.3 x the radius is spared, a nearer one is not.
  Walls(-300);
  const Vec4 centre2{0, 700, 1000, 1};
  EnemyBase* behind = Target(0x10, 0, -1000, 100);
  n = EmHitTestArea(&centre2, 5000, hits, 20, 5, 0);
  for (int i = 0; i < n; ++i) EXPECT_NE(hits[i].unit, behind);
  n = EmHitTestArea(&centre2, 8000, hits, 20, 5, 0);  // 0.3 x 8000 = 2400 > 2000: no wall test
  bool found = false;
  for (int i = 0; i < n; ++i) found = found || hits[i].unit == behind;
  EXPECT_TRUE(found);
  // A blast kind reaches the player through EmBlastPlayer.
  EnemyBase* player = NewPlayer();
  player->position = Vec4{0, 0, 1500, 1};
  EmHitTestArea(&centre2, 3000, hits, 20, 19, 0);
  EXPECT_LT(g_SystemWork->game.playerHp, 1000);
}

TEST_F(EmHitTestTest, AFullSwingListKeepsNearHitsOverFarOnes) {
  // The volume: a box from z 0 to 6000, x and y +-3000, aimed from the origin down +z (corners 2, 3, 6
  // and 7 the far face).
  Vec4 v[8];
  for (int i = 0; i < 8; ++i)
    v[i] = Vec4{(i & 4) ? -3000.0f : 3000.0f, (i & 1) ? 3000.0f : -3000.0f, (i & 2) ? 6000.0f : 0.0f, 1.0f};
  const Vec4 origin{0, 700, -100, 1};
  EnemyBase* farA = Target(0x10, 2000, 1000);
  EnemyBase* nearB = Target(0x10, 100, 3000);
  EmHit hits[1];
  ASSERT_EQ(EmHitTestNearest(v, &origin, hits, 1, 5), 1);
  EXPECT_EQ(hits[0].unit, nearB) << "a far entry gives way to any new hit";
  EnemyBase* nearC = Target(0x10, -100, 2000);
  ASSERT_EQ(EmHitTestNearest(v, &origin, hits, 1, 5), 1);
  EXPECT_EQ(hits[0].unit, nearC) << "of near hits the nearer to the origin stays";
  (void)farA;
}

TEST_F(EmHitTestTest, TheAimFrameFilterTurnsEveryDiagonalAndSparesLargeCharacters) {
  // A unit 12000 to the side of a diagonal shot (dx = dz) is off the line; straight up the turn is 0.
  EnemyBase* u = Plain(0x10, Vec4{8485, 0, -8485, 1});
  const Vec4 from{0, 0, 0, 1}, diagonal{1000, 0, 1000, 1}, up{0, 1000, 0, 1};
  EXPECT_FALSE(EmAimFrameKeeps(u, &from, &diagonal, true));
  EnemyBase* ahead = Plain(0x10, Vec4{8485, 0, 8485, 1});
  EXPECT_TRUE(EmAimFrameKeeps(ahead, &from, &diagonal, true));
  EnemyBase* side = Plain(0x10, Vec4{5000, 0, 0, 1});
  EXPECT_TRUE(EmAimFrameKeeps(side, &from, &up, true));
  EnemyBase* big = Plain(0x31, Vec4{8485, 0, -8485, 1});
  EXPECT_TRUE(EmAimFrameKeeps(big, &from, &diagonal, true));
  EXPECT_FALSE(EmAimFrameKeeps(big, &from, &diagonal, false));
}

TEST_F(EmHitTestTest, TheLineTestWallsCharactersAndMarkedShapes) {
  EnemyBase* a = Target(0x10, 0, 2000);
  Vec4 end{0, 700, 10000, 1};
  const Vec4 from{0, 700, 0, 1};
  EnemyBase* who = nullptr;
  EXPECT_EQ(EmHitTestLine(&from, &end, 0, &who, nullptr), 2);
  EXPECT_EQ(who, a);
  EXPECT_NEAR(end.z, 1800.0f, 1.0f);
  a->hitShape.kind |= HIT_SHAPE_MARKED;
  end = Vec4{0, 700, 10000, 1};
  EXPECT_EQ(EmHitTestLine(&from, &end, 0, &who, nullptr), 3);
  Walls(1000);
  end = Vec4{0, 700, 10000, 1};
  uint32_t attribute = 0;
  EXPECT_EQ(EmHitTestLine(&from, &end, 0, &who, &attribute), 1);
  EXPECT_NE(attribute, 0u);
  EXPECT_NEAR(end.z, 1000.0f, 1.0f);
}

}  // namespace

}  // namespace enemy_lib_em_hit_test_test
