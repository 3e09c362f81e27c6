// One-line operations the whole game uses: fades to and from black, music fades, language tests and
// memory shorthands. The flag-word operations are in sys_flag.h.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/work.h"

// ---- Fades -------------------------------------------------------------------------------------

enum : uint32_t {
  FADE_TRANSPARENT_BLACK = 0x00000000u,
  FADE_OPAQUE_BLACK = 0xFF000000u,
  FADE_OPAQUE_WHITE = 0xFFFFFFFFu,
  FADE_MODE_END_OFF = 0x80000000u,
};

void FadeToBlack(int slot, int frames, uint32_t mode = 0);
// Always ends with the slot switched off.
void FadeFromBlack(int slot, int frames, uint32_t mode = 0);
// From transparent to opaque white.
void FadeToWhite(int slot, int frames, uint32_t mode = 0);

// ---- Music -------------------------------------------------------------------------------------

// Plays the stream, looping when loop is 1.
int BgmStartQuick(int channel, int stream, int loop);
// Fades the channel out over the frames (200 time units a frame).
int BgmFadeOut(int channel, int frames);
int BgmFadeTo(int channel, int time, int volume);

// ---- Language tests on OptionWork --------------------------------------------------------------

inline bool LanguageIsEnglish() { return g_OptionWork->language == 1; }
inline bool LanguageIsSpanish() { return g_OptionWork->language == 5; }
// The second language byte is n (0 to 6).
inline bool Language2Is(uint8_t n) { return g_OptionWork->language2 == n; }
// The second language byte is one of the language menu's (2 to 6).
inline bool Language2IsMenuLanguage() {
  return g_OptionWork->language2 >= 2 && g_OptionWork->language2 <= 6;
}

// ---- Memory ------------------------------------------------------------------------------------

// Zeroed, 16-byte aligned, from the current memory area.
void* WorkAllocClear(uint32_t size);
void WorkFree(void* block);
