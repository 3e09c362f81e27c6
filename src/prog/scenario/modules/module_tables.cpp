#include "prog/scenario/modules/module_tables.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "prog/runtime/reader/dvdreq.h"

namespace {

enum : uint32_t { kCharacterTables = 4, kWeaponTables = 5 };

struct Tables {
  ModuleDataRow characters[kCharacterTables][MODULE_CHARACTER_ROWS];
  ModuleDataRow weapons[kWeaponTables][MODULE_WEAPON_ROWS];
};

ModuleDataRow Row(const char* data, const char* code, const char* low, uint32_t preload, uint16_t reserved = 1) {
  return {FileNumberFind(data), code ? FileNumberFind(code) : uint16_t{0}, low ? FileNumberFind(low) : uint16_t{0},
          reserved, preload};
}

bool ServedByCommonModule(uint32_t id) {
  return (id >= 6 && id <= 11) || id == 13 || id == 0x10 || id == 0x33 || id == 0x37;
}

void FillFirstCharacterTable(ModuleDataRow* t) {
  for (uint32_t id = 0; id < MODULE_CHARACTER_ROWS; ++id) {
    const uint32_t preload = (id == 0x30 || id == 0x3B || id == 0x40 || id == 0x41 || id == 0x45) ? 0 : 1;
    char data[24], code[24], low[24];
    std::snprintf(data, sizeof data, "em/em%02x.das", id);
    std::snprintf(code, sizeof code, "rel/em%02x.rel", id);
    const char* lowName = nullptr;
    switch (id) {
      case 0x13: case 0x15: case 0x16: case 0x20:
        std::snprintf(low, sizeof low, "em/em%02xlow.das", id);
        lowName = low;
        break;
      case 0x1C: case 0x1D:
        std::snprintf(low, sizeof low, "em/em1%clow.das", id == 0x1C ? 'C' : 'D');
        lowName = low;
        break;
      case 0x3E: std::snprintf(code, sizeof code, "rel/emmark.rel"); break;
      case 0x46: case 0x4C: case 0x4D: case 0x4F:
        std::snprintf(data, sizeof data, "em/em%02xa.das", id);
        std::snprintf(code, sizeof code, "rel/em%02xa.rel", id);
        break;
      default: break;
    }
    if (id <= 1) t[id] = Row("em/pl00.das", nullptr, nullptr, preload, 0);
    else if (id == 2) t[id] = Row("em/pl10.das", "rel/pl10.rel", nullptr, preload);
    else if (id == 3) t[id] = Row("em/pl11.das", "rel/pl11.rel", nullptr, preload);
    else if (id == 4) t[id] = Row("em/pl14.das", "rel/pl14.rel", nullptr, preload);
    else if (id == 5) t[id] = Row("em/pl15.das", "rel/pl11.rel", nullptr, preload);
    else if (id == 12) t[id] = Row("em/pl18.das", "rel/pl11.rel", nullptr, preload);
    else if (id == 14) t[id] = Row("em/pl0e.das", "rel/pl0e.rel", nullptr, preload);
    else if (id == 15) t[id] = Row("em/pl0f.das", "rel/pl0f.rel", nullptr, preload);
    else if (ServedByCommonModule(id)) t[id] = Row("em/em10.das", "rel/em10.rel", nullptr, preload);
    else t[id] = Row(data, code, lowName, preload);
  }
}

// A row of another table: the first table's code and preload with other data names.
void Replace(ModuleDataRow* t, uint32_t id, const char* data, const char* low) {
  t[id].data = FileNumberFind(data);
  t[id].lowData = low ? FileNumberFind(low) : 0;
}

void FillOtherCharacterTables(ModuleDataRow (*t)[MODULE_CHARACTER_ROWS]) {
  for (uint32_t k = 1; k < kCharacterTables; ++k) std::memcpy(t[k], t[0], sizeof t[0]);
  ModuleDataRow* second = t[1];
  second[2] = Row("em/pl1a.das", "rel/pl1a.rel", nullptr, second[2].preload);
  static const char* const kSecondA[] = {"em/ema0.das", "em/ema1.das", "em/ema2.das", "em/ema3.das",
                                         "em/ema4.das", "em/ema5.das"};
  for (uint32_t id = 0x10; id <= 0x15; ++id)
    Replace(second, id, kSecondA[id - 0x10], id == 0x13 ? "em/ema3low.das" : id == 0x15 ? "em/ema5low.das" : nullptr);
  Replace(second, 0x17, "em/ema7.das", nullptr);
  Replace(second, 0x16, "em/em46.das", "em/em46low.das");
  Replace(second, 0x19, "em/ema9.das", nullptr);
  Replace(second, 0x1A, "em/emaa.das", nullptr);
  Replace(second, 0x1B, "em/emab.das", nullptr);
  Replace(second, 0x1E, "em/emae.das", nullptr);
  Replace(second, 0x1C, "em/em4c.das", "em/em4Clow.das");
  Replace(second, 0x1D, "em/em4d.das", "em/em4Dlow.das");
  Replace(second, 0x1F, "em/em4f.das", nullptr);
  Replace(second, 0x20, "em/em50.das", "em/em50low.das");
  Replace(second, 0x2B, "em/em71.das", nullptr);
  // The third (kinds 3 and 5) and fourth (kind 4) tables: the family variants 5x and 6x.
  for (uint32_t k = 2; k <= 3; ++k) {
    const int base = k == 2 ? 5 : 6;
    char data[24], low[24];
    static const uint32_t kIds[] = {0x16, 0x1C, 0x1D, 0x1F, 0x20};
    static const char kDigit[] = {'6', 'c', 'd', 'f', '0'};
    static const char kLowDigit[] = {'6', 'C', 'D', 0, '0'};
    for (int i = 0; i < 5; ++i) {
      const int tens = i == 4 ? base + 1 : base;  // 0x20 becomes em60 / em70
      std::snprintf(data, sizeof data, "em/em%d%c.das", tens, kDigit[i]);
      if (kLowDigit[i]) std::snprintf(low, sizeof low, "em/em%d%clow.das", tens, kLowDigit[i]);
      Replace(t[k], kIds[i], data, kLowDigit[i] ? low : nullptr);
    }
  }
}

void Weapon(ModuleDataRow* t, uint32_t id, int dataNumber, int codeNumber, uint32_t preload) {
  char data[24], code[24];
  std::snprintf(data, sizeof data, "em/wep%02d.das", dataNumber);
  std::snprintf(code, sizeof code, "rel/wep%02d.rel", codeNumber);
  t[id] = Row(data, code, nullptr, preload);
}

void FillWeaponTables(ModuleDataRow (*t)[MODULE_WEAPON_ROWS]) {
  std::memset(t, 0, sizeof(ModuleDataRow) * kWeaponTables * MODULE_WEAPON_ROWS);
  ModuleDataRow* first = t[0];
  Weapon(first, 0, 0, 0, 0);
  for (uint32_t id : {1u, 2u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 19u, 33u})
    Weapon(first, id, static_cast<int>(id), static_cast<int>(id), 1);
  Weapon(first, 3, 3, 2, 1);
  Weapon(first, 18, 18, 2, 1);
  Weapon(first, 20, 20, 11, 1);
  Weapon(first, 21, 21, 9, 1);
  Weapon(first, 24, 24, 9, 1);
  Weapon(first, 25, 25, 14, 1);
  Weapon(first, 30, 46, 13, 1);
  Weapon(first, 31, 31, 10, 1);
  Weapon(first, 32, 32, 10, 1);
  Weapon(first, 45, 55, 12, 1);
  Weapon(first, 46, 51, 51, 1);
  Weapon(first, 47, 52, 51, 0);
  struct KindRow {
    uint32_t kind, id;
    int number;
    uint32_t preload;
  };
  static const KindRow kKinds[] = {
      {2, 0, 34, 0},  {2, 1, 38, 1},  {2, 4, 54, 1},  {2, 7, 48, 1},  {2, 10, 40, 1}, {2, 11, 39, 1},
      {2, 12, 49, 1}, {2, 19, 30, 1}, {2, 48, 50, 1}, {3, 0, 35, 0},  {3, 11, 29, 1}, {3, 19, 41, 1}, {4, 0, 36, 0},  {4, 23, 42, 1},
      {4, 28, 28, 1}, {5, 0, 37, 0},  {5, 2, 43, 1},  {5, 4, 45, 0},  {5, 5, 47, 1},  {5, 6, 44, 1},
      {5, 11, 29, 1}, {5, 19, 41, 1}};
  for (const KindRow& r : kKinds) Weapon(t[r.kind - 1], r.id, r.number, r.number, r.preload);
}

const Tables& TheTables() {
  static Tables* tables = [] {
    static Tables t;
    FillFirstCharacterTable(t.characters[0]);
    FillOtherCharacterTables(t.characters);
    FillWeaponTables(t.weapons);
    return &t;
  }();
  return *tables;
}

}  // namespace

uint16_t FileNumberFind(const char* name) {
  if (!name) return 0;
  for (uint32_t n = 0; n < FILE_NUMBERS; ++n)
    if (FileNumberTable[n].name && std::strcmp(FileNumberTable[n].name, name) == 0) return static_cast<uint16_t>(n);
  return 0;
}

const ModuleDataRow* ModuleCharacterRow(uint8_t playerKind, uint32_t id) {
  if (id >= MODULE_CHARACTER_ROWS) return nullptr;
  const uint32_t table = playerKind == 2 ? 1 : (playerKind == 3 || playerKind == 5) ? 2 : playerKind == 4 ? 3 : 0;
  return &TheTables().characters[table][id];
}

const ModuleDataRow* ModuleWeaponRow(uint8_t playerKind, uint32_t id) {
  if (id >= MODULE_WEAPON_ROWS) return nullptr;
  const uint32_t table = (playerKind >= 2 && playerKind <= 5) ? playerKind - 1u : 0u;
  return &TheTables().weapons[table][id];
}

PlayerModuleFiles ModulePlayerFiles(uint8_t playerKind, uint8_t costume) {
  const char* data;
  const char* code = nullptr;
  switch (playerKind) {
    case 1: data = costume == 1 ? "em/pl05.das" : costume == 2 ? "em/pl17.das" : "em/pl01.das"; break;
    case 2:
      data = costume == 1 ? "em/pl0c.das" : costume == 3 ? "em/pl16.das" : "em/pl0b.das";
      code = "rel/pl02.rel";
      break;
    case 3: data = "em/pl06.das", code = "rel/pl06.rel"; break;
    case 4: data = "em/pl0a.das", code = "rel/pl0a.rel"; break;
    case 5: data = "em/pl0d.das", code = "rel/pl0d.rel"; break;
    default: {
      static const char* const kCostumes[] = {"em/pl00.das", "em/pl08.das", "em/pl09.das", "em/pl10.das",
                                              "em/pl19.das"};
      data = kCostumes[costume <= 4 ? costume : 0];
      break;
    }
  }
  return {FileNumberFind(data), code ? FileNumberFind(code) : uint16_t{0}};
}
