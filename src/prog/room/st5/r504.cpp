// Room 0x504: the square on return. Before the gate event of room 0x507 (progress flag 193) it calls in
// a first group and wakes four of them when entry 67 is alerted; after it, it restores a larger
// population by what was done, runs the walk event once, places the marked enemy (entry 25) whose death
// leaves an examinable body, and keeps its three devices' states in room flags 6 to 8.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/device/obj_device.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/vault/em_vault_panel.h"
#include "prog/room/frame/room_common.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_middle.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// R504Init and Restore branch on these flags at the next entry. Area28, Area29 and Walk set theirs
// as their first step, so leaving midway does not run them again; Wake sets its flag last, so an
// unfinished watch is started again.
enum : uint32_t {
  kFlagArea28 = 0,
  kFlagWoken = 1,
  kFlagMarkedDead = 2,
  kFlagWalk = 3,
  kFlagFirstGroup = 4,
  kFlagRestored = 5,
  kFlagDevice = 6,  // 6, 7, 8: devices 0 to 2 stand changed
  kFlagReserve = 9,
};
enum : uint8_t { kModuleLater = 68, kModuleFirst = 21, kTypeLater = 68 };
enum : uint16_t { kRoomBridge = 0x506 };
enum : int { kSlots = 13, kEntryMarked = 25, kMaxLive = 8 };
// The entry each slot binds.
constexpr int kSlotEntries[kSlots] = {40, 41, 26, 27, 30, 34, 35, 36, 68, 76, 42, 43, 77};
constexpr int kDeviceInstances[3] = {5, 6, 7};
const Vec4 kMarkedHome{-14177.0f, 2709.0f, 33600.0f, 1.0f};
constexpr float kMarkedYaw = 2.91f;

// Slots 0 and 1 hold the pair present before Walk, 2 to 9 the group that replaces it, and 10 to 12
// the reserve that Area29 admits. A slot number is also the index into kSlotEntries.
struct R504Work {
  ActorHandle marked;
  ActorHandle slots[kSlots];
  RoomUnitRef device[3];
};
R504Work* g_work = nullptr;

void Bind(int slot) { ActorBindSlot(slot, kSlotEntries[slot], 0, g_work->slots); }
// Both ends are included, and first above last binds nothing. With apart set, one frame passes
// between binds but none before the first, so such a call has to come from a task; Restore runs
// inside R504Init and passes false.
void BindRange(int first, int last, bool apart) {
  for (int slot = first; slot <= last; ++slot) {
    if (apart && slot != first) EvtWait(1);
    Bind(slot);
  }
}
int LiveLater() { return SceCountEnemies(kTypeLater, -1); }
// The reserve (slots 10 to 12) topped up to at most eight live enemies of type 68.
void TopUpReserve(int n, bool apart) {
  // By the live count n: six or fewer binds slots 10 to 12, seven binds 11 and 12, eight binds 12
  // alone, and nine or more binds none.
  if (n > kMaxLive) return;
  BindRange(n <= 6 ? 10 : n == 7 ? 11 : 12, 12, apart);
}
ObjDevice* Device(int i) { return RoomUnit<ObjDevice>(g_work->device[i]); }

// ---- First layout -------------------------------------------------------------------------------------

void CallFirst() {
  RoomFlagOn(kFlagFirstGroup);
  for (int entry : {20, 21, 22, 23, 28, 31, 52, 67, 74, 79}) St5BringIn(entry);
}

void Area28(uint32_t) {
  RoomFlagOn(kFlagArea28);
  EnemyBase* e = ActorFindEnemy(24, -1, 0, 1, 1);
  ActorHandle h{};
  // Until Wake has set its flag, entering the area does no more than mark it used. The handle is
  // local because entry 24 has no slot in the work block.
  if (e && RoomFlagIs(kFlagWoken) && ActorBindUnit(&h, e, 0)) ActorCallOp12(&h);
  EvtTaskEnd();
}

void Wake(uint32_t) {
  St5WakeWhenAlerted({67}, {21, 22, 23, 24});
  RoomFlagOn(kFlagWoken);
  EvtTaskEnd();
}

// ---- Second layout ------------------------------------------------------------------------------------

void Body(uint32_t) {
  ModelObject* unit = ActorGet(&g_work->marked);
  if (!unit) return EvtTaskEnd();
  CamFocusPlayerParts(unit);
  SceEventLock(1);
  RoomPauseRun(unit, 1);
  RoomMessage(23, SCE_STYLE_CAMERA);
  SceEventUnlock(0);
  CamReturnToAreaEx();
  EvtTaskEnd();
}

// The marked enemy's death: once its active bit has gone, an examinable area on its body.
void MarkedDead(uint32_t handle) {
  // The unit is looked up from its handle again after each wait, because it may be gone by then
  // and a kept pointer would be stale. The wait ends when the unit vanishes or its flag 5 clears.
  auto* unit = static_cast<EnemyBase*>(AreaUnitFromHandle(handle));
  RoomPauseRun(unit, 0);
  while ((unit = static_cast<EnemyBase*>(AreaUnitFromHandle(handle))) && EmFlagTest(unit, 5)) EvtWait(1);
  // Set in both outcomes, so later entries neither bind this enemy nor watch for its death again.
  // The area needs a body, so it is added only if the unit still resolves.
  RoomFlagOn(kFlagMarkedDead);
  if (unit) {
    const Vec4 corners[4] = {{750, 0, -750, 1}, {750, 0, 750, 1}, {-750, 0, 750, 1}, {-750, 0, -750, 1}};
    const int area = AreaAddOnUnit(unit, corners, 1000.0f, 1, 8, 1, 1, 0.0f, 0.0f, 1, ROOM_TASK_LEVEL, Body, 0, 2);
    RoomTrace("Body area %d", area);
  }
  EvtTaskEnd();
}

void Restore() {
  // If the first group was ever called in, its entries are marked killed on the first entry with
  // the later layout, together with 24, which CallFirst does not list. kFlagRestored keeps this
  // from being repeated.
  if (RoomFlagIs(kFlagFirstGroup) && !RoomFlagIs(kFlagRestored))
    St5MarkKilled({20, 21, 22, 23, 24, 28, 31, 52, 67, 74, 79});
  RoomFlagOn(kFlagRestored);
  St5BringIn(54);
  St5BringIn(129);
  if (!RoomFlagIs(kFlagMarkedDead)) {
    ActorBindEnemy(&g_work->marked, kEntryMarked, -1, 1, 1, 1);
    if (EnemyBase* unit = ActorGetEnemy(&g_work->marked)) {
      unit->ClearDropItem();
      ROOM_CALL(EvtWatchDead, unit, ROOM_TASK_LEVEL, MarkedDead, AreaUnitHandle(unit), ROOM_TASK_INHERIT);
    }
  }
  // Until the walk has run, only the pair is bound, even if the reserve flag is already set.
  if (!RoomFlagIs(kFlagWalk)) {
    BindRange(0, 1, false);
  } else if (RoomFlagIs(kFlagReserve) && g_SystemWork->game.previousRoom == kRoomBridge) {
    BindRange(10, 12, false);
    const int n = LiveLater();
    // The higher the count, the later the starting slot: 3 binds slots 4 to 9, 8 binds slot 9
    // alone, and 0 or 1 starts at 2, since slots 0 and 1 belong to the time before the walk.
    if (n <= kMaxLive) BindRange(n + 1 > 2 ? n + 1 : 2, 9, false);
  } else {
    BindRange(2, 9, false);
    if (RoomFlagIs(kFlagReserve)) TopUpReserve(LiveLater(), false);
  }
}

void Area29(uint32_t) {
  RoomFlagOn(kFlagReserve);
  // The cull comes before the count, so TopUpReserve is given the number that remains.
  ROOM_CALL(ActorCullFarthest, 6, kSlots, 1, g_work->slots);
  const int n = LiveLater();
  TopUpReserve(n, n <= 6);
  EvtTaskEnd();
}

void PauseRunWalkers(int on) {
  RoomPauseRun(ActorGet(&g_work->marked), on);
  for (int slot = 2; slot <= 9; ++slot) RoomPauseRun(ActorGet(&g_work->slots[slot]), on);
}

void Walk(uint32_t) {
  RoomFlagOn(kFlagWalk);
  for (int slot : {0, 1}) ActorRelease(&g_work->slots[slot]);
  BindRange(2, 9, false);
  // Switched on before the event lock and off again after the unlock, so it covers the whole
  // event.
  PauseRunWalkers(1);
  SceEventLock(0);
  ROOM_CALL(BgmPlay, 1, 278, BGM_RESUME, 0, 0);
  RoomCamera(29);
  const ActorHandle* guide = &g_work->slots[6];
  const Vec4 spot{-8150.0f, 0.0f, 5330.0f, 0.0f};
  // The guide goes in two legs. The first lasts until its action reads 0; the second heads for
  // where the player stood when it began, without following later movement, and ends once the
  // action is no longer 8.
  ActorCallOp16(guide, &spot, 15);
  while (ActorGetAction(guide) != 0) EvtWait(1);
  const Vec4 player = g_PlayerUnit ? g_PlayerUnit->position : Vec4{};
  ActorCallOp16(guide, &player, 8);
  while (ActorGetAction(guide) == 8) EvtWait(1);
  const Vec4 home{kMarkedHome.x, kMarkedHome.y, kMarkedHome.z, 0.0f};
  ActorCallOp16(&g_work->marked, &home, 15);
  // Slot 6 is left out: it is the guide and has had its own orders.
  for (int slot : {2, 3, 4, 5, 7, 8, 9}) ActorCallOp12(&g_work->slots[slot]);
  RoomCameraWait();
  CamReturnToArea(0);
  SceEventUnlock(0);
  if (ModelObject* p = g_PlayerUnit) {
    const Vec4 at{12180.0f, 0.0f, -3295.0f, 1.0f}, turn{0.0f, -1.25f, 0.0f, 0.0f};
    ModelSetPos(p, &at);
    ModelSetRot(p, &turn);
  }
  PauseRunWalkers(0);
  // The walk home ordered earlier is not waited for, so the enemy is put at its home directly,
  // wherever it had got to.
  ActorPlace(&g_work->marked, kMarkedHome.x, kMarkedHome.y, kMarkedHome.z, kMarkedYaw);
  ActorSetRoutine(&g_work->marked, 1, 0, 0, 0);
  EvtTaskEnd();
}

void Resume(uint32_t) {
  // R504Init starts this task before it calls Restore; the frame's wait lets the handles be bound
  // before they are used.
  EvtWait(1);
  const int last = RoomFlagIs(kFlagReserve) ? 12 : 9;
  for (int slot = 2; slot <= last; ++slot) ActorCallOp12(&g_work->slots[slot]);
  if (!RoomFlagIs(kFlagMarkedDead)) {
    if (g_SystemWork->game.previousRoom == kRoomBridge)
      ActorPlace(&g_work->marked, -12484.0f, 676.0f, 14025.0f, -0.16f);
    else
      ActorPlace(&g_work->marked, kMarkedHome.x, kMarkedHome.y, kMarkedHome.z, kMarkedYaw);
    ActorSetRoutine(&g_work->marked, 1, 0, 0, 0);
  }
  EvtTaskEnd();
}

// ---- Both layouts ---------------------------------------------------------------------------------------

void Message0(uint32_t) {
  RoomSound(38);
  RoomMessage(0, 0);
  EvtTaskEnd();
}
void Message1(uint32_t) {
  SceMessageEx(1, 14, 40, 4);
  CamReturnToArea(0);
  EvtTaskEnd();
}
void Music(uint32_t) { St5FightMusic(-1, nullptr); }

// Besides the shared list, this shuts the areas of the layout not in use: 28 belongs to the first,
// 29 and 33 to the later one, matching the callbacks R504Init sets.
void SceneReset(bool later) {
  RoomAreasEnable({4, 21, 24, 23, 26, 7, 8, 15, 19}, 0);
  for (int instance : {0, 10}) {
    EnemyBase* panel = nullptr;
    if (EtcGetVaultPanel(instance, &panel) && panel) ROOM_CALL(EmVaultPanelDestroy, panel);
  }
  if (later)
    AreaEnable(28, 0);
  else
    RoomAreasEnable({33, 29}, 0);
}

}  // namespace

void R504Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  const bool later = GameProgressFlagTest(ST5_PROGRESS_GATE_EVENT);
  SceneReset(later);
  if (later) {
    ROOM_CALL(ReadModuleGet, kModuleLater, nullptr, 0);
    if (RoomFlagIs(kFlagWalk))
      RoomStart(Resume);
    else
      RoomAreaSet(33, Walk);
    if (!RoomFlagIs(kFlagReserve)) RoomAreaSet(29, Area29);
    Restore();
  } else {
    ROOM_CALL(ReadModuleGet, kModuleFirst, nullptr, 0);
    if (!RoomFlagIs(kFlagArea28)) RoomAreaSet(28, Area28);
    if (!RoomFlagIs(kFlagWoken)) RoomStart(Wake);
    CallFirst();
  }
  RoomAreaSet(0, Message0);
  RoomAreaSet(25, Message1);
  const Vec4 at{-2880.0f, 1550.0f, 2810.0f, 1.0f};
  RoomSound(88, &at);
  RoomStart(Music);
  for (int i = 0; i < 3; ++i) {
    St5SquareDeviceMotions(kDeviceInstances[i]);
    ObjDevice* device = nullptr;
    if (!EtcGetDevice(kDeviceInstances[i], &device) || !device) continue;
    RoomUnitSet(&g_work->device[i], device);
    // Device i is instance 5 + i and flag 6 + i, so i = 1 means instance 6 and flag 7. The flag is
    // read here before R504Frame starts overwriting it with the device's current state.
    if (RoomFlagIs(kFlagDevice + static_cast<uint32_t>(i))) ROOM_CALL(ObjDeviceReset, device);
  }
  RoomAuxMotionsSet(44);
}

void R504Frame() {
  if (!g_work) return;
  for (int i = 0; i < 3; ++i) {
    const ObjDevice* device = Device(i);
    // With no device to ask, the flag keeps its last value instead of being cleared.
    if (!device) continue;
    if (ObjDeviceGetState(device) != 0)
      RoomFlagOn(kFlagDevice + static_cast<uint32_t>(i));
    else
      RoomFlagOff(kFlagDevice + static_cast<uint32_t>(i));
  }
}
