// The whole-game walk in one process: the game booted on a walk data folder (the null host or GL
// offscreen), each mode started from the title as a player starts it, then every room of the list
// entered through the real room change, its set-up run and 300 frames played with the player standing
// where the change put him, and one row kept of what the room did. After each mode's rooms its first
// room is entered again, so that the work memory outside the room's own area as its set-up is called
// can be compared with its first visit's. Every frame's state (demo_play::DemoPlayImage) is kept as a digest of each record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "demo_play/demo_play.h"
#include "game/walk/walk_rooms.h"

namespace walk {

constexpr int kRoomFrames = 300;

// What one room did, from the room change into it to the end of its frames.
struct Row {
  uint16_t room = 0;
  bool setUp = false;   // its set-up was called and returned
  bool bare = false;    // ... and took no work block (a least body)
  int frames = 0;       // frames it was the current room, up to kRoomFrames
  int enemies = 0;      // characters made other than the player's and partner's kinds
  int objects = 0;      // room objects and object enemies made
  int scenes = 0;       // cut-scenes started
  int flags = 0;        // room, progress, door-unlock and shop flags set, and game flags 0 to 63 on
  uint16_t left = 0;    // the room it went on to by itself (0: it stayed)
  std::vector<std::string> errors;  // its lines on standard error
};

// The work memory outside the room's own area: the bytes in use and the end of the highest block in
// use, from the heap's start.
struct WorkMemory {
  uint32_t used = 0, high = 0;
};

// One frame's state: the room and the frame of the walk, and a digest of each record of the image.
struct FrameDigest {
  uint16_t room = 0;
  uint32_t frame = 0;
  std::vector<uint64_t> records;
};

struct Result {
  std::vector<Row> rows;
  std::vector<std::string> faults;  // what went wrong outside the rows (a room not reached, a leak)
  std::vector<std::string> recordNames;
  std::vector<FrameDigest> frames;
};

// A measure of the rooms' frames: the window's size, and what plays each room's frames once the room
// change has put the player there (`frame` plays one and says whether the room is still the current
// one). A measured walk keeps no frame's state, does not come back to its first room and shuts the
// game down at its end.
struct Measure {
  int width = 128, height = 96;
  std::function<void(const WalkRoom& room, const std::function<bool()>& frame)> play;
};

// The walk of `rooms` on the data folder; the rooms of a mode stand together (a mode starts where its
// first room stands).
Result WalkRun(const std::string& folder, demo_play::Host host, const std::vector<WalkRoom>& rooms,
               const Measure* measure = nullptr);

// The table: a header line and a line a row.
std::string TableHeader();
std::string RowLine(const Row& row);

// The result kept in a file by a child run and read back by the parent.
bool ResultWrite(const std::string& path, const Result& result);
bool ResultRead(const std::string& path, Result* result);
// The first frame two walks' states differ at, with the room and the record; "" when every frame
// both have is the same and both have as many.
std::string FirstDifference(const Result& a, const Result& b);

}  // namespace walk
