// The screen filters: ten full-screen filters, one object of its own class each, created by type
// number at every soft reset (FilterPipelineInit), reset at every room load (FilterResetAll), run once
// a frame by the frame draw (FilterPipelineRun: each registers its screen pass in draw bucket 12) and
// drawn when that bucket runs. Most passes are console frame-buffer passes that draw nothing here;
// what draws is the glow and colour overlay (1), the particle field (5), the special vision mode's
// effect (7) and the texture overlay (8); the fog (3) is drawn by the frame draw's own fog.
//
// Operations address a filter by its type: past the created ones they do nothing.
#pragma once

#include <cstdint>

enum : int {
  FILTER_GLARE = 0,
  FILTER_COLOUR = 1,
  FILTER_LIGHTNING = 2,
  FILTER_FOG = 3,
  FILTER_FREEZE = 4,
  FILTER_FIELD = 5,
  FILTER_CONSOLE_6 = 6,
  FILTER_VISION = 7,
  FILTER_OVERLAY = 8,
  FILTER_CONSOLE_9 = 9,
  FILTER_TYPES = 10,
};

// The draw bucket of every filter's pass, and the two priorities the filters register with.
enum : uint32_t { FILTER_BUCKET = 12, FILTER_PRIORITY_LOW = 0, FILTER_PRIORITY = 7 };

// SystemWork status bits the filters keep (first, second status word).
enum : uint32_t {
  STATUS1_GLARE_ACTIVE = 0x80000u,   // the glare filter was active in the last frame
  STATUS2_FLASH = 0x80u,             // a colour-filter request with its flag, until its draw
  STATUS2_FIELD_OFF = 0x2000000u,    // the particle field is not run
};

class ScreenFilter {
 public:
  explicit ScreenFilter(int type) : type_(type) {}
  virtual ~ScreenFilter() = default;
  // Once a frame (filters 0, 5, 2, 7, 8, 1, 9 through the pipeline): registers the pass when due.
  virtual void Run() = 0;
  // At the creation and every room load.
  virtual void Reset() = 0;
  // The screen pass.
  virtual void Draw() = 0;
  // What the registered callback runs: the pass (the colour filter adds its overlay).
  virtual void DrawRegistered() { Draw(); }

  int Type() const { return type_; }

 protected:
  // The pass in bucket 12 with the priority.
  void Register(uint32_t priority);

 private:
  int type_;
};

// The filter of that type as created at the last soft reset; null when there is none.
ScreenFilter* FilterAt(int type);
template <class Filter>
Filter* FilterOf(int type) {
  return static_cast<Filter*>(FilterAt(type));
}
// The filter's class for its type (null past 9).
ScreenFilter* FilterCreate(int type);

// Whether the filters are switched on: FilterResetAll switches them on, ScreenFilterShutdown off.
bool FiltersOn();

// The number of filters created, and a filter of another class put in the place of a type's (tests
// watch the pipeline with it); the old one is deleted. Nothing past the created ones.
int FilterCount();
void FilterInstall(int type, ScreenFilter* filter);

// The screen filters: the ten created (every soft reset), released (program end).
void FilterPipelineInit();
void ScreenFilterSetRelease();

// The frame's filter passes (the frame draw).
void FilterPipelineRun();

// The second afterimage request (the first is the glare filter's, g_EffAfterimage), and the global
// fade alpha (255 at start) that RenderTargetCompose uses.
extern int32_t g_EffAfterimage2;
extern uint32_t g_FadeAlpha;

// The screen filters switched on and reset (every room load); the frame's afterimage requests and the
// global fade alpha back to rest (every room load); the filters switched off (before the slow door
// fade).
void FilterResetAll();
void PostProcessReset();
void ScreenFilterShutdown();
