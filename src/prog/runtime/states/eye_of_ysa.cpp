#include "prog/runtime/states/eye_of_ysa.h"

#include <cstring>

#include "console/sys_assert.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/services/svc_effect.h"
#include "prog/runtime/services/svc_menu.h"
#include "prog/runtime/services/svc_scenario.h"
#include "prog/runtime/services/svc_sound.h"
#include "prog/runtime/services/svc_world.h"
#include "prog/runtime/states/game.h"
#include "prog/runtime/states/ps2scheduler.h"

YsaReport g_YsaReport;
int g_YsaHighestChapter = 0;

namespace {

constexpr uint32_t kPadAny = 0xC0010000u;
constexpr uint32_t kPadSkip = 0x10000u;
constexpr int kStatsSet = 40;
constexpr int kViewerSet = 44;

uint32_t Trg() { return static_cast<uint32_t>(g_PadWork.TRG); }

uint32_t Capped(uint32_t n, uint32_t cap) { return n > cap ? cap : n; }

// Final results.
struct Final {
  int frame;
  int wait;
} g_final;

// Chapter title card.
struct TitleCard {
  uint8_t* file;
  uint32_t size;
  int frame;
  int state;
  int code;
  int pressed;
} g_card;

void ShowPlayTime(uint32_t seconds) {
  uint32_t h, m, s;
  SysSplitSeconds(seconds, &h, &m, &s);
  LayoutNumberShow(2, h, 0, 21, kStatsSet, 0);
  LayoutNumberShow(2, m, 0, 19, kStatsSet, 0);
  LayoutNumberShow(2, s, 0, 17, kStatsSet, 0);
}

}  // namespace

// ---- Statistics -------------------------------------------------------------------------------

void GameStatAddKill() {
  SystemWorkGame& g = g_SystemWork->game;
  if (g.chapterKills < STAT_KILLS_MAX) ++g.chapterKills;
  if (g.totalKills < STAT_KILLS_MAX) ++g.totalKills;
}

void GameStatAddShot() {
  SystemWorkGame& g = g_SystemWork->game;
  if (g.chapterShots != UINT32_MAX) ++g.chapterShots;
  if (g.totalShots != UINT32_MAX) ++g.totalShots;
}

void GameStatAddHit() {
  SystemWorkGame& g = g_SystemWork->game;
  if (g.chapterHits != UINT32_MAX) ++g.chapterHits;
  if (g.totalHits != UINT32_MAX) ++g.totalHits;
}

void GameStatChapterClear() {
  SystemWorkGame& g = g_SystemWork->game;
  g.chapterContinues = 0;
  g.chapterKills = 0;
  g.chapterHits = 0;
  g.chapterShots = 0;
}

uint32_t YsaHitRatio(uint32_t hits, uint32_t shots) {
  if (shots == 0) return 0;
  return static_cast<uint32_t>((uint64_t{hits} * 200 + shots) / (uint64_t{shots} * 2));
}

YsaStats YsaChapterStats() {
  const SystemWorkGame& g = g_SystemWork->game;
  return YsaStats{{YsaHitRatio(g.chapterHits, g.chapterShots), YsaHitRatio(g.totalHits, g.totalShots),
                   g.chapterKills, g.totalKills, Capped(g.chapterContinues, STAT_CONTINUES_MAX),
                   Capped(g.totalContinues, STAT_CONTINUES_MAX)}};
}

void YsaStatsDisplay() {
  const YsaStats stats = YsaChapterStats();
  static constexpr int kFirst[6] = {1, 17, 33, 49, 65, 81};
  LayoutFrameSet(kStatsSet, 0, 10);
  LayoutFrameSet(kStatsSet, 16, 10);
  for (int i = 0; i < 6; ++i) LayoutNumberShow(4, stats.value[i], 1, kFirst[i], kStatsSet, 0);
}

// ---- Final results ----------------------------------------------------------------------------

void YsaFinalOpen(const uint8_t* pack, uint32_t size, int variant, int hideElement32) {
  IdTexLoadPackSlot(pack, size, 3, 7);
  LayoutLoadPackSlot(pack, size, variant ? 5 : 4, LAYOUT_ALL, kStatsSet, 0, 0);
  if (variant && hideElement32) LayoutElementShow(kStatsSet, 32, 0);
  g_final = {};
}

int YsaFinalCount() {
  const SystemWorkGame& g = g_SystemWork->game;
  if (Trg() & kPadSkip) g_final.frame = 255;
  LayoutFrameSet(kStatsSet, 0, 10);
  LayoutNumberShow(4, YsaHitRatio(g.totalHits, g.totalShots), 1, 1, kStatsSet, 0);
  LayoutNumberShow(4, g.totalKills, 1, 33, kStatsSet, 0);
  LayoutNumberShow(4, Capped(g.totalContinues, STAT_CONTINUES_MAX), 1, 49, kStatsSet, 0);
  ShowPlayTime(g.playTime);
  if (g_final.frame >= 255) return 1;
  ++g_final.frame;
  return 0;
}

int YsaFinalWait() {
  if (++g_final.wait >= 300 || (Trg() & kPadAny)) return 1;
  return 0;
}

// ---- Report viewer ----------------------------------------------------------------------------

void YsaReportLoad() {
  YsaReport& r = g_YsaReport;
  if (r.file) MemFree(r.file);
  r.file = GameLoadPackageNow("SS/___/ysa_rep.dat", &r.fileSize);
}

void YsaReportOpen(int mode) {
  YsaReport& r = g_YsaReport;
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
  LayoutViewerFlagSet(1);
  r.state = YSA_LIST;
  r.step = mode == 0 ? 4 : 0;
}

void YsaReportSetChapter(int chapter) {
  if (chapter < 0) chapter = 0;
  if (chapter >= YSA_CHAPTERS) chapter = YSA_CHAPTERS - 1;
  g_YsaReport.cursor = chapter;
  if (chapter > g_YsaHighestChapter) g_YsaHighestChapter = chapter;
}

int YsaReportListInput(uint32_t trg) {
  YsaReport& r = g_YsaReport;
  const int highest = g_YsaHighestChapter;
  if (trg & PADW_CANCEL) {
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
  const int chapter = r.cursor < YSA_CHAPTERS ? r.cursor : 0;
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
  const uint32_t trg = Trg();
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
          if (r.frame >= 30) {
            LayoutUnload(LAYOUT_ALL, kViewerSet);
            r.step = 1;
          }
          break;
        case 1:
          LayoutLoadPackSlot(r.file, r.fileSize, 6 + 0, LAYOUT_ALL, kViewerSet, 0, 0);
          if (r.firstOpen)
            SndSysPlay(27);
          else
            for (int i = 0; i < 4; ++i) LayoutAnimStart(kViewerSet, 10 + i, 45);
          r.firstOpen = 0;
          r.step = 2;
          break;
        default: {
          const int action = YsaReportListInput(trg);
          ListDraw(r);
          if (action < 0) {
            FadeToBlack(0, 10);
            r.state = YSA_LEAVE;
            r.step = 0;
          } else if (action > 0) {
            r.state = YSA_REPLAY;
            r.step = 0;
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
          EvtReplay(EvtReplayChapterBase(6, r.cursor));
          r.step = 1;
        }
        return true;
      }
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
  r.file = nullptr;
  r.fileSize = 0;
  r.state = YSA_CLOSED;
}

// ---- Chapter title card -----------------------------------------------------------------------

void YsaTitleCardLoad() {
  if (g_card.file) MemFree(g_card.file);
  g_card.file = GameLoadPackageNow("SS/___/ysa_sub.dat", &g_card.size);
}

void YsaTitleCardOpen(int code) {
  LayoutReset();
  IdTexReset();
  IdTexLoadPackSlot(g_card.file, g_card.size, 3, 6);
  LayoutLoadPackSlot(g_card.file, g_card.size, 4, LAYOUT_ALL, kViewerSet, 0, 0);
  static constexpr int kPairs[4][2] = {{2, 18}, {3, 19}, {4, 20}, {5, 21}};
  for (int i = 0; i < 4; ++i)
    for (int e : kPairs[i]) LayoutFlagSet(kViewerSet, e, LAYOUT_HIGHLIGHT, i == code - 21);
  LayoutElementShow(kViewerSet, 254, 0);
  LayoutElementShow(kViewerSet, 253, 0);
  BgmPlay(0, 80, BGM_FLAGS_SCREEN_MUSIC, 0, 0);
  g_card.frame = 0;
  g_card.state = 0;
  g_card.code = code;
  g_card.pressed = 0;
}

bool YsaTitleCardRun() {
  const bool press = Trg() & kPadAny;
  switch (g_card.state) {
    case 0:
      ++g_card.frame;
      if (press && g_card.frame < 162 && !g_card.pressed) {
        g_card.pressed = 1;
        LayoutElementShow(kViewerSet, 253, 1);
        for (int e = 6; e <= 9; ++e) LayoutAnimStart(kViewerSet, e, 162);
      }
      if (g_card.frame >= 162 || g_card.pressed) g_card.state = 1;
      return true;
    case 1:
      if (press) {
        LayoutFlagSet(kViewerSet, 254, LAYOUT_HIGHLIGHT, 1);
        BgmFadeTo(0, 400, 0);
        g_card.frame = 0;
        g_card.state = 2;
      }
      return true;
    case 2:
      return ++g_card.frame < 44;
    default:
      return false;
  }
}

void YsaTitleCardFree() {
  if (g_card.file) MemFree(g_card.file);
  g_card.file = nullptr;
  g_card.size = 0;
}

void YsaHudRefresh() { HudInit(); }
