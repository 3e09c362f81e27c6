/*
 * Gives room scripts the shared steps for running an enemy arena. An entry number leads to its
 * record in the enemy set, whose created bit stops a second spawn, and from there to a bound actor
 * that is sent at the player. The room owns the RoomArena counts: spawning raises them, but
 * neither the sweep nor a revive changes them, so the caller has to keep the live count current.
 * Device motions, the timed mode's start record and the music loop stand apart from those counts.
 */
#include "prog/room/frame/room_common.h"

#include "dwr/files/dwr_stream.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/device/obj_device.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/etc/named_pack.h"
#include "prog/room/frame/room_frame.h"
#include "prog/room/frame/room_script.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr int kEntries = static_cast<int>(EM_SET_ENTRIES);
constexpr uint32_t kChase = 15;
enum : int { kMusicFade = 3 };

// Null also while there is no system work yet, so the entry functions built on this can be called
// that early and simply do nothing or answer false.
uint8_t* Entry(int n) {
  if (!g_SystemWork || n < 0 || n >= kEntries) return nullptr;
  return g_SystemWork->game.enemySet[n];
}
// The cast to int16_t keeps the sign: stored bytes FF FF read as -1, not 65535.
float Word(const uint8_t* e, uint32_t offset) {
  return static_cast<float>(static_cast<int16_t>(DwrLoadLE16(e + offset)));
}

}  // namespace

// ---- Enemy-set entries -------------------------------------------------------------------------------

bool RoomEntryCreated(int n) {
  const uint8_t* e = Entry(n);
  return e && (e[EM_SET_ENTRY_STATE] & EM_SET_STATE_CREATED);
}

void RoomEntryRenew(int n) {
  uint8_t* e = Entry(n);
  if (!e) return;
  // Only the created bit goes; the other state bits of the entry are kept.
  e[EM_SET_ENTRY_STATE] &= static_cast<uint8_t>(~EM_SET_STATE_CREATED);
  EmSetKillBitClear(n, -1);
}

// On false neither output is written. The yaw is the middle of the three rotation words, hence the
// + 2.
bool RoomEntryPlace(int n, Vec4* at, float* yaw) {
  const uint8_t* e = Entry(n);
  if (!e) return false;
  *at = Vec4{Word(e, EM_SET_ENTRY_POSITION) * EM_SET_POSITION_SCALE,
             Word(e, EM_SET_ENTRY_POSITION + 2) * EM_SET_POSITION_SCALE,
             Word(e, EM_SET_ENTRY_POSITION + 4) * EM_SET_POSITION_SCALE, 1.0f};
  *yaw = Word(e, EM_SET_ENTRY_ROTATION + 2) * EM_SET_ANGLE_SCALE;
  return true;
}

uint8_t RoomRandomMode() {
  const uint32_t r = MathRand() & 0xffu;
  // 37 / 10 is 3, odd, so mode 6; 42 / 10 is 4, so mode 0. Of the 256 values 126 give mode 6,
  // slightly under half.
  return (r / 10) % 2 ? 6 : 0;
}

void RoomActorRandomMode(const ActorHandle* handle) { ActorSetMode(handle, RoomRandomMode()); }

void RoomActorChasePlayer(const ActorHandle* handle) {
  if (const ModelObject* player = g_PlayerUnit) ActorCallOp16(handle, &player->position, kChase);
}

// ---- The arena's population ----------------------------------------------------------------------------

uint32_t RoomArenaKills(const RoomArena& arena) { return arena.total > arena.live ? arena.total - arena.live : 0; }

bool RoomArenaSpawn(RoomArena* arena, int n, uint32_t cap, uint32_t how) {
  // Both refusals come before the bind, so a refused entry leaves no actor behind and the counts
  // unchanged.
  if ((cap && arena->live >= cap) || RoomEntryCreated(n)) return false;
  ActorHandle actor{};
  if (!ActorBindEnemy(&actor, n, -1, 1, 1, 1)) return false;
  RoomTrace("Spawn %d", n);
  if (how & ROOM_SPAWN_RANDOM) RoomActorRandomMode(&actor);
  RoomActorChasePlayer(&actor);
  // Raised at once so that several spawns in one frame respect the cap: with live 4 and cap 5, the
  // first is made and the second refused.
  arena->live += 1;
  arena->total += 1;
  return true;
}

void RoomArenaRevive(int n, int point) {
  RoomEntryRenew(n);
  ActorHandle actor{};
  ActorBindEnemy(&actor, n, -1, 1, 1, 1);
  RoomTrace("Revive %d", n);
  if (ActorIsActive(&actor)) ActorCallOp12(&actor);
  Vec4 at{};
  float yaw = 0.0f;
  // With a point outside the table the character is revived all the same, but is not moved.
  if (!RoomEntryPlace(point, &at, &yaw)) return;
  const Vec4 turn{0.0f, yaw, 0.0f, 0.0f};
  ActorSetPos(&actor, &at);
  ActorSetRot(&actor, &turn);
}

void RoomArenaSweep() {
  for (BaseObject* o = g_EnemyPool.LiveHead(); o;) {
    // Read before the release, after which the links of this unit can no longer be relied on.
    BaseObject* next = o->next;
    auto* unit = static_cast<EnemyBase*>(o);
    if (unit->id >= ROOM_ARENA_FIRST_ID && unit->id <= ROOM_ARENA_LAST_ID && UnitIsLive(unit)) {
      ActorHandle actor{};
      ActorBindDirect(&actor, unit);
      if (ActorCallOp18(&actor)) {
        RoomTrace("Sweep %d", unit->setNumber);
        g_EnemyPool.Release(unit);
      }
    }
    o = next;
  }
}

bool RoomArenaSweepTick(RoomArena* arena) {
  // From 0 the first sweep comes on call 301; the counter then restarts at 1, so later sweeps come
  // every 300 calls.
  if (++arena->sweep <= ROOM_ARENA_SWEEP_FRAMES) return false;
  arena->sweep = 1;
  RoomArenaSweep();
  return true;
}

// Flags are tested but not cleared here, so a wave is offered again on each call while its flag is
// set; refusing entries already made is up to the spawn step.
void RoomWavesRun(std::span<const RoomWave> waves, RoomSpawnStep spawn) {
  for (const RoomWave& wave : waves)
    if (FlagArrayTest(wave.flag)) RoomEntriesSpawn(wave.entries, spawn);
}

int RoomEntriesSpawn(std::span<const uint8_t> entries, RoomSpawnStep spawn) {
  int made = 0;
  // A refused entry does not stop the loop; later entries still get their turn.
  for (uint8_t n : entries) made += spawn(n) ? 1 : 0;
  return made;
}

// ---- Scenery devices --------------------------------------------------------------------------------

void RoomDeviceMotionsSet(int instance, std::span<const RoomDeviceMotion, ROOM_DEVICE_MOTIONS> motions) {
  ObjDevice* device = nullptr;
  if (!EtcGetDevice(instance, &device) || !device) return;
  if (g_SystemWork->game.playerKind != ROOM_DEVICE_SCENARIO_KIND) return;
  uint32_t packageLength = 0;
  const uint8_t* package = EtcPackage(&packageLength);
  // Without the package nothing is set, even if all the motions come from room data blocks.
  if (!package) return;
  ObjDeviceBlocks blocks;
  for (int i = 0; i < ROOM_DEVICE_MOTIONS; ++i) {
    const RoomDeviceMotion& m = motions[static_cast<size_t>(i)];
    // A row with a negative block and no name is a deliberately empty slot and raises no fault.
    if (m.block >= 0) {
      blocks.data[i] = RoomDataBlock(m.block, &blocks.length[i]);
      if (!blocks.data[i]) RoomFault("device %d: no motion block %d", instance, m.block);
    } else if (m.entry) {
      blocks.data[i] = PackFindEntry(package, packageLength, m.entry, &blocks.length[i]);
    }
    // Keeps the pair consistent: a null slot has length 0, whatever the lookup wrote there.
    if (!blocks.data[i]) blocks.length[i] = 0;
  }
  RoomTrace("DeviceMotions %d", instance);
  ObjDeviceSetMotions(device, blocks);
}

// ---- The timed mode ---------------------------------------------------------------------------------

TimedModeStartRecord RoomTimedModeRecord(const Vec4& at, float yaw, int block, uint32_t mode, uint32_t first) {
  TimedModeStartRecord r;
  r.position[0] = at.x, r.position[1] = at.y, r.position[2] = at.z, r.position[3] = 0.0f;
  r.rotation[1] = yaw;
  r.block = RoomDataBlock(block, &r.blockLength);
  // The fault does not stop the start: the record is still returned, with a null block.
  if (!r.block) RoomFault("timed mode: no block %d", block);
  r.countdown = ROOM_TIMED_MODE_COUNTDOWN;
  r.mode = mode;
  // With first = 2 the numbers are 2 to 11 and the last three 12, 13 and 14.
  for (uint32_t i = 0; i < 10; ++i) r.numbers[i] = first + i;
  for (uint32_t i = 0; i < 3; ++i) r.last[i] = first + 10 + i;
  return r;
}

void RoomTimedModeStart(const TimedModeStartRecord& record) {
  RoomTrace("TimedModeStart %.0f %.0f %.0f", record.position[0], record.position[1], record.position[2]);
  SceGamePortGet().TimedModeStart(record);
}

uint32_t RoomTimedModeKills() { return SceGamePortGet().TimedModeKills(); }

// ---- Music --------------------------------------------------------------------------------------------

void RoomFightMusic(int first, int last, int startFade, int rest) {
  // Start and stop ask different questions: an engaged enemy starts the music, while the count of
  // ids first to last ends it. An enemy engaged outside that range would start the music and have
  // it stopped in the same turn.
  for (;;) {
    while (!ActorNearestToPlayer(nullptr)) EvtWait(1);
    ROOM_CALL(BgmRoomPlay, 1, startFade, 1);
    while (SceCountEnemies(first, last) != 0) EvtWait(1);
    ROOM_CALL(BgmRoomStop, kMusicFade);
    EvtWait(rest > 0 ? rest : 1);  // at least a frame a turn: the watch never spins
  }
}
