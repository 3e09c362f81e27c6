// The weapons' answers to the enemy code's shot port (EmShotPort), installed at start-up.
#pragma once

void WepShotPortInstall();
