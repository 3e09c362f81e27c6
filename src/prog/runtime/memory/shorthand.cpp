/*
 * Shortens common fade, music and memory calls by filling in fixed arguments and forwarding to the
 * effect port, the sound port and the work-memory allocator. Blocks from WorkAllocClear belong to
 * the area current at that moment, and WorkFree releases them only while that area is current and
 * unlocked.
 */
#include "prog/runtime/memory/shorthand.h"

#include "console/sys_assert.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/seam/rt_effect_port.h"
#include "prog/runtime/seam/rt_sound_port.h"

void FadeToBlack(int slot, int frames, uint32_t mode) {
  RtEffectPortGet().FadeSet(slot, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, frames, 0.0f, mode);
}

void FadeFromBlack(int slot, int frames, uint32_t mode) {
  RtEffectPortGet().FadeSet(slot, FADE_OPAQUE_BLACK, FADE_TRANSPARENT_BLACK, frames, 0.0f, mode | FADE_MODE_END_OFF);
}

void FadeToWhite(int slot, int frames, uint32_t mode) {
  RtEffectPortGet().FadeSet(slot, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_WHITE, frames, 0.0f, mode);
}

int BgmStartQuick(int channel, int stream, int loop) {
  return RtSoundPortGet().BgmPlay(channel, stream, loop == 1 ? BGM_FLAGS_SCREEN_MUSIC : 3u, 0, 0);
}

// Counts 200 time units per frame, so 30 frames pass 6000, with 0 as the volume. BgmFadeTo passes
// its time unscaled.
int BgmFadeOut(int channel, int frames) { return RtSoundPortGet().BgmControl(channel, 4, frames * 200, 0); }

int BgmFadeTo(int channel, int time, int volume) { return RtSoundPortGet().BgmControl(channel, 4, time, volume); }

void* WorkAllocClear(uint32_t size) {
  return MemAllocClear(size, SYS_SOURCE_PROG("shorthand"), 0, 0, MEM_AREA_CURRENT, 16);
}

void WorkFree(void* block) { MemFree(block); }
