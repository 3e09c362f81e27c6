/*
 * Draw turns a node's mode into a lookup colour and shader choice, and the glow node runs its pass
 * in Phase3.
 */
#include "dwr/render/filter/dwr_filter_nodes.h"

#include "dwr/render/post/dwr_post_effects.h"
#include "dwr/render/shader/dwr_pixel_shader.h"

uint32_t DwrLutFilterNode::Draw() {
  switch (mode_) {
    case DWR_LUT_COLOR_LIGHT:
      // Colour modes set their colour before selecting the shader; texel mode sets none.
      DwrSetLutColor(0.8f, 0.8f, 0.8f, 1.0f);
      DwrSelectLutShader(1, 1);
      break;
    case DWR_LUT_COLOR_DARK:
      DwrSetLutColor(0.25f, 0.25f, 0.25f, 1.0f);
      DwrSelectLutShader(1, 1);
      break;
    case DWR_LUT_TEXEL: DwrSelectLutShader(1, 0); break;
    case DWR_LUT_COLOR_FULL:
      DwrSetLutColor(1.0f, 1.0f, 1.0f, 1.0f);
      DwrSelectLutShader(1, 1);
      break;
    case DWR_LUT_OFF: DwrSelectLutShader(0, 0); break;
    default: break;
  }
  return 1;
}

DwrLutFilterNode* DwrLutFilterNodeGet(int n) {
  // Shared by all callers, so a mode set through the returned pointer lasts until SetMode or
  // Reset.
  static DwrLutFilterNode nodes[DWR_LUT_FILTER_NODES];
  return n >= 0 && n < DWR_LUT_FILTER_NODES ? &nodes[n] : nullptr;
}

uint32_t DwrGlowNode::Phase3(uint32_t) {
  DwrGlowPass();
  return 1;
}

DwrGlowNode& DwrTheGlowNode() {
  static DwrGlowNode node;
  return node;
}
