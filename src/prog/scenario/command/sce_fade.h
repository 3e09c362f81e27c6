// The scenario's screen fades: a slot to black and back from black over frames, through the effect
// port's fade.
#pragma once

#include <cstdint>

void SceFadeToBlack(int slot, int frames, uint32_t mode = 0);
void SceFadeFromBlack(int slot, int frames);
