/*
 * Fills, ages and clears hit records; a null record is ignored or read as inactive, and when a
 * count-down reaches 0 the state is wiped with it.
 */
#include "prog/enemy/hit/em_hit.h"

void EmHitSet(EmHitRecord* hit, uint8_t flags, uint8_t timer, uint32_t kind, const Vec4* position, int32_t value,
              const void* source) {
  if (!hit) return;
  hit->state = static_cast<uint8_t>(flags | EM_HIT_PENDING);
  hit->timer = timer;
  hit->kind = static_cast<uint8_t>(kind < EM_HIT_KINDS ? kind : uint32_t{EM_HIT_KIND_DEFAULT});
  if (position) hit->position = *position;
  hit->value = value;
  hit->source = source;
}

void EmHitSetTimer(EmHitRecord* hit, int state, int timer) {
  if (!hit) return;
  hit->state = static_cast<uint8_t>(state);
  hit->timer = static_cast<uint8_t>(timer);
}

void EmHitClear(EmHitRecord* hit) { EmHitSetTimer(hit, 0, 0); }

void EmHitTick(EmHitRecord* hit) {
  // A timer of 0 ends here before the state is touched, so a hit posted with timer 0 stays pending
  // until something clears it.
  if (!hit || hit->timer == 0 || (hit->timer & EM_HIT_TIMER_HOLD)) return;
  if (--hit->timer == 0) hit->state = 0;
}

bool EmHitIsActive(const EmHitRecord* hit) { return hit && (hit->state != 0 || hit->timer != 0); }

int EmHitGetState(const EmHitRecord* hit) { return hit ? hit->state : 0; }
