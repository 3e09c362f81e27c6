// The steps the arenas of the timed mode and the stage-5 squares repeat, each given the room's own
// tables: enemy-set entries made and made again (the created bit, the kill bit, a live cap), the random
// mode, the scenery devices' twenty motions in scenario kind 2, the timed mode's start record, the
// finished enemies' sweep and the fight-music watcher. A group's effects are ended by RoomEffectsEnd
// (room_script.h), the three kills in their order.
#pragma once

#include <cstdint>
#include <span>

#include "prog/runtime/memory/vecmath.h"
#include "prog/scenario/seam/sce_game_port.h"

struct ActorHandle;

// ---- Enemy-set entries -------------------------------------------------------------------------------

// Whether entry n's created bit (EM_SET_STATE_CREATED) is set; false for an n outside the table.
bool RoomEntryCreated(int n);
// Entry n may be made again: its created bit cleared, and its kill bit in the current selector's list
// when there is one.
void RoomEntryRenew(int n);
// Entry n's stored place (each coordinate times 10) and yaw (32768 units a turn); false for an n
// outside the table.
bool RoomEntryPlace(int n, Vec4* at, float* yaw);
// The random mode: r = MathRand() & 0xff; 6 when r / 10 is odd, else 0.
uint8_t RoomRandomMode();
// The handle's character given the random mode (ActorSetMode).
void RoomActorRandomMode(const ActorHandle* handle);
// The handle's character sent at the player (ActorCallOp16 to the player's position, command 15);
// nothing without a player.
void RoomActorChasePlayer(const ActorHandle* handle);

// ---- The arena's population ----------------------------------------------------------------------------

// The character ids the arenas count: the common family's (SceCountEnemies 16 to 32).
enum : int { ROOM_ARENA_FIRST_ID = 16, ROOM_ARENA_LAST_ID = 32, ROOM_ARENA_SWEEP_FRAMES = 300 };
// How a spawn is made: the random mode given after the bind.
enum : uint32_t { ROOM_SPAWN_RANDOM = 0x1 };

// An arena's counts: the live enemies of this frame, the enemies that have appeared (the first count
// plus every spawn; total - live are the kills) and the sweep's frame counter (1 to 300).
struct RoomArena {
  uint32_t live = 0;
  uint32_t total = 0;
  uint32_t sweep = 0;
};
// The kills: total - live, 0 while more live than were counted (characters the arena did not count).
uint32_t RoomArenaKills(const RoomArena& arena);
// Entry n bound to a handle of its own and made (ActorBindEnemy, any selector, spawn check, marked),
// given the random mode when asked and sent at the player; live and total raised. Refused (false,
// nothing made) when `cap` is not 0 and live is at `cap` or more, or when the entry is already created.
// Traced "Spawn n" when made.
bool RoomArenaSpawn(RoomArena* arena, int n, uint32_t cap, uint32_t how);
// Entry n made again at the stored place and yaw of entry `point` (RoomEntryRenew, bound, ActorCallOp12
// while active). Traced "Revive n".
void RoomArenaRevive(int n, int point);
// Every live character of ids 16 to 32 whose finished query (ActorCallOp18) answers released to the pool.
void RoomArenaSweep();
// The sweep's counter raised; past 300 it is 1 again and the sweep runs (true).
bool RoomArenaSweepTick(RoomArena* arena);

// A wave: its global flag and its entries.
struct RoomWave {
  uint32_t flag;
  std::span<const uint8_t> entries;
};
using RoomSpawnStep = bool (*)(int entry);
// For each wave whose global flag is set, in table order, every entry handed to `spawn`.
void RoomWavesRun(std::span<const RoomWave> waves, RoomSpawnStep spawn);
// Entries handed to `spawn` in order; the number made.
int RoomEntriesSpawn(std::span<const uint8_t> entries, RoomSpawnStep spawn);

// ---- Scenery devices --------------------------------------------------------------------------------

// One of a device's twenty motions: a room data block (block >= 0) or an entry of the room's EtcModel
// package by name.
struct RoomDeviceMotion {
  int block;
  const char* entry;
};
constexpr RoomDeviceMotion RoomBlockMotion(int block) { return {block, nullptr}; }
constexpr RoomDeviceMotion RoomPackMotion(const char* entry) { return {-1, entry}; }
enum : int { ROOM_DEVICE_MOTIONS = 20 };
// The scenario kind in which the arenas give their devices motions (the player kind of SystemWork).
enum : uint8_t { ROOM_DEVICE_SCENARIO_KIND = 2 };
// EtcModel instance n's device given its motions (ObjDeviceSetMotions) when it is a device, the
// scenario kind is 2 and the room has its EtcModel package; a missing entry or block is a null slot
// (a missing block also the fault "device n: no motion block b"). Traced "DeviceMotions n".
void RoomDeviceMotionsSet(int instance, std::span<const RoomDeviceMotion, ROOM_DEVICE_MOTIONS> motions);

// ---- The timed mode ---------------------------------------------------------------------------------

// The countdown every arena asks for, in hundredths: 5:00.
enum : uint32_t { ROOM_TIMED_MODE_COUNTDOWN = 30000 };
// The start record of an arena: the player's place and yaw, room data block `block`, the countdown of
// 30000 hundredths (5:00), the mode's number `mode` (1 or 2) and the numbers `first` to `first + 9`
// and `first + 10` to `first + 12` (2 and 12, or 3 and 13), the rest 0.
TimedModeStartRecord RoomTimedModeRecord(const Vec4& at, float yaw, int block, uint32_t mode, uint32_t first);
// The record handed to the timed mode (traced "TimedModeStart").
void RoomTimedModeStart(const TimedModeStartRecord& record);
// The kills the timed mode has scored in this run.
uint32_t RoomTimedModeKills();

// ---- Music --------------------------------------------------------------------------------------------

// The fight music, as an endless event-script loop: once an enemy is engaged (ActorNearestToPlayer)
// the room music plays (BgmRoomPlay 1, 3, 1) until no enemy of the ids first..last lives
// (SceCountEnemies), then it stops with a fade of 3 and the watch rests 90 frames. A room may start the
// music with another fade and rest another number of frames (at least one, so that a turn whose count is
// already 0 never spins). Never returns; call it from the room's own music script.
[[noreturn]] void RoomFightMusic(int first, int last, int startFade = 3, int rest = 90);
