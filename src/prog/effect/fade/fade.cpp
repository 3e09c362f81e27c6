/*
 * Runs timed fades in four static slots. FadeSet fills a slot, FadeUpdate mixes its current colour
 * in the slot's own pass and registers FadeDraw with a pointer to the slot, and FadeDraw reads the
 * alpha from there. The slot is not copied here, so a change made before the draw callback runs
 * shows in that draw.
 */
#include "prog/effect/fade/fade.h"

#include <cstring>

#include "dwr/render/sprite/dwr_sprite.h"
#include "prog/effect/frame/sprite_2d.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/frame_draw.h"

namespace {

FadeSlot g_slots[FADE_SLOTS];

void Unpack(uint32_t colour, uint8_t out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(colour >> (8 * i));
}

FadeSlot* Slot(int slot) { return slot >= 0 && slot < static_cast<int>(FADE_SLOTS) ? &g_slots[slot] : nullptr; }

}  // namespace

const FadeSlot* FadeSlotGet(int slot) { return Slot(slot); }

int FadeSet(int slot, uint32_t from, uint32_t to, int frames, float, uint32_t mode) {
  FadeSlot* s = Slot(slot);
  if (!s) return slot;
  // The top bit of mode is its sign; without FADE_HOLD the update clears all flags at the end.
  const bool endOff = static_cast<int32_t>(mode) < 0;
  s->flags = endOff ? FADE_RUNNING : FADE_RUNNING | FADE_HOLD;
  if (mode & FADE_MODE_PASS_1) s->flags |= FADE_PASS_1;
  s->delay = static_cast<int32_t>(mode & FADE_MODE_DELAY);
  s->count = 0;
  s->total = frames > 0 ? static_cast<uint32_t>(frames) : 0;
  Unpack(from, s->from);
  Unpack(to, s->to);
  std::memcpy(s->current, s->from, sizeof s->current);
  return slot;
}

void FadeStop(int slot) {
  if (FadeSlot* s = Slot(slot)) s->flags = 0;
}

void FadeReset() { std::memset(static_cast<void*>(g_slots), 0, sizeof g_slots); }

uint32_t FadeSlotFlags(int slot) {
  const FadeSlot* s = Slot(slot);
  return s ? s->flags : 0;
}

void FadeUpdate(int pass) {
  const uint16_t wanted = pass ? FADE_PASS_1 : 0;
  for (FadeSlot& s : g_slots) {
    if ((s.flags & FADE_PASS_1) != wanted) continue;
    if (s.flags & FADE_RUNNING) {
      // The mix uses the count before it advances, so the first update shows the start colour.
      // From 0 to 255 over 30 frames, count 15 gives 255 x 15 / 30 = 127. The exact end colour
      // comes from the else branch one update after the last count, and a total of 0 goes straight
      // there without dividing.
      if (s.count < s.total) {
        const uint64_t left = s.total - s.count;
        for (int i = 0; i < 4; ++i)
          s.current[i] = static_cast<uint8_t>((s.from[i] * left + s.to[i] * uint64_t{s.count}) / s.total);
        if (s.delay > 0)
          --s.delay;
        else
          ++s.count;
      } else {
        std::memcpy(s.current, s.to, sizeof s.current);
        s.flags = (s.flags & FADE_HOLD) ? static_cast<uint16_t>(s.flags & ~FADE_RUNNING) : 0;
      }
    }
    if (s.flags & (FADE_RUNNING | FADE_HOLD))
      DrawRegister(&s, FadeDraw, FADE_TABLE, pass ? FADE_PRIORITY_PASS_1 : FADE_PRIORITY_PASS_0);
  }
}

void FadeDraw(void* slot) {
  const auto* s = static_cast<const FadeSlot*>(slot);
  Sprite2DFullScreen(uint32_t{s->current[3]} << 24);
}
