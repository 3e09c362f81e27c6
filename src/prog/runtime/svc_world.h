// What the runtime calls of the world core. Defined in prog/world.
#pragma once

#include <cstdint>

void OverlayStep();
void OverlayDraw();
void OverlayReset();
void OverlayColourSet(uint32_t rgb);
void RenderTextureSlotsInit(int width, int height);
void RenderTextureSlotsReset();
void WorldSpriteSlotsClear();
void WorldSpriteCountersReset();
void WorldUnitPoolClear();
void CameraReset();
void WorldDmaQueueDrain();
