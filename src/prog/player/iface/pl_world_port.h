// The player's answers to the world's player port: his status, aim, health and weapons, and the partner's
// states.
#pragma once

// Installs the owner's form of WorldPlayerPort (prog/world/seam/world_player_port.h).
void PlWorldPortInstall();
