// Link files: several pieces of data in one file, each with a directory entry that says where it
// goes: into the caller's main block, into a second block in auxiliary memory, into the sound
// system's resource and part slots, or into one nested directory. The sound-set files (".snd") are
// link files. The reader expands a link request from memory once the whole file is read.
//
// Layout (little-endian 32-bit words, offsets from the start of the file): a 1,024-byte directory at
// 0: a 32-byte header (not read), then up to 31 entries of 32 bytes ended by an entry of type -1. A
// nested directory has the same layout at the offset its entry gives. Piece offsets count from the
// directory's base (0 for level 0, the nested entry's offset for level 1).
//
// Everything is bounded by the file and by the destinations: a destination word of a main-block or
// second-block piece is an offset into that block, never an address.
#pragma once

#include <cstdint>
#include <string>

#include "prog/runtime/reader/aram.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/seam/rt_sound_port.h"

enum : int32_t {
  LINK_MAIN = 0,            // piece for the main block
  LINK_SOUND_RESOURCE = 1,
  LINK_SOUND_PART = 2,
  LINK_SECOND = 3,          // piece for the second block (auxiliary memory)
  LINK_NESTED = 4,
  LINK_SKIP = -2,
  LINK_END = -1,
};

enum : uint32_t {
  LINK_DIRECTORY_SIZE = 1024,
  LINK_HEADER_SIZE = 32,
  LINK_ENTRY_SIZE = 32,
  LINK_DIRECTORY_ENTRIES = 31,
  LINK_PIECE_ALIGN = 32,
};

// One directory entry as stored.
struct LinkEntry {
  int32_t type;
  uint32_t size;
  uint32_t destination;  // types 0 and 3: offset into the block, 0 = its next free place; type 1: a
                         // placement code, 0 = keep no copy; type 2: non-zero = keep a main copy
  uint32_t offset;       // from the directory's base
  uint32_t subtype;      // types 1 and 2: resource or part slot kind
  uint32_t key;          // types 1 (subtypes 3 and 8) and 2: the bank key
  uint32_t index;        // type 2: the part's slot number
  uint32_t unused;
};
static_assert(sizeof(LinkEntry) == LINK_ENTRY_SIZE);

LinkEntry LinkEntryLoad(const uint8_t* bytes);
void LinkEntryStore(uint8_t* bytes, const LinkEntry& entry);

// The sound-system operations and state the expansion uses (by default the sound system's, through
// RtSoundPort; tests and the fuzz target give their own).
struct LinkSound {
  int (*slotFind3)(uint32_t key);
  int (*slotFind8)(uint32_t key);
  void* (*resourcePlace)(int kind, uint32_t placementCode, uint32_t size, uint32_t* capacity);
  void* (*partAlloc)(uint32_t size);
  void (*partRegister)(int subtype, uint32_t key, int index);
  void (*partBind)(int slot, uint32_t size, void* address);
  SndLinkTables* tables;
};
LinkSound LinkSoundDefault();

// Where the pieces go. The main block is [block, block + blockSize); null for none, and then pieces
// for the next free place are not copied while pieces with a destination word fail the expansion.
// With endPlace the pieces for the next free place end exactly at the block's end; otherwise they
// start at the block's start. The block may hold the file itself (the pieces then move down in it).
// `second` is the auxiliary address of the second block, 0 for none (its pieces are then dropped).
struct LinkPlacement {
  uint8_t* block;
  uint32_t blockSize;
  bool endPlace;
  AuxAddress second;
};

// For each level, the destination and size of every handled entry of types 0 to 3, by position
// (type-0 entries record their main address, type-3 entries their auxiliary address; types 1 and 2
// count but record nothing), and the byte totals.
struct LinkResult {
  void* entryDestinations[DVD_LEVELS][DVD_LEVEL_ENTRIES];
  AuxAddress entryAuxAddresses[DVD_LEVELS][DVD_LEVEL_ENTRIES];
  uint32_t entrySizes[DVD_LEVELS][DVD_LEVEL_ENTRIES];
  uint16_t entryCounts[DVD_LEVELS];
  uint32_t mainBytes;
  uint32_t auxBytes;
  bool placedInBlock;  // some piece went into the main block (at its next free place or a given one)
};

// Expands a whole link file. Returns 0, DVD_OPEN_FAILED for a malformed file (a directory or piece
// outside the file, no end entry, an unknown entry type, too many entries, a sound kind out of range)
// or DVD_NO_MEMORY for a piece that does not fit its destination; `error` then says which. Pieces
// placed before the fault stay placed.
int LinkFileExpand(const uint8_t* file, uint32_t fileSize, const LinkPlacement& placement,
                   const LinkSound& sound, LinkResult& result, std::string* error);
