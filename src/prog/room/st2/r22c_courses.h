// The shooting range's course tables and their checked reader, apart from the engine so that tests
// hand it small tables. A table is little-endian s32 words: the entry count, the end frame, then the
// entries in firing order. An entry is its frame (the course clock at which it fires) and its kind;
// kinds 0 to 5 place a target and go on with x, y, z and the target's step list (each step an op and
// its words: rise, drop, wait frames, move x y z speed, stay; the list ends at a drop or a stay), kinds
// 252 to 254 are control entries of two words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Target kinds and control kinds of the tables.
enum : int32_t {
  R22C_KIND_PLAIN = 0,
  R22C_KIND_RICH = 1,
  R22C_KIND_PENALTY = 2,
  R22C_KIND_BONUS = 3,
  R22C_KIND_PENALTY_DROPPED = 4,
  R22C_KIND_SPECIAL = 5,
  R22C_KIND_TARGET_LAST = 5,
  R22C_KIND_PANEL_FIRST = 10,
  R22C_CONTROL_DROP = 252,   // drop every kind-4 target
  R22C_CONTROL_HOLD = 253,   // hold the clock 30 frames
  R22C_CONTROL_MUSIC = 254,  // the music change
};
// Step ops of a target's list.
enum : int32_t { R22C_STEP_RISE = 0, R22C_STEP_DROP = 1, R22C_STEP_WAIT = 2, R22C_STEP_MOVE = 3, R22C_STEP_STAY = 4 };
enum : int { R22C_COURSES = 4, R22C_LEVELS = 2, R22C_COUNTED_TARGETS = 25 };

struct R22cEntry {
  int32_t frame = 0, kind = 0;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  const int32_t* steps = nullptr;  // the step list (words), null for a control entry
  uint32_t stepWords = 0;
  const int32_t* record = nullptr;  // the whole spawn record (frame, kind, place, steps) in the table
  uint32_t recordBytes = 0;
};
struct R22cCourse {
  int32_t endFrame = 0;
  std::vector<R22cEntry> entries;
  std::vector<std::string> faults;  // one line per refused entry, naming the table and the entry
};

// Reads `wordCount` words of a table named `name` into `out`. A placement of a kind outside 0 to 5 or
// a control kind other than 252 to 254 is left out with a line; a count or an entry that leaves the
// words, or a step list with an unknown op or without its end, stops the reading there with a line
// (the entries before it stay). False when anything was refused.
bool R22cCourseRead(const int32_t* words, size_t wordCount, const char* name, R22cCourse* out);

// The table of course 1 to 4 at level 1 (normal) or 2 (hard), its words and their number; null
// outside those.
const int32_t* R22cCourseWords(int course, int level, size_t* wordCount);
// Whether a kind counts as a presented target (kinds other than 2, 3 and 4).
bool R22cKindCounted(int32_t kind);

// The points of a hit by kind and column (0 destroyed, 1 destroyed by a centre hit, 2 hit, 3 centre
// hit); 0 for kinds and columns the table has no row or column for.
int R22cPoints(int kind, int column);
