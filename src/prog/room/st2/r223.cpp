// Room 0x223, the two-stage lift shaft: the lever of area 3 takes the lift down 1200 in a first stage;
// the lock of area 4 must then be released before the lever takes it 2400 further. The charge (item
// 141) placed at area 17, or a shot of kind 13 or 18 at its prop, blasts wall 29 away once. A director
// patrols three guards between area points and brings in groups on flags and losses, and from
// difficulty mode 4 an ambush cut. The room's heights are rebuilt from room flags 7 and 9 on entry.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/draw/room_item.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// The flags for stage 1, the lock and stage 2 are raised in that order, and R223Init rebuilds the
// lift from them. The director's flags each keep one of its steps from happening twice.
enum : uint32_t {
  kFlagGroup220 = 0,
  kFlagAmbush = 1,
  kFlagGroup208 = 2,
  kFlagRevived = 3,
  kFlagSent207 = 4,
  kFlagPlaced213 = 5,
  kFlagEntered = 6,
  kFlagStage1 = 7,
  kFlagLock = 8,
  kFlagStage2 = 9,
  kFlagCharge = 10,
};
// The blast flag makes Blast run once and tells ChargeProp to stop. Status flag 70 is on only
// while the ambush scene runs.
enum : uint32_t { kGlobalBlast = 0, kGlobalLater = 64, kStatAmbush = 70 };
// Status bit 1 (mask 0x1): the placement's trigger, which wakes a waiting unit of the common family.
enum : uint32_t { kStatusWoken = 0x1 };
enum : int { kObjLever = 24, kObjLock = 25, kObjWall = 29, kObjCar = 22, kObjPart12 = 12, kObjPart91 = 91 };
enum : int { kAreaLift = 3, kAreaLock = 4, kAreaSilent = 5, kAreaCharge = 17, kAreaItem = 128 };
enum : int { kBlockLiftModel = 27, kBlockLiftTexture = 28, kBlockLiftMotion = 29, kBlockHooks = 30 };
// kHardMode is the last mode that isn't hard, since Hard tests with >, so the extra enemies start
// at mode 4.
enum : int { kItemCharge = 141, kHardMode = 3, kSlots = 23, kReviveFrames = 105, kDirectorWait = 100 };
// Shot kinds that set the charge off.
enum : int { kShotExplosive = 13, kShotBlast = 18 };
// Groups of effects: the charge's, the lock's, the lift's.
enum : uint32_t { kGroupCharge = 2, kGroupLock = 3, kGroupLift = 4 };

constexpr Vec4 kBlastAt{-2039.0f, 525.0f, -31894.0f, 1.0f};
constexpr Vec4 kChargeSite{-650.0f, 800.0f, -32100.0f, 1.0f};
constexpr Vec4 kChargePropAt{125.0f, 450.0f, -32060.0f, 1.0f};
constexpr Vec4 kCarAt{-7794.0f, 4315.0f, -37212.0f, 1.0f};
constexpr Vec4 kChargeOnCar{-7935.68f, 4376.0f, -37032.8f, 1.0f};
// The lever swings from kLeverDown to kLeverUp. The lock's two heights are 290 apart, and
// kLockDown is where the first stage leaves it.
constexpr float kLeverDown = -2.175f, kLeverUp = -0.491f, kLockUp = 5675.0f, kLockDown = 5385.0f;
// The first stage is 120 steps of 10, or 1200. The second takes set object 91 from 2050 to -350,
// which is 2400 in about 180 steps.
constexpr float kGearStep = 0.035f, kStage1Step = 10.0f, kStage2Step = 13.333333f, kStage2Bottom = -350.0f;

// The heights of set objects 12 and 91, the lift, the charge and set object 22 after each stage.
struct Heights {
  float part12, part91, lift, charge, car;
};
// Object 22 starts at 4315 and the charge at 4376, so after 1200 they are at 3115 and 3176, and
// after 2400 more at 715 and 776. A change to a step or a start height must be carried over here.
constexpr Heights kAfter[2] = {{-207.0f, 2050.0f, -1200.0f, 3176.0f, 3115.0f}, {-2607.0f, -350.0f, -3599.0f, 776.0f, 715.0f}};

struct R223Work {
  ActorHandle actors[kSlots];
  // The lift's own model, visible only in the opening shots of the first stage. Afterwards it
  // stays hidden but still moves down and serves as the source of the moving sounds.
  RoomUnitRef lift;
  RoomUnitRef charge;
  int32_t bgm;
  // The lock's sound, the lift's running sound and its stopping sound. They are kept so that
  // SoundsStop can silence all three when a scene ends early.
  uint32_t seLoop;
  uint32_t seMove;
  uint32_t seStop;
  // The unit that takes shots for the charge, separate from the visible model. PropRelease gives
  // it back to the pool.
  RoomUnitRef chargeProp;
  MotionData liftMotion;
};
R223Work* g_work = nullptr;

// Null when the model could not be made or is gone, so each use tests it. The same holds for
// Charge.
ModelObject* Lift() { return RoomUnit<ModelObject>(g_work->lift); }
ModelObject* Charge() { return RoomUnit<ModelObject>(g_work->charge); }
ActorHandle* Slot(int n) { return &g_work->actors[n]; }
bool Hard() { return g_SystemWork->game.difficultyMode > kHardMode; }

void Bind(int slot, int entry, int selector = 5, uint8_t value = 1) {
  RoomTrace("Bind %d %d", slot, entry);
  ActorBindEnemy(Slot(slot), entry, selector, value, 1, 1);
}
// Status bit 1 of a live unit of the common family.
void Wake(int slot) {
  // Both tests are needed before the status is written: the slot must hold a live unit, and that
  // unit must be of the common family.
  if (ActorIsLive(Slot(slot)) && ActorIsCommonEnemy(Slot(slot))) ActorSetStatus(Slot(slot), kStatusWoken);
}
void SendTo(int slot, int area, uint32_t action) { St2Send(Slot(slot), slot, RoomAreaCentre(area), action); }

// ---- The lever and the lock's swing -----------------------------------------------------------------------

enum SwingMode { kOneWay = 1, kBackOnly = 2 };
enum SwingWhat { kRotationX, kPositionY };

// A set object's rotation x (step e 0.008) or height (e 3.5) moved in the calling task, a frame at a
// time. One-way: from rest (v = 0) toward `to`, v growing by 1.85 e until the value has passed `to`.
// Back-only: v starts at -e and moves the value back toward `from`, its size growing by e, until the
// value is back past `from`.
void Swing(int object, SwingMode mode, SwingWhat what, float from, float to) {
  ModelObject* o = RoomSetObjMoved(object);
  if (!o) return RoomFault("no set object %d", object);
  RoomSound(what == kRotationX ? 3 : 4, &o->position);
  const float e = what == kRotationX ? 0.008f : 3.5f;
  // The two ends give only the direction. The object moves from wherever it stands, so it must
  // already be near `from` for a one-way swing and near `to` for a back-only one.
  const float dir = to >= from ? 1.0f : -1.0f;
  float v = mode == kOneWay ? 0.0f : -e;
  for (;;) {
    // Fetched again after each wait; if the object has gone, the swing just ends.
    if (!(o = RoomSetObjMoved(object))) return;
    float& value = what == kRotationX ? o->rotation.x : o->position.y;
    value += v * dir;
    RoomTrace("Swing %d %.4f", object, static_cast<double>(value));
    if (mode == kOneWay) {
      // The value is left past the end and not set back. The lever passes -0.491 in its 16th step
      // and stops at about -0.399; the lock passes 5385 in its 10th and stops at 5383.625.
      if (dir * (value - to) > 0.0f) return;
      v += 1.85f * e;
    } else {
      // Here the size grows from e at once: the lock rises from 5385 by 3.5, 7, 10.5 and so on,
      // and passes 5675 in the 13th step, at 5703.5 when it began exactly at 5385.
      if (dir * (value - from) < 0.0f) return;
      v -= e;
    }
    EvtWait(1);
  }
}

void LeverBack() {
  // The lever jumps back without a swing.
  if (ModelObject* lever = RoomSetObjMoved(kObjLever)) lever->rotation.x = kLeverDown;
}

// ---- The lift's places ----------------------------------------------------------------------------------

void ChargeAt(const Vec4& at) {
  if (ModelObject* c = Charge()) ModelSetPos(c, &at);
}
void ChargeY(float y) {
  if (ModelObject* c = Charge()) c->position.y = y;
}

// Set object 22 at the car's place, shown; the lift hidden; the charge on the car.
void CarPlace() {
  if (ModelObject* car = RoomSetObjMoved(kObjCar)) {
    ModelSetPos(car, &kCarAt);
    car->rotation.y = -0.121f;
  }
  RoomSetObjShow(kObjCar, true);
  if (ModelObject* lift = Lift()) RoomUnitShow(lift, false);
  ChargeAt(kChargeOnCar);
}

// Sets fixed heights instead of subtracting, so the result is the same whether the descent ran
// fully, was cut short or gathered rounding errors.
void HeightsAfter(int stage) {
  const Heights& h = kAfter[stage];
  RoomSetObjSetY(kObjPart12, h.part12);
  RoomSetObjSetY(kObjPart91, h.part91);
  if (ModelObject* lift = Lift()) lift->position.y = h.lift;
  ChargeY(h.charge);
  RoomSetObjSetY(kObjCar, h.car);
}

// One step of the descent for all parts that must stay together, hidden ones included.
void LiftDown(float d) {
  for (int n : {kObjPart12, kObjPart91, kObjCar}) RoomSetObjSetY(n, RoomSetObjY(n) - d);
  if (ModelObject* lift = Lift()) lift->position.y -= d;
  if (ModelObject* c = Charge()) c->position.y -= d;
}

void GearsTurn() {
  if (ModelObject* g = RoomSetObjMoved(10)) g->rotation.z += kGearStep;
  if (ModelObject* g = RoomSetObjMoved(11)) g->rotation.z -= kGearStep;
  // Set object 12 turns here and also sinks in LiftDown. Gears 10 and 11 turn against each other.
  if (ModelObject* g = RoomSetObjMoved(12)) g->rotation.y += kGearStep;
  if (ModelObject* g = RoomSetObjMoved(13)) g->rotation.x += kGearStep;
}
void PartsMoved() {
  // The braces turn the two enumerators into int; otherwise the list would mix types and would not
  // compile.
  for (int n : {int{kObjPart12}, int{kObjPart91}, 10, 11, 13}) RoomSetObjMoved(n);
}

void LockEffects(bool released) {
  RoomEffect(nullptr, 1, released ? 22 : 23, 1, kGroupLock);
  RoomEffect(nullptr, 1, released ? 24 : 25, 1, kGroupLock);
}
// The old pair of effects ends before the new one starts, so the two states never show together.
// The sound's handle is kept for SoundsStop.
void LockSwap(bool released) {
  RoomEffectsEnd(kGroupLock);
  g_work->seLoop = RoomSound(0);
  LockEffects(released);
}

void SoundsStop() {
  RoomSoundStop(&g_work->seLoop);
  RoomSoundStop(&g_work->seMove);
  RoomSoundStop(&g_work->seStop);
}

// ---- The first stage ----------------------------------------------------------------------------------

void Stage1End(uint32_t) {
  ROOM_CALL(BgmControl, g_work->bgm, 8, 0, 0);
  // Must come before HeightsAfter, because it puts object 22 and the charge back at their starting
  // heights.
  CarPlace();
  RoomEffectsEnd(kGroupLift);
  RoomSetObjSetY(kObjLock, kLockDown);
  HeightsAfter(0);
  // A skip can come before or after the swap of the lock's effects, so the group is ended and
  // started again in either case.
  RoomEffectsEnd(kGroupLock);
  LockEffects(false);
  SoundsStop();
  CamReturnToArea(0);
  SceEventUnlock(0);
  // This enemy comes only once the scene is over, skipped or not.
  Bind(18, 209);
  EvtTaskEnd();
}

void Stage1Start() {
  g_work->bgm = ROOM_CALL(BgmPlay, 1, 1, 0x80000003u, 0, 0);
  // Object 22 and the lift's model stand for the same car: one is hidden while the other is shown,
  // and CarPlace swaps them back before the descent.
  RoomSetObjShow(kObjCar, false);
  ModelObject* lift = Lift();
  if (lift) {
    RoomUnitShow(lift, true);
    // The motion is bound the first time and reused after that. If binding fails, the model is
    // shown without it.
    if (g_work->liftMotion.base || RoomMotionBind(&g_work->liftMotion, kBlockLiftMotion))
      ModelMotSet(lift, &g_work->liftMotion, 0, 0, 1, nullptr);
    RoomEffect(lift, 1, 28, 1, kGroupLift);
  }
  for (int camera : {8, 9}) {
    RoomCamera(camera);
    RoomCameraWait();
  }
  CarPlace();
}

void Stage1Move() {
  PartsMoved();
  RoomCamera(14);
  g_work->seMove = RoomSound(5, nullptr, Lift());
  bool second = false;
  int step = 0;
  for (int i = 0; i < 120; ++i) {
    LiftDown(kStage1Step);
    GearsTurn();
    // The second camera waits until the first one's move is done, however long that takes, while
    // the lift keeps sinking.
    if (!second && CamMoveDone()) {
      RoomCamera(15);
      RoomEffect(nullptr, 1, 27, 1, kGroupLift);
      second = true;
    }
    // True once, 49 frames after the second camera began. The swing and waits inside hold up this
    // loop, so the lift stands still meanwhile. If that camera begins after i = 70, the loop ends
    // first and only Stage1End moves the lock.
    if (second && step++ == 49) {
      RoomCamera(11);
      Swing(kObjLock, kOneWay, kPositionY, kLockUp, kLockDown);
      EvtWait(15);
      LockSwap(false);
      EvtWait(35);
      RoomCamera(15);
    }
    EvtWait(1);
  }
  g_work->seStop = RoomSound(6, nullptr, Lift());
  EvtWait(45);
  RoomCameraWait();
}

void Stage1(uint32_t) {
  SceEventLock(1);
  RoomSkipArm(Stage1End, -1);
  Stage1Start();
  Stage1Move();
  RoomSkipDisarm();
  Stage1End(0);
}

// Runs with the event lock taken by Area3Lift and releases it at the end. Stage1 is a task of its
// own and takes its own lock.
void Lever() {
  Swing(kObjLever, kOneWay, kRotationX, kLeverDown, kLeverUp);
  EvtWait(15);
  // The first stage is done but the lock isn't released: the lever moves, and only a message
  // follows.
  if (RoomFlagIs(kFlagStage1)) {
    RoomMessage(5, 32);
    SceWaitMessage();
  } else {
    // Raised before the scene, so the room counts the stage as done even if the scene doesn't
    // finish.
    RoomFlagOn(kFlagStage1);
    RoomStart(Stage1);
  }
  LeverBack();
  CamReturnToArea(0);
  SceEventUnlock(0);
}

// ---- The second stage --------------------------------------------------------------------------------

void Stage2End(uint32_t) {
  RoomEffectsEnd(kGroupLift);
  HeightsAfter(1);
  SoundsStop();
  // The charge's model gives way to item area 128, which opens only now that the lift is down.
  if (ModelObject* c = Charge()) RoomUnitShow(c, false);
  AreaEnable(kAreaItem, 1);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Stage2Move() {
  PartsMoved();
  RoomCamera(16);
  RoomEffect(nullptr, 1, 26, 1, kGroupLift);
  g_work->seMove = RoomSound(5, nullptr, Lift());
  // The way down ends at set object 91's bottom; without the object there is no way to measure it.
  if (!SetObjGet(kObjPart91)) RoomFault("no set object %d", kObjPart91);
  // Measured on object 91 and not by counting frames. HeightsAfter then removes the overshoot of
  // the last step.
  while (SetObjGet(kObjPart91) && RoomSetObjY(kObjPart91) > kStage2Bottom) {
    LiftDown(kStage2Step);
    GearsTurn();
    EvtWait(1);
  }
  g_work->seStop = RoomSound(6, nullptr, Lift());
  RoomCameraWait();
  EvtWait(15);
}

void Lever2() {
  RoomFlagOn(kFlagStage2);
  Swing(kObjLever, kOneWay, kRotationX, kLeverDown, kLeverUp);
  EvtWait(15);
  LeverBack();
  // Closes the lock taken by Area3Lift and opens a new one for the descent, which Stage2End
  // releases on either path.
  SceEventUnlock(0);
  SceEventLock(1);
  // Armed after the lever's swing, so only the descent can be skipped.
  RoomSkipArm(Stage2End, -1);
  Stage2Move();
  RoomSkipDisarm();
  Stage2End(0);
}

void Area3Lift(uint32_t) {
  SceEventLock(1);
  RoomCamera(10);
  if (RoomFlagIs(kFlagStage2)) {
    RoomMessage(4, 32);
    SceWaitMessage();
  } else {
    RoomMessage(2, 32);
    const int answer = SceWaitAnswer();
    RoomTrace("Answer %d", answer);
    if (answer == 1) {
      // With the lock released the lever starts the second stage, otherwise the first stage or its
      // message. Both ways restore the camera and the event lock themselves, hence the early end.
      if (RoomFlagIs(kFlagLock)) Lever2();
      else Lever();
      return EvtTaskEnd();
    }
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Area4Lock(uint32_t) {
  SceEventLock(1);
  RoomCamera(11);
  // The question comes only between the first stage and the release. Before and after that,
  // message 7 is shown.
  if (RoomFlagIs(kFlagStage1) && !RoomFlagIs(kFlagLock)) {
    RoomMessage(6, 0);
    const int answer = SceWaitAnswer();
    RoomTrace("Answer %d", answer);
    if (answer == 1) {
      RoomFlagOn(kFlagLock);
      // The same two heights as in Stage1Move, but back-only, so the lock rises from where the
      // first stage left it.
      Swing(kObjLock, kBackOnly, kPositionY, kLockUp, kLockDown);
      LockSwap(true);
      EvtWait(15);
    }
  } else {
    RoomMessage(7, 32);
    SceWaitMessage();
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Silent(uint32_t) { EvtTaskEnd(); }

// ---- The charge and the blast ----------------------------------------------------------------------------

void Blast() {
  if (FlagArrayTest(kGlobalBlast)) return;
  RoomGlobalOn(kGlobalBlast);
  RoomEffectsEnd(kGroupCharge);
  RoomEffect(nullptr, 1, 31, 0, 0);
  RoomSound(8, &kBlastAt);
  ROOM_CALL(EmShotPortGet().WepShoot, nullptr, &kBlastAt, &kBlastAt, 18, 2, 6000.0f);
  RoomSetObjShow(kObjWall, false);
  RoomAreasEnable({17, 18, 19, 20}, 0);
  // Kept for later visits, where R223Init leaves the wall hidden and the charge's areas closed.
  RoomFlagOn(kFlagCharge);
  // The two units behind the blast are engaged, and an active one is put in mode 0.
  for (int slot : {21, 22}) {
    ActorEngage(Slot(slot));
    if (ActorIsActive(Slot(slot))) ActorSetMode(Slot(slot), 0);
  }
  EvtWait(150);
  EvtTaskEnd();
}

// Waits 150 frames before the blast. ChargeProp still runs meanwhile, so a fitting shot can set it
// off early, and the call below then returns at its first test.
void ChargeTimer(uint32_t) {
  AreaEnable(kAreaCharge, 0);
  RoomSound(7, &kBlastAt);
  RoomEffect(nullptr, 1, 29, 1, kGroupCharge);
  EvtWait(150);
  if (ModelObject* c = Charge()) RoomUnitShow(c, false);
  Blast();
  EvtTaskEnd();
}

void ChargeUse(uint32_t) {
  while (!ItemTakeUsed(kItemCharge)) EvtWait(1);
  if (ModelObject* c = Charge()) {
    ChargeAt(kChargeSite);
    RoomUnitShow(c, true);
  }
  // Raised when the charge is placed, not when it goes off, so leaving the room during the wait
  // still counts as blasted on return.
  RoomFlagOn(kFlagCharge);
  RoomStart(ChargeTimer);
  EvtTaskEnd();
}

void PropRelease() {
  if (EnemyBase* prop = RoomUnit<EnemyBase>(g_work->chargeProp)) g_EnemyPool.Release(prop);
  g_work->chargeProp = RoomUnitRef{};
}

// Watches the prop for the whole visit, whether or not the charge has been placed. It ends when
// the prop is shot, when the prop is gone or when the timer's blast raises the game flag.
void ChargeProp(uint32_t) {
  if (RoomFlagIs(kFlagCharge)) return EvtTaskEnd();
  PlacementData data{};
  const Vec4 still{};
  EnemyBase* prop = St2CoreProp(&data) ? ROOM_CALL(EmAnimPropCreate, data, &kChargePropAt, &still, 1) : nullptr;
  if (!prop) return EvtTaskEnd();
  HitShapeInitEx(prop, 0.0f, 0.0f, 0.0f, 400.0f, 400.0f, 400.0f, 0, 193);
  RoomUnitSet(&g_work->chargeProp, prop);
  while (!FlagArrayTest(kGlobalBlast)) {
    prop = RoomUnit<EnemyBase>(g_work->chargeProp);
    if (!prop) return EvtTaskEnd();
    if (EmAnimPropGetHit(prop) == 1) {
      const int kind = EmAnimPropGetHitKind(prop);
      RoomTrace("ChargeHit %d", kind);
      // Hits of other kinds are noted in the trace and otherwise ignored.
      if (kind == kShotExplosive || kind == kShotBlast) {
        if (ModelObject* c = Charge()) RoomUnitShow(c, false);
        // The prop goes before the blast, which ends this task.
        PropRelease();
        Blast();
        return EvtTaskEnd();
      }
    }
    EvtWait(1);
  }
  PropRelease();
  EvtTaskEnd();
}

void Area17Charge(uint32_t) {
  SceMessageEx(8, 12, -1, 0);
  // The item screen opens only if the charge is held; ChargeUse is the task that waits for its
  // use.
  if (ItemCount(kItemCharge) > 0) St2ItemScreen();
  EvtTaskEnd();
}

void Area128Item(uint32_t) {
  // Cleared before the trigger, so that triggering the area doesn't lead back into this callback.
  AreaClearCallback(kAreaItem);
  AreaTrigger(kAreaItem);
  while (!AreaIsItemTaken(kAreaItem)) EvtWait(1);
  EvtTaskEnd();
}

// ---- The director -------------------------------------------------------------------------------------

bool TwoDown() {
  if (!RoomFlagIs(kFlagLock)) return false;
  int down = 0;
  for (int slot : {7, 8, 4, 5}) down += ActorIsActive(Slot(slot)) ? 0 : 1;
  return down >= 2;
}

void Send207() {
  Bind(16, 207);
  Wake(16);
  SendTo(16, 11, 7);
}

void AmbushSkip(uint32_t) {
  // Slot 13 was paused by Ambush and must be let go on both paths, as must status flag 70.
  ActorSetPauseRun(Slot(13), 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  StatFlagClear(kStatAmbush);
  EvtTaskEnd();
}

void Ambush(uint32_t) {
  SceEventLock(1);
  StatFlagSet(kStatAmbush);
  Bind(13, 204);
  Wake(13);
  ActorSetPauseRun(Slot(13), 1);
  RoomSkipArm(AmbushSkip, -1);
  for (int camera : {18, 19}) {
    RoomCamera(camera);
    RoomCameraWait();
  }
  RoomSkipDisarm();
  AmbushSkip(0);
}

void Director(uint32_t) {
  // Two points for each slot: slot 0 has areas 6 and 7, slot 1 areas 8 and 9, slot 2 areas 9 and
  // 10, slot 3 areas 12 and 11.
  constexpr int kPointAreas[8] = {6, 7, 8, 9, 9, 10, 12, 11};
  Vec4 points[8];
  for (int k = 0; k < 8; ++k) points[k] = RoomAreaCentre(kPointAreas[k]);
  int toggle[4] = {1, 1, 1, 1};
  // The first order sends each one to its second point. The toggles start at 1, so the next order
  // leads to the first: slot 0 goes to area 7, then 6, then 7 again.
  for (int slot = 0; slot < 4; ++slot) St2Send(Slot(slot), slot, points[2 * slot + 1], 6);
  int frames = 0, spent = 0;
  for (;;) {
    // Slot 3 has no patrol after its first order. The first slot that passes ActorTestOp ends the
    // search, so at most one order goes out per frame.
    for (int slot = 0; slot < 3; ++slot) {
      if (ActorTestOp(Slot(slot)) != 1) continue;
      if (ActorGetAction(Slot(slot)) == 0) {
        St2Send(Slot(slot), slot, points[2 * slot + (toggle[slot] ? 0 : 1)], 6);
        toggle[slot] ^= 1;
      }
      break;
    }
    const bool later = FlagArrayTest(kGlobalLater) != 0;
    if (!RoomFlagIs(kFlagGroup220) && later && TwoDown()) {
      RoomFlagOn(kFlagGroup220);
      for (int k = 0; k < 4; ++k) Bind(9 + k, 220 + k);
      // Slots 9 to 12 are the ones just bound; slot 13 is the ambush's and gets the same order.
      for (int slot = 9; slot <= 13; ++slot) SendTo(slot, 13, 7);
    }
    if (!RoomFlagIs(kFlagAmbush) && later && RoomFlagIs(kFlagLock)) {
      // Raised in any mode, so a visit in an easier mode also uses up the ambush.
      RoomFlagOn(kFlagAmbush);
      if (Hard()) RoomStart(Ambush);
    }
    // Slot 3's group can't come in the first 100 frames of a visit.
    if (frames < kDirectorWait) {
      ++frames;
    } else if (ActorIsActive(Slot(3)) && later && !RoomFlagIs(kFlagGroup208)) {
      RoomFlagOn(kFlagGroup208);
      if (g_PlayerUnit) St2Send(Slot(3), 3, g_PlayerUnit->position, 8);
      Bind(17, 208);
      Bind(20, 214);
      Wake(17);
      Wake(20);
      SendTo(17, 11, 7);
    }
    for (int pass = 0; pass < 2; ++pass) {
      if (!RoomFlagIs(kFlagSent207) && !ActorIsActive(Slot(3))) {
        // Raised before the call, so the second pass doesn't send the same unit again.
        RoomFlagOn(kFlagSent207);
        Send207();
      }
      if (pass == 0 && !RoomFlagIs(kFlagPlaced213) && !ActorIsActive(Slot(2))) {
        RoomFlagOn(kFlagPlaced213);
        Bind(19, 213);
        Wake(19);
      }
    }
    // The count rises only in frames where slot 20 is spent, and the 106th such frame brings it
    // back, once, as the flag shows.
    if (!RoomFlagIs(kFlagRevived) && ActorIsSpent(Slot(20)) == 1 && ++spent > kReviveFrames) {
      spent = 0;
      ActorChainCall(0, Slot(20));
      Wake(20);
      RoomFlagOn(kFlagRevived);
    }
    EvtWait(1);
  }
}

// Starts and stops the track only when the enemies' presence changes. The channel is used only
// after a start has set it.
void Music(uint32_t) {
  bool on = false;
  int channel = -1;
  for (;;) {
    const bool live = SceCountEnemies(0x10, 0x20) > 0;
    if (live && !on) {
      channel = ROOM_CALL(BgmPlay, 0, 16, 3, 0, 0);
      on = true;
    } else if (!live && on) {
      ROOM_CALL(BgmControl, channel, 4, 600, 0);
      on = false;
    }
    EvtWait(1);
  }
}

// The charge's model from item 141's room data, hidden until it is used; none without the data (its
// steps are then skipped, the blast still works).
void ChargeMake() {
  const uint8_t *model = nullptr, *texture = nullptr;
  uint32_t ml = 0, tl = 0;
  // On failure the reference stays unset, and Charge gives null to everything that asks for the
  // model.
  if (!RoomItmGet(kItemCharge, &model, &texture, &ml, &tl))
    return RoomFault("st2/r223.dat: item %d has no room models", kItemCharge);
  const Vec4 zero{0.0f, 0.0f, 0.0f, 1.0f}, still{};
  ModelObject* c = ROOM_CALL(SetObjCreate, const_cast<uint8_t*>(model), ml, const_cast<uint8_t*>(texture), tl, &zero,
                             &still, nullptr, 1);
  if (!c) return RoomFault("st2/r223.dat: item %d's models refused", kItemCharge);
  ModelPmdAttach("XFile\\Obj\\id\\idm08d.pmd", c, nullptr, MODEL_PMD_CLASS_ROOM);
  RoomUnitSet(&g_work->charge, c);
}

}  // namespace

void R223Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  RoomFlagOn(kFlagEntered);
  RoomAreaSet(kAreaLift, Area3Lift);
  RoomAreaSet(kAreaLock, Area4Lock);
  RoomAreaSet(kAreaSilent, Silent);
  const Vec4 zero{0.0f, 0.0f, 0.0f, 1.0f}, still{};
  RoomUnitSet(&g_work->lift, RoomSetObjFromBlocks(kBlockLiftModel, kBlockLiftTexture, zero, still, "XFile\\Obj\\obm\\obm4a00.pmd"));
  if (ModelObject* lift = Lift()) RoomUnitShow(lift, false);
  ChargeMake();
  Bind(0, 212, 5, 0);
  Bind(2, 217);
  Bind(3, 219);
  Bind(5, 218);
  if (Hard()) {
    Bind(7, 210);
    Bind(8, 211);
    Bind(4, 215);
    Bind(22, 225, -1);
  }
  // Entry 207 comes if it was sent on an earlier visit or if slot 3 isn't active now. The flag
  // then keeps the director from sending it a second time.
  if (RoomFlagIs(kFlagSent207)) {
    Send207();
  } else if (!ActorIsActive(Slot(3))) {
    RoomFlagOn(kFlagSent207);
    Send207();
  }
  // Started after the binds, because it gives the first orders as soon as it runs.
  RoomStart(Director);
  AreaEnable(kAreaItem, RoomFlagIs(kFlagStage2) ? 1 : 0);
  RoomAreaSet(kAreaItem, Area128Item);
  if (RoomFlagIs(kFlagCharge)) {
    RoomAreasEnable({17, 18, 19, 20}, 0);
    RoomSetObjShow(kObjWall, false);
  } else {
    RoomAreaSet(kAreaCharge, Area17Charge);
    RoomStart(ChargeUse);
    RoomStart(ChargeProp);
  }
  RoomStart(Music);
  if (RoomFlagIs(kFlagStage1)) {
    CarPlace();
    // Both stages together, 1200 + 2400. CarPlace has just set the starting heights, so object 22
    // ends at 4315 - 3600 = 715, or at 3115 when only the first stage is done.
    float drop = 3600.0f;
    if (RoomFlagIs(kFlagStage2)) {
      LockEffects(true);
    } else {
      RoomSetObjSetY(kObjLock, kLockDown);
      LockEffects(false);
      drop = 1200.0f;
    }
    for (int n : {kObjPart12, kObjPart91, kObjCar}) RoomSetObjSetY(n, RoomSetObjY(n) - drop);
    ChargeY(kChargeOnCar.y - drop);
  } else {
    // Before the first stage the lock shows the same pair of effects as after its release.
    LockEffects(true);
  }
  Bind(21, 224, -1);
  // Only the last four hooks are filled, from blocks 30 to 33. The first eight stay empty through
  // the initialiser.
  PlBlock hooks[12] = {};
  for (int k = 0; k < 4; ++k) hooks[8 + k].block = RoomDataBlock(kBlockHooks + k, &hooks[8 + k].length);
  PlSetEventHooks(hooks);
}

// Nothing is done per frame, since the room's work runs in the tasks started by R223Init and the
// area callbacks.
void R223Frame() {}
