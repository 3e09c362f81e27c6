/*
 * Holds the glare settings and one competing request, and passes that request on to the
 * afterimage. FilterGlareSet stores a request, and Draw copies it into g_EffAfterimage and frees
 * the slot. The transfer needs STATUS1_GLARE_ACTIVE from an earlier draw, so the first active draw
 * only raises that bit.
 */
#include "prog/effect/filter/filter_glare.h"

#include "prog/effect/frame/display_mode.h"
#include "prog/effect/light/light_services.h"
#include "prog/runtime/memory/work.h"

EffAfterimageRequest g_EffAfterimage = {0, 1.0f, 1.0f};

namespace {

constexpr float kAlphaUnit = 128.0f;
constexpr uint8_t kMaxLevel = 2;

FilterGlare* Glare() { return FilterOf<FilterGlare>(FILTER_GLARE); }

}  // namespace

void FilterGlare::Run() {
  // Registers even when the glare is inactive, because Draw is also where the status bit is
  // cleared.
  if (FiltersOn() && SysInGameState()) Register(FILTER_PRIORITY_LOW);
}

void FilterGlare::Reset() {
  enabled = level = requestOn = 0;
  id = kIdle;
  secondary[0] = secondary[1] = secondary[2] = 0;
  x = y = spread = 0.0f;
  final = 1.0f;
}

void FilterGlare::Draw() {
  uint32_t& status = g_SystemWork->game.status1;
  if (!Active()) {
    status &= ~STATUS1_GLARE_ACTIVE;
    return;
  }
  if ((status & STATUS1_GLARE_ACTIVE) && requestOn) {
    // The level pass and the request pass are console passes; the request feeds the afterimage.
    g_EffAfterimage.on = 1;
    g_EffAfterimage.alpha = static_cast<float>(alpha) / kAlphaUnit;
    // An alpha of 64 becomes 0.5, and a final of 1 with a spread of 0.25 gives a zoom of 1.25.
    g_EffAfterimage.zoom = final * spread + 1.0f;
    requestOn = 0;
    id = kIdle;
  }
  status |= STATUS1_GLARE_ACTIVE;
}

void GlareSetEnabled(int on) {
  if (FilterGlare* f = Glare()) f->enabled = static_cast<uint8_t>(on);
}

void GlareSetSecond(int on) {
  if (FilterGlare* f = Glare()) f->second = static_cast<uint8_t>(on);
}

void GlareSetLevel(int level) {
  // A level outside 0 to 2 is ignored and the old one stays.
  if (FilterGlare* f = Glare(); f && level >= 0 && level <= kMaxLevel) f->level = static_cast<uint8_t>(level);
}

void GlareSetColour(const uint8_t rgb[3]) {
  if (FilterGlare* f = Glare())
    for (int i = 0; i < 3; ++i) f->secondary[i] = rgb[i];
}

int GlareIsEnabled() {
  const FilterGlare* f = Glare();
  return f ? f->enabled : 0;
}

void FilterGlareSet(int id, int on, int r, int g, int b, int alpha, int argument, float x, float y, float spread,
                    float final) {
  FilterGlare* f = Glare();
  // The lower id wins: against a stored 2, a 3 is refused, while 2 or 1 overwrites the whole
  // request.
  if (!f || f->id < id) return;
  f->id = static_cast<uint8_t>(id);
  f->requestOn = on != 0;
  f->rgb[0] = static_cast<uint8_t>(r), f->rgb[1] = static_cast<uint8_t>(g), f->rgb[2] = static_cast<uint8_t>(b);
  f->alpha = static_cast<uint8_t>(alpha);
  f->argument = static_cast<uint8_t>(argument);
  f->x = x, f->y = y, f->spread = spread, f->final = final;
}
