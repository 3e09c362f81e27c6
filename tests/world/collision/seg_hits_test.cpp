// The segment tests against bodies: capsules and boxes against a brute-force scan of random segments.
#include "prog/world/collision/seg_hits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "prog/world/maths/game_math.h"
#include "world/collision/segment_scan.h"

namespace world_collision_seg_hits_test {

namespace {

using namespace segment_scan;

// Draws 400 random segments and puts each to the capsule and box tests, comparing hit or miss and
// the entry point with the first of 2001 samples lying inside the body. The box scan works in the
// box's own space, through the inverse of a frame built once before the loop.
TEST(SegmentHits, CapsulesAndBoxesAgainstABruteForceScan) {
  std::mt19937 rng(29);
  std::uniform_real_distribution<float> coord(-600.0f, 600.0f);
  const auto point = [&] { return Vec4{coord(rng), coord(rng), coord(rng), 1.0f}; };
  const Vec4 a{-100, -200, 50, 1}, b{150, 250, -80, 1};
  const float r = 180.0f;
  Mtx44 joint;
  const Vec4 turn{0.3f, 0.7f, -0.2f, 0};
  MtxMakeRotXYZ(&joint, &turn);
  const Vec4 at{40, -30, 20, 1};
  MtxSetTrans(&joint, &at);
  const Vec4 offset{10, -100, 5, 1};
  Mtx44 frame = joint, inverse;
  Vec4 origin;
  MtxApplyPoint(&joint, &offset, &origin);
  // Keeps the joint's rotation but moves the origin to the transformed offset, the middle of the
  // box's bottom face, hence y from 0 to height below.
  frame.at(3, 0) = origin.x, frame.at(3, 1) = origin.y, frame.at(3, 2) = origin.z;
  MtxInverseAffine(&frame, &inverse);
  const float hx = 120, height = 300, hz = 90;
  int capsuleHits = 0, boxHits = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const Vec4 s = point(), e = point();
    const float length = std::sqrt(Dist2(s, e));
    // Two sample steps plus half a unit: a segment 1000 long has steps of 0.5, so 1.5.
    const float tol = length / 2000.0f * 2.0f + 0.5f;
    Vec4 hit;
    // Capsule.
    const float tc = FirstSample(s, e, 2000, [&](const Vec4& p) { return SegDist2(a, b, p) <= r * r; });
    // A start already inside gives tc = 0, so a hit is expected there, unlike for the box.
    const bool capsule = EmSegHitsCapsule(&s, &e, &a, &b, &hit, r);
    ASSERT_EQ(capsule, tc >= 0.0f) << trial;
    if (capsule) {
      ++capsuleHits;
      EXPECT_NEAR(std::sqrt(Dist2(hit, Lerp(s, e, tc))), 0.0f, tol) << trial;
    }
    // Box: a start inside counts as no entry.
    const auto inBox = [&](const Vec4& p) {
      Vec4 l;
      MtxApplyPoint(&inverse, &p, &l);
      return std::fabs(l.x) <= hx && l.y >= 0.0f && l.y <= height && std::fabs(l.z) <= hz;
    };
    const float tb = inBox(s) ? -1.0f : FirstSample(s, e, 2000, inBox);
    const bool box = EmSegHitsBox(&s, &e, &joint, &offset, &hit, hx, height, hz);
    if (!inBox(s)) {
      ASSERT_EQ(box, tb >= 0.0f) << trial;
      if (box) {
        ++boxHits;
        EXPECT_NEAR(std::sqrt(Dist2(hit, Lerp(s, e, tb))), 0.0f, tol) << trial;
      }
    }
  }
  // Without these floors, agreement on misses alone would pass.
  EXPECT_GT(capsuleHits, 40);
  EXPECT_GT(boxHits, 20);
}

}  // namespace

}  // namespace world_collision_seg_hits_test
