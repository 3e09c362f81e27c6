// Data control: up to 32 named blocks of loaded data, each moved on command between main memory and
// auxiliary memory (aram.h), with a compactor that keeps auxiliary memory packed. A block is created
// from a file (loaded whole) or from data already in main memory; DataCtrlUpdate steps it once per
// frame.
//
// A record keeps its file until its data are released, so a block can always be placed again from
// it; a main-memory block is released only once the transfer that moves its data away is done.
#pragma once

#include <cstdint>

#include "prog/runtime/reader/aram.h"

class ReadFile;

enum : uint32_t { DATA_CTRL_RECORDS = 32, DATA_CTRL_NAME_SIZE = 32 };

// Record states.
enum : uint32_t {
  DC_EMPTY = 0,        // the data sit only in the record's file
  DC_MAIN_COPIED = 1,  // copied into main memory, to be settled
  DC_MAIN = 2,
  DC_AUX_COPIED = 3,   // copied into auxiliary memory, to be settled
  DC_AUX = 4,
  DC_TO_MAIN = 5,      // transfer auxiliary to main in progress
  DC_TO_AUX = 6,       // transfer main to auxiliary in progress
  DC_AUX_MOVE = 7,     // move inside auxiliary memory, first half (auxiliary to main) in progress
};

// Commands.
enum : uint32_t { DC_CMD_NONE = 0, DC_CMD_TO_MAIN = 1, DC_CMD_TO_AUX = 2, DC_CMD_RELEASE = 3, DC_CMD_FREE = 4 };

// Errors (readable until the next update clears them).
enum : uint32_t {
  DC_ERR_NONE = 0,
  DC_ERR_NO_MAIN = 1,     // no main memory, or the given main place is too small
  DC_ERR_COPY = 2,        // the copy from the file failed
  DC_ERR_NO_SLOT = 3,     // no transfer slot
  DC_ERR_NO_AUX = 4,      // no auxiliary memory, or the given auxiliary place lies outside it
  DC_ERR_NOTHING = 5,     // nothing loaded
};

enum : uint8_t { DC_FLAG_IN_USE = 0x1, DC_FLAG_OWNS_BLOCK = 0x2 };

struct DataRecord {
  uint32_t state;
  uint32_t command;
  uint32_t error;
  uint8_t flags;
  uint8_t immediate;  // transfers run at once and states 1 and 3 settle at once
  uint8_t waiting;    // a caller waits on the record
  uint8_t ownedArea;
  uint8_t* data;               // main address in states 1, 2 and 6 (and 7 once its first half is done)
  AuxAddress auxData;          // auxiliary address in states 3 to 5 and 7
  uint8_t* preferredMain;      // with command 1: a main place, null for none
  AuxAddress preferredAux;     // with command 2: an auxiliary address, 0 for none
  uint32_t preferredCapacity;  // bytes at a preferred main place
  uint8_t* ownedBlock;
  uint8_t* buffer;             // main target of the current copy or transfer
  AuxAddress auxBuffer;        // auxiliary target of the current copy or transfer
  uint8_t* callerDestination;  // a fixed main place for the data, null for none
  uint32_t callerCapacity;
  uint32_t size;
  char name[DATA_CTRL_NAME_SIZE];
  int32_t handle;              // the transfer slot of the current transfer
  ReadFile* stream;
};

struct DataCtrl {
  DataRecord records[DATA_CTRL_RECORDS];
  uint32_t highWater;   // end of the last auxiliary allocation made past all placed blocks
  uint8_t compaction;
  uint8_t updateEnabled;
  uint8_t deferred;     // while 1, commands are only stored and DataCtrlUpdate does nothing
  uint8_t savedCompaction;
};

extern DataCtrl g_DataCtrl;

// Sets up data control: every record cleared (their files closed), compaction and update on.
void DataCtrlInit();
// The same at soft reset and around room changes.
void DataCtrlReset();

// Loads the file its first 32 characters name whole and attaches it to a free record (size = file
// size). Null when the file cannot be loaded or no record is free; a name of 32 characters or more
// halts when it is stored in the record, after a successful load.
DataRecord* DataCtrlOpenHostFile(const char* name);
// A record's load started: the command (its type), the preferred place (its value) and the immediate
// byte (its start flag) stored, run at once when the start flag is set or data control is not deferred.
// The record's error; DC_ERR_NOTHING for a null record.
uint32_t DataCtrlRecordStart(DataRecord* record, uint32_t type, uintptr_t value, uint8_t start);
DataRecord* DataCtrlAlloc();
// A record for data already in main memory (state 2).
DataRecord* DataCtrlRegister(void* data, uint32_t size);

// Stores the command and runs it unless data control is deferred (always when immediate). `preferred`
// is a main place of `preferredCapacity` bytes for command 1, an auxiliary address for command 2, 0
// for none (an auxiliary address beyond 32 bits is refused with DC_ERR_NO_AUX); the record keeps it
// typed. Answers the record's error (0 when the command took or waits).
uint32_t DataCtrlCommand(DataRecord* record, uint32_t command, uintptr_t preferred, uint8_t immediate,
                         uint32_t preferredCapacity = 0);
uint32_t DataCtrlRun(DataRecord* record);
// Waits for state 2 or 4 (DataCtrlWaitMain: state 2); false on an error or when the record can get
// no further.
bool DataCtrlWait(DataRecord* record);
bool DataCtrlWaitMain(DataRecord* record);
void DataCtrlReleaseAll();

void DataCtrlSetCompaction(uint8_t on);
void DataCtrlSuspendCompaction();
void DataCtrlResumeCompaction();
void DataCtrlSetDeferred(uint8_t deferred);
void DataCtrlSetUpdateEnabled(uint8_t enabled);
// The game state machine's names for the deferred byte (set while a room loads) and the update byte.
void DataCtrlRoomLoadingSet(uint8_t on);
void DataCtrlPauseSet(uint8_t on);
// The room scripts' name for the update byte: mode 0 holds the transfers around a cut-scene, 1 lets
// them run again.
void DataCtrlSetMode(uint8_t mode);

// Once per frame.
void DataCtrlUpdate();

// Record helpers. A name of 32 characters or more halts; null clears the name.
void DataCtrlSetName(DataRecord* record, const char* name);
// The record owns `block` (from the current area); a block it owned before is released first.
void DataCtrlTakeBlock(DataRecord* record, void* block);
void DataCtrlReleaseBlock(DataRecord* record);
void DataCtrlSetDestination(DataRecord* record, void* destination, uint32_t capacity);
// State 2, and state 2 or 4; both set error 5 on an empty record without a command.
bool DataCtrlInMain(DataRecord* record);
bool DataCtrlReady(DataRecord* record);

// The auxiliary allocation (first fit above AUX_MEMORY_BASE among the placed blocks); 0 when none.
uint32_t DataCtrlAuxAlloc(uint32_t size);
