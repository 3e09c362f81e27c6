/*
 * Finds ways through a room's network of points. RouteLoad validates a binary block and keeps only
 * its address and table offsets in g_net, so the block must stay in memory while routes are asked
 * for. Queries between two positions generally try the straight way first, then take the nearest
 * point at each end and follow the next-hop table between them. Collision tests go through two
 * replaceable probes, and RouteSelectPlanner clears the units' remembered points while it moves
 * the planning turn on.
 */
#include "prog/scenario/route/route.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "dwr/files/dwr_stream.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/read.h"
#include "prog/world/collision/hit_system.h"

namespace {

constexpr float kRaise = 500.0f;
constexpr float kDropLimit = 2000.0f;
constexpr float kNearPoint2 = 62500.0f;  // 250 squared
constexpr float kFleeHeight = 1000.0f;
constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kMaskAdd = 0x4000u;
constexpr uint32_t kAttrWay = 0x383070u;
constexpr uint32_t kAttrWayLow = 0x383078u;
constexpr uint32_t kAttrDrop = 0x40000u;
constexpr uint32_t kAttrNearest = 0x3C3070u;
constexpr uint32_t kMaskHop = 0x80u;

// The last three fields are byte offsets from block. The default value means no network, which Has
// reports as false.
struct Network {
  const uint8_t* block = nullptr;
  uint32_t n = 0;
  uint32_t points = 0, neighbours = 0, hops = 0;
};
Network g_net;
const void* g_planner = nullptr;

// The main collision system: the line mask selects the query, the attribute word the triangles left out.
uint32_t WorldLine(const Vec4* from, const Vec4* to, uint32_t mask, uint32_t attributes) {
  return HitCheckLine(&HitSysSat, from, to, nullptr, nullptr, mask, attributes);
}
float WorldFloor(const Vec4* point) { return HitGetFloorY(&HitSysSat, point, nullptr, 600.0f, 100000.0f, 0); }
RouteLineProbe g_line = WorldLine;
RouteFloorProbe g_floor = WorldFloor;

// The bits are reinterpreted; a plain conversion would turn the integer's value into a float
// instead.
float F32(const uint8_t* p) { return std::bit_cast<float>(DwrLoadLE32(p)); }

bool Has() { return g_net.block && g_net.n > 0; }

// None of these readers checks its index. They rely on RouteCheck having passed the block and on
// callers keeping to points below n.
Vec4 Point(uint32_t i) {
  const uint8_t* p = g_net.block + g_net.points + ROUTE_POINT_SIZE * i;
  return Vec4{F32(p), F32(p + 4), F32(p + 8), F32(p + 12)};
}
uint32_t FirstNeighbour(uint32_t i) { return DwrLoadLE16(g_net.block + g_net.points + ROUTE_POINT_SIZE * i + 16); }
uint32_t NeighbourCount(uint32_t i) { return DwrLoadLE16(g_net.block + g_net.points + ROUTE_POINT_SIZE * i + 18); }
// List entries are 4 bytes apart, and the point number is the first 16-bit word of each.
uint32_t Neighbour(uint32_t entry) { return DwrLoadLE16(g_net.block + g_net.neighbours + 4 * entry); }
// One byte per pair, in rows by starting point: with 10 points, the step from 2 toward 5 is byte
// 25 of the table. ROUTE_NONE means there is no way.
uint32_t Hop(uint32_t from, uint32_t to) { return g_net.block[g_net.hops + from * g_net.n + to]; }

float Dist2(const Vec4& a, const Vec4& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}
float Dist(const Vec4& a, const Vec4& b) { return std::sqrt(Dist2(a, b)); }
float HorizontalDist2(const Vec4& a, const Vec4& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}
Vec4 Raised(const Vec4& v) { return Vec4{v.x, v.y + kRaise, v.z, v.w}; }
// Zero along +z and growing toward +x, because x is passed as atan2's first argument.
float Yaw(const Vec4& from, const Vec4& to) { return std::atan2(to.x - from.x, to.z - from.z); }
// Brings an angle into -pi to pi, so that 1.5 pi becomes -0.5 pi and turns compare by their
// shorter side.
float Wrap(float a) {
  while (a > kPi) a -= 2.0f * kPi;
  while (a < -kPi) a += 2.0f * kPi;
  return a;
}

bool LineClear(const Vec4& a, const Vec4& b, uint32_t mask, uint32_t attributes) {
  // Both ends are lifted by 500, so the line runs above the positions rather than along the floor.
  const Vec4 from = Raised(a), to = Raised(b);
  return g_line(&from, &to, mask, attributes) == 0;
}

uint32_t WayAttributes(uint32_t flags) {
  // The attributes name the triangles to leave out, so omitting kAttrDrop makes the line test
  // count those triangles as obstacles. The bits do not overlap, so the addition acts as an OR:
  // with no flags it gives 0x3C3070, equal to kAttrNearest.
  return ((flags & ROUTE_QUERY_LOW) ? kAttrWayLow : kAttrWay) + ((flags & ROUTE_QUERY_NO_DROP) ? 0u : kAttrDrop);
}

uint32_t AgentFlags(const RouteAgent& agent, uint32_t flags) {
  return agent.id == 3 ? (flags | ROUTE_QUERY_NO_DROP) : flags;
}

// The largest height difference between a point and the points on the path from `from` to `to`.
float PathHeight(const Vec4& at, uint32_t from, uint32_t to, float least) {
  float height = least;
  uint32_t p = from;
  // The step limit ends the walk when the table's hops form a cycle; nothing checks for cycles at
  // load time.
  for (uint32_t steps = 0; steps <= g_net.n && p != ROUTE_NONE; ++steps) {
    const float d = std::fabs(Point(p).y - at.y);
    if (d > height) height = d;
    if (p == to) break;
    p = Hop(p, to);
  }
  return height;
}

}  // namespace

// A null probe restores the world's own test.
void RouteProbesSet(RouteLineProbe line, RouteFloorProbe floor) {
  g_line = line ? line : WorldLine;
  g_floor = floor ? floor : WorldFloor;
}

// The unchecked readers above depend on these checks. Sums are made in 64 bits, so a large 32-bit
// offset cannot wrap round and pass as small.
bool RouteCheck(const uint8_t* block, uint32_t length, char* fault, uint32_t faultSize) {
  auto fail = [&](const char* format, uint64_t a, uint64_t b) {
    if (fault && faultSize) std::snprintf(fault, faultSize, format, static_cast<unsigned long long>(a),
                                          static_cast<unsigned long long>(b));
    return false;
  };
  // A precision of 0 prints nothing for the value 0, so the format uses up both arguments without
  // adding digits.
  if (!block) return fail("no block%.0llu%.0llu", 0, 0);
  if (length < ROUTE_HEADER_SIZE) return fail("%llu bytes, shorter than the %llu-byte header", length, ROUTE_HEADER_SIZE);
  const uint64_t n = DwrLoadLE16(block + 6);
  // A block without points is valid; Has then stays false and queries act as if there were no
  // network.
  if (n == 0) return true;
  // Point numbers must stay below ROUTE_NONE, or a real point could not be told from the mark for
  // no way.
  if (n >= ROUTE_NONE) return fail("%llu points; at most %llu", n, ROUTE_NONE - 1);
  const uint64_t points = DwrLoadLE32(block + 0x0C);
  const uint64_t neighbours = DwrLoadLE32(block + 0x10);
  const uint64_t hops = DwrLoadLE32(block + 0x14);
  if (points + ROUTE_POINT_SIZE * n > length) return fail("the point table at 0x%llx runs past the block's %llu bytes", points, length);
  if (hops + n * n > length) return fail("the next-hop table at 0x%llx runs past the block's %llu bytes", hops, length);
  if (neighbours > length) return fail("the neighbour list at 0x%llx lies past the block's %llu bytes", neighbours, length);
  const uint64_t entries = (length - neighbours) / 4;
  for (uint64_t i = 0; i < n; ++i) {
    const uint8_t* p = block + points + ROUTE_POINT_SIZE * i;
    const uint64_t first = DwrLoadLE16(p + 16), count = DwrLoadLE16(p + 18);
    if (first + count > entries) return fail("point %llu's neighbours run past the list's %llu entries", i, entries);
    for (uint64_t k = 0; k < count; ++k)
      if (DwrLoadLE16(block + neighbours + 4 * (first + k)) >= n)
        return fail("point %llu has a neighbour past the %llu points", i, n);
  }
  for (uint64_t i = 0; i < n * n; ++i) {
    const uint32_t h = block[hops + i];
    if (h != ROUTE_NONE && h >= n) return fail("next hop %llu names a point past the %llu points", i, n);
  }
  return true;
}

bool RouteLoad(const uint8_t* block, uint32_t length, const char* file) {
  // The old network is dropped before anything else, so a block that fails the check leaves none
  // at all. A null block is not an error.
  g_net = Network{};
  if (!block) return true;
  char fault[128];
  if (!RouteCheck(block, length, fault, sizeof fault)) {
    char what[96];
    std::snprintf(what, sizeof what, "%s: \"RTP\"", file ? file : "(room)");
    ReadErrorPrint("route", what, fault);
    return false;
  }
  g_net.block = block;
  g_net.n = DwrLoadLE16(block + 6);
  g_net.points = DwrLoadLE32(block + 0x0C);
  g_net.neighbours = DwrLoadLE32(block + 0x10);
  g_net.hops = DwrLoadLE32(block + 0x14);
  return true;
}

int RouteCount() { return Has() ? static_cast<int>(g_net.n) : -1; }

void RoutePointGet(int index, Vec4* out) {
  *out = Has() && index >= 0 && static_cast<uint32_t>(index) < g_net.n ? Point(static_cast<uint32_t>(index))
                                                                         : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

// Besides a clear line, the floor a third and two thirds of the way along must not lie too deep.
// The limit is measured from the raised end: for a target at height 0 it is 500 - 2000 = -1500, so
// a floor at -1400 passes and one at -1600 closes the way.
bool RouteDirectWayOpen(const Vec4* a, const Vec4* b, uint32_t lineMask, uint32_t flags) {
  if (!LineClear(*a, *b, lineMask | kMaskAdd, WayAttributes(flags))) return false;
  const Vec4 from = Raised(*a), to = Raised(*b);
  for (float t : {0.33f, 0.66f}) {
    const Vec4 p{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t, 1.0f};
    if (!(g_floor(&p) > to.y - kDropLimit)) return false;
  }
  return true;
}

// Only the nearest candidates get a line test, so the result can be ROUTE_NONE although a point
// farther off is in clear view. With skipLineTest the nearest one is returned untested.
uint32_t RouteNearestPoint(const Vec4* position, int skipLineTest, uint32_t lineMask) {
  if (!Has()) return ROUTE_NONE;
  // The ten nearest, nearest first; of equal distances the later point ranks first.
  uint32_t best[ROUTE_CANDIDATES];
  float bestD[ROUTE_CANDIDATES];
  uint32_t kept = 0;
  for (uint32_t i = 0; i < g_net.n; ++i) {
    // Squared distances are enough for ranking and save the square root.
    const float d = Dist2(*position, Point(i));
    uint32_t at = kept;
    while (at > 0 && bestD[at - 1] >= d) --at;
    // Farther than every candidate kept in a full list, so it cannot enter.
    if (at >= ROUTE_CANDIDATES) continue;
    // A full list loses its last candidate to the shift. Distances 9, 4, 9 for points 0, 1, 2 end
    // up in the order 1, 2, 0.
    const uint32_t last = kept < ROUTE_CANDIDATES ? kept : ROUTE_CANDIDATES - 1;
    for (uint32_t k = last; k > at; --k) {
      best[k] = best[k - 1];
      bestD[k] = bestD[k - 1];
    }
    best[at] = i;
    bestD[at] = d;
    if (kept < ROUTE_CANDIDATES) ++kept;
  }
  if (skipLineTest) return kept ? best[0] : ROUTE_NONE;
  for (uint32_t k = 0; k < kept; ++k)
    if (LineClear(*position, Point(best[k]), lineMask | kMaskAdd, kAttrNearest)) return best[k];
  return ROUTE_NONE;
}

uint32_t RouteNearestPointOf(const Vec4* position) { return RouteNearestPoint(position, 0, 0); }

float RoutePathLength(uint32_t from, uint32_t to) {
  if (!Has() || from >= g_net.n || to >= g_net.n) return 0.0f;
  if (from == to) return 0.0f;
  float total = 0.0f;
  uint32_t p = from;
  // At most n steps: a table with a cycle ends with the straight distance from where it got to.
  for (uint32_t steps = 0; steps < g_net.n && p != to; ++steps) {
    const uint32_t h = Hop(p, to);
    if (h == ROUTE_NONE) break;
    total += Dist(Point(p), Point(h));
    p = h;
  }
  // Where the table gives no further hop, the straight distance covers what remains.
  if (p != to) total += Dist(Point(p), Point(to));
  return total;
}

int RouteIsConnected(const Vec4* a, const Vec4* b) {
  const uint32_t pa = RouteNearestPointOf(a), pb = RouteNearestPointOf(b);
  return pa != ROUTE_NONE && pb != ROUTE_NONE && Hop(pa, pb) != ROUTE_NONE ? 1 : 0;
}

// When the straight way is closed, the result is the length between the two nearest points,
// without the legs at either end; two positions that share a nearest point therefore give 0.
float RouteDistance(const Vec4* a, const Vec4* b) {
  const float straight = Dist(*a, *b);
  if (g_SystemWork->game.currentRoom == ROUTE_ROOM_STRAIGHT) return straight;
  if (!Has() || RouteDirectWayOpen(a, b, 0, 0)) return straight;
  const uint32_t pa = RouteNearestPointOf(a), pb = RouteNearestPointOf(b);
  if (pa == ROUTE_NONE || pb == ROUTE_NONE) return straight;
  return RoutePathLength(pa, pb);
}

// Returns 1 when the caller should head for the target itself, which is also the answer when no
// route is found, and 0 when out holds a point to pass first.
int RouteGetDetour(const Vec4* start, const Vec4* target, Vec4* out) {
  *out = *target;
  if (!Has() || RouteDirectWayOpen(start, target, 0, 0)) return 1;
  const uint32_t c = RouteNearestPointOf(start), t = RouteNearestPointOf(target);
  if (c == ROUTE_NONE || t == ROUTE_NONE) return 1;
  const uint32_t h = Hop(c, t);
  if (h == ROUTE_NONE) return 1;
  uint32_t pick = h;
  // Within 250 units horizontally the start counts as having reached its own point and goes on to
  // the next. At 200 units, 40000 is below 62500, so h is taken untested; farther away h needs a
  // clear line, or c comes first.
  if (HorizontalDist2(*start, Point(c)) >= kNearPoint2) pick = LineClear(Point(h), *start, kMaskHop, kAttrWay) ? h : c;
  *out = Point(pick);
  return 0;
}

// Looks for the linked point that needs the smallest turn to one side of the direction toward
// `to`: negative turns for side 1, positive ones otherwise. Without another linked point the
// answer is `to`.
uint32_t RouteSidePoint(uint32_t from, uint32_t to, int side) {
  if (!Has() || from >= g_net.n || to >= g_net.n) return to;
  const Vec4 f = Point(from);
  const float toward = Yaw(f, Point(to));
  uint32_t chosen = to;
  float kept = side == 1 ? -2.0f * kPi : 2.0f * kPi;
  for (uint32_t p = 0; p < g_net.n; ++p) {
    // A hop from `from` to p that is p itself marks the two as directly linked.
    if (p == from || p == to || Hop(from, p) != p) continue;
    float turn = Wrap(Yaw(f, Point(p)) - toward);
    if (side == 1) {
      // Turns to the wrong side count as going the long way round. For side 1, +0.3 becomes about
      // -5.98 and loses to -0.5.
      if (turn > 0.0f) turn -= 2.0f * kPi;
      if (turn >= kept) kept = turn, chosen = p;
    } else {
      if (turn < 0.0f) turn += 2.0f * kPi;
      if (turn <= kept) kept = turn, chosen = p;
    }
  }
  return chosen;
}

// ---- Characters -------------------------------------------------------------------------------------

uint32_t RouteUnitPoint(RouteAgent& agent) {
  RouteUnitState& s = *agent.state;
  if (!(s.routeByte & ROUTE_NEAREST_FOUND)) {
    s.nearest = static_cast<uint8_t>(RouteNearestPoint(&agent.position, 0, agent.lineMask));
    s.routeByte |= ROUTE_NEAREST_FOUND;
  }
  return s.nearest;
}

namespace {

// Returns 1 for going straight to the target and 0 for a point of the network. The outputs are set
// to the target first, so every early return leaves them usable.
int NextPoint(RouteAgent& agent, const Vec4& target, uint32_t targetPoint, Vec4* out, uint32_t flags,
              float* outHeight) {
  flags = AgentFlags(agent, flags);
  RouteUnitState& s = *agent.state;
  const float targetHeight = std::fabs(target.y - agent.position.y);
  *out = target;
  if (outHeight) *outHeight = targetHeight;
  // ROUTE_QUERY_NETWORK skips the test of the direct way and goes to the network at once.
  const bool network =
      (flags & ROUTE_QUERY_NETWORK) || (Has() && !RouteDirectWayOpen(&agent.position, &target, agent.lineMask, flags));
  if (!network || !Has()) return 1;
  const uint32_t c = RouteUnitPoint(agent);
  const uint32_t t = targetPoint;
  s.current = static_cast<uint8_t>(c);
  s.target = static_cast<uint8_t>(t);
  if (c == ROUTE_NONE || t == ROUTE_NONE) return 1;
  const uint32_t h = Hop(c, t);
  if (h == ROUTE_NONE) return 1;
  // With the network forced, the last stretch may still go straight: the next hop is already the
  // target's point, the height difference is under 2000 and the line is clear.
  if ((flags & ROUTE_QUERY_NETWORK) && t == h && targetHeight < kDropLimit &&
      LineClear(agent.position, target, agent.lineMask | kMaskAdd, WayAttributes(flags)))
    return 1;
  // Keeps to the unit's own point until it is within 250 units of it or the next hop is in clear
  // view, so that no corner is cut through a wall.
  uint32_t current = c;
  if (HorizontalDist2(agent.position, Point(c)) < kNearPoint2)
    current = h;
  else if (h != c && LineClear(agent.position, Point(h), agent.lineMask | kMaskHop, WayAttributes(flags)))
    current = h;
  s.current = static_cast<uint8_t>(current);
  *out = Point(current);
  if (outHeight) *outHeight = PathHeight(agent.position, current, t, targetHeight);
  return 0;
}

}  // namespace

// Searches for the target's nearest point on each call, using the agent's line mask.
// RouteNextToward instead uses the point remembered for the target unit, found with that unit's
// own mask.
int RouteNextPoint(RouteAgent& agent, const Vec4* target, Vec4* out, uint32_t flags, float* outHeight) {
  const uint32_t t = Has() ? RouteNearestPoint(target, 0, agent.lineMask) : ROUTE_NONE;
  return NextPoint(agent, *target, t, out, flags, outHeight);
}

int RouteNextToward(RouteAgent& agent, RouteAgent& target, Vec4* out, uint32_t flags) {
  const uint32_t t = Has() ? RouteUnitPoint(target) : ROUTE_NONE;
  return NextPoint(agent, target.position, t, out, flags, nullptr);
}

void RouteGetFleePoint(RouteAgent& agent, const Vec4* threat, Vec4* out) {
  // Without a usable point the answer is the threat mirrored through the agent: at x = 100 with
  // the threat at 40, it is 160.
  const Vec4& u = agent.position;
  *out = Vec4{u.x + (u.x - threat->x), u.y + (u.y - threat->y), u.z + (u.z - threat->z), 1.0f};
  const uint32_t p = Has() ? RouteUnitPoint(agent) : ROUTE_NONE;
  if (p == ROUTE_NONE) return;
  *out = Point(p);
  const float towardThreat = Yaw(u, *threat);
  float best = -1.0f;
  for (uint32_t k = 0; k < NeighbourCount(p); ++k) {
    const Vec4 q = Point(Neighbour(FirstNeighbour(p) + k));
    // Neighbours more than 1000 above or below the agent are passed over; if none is left, the
    // agent's own point stands.
    if (std::fabs(q.y - u.y) > kFleeHeight) continue;
    const float turn = std::fabs(Wrap(Yaw(u, q) - towardThreat));
    // The larger the angle away from the threat the better, and the later neighbour wins a tie.
    // Starting at -1 lets even a turn of 0 be accepted.
    if (turn >= best) best = turn, *out = q;
  }
}

void RouteWanderPoint(RouteAgent& agent, Vec4* out) {
  *out = agent.position;
  const uint32_t p = Has() ? RouteUnitPoint(agent) : ROUTE_NONE;
  if (p == ROUTE_NONE) return;
  const uint32_t count = NeighbourCount(p);
  // Returning here also keeps the remainder below from dividing by zero.
  if (count == 0) {
    *out = Point(p);
    return;
  }
  const uint32_t pick = Neighbour(FirstNeighbour(p) + MathRand() % count);
  *out = Point(pick == p ? p : pick);
}

// Passes the turn round the list: the first planner after the previous one gets it, or else the
// first planner in the list. With A, B and C all planning, A is followed by B and C by A; a
// previous unit no longer listed also leads back to the first.
void RouteSelectPlanner(RouteUnitState* player, RouteUnitState* const* states, const void* const* units,
                        uint32_t count) {
  if (player) player->routeByte = 0;
  for (uint32_t i = 0; i < count; ++i) states[i]->routeByte = 0;
  const void* previous = g_planner;
  g_planner = nullptr;
  bool afterPrevious = false;
  for (uint32_t i = 0; i < count; ++i) {
    if (states[i]->planner) {
      if (!g_planner) g_planner = units[i];
      if (afterPrevious) {
        g_planner = units[i];
        return;
      }
    }
    // Tested after the choice above, so the previous unit is not taken as its own successor; it
    // keeps the turn only when the search falls back to it.
    if (units[i] == previous) afterPrevious = true;
  }
}

// When no unit was chosen, the answer is 1 for every non-null unit.
int RouteIsOthersTurn(const void* unit) { return unit != g_planner ? 1 : 0; }
