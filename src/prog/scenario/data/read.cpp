/*
 * Loads the game's data files through the disc reader and publishes them in SystemWork, where the
 * accessors at the end find them. A load builds a name, queues a read by name and polls its id
 * once a frame until it is no longer pending, so the calling task sleeps meanwhile. Room data is
 * allocated anew by each read and registered with its size, then its tagged blocks are handed to
 * the route, message and enemy code. The core and option packages keep their buffers between
 * loads, and CoreDataLoad has to run first in each soft-reset turn to forget the old ones.
 */
#include "prog/scenario/data/read.h"

#include <cstdio>
#include <cstring>

#include "dwr/files/dwr_stream.h"
#include "prog/runtime/draw/ps2_dealtim2.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/runtime/reader/read.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/scenario/data/tag_block.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/route/route.h"
#include "prog/scenario/seam/sce_enemy_port.h"
#include "prog/scenario/seam/sce_sound_port.h"

namespace {

// The room data file's header word that holds the offset of its collision-mesh table.
constexpr uint32_t kRoomHitMeshWord = 20;

constexpr uint32_t kNameSize = 64;
constexpr uint32_t kMemcardFileNumber = 89;
constexpr const char* kCoreName = "etc/core.das";

// Each name function returns its own static buffer, so a result holds only until the next call of
// that function; callers that wait on a read copy it first where another task might build a name.
char g_dataName[kNameSize];
char g_sndName[kNameSize];

struct Package {
  // The size is that of the last good load and 0 after a failed one, while the capacity stays that
  // of the allocation.
  uint8_t* data;
  uint32_t size;
  uint32_t capacity;
};
Package g_core{};
Package g_option{};

void ReportFailure(const char* name, int result) {
  char fault[64];
  std::snprintf(fault, sizeof fault, "the read failed (%d)", result);
  ReadErrorPrint("read", name ? name : "(null)", fault);
}

// With report false a failure stays silent here, and the caller decides whether it is an error.
int Wait(int id, const char* name, uint32_t* bytes, void** data, bool report) {
  int result;
  while ((result = DvdPoll(id, bytes, nullptr, data)) == DVD_PENDING) ReadWaitFrame();
  // The reader names the file itself when it cannot open it or it does not fit.
  if (result < 0 && report && !DvdFailureReported(result)) ReportFailure(name, result);
  return result;
}

// Reads a package into its own buffer, which lives for the run: the first time, or when the file no
// longer fits it, the reader allocates it in the current area.
bool LoadPackage(Package& p, const char* name) {
  void* data = nullptr;
  uint32_t bytes = 0;
  int result = DVD_NO_MEMORY;
  if (p.data) {
    // Not reported here, because a file that has outgrown the buffer is an expected case: the
    // buffer is freed and the second read allocates a larger one. Other failures keep the buffer
    // for a later load.
    result = Wait(DvdReadName(name, p.data, p.capacity, 0, 0, 0, DVD_READ_NOW), name, &bytes, nullptr, false);
    if (result == DVD_NO_MEMORY) {
      MemFree(p.data);
      p = Package{};
    } else if (result != DVD_DONE) {
      ReportFailure(name, result);
    }
  }
  if (!p.data) {
    result = Wait(DvdReadName(name, nullptr, 0, 0, 0, 0, DVD_READ_NOW | DVD_READ_ALLOC), name, &bytes, &data, true);
    if (result == DVD_DONE) {
      p.data = static_cast<uint8_t*>(data);
      p.capacity = bytes;
    }
  }
  p.size = result == DVD_DONE ? bytes : 0;
  if (result != DVD_DONE) return false;
  if (p.size < 4) {
    ReadErrorPrint("read", name, "too short for a package's slot count");
    p.size = 0;
    return false;
  }
  return true;
}

}  // namespace

void ReadWaitFrame() {
  // An event task has to give up its frame through the event player's wait, any other task through
  // the scheduler's.
  if (EvtInTask())
    EvtWait(1);
  else
    TaskSleep(1);
}

// Overwrites the last three characters, whatever they are: "etc/core.das" becomes "etc/core.dat".
// Names under three characters stay as they are, and null gives an empty name.
const char* ReadDataName(const char* name) {
  std::snprintf(g_dataName, sizeof g_dataName, "%s", name ? name : "");
  const size_t n = std::strlen(g_dataName);
  if (n >= 3) std::memcpy(g_dataName + n - 3, "dat", 3);
  return g_dataName;
}

const char* ReadSndName(const char* name, int hint) {
  std::snprintf(g_sndName, sizeof g_sndName, "%s", name ? name : "");
  const size_t n = std::strlen(g_sndName);
  // The low variant shares the sound file of the plain name: "r100low.das" becomes "r100.snd". The
  // five bytes copied include the terminator, which cuts off the rest of the old ending.
  if (n >= 7 && std::strcmp(g_sndName + n - 7, "low.das") == 0)
    std::memcpy(g_sndName + n - 7, ".snd", 5);
  else if (n >= 3)
    std::memcpy(g_sndName + n - 3, "snd", 3);
  // Making the name also loads the sound lists for it, so a call has an effect even when the
  // result is unused.
  SceSoundPortGet().SndLoadListsForFile(g_sndName, hint);
  return g_sndName;
}

int ReadWait(int id, const char* name, uint32_t* bytes, void** data) { return Wait(id, name, bytes, data, true); }

// The high byte of the room is its stage, and both are written in hexadecimal: room 0x10a gives
// "st1/r10a.dat".
void ReadRoomFileName(uint16_t room, char* out, uint32_t size) {
  std::snprintf(out, size, "st%x/r%03x.dat", room >> 8, room);
}

void ReadRoomData() {
  SystemWork& sw = *g_SystemWork;
  char name[32];
  ReadRoomFileName(sw.game.currentRoom, name, sizeof name);
  // The flag says the data is already in place; it is used up here, so the next call reads from
  // disc again.
  if (sw.sysFlags & SYS_FLAG_ROOM_LOADED) {
    sw.sysFlags &= ~SYS_FLAG_ROOM_LOADED;
  } else {
    char companion[kNameSize];
    std::snprintf(companion, sizeof companion, "%s", ReadSndName(name, -1));
    ReadWait(DvdReadName(companion, nullptr, 0, 0, 0, 0, DVD_READ_LINK), companion, nullptr, nullptr);
    // The registration is keyed by the pointer, so it goes before the pointer is lost. Clearing
    // roomData first also leaves it null if the read below fails.
    if (sw.roomData) TagBlockFileForget(sw.roomData);
    sw.roomData = nullptr;
    void* data = nullptr;
    uint32_t bytes = 0;
    if (ReadWait(DvdReadName(name, nullptr, 0, 0, 0, 0, DVD_READ_ALLOC), name, &bytes, &data) == DVD_DONE) {
      sw.roomData = data;
      TagBlockFileRegister(data, bytes, name);
    }
  }
  uint32_t routeLength = 0;
  void* route = GetDataExt(sw.roomData, "RTP", 0, &routeLength);
  sw.room.roomBlocks[ROOM_BLOCK_ROUTE] = route;
  sw.room.roomMessage = GetDataExt(sw.roomData, "MDT", 0, nullptr);
  sw.room.roomBlocks[ROOM_BLOCK_OSD] = GetDataExt(sw.roomData, "OSD", 0, nullptr);
  uint32_t markerLength = 0;
  void* markers = GetDataExt(sw.roomData, "EMI", 0, &markerLength);
  // The block stored is the one the enemy port returns, not the address found in the room file.
  sw.room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = SceEnemyPortGet().EmiBlockTake(markers, markerLength);
  RouteLoad(static_cast<const uint8_t*>(route), routeLength, name);
}

// The registration is dropped before the memory is freed, and the route and enemy points are then
// reloaded with nothing. Without room data the call does nothing.
void RoomDataRelease() {
  SystemWork& sw = *g_SystemWork;
  if (!sw.roomData) return;
  TagBlockFileForget(sw.roomData);
  MemFree(sw.roomData);
  sw.roomData = nullptr;
  RouteLoad(nullptr, 0, nullptr);
  sw.room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = SceEnemyPortGet().EmiBlockTake(nullptr, 0);
}

void ReadCoreData() {
  SystemWork& sw = *g_SystemWork;
  ReadWait(DvdReadName(ReadSndName(kCoreName, -1), nullptr, 0, 0, 0, 0, DVD_READ_LINK | DVD_READ_NOW), g_sndName,
           nullptr, nullptr);
  // On a reload this normally refills the same buffer, so coreData keeps its address unless the
  // file has outgrown it.
  const bool loaded = LoadPackage(g_core, ReadDataName(kCoreName));
  sw.coreData = loaded ? g_core.data : nullptr;
  uint32_t length = 0;
  if (uint8_t* textures = const_cast<uint8_t*>(CoreDataSlot(CORE_SLOT_TEXTURES, &length)))
    if (PS2TEX::Assign(textures, length) == TEXPACK_REFUSED)
      ReadErrorPrint("read", "etc/core.dat", TexPackLastError());
}

void ReadOptionData() {
  SystemWork& sw = *g_SystemWork;
  char name[32];
  std::snprintf(name, sizeof name, "SS/%3s/option.dat", GameLanguageFolder(g_OptionWork->language));
  sw.optionData = LoadPackage(g_option, name) ? g_option.data : nullptr;
}

// Both sizes follow the published pointer, so a package that failed to load counts as 0 bytes.
uint32_t CoreDataSize() { return g_SystemWork->coreData ? g_core.size : 0; }
uint32_t OptionDataSize() { return g_SystemWork->optionData ? g_option.size : 0; }

const uint8_t* CoreDataSlot(uint32_t slot, uint32_t* length) {
  return DataPackSlotSized(g_SystemWork->coreData, CoreDataSize(), slot, length);
}

void CoreDataLoad() {
  // Each soft-reset turn starts with fresh work memory.
  g_core = Package{};
  // The records are cleared without MemFree; otherwise LoadPackage would read into addresses from
  // the previous turn.
  g_option = Package{};
  g_SystemWork->coreData = g_SystemWork->optionData = nullptr;
  ReadCoreData();
  ReadOptionData();
}

void CoreDataReload() { ReadCoreData(); }

const uint8_t* CoreDataLightBlock(uint32_t* length) { return CoreDataSlot(CORE_SLOT_LIGHTS, length); }
const uint8_t* CoreDataLightCurves(uint32_t* length) { return CoreDataSlot(CORE_SLOT_LIGHT_CURVES, length); }
const uint8_t* CoreDataCameraBlock() { return CoreDataSlot(CORE_SLOT_CAMERA); }

// Reads into the caller's buffer of the given capacity and returns the reader's result.
int ReadMemcardData(void* destination, uint32_t capacity, uint32_t* size) {
  const char* name = ReadDataName(FileNumberName(kMemcardFileNumber));
  char copy[kNameSize];
  std::snprintf(copy, sizeof copy, "%s", name);
  return ReadWait(DvdReadName(copy, destination, capacity, 0, 0, 0, DVD_READ_NOW), copy, size, nullptr);
}

int ReadStageOpData(void* destination, uint32_t capacity, uint32_t* size, void** data) {
  char name[32];
  // The stage is written in decimal here, unlike in the room file names: room 0x10a gives
  // "op/op01.dat", and stage 0xa gives "op/op10.dat".
  std::snprintf(name, sizeof name, "op/op%02d.dat", g_SystemWork->game.currentRoom >> 8);
  return ReadWait(DvdReadName(name, destination, capacity, 0, 0, 0, DVD_READ_NOW), name, size, data);
}

// The length runs from the table to the end of the file, not to the table's own end: in a file of
// 1000 bytes with offset 600 it is 400. A missing file, one too short to hold the header word, or
// an offset of 0 or past the end gives null and length 0.
const uint8_t* RoomHitMeshTable(uint32_t* length) {
  *length = 0;
  const auto* file = static_cast<const uint8_t*>(g_SystemWork->roomData);
  const uint32_t size = file ? TagBlockFileSize(file) : 0;
  if (size < kRoomHitMeshWord + 4) return nullptr;
  const uint32_t at = DwrLoadLE32(file + kRoomHitMeshWord);
  if (at == 0 || at >= size) return nullptr;
  *length = size - at;
  return file + at;
}
