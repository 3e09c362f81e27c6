// Least bodies of the scenario engine, until their parts are built.
#include "prog/runtime/services/svc_scenario.h"
#include "prog/scenario/pending.h"

#include "prog/world/objects/model_object.h"

// The game state machine, the snapshot and the side story.
uint8_t* RoomKeptMemoryBlock(int) { return nullptr; }
void EnemySetPrepare() {}
ModelObject* EvtModelTableGet(int) { return nullptr; }
void EvtModelTableClear() {}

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

// The item showcase's drawing and parameters and the scenery pairs, for the sub-screens
// (prog/menu/menu_services.h, which this library cannot include).
#include <cstdint>
bool SceneryPairUnset(int visitValue, int) { return visitValue == 1; }

// The partner's ladder areas (prog/scenario/pending.h): no area kind carries one yet.
bool AreaLadderAt(const Vec4*, float*, int*) { return false; }
