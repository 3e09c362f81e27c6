// The colour filter with glow (1): one request a frame (FilterColorSet) registers its pass. In rooms
// 546 and 548 the pass draws an additive tint over the screen and the platform's glow; a request of
// priority 0 or 1 whose mode asks for the overlay and whose blue is 22 or more also draws an additive
// colour overlay. Both are sprites of the frame's 2D list.
#pragma once

#include <cstdint>

#include "prog/effect/filter/filter_pipeline.h"

enum : uint16_t { FILTER_MODE_OVERLAY = 0x8000 };
enum : uint16_t { FILTER_GLOW_ROOM_A = 546, FILTER_GLOW_ROOM_B = 548 };
// A request's priority that nothing overrides.
enum : uint8_t { FILTER_PRIORITY_HELD = 255 };

// The tint quad's colour in the glow rooms (ARGB).
inline constexpr uint32_t kFilterGlowTint = 0xFF140500u;

class FilterColour : public ScreenFilter {
 public:
  FilterColour() : ScreenFilter(FILTER_COLOUR) {}
  // Registers (priority 7) when a request was made since the last run and in game; clears it.
  void Run() override;
  // Mode words 1 and 2, R 255, G 128, B 64, priority 0.
  void Reset() override;
  // Nothing while the filters are stopped (stop flag 0x100000); else clears the flash status bit of a
  // flagged request and draws the glow in rooms 546 and 548 (elsewhere resets the glow values).
  void Draw() override;
  // The pass, then the overlay.
  void DrawRegistered() override;
  void DrawOverlay();

  uint8_t request = 0;
  int32_t mode = 1;
  int32_t secondMode = 2;  // kept; nothing reads it
  uint8_t rgb[3] = {255, 128, 64};
  uint8_t priority = 0;
  int8_t flag = 0;
};

// A request: mode p becomes 2 below -2, else p + 4 (bit 0x8000 asks for the overlay). Ignored while
// the frame's request holds priority 255, or when the new priority is not 255 and the frame's request
// has a lower one. A non-zero flag sets SystemWork's status flag 0x80 (second word) until the draw.
void FilterColorSet(int mode, int r, int g, int b, int priority, int flag);
void FilterColorReset();
// The overlay's channel of a request byte: 255 from 170 up, 0 from 0 down, else byte / 170 x 255 + 0.5.
uint8_t FilterOverlayChannel(uint8_t byte);
