// The player's answer to the runtime's player port: the costume.
#pragma once

// Installs the owner's form of RtPlayerPort (prog/runtime/seam/rt_player_port.h).
void PlRuntimePortInstall();
