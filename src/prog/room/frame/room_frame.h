// What every room file has in common: its work block, its event scripts and area callbacks, its scene
// callbacks, the standard message place, the room data blocks it takes by index and the units it keeps
// across frames. A room file exports only its set-up and per-frame functions (prog/room/stN/stN_rooms.h); the
// scenario set-up calls the set-up once per entry, after the room data is handed out and before the
// first frame, and kills the room's event tasks at the next entry.
//
// Room flags are the scenario core's RoomFlagSet, RoomFlagClear and RoomFlagTest (flag n under
// 0x80000000 >> n of the room's flag word; a flag number of 32 or more halts).
#pragma once

#include <cstdint>

#include "console/c_task.h"
#include "prog/scenario/event/evt_system.h"

class BaseObject;
class ModelObject;
class ModelPart;
struct HitSurfaceRow;
struct EventTaskSlot;

enum : int {
  ROOM_TASK_LEVEL = 20,  // the highest free event-task level from 19 down to 8
  ROOM_TASK_LIST = 2,
};
// Event-task attributes: the starting task's own (1 from a set-up), also while the system pause
// holds, also while the game pause holds.
enum : uint8_t { ROOM_TASK_INHERIT = 0, ROOM_TASK_PLAIN = 1, ROOM_TASK_SYSTEM_PAUSE = 2, ROOM_TASK_GAME_PAUSE = 4 };

// The room's work block: `size` zero-filled bytes of the current memory area, aligned to 16, which the
// next room load frees. Null when the area is full.
void* RoomWorkAlloc(uint32_t size);
// The block RoomWorkAlloc gave last while the room that took it is the current room in its room
// state (its size in `size`); else null and 0. For the checks that compare the game's state.
const void* RoomWorkCurrent(uint32_t* size);
template <class T>
T* RoomWorkTake(T** holder) {
  *holder = static_cast<T*>(RoomWorkAlloc(sizeof(T)));
  return *holder;
}

// An event script at the highest free level in list 2 (null when no level is free: it does not run).
EventTaskSlot* RoomTaskStart(TaskEntry script, uint32_t argument, uint8_t attributes);
// An area of the room's data that starts the script at the highest free level when it fires.
void RoomAreaSet(int area, TaskEntry script, uint8_t attributes = ROOM_TASK_PLAIN);
// A cut-scene "event/evd/<scene>.evd" played through the event player (waits in the event task until
// it ends); false when it did not start.
bool RoomPlayScene(const char* file, uint32_t flags);
// A message at the standard place (x 100, y 335 less window 0's two layout bytes), answer cursor 1.
void RoomMessage(int message, uint32_t style);
int RoomMessageY();
// A question in message window 0 at the standard place with the window's own flags (colour 0, font
// 4), traced "MesOpen n"; in an event task, its answer (signed: -1 is a cancel).
int RoomAsk(int message, uint32_t windowFlags);

// Block n (from 0, in the order of the offset table) of the room data file, with the bytes to the next
// block or the file's end; null when the file has no such block or its offset lies outside the file.
uint8_t* RoomDataBlock(int n, uint32_t* length);

// A unit kept across frames: the unit and its slot serial, answered only while the unit is live and
// still carries the serial (a later unit built in the same slot is not taken for it).
struct RoomUnitRef {
  BaseObject* unit = nullptr;
  uint32_t serial = 0;
};
void RoomUnitSet(RoomUnitRef* ref, BaseObject* unit);
BaseObject* RoomUnitGet(const RoomUnitRef& ref);
template <class T>
T* RoomUnit(const RoomUnitRef& ref) {
  return static_cast<T*>(RoomUnitGet(ref));
}

// Flags the room scripts share, by their numbers (most significant bit first).
enum : uint32_t {
  ROOM_SYS_FLAG_SCENE = 21,             // system flag set around cut-scenes
  ROOM_STOP_FLAG_SEQUENCE = 32 + 1,     // stop flag 1: set while a room's closing sequence runs
  ROOM_PROGRESS_SCENE_SKIPPED = 59,     // progress flag: a cut-scene was skipped
};

// Parameter row 2 of the enemy-wall collision system that the stage-1 water rooms store.
enum : uint32_t { ROOM_WALL_ROW = 2 };
extern const HitSurfaceRow g_RoomWallRow2;

// Part n of a model (from 0), or null past its parts: a step on a part the model lacks is skipped.
ModelPart* RoomModelPart(ModelObject* model, int n);
// Registers a room data block under a name for the event files (kind 7), skipped when absent.
void RoomEventBlockRegister(const char* name, int block);

// The outside calls of the room files are traced by name (and the numbers the helper adds) through
// an installed hook, as the game states trace their steps; no hook, no cost but the test.
using RoomTraceHook = void (*)(const char* call);
void RoomTraceSet(RoomTraceHook hook);
void RoomTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
#define ROOM_CALL(fn, ...) (RoomTrace("%s", #fn), fn(__VA_ARGS__))
