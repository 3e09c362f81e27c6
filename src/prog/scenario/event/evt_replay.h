// The event replay: plays the cut-scenes of the game again from a viewer, outside their rooms. A row of
// a fixed table names up to eight event files played one after another, with the room's sound set
// selected and the few scene callbacks the replayed scenes need registered in place of the rooms'.
#pragma once

#include <cstdint>

enum : int { EVT_REPLAY_ROWS = 92, EVT_REPLAY_PATHS = 8, EVT_REPLAY_CHAPTERS = 7 };

struct EvtReplayRow {
  const char* scenes;  // room and scene names separated by spaces ("r120s00 r120s01 r100s40")
  uint32_t lastFlags;  // EvtPlay flags of the row's last scene
  uint32_t holdFont;   // 0: the event font is held across the row's scenes
};

// The row's event paths ("event/evd/" + scene + ".evd") written into paths; their count.
int EvtReplayPaths(int row, char paths[EVT_REPLAY_PATHS][32]);
const EvtReplayRow* EvtReplayRowGet(int row);
// The room of the row's first scene (its name's three hex digits).
uint16_t EvtReplayRoom(int row);
// Plays a row (an event task that waits); 1 when it was played to its end, 0 when a skip ended it.
int EvtReplay(int row);
int EvtReplayChapterBase(int chapter, int offset);
