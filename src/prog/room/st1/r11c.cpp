// Room 0x11c, a timed siege and a gate machinery. The first step into area 3 starts the siege
// (r11cs00): waves come from ten placements in two sets of five beside an ally of id 4, four devices
// join at frame 3600 and the siege ends on its frame or spawn limit or the skip (r11cs10, chapter end 4),
// or is lost (global flag 2: r11cs20, and it never starts again). Afterwards the lever of area 4 asks
// which of gates 51 and 52 to raise; the choice lives in room flags 1 and 2. Lightning flashes outside
// the siege, area 12 makes communicator call 11 once and the room adds to the shop's stock.
#include "prog/effect/data/eff_mode.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/family/script.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/subscreen/ss_comm_call.h"
#include "prog/object/device/obj_device.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/toppler/em_toppler.h"
#include "prog/objem/vault/em_vault_panel.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st1/st1_script.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/draw/floor_sound.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/seam/sce_object_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/list/snd_list.h"
#include "prog/sound/music/bgm.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/camera/cam_areas.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/target/render_tex.h"

namespace {

// Two long events share the work block and the flags. SiegeEvent runs the whole siege in one task:
// it clears the room, loops once a frame over losing, spawning and the devices, then tears
// everything down and calls GateSetUp, which binds the lever's area. LeverEvent then drives helper
// tasks for gears, weight and gates, which stop when GateRaise raises kGlobalArrived, and
// LeverFinish records the choice by the normal way or by a skip. R11cInit rebuilds the same states
// from progress and room flags, so the ends of both events have to agree with it.
constexpr uint16_t kRoom = 0x11c;
// Room flags.
enum : uint32_t { kFlagChosen = 1, kFlagSecond = 2, kFlagDevices = 6, kFlagDevice0 = 7 };
enum : uint32_t { kProgressSiege = 14, kProgressWon = 25, kProgressCall = 46 };
enum : uint32_t { kLockSiege = 46, kLockSecond = 47, kLockFirst = 48 };
// kGlobalSiege holds back the lightning while the siege runs. kGlobalArrived is the signal from
// GateRaise to the gear and weight tasks, and it has to be off before a new pull.
enum : uint32_t { kGlobalSiege = 1, kGlobalLost = 2, kGlobalSkipped = 3, kGlobalArrived = 64, kGlobalSecondSet = 65 };
enum : uint32_t { kStatusRain = 53, kStatusRoom = 83, kStatusPartner = 101, kStatusScene = 115 };
enum : int { kFirstCommon = 0x10, kLastCommon = 0x20, kMostAlive = 5 };
enum : uint8_t { kAllyId = 4, kModuleAlly = 4, kModulePartner = 19, kModule3 = 3 };
enum : uint8_t { kAllyByte = 1, kAllyByteDevices = 2, kRevivedByte = 14 };
enum : int { kEntryKeeper = 200, kGateA = 51, kGateB = 52, kLever = 53, kObjAfter = 63, kDoor = 10 };
enum : int { kAreaSiege = 3, kAreaLever = 4, kAreaCall = 12, kMarkerGroupNone = 0 };
enum : int { kGroupRain = 2, kEffectRoom = 1, kEffectOnPlayer = 2048, kShopItemStart = 5, kShopItemWon = 33 };
enum : int { kDeviceFrame = 3600, kObjKindSupply = 30, kChapter = 4 };
constexpr float kGateRise = 3600.0f;
// The lever's question: under the scripted camera, with the window's style bit 9.
constexpr uint32_t kLeverQuestionStyle = SCE_STYLE_CAMERA | 0x200u;
constexpr float kDegree = 3.14159265f / 180.0f;
constexpr int kPanels[] = {3, 4, 5, 18, 19, 20, 21};
// Serves twice: as the first wait of each device in order, and as the four values from which
// DeviceTick draws each later wait.
constexpr int kDeviceTimers[4] = {60, 150, 210, 300};

// The spawn table: a slot's first-set and second-set entries and the device its second set takes.
struct Slot {
  int first, second, device;
};
// No device is named twice, and -1 means none, which DeviceAssign refuses: a unit of entry 154
// fights without one.
constexpr Slot kSlots[5] = {{201, 153, 1}, {202, 154, -1}, {204, 156, 3}, {206, 157, 0}, {207, 159, 2}};

// The three task pointers are null when no such task runs; each task clears its own before it
// ends, so LeverFinish never kills a finished one. savedY holds the gates' heights from before
// GateSetUp moves them, and the raised and lowered positions that a skip sets are measured from
// it.
struct R11cWork {
  ModuleSlot* allyModule;
  RoomUnitRef keeper, ally;
  RoomUnitRef props[3];
  RenderTexSlot* texSlot;
  RoomUnitRef devices[4];
  float savedY[2];
  EventTaskSlot* lowerTask;
  EventTaskSlot* gearTask;
  EventTaskSlot* weightTask;
  uint32_t markerGroup, gearGroup, gateGroup;
  uint32_t gearSound, gateSound;
  int deviceTimers[4];
  RoomUnitRef spawned[5][2];  // per slot, the unit last made from each set
  MotionData propMotion;
};
R11cWork* g_work = nullptr;

void SceneNone(EventInstance*, uint32_t) {}

ObjDevice* Device(int i) { return RoomUnit<ObjDevice>(g_work->devices[i]); }
EnemyBase* Unit(const RoomUnitRef& ref) { return RoomUnit<EnemyBase>(ref); }
// Clears the reference even when the unit is already gone, so it can be called on empty ones.
void Release(RoomUnitRef* ref) {
  if (EnemyBase* u = Unit(*ref)) g_EnemyPool.Release(u);
  *ref = RoomUnitRef{};
}
EnemyBase* Etc(int (*get)(int, EnemyBase**), int n) {
  EnemyBase* u = nullptr;
  return get(n, &u) ? u : nullptr;
}
bool KeeperKilled() { return EmSetIsKilled(kEntryKeeper, -1) != 0; }
EnemyBase* SpawnKeeper() {
  RoomTrace("EmSpawnSetEntry %d", kEntryKeeper);
  return EmSpawnSetEntry(kEntryKeeper, 1);
}
// The shop's working record bound again to the stock with the game's own tables.
void ShopRebind() { ROOM_CALL(ShopBegin, nullptr, nullptr, &g_ShopStock); }

void PanelsAllow(int allow) {
  for (int n : kPanels)
    if (EnemyBase* p = Etc(EtcGetVaultPanel, n)) ROOM_CALL(EmVaultPanelAllow, p, allow, 1);
}
void DevicesDrawn(bool on) {
  for (int i = 0; i < 4; ++i)
    if (ObjDevice* d = Device(i)) RoomUnitShow(d, on);
}
// Takes the player's position and yaw at the moment of the call, so the player must be in place
// first. SiegeEvent therefore calls it after EvtPlacePlayer.
void PartnerIn() {
  StatFlagSet(kStatusPartner);
  if (!g_PlayerUnit) return;
  const Vec4& at = g_PlayerUnit->position;
  const float point[4] = {at.x, at.y, at.z, 1.0f};
  ROOM_CALL(ScePlayerPortGet().PartnerSpawn, 1, point, g_PlayerUnit->rotation.y);
  ScePlayerPortGet().PartnerCommand(1, 0);
}
void PlaceUnit(ModelObject* u, const Vec4& at, float yaw) {
  if (!u) return;
  const Vec4 turn{0.0f, yaw, 0.0f, 0.0f};
  ModelSetPos(u, &at);
  ModelSetRot(u, &turn);
}

// ---- Gates and lever ------------------------------------------------------------------------------------

void LeverEvent(uint32_t);

bool GatesPresent() { return SetObjGet(kGateA) && SetObjGet(kGateB); }

// Covers three cases: both gates up before the siege, both at height 0 while no choice is made,
// and afterwards only the chosen one raised. The lever's area is bound only past the first case,
// so the lever does nothing until the siege has begun.
void GateSetUp() {
  if (!GatesPresent()) return;
  const float a = g_work->savedY[0], b = g_work->savedY[1];
  if (!GameProgressFlagTest(kProgressSiege)) {
    RoomSetObjSetY(kGateA, a + kGateRise);
    RoomSetObjSetY(kGateB, b + kGateRise);
    return;
  }
  RoomAreaSet(kAreaLever, LeverEvent, ROOM_TASK_SYSTEM_PAUSE);
  if (!RoomFlagIs(kFlagChosen)) {
    RoomSetObjSetY(kGateA, 0.0f);
    RoomSetObjSetY(kGateB, 0.0f);
    return;
  }
  // Gate 51 up goes with area 6 off, gate 52 up with area 5 off. LeverFinish keeps the same
  // pairing, and the two have to change together.
  if (!RoomFlagIs(kFlagSecond)) {
    RoomSetObjSetY(kGateA, a + kGateRise);
    AreaEnable(6, 0);
  } else {
    RoomSetObjSetY(kGateB, b + kGateRise);
    AreaEnable(5, 0);
  }
  RoomAreasEnable({10, 11}, 0);
}

ModelPart* LeverPart() { return RoomSetObjPart(kLever); }
// Takes degrees a frame. The part is looked up on each frame because the loop waits between turns,
// and the wait happens even without a part, so the timing stays the same.
void LeverTurn(float perFrame, int frames) {
  for (int i = 0; i < frames; ++i) {
    if (ModelPart* p = LeverPart()) p->rotation.z += perFrame * kDegree;
    EvtWait(1);
  }
}
void LeverZero() {
  if (ModelPart* p = LeverPart()) p->rotation.z = 0.0f;
}

void GearTask(uint32_t arg) {
  // The direction travels as a task argument: -1 becomes the largest uint32_t and has to go back
  // through int32_t before it is made a float.
  const float d = static_cast<float>(static_cast<int32_t>(arg));
  EvtWait(15);
  for (int n : {16, 17, 50}) RoomSetObjMoved(n);
  g_work->gearSound = RoomSound(86);
  for (float step : {0.2f, 0.4f, 0.6f}) {
    if (ModelPart* p = RoomSetObjPart(16)) p->rotation.z += step * d * kDegree;
    if (ModelPart* p = RoomSetObjPart(17)) p->rotation.y += step * d * kDegree;
    EvtWait(1);
  }
  RoomEffect(nullptr, 1, 5, kEffectRoom, g_work->gearGroup);
  float l = 0.0f;
  while (!FlagArrayTest(kGlobalArrived)) {
    // Eases in by 0.04 a frame, so full speed comes after about 25 frames, and the cap holds it at
    // 1.
    l = l + 0.04f > 1.0f ? 1.0f : l + 0.04f;
    if (ModelPart* p = RoomSetObjPart(16)) p->rotation.z += l * d * kDegree;
    if (ModelPart* p = RoomSetObjPart(17)) p->rotation.y += -2.0f * l * d * kDegree;
    if (ModelPart* p = RoomSetObjPart(50)) p->rotation.z += -1.75f * l * d * kDegree;
    EvtWait(1);
  }
  RoomEffectsEnd(g_work->gearGroup);
  // The flag stays up ten more frames after this task has seen it. WeightTask polls it every
  // frame, so it has time to stop before the flag is cleared.
  EvtWait(10);
  RoomGlobalOff(kGlobalArrived);
  g_work->gearTask = nullptr;
  EvtTaskEnd();
}

void WeightTask(uint32_t arg) {
  EvtWait(15);
  // Direction 1 lowers object 3 and -1 lowers object 2.
  const int weight = static_cast<int32_t>(arg) == 1 ? 3 : 2;
  RoomSetObjMoved(weight);
  float speed = 0.0f;
  while (!FlagArrayTest(kGlobalArrived)) {
    // Gains 1 a frame up to 15, so the weight sinks 120 units in the first 15 frames and 15 a
    // frame from then on.
    if (speed < 15.0f) speed += 1.0f;
    RoomSetObjSetY(weight, RoomSetObjY(weight) - speed);
    EvtWait(1);
  }
  g_work->weightTask = nullptr;
  EvtTaskEnd();
}

// Runs in the caller's own task for 16 frames. The turns add up to 3 + 55 - 3 = 55 degrees in the
// direction of d, which LeverReturn takes back. A quick pull stops there, without gears or weight.
void LeverPull(int d, bool quick) {
  RoomSetObjMoved(kLever);
  LeverZero();
  RoomSound(10);
  const float f = static_cast<float>(d);
  LeverTurn(f, 3);
  LeverTurn(5.5f * f, 10);
  LeverTurn(-f, 3);
  if (quick) return;
  g_work->gearTask = ST1_START(GearTask, static_cast<uint32_t>(d), ROOM_TASK_PLAIN);
  g_work->weightTask = ST1_START(WeightTask, static_cast<uint32_t>(d), ROOM_TASK_PLAIN);
}

// Takes back the 55 degrees, swings 3 past and lets LeverZero remove that rest.
void LeverReturn(uint32_t arg) {
  const float f = static_cast<float>(static_cast<int32_t>(arg));
  LeverTurn(-5.5f * f, 10);
  LeverTurn(f, 3);
  LeverZero();
  EvtTaskEnd();
}

// Raises the gate by 80 steps of 45, which is 3600 or kGateRise. The jitter cancels in every group
// of four steps: 55, 35, 65 and 25 make 180. The last two steps cancel as well, and the final
// height is set from the starting one, so no rounding is left over.
void GateRaise(int gate) {
  const float h = RoomSetObjY(gate);
  RoomSetObjMoved(gate);
  RoomEffect(nullptr, 1, 6, kEffectRoom, g_work->gateGroup);
  g_work->gateSound = RoomSound(87);
  constexpr float kJitter[4] = {10.0f, -10.0f, 20.0f, -20.0f};
  for (int i = 0; i < 80; ++i) {
    RoomSetObjSetY(gate, RoomSetObjY(gate) + 45.0f + kJitter[i % 4]);
    EvtWait(1);
  }
  for (float step : {-45.0f, 45.0f}) {
    RoomSetObjSetY(gate, RoomSetObjY(gate) + step);
    EvtWait(1);
  }
  RoomSetObjSetY(gate, h + kGateRise);
  // Ends the loops of GearTask and WeightTask, so it may come only when the gate stands at its
  // final height.
  RoomGlobalOn(kGlobalArrived);
  EvtWait(10);
  RoomEffectsEnd(g_work->gateGroup);
}

void GateLower(uint32_t gate) {
  const int n = static_cast<int>(gate);
  const float target = RoomSetObjY(n) - kGateRise;
  // The step grows by 20 each frame. From a full rise of 3600, 18 steps cover 3420; the next, of
  // 380, would pass the target, so the loop ends and the line below sets the exact height. It also
  // ends if the object disappears.
  for (float step = 20.0f; SetObjGet(n) && RoomSetObjY(n) - step > target; step += 20.0f) {
    RoomSetObjSetY(n, RoomSetObjY(n) - step);
    EvtWait(1);
  }
  RoomSetObjSetY(n, target);
  g_work->lowerTask = nullptr;
  EvtTaskEnd();
}

void LeverFinish(uint32_t arg) {
  const int d = static_cast<int32_t>(arg);
  const bool skipped = FlagArrayTest(kGlobalSkipped) != 0;
  // A skip can arrive at any point of the pull, so the helpers are killed and their sounds and
  // effects ended here, and kGlobalArrived is cleared because the killed GearTask can no longer do
  // it.
  if (skipped) {
    LeverZero();
    for (EventTaskSlot** t : {&g_work->lowerTask, &g_work->gearTask, &g_work->weightTask}) {
      if (*t) EvtTaskKill(*t);
      *t = nullptr;
    }
    RoomSoundStop(&g_work->gearSound);
    RoomSoundStop(&g_work->gateSound);
    RoomEffectsEnd(g_work->gearGroup);
    RoomEffectsEnd(g_work->gateGroup);
    RoomGlobalOff(kGlobalArrived);
  }
  g_work->gearSound = g_work->gateSound = 0;
  if (d < 0) {
    // Without a skip the raised gate is already in place and GateLower may still be moving the
    // other, so the heights are set only after a skip.
    if (skipped) {
      RoomSetObjSetY(kGateA, g_work->savedY[0] + kGateRise);
      RoomSetObjSetY(kGateB, g_work->savedY[1]);
    }
    RoomFlagOn(kFlagChosen);
    RoomFlagOff(kFlagSecond);
    AreaEnable(6, 0);
    AreaEnable(5, 1);
  } else {
    if (skipped) {
      RoomSetObjSetY(kGateA, g_work->savedY[0]);
      RoomSetObjSetY(kGateB, g_work->savedY[1] + kGateRise);
    }
    RoomFlagOn(kFlagChosen);
    RoomFlagOn(kFlagSecond);
    AreaEnable(6, 1);
    AreaEnable(5, 0);
  }
  RoomAreasEnable({10, 11}, 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void LeverEvent(uint32_t) {
  // Resets what an earlier pull may have left, so that a skip acts only on tasks and sounds of
  // this one.
  g_work->lowerTask = g_work->gearTask = g_work->weightTask = nullptr;
  g_work->gearSound = g_work->gateSound = 0;
  RoomGlobalOff(kGlobalArrived);
  SceEventLock(0);
  RoomCamera(3);
  SceMessage(0, kLeverQuestionStyle, 1, SCE_MESSAGE_X, RoomMessageY());
  SceWaitMessage();
  const int answer = static_cast<int8_t>(SceWaitAnswer());
  RoomTrace("LeverAnswer %d", answer);
  // Any answer but 1 or 2 leaves the gates and the door locks as they were.
  if (answer != 1 && answer != 2) {
    CamReturnToArea(0);
    SceEventUnlock(0);
    return EvtTaskEnd();
  }
  const bool first = answer == 1;
  // The locks are set before the animation and not in LeverFinish, so they are right even if the
  // scene is skipped.
  RoomDoorUnlockOn(first ? kLockFirst : kLockSecond);
  RoomDoorUnlockOff(first ? kLockSecond : kLockFirst);
  const int d = first ? -1 : 1;
  const int camera = first ? 6 : 7, raised = first ? kGateA : kGateB, lowered = first ? kGateB : kGateA;
  // True when the chosen gate is already up. For answer 1 that means kFlagSecond is off, so both
  // sides are false and equal. The lever then only moves and returns.
  if (RoomFlagIs(kFlagChosen) && RoomFlagIs(kFlagSecond) == !first) {
    LeverPull(d, true);
    ST1_START(LeverReturn, static_cast<uint32_t>(d), ROOM_TASK_PLAIN);
    CamReturnToArea(0);
    SceEventUnlock(0);
    return EvtTaskEnd();
  }
  // Armed after the question, when d is known, because LeverFinish needs the direction to tell
  // which gate to raise.
  EvtSetSkip(1, LeverFinish, static_cast<uint32_t>(d), kGlobalSkipped, 1);
  LeverPull(d, false);
  RoomCamera(4), RoomCameraWait();
  RoomCamera(5), RoomCameraWait();
  RoomCamera(camera);
  GateRaise(raised);
  // With no earlier choice the other gate was never raised, so there is nothing to lower.
  if (RoomFlagIs(kFlagChosen)) g_work->lowerTask = ST1_START(GateLower, static_cast<uint32_t>(lowered), ROOM_TASK_PLAIN);
  RoomCameraWait();
  ST1_START(LeverReturn, static_cast<uint32_t>(d), ROOM_TASK_PLAIN);
  // Disarmed before the direct call, so that LeverFinish runs once for each pull.
  EvtSetSkip(0, nullptr, 0, -1, 1);
  LeverFinish(static_cast<uint32_t>(d));
}

// ---- The siege ------------------------------------------------------------------------------------------

void DeviceAssign(int index, EnemyBase* unit) {
  if (index < 0 || index > 3) return;
  ObjDevice* d = Device(index);
  // Only a device in state 0 is handed out, so one already taken is not given to a second unit.
  if (!d || ObjDeviceGetState(d) != 0) return;
  MathRand();
  if (!unit) return;
  ROOM_CALL(EmCommonUseDevice, unit, d);
  ObjDeviceSetDelay(d);
}

void DeviceTick() {
  for (int i = 0; i < 4; ++i) {
    ObjDevice* d = Device(i);
    // The wait counts down only in state 1 and stands still in the others. A timer of 60 plays on
    // the 60th such frame and then gets a new wait from the table.
    if (!d || ObjDeviceGetState(d) != 1) continue;
    if (--g_work->deviceTimers[i] > 0) continue;
    g_work->deviceTimers[i] = kDeviceTimers[MathRand() & 3u];
    ROOM_CALL(ObjDevicePlay, d, 1);
  }
}

void PropsCreate() {
  struct Place {
    Vec4 at;
    float yaw;
  };
  constexpr Place kPlaces[3] = {{{112339.0f, -522.0f, -61101.0f, 1.0f}, 0.0f},
                                {{97770.0f, -598.0f, -49354.0f, 1.0f}, -1.39626f},
                                {{122765.0f, -516.0f, -51246.0f, 1.0f}, -1.39626f}};
  // A missing motion block does not stop the props; they are made without a motion.
  const bool moving = RoomMotionBind(&g_work->propMotion, 29);
  for (int k = 0; k < 3; ++k) {
    const Vec4 turn{0.0f, kPlaces[k].yaw, 0.0f, 0.0f};
    ModelObject* o = RoomSetObjFromBlocks(27, 28, kPlaces[k].at, turn, "XFile\\Obj\\obm\\obm3c00.pmd");
    if (!o) return;
    RoomUnitSet(&g_work->props[k], o);
    if (moving) ModelMotSet(o, &g_work->propMotion, 0, 0, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP, nullptr);
  }
}

// A slot's next spawn or revival; the unit, or null when it made nothing.
EnemyBase* SlotTry(int slot) {
  // Each set has its own reference, so a change of set makes a new unit at once and the slot's
  // unit from the other set is still known and can be released at the end.
  const bool second = FlagArrayTest(kGlobalSecondSet) != 0;
  RoomUnitRef* ref = &g_work->spawned[slot][second ? 1 : 0];
  const int entry = second ? kSlots[slot].second : kSlots[slot].first;
  if (!Unit(*ref)) {  // none yet, or the last one gone from the pool
    RoomTrace("EmSpawnSetEntry %d", entry);
    EnemyBase* u = EmSpawnSetEntry(entry, 0);
    if (u) RoomUnitSet(ref, u);
    return u;
  }
  EnemyBase* u = Unit(*ref);
  // A unit still in the pool is used again only when it reports exactly 1. Otherwise the slot
  // gives null, and the siege loop tries the next one without counting a spawn.
  if (!u || EmCommonIsRespawnReady(u) != 1) return nullptr;
  if (RoomFlagIs(kFlagDevices)) EmCommonSetSetByte(u, kRevivedByte);
  RoomTrace("EmCommonRespawn %d", entry);
  EmCommonRespawn(u);
  return u;
}

void SiegeLost() {
  SceEventLock(0);
  ROOM_CALL(BgmRoomStop, 3);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  ROOM_CALL(SceRemoveEnemies, kFirstCommon, kLastCommon);
  // Two frames pass between the removal of the enemies and the freeing of the module.
  EvtWait(2);
  if (ModuleSlot* s = ReadModuleFind(kModulePartner)) ReadModuleFree(s);
  RoomPlayScene("event/evd/r11cs20.evd", EVT_PLAY_HOLD);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void SiegeEvent(uint32_t) {
  // Raised first of all, so R11cInit no longer binds the siege area however this attempt ends.
  RoomProgressOn(kProgressSiege);
  RoomDoorUnlockOff(kLockSiege);
  RoomGlobalOn(kGlobalSiege);
  RoomEffectsEnd(g_work->markerGroup);
  SceEventLock(0);
  if (g_PartnerUnit) {
    g_EnemyPool.Release(g_PartnerUnit);
    StatFlagClear(kStatusPartner);
  }
  EnemyBase* door = Etc(EtcGetDoor, kDoor);
  if (door) {
    door->SetPauseRun(0);
    ROOM_CALL(EmDoorClose, door);
  }
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  // The keeper is taken out for the siege and comes back after it, unless it is recorded as
  // killed.
  Release(&g_work->keeper);
  SndAmbienceStop(0, 0);
  SndAmbienceStop(1, 0);
  RoomPlayScene("event/evd/r11cs00.evd", 0);
  EvtPlacePlayer(107759.0f, 28.0739f, -47128.5f, 2.91425f);
  StatFlagClear(kStatusScene);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  RoomTrace("Create %d", kAllyId);
  if (auto* ally = static_cast<EnemyBase*>(g_EnemyPool.Create(kAllyId))) {
    PlaceUnit(ally, Vec4{107427.0f, 4.0f, -48370.0f, 1.0f}, 1.27f);
    ally->startKind = kAllyByte;
    RoomUnitSet(&g_work->ally, ally);
  }
  // Remembered here because the module is freed only at the end, after the ally has been released
  // and two frames have passed.
  g_work->allyModule = ReadModuleFind(kModuleAlly);
  PlaceUnit(g_PlayerUnit, Vec4{107436.0f, 4.0f, -47160.0f, 1.0f}, -2.41f);
  EvtWait(2);
  SysFlagClear(ROOM_SYS_FLAG_SCENE);
  SceEventUnlock(0);
  CamAreaSetState(1, 0, 1);
  ROOM_CALL(BgmRoomPlay, 1, 3, 1);
  RoomEffectsEnd(kGroupRain);
  PropsCreate();
  PanelsAllow(0);
  for (auto& s : g_work->spawned) s[0] = s[1] = RoomUnitRef{};
  // These first units are kept for later revival but not counted in spawns, so the limit applies
  // only to what SlotTry makes.
  for (int k = 0; k < 5; ++k) {
    RoomTrace("EmSpawnSetEntry %d", kSlots[k].first);
    if (EnemyBase* u = EmSpawnSetEntry(kSlots[k].first, 0)) RoomUnitSet(&g_work->spawned[k][0], u);
  }
  for (int i = 0; i < 4; ++i) g_work->deviceTimers[i] = kDeviceTimers[i];
  const bool hard = g_SystemWork->game.difficultyMode > 3;
  // A difficultyMode above 3 gives 9000 frames or 40 spawns, the others 7200 or 30. Both frame
  // limits lie beyond kDeviceFrame, so the devices can appear before time runs out.
  const int frameLimit = hard ? 9000 : 7200, spawnLimit = hard ? 40 : 30;
  int frames = 0, spawns = 0;
  for (;;) {
    // Checked before anything else in the frame, so a loss wins over a limit reached at the same
    // time. SiegeLost ends the task, and none of the winning code below runs.
    if (FlagArrayTest(kGlobalLost)) return SiegeLost();
    if (SceCountEnemies(kFirstCommon, kLastCommon) < kMostAlive) {
      // The slots are tried from the first, and the break allows one spawn a frame, so five free
      // places take at least five frames to fill.
      for (int k = 0; k < 5; ++k) {
        EnemyBase* u = SlotTry(k);
        if (!u) continue;
        ++spawns;
        if (FlagArrayTest(kGlobalSecondSet)) DeviceAssign(kSlots[k].device, u);
        break;
      }
    }
    // Equality makes this happen once. The room flag stays on, and SlotTry, DeviceTick, R11cFrame
    // and R11cInit all depend on it.
    if (++frames == kDeviceFrame) {
      RoomTrace("SiegeFrame %d", frames);
      RoomFlagOn(kFlagDevices);
      if (EnemyBase* ally = Unit(g_work->ally)) ally->startKind = kAllyByteDevices;
      for (int i = 0; i < 4; ++i)
        if (ObjDevice* d = Device(i)) ROOM_CALL(ObjDeviceShow, d);
    }
    if (RoomFlagIs(kFlagDevices)) DeviceTick();
    if (spawns >= spawnLimit || frames >= frameLimit || SceSkipKeyHeld(0) == 1) break;
    EvtWait(1);
  }
  RoomTrace("SiegeEnd %d spawns %d frames", spawns, frames);
  RoomEffectsEnd(kGroupRain);
  for (RoomUnitRef& p : g_work->props) {
    if (ModelObject* o = RoomUnit<ModelObject>(p)) SceObjectPortGet().SetObjPoolRelease(o);
    p = RoomUnitRef{};
  }
  DevicesDrawn(false);
  ROOM_CALL(BgmRoomStop, 5);
  SndAmbienceStop(0, 0);
  SndAmbienceStop(1, 0);
  SndStopGameSe();
  SndStopCategory(0);
  SndStopCategory(1);
  SceEventLock(0);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  // Goes through both sets of every slot, ten references in all; empty ones are passed over.
  for (auto& s : g_work->spawned)
    for (RoomUnitRef& r : s) Release(&r);
  Release(&g_work->ally);
  ObjReleaseByKind(kObjKindSupply);
  EvtWait(2);
  if (g_work->allyModule) ReadModuleFree(g_work->allyModule);
  g_work->allyModule = nullptr;
  RoomPlayScene("event/evd/r11cs10.evd", EVT_PLAY_FADE_IN);
  EvtPlacePlayer(107577.0f, 4.12316f, -51213.7f, -1.94195f);
  SysFlagClear(ROOM_SYS_FLAG_SCENE);
  SceEventUnlock(0);
  GateSetUp();
  PartnerIn();
  if (!KeeperKilled()) {
    // Clears the created mark of the earlier keeper before the same entry is spawned again.
    if (uint8_t* e = g_SystemWork->game.enemySet[kEntryKeeper]) e[EM_SET_ENTRY_STATE] &= ~EM_SET_STATE_CREATED;
    RoomUnitSet(&g_work->keeper, SpawnKeeper());
  }
  CamAreaSetState(1, 0, 0);
  if ((door = Etc(EtcGetDoor, kDoor)) != nullptr) ROOM_CALL(EmDoorRelease, door);
  PanelsAllow(1);
  DevicesDrawn(true);
  for (int i = 0; i < 4; ++i)
    if (ObjDevice* d = Device(i); d && ObjDeviceGetState(d) == 4) ROOM_CALL(ObjDeviceReset, d);
  RoomProgressOn(kProgressWon);
  RoomDoorUnlockOn(kLockSiege);
  // The row with SHOP_EMPTY closes the list and has to stay last. The working record is bound
  // again afterwards because the stock has changed.
  static const ShopItemRow kWon[] = {{kShopItemWon, 1, {}}, {SHOP_EMPTY, 0, {}}};
  ROOM_CALL(ShopStockAddItems, &g_ShopStock, kWon, SHOP_ADD_ROOM);
  ShopRebind();
  // R11cInit makes the same two changes on a later visit, so the room looks the same either way.
  RoomAreasEnable({8, 9}, 0);
  RoomSetObjShow(kObjAfter, false);
  RoomEffect(nullptr, 1, 10, kEffectRoom, 0);
  RoomGlobalOff(kGlobalSiege);
  RoomTrace("SceChapterEnd %d -1", kChapter);
  SceChapterEnd(kChapter, -1);
  EvtTaskEnd();
}

// ---- The lightning and the call ---------------------------------------------------------------------------

void LightningTask(uint32_t) {
  int n = 0;
  for (;;) {
    EvtWait(1);
    if (FlagArrayTest(kGlobalSiege)) {
      // Reloads the wait on every frame of the siege, so the first flash afterwards comes only
      // after a full interval.
      n = St1LightningFrames();
    } else if (n <= 0) {
      RoomEffect(nullptr, 1, EffModeTest(3) ? 12 : 1, kEffectRoom, 0);
      RoomSound(29);
      n = St1LightningFrames();
    }
    --n;
  }
}

void CallEvent(uint32_t) {
  // The progress flag guards a second trigger in this visit, and R11cInit reads it to leave the
  // area unbound on later ones.
  if (!GameProgressFlagTest(kProgressCall)) {
    RoomProgressOn(kProgressCall);
    AreaEnable(kAreaCall, 0);
    ROOM_CALL(SsCommCall, 11, 0, 71600.0f, -10.0f, -55420.0f, 1.6f);
  }
  EvtTaskEnd();
}

void PartnerSetUp() {
  // The modules are requested before PartnerIn spawns the partner. The ally's module is asked for
  // here too, and SiegeEvent looks it up later.
  for (uint8_t id : {kModulePartner, kModule3, kModuleAlly}) ROOM_CALL(ReadModuleGet, id, nullptr, 0);
  PartnerIn();
}

}  // namespace

void R11cInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  StatFlagSet(kStatusRoom);
  ST1_START(LightningTask, 0, ROOM_TASK_PLAIN);
  RoomEffect(g_PlayerUnit, 1, 0, kEffectOnPlayer, 0);
  StatFlagSet(kStatusRain);
  RoomEffect(nullptr, 1, 10, kEffectRoom, kGroupRain);
  for (int i = 0; i < 4; ++i) {
    ObjDevice* d = nullptr;
    if (EtcGetDevice(6 + i, &d)) RoomUnitSet(&g_work->devices[i], d);
  }
  const bool devices = RoomFlagIs(kFlagDevices);
  for (int i = 0; i < 4; ++i) {
    ObjDevice* d = Device(i);
    if (!d) continue;
    if (devices) {
      // Only devices without their own flag are reset. R11cFrame raises that flag, one of 7 to 10,
      // once it has seen the device in state 0.
      if (!RoomFlagIs(kFlagDevice0 + i)) ROOM_CALL(ObjDeviceReset, d);
    } else {
      ROOM_CALL(ObjDeviceHide, d);
      ObjDeviceReset(d);
    }
  }
  for (int t = 0; t < 3; ++t) {
    EnemyBase* top = Etc(EtcGetToppler, t);
    if (!top) {
      RoomFault("no toppler %d", t);
      continue;
    }
    EmTopplerSetZone(top, 0.0f, t == 0 ? 0.0f : 10000.0f, 0.0f, 10000.0f);
  }
  if (GameProgressFlagTest(kProgressSiege)) {
    if (!KeeperKilled()) RoomUnitSet(&g_work->keeper, SpawnKeeper());
    RoomAreasEnable({8, 9}, 0);
    RoomSetObjShow(kObjAfter, false);
  } else {
    RoomAreaSet(kAreaSiege, SiegeEvent);
    PartnerSetUp();
    if (!KeeperKilled()) {
      EnemyBase* k = SpawnKeeper();
      RoomUnitSet(&g_work->keeper, k);
      PlaceUnit(k, Vec4{62402.0f, -0.33f, -58554.0f, 1.0f}, -2.86535f);
    }
    // The marker gets a group of its own, so SiegeEvent can end it without touching other effects.
    g_work->markerGroup = RoomEffectGroup();
    RoomEffect(nullptr, 1, 11, kEffectRoom, g_work->markerGroup);
  }
  if (GatesPresent()) {
    // The heights have to be read before GateSetUp below, which adds kGateRise to them; read
    // afterwards, they would include the rise.
    g_work->savedY[0] = RoomSetObjMoved(kGateA)->position.y;
    g_work->savedY[1] = RoomSetObjMoved(kGateB)->position.y;
    g_work->gearGroup = RoomEffectGroup();
    g_work->gateGroup = RoomEffectGroup();
  } else {
    RoomFault("no gates 51 and 52");
  }
  GateSetUp();
  EvtRegisterFunc("evt_r11cs00_func", SceneNone);
  EvtRegisterFunc("evt_r11cs10_func", SceneNone);
  EvtRegisterFunc("evt_r11cs20_func", SceneNone);
  if (!GameProgressFlagTest(kProgressCall)) RoomAreaSet(kAreaCall, CallEvent);
  RoomFseGroupDefaults(0, 0, 3);
  if (!GameProgressFlagTest(kProgressSiege) && !RoomTestBit(kRoom, 0)) {
    static const ShopUpgradeRow kNoUpgrades[] = {{SHOP_EMPTY, {}, {}}};
    static const ShopItemRow kStart[] = {{kShopItemStart, 1, {}}, {SHOP_EMPTY, 0, {}}};
    ROOM_CALL(ShopStockRaiseLevels, &g_ShopStock, kNoUpgrades, SHOP_ADD_ROOM);
    ROOM_CALL(ShopStockAddItems, &g_ShopStock, kStart, SHOP_ADD_ROOM);
  }
  ShopRebind();
  FbTexSlotAllocMode(&g_work->texSlot, 0, 2);
  CamAreaSetState(1, 0, 0);
}

void R11cFrame() {
  // The first test covers a setup that stopped without a work block, since Device reads through
  // g_work. Until the devices have joined there is nothing to record.
  if (!g_work || !RoomFlagIs(kFlagDevices)) return;
  for (int i = 0; i < 4; ++i) {
    ObjDevice* d = Device(i);
    if (d && ObjDeviceGetState(d) == 0 && !RoomFlagIs(kFlagDevice0 + i)) RoomFlagOn(kFlagDevice0 + i);
  }
}
