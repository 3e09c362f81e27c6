// The pixel shaders of the full-screen effects, assembled from ps_2_0 text on first creation and
// shared, counted, by every instance of a class: the palette lookup of the drawn texel's green
// channel (or of a constant colour) through the colour ramp in stage 1, and a 15-tap Gaussian blur
// along a step vector with a bright-pass threshold. A class's shader is rebuilt when the program's
// device is a new one. Nothing here throws.
//
// Blur constants: c1 the step, c2 the threshold, c3 to c10 the weights of taps 0 to 7 times the
// colour scale. Colour lookup: c0 the colour.
#pragma once

#include <cstdint>
#include <string>

#include "host/d3d/device.h"

// One class's shared shader.
struct DwrPixelShaderClass {
  uint32_t references = 0;
  uint32_t created = 0;
  host::d3d::PixelShader* shader = nullptr;
};

class DwrPixelShader {
 public:
  DwrPixelShader() = default;
  DwrPixelShader(const DwrPixelShader&) = delete;
  DwrPixelShader& operator=(const DwrPixelShader&) = delete;
  virtual ~DwrPixelShader() = default;  // each class releases its reference

  // The class's shader, or null.
  virtual host::d3d::PixelShader* GetShader();
  // Drops this instance's reference; the last one frees the shader.
  virtual void Release();
  // Takes a reference, building the shader first when needed; 1 or 0 (no device, no ps_2_0, an
  // assembly failure, shown in a box, or a refused shader).
  virtual int Create();
  // The shader (or none while pixel shaders are off) on the device.
  virtual void Apply();
  // Loads the shader's constants into the device.
  virtual void SetConstants() {}

  virtual std::string Text() const = 0;
  int HoldsReference() const { return holds_; }

 protected:
  virtual DwrPixelShaderClass& Class() const = 0;
  int holds_ = 0;
};

class DwrLutShader : public DwrPixelShader {
 public:
  ~DwrLutShader() override { Release(); }
  std::string Text() const override;
  static DwrPixelShaderClass& Shared();

 protected:
  DwrPixelShaderClass& Class() const override { return Shared(); }
};

class DwrLutColorShader : public DwrPixelShader {
 public:
  ~DwrLutColorShader() override { Release(); }
  std::string Text() const override;
  void SetConstants() override;
  void SetColor(float r, float g, float b, float a);
  const float* GetColor() const { return colour_; }
  static DwrPixelShaderClass& Shared();

 protected:
  DwrPixelShaderClass& Class() const override { return Shared(); }

 private:
  float colour_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

class DwrBlurShader : public DwrPixelShader {
 public:
  ~DwrBlurShader() override { Release(); }
  // Builds the shader first when it does not exist.
  host::d3d::PixelShader* GetShader() override;
  std::string Text() const override;
  void SetConstants() override;
  void SetThreshold(float r, float g, float b, float a);
  void SetColorScale(float r, float g, float b, float a);
  void SetStep(float x, float y);
  void SetSigma(float sigma) { sigma_ = sigma; }
  static DwrPixelShaderClass& Shared();

 protected:
  DwrPixelShaderClass& Class() const override { return Shared(); }

 private:
  float threshold_[4] = {};
  float scale_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float step_[2] = {};
  float sigma_ = 0.0f;
};

// The eight blur weights (taps 0 to 7) for a sigma; the fifteen taps sum to 1. A sigma that is not
// above 0 gives the centre tap alone.
void DwrBlurWeights(float sigma, float out[8]);

// 1 while pixel shaders may be used (set with the device at start-up).
int DwrPixelShadersEnabled();

// The program's three shaders.
DwrLutShader& DwrTheLutShader();
DwrLutColorShader& DwrTheLutColorShader();
DwrBlurShader& DwrTheBlurShader();

// The palette lookup for what is drawn next: on puts the colour ramp into stage 1 and selects the
// colour lookup (withColour, its constant loaded) or the texel lookup; off clears stage 1 and the
// pixel shader.
void DwrSelectLutShader(int on, int withColour);
void DwrSetLutColor(float r, float g, float b, float a);

class DwrDibImage;
class DwrTexture;
// The colour ramp of the palette lookup, and its filling from an image (made opaque): the copy's
// result.
DwrTexture& DwrColorRampTexture();
int DwrSetFilterTexture(const DwrDibImage& image);
