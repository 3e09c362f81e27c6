// Least bodies of the scenario engine, until it is built.
#include "prog/runtime/services/svc_scenario.h"
#include "prog/scenario/pending.h"

#include "dwr/render/model/dwr_model.h"
#include "prog/world/model/model_data.h"

#include <vector>

void EventPlaceholder() {}

// The game state machine, the snapshot and the side story.
void RoomExitCallbacksRun() {}
uint8_t RoomDoorFadeKind() { return 0; }
uint8_t* RoomKeptMemoryBlock(int) { return nullptr; }
void EvsRegister(const uint8_t*, uint32_t) {}
void EventSystemInit(int) {}
int EvtReplay(int) { return 1; }
int EvtReplayChapterBase(int, int n) { return n; }
void SceChapterNumber(int, int* chapter, int* subChapter) {
  if (chapter) *chapter = 1;
  if (subChapter) *subChapter = 1;
}
void SetObjLoad(const uint8_t*, const uint8_t*, const uint8_t*) {}
uint32_t SetObjCount() { return 0; }
void AreaBuild(const uint8_t*, const uint8_t*) {}
void AreaDropTableClear() {}
void AreaStep() {}
void EnemySetPrepare() {}
void SndEmitterLoad(const uint8_t*, uint32_t) {}
void SndEmitterUpdate() {}
// Parts of the scenario engine not built yet.
void SetObjMotionsRelease() {}
void EvtUpdateAll() {}
void SceEventLock(int) {}
void SceEventUnlock() {}
void SceOneShotClear() {}
int AreaItemTaken(int) { return 0; }
void AreaRoomEntryDefaults() {}
void AreaUnitPass() {}
void ItemDropsRestore() {}
void KeyStreamStepModel(void*) {}
ModelObject* SetObjGetRaw(int) { return nullptr; }
ModelObject* EvtModelTableGet(int) { return nullptr; }
void EvtModelTableClear() {}
const uint8_t* EvtBlockFind(const char*, uint32_t* length) {
  if (length) *length = 0;
  return nullptr;
}

// The morph tracks: until the track evaluation is built, a track drives no channel, so every weight
// becomes 0 as it would for channels the track does not drive.
void MorphWeightsReset(ModelData* node) {
  if (node && node->drawModel) node->drawModel->SetMorphWeights(std::vector<float>(10, 0.0f));
}
void MorphTrackApply(ModelData* node, float, const void*) { MorphWeightsReset(node); }

// The set objects as the set carrier takes them: none yet.
#include "prog/world/world_services.h"
ModelObject* SetObjGet(int) { return nullptr; }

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

// The traversal sets of the trigger areas: nothing is kept until the areas read them.
void AreaSetTraverseModel(const uint8_t*, const uint8_t*) {}
void AreaSetTraverseSet(int, const uint8_t* const[8]) {}
void AreaResetTraverseSets() {}
