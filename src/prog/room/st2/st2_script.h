// The steps several stage-2 rooms share that reach past the room frame (the frame reaches only runtime
// to scenario): the locked door's message with the item screen.
#pragma once

#include <cstdint>

// In an event task: a locked door's message (message 0 of the room's, with room sound `sound`, its
// camera kept); then the item screen when the player holds the key, else the camera back to the
// area's. The task ends.
void St2LockedMessage(int sound, uint16_t key);
// The item screen over the event (a room's "use it here" prompt).
void St2ItemScreen();
