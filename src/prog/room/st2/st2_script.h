// The steps several stage-2 rooms share that reach past the room frame (the frame reaches only runtime
// to scenario): the locked door's message with the item screen, the room data's motions and door hooks.
#pragma once

#include <cstdint>

#include "console/c_task.h"

struct MotionData;
struct PlacementData;

// In an event task: a locked door's message (`message` of the room's, its camera kept); then the item
// screen when the player holds the key, else the camera back to the area's. The task ends.
void St2LockedMessage(int message, uint16_t key);
// The item screen over the event (a room's "use it here" prompt).
void St2ItemScreen();
// A motion of the room data's block n bound into `out`; an absent block is the one fault line naming
// the room's file and the block ("st2/r205.dat: no block 28"), and false.
bool St2MotionBind(MotionData* out, int block);
// The fault line of a block the step needed and the room data lacks.
void St2BlockFault(int block);
// A door area's hook (run as the player leaves through it). Here, apart from the door objects' header,
// whose lock count clashes with the area handlers' by type.
void St2DoorHook(int area, TaskEntry hook);
// The small shootable prop's model and texture (the core data's slots 7 and 8); false, with one fault
// line, when the core data lacks them.
bool St2CoreProp(PlacementData* out);

// A button rhythm, one frame at a time: the gap runs up to `gapMax`, past which the power drains by
// `drain` (not below 0); a press adds the gap to the power (at most `powerMax`) and starts the gap
// again; the level is power / `perLevel`, at most `topLevel`.
struct St2RhythmLaw {
  int gapMax, drain, powerMax, perLevel, topLevel;
};
struct St2Rhythm {
  int power = 0, gap = 0, level = 0;
};
void St2RhythmCount(St2Rhythm* r, const St2RhythmLaw& law);
void St2RhythmPress(St2Rhythm* r, const St2RhythmLaw& law);
int St2RhythmLevel(const St2Rhythm& r, const St2RhythmLaw& law);
// The frame a motion restarts at on a new key table: the same share of the new count as the frame of
// the old, plus one; 0 when that reaches the new count.
int St2RetimeFrame(int frame, int oldCount, int newCount);
