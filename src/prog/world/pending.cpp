// Least bodies of the world core, until it is built.
#include "prog/runtime/svc_world.h"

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
