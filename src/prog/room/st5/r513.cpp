// Room 0x513: the fortress. Four lift cars circle on a loop once the room is powered and are boarded at
// three landings; two gun platforms carry the player through two turret battles against eight
// emplacements of type 0x4E (group A: slots 61, 62, 64; group B: 59, 60, 63, 65, 66), each introduced
// by a camera sequence and aimed by a zone task that follows the player. Waves of the common family come
// in through the room's areas and refill the battles (battle A's count kept in room flags 15 to 20 across
// visits). The last turret of group A makes a last stand; its fall powers the room. The first fall of
// group B starts the 3:00 countdown to the escape, where the bridge collapses; time running out still
// plays the escape and ends the game.
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "prog/effect/area/eff_area.h"
#include "prog/effect/fade/fade.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_open_delay.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/object/common/obj_cast.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/rides/obj_carrier_platform.h"
#include "prog/object/rides/obj_turret.h"
#include "prog/player/base/player_base.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_middle.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/emitter/snd_emitter.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/hud/countdown.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr float kPi = 3.1415927f;

// Room flags.
enum : uint32_t {
  kFlagDoor = 2,
  // The room flags outlast the visit, and R513Init rebuilds the room from them. Flag 3 set with
  // flag 11 still clear restarts TurretGuard and the zone task on entry; flag 5 brings the room
  // back with the bridge hidden and the turrets released.
  kFlagBattleAStarted = 3,
  kFlagBattleBStarted = 4,
  kFlagEscaped = 5,
  kFlagTurret66Fell = 6,
  kFlagBattleADone = 7,
  kFlagWaveAOpened = 8,
  kFlagItem49Used = 9,
  kFlagItem51Used = 10,
  kFlagPowered = 11,
  kFlagSnapshot = 12,
  kFlagWaveBOpened = 13,
  // Set when the escape ends. From then on R513Frame skips Cull, so the unit bound to slot 67 is
  // not released by it.
  kFlagNoCull = 14,
  kFlagRefillFirst = 15,  // 15 to 20: refill_a, bit i in flag 15 + i
};
// Flag-array bits of the visit.
enum : uint32_t {
  kGlobalSnapshot = 0,
  kGlobalFirstBFell = 1,
  kGlobalEscapeReached = 2,
  kGlobalTimeOut = 3,
  kGlobalWatchB = 4,
  kGlobalAllBFell = 5,
  kGlobalFinaleDone = 6,
  kGlobalEscapeSkipped = 7,
  // Raised by TurretGuard once no turret of group A is left alive, not at the moment the last one
  // is picked. BattleA ends its loop on it without leaving the platform, because the finale does
  // the leaving.
  kGlobalLastAChosen = 8,
  // Lets TurretFallEnd choose the camera to go back to: the platform's preset view when the first
  // turret fell to the platform gun, the area's camera otherwise.
  kGlobalOnPlatform1 = 9,
};
enum : uint32_t { kProgressBattleB = 195, kProgressItem51Seen = 196, kProgressTurret66 = 197, kProgressEscape = 198 };
// Status flags: 26 the player on a lift this frame, 70 (third word 0x2000000) a turret sequence, 78 (third
// word 0x20000) battle B on.
enum : uint32_t { kStatusOnLift = 26, kStatusSequence = 70, kStatusBattleB = 78 };
// Flags are numbered from the top bit down, so flag 23 is 0x80000000 >> 23 = 0x100.
constexpr uint32_t kGameFlagPlatform = 0x80000000u >> 23;  // game flag 23, with GAME_FLAG_FREEZE_PLAYER

enum : int {
  kSlots = 68,
  kSlotPower = 21,
  kSlotEscape = 67,
  kLifts = 4,
  kRefillCap = 50,
  // Six bits hold 0 to 63, which covers the cap of 50. A cap above 63 would need more bits here
  // and as many free room flags after flag 20.
  kRefillBits = 6,
  // R513Frame counts up before comparing with "greater than", so a cull comes on every 151st
  // frame.
  kCullFrames = 150,
  kPlatformA = 0,
  kPlatformB = 1,
  kNoMusic = -1,
};
enum : uint32_t { kAwake = 0x1, kLastStand = 0x10, kNoRelease = 0x10000000u };
enum : uint8_t { kTurretId = 0x4E, kBruteId = 0x4B };
enum : int { kBlockLiftModel = 27, kBlockLiftTexture = 28 };
constexpr char kLiftModel[] = "XFile\\Obj\\obm\\obm9e00.pmd";

// One block per visit, taken in R513Init. The tasks share it for their handles, the current aim
// zone and the bound motions, which must outlive the function that binds them.
struct R513Work {
  ActorHandle actors[kSlots];
  RoomUnitRef lifts[kLifts];
  RoomUnitRef platforms[2];
  HitObject* gateHits[4];
  HitObject* wallHits[9];
  EventTaskSlot* zoneTaskA;
  EventTaskSlot* zoneTaskB;
  EventTaskSlot* turretWatchTask;
  EventTaskSlot* glowTask;
  EventTaskSlot* collapseTask;
  // Group A uses 0, 5 and 6, group B 1 to 4. The start functions write -1, which matches no zone,
  // so the first look of a zone task orders an aim.
  int32_t zone;
  int32_t eventBgm;  // -1: none (channel 0 is a channel)
  uint32_t alarmSound;
  // Where the player stood before boarding. Both battles use this one field, and put the player
  // back there when they are left from their own loop.
  Vec4 savedPos;
  // A slot number (61, 62 or 64), not an index into kTurretsA.
  uint8_t chosenTurret;
  uint8_t glowGroup;
  uint8_t pointAimB[5];  // group B's turrets last aimed at a point (not at the player)
  int32_t cullTimer;
  int32_t refillA, refillB;
  MotionData motions[8];  // the set objects' and the player's room motions in use
  MotionData liftMotion, playerMotion;
  // TraversalRows fills entries 0 to 13: three rows of two motions, then one of eight.
  MotionData traverse[16];
};
R513Work* g_work = nullptr;

// ---- Small steps -----------------------------------------------------------------------------------------

ActorHandle* Slot(int s) { return &g_work->actors[s]; }
EnemyBase* SlotUnit(int s) { return ActorGetEnemy(Slot(s)); }
EnemyBase* Player() { return static_cast<EnemyBase*>(g_PlayerUnit); }
// Without a player this gives the origin, so callers that measure distances or zones need no test
// of their own.
Vec4 PlayerPos() { return g_PlayerUnit ? g_PlayerUnit->position : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }

void PlayerTo(const Vec4& at, float yaw) { RoomPlayerPlace(at, yaw); }
void PlayerBody(bool on) {
  if (EnemyBase* p = Player()) {
    if (on)
      p->body.flags |= HIT_BODY_ON;
    else
      p->body.flags &= ~HIT_BODY_ON;
  }
}
// Does nothing when there is no player or the room block is missing. The binding lives in the work
// block, so a new player motion overwrites the one before.
void PlayerMotion(int block, uint32_t flags) {
  if (g_PlayerUnit && RoomMotionBind(&g_work->playerMotion, block))
    ModelMotSet(g_PlayerUnit, &g_work->playerMotion, 0, 0, flags, nullptr);
}
// Kills the task of a kept slot while it still runs its script, and forgets it.
void TaskStop(EventTaskSlot** slot, TaskEntry script) {
  // The script is compared as well as the slot: a task that has ended may have given its slot to
  // another, and that one must not be killed in its place.
  if (RoomTaskRuns(*slot, script)) EvtTaskKill(*slot);
  *slot = nullptr;
}
ModelObject* Lift(int i) { return RoomUnit<ModelObject>(g_work->lifts[i]); }
ModelObject* Platform(int i) { return RoomUnit<ModelObject>(g_work->platforms[i]); }
void LiftsPauseRun(int on) {
  for (int i = 0; i < kLifts; ++i) RoomPauseRun(Lift(i), on);
}
void HitOn(HitObject* h, bool on) { RoomCollisionsEnable({h}, on); }
void Emitters(std::initializer_list<int> ids, int on) {
  for (int n : ids) ROOM_CALL(SndEmitterEnable, n, on);
}
// A set object playing a room block (flags 1), placed first when a place is given.
void SetObjPlay(int n, int block, MotionData* motion, const Vec4* at) {
  // A missing set object is reported and skipped. With `at` null the object plays from where it
  // already stands.
  ModelObject* o = RoomSetObjMoved(n);
  if (!o) return RoomFault("no set object %d", n);
  if (at) ModelSetPos(o, at);
  RoomUnitShow(o, true);
  if (RoomMotionBind(motion, block)) ModelMotSet(o, motion, 0, 0, MOT_PLAY_ROOT_MOTION, nullptr);
}
void SetObjsHiddenMoved(std::initializer_list<int> objects) {
  for (int n : objects) {
    RoomSetObjMoved(n);
    RoomSetObjShow(n, false);
  }
}

// ---- Spawning --------------------------------------------------------------------------------------------

enum class After { Bound, Start, Chase };
// Entry e made into slot s (none made: nothing more), bound directly and marked, then started, sent at the
// player with argument k or left bound.
bool Spawn(int e, int s, After after, uint32_t k = 0) {
  uint8_t* entry = g_SystemWork->game.enemySet[e];
  // An empty entry (no character id) makes nothing: made from it, it would be a second player.
  EnemyBase* unit = entry[EM_SET_ENTRY_ID] != 0 ? EmSpawnFromEntry(entry) : nullptr;
  RoomTrace("EmSpawnFromEntry %d %s", e, unit ? "made" : "none");
  // The slot's handle is left as it was, and the false result keeps RefillRun from counting a
  // spawn that made nothing.
  if (!unit) return false;
  unit->setNumber = static_cast<uint8_t>(e);
  ActorHandle* h = Slot(s);
  ActorBindUnit(h, unit, 1);
  ActorSetStatus(h, ACTOR_STATUS_HANDLE_ONLY);
  if (after == After::Start) {
    ActorCallOp12(h);
  } else if (after == After::Chase) {
    // The player's place is read once, at the spawn. The order carries that point, not the player.
    const Vec4 at = PlayerPos();
    ActorCallOp16(h, &at, k);
  }
  return true;
}
// Spawns that wait a frame after each but the last.
struct SpawnRow {
  int entry, slot;
  After after;
  uint32_t k;
};
// Needs to run inside an event task, since it waits. Five rows take four waits, and an empty list
// returns at once. SpawnAll is the version that makes its whole list in one frame.
void SpawnRows(std::span<const SpawnRow> rows) {
  int left = static_cast<int>(rows.size());
  for (const SpawnRow& r : rows) {
    Spawn(r.entry, r.slot, r.after, r.k);
    if (--left > 0) EvtWait(1);
  }
}
void SpawnAll(std::initializer_list<SpawnRow> rows) {
  for (const SpawnRow& r : rows) Spawn(r.entry, r.slot, r.after, r.k);
}
// Thinned to 8 - n hostiles: the farthest released, on screen or not.
void ThinTo(int keep) { ROOM_CALL(ActorCullFarthest, keep, kSlots, 0, g_work->actors); }
// Both ends are included: 48 to 50 releases three slots.
void ReleaseSlots(int first, int last) {
  for (int s = first; s <= last; ++s)
    if (ActorIsLive(Slot(s))) ActorRelease(Slot(s));
}

// ---- Refill count storage ---------------------------------------------------------------------------------

int LoadRefill() {
  // Bit i comes from flag 15 + i. With flags 16, 19 and 20 set the result is 2 + 16 + 32 = 50, the
  // cap, and RefillRun then makes nothing more.
  int v = 0;
  for (int i = 0; i < kRefillBits; ++i)
    if (RoomFlagIs(kFlagRefillFirst + static_cast<uint32_t>(i))) v |= 1 << i;
  return v;
}
void SaveRefill(int v) {
  // All six flags are written each time, the zero bits too, because a step such as 7 to 8 has to
  // clear flags 15 to 17 as it sets flag 18.
  for (int i = 0; i < kRefillBits; ++i) {
    const uint32_t f = kFlagRefillFirst + static_cast<uint32_t>(i);
    if (v & (1 << i))
      RoomFlagOn(f);
    else
      RoomFlagOff(f);
  }
}

// ---- Collision objects ---------------------------------------------------------------------------------------

void GatesCreate() {
  // Collision entries 9 to 12, which become gates 0 to 3. All start on; for a powered room
  // R513Init turns 0 to 2 off again, so it has to do that after this call.
  for (int i = 0; i < 4; ++i) g_work->gateHits[i] = RoomCollision(&HitSysSat, 1, static_cast<uint32_t>(9 + i));
  for (HitObject* h : g_work->gateHits) HitOn(h, true);
}
// The order here fixes the wall numbers used everywhere else: wall 5 is entry 1, for example.
// Reordering the table would move the walls named in the turret tables.
constexpr uint32_t kWallEntries[9] = {2, 3, 4, 5, 6, 1, 7, 8, 9};
void WallsCreate() {
  for (int i = 0; i < 9; ++i) {
    g_work->wallHits[i] = RoomCollision(&HitSysEat, 14, kWallEntries[i]);
    // Walls 2, 3 and 5 belong to the turrets of group A. Wall 8 belongs to no turret: WallsOff
    // leaves it alone, and it stays on until WallsAllOff.
    HitOn(g_work->wallHits[i], i == 2 || i == 3 || i == 5 || i == 8);
  }
}
void Gates(std::initializer_list<int> gates, bool on) {
  for (int i : gates) HitOn(g_work->gateHits[i], on);
}
void Walls(std::initializer_list<int> walls, bool on) {
  for (int i : walls) HitOn(g_work->wallHits[i], on);
}
void WallsAllOff() {
  for (HitObject* h : g_work->wallHits) HitOn(h, false);
}

// ---- Turrets -------------------------------------------------------------------------------------------------

struct Turret {
  // `gate` and `wall` are indices into gateHits and wallHits, not collision entry numbers.
  int slot, entry, gate, wall;  // gate -1: none
};
// The order of the rows matters. The columns of kAimA, the timings in AimAPlatform and the motions
// and cameras of BattleAStart are all matched to it by index.
constexpr Turret kTurretsA[3] = {{61, 26, 1, 3}, {62, 27, 0, 2}, {64, 29, 2, 5}};
// The columns of kAimB and the marks in pointAimB follow this order.
constexpr Turret kTurretsB[5] = {{59, 23, -1, 1}, {60, 25, -1, 0}, {63, 28, -1, 4}, {65, 30, -1, 6}, {66, 31, 3, 7}};
constexpr int kTurretSlots[8] = {59, 60, 61, 62, 63, 64, 65, 66};

EnemyBase* TurretUnit(int slot) { return SlotUnit(slot); }
// A turret's scripted motion from room block `block` (a missing block: its fault, and no motion).
void TurretBlockMotion(int slot, int block) {
  EnemyBase* u = TurretUnit(slot);
  MotionData motion;
  if (u && RoomMotionBind(&motion, block)) EmTypePortGet().Em4ePlayRoomMotion(u, &motion);
}
bool TurretAlive(int slot) { return ActorGetHp(Slot(slot)) > 0; }
void TurretCollisionOff(const Turret& t) {
  if (t.gate >= 0) HitOn(g_work->gateHits[t.gate], false);
  HitOn(g_work->wallHits[t.wall], false);
}
void TurretsBind() {
  // Runs parallel to kTurretSlots and repeats the slot and entry pairs of the two turret tables
  // (59 with 23, up to 66 with 31), so a changed pair has to be changed in both places.
  constexpr int kEntries[8] = {23, 25, 26, 27, 28, 29, 30, 31};
  int gunCount = 0;
  for (int i = 0; i < 8; ++i) {
    ActorHandle* h = Slot(kTurretSlots[i]);
    ActorBindEnemy(h, kEntries[i], -1, 0, 1, 1);
    // Units that did not come to life and those of a nonzero variant are left out of the count. Of
    // the rest, the second, fourth and so on get gun sound 1, so neighbouring guns do not all
    // sound alike.
    if (!ActorIsLive(h) || ActorGetVariant(h) != 0) continue;
    if (++gunCount % 2 == 0) EmTypePortGet().Em4eSetGunSound(TurretUnit(kTurretSlots[i]), 1);
  }
  // Group B keeps this flag at 0 until BattleBStart sets it to 1.
  for (const Turret& t : kTurretsB) ActorSetFlag2(Slot(t.slot), 0);
}
void TurretsAWake() {
  // Ends the right to run in the pause that BattleAStart gave these turrets for their sequence. On
  // a later entry R513Init calls it to wake them without the sequence.
  for (const Turret& t : kTurretsA) {
    ActorSetStatus(Slot(t.slot), kAwake);
    ActorSetPauseRun(Slot(t.slot), 0);
  }
}
// Every turret released, the item boxes 4 to 6 hidden and whatever stands at their places released, the
// enemy-free areas off.
void AreasClear() {
  // Leaves areas 144 and 147 as they are and turns the other 42 off.
  for (int a = 129; a <= 172; ++a)
    if (a != 144 && a != 147) AreaEnable(a, 0);
}
void ClearTurrets() {
  for (int s : kTurretSlots) ActorRelease(Slot(s));
  for (int n : {4, 5, 6}) {
    EnemyBase* box = nullptr;
    if (!EtcGetItemBox(n, &box) || !box) continue;
    // Copied before the box is hidden, and compared exactly below: an object counts as standing on
    // the box when all three coordinates are equal, so one that has moved even slightly is kept.
    const Vec4 at = box->position;
    box->flags &= ~UNIT_ACTIVE;
    RoomUnitShow(box, false);
    for (BaseObject* o = g_ObjPool.LiveHead(); o;) {
      // Read before the release, because a released object can no longer be relied on for its link
      // to the next.
      BaseObject* next = o->next;
      auto* m = static_cast<ModelObject*>(o);
      if (m->position.x == at.x && m->position.y == at.y && m->position.z == at.z) ObjRelease(&g_ObjPool, m);
      o = next;
    }
  }
  AreasClear();
}

// The zone aim tables.
struct Aim {
  // Counted from the start of AimRun, so the turrets of a group turn one after another rather than
  // together.
  int frame;
  Vec4 target;  // w 0: the player
};
constexpr Vec4 kAtPlayer{0.0f, 0.0f, 0.0f, 0.0f};
// Rows are the arguments of AimA (zones 0, 5 and 6), columns the turrets in kTurretsA order.
constexpr Aim kAimA[3][3] = {
    {{15, {10750.0f, -11000.0f, -1750.0f, 1.0f}}, {30, {-9852.0f, -5800.0f, -1869.0f, 1.0f}}, {0, kAtPlayer}},
    {{15, {14505.0f, -5000.0f, -1817.0f, 1.0f}}, {30, {-9852.0f, -5800.0f, -1869.0f, 1.0f}}, {0, kAtPlayer}},
    {{15, {19000.0f, 1000.0f, 2670.0f, 1.0f}}, {30, {-9852.0f, -5800.0f, -1869.0f, 1.0f}}, {0, kAtPlayer}}};
// Rows are zones 1 to 4, columns the turrets in kTurretsB order.
constexpr Aim kAimB[4][5] = {
    {{15, {25365.0f, 5345.0f, -25850.0f, 1.0f}}, {15, kAtPlayer}, {30, kAtPlayer}, {0, {34380.0f, 0.0f, -11560.0f, 1.0f}},
     {0, {25715.0f, 5345.0f, -32810.0f, 1.0f}}},
    {{15, kAtPlayer}, {30, {13730.0f, 400.0f, -12050.0f, 1.0f}}, {15, kAtPlayer}, {0, {16150.0f, 400.0f, -480.0f, 1.0f}},
     {0, kAtPlayer}},
    {{0, kAtPlayer}, {30, {36750.0f, -2000.0f, -32610.0f, 1.0f}}, {0, {9745.0f, -5600.0f, -5420.0f, 1.0f}},
     {15, {1300.0f, -5000.0f, -30240.0f, 1.0f}}, {15, kAtPlayer}},
    {{15, {25365.0f, 5345.0f, -25850.0f, 1.0f}}, {15, kAtPlayer}, {30, kAtPlayer}, {0, {34380.0f, 0.0f, -11560.0f, 1.0f}},
     {0, kAtPlayer}}};

// One zone's aim: at each turret's start frame it stops firing, aims (the player when its target is
// empty or `atPlayer`; over `turnFrames` for an empty target) and takes the timing.
void AimRun(const Turret* turrets, const Aim* aims, int n, bool atPlayer, int turnFrames, int timing,
            uint8_t* pointAim) {
  bool done[5] = {};
  // Runs until each turret has had its start frame. For the first row of kAimA (15, 30, 0) turret
  // 64 is ordered at once, 61 after 15 frames and 62 after 30, and the task returns in that frame.
  // A negative start frame would keep the loop from ending.
  for (int frame = 0, left = n; left > 0; ++frame) {
    for (int i = 0; i < n; ++i) {
      if (done[i] || aims[i].frame != frame) continue;
      done[i] = true;
      --left;
      EnemyBase* u = TurretUnit(turrets[i].slot);
      const bool player = atPlayer || aims[i].target.w == 0.0f;
      EmTypePortGet().Em4eStopAutoFire(u);
      // A null target means the player. The turning time goes with that case alone; a fixed point
      // is ordered with 0.
      EmTypePortGet().Em4eAimOrder(u, player ? nullptr : &aims[i].target, player ? turnFrames : 0);
      EmTypePortGet().Em4eSetFireTiming(u, timing, timing);
      // Kept for AimBPlatform, which re-aims just the turrets that were last on the player. Group
      // A passes null and keeps no such marks.
      if (pointAim) pointAim[i] = player ? 0 : 1;
    }
    if (left > 0) EvtWait(1);
  }
}
constexpr int kZonesA[3] = {0, 5, 6};
void AimA(uint32_t a) {
  // Once the first wave of battle A has been let in, the points in the table are ignored and all
  // three turrets go for the player, each still at its own start frame.
  if (a < 3) AimRun(kTurretsA, kAimA[a], 3, RoomFlagIs(kFlagWaveAOpened), 0, 150, nullptr);
  if (a < 3) g_work->zone = kZonesA[a];
  EvtTaskEnd();
}
void AimB(uint32_t zone) {
  if (zone >= 1 && zone <= 4) {
    // In zone 4 the turrets that aim at the player are given 90 frames to turn; in the other zones
    // they get 0.
    AimRun(kTurretsB, kAimB[zone - 1], 5, false, zone == 4 ? 90 : 0, 90, g_work->pointAimB);
    g_work->zone = static_cast<int32_t>(zone);
  }
  EvtTaskEnd();
}

int ZoneA(const Vec4& p) {
  // Tested from the highest level down, so the second line means y above -5600 and up to 200.
  // Anything lower, or with x at -500 or less, is zone 0: the start place of the battle, (6530,
  // -11000, -2810), is one such point.
  if (p.x > -500.0f && p.y > 200.0f) return 6;
  if (p.x > -500.0f && p.y > -5600.0f) return 5;
  return 0;
}
int ZoneB(const Vec4& p) {
  // Splits by z first, then by height. The place where BattleBStart puts the player, (29000,
  // -2000, -32510), is past -17800 and not above 5300, so it is zone 4.
  if (p.z < -17800.0f) return p.y > 5300.0f ? 1 : 4;
  return p.y > 300.0f ? 2 : 3;
}
void ZoneTaskA(uint32_t) {
  // The wait is in the loop's step, so `continue` goes through it too and the player's zone is
  // looked at every 45 frames. The longest aim row takes 30 frames, so one is finished before the
  // next can start.
  for (;; EvtWait(45)) {
    const int zone = ZoneA(PlayerPos());
    if (zone == g_work->zone) continue;
    // Recorded before the aim is started, because AimA spreads its work over frames and writes the
    // zone itself only when it ends.
    g_work->zone = zone;
    RoomStart(AimA, zone == 0 ? 0 : zone == 5 ? 1 : 2);
  }
}
void AimBPlatform();
void ZoneTaskB(uint32_t) {
  for (;; EvtWait(45)) {
    const int zone = ZoneB(PlayerPos());
    if (zone == g_work->zone) continue;
    g_work->zone = zone;
    // Turrets that were on the player take the platform as target at once, and hold it until their
    // start frame in the new zone's row comes up.
    AimBPlatform();
    RoomStart(AimB, static_cast<uint32_t>(zone));
  }
}
void ZoneAStart() {
  g_work->zone = -1;
  g_work->zoneTaskA = ROOM_START(ZoneTaskA);
}
void ZoneBStart() {
  g_work->zone = -1;
  g_work->zoneTaskB = ROOM_START(ZoneTaskB);
}

// Platform aims: each living turret at the platform with x moved by a random 300 (group A also 200
// away from zero), at once, with the platform timings.
Vec4 PlatformPoint(int i) {
  ModelObject* p = Platform(i);
  return p ? p->position : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}
void AimAPlatform() {
  constexpr int kTiming[3][2] = {{120, 45}, {150, 45}, {120, 60}};
  for (int i = 0; i < 3; ++i) {
    EnemyBase* u = TurretUnit(kTurretsA[i].slot);
    if (!u || u->hp <= 0) continue;
    Vec4 at = PlatformPoint(kPlatformA);
    const float r = MathRandSF() * 300.0f;
    // Pushes the offset outward by 200, so the aim lands 200 to 500 to one side of the platform. A
    // random 0.5 gives 150 and then 350; -0.5 gives -350.
    at.x += r + (r < 0.0f ? -200.0f : 200.0f);
    EmTypePortGet().Em4eAimOrder(u, &at, 0);
    EmTypePortGet().Em4eSetFireTiming(u, kTiming[i][0], kTiming[i][1]);
  }
}
void AimBPlatform() {
  for (int i = 0; i < 5; ++i) {
    EnemyBase* u = TurretUnit(kTurretsB[i].slot);
    // A turret already aimed at a point keeps it. Marking the others in the next line means that a
    // second call changes nothing until AimB has put one back on the player.
    if (!u || u->hp <= 0 || g_work->pointAimB[i]) continue;
    g_work->pointAimB[i] = 1;
    Vec4 at = PlatformPoint(kPlatformB);
    at.x += MathRandSF() * 300.0f;
    EmTypePortGet().Em4eAimOrder(u, &at, 0);
    EmTypePortGet().Em4eSetFireTiming(u, 120, 45);
  }
}

// ---- Waves -----------------------------------------------------------------------------------------------

void Opening(uint32_t) {
  EvtWait(1);
  Spawn(93, 0, After::Start);
  Spawn(94, 1, After::Chase, 8);
  Spawn(96, 3, After::Start);
  SceRemoveEnemies(0x10, 0x20);
  EvtTaskEnd();
}

// The wave callbacks of areas 9 to 15 (33 and 34 take 10's and 11's): thinned to a count, then
// entries made a frame apart, by room flag 6 (turret 66 of battle B fallen). A keep of -1: nothing.
struct WaveSide {
  // The most enemies left before the rows are made; -1 leaves out the thinning.
  int keep;
  std::span<const SpawnRow> rows;
};
struct Wave {
  int area;
  WaveSide before, after;  // room flag 6 clear, set
  bool rest;               // a frame's wait after the thinning
};
constexpr SpawnRow kWave10a[] = {{104, 11, After::Chase, 15}, {105, 12, After::Chase, 15}, {106, 13, After::Chase, 15},
                                 {109, 16, After::Start, 0},  {122, 29, After::Start, 0}};
constexpr SpawnRow kWave10b[] = {{133, 40, After::Start, 0}, {133, 41, After::Start, 0}};
constexpr SpawnRow kWave11a[] = {{108, 15, After::Start, 0}, {110, 17, After::Start, 0}, {112, 19, After::Start, 0}};
constexpr SpawnRow kWave11b[] = {{118, 25, After::Start, 0}, {138, 45, After::Start, 0}, {139, 46, After::Start, 0},
                                 {140, 47, After::Start, 0}};
constexpr SpawnRow kWave12[] = {{115, 22, After::Chase, 15}, {116, 23, After::Chase, 8}};
constexpr SpawnRow kWave13[] = {{125, 32, After::Start, 0}, {126, 33, After::Start, 0}, {127, 34, After::Start, 0},
                                {128, 35, After::Start, 0}};
constexpr SpawnRow kWave14[] = {{123, 30, After::Start, 0}, {124, 31, After::Start, 0}};
constexpr SpawnRow kWave15[] = {{131, 38, After::Chase, 15}};
// Area 9 has no rows and just thins to 6. Area 13 does nothing until turret 66 has fallen, then
// thins to 4 and makes four.
constexpr Wave kWaves[] = {{9, {6, {}}, {6, {}}, true},
                           {10, {3, kWave10a}, {6, kWave10b}, false},
                           {11, {3, kWave11a}, {4, kWave11b}, false},
                           {12, {6, kWave12}, {6, kWave12}, false},
                           {13, {-1, {}}, {4, kWave13}, false},
                           {14, {6, kWave14}, {6, kWave14}, false},
                           {15, {7, kWave15}, {7, kWave15}, false}};

void WaveIn(uint32_t area) {
  for (const Wave& w : kWaves) {
    if (w.area != static_cast<int>(area)) continue;
    // Read when the area is entered. With turret 66 standing, area 34 comes in as 11: thinned to
    // 3, then entries 108, 110 and 112 go to slots 15, 17 and 19, one a frame.
    const WaveSide& side = RoomFlagIs(kFlagTurret66Fell) ? w.after : w.before;
    if (side.keep >= 0) ThinTo(side.keep);
    if (w.rest) EvtWait(1);
    SpawnRows(side.rows);
  }
  EvtTaskEnd();
}
void WavesArm(std::initializer_list<int> areas, std::initializer_list<int> as) {
  auto a = as.begin();
  // The lists are walked side by side and the second has no end test, so it must be at least as
  // long as the first. {33, 34} with {10, 11} gives areas 33 and 34 the waves of 10 and 11.
  for (int area : areas) AreaSetCallback(area, ROOM_TASK_LEVEL, 0, WaveIn, static_cast<uint32_t>(*a++), ROOM_TASK_PLAIN);
}

// Clears the common enemies first, then makes its three in a single frame. Slots 48 to 50 are the
// ones WaveAClose releases, so the two must be changed together.
void WaveAOpen() {
  SceRemoveEnemies(0x10, 0x20);
  SpawnAll({{141, 48, After::Start, 0}, {142, 49, After::Start, 0}, {143, 50, After::Start, 0}});
}
void WaveAClose() { ReleaseSlots(48, 50); }
void WaveBOpen() {
  SceRemoveEnemies(0x10, 0x20);
  SpawnAll({{113, 20, After::Start, 0}, {129, 36, After::Start, 0}, {130, 37, After::Start, 0}, {132, 39, After::Start, 0}});
}
// Called when the opening sequence of battle A ends, also when it is skipped: the units of the
// sequence make way for these five.
void WaveBClose() {
  SceRemoveEnemies(0x10, 0x20);
  SpawnAll({{107, 14, After::Start, 0}, {121, 28, After::Start, 0}, {135, 42, After::Start, 0},
            {136, 43, After::Start, 0}, {137, 44, After::Start, 0}});
}

// The guards of the first turret sequence: made, run in the pause and sent to the gate.
void Guards(uint32_t) {
  const Vec4 point{14800.0f, -11000.0f, -3040.0f, 1.0f};
  const SpawnRow rows[7] = {{98, 5, After::Start, 0},   {99, 6, After::Bound, 0},   {100, 7, After::Start, 0},
                            {101, 8, After::Start, 0},  {102, 9, After::Start, 0},  {103, 10, After::Start, 0},
                            {114, 21, After::Start, 0}};
  for (const SpawnRow& r : rows) {
    Spawn(r.entry, r.slot, r.after);
    // BattleAStart holds the event lock while this runs, so the guards need leave to run in the
    // pause. It takes that leave back for the same seven slots after its last turret shot.
    ActorSetPauseRun(Slot(r.slot), 1);
    ActorCallOp16(Slot(r.slot), &point, 12);
    EvtWait(1);
  }
  EvtTaskEnd();
}

// The refill loops.
struct Refill {
  // The three arrays go together by index: entry i is made into slot i and sent to point i.
  int slots[4], entries[4];
  Vec4 points[4];
};
const Refill kRefillA{{51, 52, 53, 58},
                      {144, 145, 146, 151},
                      {{1600.0f, -5000.0f, -23540.0f, 1.0f}, {4995.0f, -5000.0f, -24325.0f, 1.0f},
                       {8300.0f, -5000.0f, -24890.0f, 1.0f}, {-6050.0f, -8000.0f, -28320.0f, 1.0f}}};
const Refill kRefillB{{54, 55, 56, 57},
                      {147, 148, 149, 150},
                      {{1600.0f, -5000.0f, -23540.0f, 1.0f}, {3850.0f, -5000.0f, -29700.0f, 1.0f},
                       {-9115.0f, -8000.0f, -32545.0f, 1.0f}, {-9675.0f, -13000.0f, -25250.0f, 1.0f}}};
// Not part of the work block, so a new visit carries on from the last position instead of starting
// at the first slot again.
int g_refillPosA = 0, g_refillPosB = 0;  // each loop's rotating position, kept for the run

// Up to 4 - n spawns from the rotating position while the counter is below 50 (n the active count;
// nothing when n is above 3).
void RefillRun(const Refill& r, int* position, int32_t* counter, int active, bool save) {
  if (*counter >= kRefillCap || active > 3) return;
  int made = 0;
  // A live slot or an empty entry uses up a try without a spawn. With one active enemy and the
  // position at 2, slots 2, 3 and 0 are tried and the next call begins at 1. With the counter at
  // 49, one spawn ends it for good.
  for (int tries = 0; tries < 4 - active && made < 4 - active && *counter < kRefillCap; ++tries) {
    const int p = *position;
    *position = (p + 1) % 4;
    if (ActorIsLive(Slot(r.slots[p]))) continue;
    if (!Spawn(r.entries[p], r.slots[p], After::Bound)) continue;
    ActorCallOp16(Slot(r.slots[p]), &r.points[p], 1);
    ++made;
    ++*counter;
    if (save) SaveRefill(*counter);
  }
}
// Counts the active common enemies of the whole room, so those from the area waves hold the refill
// back. RefillB counts its own four slots alone, and its total is not saved in room flags.
void RefillA() { RefillRun(kRefillA, &g_refillPosA, &g_work->refillA, SceCountEnemies(0x10, 0x20), true); }
void RefillB() {
  int active = 0;
  for (int s : kRefillB.slots) active += ActorIsActive(Slot(s)) ? 1 : 0;
  RefillRun(kRefillB, &g_refillPosB, &g_work->refillB, active, false);
}

// The units near the player released (the turrets, type 0x4B, the variants and the marked ones spared).
int ReleaseNear(float reach, int count) {
  if (SceCountHostiles() == 0) return 0;
  int released = 0;
  for (int s = 0; s < count; ++s) {
    ActorHandle* h = Slot(s);
    EnemyBase* u = ActorGetEnemy(h);
    // Empty and inactive slots are passed over along with the spared types, so the battles can
    // hand over the whole slot table, their own turrets included.
    if (!u || !ActorIsActive(h) || u->id == kBruteId || u->id == kTurretId) continue;
    const uint8_t v = u->variant;
    if (v == 2 || v == 5 || v == 6 || v == 10 || v == 13 || v == 22 || (u->placeFlags & kNoRelease)) continue;
    const Vec4 p = PlayerPos();
    if (MathDistSq(&u->position, &p) >= reach) continue;
    ActorRelease(h);
    ++released;
  }
  return released;
}

void WalkwayPick(uint32_t) {
  for (;;) {
    const Vec4 p = PlayerPos();
    // A one-time thinning to 4 when the player first gets past this line at this height. The task
    // then ends and does not repeat.
    if (p.z > -2500.0f && p.y > 300.0f) break;
    EvtWait(1);
  }
  ThinTo(4);
  EvtTaskEnd();
}

// ---- Lifts ---------------------------------------------------------------------------------------------------

void LiftsCreate(int run) {
  PlacementData data{};
  data.model = RoomDataBlock(kBlockLiftModel, &data.modelLength);
  data.texture = RoomDataBlock(kBlockLiftTexture, &data.textureLength);
  // Without both blocks no car is made at all. One car that fails leaves its reference empty, and
  // the code that walks the lifts skips it.
  if (!data.model || !data.texture) return RoomFault("lift blocks %d and %d", kBlockLiftModel, kBlockLiftTexture);
  for (int i = 0; i < kLifts; ++i) {
    ObjCarrierPlatform* car = ROOM_CALL(ObjCreateCarrierPlatform, data, nullptr, nullptr, i);
    if (!car) {
      RoomFault("no lift %d", i);
      continue;
    }
    RoomUnitSet(&g_work->lifts[i], car);
    car->flags |= UNIT_FIXED_BOUND;
    car->SetPauseRun(1);
    // An unpowered room has its cars in place but standing still; LiftsOn starts them later.
    ObjPlatformSetRun(car, run);
  }
}
void LiftsOn() {
  Emitters({0, 1, 2}, 1);
  for (int i = 0; i < kLifts; ++i)
    if (ModelObject* car = Lift(i)) {
      ObjPlatformSetRun(car, 1);
      // Undoes the backward play set in PowerEvent. LiftsOn runs in the middle of that scene and
      // again in PowerEnd, because a skip may come before the first of the two.
      car->motion.playFlags &= ~MOT_PLAY_BACKWARDS;
    }
  RoomSetObjMoved(65);
  RoomSetObjMoved(66);
  RoomTrace("LiftsOn");
}

// Both the normal ending of PowerEvent and its skip handler, so whatever has to hold after the
// scene is done here. The other sequences of the room have an ending of the same kind.
void PowerEnd(uint32_t) {
  RoomSoundStop(&g_work->alarmSound);
  LiftsOn();
  CamReturnToArea(0);
  SceEventUnlock(0);
  Spawn(114, kSlotPower, After::Start);
  EvtTaskEnd();
}
void PowerEvent(uint32_t) {
  if (RoomFlagIs(kFlagPowered)) return EvtTaskEnd();
  // Set before anything else: a second start returns at once, and a later entry finds the room
  // powered.
  RoomFlagOn(kFlagPowered);
  SceEventLock(1);
  RoomSkipArm(PowerEnd, -1);
  g_work->alarmSound = RoomSound(24);
  RoomCamera(22);
  EvtWait(15);
  // The cars run backwards for two frames before LiftsOn turns them forward, a short jolt as the
  // power comes back.
  for (int i = 0; i < kLifts; ++i)
    if (ModelObject* car = Lift(i)) {
      MotUnfreeze(car);
      car->motion.playFlags |= MOT_PLAY_BACKWARDS;
    }
  EvtWait(2);
  LiftsOn();
  RoomCameraWait();
  // Disarmed before the ending is called directly. Left armed, a skip could run PowerEnd a second
  // time.
  RoomSkipDisarm();
  PowerEnd(0);
}

void Landings() {
  // Decided afresh each frame: the three landings go off, and come back on when the room is
  // powered and at least one car exists. Label 36 is shown to a player on a car, 35 to one on the
  // ground.
  for (int a : {0, 1, 17}) AreaEnable(a, 0);
  bool any = false;
  for (int i = 0; i < kLifts; ++i) any = any || Lift(i);
  if (!RoomFlagIs(kFlagPowered) || !any) return;
  // Status flag 26, or a car that carried the player in the last objects' pass: the room's frame runs
  // before the cars move, after the mark of the last event pass cleared the flag.
  bool carried = StatFlagTest(kStatusOnLift) != 0;
  for (int i = 0; i < kLifts; ++i)
    if (auto* car = static_cast<ObjCarrierPlatform*>(Lift(i))) carried = carried || car->carriedPlayer;
  const uint8_t label = carried ? 36 : 35;
  for (int a : {0, 1, 17}) {
    AreaEnable(a, 1);
    AreaSetPromptLabel(a, label);
  }
}

struct Boarding {
  int liftMotion, playerMotion;
  Vec4 leave;  // w 0: at the nearest lift
  float yaw;
};
// Rows 0 to 2 step onto a lift at landing 0, 1 or 2; rows 3 to 5 step off one there. Landing 1
// from a lift is row 4: lift motion 34, player motion 40, and the player left at (12200, -13000,
// -21600).
constexpr Boarding kBoarding[6] = {{29, 36, {0.0f, 0.0f, 0.0f, 0.0f}, -3.14f},
                                   {30, 37, {0.0f, 0.0f, 0.0f, 0.0f}, 0.0f},
                                   {31, 38, {0.0f, 0.0f, 0.0f, 0.0f}, -3.14f},
                                   {33, 39, {12200.0f, -11000.0f, -5400.0f, 1.0f}, 0.0f},
                                   {34, 40, {12200.0f, -13000.0f, -21600.0f, 1.0f}, -2.29f},
                                   {35, 41, {12200.0f, -5600.0f, -5050.0f, 1.0f}, 0.0f}};

// The boarding table's row: v = a + 3 while the player stands on a lift.
int BoardingRow(int a, bool onLift) { return a + (onLift ? 3 : 0); }
float BoardingYaw(int v, int a) {
  // Stepping off at landing 1 faces another way, -2.8 instead of -2.29, once turret 66 has fallen.
  return v == 4 && a == 1 && RoomFlagIs(kFlagTurret66Fell) ? -2.8f : kBoarding[v].yaw;
}

void Landing(uint32_t argument) {
  const int a = static_cast<int>(argument < 3 ? argument : 0);
  SceEventLock(0);
  // The real cars stand still during the boarding, so the one picked as nearest has not moved on
  // when the player is set down on it. They are let run again just before the unlock.
  LiftsPauseRun(0);
  const bool onLift = StatFlagTest(kStatusOnLift) != 0;
  const int v = BoardingRow(a, onLift);
  ModelObject* nearest = nullptr;
  if (!onLift) {
    float best = 0.0f;
    const Vec4 p = PlayerPos();
    for (int i = 0; i < kLifts; ++i) {
      ModelObject* car = Lift(i);
      if (!car) continue;
      const Vec4 at = RoomPartPoint(car, 1);
      const float d = MathDistSq(&at, &p);
      // The first car found is taken whatever its distance, so the starting value of `best` does
      // not matter.
      if (!nearest || d < best) nearest = car, best = d;
    }
  }
  const Vec4 origin{0.0f, 0.0f, 0.0f, 1.0f}, still{};
  ModelObject* model = RoomSetObjFromBlocks(kBlockLiftModel, kBlockLiftTexture, origin, still, kLiftModel);
  if (model) {
    model->flags |= UNIT_FIXED_BOUND;
    model->SetPauseRun(1);
    if (RoomMotionBind(&g_work->liftMotion, kBoarding[v].liftMotion))
      ModelMotSet(model, &g_work->liftMotion, 0, 0, MOT_PLAY_ROOT_MOTION, nullptr);
  }
  if (g_PlayerUnit) {
    SceUnitEventBegin(g_PlayerUnit);
    PlayerBody(false);
    RoomPauseRun(g_PlayerUnit, 1);
    PlayerTo(origin, 0.0f);
    PlayerMotion(kBoarding[v].playerMotion, 0x201);
    while (!RoomMotionEnded(g_PlayerUnit)) EvtWait(1);
  }
  if (model) ObjReleaseOwn(model);
  Vec4 leave = kBoarding[v].leave;
  // Worked out after the motion. When stepping on with no car found, the table's place has w 0 and
  // is not used; the player stays where the motion left off.
  if (!onLift && nearest) leave = RoomPartPoint(nearest, 1);
  if (g_PlayerUnit) {
    PlayerTo(onLift || nearest ? leave : g_PlayerUnit->position, BoardingYaw(v, a));
    // Pose and matrix are brought up to date at the new place before the hit body goes back on, so
    // it does not start from the place of the boarding motion.
    ModelUpdateBindPose(g_PlayerUnit, 0);
    g_PlayerUnit->MatrixUpdate();
    PlayerBody(true);
    // Given back: the boarding left the player in its event state and running in the pause.
    ROOM_CALL(SceUnitEventEnd, g_PlayerUnit, 0);
    RoomPauseRun(g_PlayerUnit, 0);
  }
  LiftsPauseRun(1);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void LiftMark(uint32_t) {
  for (;;) {
    StatFlagClear(kStatusOnLift);
    EvtWait(1);
  }
}

// ---- Platforms -------------------------------------------------------------------------------------------------

void PlatformsCreate() {
  static Vec4 rotations[2] = {{0.0f, 2.356f, 0.0f, 0.0f}, {0.0f, kPi, 0.0f, 0.0f}};
  constexpr int kModel[2] = {47, 45}, kTexture[2] = {48, 46};
  constexpr Vec4 kAt[2] = {{-14618.0f, -4176.0f, -13778.0f, 1.0f}, {12931.0f, 2024.0f, 1088.0f, 1.0f}};
  constexpr const char* kDrawing[2] = {"XFile\\Obj\\obm\\obma400.pmd", "XFile\\Obj\\obm\\obma300.pmd"};
  for (int i = 0; i < 2; ++i) {
    PlacementData data{};
    data.model = RoomDataBlock(kModel[i], &data.modelLength);
    data.texture = RoomDataBlock(kTexture[i], &data.textureLength);
    if (!data.model || !data.texture) {
      RoomFault("platform blocks %d and %d", kModel[i], kTexture[i]);
      continue;
    }
    ObjPlayerTurret* p = ROOM_CALL(ObjCreateTurret, data, &kAt[i], &rotations[i], i);
    if (!p) {
      RoomFault("no platform %d", i);
      continue;
    }
    ModelPmdAttach(kDrawing[i], p, nullptr, MODEL_PMD_CLASS_ROOM);
    // Made inactive and hidden; PlatformBoard wakes and shows the platform.
    p->flags &= ~UNIT_ACTIVE;
    RoomUnitShow(p, false);
    RoomUnitSet(&g_work->platforms[i], p);
  }
  // Hidden here and shown again by Item49Raised and Item51Raised, so R513Init has to create the
  // platforms before it calls the first of them.
  RoomSetObjsShow({167, 168}, false);
}

void PlatformCamera(int i) {
  ModelObject* p = Platform(i);
  if (ModelPart* part = p ? RoomModelPart(p, 1) : nullptr)
    ROOM_CALL(CamStartPresetView, &part->world, i, static_cast<uint8_t>(i));
}

void PlatformBoard(int i) {
  ModelObject* p = Platform(i);
  if (p) {
    auto* e = static_cast<RoomObject*>(p);
    // Starts the platform's routine from its first step at each boarding, whatever step it was
    // left in.
    e->routine[0] = e->routine[1] = e->routine[2] = e->routine[3] = 0;
    p->flags |= UNIT_ACTIVE | UNIT_FIXED_BOUND;
    RoomUnitShow(p, true);
  }
  if (i == kPlatformB)
    SetObjsHiddenMoved({163, 162, 166, 168});
  else
    SetObjsHiddenMoved({161, 160, 159, 165, 167});
  // The boarding area is off while the player is aboard, so the battle cannot be started again on
  // top of itself. PlatformLeave turns it back on.
  AreaEnable(i == kPlatformB ? 22 : 21, 0);
  g_SystemWork->room.gameFlags |= GAME_FLAG_FREEZE_PLAYER | kGameFlagPlatform;
  g_SystemWork->stopFlags |= STOP_PLAYER;
  if (EnemyBase* player = Player()) EmHitSetTimer(&player->hitRecord, 0, 128);
  if (p) {
    ROOM_CALL(ObjTurretDisableTargets, p, 1);
    p->MatrixUpdate();
    // The player is held 1000 below the platform's origin with the old facing.
    if (g_PlayerUnit) PlayerTo(Vec4{p->position.x, p->position.y - 1000.0f, p->position.z, 1.0f}, g_PlayerUnit->rotation.y);
  }
  PlatformCamera(i);
  PadSetMask(0x2fcf1000u, 0x540u);
}

void PlatformLeave(int i) {
  ModelObject* p = Platform(i);
  if (p) {
    p->flags &= ~UNIT_ACTIVE;
    RoomUnitShow(p, false);
  }
  if (i == kPlatformB) {
    RoomSetObjsShow({163, 162, 166, 168}, true);
    AreaEnable(22, 1);
  } else {
    RoomSetObjsShow({161, 160, 159, 165, 167}, true);
    // After battle A the platform cannot be boarded again. Area 22 has no such test here: BattleB
    // turns it off itself, after this function has run.
    if (!RoomFlagIs(kFlagBattleADone)) AreaEnable(21, 1);
    if (p) {
      // The routine step the platform was left in decides whether sound 17 is played at its place:
      // steps 2 and 3 do, the others do not.
      const uint8_t step = static_cast<RoomObject*>(p)->routine[2];
      if (step == 2 || step == 3) RoomSound(17, &p->position);
    }
  }
  g_SystemWork->room.gameFlags &= ~(GAME_FLAG_FREEZE_PLAYER | kGameFlagPlatform);
  g_SystemWork->stopFlags &= ~STOP_PLAYER;
  if (EnemyBase* player = Player()) EmHitClear(&player->hitRecord);
  if (p) ROOM_CALL(ObjTurretDisableTargets, p, 0);
  ROOM_CALL(CamReturnToAreaKill);
}

// ---- Item locks --------------------------------------------------------------------------------------------

void Lock(int camera, int message, uint16_t item) {
  SceEventLock(1);
  RoomCamera(camera);
  EvtWait(1);
  RoomMessage(message, 0);
  // The item screen is opened just for a player who carries the item, with the screen made black
  // first. Otherwise the message is all there is.
  if (ItemCount(item) >= 1) {
    SceEffectPortGet().FadeSet(1, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 0, 0);
    ROOM_CALL(SsRequest, 0x80, 1);
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}
void Lock49(uint32_t) { Lock(16, 0, 49); }
void Lock51(uint32_t) { Lock(18, 2, 51); }

void BattleA(uint32_t);
void BattleB(uint32_t);

void Item49Raised() {
  const Vec4 at{-14942.52f, -4104.86f, -12725.28f, 1.0f};
  SetObjPlay(167, 71, &g_work->motions[0], &at);
  SetObjPlay(165, 72, &g_work->motions[1], nullptr);
}
void Item51Raised() {
  const Vec4 at{13490.06f, 2095.15f, -158.77f, 1.0f};
  SetObjPlay(168, 73, &g_work->motions[2], &at);
  SetObjPlay(166, 74, &g_work->motions[3], nullptr);
}
void ItemUse(uint16_t item, uint32_t flag, int camera, void (*raise)(), int on, int off, TaskEntry battle) {
  while (!ItemTakeUsed(item)) EvtWait(1);
  // One task per item waits for its use. Item 49 turns area 21 on and area 23 off, then starts
  // battle A directly, so the player need not enter the area. On later entries the flag keeps the
  // task from being started.
  RoomFlagOn(flag);
  SceEventLock(0);
  RoomCamera(camera);
  raise();
  EvtWait(15);
  RoomSound(14);
  RoomCameraWait();
  AreaEnable(on, 1);
  AreaEnable(off, 0);
  SceEventUnlock(0);
  RoomStart(battle);
  EvtTaskEnd();
}
void Item49(uint32_t) { ItemUse(49, kFlagItem49Used, 17, Item49Raised, 21, 23, BattleA); }
void Item51(uint32_t) { ItemUse(51, kFlagItem51Used, 19, Item51Raised, 22, 24, BattleB); }
void Item51Seen(uint32_t) {
  while (ItemCount(51) < 1) EvtWait(1);
  AreaEnable(28, 1);
  RoomProgressOn(kProgressItem51Seen);
  EvtTaskEnd();
}

void Snapshot(uint32_t) {
  while (!FlagArrayTest(kGlobalSnapshot)) EvtWait(1);
  // From now on R513Init no longer starts this task, so the room saves a single snapshot.
  RoomFlagOn(kFlagSnapshot);
  RoomSnapshotSave();
  EvtTaskEnd();
}

const St5Door kDoor[1] = {{8, 173, kFlagDoor, 27, 5, 91, 2, -1, -1}};

// ---- Turret battle A ------------------------------------------------------------------------------------------

// The glow on an item area's pickup while a sequence shows it.
void Glow(int itemArea, bool on) {
  ModelObject* unit = AreaGetItemUnit(itemArea);
  RoomPauseRun(unit, on ? 1 : 0);
  if (on) {
    // One field holds the group for both sequences, so each Glow with `on` true needs its closing
    // call before another begins.
    g_work->glowGroup = static_cast<uint8_t>(RoomEffectGroup());
    if (unit) SceEffectPortGet().EffSpawn(unit, -1, nullptr, nullptr, 0, 45, 0xc01, g_work->glowGroup, nullptr, nullptr);
    RoomTrace("EffSpawn 0 45");
  } else {
    RoomEffectsEnd(g_work->glowGroup);
  }
}

void TurretGuard(uint32_t);
// Ending and skip handler of BattleAStart. A skip may leave the player still in event state and
// the turrets still running in the pause, so both are put right here and not in the sequence.
void BattleAStartEnd(uint32_t) {
  WaveBClose();
  StatFlagClear(kStatusSequence);
  Glow(129, false);
  TurretsAWake();
  ZoneAStart();
  if (g_PlayerUnit) {
    ROOM_CALL(SceUnitEventEnd, g_PlayerUnit, 0);
    RoomPauseRun(g_PlayerUnit, 0);
  }
  EvtPlacePlayer(6530.0f, -11000.0f, -2810.0f, kPi / 2.0f);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}
void BattleAStart(uint32_t) {
  if (RoomFlagIs(kFlagBattleAStarted)) return EvtTaskEnd();
  RoomFlagOn(kFlagBattleAStarted);
  SceEventLock(1);
  RoomSkipArm(BattleAStartEnd, -1);
  AreaEnable(18, 0);
  StatFlagSet(kStatusSequence);
  Glow(129, true);
  // Starts watching before the sequence is over; the wake-up of the turrets is left to
  // BattleAStartEnd.
  ROOM_START(TurretGuard);
  if (g_PlayerUnit) {
    SceUnitEventBegin(g_PlayerUnit);
    RoomPauseRun(g_PlayerUnit, 1);
    g_PlayerUnit->flags |= 0x200000u;
    if (PlayerBase* p = PlPlayer()) PlResetPartRotations(p);
  }
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  RoomCamera(26);
  EvtWait(75);
  ROOM_START(Guards);
  RoomCameraWait();
  constexpr int kMotions[3] = {60, 55, 59}, kCameras[3] = {9, 10, 12};
  // The event lock stops units that have no leave to run in the pause, and the turrets must move
  // for their shots.
  for (const Turret& t : kTurretsA) ActorSetPauseRun(Slot(t.slot), 1);
  // By index in kTurretsA: turret 61 plays block 60 under camera 9, 62 block 55 under camera 10,
  // and 64 block 59 under camera 12.
  for (int i = 0; i < 3; ++i) {
    TurretBlockMotion(kTurretsA[i].slot, kMotions[i]);
    RoomCamera(kCameras[i]);
    RoomCameraWait();
  }
  EnemyBase* first = TurretUnit(61);
  EmTypePortGet().Em4eAimOrder(first, nullptr, 0);
  // Turret 61 fires at the player for the length of camera 28 and is stopped before the sequence
  // ends; AimRun gives it its battle timing later.
  EmTypePortGet().Em4eStartAutoFire(first);
  RoomCamera(28);
  for (int s : {5, 6, 7, 8, 9, 10, 21}) ActorSetPauseRun(Slot(s), 0);
  PlayerTo(Vec4{2840.0f, -11000.0f, -2720.0f, 1.0f}, -kPi);
  PlayerMotion(75, 0x101);
  RoomCameraWait();
  EmTypePortGet().Em4eStopAutoFire(first);
  RoomSkipDisarm();
  BattleAStartEnd(0);
}

// After a platform battle: the collision objects of each turret of the group that still lives.
void WallsTurrets(std::span<const Turret> group) {
  // The fallen are left alone, so collision that TurretCollisionOff has removed does not come back
  // when the player steps off the platform.
  for (const Turret& t : group)
    if (TurretAlive(t.slot)) {
      if (t.gate >= 0) HitOn(g_work->gateHits[t.gate], true);
      HitOn(g_work->wallHits[t.wall], true);
    }
}
void WallsOff() { Walls({0, 1, 2, 3, 4, 5, 6, 7}, false); }
bool CancelPressed() { return (g_PadWork.TRG & PADW_CANCEL) != 0; }

void BattleA(uint32_t) {
  g_work->savedPos = PlayerPos();
  if (!RoomFlagIs(kFlagWaveAOpened)) {
    WaveAOpen();
    RoomFlagOn(kFlagWaveAOpened);
  }
  PlatformBoard(kPlatformA);
  AimAPlatform();
  // Stopped because it would aim by the zone the player stands in and override the platform aim
  // just ordered.
  TaskStop(&g_work->zoneTaskA, ZoneTaskA);
  WallsOff();
  for (;;) {
    // No clean-up on this way out: the finale moves the player, leaves the platform and stops the
    // zone task itself.
    if (FlagArrayTest(kGlobalLastAChosen)) return EvtTaskEnd();
    // Renewed each frame, so the menu's opening delay does not run out while the player is aboard.
    ROOM_CALL(SsSetOpenDelay, 5);
    ReleaseNear(3000.0f, kSlots);
    RefillA();
    if (CancelPressed()) break;
    EvtWait(1);
  }
  WallsTurrets(kTurretsA);
  ZoneAStart();
  if (g_PlayerUnit) ModelSetPos(g_PlayerUnit, &g_work->savedPos);
  PlatformLeave(kPlatformA);
  EvtTaskEnd();
}

void TurretFinale(uint32_t);
void TurretGuard(uint32_t) {
  int chosen = -1;
  for (;; EvtWait(1)) {
    int alive = 0, last = -1;
    for (const Turret& t : kTurretsA) {
      if (TurretAlive(t.slot)) {
        ++alive;
        last = t.slot;
      } else {
        TurretCollisionOff(t);
      }
    }
    if (alive == 0) break;
    // Happens once, as `chosen` keeps the slot. The loop then goes on until that turret is down as
    // well.
    if (alive == 1 && chosen < 0) {
      chosen = last;
      g_work->chosenTurret = static_cast<uint8_t>(last);
      ActorSetStatus(Slot(last), kLastStand);
      RoomTrace("LastStand %d", last);
    }
  }
  // If the last two fall between two looks, or the room is entered with all three down, none was
  // chosen: the finale is left out, the platform is left here, and the power comes on all the
  // same.
  if (chosen >= 0) {
    RoomGlobalOn(kGlobalLastAChosen);
    ROOM_START(TurretFinale);
    while (!FlagArrayTest(kGlobalFinaleDone)) EvtWait(1);
  }
  ROOM_START(PowerEvent);
  if (chosen < 0) PlatformLeave(kPlatformA);
  WaveAClose();
  EvtTaskEnd();
}

void FinaleEnd(uint32_t) {
  CamReturnToArea(0);
  ActorHandle* chosen = Slot(g_work->chosenTurret);
  // The flag is still clear when the skip came before LastStand was through. The turret is then
  // killed and hidden here, so that the room ends up the same either way.
  if (!RoomFlagIs(kFlagBattleADone)) {
    EnemyBase* u = ActorGetEnemy(chosen);
    EmTypePortGet().Em4eKill(u);
    if (u) {
      RoomUnitShow(u, false);
      u->body.flags &= ~HIT_BODY_ON;
      u->routine[2] = 2;
    }
  }
  RoomFlagOn(kFlagBattleADone);
  PlatformLeave(kPlatformA);
  TaskStop(&g_work->zoneTaskA, ZoneTaskA);
  PlayerTo(Vec4{-13550.0f, -5800.0f, -11070.0f, 1.0f}, 1.44f);
  PlayerBody(true);
  RoomPauseRun(g_PlayerUnit, 0);
  StatFlagClear(kStatusSequence);
  // Has to follow PlatformLeave, which shows these objects again.
  SetObjsHiddenMoved({161, 159, 165, 167});
  if (ModelObject* p = Platform(kPlatformA)) ROOM_CALL(ObjTurretReleaseTargets, p);
  // Ends the effect group that TurretFinale opened and puts in the lasting effect 29, the one
  // R513Init uses on later entries.
  RoomEffectsEnd(6);
  RoomEffect(nullptr, 1, 29, 1, 0);
  Emitters({3}, 1);
  RoomAreasEnable({31, 32}, 1);
  SceEventUnlock(0);
  // Releases TurretGuard from its wait; it goes on to start the power scene, so the two scenes do
  // not overlap.
  RoomGlobalOn(kGlobalFinaleDone);
  EvtTaskEnd();
}

void LastStand() {
  const int slot = g_work->chosenTurret;
  EnemyBase* u = TurretUnit(slot);
  ActorSetPauseRun(Slot(slot), 1);
  RoomCamera(slot == 61 ? 31 : slot == 62 ? 30 : 32);
  const Vec4 toward{-15680.0f, -5800.0f, -12830.0f, 1.0f};
  if (ModelPart* turret = u ? RoomModelPart(u, 4) : nullptr) {
    // Ten steps of at most pi / 16 turn the head by up to 112.5 degrees. It stops sooner when a
    // step comes out under one degree, which means it is facing the point.
    for (int i = 0; i < 10; ++i) {
      const Vec4 from = RoomPartPoint(u, 4);
      const float before = turret->rotation.y;
      turret->rotation.y = MathYawStepTo(&from, &toward, before, kPi / 16.0f);
      if (std::fabs(turret->rotation.y - before) < kPi / 180.0f) break;
      EvtWait(1);
    }
  }
  for (int frame = 0; !CamMoveDone(); ++frame, EvtWait(1)) {
    if (!u) continue;
    const bool cannon = u->variant != 0;
    // Both kinds fire on frame 0, then every 20 frames for a nonzero variant and every 3 for the
    // others, until the camera move is done.
    if (frame % (cannon ? 20 : 3) != 0) continue;
    EmTypePortGet().Em4ePlayMotion(u, cannon ? 19 : 14);
    RoomEffect(u, cannon ? 54 : 53, 0, 1, 0);
    RoomSound(cannon ? 4 : 9, &u->position);
  }
  // The last-stand bit that TurretGuard gave it is taken off before the kill.
  if (u) u->placeFlags &= ~kLastStand;
  EmTypePortGet().Em4eKill(u);
  EvtWait(10);
}

void TurretFinale(uint32_t) {
  SceEventLock(0);
  RoomSkipArm(FinaleEnd, -1);
  StatFlagSet(kStatusSequence);
  LastStand();
  RoomFlagOn(kFlagBattleADone);
  PlatformLeave(kPlatformA);
  PlayerTo(Vec4{-15450.0f, -5350.0f, -12980.0f, 1.0f}, 2.3f);
  PlayerBody(false);
  RoomPauseRun(g_PlayerUnit, 1);
  if (PlayerBase* p = PlPlayer()) PlSetMotionByHealth(p, PL_MT_IDLE, PL_MT_HURT_IDLE, 0, 0, MOT_PLAY_LOOP);
  CamReturnToArea(0);
  RoomCamera(33);
  EvtWait(20);
  if (g_PlayerUnit) g_PlayerUnit->position.y = -5000.0f;
  PlayerMotion(76, 0x201);
  RoomSoundOf(ROOM_SOUND_PLAYER, 72, nullptr, g_PlayerUnit);
  const Vec4 head = PlayerPos();
  RoomSoundOf(ROOM_SOUND_PLAYER, 17, &head);
  SetObjsHiddenMoved({161, 159, 165, 167});
  RoomEffect(nullptr, 1, 14, 1, 6);
  RoomSound(19);
  Emitters({3}, 1);
  for (int f = 0; f < 20; ++f) {
    if (RoomMotionFrame(g_PlayerUnit) == 12) {  // the landing frame (the motion's 11.7 to 12.3)
      const Vec4 at = PlayerPos();
      RoomEffect(g_PlayerUnit, 3, 19, 1, 0);
      RoomSoundOf(ROOM_SOUND_FOOT, 5, &at);
    }
    // Twenty steps of 40 take the player from -5000 to -5800. The height is set outright after the
    // loop, so the end does not depend on what the motion added.
    if (g_PlayerUnit) g_PlayerUnit->position.y -= 40.0f;
    if (f == 15) RoomSoundOf(ROOM_SOUND_PLAYER, 73);
    EvtWait(1);
  }
  if (g_PlayerUnit) g_PlayerUnit->position.y = -5800.0f;
  RoomCameraWait();
  RoomSkipDisarm();
  FinaleEnd(0);
}

// ---- Turret battle B ---------------------------------------------------------------------------------------------

void BattleBStartEnd(uint32_t) {
  StatFlagClear(kStatusSequence);
  Glow(130, false);
  for (const Turret& t : kTurretsB) {
    ActorSetStatus(Slot(t.slot), kAwake);
    ActorSetPauseRun(Slot(t.slot), 0);
  }
  ZoneBStart();
  RoomPauseRun(g_PlayerUnit, 0);
  ROOM_START(Item51Seen);
  // The waves of areas 10 and 11 can now also come in through areas 33 and 34.
  WavesArm({33, 34}, {10, 11});
  ROOM_START(WalkwayPick);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}
void BattleBStart(uint32_t) {
  if (RoomFlagIs(kFlagBattleBStarted)) return EvtTaskEnd();
  RoomFlagOn(kFlagBattleBStarted);
  while (!ScePlayerIsFree()) EvtWait(1);
  SceEventLock(1);
  RoomSkipArm(BattleBStartEnd, -1);
  RoomProgressOn(kProgressBattleB);
  AreaEnable(19, 0);
  RoomAreasEnable({27, 35, 36, 37}, 1);
  RoomPauseRun(g_PlayerUnit, 1);
  EvtPlacePlayer(29000.0f, -2000.0f, -32510.0f, kPi / 2.0f);
  StatFlagSet(kStatusSequence);
  Glow(130, true);
  Walls({0, 1, 2, 3, 4}, true);
  RoomSetObjsShow({174, 175}, false);
  for (const Turret& t : kTurretsB) ActorSetFlag2(Slot(t.slot), 1);
  for (BaseObject* o = g_EnemyPool.LiveHead(); o;) {
    // Read before the unit is released. The loop clears the common enemies carrying flag 5 from
    // the corner where the sequence takes place.
    BaseObject* next = o->next;
    auto* e = static_cast<EnemyBase*>(o);
    if (EmIsCommonFamily(e->id) && EmFlagTest(e, 5) && e->position.x >= 30170.0f && e->position.y >= -2200.0f &&
        e->position.z <= -17800.0f)
      g_EnemyPool.Release(e);
    o = next;
  }
  for (const Turret& t : kTurretsB) ActorSetPauseRun(Slot(t.slot), 1);
  RoomCamera(36);
  EvtWait(30);
  // Turret 66 is shown first, under camera 36; the loop below takes the other four, each with its
  // own block and camera.
  TurretBlockMotion(66, 62);
  RoomCameraWait();
  constexpr int kSlotsB[4] = {59, 60, 63, 65}, kMotions[4] = {61, 58, 56, 57}, kCameras[4] = {8, 7, 11, 13};
  for (int i = 0; i < 4; ++i) {
    TurretBlockMotion(kSlotsB[i], kMotions[i]);
    RoomCamera(kCameras[i]);
    RoomCameraWait();
  }
  RoomSkipDisarm();
  BattleBStartEnd(0);
}

void TurretFall(uint32_t);
void BattleBWatch(uint32_t) {
  bool handled[5] = {};
  for (;; EvtWait(1)) {
    if (!FlagArrayTest(kGlobalFirstBFell)) {
      for (const Turret& t : kTurretsB) {
        if (TurretAlive(t.slot)) continue;
        RoomGlobalOn(kGlobalFirstBFell);
        ROOM_CALL(PadLock, 0x20000000u, 0);
        // This waits inside the watching task, so the other falls are not looked at for 30 frames.
        // They are found afterwards, as the tests go by hit points and not by the moment of the
        // fall.
        EvtWait(30);
        ROOM_START(TurretFall);
        break;
      }
    }
    if (!TurretAlive(66) && !RoomFlagIs(kFlagTurret66Fell)) {
      // The fall of turret 66 counts beyond its own battle: it closes these four areas, and
      // through flag 6 it switches WaveIn to the `after` rows.
      RoomAreasEnable({27, 35, 36, 37}, 0);
      RoomProgressOn(kProgressTurret66);
      RoomFlagOn(kFlagTurret66Fell);
    }
    int done = 0;
    for (int i = 0; i < 5; ++i) {
      const Turret& t = kTurretsB[i];
      // Each turret's collision is taken away once. BattleB turns walls on again only for living
      // turrets, so this is not undone.
      if (!handled[i] && !TurretAlive(t.slot)) {
        handled[i] = true;
        TurretCollisionOff(t);
        if (t.slot == 66) RoomSetObjShow(174, true);
      }
      done += handled[i] ? 1 : 0;
    }
    if (done == 5) break;
  }
  RoomGlobalOn(kGlobalAllBFell);
  // Does not end by itself, so the kept slot goes on belonging to this script until Escape stops
  // it.
  for (;;) EvtWait(1);
}

void BattleB(uint32_t) {
  g_work->savedPos = PlayerPos();
  StatFlagSet(kStatusBattleB);
  if (!RoomFlagIs(kFlagWaveBOpened)) {
    WaveBOpen();
    RoomFlagOn(kFlagWaveBOpened);
  }
  RoomGlobalOn(kGlobalOnPlatform1);
  PlatformBoard(kPlatformB);
  TaskStop(&g_work->zoneTaskB, ZoneTaskB);
  AimBPlatform();
  // The watch is started at the first boarding and goes on between boardings, so it must not be
  // started twice.
  if (!FlagArrayTest(kGlobalWatchB)) {
    RoomGlobalOn(kGlobalWatchB);
    g_work->turretWatchTask = ROOM_START(BattleBWatch);
  }
  WallsOff();
  for (;;) {
    ROOM_CALL(SsSetOpenDelay, 5);
    ReleaseNear(3000.0f, kSlots);
    RefillB();
    if (CancelPressed() || FlagArrayTest(kGlobalAllBFell)) break;
    EvtWait(1);
  }
  WallsTurrets(kTurretsB);
  // The four slots of kRefillB: its enemies go when the player leaves the platform.
  ReleaseSlots(54, 57);
  if (FlagArrayTest(kGlobalAllBFell)) {
    // Holds the menu shut for 45 more frames after the last turret, then sets the shortest delay
    // used here.
    for (int i = 0; i < 45; ++i) {
      SsSetOpenDelay(5);
      EvtWait(1);
    }
    SsSetOpenDelay(1);
  }
  StatFlagClear(kStatusBattleB);
  ZoneBStart();
  if (g_PlayerUnit) ModelSetPos(g_PlayerUnit, &g_work->savedPos);
  PlatformLeave(kPlatformB);
  // Comes after PlatformLeave, which has just turned area 22 on again.
  if (FlagArrayTest(kGlobalAllBFell)) RoomAreasEnable({22, 24}, 0);
  RoomGlobalOff(kGlobalOnPlatform1);
  EvtTaskEnd();
}

// ---- The countdown and the escape --------------------------------------------------------------------------

void Escape(uint32_t);
void GlowZone(uint32_t) {
  bool inside = false;
  for (;; EvtWait(1)) {
    const Vec4 p = PlayerPos();
    const bool now = EffAreaGroupContains(&p, 0) != 0;
    // Acts on a change alone, so the effect is started once on the way in and its group ended once
    // on the way out.
    if (now == inside) continue;
    inside = now;
    if (inside)
      RoomEffect(nullptr, 1, 32, 0, 5);
    else
      RoomEffectsEnd(5);
  }
}
void Siren(uint32_t) {
  // Four sounds with three waits of 33 frames between them.
  for (int i = 0; i < 4; ++i) {
    RoomSound(38);
    if (i < 3) EvtWait(33);
  }
  EvtTaskEnd();
}
void CountdownTask(uint32_t) {
  while (!FlagArrayTest(kGlobalFirstBFell)) EvtWait(1);
  CountdownShow();
  CountdownSetFlags(COUNTDOWN_RUNNING);
  CountdownInit(3, 0, 0);
  CountdownSetWarning(0, 45, 0);
  RoomTrace("Countdown 3:00 warning 0:45");
  for (;; EvtWait(1)) {
    // The escape was reached in time: the clock is stopped and hidden before the time-out test
    // below can see it.
    if (FlagArrayTest(kGlobalEscapeReached)) {
      CountdownSetFlags(0);
      CountdownHide();
      CountdownHide();
      return EvtTaskEnd();
    }
    if (CountdownRunning() && CountdownGetFrames() == 0) {
      ROOM_CALL(BgmStopEvent, 0);
      // Raised before Escape is started, since EscapeEnd reads it to end the game instead of
      // handing the room back.
      RoomGlobalOn(kGlobalTimeOut);
      CountdownSetFlags(0);
      CountdownHide();
      CountdownHide();
      ROOM_START(Escape);
      return EvtTaskEnd();
    }
  }
}
void StopEventBgm() {
  // Channel 0 is a real channel, so -1 marks "none". Resetting the field makes a second call do
  // nothing.
  if (g_work->eventBgm != kNoMusic) ROOM_CALL(BgmControl, g_work->eventBgm, BGM_STOP, 0, 0);
  g_work->eventBgm = kNoMusic;
}
void TurretFallEnd(uint32_t) {
  RoomEffect(nullptr, 1, 28, 0, 0);
  ROOM_START(Siren);
  ROOM_START(CountdownTask);
  g_work->glowTask = ROOM_START(GlowZone);
  StopEventBgm();
  // The fall can happen while the player is aboard, and the area's camera would then take the
  // platform view away.
  if (FlagArrayTest(kGlobalOnPlatform1))
    PlatformCamera(kPlatformB);
  else
    CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}
void TurretFall(uint32_t) {
  SceEventLock(1);
  RoomSkipArm(TurretFallEnd, -1);
  RoomEffect(nullptr, 1, 30, 1, 5);
  g_work->eventBgm = ROOM_CALL(BgmPlay, 1, 277, BGM_RESUME, 0, 0);
  RoomCamera(35);
  RoomCameraWait();
  RoomSkipDisarm();
  TurretFallEnd(0);
}

constexpr int kBridge[36] = {3,  10, 11, 12, 13, 14, 15, 16, 17, 18, 20,  32,  41,  43,  44,  45,  46,  47,
                             50, 51, 52, 53, 54, 55, 56, 57, 62, 101, 102, 103, 104, 105, 106, 172, 173, 174};
void BridgeShow() {
  for (int n : kBridge) {
    ModelObject* o = SetObjGet(n);
    if (!o) continue;
    RoomSetObjShow(n, true);
    // Puts the pieces back at the origin without rotation, the state BridgeFall starts from.
    o->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    o->rotation = Vec4{};
    o->MatrixUpdate();
  }
}
// Also used by R513Init for a room already escaped from, so gate 3 on and all walls off is the
// lasting state and not just the end of the scene.
void BridgeHide() {
  for (int n : kBridge) RoomSetObjShow(n, false);
  Gates({0, 1, 2}, false);
  Gates({3}, true);
  WallsAllOff();
}
void BridgeFall(uint32_t) {
  for (int n : kBridge)
    if (ModelObject* o = RoomSetObjMoved(n)) o->position.x -= 12000.0f;
  for (int a = 0;; ++a, EvtWait(1)) {
    // One random number per frame for all the pieces, so the bridge shakes as a whole, by up to 5
    // in z, and does not break apart.
    const float r = MathRandSF();
    for (int n : kBridge) {
      ModelObject* o = SetObjGet(n);
      if (!o) continue;
      o->position.z = 5.0f * r;
      o->rotation.x -= kPi / 8000.0f;
      o->rotation.z += kPi / static_cast<float>(2 * a + 500);
      // 2.5132742 is 0.8 pi, or 144 degrees. The step shrinks from pi / 500 as `a` grows, so the
      // pieces keep dropping for close to a thousand frames. The task has no end of its own;
      // EscapeEnd stops it.
      if (o->rotation.z < 2.5132742f) o->position.x -= 110.0f, o->position.y -= 180.0f;
    }
  }
}

void EscapeEnd(uint32_t) {
  // Out of time: the scene has been shown, but the game ends here and none of the work of
  // restoring the room and the player is done.
  if (FlagArrayTest(kGlobalTimeOut)) {
    if (FlagArrayTest(kGlobalEscapeSkipped)) {
      RoomTrace("FadeStopAll");
      for (int slot = 0; slot < int{FADE_SLOTS}; ++slot) SceEffectPortGet().FadeStop(slot);
      RoomEffect(nullptr, 1, 2, 1, 0);
    }
    RoomTrace("GameOverStart 0 0");
    SceGamePortGet().GameOverStart(0, GAME_OVER_KIND_AUTO);
    return EvtTaskEnd();
  }
  RoomEffectsEnd(3);
  StopEventBgm();
  // Stopped before the pieces are hidden, so nothing moves them afterwards.
  TaskStop(&g_work->collapseTask, BridgeFall);
  BridgeHide();
  RoomEffect(nullptr, 1, 22, 0, 4);
  if (g_PlayerUnit) SceUnitEventEnd(g_PlayerUnit, 0);
  SceEffectPortGet().FadeSet(1, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 0, 0);
  // Entry 32 may carry the mark of having been made already; it is cleared before the bind, which
  // takes place behind the black screen.
  g_SystemWork->game.enemySet[32][EM_SET_ENTRY_STATE] &= static_cast<uint8_t>(~EM_SET_STATE_CREATED);
  ActorBindEnemy(Slot(kSlotEscape), 32, -1, 1, 1, 1);
  SceEffectPortGet().FadeStop(1);
  RoomFlagOn(kFlagNoCull);
  CamReturnToArea(0);
  PlayerTo(Vec4{42558.0f, -2000.0f, -33038.0f, 1.0f}, 1.43f);
  SceEventUnlock(0);
  EvtTaskEnd();
}
void Escape(uint32_t) {
  if (RoomFlagIs(kFlagEscaped)) return EvtTaskEnd();
  // Escape can be started by area 20 or by the countdown running out. The flag lets the first of
  // them through and turns the other away.
  RoomFlagOn(kFlagEscaped);
  SceEventLock(1);
  // Unlike the other sequences, this one names a flag for the skip, because EscapeEnd has to tell
  // a skipped time-out from one watched to the end.
  RoomSkipArm(EscapeEnd, static_cast<int>(kGlobalEscapeSkipped));
  RoomProgressOn(kProgressEscape);
  AreaEnable(20, 0);
  RoomGlobalOn(kGlobalEscapeReached);
  // The three tasks go before ClearTurrets, since two of them work on the turrets it releases.
  TaskStop(&g_work->turretWatchTask, BattleBWatch);
  TaskStop(&g_work->glowTask, GlowZone);
  TaskStop(&g_work->zoneTaskB, ZoneTaskB);
  SceRemoveEnemies(0x10, 0x20);
  ClearTurrets();
  ROOM_CALL(AreaClearTimedItems);
  BridgeShow();
  if (g_PlayerUnit) SceUnitEventBegin(g_PlayerUnit);
  EvtPlacePlayer(41580.0f, -2000.0f, -33075.0f, -1.78f);
  RoomEffectsEnd(5);
  RoomEffectsEnd(2);
  RoomEffect(nullptr, 1, 2, 1, 3);
  g_work->eventBgm = ROOM_CALL(BgmPlay, 1, 276, BGM_RESUME, 0, 0);
  ROOM_CALL(BgmRoomStop, 1);
  RoomCamera(23);
  RoomCameraWait();
  // Begins after the first shot and runs on under cameras 24 and 21.
  g_work->collapseTask = ROOM_START(BridgeFall);
  RoomCamera(24);
  RoomCameraWait();
  RoomCamera(21);
  RoomCameraWait();
  RoomSkipDisarm();
  EscapeEnd(0);
}

// ---- Culling -------------------------------------------------------------------------------------------------

void Cull() {
  for (ActorHandle& h : g_work->actors)
    if (ActorIsLive(&h) && !ActorIsActive(&h) && ActorCallOp18(&h)) ActorRelease(&h);
}

void TraversalRows() {
  const auto row = [](int n, std::initializer_list<int> blocks, int first) {
    const MotionData* motions[AREA_TRAVERSE_MOTIONS] = {};
    int k = 0;
    for (int b : blocks) {
      MotionData* m = &g_work->traverse[first + k];
      // A missing block leaves a null in its place, and the places after the last block stay null
      // as well.
      motions[k++] = RoomMotionBind(m, b) ? m : nullptr;
    }
    AreaSetTraverseSet(n, motions);
  };
  row(5, {43, 42}, 0);
  row(10, {79, 78}, 2);
  row(11, {81, 80}, 4);
  row(6, {67, 63, 68, 64, 69, 65, 70, 66}, 6);
}

}  // namespace

void R513Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  // Only battle A's count comes back; battle B has no saved count.
  g_work->refillA = LoadRefill();
  g_work->eventBgm = kNoMusic;
  // Level 19 in list 0, before any other task: the event pass steps list by list from the highest and,
  // within a list, the task started last first, so the mark is cleared after every other task of the
  // room has read it (the lift cars set it before the pass).
  if (!ROOM_CALL(EvtTaskStart, EVT_LEVEL_LAST, LiftMark, 0, ROOM_TASK_SYSTEM_PAUSE, 0, 0))
    RoomFault("no free task level for LiftMark");
  TraversalRows();
  if (RoomFlagIs(kFlagPowered)) {
    LiftsCreate(1);
    LiftsOn();
  } else {
    LiftsCreate(0);
    Emitters({0, 1, 2}, 0);
  }
  // Areas 0, 1 and 17 are landings 0, 1 and 2; the landing number is the argument and picks the
  // boarding row.
  for (uint32_t a = 0; a < 3; ++a) AreaSetCallback(a == 2 ? 17 : static_cast<int>(a), ROOM_TASK_LEVEL, 0, Landing, a, ROOM_TASK_PLAIN);
  if (RoomFlagIs(kFlagEscaped)) {
    ActorBindEnemy(Slot(kSlotEscape), 32, -1, 1, 1, 1);
  } else {
    ROOM_START(Opening);
    WavesArm({9, 10, 11, 12, 13, 14, 15}, {9, 10, 11, 12, 13, 14, 15});
  }
  St5DoorsArm(kDoor, 1);
  GatesCreate();
  WallsCreate();
  if (RoomFlagIs(kFlagPowered)) {
    Gates({0, 1, 2}, false);
    Walls({2, 3, 5}, false);
  }
  PlatformsCreate();
  // Must come before TurretGuard is started below: it goes by the slots' hit points and would take
  // unbound turrets for fallen ones.
  TurretsBind();
  RoomSetObjsShow({174, 175}, true);
  RoomAreaSet(21, BattleA);
  if (RoomFlagIs(kFlagItem49Used)) {
    AreaEnable(23, 0);
    Item49Raised();
  } else {
    AreaEnable(21, 0);
    ROOM_START(Item49);
    RoomAreaSet(23, Lock49);
  }
  RoomAreaSet(22, BattleB);
  if (RoomFlagIs(kFlagItem51Used)) {
    AreaEnable(24, 0);
  } else {
    AreaEnable(22, 0);
    ROOM_START(Item51);
    RoomAreaSet(24, Lock51);
  }
  if (RoomFlagIs(kFlagBattleADone)) {
    // Comes after the item 49 branch, so it overrides what that set: neither the lock nor the
    // boarding is offered once battle A is over.
    RoomAreasEnable({21, 23}, 0);
    RoomSetObjsShow({161, 159, 165, 167}, false);
    RoomEffect(nullptr, 1, 29, 1, 0);
    RoomAreasEnable({31, 32}, 1);
    Emitters({3}, 1);
  } else {
    RoomAreasEnable({31, 32}, 0);
    Emitters({3}, 0);
  }
  if (RoomFlagIs(kFlagBattleAStarted) && !RoomFlagIs(kFlagPowered)) {
    TurretsAWake();
    ROOM_START(TurretGuard);
    ZoneAStart();
  } else if (!RoomFlagIs(kFlagBattleAStarted)) {
    RoomAreaSet(18, BattleAStart);
  }
  if (!RoomFlagIs(kFlagBattleBStarted)) {
    RoomAreasEnable({27, 28, 35, 36, 37}, 0);
    RoomAreaSet(19, BattleBStart);
  }
  if (RoomFlagIs(kFlagEscaped)) {
    BridgeHide();
    ClearTurrets();
    for (int n : {4, 5, 6}) {
      EnemyBase* box = nullptr;
      // Done after ClearTurrets, which finds the objects on the boxes by comparing positions and
      // needs the boxes at their old place.
      if (EtcGetItemBox(n, &box) && box) box->position.y -= 1000000.0f;
    }
    RoomSetObjShow(175, false);
  } else {
    RoomAreaSet(20, Escape);
    RoomEffect(nullptr, 1, 3, 1, 2);
  }
  if (!RoomFlagIs(kFlagSnapshot)) ROOM_START(Snapshot);
  if (RoomFlagIs(kFlagBattleAStarted) && !RoomFlagIs(kFlagEscaped)) ROOM_CALL(BgmRoomPlay, 1, 0, 1);
}

void R513Frame() {
  // The work block is missing when R513Init could not get one, and nothing else has been set up
  // then.
  if (!g_work) return;
  Landings();
  if (++g_work->cullTimer > kCullFrames) {
    g_work->cullTimer = 0;
    if (!RoomFlagIs(kFlagNoCull)) Cull();
  }
}
