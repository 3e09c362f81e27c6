/*
 * Runs the title from its first file request to the hand-over to GameTask. TitleDispatch calls the
 * routine for TitleWork's state, and each routine moves on by writing state and step, mostly
 * through Go. The usual path is start, load, layout, logo, animation, menu, then start of game,
 * with the bonus and side-story screens branching off the extras menu and returning to it. After a
 * reset the load state skips the logo and uses the mode flags in sysFlags to reopen the menu that
 * was left. TitleStartGame picks the start room, frees what the title holds and chains the task.
 */
#include "prog/game/states/title.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "console/sys_assert.h"
#include "dwr/entry/dwr_main.h"
#include "prog/effect/fade/fade.h"
#include "prog/effect/frame/display_mode.h"
#include "prog/menu/layout/layout.h"
#include "prog/menu/layout/layout_service.h"
#include "prog/menu/mes/mes.h"
#include "prog/menu/mes/mes_service.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/render/idtex/idtex_service.h"
#include "prog/runtime/card/card.h"
#include "prog/runtime/draw/display_suspend.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/option_lang.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/seam/rt_menu_port.h"
#include "prog/game/states/game.h"
#include "prog/runtime/seam/rt_sound_port.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/game/modes/raidrunners.h"
#include "prog/menu/option/option_menu.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/scenario/stage/stage.h"
#include "prog/sound/movie/movie.h"
#include "prog/sound/music/bgm.h"
#include "prog/sound/request/snd_request.h"

// A step that the game's trace hook sees by name, then the call.
#define TITLE_CALL(fn, ...) (GameTrace(#fn), fn(__VA_ARGS__))

namespace {

constexpr uint32_t kPadConfirmOrStart = PADW_CONFIRM | PADW_START;

// The frame at which the logo animation gives way to the menu; StateLoad also jumps to it when it
// skips the animation.
constexpr int kMenuFrame = 615;
constexpr int kFrameCap = 54000;
constexpr int kIdleFrames = 600;
constexpr float kPanoramaHeightLimit = 224.0f;

// Title data slots.
enum : uint32_t {
  TITLE_DATA_TEXTURES = 3,
  TITLE_DATA_LOGO = 5,
  TITLE_DATA_LOGO_PANORAMA = 6,
  TITLE_DATA_SHORT_MENU = 7,
  TITLE_DATA_FULL_MENU = 8,
  TITLE_DATA_NEW_GAME = 9,
  TITLE_DATA_OPTION_TEXTURES = 11,
  TITLE_DATA_OPTION_BACK = 12,
  TITLE_DATA_CONFIRM = 13,
  TITLE_DATA_LANGUAGE = 14,
  TITLE_DATA_EXTRAS = 15,
};
// Bonus title file slots.
enum : uint32_t { BONUS_TEXTURES = 3, BONUS_BACK = 4, BONUS_CHOICE = 5, BONUS_CHARACTERS = 6, BONUS_STAGES = 7 };

constexpr uint32_t kExtrasFlags = SYS_FLAG_BONUS | SYS_FLAG_TIMED | SYS_FLAG_SIDE_STORY | SYS_FLAG_EXTRA_A |
                                  SYS_FLAG_EXTRA_B;

// The extras menu: the flag each item sets, its seen bit and its new-unlock marker element.
struct ExtraItem {
  uint32_t flag;
  uint32_t seen;
};
// Indexed by extrasCursor, so the order must match the cases in ExtrasMenu and the cursor values
// StateLoad restores: 0 side story, 1 bonus, 2 timed, 3 and 4 the extra episodes.
constexpr ExtraItem kExtras[5] = {
    {SYS_FLAG_SIDE_STORY, SEEN_SIDE_STORY}, {SYS_FLAG_BONUS, SEEN_BONUS}, {SYS_FLAG_TIMED, SEEN_TIMED},
    {SYS_FLAG_EXTRA_A, SEEN_EXTRA_A},       {SYS_FLAG_EXTRA_B, SEEN_EXTRA_B},
};

// The timed combat mode's characters: the progress flag that opens each, its player kind and costume.
struct TimedCharacter {
  int flag;  // -1 always open
  uint8_t kind;
  uint8_t costume;
};
// The first entry has flag -1, so it must not be passed to OptionFlagTest; the loop in StateBonus
// starts at 1 and the confirm check tests for a negative flag first.
constexpr TimedCharacter kCharacters[RAID_CHARACTERS] = {{-1, 0, 1}, {4, 2, 0}, {6, 4, 0}, {5, 3, 0}, {7, 5, 0}};

uint8_t g_attractToggle = 0;
TitleWork* g_current = nullptr;

uint32_t Trg() { return static_cast<uint32_t>(g_PadWork.TRG); }
uint32_t Rep() { return static_cast<uint32_t>(g_PadWork.REP); }


// The result goes into a request field for PollData, so a path that cannot be built takes the same
// route as a failed read.
int RequestLanguageFile(const char* pattern, uint32_t flags) {
  char path[DVD_NAME_SIZE];
  if (!GameLanguagePath(path, sizeof path, pattern)) return DVD_OPEN_FAILED;
  return DvdReadName(path, nullptr, 0, 0, 0, 0, flags);
}

// Polls a request: false while it is pending; true when it has finished, with the data (null when it
// failed, which is reported and leaves the screen without its data).
bool PollData(int32_t* request, uint8_t** data, uint32_t* size, const char* pattern) {
  // Zero means nothing is outstanding, so asking again after completion returns true and leaves
  // the data and size as they are.
  if (*request == 0) return true;
  char what[DVD_NAME_SIZE];
  if (!GameLanguagePath(what, sizeof what, pattern)) std::snprintf(what, sizeof what, "%s", pattern);
  void* address = nullptr;
  uint32_t bytes = 0;
  // A negative request is the error from opening the file; it is used as the result directly,
  // since there is nothing to poll.
  const int result = *request < 0 ? *request : DvdPoll(*request, &bytes, nullptr, &address);
  if (result == DVD_PENDING) return false;
  if (result != DVD_DONE) {
    // A failed poll that was already reported elsewhere is not reported twice, but a request that
    // failed to open is.
    if (*request < 0 || !DvdFailureReported(result)) SysWarnPrint("title: %s could not be read (%d)\n", what, result);
    address = nullptr;
    bytes = 0;
  } else if (size && address && bytes < 4) {
    // A size of 0 would leave the slot lookups unbounded.
    SysWarnPrint("title: %s: %u bytes, too short for a package\n", what, bytes);
    // Freed here because the caller is handed null and could not free it later.
    MemFree(address);
    address = nullptr;
    bytes = 0;
  }
  if (data) *data = static_cast<uint8_t*>(address);
  if (size) *size = bytes;
  *request = 0;
  return true;
}

// A layout of the title or bonus package into a set (bucket 0, priority 0).
void TitleLayout(const TitleWork* w, uint32_t slot, int set) {
  LayoutLoadPackSlot(w->titleData, w->titleDataSize, slot, LAYOUT_ALL, set, 0, 0);
}
void BonusLayout(const TitleWork* w, uint32_t slot, int set) {
  LayoutLoadPackSlot(w->bonusData, w->bonusDataSize, slot, LAYOUT_ALL, set, 0, 0);
}

// Clears subStep and wait as well, so a routine entered this way starts from a known point. Code
// that writes w->step directly keeps both.
void Go(TitleWork* w, int8_t state, int8_t step) {
  w->state = state;
  w->step = step;
  w->subStep = 0;
  w->wait = 0;
}

// Element numbers start at 1 while the cursor starts at 0: cursor 2 lights element 3.
void MenuHighlight(int set, int count, int cursor) {
  for (int i = 0; i < count; ++i) LayoutFlagSet(set, i + 1, LAYOUT_HIGHLIGHT, i == cursor);
}

// Up and down over [first, count - 1] with wrap-around; true on a change.
bool MenuMove(int32_t* cursor, int first, int count, uint32_t pad) {
  // An empty range reports no change. With first 1 and count 4, up from 1 wraps to 3 and down from
  // 3 wraps to 1. Up and down pressed in the same frame cancel out.
  if (count <= first) return false;
  int c = *cursor;
  if (pad & PADW_MENU_UP) c = c <= first ? count - 1 : c - 1;
  if (pad & PADW_MENU_DOWN) c = c >= count - 1 ? first : c + 1;
  if (c == *cursor) return false;
  *cursor = c;
  return true;
}

void LogoLayoutBuild(TitleWork* w) {
  const bool panorama = g_OptionWork->optionBits & OPTION_FULL_MENU;
  TitleLayout(w, panorama ? TITLE_DATA_LOGO_PANORAMA : TITLE_DATA_LOGO, TITLE_SET_LOGO);
  // The layout is set to w->frame, so callers must store the wanted frame first; StateLoad and the
  // return from the options both do.
  LayoutSetTime(TITLE_SET_LOGO, w->frame);
}

void MainMenuBuild(TitleWork* w) {
  const bool full = g_OptionWork->optionBits & OPTION_FULL_MENU;
  LayoutUnload(LAYOUT_ALL, TITLE_SET_MENU);
  TitleLayout(w, full ? TITLE_DATA_FULL_MENU : TITLE_DATA_SHORT_MENU, TITLE_SET_MENU);
  // The items are rebuilt on each call because they depend on the language and the option bits; a
  // cursor past the new count falls back to 0.
  w->itemCount = TitleMainMenuItems(w->items);
  if (w->mainCursor >= w->itemCount) w->mainCursor = 0;
  MenuHighlight(TITLE_SET_MENU, w->itemCount, w->mainCursor);
  w->idle = kIdleFrames;
  w->menuActive = 1;
}

// Finds the row holding a result, since its position differs between the short and the full menu.
// A result not in the list gives row 0.
int MainCursorOf(const TitleWork* w, int8_t result) {
  for (int i = 0; i < w->itemCount; ++i)
    if (w->items[i] == result) return i;
  return 0;
}

void BackToMainMenu(TitleWork* w, int8_t cursorResult) {
  // The build has to come first: it refills w->items, which MainCursorOf searches. It also lights
  // the old cursor's row, so the highlight is set again once the cursor is known.
  MainMenuBuild(w);
  w->mainCursor = MainCursorOf(w, cursorResult);
  MenuHighlight(TITLE_SET_MENU, w->itemCount, w->mainCursor);
  Go(w, TITLE_MENU, TITLE_MENU_INPUT);
}

// The fifth entry appears only once its progress bit is set; until then the cursor cannot reach
// it.
int ExtrasCount() { return (g_OptionWork->progressBits & PROGRESS_EXTRA_B) ? 5 : 4; }

void ExtrasBuild(TitleWork* w) {
  LayoutUnload(LAYOUT_ALL, TITLE_SET_MENU);
  TitleLayout(w, TITLE_DATA_EXTRAS, TITLE_SET_MENU);
  w->itemCount = ExtrasCount();
  if (w->extrasCursor >= w->itemCount) w->extrasCursor = 0;
  for (int i = 0; i < 5; ++i) {
    // The marker shows for an entry that is on the menu, has its unlock bit set and has not been
    // opened yet. The loop covers all five elements so that the marker of an absent fifth entry is
    // hidden too.
    const bool marker = i < w->itemCount && (g_OptionWork->unlockMarker & kExtras[i].seen) &&
                        !(g_SystemWork->seenUnlocks & kExtras[i].seen);
    LayoutElementShow(TITLE_SET_MENU, 250 + i, marker);
  }
  MenuHighlight(TITLE_SET_MENU, w->itemCount, w->extrasCursor);
}

// The pad's answer to the start of a game: a strong pulse that dies away (two steps of port 0).
constexpr uint8_t kStartVibration[4 + 2 * 8] = {
    2, 0, 0, 0,                // steps
    1, 0, 0, 0, 8, 0, 8, 8,    // port 0, no delay, 8 frames at level 8
    1, 0, 8, 0, 24, 0, 8, 0,   // port 0, after 8 frames, 24 frames from 8 down to 0
};

// The start of play from a menu: the start sound with the pad's pulse and a long fade, or a short
// fade for the extra episodes; resuming a loaded game plays no start sound.
void StartPlay(TitleWork* w) {
  // The flags must already be final here: ExtrasMenu and the load steps set theirs before moving
  // to TITLE_MENU_START.
  const uint32_t flags = g_SystemWork->sysFlags;
  const bool episode = flags & (SYS_FLAG_EXTRA_A | SYS_FLAG_EXTRA_B);
  if (!(flags & SYS_FLAG_RESUME) && !episode) {
    w->startSound = SndSeRequest(SND_CATEGORY_ROOM, 0, nullptr, 0, 0, 0);
    PadVibrateSteps(kStartVibration, 0);
  }
  FadeToBlack(0, episode ? 15 : 90);
  Go(w, TITLE_START_GAME, 0);
}

void EnterBonus(TitleWork* w) {
  // Records where BonusLeave returns to, which is the extras menu; StateLoad uses this too when it
  // reopens a bonus or timed menu.
  w->savedState = TITLE_MENU;
  w->savedStepB = TITLE_MENU_EXTRAS;
  w->savedSubStep = 0;
  w->bonusChoice = 0;
  Go(w, TITLE_BONUS, 0);
}

// Clears the pointer and size, so calling it again finds nothing to free.
void FreeBonusData(TitleWork* w) {
  if (w->bonusData) MemFree(w->bonusData);
  w->bonusData = nullptr;
  w->bonusDataSize = 0;
}

// ---- State routines ---------------------------------------------------------------------------

void StateStart(TitleWork* w) {
  SysSetDisplayMode(640, 448);
  // Requested without a buffer to collect: StateLoad polls it with null data and size and waits
  // only for completion.
  w->request = DvdReadName("SS/cmn/title.snd", nullptr, 0, 0, 0, 0, DVD_READ_LINK);
  Go(w, TITLE_LOAD, 0);
  w->panoramaOn = 0;
  w->panoramaSpeed = 1.5f;
  w->jinglePending = 1;
  g_SystemWork->game.status3 |= STATUS3_TITLE;
  DrawClearColourSet(1);
  SsCloseHook();
}

void StateLoad(TitleWork* w) {
  SystemWork& sw = *g_SystemWork;
  // Tells a first start from a return after a reset; StateMenu sets the flag once the menu has
  // been reached.
  const bool menuShown = g_ResetKeepRecord && g_ResetKeepRecord->menuShown;
  sw.camera.distance = std::sqrt((sw.camera.eye.x - sw.camera.target.x) * (sw.camera.eye.x - sw.camera.target.x) +
                                 (sw.camera.eye.y - sw.camera.target.y) * (sw.camera.eye.y - sw.camera.target.y) +
                                 (sw.camera.eye.z - sw.camera.target.z) * (sw.camera.eye.z - sw.camera.target.z));
  switch (w->step) {
    case 0:
      // Nothing proceeds until the card check is done, and the language is not applied before
      // that.
      if (!g_ResetKeepRecord || g_ResetKeepRecord->cardCheckDone != 1) return;
      if (!PollData(&w->request, nullptr, nullptr, "SS/cmn/title.snd")) return;
      FadeStop(0);
      DwrSetLanguage(g_OptionWork->language);
      SysSetDisplaySuspend(0);
      w->step = 1;
      // On a return to the menu a loading picture covers the wait for the title data; it is taken
      // down further below once the data is in.
      if (menuShown) {
        sw.game.status4 |= STATUS4_ROOM_BUILDING;
        IdTexReset();
        IdTexLoadOptionPack(10);
        LayoutLoadOptionSlot(OPTION_DATA_LOADING, TITLE_SET_LOADING, 0, 0);
      }
      return;
    case 1:
      w->request = RequestLanguageFile("SS/___/title.dat", DVD_READ_ALLOC);
      w->step = 2;
      return;
    default:
      break;
  }
  // Reached from step 2 on, every frame until the read ends. A failed read also passes, with
  // titleData null.
  if (!PollData(&w->request, &w->titleData, &w->titleDataSize, "SS/___/title.dat")) return;
  // The block is forgotten, not freed, before a new size is set; TitleStartGame frees it at the
  // end of the title.
  GameRoomWorkClear();
  sw.room.roomWorkSize = 0x20000;
  IdTexReset();
  LayoutReset();
  IdTexLoadPackSlot(w->titleData, w->titleDataSize, TITLE_DATA_TEXTURES, 7);
  w->frame = 0;
  Go(w, TITLE_LAYOUT, 0);
  if (!menuShown) return;

  // The menu was shown once: straight into the menu that was left.
  sw.game.status4 &= ~STATUS4_ROOM_BUILDING;
  LayoutUnload(LAYOUT_ALL, TITLE_SET_LOADING);
  IdTexRelease(10);
  // Set before LogoLayoutBuild so that the logo appears in its finished position instead of
  // playing from the start.
  w->frame = kMenuFrame;
  LogoLayoutBuild(w);
  MainMenuBuild(w);
  Go(w, TITLE_MENU, TITLE_MENU_INPUT);
  if (sw.sysFlags & (SYS_FLAG_BONUS | SYS_FLAG_TIMED)) {
    // These values are positions in kExtras, so that leaving the screen lands on the entry it was
    // opened from.
    w->extrasCursor = (sw.sysFlags & SYS_FLAG_BONUS) ? 1 : 2;
    EnterBonus(w);
  } else if (sw.sysFlags & SYS_FLAG_SIDE_STORY) {
    w->extrasCursor = 0;
    w->savedState = TITLE_MENU;
    w->savedStepB = TITLE_MENU_EXTRAS;
    Go(w, TITLE_SIDE_STORY, 0);
  } else if (sw.sysFlags & (SYS_FLAG_EXTRA_A | SYS_FLAG_EXTRA_B)) {
    w->extrasCursor = (sw.sysFlags & SYS_FLAG_EXTRA_A) ? 3 : 4;
    ExtrasBuild(w);
    Go(w, TITLE_MENU, TITLE_MENU_EXTRAS);
  }
  TITLE_CALL(FadeSet, 0, FADE_OPAQUE_BLACK, FADE_OPAQUE_BLACK, 0, 0.0f, 0);
  // The bonus and side-story menus fade in once their files are in; the main and extras menus are
  // built already and fade in now (a held black would leave them unseen).
  if (w->state == TITLE_MENU) TITLE_CALL(FadeFromBlack, 0, 15);
}

void StateLayout(TitleWork* w) {
  // Go leaves w->frame alone; StateLoad has set it to 0, so the logo is built at its first frame.
  Go(w, TITLE_LOGO, 0);
  LogoLayoutBuild(w);
  TextureLoadArgb(66, "XFile\\Tex\\talveklogo.argb");
}

void StateLogo(TitleWork* w) {
  ++w->frame;
  if (w->step == 0) {
    // Start counts only from frame 45 to 90. A press at 60 fades to white over 15 frames, then the
    // logo jumps to frame 105; without a press the state ends at frame 106.
    if (w->frame >= 45 && w->frame <= 90 && (Trg() & PADW_START)) {
      FadeToWhite(0, 15);
      w->step = 1;
    } else if (w->frame > 105) {
      Go(w, TITLE_ANIMATION, 0);
    }
    return;
  }
  if (GameFadeRunning(0)) return;
  // The count kept running during the fade, so frame and layout time are both put back to 105 to
  // agree.
  w->frame = 105;
  LayoutSetTime(TITLE_SET_LOGO, 105);
  FadeFromBlack(0, 15);
  Go(w, TITLE_ANIMATION, 0);
}

void StateAnimation(TitleWork* w) {
  ++w->frame;
  const bool start = Trg() & PADW_START;
  switch (w->step) {
    case 0:
      if (w->frame >= 135 && w->frame <= 213 && start) {
        FadeToWhite(0, 15);
        w->step = 5;
      } else if (w->frame >= 230) {
        // Frames 231 to 429 are jumped over, for the counter and the layout together. Step 4
        // therefore begins at 430, and its lower limit of 345 is already met.
        w->frame = 430;
        LayoutSetTime(TITLE_SET_LOGO, w->frame);
        w->step = 4;
      }
      break;
    case 4:
      if (w->frame >= 345 && w->frame <= 568 && start) {
        FadeToWhite(0, 15);
        w->step = 5;
      } else if (w->frame >= 585) {
        w->step = 6;
      }
      break;
    case 5:
      if (!GameFadeRunning(0)) {
        // A skip from either part lands on 585, leaving 30 frames before the menu is built at 615.
        w->frame = 585;
        LayoutSetTime(TITLE_SET_LOGO, w->frame);
        FadeFromBlack(0, 15);
        w->step = 6;
      }
      break;
    default:
      if (w->frame >= kMenuFrame) Go(w, TITLE_MENU, TITLE_MENU_BUILD);
      break;
  }
  // Tested outside the switch so that every path triggers it: the jump to 430 and the skip to 585
  // both pass 400. Clearing the flag keeps it to one playing.
  if (w->frame > 400 && w->jinglePending) {
    SndSeRequest(SND_CATEGORY_ROOM, 4, nullptr, 0, 0, 0);
    w->jinglePending = 0;
  }
}

void MenuInput(TitleWork* w) {
  SystemWork& sw = *g_SystemWork;
  const uint32_t trg = Trg();
  if (MenuMove(&w->mainCursor, 0, w->itemCount, trg)) SndSysPlay(10);
  MenuHighlight(TITLE_SET_MENU, w->itemCount, w->mainCursor);
  // While this bit is set the idle count stands still and no attract movie starts. Otherwise up or
  // down restores the full 600 frames.
  if (!(sw.sysFlags & 8u)) {
    if (trg & (PADW_MENU_UP | PADW_MENU_DOWN)) {
      w->idle = kIdleFrames;
    } else if (--w->idle <= 0) {
      FadeToBlack(0, 15);
      Go(w, TITLE_MENU, TITLE_MENU_ATTRACT);
      // Returning here means that a confirm pressed in the very frame the count runs out is
      // dropped.
      return;
    }
  }
  if (!(trg & kPadConfirmOrStart) || w->itemCount == 0) return;
  switch (w->items[w->mainCursor]) {
    case TITLE_RESULT_START:
      // This entry has no difficulty menu, so the mode is fixed at 5 before play starts.
      sw.game.difficultyMode = 5;
      Go(w, TITLE_MENU, TITLE_MENU_START);
      break;
    case TITLE_RESULT_LOAD:
      SndSysPlay(4);
      Go(w, TITLE_MENU, TITLE_MENU_LOAD);
      break;
    case TITLE_RESULT_OPTIONS:
      // The options reuse the screen, so the logo, the menu and their textures go first;
      // TITLE_MENU_OPTIONS loads them back when the options close.
      IdTexRelease(7);
      LayoutUnload(LAYOUT_ALL, TITLE_SET_LOGO);
      LayoutUnload(LAYOUT_ALL, TITLE_SET_MENU);
      OptionScreenOpen(1);
      IdTexLoadOptionPack(4);
      IdTexLoadPackSlot(w->titleData, w->titleDataSize, TITLE_DATA_OPTION_TEXTURES, 6);
      TitleLayout(w, TITLE_DATA_OPTION_BACK, TITLE_SET_OPTION_BACK);
      // StateMenu goes on counting while the options are open, so the frame is kept and put back
      // afterwards for the rebuilt logo.
      w->savedCounter = w->frame;
      Go(w, TITLE_MENU, TITLE_MENU_OPTIONS);
      SndSysPlay(51);
      break;
    case TITLE_RESULT_NEW_GAME:
      LayoutUnload(LAYOUT_ALL, TITLE_SET_MENU);
      TitleLayout(w, TITLE_DATA_NEW_GAME, TITLE_SET_MENU);
      w->itemCount = TitleNewGameItems(w->items);
      // The cursor starts on the second entry, mode 5. That row is selectable even when
      // TitleNewGameFirst hides row 0 from the cursor.
      w->subCursor = 1 < w->itemCount ? 1 : 0;
      MenuHighlight(TITLE_SET_MENU, w->itemCount, w->subCursor);
      Go(w, TITLE_MENU, TITLE_MENU_NEW_GAME);
      SndSysPlay(4);
      break;
    case TITLE_RESULT_LANGUAGE:
      Go(w, TITLE_MENU, TITLE_MENU_LANGUAGE);
      SndSysPlay(4);
      break;
    case TITLE_RESULT_QUIT:
      DwrPostClose();
      break;
    case TITLE_RESULT_EXTRAS:
      sw.seenUnlocks |= SEEN_EXTRAS;
      ExtrasBuild(w);
      Go(w, TITLE_MENU, TITLE_MENU_EXTRAS);
      SndSysPlay(4);
      break;
    default:
      break;
  }
}

void NewGameMenu(TitleWork* w) {
  SystemWork& sw = *g_SystemWork;
  const uint32_t trg = Trg();
  if (trg & PADW_CANCEL) {
    BackToMainMenu(w, TITLE_RESULT_NEW_GAME);
    return;
  }
  if (MenuMove(&w->subCursor, TitleNewGameFirst(), w->itemCount, trg)) SndSysPlay(10);
  MenuHighlight(TITLE_SET_MENU, w->itemCount, w->subCursor);
  if (!(trg & kPadConfirmOrStart)) return;
  // The item values are the difficulty modes themselves, so the chosen row is stored directly.
  sw.game.difficultyMode = static_cast<uint8_t>(w->items[w->subCursor]);
  // Other languages start at once; language 0 first asks for confirmation in a message window.
  if (g_OptionWork->language != 0) {
    Go(w, TITLE_MENU, TITLE_MENU_START);
    return;
  }
  // One message per row, so the order must follow the list TitleNewGameItems builds for language
  // 0: modes 6, 5, 3 and 1. The mask keeps the index within the four entries.
  static constexpr int kConfirmMessages[4] = {170, 169, 168, 184};
  TitleLayout(w, TITLE_DATA_CONFIRM, TITLE_SET_OPTION_BACK);
  MesWindowOpen(kConfirmMessages[w->subCursor & 3], 100, 335 - MesFontHeight(0) - MesFontHeight(1), 0x51, 0, 0, 4);
  MesAnswerSetPending();
  Go(w, TITLE_MENU, TITLE_MENU_CONFIRM);
}

void LanguageMenu(TitleWork* w) {
  OptionWork& ow = *g_OptionWork;
  if (w->step == TITLE_MENU_LANGUAGE) {
    LayoutUnload(LAYOUT_ALL, TITLE_SET_MENU);
    TitleLayout(w, TITLE_DATA_LANGUAGE, TITLE_SET_MENU);
    w->itemCount = 5;
    // Rows 0 to 4 stand for languages 2 to 6, so the cursor of the current language is its number
    // less 2: language 4 starts on row 2.
    for (int i = 0; i < 5; ++i) w->items[i] = static_cast<int8_t>(2 + i);
    w->languageCursor = OptionLangIsEuropean() ? ow.language - 2 : 0;
    MenuHighlight(TITLE_SET_MENU, w->itemCount, w->languageCursor);
    w->step = TITLE_MENU_LANGUAGE_INPUT;
    return;
  }
  if (w->subStep == 1) {
    // Once a language is picked the pad is ignored until the fade ends. The reset then runs the
    // title again, and StateLoad applies the language and reads the title file for it.
    if (!GameFadeRunning(0)) g_SystemWork->sysFlags |= SYS_FLAG_RESET_REQUEST;
    return;
  }
  const uint32_t trg = Trg();
  if (trg & PADW_CANCEL) {
    BackToMainMenu(w, TITLE_RESULT_LANGUAGE);
    return;
  }
  if (MenuMove(&w->languageCursor, 0, w->itemCount, trg)) SndSysPlay(10);
  MenuHighlight(TITLE_SET_MENU, w->itemCount, w->languageCursor);
  if (trg & kPadConfirmOrStart) {
    ow.language = static_cast<uint8_t>(w->items[w->languageCursor]);
    SndSysPlay(4);
    FadeToBlack(0, 15);
    w->subStep = 1;
  }
}

void ExtrasMenu(TitleWork* w) {
  SystemWork& sw = *g_SystemWork;
  // Cleared every frame before a choice is made, so at most one mode flag is set when an entry is
  // confirmed and none is left after a cancel. This also drops the flag of a mode the player has
  // just backed out of.
  sw.sysFlags &= ~kExtrasFlags;
  const uint32_t trg = Trg();
  if (trg & PADW_CANCEL) {
    BackToMainMenu(w, TITLE_RESULT_EXTRAS);
    return;
  }
  if (MenuMove(&w->extrasCursor, 0, w->itemCount, trg)) SndSysPlay(10);
  MenuHighlight(TITLE_SET_MENU, w->itemCount, w->extrasCursor);
  if (!(trg & kPadConfirmOrStart) || w->extrasCursor >= 5) return;
  const ExtraItem& item = kExtras[w->extrasCursor];
  sw.sysFlags |= item.flag;
  sw.seenUnlocks |= item.seen;
  SndSysPlay(4);
  switch (w->extrasCursor) {
    case 0:
      w->savedState = TITLE_MENU;
      w->savedStepB = TITLE_MENU_EXTRAS;
      Go(w, TITLE_SIDE_STORY, 0);
      break;
    // Both modes share StateBonus, which tells them apart by SYS_FLAG_TIMED.
    case 1:
    case 2:
      EnterBonus(w);
      break;
    default:
      Go(w, TITLE_MENU, TITLE_MENU_START);
      break;
  }
}

void StateMenu(TitleWork* w) {
  SystemWork& sw = *g_SystemWork;
  // From now on a reset comes back to the menu directly, without logo or animation.
  if (g_ResetKeepRecord) g_ResetKeepRecord->menuShown = 1;
  // Capped so that a title left running cannot overflow the counter.
  if (w->frame < kFrameCap) ++w->frame;
  // The panorama stops once a saved game is being resumed.
  if ((g_OptionWork->optionBits & OPTION_FULL_MENU) && !(sw.sysFlags & SYS_FLAG_RESUME)) TitlePanoramaStep(w);
  switch (w->step) {
    case TITLE_MENU_BUILD:
      MainMenuBuild(w);
      w->step = TITLE_MENU_INPUT;
      break;
    case TITLE_MENU_INPUT:
      MenuInput(w);
      break;
    case TITLE_MENU_NEW_GAME:
      NewGameMenu(w);
      break;
    case TITLE_MENU_CONFIRM:
      // Zero means the question is still open. Any answer but 1 returns to the difficulty menu,
      // which is still loaded under the window.
      if (const uint8_t answer = MesAnswerGet()) {
        MesClose(0);
        LayoutUnload(LAYOUT_ALL, TITLE_SET_OPTION_BACK);
        if (answer == 1) {
          Go(w, TITLE_MENU, TITLE_MENU_START);
        } else {
          SndSysPlay(5);
          w->step = TITLE_MENU_NEW_GAME;
        }
      }
      break;
    case TITLE_MENU_START:
      StartPlay(w);
      break;
    case TITLE_MENU_OPTIONS:
      if (OptionScreenUpdate() != 1) break;
      IdTexRelease(4);
      IdTexRelease(6);
      LayoutUnload(LAYOUT_ALL, TITLE_SET_OPTION_BACK);
      OptionScreenClose();
      IdTexLoadPackSlot(w->titleData, w->titleDataSize, TITLE_DATA_TEXTURES, 7);
      w->frame = w->savedCounter;
      LogoLayoutBuild(w);
      BackToMainMenu(w, TITLE_RESULT_OPTIONS);
      break;
    case TITLE_MENU_ATTRACT:
      if (w->subStep == 0) {
        if (GameFadeRunning(0)) break;
        // The display is suspended before the mode changes for the movie; afterwards the mode is
        // restored first and the display switched on last, so the change itself is not shown.
        SysSetDisplaySuspend(1);
        SysSetDisplayMode(512, 448);
        MovieStart(TitleAttractMovieNext(), MOVIE_PLAIN);
        w->subStep = 1;
        break;
      }
      if (MoviePlaying()) {
        if (Trg() & PADW_START) MovieSkip();
        break;
      }
      SysSetDisplayMode(640, 448);
      SysSetDisplaySuspend(0);
      FadeFromBlack(0, 15);
      w->subStep = 0;
      // A fresh count, or the movie would start again in the next menu frame.
      w->idle = kIdleFrames;
      w->step = TITLE_MENU_INPUT;
      break;
    case TITLE_MENU_LOAD:
      if (CardScreenStart()) {
        // Must be set before StartPlay runs, which leaves out the start sound for a resumed game,
        // and before TitleStartGame, which would otherwise mark a new game.
        sw.sysFlags |= SYS_FLAG_RESUME;
        Go(w, TITLE_MENU, TITLE_MENU_START);
      } else {
        BackToMainMenu(w, TITLE_RESULT_LOAD);
      }
      break;
    case TITLE_MENU_LANGUAGE:
    case TITLE_MENU_LANGUAGE_INPUT:
      LanguageMenu(w);
      break;
    case TITLE_MENU_EXTRAS:
      ExtrasMenu(w);
      break;
    default:
      w->step = TITLE_MENU_INPUT;
      break;
  }
}

void BonusLeave(TitleWork* w) {
  LayoutUnload(LAYOUT_ALL, TITLE_SET_BONUS_MENU);
  LayoutUnload(LAYOUT_ALL, TITLE_SET_BONUS_BACK);
  IdTexRelease(6);
  FreeBonusData(w);
  // MainMenuBuild restores the idle count and the active flag; ExtrasBuild then replaces its
  // layout and item count in the same set, so the order matters.
  MainMenuBuild(w);
  ExtrasBuild(w);
  // Written directly rather than through Go, which would clear the saved sub-step.
  w->state = w->savedState;
  w->step = w->savedStepB;
  w->subStep = w->savedSubStep;
  FadeFromBlack(0, 5);
}

void StateBonus(TitleWork* w) {
  SystemWork& sw = *g_SystemWork;
  const bool timed = sw.sysFlags & SYS_FLAG_TIMED;
  const char* bonusFile = timed ? "SS/___/omk_t1.dat" : "SS/___/omk_t0.dat";
  const uint32_t trg = Trg();
  switch (w->step) {
    case 0:
      w->bonusRequest = RequestLanguageFile(bonusFile, DVD_READ_ALLOC);
      // Holds the screen black while the file is read, until step 3 has built the menu and fades
      // it in.
      FadeSet(0, FADE_OPAQUE_BLACK, FADE_OPAQUE_BLACK, 0, 0.0f, 0);
      w->step = 1;
      break;
    case 1:
      if (!PollData(&w->bonusRequest, &w->bonusData, &w->bonusDataSize, bonusFile)) break;
      BgmPlay(0, timed ? 55 : 60, BGM_FLAGS_SCREEN_MUSIC, 0, 0);
      w->step = 2;
      break;
    case 2:
      if (!GameFadeRunning(0)) w->step = 3;
      break;
    case 3:
      IdTexLoadPackSlot(w->bonusData, w->bonusDataSize, BONUS_TEXTURES, 6);
      BonusLayout(w, BONUS_BACK, TITLE_SET_BONUS_BACK);
      BonusLayout(w, BONUS_CHOICE, TITLE_SET_BONUS_MENU);
      if (timed)
        for (int c = 1; c < RAID_CHARACTERS; ++c)
          LayoutElementShow(TITLE_SET_BONUS_MENU, 10 + c,
                            OptionFlagTest(static_cast<uint32_t>(kCharacters[c].flag)) != 0);
      w->bonusChoice = 0;
      FadeFromBlack(0, 15);
      w->step = 4;
      break;
    case 4: {
      if (trg & (PADW_MENU_UP | PADW_MENU_DOWN)) {
        // With two entries up and down do the same thing: the choice flips between 0 and 1.
        w->bonusChoice = static_cast<int8_t>(w->bonusChoice ^ 1);
        SndSysPlay(10);
      }
      MenuHighlight(TITLE_SET_BONUS_MENU, 2, w->bonusChoice);
      const bool confirm = trg & kPadConfirmOrStart;
      if ((trg & PADW_CANCEL) || (confirm && w->bonusChoice == 1)) {
        FadeToBlack(0, 5);
        w->step = 5;
      } else if (confirm) {
        if (!timed) {
          sw.game.playerKind = 2;
          sw.game.costume = 1;
          w->startSound = SndSeRequest(SND_CATEGORY_ROOM, 0, nullptr, 0, 0, 0);
          FadeToBlack(0, 90);
          Go(w, TITLE_START_GAME, 0);
        } else {
          // The record words are zeroed the first time the timed mode is chosen; the progress bit
          // then keeps later visits from wiping the player's results.
          if (!(g_OptionWork->progressBits & PROGRESS_TIMED_PLAYED)) {
            g_OptionWork->progressBits |= PROGRESS_TIMED_PLAYED;
            std::memset(g_OptionWork->recordWords, 0, sizeof g_OptionWork->recordWords);
          }
          FadeToBlack(0, 5);
          w->character = 0;
          w->step = 6;
        }
      }
      break;
    }
    case 5:
      if (!GameFadeRunning(0)) BonusLeave(w);
      break;
    case 6:
      if (GameFadeRunning(0)) break;
      // The character screen replaces the menu while the screen is black; the stage screen in step
      // 10 does the same. Steps 7 and 11 just let one frame go by before input is read.
      LayoutUnload(LAYOUT_ALL, TITLE_SET_BONUS_MENU);
      BonusLayout(w, BONUS_CHARACTERS, TITLE_SET_BONUS_MENU);
      FadeFromBlack(0, 5);
      w->step = 7;
      break;
    case 7:
      w->step = 8;
      break;
    case 8: {
      const uint32_t rep = Rep();
      int c = w->character;
      // Movement uses the repeating pad word, so holding a direction keeps moving, with
      // wrap-around at both ends; confirm and cancel need a fresh press.
      if (rep & PADW_MENU_LEFT) c = c == 0 ? RAID_CHARACTERS - 1 : c - 1;
      if (rep & PADW_MENU_RIGHT) c = c == RAID_CHARACTERS - 1 ? 0 : c + 1;
      if (c != w->character) {
        w->character = static_cast<int8_t>(c);
        SndSysPlay(62);
      }
      MenuHighlight(TITLE_SET_BONUS_MENU, RAID_CHARACTERS, w->character);
      const TimedCharacter& ch = kCharacters[w->character];
      if (trg & PADW_CANCEL) {
        // Cancel here leaves for the extras menu by step 5, not for the previous choice screen.
        FadeToBlack(0, 5);
        w->step = 5;
      } else if ((trg & PADW_CONFIRM) && (ch.flag < 0 || OptionFlagTest(static_cast<uint32_t>(ch.flag)))) {
        sw.game.playerKind = ch.kind;
        sw.game.costume = ch.costume;
        SndSysPlay(63);
        FadeToBlack(0, 15);
        w->stage = 0;
        w->step = 10;
      }
      break;
    }
    case 10:
      if (GameFadeRunning(0)) break;
      LayoutUnload(LAYOUT_ALL, TITLE_SET_BONUS_MENU);
      BonusLayout(w, BONUS_STAGES, TITLE_SET_BONUS_MENU);
      FadeFromBlack(0, 5);
      w->step = 11;
      break;
    case 11:
      w->step = 12;
      break;
    case 12: {
      const uint32_t rep = Rep();
      int s = w->stage;
      // The moves suit a grid two wide: left and right step by one through all four, up and down
      // by two. From stage 0, left goes to 3, right to 1, and up or down to 2.
      if (rep & PADW_MENU_LEFT) s = (s + 3) % 4;
      if (rep & PADW_MENU_RIGHT) s = (s + 1) % 4;
      if (rep & PADW_MENU_UP) s = (s + 2) % 4;
      if (rep & PADW_MENU_DOWN) s = (s + 2) % 4;
      if (s != w->stage) {
        w->stage = static_cast<int8_t>(s);
        SndSysPlay(62);
      }
      RaidRecords records;
      RaidRecordsRead(&records);
      for (int i = 0; i < RAID_STAGES; ++i) {
        const uint32_t best = records.stage[i].score;  // up to 28 bits x 10 from the system file
        // The score is capped at seven digits and shown at elements 20, 30, 40 and 50. The score
        // is per stage, while the rating beside it belongs to the character chosen before.
        LayoutNumberShow(7, best > 9999999u ? 9999999u : best, 1, 20 + 10 * i, TITLE_SET_BONUS_MENU, 0);
        LayoutFrameSet(TITLE_SET_BONUS_MENU, 60 + i, records.rating[i][w->character]);
      }
      MenuHighlight(TITLE_SET_BONUS_MENU, RAID_STAGES, w->stage);
      if (trg & PADW_CANCEL) {
        FadeToBlack(0, 5);
        // Cancel rebuilds the character screen; w->character is not reset there, so the earlier
        // choice is still lit.
        w->step = 6;
      } else if (trg & PADW_CONFIRM) {
        w->startSound = SndSeRequest(SND_CATEGORY_ROOM, 0, nullptr, 0, 0, 0);
        w->wait = 0;
        w->step = 13;
      }
      break;
    }
    default:
      // Holds the stage screen for 31 frames after the start sound is requested, then fades for
      // 60.
      if (++w->wait >= 31) {
        FadeToBlack(0, 60);
        Go(w, TITLE_START_GAME, 0);
      }
      break;
  }
}

void StateSideStory(TitleWork* w) {
  SystemWork& sw = *g_SystemWork;
  const uint32_t trg = Trg();
  switch (w->step) {
    case 0:
      w->bonusRequest = RequestLanguageFile("SS/___/ysa_ttl.dat", DVD_READ_ALLOC);
      BgmPlay(0, 67, BGM_FLAGS_SCREEN_MUSIC, 0, 0);
      w->step = 1;
      break;
    case 1:
      if (!PollData(&w->bonusRequest, &w->bonusData, &w->bonusDataSize, "SS/___/ysa_ttl.dat")) break;
      IdTexLoadPackSlot(w->bonusData, w->bonusDataSize, BONUS_TEXTURES, 6);
      BonusLayout(w, BONUS_BACK, TITLE_SET_BONUS_BACK);
      BonusLayout(w, BONUS_CHOICE, TITLE_SET_BONUS_MENU);
      // The three choices are elements 1, 3 and 5; they stay hidden until 120 frames have passed
      // or Start is pressed. The odd numbering is why step 3 sets the highlights itself instead of
      // using MenuHighlight.
      for (int e = 1; e <= 5; e += 2) LayoutElementShow(TITLE_SET_BONUS_MENU, e, 0);
      FadeFromBlack(0, 15);
      w->bonusChoice = 0;
      w->wait = 0;
      w->step = 2;
      break;
    case 2:
      if (++w->wait >= 120 || (trg & PADW_START)) {
        for (int e = 1; e <= 5; e += 2) LayoutElementShow(TITLE_SET_BONUS_MENU, e, 1);
        w->step = 3;
      }
      break;
    case 3: {
      // MenuMove needs a 32-bit cursor, so the 8-bit field goes through a local copy.
      int32_t choice = w->bonusChoice;
      if (MenuMove(&choice, 0, 3, trg)) SndSysPlay(10);
      w->bonusChoice = static_cast<int8_t>(choice);
      for (int i = 0; i < 3; ++i) LayoutFlagSet(TITLE_SET_BONUS_MENU, 1 + 2 * i, LAYOUT_HIGHLIGHT, i == choice);
      if ((trg & PADW_CANCEL) || ((trg & kPadConfirmOrStart) && choice == 2)) {
        FadeToBlack(0, 5);
        w->step = 4;
      } else if ((trg & kPadConfirmOrStart) && choice == 0) {
        // Sets the room, character and costume for a new side story; TitleStartGame later writes
        // the same room again with its start position.
        sw.game.currentRoom = 0x500;
        sw.nextRoom = 0x500;
        sw.game.playerKind = 2;
        sw.game.costumeChoice = 2;
        sw.game.costume = 3;
        sw.game.chapter = 20;
        w->startSound = SndSeRequest(SND_CATEGORY_ROOM, 0, nullptr, 0, 0, 0);
        FadeToBlack(0, 90);
        Go(w, TITLE_START_GAME, 0);
      } else if ((trg & kPadConfirmOrStart) && choice == 1) {
        if (CardScreenStart()) {
          // The load leads through the main menu's start step, so StartPlay treats it like any
          // other resumed game.
          sw.sysFlags |= SYS_FLAG_RESUME;
          Go(w, TITLE_MENU, TITLE_MENU_START);
        } else {
          // The side-story flag survives the reset: the title comes back to this menu.
          sw.sysFlags |= SYS_FLAG_RESET_REQUEST;
        }
      }
      break;
    }
    default:
      if (!GameFadeRunning(0)) {
        // Cleared on leaving, so that a later reset does not reopen this screen.
        sw.sysFlags &= ~SYS_FLAG_SIDE_STORY;
        BonusLeave(w);
      }
      break;
  }
}

void StateStartGame(TitleWork* w) { TitleStartGame(w); }

using TitleRoutine = void (*)(TitleWork*);
// Indexed by the state number, so the order must stay that of the TITLE_ state constants.
const TitleRoutine kTitleStates[TITLE_STATES] = {StateStart,     StateLoad, StateLayout,    StateLogo,     StateAnimation,
                                                 StateMenu,      StateBonus, StateStartGame, StateSideStory};

}  // namespace

// ---- Public -----------------------------------------------------------------------------------

int TitleMainMenuItems(int8_t items[TITLE_MENU_MAX_ITEMS]) {
  const uint8_t language = g_OptionWork->language;
  int n = 0;
  if (g_OptionWork->optionBits & OPTION_FULL_MENU) {
    items[n++] = TITLE_RESULT_NEW_GAME;
    items[n++] = TITLE_RESULT_LOAD;
    items[n++] = TITLE_RESULT_OPTIONS;
    items[n++] = TITLE_RESULT_EXTRAS;
  } else {
    // In the short menu, language 0 goes to the difficulty menu while the others start directly in
    // mode 5.
    items[n++] = language != 0 ? TITLE_RESULT_START : TITLE_RESULT_NEW_GAME;
    items[n++] = TITLE_RESULT_LOAD;
    items[n++] = TITLE_RESULT_OPTIONS;
  }
  // These two close either menu, so the full menu has at most six entries. The order here must
  // match the layout's rows, as the cursor indexes both.
  if (OptionLangIsEuropean()) items[n++] = TITLE_RESULT_LANGUAGE;
  items[n++] = TITLE_RESULT_QUIT;
  return n;
}

int TitleNewGameItems(int8_t items[TITLE_MENU_MAX_ITEMS]) {
  const uint8_t language = g_OptionWork->language;
  int n = 0;
  // The values are difficulty modes: language 0 gets 6, 5, 3, 1, language 1 gets 6, 5, and the
  // rest get 6, 5, 3.
  items[n++] = 6;
  items[n++] = 5;
  if (language != 1) items[n++] = 3;
  if (language == 0) items[n++] = 1;
  return n;
}

int TitleNewGameFirst() {
  // Gives the first row the cursor may reach. For language 0 without the offer bit that is row 1,
  // which keeps mode 6 out of reach although it stays in the list.
  return g_OptionWork->language == 0 && !(g_OptionWork->optionBits & OPTION_MODE6_OFFER) ? 1 : 0;
}

void TitlePanoramaStep(TitleWork* w) {
  const uint64_t on = g_PadWork.ON;
  // The sub stick takes control from its first push on; before that the picture drifts at the
  // starting speed of 1.5.
  if (on & (PADW_SUB_UP | PADW_SUB_DOWN | PADW_SUB_RIGHT | PADW_SUB_LEFT)) w->panoramaOn = 1;
  if (w->panoramaOn) {
    const int x = g_PadWork.SUB_STICK_X;
    // Readings from -3 to 3 are ignored, so letting go keeps the last speed. A reading of 59 gives
    // 3.0 a frame, and -59 the same the other way.
    if (x > 3 || x < -3) w->panoramaSpeed = static_cast<float>(x) / 59.0f * 3.0f;
    if (on & PADW_SUB_DOWN) w->panoramaY += 5.0f;
    if (on & PADW_SUB_UP) w->panoramaY -= 5.0f;
    if (w->panoramaY < 0.0f) w->panoramaY = 0.0f;
    if (w->panoramaY > kPanoramaHeightLimit) w->panoramaY = kPanoramaHeightLimit;
  }
  w->panoramaX -= w->panoramaSpeed;
  // The wrap spans 2700, three panels of 900. At 1800 the panel with offset -1800 stands at 0, and
  // at -900 the one with offset 900 does, so a panel stands in the same place on both sides of the
  // jump.
  if (w->panoramaX > 1800.0f) w->panoramaX = -900.0f;
  if (w->panoramaX < -900.0f) w->panoramaX = 1800.0f;
  LayoutElementPosSet(TITLE_SET_LOGO, 6, w->panoramaX, w->panoramaY);
  static constexpr float kPanels[5] = {0.0f, 900.0f, -900.0f, -1800.0f, 1800.0f};
  for (int i = 0; i < 5; ++i) {
    // A panel is drawn only within 780 of the centre. At a panorama x of 400 the panels fall at
    // 400, 1300, -500, -1400 and 2200, so elements 1 and 3 are shown.
    const float x = w->panoramaX + kPanels[i];
    LayoutElementShow(TITLE_SET_LOGO, 1 + i, x >= -780.0f && x <= 780.0f);
  }
}

const char* TitleAttractMovieNext() {
  // Flips before it is read, so the first call gives the .avi file and the next the .sfd file, in
  // turn.
  g_attractToggle ^= 1u;
  return g_attractToggle ? "movie/demo1.avi" : "movie/demo1.sfd";
}

TitleWork* TitleCurrentWork() { return g_current; }

void TitleDispatch(uint8_t* work) {
  auto* w = reinterpret_cast<TitleWork*>(work);
  g_current = w;
  // A state outside the table is ignored instead of calling through a bad entry.
  if (w->state >= 0 && w->state < TITLE_STATES) kTitleStates[w->state](w);
}

void TitleStartGame(TitleWork* w) {
  SystemWork& sw = *g_SystemWork;
  SystemWorkGame& g = sw.game;
  // The start values are written once; subStep then stays 1 and later frames only wait below for
  // the change-over.
  if (w->subStep == 0) {
    // Modes 5 and 6 count as normal, 1 and 3 do not.
    g.normalDifficulty = g.difficultyMode > 3;
    if (!(sw.sysFlags & SYS_FLAG_RESUME)) sw.sysFlags |= SYS_FLAG_NEW_GAME;
    g.previousRoom = 0xFFF;
    g.previousRoomOption = 0xFF;
    struct Start {
      uint16_t room;
      float x, y, z, angle;
    };
    static constexpr Start kBonus = {0x405, 28450.0f, -16798.0f, -40000.0f, -2.49f};
    static constexpr Start kTimed[RAID_STAGES] = {{0x400, -12400.0f, 2576.0f, 31080.0f, 2.486f},
                                                  {0x402, 21035.0f, 3065.0f, -26370.0f, -1.53f},
                                                  {0x403, 31558.0f, 8314.0f, 38823.0f, 2.345f},
                                                  {0x404, -640.0f, 0.0f, -15890.0f, 3.13f}};
    static constexpr Start kSide = {0x500, 26161.0f, 1111.0f, 1115.0f, -1.82f};
    const Start* start = nullptr;
    if (sw.sysFlags & SYS_FLAG_BONUS)
      start = &kBonus;
    else if (sw.sysFlags & SYS_FLAG_TIMED)
      start = &kTimed[w->stage >= 0 && w->stage < RAID_STAGES ? w->stage : 0];
    else if (sw.sysFlags & SYS_FLAG_SIDE_STORY)
      start = &kSide;
    g.roomOption = 0;
    g.roomOption2 = 0;
    if (start) {
      g.currentRoom = start->room;
      g.playerPos[0] = start->x;
      g.playerPos[1] = start->y;
      g.playerPos[2] = start->z;
      g.playerAngle = start->angle;
    } else if (sw.sysFlags & (SYS_FLAG_EXTRA_A | SYS_FLAG_EXTRA_B)) {
      g.currentRoom = 0x51F;
    } else {
      // An ordinary or resumed game takes its room, position and angle from the next-room fields.
      g.currentRoom = sw.nextRoom;
      for (int i = 0; i < 4; ++i) g.playerPos[i] = sw.nextPos[i];
      g.playerAngle = sw.nextAngle;
      g.roomOption = sw.nextRoomOption;
    }
    w->subStep = 1;
  }
  constexpr uint32_t kFadeWait = SYS_FLAG_BONUS | SYS_FLAG_TIMED | SYS_FLAG_EXTRA_A | SYS_FLAG_EXTRA_B |
                                 SYS_FLAG_SIDE_STORY;  // 0xC0805000
  // The extra modes are ready as soon as the fade has ended.
  if (sw.sysFlags & kFadeWait) {
    if (GameFadeRunning(0)) return;
  } else if (w->startSound && !SndSeIsPlaying(w->startSound)) {
    return;
  }
  // From here the title is taken down: textures and layouts are dropped before the file data is
  // freed, and the work block goes last because the lines above still read it.
  IdTexRelease(7);
  IdTexRelease(6);
  LayoutReset();
  GameRoomWorkFree();
  if (w->titleData) MemFree(w->titleData);
  w->titleData = nullptr;
  if (sw.sysFlags & kFadeWait) FreeBonusData(w);
  g.status3 &= ~STATUS3_TITLE;
  SsOpenHook();
  MemFree(w);
  // Cleared with the block so that TitleCurrentWork does not return freed memory.
  g_current = nullptr;
  // The display stays suspended as the mode goes back to 512 wide, and the task then continues as
  // GameTask.
  SysSetDisplaySuspend(1);
  SysSetDisplayMode(512, 448);
  DrawClearColourSetRgb(32, 32, 32);
  TaskChain(GameTask, 0);
}
