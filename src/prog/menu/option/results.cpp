/*
 * Fills the statistic screens by setting digit pictures on the elements of one layout set. The
 * chapter, records and rank screens each begin with an Init call, which goes through Open to
 * replace the textures and the layout and to clear the shared frame counter. The step functions
 * then write the figures from the system work or count frames until the screen may end. The extras
 * screen uses the same Open, but it reads and owns its package and runs a state machine of its
 * own.
 */
#include "prog/menu/option/results.h"

#include <algorithm>

#include "prog/menu/mes/mes.h"
#include "prog/menu/seam/menu_host.h"
#include "prog/menu/seam/menu_layout.h"
#include "prog/render/idtex/idtex_keys.h"
#include "prog/render/idtex/idtex_service.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/seam/rt_menu_port.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/scenario/command/sce_com.h"

namespace {

constexpr int M = MENU_LAYOUT_MAIN;
MenuLayout& L() { return MenuLayoutGet(); }
MenuHost& H() { return MenuHostGet(); }
uint32_t Trg() { return static_cast<uint32_t>(g_PadWork.TRG); }

enum : int { SET_RESULTS = 40, TEXTURE_RELEASED = 4, TEXTURE_OWNER = 7, BUCKET = 13, PRIORITY = 6, PRIORITY_AGAIN = 4 };
enum : uint32_t { SLOT_TEXTURES = 3, SLOT_LAYOUT = 4, SLOT_RANK = 5 };
enum : int { PICTURE_PERCENT = 10, PICTURE_SEPARATOR = 11 };
enum : int { DIRECTION_UP = 0, DIRECTION_DOWN = 1 };

struct Results {
  int chapter = 0;
  // Shared by the records step and the wait step, and cleared only in Open. A wait begun straight
  // after the records, without an Init between them, would start at 255 and have 45 frames left.
  uint32_t frame = 0;
} g_results;

struct Extras {
  // Owned here: ExtrasInit frees a package left from an earlier run, and the last state of
  // ExtrasStep frees the current one.
  uint8_t* file = nullptr;
  uint32_t size = 0;
  int state = 0;
  int frames = 0;
} g_extras;

void Open(const uint8_t* pack, uint32_t size, uint32_t layoutSlot) {
  IdTexRelease(TEXTURE_RELEASED);
  L().Reset(M);
  IdTexLoadPackSlot(pack, size, SLOT_TEXTURES, TEXTURE_OWNER);
  uint32_t length = 0;
  const uint8_t* block = DataPackSlotSized(pack, size, layoutSlot, &length);
  L().Load(M, block, length, LAYOUT_ALL, SET_RESULTS, BUCKET, PRIORITY);
  g_results.frame = 0;
}

void Picture(int element, int picture) {
  L().SetPicture(M, SET_RESULTS, element, picture);
  L().Show(M, SET_RESULTS, element, true);
}

// Digits into listed elements, units first.
template <size_t N>
void DigitsShow(const int (&elements)[N], uint32_t value, bool suppress) {
  uint32_t high = 0;
  for (size_t i = N; i-- > 0;) {
    uint32_t p = 1;
    for (size_t k = 0; k < i; ++k) p *= 10;
    const uint32_t digit = value / p % 10;
    // Once a digit other than 0 has been met, high stays nonzero, so inner zeros are shown. With
    // four elements, 205 hides the thousands and shows 2, 0 and 5.
    high |= digit;
    const bool shown = !suppress || high != 0 || i == 0;
    if (shown)
      Picture(elements[i], static_cast<int>(digit));
    else
      L().Show(M, SET_RESULTS, elements[i], false);
  }
}

void ChapterLabel(int index, int major, int minorElement, int separator) {
  int chapter = 0, sub = 0;
  SceChapterNumber(index, &chapter, &sub);
  Picture(major, chapter % 10);
  Picture(separator, PICTURE_SEPARATOR);
  Picture(minorElement, sub % 10);
}

uint32_t Continues(uint32_t n) { return std::min<uint32_t>(n, STAT_CONTINUES_MAX); }

}  // namespace

uint32_t YsaHitRatio(uint32_t hits, uint32_t shots) {
  if (shots == 0) return 0;
  // Doubling both sides and adding shots rounds without fractions: 1 hit in 8 shots gives (200 +
  // 8) / 16 = 13. The products are 64-bit because hits x 200 can pass the 32-bit range.
  return static_cast<uint32_t>((uint64_t{hits} * 200 + shots) / (uint64_t{shots} * 2));
}

void DigitRowShow(int length, uint32_t value, bool suppress, int first, int set, int direction) {
  uint32_t p = 1;
  // p becomes the weight of the highest place shown, 100 for length 3. Digits above it are
  // dropped, so callers limit the value first where it could be longer: 1234 in three places would
  // read 234.
  for (int i = 1; i < length; ++i) p *= 10;
  bool shownHigher = false;
  for (int i = length - 1; i >= 0; --i, p /= 10) {
    const uint32_t digit = value / p % 10;
    // With first 8, direction down and the value 75, element 6 is hidden, element 7 shows 7 and
    // element 8 shows 5.
    const int element = direction == DIRECTION_UP ? first + i : first - i;
    shownHigher |= digit != 0;
    if (!suppress || shownHigher || i == 0) {
      L().SetPicture(M, set, element, static_cast<int>(digit));
      L().Show(M, set, element, true);
    } else {
      L().Show(M, set, element, false);
    }
  }
}

void ResultsChapterInit(const uint8_t* pack, uint32_t size, int chapter) {
  Open(pack, size, SLOT_LAYOUT);
  IdTexLoadScreenKeyIcons();  // the bound keys' icons in place of the pad buttons' pictures
  g_results.chapter = chapter;
}

void ResultsChapterStep() {
  const SystemWorkGame& g = g_SystemWork->game;
  ChapterLabel(g_results.chapter, 0, 2, 1);
  // The second label takes the index after the finished chapter's.
  ChapterLabel(g_results.chapter + 1, 3, 5, 4);
  int chapter = 0, sub = 0;
  SceChapterNumber(g_results.chapter, &chapter, &sub);
  // The limit at 0 keeps a sub number of 0 from giving picture -1.
  Picture(26, std::max(sub - 1, 0) % 10);
  DigitRowShow(3, YsaHitRatio(g.chapterHits, g.chapterShots), true, 8, SET_RESULTS, DIRECTION_DOWN);
  Picture(9, PICTURE_PERCENT);
  DigitRowShow(3, YsaHitRatio(g.totalHits, g.totalShots), true, 12, SET_RESULTS, DIRECTION_DOWN);
  Picture(13, PICTURE_PERCENT);
  // The elements are listed because the thousands digit, 27, does not follow on from the other
  // three. The limit of 9999 keeps the value within four digits.
  DigitsShow({16, 15, 14, 27}, std::min<uint32_t>(g.chapterKills, STAT_KILLS_MAX), true);
  DigitsShow({19, 18, 17, 28}, std::min<uint32_t>(g.totalKills, STAT_KILLS_MAX), true);
  DigitRowShow(3, Continues(g.chapterContinues), true, 22, SET_RESULTS, DIRECTION_DOWN);
  DigitRowShow(3, Continues(g.totalContinues), true, 25, SET_RESULTS, DIRECTION_DOWN);
}

void ResultsRecordsInit(const uint8_t* pack, uint32_t size) { Open(pack, size, SLOT_LAYOUT); }

int ResultsRecordsStep() {
  const SystemWorkGame& g = g_SystemWork->game;
  // A skip moves the counter and elements 4 to 7 to the last frame together, so the figures are
  // still written below and this same call returns 1.
  if (Trg() & PADW_RESULTS_SKIP) {
    g_results.frame = RESULTS_RECORDS_FRAMES;
    for (int e = 4; e <= 7; ++e) L().SetFrame(M, SET_RESULTS, e, RESULTS_RECORDS_FRAMES);
  }
  DigitRowShow(3, YsaHitRatio(g.totalHits, g.totalShots), true, 3, SET_RESULTS, DIRECTION_DOWN);
  DigitRowShow(4, std::min<uint32_t>(g.totalKills, STAT_KILLS_MAX), true, 20, SET_RESULTS, DIRECTION_DOWN);
  DigitRowShow(3, Continues(g.totalContinues), true, 35, SET_RESULTS, DIRECTION_DOWN);
  uint32_t hours = 0, minutes = 0, seconds = 0;
  SysSplitSeconds(g.playTime, &hours, &minutes, &seconds);
  // Times keep their leading zeros, so 5 minutes reads 05.
  DigitRowShow(2, hours, false, 54, SET_RESULTS, DIRECTION_DOWN);
  DigitRowShow(2, minutes, false, 52, SET_RESULTS, DIRECTION_DOWN);
  DigitRowShow(2, seconds, false, 50, SET_RESULTS, DIRECTION_DOWN);
  Picture(48, PICTURE_SEPARATOR);
  L().Show(M, SET_RESULTS, 0, false);
  if (g_results.frame >= RESULTS_RECORDS_FRAMES) return 1;
  ++g_results.frame;
  return 0;
}

void ResultsRankInit(const uint8_t* pack, uint32_t size, int flag) {
  Open(pack, size, SLOT_RANK);
  if (flag == 1) {
    L().Show(M, SET_RESULTS, 32, false);
    L().Show(M, SET_RESULTS, 33, false);
  }
}

int ResultsWaitStep() {
  // A press raises the counter to its end, so the test below answers 1 in the same call.
  if (Trg() & (PADW_CONFIRM | PADW_CANCEL | PADW_RESULTS_SKIP)) g_results.frame = RESULTS_WAIT_FRAMES;
  if (g_results.frame >= RESULTS_WAIT_FRAMES) return 1;
  ++g_results.frame;
  return 0;
}

void ResultsHudRestore() { H().HudRebuild(); }

void ResultsSetFrame(int frame) { L().SetFrame(M, LAYOUT_ALL, LAYOUT_ALL, frame); }

// ---- The chapter results screen as the chapter-end sequence runs it ------------------------------

bool ResultsScreenStart(const void* data, uint32_t size, int index) {
  const auto* pack = static_cast<const uint8_t*>(data);
  uint32_t length = 0;
  // The layout slot is checked before ResultsChapterInit, since Open releases textures and resets
  // the main layout. A package without that slot therefore leaves the current screen as it was.
  if (!pack || !DataPackSlotSized(pack, size, SLOT_LAYOUT, &length)) return false;
  ResultsChapterInit(pack, size, index);
  // The figures are written once here; ResultsScreenSetFrame afterwards moves only the layout's
  // animation.
  ResultsChapterStep();
  return true;
}

void ResultsScreenSetFrame(int frame) { ResultsSetFrame(frame); }

void ResultsScreenEnd() {
  L().Unload(M, LAYOUT_ALL, SET_RESULTS);
  IdTexRelease(TEXTURE_OWNER);
  ResultsHudRestore();
}

// ---- The extras screen ----------------------------------------------------------------------------

bool ExtrasDue() {
  return g_SystemWork->game.difficultyMode == 6 && !(g_OptionWork->optionBits & OPTION_EXTRAS_SEEN);
}

void ExtrasInit() {
  Extras& e = g_extras;
  if (e.file) MemFree(e.file);
  e = Extras{};
  e.file = GameLoadPackageNow("SS/___/omk_s0.dat", &e.size);
  Open(e.file, e.size, SLOT_LAYOUT);
  // The flag is set as the screen opens, not when the player confirms it, so ExtrasDue no longer
  // asks for it from this point on.
  OptionFlagSet(OPTION_BIT_EXTRAS_SEEN);
}

bool ExtrasStep(int message) {
  Extras& e = g_extras;
  enum : int { FADE_SLOT = 2, FADE_FRAMES = 10, WAIT_FRAMES = 30, MESSAGE_X = 100, MESSAGE_STYLE = 0xF1 };
  switch (e.state) {
    case 0: {
      for (int slot = 0; slot < 4; ++slot) H().FadeStop(slot);
      H().FadeFromBlack(FADE_SLOT, FADE_FRAMES, 0);
      uint32_t length = 0;
      const uint8_t* block = DataPackSlotSized(e.file, e.size, SLOT_LAYOUT, &length);
      L().Load(M, block, length, LAYOUT_ALL, SET_RESULTS, BUCKET, PRIORITY_AGAIN);
      // The text is raised by the height of both fonts: heights of 24 and 16 would put it at 295.
      const int y = 335 - L().MesFontHeight(0) - L().MesFontHeight(1);
      H().SceneMessage(message, MESSAGE_STYLE, 1, MESSAGE_X, y);
      e.state = 1;
      e.frames = 0;
      return true;
    }
    case 1:
      if (H().FadeRunning(FADE_SLOT)) return true;
      // Counting starts only after the fade has ended, and the 30th counted call opens the screen
      // to input. A confirm pressed before that has no effect, because the pad is read only in
      // state 2.
      if (++e.frames >= WAIT_FRAMES) e.state = 2;
      return true;
    case 2:
      if (Trg() & PADW_CONFIRM) {
        for (int w = 0; w < MES_WINDOWS; ++w) L().MesClose(w);
        H().FadeToBlack(FADE_SLOT, FADE_FRAMES, 0);
        e.state = 3;
      }
      return true;
    default:
      if (H().FadeRunning(FADE_SLOT)) return true;
      if (e.file) MemFree(e.file);
      // The reset also returns the state to 0, so after the false answer ExtrasInit must run
      // before another step; state 0 needs a loaded file.
      e = Extras{};
      return false;
  }
}
