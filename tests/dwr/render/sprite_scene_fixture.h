// A small 2D scene drawn through the frame draw into the letterbox of a 128 x 96 back buffer: a
// turned, scaled, textured sprite over a colour-graded quad, a grid warp with its mask, a sprite
// drawn through the colour lookup between two lookup nodes, the glow screen filter and the glow post
// effect with its blur.
#pragma once

#include <cmath>

#include "dwr/entry/dwr_config.h"
#include "dwr/entry/dwr_frame.h"
#include "dwr/render/dwr_device.h"
#include "dwr/render/dwr_image.h"
#include "dwr/render/dwr_node_list.h"
#include "dwr/render/dwr_render_env.h"
#include "dwr/render/dwr_texture.h"
#include "dwr/render/filter/dwr_filter_nodes.h"
#include "dwr/render/filter/dwr_screen_filter.h"
#include "dwr/render/post/dwr_post_effects.h"
#include "dwr/render/shader/dwr_pixel_shader.h"
#include "dwr/render/sprite/dwr_grid_sprite.h"
#include "dwr/render/sprite/dwr_sprite.h"
#include "dwr/render/target/dwr_render_target.h"

namespace spritescene {

constexpr int kWidth = 128, kHeight = 96;

// Builds the whole scene in its constructor, so the device must exist before it and outlive it.
// The node lists refer to the sprites, grid and environment by address, so those must stay in
// place while the scene is drawn. Global settings, filter targets and shaders are changed along
// the way, and the destructor puts back or releases them.
class Scene {
 public:
  // The back buffer must be width x height.
  Scene() : settings_(DwrPlatformSettings), config_(DwrScreenConfig) {
    DwrScreenConfig.SizeX = kWidth;
    DwrScreenConfig.SizeY = kHeight;
    DwrPlatformSettings.pixelShaderEnable = 1;
    DwrPlatformSettings.glowStep = 1.0f / 256.0f;
    DwrSetGlowParams(1, 0.5f, 2.0f, 1.0f, 1.0f, 1.0f);
    DwrFrameResetPacing();
    env_.SetViewport(0, (kHeight - kWidth * 9 / 16) / 2, kWidth, kWidth * 9 / 16, 0.0f, 1.0f);

    DwrImage checker;
    checker.Create(8, 8, 32);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) checker.SetPixel(x, y, (x / 2 + y / 2) % 2 ? 0xFFE04020u : 0xFFF0F0F0u);
    checker_.CopyFromImage(checker);
    DwrImage mask;
    mask.Create(16, 16, 32);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        // A round spot fading from the centre: at (7, 7) d is 0.088 and the grey 232, while the
        // corner (0, 0) has d = 1.33 and is black. The test for d >= 1 keeps a negative value out
        // of the unsigned conversion.
        const float d = std::hypot(x - 7.5f, y - 7.5f) / 8.0f;
        const uint32_t v = d >= 1.0f ? 0u : static_cast<uint32_t>((1.0f - d) * 255.0f);
        mask.SetPixel(x, y, 0xFF000000u | v << 16 | v << 8 | v);
      }
    mask_.CopyFromImage(mask);
    DwrImage ramp;
    ramp.Create(256, 1, 32);
    // Red rises as blue falls, so a looked-up pixel shows its place on the ramp: entry 64 has red
    // 64 and blue 191.
    for (int x = 0; x < 256; ++x) ramp.SetPixel(x, 0, 0xFF000000u | uint32_t(x) << 16 | uint32_t(255 - x));
    DwrSetFilterTexture(RampDib(ramp));

    DwrCreateFilterTargets();
    DwrScreenFilterGet(0)->CreateTargets(kWidth / 8, kHeight / 8);
    DwrScreenFilterGet(0)->SetMode(DWR_FILTER_GLOW);
    DwrScreenFilterGet(0)->SetRect(0, 0, kWidth, kHeight);
    DwrPostEffectsCreate(kWidth, kHeight);
    DwrTheLutShader().Create();
    DwrTheLutColorShader().Create();
    DwrTheBlurShader().Create();

    back_.SetRect(4, 20, 60, 30)->SetColors(0xFF2040C0u, 0xFF20C040u, 0xFFC02040u, 0xFFC0C020u);
    back_.SetCull(DWR_CULL_NONE);
    turned_.SetTexture(&checker_)->SetRect(30, 26, 24, 24)->SetUV(0, 0, 1, 1)->SetAngle(0.4f)->SetScale(1.2f);
    turned_.SetColor(0xE0FFFFFFu);
    glowDot_.SetRect(92, 30, 10, 10)->SetColor(0xFFFFFFFFu);
    glowDot_.SetBlend(DWR_BLEND_ADD);
    grid_.SetGridSize(4, 4);
    grid_.SetCorner(0, 8, 22, 0.0f);  // at the depth the sprites before it wrote
    grid_.SetCorner(1, 8, 48, 0.0f);
    // The fourth corner follows from the three given, 48 + 22 - 22 down and 8 + 40 - 8 across,
    // which is (40, 48).
    grid_.SetCorner(2, 40, 22, 0.0f);
    grid_.SetTexture(&mask_);
    // The shifts come from fixed sines and cosines of at most 0.04, so the warp is uneven yet the
    // same on every run.
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) grid_.SetGridPoint(c, r, 0.04f * std::sin(c + r * 1.3f), 0.04f * std::cos(c * 0.7f + r));
    grid_.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    looked_.SetRect(8, 56, 40, 16)->SetColor(0xFFFFFFFFu);
    // Node 2 turns the lookup on and node 4 turns it off again, so that looked_ alone is drawn
    // through the ramp.
    DwrLutFilterNodeGet(2)->SetMode(DWR_LUT_TEXEL);
    DwrLutFilterNodeGet(4)->SetMode(DWR_LUT_OFF);
    looked_.SetTexture(&checker_)->SetUV(0, 0, 1, 1);

    // The environment goes first because the sprites need its viewport. The grid copies the
    // screen, so it follows the sprites it distorts, and the two lookup nodes must stay on either
    // side of looked_.
    pass_.Add(0, &env_);
    pass_.Add(0, &back_);
    pass_.Add(0, &turned_);
    pass_.Add(0, &glowDot_);
    pass_.Add(1, &grid_);
    pass_.Add(2, DwrLutFilterNodeGet(2));
    pass_.Add(2, &looked_);
    pass_.Add(2, DwrLutFilterNodeGet(4));
    pass_.Add(3, DwrScreenFilterGet(0));
    pass_.Add(4, &DwrTheGlowNode());
    root_.Add(0, &pass_);
  }

  // These objects are global and would otherwise keep device resources after the scene is gone, so
  // the scene has to end before the device is released.
  ~Scene() {
    DwrTheLutShader().Release();
    DwrTheLutColorShader().Release();
    DwrTheBlurShader().Release();
    DwrPostEffectsRelease();
    DwrColorRampTexture().Release();
    for (DwrRenderTarget* t : {&DwrFilterTargetA(), &DwrFilterTargetB(), &DwrScreenFilterTargetX(),
                               &DwrScreenFilterTargetY()})
      t->Release();
    DwrPlatformSettings = settings_;
    DwrScreenConfig = config_;
  }

  void Draw() {
    DwrTheDevice().Clear();
    DwrFrameDraw(&root_);
  }

 private:
  static const DwrDibImage& RampDib(const DwrImage& ramp) {
    // The static image keeps the returned reference valid after the call, but the next call
    // overwrites it. Only row 0 is copied, which suits a ramp one line high.
    static DwrDibImage dib;
    dib.Create(ramp.GetWidth(), ramp.GetHeight(), 32);
    for (int x = 0; x < ramp.GetWidth(); ++x) dib.SetPixel(x, 0, ramp.GetPixel(x, 0));
    return dib;
  }

  DwrPlatformSettingsValues settings_;
  DwrScreenConfigValues config_;
  DwrRenderEnv env_;
  DwrTexture checker_, mask_;
  DwrSprite back_, turned_, glowDot_, looked_;
  DwrGridSprite grid_;
  // Declared last and so destroyed first, before the nodes these lists refer to.
  DwrNodeList pass_, root_;
};

}  // namespace spritescene
