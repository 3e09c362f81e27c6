#include "prog/scenario/modules/read_module.h"

#include <cstdio>
#include <cstring>

#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/runtime/reader/read.h"
#include "prog/runtime/states/game_state.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/data/tag_block.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/module_tables.h"
#include "prog/scenario/seam/sce_weapon_port.h"

CharacterCreator EnemyCreateHook = nullptr;

namespace {

constexpr uint32_t kSoundLoaderLevel = 4;
constexpr uint32_t kSysFlagModuleLoad = 21;   // mask 0x400 of the first system word
constexpr uint32_t kStatusLowDetail = 0x1000u;  // status word 1: the low-detail character data

ModuleSlot g_characterSlots[MODULE_CHARACTER_SLOTS];
ModuleSlot g_weaponSlot;
uint8_t g_weaponLoadedId = MODULE_WEAPON_NONE;
ModuleSlot g_playerSlot;

alignas(16) uint8_t g_playerBuffer[PLAYER_DATA_BUFFER_SIZE];
alignas(16) uint8_t g_weaponBuffer[WEAPON_DATA_BUFFER_SIZE];

// The loaded weapon id as the game's records keep it (0xFF none), beside the slot's own byte.
uint8_t g_systemWeaponLoaded = MODULE_WEAPON_NONE;
uint8_t& SystemWeaponLoaded() { return g_systemWeaponLoaded; }

// The name of a file number with the reader's data-name rule applied (".das" -> ".dat"), copied.
void DataName(uint16_t fileNumber, char* out, size_t size) {
  const char* name = FileNumberName(fileNumber);
  std::snprintf(out, size, "%s", name ? ReadDataName(name) : "");
}

// Reads the sound-set companion of a data file; false when the read failed (the reader, or ReadWait,
// names the file).
bool Companion(uint16_t fileNumber, int hint) {
  const char* name = FileNumberName(fileNumber);
  if (!name) return false;
  char companion[64];
  std::snprintf(companion, sizeof companion, "%s", ReadSndName(name, hint));
  return ReadWait(DvdReadName(companion, nullptr, 0, 0, 0, 0, DVD_READ_LINK | DVD_READ_NOW), companion, nullptr,
                  nullptr) == DVD_DONE;
}

// Reads a data package (an offset package, not a tagged-block file) into a buffer of `capacity`
// bytes at once; its size, or -1 on failure.
int64_t ReadInto(uint16_t fileNumber, uint8_t* buffer, uint32_t capacity) {
  char name[64];
  DataName(fileNumber, name, sizeof name);
  uint32_t bytes = 0;
  if (ReadWait(DvdReadName(name, buffer, capacity, 0, 0, 0, DVD_READ_NOW), name, &bytes, nullptr) != DVD_DONE) return -1;
  return bytes;
}

// The registry's record of a code module, by file number; null on failure.
ModuleRecord* RequestRecord(uint16_t codeNumber) {
  const int id = DvdReadNumber(codeNumber, nullptr, 0, 0, 0, 0, DVD_READ_NOW | DVD_READ_ALLOC_HEAP, "read", __LINE__);
  void* record = nullptr;
  const char* name = FileNumberName(codeNumber);
  if (ReadWait(id, name ? name : "(module)", nullptr, &record) != DVD_DONE) return nullptr;
  return static_cast<ModuleRecord*>(record);
}

// Starts a slot's module once: keeps its record out of the room's area and calls its prolog.
void Start(ModuleSlot& slot) {
  if (!slot.record) {
    slot.flags &= ~MODULE_SLOT_STARTED;
    slot.creator = nullptr;
    return;
  }
  if (!(slot.flags & MODULE_SLOT_STARTED)) {
    MemKeep(slot.record);
    slot.flags |= MODULE_SLOT_STARTED;
  }
  ModuleProlog(slot.record);
  slot.creator = EnemyCreateHook;
}

// A kept record lives in heap 0.
void FreeRecord(ModuleRecord* record, bool kept) {
  if (kept)
    HeapFree(0, record);
  else
    MemFree(record);
}

void FreeSlot(ModuleSlot& slot) {
  if (slot.record && (slot.flags & MODULE_SLOT_STARTED)) ModuleEpilog(slot.record);
  if (slot.data) {
    TagBlockFileForget(slot.data);
    if (slot.flags & MODULE_SLOT_ALLOCATED) {
      if (slot.flags & MODULE_SLOT_SECONDARY)
        MemFreeSecondary(slot.data);
      else
        MemFree(slot.data);
    }
  }
  if (slot.record && (slot.flags & MODULE_SLOT_REGISTRY)) FreeRecord(slot.record, slot.flags & MODULE_SLOT_STARTED);
  slot = ModuleSlot{};
}

// The escorted partner's module by the costume setting (0 id 3, 1 id 5, 2 id 12), the one rule that
// PartnerSpawn uses too; the side story always takes id 3.
uint8_t CostumeId(uint8_t id) {
  if (id != 3 && id != 5 && id != 12) return id;
  const SystemWork& sw = *g_SystemWork;
  if (sw.sysFlags & SYS_FLAG_SIDE_STORY) return 3;
  const uint8_t setting = sw.game.costumeChoice;
  return setting == 1 ? 5 : setting == 2 ? 12 : 3;
}

bool Load(ModuleSlot& slot, uint8_t id, void* destination, uint32_t minimumSize) {
  const SystemWork& sw = *g_SystemWork;
  const ModuleDataRow* row = ModuleCharacterRow(sw.game.playerKind, id);
  if (!row || row->data == 0) return false;
  const bool low = (sw.game.status1 & kStatusLowDetail) && row->lowData != 0;
  const uint16_t dataNumber = low ? row->lowData : row->data;
  // A failed read of the sound set fails the load at once, as every failed read here does.
  if (row->preload == 1 && !Companion(dataNumber, 8)) return false;

  char name[64];
  DataName(dataNumber, name, sizeof name);
  uint8_t* data = nullptr;
  uint32_t bytes = 0;
  uint16_t flags = 0;
  if (destination) {
    // The minimum size is the destination's capacity: a destination without one is refused.
    if (minimumSize == 0) {
      ReadErrorPrint("read", name, "a destination without a size; nothing is read");
      return false;
    }
    if (ReadWait(DvdReadName(name, destination, minimumSize, 0, 0, 0, DVD_READ_NOW), name, &bytes, nullptr) !=
        DVD_DONE)
      return false;
    data = static_cast<uint8_t*>(destination);
  } else {
    void* block = nullptr;
    if (ReadWait(DvdReadName(name, nullptr, 0, 0, 0, 0, DVD_READ_NOW | DVD_READ_ALLOC), name, &bytes, &block) !=
        DVD_DONE)
      return false;
    data = static_cast<uint8_t*>(block);
    flags |= MODULE_SLOT_ALLOCATED;
  }
  uint32_t dataSize = bytes;
  // A block shorter than the caller needs is grown by a copy: the loaded bytes keep their offsets.
  if ((flags & MODULE_SLOT_ALLOCATED) && bytes < minimumSize) {
    auto* grown = static_cast<uint8_t*>(MemAllocClear(minimumSize, nullptr, 0, 0, MEM_AREA_CURRENT, 16));
    if (!grown) {
      ReadErrorPrint("read", name, "no memory to grow the module data to its minimum size");
      MemFree(data);
      return false;
    }
    std::memcpy(grown, data, bytes);
    MemFree(data);
    data = grown;
    dataSize = minimumSize;
  }
  // Only data that read whole as a tagged-block file are made known to GetDataExt: a character's
  // package is an offset package, which the tagged file's check would refuse.
  if (TagBlockFileWhole(data, bytes)) TagBlockFileRegister(data, bytes, name);

  ModuleRecord* record = nullptr;
  uint32_t codeSize = 0;
  if (row->code != 0) {
    record = RequestRecord(row->code);
    if (!record) {
      TagBlockFileForget(data);
      if (flags & MODULE_SLOT_ALLOCATED) MemFree(data);
      return false;
    }
    flags |= MODULE_SLOT_REGISTRY;
    codeSize = sizeof(ModuleRecord);
  }
  slot.id = id;
  slot.flags = flags;
  slot.data = data;
  slot.dataSize = dataSize;
  slot.record = record;
  slot.codeSize = codeSize;

  // A load in the middle of a room lets the sound loader finish first.
  if (sw.gameState[0] == GAME_STATE_ROOM) {
    const bool raised = !SysFlagTest(kSysFlagModuleLoad);
    if (raised) SysFlagSet(kSysFlagModuleLoad);
    while (TaskGetState(kSoundLoaderLevel) != TASK_STATE_FREE) ReadWaitFrame();
    if (raised) SysFlagClear(kSysFlagModuleLoad);
  }
  return true;
}

// Reads a package into a fixed buffer and, when there is one, starts its code module.
bool LoadFixed(ModuleSlot& slot, uint16_t dataNumber, uint16_t codeNumber, uint8_t* buffer, uint32_t capacity) {
  const int64_t bytes = ReadInto(dataNumber, buffer, capacity);
  if (bytes < 0) return false;
  slot.id = dataNumber;
  slot.data = buffer;
  slot.dataSize = static_cast<uint32_t>(bytes);
  if (codeNumber != 0) {
    slot.record = RequestRecord(codeNumber);
    if (slot.record) {
      slot.flags |= MODULE_SLOT_REGISTRY;
      slot.codeSize = sizeof(ModuleRecord);
    }
    Start(slot);
  }
  return true;
}

}  // namespace

// ---- Character modules ----------------------------------------------------------------------------

uint8_t* ReadModuleGet(uint8_t id, void* destination, uint32_t minimumSize) {
  id = CostumeId(id);
  if (ModuleSlot* held = ReadModuleFind(id)) {
    EnemyCreateHook = held->creator;
    return held->data;
  }
  for (ModuleSlot& slot : g_characterSlots) {
    if (slot.data) continue;
    if (!Load(slot, id, destination, minimumSize)) return nullptr;
    Start(slot);
    // The creator of the module returned, as for a held slot: none for a module without code, never
    // the one an earlier module left in the hook.
    EnemyCreateHook = slot.creator;
    return slot.data;
  }
  return nullptr;
}

ModuleSlot* ReadModuleFind(uint8_t id) {
  id = CostumeId(id);
  for (ModuleSlot& slot : g_characterSlots)
    if (slot.data && slot.id == id) return &slot;
  return nullptr;
}

void ReadModuleFree(ModuleSlot* slot) {
  if (slot) FreeSlot(*slot);
}

void ReadModuleFreeAll() {
  for (ModuleSlot& slot : g_characterSlots) FreeSlot(slot);
}

const ModuleSlot* ReadModuleSlots() { return g_characterSlots; }

// ---- The weapon module ------------------------------------------------------------------------------

uint8_t ReadWeaponRemap(uint8_t kind, uint8_t costumeSetting, uint8_t id, uint8_t variant) {
  const bool family13 = id == 0x13 || id == 0x16 || id == 0x17 || id == 0x19 || id == 0x1F || id == 0x20;
  switch (kind) {
    case 2:
    case 3: return family13 ? 0x13 : id;
    case 4: return family13 ? 0x17 : id;
    case 5:
      if (id == 0x0A) return 5;
      return family13 ? 4 : id;
    default: break;
  }
  if (id == 0x16 || id == 0x17 || id == 0x19 || id == 0x1F || id == 0x20) return 0x13;
  if (id == 3 && variant == 2) return 0x12;
  if (id == 0x0B && variant >= 2) return 0x14;
  if (id == 9 && variant == 1) return 0x15;
  if (id == 9 && variant == 2) return 0x18;
  if (id == 0x0A && variant == 1) return 0x1F;
  if (id == 0x0A && variant == 2) return 0x20;
  if (id == 0x0E && variant == 1) return 0x19;
  if (id == 0x2E && variant == 1) return 0x2F;
  if (id == 0x0D && variant == 2) return 0x1E;
  if (id == 0x0C && costumeSetting == 2) return 0x2D;
  return id;
}

void ReadWeaponModuleLoad(uint8_t weaponId, uint8_t variant) {
  SystemWork& sw = *g_SystemWork;
  const uint8_t kind = sw.game.playerKind;
  const uint8_t id = ReadWeaponRemap(kind, sw.game.costumeChoice, weaponId, variant);
  const ModuleDataRow* row = ModuleWeaponRow(kind, id);
  if (!row || row->data == 0) return;
  if (g_weaponLoadedId != MODULE_WEAPON_NONE && g_weaponLoadedId == id) return;
  if (SystemWeaponLoaded() != MODULE_WEAPON_NONE) ReadWeaponModuleFree();
  g_weaponLoadedId = id;
  SystemWeaponLoaded() = sw.game.weaponId;
  if (row->preload == 1) Companion(row->data, -1);
  uint8_t* buffer = g_weaponBuffer;
  uint32_t capacity = WEAPON_DATA_BUFFER_SIZE;
  if (kind == 4 && g_GameStatics.extraWeaponData) {
    buffer = static_cast<uint8_t*>(g_GameStatics.extraWeaponData);
    capacity = GAME_EXTRA_WEAPON_DATA_SIZE;
  }
  g_weaponSlot = ModuleSlot{};
  SceWeaponPortGet().WeaponModulesRegister();
  if (!LoadFixed(g_weaponSlot, row->data, row->code, buffer, capacity)) {
    g_weaponSlot = ModuleSlot{};
    g_weaponLoadedId = SystemWeaponLoaded() = MODULE_WEAPON_NONE;
    sw.weaponData = nullptr;
    return;
  }
  g_weaponSlot.id = id;
  sw.weaponData = buffer;
}

void ReadWeaponModuleFree() {
  if (g_weaponSlot.data || g_weaponSlot.record) FreeSlot(g_weaponSlot);
  g_weaponLoadedId = MODULE_WEAPON_NONE;
  SystemWeaponLoaded() = MODULE_WEAPON_NONE;
}

void ReadWeaponModuleForget() { g_weaponLoadedId = MODULE_WEAPON_NONE; }

const ModuleSlot& ReadWeaponSlot() { return g_weaponSlot; }
uint8_t ReadWeaponLoadedId() { return g_weaponLoadedId; }

// ---- The player modules ----------------------------------------------------------------------------

void ReadPlayerModulesLoad(int playerKind, int costume) {
  SystemWork& sw = *g_SystemWork;
  if (!(sw.game.playerSet & 1u)) return;
  sw.game.playerSet &= static_cast<uint16_t>(~1u);
  if (g_playerSlot.data) FreeSlot(g_playerSlot);
  sw.playerData = g_playerBuffer;
  const PlayerModuleFiles files = ModulePlayerFiles(static_cast<uint8_t>(playerKind), static_cast<uint8_t>(costume));
  Companion(files.data, -1);
  if (!LoadFixed(g_playerSlot, files.data, files.code, g_playerBuffer, PLAYER_DATA_BUFFER_SIZE)) {
    g_playerSlot = ModuleSlot{};
    sw.playerData = nullptr;
  }
}

void ReadPlayerModulesFree() {
  if (g_playerSlot.data || g_playerSlot.record) FreeSlot(g_playerSlot);
}

const ModuleSlot& ReadPlayerSlot() { return g_playerSlot; }
