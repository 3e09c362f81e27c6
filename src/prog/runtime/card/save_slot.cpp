/*
 * Turns the running game into a save slot image and back, and does the same for the small system
 * file. SaveSlotWrite takes a snapshot, copies its parts into the slot, stamps the version and
 * both CRCs and passes the slot's title to the card service. On the way back SaveSlotJudge decides
 * whether a loaded slot is usable, and SaveSlotRestore copies the parts into the snapshot and
 * loads the game from it. SaveSlotRestore and SystemFileApply check no CRC themselves, so the
 * checks have to run before them.
 */
#include "prog/runtime/card/save_slot.h"

#include <cstring>

#include "console/libmc.h"
#include "console/sys_assert.h"
#include "dwr/files/dwr_stream.h"
#include "prog/runtime/card/card_service.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/seam/rt_scenario_port.h"
#include "prog/runtime/states/snapshot.h"

namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7u;
constexpr uint8_t kSideStoryStage = 5;
constexpr uint32_t kCardAccessFlag = 22;  // system flag 22 (mask 0x200)

uint32_t g_crcTable[256];
bool g_crcBuilt = false;

uint32_t Word(const uint8_t* p) { return DwrLoadLE32(p); }

// The full-width digit d (0 ... 9) as UTF-8.
const char* FullDigit(int d) {
  static const char* const kDigits[10] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
  return kDigits[d < 0 || d > 9 ? 0 : d];
}

void Append(char* out, size_t size, const char* text) {
  const size_t used = std::strlen(out);
  // The guard keeps size - used - 1 from wrapping when the buffer is full; text that does not fit
  // is cut.
  if (used + 1 < size) std::strncat(out, text, size - used - 1);
}

}  // namespace

// ---- CRC --------------------------------------------------------------------------------------------

void CrcTableInit() {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i << 24;
    // Runs one byte through the polynomial, high bit first. For i = 1, seven shifts bring the bit
    // to the top and the eighth drops it and applies the polynomial, so entry 1 is 0x04C11DB7.
    for (int bit = 0; bit < 8; ++bit) c = (c & 0x80000000u) ? (c << 1) ^ kPolynomial : c << 1;
    g_crcTable[i] = c;
  }
  g_crcBuilt = true;
}

// Starts at 0 and has no final inversion, so its results differ from those of the common zlib
// CRC-32. A length of 0 gives 0. Changing either point would make existing saves fail their check.
uint32_t CrcCompute(const void* data, uint32_t length) {
  if (!g_crcBuilt) CrcTableInit();
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t crc = 0;
  for (uint32_t i = 0; i < length; ++i) crc = (crc << 8) ^ g_crcTable[p[i] ^ (crc >> 24)];
  return crc;
}

bool CRCVerifyCRC(const void* data, uint32_t length, uint32_t stored) {
  const uint32_t actual = CrcCompute(data, length);
  if (actual == stored) return true;
  SysLogPrint("CRCVerifyCRC Error: CRCs doesn't match!!\nSaved CRC  = 0x%x\nActual CRC = 0x%x\n", stored, actual);
  return false;
}

// ---- Checks -----------------------------------------------------------------------------------------

bool SaveSlotHeaderCrcOk(const uint8_t* header) { return CRCVerifyCRC(header + 4, SAVE_SLOT_HEADER_SIZE - 4, Word(header)); }

// The result is a set of bits: another version counts as damaged as well, so code that tests only
// SLOT_DAMAGED refuses it too.
uint8_t SaveSlotHeaderVersionState(const uint8_t* header) {
  return Word(header + 4) == SAVE_SLOT_VERSION ? 0 : SLOT_DAMAGED | SLOT_WRONG_VERSION;
}

// The range starts at byte 0, so it also covers the header with its own CRC.
bool SaveSlotBodyOk(const uint8_t* slot) { return CRCVerifyCRC(slot, SLOT_AT_BODY_CRC, Word(slot + SLOT_AT_BODY_CRC)); }

bool SystemFileOk(const uint8_t* file) {
  return CRCVerifyCRC(file, SYSTEM_FILE_DATA_SIZE, Word(file + SYSTEM_FILE_AT_CRC));
}

// Returns 0 for a good slot, else the state bits; why, when given, receives the reason or null.
// The order matters: the length is checked before any byte is read, and the version is trusted
// only once the header CRC, which covers it, has matched.
uint8_t SaveSlotJudge(const uint8_t* slot, uint32_t length, const char** why) {
  const char* fault = nullptr;
  uint8_t state = 0;
  if (!slot || length != SAVE_SLOT_SIZE) {
    fault = "the slot file is not 42,336 bytes long";
    state = SLOT_DAMAGED;
  } else if (!SaveSlotHeaderCrcOk(slot)) {
    fault = "the header CRC does not match";
    state = SLOT_DAMAGED;
  } else if ((state = SaveSlotHeaderVersionState(slot)) != 0) {
    fault = "the slot is of another version";
  } else if (!SaveSlotBodyOk(slot)) {
    fault = "the body CRC does not match";
    state = SLOT_DAMAGED;
  }
  if (why) *why = fault;
  return state;
}

// ---- Titles -----------------------------------------------------------------------------------------

void SaveSlotTitle(int32_t kind, uint8_t chapter, uint8_t stage, char out[32]) {
  // Collects the title in UTF-8 and converts it at the end. A kind that matches no branch leaves
  // it empty.
  char text[96] = "";
  const bool side = stage == kSideStoryStage;
  if (kind == static_cast<int32_t>(SAVE_KIND_ORDINARY) && chapter == 18) {
    Append(text, sizeof text, "Ｆｉｎａｌ　Ｃｈａｐｔｅｒ");
  } else if (kind == static_cast<int32_t>(SAVE_KIND_ORDINARY) || kind == static_cast<int32_t>(SAVE_KIND_CHAPTER)) {
    // A chapter save asks for the chapter before the stored one: chapter 5 is looked up as index
    // 4, while an ordinary save looks up 5.
    const int index = kind == static_cast<int32_t>(SAVE_KIND_CHAPTER) ? chapter - 1 : chapter;
    int m = 1, k = 1;
    RtScenarioPortGet().SceChapterNumber(index, &m, &k);
    if (side) {
      Append(text, sizeof text, "ＹＳＡ　Ｃｈａｐｔｅｒ");
      Append(text, sizeof text, FullDigit(k));
    } else {
      // With m = 2 and k = 3 this gives "Ｃｈａｐｔｅｒ２－３"; FullDigit shows a number outside 0 to 9 as
      // "０".
      Append(text, sizeof text, "Ｃｈａｐｔｅｒ");
      Append(text, sizeof text, FullDigit(m));
      Append(text, sizeof text, "－");
      Append(text, sizeof text, FullDigit(k));
    }
  } else if (kind == static_cast<int32_t>(SAVE_KIND_NEW_ROUND)) {
    Append(text, sizeof text, side ? "ＹＳＡ　ＮＥＷ　ＲＯＵＮＤ" : "ＮＥＷ　ＲＯＵＮＤ");
  }
  // The longest titles here have 13 characters, which is exactly the 26 bytes allowed before the
  // terminator. A longer text would come out empty, not cut.
  SjisFullWidth(text, out, CARD_SLOT_TITLE_MAX + 1);
}

// ---- Building and restoring -------------------------------------------------------------------------

void SaveSlotRoomRange(uint8_t stage, uint32_t rows, uint32_t* first, uint32_t* count) {
  // Limits the port's range to the rows that exist and to the slot's capacity. SaveSlotWrite and
  // SaveSlotRestore both go through here, so the same stage and row count give the same rows in
  // both directions.
  uint32_t f = 0, n = 0;
  RtScenarioPortGet().RoomStateRange(stage == kSideStoryStage ? 1 : 0, &f, &n);
  // The start is limited first, so that rows - f cannot wrap below zero. With 10 rows, a range of
  // 5 from row 8 becomes 2 rows; a start of 12 becomes 10 with none.
  if (f > rows) f = rows;
  if (n > rows - f) n = rows - f;
  if (n > SAVE_SLOT_ROOM_CAPACITY) n = SAVE_SLOT_ROOM_CAPACITY;
  *first = f;
  *count = n;
}

// Returns false without touching the slot when there is no snapshot or it cannot be taken. On
// success the slot is ready to be written, but nothing has gone to the card yet.
bool SaveSlotWrite(SaveSlot* slot, uint32_t slotIndex) {
  SystemWork& sw = *g_SystemWork;
  GameSnapshot* snapshot = g_GameSnapshot;
  if (!slot || !snapshot) return false;
  // The count stops at SAVE_COUNT_MAX, and a value already above it is pulled back. This comes
  // before the snapshot is taken.
  if (sw.game.saveCount < SAVE_COUNT_MAX) ++sw.game.saveCount;
  if (sw.game.saveCount > SAVE_COUNT_MAX) sw.game.saveCount = SAVE_COUNT_MAX;
  const uint32_t mode = sw.saveKind;
  if (!(mode & (GAME_MODE_CHAPTER_SAVE | GAME_MODE_NEW_ROUND))) GamePlayTimeUpdate();
  // If both mode bits are set, the chapter save wins.
  const uint32_t kind = (mode & GAME_MODE_CHAPTER_SAVE) ? SAVE_KIND_CHAPTER
                        : (mode & GAME_MODE_NEW_ROUND) ? SAVE_KIND_NEW_ROUND
                                                        : SAVE_KIND_ORDINARY;
  if (!GameSnapshotSave(snapshot, static_cast<int32_t>(kind))) return false;

  // Parts the snapshot does not have, and room rows beyond the copied range, stay zero because of
  // this.
  std::memset(static_cast<void*>(slot), 0, sizeof *slot);
  auto* bytes = reinterpret_cast<uint8_t*>(slot);
  slot->kind = kind;
  if (const SystemWorkGame* game = GameSnapshotGamePart(snapshot)) std::memcpy(&slot->game, game, sizeof slot->game);
  if (const uint8_t* items = GameSnapshotItemPart(snapshot)) std::memcpy(slot->items, items, sizeof slot->items);
  if (const uint8_t* rooms = GameSnapshotRoomPart(snapshot)) {
    std::memcpy(slot->roomHeader, rooms, sizeof slot->roomHeader);
    uint32_t first = 0, count = 0;
    // The stage is read from the slot itself, so the game part has to be copied before this call.
    SaveSlotRoomRange(bytes[SLOT_AT_STAGE], GameSnapshotRoomRows(snapshot), &first, &count);
    // The slot packs the range from its own row 0: with first = 8, snapshot row 8 lands in slot
    // row 0.
    std::memcpy(slot->rooms, rooms + ROOM_STATE_HEADER + first * ROOM_STATE_SIZE, count * ROOM_STATE_SIZE);
  }
  if (const uint8_t* word = GameSnapshotSsWordPart(snapshot)) std::memcpy(slot->ssWord, word, sizeof slot->ssWord);
  if (const uint8_t* shop = GameSnapshotShopPart(snapshot)) std::memcpy(slot->shop, shop, sizeof slot->shop);

  // The header's difficulty copy lies over the game part's loaded-list byte: it is made in the slot
  // only, never in the game (SaveSlotRestore takes the list back from the room).
  bytes[SLOT_AT_DIFFICULTY_COPY] = bytes[SLOT_AT_DIFFICULTY];
  DwrStoreLE32(bytes + 4, SAVE_SLOT_VERSION);
  // The order is fixed: the version and the difficulty copy go in before the header CRC, and the
  // body CRC comes last because it covers the header CRC too. Any later change to these bytes
  // would break a check.
  DwrStoreLE32(bytes, CrcCompute(bytes + 4, SAVE_SLOT_HEADER_SIZE - 4));
  DwrStoreLE32(bytes + SLOT_AT_BODY_CRC, CrcCompute(bytes, SLOT_AT_BODY_CRC));

  char title[32];
  SaveSlotTitle(static_cast<int32_t>(Word(bytes + SLOT_AT_SNAPSHOT_KIND)), bytes[SLOT_AT_CHAPTER], bytes[SLOT_AT_STAGE],
                title);
  // Hands over the title for the icon record, which CardServiceSave reads when the save starts.
  CardServiceTitle(title);
  McLastSlotSet(slotIndex);
  return true;
}

// The file needs room for the data and the CRC behind it. The bits in cardWord1 are merged into
// the file only, not into the option work, and the merge must come before the CRC.
void SystemFileBuild(uint8_t* file, uint32_t cardWord1) {
  OptionWork& ow = *g_OptionWork;
  // A marker the player has already visited in this run is not stored again.
  ow.unlockMarker &= ~g_SystemWork->seenUnlocks;
  std::memcpy(file, &ow, SYSTEM_FILE_DATA_SIZE);
  DwrStoreLE32(file + SYSTEM_FILE_AT_PROGRESS, Word(file + SYSTEM_FILE_AT_PROGRESS) | cardWord1);
  DwrStoreLE32(file + SYSTEM_FILE_AT_CRC, CrcCompute(file, SYSTEM_FILE_DATA_SIZE));
}

// Progress and marker bits are merged, so applying a file does not take away what this run has
// gained: 0x5 with 0x3 from the file gives 0x7. The record words are replaced outright.
void SystemFileApply(const uint8_t* file) {
  OptionWork& ow = *g_OptionWork;
  ow.progressBits |= Word(file + SYSTEM_FILE_AT_PROGRESS);
  for (int i = 0; i < 6; ++i) ow.recordWords[i] = Word(file + SYSTEM_FILE_AT_RECORDS + 4 * i);
  ow.unlockMarker |= Word(file + SYSTEM_FILE_AT_MARKER);
}

bool SaveSlotRestore(const SaveSlot* slot) {
  GameSnapshot* snapshot = g_GameSnapshot;
  // The relocation comes before any part pointer is fetched; if it fails, nothing has been copied.
  if (!slot || !snapshot || !GameSnapshotRelocate(snapshot)) return false;
  if (SystemWorkGame* game = GameSnapshotGamePart(snapshot)) std::memcpy(game, &slot->game, sizeof slot->game);
  if (uint8_t* items = GameSnapshotItemPart(snapshot)) std::memcpy(items, slot->items, sizeof slot->items);
  if (uint8_t* rooms = GameSnapshotRoomPart(snapshot)) {
    std::memcpy(rooms, slot->roomHeader, sizeof slot->roomHeader);
    uint32_t first = 0, count = 0;
    const auto* raw = reinterpret_cast<const uint8_t*>(slot);
    // Uses the stage stored in the slot, not that of the running game, so that the rows return to
    // the places they were taken from.
    SaveSlotRoomRange(raw[SLOT_AT_STAGE], GameSnapshotRoomRows(snapshot), &first, &count);
    std::memcpy(rooms + ROOM_STATE_HEADER + first * ROOM_STATE_SIZE, slot->rooms, count * ROOM_STATE_SIZE);
  }
  if (uint8_t* word = GameSnapshotSsWordPart(snapshot)) std::memcpy(word, slot->ssWord, sizeof slot->ssWord);
  if (uint8_t* shop = GameSnapshotShopPart(snapshot)) std::memcpy(shop, slot->shop, sizeof slot->shop);
  // Up to here only the snapshot has been filled; the lines below work on the game after this
  // load.
  if (!GameSnapshotLoad(snapshot)) return false;
  // The slot's loaded-list byte holds the difficulty copy: the list is the saved room's.
  SystemWorkGame& game = g_SystemWork->game;
  game.enemySetList = static_cast<int8_t>(RtScenarioPortGet().EnemySetListIndex(game.currentRoom));
  // Takes the snapshot anew, because the old one was filled from the slot and still had the
  // difficulty copy in the list byte.
  GameSnapshotSave(snapshot, game.snapshotKind);
  g_SystemWork->saveKind |= GAME_MODE_LOADED;
  SysFlagClear(kCardAccessFlag);
  return true;
}
