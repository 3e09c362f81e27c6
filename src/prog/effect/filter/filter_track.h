// The event player's filter track (eff_track.h): filter 9's level and its three values at a frame.
#pragma once

#include <cstdint>

void FilterTrackApply(const uint8_t* track, uint32_t length, float frame);
