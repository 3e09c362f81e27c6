// The parts of the sound-set files (".snd") that the disc-style reader hands over: the parameter
// tables, the bank-ready bits, the set numbers of the ambience streams and the enemy ids that own
// the enemy categories, and the sound data bodies, whose arrival stops the category's sounds.
#pragma once

#include <cstdint>

#include "prog/runtime/services/svc_sound.h"

// Rebuilds a category's random groups from its parameter table.
void SndRandomGroupsBuild(int category);
// Replaces the index by a member of its record's random group other than the last choice (up to five
// tries); false when the category's bank is not ready.
bool SndRandomVariation(int category, int* index);

// The door sound that a body's arrival waits for (0 none).
void SndDoorHandleSet(uint32_t handle);
uint32_t SndDoorHandle();

// Loader state back to rest: flags cleared, noted bodies freed.
void SndLoaderReset();
// The bodies noted while no loader task ran.
int SndNotedBodies();
