// What the runtime calls of the game's sound system and the movies. Defined in prog/sound.
#pragma once

#include <cstdint>

void SndInit();
void SndFrameUpdate();
void BgmFadeUpdate();
void SndResetAll();
void SndWorkReset();
void SndShutdown();
void MovieStop();
void MovieRelease();

// Starts a music stream; -1 while the music is off.
int BgmPlay(int channel, int stream, uint32_t flags, int a, int b, int c);
// Controls a music channel (type 4 fades it, type 8 stops it at once).
int BgmControl(int channel, int type, int value, int time);
