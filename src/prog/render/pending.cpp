// Least bodies of the renderer's game side, until the rendering layer is built.
#include "prog/runtime/services/svc_render.h"

void TexPageCacheRelease() {}
void RenderFrameCountersReset() {}

void RenderDrawSuppressClear() {}
void RenderFrameSetup() {}
uint16_t g_RenderDisplaySize[2] = {640, 448};

// The game state machine and the title.
void RoomTexturesRelease(uint32_t, uint32_t) {}
int TextureLoadArgb(int, const char*) { return 0; }
