/*
 * Keeps the current room's lookup from item id to two data blocks. The table is taken first,
 * filled from the room's "ITM" block, then read by id until it is freed. Entries point straight
 * into that block and nothing is copied, so the block must stay in memory as long as the table is
 * read.
 */
#include "prog/runtime/draw/room_item.h"

#include <cstring>

#include "console/sys_assert.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/memory/main_mem.h"

namespace {

RoomItmEntry* g_table = nullptr;
MemOwnedBlock g_tableBlock;

// The offset of the word at `at` must lie in the block and leave room for its table of n offsets
// after a leading u32.
bool TableFits(uint32_t length, uint32_t table, uint32_t n) { return RoomBlockFits(length, table, n + 1ull, 4); }

}  // namespace

// Every room load takes a new table; the previous room's goes first, unless it went with its area.
void RoomItmTableAlloc() {
  g_table = static_cast<RoomItmEntry*>(
      MemOwnedAlloc(&g_tableBlock, sizeof(RoomItmEntry) * ROOM_ITEM_IDS, SYS_SOURCE_PROG("room_item"), true));
}

void RoomItmTableFree() {
  MemOwnedFree(&g_tableBlock);
  g_table = nullptr;
}

int RoomItmTableFill(const uint8_t* block, uint32_t length) {
  if (!block) return ROOM_BLOCK_NONE;
  if (!g_table) return RoomBlockRefuse("ITM", "no room item table to fill");
  if (length < ITM_HEADER_SIZE)
    return RoomBlockRefuse("ITM", "%u bytes, shorter than its %u-byte header", length, ITM_HEADER_SIZE);
  const uint32_t ids = DwrLoadLE32(block + 4), tableA = DwrLoadLE32(block + 8), tableB = DwrLoadLE32(block + 12);
  if (!RoomBlockFits(length, ids, 1, 4))
    return RoomBlockRefuse("ITM", "id list offset %u lies outside its %u bytes", ids, length);
  const uint32_t n = DwrLoadLE32(block + ids);
  // The check above has placed the count word inside the block, so ids + 4 cannot wrap here.
  if (!RoomBlockFits(length, ids + 4, n, ITM_ID_RECORD))
    return RoomBlockRefuse("ITM", "%u id records of %u bytes from offset %u do not fit in its %u bytes", n,
                           ITM_ID_RECORD, ids + 4, length);
  if (!TableFits(length, tableA, n) || !TableFits(length, tableB, n))
    return RoomBlockRefuse("ITM", "data tables at %u and %u with %u offsets do not fit in its %u bytes", tableA,
                           tableB, n, length);
  // All entries are checked before the first is written, so a refused block changes nothing in the
  // table. The sums are 64-bit because 16 + 0xFFFFFFF8 would wrap to 8 in 32 bits and pass as an
  // offset inside the block.
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t a = uint64_t{tableA} + DwrLoadLE32(block + tableA + 4 + 4 * i);
    const uint64_t b = uint64_t{tableB} + DwrLoadLE32(block + tableB + 4 + 4 * i);
    if (a >= length || b >= length)
      return RoomBlockRefuse("ITM", "entry %u points at offsets %llu and %llu, outside its %u bytes", i,
                             static_cast<unsigned long long>(a), static_cast<unsigned long long>(b), length);
  }
  // Each sum is now known to be below length, so 32 bits hold it and the stored lengths are at
  // least 1.
  for (uint32_t i = 0; i < n; ++i) {
    const uint16_t id = DwrLoadLE16(block + ids + 4 + ITM_ID_RECORD * i + 4);
    // Ids 0x0005 and 0x0105 share entry 5.
    RoomItmEntry& e = g_table[id & 0xFF];
    const uint32_t a = tableA + DwrLoadLE32(block + tableA + 4 + 4 * i);
    const uint32_t b = tableB + DwrLoadLE32(block + tableB + 4 + 4 * i);
    e = RoomItmEntry{block + a, block + b, length - a, length - b};
  }
  return ROOM_BLOCK_TAKEN;
}

int RoomItmGet(uint32_t id, const uint8_t** first, const uint8_t** second, uint32_t* firstLength,
               uint32_t* secondLength) {
  // Without a table the lookup reads as an id with no data.
  const RoomItmEntry e = g_table ? g_table[id & 0xFF] : RoomItmEntry{};
  *first = e.first;
  if (firstLength) *firstLength = e.first ? e.firstLength : 0;
  // Leaves the caller's second pointer and second length as they were.
  if (!e.first) return 0;
  *second = e.second;
  if (secondLength) *secondLength = e.second ? e.secondLength : 0;
  return e.second ? 1 : 0;
}
