#include "prog/enemy/seam/em_item_port.h"

#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/seam/em_port_slot.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area_items.h"

namespace {
constinit EmPortSlot<EmItemPort, EmItemLeast> g_slot;
}  // namespace

void EmItemLeast::AreaDropItem(const Vec4* p, int i, int c, int k, int v, ModelObject* a, int s) {
  ::AreaDropItem(p, i, c, k, v, a, s);
}
// The taken flag and the second flag, set together.
bool EmItemLeast::ItemTakenTest(int g, int r) { return AreaItemTestTaken(g, r) != 0; }
void EmItemLeast::ItemTakenSet(int g, int r) {
  AreaItemMarkTaken(g, r);
  AreaItemMarkFlag2(g, r);
}
// The carried item's unit-drop pair (no record given: taken for a persistent item).
void EmItemLeast::CarriedItemRegister(ModelObject* u, const Vec4* p, int i, int c, int k) {
  AreaItemDropRecord(u, p, i, c, k, -1);
}
void EmItemLeast::CarriedItemRelease(ModelObject* u) { AreaItemForget(u); }
// The item areas' pseudo ids 4099 to 4101, by the current player kind.
bool EmItemLeast::ItemDropFixed(int id, uint8_t kind, int* item, int* count) {
  if (id < EM_DROP_FIXED_FIRST || id > EM_DROP_FIXED_LAST || kind != g_SystemWork->game.playerKind) return false;
  return AreaItemResolveId(id, item, count, nullptr, nullptr) != 0;
}

EmItemPort& EmItemPortGet() { return g_slot.Get(); }
EmItemPort& EmItemPortInstalled() { return g_slot.Installed(); }
void EmItemPortInstall(EmItemPort* owner) { g_slot.Install(owner); }
void EmItemPortBind(EmItemPort* port) { g_slot.Bind(port); }
