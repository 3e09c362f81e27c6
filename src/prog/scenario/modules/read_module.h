// Code modules with their data packages: four on-demand character slots, the weapon slot and the
// player slot. Loading a module reads its data package from disc and asks the module registry for its
// record; starting it keeps the record and calls its prolog, which fills the module's hooks.
#pragma once

#include <cstdint>

struct ModuleRecord;

// The creator an on-demand character module leaves for the character pool: builds the module's class
// in the slot, 1 when built.
using CharacterCreator = int (*)(void* slot);
extern CharacterCreator EnemyCreateHook;

enum : uint16_t {
  MODULE_SLOT_REGISTRY = 0x1,     // the record came from the registry and goes with the slot
  MODULE_SLOT_STARTED = 0x2,
  MODULE_SLOT_ALLOCATED = 0x4,    // the data block was allocated for the slot
  MODULE_SLOT_SECONDARY = 0x8,    // ... and is freed through the secondary area
};

struct ModuleSlot {
  uint16_t id;  // character id, weapon id or data file number, by slot group
  uint16_t flags;
  uint8_t* data;  // null: the slot is free
  ModuleRecord* record;
  uint32_t dataSize;
  uint32_t codeSize;
  CharacterCreator creator;
};

enum : uint32_t { MODULE_CHARACTER_SLOTS = 4, MODULE_WEAPON_NONE = 0xFF };

// The data block of a character module, loaded on demand: destination null lets the reader allocate
// (grown by a copy to the minimum size, 0 for none); a destination is filled up to the minimum size,
// its capacity. null when the id has no module, all four slots are in use or a
// read failed. The costume setting of SystemWork picks among the partner's ids 3, 5 and 12. The module's
// creator (none for a module without code) is left in EnemyCreateHook.
uint8_t* ReadModuleGet(uint8_t id, void* destination, uint32_t minimumSize);
ModuleSlot* ReadModuleFind(uint8_t id);
void ReadModuleFree(ModuleSlot* slot);
void ReadModuleFreeAll();
const ModuleSlot* ReadModuleSlots();  // the four on-demand slots

// The current weapon's module (after PlSetWeapon stored id and variant in SystemWork).
void ReadWeaponModuleLoad(uint8_t weaponId, uint8_t variant);
void ReadWeaponModuleFree();
// The weapon slot forgets which weapon it holds, so that the next weapon load reloads.
void ReadWeaponModuleForget();
const ModuleSlot& ReadWeaponSlot();
uint8_t ReadWeaponLoadedId();
// The weapon row a weapon id and variant use for the player kind and costume setting (0 to 2).
uint8_t ReadWeaponRemap(uint8_t playerKind, uint8_t costumeSetting, uint8_t weaponId, uint8_t variant);

void ReadPlayerModulesLoad(int playerKind, int costume);
void ReadPlayerModulesFree();
const ModuleSlot& ReadPlayerSlot();

// The fixed buffers of the player and weapon data packages (allocated on first use; a package that
// does not fit fails its load with a message).
enum : uint32_t { PLAYER_DATA_BUFFER_SIZE = 0x300000, WEAPON_DATA_BUFFER_SIZE = 0x100000 };
