// The effects' answers to the world's effect port: the effects, the water, the light manager, the lightning
// filter and the 2D list.
#pragma once

// Installs the owner's form of WorldEffectPort (prog/world/seam/world_effect_port.h).
void EffWorldPortInstall();
