// The module data tables: which data package, code module and low-detail package serve a character
// id, a weapon id or a player kind. Rows hold file numbers of the file-number table; 0 is none.
#pragma once

#include <cstdint>

struct ModuleDataRow {
  uint16_t data;
  uint16_t code;
  uint16_t lowData;
  uint16_t reserved;
  uint32_t preload;  // 1: read the data package's sound-set companion first
};
static_assert(sizeof(ModuleDataRow) == 12);

enum : uint32_t {
  MODULE_CHARACTER_ROWS = 80,  // ids 0 to 0x4F
  MODULE_WEAPON_ROWS = 49,     // weapon ids 0 to 48
};

// The row of a character id (below 0x50) in the table of the player kind: kind 2 the second table,
// kinds 3 and 5 the third, kind 4 the fourth, any other the first. Null for ids from 0x50 up.
const ModuleDataRow* ModuleCharacterRow(uint8_t playerKind, uint32_t id);
// The row of a weapon id in the table of the player kind (2 to 5 their own, others the first); null
// for ids from 49 up.
const ModuleDataRow* ModuleWeaponRow(uint8_t playerKind, uint32_t id);
// The data package and code module file numbers of a player kind and costume (code 0: none).
struct PlayerModuleFiles {
  uint16_t data;
  uint16_t code;
};
PlayerModuleFiles ModulePlayerFiles(uint8_t playerKind, uint8_t costume);

// The first row of the file-number table with the name, 0 when it has none.
uint16_t FileNumberFind(const char* name);
