// The event player's light track (eff_track.h): the applied fog's near and far distances at a frame.
#pragma once

#include <cstdint>

void LightTrackApply(const uint8_t* track, uint32_t length, float frame);
