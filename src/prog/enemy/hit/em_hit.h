// Hit records: damage never changes a character directly. An attacker posts a hit into the victim's
// record; the victim's own state machine reads it on its next update, applies the damage and starts
// a period (the timer) in which no new hit is accepted. A record is active while its state or its
// timer is not 0; timers with bit 7 set are held.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

enum : uint8_t {
  EM_HIT_PENDING = 0x1,
  EM_HIT_TIMER_HOLD = 0x80,
  EM_HIT_KINDS = 49,     // kinds 0 to 48; any other is stored as EM_HIT_KIND_DEFAULT
  EM_HIT_KIND_DEFAULT = 2,
  EM_HIT_POST_TIMER = 10,  // what posters pass: an unread hit lapses after 10 updates
};

struct EmHitRecord {
  Vec4 position;       // the hit's world point
  int32_t value;       // the poster's value (a shot's hit-shape value)
  const void* source;  // the victim's hit shape a shot touched, or the attacker's attack record
  uint8_t state;       // EM_HIT_PENDING and the poster's flags
  uint8_t timer;
  uint8_t kind;

  EmHitRecord() : position{0.0f, 0.0f, 0.0f, 0.0f}, value(0), source(nullptr), state(0), timer(0), kind(0) {}
};

void EmHitSet(EmHitRecord* hit, uint8_t flags, uint8_t timer, uint32_t kind, const Vec4* position, int32_t value,
              const void* source);
void EmHitSetTimer(EmHitRecord* hit, int state, int timer);
void EmHitClear(EmHitRecord* hit);
void EmHitTick(EmHitRecord* hit);
bool EmHitIsActive(const EmHitRecord* hit);
int EmHitGetState(const EmHitRecord* hit);
