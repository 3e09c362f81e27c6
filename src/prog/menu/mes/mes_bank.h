// The message banks: per-language message tables of 16-bit code streams, five banks in one table that
// their owners point at their data (0 system messages, 1 room messages, 2 screen messages, 3 item
// names, 4 memory-card and system-screen messages). A bank is either language-indexed (a header with
// one table offset per language column at 4 + 4 x column) or direct (the data is one table). A table:
// a word not read, the message count, then the offsets of the messages from the table's start.
//
// Banks come with their length; every lookup is bounded by it, and a message is read as a cursor
// that never leaves its bank.
#pragma once

#include <cstdint>

enum : int { MES_BANKS = 5, MES_BANK_SYSTEM = 0, MES_BANK_ROOM = 1, MES_BANK_SCREEN = 2, MES_BANK_ITEMS = 3, MES_BANK_CARD = 4 };

// A position in a code stream: its bytes and the offset of the next code.
struct MesCursor {
  const uint8_t* base = nullptr;
  uint32_t length = 0;
  uint32_t at = 0;

  bool Valid() const { return base != nullptr; }
  bool HasCode() const { return base && length >= 2 && at <= length - 2; }
  // The code at the cursor (0xFFFF past the end, which no stream holds).
  uint16_t Peek() const;
  uint16_t Next();
};
enum : uint16_t { MES_CODE_NONE = 0xFFFF };

struct MesBank {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  uint32_t direct = 0;  // non-zero: the data is one message table
};

struct MesBankTable {
  int32_t column = 1;  // 0 Japanese, 1 English, 2 French, 3 German, 4 Italian, 5 Spanish
  MesBank banks[MES_BANKS];
};
extern MesBankTable g_MesBanks;

// Points a bank at its data (null: none). Data whose tables or messages leave its length are refused
// whole (no bank, and RoomBlockLastError names the fault). Data that no bank holds any longer is
// forgotten by the windows that read from it (MesBankForget).
void MesBankSet(int bank, const void* data, uint32_t length, uint32_t direct);
// The windows' positions in the data dropped (defined by the message system): a window opened again
// without a bank then has nothing to run instead of reading data its owner may have freed.
void MesBankForget(const uint8_t* data);
// Message n of the bank in the current column: a cursor at its first code, invalid when the bank,
// its table or the message does not exist (a number past the table's count, direct banks too).
MesCursor MesBankMessage(uint32_t number, int bank);
// The message count of the bank's table for the current column (0 without one).
uint32_t MesBankCount(int bank);
