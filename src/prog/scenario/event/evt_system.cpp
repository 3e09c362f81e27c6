/*
 * Holds what a room's cut-scenes find by name: checked event files, the blocks inside them, script
 * functions and files read from disk. EvtSystemRoomInit must run first, as the tables have no
 * entries before it. EvtPrepare brings a file into memory, EvtRegisterData checks one and indexes
 * its blocks, and the EvtBlock functions then hand out pointers straight into those bytes. Nothing
 * is copied at registration, so a file has to stay in place until EvtUnregisterData has run. In
 * the files table the position of an entry is also the number of its load slot.
 */
#include "prog/scenario/event/evt_system.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "dwr/files/dwr_stream.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/reader/datactrl.h"
#include "prog/runtime/reader/read.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_objem_port.h"

EventSystem g_EventSystem;

namespace {

constexpr char kMagic[] = "event";
constexpr uint32_t kMagicLength = 5;
constexpr uint32_t kEmbeddedEntry = 8;

// At most 47 characters, which leaves room for the terminator in an entry's name; a null name does
// not fit either.
bool NameFits(const char* name) { return name && std::strlen(name) < EVT_NAME_SIZE; }

bool Terminated(const uint8_t* p, uint32_t size) { return std::memchr(p, 0, size) != nullptr; }

// The result is false in every case, so a check can write its reason and fail in one return
// statement. Without a buffer the text is dropped.
bool Fault(char* out, uint32_t size, const char* text) {
  if (out && size) std::snprintf(out, size, "%s", text);
  return false;
}

// Cleared memory means flags of 0, so each entry starts out free. If the allocation fails the
// count stays 0, and lookups and adds find nothing to work on instead of following a null pointer.
EvtNameTable MakeTable(uint32_t count) {
  EvtNameTable t;
  t.entries = static_cast<EvtNameEntry*>(
      MemAllocClear(count * static_cast<uint32_t>(sizeof(EvtNameEntry)), "evt", 0, 0, MEM_AREA_CURRENT, 16));
  t.count = t.entries ? count : 0;
  return t;
}

// The entry must come from the files table: its fourth entry belongs to slots[3]. A pointer from
// another table would give a meaningless number.
int SlotOf(const EvtNameEntry* e) { return static_cast<int>(e - g_EventSystem.files.entries); }

}  // namespace

// ---- Name registries -----------------------------------------------------------------------------------

EvtNameEntry* EvtNameFind(const EvtNameTable* t, const char* name) {
  // Goes through the whole table, because removals leave free entries between used ones.
  if (!t || !name) return nullptr;
  for (uint32_t i = 0; i < t->count; ++i) {
    EvtNameEntry& e = t->entries[i];
    if ((e.flags & EVT_ENTRY_USED) && std::strncmp(e.name, name, EVT_NAME_SIZE) == 0) return &e;
  }
  return nullptr;
}

// For a name already in the table, kind and flags are ignored and the entry keeps its contents.
// Callers that fill in data therefore look the name up first, to tell a new entry from a shared
// one.
EvtNameEntry* EvtNameAdd(EvtNameTable* t, const char* name, uint8_t kind, uint8_t flags) {
  if (!t || !NameFits(name)) return nullptr;
  if (EvtNameEntry* e = EvtNameFind(t, name)) {
    ++e->references;
    return e;
  }
  for (uint32_t i = 0; i < t->count; ++i) {
    EvtNameEntry& e = t->entries[i];
    if (e.flags & EVT_ENTRY_USED) continue;
    // Resets every field, motionBound included, so a reused entry cannot return the motion of the
    // block that held it before.
    e = EvtNameEntry{};
    std::snprintf(e.name, sizeof e.name, "%s", name);
    e.flags = static_cast<uint8_t>(flags | EVT_ENTRY_USED);
    e.kind = kind;
    e.references = 1;
    return &e;
  }
  return nullptr;
}

void EvtNameRemove(EvtNameTable* t, const char* name) {
  EvtNameEntry* e = EvtNameFind(t, name);
  if (!e) return;
  // With EVT_ENTRY_FREE_DATA, a count of 2 drops to 1 and the entry stays, and the next removal
  // clears it. Without that flag the entry remains used at 0 and goes back to 1 when the name is
  // added again. Clearing resets the entry only; the bytes behind data are left alone.
  if (--e->references < 1 && (e->flags & EVT_ENTRY_FREE_DATA)) *e = EvtNameEntry{};
}

// ---- The room's event system ---------------------------------------------------------------------------

EventPool::EventPool() : UnitPool(sizeof(EventInstance), POOL_DELETE_DEFERRED) {}

// The slot is raw memory, so the instance is built in place first and marked live afterwards. The
// argument is not used.
int EventPool::Construct(void* slot, uintptr_t) {
  new (slot) EventInstance();
  static_cast<BaseObject*>(static_cast<EventInstance*>(slot))->flags = UNIT_LIVE;
  return 1;
}

// New tables replace the old ones, so entry pointers and block pointers obtained before this call
// must not be used after it. A negative instance count is taken as 0. The player's own room setup
// comes last, when the registries already exist.
void EvtSystemRoomInit(int instances) {
  EventSystem& s = g_EventSystem;
  s.pool.Forget();
  s.pool.Init(instances > 0 ? static_cast<uint32_t>(instances) : 0);
  for (EvtLoadSlot& slot : s.slots) slot = EvtLoadSlot{};
  std::memset(s.currentName, 0, sizeof s.currentName);
  s.data = MakeTable(EVT_DATA_ENTRIES);
  s.blocks = MakeTable(EVT_BLOCK_ENTRIES);
  s.functions = MakeTable(EVT_FUNCTION_ENTRIES);
  s.files = MakeTable(EVT_FILE_ENTRIES);
  for (EvtAuxBlock& b : s.aux) b = EvtAuxBlock{};
  EvtPlayerRoomInit();
}

void EvtSetAuxData(EvtAuxBlock first, EvtAuxBlock second, EvtAuxBlock third) {
  g_EventSystem.aux[0] = first, g_EventSystem.aux[1] = second, g_EventSystem.aux[2] = third;
}

EvtAuxBlock EvtAuxData(int index) {
  return index >= 0 && index < EVT_AUX_BLOCKS ? g_EventSystem.aux[index] : EvtAuxBlock{};
}

// ---- Functions -----------------------------------------------------------------------------------------

bool EvtRegisterFunc(const char* name, EvtSceneFunc function) {
  // Looked up before adding, since EvtNameAdd returns an entry in both cases. The first
  // registration of a name wins: a later one with another function returns true but leaves the
  // first in place.
  const EvtNameEntry* found = EvtNameFind(&g_EventSystem.functions, name);
  EvtNameEntry* e = EvtNameAdd(&g_EventSystem.functions, name, EVT_KIND_FUNCTION, EVT_ENTRY_FREE_DATA);
  if (e && !found) e->function = function;
  return e != nullptr;
}

// Tables share one registry and its 16 entries with the plain functions. A name already taken by a
// function keeps it and gets no table.
bool EvtRegisterTable(const char* name, const EvtFunctionTable* table) {
  const EvtNameEntry* found = EvtNameFind(&g_EventSystem.functions, name);
  EvtNameEntry* e = EvtNameAdd(&g_EventSystem.functions, name, EVT_KIND_FUNCTION, EVT_ENTRY_FREE_DATA);
  if (e && !found) e->table = table;
  return e != nullptr;
}

void EvtUnregisterFunc(const char* name) { EvtNameRemove(&g_EventSystem.functions, name); }

bool EvtFindFunc(EvtSceneFunc* out, const char* name) {
  const EvtNameEntry* e = EvtNameFind(&g_EventSystem.functions, name);
  // A name registered with a table has no function and counts as not found here.
  if (!e || !e->function) return false;
  if (out) *out = e->function;
  return true;
}

const EvtFunctionTable* EvtFindTable(const char* name) {
  const EvtNameEntry* e = EvtNameFind(&g_EventSystem.functions, name);
  return e ? e->table : nullptr;
}

// ---- Event files and their blocks ----------------------------------------------------------------------

bool EvtFileCheck(const uint8_t* file, uint32_t length, char* fault, uint32_t size) {
  if (!file || length < kMagicLength || std::memcmp(file, kMagic, kMagicLength) != 0)
    return Fault(fault, size, "no event file (its first bytes are not \"event\")");
  if (length < EVT_HEADER_SIZE) return Fault(fault, size, "the header does not fit the file");
  if (!Terminated(file + EVT_FILE_NAME, 32) || !Terminated(file + EVT_FILE_ROOM, 8) ||
      !Terminated(file + EVT_FILE_SCENE, 8))
    return Fault(fault, size, "a header name runs past its field");
  const uint32_t stream = DwrLoadLE32(file + EVT_FILE_STREAM), streamSize = DwrLoadLE32(file + EVT_FILE_STREAM_SIZE);
  // The sum is formed in 64 bits. A stream at 0x50 with size 0xFFFFFFF0 ends at 0x100000040; in 32
  // bits that would wrap to 0x40 and pass.
  if (stream < EVT_HEADER_SIZE || uint64_t{stream} + streamSize > length)
    return Fault(fault, size, "the command stream lies outside the file");
  const uint32_t count = DwrLoadLE32(file + EVT_FILE_BLOCKS), table = DwrLoadLE32(file + EVT_FILE_BLOCK_TABLE);
  if (!RoomBlockFits(length, table, count, EVT_BLOCK_ENTRY_SIZE))
    return Fault(fault, size, "the named-block table lies outside the file");
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = file + table + i * EVT_BLOCK_ENTRY_SIZE;
    if (!Terminated(entry, EVT_NAME_SIZE)) return Fault(fault, size, "a block name has 48 characters or more");
    // An offset equal to the length is refused too, so a registered block has at least one byte.
    if (DwrLoadLE32(entry + EVT_BLOCK_OFFSET) >= length) return Fault(fault, size, "a block lies outside the file");
  }
  return true;
}

bool EvtRegisterData(const char* name, const uint8_t* file, uint32_t length, uint32_t value, uint8_t flags) {
  char fault[96];
  if (!name) return false;
  if (!NameFits(name)) return (RoomBlockRefuse("EVD", "%.47s...: the name has 48 characters or more", name), false);
  if (!EvtFileCheck(file, length, fault, sizeof fault))
    return (RoomBlockRefuse("EVD", "%s: %s; it is not registered", name, fault), false);
  EventSystem& s = g_EventSystem;
  // Registering the same name again succeeds without adding a reference, so one EvtUnregisterData
  // is enough however often it was registered.
  if (EvtNameFind(&s.data, name)) return true;
  EvtNameEntry* f = EvtNameAdd(&s.data, name, EVT_KIND_FILE, flags);
  if (!f) return false;
  f->data = file, f->length = length, f->value = value;
  const uint32_t count = DwrLoadLE32(file + EVT_FILE_BLOCKS), table = DwrLoadLE32(file + EVT_FILE_BLOCK_TABLE);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = file + table + i * EVT_BLOCK_ENTRY_SIZE;
    const char* blockName = reinterpret_cast<const char*>(entry);
    const EvtNameEntry* existing = EvtNameFind(&s.blocks, blockName);
    EvtNameEntry* b = EvtNameAdd(&s.blocks, blockName, EVT_KIND_BLOCK, flags);
    if (!b) return false;
    // A block name that is already known keeps pointing at the bytes registered first; this file
    // only adds a reference to it.
    if (existing) continue;
    const uint32_t offset = DwrLoadLE32(entry + EVT_BLOCK_OFFSET);
    // The file stores no block sizes, so the length runs to the end of the file and can cover
    // later blocks: offset 0x200 in a file of 0x1000 bytes gives 0xE00.
    b->data = file + offset, b->length = length - offset, b->value = value;
  }
  return true;
}

// The block names are read from the file itself, so its bytes must still be in memory and
// unchanged when this is called. Free or overwrite the file only afterwards.
void EvtUnregisterData(const char* name) {
  EventSystem& s = g_EventSystem;
  const EvtNameEntry* f = EvtNameFind(&s.data, name);
  if (!f) return;
  const uint8_t* file = f->data;
  const uint32_t count = DwrLoadLE32(file + EVT_FILE_BLOCKS), table = DwrLoadLE32(file + EVT_FILE_BLOCK_TABLE);
  for (uint32_t i = 0; i < count; ++i)
    EvtNameRemove(&s.blocks, reinterpret_cast<const char*>(file + table + i * EVT_BLOCK_ENTRY_SIZE));
  EvtNameRemove(&s.data, name);
}

EvtNameEntry* EvtBlockEntry(const char* name) {
  EvtNameEntry* e = name && *name ? EvtNameFind(&g_EventSystem.blocks, name) : nullptr;
  return e && e->data ? e : nullptr;
}

const uint8_t* EvtBlockFind(const char* name, uint32_t* length) {
  const EvtNameEntry* e = EvtBlockEntry(name);
  if (length) *length = e ? e->length : 0;
  return e ? e->data : nullptr;
}

const MotionData* EvtBlockMotion(const char* name) {
  EvtNameEntry* e = EvtBlockEntry(name);
  if (!e) return nullptr;
  // Bound on first use and the outcome kept, so a refused block is not tried again on every call.
  // The motion lives in the entry, and the returned pointer is good only as long as the entry is.
  if (e->motionBound == 0) e->motionBound = MotionDataBind(&e->motion, e->data, e->length, e->name) ? 1 : 2;
  return e->motionBound == 1 ? &e->motion : nullptr;
}

void EvtRegisterEmbedded(const uint8_t* block, uint32_t length) {
  if (!block) return;
  if (length < 8) {
    RoomBlockRefuse("EVS", "%u bytes, too short for its count and table offset", length);
    return;
  }
  const uint32_t count = DwrLoadLE32(block), table = DwrLoadLE32(block + 4);
  if (!RoomBlockFits(length, table, count, kEmbeddedEntry)) {
    RoomBlockRefuse("EVS", "%u entries of 8 bytes from offset %u do not fit its %u bytes", count, table, length);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    // Entries are 8 bytes apart and only the first 4, the offset, are read: with the table at
    // 0x10, entry 2 is at 0x20.
    const uint32_t offset = DwrLoadLE32(block + table + i * kEmbeddedEntry);
    char fault[96] = "its offset lies outside the block";
    // The offset is tested first, so length - offset cannot wrap below zero. When that test fails
    // EvtFileCheck does not run, and the text preset in fault is the one reported.
    if (offset >= length || !EvtFileCheck(block + offset, length - offset, fault, sizeof fault)) {
      RoomBlockRefuse("EVS", "event %u: %s; it and the events after it are not registered", i, fault);
      return;
    }
    const char* name = reinterpret_cast<const char*>(block + offset + EVT_FILE_NAME);
    // With flags of 0 these entries are not cleared when their references run out; they stay
    // findable until the next room load.
    if (!EvtRegisterData(name, block + offset, length - offset, 0, 0)) return;
  }
}

// ---- Files through the load slots -----------------------------------------------------------------------

bool EvtPrepare(const char* path, int loadNow, int moduleType, const uint8_t** out, uint32_t* length, int,
                uint32_t minimumSize) {
  EventSystem& s = g_EventSystem;
  if (out) *out = nullptr;
  if (length) *length = 0;
  EvtNameEntry* e = EvtNameFind(&s.files, path);
  if (!e) {
    // EvtNameFind also returns null for a null path, so this has to come before strstr and strlen.
    if (!path) return false;
    const char* evd = std::strstr(path, "evd/");
    // The reader opens a file by a name under 32 characters (and halts when it stores a longer one).
    if (std::strlen(path) >= DATA_CTRL_NAME_SIZE)
      return (RoomBlockRefuse("EVD", "%.31s...: the path has %u characters or more; it is not loaded", path,
                              DATA_CTRL_NAME_SIZE),
              false);
    if (!evd) return (RoomBlockRefuse("EVD", "%s: not in an \"evd/\" folder; it is not loaded", path), false);
    e = EvtNameAdd(&s.files, path, EVT_KIND_FILE, EVT_ENTRY_FREE_DATA);
    // The entry's position must be a valid slot number before slots is indexed with it.
    if (!e || SlotOf(e) >= static_cast<int>(EVT_LOAD_SLOTS)) {
      if (e) EvtNameRemove(&s.files, path);
      return (RoomBlockRefuse("EVD", "%s: the %u load slots are in use; it is not loaded", path, EVT_LOAD_SLOTS), false);
    }
    DataRecord* record = DataCtrlOpenHostFile(path);
    if (!record) {
      EvtNameRemove(&s.files, path);
      return false;
    }
    DataCtrlSetName(record, evd);
    s.slots[SlotOf(e)] = EvtLoadSlot{static_cast<uint8_t>(moduleType), 0, record};
  }
  EvtLoadSlot& slot = s.slots[SlotOf(e)];
  DataRecord* record = slot.record;
  DataCtrlCommand(record, DC_CMD_TO_MAIN, 0, 1);
  // A file that did not arrive gives back everything, record, slot and name, so a later call with
  // the same path starts afresh.
  if (!DataCtrlInMain(record) || !record->data) {
    DataCtrlCommand(record, DC_CMD_FREE, 0, 1);
    slot = EvtLoadSlot{};
    EvtNameRemove(&s.files, path);
    return false;
  }
  const uint8_t* data = record->data;
  const uint32_t size = record->size;
  if (slot.moduleType) {
    // A module already held keeps its block whatever size is asked: the file goes into it only when it
    // fits, else the scene plays from the reader's copy.
    uint8_t* block = ReadModuleGet(slot.moduleType, nullptr, std::max(size, minimumSize));
    const ModuleSlot* module = block ? ReadModuleFind(slot.moduleType) : nullptr;
    // The copy is made once per load; later calls leave the module's block as it is, with any
    // changes made to it since.
    if (block && !slot.copied && module && module->dataSize >= size) {
      std::memcpy(block, data, size);
      slot.copied = 1;
      SceObjemPortGet().SceModuleEventRegister(slot.moduleType);
    } else if (block && !slot.copied) {
      RoomBlockRefuse("EVD", "%s: %u bytes do not fit the %u-byte block of module 0x%x; it plays from its own copy",
                      path, size, module ? module->dataSize : 0u, static_cast<unsigned>(slot.moduleType));
    }
    if (slot.copied && block) data = block;
  }
  (void)loadNow;
  // Records which copy is in use, the module's block or the reader's. EvtUnload compares this
  // pointer with the record's to decide whether bytes must go back.
  e->data = data, e->length = size;
  if (out) *out = data;
  if (length) *length = size;
  return true;
}

bool EvtLoad(const char* path, int moduleType, const uint8_t** out, uint32_t* length, int mode, uint32_t minimumSize) {
  return EvtPrepare(path, 0, moduleType, out, length, mode, minimumSize);
}

void EvtUnload(const char* path) {
  EventSystem& s = g_EventSystem;
  EvtNameEntry* e = EvtNameFind(&s.files, path);
  if (!e) return;
  EvtLoadSlot& slot = s.slots[SlotOf(e)];
  // An event held in a module is copied back into the reader's record before the module lets go of
  // it and before the record is freed. The pointer comparison avoids copying a buffer onto itself.
  if (slot.copied && slot.record && slot.record->data && e->data != slot.record->data) {
    std::memcpy(slot.record->data, e->data, slot.record->size);
    slot.copied = 0;
    SceObjemPortGet().SceModuleEventRelease(slot.moduleType);
  }
  if (slot.record) DataCtrlCommand(slot.record, DC_CMD_FREE, 0, 1);
  slot = EvtLoadSlot{};
  // Forced to 1 so that the single removal below clears the entry whatever its count was, and its
  // slot number can be used again.
  e->references = 1;
  EvtNameRemove(&s.files, path);
}

// The soft reset's event-system routine: nothing to do (the registries belong to the room).
void EventPlaceholder() {}
