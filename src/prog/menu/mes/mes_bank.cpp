/*
 * Validates message data when a bank is set, then looks messages up in it by number. MesBankSet
 * has the tables of all six language columns checked before it stores the pointer, so switching
 * among those columns needs no new check. MesBankCount and MesBankMessage pick the table through
 * TableOf at each call, and so follow the current column. The data is not copied, so it must
 * outlive its use by the bank and by the cursors made from it.
 */
#include "prog/menu/mes/mes_bank.h"

#include "dwr/files/dwr_stream.h"
#include "prog/runtime/draw/room_block.h"

MesBankTable g_MesBanks;

namespace {

enum : uint32_t { TABLE_COUNT_AT = 4, TABLE_OFFSETS_AT = 8 };

// The offset of the bank's table for the current column; false when it has none.
bool TableOf(const MesBank& b, uint32_t* table) {
  if (!b.data) return false;
  if (b.direct) {
    *table = 0;
  } else {
    // Column 2 reads its table offset from byte 12. The test for a negative column below is needed
    // because this cast would turn one into a huge offset.
    const uint32_t word = 4 + 4 * static_cast<uint32_t>(g_MesBanks.column);
    if (g_MesBanks.column < 0 || !RoomBlockFits(b.length, word, 1, 4)) return false;
    *table = DwrLoadLE32(b.data + word);
  }
  return RoomBlockFits(b.length, *table, 1, TABLE_OFFSETS_AT);
}

// A table at `table` whose count and message offsets lie inside the data.
bool TableFits(const uint8_t* data, uint32_t length, uint32_t table, int bank, const char* where) {
  if (!RoomBlockFits(length, table, 1, TABLE_OFFSETS_AT)) {
    RoomBlockRefuse("message bank", "bank %d: the %s table at %u leaves its %u bytes", bank, where, table, length);
    return false;
  }
  const uint32_t count = DwrLoadLE32(data + table + TABLE_COUNT_AT);
  if (!RoomBlockFits(length, table + TABLE_OFFSETS_AT, count, 4)) {
    RoomBlockRefuse("message bank", "bank %d: the %s table's %u messages leave its %u bytes", bank, where, count, length);
    return false;
  }
  for (uint32_t n = 0; n < count; ++n) {
    // Summed in 64 bits so that a large offset cannot wrap round and pass the test; the 2 leaves
    // room for at least one code.
    const uint64_t at = uint64_t{table} + DwrLoadLE32(data + table + TABLE_OFFSETS_AT + 4 * n);
    if (at + 2 > length) {
      RoomBlockRefuse("message bank", "bank %d: message %u of the %s table at %llu leaves its %u bytes", bank, n, where,
                      static_cast<unsigned long long>(at), length);
      return false;
    }
  }
  return true;
}

// Every table of the data: the one table of a direct bank, else each language column's.
bool BankFits(const uint8_t* data, uint32_t length, uint32_t direct, int bank) {
  // In the order of the column numbers, since the loop below indexes both by the same value.
  static const char* const kColumns[6] = {"Japanese", "English", "French", "German", "Italian", "Spanish"};
  if (direct) return TableFits(data, length, 0, bank, "direct");
  if (!RoomBlockFits(length, 4, 6, 4)) {
    RoomBlockRefuse("message bank", "bank %d: %u bytes, shorter than the language header", bank, length);
    return false;
  }
  for (uint32_t column = 0; column < 6; ++column)
    if (!TableFits(data, length, DwrLoadLE32(data + 4 + 4 * column), bank, kColumns[column])) return false;
  return true;
}

}  // namespace

uint16_t MesCursor::Peek() const { return HasCode() ? DwrLoadLE16(base + at) : uint16_t{MES_CODE_NONE}; }

uint16_t MesCursor::Next() {
  const uint16_t code = Peek();
  // At the end the cursor stays put, so further calls keep answering MES_CODE_NONE.
  if (HasCode()) at += 2;
  return code;
}

void MesBankSet(int bank, const void* data, uint32_t length, uint32_t direct) {
  if (bank < 0 || bank >= MES_BANKS) return;
  const uint8_t* old = g_MesBanks.banks[bank].data;
  auto* bytes = static_cast<const uint8_t*>(data);
  // Refused data empties the bank; the previous data is not kept.
  if (bytes && !BankFits(bytes, length, direct, bank)) bytes = nullptr;
  g_MesBanks.banks[bank] = MesBank{bytes, bytes ? length : 0, direct};
  // Setting the same data again leaves the windows' positions in it intact.
  if (!old || old == bytes) return;
  // Runs after the new entry is stored, so the old data is found only if another bank still shares
  // it.
  for (const MesBank& b : g_MesBanks.banks)
    if (b.data == old) return;
  MesBankForget(old);
}

uint32_t MesBankCount(int bank) {
  if (bank < 0 || bank >= MES_BANKS) return 0;
  const MesBank& b = g_MesBanks.banks[bank];
  uint32_t table = 0;
  return TableOf(b, &table) ? DwrLoadLE32(b.data + table + TABLE_COUNT_AT) : 0;
}

MesCursor MesBankMessage(uint32_t number, int bank) {
  if (bank < 0 || bank >= MES_BANKS) return MesCursor{};
  const MesBank& b = g_MesBanks.banks[bank];
  uint32_t table = 0;
  if (!TableOf(b, &table)) return MesCursor{};
  const uint32_t count = DwrLoadLE32(b.data + table + TABLE_COUNT_AT);
  // For a table at 100, message 3 has its offset at 120. The offset read there counts from the
  // table's start, not from the start of the data.
  const uint64_t word = uint64_t{table} + TABLE_OFFSETS_AT + 4 * uint64_t{number};
  if (number >= count || word + 4 > b.length) return MesCursor{};
  const uint64_t at = uint64_t{table} + DwrLoadLE32(b.data + word);
  if (at + 2 > b.length) return MesCursor{};
  return MesCursor{b.data, b.length, static_cast<uint32_t>(at)};
}
