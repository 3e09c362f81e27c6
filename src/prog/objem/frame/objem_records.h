// The sound triple and the effect pair the object enemies keep for their flights, hits and landings
// (255: none).
#pragma once

#include <cstdint>

struct ObjemSoundRecord {
  uint8_t category = 255, index = 255, subBank = 0;
};
struct ObjemEffectPair {
  uint8_t bank = 255, number = 255;
};
