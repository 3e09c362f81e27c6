// The steps several stage-2 rooms share that reach past the room frame (the frame reaches only runtime
// to scenario): the locked door's message with the item screen.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"
#include "prog/world/motion/motion_data.h"

class ModelObject;

// In an event task: a locked door's message (`message` of the room's, its camera kept); then the item
// screen when the player holds the key, else the camera back to the area's. The task ends.
void St2LockedMessage(int message, uint16_t key);
// The item screen over the event (a room's "use it here" prompt).
void St2ItemScreen();
// An event task without end: the room's battle music (BgmRoomPlay 1, 0, 1) while any live enemy is
// near the player, stopped with a 3-frame fade when none is; switched only on a change.
void St2BattleMusic(uint32_t);

// The mash law of the stage-2 cranks and jacks, one frame: the counter runs to 8, past which the power
// drains by 5 a frame (not below 0); a press adds the counter to the power (at most 159) and starts it
// again; the speed level is power / 20, at most 7.
struct St2Mash {
  int power = 0, counter = 0, level = 0;
};
void St2MashCount(St2Mash* m);
void St2MashPress(St2Mash* m);
int St2MashLevel(const St2Mash& m);

// The player at a point of a device's frame (x, 0, z), his height kept, facing the device's yaw less
// 90 degrees; nothing without either.
void St2PlayerBeside(const ModelObject* device, float x, float z);

// A traversal through a narrow place: the point the player is brought to (over ten frames, then
// exactly), his yaw there, the radius he walks out of, the camera (-1 none).
struct St2Traversal {
  Vec4 at;
  float yaw, radius;
  int camera;
};
// The four motions' room blocks (in, through, out, out in costume 2) and the motions bound from them.
struct St2TraversalMotions {
  struct {
    int in, through, out, outCostume;
  } blocks;
  MotionData in, through, out, outCostume;
};
// In an event task: the player's event state, his background collision off and a no-hit period; the
// in motion with the costume sound at frame 13; the through motion (room sounds 14 and 13 at frames 0
// and 10) until he is past the radius; the out motion; everything back. The task ends.
void St2Traverse(const St2Traversal& row, St2TraversalMotions* m);
// The player's sound of costume setting 2 (category 1 index 67 at him, his id the bank); none else.
void St2CostumeSound();
