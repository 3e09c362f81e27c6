// The effects' answers to the enemy code's effect port (EmEffectPort), installed at start-up.
#pragma once

void EffEnemyPortInstall();
