// The steps several stage-2 rooms share that reach past the room frame (the frame reaches only runtime
// to scenario): the locked door's message with the item screen.
#pragma once

#include <cstdint>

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
