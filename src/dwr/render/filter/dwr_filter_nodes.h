// Nodes that switch an effect for what follows them in the node lists: the palette-lookup node turns
// the lookup shaders on or off for the nodes drawn after it, the glow node runs the glow post effect
// at its place.
#pragma once

#include <cstdint>

#include "dwr/render/dwr_node.h"
#include "dwr/render/dwr_render_state.h"

enum : int32_t {
  DWR_LUT_COLOR_LIGHT = 0,  // the colour lookup of (0.8, 0.8, 0.8)
  DWR_LUT_COLOR_DARK = 1,   // of (0.25, 0.25, 0.25)
  DWR_LUT_TEXEL = 2,        // the lookup of the drawn texels
  DWR_LUT_COLOR_FULL = 3,   // of (1, 1, 1)
  DWR_LUT_OFF = 4,
};

class DwrLutFilterNode : public DwrNode, public DwrRenderState {
 public:
  uint32_t Phase0(uint32_t) override { return Reset(), 1; }
  uint32_t Phase1(uint32_t) override { return Phase0(0); }
  uint32_t Phase2(uint32_t) override { return 1; }
  uint32_t Phase3(uint32_t) override { return Draw(); }

  // The lookup off.
  void Reset() override { mode_ = DWR_LUT_OFF; }
  // Applies the mode (another mode changes nothing); 1.
  uint32_t Draw();
  void SetMode(int32_t mode) { mode_ = mode; }
  int32_t Mode() const { return mode_; }

 private:
  int32_t mode_ = DWR_LUT_OFF;
};

// The program's five lookup nodes (given the modes 0 to 4 at start); null outside 0 to 4.
enum : int { DWR_LUT_FILTER_NODES = 5 };
DwrLutFilterNode* DwrLutFilterNodeGet(int n);

class DwrGlowNode : public DwrNode {
 public:
  uint32_t Phase0(uint32_t) override { return 1; }
  uint32_t Phase1(uint32_t) override { return 1; }
  uint32_t Phase2(uint32_t) override { return 1; }
  // The glow post effect, once; 1.
  uint32_t Phase3(uint32_t) override;
};
DwrGlowNode& DwrTheGlowNode();
