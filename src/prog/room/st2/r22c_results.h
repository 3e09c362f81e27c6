// Room 0x22c's results state, the prizes and their sets, the best score and its board, the music-change
// banner and the end state of a course.
#pragma once

#include <cstdint>

// The course routines of states 3 and 4.
void R22cResults();
void R22cCourseEnd();
// Area 7: the best-score board.
void R22cArea7BestBoard(uint32_t);
// Every prize of the tally added to the inventory and cleared: their total.
int R22cHandOutPrizes();
// The completed prize sets rewarded once each (an event task's step).
void R22cCheckSets();
// Prize n (1 to 24) held in the inventory or the tally.
bool R22cPrizeOwned(int prize);
// The course's common prizes owned (0 to 5); complete: all five and its special prize.
int R22cCoursePrizesOwned(int course);
bool R22cCourseComplete(int course);
// One draw for the running course: true when it awarded the special prize.
bool R22cDrawPrize();
void R22cShowBanner();
