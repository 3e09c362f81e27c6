// The special vision mode (7): follows SystemWork's status flag 0x4000000 (second word). When the flag
// comes, effect 30 of bank 0 starts once in group 11; while it holds, the console pass registers every
// frame (the frame draw adds the mode's render-state nodes); when it goes, everything of group 11 is
// killed.
#pragma once

#include <cstdint>

#include "prog/effect/filter/filter_pipeline.h"

enum : uint32_t { VISION_EFFECT_BANK = 0, VISION_EFFECT = 30, VISION_GROUP = 11 };

class FilterVision : public ScreenFilter {
 public:
  FilterVision() : ScreenFilter(FILTER_VISION) {}
  void Run() override;
  // Forgets the mode (the room load has killed its effect).
  void Reset() override { on = 0; }
  void Draw() override {}

  uint8_t on = 0;
};
