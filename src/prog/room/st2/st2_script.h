// The steps several stage-2 rooms share that reach past the room frame (the frame reaches only runtime
// to scenario): the locked door's message with the item screen, and a move order to a room's slot.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

struct ActorHandle;

// In an event task: a locked door's message (message 0 of the room's, with room sound `sound`, its
// camera kept); then the item screen when the player holds the key, else the camera back to the
// area's. The task ends.
void St2LockedMessage(int sound, uint16_t key);
// The item screen over the event (a room's "use it here" prompt).
void St2ItemScreen();
// A move order (value `value`) to `at` for slot `index` of a room's handles, when it is live; traced
// "Send index to x y z value v".
void St2Send(const ActorHandle* slot, int index, const Vec4& at, uint32_t value);
