// The card manager: the game's whole card layout (21 directories of up to four files) and every card
// job as a small state machine that advances one step per McmFrame over the card operations of
// console/libmc.h: the card check with its directory scan, the read of one file, the write of a
// directory's files. A job is started by a start call, stepped once a frame by whoever runs the card
// screen, and polled through McmStatus and McmErrorClass.
#pragma once

#include <cstdint>

enum : int { MCM_DIRECTORIES = 21, MCM_FILES_PER_DIRECTORY = 4, MCM_NAME_SIZE = 32 };

// File kinds.
enum : int { MCM_KIND_UNSET = -1, MCM_KIND_DATA = 0, MCM_KIND_ICON = 1, MCM_KIND_ICON_RECORD = 2 };

// File record state bits.
enum : uint32_t { MCM_FILE_EXISTS = 0x1, MCM_FILE_LARGER = 0x2, MCM_FILE_SMALLER = 0x4 };

// Card state bits of port 0.
enum : uint32_t {
  MCM_CARD_PRESENT = 0x1,
  MCM_CARD_SPACE = 0x2,        // enough space for something
  MCM_CARD_SCANNED = 0x4,
  MCM_CARD_CHANGED = 0x8,
  MCM_CARD_FORMATTED = 0x10,
  MCM_CARD_DIFFERS = 0x20,     // a file differs or is missing
  MCM_CARD_ROOM_SYSTEM = 0x100,
  MCM_CARD_ROOM_SAVE = 0x200,
  MCM_CARD_ROOM_BOTH = 0x400,
};

// Job status words.
enum : uint32_t {
  MCM_STATUS_IDLE = 0,
  MCM_STATUS_STARTED = 1,
  MCM_STATUS_CHECKING = 2,
  MCM_STATUS_READING = 3,
  MCM_STATUS_FORMATTING = 12,
  MCM_STATUS_WRITING = 15,
  MCM_STATUS_TRANSFER_WRITE = 23,
  MCM_STATUS_TRANSFER_READ = 32,
  MCM_STATUS_ERROR_BIT = 0x8000000,
  MCM_STATUS_WRITE_DONE = 0x40000019,
  MCM_STATUS_NO_CARD = 0x4000000a,
  MCM_STATUS_FORMAT_FAILED = 0x4000000d,
  MCM_STATUS_NO_ROOM = 0x4000001a,
  MCM_STATUS_WRONG_SIZE = 0x4000001b,
  MCM_STATUS_FILE_MISSING = 0x4000001d,
  MCM_STATUS_WRITE_FAILED = 0x48000010,
  MCM_STATUS_READ_FAILED = 0x48000018,
  MCM_STATUS_MKDIR_FAILED = 0x48000021,
  MCM_STATUS_NOTICE_NO_CARD = 0x80000005,
  MCM_STATUS_NOTICE_NO_DATA = 0x80000008,
  MCM_STATUS_NOTICE_UNFORMATTED = 0x8000000b,
  MCM_STATUS_NOTICE_BUSY = 0x80000022,
};

// Results of a sequence.
enum : int { MCM_SEQ_RUNNING = -1, MCM_SEQ_DONE = 0, MCM_SEQ_ERROR = 1, MCM_SEQ_MISMATCH = 2, MCM_SEQ_REFUSED = 4 };

// Write modes of a save job.
enum : int { MCM_WRITE_MAIN_AND_RECORD = 0, MCM_WRITE_CHANGED = 1, MCM_WRITE_ALL = 2 };

// Quick check answers.
enum : int { MCM_QUICK_SAME = 0, MCM_QUICK_NEW_CARD = 3, MCM_QUICK_REMOVED = 4 };

// The icon record's title and where it lies in the record.
enum : uint32_t { MCM_ICON_TITLE_OFFSET = 192, MCM_ICON_TITLE_SIZE = 68 };

struct McmFileRecord {
  uint32_t state;
  char name[MCM_NAME_SIZE];
  uint32_t expectedSize;
  int32_t kind;
  uint32_t cardSize;
  uint8_t modified[8];
  const void* data;
};

void McmInit();
// Forgets the running job (the boot clears the sequence work once).
void McSequenceClear();
int McmSetDir(int directory, const char* name);
int McmSetFile(int directory, int file, const char* name, uint32_t size, int kind);
int McmSetData(int directory, int file, const void* data);
// 0 started; -1 a job runs; -2 a directory has no name.
int McmCheck();
// Asks the card once (it answers at once): 1 when a job runs, else 0, with the answer in *answer
// (MCM_QUICK_*) when given.
int McmQuickCheck(int port, int* answer = nullptr);
// 0 started, -1 when a job runs, -5 for a bad directory or file.
int McmLoad(int directory, int file, void* buffer, uint32_t size);
// The same; a save also gets -5 without data or into a directory whose main file has no name.
int McmSave(int directory, int file, const void* buffer, uint32_t size, int writeMode);
void McmFrame();
uint32_t McmStatus();
int McmErrorClass();
bool McmBusy();

int McmCardPresent(int port);
int McmFormatted(int port);
int McmScanned(int port);
int McmChanged(int port);
// Reads and clears the changed-card bit.
int McmTakeChanged(int port);
uint32_t McmCardState(int port);
// The card's free space in kilobytes as the last check saw it.
int McmCardFree(int port);
int McmFileExists(int directory, int file);
int McmFileBad(int directory, int file);
const McmFileRecord* McmFile(int directory, int file);
// 4 + each file's size rounded up to kilobytes.
int McmSpaceNeeded(int directory);
const uint8_t* McmFileTime(int directory, int file);

// The error class of a card operation's result: -8, -7, -5, -4 give 5; -3 gives 3; -2 gives 2; other
// negatives 1; 0 and above 0.
int McmErrorClassOf(int result);
