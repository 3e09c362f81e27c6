// Least bodies of the game's sound system and the movies, until they are built.
#include "prog/runtime/svc_sound.h"

void SndInit() {}
void SndFrameUpdate() {}
void BgmFadeUpdate() {}
void SndResetAll() {}
void SndWorkReset() {}
void SndShutdown() {}
void MovieStop() {}
void MovieRelease() {}
int BgmPlay(int, int, uint32_t, int, int, int) { return 0; }
int BgmControl(int, int, int, int) { return 0; }
