// The old declarations of the characters' scenario calls (the enemy framework above defines these in
// prog/enemy/scenario), of the set-object pool (defined with the room-object pools) and of a few
// scenario names other libraries call. The scenario engine itself reaches the characters and the pool
// through its ports (prog/scenario/seam); the owners' forms forward to these.
#pragma once

#include <cstdint>

#include "prog/scenario/seam/sce_enemy_port.h"

class ModelObject;
class UnitPool;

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
// A character module's event use taken when its event file is loaded (its effect data registered),
// and given back when it is unloaded (defined by the object enemies).
void SceModuleEventRegister(int moduleType);
void SceModuleEventRelease(int moduleType);
// The state byte of an item's breakable prop (3 hit, 1 released its content).
int SceBreakPropState(const ModelObject* prop);

// The set-object pool: ModelObject units taken from the front, released with the pool at the room
// change.
ModelObject* SetObjPoolCreate();
UnitPool* SetObjPoolGet();

// The data of a named file of the running event ("obj/objmodel/obm0700.bin") with its length.
const uint8_t* EvtBlockFind(const char* name, uint32_t* length);

// The event player's music helpers (defined in event/evt_player.cpp): a stream of a type started (its
// channel, -1 none) and a channel stopped.
int EvtBgmStart(int stream, int type);
void EvtBgmStop(int channel);

// Every weapon module registered with the module registry (defined with the weapons, prog/weapon): the
// weapon load calls it before it asks for a module.
void WeaponModulesRegister();

// The ladder a trigger area marks at a point, as the partner's action check reads it: its height
// change (positive up) and its rung count (defined with the areas, prog/scenario/area/area.cpp).
struct Vec4;
bool AreaLadderAt(const Vec4* point, float* heightChange, int* rungs);
