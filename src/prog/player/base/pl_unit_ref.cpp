/*
 * Pairs a unit pointer with its slot serial, so Get returns null once the unit is not live or its
 * serial has changed.
 */
#include "prog/player/base/pl_unit_ref.h"

#include "prog/enemy/base/enemy_base.h"

void PlUnitRef::Set(EnemyBase* u) {
  unit = u;
  serial = u ? u->slotSerial : 0;
}

EnemyBase* PlUnitRef::Get() const {
  if (!unit || !UnitIsLive(unit) || unit->slotSerial != serial) return nullptr;
  return unit;
}
