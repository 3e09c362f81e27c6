// The render environment: the node that carries what a draw needs of its scene (viewport, camera,
// view and projection, fog, lights, the matrix palette of the mesh being drawn, colour overrides).
// Drawing it makes it current and resets the device to the program-wide defaults, so every node after
// it is drawn with its camera and settings. The camera is the small record an environment builds its
// view from.
#pragma once

#include <cstdint>
#include <vector>

#include "dwr/render/dwr_math.h"
#include "dwr/render/dwr_node.h"
#include "host/d3d/d3d_types.h"

class DwrLight;
class DwrMaterial;

class DwrCamera {
 public:
  virtual ~DwrCamera() = default;
  // Pitch and yaw toward the target (ends target mode).
  virtual void UpdateRotation();
  // Field of view pi / 2; rotation, position and roll 0; target mode off (the target stays).
  virtual void Reset();
  virtual void SetRotation(const float* v) { SetRotation(v[0], v[1], v[2]); }
  virtual void SetRotation(float pitch, float yaw, float roll);
  virtual void SetPosition(const float* v) { SetPosition(v[0], v[1], v[2]); }
  virtual void SetPosition(float x, float y, float z);
  virtual void SetFieldOfView(float radians) { fov_ = radians; }
  virtual void SetTarget(const float* v) { SetTarget(v[0], v[1], v[2]); }
  virtual void SetTarget(float x, float y, float z);
  virtual void SetRoll(float radians) { roll_ = radians; }
  // In target mode the rotation is derived first.
  virtual const float* GetRotation();
  virtual const float* GetPosition() const { return position_; }
  virtual float GetFieldOfView() const { return fov_; }
  virtual const float* GetTarget() const { return target_; }
  int32_t TargetMode() const { return targetMode_; }

 private:
  float fov_ = 1.5707964f;
  float rotation_[3] = {};
  float position_[3] = {};
  float target_[3] = {};
  float roll_ = 0.0f;
  int32_t targetMode_ = 0;
};

enum : int32_t { DWR_ENV_FOG_OFF = 0, DWR_ENV_FOG_LINEAR = 1, DWR_ENV_FOG_EXP = 2, DWR_ENV_FOG_EXP2 = 3 };
enum : int32_t { DWR_PALETTE_SIZE = 256 };

class DwrRenderEnv : public DwrNode {
 public:
  DwrRenderEnv();
  virtual ~DwrRenderEnv();
  uint32_t Phase0(uint32_t) override { return 1; }
  uint32_t Phase1(uint32_t) override { return 1; }
  uint32_t Phase2(uint32_t) override { return 1; }
  uint32_t Phase3(uint32_t) override { return Draw(); }
  // Build the view and projection, become current, apply the defaults; 1.
  uint32_t Draw();

  // The colours are copied only when given; the power is always stored.
  virtual void SetAmbientOverride(int32_t enable, const float* colour);
  virtual void SetDiffuseOverride(int32_t enable, const float* colour);
  virtual void SetSpecularOverride(int32_t enable, const float* colour, int32_t power);

  // Stores the viewport with its size and centre, and sets it on the device at once.
  void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float minZ, float maxZ);
  void SetNearFar(float nearZ, float farZ) { near_ = nearZ, far_ = farZ; }
  void SetFieldOfView(float radians) { fov_ = radians; }
  void SetGlobalColor(const float* colour);
  void SetCamera(DwrCamera* camera);
  void SetFogMode(int32_t mode) { fogMode_ = mode; }
  // Null sets black.
  void SetFogColor(const float* rgb);
  void SetFogDensity(float density) { fogDensity_ = density; }
  void SetFogRange(float start, float end) { fogStart_ = start, fogEnd_ = end; }
  void ClearLights() { lights_.clear(); }
  // The count grows to index + 1 with empty entries; an index of DWR_MAX_LIGHTS or more is ignored.
  void SetLight(int index, DwrLight* light);

  void BuildView();
  void BuildProjection();
  void BuildScreenMatrix();
  // The three builds, then current.
  void Prepare();
  void MakeCurrent();
  void ApplyDefaults();
  void ApplyFog();
  // Texture stage 0 gets the current material's texture when a material is set.
  void ApplyMaterialTexture();
  // Re-applies the stored viewport to the device.
  void ApplyViewport() const;

  // World point to screen pixels and depth; ProjectPoint4 adds 1 / w.
  void ProjectPoint(const float* world, float* out3);
  void ProjectPoint4(const float* world, float* out4);
  int SphereVisible(const float* viewCentre, float radius) const;

  const DwrMatrix& GetScreenMatrix() const { return screen_; }
  const DwrMatrix& GetViewMatrix() const { return view_; }
  const DwrMatrix& GetProjectionMatrix() const { return projection_; }
  int GetLightCount() const { return static_cast<int>(lights_.size()); }
  DwrLight* GetLight(int index) const;
  const float* GetGlobalColor() const { return globalColour_; }
  const float* GetUVOffset() const { return uvOffset_; }
  void SetUVOffset(float u, float v) { uvOffset_[0] = u, uvOffset_[1] = v; }
  float GetAlphaScale() const { return alphaScale_; }
  void SetAlphaScale(float scale) { alphaScale_ = scale; }
  DwrMaterial* GetCurrentMaterial() const { return material_; }
  void SetCurrentMaterial(DwrMaterial* material) { material_ = material; }
  DwrMatrix& GetPalette(int index) { return palette_[index & (DWR_PALETTE_SIZE - 1)]; }
  int GetPaletteCount() const { return paletteCount_; }
  void SetPaletteCount(int count) { paletteCount_ = count < 0 ? 0 : count > DWR_PALETTE_SIZE ? DWR_PALETTE_SIZE : count; }
  DwrCamera* GetCamera() const { return camera_; }
  const host::d3d::D3DVIEWPORT9& GetViewport() const { return viewport_; }
  const float* GetEyePosition() const { return eyePosition_; }
  float GetFieldOfView() const { return fov_; }
  float GetNear() const { return near_; }
  float GetFar() const { return far_; }
  int32_t GetFogMode() const { return fogMode_; }
  float GetFogStart() const { return fogStart_; }
  float GetFogEnd() const { return fogEnd_; }
  float GetFogDensity() const { return fogDensity_; }
  const float* GetFogColor() const { return fogColour_; }
  int AmbientOverride(const float*& colour) const { return colour = ambient_, ambientEnable_; }
  int DiffuseOverride(const float*& colour) const { return colour = diffuse_, diffuseEnable_; }
  int SpecularOverride(const float*& colour, int32_t& power) const {
    return colour = specular_, power = specularPower_, specularEnable_;
  }
  const float* SidePlane(int i) const { return planes_[i & 3]; }

 private:
  void UpdateFrustum();

  uint32_t width_;
  uint32_t height_;
  float centreX_, centreY_;
  host::d3d::D3DVIEWPORT9 viewport_{};
  float near_ = 1.0f, far_ = 1000.0f;
  float fov_ = 1.5707964f;
  float eyeRotation_[3] = {};
  float eyePosition_[3] = {};
  DwrMatrix view_;
  DwrMatrix projection_;
  DwrMatrix screen_;
  DwrMatrix palette_[DWR_PALETTE_SIZE];
  int paletteCount_ = 0;
  float planes_[4][3] = {};
  int32_t cameraPresent_ = 0;
  DwrCamera* camera_ = nullptr;
  int32_t fogMode_ = DWR_ENV_FOG_OFF;
  float fogColour_[3] = {1.0f, 1.0f, 1.0f};
  float fogDensity_ = 0.0f;
  float fogStart_ = 1.0f, fogEnd_ = 1000.0f;
  float globalColour_[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  std::vector<DwrLight*> lights_;  // not owned
  DwrMaterial* material_ = nullptr;
  float uvOffset_[2] = {};
  float alphaScale_ = 1.0f;
  int32_t ambientEnable_ = 0;
  float ambient_[4] = {};
  int32_t diffuseEnable_ = 0;
  float diffuse_[4] = {};
  int32_t specularEnable_ = 0;
  float specular_[4] = {};
  int32_t specularPower_ = 0;
};

// The environment that is current; null before the first one is made current.
extern DwrRenderEnv* DwrCurrentEnv;
// The last view and projection any environment built.
extern DwrMatrix DwrSharedViewMatrix;
extern DwrMatrix DwrSharedProjectionMatrix;
