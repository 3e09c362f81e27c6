// Least bodies of the world core, until it is built.
#include "prog/runtime/services/svc_world.h"

#include "prog/runtime/memory/vecmath.h"

void OverlayStep() {}
void OverlayDraw() {}
void OverlayReset() {}
void OverlayColourSet(uint32_t) {}
void RenderTextureSlotsInit(int, int) {}
void RenderTextureSlotsReset() {}
void WorldSpriteSlotsClear() {}
void WorldSpriteCountersReset() {}
void WorldUnitPoolClear() {}
void CameraReset() {}
void WorldDmaQueueDrain() {}

int AreaShapeContains(const uint8_t*, const Vec4*) { return 0; }
float WorldFloorHeight(const Vec4* position, float, float) { return position->y; }
void SpriteSlotsDraw() {}
void RenderTexSlotsUpdate() {}
int RenderTexSlotWidth(int) { return 64; }
int RenderTexSlotHeight(int) { return 64; }
void RenderTexSlotBegin(int) {}
void RenderTexSlotEnd(int) {}

// The game state machine, the game over and the timed combat mode.
void HudInit() {}
void HudReload() {}
void HudFirstFlagClear() {}
void CountdownInit(int, int, int) {}
void CountdownGetInit(int* minutes, int* seconds, int* hundredths) {
  if (minutes) *minutes = 0;
  if (seconds) *seconds = 0;
  if (hundredths) *hundredths = 0;
}
int CountdownGetFrames() { return 0; }
void CountdownShow() {}
void CountdownHide() {}
void ActionPromptReset() {}
void ActionPromptUpdate() {}
void CamRoomDataSet(const uint8_t*, uint32_t) {}
void CamCoreDataSet(const uint8_t*) {}
void CamInitRoom() {}
void CamUpdate() {}
void CamReturnIfOverride() {}
void ModelNodePoolInit(int, uint32_t) {}
void SupportPoolInit(uint32_t) {}
void SupportPoolUpdate() {}
void HitSystemInit(int, uint32_t, const uint8_t*, uint32_t) {}
void HitSystemSlotParamsSet() {}
void HitSystemSweep(int) {}
void WorldTransferQueueStop() {}

// The sound system.
int HitCheckLine(int, const Vec4*, const Vec4*, Vec4*, Vec4*, uint32_t) { return 0; }
