// Route points: a room's network of points (the room data block "RTP") with a precomputed next-hop
// table. Every navigation query first tests whether the direct way is open and falls back to the
// network only when it is not; without a network the answer is the target itself.
//
// The block (little-endian, offsets from its start): 0x00 tag; 0x06 u16 point count n; 0x0c point
// table (32-byte points: f32 x, y, z, w, u16 first neighbour entry, u16 neighbour count); 0x10
// neighbour list (4-byte entries, u16 point index first); 0x14 next-hop table (n x n bytes, 0xff no
// way). The block is checked once when the room loads: a count, offset, neighbour or next hop that
// points outside the block or past the points refuses the whole network, with a message.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

enum : uint32_t {
  ROUTE_NONE = 0xFF,
  ROUTE_HEADER_SIZE = 0x18,
  ROUTE_POINT_SIZE = 32,
  ROUTE_CANDIDATES = 10,
  ROUTE_QUERY_NETWORK = 0x1,  // always use the network
  ROUTE_QUERY_LOW = 0x2,      // the line test also meets attribute 0x8
  ROUTE_QUERY_NO_DROP = 0x4,  // the line test leaves out attribute 0x40000
};

// The two collision probes of the queries, on the main collision system: the line test's attribute
// bits (0 clear) and the floor height under a point. Null restores the world core's (tests steer
// them).
using RouteLineProbe = uint32_t (*)(const Vec4* from, const Vec4* to, uint32_t mask, uint32_t attributes);
using RouteFloorProbe = float (*)(const Vec4* point);
void RouteProbesSet(RouteLineProbe line, RouteFloorProbe floor);

// Checks a block; false with the fault written out (fault may be null).
bool RouteCheck(const uint8_t* block, uint32_t length, char* fault, uint32_t faultSize);
// Takes the room's block (null: none); a refused block leaves the room without a network.
bool RouteLoad(const uint8_t* block, uint32_t length, const char* file);
// The room number whose distances ignore walls.
enum : uint16_t { ROUTE_ROOM_STRAIGHT = 0x11C };

int RouteCount();  // n, or -1 without a network
void RoutePointGet(int index, Vec4* out);
uint32_t RouteNearestPoint(const Vec4* position, int skipLineTest, uint32_t lineMask);
uint32_t RouteNearestPointOf(const Vec4* position);
float RoutePathLength(uint32_t from, uint32_t to);
int RouteIsConnected(const Vec4* a, const Vec4* b);
float RouteDistance(const Vec4* a, const Vec4* b);
int RouteGetDetour(const Vec4* start, const Vec4* target, Vec4* out);
uint32_t RouteSidePoint(uint32_t from, uint32_t to, int side);
// The direct way from a to b for a line mask and query flags (both standard probes).
bool RouteDirectWayOpen(const Vec4* a, const Vec4* b, uint32_t lineMask, uint32_t flags);

// What a character keeps for the queries (part of its work record).
struct RouteUnitState {
  uint8_t routeByte;  // bit 0: the nearest point was found this frame
  uint8_t nearest;
  uint8_t current;
  uint8_t target;
  uint8_t planner;  // 1: the character plans routes
};
enum : uint8_t { ROUTE_NEAREST_FOUND = 0x1 };

// A character as the queries see it.
struct RouteAgent {
  Vec4 position;
  uint32_t lineMask;  // the collision body's flag word
  uint8_t id;         // character id 3 always adds ROUTE_QUERY_NO_DROP
  RouteUnitState* state;
};

uint32_t RouteUnitPoint(RouteAgent& agent);
int RouteNextPoint(RouteAgent& agent, const Vec4* target, Vec4* out, uint32_t flags, float* outHeight);
int RouteNextToward(RouteAgent& agent, RouteAgent& target, Vec4* out, uint32_t flags);
void RouteGetFleePoint(RouteAgent& agent, const Vec4* threat, Vec4* out);
void RouteWanderPoint(RouteAgent& agent, Vec4* out);

// The planner of this frame among the characters, given in the order they are stored: every route
// byte cleared, then the first marked character stored after the previous planner (else the first
// marked one).
void RouteSelectPlanner(RouteUnitState* player, RouteUnitState* const* states, const void* const* units,
                        uint32_t count);
int RouteIsOthersTurn(const void* unit);
