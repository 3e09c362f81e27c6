// ActorRoute: a scripted route for one character, kept in a room script's work record: up to 15 points
// with a per-point script command, walked by an event task that issues common-family script commands
// through the route's handle each time the character has left the previous one. The tasks end by
// themselves when the route is stopped (running cleared), the character stops being active, or the
// route is done.
#pragma once

#include <cstdint>

#include "prog/world/actor/actor_handle.h"

enum : int32_t { ACTOR_ROUTE_ENTRIES = 15 };
// The common-family commands the route tasks issue.
enum : uint32_t {
  ACTOR_CMD_WALK = 1,
  ACTOR_CMD_CIRCUIT = 6,
  ACTOR_CMD_WALK_END = 11,
  ACTOR_CMD_WALK_HOLD = 13,
};

struct ActorRouteEntry {
  Vec4 point;
  int32_t command;
};

using ActorRoutePredicate = bool (*)(ActorHandle* handle);

struct ActorRoute {
  int32_t count = 0;
  int32_t current = 0;
  int32_t previous = 0;
  ActorRouteEntry entries[ACTOR_ROUTE_ENTRIES] = {};
  ActorHandle handle;
  uint8_t running = 0;
  float yaw = 0.0f;          // the guard route's heading
  int32_t step = 0;          // the guard route's sub-step (0, 1, 2)
  float savedParam = 0.0f;   // the character's script parameter at guard start
  int32_t released = 0;      // 1 while the guard route has given the character back
  int32_t spareWord = 0;     // cleared at guard start
  ActorRoutePredicate predicate = nullptr;
};

// previous = current = 0, entry 0 cleared, count = min(n, 15); the points (commands untouched) or the
// entries.
void ActorRouteSetPoints(ActorRoute* route, const Vec4* points, int n);
void ActorRouteSetEntries(ActorRoute* route, const ActorRouteEntry* entries, int n);
// ActorBindEnemyEx(handle, setIndex, -1, tag); then running = 1 and the points loaded. No task starts.
bool ActorRouteBind(ActorRoute* route, int setIndex, const Vec4* points, int n, uint8_t tag);
bool ActorRouteBindEx(ActorRoute* route, int setIndex, const ActorRouteEntry* entries, int n, uint8_t tag);

// Bind, then the route's task on the highest free event level (attributes 0: the caller's); false when
// the bind failed.
bool ActorStartScript(ActorRoute* route, int setIndex, const Vec4* points, int n, uint8_t attributes, uint8_t tag);
bool ActorRouteStartWalk(ActorRoute* route, int setIndex, const Vec4* points, int n, uint8_t attributes,
                         uint8_t tag);
bool ActorRouteStartHold(ActorRoute* route, int setIndex, const Vec4* points, int n, uint8_t attributes,
                         uint8_t tag);
bool ActorRouteStartGuard(ActorRoute* route, int setIndex, const Vec4* points, int n, float yaw,
                          ActorRoutePredicate predicate, uint8_t attributes, uint8_t tag);
bool ActorRouteStartCmd(ActorRoute* route, int setIndex, const ActorRouteEntry* entries, int n, uint8_t attributes,
                        uint8_t tag);
// running = 0; an active character is sent back to its own behaviour (command 0 at the player, mode 0,
// routine 1, 0, 0, 0).
void ActorRouteStop(ActorRoute* route);

// The route tasks (event-task bodies; they find their route by their level).
void ActorRouteLoopTask(uint32_t);
void ActorRouteWalkTask(uint32_t);
void ActorRouteHoldTask(uint32_t);
void ActorRouteCmdTask(uint32_t);
void ActorRouteGuardTask(uint32_t);

// Small accessors.
const Vec4* ActorRouteCurrentPoint(const ActorRoute* route);
bool ActorRouteHasMore(const ActorRoute* route);  // current < count
int32_t ActorRouteAdvance(ActorRoute* route);     // previous = current, current + 1; the new current
// The same, wrapping past either end of the count.
int32_t ActorRouteAdvanceCyclic(ActorRoute* route);
