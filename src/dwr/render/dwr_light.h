// The renderer's light record and what receives it. The game fills up to seven records per model
// before it is drawn and hands them to every part's render object; how the attenuation values are
// used is the renderer's business.
#pragma once

#include <cstdint>

enum : int32_t { DWR_LIGHT_POINT = 0, DWR_LIGHT_DIRECTIONAL = 1 };

// A light record (the name is the renderer's). Colours are floats with 1.0 = full.
class DwrTextureStage {
 public:
  virtual ~DwrTextureStage() = default;
  virtual void SetType(int32_t type) { type_ = type; }
  virtual void SetPosition(float x, float y, float z) { Set3(position_, x, y, z); }
  virtual void SetDirection(float x, float y, float z) { Set3(direction_, x, y, z); }
  virtual void SetColor(float r, float g, float b) { Set3(colour_, r, g, b); }
  virtual void SetAttenuation(float a0, float a1, float a2, float a3) {
    attenuation_[0] = a0, attenuation_[1] = a1, attenuation_[2] = a2, attenuation_[3] = a3;
  }

  int32_t Type() const { return type_; }
  const float* Position() const { return position_; }
  const float* Direction() const { return direction_; }
  const float* Colour() const { return colour_; }
  const float* Attenuation() const { return attenuation_; }

 private:
  static void Set3(float* v, float x, float y, float z) { v[0] = x, v[1] = y, v[2] = z; }

  int32_t type_ = DWR_LIGHT_POINT;
  float position_[3] = {};
  float direction_[3] = {};
  float colour_[3] = {};
  float attenuation_[4] = {};
};

// The light operations of a model part's render object.
class DwrLightReceiver {
 public:
  virtual void ClearLights() = 0;
  // The record is copied.
  virtual void AddLight(int index, const DwrTextureStage& record) = 0;
  virtual void EnableLighting(int on) = 0;

 protected:
  ~DwrLightReceiver() = default;
};
