// Alert events: short-lived areas that characters can sense (a gunshot, an explosion, a call for
// help). Whoever causes one posts it with a kind, a lifetime in frames and a cylinder or quad; enemies
// ask each frame whether a point lies inside a live event. The events live in one pool of 20 entries,
// made anew at every room load; the room state counts their lifetimes down once per frame.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/vecmath.h"

enum : uint32_t {
  ALERT_EVENTS = 20,
  ALERT_FLAG_LIVE = 0x1,
  ALERT_FLAG_RELEASED = 0x200,
  ALERT_FLAG_DESTROY = 0x400,   // destroyed by the next sweep
};

enum : int32_t { ALERT_SHAPE_CYLINDER = 0, ALERT_SHAPE_QUAD = 1 };
// Release modes of a pool: at once, released and destroyed by the next sweep, or released and
// destroyed one sweep later (the alert pool's).
enum : uint8_t { ALERT_RELEASE_NOW = 0, ALERT_RELEASE_SWEEP = 1, ALERT_RELEASE_DEFERRED = 2 };

struct AlertCylinder {
  Vec4 centre;
  float radius;
  float halfHeight;
};

struct AlertQuad {
  Vec4 corners[4];
  uint32_t parameter;  // carried, not read
};

struct AlertEvent {
  uint32_t flags;
  AlertEvent* next;   // active list
  int32_t shapeKind;
  int32_t kind;       // 0 = none
  int32_t lifetime;   // frames left
  union {
    AlertCylinder cylinder;
    AlertQuad quad;
  };

  // The event's kind when `point` lies in its shape (edges included), else 0; the centre (or the
  // corners' mean) goes to `outPosition` when given.
  int32_t Contains(const Vec4& point, Vec4* outPosition) const;
};

struct AlertEventPool {
  AlertEvent* entries;
  uint32_t count;
  uint32_t stride;
  uint8_t releaseMode;
  AlertEvent* head;
  MemOwnedBlock array;  // the entries' block
};

extern AlertEventPool g_AlertEventPool;

// Frees the old array (unless it went with its memory area) and allocates `count` entries from the
// current area; false when there is no memory.
bool AlertEventPoolCreate(AlertEventPool* pool, uint32_t count = ALERT_EVENTS);
// Releases the array (unless it went with its memory area); the pool is empty afterwards.
void AlertEventPoolDestroy(AlertEventPool* pool);

// Posts an event; false when the pool is full.
bool AlertEventAdd(AlertEventPool* pool, int32_t kind, int32_t lifetime, const Vec4& position, float radius,
                   float halfHeight);
// The quad is four corners of (x, y, z, w).
bool AlertEventAddQuad(AlertEventPool* pool, int32_t kind, int32_t lifetime, const Vec4 quad[4], uint32_t parameter);
// The kind of the first live event, in entry order, whose shape holds the point; 0 when none.
int32_t AlertEventFind(const AlertEventPool* pool, const Vec4& point, Vec4* outPosition);
// Once per frame: the sweep, and every live event's lifetime counted down (released at 0).
void AlertEventTick(AlertEventPool* pool);

// Every live event released (as its lifetime's end releases it).
void AlertEventReleaseAll(AlertEventPool* pool);
AlertEvent* AlertEventAt(AlertEventPool* pool, uint32_t n);
AlertEvent* AlertEventAtUnchecked(AlertEventPool* pool, uint32_t n);
AlertEvent* AlertEventHead(AlertEventPool* pool);

// The room's pool (g_AlertEventPool): made anew with `count` events at every room load, stepped every
// room frame.
void AlertEventPoolInit(uint32_t count);
void AlertEventPoolTick();

// The quad test: x and z of the point on the inner side of every edge (edges included).
bool AlertQuadContains(const Vec4 corners[4], const Vec4& point);
