// The per-node settings that differ from the device defaults, applied right before a node's draw and
// restored right after, and the light record that render states and environments hold.
#pragma once

#include <cstdint>
#include <vector>

enum : int32_t { DWR_LIGHT_TYPE_POINT = 0, DWR_LIGHT_TYPE_DIRECTIONAL = 1 };
// Shaders exist for 0 to DWR_MAX_LIGHTS lights; light lists hold at most that many.
enum : int32_t { DWR_MAX_LIGHTS = 15 };

class DwrLight {
 public:
  virtual ~DwrLight() = default;
  virtual DwrLight* SetType(int32_t type) { return type_ = type, this; }
  virtual DwrLight* SetPosition(float x, float y, float z);
  virtual DwrLight* SetDirection(float x, float y, float z);
  // Alpha untouched.
  virtual DwrLight* SetColor(float r, float g, float b);
  virtual DwrLight* SetAttenuation(float constant, float linear, float quadratic, float extra);
  virtual int32_t GetType() const { return type_; }
  virtual const float* GetPosition() const { return position_; }
  virtual const float* GetDirection() const { return direction_; }
  virtual const float* GetColor() const { return colour_; }
  virtual const float* GetAttenuation() const { return attenuation_; }
  void CopyFrom(const DwrLight& other);

 private:
  int32_t type_ = DWR_LIGHT_TYPE_DIRECTIONAL;
  float direction_[4] = {};
  float position_[4] = {};
  float colour_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float attenuation_[4] = {1.0f, 0.0f, 0.0f, 0.0f};
};

enum : int32_t { DWR_BLEND_DEFAULT = 0, DWR_BLEND_ADD = 1, DWR_BLEND_MULTIPLY = 2 };
enum : int32_t { DWR_CULL_NONE = 0, DWR_CULL_DEFAULT = 1, DWR_CULL_CCW = 2 };
enum : int32_t { DWR_FOG_KEEP = 0, DWR_FOG_OFF = 1, DWR_FOG_LINEAR = 2, DWR_FOG_EXP = 3, DWR_FOG_EXP2 = 4 };

class DwrRenderState {
 public:
  DwrRenderState() = default;
  DwrRenderState(const DwrRenderState&) = delete;
  DwrRenderState& operator=(const DwrRenderState&) = delete;
  virtual ~DwrRenderState();

  virtual void Reset() { ClearLights(); }
  // Sets what differs from the defaults on the device and in the current environment.
  virtual void Apply();
  // Puts back the defaults that Apply changed.
  virtual void Restore();
  virtual void SetBlend(int32_t blend) { blend_ = blend; }
  virtual int32_t GetBlend() const { return blend_; }
  virtual void SetCull(int32_t cull) { cull_ = cull; }
  virtual int32_t GetCull() const { return cull_; }
  virtual void SetZTest(int32_t on) { zTest_ = on; }
  virtual int32_t GetZTest() const { return zTest_; }
  virtual void SetZWrite(int32_t on) { zWrite_ = on; }
  virtual int32_t GetZWrite() const { return zWrite_; }
  virtual void SetUVOffset(int32_t enable, float u, float v);
  virtual void SetAlphaScale(float scale) { alphaScale_ = scale; }
  // The colour (4 floats) is copied only when given.
  virtual void SetFog(int32_t mode, float start, float end, float density, const float* colour);
  virtual void SetGlobalColor(int32_t enable, const float* colour);
  virtual void SetLightsOverride(int32_t enable) { lightsEnable_ = enable; }
  virtual void ClearLights();
  // A copy of the light (a default light when null) at the index; null for an index of
  // DWR_MAX_LIGHTS or more.
  virtual DwrLight* SetLight(int index, const DwrLight* light);
  virtual void SetAmbientOverride(int32_t enable, const float* colour);
  virtual void SetDiffuseOverride(int32_t enable, const float* colour);
  virtual void SetSpecularOverride(int32_t enable, const float* colour, int32_t power);

  const std::vector<DwrLight*>& Lights() const { return lights_; }
  float GetAlphaScale() const { return alphaScale_; }
  const float* GetGlobalColor() const { return globalColour_; }
  const float* GetUVOffset() const { return uvOffset_; }
  int32_t LightsOverride() const { return lightsEnable_; }
  int32_t FogMode() const { return fogMode_; }

 private:
  int32_t blend_ = DWR_BLEND_DEFAULT;
  int32_t cull_ = DWR_CULL_DEFAULT;
  int32_t zTest_ = 1;
  int32_t zWrite_ = 1;
  int32_t fogMode_ = DWR_FOG_KEEP;
  float fogStart_ = 0.0f;
  float fogEnd_ = 1.0f;
  float fogDensity_ = 0.0f;
  float fogColour_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  int32_t globalColourEnable_ = 0;
  float globalColour_[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float savedGlobalColour_[4] = {};
  int32_t lightsEnable_ = 0;
  std::vector<DwrLight*> lights_;  // owned
  std::vector<DwrLight*> savedLights_;
  int32_t ambientEnable_ = 0;
  float ambient_[4] = {};
  int32_t diffuseEnable_ = 0;
  float diffuse_[4] = {};
  int32_t specularEnable_ = 0;
  float specular_[4] = {};
  int32_t specularPower_ = 0;
  int32_t uvOffsetEnable_ = 0;
  float uvOffset_[2] = {};
  float alphaScale_ = 1.0f;
};

// The byte of a fog colour channel: value x 255, truncated, clamped to 0..255.
uint32_t DwrFogColorByte(float value);
