/*
 * Keeps the table that links an instance number to its placement record and live unit, together
 * with the current package pointer. Lookups by number pass through SlotUnit, which rejects a unit
 * whose pool slot has been rebuilt, and then compare the record's type or class before handing the
 * unit out. EtcReset clears table and package together, after which instances can be recorded
 * anew.
 */
#include "prog/object/etc/etc_slots.h"

#include "dwr/files/dwr_stream.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/object/device/obj_device.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/room/roomdata.h"

namespace {

EtcSlot g_slots[ETC_SLOTS];
const uint8_t* g_package = nullptr;
uint32_t g_packageLength = 0;

// The slot's unit while it is the one recorded; null otherwise.
ModelObject* SlotUnit(int n, const EtcSlot** slot) {
  // The slot is written on success alone, so callers must test the returned unit before reading
  // the record.
  if (n < 0 || n >= static_cast<int>(ETC_SLOTS)) return nullptr;
  const EtcSlot& s = g_slots[n];
  // If serial 7 was recorded and the pool slot now carries 8, the memory belongs to another unit
  // and the answer is null.
  if (!s.used || !s.unit || s.unit->slotSerial != s.serial) return nullptr;
  *slot = &s;
  return s.unit;
}

template <typename Unit>
int OfClass(int n, EtcClass cls, Unit** out) {
  const EtcSlot* s = nullptr;
  ModelObject* unit = SlotUnit(n, &s);
  const EtcTypeRow* row = unit ? EtcTypeRowGet(EtsRecordType(s->record)) : nullptr;
  // The class must match before the cast below, since static_cast does not check what the object
  // really is.
  if (!row || row->cls != cls) unit = nullptr;
  if (out) *out = static_cast<Unit*>(unit);
  return unit ? 1 : 0;
}

}  // namespace

void EtcReset() {
  for (EtcSlot& s : g_slots) s = EtcSlot{};
  g_package = nullptr;
  g_packageLength = 0;
}

int EtcSlotRecord(uint32_t instance, const uint8_t* record, ModelObject* unit) {
  // A second record with the same instance is turned away, so the first unit keeps the number
  // until EtcReset.
  if (instance >= ETC_SLOTS || g_slots[instance].used) return 0;
  g_slots[instance] = EtcSlot{1, record, unit, unit ? unit->slotSerial : 0};
  return 1;
}

const EtcSlot* EtcSlotGet(uint32_t instance) { return instance < ETC_SLOTS ? &g_slots[instance] : nullptr; }

void EtcPackageSet(const uint8_t* package, uint32_t length) {
  g_package = package;
  // A null package forces the length to 0, so the pair cannot describe bytes that are not there.
  g_packageLength = package ? length : 0;
}

const uint8_t* EtcPackage(uint32_t* length) {
  if (length) *length = g_packageLength;
  return g_package;
}

int EtcGetPackage(int, const uint8_t** out) {
  if (out) *out = g_package;
  return g_package ? 1 : 0;
}

int EtcGetUnitOfType(int n, int type, ModelObject** out) {
  const EtcSlot* s = nullptr;
  ModelObject* unit = SlotUnit(n, &s);
  if (unit && EtsRecordType(s->record) != type) unit = nullptr;
  if (out) *out = unit;
  return unit ? 1 : 0;
}

int EtcGetVaultPanel(int n, EnemyBase** out) { return OfClass(n, ETC_VAULT_PANEL, out); }
int EtcGetItemBox(int n, EnemyBase** out) { return OfClass(n, ETC_ITEM_BOX, out); }
int EtcGetDoor(int n, EnemyBase** out) { return OfClass(n, ETC_DOOR, out); }
int EtcGetToppler(int n, EnemyBase** out) { return OfClass(n, ETC_TOPPLER, out); }
int EtcGetDevice(int n, ObjDevice** out) { return OfClass(n, ETC_DEVICE, out); }
int EtcGetEm57(int n, EnemyBase** out) { return OfClass(n, ETC_EM57, out); }
int EtcGetLever(int n, EnemyBase** out) { return OfClass(n, ETC_LEVER, out); }
int EtcGetGate(int n, EnemyBase** out) { return OfClass(n, ETC_GATE, out); }
int EtcGetEm58(int n, EnemyBase** out) { return OfClass(n, ETC_EXPLOSIVE, out); }
int EtcGetBreakProp(int n, EnemyBase** out) { return OfClass(n, ETC_BREAK_PROP, out); }

// ---- The game states' and the other subsystems' calls -------------------------------------------

int EtcGetAnyUnit(int n, ModelObject** out) {
  using Getter = int (*)(int, EnemyBase**);
  EnemyBase* unit = nullptr;
  // A getter that fails writes null, so after six misses unit is null. Devices, levers, gates and
  // break props are not tried.
  for (Getter get : {EtcGetVaultPanel, EtcGetItemBox, EtcGetDoor, EtcGetEm57, EtcGetToppler, EtcGetEm58})
    if (get(n, &unit)) break;
  if (out) *out = unit;
  return unit ? 1 : 0;
}

int EtcIsEm57(int n, ModelObject** out) {
  EnemyBase* unit = nullptr;
  const int found = EtcGetEm57(n, &unit);
  if (out) *out = unit;
  return found;
}

void EtcUnitFlagClear(int n, uint32_t mask) {
  const EtcSlot* s = nullptr;
  if (ModelObject* unit = SlotUnit(n, &s)) unit->flags &= ~mask;
}

bool EtcUnitDead(int n) {
  const EtcSlot* s = nullptr;
  ModelObject* unit = SlotUnit(n, &s);
  const EtcTypeRow* row = unit ? EtcTypeRowGet(EtsRecordType(s->record)) : nullptr;
  // A device is excluded before the cast because it is not an EnemyBase and has no hp to read. An
  // empty or outdated slot also answers false, so false does not prove the unit is alive.
  return row && row->cls != ETC_DEVICE && static_cast<EnemyBase*>(unit)->hp <= 0;
}
