// The scripted communicator call: from a room script's event task, the call's ringing music, the
// player's communicator motion with the device in his hand (or, for call 23 in mode 1, a fade to
// black), then the request of the communicator screen, and the clean-up while the screen opens.
#pragma once

#include <cstdint>

class ModelObject;

// The music stream of a call's ringing (stream type 1).
int SsCommMusic(uint32_t call);
// In an event task: call 0 to 23, mode 1 without the player's motion; x 0.0 leaves the player where
// he stands, else he is moved to (x, y, z) turned to yaw and put back afterwards.
void SsCommCall(uint32_t call, int mode, float x, float y, float z, float yaw);
// The device (a held prop of the room-object pool) in the holder's hand: on joint 16, turned into the
// grip.
void SsCommDeviceHold(ModelObject* device, ModelObject* holder);
