// What the runtime calls of the game's sound system and the movies. Defined in prog/sound.
#pragma once

void SndInit();
void SndFrameUpdate();
void BgmFadeUpdate();
void SndResetAll();
void SndWorkReset();
void SndShutdown();
void MovieStop();
void MovieRelease();
