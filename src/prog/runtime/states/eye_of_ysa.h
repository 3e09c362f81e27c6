// The side story's own screens and the play statistics: the chapter title card, the chapter and
// final results, and the report viewer in which the player replays the summary cut-scene of any
// chapter reached so far and reads its report pages. The statistics live in the game part of
// SystemWork in every mode.
#pragma once

#include <cstdint>

enum : uint32_t { STAT_KILLS_MAX = 9999, STAT_CONTINUES_MAX = 999 };

// Counting, from the enemies and the weapons.
void GameStatAddKill();
void GameStatAddShot();
void GameStatAddHit();
// The chapter-end sequence clears the four chapter fields.
void GameStatChapterClear();

// hits x 100 / shots rounded half up; 0 with no shots.
uint32_t YsaHitRatio(uint32_t hits, uint32_t shots);

// The chapter statistics in display order: chapter and total hit ratio, chapter and total kills,
// chapter and total continues (at most 999).
struct YsaStats {
  uint32_t value[6];
};
YsaStats YsaChapterStats();
// Fills layout set 40 with them.
void YsaStatsDisplay();

// Final results: open with the results pack (slot 3 texture id 7; slot 4, or slot 5 for the second
// variant, as layout set 40), count (one call per frame, 1 when done), wait (1 when done).
void YsaFinalOpen(const uint8_t* pack, uint32_t size, int variant, int hideElement32);
int YsaFinalCount();
int YsaFinalWait();

// The report viewer.
enum : int { YSA_CHAPTERS = 5, YSA_EXIT_ITEM = 5, YSA_PAGES = 5 };
enum : int { YSA_LIST = 0, YSA_REPLAY = 1, YSA_PAGE = 2, YSA_LEAVE = 3, YSA_CLOSED = 4 };
struct YsaReport {
  uint8_t* file;         // "SS/___/ysa_rep.dat"
  uint32_t fileSize;
  int mode;              // 0 first open, 1 re-open
  int state;             // YSA_LIST ... YSA_LEAVE, YSA_CLOSED when left
  int step;
  const uint8_t* layouts[4];   // list, replay card, pages, intro
  const uint8_t* messages[2];
  int firstOpen;
  int frame;
  int cursor;            // 0 to 4 a chapter, 5 the exit item
  int page;
};
extern YsaReport g_YsaReport;
extern int g_YsaHighestChapter;  // kept between openings
void YsaReportLoad();
void YsaReportOpen(int mode);
void YsaReportSetChapter(int chapter);
// One frame; false once the viewer has been left.
bool YsaReportRun();
void YsaReportClose();
// The list's answer to the newly pressed pad word: moves the cursor; returns 1 to start the replay,
// -1 to leave, 0 otherwise.
int YsaReportListInput(uint32_t trg);
// Flag 8 of list item n (0 to 4 a chapter, 5 the exit item): the cursor's item, and the chapters past
// the highest one reached unless option bit 0x10000000 lists them all.
bool YsaReportItemFlag8(int item);
// The page step's answer: moves the page; returns 1 back to the list, 0 otherwise.
int YsaReportPageInput(uint32_t trg);

// The chapter title card (codes 21 to 24 for chapters 2 to 5).
void YsaTitleCardLoad();
void YsaTitleCardOpen(int code);
// One frame; false when finished.
bool YsaTitleCardRun();
void YsaTitleCardFree();

void YsaHudRefresh();
