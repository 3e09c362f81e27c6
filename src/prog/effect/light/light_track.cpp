// The event player's light track (eff_track.h): channel 0 the applied fog's near distance, channel 1
// its far distance.
#include "prog/effect/light/light_track.h"

#include "prog/effect/data/eff_track.h"
#include "prog/effect/light/light_manager.h"
#include "prog/effect/light/light_track.h"

void LightTrackApply(const uint8_t* track, uint32_t length, float frame) {
  float v = 0.0f;
  if (EffTrackSample(track, length, EFF_TRACK_FOG_NEAR, frame, &v)) LightFogNearSet(v);
  if (EffTrackSample(track, length, EFF_TRACK_FOG_FAR, frame, &v)) LightFogFarSet(v);
}
