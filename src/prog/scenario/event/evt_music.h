// A scene's music override: the stream that the instance's next music command plays in place of its own
// (a room's scene callback sets it in its first phase).
#pragma once

#include <cstdint>

class EventInstance;

// The override of an instance (0: none); one instance holds it at a time, and the music command that
// takes it clears it.
void EvtSetMusicOverride(const EventInstance* instance, int32_t stream);
int32_t EvtMusicOverride(const EventInstance* instance);
