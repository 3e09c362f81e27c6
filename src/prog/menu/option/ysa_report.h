// The side story's report viewer: the list of the chapters reached so far, the replay of a chapter's
// summary cut-scene and its report pages, one step a frame, from the package "SS/___/ysa_rep.dat".
#pragma once

#include <cstdint>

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
