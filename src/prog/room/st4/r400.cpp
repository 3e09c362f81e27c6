// Room 0x400: the first arena of the timed mode. The set-up hands the mode its start record at one of
// three start points; every frame the live enemies are counted, finished ones swept every 300 frames,
// and from frame 450 on the waves of the set wave flags (64 to 70) are kept topped up to 8 live. Two
// special enemies come back after 10, 25 and 35 kills, each pair once more than 6 are no longer alive;
// taking one of three marked items releases a group; three one-shot doors open.
#include <cstdint>

#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/vault/em_vault_panel.h"
#include "prog/room/frame/room_common.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st4/st4_arena.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/rank.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"

namespace {

// Global flags (most significant bit first).
enum : uint32_t {
  kGlobalCounted = 0, kGlobalWaves = 1, kGlobalKills10 = 3, kGlobalKills25 = 4, kGlobalKills35 = 5,
  kGlobalObjHidden = 7, kGlobalRevive1 = 16, kGlobalRevive2 = 17, kGlobalRevive3 = 18,
  kGlobalItemsA = 72, kGlobalItemsB = 73, kGlobalItemsC = 74, kGlobalPointsA = 66, kGlobalPointsB = 96,
  kGlobalHideObj = 97,
};
enum : uint32_t { kStatusArena = 83, kStatusHold = 19 };
enum : int { kCap = 8, kReviveMostLive = 6, kWaveDelay = 450, kDoorKind = 3, kDoorSound = 91,
             kRankEvent = 14, kRecordBlock = 45 };

struct R400Work {
  RoomArena arena;
  uint32_t entryTimer;
};
R400Work* g_work = nullptr;

constexpr uint8_t kWave1[] = {11, 12, 64, 65, 13, 66, 67, 14, 68, 15, 2, 3, 4, 10, 16, 19};
constexpr uint8_t kWave2[] = {36, 37, 38, 39, 25, 31, 35, 43, 52, 58, 59, 63};
constexpr uint8_t kWave3[] = {100, 101, 102, 70, 71, 72, 26, 27, 73, 74, 104, 28, 29, 105, 106, 103, 30,
                              107, 108, 75, 69, 76, 89, 132, 128, 137, 143, 146, 168, 178, 182, 191, 196};
constexpr uint8_t kWave4[] = {32, 20, 21, 34, 22, 23, 24, 33, 96, 99, 109, 114, 115};
constexpr uint8_t kWave5[] = {90, 91, 94, 92, 93, 95};
constexpr uint8_t kWave6[] = {85, 87, 83, 78, 77, 79, 84, 88, 86, 82, 80, 81, 116, 117};
constexpr uint8_t kWave7[] = {44, 46, 48, 50, 45, 47, 49, 51};
constexpr uint8_t kHiddenObjects[] = {30};
constexpr RoomWave kWaves[] = {{64, kWave1}, {65, kWave2}, {66, kWave3}, {67, kWave4},
                               {68, kWave5}, {69, kWave6}, {70, kWave7}};

// The item groups: the item area taken, its room flag, the global flag that allows it, the entries.
struct ItemGroup {
  int itemArea;
  uint32_t roomFlag, allow;
  std::span<const uint8_t> entries;
};
constexpr uint8_t kGroupA[] = {60, 61, 62}, kGroupB[] = {53, 54, 55, 56, 57}, kGroupC[] = {40, 41, 42};
constexpr ItemGroup kItemGroups[] = {{128, 0, kGlobalItemsA, kGroupA}, {129, 1, kGlobalItemsB, kGroupB},
                                     {130, 2, kGlobalItemsC, kGroupC}};

// The revivals: the pending flag, the two entries; the kill count that raises it with its marker.
struct Revival {
  uint32_t pending;
  int first, second;
  uint32_t kills, marker;
};
constexpr Revival kRevivals[] = {{kGlobalRevive1, 17, 18, 10, kGlobalKills10},
                                 {kGlobalRevive2, 97, 98, 25, kGlobalKills25},
                                 {kGlobalRevive3, 118, 119, 35, kGlobalKills35}};

// The doors: area, item area, room flag, set object.
struct Door {
  int area, itemArea;
  uint32_t roomFlag;
  int object;
};
constexpr Door kDoors[] = {{11, 152, 3, 70}, {13, 154, 4, 71}, {14, 155, 5, 72}};

struct StartPoint {
  Vec4 at;
  float yaw;
};
constexpr StartPoint kStarts[] = {{{-12400.0f, 2576.0f, 31080.0f, 1.0f}, 2.486f},
                                  {{-7526.0f, 4232.0f, -8319.0f, 1.0f}, 0.63f},
                                  {{25337.0f, 1110.0f, -704.0f, 1.0f}, -1.66f}};

constexpr auto kDeviceMotions = St4DeviceMotions({35, 36, 37, 38, 39, 40, 41});

bool RevivalPending() {
  for (const Revival& r : kRevivals)
    if (FlagArrayTest(r.pending)) return true;
  return false;
}

// A pending revival refuses every ordinary spawn; the waves are not walked then, nor while the arena
// is full (each of their spawns would be refused).
bool Spawn(int n) { return !RevivalPending() && RoomArenaSpawn(&g_work->arena, n, kCap, 0); }
bool WavesMaySpawn() { return g_work->arena.live < kCap && !RevivalPending(); }

// The revival point p (0 or 1) by the wave flags.
int RevivalPoint(int p) {
  if (FlagArrayTest(kGlobalPointsA)) return 17 + p;
  if (FlagArrayTest(kGlobalPointsB)) return 97 + p;
  return 117 + p;
}

void DoorOpen(uint32_t object) { ROOM_CALL(SceDoorAnimate, kDoorKind, 0, kDoorSound, static_cast<int>(object), -1, -1); }
void DoorOpenDone(uint32_t object) {
  ROOM_CALL(SceDoorAnimate, kDoorKind, 1, kDoorSound, static_cast<int>(object), -1, -1);
  EvtTaskEnd();
}

void Revivals() {
  RoomArena& a = g_work->arena;
  for (const Revival& r : kRevivals) {
    if (!FlagArrayTest(r.pending) || a.live > kReviveMostLive) continue;
    RoomArenaRevive(r.first, RevivalPoint(0));
    RoomArenaRevive(r.second, RevivalPoint(1));
    RoomGlobalOff(r.pending);
  }
}

void ItemGroups() {
  for (const ItemGroup& g : kItemGroups) {
    if (!AreaIsItemTaken(g.itemArea) || RoomFlagIs(g.roomFlag) || !FlagArrayTest(g.allow)) continue;
    RoomFlagOn(g.roomFlag);
    RoomEntriesSpawn(g.entries, Spawn);
  }
}

void KillThresholds() {
  const RoomArena& a = g_work->arena;
  if (a.total == 0) return;
  const uint32_t kills = RoomArenaKills(a);
  for (const Revival& r : kRevivals) {
    if (kills < r.kills || FlagArrayTest(r.marker)) continue;
    RoomGlobalOn(r.marker);
    RoomGlobalOn(r.pending);
  }
}

void Counting() {
  R400Work& w = *g_work;
  w.arena.live = static_cast<uint32_t>(SceCountEnemies(ROOM_ARENA_FIRST_ID, ROOM_ARENA_LAST_ID));
  if (w.arena.sweep == 1 && !FlagArrayTest(kGlobalCounted)) {
    w.arena.total = w.arena.live;
    RoomGlobalOn(kGlobalCounted);
  }
  RoomArenaSweepTick(&w.arena);
  if (g_OptionWork->language != 0) ROOM_CALL(GameRankEvent, kRankEvent);
  if (++w.entryTimer > kWaveDelay) RoomGlobalOn(kGlobalWaves);
  if (!FlagArrayTest(kGlobalWaves)) return;
  if (WavesMaySpawn()) RoomWavesRun(kWaves, Spawn);
  Revivals();
  ItemGroups();
  KillThresholds();
}

}  // namespace

void R400Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  StatFlagSet(kStatusArena);
  for (int n : {5, 6, 7, 36}) RoomDeviceMotionsSet(n, kDeviceMotions);
  RoomAuxMotionsSet(42);
  EnemyBase* panel = nullptr;
  if (EtcGetVaultPanel(0, &panel)) ROOM_CALL(EmVaultPanelDestroy, panel);
  const StartPoint& start = kStarts[(MathRand() & 0xffu) % 3];
  RoomTimedModeStart(RoomTimedModeRecord(start.at, start.yaw, kRecordBlock, 1, 2));
  for (const Door& d : kDoors)
    SceAreaOneShot(d.area, d.itemArea, d.roomFlag, -1, DoorOpen, DoorOpenDone, static_cast<uint32_t>(d.object), 0);
  EnemyBase *left = nullptr, *right = nullptr;
  if (EtcGetDoor(37, &left) && EtcGetDoor(38, &right)) ROOM_CALL(EmDoorLinkPair, left, right);
}

void R400Frame() {
  if (!g_work) return;
  if (!StatFlagTest(kStatusHold)) Counting();
  St4HideGroup(kGlobalHideObj, kGlobalObjHidden, kHiddenObjects);
}
