/*
 * Gives room code its common helpers: work memory, tasks, messages, data blocks, unit references
 * and tracing. Two pieces of state live here, the record of the last work block and the trace
 * hook. The message helpers all take their height from RoomMessageY, and event blocks are found
 * through RoomDataBlock.
 */
#include "prog/room/frame/room_frame.h"

#include <cstdarg>
#include <cstdio>

#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/game_state.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/data/tag_block.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_message_port.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/base_object.h"
#include "prog/world/objects/model_object.h"

namespace {
constexpr uint8_t ROOM_EVENT_BLOCK_KIND = 7, ROOM_EVENT_BLOCK_FLAGS = 2;

// The last block given and the room it was given in.
struct {
  void* block;
  uint32_t size;
  uint16_t room;
} g_roomWork{};
}  // namespace

void* RoomWorkAlloc(uint32_t size) {
  void* block = MemAllocClear(size, nullptr, 0, 1, MEM_AREA_CURRENT, 16);
  // A failed allocation is recorded too, as null and size 0, so RoomWorkCurrent cannot answer with
  // an earlier room's block.
  g_roomWork = {block, block ? size : 0, g_SystemWork->game.currentRoom};
  return block;
}

const void* RoomWorkCurrent(uint32_t* size) {
  const SystemWork& sw = *g_SystemWork;
  // The record is not cleared when the room's memory is freed, so the state and room number must
  // both match before the pointer is given out.
  const bool current = g_roomWork.block && sw.gameState[0] == GAME_STATE_ROOM && g_roomWork.room == sw.game.currentRoom;
  *size = current ? g_roomWork.size : 0;
  return current ? g_roomWork.block : nullptr;
}

EventTaskSlot* RoomTaskStart(TaskEntry script, uint32_t argument, uint8_t attributes) {
  return EvtTaskStart(ROOM_TASK_LEVEL, script, argument, attributes, ROOM_TASK_LIST, 0);
}

void RoomAreaSet(int area, TaskEntry script, uint8_t attributes) {
  AreaSetCallback(area, ROOM_TASK_LEVEL, 0, script, 0, attributes);
}

bool RoomPlayScene(const char* file, uint32_t flags) {
  RoomTrace("EvtPlay %s", file);
  return EvtPlay(file, 0, flags);
}

int RoomMessageY() { return AreaMessageY(SCE_MESSAGE_Y); }

void RoomMessage(int message, uint32_t style) { SceMessage(message, style, 1, SCE_MESSAGE_X, RoomMessageY()); }

int RoomAsk(int message, uint32_t windowFlags) {
  RoomTrace("MesOpen %d", message);
  SceMessagePortGet().MesWindowOpen(message, SCE_MESSAGE_X, RoomMessageY(), windowFlags, 0, 0, 4);
  // The cast restores the sign of a byte answer: 255 becomes -1.
  return static_cast<int8_t>(SceWaitAnswer());
}

uint8_t* RoomDataBlock(int n, uint32_t* length) {
  auto* file = static_cast<uint8_t*>(g_SystemWork ? g_SystemWork->roomData : nullptr);
  return TagBlockAt(file, file ? TagBlockFileSize(file) : 0, n, length);
}

// A null or dead unit is stored as an empty reference, which RoomUnitGet answers with null.
void RoomUnitSet(RoomUnitRef* ref, BaseObject* unit) {
  ref->unit = unit && UnitIsLive(unit) ? unit : nullptr;
  ref->serial = ref->unit ? unit->slotSerial : 0;
}

BaseObject* RoomUnitGet(const RoomUnitRef& ref) {
  // Liveness is tested before the serial is read. If a reference holds serial 7 and the slot now
  // carries 8, the answer is null.
  if (!ref.unit || !UnitIsLive(ref.unit) || ref.unit->slotSerial != ref.serial) return nullptr;
  return ref.unit;
}

const HitSurfaceRow g_RoomWallRow2 = {1, {{1, 44}, {1, 47}, {1, 46}, {1, 45}, {1, 32}, {1, 32}, {1, 43}, {1, 47}}};

ModelPart* RoomModelPart(ModelObject* model, int n) {
  if (!model || n < 0 || n >= model->partCount) return nullptr;
  ModelPart* part = model->parts;
  // Parts form a linked list, so part 2 is reached by following two links; a list shorter than
  // partCount gives null.
  for (int i = 0; part && i < n; ++i) part = part->nextPart;
  return part;
}

void RoomEventBlockRegister(const char* name, int block) {
  uint32_t length = 0;
  const uint8_t* bytes = RoomDataBlock(block, &length);
  // Checked before the name is added, so an absent block leaves no entry behind. The entry points
  // into the room data itself, which must stay loaded while the entry is used.
  if (!bytes) return;
  EvtNameEntry* entry = EvtNameAdd(&g_EventSystem.blocks, name, ROOM_EVENT_BLOCK_KIND, ROOM_EVENT_BLOCK_FLAGS);
  if (!entry) return;
  entry->data = bytes;
  entry->length = length;
  entry->value = 0;
}

namespace {
RoomTraceHook g_trace = nullptr;
}  // namespace

void RoomTraceSet(RoomTraceHook hook) { g_trace = hook; }

// The hook test comes before any formatting. Text beyond 95 characters is cut, and the line lives
// on the stack, so a hook that keeps it must copy it.
void RoomTrace(const char* format, ...) {
  if (!g_trace) return;
  char line[96];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  g_trace(line);
}
