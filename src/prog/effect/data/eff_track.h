// The event player's light and filter tracks: blocks of an event file that a scene applies every
// frame at the cut's current frame (the light track to the applied fog, the filter track to filter 9).
//
// A track block (little-endian, used in place): u32 channel count, then the channels one after
// another, each an i32 key count and that many 16-byte keys {f32 time (frames), value, out slope, in
// slope} in rising time. A channel is sampled as a cubic Hermite key table; a frame outside its keys,
// a channel without keys or one past the block leaves its target as it was.
#pragma once

#include <cstdint>

enum : uint32_t {
  EFF_TRACK_FOG_NEAR = 0, EFF_TRACK_FOG_FAR = 1,                      // light track channels
  EFF_TRACK_FILTER_LEVEL = 0, EFF_TRACK_FILTER_VALUES = 1,            // filter track: level, then three values
  EFF_TRACK_KEY_SIZE = 16,
};

// The value of channel n at the frame; false when the block has no such channel inside it or the frame
// lies outside its keys.
bool EffTrackSample(const uint8_t* block, uint32_t length, uint32_t channel, float frame, float* out);
