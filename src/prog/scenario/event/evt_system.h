// The event system: what the cut-scenes of a room share. Four name registries (event files in memory,
// their named blocks, script functions bound by name, and files read through the eight load slots),
// the load slots themselves, and the pool of playing cut-scenes (EventInstance units, whose player is
// evt_player.h). Everything is rebuilt from the current memory area at every room load, so it all
// belongs to the room. Room scripts bind their scene callbacks here by name.
//
// An event file (little-endian, used in place; offsets from the file's start): the event's name (32
// bytes, beginning "event"), the room and scene names (8 bytes each at 0x20 and 0x28), the event sound
// (s32 at 0x34, -1 none), the command stream's offset and size (0x40, 0x44) and the named-block table's
// count and offset (0x48, 0x4C; 64-byte entries: a name of at most 47 characters, the block's offset at
// +0x30). Files are checked once, at registration, against their length: the header, the stream and the
// block table must lie inside the file, every block offset too, and every name must end within its
// field; a file that fails is refused.
#pragma once

#include <cstdint>

#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/unit_pool.h"

class EventInstance;
class ModelObject;

enum : uint32_t {
  EVT_NAME_SIZE = 48,
  EVT_HEADER_SIZE = 0x50,
  EVT_BLOCK_ENTRY_SIZE = 64,
  EVT_DATA_ENTRIES = 32,
  EVT_BLOCK_ENTRIES = 320,
  EVT_FUNCTION_ENTRIES = 16,
  EVT_FILE_ENTRIES = 8,
  EVT_LOAD_SLOTS = 8,
  EVT_ACTOR_ENTRIES = 96,
};
// File header offsets.
enum : uint32_t {
  EVT_FILE_NAME = 0x00,
  EVT_FILE_ROOM = 0x20,
  EVT_FILE_SCENE = 0x28,
  EVT_FILE_SOUND = 0x34,
  EVT_FILE_STREAM = 0x40,
  EVT_FILE_STREAM_SIZE = 0x44,
  EVT_FILE_BLOCKS = 0x48,
  EVT_FILE_BLOCK_TABLE = 0x4C,
  EVT_BLOCK_OFFSET = 0x30,
};
// Registry entry flags and kinds.
enum : uint8_t { EVT_ENTRY_USED = 0x1, EVT_ENTRY_FREE_DATA = 0x2 };
enum : uint8_t { EVT_KIND_FUNCTION = 0, EVT_KIND_BLOCK = 7, EVT_KIND_FILE = 8 };

// A scene callback (called with the instance and an argument; the phase is in the instance) and a
// per-event function table (opcode 18 calls its entries by number).
using EvtSceneFunc = void (*)(EventInstance* instance, uint32_t argument);
// An entry answers whether it is done: false leaves its command current, to be tried next frame.
using EvtTableFunc = bool (*)(EventInstance* instance, uint32_t argument);
struct EvtFunctionTable {
  uint32_t count;
  const EvtTableFunc* entries;
};

struct EvtNameEntry {
  char name[EVT_NAME_SIZE];
  uint8_t flags;
  uint8_t kind;
  int16_t references;
  const uint8_t* data;  // blocks and files: their bytes
  uint32_t length;      // the bytes from data to the end of its file
  uint32_t value;
  EvtSceneFunc function;          // functions
  const EvtFunctionTable* table;  // per-event function tables
  ModelObject* unit;              // actors
  MotionData motion;              // a block bound as a motion (camera paths, motions)
  uint8_t motionBound;            // 1 bound, 2 refused
};

struct EvtNameTable {
  uint32_t count = 0;
  EvtNameEntry* entries = nullptr;
};

// Adds a name (a name already used gains a reference); false for a name of 48 characters or more or
// a full table. Removing drops a reference; an entry with EVT_ENTRY_FREE_DATA is cleared (and a
// block it owns freed) when none is left, others stay findable with a count of 0 or less.
EvtNameEntry* EvtNameAdd(EvtNameTable* table, const char* name, uint8_t kind, uint8_t flags);
void EvtNameRemove(EvtNameTable* table, const char* name);
EvtNameEntry* EvtNameFind(const EvtNameTable* table, const char* name);

// The event system of the room.
class EventPool : public UnitPool {
 public:
  EventPool();
  int Construct(void* slot, uintptr_t argument) override;
};

struct EvtLoadSlot {
  uint8_t moduleType;
  uint8_t copied;
  struct DataRecord* record;
};

// A room-data block handed to the event system for the following cut-scenes.
struct EvtAuxBlock {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
};
enum : int { EVT_AUX_BLOCKS = 3 };

struct EventSystem {
  EventPool pool;
  EvtLoadSlot slots[EVT_LOAD_SLOTS] = {};
  char currentName[32] = {};
  EvtNameTable data, blocks, functions, files;
  EvtAuxBlock aux[EVT_AUX_BLOCKS] = {};  // the vault panel's motions in the second character's scenario
};
extern EventSystem g_EventSystem;

// The three motion blocks of the room (any may be absent), kept until the next room load.
void EvtSetAuxData(EvtAuxBlock first, EvtAuxBlock second, EvtAuxBlock third);
// Block 0 to 2 of them; an empty block for any other index or none given.
EvtAuxBlock EvtAuxData(int index);

// The room load: the registries (32, 320, 16 and 8 entries) and the load slots cleared and the
// instance pool made anew with room for `instances`.
void EvtSystemRoomInit(int instances);
// The room file's "EVS" block: every embedded event registered in table order (stops at the first
// failure). Entries must lie in the block; each file is bounded by the block's end.
void EvtRegisterEmbedded(const uint8_t* block, uint32_t length);

bool EvtRegisterFunc(const char* name, EvtSceneFunc function);
bool EvtRegisterTable(const char* name, const EvtFunctionTable* table);
void EvtUnregisterFunc(const char* name);
bool EvtFindFunc(EvtSceneFunc* out, const char* name);
const EvtFunctionTable* EvtFindTable(const char* name);

// Whether a file of that length is a sound event file (the checks of the header comment); the fault
// written into fault (of size bytes) when given.
bool EvtFileCheck(const uint8_t* file, uint32_t length, char* fault = nullptr, uint32_t size = 0);
bool EvtRegisterData(const char* name, const uint8_t* file, uint32_t length, uint32_t value, uint8_t flags);
void EvtUnregisterData(const char* name);
// A named block of the registered files (null when missing), with its bytes to its file's end.
const uint8_t* EvtBlockFind(const char* name, uint32_t* length);
EvtNameEntry* EvtBlockEntry(const char* name);
// A registered block bound as a motion (camera path, motion); null when missing or refused.
const MotionData* EvtBlockMotion(const char* name);

// Event files read through the load slots: by the path ("event/evd/r100s03.evd", whose part from
// "evd/" names its data-control record), with an optional character module that holds the event.
bool EvtPrepare(const char* path, int loadNow, int moduleType, const uint8_t** out, uint32_t* length, int mode,
                uint32_t minimumSize);
bool EvtLoad(const char* path, int moduleType, const uint8_t** out, uint32_t* length, int mode, uint32_t minimumSize);
void EvtUnload(const char* path);

// The event system's empty entry.
void EventPlaceholder();
