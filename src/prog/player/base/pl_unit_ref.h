// A unit the player keeps across frames (the linked unit, the head-look target, the pushed prop, the
// linked actor): stored with the slot serial it had, it counts only while it is live and still
// carries that serial, so a unit built later in the same slot is never taken for it.
#pragma once

#include <cstdint>

class EnemyBase;

struct PlUnitRef {
  EnemyBase* unit = nullptr;
  uint32_t serial = 0;

  void Set(EnemyBase* u);
  void Clear() { unit = nullptr, serial = 0; }
  // The unit while live with its stored serial, else null.
  EnemyBase* Get() const;
};
