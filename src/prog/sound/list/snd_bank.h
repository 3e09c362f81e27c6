// The parts of the sound-set files (".snd") that the disc-style reader hands over: the parameter
// tables, the bank-ready bits, the set numbers of the ambience streams and the enemy ids that own
// the enemy categories, and the sound data bodies, whose arrival stops the category's sounds.
#pragma once

#include <cstdint>

#include "prog/runtime/seam/rt_sound_port.h"

// Rebuilds a category's random groups from its parameter table.
void SndRandomGroupsBuild(int category);
// Replaces the index by a member of its record's random group other than the last choice (up to five
// tries); false when the category's bank is not ready.
bool SndRandomVariation(int category, int* index);

// The door sound that a body's arrival waits for (0 none).
void SndDoorHandleSet(uint32_t handle);

// Loader state back to rest: flags cleared, noted bodies freed.
void SndLoaderReset();
// The bodies noted while no loader task ran.
int SndNotedBodies();

// The link-file expansion's view of the sound system: the module state it writes, the slot lookups,
// the resource and part placement.
SndLinkTables& SndLinkTablesGet();

// The slot (0 or 1 of the ambience categories; 0 to 5 of the enemy categories) to load a set or an
// enemy id into; -1 when it is already loaded or no slot is free.
int SndStreamSlotFor(uint32_t set);
int SndEnemySlotFor(uint32_t enemyId);

// Where a part of that category and tag (0xfff1, 0xfff2, 0xfff4, 0xfff5) goes, with the capacity of
// that place; null for a tag whose part is not kept.
void* SndPartDestination(int category, uint32_t tag, uint32_t size, uint32_t* capacity);

// A temporary block of `size` bytes for a sound data body, handed back with SndBankBodyLoaded (which
// frees it); null when none.
void* SndTempBufferAlloc(uint32_t size);

// A category's set has arrived: the set number (ambience), the enemy id (enemy slot), its random
// groups and its bank-ready bit.
void SndBankReady(int category, uint32_t value, int slot);
void SndBankBodyLoaded(int category, uint32_t size, void* body);

// 1 while a sound-set body is being handled.
int SndLoaderBusy();
