// The four fade slots: a full-screen black quad whose alpha moves from a start colour to an end
// colour over a number of frames. The frame loop updates them twice a frame: pass 0 after the
// reader's service, pass 1 after the message windows; a slot belongs to pass 1 when its mode has bit
// 0x1. Slot 0 is the one game states and room scripts fade with and wait on (flag FADE_RUNNING).
#pragma once

#include <cstdint>

enum : uint32_t { FADE_SLOTS = 4 };
// FadeSlot::flags.
enum : uint16_t {
  FADE_RUNNING = 0x1,
  FADE_HOLD = 0x2,    // keeps drawing the end colour once done, until stopped
  FADE_PASS_1 = 0x4,  // updated and drawn by the second pass
};
// FadeSet's mode: bit 0x1 the second pass, bit 0x2 a two-frame delay before the colour moves; a
// negative mode switches the slot off at its end (FADE_MODE_END_OFF of shorthand.h).
enum : uint32_t { FADE_MODE_PASS_1 = 0x1, FADE_MODE_DELAY = 0x2 };
// Draw priorities in ordering table 15, around the message windows' 2: a pass-0 fade is drawn before
// them (beneath), a pass-1 fade after them (over). Larger priorities run first.
enum : uint32_t { FADE_TABLE = 15, FADE_PRIORITY_PASS_0 = 3, FADE_PRIORITY_PASS_1 = 1 };

struct FadeSlot {
  uint8_t from[4];     // R, G, B, A
  uint8_t to[4];
  uint8_t current[4];
  uint16_t flags;
  uint32_t total;      // frames
  uint32_t count;      // frames done
  int32_t delay;       // frames to wait before counting
};

// The slot's record; null outside 0 to 3.
const FadeSlot* FadeSlotGet(int slot);
// The slot's draw (its callback in ordering table 15): one sprite of the 2D list over the whole
// screen, black with the slot's current alpha.
void FadeDraw(void* slot);

// The fades: all four slots cleared (soft reset); one of the frame loop's two passes (0 before the
// message windows, 1 after them).
void FadeReset();
void FadeUpdate(int pass);

// Starts a fade of slot 0 to 3 between two colours (R, G, B, A bytes, A in the top byte) and answers
// the slot; the float is not read. A negative mode switches the slot off when it ends, bit 0x1 puts
// it in the second pass, bit 0x2 holds the start colour two frames longer.
int FadeSet(int slot, uint32_t from, uint32_t to, int frames, float unused, uint32_t mode);

void FadeStop(int slot);

// A fade slot's flags word; bit 0 is set while the slot runs.
uint32_t FadeSlotFlags(int slot);
