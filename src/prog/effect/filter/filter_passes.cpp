/*
 * Keeps the parameters of filters whose passes draw nothing here and decides when each one
 * registers. The free functions find the filter object by its type, write its fields and do
 * nothing while no such object exists; a later Run or Draw works from those fields. Only lightning
 * buffers its request, so its live values change at the next Run. One-shot flags stay set until
 * the filter's Draw clears them.
 */
#include "prog/effect/filter/filter_passes.h"

#include <algorithm>
#include <cmath>

#include "prog/effect/frame/display_mode.h"
#include "prog/effect/light/light_manager.h"
#include "prog/effect/light/light_services.h"
#include "prog/runtime/draw/frustum.h"

namespace {

constexpr float kLightningDecayStep = 0.33f;
constexpr float kLightningFloor = 0.0625f;
constexpr float kLightningNearest = 0.01f;

FilterLightning* Lightning() { return FilterOf<FilterLightning>(FILTER_LIGHTNING); }
FilterFog* Fog() { return FilterOf<FilterFog>(FILTER_FOG); }
FilterFreeze* Freeze() { return FilterOf<FilterFreeze>(FILTER_FREEZE); }
FilterConsole9* Console9() { return FilterOf<FilterConsole9>(FILTER_CONSOLE_9); }

}  // namespace

// ---- Lightning ------------------------------------------------------------------------------------

void FilterLightning::Run() {
  // Of several LightningSet calls before one run, the last wins, because each overwrites the whole
  // armed set.
  if (armed) value = armedValue, level = armedLevel, count = armedCount, state = armedState;
  armed = 0;
  if (state >= 2) return;
  // State 1 tests the level after one decay step: 0.2 gives 0.066 and registers, 0.18 gives 0.0594
  // and does not. The stored level is not changed here.
  if ((state == 0 && level != 0.0f) || (state == 1 && level * kLightningDecayStep >= kLightningFloor))
    Register(FILTER_PRIORITY);
}

void FilterLightning::Reset() {
  // The armed values may stay stale, since Run reads them only after LightningSet has written all
  // four.
  armed = value = state = 0;
  level = 0.0f;
  count = 0;
}

void LightningSet(int value, float level, int count, int state) {
  FilterLightning* f = Lightning();
  if (!f) return;
  f->armed = 1;
  f->armedValue = static_cast<uint8_t>(value);
  f->armedLevel = level;
  f->armedCount = count;
  f->armedState = static_cast<uint8_t>(state);
}

int32_t LightningDepth(float distance, float nearZ, float farZ) {
  // The formula below divides by the distance, so 0 is replaced first.
  const float d = distance == 0.0f ? kLightningNearest : distance;
  if (!(farZ > nearZ)) return 0;
  // The depth buffer's value of the distance: far / (far - near) x (1 - near / d).
  const float z = farZ * (d - nearZ) / (d * (farZ - nearZ));
  // With near 1, far 101 and distance 2, z is 101 x 1 / (2 x 100) = 0.505, which gives 33095. A
  // positive distance nearer than the near plane clamps to 0, one past the far plane to 65535.
  return static_cast<int32_t>(std::clamp(z, 0.0f, 1.0f) * 65535.0f);
}

void LightningSetByDistance(int value, float level, float distance, int state) {
  LightningSet(value, level, LightningDepth(distance, g_ViewNear, g_ViewFar), state);
}

void LightningDrawNow() {
  if (FilterLightning* f = Lightning()) f->Draw();
  // The fog is applied again even when there is no lightning filter.
  LightApplyFog();
}

// ---- Fog ------------------------------------------------------------------------------------------

void FilterFog::Run() {
  if (enable) Register(FILTER_PRIORITY_LOW);
}

void FilterFog::Reset() {
  enable = mode = 0;
  nearZ = 0.0f;
  farZ = kResetFar;
  colour = 0;
  level = 0.0f;
  range[0] = range[1] = 0;
}

void FogFilterSet(int enable, float nearZ, float farZ, int mode, uint32_t colour, float level) {
  FilterFog* f = Fog();
  if (!f) return;
  // The range has its own setter and survives this call.
  f->enable = enable, f->nearZ = nearZ, f->farZ = farZ, f->mode = mode, f->colour = colour, f->level = level;
}

void FogFilterSetRange(int32_t a, int32_t b) {
  if (FilterFog* f = Fog()) f->range[0] = a, f->range[1] = b;
}

int FogFilterEnabled() {
  const FilterFog* f = Fog();
  return f && f->enable ? 1 : 0;
}

void FogFilterPass() {
  if (FilterFog* f = Fog()) f->Draw();
}

// ---- The frozen frame -----------------------------------------------------------------------------

void FilterFreeze::Run() {
  // Does not test the enabled byte; the frame draw tests it and calls FreezePass directly.
  if (SysInGameState()) Register(FILTER_PRIORITY);
}

void FilterFreeze::Reset() { enabled = keep = oneShot = 0; }

void FreezeSet(int on, int keep) {
  if (FilterFreeze* f = Freeze()) f->enabled = on ? 1 : 0, f->keep = keep ? 1 : 0;
}

void FreezeOneShot() {
  if (FilterFreeze* f = Freeze()) f->oneShot = 1;
}

int FreezeEnabled() {
  const FilterFreeze* f = Freeze();
  return f && f->enabled ? 1 : 0;
}

void FreezePass() {
  if (FilterFreeze* f = Freeze()) f->Draw();
}

// ---- Filter 9 -------------------------------------------------------------------------------------

void FilterConsole9::Run() {
  if (FiltersOn() && SysInGameState()) Register(FILTER_PRIORITY_LOW);
}

void FilterConsole9::Reset() {
  level = kResetLevel;
  blur = oneShot = 0;
  values[0] = values[1] = values[2] = 0.0f;
}

void Filter9SetLevel(int level) {
  if (FilterConsole9* f = Console9()) f->level = static_cast<uint8_t>(level);
}

void Filter9SetBlur(int on) {
  if (FilterConsole9* f = Console9(); f && on == 0) f->blur = 0;
}

void Filter9SetValues(float a, float b, float c) {
  if (FilterConsole9* f = Console9()) f->values[0] = a, f->values[1] = b, f->values[2] = c;
}

void Filter9OneShot() {
  if (FilterConsole9* f = Console9()) f->oneShot = 1;
}
