// Least bodies of the scenario engine, until it is built.
#include "prog/runtime/services/svc_scenario.h"

#include <vector>

void MathRandSeed(uint32_t) {}
void RoomDataInit() {}
void SetObjectPoolClear() {}
void EventPlaceholder() {}
void ReadModuleFreeAll() {}
void StageModuleRelease() {}
void ReadPlayerModuleFree() {}
void RoomDataRelease() {}
void CoreDataLoad() {}

void SetObjectPoolDrawVisit(void (*)(const DrawCandidate&, void*), void*) {}

// The game state machine, the snapshot and the side story.
uint8_t* GetDataExt(void*, const char*, int, uint32_t* length) {
  if (length) *length = 0;
  return nullptr;
}
const uint8_t* CoreDataLightBlock() { return nullptr; }
const uint8_t* CoreDataCameraBlock() { return nullptr; }
void CoreDataReload() {}
void ReadRoomData() {}
void ReadPlayerModulesLoad(int, int) {}
void RoomSelect(uint16_t) {}
void RoomSetBit(uint16_t, int) {}
int RoomTestBit(uint16_t, int) { return 0; }
uint32_t RoomStateRowCount() { return 0; }
void RoomStateSaveAll(uint8_t*, uint32_t) {}
void RoomStateLoadAll(const uint8_t*, uint32_t) {}
void RoomStateReplayClear(const uint8_t*, uint32_t) {}
void RoomStateRange(int, uint32_t* first, uint32_t* count) {
  *first = 0;
  *count = RoomStateRowCount();
}
void RoomLastRoomReset() {}
void RoomExitCallbacksRun() {}
uint8_t RoomDoorFadeKind() { return 0; }
uint8_t* RoomKeptMemoryBlock(int) { return nullptr; }
uint8_t StageLoadedGet() { return 0xFF; }
void StageSwitch(uint8_t) {}
void SceScriptStateClear(int) {}
void SceSetupRoom() {}
void SceUpdateRoom() {}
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
void SetObjPoolInit(uint32_t) {}
void SetObjPoolUpdate() {}
void AreaBuild(const uint8_t*, const uint8_t*) {}
void AreaDropTableClear() {}
void AreaStep() {}
void EnemySetPrepare() {}
void SndEmitterLoad(const uint8_t*, uint32_t) {}
void SndEmitterUpdate() {}
uint8_t* RoomFindState(uint16_t) { return nullptr; }
void LayoutNumberShow(int, uint32_t, int, int, int, int) {}
uint32_t MathRand() { return 0; }

// The morph tracks: until the track evaluation is built, a track drives no channel, so every weight
// becomes 0 as it would for channels the track does not drive.
#include "dwr/render/model/dwr_model.h"
#include "prog/world/model/model_data.h"
void MorphWeightsReset(ModelData* node) {
  if (node && node->drawModel) node->drawModel->SetMorphWeights(std::vector<float>(10, 0.0f));
}
void MorphTrackApply(ModelData* node, float, const void*) { MorphWeightsReset(node); }
