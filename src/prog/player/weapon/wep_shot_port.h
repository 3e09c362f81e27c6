// The weapons' answers to the enemy code's shot port (EmShotPort), installed at start-up.
#pragma once

#include <cstdint>

struct Vec4;

void WepShotPortInstall();
// The enemies' aim beams go to the weapons' laser line (the composition root gives it; none: nothing
// is drawn).
void WepShotPortSetBeamDraw(void (*draw)(const Vec4* start, const Vec4* end, uint32_t image, uint32_t spare));
