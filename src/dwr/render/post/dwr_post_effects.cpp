/*
 * Draws full-screen effects by copying the back buffer into targets and drawing those targets
 * again through sprites. Target n and sprite n belong together, and DwrPostEffectsCreate must set
 * up both before a pass draws. The glow and the bloom blur in two draws, one axis into a second
 * target and then the other axis onto the back buffer. The afterimage is split into two calls,
 * DwrAfterimageCopy keeping a picture and DwrAfterimageDraw laying the kept one over the back
 * buffer.
 */
#include "dwr/render/post/dwr_post_effects.h"

#include <cmath>

#include "dwr/entry/dwr_config.h"
#include "dwr/entry/dwr_frame.h"
#include "dwr/render/dwr_device.h"
#include "dwr/render/shader/dwr_pixel_shader.h"
#include "dwr/render/sprite/dwr_sprite.h"
#include "dwr/render/target/dwr_render_target.h"

using namespace host::d3d;

namespace {

struct PostObjects {
  DwrRenderTarget targets[DWR_POST_TARGETS];
  DwrSprite sprites[DWR_POST_TARGETS];
};

// Reachable for the whole run.
PostObjects& Post() {
  static auto* post = new PostObjects();
  return *post;
}

DwrRenderTarget& Target(int n) { return Post().targets[n]; }
DwrSprite& Sprite(int n) { return Post().sprites[n]; }

// The width and height are the size drawn, not the target's own: the whole texture is stretched to
// them.
void MakeSprite(int n, float w, float h, int32_t blend) {
  DwrSprite& s = Sprite(n);
  s.Reset();
  s.SetTexture(&Target(n))->SetRect(0.0f, 0.0f, w, h)->SetUV(0.0f, 0.0f, 1.0f, 1.0f);
  s.SetBlend(blend);
  s.SetZTest(0);
  s.SetZWrite(0);
}

// The blur along one axis, applied for the next draw.
void Blur(float threshold, const float scale[3], float sigma, float stepX, float stepY) {
  DwrBlurShader& blur = DwrTheBlurShader();
  blur.SetThreshold(threshold, threshold, threshold, 0.0f);
  blur.SetColorScale(scale[0], scale[1], scale[2], 1.0f);
  blur.SetSigma(sigma);
  blur.SetStep(stepX, stepY);
  blur.SetConstants();
  blur.Apply();
}

// The pixel shader bound when the pass began, put back at its end.
class KeptPixelShader {
 public:
  KeptPixelShader() : shader_(DwrSharedDevice ? DwrSharedDevice->GetPixelShaderBound() : nullptr) {
    // A reference of its own keeps the shader alive while the pass binds others.
    if (shader_) shader_->AddRef();
  }
  ~KeptPixelShader() {
    // Bound again before the release, so the device has its own hold on the shader when this one
    // is dropped.
    if (DwrSharedDevice) DwrSharedDevice->SetPixelShader(shader_);
    if (shader_) shader_->Release();
  }
  KeptPixelShader(const KeptPixelShader&) = delete;
  KeptPixelShader& operator=(const KeptPixelShader&) = delete;

 private:
  PixelShader* shader_;
};

}  // namespace

// A zoom of 1.25 gives (1 - 0.8) x 0.5 = 0.1, a tenth cropped from each side. A zoom between 0 and
// 1 gives a negative margin, and one of 0 or less gives none.
float DwrZoomMargin(float zoom) { return zoom > 0.0f ? (1.0f - 1.0f / zoom) * 0.5f : 0.0f; }

DwrRenderTarget* DwrPostTarget(int n) { return n >= 0 && n < DWR_POST_TARGETS ? &Target(n) : nullptr; }
DwrSprite* DwrPostSprite(int n) { return n >= 0 && n < DWR_POST_TARGETS ? &Sprite(n) : nullptr; }

void DwrPostEffectsCreate(int sizeX, int sizeY) {
  const float w = static_cast<float>(sizeX), h = static_cast<float>(sizeY);
  Target(DWR_POST_AFTERIMAGE).Create(static_cast<uint32_t>(sizeX / 2), static_cast<uint32_t>(sizeY / 2));
  MakeSprite(DWR_POST_AFTERIMAGE, w, h, DWR_BLEND_DEFAULT);
  Target(DWR_POST_GLOW_FULL).Create(static_cast<uint32_t>(sizeX), static_cast<uint32_t>(sizeY));
  Target(DWR_POST_GLOW_A).Create(256, 256);
  Target(DWR_POST_GLOW_B).Create(256, 256);
  MakeSprite(DWR_POST_GLOW_FULL, w, h, DWR_BLEND_ADD);
  // Sprites are sized for where they are drawn: A goes into B's 256 x 256 target, while B is
  // stretched over the whole back buffer. The bloom's C and D follow the same rule.
  MakeSprite(DWR_POST_GLOW_A, 256.0f, 256.0f, DWR_BLEND_DEFAULT);
  MakeSprite(DWR_POST_GLOW_B, w, h, DWR_BLEND_ADD);
  Target(DWR_POST_BLOOM_C).Create(512, 512);
  Target(DWR_POST_BLOOM_D).Create(512, 512);
  MakeSprite(DWR_POST_BLOOM_C, 512.0f, 512.0f, DWR_BLEND_DEFAULT);
  MakeSprite(DWR_POST_BLOOM_D, w, h, DWR_BLEND_DEFAULT);
}

void DwrPostEffectsRelease() {
  for (DwrRenderTarget& t : Post().targets) t.Release();
}

void DwrAfterimageDraw(float alpha, float zoom) {
  const float x = DwrZoomMargin(zoom);
  // The alpha is not clamped: only its low byte reaches the colour (values outside an int wrap too).
  const float a = alpha * 255.0f;
  // Converting a NaN, an infinity or a float beyond 64 bits to an integer is undefined, so those
  // count as 0. An alpha of 0.5 gives 127.5, cut to 127 (0x7F); 1.5 gives 382, whose low byte is
  // 0x7E.
  const int64_t whole = std::isfinite(a) && std::fabs(a) < 9e18f ? static_cast<int64_t>(a) : 0;
  DwrSprite& s = Sprite(DWR_POST_AFTERIMAGE);
  // The crop is a corner and a size: a margin of 0.1 leaves 0.8 of the texture on each axis.
  s.SetUV(x, x, 1.0f - 2.0f * x, 1.0f - 2.0f * x);
  s.SetColor(static_cast<uint32_t>(whole) << 24 | 0x00FFFFFFu);
  s.Draw();
}

int DwrAfterimageCopy() { return Target(DWR_POST_AFTERIMAGE).CopyBackBuffer(); }

void DwrGlowPass() {
  if (DwrFrameSkipsDraw()) return;
  const DwrPlatformSettingsValues& p = DwrPlatformSettings;
  // Copied before the full-size picture is added below, so the blur works from the screen without
  // that addition.
  Target(DWR_POST_GLOW_A).CopyBackBuffer();
  if (p.glowEnable) {
    Target(DWR_POST_GLOW_FULL).CopyBackBuffer();
    // Opaque up to a level of 0.5, fading out to none at 1 above it.
    const float level = p.glowLevel;
    // A level of 0.75 gives (1 - 0.75) x 2 = 0.5, an alpha byte of 127.
    const float alpha = level <= 0.5f ? 1.0f : level >= 1.0f ? 0.0f : (1.0f - level) * 2.0f;
    Sprite(DWR_POST_GLOW_FULL).SetColor(static_cast<uint32_t>(alpha * 255.0f) << 24 | 0x00FFFFFFu);
    Sprite(DWR_POST_GLOW_FULL).Draw();
  }
  KeptPixelShader kept;
  const float one[3] = {1.0f, 1.0f, 1.0f};
  if (Target(DWR_POST_GLOW_B).BeginRender()) {
    // The threshold is taken off in this first draw alone, since subtracting it again would darken
    // the filtered picture. The colour scale goes only into the second, so that it counts once.
    Blur(p.glowLevel, one, p.glowSigma, 0.0f, p.glowStep);
    Sprite(DWR_POST_GLOW_A).Draw();
    Target(DWR_POST_GLOW_B).EndRender();
  }
  Blur(0.0f, p.glowScale, p.glowSigma, p.glowStep, 0.0f);
  Sprite(DWR_POST_GLOW_B).Draw();
}

void DwrBloomPass() {
  if (DwrFrameSkipsDraw()) return;
  const DwrPlatformSettingsValues& p = DwrPlatformSettings;
  Target(DWR_POST_BLOOM_C).CopyBackBuffer();
  KeptPixelShader kept;
  const float one[3] = {1.0f, 1.0f, 1.0f};
  if (Target(DWR_POST_BLOOM_D).BeginRender()) {
    Blur(0.0f, one, p.bloomSigma, 0.0f, p.bloomStep);
    Sprite(DWR_POST_BLOOM_C).Draw();
    Target(DWR_POST_BLOOM_D).EndRender();
  }
  Blur(0.0f, one, p.bloomSigma, p.bloomStep, 0.0f);
  // The second draw also enlarges: the cropped area is stretched over the whole back buffer.
  const float x = DwrZoomMargin(p.bloomZoom);
  Sprite(DWR_POST_BLOOM_D).SetUV(x, x, 1.0f - 2.0f * x, 1.0f - 2.0f * x);
  Sprite(DWR_POST_BLOOM_D).Draw();
}
