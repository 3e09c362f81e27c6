// The sound system's answers to the runtime's sound port: the music, the requests, the room's sound and the
// banks the link files fill.
#pragma once

// Installs the owner's form of RtSoundPort (prog/runtime/seam/rt_sound_port.h).
void SndRuntimePortInstall();
