// The character pool's form of the sound system's port (prog/sound/seam/snd_enemy_port.h), installed
// at start-up by the composition root.
#pragma once

void EnemySoundPortInstall();
