/*
 * Turns a camera and a viewport into the view, projection, screen and frustum data of a scene,
 * then puts the device into a known state. Phase3 leads to Draw, which runs Prepare (view,
 * projection, screen matrix, make current) and then ApplyDefaults with the fog. The screen matrix
 * is the product of the other two, so that order must hold. Most setters only store values for the
 * next build or draw, while SetViewport reaches the device at once. Device calls are skipped while
 * DwrSharedDevice is null, so the matrices can be built without one.
 */
#include "dwr/render/dwr_render_env.h"

#include <cmath>
#include <cstring>

#include "dwr/render/dwr_device.h"
#include "dwr/render/dwr_material.h"
#include "dwr/render/dwr_render_state.h"

using namespace host::d3d;

DwrRenderEnv* DwrCurrentEnv = nullptr;
DwrMatrix DwrSharedViewMatrix = DwrMatrixIdentity();
DwrMatrix DwrSharedProjectionMatrix = DwrMatrixIdentity();

namespace {

void SetState(uint32_t state, uint32_t value) {
  if (DwrSharedDevice) DwrSharedDevice->SetRenderState(state, value);
}

void SetSampler(uint32_t sampler, uint32_t type, uint32_t value) {
  if (DwrSharedDevice) DwrSharedDevice->SetSamplerState(sampler, type, value);
}

void SetStage(uint32_t stage, uint32_t type, uint32_t value) {
  if (DwrSharedDevice) DwrSharedDevice->SetTextureStageState(stage, type, value);
}

}  // namespace

// --- Camera --------------------------------------------------------------------------------------

void DwrCamera::UpdateRotation() {
  // The angles come from the direction to the target. A direction of (3, 0, 3) gives yaw pi / 4
  // and pitch 0; straight up, (0, 5, 0), gives pitch -pi / 2 and yaw 0.
  const float d[3] = {target_[0] - position_[0], target_[1] - position_[1], target_[2] - position_[2]};
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  float pitch = 0.0f, yaw = 0.0f;
  // A target at the camera's own position has no direction, so both angles stay 0 and the division
  // is avoided.
  if (len > 0.0f) {
    const float s = d[1] / len;
    // Rounding can push the ratio just past 1, where asin returns NaN, hence the clamp.
    pitch = -std::asin(s > 1.0f ? 1.0f : s < -1.0f ? -1.0f : s);
    yaw = std::atan2(d[0], d[2]);
  }
  // SetRotation clears targetMode_, so the angles are derived once per SetTarget; moving the
  // camera afterwards does not aim it again.
  SetRotation(pitch, yaw, roll_);
}

void DwrCamera::Reset() {
  fov_ = 1.5707964f;
  std::memset(rotation_, 0, sizeof rotation_);
  std::memset(position_, 0, sizeof position_);
  roll_ = 0.0f;
  targetMode_ = 0;
}

// The roll given here goes into rotation_ only. roll_, stored by SetRoll, counts only when the
// angles are derived from a target.
void DwrCamera::SetRotation(float pitch, float yaw, float roll) {
  rotation_[0] = pitch, rotation_[1] = yaw, rotation_[2] = roll;
  // With target mode left on, the next GetRotation would overwrite the angles just given.
  targetMode_ = 0;
}

void DwrCamera::SetPosition(float x, float y, float z) { position_[0] = x, position_[1] = y, position_[2] = z; }

void DwrCamera::SetTarget(float x, float y, float z) {
  target_[0] = x, target_[1] = y, target_[2] = z;
  targetMode_ = 1;
}

const float* DwrCamera::GetRotation() {
  if (targetMode_) UpdateRotation();
  return rotation_;
}

// --- Environment ---------------------------------------------------------------------------------

DwrRenderEnv::DwrRenderEnv()
    : width_(DwrScreenWidth), height_(DwrScreenHeight), centreX_(DwrScreenWidth / 2.0f),
      centreY_(DwrScreenHeight / 2.0f) {
  view_ = projection_ = screen_ = DwrMatrixIdentity();
  for (DwrMatrix& m : palette_) m = DwrMatrixIdentity();
}

DwrRenderEnv::~DwrRenderEnv() {
  // Render states reach the environment through this pointer, so it must not outlive the object.
  if (DwrCurrentEnv == this) DwrCurrentEnv = nullptr;
}

// A null colour keeps the stored one, which lets DwrRenderState::Restore switch the override off
// by flag alone. A given colour must hold four floats.
void DwrRenderEnv::SetAmbientOverride(int32_t enable, const float* colour) {
  ambientEnable_ = enable;
  if (colour) std::memcpy(ambient_, colour, sizeof ambient_);
}

void DwrRenderEnv::SetDiffuseOverride(int32_t enable, const float* colour) {
  diffuseEnable_ = enable;
  if (colour) std::memcpy(diffuse_, colour, sizeof diffuse_);
}

void DwrRenderEnv::SetSpecularOverride(int32_t enable, const float* colour, int32_t power) {
  specularEnable_ = enable;
  if (colour) std::memcpy(specular_, colour, sizeof specular_);
  specularPower_ = power;
}

void DwrRenderEnv::SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float minZ, float maxZ) {
  viewport_ = {x, y, width, height, minZ, maxZ};
  width_ = width;
  height_ = height;
  // The centre includes the viewport's origin: x 100 and width 640 give 420.
  centreX_ = static_cast<float>(x) + static_cast<float>(width) / 2.0f;
  centreY_ = static_cast<float>(y) + static_cast<float>(height) / 2.0f;
  ApplyViewport();
}

void DwrRenderEnv::ApplyViewport() const {
  if (DwrSharedDevice) DwrSharedDevice->SetViewport(&viewport_);
}

void DwrRenderEnv::SetGlobalColor(const float* colour) { std::memcpy(globalColour_, colour, sizeof globalColour_); }

// The camera is held by pointer and read on each build, so it must stay alive while set. After a
// null, the last eye position, rotation and field of view remain in use.
void DwrRenderEnv::SetCamera(DwrCamera* camera) {
  camera_ = camera;
  cameraPresent_ = camera != nullptr;
}

void DwrRenderEnv::SetFogColor(const float* rgb) {
  for (int i = 0; i < 3; ++i) fogColour_[i] = rgb ? rgb[i] : 0.0f;
}

// Index 3 on an empty list makes four entries, the first three null, so a loop up to GetLightCount
// must expect nulls.
void DwrRenderEnv::SetLight(int index, DwrLight* light) {
  if (index < 0 || index >= DWR_MAX_LIGHTS) return;
  if (static_cast<size_t>(index) >= lights_.size()) lights_.resize(static_cast<size_t>(index) + 1, nullptr);
  lights_[static_cast<size_t>(index)] = light;
}

DwrLight* DwrRenderEnv::GetLight(int index) const {
  return index >= 0 && static_cast<size_t>(index) < lights_.size() ? lights_[static_cast<size_t>(index)] : nullptr;
}

void DwrRenderEnv::BuildView() {
  if (cameraPresent_ && camera_) {
    const float* r = camera_->GetRotation();
    const float* p = camera_->GetPosition();
    // The view matrix undoes the camera's placement, so angles and position are negated.
    for (int i = 0; i < 3; ++i) eyeRotation_[i] = -r[i], eyePosition_[i] = -p[i];
  }
  DwrMatrix rot = DwrMatrixIdentity();
  DwrMatrixRotateY(rot, rot, eyeRotation_[1]);
  DwrMatrixRotateX(rot, rot, eyeRotation_[0]);
  DwrMatrixRotateZ(rot, rot, eyeRotation_[2]);
  DwrMatrix t;
  DwrMatrixTranslation(t, eyePosition_[0], eyePosition_[1], eyePosition_[2]);
  // Points are row vectors (see ProjectPoint4), so the left factor acts first: the world moves to
  // the eye, then turns.
  DwrMatrixMultiply(view_, t, rot);
  DwrSharedViewMatrix = view_;
}

void DwrRenderEnv::BuildProjection() {
  // A zero size has no usable aspect ratio, so the whole screen and its centre stand in. viewport_
  // itself is not changed.
  if (width_ == 0 || height_ == 0) {
    width_ = DwrScreenWidth;
    height_ = DwrScreenHeight;
    centreX_ = static_cast<float>(width_) / 2.0f;
    centreY_ = static_cast<float>(height_) / 2.0f;
  }
  // A camera's field of view replaces the one given to SetFieldOfView on each build.
  if (cameraPresent_ && camera_) fov_ = camera_->GetFieldOfView();
  const float aspect = height_ ? static_cast<float>(width_) / static_cast<float>(height_) : 1.0f;
  DwrMatrixPerspective(projection_, fov_, aspect, near_, far_);
  if (DwrSharedDevice) DwrSharedDevice->SetTransform(D3DTS_PROJECTION, reinterpret_cast<const D3DMATRIX*>(&projection_));
  DwrSharedProjectionMatrix = projection_;
  // Reads fov_ and projection_, so it must follow both updates.
  UpdateFrustum();
}

void DwrRenderEnv::UpdateFrustum() {
  // The side planes pass through the eye and point inward, so a normal is enough and no distance
  // is stored. With fov_ pi / 2 the first is (0.707, 0, 0.707), which keeps points where x >= -z.
  const float h = fov_ / 2.0f;
  const float ch = std::cos(h), sh = std::sin(h);
  planes_[0][0] = ch, planes_[0][1] = 0.0f, planes_[0][2] = sh;
  planes_[1][0] = -ch, planes_[1][1] = 0.0f, planes_[1][2] = sh;
  // The vertical half angle follows from tan v = tan h * m[0] / m[5]. With h at pi / 4 and a ratio
  // of 0.75, the normals become (0, 0.8, 0.6) and (0, -0.8, 0.6).
  const float v = std::atan2(std::fabs(projection_.m[0] / projection_.m[5]), ch / sh);
  const float cv = std::cos(v), sv = std::sin(v);
  planes_[2][0] = 0.0f, planes_[2][1] = cv, planes_[2][2] = sv;
  planes_[3][0] = 0.0f, planes_[3][1] = -cv, planes_[3][2] = sv;
}

// The centre must be in view space. The test errs toward visible: a sphere outside a corner of the
// frustum can still pass each plane.
int DwrRenderEnv::SphereVisible(const float* c, float radius) const {
  if (c[2] + radius < near_) return 0;
  if (c[2] - radius > far_) return 0;
  for (const auto& n : planes_)
    if (n[0] * c[0] + n[1] * c[1] + n[2] * c[2] + radius < 0.0f) return 0;
  return 1;
}

void DwrRenderEnv::BuildScreenMatrix() {
  if (width_ == 0 || height_ == 0) {
    width_ = DwrScreenWidth;
    height_ = DwrScreenHeight;
  }
  DwrMatrix s{};
  // Scales clip space to half the viewport size and flips Y, since screen rows run downward. The
  // centre is not in the matrix: ProjectPoint4 adds it after the divide, and other users of
  // GetScreenMatrix must do the same.
  s.m[0] = static_cast<float>(width_) / 2.0f;
  s.m[5] = -(static_cast<float>(height_) / 2.0f);
  s.m[10] = 1.0f;
  s.m[15] = 1.0f;
  DwrMatrix vp;
  DwrMatrixMultiply(vp, view_, projection_);
  DwrMatrixMultiply(screen_, vp, s);
}

void DwrRenderEnv::ProjectPoint4(const float* p, float* out) {
  const float* m = screen_.m;
  float v[4];
  for (int c = 0; c < 4; ++c) v[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
  float w = v[3];
  // Keeps the divisions finite for points in the eye plane. Points behind the eye are not
  // rejected; their negative w shows in the sign of out[3].
  if (w >= -0.00001f && w <= 0.00001f) w = 0.00001f;
  out[0] = v[0] / w + centreX_;
  out[1] = v[1] / w + centreY_;
  out[2] = v[2] / w;
  out[3] = 1.0f / w;
}

void DwrRenderEnv::ProjectPoint(const float* p, float* out) {
  float r[4];
  ProjectPoint4(p, r);
  out[0] = r[0], out[1] = r[1], out[2] = r[2];
}

void DwrRenderEnv::Prepare() {
  BuildView();
  BuildProjection();
  BuildScreenMatrix();
  MakeCurrent();
}

void DwrRenderEnv::MakeCurrent() { DwrCurrentEnv = this; }

uint32_t DwrRenderEnv::Draw() {
  Prepare();
  ApplyDefaults();
  return 1;
}

void DwrRenderEnv::ApplyDefaults() {
  // DwrRenderState::Restore writes the same blend and cull values back, so a change here must be
  // made there too.
  SetState(D3DRS_LIGHTING, 1);
  SetState(D3DRS_ALPHABLENDENABLE, 1);
  SetState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  SetState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  SetState(D3DRS_ZENABLE, D3DZB_TRUE);
  SetState(D3DRS_CULLMODE, D3DCULL_CW);
  SetSampler(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  SetSampler(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  SetSampler(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  SetSampler(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  SetSampler(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  SetSampler(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  SetSampler(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  SetSampler(1, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  SetStage(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  SetStage(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  SetStage(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  SetStage(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  SetStage(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  SetStage(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  SetState(D3DRS_SPECULARENABLE, 1);
  ApplyFog();
}

void DwrRenderEnv::ApplyFog() {
  if (fogMode_ == DWR_ENV_FOG_OFF) {
    SetState(D3DRS_FOGENABLE, 0);
    return;
  }
  SetState(D3DRS_FOGENABLE, 1);
  // Packed as 0xRRGGBB: (1, 0.5, 0) becomes 0xFF7F00.
  SetState(D3DRS_FOGCOLOR,
           DwrFogColorByte(fogColour_[0]) << 16 | DwrFogColorByte(fogColour_[1]) << 8 | DwrFogColorByte(fogColour_[2]));
  if (fogMode_ == DWR_ENV_FOG_LINEAR) {
    SetState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    // SetRenderState takes a 32-bit integer, so the float travels as its bit pattern, not as a
    // converted number.
    SetState(D3DRS_FOGSTART, FloatBits(fogStart_));
    SetState(D3DRS_FOGEND, FloatBits(fogEnd_));
  } else {
    SetState(D3DRS_FOGTABLEMODE, fogMode_ == DWR_ENV_FOG_EXP ? D3DFOG_EXP : D3DFOG_EXP2);
    SetState(D3DRS_FOGDENSITY, FloatBits(fogDensity_));
  }
}

void DwrRenderEnv::ApplyMaterialTexture() {
  // Without a material, stage 0 keeps whatever texture was bound before.
  if (material_ && DwrSharedDevice) DwrSharedDevice->SetTexture(0, material_->GetTexture());
}
