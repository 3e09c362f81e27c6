/*
 * Draws full-screen effects as stacks of sprite passes over a copy of the back buffer. Draw picks
 * the pass by mode_: GlowPass copies the screen into target X and layers it back over the
 * rectangle, while MaskPass bounces the picture between X and Y before showing it. Both filters
 * share X and Y, so each pass starts by overwriting what an earlier one left there. CreateTargets
 * has to run before MaskPass, which takes its working size from Y.
 */
#include "dwr/render/filter/dwr_screen_filter.h"

#include "dwr/render/dwr_device.h"
#include "dwr/render/sprite/dwr_sprite.h"
#include "dwr/render/target/dwr_render_target.h"

using namespace host::d3d;

namespace {

// The letterbox margin: as a share of the screen height, and in pixels.
float LetterboxPixels() {
  // The bars are what remains of the height around a 16:9 picture. At 640 x 480 the picture is 640
  // x 0.5625 = 360 high, so each bar is (480 - 360) / 2 = 60; at 1280 x 720 it is 0.
  return (static_cast<float>(DwrScreenHeight) - static_cast<float>(DwrScreenWidth) * 0.5625f) * 0.5f;
}

void SetClamp(uint32_t mode) {
  if (DwrD3DDevice* device = DwrSharedDevice) {
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, mode);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, mode);
  }
}

// Reachable for the whole run, so the targets outlive every filter.
DwrRenderTarget* Target(int n) {
  // The array is allocated once and not deleted, so no target destructor runs during static
  // teardown. n is not checked; the accessors below pass 0 to 3.
  static DwrRenderTarget* targets = new DwrRenderTarget[4];
  return &targets[n];
}

}  // namespace

DwrRenderTarget& DwrScreenFilterTargetX() { return *Target(0); }
DwrRenderTarget& DwrScreenFilterTargetY() { return *Target(1); }
DwrRenderTarget& DwrFilterTargetA() { return *Target(2); }
DwrRenderTarget& DwrFilterTargetB() { return *Target(3); }

int DwrCreateFilterTargets() {
  DwrFilterTargetB().Create(256, 256);
  DwrFilterTargetA().Create(256, 256);
  return 1;
}

DwrScreenFilter* DwrScreenFilterGet(int n) {
  static DwrScreenFilter filters[2];
  return n == 0 || n == 1 ? &filters[n] : nullptr;
}

void DwrDrawPassSprite(DwrTexture* texture, float x, float y, float w, float h, uint32_t argb, int32_t blend,
                       float u, float v, float uw, float vh) {
  // Depth test and write are off, so overlapping passes build up purely in call order, which the
  // filters depend on.
  DwrSprite sprite;
  sprite.SetTexture(texture)->SetRect(x, y, w, h)->SetDepth(0.999f)->SetUV(u, v, uw, vh)->SetColor(argb);
  sprite.SetBlend(blend);
  sprite.SetCull(DWR_CULL_NONE);
  sprite.SetZTest(0);
  sprite.SetZWrite(0);
  sprite.Draw();
}

// The rectangle and the parameters survive a reset; the mask texture pointer is dropped without
// being released.
void DwrScreenFilter::Reset() {
  DwrRenderState::Reset();
  source_ = nullptr;
  mode_ = DWR_FILTER_GLOW;
}

void DwrScreenFilter::SetRect(float x, float y, float w, float h) {
  rect_[0] = x, rect_[1] = y, rect_[2] = w, rect_[3] = h;
}

void DwrScreenFilter::SetParams(float a, float b, float c, float d) {
  params_[0] = a, params_[1] = b, params_[2] = c, params_[3] = d;
}

void DwrScreenFilter::CreateTargets(int width, int height) {
  // Negative sizes become 0 before the cast, since -1 as unsigned would ask for 4294967295 pixels.
  const uint32_t w = width > 0 ? static_cast<uint32_t>(width) : 0, h = height > 0 ? static_cast<uint32_t>(height) : 0;
  DwrScreenFilterTargetX().Release();
  DwrScreenFilterTargetY().Release();
  DwrScreenFilterTargetX().Create(w, h);
  DwrScreenFilterTargetY().Create(w, h);
}

uint32_t DwrScreenFilter::Draw() {
  if (mode_ == DWR_FILTER_GLOW) GlowPass();
  if (mode_ == DWR_FILTER_MASK) MaskPass();
  return 1;
}

void DwrScreenFilter::GlowPass() {
  DwrRenderTarget& x = DwrScreenFilterTargetX();
  const float rx = rect_[0], ry = rect_[1], rw = rect_[2], rh = rect_[3];
  // The copy must come before the darkening pass, or the glow would be built from the dimmed
  // screen.
  x.CopyBackBuffer();
  // Black at alpha 0x7F takes the rectangle to about half brightness, making room for the light
  // added next.
  DwrDrawPassSprite(nullptr, rx, ry, rw, rh, 0x7F000000u, DWR_BLEND_DEFAULT);
  // Nine copies, each shifted by at most one pixel, at alpha 15 make a total weight of 135 out of
  // 255.
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      DwrDrawPassSprite(&x, rx + static_cast<float>(dx), ry + static_cast<float>(dy), rw, rh, 0x0FFFFFFFu,
                        DWR_BLEND_ADD);
  DwrDrawPassSprite(&x, rx, ry, rw, rh, 0x7FFFFFFFu, DWR_BLEND_DEFAULT);
  // The two side ghosts are shifted by about 1/55 of the screen width, so the spread follows the
  // resolution.
  const float s = static_cast<float>(DwrScreenWidth / 55);
  DwrDrawPassSprite(&x, rx + s, ry, rw, rh, 0x35FFFFFFu, DWR_BLEND_DEFAULT);
  DwrDrawPassSprite(&x, rx - s, ry, rw, rh, 0x35FFFFFFu, DWR_BLEND_DEFAULT);
}

void DwrScreenFilter::MaskPass() {
  DwrRenderTarget& x = DwrScreenFilterTargetX();
  DwrRenderTarget& y = DwrScreenFilterTargetY();
  const float w = static_cast<float>(y.GetWidth()), h = static_cast<float>(y.GetHeight());
  const float topPixels = LetterboxPixels();
  // The bar as a texture coordinate: 60 of 480 gives 0.125, leaving 1 - 2 x 0.125 = 0.75 of the
  // height to sample. A zero screen height gives 0 instead of dividing by it.
  const float top = DwrScreenHeight ? topPixels / static_cast<float>(DwrScreenHeight) : 0.0f;
  // Clamping keeps filtered samples at a picture's edge from picking up texels of the opposite
  // edge.
  SetClamp(D3DTADDRESS_CLAMP);

  // The outer 35 % of each side, without the bars, pushed together; alpha made opaque.
  x.BeginRender();
  y.CopyBackBuffer();
  DwrDrawPassSprite(&y, 0.0f, 0.0f, w / 2.0f, h, 0xFFFFFFFFu, DWR_BLEND_DEFAULT, 0.0f, top, 0.35f, 1.0f - 2.0f * top);
  DwrDrawPassSprite(&y, w / 2.0f, 0.0f, w / 2.0f, h, 0xFFFFFFFFu, DWR_BLEND_DEFAULT, 0.65f, top, 0.35f,
                    1.0f - 2.0f * top);
  DwrDrawPassSprite(nullptr, 0.0f, 0.0f, w, h, 0xFF000000u, DWR_BLEND_ADD);
  x.EndRender();

  // Blurred into Y.
  y.BeginRender();
  // The 5 x 5 grid without its centre is 24 draws at alpha 10, a total weight of 240 out of 255.
  // The centre follows as a separate half-alpha blend.
  for (int dx = -2; dx <= 2; ++dx)
    for (int dy = -2; dy <= 2; ++dy)
      if (dx || dy)
        DwrDrawPassSprite(&x, static_cast<float>(dx), static_cast<float>(dy), w, h, 0x0AFFFFFFu, DWR_BLEND_ADD);
  DwrDrawPassSprite(&x, 0.0f, 0.0f, w, h, 0x7FFFFFFFu, DWR_BLEND_DEFAULT);
  DwrDrawPassSprite(nullptr, 0.0f, 0.0f, w, h, 0xFF000000u, DWR_BLEND_ADD);
  y.EndRender();

  // Masked by the source into X.
  x.BeginRender();
  // The mask goes down first and Y is multiplied onto it. With a null source this draw is plain
  // white, so the product is Y itself.
  DwrDrawPassSprite(source_, 0.0f, 0.0f, w, h, 0xFFFFFFFFu, DWR_BLEND_DEFAULT);
  DwrDrawPassSprite(&y, 0.0f, 0.0f, w, h, 0xFFFFFFFFu, DWR_BLEND_MULTIPLY);
  x.EndRender();

  // X is shown after its EndRender, because it is the texture here. At 640 x 480 it fills y 60 to
  // 420, between the bars.
  DwrDrawPassSprite(&x, 0.0f, topPixels, static_cast<float>(DwrScreenWidth),
                    static_cast<float>(DwrScreenHeight) - 2.0f * topPixels, 0xFFFFFFFFu, DWR_BLEND_DEFAULT);
  SetClamp(D3DTADDRESS_WRAP);
}
