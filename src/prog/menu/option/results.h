// The statistic screens: the chapter results, the final records and rank, and the extras screen of
// the last room; all in layout set 40 of the main layout from a results package (a DataPack).
#pragma once

#include <cstdint>

enum : uint32_t { RESULTS_RECORDS_FRAMES = 255, RESULTS_WAIT_FRAMES = 300 };
// The most kills and continues the statistics show.
enum : uint32_t { STAT_KILLS_MAX = 9999, STAT_CONTINUES_MAX = 999 };

// Digits of a value into elements first + i (direction 0) or first - i (direction 1), i = 0 the
// units; with suppression the leading zeros are hidden (the units always show).
void DigitRowShow(int length, uint32_t value, bool suppress, int first, int set, int direction);
// hits x 100 / shots rounded half up; 0 with no shots.
uint32_t YsaHitRatio(uint32_t hits, uint32_t shots);

void ResultsChapterInit(const uint8_t* pack, uint32_t size, int chapter);
void ResultsChapterStep();
void ResultsRecordsInit(const uint8_t* pack, uint32_t size);
// 1 after 255 frames (TRG 0x10000 jumps there).
int ResultsRecordsStep();
void ResultsRankInit(const uint8_t* pack, uint32_t size, int flag);
// 1 after 300 frames, confirm, cancel or TRG 0x10000.
int ResultsWaitStep();
void ResultsHudRestore();
void ResultsSetFrame(int frame);

// The extras screen: shown once, in difficulty mode 6, while option bit 13 is clear.
bool ExtrasDue();
void ExtrasInit();
// True while the screen runs.
bool ExtrasStep(int message);

// The chapter results screen over its file's data (false when it cannot start), moved to a frame of
// its layout animation, and ended.
bool ResultsScreenStart(const void* data, uint32_t size, int index);
void ResultsScreenSetFrame(int frame);
void ResultsScreenEnd();
