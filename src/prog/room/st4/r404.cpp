// Room 0x404: the fourth arena of the timed mode. The player starts at one of three points with its row
// of guards; an endless director releases enemies by the trigger areas touched: one-shot groups kept
// in room flags 7 to 12, counted groups with caps, and after 30 kills one special enemy (entry 245 or
// 251 by the player's side). Only enemies of entry 245's kind are counted. Area 0 is the mounted
// machine's ride, three one-shot doors open, and wave flags 64 to 66 hide three set-object groups.
#include <cstdint>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_common.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st4/st4_arena.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kFlagSpecial = 6 };
enum : uint32_t { kStatusArena = 83 };
enum : int { kCap = 8, kSpecialKills = 30, kSpecialMostLive = 7, kEntryKind = 245, kEntrySpecialFar = 245,
             kEntrySpecialNear = 251, kDoorSound = 91, kRideArea = 0, kDoorInstance = 17, kDoorOpening = 1,
             kGroups = 7 };
constexpr float kSpecialSideX = 10000.0f;

struct R404Work {
  St4Machine machine;
  RoomArena arena;
  int countedKind;
  uint32_t groupCount[kGroups];
};
R404Work* g_work = nullptr;

// The counted groups: trigger area, cap, entries; their counters by index (A to G).
struct Counted {
  int area;
  uint32_t cap;
  std::span<const uint8_t> entries;
};
constexpr uint8_t kA[] = {240, 241, 242, 230, 231}, kB[] = {220, 221, 222, 235, 236},
                  kC[] = {246, 247, 248, 249, 250}, kD[] = {225, 226, 227, 228, 229},
                  kE[] = {175, 176, 177, 178, 179}, kF[] = {211, 212, 213, 214, 215},
                  kG[] = {210, 216, 217, 218, 219};
enum : int { kGroupA, kGroupB, kGroupC, kGroupD, kGroupE, kGroupF, kGroupG };
constexpr Counted kCounted[kGroups] = {{9, 15, kA}, {10, 15, kB}, {12, 15, kC}, {8, 15, kD},
                                       {23, 10, kE}, {22, 15, kF}, {24, 15, kG}};
// The order the director tests them in.
constexpr int kCountedOrder[] = {kGroupG, kGroupF, kGroupE, kGroupC, kGroupB, kGroupA, kGroupD};

// The one-shot groups: room flag, trigger area, most live, entries.
struct Once {
  uint32_t flag;
  int area;
  uint32_t mostLive;
  std::span<const uint8_t> entries;
};
constexpr uint8_t kOnce7[] = {180, 181, 182, 183}, kOnce8[] = {188, 189, 190}, kOnce9[] = {185, 186},
                  kOnce10[] = {252, 253, 254}, kOnce11[] = {196, 197}, kOnce12[] = {192, 193, 194};
constexpr Once kOnce[] = {{7, 15, 4, kOnce7},  {8, 16, 5, kOnce8},   {9, 17, 6, kOnce9},
                          {10, 18, 5, kOnce10}, {11, 19, 6, kOnce11}, {12, 20, 5, kOnce12}};
enum : int { kOnceDoorArea = 21 };
enum : uint32_t { kFlagOnceDoor = 9 };

struct Start {
  Vec4 at;
  float yaw;
  std::span<const uint8_t> guards;
};
constexpr uint8_t kGuards0[] = {200, 202, 203, 205, 206, 207, 208, 209},
                  kGuards1[] = {160, 161, 162, 163, 165, 166, 167, 168},
                  kGuards2[] = {172, 173, 174, 184, 187, 191, 195, 198};
constexpr Start kStarts[] = {{{-640.0f, 0.0f, -15890.0f, 1.0f}, 3.13f, kGuards0},
                             {{2734.0f, 8000.0f, -26577.0f, 1.0f}, -2.18f, kGuards1},
                             {{26356.0f, 3000.0f, -32655.0f, 1.0f}, -3.06f, kGuards2}};

// The doors: area, item area, room flag, door number; the door's set object and kind by number.
struct Door {
  int area, itemArea;
  uint32_t roomFlag;
  int door;
};
constexpr Door kDoors[] = {{25, 165, 13, 1}, {26, 166, 14, 2}, {27, 147, 15, 3}};
struct DoorLeaf {
  int object, kind;
};
constexpr DoorLeaf kLeaves[] = {{116, 8}, {117, 9}, {118, 7}};

// The set objects wave flags 64, 65 and 66 hide, each group remembered by global flag 1, 2 or 3.
constexpr uint8_t kHide64[] = {24, 25, 90, 105, 110, 111, 118, 120, 173, 175, 176, 177};
constexpr uint8_t kHide65[] = {24, 25, 56, 90, 105, 108, 160, 161, 162, 163, 164, 165, 166, 167, 176, 177};
constexpr uint8_t kHide66[] = {42,  50,  66,  70,  71,  72,  73,  82,  83,  91,  94,  116, 117, 160, 161, 162, 163,
                               164, 165, 166, 167, 168, 169, 170, 171, 173, 174, 175, 176, 177, 178, 179, 180};

constexpr St4Ride kRide = {{{8271.77f, 7622.30f, -56912.93f, 1.0f}, -1.5708f, 28, 31},
                           {{8349.89f, 7626.05f, -56921.73f, 1.0f}, -1.39626f, 27, 32},
                           0, 1, false};

// Entry n made, or its finished unit made again; sent at the player unless n is a multiple of 5, given
// the random mode unless it is a special one; counted when made.
bool SpawnEntry(int n, bool uncapped) {
  R404Work& w = *g_work;
  if ((!uncapped && w.arena.live >= kCap) || (ScePlayerPortGet().PlGetStatus() & PL_STATUS_LADDER)) return false;
  ActorHandle actor{};
  if (!RoomEntryCreated(n)) {
    if (!ActorBindEnemy(&actor, n, -1, 1, 1, 1)) return false;
    RoomTrace("Spawn %d", n);
  } else {
    ActorBindEnemyEx(&actor, n, -1, 1);
    const int finished = ActorCallOp18(&actor);
    if (!finished) return false;
    RoomTrace("Respawn %d", n);
    ActorChainCall(finished, &actor);
  }
  if (n % 5 != 0)
    RoomActorChasePlayer(&actor);
  else
    ActorCallOp12(&actor);
  if (n != kEntrySpecialFar && n != kEntrySpecialNear) RoomActorRandomMode(&actor);
  w.arena.live += 1;
  w.arena.total += 1;
  return true;
}
bool SpawnCapped(int n) { return SpawnEntry(n, false); }
bool SpawnUncapped(int n) { return SpawnEntry(n, true); }

bool DoorOpening() {
  EnemyBase* door = nullptr;
  return EtcGetDoor(kDoorInstance, &door) && EmDoorGetState(door) == kDoorOpening;
}

bool OnceTouched(const Once& g) {
  if (AreaIsTouched(g.area)) return true;
  return g.flag == kFlagOnceDoor && AreaIsTouched(kOnceDoorArea) && DoorOpening();
}

void OnceRun(const Once& g) {
  RoomFlagOn(g.flag);
  RoomEntriesSpawn(g.entries, SpawnUncapped);
  if (g.flag != kFlagOnceDoor) return;
  for (uint8_t n : g.entries) {
    ActorHandle actor{};
    ActorBindEnemyEx(&actor, n, -1, 1);
    ActorSetStatus(&actor, 1);
  }
}

// One pass of the director's triggers.
void Triggers() {
  R404Work& w = *g_work;
  if (!RoomFlagIs(kFlagSpecial) && RoomArenaKills(w.arena) >= kSpecialKills) {
    if (w.arena.live > kSpecialMostLive) return;
    RoomFlagOn(kFlagSpecial);
    const ModelObject* player = g_PlayerUnit;
    SpawnUncapped(player && player->position.x > kSpecialSideX ? kEntrySpecialFar : kEntrySpecialNear);
    return;
  }
  for (const Once& g : kOnce)
    if (OnceTouched(g) && w.arena.live <= g.mostLive && !RoomFlagIs(g.flag)) OnceRun(g);
  for (int k : kCountedOrder) {
    const Counted& g = kCounted[k];
    if (w.groupCount[k] >= g.cap || !AreaIsTouched(g.area)) continue;
    w.groupCount[k] += static_cast<uint32_t>(RoomEntriesSpawn(g.entries, SpawnCapped));
  }
}

uint32_t Count() { return static_cast<uint32_t>(SceCountEnemies(g_work->countedKind, -1)); }

[[noreturn]] void Director(uint32_t) {
  EvtWait(1);
  R404Work& w = *g_work;
  w.countedKind = EmSetEntryGetType(kEntryKind);
  w.arena.live = w.arena.total = Count();
  for (uint32_t& c : w.groupCount) c = 0;
  for (;;) {
    w.arena.live = Count();
    Triggers();
    EvtWait(1);
  }
}

void DoorOpen(uint32_t door) {
  if (door < 1 || door > 3) return;
  const DoorLeaf& leaf = kLeaves[door - 1];
  ROOM_CALL(SceDoorAnimate, leaf.kind, 0, kDoorSound, leaf.object, -1, -1);
}
void DoorOpenDone(uint32_t door) {
  if (door >= 1 && door <= 3) ROOM_CALL(SceDoorAnimate, kLeaves[door - 1].kind, 1, kDoorSound, kLeaves[door - 1].object, -1, -1);
  EvtTaskEnd();
}
void Ride(uint32_t) {
  if (!g_work) return EvtTaskEnd();
  St4MachineRide(&g_work->machine, kRide);
}

// The player at one of the three start points with its guards; the point's index.
int PlaceStart() {
  const int k = static_cast<int>((MathRand() & 0xffu) % 3);
  if (ModelObject* player = g_PlayerUnit) {
    const Vec4 turn{0.0f, kStarts[k].yaw, 0.0f, 0.0f};
    ModelSetPos(player, &kStarts[k].at);
    ModelSetRot(player, &turn);
  }
  St4GuardsPlace(kStarts[k].guards, true);
  return k;
}

}  // namespace

void R404Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  StatFlagSet(kStatusArena);
  RoomStart(Director);
  St4MachineMake(&g_work->machine, 29, 30, 31, 32);
  RoomAreaSet(kRideArea, Ride);
  const int k = PlaceStart();
  RoomTimedModeStart(RoomTimedModeRecord(kStarts[k].at, kStarts[k].yaw, k == 2 ? 34 : 33, 1, 2));
  for (const Door& d : kDoors)
    SceAreaOneShot(d.area, d.itemArea, d.roomFlag, -1, DoorOpen, DoorOpenDone, static_cast<uint32_t>(d.door), 0);
}

void R404Frame() {
  if (!g_work) return;
  St4HideGroup(64, 1, kHide64);
  St4HideGroup(65, 2, kHide65);
  St4HideGroup(66, 3, kHide66);
}
