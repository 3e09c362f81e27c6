// The sound system's answers to the world's sound port: the requests and the stop.
#pragma once

// Installs the owner's form of WorldSoundPort (prog/world/seam/world_sound_port.h).
void SndWorldPortInstall();
