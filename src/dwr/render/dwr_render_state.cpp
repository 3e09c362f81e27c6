/*
 * Lays one node's settings over the device state and the current environment, then takes them off
 * again after the draw. Apply skips settings that are at their defaults, and Restore looks at the
 * same fields to decide what to undo, so neither the settings nor the current environment may
 * change between the two calls. Most of Restore writes fixed defaults; only the global colour and
 * the light list are saved by Apply and handed back. The state owns its lights and lends their
 * pointers to the environment in the meantime.
 */
#include "dwr/render/dwr_render_state.h"

#include <cstring>

#include "dwr/render/dwr_device.h"
#include "dwr/render/dwr_render_env.h"

using namespace host::d3d;

namespace {

void Copy4(float* dst, const float* src) { std::memcpy(dst, src, 4 * sizeof(float)); }

void SetState(uint32_t state, uint32_t value) {
  if (DwrSharedDevice) DwrSharedDevice->SetRenderState(state, value);
}

}  // namespace

// 0.5 gives 127.5 and so 127. The limits are checked before the cast because converting an
// out-of-range float to an integer is undefined.
uint32_t DwrFogColorByte(float value) {
  const float v = value * 255.0f;
  // Written as a negated test so that NaN also ends up as 0.
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255u : static_cast<uint32_t>(v);
}

DwrLight* DwrLight::SetPosition(float x, float y, float z) {
  position_[0] = x, position_[1] = y, position_[2] = z;
  return this;
}

DwrLight* DwrLight::SetDirection(float x, float y, float z) {
  direction_[0] = x, direction_[1] = y, direction_[2] = z;
  return this;
}

DwrLight* DwrLight::SetColor(float r, float g, float b) {
  colour_[0] = r, colour_[1] = g, colour_[2] = b;
  return this;
}

DwrLight* DwrLight::SetAttenuation(float constant, float linear, float quadratic, float extra) {
  attenuation_[0] = constant, attenuation_[1] = linear, attenuation_[2] = quadratic, attenuation_[3] = extra;
  return this;
}

void DwrLight::CopyFrom(const DwrLight& o) {
  type_ = o.type_;
  Copy4(direction_, o.direction_);
  Copy4(position_, o.position_);
  Copy4(colour_, o.colour_);
  Copy4(attenuation_, o.attenuation_);
}

// Only lights_ is freed; the pointers in savedLights_ came from the environment and are not this
// object's to delete.
DwrRenderState::~DwrRenderState() { ClearLights(); }

void DwrRenderState::SetUVOffset(int32_t enable, float u, float v) {
  uvOffsetEnable_ = enable;
  uvOffset_[0] = u, uvOffset_[1] = v;
}

void DwrRenderState::SetFog(int32_t mode, float start, float end, float density, const float* colour) {
  fogMode_ = mode;
  fogStart_ = start, fogEnd_ = end, fogDensity_ = density;
  if (colour) Copy4(fogColour_, colour);
}

// The colour is read even when enable is 0, so it must point to four floats.
void DwrRenderState::SetGlobalColor(int32_t enable, const float* colour) {
  globalColourEnable_ = enable;
  Copy4(globalColour_, colour);
}

// After Apply the environment may hold these pointers, so the lights must not be freed before
// Restore.
void DwrRenderState::ClearLights() {
  for (DwrLight* l : lights_) delete l;
  lights_.clear();
}

DwrLight* DwrRenderState::SetLight(int index, const DwrLight* light) {
  if (index < 0 || index >= DWR_MAX_LIGHTS) return nullptr;
  if (lights_.size() < static_cast<size_t>(index) + 1) lights_.resize(static_cast<size_t>(index) + 1, nullptr);
  // The copy is made before the old record goes: the light passed may be that record.
  auto* copy = new DwrLight();
  if (light) copy->CopyFrom(*light);
  // Pointers returned earlier for this index end here. Deleting the null of an unused entry does
  // nothing.
  delete lights_[static_cast<size_t>(index)];
  lights_[static_cast<size_t>(index)] = copy;
  return copy;
}

void DwrRenderState::SetAmbientOverride(int32_t enable, const float* colour) {
  ambientEnable_ = enable;
  if (colour) Copy4(ambient_, colour);
}

void DwrRenderState::SetDiffuseOverride(int32_t enable, const float* colour) {
  diffuseEnable_ = enable;
  if (colour) Copy4(diffuse_, colour);
}

void DwrRenderState::SetSpecularOverride(int32_t enable, const float* colour, int32_t power) {
  specularEnable_ = enable;
  if (colour) Copy4(specular_, colour);
  specularPower_ = power;
}

void DwrRenderState::Apply() {
  DwrRenderEnv* env = DwrCurrentEnv;
  // Add gives source * alpha + target. Multiply drops the source term and scales the target by the
  // source colour: 0.5 over 0.8 leaves 0.4.
  if (blend_ == DWR_BLEND_ADD) {
    SetState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    SetState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  } else if (blend_ == DWR_BLEND_MULTIPLY) {
    SetState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    SetState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
  }
  if (cull_ == DWR_CULL_NONE) SetState(D3DRS_CULLMODE, D3DCULL_NONE);
  if (cull_ == DWR_CULL_CCW) SetState(D3DRS_CULLMODE, D3DCULL_CCW);
  if (zWrite_ == 0) SetState(D3DRS_ZWRITEENABLE, 0);
  // The test is turned off through the compare function, not D3DRS_ZENABLE, so depth writes still
  // follow zWrite_.
  if (zTest_ == 0) SetState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  if (env && uvOffsetEnable_ == 1) env->SetUVOffset(uvOffset_[0], uvOffset_[1]);
  if (env && alphaScale_ != 1.0f) env->SetAlphaScale(alphaScale_);
  // DWR_FOG_KEEP matches neither branch and leaves the environment's fog on the device. These
  // modes are numbered one higher than the DWR_ENV_FOG ones, so the two sets cannot be mixed.
  if (fogMode_ == DWR_FOG_OFF) {
    SetState(D3DRS_FOGENABLE, 0);
  } else if (fogMode_ >= DWR_FOG_LINEAR && fogMode_ <= DWR_FOG_EXP2) {
    SetState(D3DRS_FOGENABLE, 1);
    SetState(D3DRS_FOGCOLOR, DwrFogColorByte(fogColour_[0]) << 16 | DwrFogColorByte(fogColour_[1]) << 8 |
                                 DwrFogColorByte(fogColour_[2]));
    if (fogMode_ == DWR_FOG_LINEAR) {
      SetState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
      SetState(D3DRS_FOGSTART, FloatBits(fogStart_));
      SetState(D3DRS_FOGEND, FloatBits(fogEnd_));
    } else {
      SetState(D3DRS_FOGTABLEMODE, fogMode_ == DWR_FOG_EXP ? D3DFOG_EXP : D3DFOG_EXP2);
      SetState(D3DRS_FOGDENSITY, FloatBits(fogDensity_));
    }
  }
  // The device states above work without an environment; what follows is stored in one.
  if (!env) return;
  if (globalColourEnable_) {
    // GetGlobalColor points into the environment, so the value must be copied out before it is
    // replaced.
    Copy4(savedGlobalColour_, env->GetGlobalColor());
    env->SetGlobalColor(globalColour_);
  }
  if (lightsEnable_) {
    const int count = env->GetLightCount();
    // Saves pointers, not lights, gaps included, so the environment's lights must stay alive until
    // Restore.
    savedLights_.assign(static_cast<size_t>(count), nullptr);
    for (int i = 0; i < count; ++i) savedLights_[static_cast<size_t>(i)] = env->GetLight(i);
    // Without the clear, an environment with four lights and a state with two would still report
    // four. An empty lights_ with the override on draws with no lights.
    env->ClearLights();
    for (size_t i = 0; i < lights_.size(); ++i) env->SetLight(static_cast<int>(i), lights_[i]);
  }
  if (ambientEnable_) env->SetAmbientOverride(1, ambient_);
  if (diffuseEnable_) env->SetDiffuseOverride(1, diffuse_);
  if (specularEnable_) env->SetSpecularOverride(1, specular_, specularPower_);
}

void DwrRenderState::Restore() {
  DwrRenderEnv* env = DwrCurrentEnv;
  if (blend_ != DWR_BLEND_DEFAULT) {
    SetState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    SetState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  }
  if (cull_ != DWR_CULL_DEFAULT) SetState(D3DRS_CULLMODE, D3DCULL_CW);
  if (zWrite_ != 1) SetState(D3DRS_ZWRITEENABLE, 1);
  if (zTest_ != 1) SetState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  if (!env) return;
  // UV offset and alpha scale return to 0 and 1, not to values the environment held before Apply.
  if (uvOffsetEnable_ != 0) env->SetUVOffset(0.0f, 0.0f);
  if (alphaScale_ != 1.0f) env->SetAlphaScale(1.0f);
  // The environment still has its own fog settings, so sending them again undoes the node's fog.
  if (fogMode_ != DWR_FOG_KEEP) env->ApplyFog();
  if (globalColourEnable_) env->SetGlobalColor(savedGlobalColour_);
  if (lightsEnable_) {
    env->ClearLights();
    for (size_t i = 0; i < savedLights_.size(); ++i) env->SetLight(static_cast<int>(i), savedLights_[i]);
  }
  // The null leaves the colour stored in the environment; only the flag goes off.
  if (ambientEnable_) env->SetAmbientOverride(0, nullptr);
  if (diffuseEnable_) env->SetDiffuseOverride(0, nullptr);
  if (specularEnable_) env->SetSpecularOverride(0, nullptr, specularPower_);
}
