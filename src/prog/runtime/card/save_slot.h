// Save slots and the system file, and the CRC-32 that guards both.
//
// A saved game is one 42,336-byte slot file: a copy of the room-entry snapshot with a header CRC over
// its first 32 bytes (so the slot list can judge a slot from its header alone) and a body CRC over the
// whole. The options and unlocked extras live in the 60-byte system file. Both layouts are file formats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "prog/runtime/card/card_service.h"
#include "prog/runtime/memory/work.h"

// ---- CRC-32: polynomial 0x04C11DB7 most significant bit first, initial 0, no final XOR -------------

void CrcTableInit();
uint32_t CrcCompute(const void* data, uint32_t length);
// False (and a note to the silent logger) when the data's CRC is not the stored one.
bool CRCVerifyCRC(const void* data, uint32_t length, uint32_t stored);

// ---- Layouts ----------------------------------------------------------------------------------------

enum : uint32_t {
  SAVE_SLOT_SIZE = CARD_SLOT_FILE_SIZE,
  SAVE_SLOT_HEADER_SIZE = 32,
  SAVE_SLOT_VERSION = 0x100,
  SAVE_SLOT_ROOM_CAPACITY = 108,
  SAVE_SLOT_ROOM_STATE_SIZE = 216,
  SAVE_SLOT_ITEM_SIZE = 4612,
  SAVE_SLOT_ROOM_HEADER_SIZE = 16,
  SAVE_SLOT_SS_WORD_SIZE = 4,
  SAVE_SLOT_SHOP_SIZE = 772,
  SYSTEM_FILE_SIZE = CARD_SYSTEM_FILE_SIZE,
  SYSTEM_FILE_DATA_SIZE = 56,
  SAVE_COUNT_MAX = 999,
};

// Save kinds.
enum : uint32_t { SAVE_KIND_ORDINARY = 1, SAVE_KIND_CHAPTER = 2, SAVE_KIND_NEW_ROUND = 3 };

// Bits of the game-mode word (SystemWork's head word `saveKind`) that the card screens use.
enum : uint32_t {
  GAME_MODE_SYSTEM_READ = 0x1,   // the boot check read the system file
  GAME_MODE_LOADED = 0x4,        // a game was loaded
  GAME_MODE_OPT_8 = 0x8,
  GAME_MODE_OPT_10 = 0x10,
  GAME_MODE_CHAPTER_SAVE = 0x20, // saves are of kind 2 and keep the play time
  GAME_MODE_NEW_ROUND = 0x40,    // saves are of kind 3 and keep the play time
  GAME_MODE_END_SAVE = 0x98,     // the end of a chapter or of the timed mode
};

struct SaveSlot {
  uint32_t headerCrc;  // over bytes 4 ... 31
  uint32_t version;    // 0x100
  uint32_t kind;
  uint32_t zero;
  SystemWorkGame game;
  uint8_t items[SAVE_SLOT_ITEM_SIZE];
  uint8_t roomHeader[SAVE_SLOT_ROOM_HEADER_SIZE];
  uint8_t rooms[SAVE_SLOT_ROOM_CAPACITY][SAVE_SLOT_ROOM_STATE_SIZE];
  uint8_t ssWord[SAVE_SLOT_SS_WORD_SIZE];
  uint8_t shop[SAVE_SLOT_SHOP_SIZE];
  uint32_t bodyCrc;    // over bytes 0 ... 42,331
};
static_assert(sizeof(SaveSlot) == SAVE_SLOT_SIZE);
static_assert(offsetof(SaveSlot, version) == 4 && offsetof(SaveSlot, kind) == 8);
static_assert(offsetof(SaveSlot, game) == 16 && offsetof(SaveSlot, items) == 13600);
static_assert(offsetof(SaveSlot, roomHeader) == 18212 && offsetof(SaveSlot, rooms) == 18228);
static_assert(offsetof(SaveSlot, ssWord) == 41556 && offsetof(SaveSlot, shop) == 41560);
static_assert(offsetof(SaveSlot, bodyCrc) == 42332);

// Fields of the slot header that the slot list reads (offsets in the slot file).
enum : uint32_t {
  SLOT_AT_PLAY_TIME = 20,
  SLOT_AT_ROOM = 24,
  SLOT_AT_STAGE = 25,
  SLOT_AT_SAVE_COUNT = 26,
  SLOT_AT_PLAYTHROUGHS = 28,
  SLOT_AT_DIFFICULTY_COPY = 30,
  SLOT_AT_CHAPTER = 31,
  SLOT_AT_DIFFICULTY = 37,
  SLOT_AT_SNAPSHOT_KIND = 13584,
  SLOT_AT_BODY_CRC = 42332,
};
static_assert(offsetof(SaveSlot, game) + offsetof(SystemWorkGame, difficultyMode) == SLOT_AT_DIFFICULTY);
static_assert(offsetof(SaveSlot, game) + offsetof(SystemWorkGame, snapshotKind) == SLOT_AT_SNAPSHOT_KIND);
// The header's difficulty copy lies over the game part's loaded placement list byte.
static_assert(offsetof(SaveSlot, game) + offsetof(SystemWorkGame, enemySetList) == SLOT_AT_DIFFICULTY_COPY);

// The system file: OptionWork's first 56 bytes and their CRC.
enum : uint32_t { SYSTEM_FILE_AT_PROGRESS = 4, SYSTEM_FILE_AT_RECORDS = 16, SYSTEM_FILE_AT_MARKER = 40, SYSTEM_FILE_AT_CRC = 56 };

// State bits of a slot in the slot list.
enum : uint8_t { SLOT_EXISTS = 0x1, SLOT_DAMAGED = 0x2, SLOT_WRONG_VERSION = 0x4 };

// ---- Slot header and body checks -------------------------------------------------------------------

bool SaveSlotHeaderCrcOk(const uint8_t* header);
// SLOT_DAMAGED | SLOT_WRONG_VERSION for a header of another version, 0 for a good one. The CRC is
// checked by the caller (it reads again on a mismatch).
uint8_t SaveSlotHeaderVersionState(const uint8_t* header);
bool SaveSlotBodyOk(const uint8_t* slot);
bool SystemFileOk(const uint8_t* file);

// The whole judgement of a slot file as the loader makes it: 0 when it may be loaded, else the
// SLOT_* bits that mark it damaged. `why` (when given) names the fault.
uint8_t SaveSlotJudge(const uint8_t* slot, uint32_t length, const char** why);

// ---- Titles -----------------------------------------------------------------------------------------

// The slot title for the save icon (at most 26 bytes of Shift-JIS, terminated): by the snapshot kind,
// the chapter index and the stage byte.
void SaveSlotTitle(int32_t kind, uint8_t chapter, uint8_t stage, char out[32]);

// ---- Building and restoring -------------------------------------------------------------------------

// The RoomState range that a slot of that stage carries (main game, or the side story on stage 5),
// clamped to the slot's 108 states and to the snapshot's rows.
void SaveSlotRoomRange(uint8_t stage, uint32_t rows, uint32_t* first, uint32_t* count);

// Builds slot `slotIndex` (0 ... 19) of the game as it stands: takes a fresh snapshot and copies it
// into `slot`, with both CRCs and the difficulty copy (in the slot only); hands the title to the save
// icon and records the slot as the one saved last. False when there is no snapshot.
bool SaveSlotWrite(SaveSlot* slot, uint32_t slotIndex);
// Builds the system file from OptionWork; `cardWord1` is word 1 of the system file on the card when
// the save began (0 when there was none).
void SystemFileBuild(uint8_t* file, uint32_t cardWord1);
// Takes a verified system file's progress bits, records and unlock markers into OptionWork.
void SystemFileApply(const uint8_t* file);
// Puts a verified slot back into the snapshot and the game; the loaded placement list is the saved
// room's (the slot's byte holds the difficulty copy). False when there is no snapshot.
bool SaveSlotRestore(const SaveSlot* slot);
