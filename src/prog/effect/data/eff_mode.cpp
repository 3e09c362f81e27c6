/*
 * Answers one bit of EffModeGet, ruling out bad numbers before the shift.
 */
#include "prog/effect/data/eff_mode.h"

#include "prog/effect/data/eff_system.h"

bool EffModeTest(int n) { return n >= 0 && n < 8 && ((EffModeGet() >> n) & 1u) != 0; }
