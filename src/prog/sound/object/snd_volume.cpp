/*
 * Looks up game volumes and pans in one attenuation table, with the ends of the range handled
 * before the lookup so that no index leaves it.
 */
#include "prog/sound/object/snd_volume.h"

#include <algorithm>
#include <cstdlib>

const int16_t kSndVolumeTable[128] = {
    -999, -361, -326, -301, -281, -265, -252, -240, -230, -221, -213, -205, -198, -192, -186, -180,
    -175, -170, -165, -161, -156, -152, -149, -145, -141, -138, -135, -132, -128, -126, -123, -120,
    -117, -115, -112, -110, -107, -105, -103, -101, -98,  -96,  -94,  -92,  -90,  -88,  -87,  -85,
    -83,  -81,  -79,  -78,  -76,  -74,  -73,  -71,  -70,  -68,  -67,  -65,  -64,  -62,  -61,  -60,
    -58,  -57,  -56,  -54,  -53,  -52,  -51,  -49,  -48,  -47,  -46,  -45,  -44,  -43,  -41,  -40,
    -39,  -38,  -37,  -36,  -35,  -34,  -33,  -32,  -31,  -30,  -29,  -28,  -27,  -26,  -25,  -24,
    -24,  -23,  -22,  -21,  -20,  -19,  -18,  -18,  -17,  -16,  -15,  -14,  -13,  -13,  -12,  -11,
    -10,  -10,  -9,   -8,   -7,   -7,   -6,   -5,   -4,   -4,   -3,   -2,   -2,   -1,   0,    0,
};

int SndVolumeToDb(int index) {
  if (index < 0 || index > 127) return -1998;
  return kSndVolumeTable[index] * 2;
}

// Volume 64 reads -58 and gives -1,160; 0 skips the table, whose first value would give -19,980.
int32_t SndVolumeHundredths(int volume) {
  if (volume <= 0) return -10000;
  if (volume >= 127) return 0;
  return kSndVolumeTable[volume] * 20;
}

int32_t SndPanHundredths(int pan, int channels) {
  if (channels > 1) return 0;
  pan = std::clamp(pan, 0, 127);
  // The centre must leave here, since it would read index 128, one past the table.
  if (pan == 64) return 0;
  // Pan 96 reads -58 at index 64 and gives 1,160; pan 32 reads the same value and gives -1,160.
  const int32_t d = kSndVolumeTable[2 * (64 - std::abs(pan - 64))] * 20;
  return pan > 64 ? -d : d;
}
