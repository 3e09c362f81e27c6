// What the runtime calls of the game side of the renderer. Defined in prog/render.
#pragma once

#include <cstdint>

// Render mode 0 to 14 (above 14 means 0); type 0 set, 1 set and remember, 2 return to the
// remembered mode. A refused call (the mode already set, a remembered mode waiting for its return,
// or mode 0 once any mode is set) answers the current mode and changes nothing; else 0.
enum : int { RENDER_MODE_SET = 0, RENDER_MODE_REMEMBER = 1, RENDER_MODE_RETURN = 2 };
int RenderModeSet(int mode, int type);
extern int32_t RenderModeCurrent;   // 15 until the first mode is set
extern int32_t RenderModeSaved;
extern int32_t RenderModeLastType;  // the type of the last accepted call
extern uint8_t RenderModeSpecular;  // 1 in modes 10 to 13
void RenderStartup();                 // packet buffer, frame parity 0
void RenderBuffersSelect(uint32_t parity);
// The texture page cache's two page tables released (prog/render/idtex: the texture-id table's
// picture and alpha arrays).
void TexPageCacheRelease();
// The renderer's per-frame counts zeroed (prog/render/frame).
void RenderFrameCountersReset();

// What the frame draw, the view set-up and the model lights use of the renderer.
// Per frame before the model pass (the draw-suppress byte cleared first).
void RenderDrawSuppressClear();
void RenderFrameSetup();
// The display width and height that ViewDefaultsSet reads.
extern uint16_t g_RenderDisplaySize[2];

// ---- Used by the game state machine and the title -------------------------------------------------

// The room texture objects: the texture-id table's pictures (set x 256 + index), released at every
// room load in passes, except those of the sets still registered (render/idtex). A range past the
// table is cut at its end.
enum : uint32_t { ROOM_TEXTURE_OBJECTS = 65536 };
void RoomTexturesRelease(uint32_t first, uint32_t count);
// Loads a raw ARGB image file as picture 0 of texture set `id` of the texture-id table; 0 (the
// picture empty) when it cannot.
int TextureLoadArgb(int id, const char* path);
