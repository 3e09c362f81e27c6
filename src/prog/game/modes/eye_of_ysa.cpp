/*
 * Counts kills, shots and hits in SystemWork and shows them, and runs the final results and the
 * chapter title card as small per-frame state machines. The final results keep their counters in
 * g_final: open, then count until it returns 1, then wait until it returns 1. The title card keeps
 * its pack and state in g_card: load, open, run until it returns false, then free.
 */
#include "prog/game/modes/eye_of_ysa.h"

#include <cstring>

#include "console/sys_assert.h"
#include "prog/menu/layout/layout.h"
#include "prog/menu/layout/layout_service.h"
#include "prog/menu/option/results.h"
#include "prog/render/idtex/idtex_keys.h"
#include "prog/render/idtex/idtex_service.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/seam/rt_menu_port.h"
#include "prog/runtime/seam/rt_sound_port.h"
#include "prog/game/states/game.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/scenario/stage/stage.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/hud/hud.h"

namespace {

// Includes the skip bit, so the skip button also counts as any button.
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
  // Chapter and total stop at the limit separately, so a full total does not hold back the chapter
  // count.
  if (g.chapterKills < STAT_KILLS_MAX) ++g.chapterKills;
  if (g.totalKills < STAT_KILLS_MAX) ++g.totalKills;
}

void GameStatAddShot() {
  SystemWorkGame& g = g_SystemWork->game;
  // Stops at the largest value, since wrapping to 0 would spoil the hit ratio.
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

YsaStats YsaChapterStats() {
  const SystemWorkGame& g = g_SystemWork->game;
  // Kills need no cap here because GameStatAddKill already limits them; the continues are capped
  // for display.
  return YsaStats{{YsaHitRatio(g.chapterHits, g.chapterShots), YsaHitRatio(g.totalHits, g.totalShots),
                   g.chapterKills, g.totalKills, Capped(g.chapterContinues, STAT_CONTINUES_MAX),
                   Capped(g.totalContinues, STAT_CONTINUES_MAX)}};
}

void YsaStatsDisplay() {
  const YsaStats stats = YsaChapterStats();
  // The first layout element of each number, in the order of YsaStats: value 2, the chapter kills,
  // goes to element 33.
  static constexpr int kFirst[6] = {1, 17, 33, 49, 65, 81};
  LayoutFrameSet(kStatsSet, 0, 10);
  LayoutFrameSet(kStatsSet, 16, 10);
  for (int i = 0; i < 6; ++i) LayoutNumberShow(4, stats.value[i], 1, kFirst[i], kStatsSet, 0);
}

// ---- Final results ----------------------------------------------------------------------------

void YsaFinalOpen(const uint8_t* pack, uint32_t size, int variant, int hideElement32) {
  IdTexLoadPackSlot(pack, size, 3, 7);
  IdTexLoadScreenKeyIcons();
  LayoutLoadPackSlot(pack, size, variant ? 5 : 4, LAYOUT_ALL, kStatsSet, 0, 0);
  if (variant && hideElement32) LayoutElementShow(kStatsSet, 32, 0);
  g_final = {};
}

int YsaFinalCount() {
  const SystemWorkGame& g = g_SystemWork->game;
  // The numbers show their end values from the first call; frame only measures how long they stay.
  // Without a skip, 255 calls return 0 and the next returns 1. A skip ends it on the same call.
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

// ---- Chapter title card -----------------------------------------------------------------------

void YsaTitleCardLoad() {
  // Loading again releases the earlier pack first, so g_card owns one at most.
  if (g_card.file) MemFree(g_card.file);
  g_card.file = GameLoadPackageNow("SS/___/ysa_sub.dat", &g_card.size);
}

bool YsaTitleCardLoaded() { return g_card.file != nullptr; }

void YsaTitleCardOpen(int code) {
  LayoutReset();
  IdTexReset();
  // Reads the pack in g_card, so YsaTitleCardLoad must have succeeded before.
  IdTexLoadPackSlot(g_card.file, g_card.size, 3, 6);
  IdTexLoadScreenKeyIcons();
  LayoutLoadPackSlot(g_card.file, g_card.size, 4, LAYOUT_ALL, kViewerSet, 0, 0);
  static constexpr int kPairs[4][2] = {{2, 18}, {3, 19}, {4, 20}, {5, 21}};
  // Highlights the pair of the given code and clears the others: code 23 gives index 2, elements 4
  // and 20.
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
      // A press before frame 162 cuts the intro short: it shows element 253 and starts elements 6
      // to 9 with 162, the frame at which the intro would end by itself.
      if (press && g_card.frame < 162 && !g_card.pressed) {
        g_card.pressed = 1;
        LayoutElementShow(kViewerSet, 253, 1);
        for (int e = 6; e <= 9; ++e) LayoutAnimStart(kViewerSet, e, 162);
      }
      if (g_card.frame >= 162 || g_card.pressed) g_card.state = 1;
      return true;
    case 1:
      // Looked at from the call after the intro ends, so the press that cut it short does not also
      // close the card.
      if (press) {
        LayoutFlagSet(kViewerSet, 254, LAYOUT_HIGHLIGHT, 1);
        BgmFadeTo(0, 400, 0);
        g_card.frame = 0;
        g_card.state = 2;
      }
      return true;
    case 2:
      // Returns true for 43 calls and false from the 44th on, leaving the music time to fade.
      return ++g_card.frame < 44;
    default:
      return false;
  }
}

void YsaTitleCardFree() {
  if (g_card.file) MemFree(g_card.file);
  // Clearing the pointer makes YsaTitleCardLoaded false and keeps a second call from freeing the
  // pack again.
  g_card.file = nullptr;
  g_card.size = 0;
}

void YsaHudRefresh() { HudInit(); }
