/*
 * Keeps a fixed pool of timed trigger shapes, upright cylinders and flat quads, and answers which
 * one holds a point. Adding takes the first free slot and pushes it on the pool's linked list;
 * ticking counts lifetimes down and releases what has run out. A release unlinks the event at
 * once, but outside the immediate mode its slot stays occupied until a sweep clears it. Lookups
 * walk the slot array, not the list.
 */
#include "prog/runtime/reader/alert_event.h"

#include <cstring>

#include "prog/runtime/memory/main_mem.h"

AlertEventPool g_AlertEventPool;

namespace {

constexpr uint32_t kOccupied = ALERT_FLAG_LIVE | ALERT_FLAG_RELEASED | ALERT_FLAG_DESTROY;

void Clear(AlertEvent& e) { std::memset(static_cast<void*>(&e), 0, sizeof e); }

bool Owns(const AlertEventPool* pool, const AlertEvent* e) {
  return pool->entries && e >= pool->entries && e < pool->entries + pool->count;
}

void Unlink(AlertEventPool* pool, AlertEvent* e) {
  for (AlertEvent** link = &pool->head; *link; link = &(*link)->next) {
    if (*link != e) continue;
    *link = e->next;
    e->next = nullptr;
    return;
  }
}

bool InList(const AlertEventPool* pool, const AlertEvent* e) {
  for (const AlertEvent* p = pool->head; p; p = p->next)
    if (p == e) return true;
  return false;
}

void Release(AlertEventPool* pool, AlertEvent* e) {
  // Unlinked before any clearing, since Clear zeroes next and would cut off the rest of the list.
  if (Owns(pool, e)) Unlink(pool, e);
  switch (pool->releaseMode) {
    case ALERT_RELEASE_NOW:
      if (e->flags & ALERT_FLAG_LIVE) Clear(*e);
      e->flags = 0;
      break;
    case ALERT_RELEASE_SWEEP: e->flags |= ALERT_FLAG_RELEASED | ALERT_FLAG_DESTROY; break;
    default: e->flags |= ALERT_FLAG_RELEASED; break;
  }
}

void Sweep(AlertEventPool* pool) {
  for (uint32_t i = 0; i < pool->count; ++i) {
    AlertEvent& e = pool->entries[i];
    if (!(e.flags & kOccupied)) continue;
    // DESTROY is tested first, so a slot marked in this sweep keeps its data until the next one;
    // the sweep release mode sets both bits and skips that wait.
    if (e.flags & ALERT_FLAG_DESTROY)
      Clear(e);
    else if (e.flags & ALERT_FLAG_RELEASED)
      e.flags |= ALERT_FLAG_DESTROY;
  }
}

AlertEvent* Create(AlertEventPool* pool, int32_t shapeKind) {
  if (!pool || !pool->entries) return nullptr;
  for (uint32_t i = 0; i < pool->count; ++i) {
    AlertEvent& e = pool->entries[i];
    if (e.flags & kOccupied) continue;
    Clear(e);
    e.flags = ALERT_FLAG_LIVE;
    e.shapeKind = shapeKind;
    // Pushing a slot that is already linked would close the list into a loop.
    if (!InList(pool, &e)) {
      e.next = pool->head;
      pool->head = &e;
    }
    return &e;
  }
  return nullptr;
}

}  // namespace

// Works in the x-z plane and ignores height. The point is inside a convex quad when no two edge
// cross products differ in sign, so either winding works and edges count as inside. For corners
// (0,0), (4,0), (4,4), (0,4), point (1,1) gives 4, 12, 12, 4: inside; point (5,1) gives 4, then
// -4: outside.
bool AlertQuadContains(const Vec4 c[4], const Vec4& p) {
  bool negative = false, positive = false;
  for (int i = 0; i < 4; ++i) {
    const Vec4& a = c[i];
    const Vec4& b = c[(i + 1) & 3];
    const float cross = (b.x - a.x) * (p.z - a.z) - (b.z - a.z) * (p.x - a.x);
    if (cross < 0) negative = true;
    if (cross > 0) positive = true;
  }
  return !(negative && positive);
}

// Returns the event's kind on a hit, so a kind of 0 reads as a miss; out is written only on a hit.
int32_t AlertEvent::Contains(const Vec4& p, Vec4* out) const {
  if (shapeKind == ALERT_SHAPE_CYLINDER) {
    const AlertCylinder& c = cylinder;
    if (p.y > c.centre.y + c.halfHeight || p.y < c.centre.y - c.halfHeight) return 0;
    const float dx = p.x - c.centre.x, dz = p.z - c.centre.z;
    if (dx * dx + dz * dz > c.radius * c.radius) return 0;
    if (out) *out = c.centre;
    return kind;
  }
  if (!AlertQuadContains(quad.corners, p)) return 0;
  if (out) {
    Vec4 mean{0, 0, 0, 0};
    for (const Vec4& corner : quad.corners) {
      mean.x += corner.x;
      mean.y += corner.y;
      mean.z += corner.z;
    }
    mean.x /= 4;
    mean.y /= 4;
    mean.z /= 4;
    *out = mean;
  }
  return kind;
}

bool AlertEventPoolCreate(AlertEventPool* pool, uint32_t count) {
  // Freed before the reset below, which overwrites the handle to the old array.
  MemOwnedFree(&pool->array);
  *pool = AlertEventPool{};
  pool->stride = sizeof(AlertEvent);
  pool->releaseMode = ALERT_RELEASE_DEFERRED;
  // An empty pool counts as success; entries stays null, so adds fail and lookups return 0.
  if (count == 0) return true;
  void* block = MemOwnedAlloc(&pool->array, count * static_cast<uint32_t>(sizeof(AlertEvent)), "alert_event", false);
  if (!block) return false;
  pool->entries = static_cast<AlertEvent*>(block);
  pool->count = count;
  for (uint32_t i = 0; i < count; ++i) Clear(pool->entries[i]);
  return true;
}

void AlertEventPoolDestroy(AlertEventPool* pool) {
  MemOwnedFree(&pool->array);
  pool->entries = nullptr;
  pool->count = 0;
  pool->head = nullptr;
}

bool AlertEventAdd(AlertEventPool* pool, int32_t kind, int32_t lifetime, const Vec4& position, float radius,
                   float halfHeight) {
  AlertEvent* e = Create(pool, ALERT_SHAPE_CYLINDER);
  if (!e) return false;
  e->kind = kind;
  e->lifetime = lifetime;
  e->cylinder = AlertCylinder{position, radius, halfHeight};
  return true;
}

bool AlertEventAddQuad(AlertEventPool* pool, int32_t kind, int32_t lifetime, const Vec4 quad[4], uint32_t parameter) {
  AlertEvent* e = Create(pool, ALERT_SHAPE_QUAD);
  if (!e) return false;
  e->kind = kind;
  e->lifetime = lifetime;
  for (int i = 0; i < 4; ++i) e->quad.corners[i] = quad[i];
  e->quad.parameter = parameter;
  return true;
}

int32_t AlertEventFind(const AlertEventPool* pool, const Vec4& point, Vec4* out) {
  if (!pool || !pool->entries) return 0;
  for (uint32_t i = 0; i < pool->count; ++i) {
    const AlertEvent& e = pool->entries[i];
    if ((e.flags & (ALERT_FLAG_LIVE | ALERT_FLAG_RELEASED)) != ALERT_FLAG_LIVE) continue;
    // The lowest slot wins, not the nearest or newest event.
    if (e.Contains(point, nullptr)) return e.Contains(point, out);
  }
  return 0;
}

void AlertEventTick(AlertEventPool* pool) {
  if (!pool || !pool->entries) return;
  for (uint32_t i = 0; i < pool->count; ++i) {
    // Runs once per slot, so a deferred release at slot 2 of 8 is marked at slot 3 and cleared at
    // slot 4; one in the last two slots finishes in a later tick.
    Sweep(pool);
    AlertEvent& e = pool->entries[i];
    if ((e.flags & (ALERT_FLAG_LIVE | ALERT_FLAG_RELEASED)) != ALERT_FLAG_LIVE) continue;
    // A lifetime of 3 ends on the third tick; 0 or less ends on the first.
    if (--e.lifetime <= 0) Release(pool, &e);
  }
}

void AlertEventReleaseAll(AlertEventPool* pool) {
  if (!pool || !pool->entries) return;
  for (uint32_t i = 0; i < pool->count; ++i) {
    AlertEvent& e = pool->entries[i];
    if ((e.flags & (ALERT_FLAG_LIVE | ALERT_FLAG_RELEASED)) == ALERT_FLAG_LIVE) Release(pool, &e);
  }
}

AlertEvent* AlertEventAt(AlertEventPool* pool, uint32_t n) {
  return pool && n < pool->count ? &pool->entries[n] : nullptr;
}

// The caller must ensure a created pool and n below count.
AlertEvent* AlertEventAtUnchecked(AlertEventPool* pool, uint32_t n) { return &pool->entries[n]; }

AlertEvent* AlertEventHead(AlertEventPool* pool) { return pool ? pool->head : nullptr; }

// The game state machine's hooks: the room's pool, made at every room load and stepped every room
// frame.
void AlertEventPoolInit(uint32_t count) { AlertEventPoolCreate(&g_AlertEventPool, count); }
void AlertEventPoolTick() { AlertEventTick(&g_AlertEventPool); }
