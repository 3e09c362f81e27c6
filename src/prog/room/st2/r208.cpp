// Room 0x208, the arena: an opening ambush placed by the difficulty rank, a gate scene with two gates,
// a spawner that feeds common enemies until the wheel turns, a flank rule that sends the farthest
// enemy to a point near the player, two bridges that sink on game flags, five guards, a last stand,
// the partner scene of area 16 with a checkpoint, and music that follows the enemies. The lift, wheel
// and winches are in r208_machinery.cpp.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/player/base/player_base.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/r208_work.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace r208 {

// Declared outside the unnamed namespace, so the room's other sources can share the block. Null
// until R208Init takes it.
R208Work* g_work = nullptr;

namespace {

enum : uint32_t { kFlagCountFirst = 15 };  // five bits, value bit 0 first
// The two Lower flags are requests read by Bridges; the kGlobalBridge flags are its answer, on
// while a bridge is fully down.
enum : uint32_t { kGlobalLowerA = 64, kGlobalLowerB = 65, kGlobalFar2 = 66, kGlobalFar1 = 67 };
enum : uint32_t { kGlobalGate14 = 68, kGlobalGate15 = 69, kSysFlagGuards = 12, kGameFlagScene = 0x80000000u };
enum : int { kSlotAmbush1 = 1, kSlotAmbush3 = 3, kSlotAmbush4 = 4, kSlotAmbush7 = 7, kSlotAmbush8 = 8 };
// kCountMax is 31 because the spawn count is kept in five flags.
enum : int { kBlockCollision = 1, kWheelMeshEntry = 3, kCountMax = 31, kHighRank = 7 };
// Both ends belong to the range; CountEnemies, FarEnemy and ClearEnemies rely on the same pair.
constexpr int kEnemyFirst = 0x10, kEnemyLast = 0x20;
constexpr float kBridgeStep = 15.0f, kBridgeDown = 150.0f;
constexpr Vec4 kWheelPoint{0.0f, 7000.0f, -40900.0f, 1.0f};

// ---- The spawn count (five room flags) ------------------------------------------------------------

int GetCount() {
  // Example: flags 15 and 17 on give 1 + 4 = 5.
  int v = 0;
  for (int b = 0; b < 5; ++b) v |= RoomFlagIs(kFlagCountFirst + static_cast<uint32_t>(b)) ? 1 << b : 0;
  return v;
}
// Writes all five flags, on or off, so no bit of the old value survives. Bits above the fifth are
// lost: 32 would read back as 0, which is why Spawner caps the value.
void SetCount(int v) {
  for (int b = 0; b < 5; ++b) {
    if (v & (1 << b))
      RoomFlagOn(kFlagCountFirst + static_cast<uint32_t>(b));
    else
      RoomFlagOff(kFlagCountFirst + static_cast<uint32_t>(b));
  }
}

ActorHandle* Slot(int n) { return &g_work->handles[n]; }
// Ties one enemy set entry to a handle slot; false means no unit was bound.
bool Bind(int slot, int entry, int mark) {
  const bool bound = ActorBindEnemy(Slot(slot), entry, kSelector, 0, 1, mark);
  RoomTrace("Bind slot %d entry %d %s", slot, entry, bound ? "made" : "none");
  return bound;
}

// ---- The arena spawner and the flankers ------------------------------------------------------------

void Spawner(int n) {
  // Active from the gate scene, which sets kFlagSpawner, until the wheel flag is on. The argument
  // n is this frame's living enemies, while the count below is spawns made so far and does not
  // fall when enemies die.
  if (!RoomFlagIs(kFlagSpawner) || RoomFlagIs(kFlagWheel)) return;
  if (g_work->spawnTimer > 0) {
    --g_work->spawnTimer;
    return;
  }
  const int count = GetCount();
  const bool liftUp = RoomFlagIs(kFlagLift);
  // With the lift down two spawns are allowed; with it up the limit is nine in total, and only for
  // a difficulty mode above 3.
  const bool room = (!liftUp && count < 2) || (g_SystemWork->game.difficultyMode > 3 && liftUp && count < 9);
  if (!room) return;
  // Reloaded before the crowd test, so an attempt lost to six or more living enemies costs a full
  // period of 190 or 300 frames.
  g_work->spawnTimer = liftUp ? 300 : 190;
  RoomTrace("Spawner reload %d with %d", g_work->spawnTimer, n);
  if (n >= 6) return;
  int entry;
  const ModelObject* player = g_PlayerUnit;
  // Picks the entry set by the player's side of z -30000. Beyond it, spawn counts 0 and 5 give
  // entry 81, count 3 gives 80, and the rest alternate between 65 and 64 through a toggled bit.
  if (player && player->position.z < -30000.0f) {
    if (count == 0 || count == 5)
      entry = 81;
    else if (count == 3)
      entry = 80;
    else
      entry = (g_work->altFar ^= 1) ? 65 : 64;
  } else {
    // Nearer side: counts 0 and 5 give entry 80, the rest alternate between 40 and 20.
    entry = count == 0 || count == 5 ? 80 : (g_work->altNear ^= 1) ? 40 : 20;
  }
  RoomTrace("Spawner entry %d count %d", entry, count);
  EnemyBase* unit = SpawnEntry(entry);
  // A failed spawn leaves the count alone, so the same step is tried again after the timer.
  if (!unit) return;
  // A temporary handle, just to engage the unit; the lasting one was stored by KeepExtra inside
  // SpawnEntry.
  ActorHandle h;
  if (ActorBindUnit(&h, unit, 0)) ActorEngage(&h);
  g_SystemWork->game.enemySet[entry][EM_SET_ENTRY_STATE] |= EM_SET_STATE_CREATED;
  SetCount(count + 1 > kCountMax ? kCountMax : count + 1);
}

// The flank table: 9 zones (player z above -12000 / -38000 to -12000 / below; x above 5000 / between
// / below -5000) of three points each.
constexpr Vec4 kFlank[9][3] = {
    {{0, 4000, -4530, 1}, {0, 4000, -19860, 1}, {10779, 4000, -31260, 1}},
    {{-10779, 4000, -8344, 1}, {10779, 4000, -8344, 1}, {10779, 4000, -31260, 1}},
    {{0, 4000, -4530, 1}, {0, 4000, -19860, 1}, {-10779, 4000, -31260, 1}},
    {{0, 4000, -4530, 1}, {0, 4000, -19860, 1}, {10779, 0, -50252, 1}},
    {{0, 4000, -4530, 1}, {-10779, 4000, -28060, 1}, {10779, 4000, -28060, 1}},
    {{0, 4000, -4530, 1}, {0, 4000, -19860, 1}, {-10779, 0, -50252, 1}},
    {{10779, 4000, -31260, 1}, {0, 4000, -19860, 1}, {-7309, 0, -50252, 1}},
    {{-10779, 4000, -31260, 1}, {10779, 4000, -31260, 1}, {0, 4000, -19860, 1}},
    {{-10779, 4000, -31260, 1}, {0, 4000, -19860, 1}, {7300, 0, -50252, 1}},
};

}  // namespace

// The player's flank zone by his x and z.
int FlankZone(float x, float z) {
  // The limits are strict, so z of exactly -12000 falls in row 1 and x of exactly 5000 in column
  // 1. Example: x 6000, z -20000 gives row 1, column 0, zone 3.
  const int row = z > -12000.0f ? 0 : z > -38000.0f ? 1 : 2;
  const int column = x > 5000.0f ? 0 : x < -5000.0f ? 2 : 1;
  return 3 * row + column;
}

namespace {

// Squared, so callers compare against a squared range.
float Dist2(const Vec4& a, const Vec4& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// The farthest active common enemy within the range, only when the running farthest was raised at
// least twice in the scan.
EnemyBase* FarEnemy(float range) {
  const ModelObject* player = g_PlayerUnit;
  if (!player) return nullptr;
  EnemyBase* best = nullptr;
  float bestD2 = 0.0f;
  int raised = 0;
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* u = static_cast<EnemyBase*>(o);
    // The same test as in CountEnemies: id in range, unit live and state bit 5 on. Keep the two
    // alike, since Flankers relies on both.
    if (u->id < kEnemyFirst || u->id > kEnemyLast || !UnitIsLive(u) || !(u->stateBits & (1u << 5))) continue;
    ActorHandle h;
    if (!ActorBindUnit(&h, u, 0) || ActorIsWaiting(&h)) continue;
    const float d2 = Dist2(u->position, player->position);
    // Units at the range or beyond are out. The result depends on pool order: distances 3000 then
    // 5000 raise the best twice and return the second unit, while 5000 then 3000 raise it once and
    // return null.
    if (d2 < range * range && d2 > bestD2) bestD2 = d2, best = u, ++raised;
  }
  return raised >= 2 ? best : nullptr;
}

void Flankers(int n) {
  // Needs six or more enemies before the wheel turns. The timer stands still while this test
  // fails.
  if (RoomFlagIs(kFlagWheel) || n <= 5) return;
  if (g_work->flankTimer > 0) {
    --g_work->flankTimer;
    return;
  }
  if (EnemyBase* far = FarEnemy(10000.0f); far && g_PlayerUnit) {
    const int zone = FlankZone(g_PlayerUnit->position.x, g_PlayerUnit->position.z);
    RoomTrace("Flank zone %d point %d", zone, g_work->flankCycle);
    ActorHandle h;
    if (ActorBindUnit(&h, far, 0)) ActorCallOp16(&h, &kFlank[zone][g_work->flankCycle], 12);
    // Steps 0, 1, 2 and back to 0, so successive flankers go to different points of the zone's
    // row.
    g_work->flankCycle = (g_work->flankCycle + 1) % 3;
  }
  // Reloaded even when no enemy was found, so an empty scan also waits 750 frames.
  g_work->flankTimer = 750;
}

// ---- Bridges, gates, music ------------------------------------------------------------------------

// One bridge a frame: stepped, then tested (lowered past 150, raised at 150 or less), then clamped.
void Bridge(float* depth, bool lower, uint32_t flag, int object) {
  *depth += lower ? kBridgeStep : -kBridgeStep;
  // Going down from 0, ten steps reach exactly 150, which is not past it; the eleventh gives 165,
  // is cut back to 150 and sets the flag. A bridge held down repeats this each frame, and the flag
  // test keeps the sound to one playing.
  if (*depth > kBridgeDown) {
    *depth = kBridgeDown;
    if (!FlagArrayTest(flag)) {
      RoomSoundOf(ROOM_SOUND_CATEGORY, 8, SetObjGet(object) ? &SetObjGet(object)->position : nullptr);
      RoomGlobalOn(flag);
    }
  } else if (FlagArrayTest(flag)) {
    // Going up, the first step from 150 to 135 already clears the flag and plays the sound.
    RoomSoundOf(ROOM_SOUND_CATEGORY, 9, SetObjGet(object) ? &SetObjGet(object)->position : nullptr);
    RoomGlobalOff(flag);
  }
  // A raised bridge still steps to -15 each frame and is brought back to 0 here.
  if (*depth < 0.0f) *depth = 0.0f;
  RoomSetObjSetY(object, -*depth);
}

void Bridges() {
  // Bridge A also goes down once the lift flag is on, even without its own request.
  Bridge(&g_work->bridgeA, FlagArrayTest(kGlobalLowerA) || RoomFlagIs(kFlagLift), kGlobalBridgeA, kObjBridgeA);
  Bridge(&g_work->bridgeB, FlagArrayTest(kGlobalLowerB), kGlobalBridgeB, kObjBridgeB);
  // The bridges' floors (the walls of areas 27 and 28) go down with them.
  St2AreaWallsAt(27, Vec4{-5700.79f, 124.796f - g_work->bridgeB, -67214.7f, 1.0f});
  // The pairing is crossed by number: area 28 belongs to bridge A and 27 to B. Fully down, the
  // height is 124.796 - 150 = -25.204.
  St2AreaWallsAt(28, Vec4{3425.79f, 124.796f - g_work->bridgeA, -67283.7f, 1.0f});
}

void Gates() {
  // GateScene opens the gates itself; without this exit a gate whose flag is off would be closed
  // again during the scene.
  if (FlagArrayTest(kGlobalGateScene)) return;
  for (const auto& [instance, flag] : {std::pair{14, kGlobalGate14}, std::pair{15, kGlobalGate15}}) {
    EnemyBase* gate = nullptr;
    if (!EtcGetGate(instance, &gate)) continue;
    const bool open = FlagArrayTest(flag) != 0;
    // Orders are given only from a settled state, so a gate that is neither closed nor open is
    // left to finish moving.
    if (open && EmGateGetState(gate) == GATE_CLOSED)
      ROOM_CALL(EmGateOpen, gate, 0);
    else if (!open && EmGateGetState(gate) == GATE_OPEN)
      ROOM_CALL(EmGateClose, gate, 0);
  }
}

void Music() {
  const bool fight = ActorNearestToPlayer(nullptr) || FlagArrayTest(kGlobalMusic);
  if (fight) {
    // Once the winches are done no music is started here; music still playing is stopped by the
    // branch below when the fight ends.
    if (RoomFlagIs(kFlagWinchesDone)) return;
    // When the winch phase begins under running music, that music is stopped and the sound set
    // changed, and the block below restarts it in the same call. soundSetSwitched keeps this from
    // repeating.
    if (RoomFlagIs(kFlagWinchPhase) && !g_work->soundSetSwitched && g_work->musicOn) {
      ROOM_CALL(BgmRoomStop, 3);
      g_work->musicOn = 0;
      ROOM_CALL(BgmSetRoomSoundSet, 0x208, 1);
    }
    if (!g_work->musicOn) {
      ROOM_CALL(BgmRoomPlay, 1, 0, 1);
      g_work->musicOn = 1;
      if (RoomFlagIs(kFlagWinchPhase)) g_work->soundSetSwitched = 1;
    }
  } else if (g_work->musicOn) {
    ROOM_CALL(BgmRoomStop, 3);
    g_work->musicOn = 0;
  }
}

// ---- Scripts ----------------------------------------------------------------------------------------

void Ambush(uint32_t) {
  // Staggered opening: slots 3 and 4 engage after 30 frames, slot 1 is sent to the player's
  // position after 60, and slots 7 and 8 join after 105.
  EvtWait(30);
  ActorEngage(Slot(kSlotAmbush3));
  ActorEngage(Slot(kSlotAmbush4));
  EvtWait(30);
  if (g_PlayerUnit) ActorCallOp16(Slot(kSlotAmbush1), &g_PlayerUnit->position, 8);
  EvtWait(45);
  ActorEngage(Slot(kSlotAmbush7));
  ActorEngage(Slot(kSlotAmbush8));
  const Vec4 first[2] = {{10278.0f, 4000.0f, -10008.0f, 1.0f}, {-10278.0f, 4000.0f, -10088.0f, 1.0f}};
  const Vec4 second[2] = {{1023.0f, 4000.0f, -7747.0f, 1.0f}, {-1023.0f, 4000.0f, -7747.0f, 1.0f}};
  const int slots[2] = {kSlotAmbush7, kSlotAmbush8};
  // Remembers for slots 7 and 8 whether the second point has been given. Their path is first
  // point, second point, then engage.
  bool sentOn[2] = {false, false};
  for (int k = 0; k < 2; ++k) ActorCallOp16(Slot(slots[k]), &first[k], 12);
  for (;;) {
    // Ends once neither of the two is active; the other ambush slots do not matter here.
    if (!ActorIsActive(Slot(slots[0])) && !ActorIsActive(Slot(slots[1]))) break;
    for (int k = 0; k < 2; ++k) {
      // Action 0 is taken as the last order being finished; until then the unit is left alone.
      if (!ActorIsLive(Slot(slots[k])) || ActorGetAction(Slot(slots[k])) != 0) continue;
      if (!sentOn[k]) {
        sentOn[k] = true;
        ActorCallOp16(Slot(slots[k]), &second[k], 12);
      } else {
        // Repeated whenever the unit is back at action 0, so it does not stay idle after the
        // second point.
        ActorEngage(Slot(slots[k]));
      }
    }
    EvtWait(1);
  }
  EvtWait(1);
  EvtTaskEnd();
}

void GateScene() {
  // The flag does two jobs: it keeps the scene from playing twice and it starts Spawner. The scene
  // waits for frames, so it must be called from a task, as Area21 does.
  if (RoomFlagIs(kFlagSpawner)) return;
  RoomFlagOn(kFlagSpawner);
  Bind(28, 35, 1);
  Bind(30, 37, 1);
  for (int s = 28; s <= 31; ++s) ActorSetPauseRun(Slot(s), 1);
  SceEventLock(1);
  RoomGlobalOn(kGlobalGateScene);
  RoomCamera(10);
  EvtWait(1);
  const Vec4 g1{-10278.0f, 4000.0f, -29000.0f, 1.0f}, g2{10278.0f, 4000.0f, -29000.0f, 1.0f};
  ActorCallOp16(Slot(1), &g1, 12);
  ActorCallOp16(Slot(3), &g2, 12);
  EnemyBase *gate14 = nullptr, *gate15 = nullptr;
  // Both gates must be found; if one is missing the scene plays without opening either.
  const bool gates = EtcGetGate(14, &gate14) && EtcGetGate(15, &gate15);
  // One frame of the scene: the open order is given again to both gates, then a frame passes. The
  // camera waits below go through it so the orders do not stop.
  const auto frame = [&] {
    if (gates) {
      EmGateOpen(gate14, 0);
      EmGateOpen(gate15, 0);
    }
    EvtWait(1);
  };
  for (int i = 0; i < 65; ++i) frame();
  RoomCamera(11);
  for (int i = 0; i < 45; ++i) frame();
  while (!CamMoveDone()) frame();
  CamReturnToArea(0);
  SceEventUnlock(0);
  // Hands the gates back to Gates, which from now on opens or closes them by their own flags.
  RoomGlobalOff(kGlobalGateScene);
  for (int s = 28; s <= 31; ++s) ActorSetPauseRun(Slot(s), 0);
}

// Area routine: the gate scene plays only while four or fewer enemies are left. With more, the
// task just ends and the flag stays off.
void Area21(uint32_t) {
  if (CountEnemies() <= 4) GateScene();
  EvtTaskEnd();
}

// The two far areas differ in limit and flag: up to three enemies with global 67 here, up to five
// with global 66 in AreaFar2.
void AreaFar1(uint32_t) {
  if (CountEnemies() <= 3 && FlagArrayTest(kGlobalFar1)) RoomFlagOn(kFlagFarSide);
  EvtTaskEnd();
}
void AreaFar2(uint32_t) {
  if (CountEnemies() <= 5 && FlagArrayTest(kGlobalFar2)) RoomFlagOn(kFlagFarSide);
  EvtTaskEnd();
}

void PartnerScene(uint32_t) {
  while (!(g_PlayerUnit && PlIsIdleState(static_cast<EnemyBase*>(g_PlayerUnit))) || !AreaCanLeaveRoom()) EvtWait(1);
  // Tested after the wait, because the winch phase may have begun in the meantime; the scene flag
  // is then left off.
  if (RoomFlagIs(kFlagWinchPhase)) return EvtTaskEnd();
  RoomFlagOn(kFlagPartnerScene);
  SceEventLock(1);
  g_SystemWork->room.gameFlags |= kGameFlagScene;
  auto* partner = static_cast<EnemyBase*>(g_PartnerUnit);
  // Paired with EmHitClear near the end of the scene.
  if (partner) EmHitSetTimer(&partner->hitRecord, 0, 128);
  RoomPauseRun(g_PlayerUnit, 1);
  RoomPauseRun(partner, 1);
  const Vec4 playerAt{0.0f, 7000.0f, -52998.0f, 1.0f}, playerTurn{0.0f, 1.58f, 0.0f, 0.0f};
  const Vec4 partnerAt{448.0f, 7000.0f, -51764.0f, 1.0f}, partnerTurn{0.0f, 1.44f, 0.0f, 0.0f};
  if (ModelObject* p = g_PlayerUnit) ModelSetPos(p, &playerAt), ModelSetRot(p, &playerTurn);
  if (partner) {
    ModelSetPos(partner, &partnerAt);
    ModelSetRot(partner, &partnerTurn);
    // Gives the partner the PartnerTurn routine after it has been placed; the loop further down
    // waits for its state bit 0x1000000 to go off.
    PartnerSetOwnRoutine(PartnerTurn, nullptr);
  }
  RoomCamera(15);
  EvtWait(15);
  RoomSound(4);
  RoomMessage(2, 160);
  RoomCameraWait();
  RoomCamera(16);
  EvtWait(15);
  RoomMessage(3, 160);
  EvtWait(1);
  while (g_PartnerUnit && (ScePlayerPortGet().PartnerGetStateBits() & 0x1000000u)) EvtWait(1);
  CamReturnToArea(0);
  // The pointer was taken before many frames of waiting, so it is used only if it is still the
  // current partner.
  if (partner && g_PartnerUnit == partner) EmHitClear(&partner->hitRecord);
  g_SystemWork->room.gameFlags &= ~kGameFlagScene;
  SceEventUnlock(0);
  RoomPauseRun(g_PlayerUnit, 0);
  RoomPauseRun(g_PartnerUnit, 0);
  // Set before the snapshot, so the checkpoint carries it and R208Init then starts ClearEnemies.
  RoomFlagOn(kFlagPartnerDone);
  RoomSnapshotSave();
  EvtTaskEnd();
}

// Waits one frame before removing the common enemies, so the removal comes after R208Init has done
// its binding.
void ClearEnemies(uint32_t) {
  EvtWait(1);
  SceRemoveEnemies(kEnemyFirst, kEnemyLast);
  EvtTaskEnd();
}

// While nobody cranks: the lift's and the winches' motions held, the partner's body in mode 0.
void MotionHold(uint32_t) {
  // Runs for the whole stay and sets the frozen flag anew each frame while nobody cranks. It never
  // clears the flag, so cranking code has to do that itself.
  for (;;) {
    const bool partnerOwn = g_PartnerUnit && (ScePlayerPortGet().PartnerGetStateBits() & 0x1000000u);
    if (!FlagArrayTest(kGlobalPlayerCranks) && !partnerOwn) {
      for (int n : {kObjLift, kObjWinchA, kObjWinchB})
        if (ModelObject* o = SetObjGet(n)) o->motion.playFlags |= MOT_PLAY_FROZEN;
      if (auto* partner = static_cast<EnemyBase*>(g_PartnerUnit)) HitBodySetMode(&partner->body, 0);
    }
    EvtWait(1);
  }
}

// The ambush's placement: rank 7 and above takes the second entries, the kills carried both ways.
void Placement() {
  const bool high = g_SystemWork->game.rank >= kHighRank;
  // Read as columns: position k gives the entry at low rank, the entry at high rank and the slot.
  // Entries 3 and 7 are the same at both ranks.
  const int low[6] = {3, 5, 6, 7, 1, 17}, upper[6] = {3, 95, 96, 7, 97, 94}, slots[6] = {1, 3, 4, 5, 7, 8};
  // Positions 0 and 3 are left out, having one entry for both ranks. Example: at rank 7 a kill
  // recorded for entry 5 is copied to 95, so an enemy beaten at a lower rank stays dead. This must
  // come before the binding below.
  for (int k : {1, 2, 4, 5}) {
    const int from = high ? low[k] : upper[k], to = high ? upper[k] : low[k];
    if (EmSetIsKilled(from, kSelector)) EmSetKillBitSet(to, kSelector);
  }
  for (int k = 0; k < 6; ++k) Bind(slots[k], high ? upper[k] : low[k], 0);
}

}  // namespace

// Counts living common enemies; with high set, only those at y 9000 or above.
int CountEnemies(bool high) {
  int n = 0;
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* u = static_cast<EnemyBase*>(o);
    if (u->id < kEnemyFirst || u->id > kEnemyLast || !UnitIsLive(u) || !(u->stateBits & (1u << 5))) continue;
    if (!high || u->position.y >= 9000.0f) ++n;
  }
  return n;
}

// Stores a handle for a unit outside the fixed slots. The array has a fixed size and extraCount
// only grows here; when it is full the unit still exists but false is returned.
bool KeepExtra(ModelObject* unit) {
  if (g_work->extraCount >= kExtraHandles) {
    RoomFault("extra handles full: unit not kept");
    return false;
  }
  ActorBindUnit(&g_work->extraHandles[g_work->extraCount++], unit, 1);
  return true;
}

// Spawns straight from the entry table, which holds this room's entries only while its list is
// kSelector; otherwise null. The entry is used as an index unchecked.
EnemyBase* SpawnEntry(int entry) {
  if (g_SystemWork->game.enemySetList != kSelector) return nullptr;
  EnemyBase* unit = EmSpawnFromEntry(g_SystemWork->game.enemySet[entry]);
  RoomTrace("SpawnEntry %d %s", entry, unit ? "made" : "none");
  if (unit) KeepExtra(unit);
  return unit;
}

void LastStand() {
  if (RoomFlagIs(kFlagLastStand)) return;
  RoomFlagOn(kFlagLastStand);
  // Counted once, before anything is added. With exactly one enemy left both groups come; with
  // none, two or three only the first does.
  const int n = CountEnemies();
  if (n <= 3) {
    SpawnEntry(32);
    SpawnEntry(34);
    Bind(11, 13, 1);
  }
  if (n == 1) {
    Bind(9, 60, 1);
    Bind(10, 61, 1);
  }
}

static void BindGuards() {
  // Slots 22 to 26 take entries 170 to 174 in step.
  for (int k = 0; k < 5; ++k) Bind(22 + k, 170 + k, 1);
}

// First call only; R208Init goes to BindGuards directly because the flag would stop it here.
void Guards() {
  if (RoomFlagIs(kFlagGuards)) return;
  RoomFlagOn(kFlagGuards);
  BindGuards();
}

// Lets go of live units whose staying state is not 1, in both handle arrays. R208Frame's own
// clean-up covers the fixed slots and spent units only.
void ReleaseFinished() {
  for (ActorHandle& h : g_work->handles)
    if (ActorIsLive(&h) && ActorIsStaying(&h) != 1) ActorRelease(&h);
  for (ActorHandle& h : g_work->extraHandles)
    if (ActorIsLive(&h) && ActorIsStaying(&h) != 1) ActorRelease(&h);
}

// Turns the wheel's collision to match the model, about a fixed point. Does nothing if either is
// missing.
void WheelHitPlace() {
  const ModelObject* wheel = SetObjGet(kObjWheel);
  if (!g_work->wheelHit || !wheel) return;
  HitObjSetMatrix(g_work->wheelHit, &kWheelPoint, &wheel->rotation);
}

}  // namespace r208

using namespace r208;

void R208Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  // Longer than the later 750 frames, and counted only while Flankers has its six enemies.
  g_work->flankTimer = 900;
  // Static, so the rows outlive this function after their addresses are handed over.
  static const HitSurfaceRow kRow4 = {1, {{1, 44}, {1, 47}, {1, 46}, {1, 45}, {1, 32}, {1, 32}, {1, 43}, {1, 47}}};
  static const HitSurfaceRow kRow5 = {1, {{1, 18}, {1, 21}, {1, 20}, {1, 19}, {1, 16}, {1, 16}, {1, 17}, {1, 21}}};
  HitSysSetSlotParams(&HitSysEat, 4, &kRow4);
  HitSysSetSlotParams(&HitSysEat, 5, &kRow5);
  Placement();
  RoomAreaSet(6, AreaFar1);
  RoomAreaSet(7, AreaFar1);
  RoomAreaSet(8, AreaFar2);
  RoomAreaSet(9, AreaFar2);
  RoomAreaSet(21, Area21);
  if (!RoomFlagIs(kFlagPartnerScene)) RoomAreaSet(16, PartnerScene);
  uint32_t length = 0;
  // Has to come before the lift block below, since WheelHitPlace needs the collision object. If
  // the data is missing or refused, wheelHit stays null and the room goes on without it.
  if (const uint8_t* mesh = RoomDataBlock(kBlockCollision, &length)) {
    g_work->wheelHit = ROOM_CALL(HitObjCreate, &HitSysEat, mesh, length, &kWheelPoint, nullptr, kWheelMeshEntry);
    if (!g_work->wheelHit) RoomFault("st2/r208.dat: block %d entry %d refused", kBlockCollision, kWheelMeshEntry);
  } else {
    RoomFault("st2/r208.dat: no block %d", kBlockCollision);
  }
  if (RoomFlagIs(kFlagLift)) {
    RoomSetObjsShow({kObjLift, kObjLiftBase}, true);
    AreaEnable(13, 1);
    if (RoomFlagIs(kFlagWheel)) {
      // 2.0943952 radians is 120 degrees: the wheel is shown already turned, and its collision
      // follows on the next line.
      if (ModelObject* wheel = RoomSetObjMoved(kObjWheel)) wheel->rotation.x = 2.0943952f;
      WheelHitPlace();
      AreaEnable(3, 0);
    } else {
      RoomAreaSet(2, Area2Crank);
    }
  } else {
    RoomSetObjsShow({kObjLift, kObjLiftBase}, false);
    AreaEnable(13, 0);
    RoomStart(Ambush);
  }
  if (RoomFlagIs(kFlagWinchesDone)) {
    RoomAreasEnable({29, 30}, 0);
  } else {
    // The areas get their routine here, but R208Frame decides each frame whether they are on.
    RoomAreaSet(14, WinchPhase);
    RoomAreaSet(22, WinchPhase);
    RoomGlobalOn(kGlobalMusic);
  }
  for (int n : {kObjPlatformA, kObjPlatformB}) RoomSetObjMoved(n);
  // A platform that is already done keeps its place and gets its collision; otherwise it starts at
  // height 2900.
  if (RoomFlagIs(kFlagPlatformA))
    PlatformCollision(true);
  else
    RoomSetObjSetY(kObjPlatformA, 2900.0f);
  if (RoomFlagIs(kFlagPlatformB))
    PlatformCollision(false);
  else
    RoomSetObjSetY(kObjPlatformB, 2900.0f);
  EnemyBase *gate14 = nullptr, *gate15 = nullptr;
  if (EtcGetGate(14, &gate14) && EtcGetGate(15, &gate15)) {
    // Both gates start closed, and Gates then opens those whose flag is on.
    EmGateSetClosed(gate14);
    EmGateSetClosed(gate15);
  }
  if (RoomFlagIs(kFlagPartnerDone)) {
    if (SysFlagTest(kSysFlagGuards)) BindGuards();  // at every such entry, not only the first
    RoomStart(ClearEnemies);
  }
  RoomStart(MotionHold, 0, ROOM_TASK_GAME_PAUSE);
  RoomEffect(nullptr, 1, 7, 3073, 0);
}

void R208Frame() {
  if (!g_work) return;
  Music();
  // Both bridges must be down, or the skip key held. The flag goes on in the same frame, so
  // LiftScene starts once; it also lowers bridge A and changes Spawner's limits.
  if (!RoomFlagIs(kFlagLift) && ((FlagArrayTest(kGlobalBridgeA) && FlagArrayTest(kGlobalBridgeB)) || SceSkipKeyHeld(0))) {
    RoomFlagOn(kFlagLift);
    RoomStart(LiftScene);
  }
  Gates();
  // Taken once and shared, so a unit made by Spawner this frame does not count for Flankers until
  // the next.
  const int n = CountEnemies();
  Spawner(n);
  Flankers(n);
  for (ActorHandle& h : g_work->handles)
    if (ActorIsLive(&h) && ActorIsSpent(&h)) ActorRelease(&h);
  const ModelObject* partner = g_PartnerUnit;
  // The partner test comes before its position is read; the two lines below are covered too, since
  // they look at x only when upper is true.
  const bool upper = !RoomFlagIs(kFlagWinchPhase) && partner && partner->position.z < -58000.0f &&
                     partner->position.y > 1000.0f && AreaPartnerNear();
  // Area 14 serves x above 5000 and area 22 x below -5000; between them neither is on.
  AreaEnable(14, upper && partner->position.x > 5000.0f);
  AreaEnable(22, upper && partner->position.x < -5000.0f);
  Bridges();
  // The request flag stays on until the partner's state bit 0x800000 is seen, and is then cleared
  // so the look starts once.
  if (FlagArrayTest(kGlobalPartnerLook) && (ScePlayerPortGet().PartnerGetStateBits() & 0x800000u)) {
    if (auto* p = static_cast<EnemyBase*>(g_PartnerUnit)) EmHitSetTimer(&p->hitRecord, 0, 128);
    PartnerSetOwnRoutine(PartnerLook, nullptr);
    RoomGlobalOff(kGlobalPartnerLook);
  }
  // Plays the wheel sound each time the count reaches 60, then starts counting afresh.
  if (g_work->crankSeCount >= 60) {
    g_work->crankSeCount = 0;
    RoomSound(2, SetObjGet(kObjWheel) ? &SetObjGet(kObjWheel)->position : nullptr);
  }
}
