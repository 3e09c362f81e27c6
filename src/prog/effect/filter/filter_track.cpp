// The event player's filter track (eff_track.h): channel 0 filter 9's level (rounded, 0 to 255),
// channels 1 to 3 its three values (set together, only when all three sample).
#include "prog/effect/filter/filter_track.h"

#include <cmath>

#include "prog/effect/data/eff_track.h"
#include "prog/effect/filter/filter_passes.h"
#include "prog/effect/filter/filter_track.h"

void FilterTrackApply(const uint8_t* track, uint32_t length, float frame) {
  float level = 0.0f;
  if (EffTrackSample(track, length, EFF_TRACK_FILTER_LEVEL, frame, &level))
    Filter9SetLevel(static_cast<int>(std::lround(level < 0.0f ? 0.0f : level > 255.0f ? 255.0f : level)));
  float v[3] = {};
  bool all = true;
  for (uint32_t i = 0; i < 3; ++i) all = EffTrackSample(track, length, EFF_TRACK_FILTER_VALUES + i, frame, &v[i]) && all;
  if (all) Filter9SetValues(v[0], v[1], v[2]);
}
