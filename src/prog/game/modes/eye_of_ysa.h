// The side story's own screens and the play statistics: the chapter title card, the chapter and
// final results, and the report viewer in which the player replays the summary cut-scene of any
// chapter reached so far and reads its report pages. The statistics live in the game part of
// SystemWork in every mode.
#pragma once

#include <cstdint>

// Counting, from the enemies and the weapons.
void GameStatAddKill();
void GameStatAddShot();
void GameStatAddHit();
// The chapter-end sequence clears the four chapter fields.
void GameStatChapterClear();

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

// The chapter title card (codes 21 to 24 for chapters 2 to 5).
void YsaTitleCardLoad();
// Whether the card's data are loaded.
bool YsaTitleCardLoaded();
void YsaTitleCardOpen(int code);
// One frame; false when finished.
bool YsaTitleCardRun();
void YsaTitleCardFree();

void YsaHudRefresh();
