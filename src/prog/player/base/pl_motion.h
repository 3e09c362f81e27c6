// The player's motions: entries that hold a block of the player's data package (or of a weapon's) and
// bind it, on first use, to the descriptor the motion code takes (a motion, or the key-time table
// that goes with one), so that no raw address of a package is ever played. The motion table
// (PlMotionTable, 109 entries: 0 to 94 filled by the weapon module's create hook, 95 to 108 by the
// player kind's binding) and the wall-action hooks (six pairs) are made of them, and so is the cache
// of the data package's slots that the states play directly.
#pragma once

#include <cstdint>

#include "prog/world/motion/motion_data.h"

class ModelObject;
struct MotWork;

enum : uint8_t {
  PL_ENTRY_MOTION = 0x1,  // motion bound
  PL_ENTRY_TABLE = 0x2,   // key-time table bound
  PL_ENTRY_TRIED_MOTION = 0x4,
  PL_ENTRY_TRIED_TABLE = 0x8,
};

struct PlMotionEntry {
  const uint8_t* block = nullptr;
  uint32_t length = 0;
  uint8_t bound = 0;  // PL_ENTRY_*
  MotionData motion{};
  MotFrameTable table{};
};

enum : uint32_t {
  PL_MOTION_ENTRIES = 109,
  PL_WEAPON_ENTRIES = 95,    // 0 to 94: the weapon module's
  PL_KIND_ENTRY_FIRST = 95,  // 95 to 108: the kind's 14 (the hurt motions)
  PL_KIND_ENTRIES = 14,
  PL_KIND_PACKAGE_FIRST = 49,  // the package slots of the kind's 14
  PL_EVENT_HOOK_WORDS = 12,    // six (motion, key table) pairs
};

struct PlMotionTable {
  PlMotionEntry entries[PL_MOTION_ENTRIES];
};
struct PlEventHooks {
  PlMotionEntry words[PL_EVENT_HOOK_WORDS];
};

// A block as the callers hand it: its bytes and length (null: none).
struct PlBlock {
  const uint8_t* block = nullptr;
  uint32_t length = 0;
};

void PlEntrySet(PlMotionEntry* entry, const uint8_t* block, uint32_t length);
void PlEntryClear(PlMotionEntry* entry);
// The entry bound as a motion or as a key-time table; null for an empty entry or a block the binding
// refuses (refused once, then remembered).
const MotionData* PlEntryMotion(PlMotionEntry* entry);
const MotFrameTable* PlEntryTable(PlMotionEntry* entry);

// A motion pair: the motion and its key-time table (either may be absent; without a motion nothing
// plays).
struct PlPair {
  const MotionData* motion = nullptr;
  const MotFrameTable* table = nullptr;
  bool Valid() const { return motion != nullptr; }
};
PlPair PlPairOf(PlMotionEntry* motion, PlMotionEntry* table);

// Whether a motion's step ended a play: a motion played once reached its end, or a looping one
// finished a cycle (the states that wait for "the motion's end" play both kinds).
bool PlMotionEnded(uint16_t status);

// Plays the pair on the model's body motion (ModelMotSet); false when it has no motion.
bool PlPlayPair(ModelObject* model, const PlPair& pair, uint32_t blend, int start, uint32_t flags);
// Plays it on a second motion work (a layer); false when it has no motion.
bool PlPlayPairOn(ModelObject* model, MotWork* work, const PlPair& pair, uint32_t blend, int start, uint32_t flags);
