// The card service: what the card screen talks to. It registers the game's card layout with the card
// manager, keeps the two save-icon records ("icon.sys", one for the system directory and one for the
// save directories), starts load and save jobs and turns the manager's status into a short list of
// results. The icon files and records land in the card's null file; they are built and written in full
// all the same.
#pragma once

#include <cstddef>
#include <cstdint>

// Results.
enum : int {
  CARD_OK = 0,
  CARD_BUSY = -1,
  CARD_NO_CARD = -3,
  CARD_NO_DATA = -4,          // no data, or the file is missing
  CARD_SWAPPED = -5,          // passed through from the card check
  CARD_CHECK_FAILED = -6,
  CARD_UNFORMATTED = -13,     // unformatted, or the format failed
  CARD_FAILURE = -128,        // a write failed or was refused
};

enum : uint32_t {
  CARD_ICON_RECORD_SIZE = 964,
  CARD_ICON_BUFFER_SIZE = 128,
  CARD_ICON_BUFFERS = 3,
  CARD_SLOT_TITLE_MAX = 26,   // bytes of Shift-JIS
  CARD_SYSTEM_FILE_SIZE = 60,   // the system directory's data file
  CARD_SLOT_FILE_SIZE = 42336,  // a save directory's data file (one save slot)
  CARD_SYSTEM_FREE_UNSCANNED = 8000,
  CARD_CHECK_TYPE = 0x80000,
  CARD_CHECK_FREE = 8192,
};

// What the card screen knows of one directory.
struct CardDirRecord {
  int32_t directory;   // 0 system, 1 ... 20 save slots
  int32_t bad;         // -1 when the main file's size differs
  int32_t iconChange;  // set: the icon files are written again
};

void CardServiceInit();
int CardServiceCheck(int port, int* type, int* free);
int CardServiceStatus();
int CardServiceGetDir(int port, int directory, CardDirRecord* record);
int CardServiceFree(int port, int* free);
bool CardServiceLoad(const CardDirRecord* record, void* buffer, uint32_t size);
bool CardServiceSave(const CardDirRecord* record, const void* buffer);
// Shift-JIS of a UTF-8 text of full-width letters, digits, signs and spaces; false when a character
// has no place here or the result does not fit (the output is then empty). Always terminated.
bool SjisFullWidth(const char* utf8, char* out, size_t capacity);
// The title of the slot being saved (Shift-JIS); longer than 26 bytes is ignored.
void CardServiceTitle(const char* text);
// The three 128-byte zeroed icon buffers from the temporary allocator, and their release.
bool CardServiceIconBuffers();
void CardServiceIconFree();
// After a soft reset has freed every temporary block: the buffers are forgotten, not freed.
void CardServiceIconForget();
int CardServiceChanged();
int CardServicePresent();
int CardServiceScanned();

// The icon record of the system directory (0) or of the save directories (1).
const uint8_t* CardIconRecord(int which);
// The icon size in kilobytes that the space computations add to a save directory.
int CardIconKb();
