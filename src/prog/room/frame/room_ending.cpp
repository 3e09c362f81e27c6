/*
 * Provides the steps an ending's event task strings together: hold the game, play the movie, show
 * screens from a loaded package, ask about saving, record completion, and close. The screen steps
 * share fade slot 2, which each leaves black for the next one to fade in from. A null package
 * makes the results and page steps return at once, so a failed load needs no special handling.
 * RoomEndingClose comes last because it requests the reset.
 */
#include "prog/room/frame/room_ending.h"

#include <algorithm>

#include "console/sys_assert.h"
#include "prog/room/frame/room_frame.h"
#include "prog/runtime/card/card.h"
#include "prog/runtime/draw/display_suspend.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_message_port.h"
#include "prog/scenario/seam/sce_screen_port.h"
#include "prog/scenario/seam/sce_sound_port.h"

namespace {

enum : int { kFadeSlot = 2, kFadeFrames = 15, kFadeSlots = 4 };
enum : int { kGameWidth = 512, kWideWidth = 640, kHeight = 448 };
enum : int { kSaveQuestion = 143, kMessageWindows = 16, kMessageFont = 4 };
enum : uint32_t { kPageMessageFlags = 0x1000052u, kQuestionStyle = 1, kSaveOptions = 0x12 };
enum : uint16_t { kCountMax = 99 };
// Confirm, cancel or the results' skip.
constexpr uint64_t kAnyPress = PADW_CONFIRM | PADW_CANCEL | PADW_RESULTS_SKIP;

SceEffectPort& Fx() { return SceEffectPortGet(); }

void FadeWait() {
  while (Fx().FadeSlotFlags(kFadeSlot) & 1u) EvtWait(1);
}
void BlackNow() { Fx().FadeSet(kFadeSlot, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 0, 0); }
// Stops all four slots first, so no other slot's fade stays over the screen. It only starts the
// fade, while FadeOut also waits for its end.
void FadeIn() {
  for (int slot = 0; slot < kFadeSlots; ++slot) Fx().FadeStop(slot);
  Fx().FadeSet(kFadeSlot, FADE_OPAQUE_BLACK, FADE_TRANSPARENT_BLACK, kFadeFrames, FADE_MODE_END_OFF);
}
void FadeOut() {
  Fx().FadeSet(kFadeSlot, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, kFadeFrames, 0);
  FadeWait();
}
// A screen file's name in the current language's folder.
struct Path {
  // When no path can be built the text is made empty, so the log lines still print a terminated
  // string.
  explicit Path(const char* pattern) {
    if (!GameLanguagePath(text, sizeof text, pattern)) text[0] = '\0';
  }
  char text[64];
};
// The line that names a screen file's missing slot.
void SlotMissing(const char* pattern, uint32_t slot) {
  const Path path(pattern);
  SysWarnPrint("%s: no slot %u; its screen is skipped\n", path.text, slot);
  RoomTrace("RoomEndingSkipped %s %u", path.text, slot);
}
void DisplayMode(int width) {
  RoomTrace("SysSetDisplayMode %d %d", width, kHeight);
  Fx().SysSetDisplayMode(width, kHeight);
}

}  // namespace

void RoomEndingHold() {
  SystemWork& sw = *g_SystemWork;
  // Both words are assigned, not merged, so the kept bits end up clear even if they were set
  // before: the stop flags become 0xFFFED7FF.
  sw.stopFlags = ~uint32_t{ROOM_ENDING_STOP_KEPT};
  sw.room.gameFlags = ~uint32_t{ROOM_ENDING_GAME_KEPT};
}

void RoomEndingMovie(const char* movie, RoomEndingMovieStyle style) {
  const bool clear = style == ROOM_ENDING_BLACK_CLEAR;
  SysSetDisplaySuspend(1);
  Fx().FadeStop(kFadeSlot);
  DisplayMode(kGameWidth);
  if (clear) DrawClearColourSet(1);
  RoomTrace("MovieStart %s", movie);
  SceSoundPortGet().MovieStart(movie, MOVIE_PLAIN);
  EvtWait(1);
  EvtWaitMovieEnded();
  BlackNow();
  EvtWait(1);
  // The display is suspended across the change back to the wide mode and released only once the
  // mode is set, with the fade already black.
  SysSetDisplaySuspend(1);
  DisplayMode(kWideWidth);
  SysSetDisplaySuspend(0);
  if (clear) {
    Fx().FadeStop(kFadeSlot);
    DrawClearColourSet(1);
  } else {
    BlackNow();
    EvtWait(1);
  }
}

// The caller owns the returned package and gives it back through RoomEndingPackageFree. The size
// stays 0 until every listed slot has passed, and the first missing slot frees the package here.
uint8_t* RoomEndingPackage(const char* pattern, uint32_t* size, std::initializer_list<uint32_t> slots) {
  *size = 0;
  uint32_t bytes = 0;
  uint8_t* pack = GameLoadPackageNow(pattern, &bytes);
  if (!pack) {
    RoomTrace("RoomEndingSkipped %s", Path(pattern).text);
    return nullptr;
  }
  for (uint32_t slot : slots)
    if (!DataPackSlotSized(pack, bytes, slot, nullptr)) {
      SlotMissing(pattern, slot);
      MemFree(pack);
      return nullptr;
    }
  *size = bytes;
  return pack;
}

void RoomEndingPackageFree(uint8_t* pack) {
  if (pack) MemFree(pack);
}

// The press is looked at only after step has answered 1, so one made earlier does not end the
// screen. The pressed callback runs before the fade to black, while the screen is still up.
void RoomEndingResults(const RoomEndingScreen& screen, const uint8_t* pack, uint32_t size) {
  if (!pack) return;
  RoomTrace("RoomEndingResults");
  screen.open(pack, size);
  FadeIn();
  while (screen.step() != 1) EvtWait(1);
  while (!(g_PadWork.TRG & kAnyPress)) EvtWait(1);
  if (screen.pressed) screen.pressed();
  FadeOut();
}

void RoomEndingPage(const RoomEndingScreen& page, const uint8_t* pack, uint32_t size, const RoomEndingPageOf& of) {
  if (!pack) return;
  // The slot is checked again here, so a page may use a slot that was not listed when the package
  // was loaded.
  if (!DataPackSlotSized(pack, size, of.slot, nullptr)) return SlotMissing(of.pattern, of.slot);
  RoomTrace("RoomEndingPage %d", of.message);
  page.open(pack, size);
  Fx().FadeSet(kFadeSlot, FADE_OPAQUE_BLACK, FADE_TRANSPARENT_BLACK, kFadeFrames, FADE_MODE_END_OFF);
  if (of.waitFadeIn) FadeWait();
  SceMessagePortGet().MesWindowOpen(of.message, SCE_MESSAGE_X, RoomMessageY(), kPageMessageFlags, 0, 0, kMessageFont);
  while (page.step() != 1) EvtWait(1);
  // All 16 windows are closed before the fade, whichever of them the page's message used. Unlike
  // the results, a page awaits no press of its own: its step decides the end.
  for (int w = 0; w < kMessageWindows; ++w) SceMessagePortGet().MesClose(w);
  FadeOut();
}

int RoomEndingAsk() {
  RoomTrace("SceMessage %d", kSaveQuestion);
  SceMessage(kSaveQuestion, kQuestionStyle, 1, SCE_MESSAGE_X, RoomMessageY());
  const int answer = SceWaitAnswer();
  RoomTrace("SceWaitAnswer %d", answer);
  return answer;
}

void RoomEndingCount() {
  uint16_t& count = g_SystemWork->game.playthroughCount;
  // The sum is made as an int before the limit, so 98 gives 99, 99 stays 99, and even 65535 gives
  // 99 instead of wrapping to 0.
  count = static_cast<uint16_t>(std::min<int>(count + 1, kCountMax));
}

bool RoomEndingMark(uint32_t mark, uint32_t extras) {
  OptionWork& o = *g_OptionWork;
  // Tested before the mark is set, so the extras are granted once. If mark holds several bits, one
  // already set is enough to count as not first.
  const bool first = !(o.optionBits & mark);
  if (first) o.progressBits |= extras;
  o.optionBits |= mark;
  return first;
}

// With ROOM_ENDING_SAVE_ALWAYS the answer is ignored. Otherwise an answer other than 1 opens no
// save screen, but the frame's wait and the reset request still follow.
void RoomEndingClose(RoomEndingSave save, int answer) {
  if (save == ROOM_ENDING_SAVE_ALWAYS) {
    RoomTrace("CardScreenStartEx");
    SceScreenPortGet().CardScreenStartEx();
  } else if (answer == 1) {
    RoomTrace("CardScreenStartOpt");
    SceScreenPortGet().CardScreenStartOpt(CARD_MODE_SAVE, kSaveOptions);
  }
  EvtWait(1);
  // The reset ends the card task: the save is written first.
  while (CardScreenRunning()) EvtWait(1);
  RoomTrace("SysFlagSet 5");
  g_SystemWork->sysFlags |= SYS_FLAG_RESET_REQUEST;
}
