// The common family's use of the room's marker points (path/emi_block.h): jump-down and drop points,
// the ambush point above the member, the escape and exit points (the enabled door areas stand in
// without markers), the gather points that send a member home and the group points where members wait
// for each other before they set out together.
#pragma once

#include <cstdint>

class EmCommon;

int EmCommonCheckJumpDown(EmCommon* unit);
int EmCommonCheckDropPoint(EmCommon* unit);
int EmCommonCheckAmbush(EmCommon* unit, int argument);
// goalPoint = the chosen escape point (0, 0, 0 when none).
void EmCommonFindEscapePoint(EmCommon* unit);
// goalPoint = the exit paired with a near entry; false (goalPoint kept) without one.
bool EmCommonFindExitPair(EmCommon* unit);
int EmCommonCheckGatherPoint(EmCommon* unit);
int EmTryAmbushPoint(EmCommon* unit);
