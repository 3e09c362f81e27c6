// The texture overlay (8): while enabled (by the event code) and the special vision mode is off, the
// renderer's mask screen filter (DwrScreenFilterGet(1)) is put in mode 1 with the alpha of picture 0
// of the overlay's texture set as its mask (IdTex::GetAlphaTexture) and joins the current layer; a set
// that is not registered draws nothing.
#pragma once

#include <cstdint>

#include "prog/effect/filter/filter_pipeline.h"

class FilterOverlay : public ScreenFilter {
 public:
  FilterOverlay() : ScreenFilter(FILTER_OVERLAY) {}
  void Run() override;
  void Reset() override;
  void Draw() override;

  uint8_t enabled = 0;
  uint8_t textureSet = 0;
  uint8_t picture = 0;
};

// The overlay's enable flag and texture set, as the event code sets them, and its reset.
void TextureOverlaySet(int on, int textureSet);
void TextureOverlayReset();
