// Room 0x403: the third arena of the timed mode. As r400: a start record at one of three start points
// (with its row of guards), a count with a sweep every 300 frames and the waves of the set wave flags
// (64 to 85), capped at 7 or 8 live; two revivals after 20 and 45 kills, each waiting for the live
// count to fall below the cap and holding every wave meanwhile. Area 11 is the mounted machine's
// ride, three one-shot doors open, and wave flag 86 hides thirteen set objects.
#include <cstdint>

#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/objem/vault/em_vault_panel.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_common.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st4/st4_arena.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/world/objects/model_object.h"

namespace {

// Runs a timed fight from the frame call instead of a director task: each frame works out the
// spawn cap, then counts the enemies, then makes either a due revival or the next wave spawns.
// R403Init picks the start point, places its guards and arms the ride and the doors, which run as
// area tasks. Counting, the revivals and the waves share the arena record in g_work, whose live
// and total numbers decide what may be made; nothing is revived while the total is zero.
enum : uint32_t {
  kGlobalCounted = 0, kGlobalRevived1 = 1, kGlobalRevived2 = 2, kGlobalObjsHidden = 3, kGlobalHideObjs = 86,
  kGlobalPoint = 96,
};
enum : uint32_t { kStatusArena = 83, kStatusHold = 19 };
enum : int { kDoorKind = 8, kDoorSound = 91, kRecordBlock = 42, kEntryRevive1 = 137, kEntryRevive2 = 138,
             kReviveKills1 = 20, kReviveKills2 = 45, kCapLow = 7, kCapHigh = 8, kRideArea = 11 };

struct R403Work {
  St4Machine machine;
  RoomArena arena;
  uint32_t spawnCap;
};
R403Work* g_work = nullptr;

// The wave flags under which the cap is 7.
constexpr uint32_t kLowCapWaves[] = {64, 67, 80, 81, 83, 85};

constexpr uint8_t kW64[] = {6, 7, 8, 9, 10}, kW65[] = {12, 13, 14, 15, 16}, kW66[] = {18, 19, 20, 21, 22},
                  kW67[] = {24, 25, 26, 27, 28}, kW68[] = {30, 31, 32, 33, 34}, kW69[] = {36, 37, 38, 39, 40},
                  kW70[] = {42, 43, 44, 45, 46}, kW71[] = {48, 49, 50}, kW72[] = {52, 53, 54, 55, 56},
                  kW73[] = {58, 59, 60, 61, 62}, kW74[] = {64, 66, 67}, kW75[] = {70, 71, 72, 73, 74},
                  kW76[] = {76, 77, 78, 79, 80}, kW77[] = {82, 83, 84, 85}, kW78[] = {88, 89, 90, 91, 92},
                  kW79[] = {94, 95, 96, 97, 98}, kW80[] = {131, 132, 133, 134, 135},
                  kW81[] = {106, 107, 108, 109, 110, 111}, kW82[] = {100, 101, 102, 103},
                  kW83[] = {113, 114, 115, 116, 117}, kW84[] = {119, 120, 121, 122},
                  kW85[] = {124, 125, 126, 127, 128, 129};
constexpr RoomWave kWaves[] = {{64, kW64}, {65, kW65}, {66, kW66}, {67, kW67}, {68, kW68}, {69, kW69},
                               {70, kW70}, {71, kW71}, {72, kW72}, {73, kW73}, {74, kW74}, {75, kW75},
                               {76, kW76}, {77, kW77}, {78, kW78}, {79, kW79}, {80, kW80}, {81, kW81},
                               {82, kW82}, {83, kW83}, {84, kW84}, {85, kW85}};
// Set object numbers, a different numbering from the enemy entries in kGuards2, though the ranges
// overlap.
constexpr uint8_t kHidden[] = {150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162};

struct Start {
  Vec4 at;
  float yaw;
  std::span<const uint8_t> guards;
};
constexpr uint8_t kGuards0[] = {1, 2, 3, 4, 5, 17, 23}, kGuards1[] = {141, 142, 143, 145, 146, 147, 148, 149},
                  kGuards2[] = {151, 152, 153, 154, 155, 156, 157, 158};
constexpr Start kStarts[] = {{{31558.0f, 8314.0f, 38823.0f, 1.0f}, 2.345f, kGuards0},
                             {{49963.0f, 20536.0f, 17277.0f, 1.0f}, -0.9f, kGuards1},
                             {{51563.0f, 11411.0f, -5610.0f, 1.0f}, 1.25f, kGuards2}};

struct Door {
  int area, itemArea;
  uint32_t roomFlag;
  int object;
};
constexpr Door kDoors[] = {{42, 128, 4, 21}, {43, 130, 5, 20}, {44, 131, 6, 23}};

constexpr auto kDeviceMotions = St4DeviceMotions({37, 38, 39, 40, 41, 42, 43});

constexpr St4Ride kRide = {{{58241.0f, 16600.2f, -11855.78f, 1.0f}, -0.18653f, 37, 41},
                           {{58200.0f, 16588.34f, -11855.78f, 1.0f}, 0.0f, 36, 40},
                           24, 25, true};

bool Spawn(int n) {
  // Tested again for each entry, as WavesMaySpawn only answers once for the whole walk.
  if (ScePlayerPortGet().PlGetStatus() & PL_STATUS_LADDER) return false;
  return RoomArenaSpawn(&g_work->arena, n, g_work->spawnCap, ROOM_SPAWN_RANDOM);
}
// Whether a capped spawn can be made this frame (the waves are not walked when every spawn would be
// refused).
bool WavesMaySpawn() {
  return g_work->arena.live < g_work->spawnCap && !(ScePlayerPortGet().PlGetStatus() & PL_STATUS_LADDER);
}

uint32_t SpawnCap() {
  for (uint32_t f : kLowCapWaves)
    if (FlagArrayTest(f)) return kCapLow;
  return kCapHigh;
}

// A revival due, with its marker and entry; false when none is.
bool RevivalDue(uint32_t* marker, int* entry) {
  const RoomArena& a = g_work->arena;
  // Without a total there is nothing to measure kills against.
  if (a.total == 0) return false;
  const uint32_t kills = RoomArenaKills(a);
  // The later revival is tested first. With 50 kills and neither marked, entry 138 comes due first
  // and entry 137 on a later frame; with 30 kills only entry 137 can.
  if (!FlagArrayTest(kGlobalRevived2) && kills >= kReviveKills2) {
    *marker = kGlobalRevived2, *entry = kEntryRevive2;
    return true;
  }
  if (!FlagArrayTest(kGlobalRevived1) && kills >= kReviveKills1) {
    *marker = kGlobalRevived1, *entry = kEntryRevive1;
    return true;
  }
  return false;
}

void Counting() {
  R403Work& w = *g_work;
  // Takes the total from the live number of an earlier frame, so it must stand ahead of the new
  // count below; the global flag makes it happen once.
  if (w.arena.sweep == 1 && !FlagArrayTest(kGlobalCounted)) {
    w.arena.total = w.arena.live;
    RoomGlobalOn(kGlobalCounted);
  }
  RoomArenaSweepTick(&w.arena);
  w.arena.live = static_cast<uint32_t>(SceCountEnemies(ROOM_ARENA_FIRST_ID, ROOM_ARENA_LAST_ID));
  uint32_t marker = 0;
  int entry = 0;
  if (RevivalDue(&marker, &entry)) {
    // The same as live below the cap: with 7, at most 6. The cap is 7 or 8, so the unsigned
    // subtraction cannot wrap.
    if (w.arena.live <= w.spawnCap - 1) {
      // Marked only when there is space, so a full room delays the revival and does not lose it.
      RoomGlobalOn(marker);
      RoomArenaRevive(entry, FlagArrayTest(kGlobalPoint) ? kEntryRevive1 : kEntryRevive2);
    }
    // Reached also when the room is full: the waves stay shut out until live falls and the revival
    // has gone through, otherwise they could refill the room ahead of it.
    return;
  }
  if (WavesMaySpawn()) RoomWavesRun(kWaves, Spawn);
}

void DoorOpen(uint32_t object) { ROOM_CALL(SceDoorAnimate, kDoorKind, 0, kDoorSound, static_cast<int>(object), -1, -1); }
// Ends the task, which DoorOpen does not, and passes -1 where DoorOpen passes the sound number.
void DoorOpenDone(uint32_t object) {
  ROOM_CALL(SceDoorAnimate, kDoorKind, 1, -1, static_cast<int>(object), -1, -1);
  EvtTaskEnd();
}
void Ride(uint32_t) {
  if (!g_work) return EvtTaskEnd();
  St4MachineRide(&g_work->machine, kRide);
}

}  // namespace

void R403Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  g_work->spawnCap = kCapHigh;
  StatFlagSet(kStatusArena);
  for (int n : {0, 29}) RoomDeviceMotionsSet(n, kDeviceMotions);
  EnemyBase* panel = nullptr;
  if (EtcGetVaultPanel(30, &panel)) {
    ROOM_CALL(EmVaultPanelDestroy, panel);
    panel->flags &= ~OBJEM_FLAG_DRAWN;
  }
  RoomAuxMotionsSet(50);
  St4MachineMake(&g_work->machine, 38, 39, 41, 40);
  RoomAreaSet(kRideArea, Ride);
  // The low byte gives 256 values, so point 0 comes up for 86 of them and the other two for 85
  // each.
  const Start& start = kStarts[(MathRand() & 0xffu) % 3];
  St4GuardsPlace(start.guards, false);
  RoomTimedModeStart(RoomTimedModeRecord(start.at, start.yaw, kRecordBlock, 1, 2));
  // The set object number travels as the task argument, so one pair of functions serves all three
  // doors.
  for (const Door& d : kDoors)
    SceAreaOneShot(d.area, d.itemArea, d.roomFlag, -1, DoorOpen, DoorOpenDone, static_cast<uint32_t>(d.object), 0);
}

void R403Frame() {
  if (!g_work) return;
  // Must come before Counting, which compares the live number with it for both revivals and waves.
  g_work->spawnCap = SpawnCap();
  // The hold flag stops counting, sweeping and spawning together; the hiding of objects below goes
  // on.
  if (!StatFlagTest(kStatusHold)) Counting();
  St4HideGroup(kGlobalHideObjs, kGlobalObjsHidden, kHidden);
}
