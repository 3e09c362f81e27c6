// The scenario engine's data loads through the disc-style reader: the room data file with its sound
// set, the core package, the language's option package and two small packages read on request, and
// the name rules of ".das" data names. Every wait polls once per frame (an event task waits with
// EvtWait, any other task sleeps); a failed poll ends the wait at once with a message naming the file.
#pragma once

#include <cstdint>

// Where ReadRoomData leaves the blocks SystemWork keeps: "MDT" in the room's message pointer, the
// others in the room block table.
enum : uint32_t {
  ROOM_BLOCK_ROUTE = 0,         // "RTP"
  ROOM_BLOCK_OSD = 1,           // "OSD", read by nobody
  ROOM_BLOCK_ENEMY_POINTS = 2,  // "EMI": u32 count, then 64-byte entries
};

// Core package slots the scenario engine hands out.
enum : uint32_t {
  CORE_SLOT_TEXTURES = 3,
  CORE_SLOT_VIBRATION = 6,
  CORE_SLOT_COMMON_MODEL = 7,    // the common model data (pickup models, debris, room-object models)
  CORE_SLOT_COMMON_TEXTURE = 8,  // and its textures
  CORE_SLOT_LIGHTS = 10,
  CORE_SLOT_CAMERA = 11,
  CORE_SLOT_LIGHT_CURVES = 14,  // read once when a new game starts
};

// "etc/core.das" -> "etc/core.dat". The result lives in a static buffer until the next call.
const char* ReadDataName(const char* name);
// The sound-set companion: "...low.das" -> "....snd", else the last three characters -> "snd"; the
// name and the hint go to the sound system's list loader first. A second static buffer.
const char* ReadSndName(const char* name, int hint);

// Polls a request once per frame until it finishes. The reader's result; a failure the reader does
// not report itself is reported with the name. Must run inside a task unless the request was made
// with DVD_READ_NOW.
int ReadWait(int id, const char* name, uint32_t* bytes, void** data);
// The one frame between two polls: EvtWait inside an event task, else TaskSleep.
void ReadWaitFrame();

// "st%x/r%03x.dat" of a room number, into out (at least 16 bytes).
void ReadRoomFileName(uint16_t room, char* out, uint32_t size);

// The current room's data file with its sound set (see the room load); records the four blocks.
void ReadRoomData();
void ReadCoreData();
void ReadOptionData();
// The sizes of the loaded core and option packages (0 when not loaded).
uint32_t CoreDataSize();
uint32_t OptionDataSize();
// A slot of the core package, with the bytes from it to the package's end; null when absent.
const uint8_t* CoreDataSlot(uint32_t slot, uint32_t* length = nullptr);
// "etc/memcard.das" (file number 89) and "op/op%02d.dat" (the current stage), read at once into the
// destination (capacity bytes); the reader's result, with the bytes read in size.
int ReadMemcardData(void* destination, uint32_t capacity, uint32_t* size);
int ReadStageOpData(void* destination, uint32_t capacity, uint32_t* size, void** data = nullptr);

// The current room's data file released.
void RoomDataRelease();

// Loads "etc/core.das" and the language's "SS/%3s/option.dat".
void CoreDataLoad();

// Blocks of the core data package "etc/core.das" (null when absent); *length gets the slot's size:
// the default light table and the lights' fade curves.
const uint8_t* CoreDataLightBlock(uint32_t* length = nullptr);
const uint8_t* CoreDataLightCurves(uint32_t* length);
const uint8_t* CoreDataCameraBlock();

// The core and option packages read again.
void CoreDataReload();

// The room data file's collision-mesh table (its header word at +20), checked against the file, with
// the bytes from it to the file's end; null when the room has none.
const uint8_t* RoomHitMeshTable(uint32_t* length);
