// The frames-per-second counter: counted once per frame, the rate measured over windows of more than
// a second of the millisecond clock. The start-up resets it; nothing else in the game uses it.
#pragma once

#include <cstdint>

void DwrFpsReset();
// Once per frame.
void DwrFpsCounter();
// The rate of the last window that ended; 0 until one has.
float DwrFpsGet();

// The clock the counter reads (DwrTimeMs unless a test gives its own; null restores it).
using DwrFpsClock = uint32_t (*)();
void DwrFpsSetClock(DwrFpsClock clock);
