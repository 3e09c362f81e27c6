/*
 * Both fades hand the effect port a start and an end colour; only the fade to black lets the
 * caller choose the mode.
 */
#include "prog/scenario/command/sce_fade.h"

#include "prog/runtime/memory/shorthand.h"
#include "prog/scenario/seam/sce_effect_port.h"

void SceFadeToBlack(int slot, int frames, uint32_t mode) {
  SceEffectPortGet().FadeSet(slot, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, frames, mode);
}
void SceFadeFromBlack(int slot, int frames) {
  SceEffectPortGet().FadeSet(slot, FADE_OPAQUE_BLACK, FADE_TRANSPARENT_BLACK, frames, FADE_MODE_END_OFF);
}
