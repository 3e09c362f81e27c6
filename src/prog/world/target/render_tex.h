// The eight render-texture slots: a room allocates a slot, the frame composition draws the slot's
// node list into its render target, and models name the slot in their texture swap tables to wear
// that picture. Slots belong to one room (every room load and soft reset frees them all). Each slot
// also keeps the console texture register its place in the emulated video memory gives, placed anew
// every frame.
#pragma once

#include <cstdint>

#include "dwr/render/target/dwr_render_target.h"

enum : int { RENDER_TEX_SLOTS = 8 };
enum : uint8_t {
  RENDER_TEX_ID_FIRST = 248,  // slot n's id is 248 + n
  RENDER_TEX_ANY_TEXTURE = 247,  // a swap-table texture index that matches every texture
};

struct RenderTexSlot {
  RenderTexSlot();

  uint32_t inUse = 0;        // read by the effects: the slot holds a picture
  uint32_t videoAddress = 0; // 0 when the placement failed
  uint32_t texRegister[2] = {};
  DwrRenderTarget target;
  uint32_t active = 0;       // 1 from allocation to the next reset
  uint32_t work = 0;
  uint8_t id = 0;
  uint8_t spare = 0;
  uint16_t mask = 0;         // 8 << index
  uint32_t width = 0, height = 0;
  int32_t mode = 0;          // stored by the allocating code
};

// The emulated video memory the slots are placed in, in 256-byte blocks: [start, end).
struct RenderTexVramLayout {
  uint32_t start;
  uint32_t end;
};
extern RenderTexVramLayout g_RenderTexVramLayout;

// The next slot in order into the holder, with its id and mask; 0 (the holder untouched) when all
// eight are taken.
int RenderTexSlotAlloc(RenderTexSlot** holder);
// RenderTexSlotAlloc, then the slot's mode; the slot, or null (nothing stored) when none was free.
// The second value is not used.
RenderTexSlot* FbTexSlotAllocMode(RenderTexSlot** holder, int unused, int32_t mode);
// Null outside 0 to 7.
RenderTexSlot* RenderTexSlotGet(int index);
// Nothing on this platform: the slots keep their size.
void RenderTexSetSize(int width, int height);
// Every slot free: count 0, active, work, mode, id, spare and mask cleared; the allocator at the
// start of the layout.
void RenderTexReset();
// Per frame: every active slot placed in index order from the start of the layout.
void RenderTexFrame();
// The slot's place and texture register (the registers are left when it does not fit).
void RenderTexPlace(RenderTexSlot& slot);
// At start-up: every slot 64 x 64, its target created at that size.
void RenderTexInitAll();
// Slots allocated since the last reset.
int RenderTexSlotCount();

// The slot id a swap table names for a texture index, or 0 when it names none: the table's byte 0
// counts its (texture index, slot id) pairs from byte 4; index 247 matches any texture. `length`
// bounds the reads.
uint8_t RenderTexSwapLookup(const uint8_t* table, uint32_t length, uint8_t textureIndex);

// Slot n's render target (null outside 0 to 7).
class DwrRenderTarget;
DwrRenderTarget* RenderTexSlotTarget(int n);

// The render target of slot n as the texture that models draw with (null when it has none).
class DwrTexture;
DwrTexture* RenderTexSlotTexture(int n);
