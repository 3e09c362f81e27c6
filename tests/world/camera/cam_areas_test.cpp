#include "prog/world/camera/cam_areas.h"

#include <gtest/gtest.h>

#include "prog/runtime/draw/room_block.h"
#include "world/camera/cam_fixtures.h"

namespace world_camera_cam_areas_test {

namespace {

using namespace camtest;  // the block builders

struct OneArea {
  std::vector<uint8_t> bytes;
  CamData data;
  CamArea area;

  explicit OneArea(const camtest::Area& a) {
    Entry e;
    e.area = a;
    bytes = Block({e}, {});
    EXPECT_EQ(CamDataCheck(&data, bytes.data(), static_cast<uint32_t>(bytes.size())), ROOM_BLOCK_TAKEN)
        << RoomBlockLastError();
    area = CamAreaRead(&data, CamEntryArea(&data, CamEntryAt(&data, 0)));
  }
  bool Test(float x, float z, float y = 0.0f, float yaw = 0.0f) const {
    const Vec4 p = P(x, y, z);
    return CamAreaTest(&data, area, &p, yaw);
  }
};

struct Probe {
  float x, z;
  bool inside;
};

void ExpectProbes(const OneArea& a, const std::vector<Probe>& probes) {
  for (const Probe& p : probes) EXPECT_EQ(a.Test(p.x, p.z), p.inside) << "(" << p.x << ", " << p.z << ")";
}

TEST(CamAreaShapes, ConvexQuadAndTriangle) {
  camtest::Area q;
  q.points = camtest::Square(0, 0, 1000, 1000);
  ExpectProbes(OneArea(q), {{500, 500, true}, {0, 0, true}, {1000, 1000, true}, {0, 500, true},
                            {-1, 500, false}, {500, 1001, false}, {1001, 0, false}, {500, -1, false}});
  camtest::Area t;
  t.points = {P(0, 0, 0), P(0, 0, 1000), P(1000, 0, 0)};
  ExpectProbes(OneArea(t), {{100, 100, true}, {499, 499, true}, {501, 501, false}, {-1, 10, false},
                            {10, -1, false}});
  camtest::Area reversed;  // wound the other way round: nothing is inside
  reversed.points = {P(0, 0, 0), P(1000, 0, 0), P(1000, 0, 1000), P(0, 0, 1000)};
  ExpectProbes(OneArea(reversed), {{500, 500, false}});
  camtest::Area any, none;
  any.points = {P(5, 0, 5)};
  ExpectProbes(OneArea(any), {{-90000, 12345, true}, {0, 0, true}});
  ExpectProbes(OneArea(none), {{0, 0, false}});
}

// An L-shaped polygon of six points: the even-odd count of crossings toward growing x along x - z,
// each edge half-open so that a crossing through a corner counts once and edges of constant z count.
TEST(CamAreaShapes, EvenOddPolygon) {
  camtest::Area l;
  l.points = {P(0, 0, 0), P(0, 0, 2000), P(1000, 0, 2000), P(1000, 0, 1000), P(2000, 0, 1000), P(2000, 0, 0)};
  ExpectProbes(OneArea(l), {
                               {500, 500, true},
                               {1500, 400, true},    // leaves through the outer edge x = 2000
                               {400, 1500, true},    // leaves through the top edge z = 2000
                               {1500, 500, true},    // leaves through the corner (2000, 1000)
                               {500, 1500, true},    // leaves through the corner (1000, 2000)
                               {1500, 1500, false},  // the notch
                               {1200, 1100, false},  // the notch again
                               {-500, 500, false},   // enters at (0, 1000), leaves at a corner
                               {2500, 500, false},   {500, 2500, false},
                           });
  camtest::Area diamond;  // no edge parallel to an axis; one edge parallel to the crossing line
  diamond.points = {P(0, 0, -1000), P(-1000, 0, 0), P(0, 0, 1000), P(1000, 0, 0), P(500, 0, -500)};
  ExpectProbes(OneArea(diamond), {{0, 0, true}, {400, -300, true}, {-900, 50, true}, {0, 1100, false},
                                  {800, -800, false}});
}

TEST(CamAreaShapes, FacingHeightAndNeverFlags) {
  camtest::Area facing;
  facing.points = {P(0, 0, 0)};
  facing.flags = CAM_AREA_CALM | CAM_AREA_FACING;
  facing.yaw = 0.0f;
  const OneArea f(facing);
  const float limit = 2.3561945f;  // 3 pi / 4
  EXPECT_TRUE(f.Test(0, 0, 0, limit));
  EXPECT_TRUE(f.Test(0, 0, 0, -limit));
  EXPECT_FALSE(f.Test(0, 0, 0, limit + 0.001f));
  EXPECT_FALSE(f.Test(0, 0, 0, 3.1415927f));
  EXPECT_TRUE(f.Test(0, 0, 0, 6.2831855f + 0.5f));  // whole turns wrap away

  camtest::Area band;
  band.points = {P(0, 0, 0)};
  band.bottom = 100.0f, band.height = 400.0f;
  const OneArea b(band);
  EXPECT_FALSE(b.Test(0, 0, -0.5f));
  EXPECT_TRUE(b.Test(0, 0, 0.0f));     // y + 100 = the bottom: inside
  EXPECT_TRUE(b.Test(0, 0, 399.0f));
  EXPECT_FALSE(b.Test(0, 0, 400.0f));  // y + 100 = the top: outside

  camtest::Area never;
  never.points = {P(0, 0, 0)};
  never.flags = CAM_AREA_CALM | CAM_AREA_NEVER;
  EXPECT_FALSE(OneArea(never).Test(0, 0));
}

}  // namespace

}  // namespace world_camera_cam_areas_test
