// Room 0x20c: the lift platform (set object 6, carrying the door leaves of instances 13 and 14) waits
// 4000 up until area 3 plays the descent: bars on both leaves, four enemies to their places and a
// rotation of six more. Two panels (set objects 7 and 9) guard gate 0: the switch target at set object 8
// (or area 9) opens them, then the lock target opens the gate for good and the panel target shuts them
// again. A cabinet (set object 17) opens by action.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/player/base/pl_motion.h"
#include "prog/player/base/pl_package.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_door.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/scenario/stage/stage.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kFlagGate = 0, kFlagDescent = 3, kFlagCabinet = 4, kFlagEntry239 = 5, kFlagOneAtATime = 6 };
enum : uint32_t { kGlobalPlatformDown = 0, kGlobalPanelsOpen = 7, kGlobalPanelEvent = 8, kStatPartnerAlong = 101 };
enum : int { kObjPlatform = 6, kObjPanelA = 7, kObjSwitch = 8, kObjPanelB = 9, kObjCabinet = 17 };
enum : int { kLeafA = 13, kLeafB = 14, kGate = 0, kAreaDescent = 3, kAreaPanels = 9 };
enum : int { kBlockHit = 1, kBlockWall = 14, kBlockBarModel = 27, kBlockBarTexture = 28, kBlockPlayerMotion = 29 };
enum : uint32_t { kCoreTargetModel = 7, kCoreTargetTexture = 8, kPlayerSlotLanded = 49 };
enum : uint8_t { kDrawKindPanel = 4 };
constexpr int kList3 = 3, kActors = 11, kRotation = 6, kRotationGap = 360;
constexpr float kRise = 4000.0f, kDescentStep = 200.0f;
// The steps are 5 and 20 degrees, so the half turn takes about 36 frames to open and about 9 to
// close.
constexpr float kPi = 3.1415927f, kOpenStep = 0.08726647f, kCloseStep = 0.34906587f;
// The actors' entries, and the rotation order as actor indices (entries 214, 238, 217, 215, 218, 216).
constexpr int kEntries[kActors] = {203, 204, 210, 213, 214, 215, 216, 217, 218, 238, 239};
// Actors 0 to 3 are not in the rotation because kRuns sends them to their places, and actor 10
// (entry 239) is in neither list.
constexpr int kOrder[kRotation] = {4, 9, 7, 5, 8, 6};

struct R20cWork {
  ActorHandle actors[kActors];
  // The actor index in each of the rotation's two places. Place 1 is filled only while
  // kFlagOneAtATime is clear.
  int32_t activeSlot[2];
  // Next position in kOrder; at 6 the rotation is used up.
  int32_t orderPos;
  // Non-zero only while the opening sound may still need stopping by a skip.
  uint32_t panelSound;
  HitObject* platformHit;
  HitObject* platformWall;
  RoomUnitRef lockTarget, panelTarget, switchTarget;
  // Heights at rest, read by PlatformRaise before anything moves. PlatformAt adds its rise to
  // these.
  float platformY, door13Y, door14Y;
  MotionData playerMotion;
  uint8_t switchSpent;   // the switch target reported its event
  uint8_t noTargetData;  // the core package has no target model: nothing to make again
};
R20cWork* g_work = nullptr;

ActorHandle* Actor(int n) { return &g_work->actors[n]; }
EnemyBase* Leaf(int instance) {
  EnemyBase* door = nullptr;
  return EtcGetDoor(instance, &door) ? door : nullptr;
}
EnemyBase* Gate() {
  EnemyBase* gate = nullptr;
  return EtcGetGate(kGate, &gate) ? gate : nullptr;
}

// ---- The targets ----------------------------------------------------------------------------------

struct TargetShape {
  float ox, oy, oz, radius, length, second;
};
// A target prop at a set object with its hit shape; null (tried again next frame) when none is made.
EnemyBase* MakeTarget(int object, const TargetShape& s, RoomUnitRef* ref) {
  const ModelObject* at = SetObjGet(object);
  if (!at) return nullptr;
  PlacementData d;
  d.model = const_cast<uint8_t*>(CoreDataSlot(kCoreTargetModel, &d.modelLength));
  d.texture = const_cast<uint8_t*>(CoreDataSlot(kCoreTargetTexture, &d.textureLength));
  // Missing data will not turn up later, so it is reported once and noTargetData stops
  // TargetsEnsure from trying each frame. A failed creation below leaves that flag alone and is
  // tried again.
  if (!d.model || !d.texture) {
    if (!g_work->noTargetData) RoomFault("target core slots %u and %u", kCoreTargetModel, kCoreTargetTexture);
    g_work->noTargetData = 1;
    return nullptr;
  }
  const Vec4 turn{};
  EnemyBase* prop = ROOM_CALL(EmAnimPropCreate, d, &at->position, &turn, 1);
  if (!prop) return nullptr;
  HitShapeInitEx(prop, s.ox, s.oy, s.oz, s.radius, s.length, s.second, 0, 1);
  // Stored only once the prop exists and has its shape, so a reference that resolves is a finished
  // target.
  RoomUnitSet(ref, prop);
  return prop;
}
constexpr TargetShape kSwitchShape{0.0f, -100.0f, 0.0f, 100.0f, 200.0f, 100.0f};
constexpr TargetShape kLockShape{0.0f, 0.0f, -300.0f, 150.0f, 450.0f, 200.0f};
constexpr TargetShape kPanelShape{0.0f, -850.0f, 0.0f, 50.0f, 1700.0f, 1100.0f};

// Covers the lock and panel targets but not the switch target. Their hp follows the panels: 1
// while open, 0 while shut and again when the gate scene starts.
void TargetsHp(int16_t hp) {
  for (RoomUnitRef* ref : {&g_work->lockTarget, &g_work->panelTarget})
    if (EnemyBase* t = RoomUnit<EnemyBase>(*ref)) t->hp = hp;
}
// The targets the gate still needs, made again while missing (a full pool refused them).
void TargetsEnsure() {
  if (RoomFlagIs(kFlagGate) || g_work->noTargetData) return;
  // Once the switch target has reported its event it must stay gone, hence switchSpent; without
  // that test it would be made again on a later frame.
  if (!g_work->switchSpent && !RoomUnit<EnemyBase>(g_work->switchTarget))
    MakeTarget(kObjSwitch, kSwitchShape, &g_work->switchTarget);
  // A target made late has to match the panels as they stand now, not as they stood on entry.
  const int16_t hp = FlagArrayTest(kGlobalPanelsOpen) ? 1 : 0;
  if (!RoomUnit<EnemyBase>(g_work->lockTarget) && MakeTarget(kObjPanelA, kLockShape, &g_work->lockTarget)) TargetsHp(hp);
  if (!RoomUnit<EnemyBase>(g_work->panelTarget) && MakeTarget(kObjPanelA, kPanelShape, &g_work->panelTarget))
    TargetsHp(hp);
}
bool TargetHit(const RoomUnitRef& ref) {
  EnemyBase* t = RoomUnit<EnemyBase>(ref);
  return t && EmAnimPropGetHit(t) == 1;
}

// ---- The panels -----------------------------------------------------------------------------------

void PanelsZ(float z) {
  for (int n : {kObjPanelA, kObjPanelB})
    if (ModelObject* o = RoomSetObjMoved(n)) o->rotation.z = z;
}
// Panel 7 speaks for both, since PanelsZ turns them together.
float PanelZ() {
  const ModelObject* o = SetObjGet(kObjPanelA);
  return o ? o->rotation.z : 0.0f;
}
// Puts the panels in their end state at once: angle, game flag, target hp and area 9, which works
// only while they are shut. If either panel is missing nothing changes, the flag included.
void PanelsSet(bool open) {
  if (!SetObjGet(kObjPanelA) || !SetObjGet(kObjPanelB)) return;
  PanelsZ(open ? 0.0f : kPi);
  if (open)
    RoomGlobalOn(kGlobalPanelsOpen);
  else
    RoomGlobalOff(kGlobalPanelsOpen);
  TargetsHp(open ? 1 : 0);
  AreaEnable(kAreaPanels, open ? 0 : 1);
}
// Swings the panels over several frames, so it must run inside a task. PanelsSet finishes the
// move, because the steps overshoot the end angle and it sets the exact 0 or pi.
void PanelsMove(bool open) {
  const ModelObject* a = SetObjGet(kObjPanelA);
  if (!a || !SetObjGet(kObjPanelB)) return;
  if (open) {
    g_work->panelSound = RoomSound(3, &a->position);
    if (FlagArrayTest(kGlobalPanelsOpen)) return PanelsZ(0.0f);
    // Raised before the swing, so a target that TargetsEnsure makes on the way gets hp 1.
    RoomGlobalOn(kGlobalPanelsOpen);
    while (PanelZ() >= 0.0f) {
      PanelsZ(PanelZ() - kOpenStep);
      EvtWait(1);
    }
    // The swing is complete, so the handle is dropped and PanelsEnd has no opening sound left to
    // cut off. A skip before this point still finds it.
    g_work->panelSound = 0;
    PanelsSet(true);
  } else {
    RoomSound(4, &a->position);
    if (!FlagArrayTest(kGlobalPanelsOpen)) return PanelsZ(kPi);
    RoomGlobalOff(kGlobalPanelsOpen);
    while (PanelZ() <= kPi) {
      PanelsZ(PanelZ() + kCloseStep);
      EvtWait(1);
    }
    PanelsSet(false);
  }
}

// ---- The gate ---------------------------------------------------------------------------------------

void GateOpenNow() {
  if (EnemyBase* gate = Gate()) ROOM_CALL(EmGateSetOpen, gate);
}
// Opens the gate at once, where the scene lets it move. With endTask set it also repeats the
// scene's closing steps: unlock, snapshot, end of task.
void GateSkip(uint32_t endTask) {
  GateOpenNow();
  if (!endTask) return;
  SceEventUnlock(0);
  RoomSnapshotSave();
  EvtTaskEnd();
}

void GateScene(uint32_t) {
  if (RoomFlagIs(kFlagGate)) return EvtTaskEnd();
  // Set first: it stops TargetsEnsure from making targets again and keeps R20cFrame from starting
  // the panels while the scene runs.
  RoomFlagOn(kFlagGate);
  TargetsHp(0);
  AreaEnable(kAreaPanels, 0);
  SceEventLock(0);
  EvtSetSkip(1, GateSkip, 1, -1, 1);
  RoomCamera(14);
  // GateSetup hides the same panel on a later visit, so the two must stay in step.
  RoomSetObjShow(kObjPanelB, false);
  RoomEffect(nullptr, 1, 1, 1, 0);
  const ModelObject* b = SetObjGet(kObjPanelB);
  RoomSound(5, b ? &b->position : nullptr);
  EvtWait(30);
  RoomCamera(12);
  if (EnemyBase* gate = Gate()) ROOM_CALL(EmGateOpen, gate, 0);
  EvtWait(40);
  RoomSkipDisarm();
  SceEventUnlock(0);
  RoomSnapshotSave();
  EvtTaskEnd();
}

// Runs from the moment the panels are open until one of the two targets is hit. The lock target is
// tested first, so if both are hit in one frame the gate opens.
void TargetWatch(uint32_t) {
  for (;;) {
    if (TargetHit(g_work->lockTarget)) {
      RoomStart(GateScene);
      return EvtTaskEnd();
    }
    if (TargetHit(g_work->panelTarget)) break;
    EvtWait(1);
  }
  PanelsMove(false);
  // Cleared only after the panels are fully shut; until then PanelsScene refuses to start, so an
  // opening cannot cross the closing.
  RoomGlobalOff(kGlobalPanelEvent);
  EvtTaskEnd();
}

// Skip handler and normal end in one. PanelsSet brings half-open panels to their final angle, and
// the watch starts only after that, when the targets have hp 1.
void PanelsEnd(uint32_t) {
  RoomSoundStop(&g_work->panelSound);
  PanelsSet(true);
  RoomStart(TargetWatch);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void PanelsScene(uint32_t) {
  // Area 9 and the switch target can both start this task, even in the same frame; the flag set on
  // the next line lets one through and the other ends here.
  if (RoomFlagIs(kFlagGate) || FlagArrayTest(kGlobalPanelEvent)) return EvtTaskEnd();
  RoomGlobalOn(kGlobalPanelEvent);
  if (const ModelObject* s = SetObjGet(kObjSwitch)) RoomSound(2, &s->position);
  SceEventLock(1);
  RoomSkipArm(PanelsEnd, -1);
  RoomCamera(11);
  PanelsMove(true);
  EvtWait(10);
  RoomSkipDisarm();
  PanelsEnd(0);
}

void GateSetup() {
  // Gate already open: the final state is set without targets or a handler on area 9.
  if (RoomFlagIs(kFlagGate)) {
    GateOpenNow();
    PanelsSet(true);
    RoomSetObjShow(kObjPanelB, false);
    RoomEffect(nullptr, 1, 2, 1, 0);
    return;
  }
  if (EnemyBase* gate = Gate()) ROOM_CALL(EmGateSetClosed, gate);
  RoomAreaSet(kAreaPanels, PanelsScene);
  if (SetObjGet(kObjPanelA)) {
    MakeTarget(kObjPanelA, kLockShape, &g_work->lockTarget);
    MakeTarget(kObjPanelA, kPanelShape, &g_work->panelTarget);
  }
  if (ModelObject* b = SetObjGet(kObjPanelB)) b->modelKind = kDrawKindPanel;
  // Comes after the targets are made, as it is what gives them hp 0.
  PanelsSet(false);
}

// ---- The platform -----------------------------------------------------------------------------------

// A door leaf to a height, its closed-leaf middle with it.
void LeafToY(int instance, float y) {
  EmDoor* d = DoorOf(Leaf(instance));
  if (!d) return;
  // Must come before position.y is overwritten, as it needs the old height: a leaf going from 3500
  // to 7500 moves its frameOrigin up by 4000.
  d->frameOrigin.y += y - d->position.y;
  d->position.y = y;
}
// The rise is measured from the recorded rest heights and not from the last position, so repeated
// calls cannot drift. PlatformRaise must have run first.
void PlatformAt(float rise) {
  RoomSetObjSetY(kObjPlatform, g_work->platformY + rise);
  LeafToY(kLeafA, g_work->door13Y + rise);
  LeafToY(kLeafB, g_work->door14Y + rise);
}
// Changes only the enable bit in each state; a hit object that could not be created is passed
// over.
void PlatformCollision(bool on) {
  for (HitObject* h : {g_work->platformHit, g_work->platformWall}) {
    if (!h) continue;
    if (on)
      h->state |= HIT_OBJ_ENABLED;
    else
      h->state &= static_cast<uint8_t>(~HIT_OBJ_ENABLED);
  }
}
// Must run while the platform is at rest: a second call in the raised state would record heights
// 4000 too high. Collision goes off with it until PlatformLower.
void PlatformRaise() {
  g_work->platformY = RoomSetObjY(kObjPlatform);
  if (EnemyBase* a = Leaf(kLeafA)) g_work->door13Y = a->position.y;
  if (EnemyBase* b = Leaf(kLeafB)) g_work->door14Y = b->position.y;
  PlatformAt(kRise);
  PlatformCollision(false);
}
void PlatformLower(bool bars) {
  // Makes a second call harmless to the bars: Area3Platform lowers the platform during the scene
  // and PlatformEnd calls this again, while after an early skip PlatformEnd's call does the work.
  if (FlagArrayTest(kGlobalPlatformDown)) return;
  RoomGlobalOn(kGlobalPlatformDown);
  PlatformAt(0.0f);
  if (bars)
    for (int leaf : {kLeafA, kLeafB}) St2DoorBar(leaf, kBlockBarModel, kBlockBarTexture, 2, 1);
  PlatformCollision(true);
}

// ---- The descent and the fight ----------------------------------------------------------------------

struct Run {
  int actor;
  Vec4 to;
};
// The order matters to Area3Platform, which sends the first two under camera 7 and the last two
// under camera 8.
constexpr Run kRuns[4] = {{1, {34000.0f, 3500.0f, 10250.0f, 1.0f}},
                          {0, {35700.0f, 3500.0f, 17000.0f, 1.0f}},
                          {2, {26700.0f, 3500.0f, 14400.0f, 1.0f}},
                          {3, {30300.0f, 3500.0f, 18100.0f, 1.0f}}};
void RunTo(const Run& r, bool pauseRun) {
  ActorCallOp16(Actor(r.actor), &r.to, 1);
  if (pauseRun) ActorSetPauseRun(Actor(r.actor), 1);
}

// The next of the rotation into an active slot.
void BringIn(int slot, bool pauseRun) {
  // Once all six are in, the slot keeps its old actor.
  if (g_work->orderPos >= kRotation) return;
  const int n = kOrder[g_work->orderPos++];
  ActorSetStatus(Actor(n), 1);
  g_work->activeSlot[slot] = n;
  RoomTrace("Rotation %d entry %d", slot, kEntries[n]);
  if (pauseRun) ActorSetPauseRun(Actor(n), 1);
}
// Starts the order again from 0, so the call in the scene and the one in PlatformEnd choose the
// same actors: 4 and 9 (entries 214 and 238), or just 4 with one at a time.
void BringInFirst(bool pauseRun) {
  g_work->orderPos = 0;
  BringIn(0, pauseRun);
  if (!RoomFlagIs(kFlagOneAtATime)) BringIn(1, pauseRun);
}

void PlayerLanded() {
  if (ModelObject* player = g_PlayerUnit) {
    const Vec4 at{30380.0f, 3500.0f, 15900.0f, 1.0f}, turn{0.0f, 1.27f, 0.0f, 0.0f};
    ModelSetPos(player, &at);
    ModelSetRot(player, &turn);
  }
}

// Starts with two of the six in and brings in the other four, each 360 frames after a slot is
// found free. It reads both slots, so it is started only when BringInFirst has filled both.
void Rotation(uint32_t) {
  while (g_work->orderPos < kRotation) {
    EvtWait(1);
    int freed = -1;
    while (freed < 0) {
      // Slot 0 wins if both are free; the other one is found on the next round, after the gap.
      for (int s = 0; s < 2 && freed < 0; ++s)
        if (!ActorIsActive(Actor(g_work->activeSlot[s]))) freed = s;
      EvtWait(1);
    }
    EvtWait(kRotationGap);
    BringIn(freed, false);
  }
  EvtTaskEnd();
}

// Reached by skip or by the scene's end, so it repeats everything the scene may not have got to:
// platform down, player placed, pauses lifted, all four runs ordered and the first of the rotation
// in.
void PlatformEnd(uint32_t) {
  PlatformLower(true);
  const ModelObject* player = g_PlayerUnit;
  RoomSound(8, player ? &player->position : nullptr);
  PlayerLanded();
  for (int n : {1, 0, 3, 2, 4, 5, 6, 7, 8, 9, 10}) ActorSetPauseRun(Actor(n), 0);
  for (const Run& r : kRuns) RunTo(r, false);
  BringInFirst(false);
  if (!RoomFlagIs(kFlagOneAtATime)) RoomStart(Rotation);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Area3Platform(uint32_t) {
  if (RoomFlagIs(kFlagDescent)) return EvtTaskEnd();
  RoomFlagOn(kFlagDescent);
  AreaEnable(kAreaDescent, 0);
  // Decided once and kept as a room flag. Rank 4 with normalDifficulty set gives two at a time;
  // rank 3, or normalDifficulty 0 at any rank, gives one.
  if (g_SystemWork->game.rank <= 3 || !g_SystemWork->game.normalDifficulty) RoomFlagOn(kFlagOneAtATime);
  // All eleven are bound before the skip is armed, because PlatformEnd addresses each of them.
  for (int n : {1, 0, 3, 2, 4, 5, 6, 7, 8, 9, 10}) ActorBindEnemy(Actor(n), kEntries[n], -1, 0, 1, 1);
  ROOM_CALL(BgmRoomStop, 3);
  SceSoundPortGet().BgmSetRoomSoundSet(0x20c, 1);
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  RoomStart(St2BattleMusic);
  SceEventLock(0);
  RoomSkipArm(PlatformEnd, -1);
  RoomCamera(6);
  RoomEffect(nullptr, 1, 0, 1, 0);
  if (ModelObject* player = g_PlayerUnit) {
    player->Reserved1(0);  // the script state
    RoomPauseRun(player, 1);
    const Vec4 at{32000.0f, 3500.0f, 16100.0f, 1.0f}, turn{0.0f, 1.27f, 0.0f, 0.0f};
    ModelSetPos(player, &at);
    ModelSetRot(player, &turn);
    if (RoomMotionBind(&g_work->playerMotion, kBlockPlayerMotion))
      ModelMotSet(player, &g_work->playerMotion, 0, 0, 1, nullptr);
    RoomSound(0, &player->position);
  }
  for (int i = 0; i < 20; ++i) {
    // The rise goes 4000, 3800 and so on down to 200 in 20 frames; PlatformLower takes the last
    // 200.
    PlatformAt(kRise - kDescentStep * static_cast<float>(i));
    EvtWait(1);
  }
  RoomSound(1, g_PlayerUnit ? &g_PlayerUnit->position : nullptr);
  RoomCameraWait();
  PlayerLanded();
  if (ModelObject* player = g_PlayerUnit)
    if (const MotionData* landed = PlEntryMotion(PlDataEntry(kPlayerSlotLanded)))
      ModelMotSet(player, landed, 0, 0, 4, nullptr);
  PlatformLower(true);
  RoomCamera(7);
  RunTo(kRuns[0], true);
  RunTo(kRuns[1], true);
  EvtWait(50);
  RoomCamera(8);
  RunTo(kRuns[2], true);
  RunTo(kRuns[3], true);
  EvtWait(50);
  RoomCamera(9);
  BringInFirst(true);
  RoomCameraWait();
  RoomSkipDisarm();
  PlatformEnd(0);
}

void RevisitEnemies(uint32_t) {
  EvtWait(1);
  if (RoomFlagIs(kFlagEntry239))
    ActorBindEnemy(Actor(10), 239, -1, 0, 1, 1);
  else
    ActorBindEnemy(Actor(4), 214, -1, 0, 1, 1);
  const int n = kOrder[g_work->orderPos];
  ActorSetStatus(Actor(n), 1);
  g_work->activeSlot[0] = n;
  ++g_work->orderPos;
  // PlatformLower puts no bars on when the descent is already done; the leaves are set broken open
  // here.
  for (int leaf : {kLeafA, kLeafB})
    if (EnemyBase* d = Leaf(leaf)) ROOM_CALL(EmDoorSetBrokenOpen, d, 0);
  EvtTaskEnd();
}

void CabinetOpen(uint32_t) { SceDoorAnimate(6, 0, 91, kObjCabinet, -1, -1); }
void CabinetOpened(uint32_t) {
  SceDoorAnimate(6, 1, -1, kObjCabinet, -1, -1);
  EvtTaskEnd();
}

}  // namespace

void R20cInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  g_work->panelSound = 0;
  if (SetObjGet(kObjSwitch)) MakeTarget(kObjSwitch, kSwitchShape, &g_work->switchTarget);
  GateSetup();
  // Used twice: to ask for the module of entry 203's type and, after the descent, to decide
  // whether enemies return.
  const bool preload = EnemySetListIndex(g_SystemWork->game.currentRoom) == kList3 && !StatFlagTest(kStatPartnerAlong);
  if (preload) ROOM_CALL(ReadModuleGet, EmSetEntryGetType(203), nullptr, 0);
  if (ModelObject* platform = SetObjGet(kObjPlatform)) {
    uint32_t length = 0;
    const uint8_t* hit = RoomDataBlock(kBlockHit, &length);
    // A missing block or a failed creation leaves null and a fault message; PlatformCollision
    // copes with that, so the room carries on without the shape.
    g_work->platformHit = hit ? ROOM_CALL(HitObjCreate, &HitSysSat, hit, length, nullptr, nullptr, 1) : nullptr;
    if (!g_work->platformHit) RoomFault("collision block %d", kBlockHit);
    const uint8_t* wall = RoomDataBlock(kBlockWall, &length);
    g_work->platformWall = wall ? ROOM_CALL(HitObjCreate, &HitSysEat, wall, length, nullptr, nullptr, 1) : nullptr;
    if (!g_work->platformWall) RoomFault("collision block %d", kBlockWall);
    // Done even when the descent is over, since this records the heights that PlatformLower then
    // returns to.
    PlatformRaise();
    if (RoomFlagIs(kFlagDescent)) {
      PlatformLower(false);
      SceSoundPortGet().BgmSetRoomSoundSet(0x20c, 2);
      RoomStart(St2BattleMusic);
      if (preload) RoomStart(RevisitEnemies);
    } else {
      RoomAreaSet(kAreaDescent, Area3Platform);
      SceSoundPortGet().BgmSetRoomSoundSet(0x20c, 0);
      ROOM_CALL(BgmRoomPlay, 1, 0, 1);
    }
    platform->Update();
  }
  SceAreaOneShot(10, 133, kFlagCabinet, 13, CabinetOpen, CabinetOpened, 0, 0);
}

void R20cFrame() {
  if (!g_work) return;
  TargetsEnsure();
  // While a panel event is under way or the gate is open, the switch target is not read.
  if (RoomFlagIs(kFlagGate) || FlagArrayTest(kGlobalPanelEvent)) return;
  if (TargetHit(g_work->switchTarget)) {
    g_work->switchSpent = 1;
    RoomStart(PanelsScene);
  }
}
