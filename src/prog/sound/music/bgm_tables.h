// The music's fixed tables.
#pragma once

#include <cstdint>
#include <string>

enum : int { BGM_ROOM_TRACKS = 82, BGM_EVENT_TRACKS = 281 };

// The sample frame a room track loops back to (the full path, matched exactly); false for a track
// that plays once.
bool BgmLoopPoint(const std::string& path, uint32_t* frame);
// A track's base volume; 0 for an index out of range.
int BgmBaseVolume(int type, int index);
