/*
 * Moves a character along a list of points by issuing script commands from an event task. A start
 * function binds the handle, loads the route, then starts a task and records the route under that
 * task's level, where the task looks it up. The task polls once per scheduler visit and issues the
 * next command when the character's action no longer matches the one being waited for. The route
 * record is shared by caller and task, so it must stay in place until the task has ended; clearing
 * running is how the caller asks for that.
 */
#include "prog/enemy/actor/actor_route.h"

#include <algorithm>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// A task argument is 32 bits wide: each event level's task finds its route here, stored when the task
// is started (it runs at the scheduler's next visit of its level).
ActorRoute* g_routeByLevel[EVT_LEVEL_LAST + 1] = {};

constexpr int kRoutePriorityList = 2;
constexpr float kGuardLookAhead = 1000.0f;
constexpr float kGuardParam = 100.0f;

ActorRoute* OwnRoute() {
  // The level is range-checked before it indexes the table. A null result makes the task bodies
  // skip their loops and go straight to EvtTaskEnd.
  const int level = EvtSlotLevel(EvtCurrent());
  return level >= EVT_LEVEL_FIRST && level <= EVT_LEVEL_LAST ? g_routeByLevel[level] : nullptr;
}

Vec4 PlayerPosition() { return g_PlayerUnit ? g_PlayerUnit->position : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }

void Issue(ActorRoute* r, int index, uint32_t command) { ActorCallOp16(&r->handle, &r->entries[index].point, command); }

void Reset(ActorRoute* r, int n) {
  // Both indices go back to 0 because the command task compares the character's action with the
  // entry at previous, even before its first issue.
  r->previous = r->current = 0;
  r->entries[0] = ActorRouteEntry{};
  // Points beyond the array are dropped: n = 20 gives a count of 15, which also bounds the copy
  // loops of both callers.
  r->count = std::min(n, static_cast<int>(ACTOR_ROUTE_ENTRIES));
}

bool Start(ActorRoute* route, TaskEntry task, uint8_t attributes) {
  EventTaskSlot* slot = EvtTaskStart(EVT_LEVEL_HIGHEST_FREE, task, 0, attributes, kRoutePriorityList, 0);
  if (slot) g_routeByLevel[EvtSlotLevel(slot)] = route;
  return true;
}

// One pass along the points with a fixed command; `last` (when not 0) is issued again at the last
// point.
void OnePass(uint32_t command, uint32_t last) {
  ActorRoute* r = OwnRoute();
  while (r && r->running == 1) {
    if (!ActorIsActive(&r->handle)) break;
    // With 3 points the passes issue points 0, 1 and 2, each once the action differs from command.
    // The third advance makes current 3, so `last` goes to previous, point 2, in the same visit
    // with no wait between.
    if (ActorGetAction(&r->handle) != command) {
      if (r->current >= r->count) break;
      Issue(r, r->current, command);
      ActorRouteAdvance(r);
      if (r->current >= r->count) {
        if (last) Issue(r, r->previous, last);
        break;
      }
    }
    EvtWait(1);
  }
  EvtTaskEnd();
}

}  // namespace

void ActorRouteSetPoints(ActorRoute* route, const Vec4* points, int n) {
  Reset(route, n);
  for (int i = 0; i < route->count; ++i) route->entries[i].point = points[i];
}

void ActorRouteSetEntries(ActorRoute* route, const ActorRouteEntry* entries, int n) {
  Reset(route, n);
  for (int i = 0; i < route->count; ++i) route->entries[i] = entries[i];
}

bool ActorRouteBind(ActorRoute* route, int setIndex, const Vec4* points, int n, uint8_t tag) {
  // When the bind fails, running, the points and the indices keep their earlier values, and the
  // start functions return before any task is started.
  if (!ActorBindEnemyEx(&route->handle, setIndex, -1, tag)) return false;
  route->running = 1;
  ActorRouteSetPoints(route, points, n);
  return true;
}

bool ActorRouteBindEx(ActorRoute* route, int setIndex, const ActorRouteEntry* entries, int n, uint8_t tag) {
  if (!ActorBindEnemyEx(&route->handle, setIndex, -1, tag)) return false;
  route->running = 1;
  ActorRouteSetEntries(route, entries, n);
  return true;
}

bool ActorStartScript(ActorRoute* route, int setIndex, const Vec4* points, int n, uint8_t attributes, uint8_t tag) {
  return ActorRouteBind(route, setIndex, points, n, tag) && Start(route, ActorRouteLoopTask, attributes);
}
bool ActorRouteStartWalk(ActorRoute* route, int setIndex, const Vec4* points, int n, uint8_t attributes,
                         uint8_t tag) {
  return ActorRouteBind(route, setIndex, points, n, tag) && Start(route, ActorRouteWalkTask, attributes);
}
bool ActorRouteStartHold(ActorRoute* route, int setIndex, const Vec4* points, int n, uint8_t attributes,
                         uint8_t tag) {
  return ActorRouteBind(route, setIndex, points, n, tag) && Start(route, ActorRouteHoldTask, attributes);
}
bool ActorRouteStartGuard(ActorRoute* route, int setIndex, const Vec4* points, int n, float yaw,
                          ActorRoutePredicate predicate, uint8_t attributes, uint8_t tag) {
  if (!ActorRouteBind(route, setIndex, points, n, tag)) return false;
  route->yaw = yaw;
  route->predicate = predicate;
  // Read after the bind, which supplies the handle, and before the task runs, since the task
  // overwrites the parameter with kGuardParam and later restores this value.
  route->savedParam = ActorGetParam(&route->handle);
  route->spareWord = 0;
  return Start(route, ActorRouteGuardTask, attributes);
}
bool ActorRouteStartCmd(ActorRoute* route, int setIndex, const ActorRouteEntry* entries, int n, uint8_t attributes,
                        uint8_t tag) {
  return ActorRouteBindEx(route, setIndex, entries, n, tag) && Start(route, ActorRouteCmdTask, attributes);
}

void ActorRouteStop(ActorRoute* route) {
  // Cleared before the activity test, so the task ends at its next check even when the character
  // is already gone.
  route->running = 0;
  if (!ActorIsActive(&route->handle)) return;
  const Vec4 player = PlayerPosition();
  ActorCallOp16(&route->handle, &player, ACTOR_CMD_NONE);
  ActorSetMode(&route->handle, 0);
  ActorSetRoutine(&route->handle, 1, 0, 0, 0);
}

void ActorRouteLoopTask(uint32_t) {
  ActorRoute* r = OwnRoute();
  while (r && r->running == 1) {
    if (ActorTestOp(&r->handle) == 1 || !ActorIsActive(&r->handle)) break;
    // The route never runs out here: the cyclic advance returns to point 0 after the last one, so
    // only the tests above or a cleared running end the loop.
    if (ActorGetAction(&r->handle) != ACTOR_CMD_CIRCUIT) {
      Issue(r, r->current, ACTOR_CMD_CIRCUIT);
      ActorRouteAdvanceCyclic(r);
    }
    EvtWait(1);
  }
  EvtTaskEnd();
}

void ActorRouteWalkTask(uint32_t) { OnePass(ACTOR_CMD_WALK, ACTOR_CMD_WALK_END); }
void ActorRouteHoldTask(uint32_t) { OnePass(ACTOR_CMD_WALK_HOLD, 0); }

void ActorRouteCmdTask(uint32_t) {
  ActorRoute* r = OwnRoute();
  while (r && r->running == 1) {
    if (!ActorIsActive(&r->handle)) break;
    // Waits on the command issued last, found through previous. At the start that is entry 0, so a
    // character already doing entry 0's command must leave it before the first issue.
    if (ActorGetAction(&r->handle) != static_cast<uint32_t>(r->entries[r->previous].command)) {
      if (r->current >= r->count) break;
      Issue(r, r->current, static_cast<uint32_t>(r->entries[r->current].command));
      // Ends as soon as the last command is issued, without waiting for the character to carry it
      // out.
      if (ActorRouteAdvance(r) >= r->count) break;
    }
    EvtWait(1);
  }
  EvtTaskEnd();
}

void ActorRouteGuardTask(uint32_t) {
  ActorRoute* r = OwnRoute();
  if (r) {
    const Vec4 player = PlayerPosition();
    ActorCallOp16(&r->handle, &player, ACTOR_CMD_WALK_END);
  }
  while (r && r->running == 1 && ActorIsActive(&r->handle)) {
    ActorHandle* h = &r->handle;
    // A null predicate counts as false, so the character is handed back to its own behaviour.
    if (r->predicate && r->predicate(h)) {
      // Coming back from a release restarts at step 0, so the character is sent to its post again
      // before it is turned.
      if (r->released) r->released = 0, r->step = 0;
      if (r->step == 0) {
        Issue(r, r->current, ACTOR_CMD_WALK);
        r->step = 1;
      } else if (r->step == 1) {
        // Once the walk command is over, a second walk is aimed 1000 units ahead of the post along
        // yaw, which sets the heading. With yaw 0 and a post at (0, 0, 500) the target is (0, 0,
        // 1500).
        if (ActorGetAction(h) != ACTOR_CMD_WALK) {
          Mtx44 m;
          const Vec4 turn{0.0f, r->yaw, 0.0f, 0.0f};
          MtxMakeRotXYZ(&m, &turn);
          MtxSetTrans(&m, &r->entries[r->current].point);
          const Vec4 ahead{0.0f, 0.0f, kGuardLookAhead, 1.0f};
          Vec4 point;
          MtxApplyPoint(&m, &ahead, &point);
          point.w = 1.0f;
          ActorCallOp16(h, &point, ACTOR_CMD_WALK);
          ActorSetMode(h, 1);
          ActorSetParam(h, kGuardParam);
          r->step = 2;
        }
      } else if (ActorGetAction(h) != ACTOR_CMD_WALK && !ActorTestRoutine(h, 1, 1)) {
        // The character has left both the walk command and routine (1, 1), so the next pass sends
        // it back to the post.
        r->step = 0;
      }
    } else if (r->released != 1) {
      // The flag makes the hand-back happen once per release; otherwise command, mode and
      // parameter would be set again on each visit while the predicate fails.
      r->released = 1;
      r->step = 0;
      const Vec4 player = PlayerPosition();
      ActorCallOp16(h, &player, ACTOR_CMD_NONE);
      ActorSetMode(h, 0);
      ActorSetParam(h, r->savedParam);
    }
    EvtWait(1);
  }
  EvtTaskEnd();
}

namespace {
// The entry an index names; an index run past the last entry (a finished route) reads the last.
const ActorRouteEntry& EntryAt(const ActorRoute* route, int32_t index) {
  // The bound is the size of the array, not count: after a full route of 15 points, index 15 reads
  // entry 14.
  return route->entries[std::clamp(index, 0, static_cast<int32_t>(ACTOR_ROUTE_ENTRIES) - 1)];
}
}  // namespace

const Vec4* ActorRouteCurrentPoint(const ActorRoute* route) { return &EntryAt(route, route->current).point; }
bool ActorRouteHasMore(const ActorRoute* route) { return route->current < route->count; }
int32_t ActorRouteAdvance(ActorRoute* route) {
  route->previous = route->current;
  return ++route->current;
}
int32_t ActorRouteAdvanceCyclic(ActorRoute* route) {
  route->previous = route->current;
  int32_t next = route->current + 1;
  if (next < 0) next = route->count - 1;
  // With a count of 3, current 2 gives next 3, which wraps to 0 while previous stays 2. A count of
  // 0 also lands on 0, so the index stays inside the array.
  if (next > route->count - 1) next = 0;
  return route->current = next;
}
