// The player's data package (the player data block of SystemWork, loaded with the player modules):
// slots are read only through the runtime's DataPackSlot with the package's size, so a slot the
// package lacks is absent, never a read past it. An absent slot skips the node or motion that wanted
// it, and one line names the package and the slot (once per slot and package).
#pragma once

#include <cstdint>

#include "prog/player/base/pl_motion.h"

enum : uint32_t { PL_PACKAGE_SLOTS = 256 };

// Slot n with the bytes from it to the package's end; null (with the line) when absent.
const uint8_t* PlDataSlot(uint32_t slot, uint32_t* length);
// The same without the line (slots that are optional by design).
const uint8_t* PlDataSlotQuiet(uint32_t slot, uint32_t* length);
// The slot as a block.
PlBlock PlDataBlock(uint32_t slot);
// The cached entry of slot n (bound on first use); null past PL_PACKAGE_SLOTS.
PlMotionEntry* PlDataEntry(uint32_t slot);
// The pair of a motion slot and its key-table slot.
PlPair PlDataPair(uint32_t motionSlot, uint32_t tableSlot);
// Forgets the cache and the lines already printed (a new player, a rebuilt body).
void PlDataReset();
// The package's name for the lines ("em/pl00.das"), or "(player data)".
const char* PlDataName();
// Reads another package in place of SystemWork's (the fuzz target and tests that build one in
// memory); null goes back to SystemWork's.
void PlDataUse(const uint8_t* package, uint32_t size, const char* name);
