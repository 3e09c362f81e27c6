// Room 0x50f: a lift (set object 6, with EtcModel doors 13 and 14 built into it) that waits 4000 above its
// floor. Area 3 brings it down with four guards, who walk to their posts, and starts a rotation of
// further enemies: two active at a time (one at a low rank or in the easier difficulty), each one that
// falls replaced 360 frames later by the next of a fixed list, six activations in all. A control panel
// (area 12) pulls a lever; item 27 used on it raises a platform (set object 21) by 2700, stepped by the
// room's per-frame function.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/player/base/pl_motion.h"
#include "prog/player/base/pl_package.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_middle.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kFlagLever = 0, kFlagLiftDone = 3, kFlagPlatformUp = 4, kFlagReducedWave = 6 };
enum : uint32_t { kGlobalLiftPlaced = 0, kGlobalGateMarks = 7 };
// Progress flag 199 goes up when the lever is pulled, 201 when the platform's rise ends or is
// skipped.
enum : uint32_t { kProgressLever = 199, kProgressPlatform = 201, kUnlockPanel = 132 };
enum : uint16_t { kRoom = 0x50f, kItem = 27 };
enum : int { kActors = 11, kRotation = 6, kLift = 6, kDoorA = 13, kDoorB = 14, kPlatform = 21, kLever = 22 };
enum : int { kBlockWalls = 1, kBlockEnemyWalls = 14, kBlockBarModel = 27, kBlockBarTexture = 28, kBlockRide = 29 };
enum : int { kPlayerSlotArrive = 50, kLiftSteps = 20, kReplaceDelay = 360, kGuardPost = 1 };
// The descent is kLiftSteps times kLiftStep, 20 times 200, which must stay equal to kLiftRise or
// the lift jumps when LiftPlace sets it on its floor.
constexpr float kLiftRise = 4000.0f, kLiftStep = 200.0f, kPlatformRise = 2700.0f;
constexpr float kRaiseSpeed = 40.0f, kLowerSpeed = -40.0f, kLowerAccel = -10.0f;

// actors[n] binds kActorEntries[n].
constexpr int kActorEntries[kActors] = {203, 204, 210, 213, 214, 215, 216, 217, 218, 238, 239};
// The rotation, as actors indexes: entries 214, 238, 217, 215, 218, 216.
constexpr int kRotationTable[kRotation] = {4, 9, 7, 5, 8, 6};
// Holds each index from 0 to 10 once, so every handle is bound exactly once whatever the order.
constexpr int kBindOrder[kActors] = {1, 0, 3, 2, 4, 5, 6, 7, 8, 9, 10};
// Post n belongs to actors[n]; there are posts for the first four handles only.
const Vec4 kPosts[4] = {{35700.0f, 3500.0f, 17000.0f, 1.0f},
                        {34000.0f, 3500.0f, 10250.0f, 1.0f},
                        {26700.0f, 3500.0f, 14400.0f, 1.0f},
                        {30300.0f, 3500.0f, 18100.0f, 1.0f}};
const Vec4 kPlayerStart{32000.0f, 3500.0f, 16100.0f, 1.0f}, kPlayerEnd{30380.0f, 3500.0f, 15900.0f, 1.0f};
constexpr float kPlayerYaw = 1.27f;

// ---- The platform mover --------------------------------------------------------------------------------

enum : uint8_t { MOVER_IDLE = 0, MOVER_RAISING = 1, MOVER_LOWERING = 2 };
// The resting place is kept apart from the running state: an idle mover has state 0 at either end,
// and only this word tells which end it is.
enum : int32_t { MOVER_LOWERED = 0, MOVER_RAISED = 1, MOVER_MOVING = 4 };

// The set object is looked up by its index at each step (the set-object table lives with the room).
struct R50fMover {
  // Index into kMoverSteps, so its values must keep to the order of that table.
  uint8_t state;
  // Phase within a move: 0 starts it, 1 travels, 2 settles at the end and goes idle.
  uint8_t step;
  // Position at MoverInit, taken as the lowered end; the raised end is this height plus rise.
  Vec4 saved;
  float savedYaw;
  float rise;
  // Used by lowering only: negative, and growing by kLowerAccel each frame.
  float speed;
  uint32_t sound;
  // Stays 0 when the set object was not found; requests, instant placing and the per-frame step
  // then do nothing.
  uint8_t valid;
  int32_t index;
  int32_t stateWord;  // MOVER_LOWERED, MOVER_RAISED or MOVER_MOVING
};

struct R50fWork {
  ActorHandle actors[kActors];
  int32_t activeSlot[2];  // actors indexes of the rotation's two active enemies
  int32_t nextWave;       // position in the rotation table
  uint8_t seenActive;     // bit i: slot i's enemy has been active since it was activated
  HitObject* liftHit;
  HitObject* liftHitEnemy;
  // Heights on the floor, recorded by LiftUp before it lifts anything; LiftAt measures from them.
  float liftBaseY, door13BaseY, door14BaseY;
  R50fMover platform;
  MotionData ride;  // the player's motion on the lift
};
R50fWork* g_work = nullptr;

ModelObject* MoverObject(const R50fMover& m) { return SetObjGet(m.index); }
void MoverHeight(R50fMover& m, float y) {
  if (ModelObject* o = MoverObject(m)) {
    const Vec4 at{o->position.x, y, o->position.z, 1.0f};
    ModelSetPos(o, &at);
  }
}
// Only set object 21 has a travel of its own: any other index gets a rise of 0, no starting sound,
// and a lowering that ends without moving.
bool MoverOwn(const R50fMover& m) { return m.index == kPlatform; }
void MoverSound(R50fMover& m, int n) {
  if (ModelObject* o = MoverObject(m)) m.sound = RoomSound(n, &o->position, o);
}

void MoverInit(R50fMover& m, int n) {
  // Clears state and sound of an earlier use first. The index is kept even if the object is
  // missing, while valid stays 0.
  m = R50fMover{};
  m.index = n;
  ModelObject* o = RoomSetObjMoved(n);
  if (!o) return;
  m.saved = o->position;
  m.savedYaw = o->rotation.y;
  m.rise = n == kPlatform ? kPlatformRise : 0.0f;
  m.valid = 1;
}
void MoverRequest(R50fMover& m, uint8_t state) {
  const int32_t done = state == MOVER_RAISING ? MOVER_RAISED : MOVER_LOWERED;
  // Ignored when the mover is already at the wanted end or on its way there. A request for the
  // opposite way is accepted in mid-move and starts from the present height with step 0.
  if (!m.valid || m.stateWord == done || m.state == state) return;
  m.stateWord = MOVER_MOVING;
  m.state = state;
  m.step = 0;
}
// Ends any move in progress and sets the final height directly. The skip handlers rely on this, as
// they can come at any point of a move.
void MoverAtOnce(R50fMover& m, bool raised) {
  if (!m.valid) return;
  m.stateWord = raised ? MOVER_RAISED : MOVER_LOWERED;
  m.state = m.step = 0;
  MoverHeight(m, m.saved.y + (raised ? m.rise : 0.0f));
  RoomSoundStop(&m.sound);
}

void MoverRaise(R50fMover& m) {
  ModelObject* o = MoverObject(m);
  const float top = m.saved.y + m.rise;
  if (m.step == 0) {
    if (MoverOwn(m)) MoverSound(m, 36);
    m.step = 1;
  } else if (m.step == 1) {
    const float y = o ? o->position.y + kRaiseSpeed : top;
    // Held at the top when the step would pass it. With a rise of 2700 at 40 a frame, the 67th
    // step reaches 2680 and the 68th would give 2720, so it is set to 2700 and the phase ends.
    MoverHeight(m, y > top ? top : y);
    if (y > top) m.step = 2;
  } else {
    MoverSound(m, 37);
    if (o) {
      const Vec4 at{m.saved.x, top, m.saved.z, 1.0f};
      ModelSetPos(o, &at);
    }
    m.stateWord = MOVER_RAISED;
    m.state = MOVER_IDLE;
  }
}

void MoverLower(R50fMover& m) {
  ModelObject* o = MoverObject(m);
  if (m.step == 0) {
    if (MoverOwn(m)) {
      m.speed = kLowerSpeed;
      MoverSound(m, 38);
    }
    m.step = 1;
  } else if (m.step == 1) {
    if (!MoverOwn(m) || !o) {
      m.step = 2;
      return;
    }
    // The acceleration is added before the move, so the first step is 50 down, the next 60. From
    // 2700 up, 19 steps cover 2660 and the 20th would pass the floor, where the height is held at
    // the saved one.
    m.speed += kLowerAccel;
    const float y = o->position.y + m.speed;
    MoverHeight(m, y < m.saved.y ? m.saved.y : y);
    if (y < m.saved.y) m.step = 2;
  } else {
    MoverSound(m, 39);
    m.stateWord = MOVER_LOWERED;
    m.state = MOVER_IDLE;
  }
}

using MoverStep = void (*)(R50fMover& m);
// The idle state has no function, so R50fFrame must test the entry before calling it.
constexpr MoverStep kMoverSteps[3] = {nullptr, MoverRaise, MoverLower};

// ---- The lift --------------------------------------------------------------------------------------------

EnemyBase* Door(int n) {
  EnemyBase* door = nullptr;
  return EtcGetDoor(n, &door) ? door : nullptr;
}
// The lift and its doors at their floor heights plus `up`; the doors' skeletons follow.
void LiftAt(float up) {
  // Sets heights from the recorded bases and not from the present ones, so repeated calls add no
  // error and the same call twice changes nothing.
  R50fWork& w = *g_work;
  if (ModelObject* lift = SetObjGet(kLift)) {
    const Vec4 at{lift->position.x, w.liftBaseY + up, lift->position.z, 1.0f};
    ModelSetPos(lift, &at);
  }
  const float bases[2] = {w.door13BaseY, w.door14BaseY};
  for (int k = 0; k < 2; ++k) {
    EnemyBase* door = Door(k == 0 ? kDoorA : kDoorB);
    if (!door) continue;
    const Vec4 at{door->position.x, bases[k] + up, door->position.z, 1.0f};
    ModelSetPos(door, &at);
    door->motion.linkedPos = door->position;
  }
}
void LiftCollision(bool on) { RoomCollisionsEnable({g_work->liftHit, g_work->liftHitEnemy}, on); }

void LiftUp() {
  R50fWork& w = *g_work;
  // The bases must be read before LiftAt raises anything. A second call with the lift up would
  // take the raised heights for the floor and put everything 4000 too high.
  w.liftBaseY = RoomSetObjY(kLift);
  EnemyBase* a = Door(kDoorA);
  EnemyBase* b = Door(kDoorB);
  w.door13BaseY = a ? a->position.y : 0.0f;
  w.door14BaseY = b ? b->position.y : 0.0f;
  LiftAt(kLiftRise);
  LiftCollision(false);
}

// Once a visit: the lift down at its floor, the doors barred when asked, its collisions on.
void LiftPlace(bool bars) {
  // AreaLift calls this when the lift lands and LiftEnd calls it again; the flag makes the second
  // call do nothing, yet a skip during the descent still gets the lift placed.
  if (FlagArrayTest(kGlobalLiftPlaced)) return;
  RoomGlobalOn(kGlobalLiftPlaced);
  LiftAt(0.0f);
  if (bars)
    for (int n : {kDoorA, kDoorB}) St5DoorBar(n, kBlockBarModel, kBlockBarTexture, 2, 1);
  LiftCollision(true);
}

// ---- The rotation -----------------------------------------------------------------------------------------

ActorHandle* Actor(int n) { return &g_work->actors[n]; }
// The number picks both the handle and its post, so it must be from 0 to 3.
void Post(int n) { ActorCallOp16(Actor(n), &kPosts[n], kGuardPost); }

// The rotation's next enemy into slot i: its status bit set, the table advanced.
void Activate(int slot, bool pauseRun) {
  // Needs nextWave below 6, as the table is read without a check; Rotation stops as soon as the
  // last entry has been used.
  R50fWork& w = *g_work;
  const int n = kRotationTable[w.nextWave];
  ActorSetStatus(Actor(n), 1);
  w.activeSlot[slot] = n;
  // Forgets that the slot's previous enemy was active. Otherwise the new one would count as fallen
  // on any frame before it becomes active itself.
  w.seenActive &= static_cast<uint8_t>(~(1u << slot));
  ++w.nextWave;
  RoomTrace("Rotation %d into slot %d", kActorEntries[n], slot);
  if (pauseRun) ActorSetPauseRun(Actor(n), 1);
}
void ActivateFirst(bool pauseRun) {
  // Starts the table over, so LiftEnd can repeat the call AreaLift has already made: the same
  // handles 4 and 9 go into the same slots, and nextWave is 2 again, not 4.
  g_work->nextWave = 0;
  Activate(0, pauseRun);
  if (!RoomFlagIs(kFlagReducedWave)) Activate(1, pauseRun);
}

// A slot's enemy has fallen once it is gone, or no longer active after it was seen active.
bool Fallen(int slot) {
  R50fWork& w = *g_work;
  const ActorHandle* h = Actor(w.activeSlot[slot]);
  if (!ActorIsLive(h)) return true;
  if (ActorIsActive(h)) {
    w.seenActive |= static_cast<uint8_t>(1u << slot);
    return false;
  }
  // An enemy that is live but not active counts as fallen only if it was active before; until then
  // it is still taken to be on its way in.
  return (w.seenActive & (1u << slot)) != 0;
}

void Rotation(uint32_t) {
  for (;; EvtWait(1)) {
    // Slot 0 is looked at first, and one slot is dealt with at a time. If both enemies have
    // fallen, the second is replaced only after another full delay.
    int slot = 0;
    while (slot < 2 && !Fallen(slot)) ++slot;
    if (slot == 2) continue;
    EvtWait(kReplaceDelay);
    Activate(slot, false);
    // Two entries were used by ActivateFirst, so four replacements bring nextWave from 2 to 6 and
    // end the task.
    if (g_work->nextWave > 5) return EvtTaskEnd();
  }
}

bool EnemyNear() { return ActorNearestToPlayer(nullptr); }
void BattleMusic(uint32_t) { St5BattleMusic(EnemyNear); }

// ---- The lift's sequence ---------------------------------------------------------------------------------

void PlayerAt(const Vec4& at) {
  if (ModelObject* p = g_PlayerUnit) {
    const Vec4 turn{0.0f, kPlayerYaw, 0.0f, 0.0f};
    ModelSetPos(p, &at);
    ModelSetRot(p, &turn);
  }
}
void PlayerSound(int n) {
  if (ModelObject* p = g_PlayerUnit) RoomSound(n, &p->position);
}

// Common end of the lift's sequence, as skip handler or called directly. It sets final states
// instead of continuing from where the sequence stood: platform down, lift on its floor, player at
// the end point, guards sent to their posts, first enemies active.
void LiftEnd(uint32_t) {
  R50fWork& w = *g_work;
  MoverAtOnce(w.platform, false);
  LiftPlace(true);
  PlayerSound(8);
  PlayerAt(kPlayerEnd);
  for (ActorHandle& h : w.actors) ActorSetPauseRun(&h, 0);
  for (int n : {1, 0, 3, 2}) Post(n);
  ActivateFirst(false);
  // With the reduced wave slot 1 was never filled, so the rotation, which looks at both slots,
  // must not run.
  if (!RoomFlagIs(kFlagReducedWave)) RoomStart(Rotation);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void AreaLift(uint32_t) {
  R50fWork& w = *g_work;
  if (RoomFlagIs(kFlagLiftDone)) return EvtTaskEnd();
  // Raised before the sequence plays, so a second trigger ends at the test above and a later entry
  // takes the other branch in R50fInit.
  RoomFlagOn(kFlagLiftDone);
  AreaEnable(3, 0);
  const SystemWorkGame& g = g_SystemWork->game;
  if (g.rank <= 3 || !g.normalDifficulty) RoomFlagOn(kFlagReducedWave);
  // The room is cleared before the new enemies are bound, so that the removal cannot reach them.
  ROOM_CALL(SceRemoveEnemies, 0x10, 0x20);
  for (int n : {209, 223, 224, 227, 228}) EmSetEntrySetFlag(n, 0);
  for (int n : kBindOrder) ActorBindEnemy(Actor(n), kActorEntries[n], -1, 0, 1, 1);
  ROOM_CALL(BgmRoomStop, 3);
  ROOM_CALL(BgmSetRoomSoundSet, kRoom, 1);
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  St5SoundsStop(true, {0, 1});
  RoomStart(BattleMusic);
  SceEventLock(0);
  // Armed after the binds, because LiftEnd works on all eleven handles.
  RoomSkipArm(LiftEnd, -1);
  RoomCamera(6);
  RoomEffect(nullptr, 1, 0, 1, 0);
  if (ModelObject* p = g_PlayerUnit) {
    SceUnitEventBegin(p);
    p->SetPauseRun(1);
    PlayerAt(kPlayerStart);
    if (RoomMotionBind(&w.ride, kBlockRide)) ModelMotSet(p, &w.ride, 0, 0, 1, nullptr);
  }
  PlayerSound(0);
  // Goes from 4000 down to 200 above the floor; the last 200 are covered by the LiftPlace call
  // after the camera wait.
  for (int i = 0; i < kLiftSteps; ++i) {
    LiftAt(kLiftRise - kLiftStep * static_cast<float>(i));
    EvtWait(1);
  }
  PlayerSound(1);
  RoomCameraWait();
  PlayerAt(kPlayerEnd);
  if (ModelObject* p = g_PlayerUnit) {
    const MotionData* arrive = PlEntryMotion(PlDataEntry(kPlayerSlotArrive));
    if (arrive)
      ModelMotSet(p, arrive, 0, 0, 4, nullptr);
    else
      RoomFault("player package slot %d", kPlayerSlotArrive);
  }
  LiftPlace(true);
  RoomCamera(16);
  if (!w.platform.valid) EvtWait(1);
  // The platform stands raised until the lift has come, see R50fInit. This only asks for the move;
  // R50fFrame carries it out while this task waits for the lowered state.
  MoverRequest(w.platform, MOVER_LOWERING);
  while (w.platform.valid && w.platform.stateWord != MOVER_LOWERED) EvtWait(1);
  RoomCamera(7);
  // The guards are made to run while paused so that they walk during the shots; LiftEnd takes that
  // back from every handle.
  for (int n : {1, 0}) {
    Post(n);
    ActorSetPauseRun(Actor(n), 1);
  }
  EvtWait(50);
  RoomCamera(8);
  for (int n : {2, 3}) {
    Post(n);
    ActorSetPauseRun(Actor(n), 1);
  }
  EvtWait(50);
  RoomCamera(9);
  ActivateFirst(true);
  RoomCameraWait();
  RoomSkipDisarm();
  LiftEnd(0);
}

// A later visit after the lift's sequence: the rotation's first enemy again, the doors broken open.
void ReturnGuard(uint32_t) {
  EvtWait(1);
  ActorBindEnemy(Actor(4), kActorEntries[4], -1, 0, 1, 1);
  // Needs nextWave to be 0: only handle 4 has been bound, and that is the table's first entry. No
  // rotation is started, so this enemy is not replaced.
  Activate(0, false);
  for (int n : {kDoorA, kDoorB})
    if (EnemyBase* door = Door(n)) ROOM_CALL(EmDoorSetBrokenOpen, door, 0);
  EvtTaskEnd();
}

// ---- The panel ----------------------------------------------------------------------------------------------

void PanelEnd(uint32_t) {
  RoomProgressOn(kProgressPlatform);
  // Completes the rise if it was skipped. Played out, the platform needs about 70 frames and is
  // already up after the wait of 100 in Item27.
  MoverAtOnce(g_work->platform, true);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Item27(uint32_t) {
  while (!ItemTakeUsed(kItem)) EvtWait(1);
  SceEventLock(0);
  RoomCamera(17);
  EvtWait(3);
  RoomSetObjShow(23, true);
  RoomSound(6);
  EvtWait(3);
  // The lasting changes are made before the skip is armed, so PanelEnd has only the progress flag,
  // the platform and the lock left to settle.
  RoomFlagOn(kFlagPlatformUp);
  RoomDoorUnlockOn(kUnlockPanel);
  RoomAreasEnable({12, 13}, 0);
  AreaEnable(2, 1);
  RoomMessage(6, 0);
  RoomCamera(16);
  MoverRequest(g_work->platform, MOVER_RAISING);
  RoomSkipArm(PanelEnd, -1);
  EvtWait(100);
  RoomSkipDisarm();
  PanelEnd(0);
}

// The lever of set object 22 turned down over 30 frames.
void Lever() {
  ModelObject* lever = RoomSetObjMoved(kLever);
  if (lever) RoomSound(7, &lever->position, lever);
  // 30 steps of 0.051666666 make 1.55, the angle R50fInit applies at once on later visits; the two
  // must be changed together. The lever is looked up afresh each frame.
  for (int f = 0; f < 30; ++f) {
    if ((lever = SetObjGet(kLever))) lever->rotation.z -= 0.051666666f;
    EvtWait(1);
  }
}

void Panel(uint32_t) {
  SceEventLock(0);
  RoomCamera(17);
  EvtWait(1);
  // Kept in a local because the flag goes up only after the second message. The first use pulls
  // the lever and starts the wait for item 27; later uses open the screen if the item is held.
  const bool first = !RoomFlagIs(kFlagLever);
  if (first) {
    RoomProgressOn(kProgressLever);
    RoomMessage(4, 0);
    Lever();
    AreaEnable(11, 1);
    RoomStart(Item27);
  }
  RoomMessage(5, 0);
  if (first)
    RoomFlagOn(kFlagLever);
  else if (ItemCount(kItem) != 0)
    ROOM_CALL(SsRequest, 0x80, 1);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void GateMarks() {
  for (int n : {7, 9})
    if (ModelObject* o = SetObjGet(n)) o->rotation.z = 0.0f;
  RoomGlobalOn(kGlobalGateMarks);
  AreaEnable(9, 0);
}

}  // namespace

void R50fInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R50fWork& w = *g_work;
  AreaEnable(10, 0);
  ROOM_CALL(ReadModuleGet, EmSetEntryGetType(kActorEntries[0]), nullptr, 0);
  GateMarks();
  RoomSetObjShow(9, false);
  RoomEffect(nullptr, 1, 2, 1, 0);
  EnemyBase* gate = nullptr;
  if (EtcGetGate(0, &gate) && gate) ROOM_CALL(EmGateSetOpen, gate);
  // Without the lift's set object none of this is set up, and area 3 gets no handler.
  if (ModelObject* lift = SetObjGet(kLift)) {
    w.liftHit = RoomCollision(&HitSysSat, kBlockWalls, 1);
    w.liftHitEnemy = RoomCollision(&HitSysEat, kBlockEnemyWalls, 1);
    // Needed on later visits too, since it records the floor heights that LiftPlace then goes back
    // to.
    LiftUp();
    if (RoomFlagIs(kFlagLiftDone)) {
      LiftPlace(false);
      RoomStart(ReturnGuard);
      RoomStart(BattleMusic);
    } else {
      RoomAreaSet(3, AreaLift);
    }
    lift->Update();
  }
  if (!RoomFlagIs(kFlagPlatformUp)) {
    RoomAreaSet(12, Panel);
    // The task waiting for the item does not outlive a visit, so it is started again if the lever
    // was pulled earlier.
    if (RoomFlagIs(kFlagLever))
      RoomStart(Item27);
    else
      AreaEnable(11, 0);
    AreaEnable(2, 0);
  } else {
    AreaEnable(13, 0);
  }
  if (RoomFlagIs(kFlagLever))
    if (ModelObject* lever = RoomSetObjMoved(kLever)) lever->rotation.z -= 1.55f;
  // Must come before MoverAtOnce, which needs the saved height and does nothing while valid is 0.
  MoverInit(w.platform, kPlatform);
  const bool done = RoomFlagIs(kFlagLiftDone), up = RoomFlagIs(kFlagPlatformUp);
  // Raised before the lift has come, lowered once it has, and raised for good after item 27 was
  // used.
  MoverAtOnce(w.platform, !done || up);
  if (!(done && up)) RoomSetObjShow(23, false);
  ROOM_CALL(SceDoorAnimate, 6, 1, 91, 17, -1, -1);
}

void R50fFrame() {
  // The work pointer stays null if R50fInit could not take its block. The tasks only request
  // moves; this is where one step a frame is made.
  if (!g_work) return;
  R50fMover& m = g_work->platform;
  if (m.valid && kMoverSteps[m.state]) kMoverSteps[m.state](m);
}
