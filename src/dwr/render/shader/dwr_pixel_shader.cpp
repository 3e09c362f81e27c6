/*
 * Assembles ps_2_0 shaders from generated text and binds them for the palette lookups and the
 * blur. The instances of a shader class share one device shader and a count: Create builds the
 * shader when the current device has none, and Release drops it when the last holder lets go. The
 * setters only store values; SetConstants sends them to the device, and Apply or
 * DwrSelectLutShader binds the shader. Device work goes through DwrSharedDevice and is skipped
 * while that is null.
 */
#include "dwr/render/shader/dwr_pixel_shader.h"

#include <cmath>
#include <cstdio>

#include "dwr/entry/dwr_config.h"
#include "dwr/render/dwr_device.h"
#include "dwr/render/dwr_image.h"
#include "dwr/render/dwr_texture.h"
#include "dwr/shell/dwr_api.h"
#include "dwr/text/dwr_string.h"
#include "host/d3d/shader_asm.h"

using namespace host::d3d;

namespace {

std::string JoinLines(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) s += std::string(l) + "\n";
  return s;
}

std::string LutText(const char* source) {
  return JoinLines({"ps_2_0", "def c1, 0.998f, 0.0f, 0.0f, 1.0f", "dcl v0.rgba", "dcl t0.xy", "dcl_2d s0", "dcl_2d s1",
                    source, "mul   r0, r0, v0", "mov   r0.r, r0.g", "mul   r0, r0, c1", "texld r1, r0, s1",
                    "mov   r1.a, r0.a", "mov   oC0, r1"});
}

// The reference count is left alone, since a rebuild replaces the shader under instances that
// still hold it.
void ReleaseClass(DwrPixelShaderClass& cls) {
  if (cls.shader) cls.shader->Release();
  cls.shader = nullptr;
  cls.created = 0;
}

// A shader outlives its device inert (its device reads null then), so a new device is never taken for
// the old one.
bool Current(const DwrPixelShaderClass& cls) {
  return cls.created && cls.shader && DwrSharedDevice && cls.shader->GetDevice() == DwrSharedDevice;
}

// Builds the class's shader on the shared device; 0 (nothing built) on any failure.
int Build(DwrPixelShaderClass& cls, const std::string& text) {
  DwrD3DDevice* device = DwrSharedDevice;
  if (!device) return 0;
  D3DCAPS9 caps{};
  // Asked before assembling, so a device without 2.0 pixel shaders fails with no message box.
  if (FAILED(device->GetDeviceCaps(&caps)) || caps.PixelShaderVersion < D3DPS_VERSION(2, 0)) return 0;
  Blob* code = nullptr;
  Blob* errors = nullptr;
  if (FAILED(AssembleShader(text.data(), static_cast<uint32_t>(text.size()), nullptr, nullptr, 0, &code, &errors))) {
    const std::string message = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
    // The message goes in as an argument, so a percent sign in it is not read as a format.
    DwrApiMessageBox(DwrStringFormat("%s", message.c_str()), "Error", MB_OK);
    if (code) code->Release();
    if (errors) errors->Release();
    return 0;
  }
  if (errors) errors->Release();
  PixelShader* shader = nullptr;
  const HRESULT hr = device->CreatePixelShader(static_cast<const uint32_t*>(code->GetBufferPointer()), &shader);
  code->Release();
  if (FAILED(hr)) return 0;
  ReleaseClass(cls);  // one made on a device that is gone
  cls.shader = shader;
  cls.created = 1;
  return 1;
}

}  // namespace

// --- Base ----------------------------------------------------------------------------------------

PixelShader* DwrPixelShader::GetShader() {
  // Nothing is built here: before Create, or once the device has been replaced, the answer is
  // null, which binds no pixel shader.
  const DwrPixelShaderClass& cls = Class();
  return Current(cls) ? cls.shader : nullptr;
}

int DwrPixelShader::Create() {
  DwrPixelShaderClass& cls = Class();
  if (holds_ && Current(cls)) return 1;
  // An instance that already holds the class can still get here after a device change. With two
  // holders, the first Create on the new device rebuilds the shader and leaves the count at 2; the
  // second finds it current and returns early.
  if (!Current(cls) && !Build(cls, Text())) return 0;
  if (!holds_) {
    holds_ = 1;
    ++cls.references;
  }
  return 1;
}

void DwrPixelShader::Release() {
  // An instance gives back its one reference once; a repeated call must not take away another
  // instance's.
  if (!holds_) return;
  holds_ = 0;
  DwrPixelShaderClass& cls = Class();
  if (cls.references > 0) --cls.references;
  if (cls.references == 0) ReleaseClass(cls);
}

void DwrPixelShader::Apply() {
  // With shaders switched off GetShader is not called, so the blur, which creates itself there, is
  // not built for nothing.
  if (DwrD3DDevice* device = DwrSharedDevice) device->SetPixelShader(DwrPixelShadersEnabled() ? GetShader() : nullptr);
}

int DwrPixelShadersEnabled() { return DwrPlatformSettings.pixelShaderEnable; }

// --- Palette lookups -----------------------------------------------------------------------------

// The class states outlive every instance, the static ones included.
DwrPixelShaderClass& DwrLutShader::Shared() {
  static auto* cls = new DwrPixelShaderClass();
  return *cls;
}

std::string DwrLutShader::Text() const { return LutText("texld r0, t0, s0"); }

DwrPixelShaderClass& DwrLutColorShader::Shared() {
  static auto* cls = new DwrPixelShaderClass();
  return *cls;
}

std::string DwrLutColorShader::Text() const { return LutText("mov   r0, c0"); }

void DwrLutColorShader::SetColor(float r, float g, float b, float a) {
  colour_[0] = r, colour_[1] = g, colour_[2] = b, colour_[3] = a;
}

void DwrLutColorShader::SetConstants() {
  // Register c0 is what this shader's source line reads in place of a texture.
  if (DwrD3DDevice* device = DwrSharedDevice) device->SetPixelShaderConstantF(0, colour_, 1);
}

// --- Blur ----------------------------------------------------------------------------------------

DwrPixelShaderClass& DwrBlurShader::Shared() {
  static auto* cls = new DwrPixelShaderClass();
  return *cls;
}

PixelShader* DwrBlurShader::GetShader() {
  // Created on first use and again after a device change, so callers can go straight to Apply.
  if (!Current(Class()) && !Create()) return nullptr;
  return Class().shader;
}

std::string DwrBlurShader::Text() const {
  std::string s = JoinLines({"ps_2_0", "dcl v0.rgba", "dcl t0.xyzw", "dcl_2d s0"});
  s += "mov     r0,   t0       \n";
  s += "texld   r2,   r0,   s0 \n";
  // sub_sat clamps at 0: with a threshold of 0.6 a texel of 0.5 adds nothing, and one of 0.9 adds
  // 0.3 before weighting.
  s += "sub_sat r2,   r2,   c2 \n";
  s += "mul     r1,   r2,   c3 \n";
  // Two sweeps of seven taps leave the centre, one adding the step in c1 and one subtracting it
  // after r0 is set back to the centre. Tap register d uses weight c(d + 1): d = 3 lies one step
  // out with c4, d = 9 seven steps out with c10. Both sweeps share the weights.
  for (const char* move : {"add     r0,    r0,    c1        \n", "sub     r0,    r0,    c1        \n"}) {
    if (move[0] == 's') s += "mov   r0,   t0 \n";
    for (int d = 3; d <= 9; ++d) {
      s += move;
      s += DwrStringFormat("texld   r%d,   r0,    s0        \n", d);
      s += DwrStringFormat("sub_sat r%d,   r%d,   c2        \n", d, d);
      s += DwrStringFormat("mad     r1,    r%d,   c%d,   r1 \n", d, d + 1);
    }
  }
  s += "mul   r0,   r1, v0 \n";
  s += "mov   oC0,  r0     \n";
  return s;
}

void DwrBlurShader::SetThreshold(float r, float g, float b, float a) {
  threshold_[0] = r, threshold_[1] = g, threshold_[2] = b, threshold_[3] = a;
}

void DwrBlurShader::SetColorScale(float r, float g, float b, float a) {
  scale_[0] = r, scale_[1] = g, scale_[2] = b, scale_[3] = a;
}

void DwrBlurShader::SetStep(float x, float y) { step_[0] = x, step_[1] = y; }

void DwrBlurWeights(float sigma, float out[8]) {
  // A sigma of 0 would divide by zero: it stands for no spread, the centre tap alone.
  if (!(sigma > 0.0f)) {
    out[0] = 1.0f;
    for (int k = 1; k < 8; ++k) out[k] = 0.0f;
    return;
  }
  float g[8], sum = 0.0f;
  for (int k = 0; k < 8; ++k) {
    g[k] = std::exp(-static_cast<float>(k * k) / (2.0f * sigma * sigma));
    // The outer seven weights count twice, being used on both sides, so the 15 taps add up to 1.
    // For a sigma of 1 the sum is about 2.507, giving 0.399 for the centre and 0.242 for each
    // neighbour.
    sum += k ? 2.0f * g[k] : g[k];
  }
  for (int k = 0; k < 8; ++k) out[k] = g[k] / sum;
}

void DwrBlurShader::SetConstants() {
  DwrD3DDevice* device = DwrSharedDevice;
  if (!device) return;
  float w[8];
  DwrBlurWeights(sigma_, w);
  const float step[4] = {step_[0], step_[1], 0.0f, 0.0f};
  device->SetPixelShaderConstantF(1, step, 1);
  device->SetPixelShaderConstantF(2, threshold_, 1);
  // Weight and colour scale are folded into one vector per tap, filling c3 to c10. These register
  // numbers and those in Text must change together.
  float taps[8][4];
  for (int k = 0; k < 8; ++k)
    for (int c = 0; c < 4; ++c) taps[k][c] = w[k] * scale_[c];
  device->SetPixelShaderConstantF(3, taps[0], 8);
}

// --- The program's shaders and the lookup switch -------------------------------------------------

DwrLutShader& DwrTheLutShader() {
  static DwrLutShader shader;
  return shader;
}

DwrLutColorShader& DwrTheLutColorShader() {
  static DwrLutColorShader shader;
  return shader;
}

DwrBlurShader& DwrTheBlurShader() {
  static DwrBlurShader shader;
  return shader;
}

DwrTexture& DwrColorRampTexture() {
  static auto* ramp = new DwrTexture();  // reachable for the whole run
  return *ramp;
}

int DwrSetFilterTexture(const DwrDibImage& image) { return DwrColorRampTexture().CopyFromImageOpaque(image); }

void DwrSelectLutShader(int on, int withColour) {
  DwrD3DDevice* device = DwrSharedDevice;
  if (!device) return;
  if (!on) {
    device->SetTexture(1, nullptr);
    device->SetPixelShader(nullptr);
    return;
  }
  // Stage 1 is the sampler s1 from which the lookup text reads the ramp; s0 is left as it is.
  device->SetTexture(1, DwrColorRampTexture().GetD3DTexture());
  DwrPixelShader& shader = withColour ? static_cast<DwrPixelShader&>(DwrTheLutColorShader())
                                      : static_cast<DwrPixelShader&>(DwrTheLutShader());
  // The colour is sent at selection, so one given to DwrSetLutColor afterwards needs another
  // SetConstants to reach the device.
  shader.SetConstants();
  device->SetPixelShader(DwrPixelShadersEnabled() ? shader.GetShader() : nullptr);
}

void DwrSetLutColor(float r, float g, float b, float a) { DwrTheLutColorShader().SetColor(r, g, b, a); }
