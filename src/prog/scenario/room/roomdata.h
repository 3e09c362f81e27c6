// The room table and the rooms' persistent states. The table lists every room of every stage with
// the code module that holds its script and the script's two entry points, which the stage modules
// fill in. Each room whose row is marked used owns a 216-byte RoomState that lives in one allocation
// (a 16-byte header, then the blocks in used-row order), made at every soft reset, copied into the
// room-entry snapshot and saved with the game.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/sys_flag.h"

using RoomFunction = void (*)();

enum : uint32_t {
  ROOM_STAGES = 10,
  ROOM_STATE_BYTES = 216,
  ROOM_STATE_ALLOCATION_HEADER = 16,
  ROOM_ETC_WORDS = 64,
};

// One room's persistent block; its layout is also that of the save data.
struct RoomState {
  uint8_t index;  // the room number's low byte
  uint8_t stage;
  uint8_t visits;  // bit 0x80 >> n: entered with entry variant n
  uint8_t reserved3;
  uint32_t flags;  // flag n under 0x80000000 >> n
  uint32_t itemBits[4];
  uint32_t itemBits2[4];
  uint16_t etcWords[ROOM_ETC_WORDS];  // scenery objects: bit 1 used or destroyed
  uint32_t soundWords[12];            // six sound words and six alternates
};
static_assert(sizeof(RoomState) == ROOM_STATE_BYTES);

// The state allocation's header.
struct RoomStateHeader {
  uint32_t totalSize;
  uint32_t count;
  uint32_t reserved[2];
};
static_assert(sizeof(RoomStateHeader) == ROOM_STATE_ALLOCATION_HEADER);

struct RoomRow {
  uint8_t used;  // 1: the room has a RoomState
  uint8_t reserved;
  int16_t module;  // file number of the room's code module, 0 none
  RoomFunction init;
  RoomFunction frame;
};

// Rows of a stage (null for a stage without rows) and their count.
RoomRow* RoomTableRows(uint32_t stage, uint32_t* count);
bool RoomRowValid(uint32_t stage, uint32_t index);
bool RoomNumberValid(uint16_t room);
// A stage module's prolog writes a room's two entry points.
void RoomTableSetFunctions(uint16_t room, RoomFunction init, RoomFunction frame);

struct RoomManager {
  uint16_t totalRows;
  uint16_t usedRooms;
  uint16_t mainRooms;   // used rows of stages 1 to 3
  uint16_t extraRooms;  // used rows of stage 5
  uint16_t mainFirst;
  uint16_t extraFirst;
  uint8_t flags;  // ROOM_MODULE_RELEASED
  uint16_t cachedRoom;  // 0xFFFF none
  RoomState* cachedState;
  struct ModuleRecord* module;
  uint8_t* allocation;
  RoomState* states;
  uint16_t loadedModule;
};
enum : uint8_t { ROOM_MODULE_RELEASED = 0x1 };
enum : uint16_t { ROOM_NONE = 0xFFFF };
const RoomManager& RoomManagerGet();

void RoomDataInit();
RoomState* RoomGetState(uint16_t room);
// The same without using or changing the cache (as bytes for the sound system's room words).
RoomState* RoomStateFind(uint16_t room);
uint8_t* RoomFindState(uint16_t room);
void RoomSelect(uint16_t room);
void RoomCallInit(uint16_t room);
void RoomCallFrame(uint16_t room);
int RoomTestBit(uint16_t room, int n);
void RoomSetBit(uint16_t room, int n);
bool RoomModuleChanged(uint16_t room);
void RoomModuleLoad(uint16_t room);
void RoomModuleRelease();
void RoomModuleNumberClear();

// The room flag word of a room's block (the word after its first): the masked bit of flag n (numbered
// from the top bit), non-zero when set; a flag number of 32 or more halts with the caller's line.
int RoomFlagTest(uint32_t n, uint16_t room, SysFlagWhere where = SysFlagWhere::current());
void RoomFlagSet(uint32_t n, uint16_t room);
void RoomFlagClear(uint32_t n, uint16_t room);
// Scenery object n's state word (n below 64) of a room's block, or null (n out of range, or the room
// has no block).
uint16_t* RoomGetEtcWord(int n, uint16_t room);

// Copies of the allocation (header and blocks). Out writes 16 + 216 n bytes; in and clear take the
// source's blocks (its header's count, bounded by the source's size) and match live blocks by their
// first two bytes.
uint32_t RoomStateCopyOut(uint8_t* destination, uint32_t capacity);
void RoomStateCopyIn(const uint8_t* source, uint32_t size);
void RoomStateClearMatching(const uint8_t* source, uint32_t size);
void RoomLoadHook();

// The stage module released.
void StageModuleRelease();

// The persistent room states (a 16-byte header and one 216-byte RoomState per row): their row count.
uint32_t RoomStateRowCount();

// Writes the header and at most `rows` rows (the rows the snapshot was sized for).
void RoomStateSaveAll(uint8_t* out, uint32_t rows);
void RoomStateLoadAll(const uint8_t* in, uint32_t rows);  // rows matched by room number
void RoomStateReplayClear(const uint8_t* in, uint32_t rows);  // keeps each room number

// The RoomState rows a save slot carries: the main game's rooms, or the side story's (stage 5).
void RoomStateRange(int sideStory, uint32_t* first, uint32_t* count);
void RoomLastRoomReset();                                 // last-room byte := none (255)

// The room-memory block of the kept-room-memory mode (0) and its kept copy (1), 0x1D0000 bytes.
enum : uint32_t { ROOM_KEPT_MEMORY_SIZE = 0x1D0000 };
uint8_t* RoomKeptMemoryBlock(int which);
