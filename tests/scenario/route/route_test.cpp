// Route points on a four-point fixture (a chain 0 - 1 - 2 - 3 round a square of side 1000), with the
// collision probes steered: a wall across x = 500 for z below 500, and a floor that may drop away.
#include "prog/scenario/route/route.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "prog/runtime/memory/work.h"
#include "scenario/scenario_fixtures.h"

namespace scenario_route_route_test {

namespace {

using scenario_test::Bytes;
using scenario_test::PutLE16;
using scenario_test::PutLE32;

// The probes are plain function pointers without a context argument, so the tests steer them
// through these two globals. They outlive a test, which is why SetUp clears both.
bool g_wall = false;
bool g_drop = false;

// The wall blocks when both ends have z below 500 and lie strictly on opposite sides of x = 500.
// From x 450 to 1000 the product is -50 * 500 = -25000, so the line is blocked; an end exactly at
// 500 gives 0 and passes.
uint32_t Line(const Vec4* from, const Vec4* to, uint32_t, uint32_t) {
  if (!g_wall) return 0;
  const bool crosses = (from->x - 500.0f) * (to->x - 500.0f) < 0.0f;
  return crosses && from->z < 500.0f && to->z < 500.0f ? 0x1000000u : 0u;
}
// Without the drop the floor lies 500 under whatever point is asked about, so no place in the room
// counts as an edge.
float Floor(const Vec4* point) { return g_drop ? -100000.0f : point->y - 500.0f; }

// Row is the point a path stands on, column its goal, value the next point. Row 0, column 3 holds
// 1, row 1 holds 2 and row 2 holds 3, which gives the chain 0, 1, 2, 3.
Bytes Square(std::vector<std::vector<uint8_t>> hops = {{0, 1, 1, 1}, {0, 1, 2, 2}, {1, 1, 2, 3}, {2, 2, 2, 3}}) {
  return scenario_test::RouteBlock(
      {{0, 0, 0, {1}}, {1000, 0, 0, {0, 2}}, {1000, 0, 1000, {1, 3}}, {0, 0, 1000, {2}}}, hops);
}

class RouteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_SystemWork->game.currentRoom = 0x105;
    g_wall = g_drop = false;
    RouteProbesSet(Line, Floor);
    block_ = Square();
    ASSERT_TRUE(RouteLoad(block_.data(), static_cast<uint32_t>(block_.size()), "test"));
  }
  void TearDown() override {
    RouteLoad(nullptr, 0, nullptr);
    RouteProbesSet(nullptr, nullptr);
  }
  // Every agent shares state_, and making one clears it. A second agent therefore wipes what the
  // first left there, so check state_ before calling this again.
  RouteAgent Agent(float x, float z) {
    state_ = RouteUnitState{};
    return RouteAgent{{x, 0.0f, z, 1.0f}, 0, 1, &state_};
  }
  Bytes block_;
  RouteUnitState state_{};
};

TEST_F(RouteTest, PathLengthsFollowTheNextHops) {
  EXPECT_EQ(RouteCount(), 4);
  EXPECT_FLOAT_EQ(RoutePathLength(0, 3), 3000.0f);
  EXPECT_FLOAT_EQ(RoutePathLength(3, 1), 2000.0f);
  EXPECT_FLOAT_EQ(RoutePathLength(2, 2), 0.0f);
  Vec4 p;
  RoutePointGet(2, &p);
  EXPECT_EQ(p.x, 1000.0f);
  EXPECT_EQ(p.z, 1000.0f);
}

TEST_F(RouteTest, ATableWithoutAWayOrWithACycleEndsWithTheStraightDistance) {
  block_ = Square({{0, 1, 1, 0xFF}, {0, 1, 2, 0}, {1, 1, 2, 3}, {2, 2, 2, 3}});
  ASSERT_TRUE(RouteLoad(block_.data(), static_cast<uint32_t>(block_.size()), "test"));
  // 0 -> 3 has no first hop: the straight distance.
  EXPECT_FLOAT_EQ(RoutePathLength(0, 3), 1000.0f);
  // 1 -> 3 hops 1, 0, then none: 1000 walked plus 1000 straight from 0.
  EXPECT_FLOAT_EQ(RoutePathLength(1, 3), 2000.0f);
  block_ = Square({{0, 1, 1, 1}, {0, 1, 2, 0}, {1, 1, 2, 3}, {2, 2, 2, 3}});
  ASSERT_TRUE(RouteLoad(block_.data(), static_cast<uint32_t>(block_.size()), "test"));
  // 0 and 1 send each other back for ever: four steps, then the straight rest.
  EXPECT_FLOAT_EQ(RoutePathLength(0, 3), 5000.0f);
}

TEST_F(RouteTest, ABlockThatPointsOutsideItselfLeavesTheRoomWithoutANetwork) {
  const Bytes good = Square();
  // In numbers: points at 24, neighbours at 24 + 4 * 32 = 152, and next hops at 152 + 4 * 6 = 176,
  // as the four points list 1 + 2 + 2 + 1 = 6 neighbours.
  const uint32_t points = 0x18, neighbours = points + 4 * 32, hops = neighbours + 4 * 6;
  const struct {
    const char* what;
    void (*spoil)(Bytes&, uint32_t, uint32_t, uint32_t);
  } cases[] = {
      {"count", [](Bytes& b, uint32_t, uint32_t, uint32_t) { PutLE16(b, 6, 200); }},
      {"point table", [](Bytes& b, uint32_t, uint32_t, uint32_t) { PutLE32(b, 0x0C, 0xFFFFFFF0u); }},
      {"next-hop table", [](Bytes& b, uint32_t, uint32_t, uint32_t h) { PutLE32(b, 0x14, h + 4); }},
      {"neighbour index", [](Bytes& b, uint32_t, uint32_t n, uint32_t) { PutLE16(b, n + 4, 4); }},
      {"neighbour run", [](Bytes& b, uint32_t p, uint32_t, uint32_t) { PutLE16(b, p + 32 + 18, 900); }},
      {"next hop", [](Bytes& b, uint32_t, uint32_t, uint32_t h) { b[h + 5] = 4; }},
  };
  // Each case spoils one value in a fresh copy, so a refusal has a single cause. The indices set
  // to 4 are the first past points 0 to 3, and the offset 0xFFFFFFF0 plus 128 bytes of points
  // would wrap to 0x70 in 32 bits.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes spoilt = good;
    c.spoil(spoilt, points, neighbours, hops);
    char fault[128];
    EXPECT_FALSE(RouteCheck(spoilt.data(), static_cast<uint32_t>(spoilt.size()), fault, sizeof fault));
    EXPECT_FALSE(RouteLoad(spoilt.data(), static_cast<uint32_t>(spoilt.size()), "st1/r105.dat"));
    // SetUp had loaded four points, so -1 in the first case shows that a refused block also drops
    // the network loaded before it.
    EXPECT_EQ(RouteCount(), -1);
  }
  EXPECT_FALSE(RouteCheck(good.data(), 0x10, nullptr, 0));
}

TEST_F(RouteTest, TheNearestVisiblePointAndTiesGoToTheLaterPoint) {
  // Points 0 and 1 are both 500 away, while 2 and 3 are about 1118 away; the tie goes to 1.
  const Vec4 middle{500, 0, 0, 1};
  EXPECT_EQ(RouteNearestPoint(&middle, 1, 0), 1u);
  const Vec4 nearZero{400, 0, 100, 1};
  EXPECT_EQ(RouteNearestPointOf(&nearZero), 0u);
  const Vec4 nearOne{600, 0, 100, 1};
  EXPECT_EQ(RouteNearestPointOf(&nearOne), 1u);
  g_wall = true;  // the nearest lies behind the wall: the next visible one
  const Vec4 behind{450, 0, 100, 1};
  EXPECT_EQ(RouteNearestPoint(&behind, 0, 0), 0u);
  const Vec4 past{550, 0, 100, 1};
  EXPECT_EQ(RouteNearestPoint(&past, 0, 0), 1u);
  EXPECT_EQ(RouteNearestPoint(&past, 1, 0), 1u);
}

TEST_F(RouteTest, DistancesGoRoundWallsButNotInTheOpenRoom) {
  const Vec4 a{100, 0, 100, 1}, b{900, 0, 100, 1};
  EXPECT_FLOAT_EQ(RouteDistance(&a, &b), 800.0f);
  g_wall = true;
  // The 1000 is the network path from point 0, nearest to a, to point 1, nearest to b. The legs of
  // about 141 from a and b to those points are not added.
  EXPECT_FLOAT_EQ(RouteDistance(&a, &b), 1000.0f);
  EXPECT_EQ(RouteIsConnected(&a, &b), 1);
  g_SystemWork->game.currentRoom = ROUTE_ROOM_STRAIGHT;
  EXPECT_FLOAT_EQ(RouteDistance(&a, &b), 800.0f);
  RouteLoad(nullptr, 0, nullptr);
  // The ordinary room is put back so that the straight 800 can come only from the missing network,
  // with the wall still standing.
  g_SystemWork->game.currentRoom = 0x105;
  EXPECT_FLOAT_EQ(RouteDistance(&a, &b), 800.0f);
}

TEST_F(RouteTest, TheNextPointTowardATarget) {
  const Vec4 target{900, 0, 50, 1};
  Vec4 out;
  RouteAgent open = Agent(100, 50);
  EXPECT_EQ(RouteNextPoint(open, &target, &out, 0, nullptr), 1);
  EXPECT_EQ(out.x, 900.0f);
  g_wall = true;
  RouteAgent walled = Agent(100, 50);
  // A start value that no point of the fixture has as its height, so the 0 checked below must have
  // been written by the call.
  float height = -1.0f;
  EXPECT_EQ(RouteNextPoint(walled, &target, &out, 0, &height), 0);
  EXPECT_EQ(out.x, 1000.0f);  // within 250 of point 0: on to point 1
  EXPECT_EQ(state_.current, 1);
  EXPECT_EQ(state_.target, 1);
  EXPECT_EQ(height, 0.0f);
  // 240 from its point the unit moves on even though the line to the next point is blocked; 260
  // from it, it keeps its point.
  RouteAgent near = Agent(240, 0);
  EXPECT_EQ(RouteNextPoint(near, &target, &out, 0, nullptr), 0);
  EXPECT_EQ(out.x, 1000.0f);
  RouteAgent far = Agent(260, 0);
  EXPECT_EQ(RouteNextPoint(far, &target, &out, 0, nullptr), 0);
  EXPECT_EQ(out.x, 0.0f);
}

TEST_F(RouteTest, ADropSendsTheUnitAlongTheNetworkDespiteAClearLine) {
  const Vec4 target{900, 0, 50, 1};
  Vec4 out;
  // The wall stays off, so the floor probe alone turns the unit away from the direct way.
  g_drop = true;
  RouteAgent agent = Agent(100, 50);
  EXPECT_EQ(RouteNextPoint(agent, &target, &out, 0, nullptr), 0);
  EXPECT_EQ(out.x, 1000.0f);
  RouteLoad(nullptr, 0, nullptr);
  RouteAgent none = Agent(100, 50);
  // With no network to follow, the answer is 1 despite the drop and the request for the network.
  EXPECT_EQ(RouteNextPoint(none, &target, &out, ROUTE_QUERY_NETWORK, nullptr), 1);
}

TEST_F(RouteTest, SidePointsAndTheDetour) {
  // From 1 towards 3 the next hop is 2. A last argument of 0 answers with that point, and 1 with
  // the other neighbour, 0.
  EXPECT_EQ(RouteSidePoint(1, 3, 1), 0u);
  EXPECT_EQ(RouteSidePoint(1, 3, 0), 2u);
  EXPECT_EQ(RouteSidePoint(0, 1, 1), 1u);  // no direct neighbour but the target itself
  g_wall = true;
  const Vec4 start{100, 0, 50, 1}, target{900, 0, 50, 1};
  Vec4 out;
  EXPECT_EQ(RouteGetDetour(&start, &target, &out), 0);
  EXPECT_EQ(out.x, 1000.0f);
}

TEST_F(RouteTest, OnePlannerAFrameInTurn) {
  RouteUnitState s[3] = {{1, 0, 0, 0, 1}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 1}};
  RouteUnitState player{1, 0, 0, 0, 0};
  RouteUnitState* states[3] = {&s[0], &s[1], &s[2]};
  const int units[3] = {0, 1, 2};
  // Units are told apart by address, and three array elements give three distinct ones.
  const void* ids[3] = {&units[0], &units[1], &units[2]};
  RouteSelectPlanner(&player, states, ids, 3);
  EXPECT_EQ(player.routeByte, 0);
  EXPECT_EQ(s[1].routeByte, 0);
  EXPECT_EQ(RouteIsOthersTurn(ids[0]), 0);
  EXPECT_EQ(RouteIsOthersTurn(ids[2]), 1);
  // The turn passes from unit 0 to unit 2 and then back to 0; unit 1, whose last field is 0, is
  // passed over.
  RouteSelectPlanner(&player, states, ids, 3);
  EXPECT_EQ(RouteIsOthersTurn(ids[2]), 0);
  RouteSelectPlanner(&player, states, ids, 3);
  EXPECT_EQ(RouteIsOthersTurn(ids[0]), 0);
}

}  // namespace

}  // namespace scenario_route_route_test
