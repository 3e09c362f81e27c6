// UnitRef: a reference to a pool unit that one unit keeps across frames (a grab partner, a joined prop,
// a held object). It keeps the slot serial the unit carried when it was taken, so it answers the unit
// only while that unit is live and still the one it took: a later unit built in the freed slot is not
// answered.
#pragma once

#include <cstdint>

#include "prog/world/objects/base_object.h"

template <class T>
struct UnitRef {
  T* unit = nullptr;
  uint32_t serial = 0;

  void Set(T* u) {
    unit = u;
    serial = u ? u->slotSerial : 0;
  }
  void Clear() { Set(nullptr); }
  // The unit while it is live with the serial taken; null otherwise.
  T* Get() const { return unit && UnitIsLive(unit) && unit->slotSerial == serial ? unit : nullptr; }
  // Whether a unit was taken (live or not).
  bool Held() const { return unit != nullptr; }
};
