// Least bodies of the scenario engine, until their parts are built.
#include "prog/runtime/services/svc_scenario.h"
#include "prog/scenario/pending.h"

#include <new>

#include "prog/world/objects/model_object.h"

// The set-object pool: plain model objects until the room-object pool's kind 2 is built.
namespace {
class SetObjUnitPool : public UnitPool {
 public:
  SetObjUnitPool() : UnitPool(sizeof(ModelObject), POOL_DELETE_AT_ONCE) {}
  int Construct(void* slot, uintptr_t) override {
    new (slot) ModelObject();
    static_cast<ModelObject*>(slot)->flags = UNIT_LIVE | UNIT_ACTIVE;
    return 1;
  }
};
SetObjUnitPool g_setObjPool;
}  // namespace

void SetObjectPoolClear() { g_setObjPool.Forget(); }
void SetObjectPoolDrawVisit(void (*)(const DrawCandidate&, void*), void*) {}
void SetObjPoolInit(uint32_t count) {
  g_setObjPool.Forget();
  g_setObjPool.Init(count);
}
void SetObjPoolUpdate() {}
ModelObject* SetObjPoolCreate() { return static_cast<ModelObject*>(g_setObjPool.Create(0)); }
UnitPool* SetObjPoolGet() { return &g_setObjPool; }

// The game state machine, the snapshot and the side story.
uint8_t* RoomKeptMemoryBlock(int) { return nullptr; }
void EnemySetPrepare() {}

// The room data file's collision-mesh table: the header word at +20, an offset from the file start.
#include "dwr/files/dwr_stream.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/data/tag_block.h"
const uint8_t* RoomHitMeshTable(uint32_t* length) {
  *length = 0;
  const auto* file = static_cast<const uint8_t*>(g_SystemWork->roomData);
  const uint32_t size = file ? TagBlockFileSize(file) : 0;
  constexpr uint32_t kTableWord = 20;
  if (size < kTableWord + 4) return nullptr;
  const uint32_t at = DwrLoadLE32(file + kTableWord);
  if (at == 0 || at >= size) return nullptr;
  *length = size - at;
  return file + at;
}
