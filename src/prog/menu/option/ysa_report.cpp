/*
 * Runs the report viewer as a state machine over one global record, in which state names the
 * screen and step the stage within it. The order is YsaReportLoad, YsaReportOpen, optionally
 * YsaReportSetChapter, then YsaReportRun once a frame until it returns false, and YsaReportClose.
 * The list, replay card, pages and intro take turns in the same layout set, so a screen loads its
 * own layout again whenever it is entered. The input functions only move the cursor or page and
 * report a decision; YsaReportRun makes the state changes.
 */
#include "prog/menu/option/ysa_report.h"

#include "prog/effect/fade/fade.h"
#include "prog/menu/layout/layout.h"
#include "prog/menu/layout/layout_service.h"
#include "prog/menu/mes/mes.h"
#include "prog/menu/mes/mes_service.h"
#include "prog/menu/seam/menu_host.h"
#include "prog/render/idtex/idtex_keys.h"
#include "prog/render/idtex/idtex_service.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/runtime/seam/rt_menu_port.h"
#include "prog/runtime/states/game_state.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/scenario/event/evt_replay.h"
#include "prog/sound/movie/movie.h"
#include "prog/sound/request/snd_request.h"

YsaReport g_YsaReport;
int g_YsaHighestChapter = 0;

namespace {

constexpr int kViewerSet = 44;

}  // namespace

void YsaReportLoad() {
  YsaReport& r = g_YsaReport;
  if (r.file) MemFree(r.file);
  r.file = GameLoadPackageNow("SS/___/ysa_rep.dat", &r.fileSize);
}

void YsaReportOpen(int mode) {
  YsaReport& r = g_YsaReport;
  // Slots 6 to 9 hold the list, replay card, pages and intro, the same numbers YsaReportRun loads
  // by.
  for (int i = 0; i < 4; ++i) r.layouts[i] = DataPackSlot(r.file, r.fileSize, 6 + i);
  r.messages[0] = DataPackSlot(r.file, r.fileSize, 3);
  r.messages[1] = DataPackSlot(r.file, r.fileSize, 4);
  r.cursor = 0;
  r.page = 0;
  r.firstOpen = 1;
  r.frame = 0;
  r.mode = mode;
  IdTexReset();
  LayoutReset();
  IdTexLoadPackSlot(r.file, r.fileSize, 5, 7);
  IdTexLoadScreenKeyIcons();
  LayoutViewerFlagSet(1);
  r.state = YSA_LIST;
  // Mode 0 goes straight to the intro; other modes first wait for a running fade and then fade in
  // to the list.
  r.step = mode == 0 ? 4 : 0;
}

void YsaReportSetChapter(int chapter) {
  if (chapter < 0) chapter = 0;
  if (chapter >= YSA_CHAPTERS) chapter = YSA_CHAPTERS - 1;
  g_YsaReport.cursor = chapter;
  // The highest chapter only rises, so choosing an earlier one does not take later ones off the
  // list. A chapter of 7 is first limited to 4.
  if (chapter > g_YsaHighestChapter) g_YsaHighestChapter = chapter;
}

int YsaReportListInput(uint32_t trg) {
  YsaReport& r = g_YsaReport;
  const int highest = g_YsaHighestChapter;
  if (trg & PADW_CANCEL) {
    // Leaving by cancel takes two presses: the first moves the cursor to the exit item, the second
    // leaves.
    if (r.cursor == YSA_EXIT_ITEM) return -1;
    r.cursor = YSA_EXIT_ITEM;
    SndSysPlay(6);
    return 0;
  }
  if (trg & PADW_CONFIRM) {
    if (r.cursor == YSA_EXIT_ITEM) return -1;
    SndSysPlay(4);
    return 1;
  }
  const int before = r.cursor;
  if (trg & PADW_MENU_UP) {
    if (r.cursor == YSA_EXIT_ITEM)
      r.cursor = highest;
    else if (r.cursor > 0)
      --r.cursor;
  } else if (trg & PADW_MENU_DOWN) {
    // The cursor jumps over chapters not yet reached. With 2 as the highest, down from 2 goes to
    // the exit item 5 and up from there returns to 2; down on 5 stays there.
    if (r.cursor >= highest)
      r.cursor = YSA_EXIT_ITEM;
    else
      ++r.cursor;
  }
  if (r.cursor != before) SndSysPlay(6);
  return 0;
}

int YsaReportPageInput(uint32_t trg) {
  YsaReport& r = g_YsaReport;
  const int before = r.page;
  if (trg & PADW_CANCEL) return 1;
  if (trg & PADW_CONFIRM) {
    // Confirm turns pages like right does, but on the last page it ends the report.
    if (r.page >= YSA_PAGES - 1) return 1;
    ++r.page;
  } else if (trg & PADW_MENU_RIGHT) {
    if (r.page < YSA_PAGES - 1) ++r.page;
  } else if (trg & PADW_MENU_LEFT) {
    if (r.page > 0) --r.page;
  }
  if (r.page != before) SndSysPlay(34);
  return 0;
}

bool YsaReportItemFlag8(int item) {
  if (item == g_YsaReport.cursor) return true;
  // One bit serves both looks; the cursor never rests on a chapter past the highest one reached.
  const bool all = g_OptionWork->progressBits & PROGRESS_ALL_CHAPTERS;
  // With the highest at 2, the cursor on 0 and the option bit clear, items 0, 3 and 4 are flagged.
  // The exit item is flagged only under the cursor.
  return item < YSA_CHAPTERS && !all && item > g_YsaHighestChapter;
}

namespace {

void ListDraw(const YsaReport& r) {
  for (int item = 0; item <= YSA_EXIT_ITEM; ++item)
    LayoutFlagSet(kViewerSet, 1 + item, LAYOUT_HIGHLIGHT, YsaReportItemFlag8(item));
  LayoutFrameSet(kViewerSet, 20, r.frame % 300);
  LayoutFrameSet(kViewerSet, 21, r.frame % 500);
}

void PageShow(const YsaReport& r) {
  static constexpr int kBase[YSA_CHAPTERS] = {0, 5, 10, 15, 20};
  MesClose(0);
  // The exit item has no entry in kBase, so it falls back to chapter 0.
  const int chapter = r.cursor < YSA_CHAPTERS ? r.cursor : 0;
  // Each chapter has five messages in a row: page 2 of chapter 3 opens message 15 + 2 = 17, at
  // 256, 192.
  MesWindowOpen(kBase[chapter] + r.page, static_cast<int>(0.8f * 320.0f), static_cast<int>(0.8f * 240.0f), 1, 0, 0, 4);
  LayoutFrameSet(kViewerSet, 17, (r.page + 1) % 10);
  LayoutFrameSet(kViewerSet, 18, YSA_PAGES % 10);
  LayoutElementShow(kViewerSet, 1, r.page > 0);
  LayoutElementShow(kViewerSet, 2, r.page < YSA_PAGES - 1);
  LayoutElementShow(kViewerSet, 3, r.page < YSA_PAGES - 1);
}

}  // namespace

bool YsaReportRun() {
  YsaReport& r = g_YsaReport;
  ++r.frame;
  const uint32_t trg = static_cast<uint32_t>(g_PadWork.TRG);
  switch (r.state) {
    case YSA_LIST:
      switch (r.step) {
        case 0:
          if (GameFadeRunning(0)) break;
          FadeFromBlack(0, 10);
          r.step = r.firstOpen && r.mode == 0 ? 4 : 1;
          break;
        case 4:  // the intro
          LayoutLoadPackSlot(r.file, r.fileSize, 6 + 3, LAYOUT_ALL, kViewerSet, 0, 0);
          SndSysPlay(2);
          r.frame = 0;
          r.step = 5;
          break;
        case 5:
          // The counter was cleared on entering the intro, so it is unloaded on the 30th call
          // after that.
          if (r.frame >= 30) {
            LayoutUnload(LAYOUT_ALL, kViewerSet);
            r.step = 1;
          }
          break;
        case 1:
          LayoutLoadPackSlot(r.file, r.fileSize, 6 + 0, LAYOUT_ALL, kViewerSet, 0, 0);
          // Only the first showing plays the opening sound; a return from the pages starts the
          // animations of elements 10 to 13 at 45 instead.
          if (r.firstOpen)
            SndSysPlay(27);
          else
            for (int i = 0; i < 4; ++i) LayoutAnimStart(kViewerSet, 10 + i, 45);
          r.firstOpen = 0;
          r.step = 2;
          break;
        default: {
          const int action = YsaReportListInput(trg);
          // Drawn after the input, so the highlight follows a press in the same frame.
          ListDraw(r);
          if (action < 0) {
            FadeToBlack(0, 10);
            r.state = YSA_LEAVE;
            r.step = 0;
          } else if (action > 0) {
            r.state = YSA_REPLAY;
            r.step = 0;
            // The replay's wait counts from here: without the reset, its test for frame 17 could
            // pass at once.
            r.frame = 0;
          }
          break;
        }
      }
      return true;
    case YSA_REPLAY:
      if (r.step == 0) {
        if (r.frame >= 17) {
          LayoutLoadPackSlot(r.file, r.fileSize, 6 + 1, LAYOUT_ALL, kViewerSet, 0, 0);
          MenuHostGet().EventReplay(EvtReplayChapterBase(6, r.cursor));
          r.step = 1;
        }
        return true;
      }
      // The movie is first tested on the call after the replay was started; the pages follow once
      // it has stopped.
      if (MoviePlaying()) return true;
      FadeStop(2);
      r.state = YSA_PAGE;
      r.step = 0;
      r.page = 0;
      return true;
    case YSA_PAGE:
      if (r.step == 0) {
        LayoutLoadPackSlot(r.file, r.fileSize, 6 + 2, LAYOUT_ALL, kViewerSet, 0, 0);
        FadeFromBlack(0, 10);
        PageShow(r);
        r.step = 1;
        return true;
      }
      {
        const int page = r.page;
        if (YsaReportPageInput(trg)) {
          MesClose(0);
          r.state = YSA_LIST;
          // Step 1 loads the list's layout again, since the pages have used the same set, and
          // passes over the fade and intro.
          r.step = 1;
        } else if (r.page != page) {
          PageShow(r);
        }
      }
      return true;
    case YSA_LEAVE:
      if (GameFadeRunning(0)) return true;
      r.state = YSA_CLOSED;
      return false;
    default:
      return false;
  }
}

void YsaReportClose() {
  YsaReport& r = g_YsaReport;
  LayoutViewerFlagSet(0);
  LayoutReset();
  if (r.file) MemFree(r.file);
  // Cleared so that the next YsaReportLoad does not free the package a second time.
  r.file = nullptr;
  r.fileSize = 0;
  r.state = YSA_CLOSED;
}
