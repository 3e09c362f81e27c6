// What the runtime calls of the game side of the renderer. Defined in prog/render.
#pragma once

#include <cstdint>

// Render mode 0 to 14 (above 14 means 0); type 0 set, 1 set and remember, 2 return to the
// remembered mode.
void RenderModeSet(int mode, int type);
extern int32_t g_RenderMode;
void RenderStartup();                 // packet buffer, frame parity 0
void RenderBuffersSelect(uint32_t parity);
void ModelPmdDestroy(int all);
void ModelPmdCacheRelease(int all);
void ModelCacheRelease();
void ModelSlotsRelease();
void TexPageCacheRelease();
void RenderFrameCountersReset();
// The 18 game node lists cleared at the top of every frame; drawn through the main node list.
void GameNodeListsClear();
class DwrNode;
DwrNode* GameMainNodeList();
