// Room 0x22c's bonus events (set off by hits on the panels' spots), the two sliding panels and the
// bonus target that a streak calls up.
#pragma once

#include <cstdint>

// Event 0 to 6 of the running course (ignored outside it and while the cooldown runs).
void R22cRangeEvent(int event);
// The panels' task for the whole stay, and the bonus target's task.
void R22cPanelsTask(uint32_t);
void R22cBonusTargetTask(uint32_t);
// The kinds of panels A and B for a course: 15 and 14 for courses 3 and 4, else 13 and 12.
int R22cPanelKind(int course, int panel);
