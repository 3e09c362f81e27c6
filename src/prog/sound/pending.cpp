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
