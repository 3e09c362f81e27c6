#include "prog/scenario/event/evt_task.h"

#include <cstdio>
#include <cstring>

#include "console/c_task.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/read.h"
#include "prog/runtime/states/game_state.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_enemy_port.h"
#include "prog/scenario/seam/sce_item_port.h"
#include "prog/scenario/seam/sce_message_port.h"
#include "prog/scenario/seam/sce_object_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/scenario/stage/stage.h"
#include "prog/world/camera/cam_controller.h"

EvtTaskManager g_EvtTasks = [] {
  EvtTaskManager m{};
  for (int8_t& head : m.buckets) head = -1;
  for (EventTaskSlot& slot : m.slots) slot.next = -1;
  m.skipFlag = -1;
  return m;
}();

namespace {

constexpr uint32_t kProgressClearedAtSetup = 0x80u;
constexpr int kSkipBucket = 2;
constexpr int kSkipOpenDelay = 20;
constexpr int kSkipFadeFrames = 10;
constexpr uint32_t kKillWordsPerList = 8;

EvtWatch g_watchPool[EVT_WATCHES];
bool g_watchUsed[EVT_WATCHES];
bool g_passing = false;
int g_passBucket = 0;

int LevelOf(const EventTaskSlot* slot) { return EVT_LEVEL_FIRST + static_cast<int>(slot - g_EvtTasks.slots); }
EventTaskSlot* SlotOf(int level) { return &g_EvtTasks.slots[level - EVT_LEVEL_FIRST]; }
bool IsEventLevel(int level) { return level >= EVT_LEVEL_FIRST && level <= EVT_LEVEL_LAST; }

int CallingLevel() {
  const TaskSlot* current = g_TaskScheduler.current;
  return current ? current->level : -1;
}

TaskControl* CallingControl() {
  const int level = CallingLevel();
  return level >= 0 ? &g_TaskControls[level] : g_TaskCurrentControl;
}

void Unlink(EventTaskSlot* slot) {
  if (!slot->linked) return;
  const int8_t self = static_cast<int8_t>(slot - g_EvtTasks.slots);
  int8_t* link = &g_EvtTasks.buckets[slot->bucket];
  while (*link >= 0) {
    if (*link == self) {
      *link = slot->next;
      break;
    }
    link = &g_EvtTasks.slots[*link].next;
  }
  slot->next = -1;
  slot->linked = 0;
}

void Link(EventTaskSlot* slot, int bucket) {
  slot->bucket = static_cast<uint8_t>(bucket);
  slot->next = g_EvtTasks.buckets[bucket];
  g_EvtTasks.buckets[bucket] = static_cast<int8_t>(slot - g_EvtTasks.slots);
  slot->linked = 1;
}

bool Holding() { return g_EvtTasks.hold || g_EvtTasks.areaHold; }

EventTaskSlot* FirstUnstepped(int bucket) {
  for (int8_t i = g_EvtTasks.buckets[bucket]; i >= 0; i = g_EvtTasks.slots[i].next)
    if (!g_EvtTasks.slots[i].stepped) return &g_EvtTasks.slots[i];
  return nullptr;
}

bool WatchHolds(const EvtWatch& w) {
  switch (w.kind) {
    case EVT_WATCH_KILLED: return SceSetEntryKilled(static_cast<uint32_t>(w.value));
    case EVT_WATCH_CAMERA: return CamCurrentNumber() == static_cast<int>(w.value);
    case EVT_WATCH_DEAD: return SceEnemyPortGet().EmUnitDying(reinterpret_cast<const void*>(w.value));
    case EVT_WATCH_CALL: return w.value && reinterpret_cast<EvtWatchFunction>(w.value)() == 1;
    case EVT_WATCH_ETC: return SceObjectPortGet().EtcUnitDead(static_cast<int>(w.value));
    case EVT_WATCH_ITEM: return AreaIsItemTaken(static_cast<int>(w.value));
    default: return false;
  }
}

}  // namespace

bool SceSetEntryKilled(uint32_t entry) {
  const int list = g_SystemWork->game.enemySetList;
  if (list < 0 || list >= static_cast<int>(ENEMY_SET_LISTS) || entry >= 256) return false;
  const uint32_t* words = g_SystemWork->game.enemyKillBits + list * kKillWordsPerList;
  return FlagWordsTest(words, kKillWordsPerList, entry) != 0;
}

// ---- Tasks ------------------------------------------------------------------------------------------

EventTaskSlot* EvtTaskStart(int level, TaskEntry function, uint32_t argument, uint8_t attributes, int bucket,
                            uint32_t userValue) {
  if (level == 0) {
    if (TaskControl* caller = CallingControl()) TaskSetUserWord(userValue, caller);
    if (function) function(argument);
    return nullptr;
  }
  if (bucket < 0 || bucket >= EVT_BUCKETS) {
    char what[48];
    std::snprintf(what, sizeof what, "bucket %d", bucket);
    ReadErrorPrint("EvtTaskStart", what, "a priority bucket lies in 0 to 15; no task is started");
    return nullptr;
  }
  if (level >= EVT_LEVEL_HIGHEST_FREE) {
    level = -1;
    for (int l = EVT_LEVEL_LAST; l > EVT_LEVEL_FIRST; --l)
      if (TaskGetState(l) == TASK_STATE_FREE) {
        level = l;
        break;
      }
    if (level < 0) return nullptr;
  } else if (!IsEventLevel(level)) {
    return nullptr;
  }
  const int callerLevel = CallingLevel();
  const uint8_t callerFlags = IsEventLevel(callerLevel) ? TaskSlotGetFlags(callerLevel) : uint8_t{EVT_ATTR_WORLD};
  EventTaskSlot* slot = SlotOf(level);
  Unlink(slot);
  TaskControl* control = TaskCreate(level, function, argument);
  if (!control || TaskGetState(level) == TASK_STATE_FREE) return nullptr;
  slot->control = control;
  slot->skippable = 0;
  Link(slot, bucket);
  // A task started during the pass runs in this frame only when its bucket is still to come.
  slot->stepped = g_passing && (bucket >= g_passBucket || (Holding() && level != EVT_LEVEL_FIRST)) ? 1 : 0;
  TaskSetUserWord(userValue, control);
  Task::SetFlags(control, attributes ? attributes : callerFlags);
  return slot;
}

void EvtWait(int frames) {
  if (!EvtInTask()) return;
  for (int i = 0; i < frames; ++i) TaskSleep(1);
}

void EvtWaitMovieStarted() {
  while (EvtInTask() && !(g_SystemWork->game.status1 & STATUS1_MOVIE_RUNS)) EvtWait(1);
}

void EvtWaitMovieEnded() {
  while (EvtInTask() && (g_SystemWork->game.status1 & STATUS1_MOVIE_RUNS)) EvtWait(1);
}

void EvtTaskEnd() {
  if (!EvtInTask()) return;
  Unlink(SlotOf(CallingLevel()));
  TaskExit();
}

void EvtTaskKill(EventTaskSlot* slot) {
  if (!slot || slot < g_EvtTasks.slots || slot >= g_EvtTasks.slots + EVT_LEVELS) return;
  Unlink(slot);
  TaskKill(LevelOf(slot));
}

void EvtTaskKillLevel(int level) {
  if (IsEventLevel(level)) EvtTaskKill(SlotOf(level));
}

void EvtTaskKillByFunc(TaskEntry function) {
  for (int level = EVT_LEVEL_FIRST; level <= EVT_LEVEL_LAST; ++level)
    if (TaskGetState(level) != TASK_STATE_FREE && TaskGetEntry(level) == function) EvtTaskKillLevel(level);
}

void EvtTaskKillAll() {
  for (int8_t& head : g_EvtTasks.buckets) head = -1;
  for (EventTaskSlot& slot : g_EvtTasks.slots) slot = EventTaskSlot{-1, 0, 0, 0, 0, nullptr};
  for (int level = EVT_LEVEL_FIRST; level <= EVT_LEVEL_LAST; ++level) TaskKill(level);
}

bool EvtInTask() { return IsEventLevel(CallingLevel()); }

EventTaskSlot* EvtCurrent() { return g_EvtTasks.current; }

int EvtSlotLevel(const EventTaskSlot* slot) { return slot ? LevelOf(slot) : -1; }

void EvtRunTasks() {
  const bool hold = Holding();
  for (int i = 0; i < EVT_LEVELS; ++i) g_EvtTasks.slots[i].stepped = hold && i != 0 ? 1 : 0;
  g_passing = true;
  for (int bucket = EVT_BUCKETS - 1; bucket >= 0; --bucket) {
    g_passBucket = bucket;
    while (EventTaskSlot* slot = FirstUnstepped(bucket)) {
      if (g_SystemWork->room.gameFlags & GAME_FLAG_FREEZE_ROOM_CODE) goto done;
      slot->stepped = 1;
      EventTaskSlot* saved = g_EvtTasks.current;
      g_EvtTasks.current = slot;
      TaskStep(slot->control);
      g_EvtTasks.current = saved;
      // An ended task leaves its bucket; one still marked running after its step never yielded
      // properly and is cleared, so its level can be started again.
      const uint8_t state = TaskGetState(LevelOf(slot));
      if (state == TASK_STATE_FREE)
        Unlink(slot);
      else if (state == TASK_STATE_RUN)
        EvtTaskKill(slot);
    }
  }
done:
  g_passing = false;
}

// ---- Watches ----------------------------------------------------------------------------------------

EvtWatch* EvtWatchAdd(uint8_t kind, uintptr_t value, int level, TaskEntry function, uint32_t argument,
                      uint8_t attributes) {
  for (int i = 0; i < EVT_WATCHES; ++i) {
    if (g_watchUsed[i]) continue;
    g_watchUsed[i] = true;
    EvtWatch& w = g_watchPool[i];
    w = EvtWatch{nullptr, function, argument, static_cast<uint8_t>(level), attributes, kind, value};
    // Appended, so that watches are checked in the order they were set.
    EvtWatch** tail = &g_EvtTasks.watches;
    while (*tail) tail = &(*tail)->next;
    *tail = &w;
    return &w;
  }
  ReadErrorPrint("EvtWatchAdd", "watch list", "all 64 watches are in use; the watch is not set");
  return nullptr;
}

EvtWatch* EvtWatchKilled(uint32_t entry, int level, TaskEntry f, uint32_t a, uint8_t attr) {
  return EvtWatchAdd(EVT_WATCH_KILLED, entry, level, f, a, attr);
}
EvtWatch* EvtWatchCamera(uint32_t camera, int level, TaskEntry f, uint32_t a, uint8_t attr) {
  return EvtWatchAdd(EVT_WATCH_CAMERA, camera, level, f, a, attr);
}
EvtWatch* EvtWatchDead(const void* unit, int level, TaskEntry f, uint32_t a, uint8_t attr) {
  return EvtWatchAdd(EVT_WATCH_DEAD, reinterpret_cast<uintptr_t>(unit), level, f, a, attr);
}
EvtWatch* EvtWatchCall(EvtWatchFunction test, int level, TaskEntry f, uint32_t a, uint8_t attr) {
  return EvtWatchAdd(EVT_WATCH_CALL, reinterpret_cast<uintptr_t>(test), level, f, a, attr);
}
EvtWatch* EvtWatchEtc(uint32_t object, int level, TaskEntry f, uint32_t a, uint8_t attr) {
  return EvtWatchAdd(EVT_WATCH_ETC, object, level, f, a, attr);
}
EvtWatch* EvtWatchItem(uint32_t area, int level, TaskEntry f, uint32_t a, uint8_t attr) {
  return EvtWatchAdd(EVT_WATCH_ITEM, area, level, f, a, attr);
}

void EvtWatchCheck() {
  EvtWatch** link = &g_EvtTasks.watches;
  while (EvtWatch* w = *link) {
    if (!WatchHolds(*w)) {
      link = &w->next;
      continue;
    }
    *link = w->next;
    const EvtWatch fired = *w;
    g_watchUsed[w - g_watchPool] = false;
    w->next = nullptr;
    if (fired.function) EvtTaskStart(fired.level, fired.function, fired.argument, fired.attributes, kSkipBucket, 0);
  }
}

void EvtWatchClear() {
  g_EvtTasks.watches = nullptr;
  for (bool& used : g_watchUsed) used = false;
}

uint32_t EvtWatchCount() {
  uint32_t n = 0;
  for (const EvtWatch* w = g_EvtTasks.watches; w; w = w->next) ++n;
  return n;
}

// ---- Skip -------------------------------------------------------------------------------------------

void EvtSetSkip(int skippable, TaskEntry function, uint32_t argument, int gameFlag, int stopMusic) {
  const int level = CallingLevel();
  EventTaskSlot* slot = IsEventLevel(level) ? SlotOf(level) : nullptr;
  if (skippable == 1) {
    if (slot) slot->skippable = 1;
    g_EvtTasks.skipMark = 1;
  } else {
    if (slot) slot->skippable = 0;
    g_EvtTasks.skipMark = 0;
  }
  if (gameFlag >= 0) FlagWordsClear(g_SystemWork->room.roomFlagBits, ROOM_FLAG_WORDS, static_cast<uint32_t>(gameFlag));
  g_EvtTasks.skipFunction = function;
  g_EvtTasks.skipArgument = argument;
  g_EvtTasks.skipFlag = static_cast<int8_t>(gameFlag < 0 ? -1 : gameFlag);
  g_EvtTasks.skipMusic = static_cast<uint8_t>(stopMusic);
}

bool SceSkipCheck() {
  if (g_EvtTasks.skipMark != 1 || SceSoundPortGet().SndLoaderBusy() || !(g_PadWork.TRG & PADW_SKIP)) return false;
  SystemWork& sw = *g_SystemWork;
  FadeToBlack(0, 0);
  g_EvtTasks.savedGameFlags = sw.room.gameFlags;
  sw.room.gameFlags = GAME_FLAGS_ALL;
  PadLock(GAME_PAD_LOCK_LOW, GAME_PAD_LOCK_HIGH);
  EvtSkip();
  g_EvtTasks.skipMark = 0;
  SceItemPortGet().SsSetOpenDelay(kSkipOpenDelay);
  return true;
}

void EvtSkip() {
  SystemWork& sw = *g_SystemWork;
  sw.room.gameFlags = g_EvtTasks.savedGameFlags;
  SceMessagePortGet().MesCloseAll();
  if (g_EvtTasks.skipMusic == 1) SceSoundPortGet().BgmStopEvent(0);
  if (g_EvtTasks.skipFlag >= 0)
    FlagWordsSet(sw.room.roomFlagBits, ROOM_FLAG_WORDS, static_cast<uint32_t>(g_EvtTasks.skipFlag));
  int killed = -1;
  for (int level = EVT_LEVEL_FIRST; level <= EVT_LEVEL_LAST; ++level) {
    EventTaskSlot* slot = SlotOf(level);
    if (!slot->skippable) continue;
    slot->skippable = 0;
    EvtTaskKill(slot);
    killed = level;
    break;
  }
  if (g_EvtTasks.skipFunction)
    EvtTaskStart(killed >= 0 ? killed : EVT_LEVEL_HIGHEST_FREE, g_EvtTasks.skipFunction, g_EvtTasks.skipArgument,
                 EVT_ATTR_SYSTEM_PAUSE, kSkipBucket, 0);
  SceEffectPortGet().FadeSet(0, FADE_OPAQUE_BLACK, FADE_TRANSPARENT_BLACK, kSkipFadeFrames, FADE_MODE_END_OFF);
}

// ---- The manager and the two scenario entry points -------------------------------------------------

void EvtTaskManagerClear(int sideStory) {
  g_EvtTasks = EvtTaskManager{};
  EvtTaskKillAll();
  g_EvtTasks.skipFlag = -1;
  EvtWatchClear();
  if (sideStory) g_EvtTasks.chapter = 20;
}

// A game's start also forgets the last door's exit: a new game after a fade-kind-1 door fades as a
// fresh one does.
void SceScriptStateClear(int sideStory) {
  EvtTaskManagerClear(sideStory);
  SceDoorExitSet(nullptr, 0, 0);
}

void SceSetupRoom() {
  SystemWork& sw = *g_SystemWork;
  SystemWorkGame& g = sw.game;
  EvtTaskManager& m = g_EvtTasks;
  m.hold = m.areaHold = 0;
  m.eventLock = m.eventMode = 0;
  m.skipMark = 0;
  m.skipMusic = 1;
  m.skipFlag = -1;
  m.skipFunction = nullptr;
  m.skipArgument = 0;
  m.doorWords[0] = m.doorWords[1] = 0;
  g.progressFlags[0] &= ~kProgressClearedAtSetup;
  EvtTaskKillAll();
  SceOneShotTableClear();
  SceSetLeaveHook(nullptr, 0);  // a hook the last room left uncalled does not reach this one
  if (!(sw.scriptFlags & SCRIPT_FLAG_NO_ROOM_CODE)) {
    EvtWatchClear();
    RoomCallInit(g.currentRoom);
    EvtRunTasks();
  }
  if (g.status4 & STATUS4_PARTNER_SPAWN) {
    ScePlayerPortGet().PartnerSpawn(1, g.playerPos, g.playerAngle);
    ScePlayerPortGet().PartnerCommand(1, 0);
  }
  AreaDropRestore();
  SceEnemyPortGet().EmSpawnRoomSet();
  AreaRoomStart();
}

void SceUpdateRoom() {
  SystemWork& sw = *g_SystemWork;
  if (sw.scriptFlags & SCRIPT_FLAG_NO_ROOM_CODE) return;
  EvtWatchCheck();
  if (!Holding()) {
    if (!(sw.game.status1 & STATUS1_GAME_OVER)) {
      SceSkipCheck();
      RoomCallFrame(sw.game.currentRoom);
    }
    if (!(sw.room.gameFlags & GAME_FLAG_NO_EVENT_PLAYER)) EvtUpdateAll();
  } else if (sw.game.status3 & STATUS3_EVENT_PLAYER_IN_HOLD) {
    EvtUpdateAll();
  }
  EvtRunTasks();
  StageFrame();
  AreaUnitPass();
}
