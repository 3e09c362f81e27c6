/*
 * Holds the shared player, partner and pool pointers, and orders units by pool rank, then by slot
 * index or plain address: character slot 5 sorts before room-object slot 0, and a unit is not
 * after itself.
 */
#include "prog/world/objects/unit_refs.h"

#include "prog/world/objects/unit_pool.h"

ModelObject* g_PlayerUnit = nullptr;
ModelObject* g_PartnerUnit = nullptr;
UnitPool* g_CharacterPool = nullptr;
UnitPool* g_RoomObjectPool = nullptr;

namespace {

struct StorageKey {
  int pool;
  uintptr_t at;
};

StorageKey KeyOf(const ModelObject* unit) {
  uint32_t index = 0;
  if (g_CharacterPool && g_CharacterPool->Holds(unit, &index)) return {0, index};
  if (g_RoomObjectPool && g_RoomObjectPool->Holds(unit, &index)) return {1, index};
  return {2, reinterpret_cast<uintptr_t>(unit)};
}

}  // namespace

bool UnitStoredAfter(const ModelObject* a, const ModelObject* b) {
  const StorageKey ka = KeyOf(a), kb = KeyOf(b);
  return ka.pool != kb.pool ? ka.pool > kb.pool : ka.at > kb.at;
}
