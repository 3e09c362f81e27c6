// Pad words: the per-channel input records the console pad layer delivers and the button words that
// PadRead builds from them every frame.
#pragma once

#include <cstdint>

struct PadStatus {
  uint16_t buttons;  // active high
  int8_t stickX, stickY, subStickX, subStickY;
  uint8_t triggerLeft, triggerRight;
  uint8_t analogA, analogB;
  int8_t status;     // 0 ready, -1 no controller, -2 not ready yet
};

struct PadChannel {
  uint32_t previousButton;
  uint32_t button;
};

extern PadStatus g_PadStatus[4];
extern PadChannel g_PadChannels[4];

enum : uint32_t {
  PAD_SELECT = 0x0010,
  PAD_R1 = 0x0020,
  PAD_L1 = 0x0040,
  PAD_START = 0x1000,
};

void PadInit();
void PadRead();
void PadFrameCountersReset();
