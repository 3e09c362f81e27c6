// The sound system's form of the scenario engine's sound port (prog/scenario/seam/sce_sound_port.h).
#pragma once

// Installs the sound effects', the music's and the movies' answers; called by the composition root.
void SndScenarioPortInstall();
