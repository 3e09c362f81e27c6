/*
 * Owns the filter objects in a vector indexed by filter type and leads them through a frame.
 * FilterPipelineInit has to fill the vector before any lookup finds a filter. FilterPipelineRun
 * lets the filters register themselves, and DrawFilter turns the untyped pointer back into a
 * filter when the bucket runs. The on flag is separate from the objects: the pipeline does not
 * test it, so a filter that depends on it asks FiltersOn itself.
 */
#include "prog/effect/filter/filter_pipeline.h"

#include <memory>
#include <vector>

#include "prog/effect/filter/filter_colour.h"
#include "prog/effect/filter/filter_field.h"
#include "prog/effect/filter/filter_glare.h"
#include "prog/effect/filter/filter_overlay.h"
#include "prog/effect/filter/filter_passes.h"
#include "prog/effect/filter/filter_vision.h"
#include "prog/effect/frame/display_mode.h"
#include "prog/runtime/draw/draw_register.h"

int32_t g_EffAfterimage2 = 0;
uint32_t g_FadeAlpha = 255;

namespace {

std::vector<std::unique_ptr<ScreenFilter>> g_filters;
bool g_on = false;

// The order in which the pipeline runs them.
constexpr int kRunOrder[] = {FILTER_GLARE, FILTER_FIELD, FILTER_LIGHTNING, FILTER_VISION,
                             FILTER_OVERLAY, FILTER_COLOUR, FILTER_CONSOLE_9};

void DrawFilter(void* filter) { static_cast<ScreenFilter*>(filter)->DrawRegistered(); }

}  // namespace

// The raw object pointer is registered, so the filter must live until its bucket has run.
void ScreenFilter::Register(uint32_t priority) { DrawRegister(this, DrawFilter, FILTER_BUCKET, priority); }

ScreenFilter* FilterAt(int type) {
  return type >= 0 && static_cast<size_t>(type) < g_filters.size() ? g_filters[static_cast<size_t>(type)].get()
                                                                   : nullptr;
}

ScreenFilter* FilterCreate(int type) {
  switch (type) {
    case FILTER_GLARE: return new FilterGlare();
    case FILTER_COLOUR: return new FilterColour();
    case FILTER_LIGHTNING: return new FilterLightning();
    case FILTER_FOG: return new FilterFog();
    case FILTER_FREEZE: return new FilterFreeze();
    case FILTER_FIELD: return new FilterField();
    case FILTER_CONSOLE_6: return new FilterConsole6();
    case FILTER_VISION: return new FilterVision();
    case FILTER_OVERLAY: return new FilterOverlay();
    case FILTER_CONSOLE_9: return new FilterConsole9();
    default: return nullptr;
  }
}

bool FiltersOn() { return g_on; }

int FilterCount() { return static_cast<int>(g_filters.size()); }

void FilterInstall(int type, ScreenFilter* filter) {
  // Ownership is taken before the type is checked, so a filter for a type that was not created is
  // deleted on return.
  std::unique_ptr<ScreenFilter> owned(filter);
  if (FilterAt(type)) g_filters[static_cast<size_t>(type)] = std::move(owned);
}

void FilterPipelineInit() {
  g_filters.clear();
  for (int type = 0; type < FILTER_TYPES; ++type) {
    // Creating in type order keeps index and type equal, which the casts of FilterOf rely on.
    // Every type needs its case in FilterCreate, as Reset is called without a null check.
    g_filters.emplace_back(FilterCreate(type));
    g_filters.back()->Reset();
  }
}

void FilterResetAll() {
  g_on = true;
  for (auto& f : g_filters) f->Reset();
}

void FilterPipelineRun() {
  // While frozen, filters that watch for a change in Run see it only after the freeze ends.
  if (!SysInGameState() || !DisplayIsGame() || FreezeEnabled()) return;
  for (int type : kRunOrder)
    if (ScreenFilter* f = FilterAt(type)) f->Run();
}

void ScreenFilterShutdown() { g_on = false; }

void ScreenFilterSetRelease() {
  g_filters.clear();
  g_on = false;
}

void PostProcessReset() {
  g_EffAfterimage = EffAfterimageRequest{0, 1.0f, 1.0f};
  g_EffAfterimage2 = 0;
  g_FadeAlpha = 255;
}
