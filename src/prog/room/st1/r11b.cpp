// Room 0x11b: a wide outdoor area. The side unit of entry 60 moves between the area's two ends, the
// entry scene r11bs00 plays once, area 3 springs an ambush of seven (entries 64 to 70), eight placed
// enemies (83 to 90) show only under global flag 1, two reinforcements (62, then 63) follow under
// global flag 2 with fewer than two type-0x22 enemies about, four roamers walk the area, music follows
// the enemies after the ambush, and lightning.
#include "prog/effect/data/eff_system.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/subscreen/ss_comm_call.h"
#include "prog/object/props/obj_roamer.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st1/st1_script.h"
#include "prog/runtime/draw/floor_sound.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/target/render_tex.h"
#include "dwr/files/dwr_stream.h"

namespace {

// R11bInit decides by the previous room and the room flags how the side unit is placed, whether
// the entry scene runs and whether the ambush still waits in area 3. From then on separate tasks
// do the work and talk through flags: AmbushEvent raises kFlagAmbush, which wakes MusicTask, and
// AmbushEnd raises kFlagAmbushEnded, which lets Watch send reinforcements. SideWatch records where
// the side unit stopped for the next visit to the room's setup. The units themselves are held in
// g_work as references that may stop resolving.
constexpr uint16_t kRoom = 0x11b;
// kFlagHiddenBeaten is the first of eight, one for each hidden enemy, so flags 7 to 14 are taken
// and a new flag has to start at 15.
enum : uint32_t {
  kFlagEntry = 0, kFlagAmbush = 1, kFlagSideFar = 2, kFlagSent62 = 3, kFlagSent63 = 4, kFlagReinforced = 5,
  kFlagAmbushEnded = 6, kFlagHiddenBeaten = 7,
};
enum : uint32_t { kGlobalHiddenShown = 1, kGlobalReinforce = 2 };
enum : uint32_t { kStatusRain = 53, kStatusScene = 52, kStatusSideMoves = 42 };
enum : uint32_t { kSysFlagNoSide = 23, kSysFlagQuietEntry = 25 };
enum : uint16_t { kFromFar = 0x10d, kFromPassage = 0x11a };
enum : int { kEntrySide = 60, kEntryFirstAmbush = 64, kAmbushers = 7, kHidden = 8, kEntryFirstHidden = 83 };
enum : uint8_t { kTypeHunter = 0x22 };
enum : int { kBlockModel = 27, kBlockTexture = 28, kBlockFirstMotion = 29 };
enum : int32_t { kSlotModeValue = 224, kSlotMode = 2 };
enum : uint32_t { kEntryFlagSpread = 0x40000000u };

// ambush is filled twice: first with all seven units, then, after AmbushEnd has released them,
// with two new ones in the first two places.
struct R11bWork {
  RoomUnitRef ambush[kAmbushers];
  RoomUnitRef reinforcements[2];
  RoomUnitRef side;
  RenderTexSlot* slots[2];
  ActorHandle hidden[kHidden];
};
R11bWork* g_work = nullptr;

EnemyBase* Spawn(int entry, int skipKilled) {
  RoomTrace("EmSpawnSetEntry %d", entry);
  return EmSpawnSetEntry(entry, skipKilled);
}
// Gives the game's own record and not a copy, so a write through it changes the set itself.
uint8_t* Entry(int n) { return g_SystemWork->game.enemySet[n]; }

// Accepts null, so the result of Spawn can be passed on unchecked.
void Place(EnemyBase* u, const Vec4& at, float yaw) {
  if (!u) return;
  ModelSetPos(u, &at);
  u->rotation.y = yaw;
  u->Update();
}

// The four records the ambush's end rewrites (positions in tenths).
void PlaceEntries() {
  // Sixteen bits are enough because of the tenths: -5972 stands for -59720, which would not fit.
  struct Record {
    int entry;
    int16_t x, y, z;
  };
  constexpr Record kRecords[4] = {
      {64, -5972, 267, -1348}, {65, -5582, 394, -1958}, {62, -6060, 386, -2616}, {63, -6440, 375, -2932}};
  for (const Record& r : kRecords) {
    uint8_t* e = Entry(r.entry);
    // Assigned and not ORed, so other state bits the record held are dropped. The flags word below
    // is treated the other way: entry 64 gains one bit and keeps the rest.
    e[EM_SET_ENTRY_STATE] = EM_SET_STATE_ENABLED;
    e[EM_SET_ENTRY_BEHAVIOUR] = 0;
    // The cast keeps the two's complement bits, so -5972 is stored as 0xE8AC, low byte first.
    DwrStoreLE16(e + EM_SET_ENTRY_POSITION, static_cast<uint16_t>(r.x));
    DwrStoreLE16(e + EM_SET_ENTRY_POSITION + 2, static_cast<uint16_t>(r.y));
    DwrStoreLE16(e + EM_SET_ENTRY_POSITION + 4, static_cast<uint16_t>(r.z));
    if (r.entry == 64) DwrStoreLE32(e + EM_SET_ENTRY_FLAGS, DwrLoadLE32(e + EM_SET_ENTRY_FLAGS) | kEntryFlagSpread);
  }
  RoomTrace("Entries rewritten");
}

// ---- The ambush ---------------------------------------------------------------------------------------

void AmbushEnd(uint32_t) {
  // The records are rewritten before the spawns below, because entries 64 and 65 are among them
  // and return under the new data. This function is reached either straight from AmbushEvent or as
  // the skip's handler, so it has to finish the scene from whatever point the cameras had reached.
  PlaceEntries();
  for (RoomUnitRef& ref : g_work->ambush) {
    // All seven go, including those not spawned again; a unit already gone from the pool is passed
    // over and its reference cleared all the same.
    if (EnemyBase* u = RoomUnit<EnemyBase>(ref)) g_EnemyPool.Release(u);
    ref = RoomUnitRef{};
  }
  for (int k = 0; k < 2; ++k) RoomUnitSet(&g_work->ambush[k], Spawn(kEntryFirstAmbush + k, 1));
  RoomEffectsEnd(2);
  RoomFlagOn(kFlagAmbushEnded);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void AmbushEvent(uint32_t) {
  // A second trigger of the area ends here. The flag is raised before the first spawn, and it is
  // also what MusicTask waits for.
  if (RoomFlagIs(kFlagAmbush)) return EvtTaskEnd();
  RoomFlagOn(kFlagAmbush);
  for (int k = 0; k < kAmbushers; ++k) {
    EnemyBase* u = Spawn(kEntryFirstAmbush + k, 1);
    RoomUnitSet(&g_work->ambush[k], u);
    RoomPauseRun(u, 1);
  }
  SceEventLock(0);
  ROOM_CALL(BgmPlay, 1, 36, BGM_RESUME, 0, 0);
  RoomPauseRun(g_PlayerUnit, 1);
  St1PlayerSetDown({-60735.0f, 2008.0f, -8455.0f, 1.0f}, 2.64f);
  for (RoomUnitRef& ref : g_work->ambush)
    if (EnemyBase* u = RoomUnit<EnemyBase>(ref)) RoomEffect(u, 1, 10, 1, 2);
  // The skip is armed only while the cameras run and disarmed before the direct call, so that
  // AmbushEnd is not run a second time by a late skip.
  RoomSkipArm(AmbushEnd, -1);
  for (int camera : {3, 4, 5, 6}) {
    RoomCamera(camera);
    RoomCameraWait();
  }
  RoomSkipDisarm();
  AmbushEnd(0);
}

// ---- Watches ----------------------------------------------------------------------------------------

void Watch(uint32_t) {
  EvtWait(2);
  for (;; EvtWait(1)) {
    const bool shown = FlagArrayTest(kGlobalHiddenShown) != 0;
    for (int n = 0; n < kHidden; ++n) {
      // A beaten enemy is left alone for good, even if the global flag changes later.
      if (RoomFlagIs(kFlagHiddenBeaten + n)) continue;
      const ActorHandle* h = &g_work->hidden[n];
      if (ActorGet(h)) {
        ActorSetFlag20(h, shown ? 1 : 0);
        ActorSetFlag2(h, shown ? 1 : 0);
      }
      // Tested outside the check on ActorGet, so the hit points are also asked for when the handle
      // has no actor.
      if (ActorGetHp(h) <= 0) RoomFlagOn(kFlagHiddenBeaten + n);
    }
    if (!RoomFlagIs(kFlagAmbushEnded) || RoomFlagIs(kFlagReinforced) || !FlagArrayTest(kGlobalReinforce)) continue;
    // Counted again on each pass, so the two arrivals are spaced by the fighting. With one hunter
    // alive, 62 makes two and 63 waits until one of them is gone; with none alive, 63 can follow
    // on the next pass.
    if (SceCountEnemies(kTypeHunter, kTypeHunter) >= 2) continue;
    if (RoomFlagIs(kFlagSent62) && !RoomFlagIs(kFlagSent63)) {
      RoomFlagOn(kFlagSent63);
      RoomFlagOn(kFlagReinforced);
      RoomUnitSet(&g_work->reinforcements[1], Spawn(63, 1));
    } else if (!RoomFlagIs(kFlagSent62)) {
      RoomFlagOn(kFlagSent62);
      RoomUnitSet(&g_work->reinforcements[0], Spawn(62, 1));
    }
  }
}

// Squared distance on the ground plane. It leaves out height and the square root, which is enough
// for comparing two distances.
float Dist2(const Vec4& a, float x, float z) { return (a.x - x) * (a.x - x) + (a.z - z) * (a.z - z); }

void SideWatch(uint32_t) {
  for (bool was = StatFlagTest(kStatusSideMoves) != 0;; EvtWait(1)) {
    const bool now = StatFlagTest(kStatusSideMoves) != 0;
    // Acts only on the frame the status flag drops, when the move is over. The nearer of the two
    // ends decides kFlagSideFar, and R11bInit reads it to choose the place; if the unit is gone,
    // the last record stands.
    if (was && !now) {
      if (const EnemyBase* u = RoomUnit<EnemyBase>(g_work->side)) {
        const bool far = Dist2(u->position, -49902.0f, 22743.0f) < Dist2(u->position, 126064.0f, 148628.0f);
        far ? RoomFlagOn(kFlagSideFar) : RoomFlagOff(kFlagSideFar);
      }
    }
    was = now;
  }
}

int LiveHunters() {
  int n = 0;
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    const auto* e = static_cast<const EnemyBase*>(o);
    // Requires hit points, so a dead hunter still in the pool does not keep the music going.
    n += e->id == kTypeHunter && e->hp > 0;
  }
  return n;
}

void MusicTask(uint32_t) {
  if (RoomFlagIs(kFlagAmbush)) return EvtTaskEnd();
  while (!RoomFlagIs(kFlagAmbush)) EvtWait(1);
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  EvtWait(30);
  while (LiveHunters() > 0 && !StatFlagTest(kStatusSideMoves)) EvtWait(1);
  St1FightMusicOff();
  EvtTaskEnd();
}

void Tick(uint32_t) {
  EvtWait(1);
  EvtTaskEnd();
}

void EntryEvent(uint32_t) {
  EvtWait(1);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  StatFlagSet(kStatusScene);
  // Read once, so the scene and the later choice between the communicator call and the ambience
  // cannot disagree.
  const bool quiet = SysFlagTest(kSysFlagQuietEntry) != 0;
  if (!quiet) {
    RoomPlayScene("event/evd/r11bs00.evd", 0);
    St1PlayerSetDown({127515.0f, -175.002f, 170902.0f, 1.0f}, -1.33523f);
  }
  SysFlagClear(ROOM_SYS_FLAG_SCENE);
  StatFlagClear(kStatusScene);
  ROOM_CALL(BgmSetRoomSoundSet, kRoom, 1);
  ST1_START(Tick);
  if (!quiet) ROOM_CALL(SsCommCall, 8, 0, 0.0f, 0.0f, 0.0f, 0.0f);
  else ROOM_CALL(SndAmbienceStart, 0, 30);
  EvtTaskEnd();
}

// ---- Lightning and the roamers ------------------------------------------------------------------------

void FlashHook() { St1SetObjColour(43, 218, 241, 255); }
void NormalHook() { St1SetObjColour(43, 24, 25, 26); }

void LightningTask(uint32_t) { St1LightningRun({FlashHook, NormalHook, 90, 5, 90, 5, 4, -1}); }

void RoamersMake() {
  uint32_t ml = 0, tl = 0;
  uint8_t* model = RoomDataBlock(kBlockModel, &ml);
  uint8_t* texture = RoomDataBlock(kBlockTexture, &tl);
  if (!model || !texture) return RoomFault("roamer blocks %d and %d", kBlockModel, kBlockTexture);
  struct Roamer {
    float x, z, yaw, scale;
  };
  constexpr Roamer kRoamers[4] = {{60782.0f, 45761.0f, 0.0f, 1.5f},
                                  {12708.0f, 33719.0f, 3.14159f, 2.0f},
                                  {412.0f, 64963.0f, 1.5708f, 1.7f},
                                  {53338.0f, 70475.0f, 0.785398f, 1.5f}};
  ObjBlock motions[ROAMER_MOTIONS];
  // The motions lie in consecutive blocks from 29 on, one for each index.
  for (int m = 0; m < ROAMER_MOTIONS; ++m) motions[m].data = RoomDataBlock(kBlockFirstMotion + m, &motions[m].length);
  for (const Roamer& c : kRoamers) {
    const Vec4 at{c.x, -1300.0f, c.z, 1.0f}, turn{0.0f, c.yaw, 0.0f, 0.0f};
    ObjRoamer* r = ROOM_CALL(ObjCreateRoamer, PlacementData{model, ml, texture, tl}, &at, &turn);
    if (!r) return RoomFault("no roamer");
    r->scale = Vec4{c.scale, c.scale, c.scale, 1.0f};
    ObjRoamerSetMotions(r, motions);
  }
}

}  // namespace

void R11bInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  ST1_START(SideWatch);
  for (uint32_t n : {28u, 30u, 39u}) RoomProgressOn(n);
  for (uint32_t n : {24u, 30u, 35u}) RoomDoorUnlockOff(n);
  for (uint32_t n : {kGlobalHiddenShown, kGlobalReinforce}) FlagArrayClear(n);
  HitSysSetSlotParams(&HitSysEat, ROOM_WALL_ROW, &g_RoomWallRow2);
  ST1_START(LightningTask);
  EvtRegisterFunc("evt_r11bs00_func", [](EventInstance*, uint32_t) {});
  RoomEffect(g_PlayerUnit, 3, 2, 2048, 0);
  RoomEffect(g_PlayerUnit, 1, 2, 2048, 0);
  StatFlagSet(kStatusRain);
  if (RoomFlagIs(kFlagEntry)) ST1_START(Tick);
  uint8_t* side = Entry(kEntrySide);
  side[EM_SET_ENTRY_BEHAVIOUR] = 0;
  // Kept in a local because the second branch overwrites previousRoom, and the passage test
  // further down still needs the old value.
  const uint16_t from = g_SystemWork->game.previousRoom;
  if (from != kFromFar || SysFlagTest(kSysFlagNoSide)) {
    EnemyBase* u = Spawn(kEntrySide, 0);
    RoomUnitSet(&g_work->side, u);
    // The order differs between the branches: here the unit is spawned while its record holds
    // behaviour 0 and the 1 is written afterwards, while the other branch writes 1 before the
    // spawn.
    side[EM_SET_ENTRY_BEHAVIOUR] = 1;
    if (!RoomFlagIs(kFlagSideFar)) Place(u, {127560.0f, -1300.0f, 149100.0f, 1.0f}, 3.08982f);
    if (!RoomFlagIs(kFlagEntry)) {
      RoomFlagOn(kFlagEntry);
      ST1_START(EntryEvent);
    }
  } else {
    side[EM_SET_ENTRY_BEHAVIOUR] = 1;
    EnemyBase* u = Spawn(kEntrySide, 0);
    RoomUnitSet(&g_work->side, u);
    Place(u, {141127.0f, -1299.0f, -57107.0f, 1.0f}, -0.68f);
    g_SystemWork->game.previousRoom = kRoom;
  }
  // Arriving through the passage counts the ambush as finished. With both flags on, area 3 and the
  // music task are not set up, the records get their later positions and Watch may send
  // reinforcements.
  if (from == kFromPassage) {
    RoomFlagOn(kFlagAmbush);
    RoomFlagOn(kFlagAmbushEnded);
    PlaceEntries();
  }
  if (!RoomFlagIs(kFlagAmbush)) {
    RoomAreaSet(3, AmbushEvent);
    ST1_START(MusicTask, 0, ROOM_TASK_SYSTEM_PAUSE);
  }
  RoamersMake();
  for (RenderTexSlot*& slot : g_work->slots) ROOM_CALL(FbTexSlotAllocMode, &slot, kSlotModeValue, kSlotMode);
  ROOM_CALL(RoomFseGroupDefaults, 0, 0, 3);
  // The handles are bound before Watch starts, since it reads all eight.
  for (int n = 0; n < kHidden; ++n) ActorBindEnemyEx(&g_work->hidden[n], kEntryFirstHidden + n, -1, 0);
  ST1_START(Watch);
}

void R11bFrame() {}
