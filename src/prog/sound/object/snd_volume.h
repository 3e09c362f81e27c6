// The game's volume and pan laws: game volumes and pans 0..127 through one table of 128 values in
// units of 0.2 dB.
#pragma once

#include <cstdint>

extern const int16_t kSndVolumeTable[128];

// Tenths of dB: T[i] x 2; -1,998 below 0 (and above 127).
int SndVolumeToDb(int index);
// Hundredths of dB for a game volume: -10,000 at 0 and below, 0 at 127 and above, else T[v] x 20.
int32_t SndVolumeHundredths(int volume);
// Hundredths of dB for a game pan (64 centre): T[2 x (64 - |p - 64|)] x 20, negated right of centre
// (the left side is attenuated for sources on the right); 0 for a sound of more than one channel.
int32_t SndPanHundredths(int pan, int channels);
