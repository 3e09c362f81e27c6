// What the scenario engine reads and does of the characters, through its enemy port's owner's form
// (em_scenario_port.cpp): counts, removal and hiding by id, the event states of the play lock, hit
// records and drop items, the random drop table and a scripted placement.
#pragma once

#include <cstdint>

#include "prog/scenario/seam/sce_enemy_port.h"  // SceCharacter

class ModelObject;
// The characters as the scenario counts them: live characters of hostile kinds (the common family)
// with state bit 5 (active), and whether one unit is live and active.
int SceCountHostiles();
bool SceUnitIsActive(const void* unit);

// Live pool characters with an id in [first, last] (last -1: first only) and state bit 5.
int SceCountEnemies(int first, int last);

// Each matching live character: its placement entry's room bit cleared and the unit released.
void SceRemoveEnemies(int first, int last);

// Each matching live character: the drawn bits 0x02 and 0x20 cleared (hide 1) or set.
void SceSetEnemiesHidden(int hide, int first, int last);

// What the trigger areas and the event player read of a character (SceCharacter, the enemy port's).
// False for a unit that is not a live character of the pool.
bool SceCharacterRead(const ModelObject* unit, SceCharacter* out);
ModelObject* SceFindBySetNo(int setNumber);
// Whether the trigger areas count a character of the pool (EvtUnitEligible); false for any other unit.
bool SceUnitAreaEligible(const ModelObject* unit);

// The characters' event states: one unit, or every live character (the play lock).
void SceUnitEventBegin(ModelObject* unit);
void SceUnitEventEnd(ModelObject* unit, uintptr_t argument);
void SceCharactersEventBegin();
void SceCharactersEventEnd(uintptr_t argument);

// A character's hit record: inactive (state and timer 0), the no-hit timer started, cleared; the
// player's saved and put back around the play lock.
bool SceUnitHitFree(const ModelObject* unit);
void SceUnitHitTimer(ModelObject* unit, int timer);
void SceUnitHitClear(ModelObject* unit);
void ScePlayerHitSave();
void ScePlayerHitRestore();

// Hands an item to a character as its drop (item, count, global flag, room bit, display kind).
void SceUnitSetDropItem(ModelObject* unit, int item, int count, int flag, int roomBit, int display);

// Releases a unit to its pool (the character pool, else the room-object pool).
void SceUnitRelease(ModelObject* unit);

// A character made from a 32-byte placement record (character 0x24 of pseudo item 0x1000).
ModelObject* ScePlaceCharacter(const uint8_t entry[32]);

// The random drop table of the enemy framework (drop group, mode flag); false when nothing is picked.
bool SceRandomDrop(int group, int mode, int* item, int* count);
