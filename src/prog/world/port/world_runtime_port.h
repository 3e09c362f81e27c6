// The world core's answers to the runtime's world port: the model cache, the floor and the area shapes.
#pragma once

// Installs the owner's form of RtWorldPort (prog/runtime/seam/rt_world_port.h).
void WorldRuntimePortInstall();
