// Effect services of parts not built yet (the screen filters of the room's look), with least bodies
// in pending.cpp.
#pragma once

int FogFilterEnabled();   // the fog filter (filter 3) is enabled; 0
void FogFilterPass();     // the fog filter's own screen pass
int FreezeEnabled();      // the frozen frame (filter 4) is enabled; 0
void FreezePass();        // the frozen frame's screen pass
