// The player's answers to the enemy code's player port (EmPlayerPort), installed at start-up.
#pragma once

void PlayerPortsInstall();
