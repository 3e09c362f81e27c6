/*
 * Keeps the room table and the rooms' persistent states, both addressed by a 16-bit room number
 * with the stage in the high byte and the row in the low byte. The table is filled from kRuns on
 * first use; RoomDataInit then allocates one state block per used row, in table order, so a room's
 * block is found by counting the used rows before it. RoomModuleLoad and RoomModuleRelease bring a
 * room's code module in and out, and the copy functions exchange state blocks with outside buffers
 * by room number. All of them share g_manager.
 */
#include "prog/scenario/room/roomdata.h"

#include <cstring>

#include "console/sys_assert.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/runtime/reader/read.h"
#include "prog/runtime/memory/work_memory.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/modules/module_tables.h"
#include "prog/scenario/setobj/set_object.h"

namespace {

// Each count must equal the length of that stage's row array and end where its last run ends:
// stage 1 has 33 rows and its last run stops at 0x20. The two zeros pair with the null entries in
// kStageRows.
constexpr uint16_t kRowCounts[ROOM_STAGES] = {67, 33, 46, 53, 18, 64, 32, 64, 0, 0};

// Runs of rows: [first, last] with a module name (null none) and whether they are used.
struct Run {
  uint8_t stage, first, last;
  const char* module;
  // Independent of the module name: a run can name a module and still be unused, in which case its
  // rooms get no state block.
  bool used;
};
// The runs cover each stage's rows without gaps or overlaps. Changing a used mark moves the state
// block of every later room, since blocks lie in used-row order.
constexpr Run kRuns[] = {
    {0, 0x00, 0x42, "rel/st0.rel", false},
    // Stage 1.
    {1, 0x00, 0x00, "rel/st1_0.rel", true},
    {1, 0x01, 0x0b, "rel/st1_1.rel", true},
    {1, 0x0c, 0x0e, "rel/st1_2.rel", true},
    {1, 0x0f, 0x0f, "rel/st1_3.rel", true},
    {1, 0x10, 0x10, nullptr, false},
    {1, 0x11, 0x13, "rel/st1_3.rel", true},
    {1, 0x14, 0x16, nullptr, false},
    {1, 0x17, 0x18, "rel/st1_3.rel", true},
    {1, 0x19, 0x1b, "rel/st1_2.rel", true},
    {1, 0x1c, 0x1f, "rel/st1_3.rel", true},
    {1, 0x20, 0x20, "rel/st1_0.rel", false},
    // Stage 2.
    {2, 0x00, 0x03, "rel/st2_0.rel", true},
    {2, 0x04, 0x06, "rel/st2_1.rel", true},
    {2, 0x07, 0x08, "rel/st2_0.rel", true},
    {2, 0x09, 0x0f, "rel/st2_1.rel", true},
    {2, 0x10, 0x10, "rel/st2_0.rel", true},
    {2, 0x11, 0x19, "rel/st2_2.rel", true},
    {2, 0x1a, 0x1b, "rel/st2_3.rel", true},
    {2, 0x1c, 0x1c, nullptr, false},
    {2, 0x1d, 0x1d, "rel/st2_3.rel", true},
    {2, 0x1e, 0x1f, nullptr, false},
    {2, 0x20, 0x21, "rel/st2_3.rel", true},
    {2, 0x22, 0x22, "rel/st2_0.rel", true},
    {2, 0x23, 0x2b, "rel/st2_3.rel", true},
    {2, 0x2c, 0x2c, "rel/st2_4.rel", true},
    {2, 0x2d, 0x2d, nullptr, false},
    // Stage 3.
    {3, 0x00, 0x01, "rel/st3_0.rel", true},
    {3, 0x02, 0x02, nullptr, false},
    {3, 0x03, 0x0c, "rel/st3_0.rel", true},
    {3, 0x0d, 0x0d, "rel/st3_1.rel", true},
    {3, 0x0e, 0x0e, "rel/st3_0.rel", true},
    {3, 0x0f, 0x12, "rel/st3_1.rel", true},
    {3, 0x13, 0x14, nullptr, false},
    {3, 0x15, 0x18, "rel/st3_2.rel", true},
    {3, 0x19, 0x19, nullptr, false},
    {3, 0x1a, 0x1d, "rel/st3_2.rel", true},
    {3, 0x1e, 0x1f, nullptr, false},
    {3, 0x20, 0x21, "rel/st3_3.rel", true},
    {3, 0x22, 0x24, nullptr, false},
    {3, 0x25, 0x29, "rel/st3_3.rel", true},
    {3, 0x2a, 0x2f, nullptr, false},
    {3, 0x30, 0x33, "rel/st3_3.rel", true},
    {3, 0x34, 0x34, "rel/st3_1.rel", true},
    // Stage 4.
    {4, 0x00, 0x00, "rel/st4_0.rel", true},
    {4, 0x01, 0x01, "rel/st4_0.rel", false},
    {4, 0x02, 0x06, "rel/st4_0.rel", true},
    {4, 0x07, 0x09, "rel/st4_0.rel", false},
    {4, 0x0a, 0x11, "rel/st4_0.rel", true},
    // Stage 5.
    {5, 0x00, 0x1e, "rel/st5_0.rel", true},
    {5, 0x1f, 0x2f, "rel/st5_0.rel", false},
    {5, 0x30, 0x32, "rel/st5_0.rel", true},
    {5, 0x33, 0x3f, "rel/st5_0.rel", false},
    {6, 0x00, 0x1f, "rel/st6_0.rel", false},
    {7, 0x00, 0x3f, "rel/st7_0.rel", false},
};

RoomRow g_stage0[67], g_stage1[33], g_stage2[46], g_stage3[53], g_stage4[18], g_stage5[64], g_stage6[32],
    g_stage7[64];
RoomRow* const kStageRows[ROOM_STAGES] = {g_stage0, g_stage1, g_stage2, g_stage3, g_stage4,
                                          g_stage5, g_stage6, g_stage7, nullptr, nullptr};

// The stored bytes of the table, written once; the function slots stay as the prologs leave them.
void FillTable() {
  static bool filled = false;
  if (filled) return;
  filled = true;
  for (const Run& r : kRuns) {
    // Zero stands for no module; RoomModuleChanged and RoomModuleLoad both test for it.
    const int16_t module = r.module ? static_cast<int16_t>(FileNumberFind(r.module)) : int16_t{0};
    for (uint32_t i = r.first; i <= r.last; ++i) {
      RoomRow& row = kStageRows[r.stage][i];
      row.used = r.used ? 1 : 0;
      row.reserved = 0;
      row.module = module;
    }
  }
}

// The values follow RoomManager's field order. cachedRoom starts at ROOM_NONE so that the cache
// answers for no room before RoomSelect has run.
RoomManager g_manager = {0, 0, 0, 0, 0, 0, 0, ROOM_NONE, nullptr, nullptr, nullptr, nullptr, 0};

// Null for a number outside the table: 0x0120 is stage 1, row 32, the last of its 33 rows, while
// 0x0121 has no row. Callers rely on this check, since the indexing below has none of its own.
RoomRow* RowOf(uint16_t room) {
  if (!RoomNumberValid(room)) return nullptr;
  FillTable();
  return &kStageRows[room >> 8][room & 0xFF];
}

// Zero while there is no allocation, which turns the loops and bounds that use it into no-ops.
uint32_t LiveCount() {
  if (!g_manager.allocation) return 0;
  return reinterpret_cast<const RoomStateHeader*>(g_manager.allocation)->count;
}

RoomState* LiveMatch(const uint8_t* block) {
  const uint32_t n = LiveCount();
  // The two bytes compared are index and stage, which together make the room number.
  for (uint32_t i = 0; i < n; ++i)
    if (std::memcmp(&g_manager.states[i], block, 2) == 0) return &g_manager.states[i];
  return nullptr;
}

// The source's blocks: its header's count, bounded by its size.
uint32_t SourceCount(const uint8_t* source, uint32_t size) {
  if (!source || size < ROOM_STATE_ALLOCATION_HEADER) return 0;
  RoomStateHeader header;
  // Copied out because a byte buffer need not be aligned for the header's 32-bit words.
  std::memcpy(&header, source, sizeof header);
  // Only whole blocks count: a 664-byte source holds (664 - 16) / 216 = 3 blocks, even if its
  // header claims 5.
  const uint32_t fits = (size - ROOM_STATE_ALLOCATION_HEADER) / ROOM_STATE_BYTES;
  return header.count < fits ? header.count : fits;
}

}  // namespace

RoomRow* RoomTableRows(uint32_t stage, uint32_t* count) {
  FillTable();
  const bool has = stage < ROOM_STAGES && kStageRows[stage];
  if (count) *count = has ? kRowCounts[stage] : 0;
  return has ? kStageRows[stage] : nullptr;
}

bool RoomRowValid(uint32_t stage, uint32_t index) {
  return stage < ROOM_STAGES && kStageRows[stage] && index < kRowCounts[stage];
}

bool RoomNumberValid(uint16_t room) { return RoomRowValid(room >> 8, room & 0xFF); }

void RoomTableSetFunctions(uint16_t room, RoomFunction init, RoomFunction frame) {
  if (RoomRow* row = RowOf(room)) {
    row->init = init;
    row->frame = frame;
  }
}

const RoomManager& RoomManagerGet() { return g_manager; }

// Works in two passes: the first counts the used rows to size the allocation, the second writes
// each block's room number. Both walk the table in the same order, and RoomStateFind counts in
// that order too, so the three loops must agree. RoomState pointers obtained before a call do not
// point into the new allocation.
void RoomDataInit() {
  FillTable();
  RoomManager& m = g_manager;
  m.module = nullptr;
  m.loadedModule = 0;
  m.flags = 0;
  m.totalRows = 0;
  m.cachedRoom = ROOM_NONE;
  m.cachedState = nullptr;
  for (uint32_t s = 0; s < ROOM_STAGES; ++s)
    if (kStageRows[s]) m.totalRows = static_cast<uint16_t>(m.totalRows + kRowCounts[s]);
  m.usedRooms = m.mainRooms = m.extraRooms = m.mainFirst = m.extraFirst = 0;
  for (uint32_t s = 0; s < ROOM_STAGES; ++s) {
    if (!kStageRows[s]) continue;
    for (uint32_t i = 0; i < kRowCounts[s]; ++i) {
      if (kStageRows[s][i].used != 1) continue;
      if (s >= 1 && s <= 3) {
        // The first used room of a group records how many used rooms precede it. Stages 1 to 3 are
        // consecutive, so first and count describe one unbroken range of blocks: 28 + 42 + 38 =
        // 108 rooms from block 0, as stage 0 has none in use. Stage 4 adds 14, so stage 5's 34
        // rooms start at block 122.
        if (m.mainRooms++ == 0) m.mainFirst = m.usedRooms;
      } else if (s == 5) {
        if (m.extraRooms++ == 0) m.extraFirst = m.usedRooms;
      }
      ++m.usedRooms;
    }
  }
  // With the present table 156 rooms are used, which gives 16 + 216 * 156 = 33712 bytes.
  const uint32_t total = ROOM_STATE_ALLOCATION_HEADER + ROOM_STATE_BYTES * uint32_t{m.usedRooms};
  m.allocation = static_cast<uint8_t*>(MemAllocClear(total, nullptr, 0, 0, MEM_AREA_CURRENT, 16));
  m.states = m.allocation ? reinterpret_cast<RoomState*>(m.allocation + ROOM_STATE_ALLOCATION_HEADER) : nullptr;
  // After a failed allocation states is null and LiveCount is 0, so lookups give null and copies
  // do nothing.
  if (!m.allocation) return;
  auto* header = reinterpret_cast<RoomStateHeader*>(m.allocation);
  header->totalSize = total;
  header->count = m.usedRooms;
  uint32_t k = 0;
  for (uint32_t s = 0; s < ROOM_STAGES; ++s) {
    if (!kStageRows[s]) continue;
    for (uint32_t i = 0; i < kRowCounts[s]; ++i) {
      if (kStageRows[s][i].used != 1) continue;
      // Only the room number is written; the rest of the block relies on the clearing allocation.
      m.states[k].index = static_cast<uint8_t>(i);
      m.states[k].stage = static_cast<uint8_t>(s);
      ++k;
    }
  }
}

// The block's position is the number of used rows before the room. For 0x0111, stage 0 adds none
// and rows 0x00 to 0x10 of stage 1 add 16, because 0x10 is unused, so the result is block 16.
RoomState* RoomStateFind(uint16_t room) {
  const RoomRow* row = RowOf(room);
  if (!row || row->used != 1 || !g_manager.states) return nullptr;
  uint32_t k = 0;
  for (uint32_t s = 0; s < (room >> 8u); ++s)
    if (kStageRows[s])
      for (uint32_t i = 0; i < kRowCounts[s]; ++i) k += kStageRows[s][i].used == 1;
  for (uint32_t i = 0; i < (room & 0xFFu); ++i) k += kStageRows[room >> 8][i].used == 1;
  return k < LiveCount() ? &g_manager.states[k] : nullptr;
}

RoomState* RoomGetState(uint16_t room) {
  const RoomRow* row = RowOf(room);
  if (!row || row->used == 0) return nullptr;
  // The cached answer may be null, when the selected room has no block.
  if (room == g_manager.cachedRoom) return g_manager.cachedState;
  return RoomStateFind(room);
}

uint8_t* RoomFindState(uint16_t room) { return reinterpret_cast<uint8_t*>(RoomStateFind(room)); }

void RoomSelect(uint16_t room) {
  // The cache is emptied first; otherwise selecting the room already cached would hand back the
  // old pointer instead of looking it up again.
  g_manager.cachedRoom = ROOM_NONE;
  RoomState* state = RoomGetState(room);
  g_manager.cachedRoom = room;
  g_manager.cachedState = state;
}

void RoomLastRoomReset() {
  g_manager.cachedRoom = ROOM_NONE;
  g_manager.cachedState = nullptr;
}

void RoomCallInit(uint16_t room) {
  // The entry points are null until something writes them, so a room whose module has not yet set
  // them is skipped.
  if (const RoomRow* row = RowOf(room); row && row->init) row->init();
}

void RoomCallFrame(uint16_t room) {
  if (const RoomRow* row = RowOf(room); row && row->frame) row->frame();
}

// Bits count from the top, so n = 2 tests 0x20. An n outside 0 to 7, or a room without a block,
// reads as 0.
int RoomTestBit(uint16_t room, int n) {
  const RoomState* state = RoomGetState(room);
  return state && n >= 0 && n < 8 ? (state->visits & (0x80u >> n)) != 0 : 0;
}

void RoomSetBit(uint16_t room, int n) {
  if (RoomState* state = RoomGetState(room); state && n >= 0 && n < 8)
    state->visits = static_cast<uint8_t>(state->visits | (0x80u >> n));
}

// A room without a module does not count as a change. loadedModule outlives RoomModuleRelease, so
// a released module still compares as loaded until RoomModuleNumberClear is called.
bool RoomModuleChanged(uint16_t room) {
  const RoomRow* row = RowOf(room);
  return row && row->module != 0 && static_cast<uint16_t>(row->module) != g_manager.loadedModule;
}

// Call RoomModuleRelease before loading over a live module: the record pointer is overwritten
// here, and the release needs it for the epilog and the free.
void RoomModuleLoad(uint16_t room) {
  const RoomRow* row = RowOf(room);
  if (!row || row->module == 0) return;
  RoomManager& m = g_manager;
  m.loadedModule = static_cast<uint16_t>(row->module);
  const int id = DvdReadNumber(m.loadedModule, nullptr, 0, 0, 0, 0, DVD_READ_NOW | DVD_READ_ALLOC_HEAP, "roomdata",
                               __LINE__);
  void* record = nullptr;
  const char* name = FileNumberName(m.loadedModule);
  // On failure the module number goes back to 0, so RoomModuleChanged reports a change again and
  // the load can be retried.
  if (ReadWait(id, name ? name : "(room module)", nullptr, &record) != DVD_DONE || !record) {
    m.module = nullptr;
    m.loadedModule = 0;
    return;
  }
  // Cleared once a module is present, because RoomModuleRelease returns early while this bit is
  // set.
  m.flags &= static_cast<uint8_t>(~ROOM_MODULE_RELEASED);
  m.module = static_cast<ModuleRecord*>(record);
  MemKeep(m.module);
  ModuleProlog(m.module);
}

// A second call does nothing, since the first sets the flag and nulls the pointer. The memory is
// freed last because the epilog still needs the module in place.
void RoomModuleRelease() {
  RoomManager& m = g_manager;
  if ((m.flags & ROOM_MODULE_RELEASED) || !m.module) return;
  SetObjDropMotions();
  m.flags |= ROOM_MODULE_RELEASED;
  ModuleEpilog(m.module);
  HeapFree(0, m.module);  // kept in heap 0 by the load
  m.module = nullptr;
}

void RoomModuleNumberClear() { g_manager.loadedModule = 0; }

void StageModuleRelease() { RoomModuleRelease(); }

int RoomFlagTest(uint32_t n, uint16_t room, SysFlagWhere where) {
  RoomState* state = RoomGetState(room);
  if (!state) {
    // A bad flag number halts even for a room without a block, so it does not go unnoticed there.
    if (n >= 32) SysHalt(where.file_name(), where.lineNumber());
    return 0;
  }
  return static_cast<int>(FlagWordsMask(&state->flags, 1, n, where));
}

void RoomFlagSet(uint32_t n, uint16_t room) {
  // A room without a block ignores the change silently; RoomFlagClear behaves the same way.
  if (RoomState* state = RoomGetState(room)) FlagWordsSet(&state->flags, 1, n);
}

void RoomFlagClear(uint32_t n, uint16_t room) {
  if (RoomState* state = RoomGetState(room)) FlagWordsClear(&state->flags, 1, n);
}

// The pointer leads into the live block, so a write through it changes the persistent state at
// once.
uint16_t* RoomGetEtcWord(int n, uint16_t room) {
  if (n < 0 || n >= static_cast<int>(ROOM_ETC_WORDS)) return nullptr;
  RoomState* state = RoomGetState(room);
  return state ? &state->etcWords[n] : nullptr;
}

// ---- Copies ----------------------------------------------------------------------------------------

uint32_t RoomStateCopyOut(uint8_t* destination, uint32_t capacity) {
  if (!destination || !g_manager.allocation || capacity < ROOM_STATE_ALLOCATION_HEADER) return 0;
  uint32_t n = LiveCount();
  const uint32_t fits = (capacity - ROOM_STATE_ALLOCATION_HEADER) / ROOM_STATE_BYTES;
  if (n > fits) n = fits;
  const uint32_t bytes = ROOM_STATE_ALLOCATION_HEADER + ROOM_STATE_BYTES * n;
  std::memcpy(destination, g_manager.allocation, bytes);
  RoomStateHeader header;
  std::memcpy(&header, destination, sizeof header);
  // The copied header must give the number of blocks really written, which is lower than the live
  // count when the capacity is short: 448 bytes take two blocks. totalSize keeps the live value.
  header.count = n;
  std::memcpy(destination, &header, sizeof header);
  return bytes;
}

// Live blocks that the source does not mention keep their contents, source blocks without a live
// room are skipped, and the live header is not overwritten. A source with a different set or order
// of rooms can therefore still be read.
void RoomStateCopyIn(const uint8_t* source, uint32_t size) {
  const uint32_t n = SourceCount(source, size);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* block = source + ROOM_STATE_ALLOCATION_HEADER + ROOM_STATE_BYTES * i;
    if (RoomState* live = LiveMatch(block)) std::memcpy(live, block, ROOM_STATE_BYTES);
  }
}

void RoomStateClearMatching(const uint8_t* source, uint32_t size) {
  const uint32_t n = SourceCount(source, size);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* block = source + ROOM_STATE_ALLOCATION_HEADER + ROOM_STATE_BYTES * i;
    // The source only names the rooms; its state data is ignored. Bytes 0 and 1 are spared because
    // later matches need the room number.
    if (RoomState* live = LiveMatch(block)) std::memset(reinterpret_cast<uint8_t*>(live) + 2, 0, ROOM_STATE_BYTES - 2);
  }
}

void RoomLoadHook() {}

// ---- The runtime's view: the snapshot and the save slots ------------------------------------------

uint32_t RoomStateRowCount() { return LiveCount(); }

void RoomStateSaveAll(uint8_t* out, uint32_t rows) {
  RoomStateCopyOut(out, ROOM_STATE_ALLOCATION_HEADER + ROOM_STATE_BYTES * rows);
}

void RoomStateLoadAll(const uint8_t* in, uint32_t rows) {
  RoomStateCopyIn(in, ROOM_STATE_ALLOCATION_HEADER + ROOM_STATE_BYTES * rows);
}

void RoomStateReplayClear(const uint8_t* in, uint32_t rows) {
  RoomStateClearMatching(in, ROOM_STATE_ALLOCATION_HEADER + ROOM_STATE_BYTES * rows);
}

// Both results are in blocks of the state allocation, not room numbers.
void RoomStateRange(int sideStory, uint32_t* first, uint32_t* count) {
  *first = sideStory ? g_manager.extraFirst : g_manager.mainFirst;
  *count = sideStory ? g_manager.extraRooms : g_manager.mainRooms;
}

uint8_t* RoomKeptMemoryBlock(int which) {
  // Two blocks kept in heap 0 for the whole run, taken the first time a kept-room-memory mode asks.
  static uint8_t* blocks[2] = {};
  static const uint8_t* owner = nullptr;  // the work memory they lie in
  if (which < 0 || which > 1) return nullptr;
  // When the work memory has been replaced, the old pointers are forgotten rather than freed,
  // since they lie in the former memory.
  if (owner != g_WorkMemory) blocks[0] = blocks[1] = nullptr, owner = g_WorkMemory;
  const uint32_t modes = SYS_FLAG_KEPT_MODE | SYS_FLAG_KEPT_RETURN;
  // The flags matter only for the first allocation; blocks already taken are returned even when
  // both modes are off.
  if (!blocks[0] && (g_SystemWork->sysFlags & modes)) {
    for (uint8_t*& b : blocks) {
      b = static_cast<uint8_t*>(MemAllocClear(ROOM_KEPT_MEMORY_SIZE, "kept room memory", 0, 0, MEM_AREA_CURRENT, 64));
      if (b) MemKeep(b);
    }
    // It is both blocks or neither: if one is missing, the other is given back, and a later call
    // in these modes tries again.
    if (!blocks[0] || !blocks[1]) {
      ReadErrorPrint("room", "kept room memory", "no work memory for the two blocks; the room memory is not kept");
      for (uint8_t*& b : blocks)
        if (b) HeapFree(0, b), b = nullptr;
    }
  }
  return blocks[which];
}
