// Room 0x10F: the cable line. Ten hanging cars run round a loop motion of 4500 frames, 450 apart; the
// player boards one with the partner at either end and leaves at the other, and on the first ride
// six groups of enemies are seated on the cars ahead as they pass. An item used here unlocks a door;
// three notices, four one-shot doors and two characters that follow global flags.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/mes/mes.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/model/obj_static_model.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/rides/obj_hanging_cabin.h"
#include "prog/objem/vault/em_vault_panel.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st1/st1_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/emitter/snd_emitter.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/mot_work.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Carries the player between the two ends of a cable line and stages the events around it.
// R10fInit sets the cars moving and hangs the rest on areas and tasks, so the work block has to be
// taken first. RideStart boards at end 0 or 1. On the first ride it then hands over: CarSpawns
// seats enemies while play goes on, and area 9 later runs RideEnd. Once kFlagRidden is on,
// RideStart shows a short camera shot and calls RideEnd itself for the opposite end. The tasks
// share the cars, the ridden car and the handles in g_work.
enum : uint32_t { kFlagRidden = 0, kFlagCheckpoint = 5, kFlagArea22 = 6 };
enum : uint32_t { kUnlockItemDoor = 8, kUnlockNotice285 = 15, kUnlockNotice286 = 12 };
enum : uint32_t { kGlobalUnitA = 64, kGlobalUnitB = 65 };
// kCars * kCarGap must stay equal to kLoop (10 * 450 = 4500), or the cars are no longer evenly
// spaced round the loop.
enum : int { kCars = 10, kCarGap = 450, kLoop = 4500, kItem = 61, kEmitter = 4 };
// A car's seat record: the work of its fall motion.
constexpr uint32_t kSeatSize = sizeof(MotWork);
enum : int { kBlockCarModel = 31, kBlockCarTexture = 32, kBlockLoopFirst = 33, kBlockLoop = 34 };
enum : int { kBlockBoardPlayer = 35, kBlockBoardPartner = 36, kBlockPairEnd0 = 37, kBlockPairEnd1 = 40 };
enum : int { kBlockLeavePlayer = 38, kBlockLeavePartner = 39, kBlockSeatHit = 44, kBlockSeatFall = 45 };
enum : int { kBlockUseMotion = 29, kBlockUseModel = 27, kBlockUseTexture = 28 };
enum : uint32_t { kPartnerFollow = 1, kPartnerScripted = 5 };
enum : uint8_t { kCostumeSounds = 2 };
constexpr float kHalfPi = 1.5707964f;

struct R10fWork {
  RoomUnitRef cars[kCars];
  int riddenCar;
  // Split by number: 0 to 10 are the seated enemies, which RideEnd releases, 11 to 13 belong to
  // Area22Event, and 14 and 15 to FlagUnitsTask.
  ActorHandle handles[16];
};
R10fWork* g_work = nullptr;
uint8_t* g_seats = nullptr;  // the ten cars' seat records, kSeatSize bytes each (null when refused)

struct End {
  Vec4 board, partnerBoard, leave, partnerLeave;
};
// Indexed by the end where the units stand at that moment: a later ride that boards with kEnds[0]
// leaves with kEnds[1], and the reverse.
constexpr End kEnds[2] = {
    {{22905.39f, 10254.28f, -36713.24f, 1.0f}, {22633.78f, 10254.28f, -36313.7f, 1.0f},
     {24039.85f, 10254.28f, -35429.5f, 1.0f}, {24323.65f, 10254.28f, -34651.58f, 1.0f}},
    {{22905.39f, -18215.59f, -151632.31f, 1.0f}, {22633.78f, -18215.59f, -151232.8f, 1.0f},
     {24182.15f, -18215.59f, -150270.25f, 1.0f}, {24465.95f, -18215.59f, -149492.94f, 1.0f}}};

ObjBlock Block(int n) {
  ObjBlock b;
  b.data = RoomDataBlock(n, &b.length);
  return b;
}
// Can be null, so callers look the car up again at the point of use instead of keeping the pointer
// across waits.
ModelObject* Car(int i) { return RoomUnit<ModelObject>(g_work->cars[i]); }

void Place(ModelObject* unit, const Vec4& at, float yaw) {
  if (!unit) return;
  ModelSetPos(unit, &at);
  unit->rotation.y = yaw;
  unit->Update();
}
// A unit's motion from a room block (blend 10 unless given); an absent block plays nothing.
void Play(ModelObject* unit, MotionData* slot, int block, uint32_t flags) {
  if (unit && RoomMotionBind(slot, block)) ModelMotSet(unit, slot, 10, 0, flags, nullptr);
}
void Partner(int command) {
  RoomTrace("PartnerCommand %d", command);
  ScePlayerPortGet().PartnerCommand(command, 0);
}

// The paired model object of a ride's end, running while paused; null (skipped) when it cannot be made.
ModelObject* PairModel(int end, MotionData* slot) {
  uint32_t ml = 0, tl = 0;
  uint8_t* model = RoomDataBlock(kBlockCarModel, &ml);
  uint8_t* texture = RoomDataBlock(kBlockCarTexture, &tl);
  ModelObject* o = model && texture ? ROOM_CALL(ObjCreateModel, model, ml, texture, tl, nullptr, nullptr) : nullptr;
  if (!o) {
    RoomFault("no paired model object");
    return nullptr;
  }
  o->SetPauseRun(1);
  ModelPmdAttach("XFile\\Obj\\obm\\obm4600.pmd", o, nullptr, MODEL_PMD_CLASS_ROOM);
  // The end picks the motion: block 37 at end 0, block 40 at end 1. RideStart passes the end being
  // left, RideEnd the end reached.
  Play(o, slot, end == 0 ? kBlockPairEnd0 : kBlockPairEnd1, 1);
  return o;
}
// Accepts the null that PairModel returns on failure, so the rides need no check of their own.
void PairRelease(ModelObject* o) {
  if (!o) return;
  o->SetPauseRun(0);
  ObjRelease(&g_ObjPool, o);
}

// Until the player's motion ends; with costume 2 and the partner the partner's three sounds.
void MotionWait() {
  const bool sounds = g_SystemWork->game.costume == kCostumeSounds && g_PartnerUnit;
  // The count rises by one per EvtWait(1), so the sounds fall 25, 39 and 54 waits in; a motion
  // that ends sooner drops the remaining ones.
  for (int count = 0; !RoomMotionEnded(g_PlayerUnit); ++count) {
    if (sounds && (count == 25 || count == 39 || count == 54)) RoomSoundOf(8, 67, nullptr, g_PartnerUnit);
    EvtWait(1);
  }
}

void PauseRun(int on) {
  RoomPauseRun(g_PlayerUnit, on);
  RoomPauseRun(g_PartnerUnit, on);
}

void CarsRun(int on) {
  for (int i = 0; i < kCars; ++i) RoomPauseRun(Car(i), on);
}
// Puts the whole line back to known frames, so that the car to be boarded is in place whatever the
// loop had reached. On a later ride car 0 takes its motion from block 33, the others from block
// 34.
void CarsRestart(bool later, int end) {
  for (int i = 0; i < kCars; ++i)
    if (ModelObject* c = Car(i))
      ROOM_CALL(ObjCabinPlayMotion, c, Block(later && i == 0 ? kBlockLoopFirst : kBlockLoop), R10fCarFrame(i, later, end));
}

}  // namespace

// The first ride uses the plain spacing, so car 3 starts at 1350. A later ride shifts the line by
// 150 from end 0 and by 400 from end 1: RideStart's car 1 then starts at 450 - 250 + 400 = 600,
// and its car 4 at 1800 + 400 = 2200.
int R10fCarFrame(int car, bool later, int end) {
  if (!later) return kCarGap * car;
  return (kCarGap * car - 250 * (end == 0 ? 1 : 0) + 400) % kLoop;
}

// Gives the car seven places on from the start, wrapped within ten: 0 gives 7, 2 gives 9, 3 gives
// 0. It expects a start from 0 to 9.
int R10fFirstSpawnCar(int start) { return start <= 2 ? start + 7 : start - 3; }

namespace {

// Runs beside the first ride. Starting from car 0, the six groups go to cars 7, 6, 5, 4, 3 and 2
// in turn.
void CarSpawns(uint32_t start) {
  int car = R10fFirstSpawnCar(static_cast<int>(start));
  struct Pair {
    int handle, entry;
  };
  // The handle numbers run from 0 to 10 without a gap, which the release loop in RideEnd relies
  // on; a longer list needs that loop and the handles array changed with it.
  const std::initializer_list<Pair> groups[6] = {{{0, 54}},
                                                 {{1, 55}, {2, 56}, {3, 57}},
                                                 {{4, 58}, {5, 59}},
                                                 {{6, 75}},
                                                 {{7, 76}, {8, 77}, {9, 78}},
                                                 {{10, 79}}};
  for (const auto& group : groups) {
    while (Car(car) && RoomMotionFrame(Car(car)) <= 2000) EvtWait(1);
    // Reached once the car is past frame 2000. Cars 7, 6 and 5 start the ride at 3150, 2700 and
    // 2250, so their groups come without a wait; car 4, from 1800, is the first to be waited for.
    // An absent car also ends the wait.
    RoomTrace("Seat group on car %d", car);
    for (const Pair& p : group) {
      ActorHandle* h = &g_work->handles[p.handle];
      // An enemy that cannot be bound is passed over, and the rest of its group is still seated.
      if (!ActorBindEnemy(h, p.entry, -1, 0, 1, 0)) continue;
      auto* unit = static_cast<EnemyBase*>(ActorGet(h));
      if (!unit || !g_seats || !Car(car)) continue;  // without the seat records the cars seat nobody
      unit->spareByte = 0;
      ROOM_CALL(ObjCabinAttachUnit, Car(car), unit);
    }
    car = car == 0 ? kCars - 1 : car - 1;
  }
  EvtTaskEnd();
}

// Called in two ways: through RideEndTask from area 9 on the first ride, and straight from
// RideStart on later ones. It therefore does not end the task itself, as RideStart still has steps
// to run after it.
void RideEnd(int end) {
  // Switched off before the first wait, so that area 9 cannot start a second arrival while this
  // one plays.
  AreaEnable(9, 0);
  SceEventLock(0);
  BgmPlay(1, 226, BGM_RESUME, 0, 0);
  static MotionData player, partner, pair;
  PauseRun(1);
  Place(g_PlayerUnit, kEnds[end].leave, -kHalfPi);
  Play(g_PlayerUnit, &player, kBlockLeavePlayer, 0x201);
  if (g_PartnerUnit) {
    Partner(kPartnerScripted);
    Place(g_PartnerUnit, kEnds[end].partnerLeave, -kHalfPi);
    Play(g_PartnerUnit, &partner, kBlockLeavePartner, 1);
  }
  ModelObject* model = PairModel(end, &pair);
  // Undoes the fade with which RideStart closed a later ride. The first ride has no such fade, and
  // kFlagRidden is still off here because it is set further down.
  if (RoomFlagIs(kFlagRidden)) SceEffectPortGet().FadeSet(0, 0xff000000u, 0, 10, 0x80000000u);
  ROOM_CALL(SndEmitterEnable, kEmitter, 0);
  MotionWait();
  PairRelease(model);
  PauseRun(0);
  if (end == 0 && g_PlayerUnit) g_PlayerUnit->rotation.y = -0.35f;
  SceEventUnlock(0);
  Partner(kPartnerFollow);
  // The car was chosen by RideStart, which has to have set riddenCar before an arrival can run.
  if (ModelObject* c = Car(g_work->riddenCar)) ROOM_CALL(ObjCabinStop, c);
  if (!RoomFlagIs(kFlagRidden)) RoomFlagOn(kFlagRidden);
  // Passed once: the first arrival saves the snapshot, with both flags already on, and then frees
  // the seated enemies. The handles from 11 up stay, as their characters do not belong to the
  // ride.
  if (!RoomFlagIs(kFlagCheckpoint)) {
    RoomFlagOn(kFlagCheckpoint);
    RoomSnapshotSave();
    for (int k = 0; k <= 10; ++k) ActorRelease(&g_work->handles[k]);
  }
}

void RideEndTask(uint32_t end) {
  RideEnd(static_cast<int>(end));
  EvtTaskEnd();
}

// A nonzero argument counts as end 1. The units are placed and played through the boarding motion
// first; the line is restarted after that, and the car is boarded last.
void RideStart(uint32_t argument) {
  const int end = argument ? 1 : 0;
  // Tested before the event lock and the music, so a refused ride has nothing to undo.
  if (g_PartnerUnit && !AreaPartnerNear()) {
    ROOM_CALL(MesOpen, 118, 100, static_cast<int16_t>(RoomMessageY()), 1, 0, 0, 4);
    return EvtTaskEnd();
  }
  SceEventLock(0);
  BgmPlay(1, 225, BGM_RESUME, 0, 0);
  static MotionData player, partner, pair;
  PauseRun(1);
  Place(g_PlayerUnit, kEnds[end].board, kHalfPi);
  Play(g_PlayerUnit, &player, kBlockBoardPlayer, 0x201);
  if (g_PartnerUnit) {
    Partner(kPartnerScripted);
    Place(g_PartnerUnit, kEnds[end].partnerBoard, kHalfPi);
    Play(g_PartnerUnit, &partner, kBlockBoardPartner, 1);
  }
  ModelObject* model = PairModel(end, &pair);
  MotionWait();
  const bool later = RoomFlagIs(kFlagRidden);
  CarsRestart(later, end);
  if (later) {
    // Lets the cars move during the camera shot although the event is holding the rest; it is
    // taken back once the screen has faded.
    CarsRun(1);
    // These match the shifted frames of R10fCarFrame: car 4 stands at 2200 for end 1, car 1 at 600
    // for end 0. A change to one needs the other.
    g_work->riddenCar = end == 1 ? 4 : 1;
    const float yaw = end == 1 ? -kHalfPi : kHalfPi;
    if (end == 0) ROOM_CALL(SndEmitterEnable, kEmitter, 1);
    RoomCamera(end == 1 ? 5 : 6);
    if (ModelObject* c = Car(g_work->riddenCar)) ROOM_CALL(ObjCabinBoard, c);
    for (ModelObject* u : {g_PlayerUnit, g_PartnerUnit})
      if (u) u->rotation.y = yaw;
    RoomCameraWait();
    SceEffectPortGet().FadeSet(0, 0, 0xff000000u, 10, 0);
    // As long as the fade, so the cars are halted and the camera handed back only when the picture
    // is covered.
    EvtWait(10);
    CarsRun(0);
    CamReturnToArea(0);
  } else {
    // The first ride is played through: this task ends soon after boarding, and the arrival waits
    // for area 9.
    g_work->riddenCar = 0;
    if (ModelObject* c = Car(0)) ROOM_CALL(ObjCabinBoard, c);
    ST1_START(CarSpawns, 0, ROOM_TASK_INHERIT);
  }
  PairRelease(model);
  PauseRun(0);
  SceEventUnlock(0);
  // Comes after the unlock and PauseRun(0) because RideEnd takes the lock and the pause run again
  // for itself. Boarding at end 0 arrives at 1 - 0 = 1.
  if (later) RideEnd(1 - end);
  Partner(kPartnerFollow);
  EvtTaskEnd();
}

void CamTask(uint32_t) {
  for (int camera : {7, 8, 9}) RoomCamera(camera), RoomCameraWait();
  // Idles instead of ending, so the slot that ItemUseEvent kills still belongs to this task even
  // when the cameras finish early.
  for (;;) EvtWait(1);
}

void ItemUseEvent() {
  SceEventLock(0);
  constexpr float kDegree = 0.017453292f;
  const Vec4 at{-139.3f, -43.01f, 32.75f, 1.0f}, turn{-20.012f * kDegree, -141.7347f * kDegree, 94.4106f * kDegree, 0.0f};
  uint32_t ml = 0, tl = 0;
  uint8_t* model = RoomDataBlock(kBlockUseModel, &ml);
  uint8_t* texture = RoomDataBlock(kBlockUseTexture, &tl);
  // The held model, fixed on the player's part 10; missing, its steps are skipped.
  ModelObject* held = model && texture ? ROOM_CALL(ObjCreateModel, model, ml, texture, tl, &at, &turn) : nullptr;
  if (!held) RoomFault("no held model");
  if (held) {
    ModelPmdAttach("XFile\\Obj\\id\\idm03d.pmd", held, nullptr, MODEL_PMD_CLASS_ROOM);
    if (g_PlayerUnit) ObjSetOwner(held, g_PlayerUnit, 10);
  }
  static MotionData use;
  RoomPauseRun(g_PlayerUnit, 1);
  ROOM_CALL(PlShowWeapon, 1, 0);
  ScePlayerPortGet().PlSetLeftHand(1);
  if (g_PlayerUnit && RoomMotionBind(&use, kBlockUseMotion)) ModelMotSet(g_PlayerUnit, &use, 5, 0, 1, nullptr);
  // The effect on the held model is started under this group number, so that RoomEffectsEnd can
  // stop it before the model is released.
  const uint32_t group = RoomEffectGroup();
  if (held) RoomEffect(held, 1, 0, 1, group);
  // (45.54, 0, -984.69) turned a quarter about y: (x, z) becomes (z, -x).
  Place(g_PlayerUnit, {13293.0f - 984.69f, 4000.0f, 14581.0f - 45.54f, 1.0f}, kHalfPi);
  BgmPlay(1, 227, BGM_RESUME, 0, 0);
  EventTaskSlot* cameras = ST1_START(CamTask, 0, ROOM_TASK_INHERIT);
  // Holds for 30 frames even when no motion could be bound and the loop below ends at once.
  EvtWait(30);
  while (!RoomMotionEnded(g_PlayerUnit)) EvtWait(1);
  RoomSound(8);
  EvtWait(30);
  if (cameras) EvtTaskKill(cameras);
  CamReturnToArea(0);
  RoomEffectsEnd(group);
  ROOM_CALL(PlShowWeapon, 0, 0);
  ScePlayerPortGet().PlSetLeftHand(1);
  RoomPauseRun(g_PlayerUnit, 0);
  if (held) ObjRelease(&g_ObjPool, held);
  SceEventUnlock(0);
  // Keeps the result: with this unlock set, R10fInit no longer starts the watch or the notice of
  // area 2. The callback is cleared as well, since it is already set for the present visit.
  RoomDoorUnlockOn(kUnlockItemDoor);
  AreaClearCallback(2);
}

void ItemUseWatch(uint32_t) {
  while (!ItemTakeUsed(kItem)) EvtWait(1);
  ItemUseEvent();
  EvtTaskEnd();
}

void NoticeEvent(uint32_t v) {
  // 0, 285 and 286 select messages 0, 1 and 2; another value ends the task without sound or text.
  const int message = v == 0 ? 0 : v == 285 ? 1 : v == 286 ? 2 : -1;
  if (message < 0) return EvtTaskEnd();
  RoomSound(7);
  RoomMessage(message, 0);
  SceWaitMessage();
  // Follows the message only for value 0 and with item 61 in the inventory, the same item
  // ItemUseWatch waits to see used.
  if (v == 0 && ItemCount(kItem) > 0) ROOM_CALL(SsRequest, 0x80, 1);
  EvtTaskEnd();
}
void Notice285(uint32_t) { NoticeEvent(285); }
void Notice286(uint32_t) { NoticeEvent(286); }

// Binds entries 46, 47 and 48 to handles 11, 12 and 13. The room flag goes on first, and R10fInit
// then leaves area 22 unset on later visits.
void Area22Event(uint32_t) {
  RoomFlagOn(kFlagArea22);
  for (int k = 0; k < 3; ++k) ActorBindEnemy(&g_work->handles[11 + k], 46 + k, -1, 0, 1, 1);
  EvtTaskEnd();
}

void FlagUnitsTask(uint32_t) {
  EvtWait(2);
  // The 61 here is an enemy set entry and has nothing to do with kItem.
  ActorBindEnemyEx(&g_work->handles[14], 61, -1, 0);
  ActorBindEnemyEx(&g_work->handles[15], 73, -1, 0);
  for (;;) {
    for (int k = 0; k < 2; ++k) {
      const ActorHandle* h = &g_work->handles[14 + k];
      // A character that is gone is skipped while the other is still served; the flags are copied
      // again on each pass, so they can switch a character both on and off.
      if (!ActorGet(h)) continue;
      const int on = FlagArrayTest(k == 0 ? kGlobalUnitA : kGlobalUnitB) != 0;
      ActorSetFlag20(h, on);
      ActorSetFlag2(h, on);
    }
    EvtWait(1);
  }
}

void DoorOpen(uint32_t object) {
  SceDoorAnimate(0, 0, 28, -1, static_cast<int>(object), -1);
}
void DoorSnap(uint32_t object) {
  SceDoorAnimate(0, 1, 28, -1, static_cast<int>(object), -1);
  EvtTaskEnd();
}
// Unlike the doors, the hatch passes its object as the fourth argument, not the fifth. In both
// pairs the second argument, 0 or 1, tells opening from snapping.
void HatchOpen(uint32_t object) { SceDoorAnimate(3, 0, 91, static_cast<int>(object), -1, -1); }
void HatchSnap(uint32_t object) {
  SceDoorAnimate(3, 1, 91, static_cast<int>(object), -1, -1);
  EvtTaskEnd();
}

}  // namespace

void R10fInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  if (!RoomDoorUnlockIs(kUnlockItemDoor)) {
    RoomAreaSet(2, NoticeEvent);
    ST1_START(ItemUseWatch);
  }
  if (!RoomDoorUnlockIs(kUnlockNotice285)) RoomAreaSet(0, Notice285);
  if (!RoomDoorUnlockIs(kUnlockNotice286)) RoomAreaSet(3, Notice286);
  // A refusal is not fatal: the cars are still made and run, but get no fall motion, and CarSpawns
  // seats nobody.
  g_seats = static_cast<uint8_t*>(RoomWorkAlloc(kCars * kSeatSize));
  if (!g_seats) RoomFault("no seat block");
  uint32_t ml = 0, tl = 0;
  uint8_t* model = RoomDataBlock(kBlockCarModel, &ml);
  uint8_t* texture = RoomDataBlock(kBlockCarTexture, &tl);
  if (!model || !texture) RoomFault("car blocks %d and %d", kBlockCarModel, kBlockCarTexture);
  const Vec4 at{0.0f, -1000.0f, 0.0f, 1.0f}, still{};
  // Stops at the first car that cannot be made, and does not start when a block is absent; the
  // rest of the set-up goes on either way.
  for (int i = 0; i < kCars && model && texture; ++i) {
    ObjHangingCabin* car = ROOM_CALL(ObjCreateHangingCabin, PlacementData{model, ml, texture, tl}, &at, &still);
    if (!car) {
      RoomFault("no car %d", i);
      break;
    }
    RoomUnitSet(&g_work->cars[i], car);
    ModelPmdAttach("XFile\\Obj\\obm\\obm4600.pmd", car, nullptr, MODEL_PMD_CLASS_ROOM);
    // Starts the idle line at the first ride's spacing, 0, 450, 900 and so on; RideStart sets the
    // frames anew when someone boards.
    ObjCabinPlayMotion(car, Block(kBlockLoop), R10fCarFrame(i, false, 0));
    if (g_seats)
      ObjCabinSetFall(car, reinterpret_cast<MotWork*>(g_seats + i * kSeatSize), Block(kBlockSeatHit), Block(kBlockSeatFall));
  }
  ROOM_CALL(SndEmitterEnable, kEmitter, 0);
  RoomAreaSet(7, RideStart);
  RoomAreaSet(8, [](uint32_t) { RideStart(1); });
  // Area 9 and these two entries are for the first ride; later rides reach RideEnd without the
  // area.
  if (!RoomFlagIs(kFlagRidden)) {
    RoomAreaSet(9, [](uint32_t) { RideEndTask(1); });
    for (int entry : {50, 53}) {
      RoomTrace("EmSpawnSetEntry %d", entry);
      EmSpawnSetEntry(entry, 1);
    }
  }
  EnemyBase* panel = nullptr;
  if (EtcGetVaultPanel(12, &panel) && panel) ROOM_CALL(EmVaultPanelDestroy, panel);
  SceAreaOneShot(10, 129, 1, 13, DoorOpen, DoorSnap, 53, 0);
  SceAreaOneShot(11, 142, 2, 15, DoorOpen, DoorSnap, 54, 0);
  SceAreaOneShot(12, 141, 3, 14, DoorOpen, DoorSnap, 56, 0);
  SceAreaOneShot(14, 135, 4, 16, HatchOpen, HatchSnap, 94, 0);
  if (!RoomFlagIs(kFlagArea22)) RoomAreaSet(22, Area22Event);
  ST1_START(FlagUnitsTask);
}

void R10fFrame() {}
