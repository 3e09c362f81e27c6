// What the runtime calls of the game side of the renderer. Defined in prog/render.
#pragma once

#include <cstdint>

// Render mode 0 to 14 (above 14 means 0); type 0 set, 1 set and remember, 2 return to the
// remembered mode.
void RenderModeSet(int mode, int type);
extern int32_t g_RenderMode;
void RenderStartup();                 // packet buffer, frame parity 0
void RenderBuffersSelect(uint32_t parity);
void TexPageCacheRelease();
void RenderFrameCountersReset();

// What the frame draw, the view set-up and the model lights use of the renderer.
// Per frame before the model pass (the draw-suppress byte cleared first).
void RenderDrawSuppressClear();
void RenderFrameSetup();
// The display width and height that ViewDefaultsSet reads.
extern uint16_t g_RenderDisplaySize[2];

// ---- Used by the game state machine and the title -------------------------------------------------

// The room texture objects (released whole at every room load, in passes).
enum : uint32_t { ROOM_TEXTURE_OBJECTS = 65536 };
void RoomTexturesRelease(uint32_t first, uint32_t count);
// Loads a raw ARGB image file as texture `id` of the game's texture table; 0 when it cannot.
int TextureLoadArgb(int id, const char* path);
