// Least bodies of the renderer's game side, until the rendering layer is built.
#include "prog/runtime/services/svc_render.h"

#include "prog/runtime/memory/work.h"

int32_t g_RenderMode = 0;

namespace {
int32_t g_rememberedMode = 0;
}  // namespace

void RenderModeSet(int mode, int type) {
  if (mode < 0 || mode > 14) mode = 0;
  if (type == 2) {
    g_RenderMode = g_rememberedMode;
    return;
  }
  if (type == 1) g_rememberedMode = g_RenderMode;
  g_RenderMode = mode;
}

void RenderStartup() { g_SystemWork->frameParity = 0; }
void RenderBuffersSelect(uint32_t) {}
void TexPageCacheRelease() {}
void RenderFrameCountersReset() {}

void RenderDrawSuppressClear() {}
void RenderFrameSetup() {}
uint16_t g_RenderDisplaySize[2] = {640, 448};

// The game state machine and the title.
void RoomTexturesRelease(uint32_t, uint32_t) {}
int TextureLoadArgb(int, const char*) { return 0; }
