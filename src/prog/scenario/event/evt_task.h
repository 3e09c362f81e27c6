// Event tasks: room scripts written as straight-line coroutines run as tasks on levels 7 to 19, one
// per level, stepped once per frame by the runner in sixteen priority buckets (15 first; within a
// bucket the most recently started first) instead of the scheduler's own level order. Beside them:
// the watch list (conditions that start a task once they hold), the cut-scene skip, and the two
// scenario entry points of the game state machine, the room set-up and the room frame.
#pragma once

#include <cstdint>

#include "prog/runtime/states/ps2scheduler.h"

enum : int {
  EVT_LEVEL_FIRST = 7,
  EVT_LEVEL_LAST = 19,
  EVT_LEVELS = 13,
  EVT_LEVEL_HIGHEST_FREE = 20,  // and above: the highest free level from 19 down to 8
  EVT_BUCKETS = 16,
  EVT_WATCHES = 64,
};

// Task attribute bytes (the scheduler's run flags).
enum : uint8_t { EVT_ATTR_WORLD = 1, EVT_ATTR_SYSTEM_PAUSE = 2, EVT_ATTR_GAME_PAUSE = 4 };

struct EventTaskSlot {
  int8_t next;  // the next slot in its bucket, -1 at the end
  uint8_t linked;
  uint8_t bucket;
  uint8_t stepped;  // this frame
  uint8_t skippable;
  TaskControl* control;
};

enum : uint8_t {
  EVT_WATCH_KILLED = 0,  // placement entry `value` of the loaded list is recorded as killed
  EVT_WATCH_CAMERA = 1,  // the room camera's current number is `value`
  EVT_WATCH_DEAD = 2,    // the unit `value` has no hit points and is dying
  EVT_WATCH_CALL = 3,    // the function `value` returns 1
  EVT_WATCH_ETC = 4,     // scenery object `value` has a unit without hit points
  EVT_WATCH_ITEM = 5,    // the trigger area `value` exists and its item has been taken
};

struct EvtWatch {
  EvtWatch* next;
  TaskEntry function;
  uint32_t argument;
  uint8_t level;
  uint8_t attributes;
  uint8_t kind;
  uintptr_t value;  // a number, a unit or a function by kind
};

using EvtWatchFunction = int (*)();

struct EvtTaskManager {
  uint8_t hold;  // set by the chapter end
  int8_t buckets[EVT_BUCKETS];  // the first slot of each bucket, -1 none
  EventTaskSlot slots[EVT_LEVELS];  // slot i for level 7 + i
  EventTaskSlot* current;
  uint8_t skipMark;
  TaskEntry skipFunction;
  uint32_t skipArgument;
  int8_t skipFlag;
  uint8_t skipMusic;
  uint32_t savedGameFlags;
  uint8_t areaHold;  // set and cleared by the trigger areas
  // Used by the scenario commands.
  uint8_t eventLock;
  uint8_t eventMode;
  uint8_t chapter;
  uint32_t doorWords[2];
  EvtWatch* watches;
};
extern EvtTaskManager g_EvtTasks;

EventTaskSlot* EvtTaskStart(int level, TaskEntry function, uint32_t argument, uint8_t attributes, int bucket,
                            uint32_t userValue);
void EvtWait(int frames);
void EvtTaskEnd();
void EvtTaskKill(EventTaskSlot* slot);
void EvtTaskKillLevel(int level);
void EvtTaskKillByFunc(TaskEntry function);
void EvtTaskKillAll();
bool EvtInTask();
// In an event task: waits a frame at a time until the movie task has opened its movie (status bit
// 0x4000000 of the first status word set), or while it plays (until the bit is clear again). Outside
// an event task they return at once.
void EvtWaitMovieStarted();
void EvtWaitMovieEnded();
EventTaskSlot* EvtCurrent();
void EvtRunTasks();
// The level of a slot.
int EvtSlotLevel(const EventTaskSlot* slot);

EvtWatch* EvtWatchAdd(uint8_t kind, uintptr_t value, int level, TaskEntry function, uint32_t argument,
                      uint8_t attributes);
EvtWatch* EvtWatchKilled(uint32_t entry, int level, TaskEntry function, uint32_t argument, uint8_t attributes);
EvtWatch* EvtWatchCamera(uint32_t camera, int level, TaskEntry function, uint32_t argument, uint8_t attributes);
EvtWatch* EvtWatchDead(const void* unit, int level, TaskEntry function, uint32_t argument, uint8_t attributes);
EvtWatch* EvtWatchCall(EvtWatchFunction test, int level, TaskEntry function, uint32_t argument,
                       uint8_t attributes);
EvtWatch* EvtWatchEtc(uint32_t object, int level, TaskEntry function, uint32_t argument, uint8_t attributes);
EvtWatch* EvtWatchItem(uint32_t area, int level, TaskEntry function, uint32_t argument, uint8_t attributes);
void EvtWatchCheck();
// Whether placement entry n of the loaded list is recorded as killed (no list: not killed).
bool SceSetEntryKilled(uint32_t entry);
void EvtWatchClear();
uint32_t EvtWatchCount();

void EvtSetSkip(int skippable, TaskEntry function, uint32_t argument, int gameFlag, int stopMusic);
bool SceSkipCheck();
void EvtSkip();

// Clears the manager (a new game); the chapter byte is 20 in the side story.
void EvtTaskManagerClear(int sideStory);

// Scripts: their state, the room's set-up and per-frame functions, event scripts and replays.
void SceScriptStateClear(int sideStory);
void SceSetupRoom();
void SceUpdateRoom();
