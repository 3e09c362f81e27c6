// The effects' answers to the runtime's effect port: the fades, the light manager and the 2D list.
#pragma once

// Installs the owner's form of RtEffectPort (prog/runtime/seam/rt_effect_port.h).
void EffRuntimePortInstall();
