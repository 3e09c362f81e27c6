/*
 * Counts sprite draws and hands out the shared filter objects; the screen filter and the ramp
 * texture are made on first use.
 */
#include "dwr/render/dwr_render.h"

#include "dwr/render/dwr_image.h"
#include "dwr/render/dwr_texture.h"

namespace {
uint32_t g_spriteDraws = 0;
DwrFilterNode g_filterNodes[DWR_FILTER_NODES];
}  // namespace

void DwrSprite::Draw() { ++g_spriteDraws; }

uint32_t DwrSprite::DrawCount() { return g_spriteDraws; }

DwrScreenFilter& DwrTheScreenFilter() {
  static DwrScreenFilter filter;
  return filter;
}

DwrFilterNode* DwrFilterNodeGet(int n) {
  if (n < 0 || n >= DWR_FILTER_NODES) return nullptr;
  return &g_filterNodes[n];
}

DwrTexture& DwrColorRampTexture() {
  // Never deleted, so its destructor does not run at exit and late users still find it.
  static auto* ramp = new DwrTexture();  // reachable for the whole run
  return *ramp;
}

int DwrSetFilterTexture(const DwrDibImage& image) { return DwrColorRampTexture().CopyFromImageOpaque(image); }

void DwrCreateFilterTargets() {}
