/*
 * Hands out render-texture slots in order from one table and gives the active ones consecutive
 * places in emulated video memory. RenderTexInitAll gives the slots their size and targets,
 * RenderTexReset loads the memory range, and RenderTexFrame needs both before its placements mean
 * anything.
 */
#include "prog/world/target/render_tex.h"

#include "prog/runtime/draw/ps2_dealtim2.h"

// The blocks just below the texture window: room for the eight 64 x 64 slots.
RenderTexVramLayout g_RenderTexVramLayout = {TEX_VRAM_WINDOW_START - 0x200, TEX_VRAM_WINDOW_START};

namespace {

struct Table {
  RenderTexSlot slots[RENDER_TEX_SLOTS];
  int count = 0;
  uint8_t cleared = 0;
  uint32_t start = 0, end = 0, current = 0;
};

// Reachable for the whole run, so the slots' targets outlive every user.
Table& Slots() {
  static auto* table = new Table();
  return *table;
}

constexpr int kStartSize = 64;

}  // namespace

RenderTexSlot::RenderTexSlot() = default;

int RenderTexSlotAlloc(RenderTexSlot** holder) {
  Table& t = Slots();
  if (t.count >= RENDER_TEX_SLOTS) return 0;
  const int n = t.count++;
  RenderTexSlot& s = t.slots[n];
  if (holder) *holder = &s;
  s.work = 0;
  s.spare = 0;
  s.mode = 0;
  s.active = 1;
  // Slot 2 gets id 250 and mask 32; the last, slot 7, gets 255 and 1024, so the id still fits its
  // byte.
  s.id = static_cast<uint8_t>(RENDER_TEX_ID_FIRST + n);
  s.mask = static_cast<uint16_t>(8u << n);
  return 1;
}

RenderTexSlot* FbTexSlotAllocMode(RenderTexSlot** holder, int, int32_t mode) {
  RenderTexSlot* slot = nullptr;
  if (!RenderTexSlotAlloc(&slot)) return nullptr;
  if (holder) *holder = slot;
  slot->mode = mode;
  return slot;
}

RenderTexSlot* RenderTexSlotGet(int index) {
  return index >= 0 && index < RENDER_TEX_SLOTS ? &Slots().slots[index] : nullptr;
}

int RenderTexSlotCount() { return Slots().count; }

void RenderTexSetSize(int, int) {}

void RenderTexReset() {
  Table& t = Slots();
  t.count = 0;
  t.cleared = 0;
  // Size, target and last video address are kept, so the targets made at start-up serve the next
  // room too.
  for (RenderTexSlot& s : t.slots) {
    s.active = 0;
    s.work = 0;
    s.mode = 0;
    s.id = 0;
    s.spare = 0;
    s.mask = 0;
  }
  // The layout is copied here, so a change to the global takes effect only at the next reset.
  t.start = g_RenderTexVramLayout.start;
  t.end = g_RenderTexVramLayout.end;
  t.current = t.start;
}

void RenderTexPlace(RenderTexSlot& slot) {
  Table& t = Slots();
  // Four bytes a pixel in 256-byte blocks: 64 x 64 gives 16384 bytes, or 64 blocks, and eight such
  // slots fill the default 0x200.
  const uint64_t size = (uint64_t{slot.width} * 4 * slot.height) >> 8;
  if (t.current + size > t.end) {
    // The allocator does not move on a failure, so a smaller slot after this one may still fit.
    slot.videoAddress = 0;
    return;
  }
  slot.videoAddress = t.current;
  t.current += static_cast<uint32_t>(size);
  const uint64_t base = (uint64_t{slot.videoAddress} * 64) >> 11;
  // Built in 64 bits because the height's exponent takes bits 30 to 33 and so crosses the two
  // stored words.
  const uint64_t reg = (base & 0x3FFF) | uint64_t{(slot.width >> 6) & 0x3F} << 14 |
                       uint64_t{TexCeilLog2(slot.width) & 0xF} << 26 | uint64_t{TexCeilLog2(slot.height) & 0xF} << 30 |
                       uint64_t{1} << 34 | uint64_t{1} << 61;
  slot.texRegister[0] = static_cast<uint32_t>(reg);
  slot.texRegister[1] = static_cast<uint32_t>(reg >> 32);
}

void RenderTexFrame() {
  Table& t = Slots();
  // Rewinding first gives a slot the same place each frame while the active slots and their sizes
  // stay the same.
  t.current = t.start;
  for (RenderTexSlot& s : t.slots)
    if (s.active) RenderTexPlace(s);
}

void RenderTexInitAll() {
  for (RenderTexSlot& s : Slots().slots) {
    s.width = s.height = kStartSize;
    s.target.Create(kStartSize, kStartSize);
  }
}

uint8_t RenderTexSwapLookup(const uint8_t* table, uint32_t length, uint8_t textureIndex) {
  if (!table || length < 4) return 0;
  const uint32_t count = table[0];
  // The bound asks for a whole pair: with length 8, pairs 0 and 1 are read and pair 2 is not,
  // whatever the count says.
  for (uint32_t i = 0; i < count && 4 + 2 * i + 1 < length; ++i) {
    const uint8_t index = table[4 + 2 * i], id = table[5 + 2 * i];
    // The first match wins, so a match-any pair hides the pairs after it.
    if (index == textureIndex || index == RENDER_TEX_ANY_TEXTURE) return id;
  }
  return 0;
}

DwrRenderTarget* RenderTexSlotTarget(int n) {
  RenderTexSlot* s = RenderTexSlotGet(n);
  return s ? &s->target : nullptr;
}

DwrTexture* RenderTexSlotTexture(int n) {
  RenderTexSlot* s = RenderTexSlotGet(n);
  // The target itself serves as the texture, but only once it has a Direct3D texture behind it.
  return s && s->target.GetD3DTexture() ? &s->target : nullptr;
}
