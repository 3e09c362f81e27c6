// Room 0x327: a courtyard with two gates. On the first approach an enemy fastens a lock on the gates in a
// scripted moment; item 116 used at area 24 undoes it, each gate then opens after a yes, and with both
// open the lift (set object 82) rises. Enemies of id 29 are fed in from fixed tables whenever one of them
// dies, walk set paths while the player stands in area 13, and seven doors open once each. No event
// file: every moment is a camera move of the room's own tasks.
#include <cstdint>
#include <iterator>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_route.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/object/common/obj_cast.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/frame/room_common.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/draw/room_item.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/mover/mover.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kFlagGateA = 0, kFlagGateB = 1, kFlagAmbush = 2, kFlagItemUsed = 11, kFlagLockOn = 12,
                  kFlagLockScene = 13, kFlagCheckpoint = 15, kFlagDoor1 = 16 };
enum : uint32_t { kProgressNoEnemies = 65, kGlobalSkipped = 0, kGlobalReinforced = 1, kGlobalFeed = 64,
                  kUnlockLift = 107 };
enum : int { kSlots = 33, kEnemyId = 29, kSelector = 7, kItemLock = 116, kObjLift = 82, kDoor1 = 1 };
enum : int { kAreaGateB = 3, kAreaGateA = 4, kAreaLiftTop = 5, kAreaLock = 6, kAreaItem = 24, kAreaCheckpoint = 27,
             kAreaHide = 12, kAreaMoves = 13 };
enum : int { kFeedBelow = 8, kSecondBelow = 9, kDoor1Below = 8, kAmbushGone = 4, kAmbushKeep = 8, kReinforceKeep = 5 };
enum : int { kEffectId = 1, kGroupGates = 5, kGroupLockA = 2, kGroupLockB = 3, kGroupItem = 4 };
constexpr float kLiftTop = 9400.0f, kLiftStep = 40.0f, kCullDistSq = 3000.0f;
enum : int { kCommonFirst = 0x10, kCommonLast = 0x20 };

struct Pair {
  int slot, entry;
};
constexpr Pair kStart[] = {{0, 121}, {1, 122}, {4, 125}, {5, 129}, {6, 130}, {7, 133}, {8, 134}, {9, 142}, {31, 156}};
constexpr Pair kFeed[] = {{19, 143}, {10, 147}, {2, 123}};
constexpr Pair kG1[] = {{18, 139}, {20, 144}};
constexpr Pair kG2[] = {{15, 128}, {16, 135}, {17, 136}};
constexpr Pair kG3[] = {{11, 126}, {12, 127}};
constexpr Pair kG4[] = {{13, 137}, {14, 138}};
constexpr Pair kR1[] = {{25, 148}, {26, 150}, {29, 153}, {30, 154}};
constexpr Pair kR2[] = {{24, 146}, {23, 145}, {28, 152}, {27, 151}};

struct Group {
  const Pair* pairs;
  int count;
};
constexpr Group G1{kG1, 2}, G2{kG2, 3}, G3{kG3, 2}, G4{kG4, 2};
// The director's choice: the first group in full, then the second's first free pair below 9 active.
struct Spawn {
  Group first, second;
};
// By the area the player touches (12, 11, 9, 10 in this order) and the draw mod 3; none touched: mod 4.
constexpr int kDirectorAreas[] = {12, 11, 9, 10};
constexpr Spawn kDirector[4][3] = {{{G2, G3}, {G3, G4}, {G4, G2}},
                                   {{G1, G3}, {G3, G4}, {G4, G1}},
                                   {{G1, G2}, {G2, G4}, {G4, G1}},
                                   {{G1, G2}, {G2, G3}, {G3, G1}}};
constexpr Spawn kDirectorAnywhere[4] = {{G1, G2}, {G2, G3}, {G3, G4}, {G4, G1}};

// The paths of the group moves, by the draw mod 3.
constexpr Vec4 kPathA[] = {{-19170.0f, 6079.0f, 43324.0f, 1.0f}, {-23135.0f, 6078.0f, 43810.0f, 1.0f},
                           {-27515.0f, 6078.0f, 41375.0f, 1.0f}};
constexpr Vec4 kPathB[] = {{-22857.0f, 6078.0f, 30100.0f, 1.0f}, {-24502.0f, 6078.0f, 24525.0f, 1.0f},
                           {-27820.0f, 6078.0f, 26791.0f, 1.0f}};
constexpr Vec4 kPathC[] = {{-23076.0f, 6078.0f, 34282.0f, 1.0f}};
struct Path {
  const Vec4* points;
  int count;
};
constexpr Path kPaths[] = {{kPathA, 3}, {kPathB, 3}, {kPathC, 1}};

// Slots and variants the ambush's cull never takes.
constexpr int kCullSparedSlots[] = {25, 26, 29, 30};
constexpr uint8_t kCullSparedVariants[] = {2, 5, 6, 10, 11, 12, 13, 22};

// The seven doors: area, item area, room flag, camera, set object, how they swing.
enum class Swing : uint8_t { kSingle, kHeavy, kDouble };
struct Door {
  int area, itemArea;
  uint32_t flag;
  int camera, object;
  Swing swing;
};
constexpr Door kDoors[] = {{16, 131, 3, 21, 104, Swing::kHeavy}, {17, 130, 4, 24, 74, Swing::kSingle},
                           {19, -1, 6, 23, 72, Swing::kSingle},  {18, 140, 5, 19, 76, Swing::kSingle},
                           {20, -1, 7, 18, 78, Swing::kSingle},  {22, 135, 9, 20, 121, Swing::kSingle},
                           {26, 137, 14, 22, 106, Swing::kDouble}};
enum : int { kDoubleSecond = 107 };

// A slot's record: bound once it was given its entry by the room's tables, its path (the scripted walk
// on a second handle of the same entry) and its entry.
struct UnitRecord {
  uint8_t bound;
  ActorRoute path;
  int32_t entry;
};

struct R327Work {
  UnitRecord records[kSlots];
  ActorHandle handles[kSlots];
  ActorHandle boss;
  RoomUnitRef lock;
  uint8_t enemiesOn;
  int32_t reinforceLeft;
  int32_t lastActive;  // the director's count of the previous frame
  uint32_t liftSound;
  Mover lockMover;
};
R327Work* g_work = nullptr;

ActorHandle* H(int slot) { return &g_work->handles[slot]; }

// ---- Binding and the tables ---------------------------------------------------------------------------

bool Bind(int slot, int entry, int selector) {
  const bool made = ActorBindEnemy(H(slot), entry, selector, 0, 1, 1);
  RoomTrace("Bind %d %d %s", slot, entry, made ? "made" : "none");
  return made;
}
// A pair of a table bound, its record marked with the entry.
void BindPair(const Pair& p) {
  Bind(p.slot, p.entry, kSelector);
  UnitRecord& r = g_work->records[p.slot];
  r.bound = 1;
  r.entry = p.entry;
}
int ActiveOfId() { return SceCountEnemies(kEnemyId, -1); }

// The first pair of a group not yet bound: bound and woken; whether one was.
bool SpawnFirstFree(const Group& g) {
  for (int i = 0; i < g.count; ++i) {
    const Pair& p = g.pairs[i];
    if (g_work->records[p.slot].bound) continue;
    BindPair(p);
    ActorCallOp12(H(p.slot));
    return true;
  }
  return false;
}
bool SpawnGroups(const Spawn& s) {
  if (!g_work->enemiesOn) return false;
  bool spawned = SpawnFirstFree(s.first);
  if (ActiveOfId() < kSecondBelow) spawned = SpawnFirstFree(s.second) || spawned;
  return spawned;
}

// Whenever an id-29 enemy has just gone, a draw picks the groups by the area the player stands in.
void Director(uint32_t) {
  for (;; EvtWait(1)) {
    const int active = ActiveOfId();
    const bool fewer = active < g_work->lastActive;
    g_work->lastActive = active;
    if (!fewer) continue;
    const uint32_t draw = MathRand() & 0xFF;
    int row = -1;
    for (int i = 0; i < 4 && row < 0; ++i)
      if (AreaIsTouched(kDirectorAreas[i])) row = i;
    const Spawn& s = row >= 0 ? kDirector[row][draw % 3] : kDirectorAnywhere[draw % 4];
    RoomTrace("Director %d %u", row >= 0 ? kDirectorAreas[row] : -1, draw);
    SpawnGroups(s);
  }
}

// The feed table, a pair at a time, each once fewer than 8 common enemies are active and game flag 64
// stands. The slot's entry is kept in its record (the group moves walk the unit by it).
void Feed(uint32_t) {
  EvtWait(1);
  for (const Pair& p : kFeed) {
    while (SceCountEnemies(kCommonFirst, kCommonLast) >= kFeedBelow || !FlagArrayTest(kGlobalFeed)) EvtWait(1);
    Bind(p.slot, p.entry, -1);
    g_work->records[p.slot].entry = p.entry;
    EvtWait(1);
  }
  EvtTaskEnd();
}

// ---- Paths ------------------------------------------------------------------------------------------------

// A walk along the path's points on its handle: the next point (order 13) each time the last is reached.
void PathStep(UnitRecord& r) {
  ActorRoute& path = r.path;
  if (!ActorIsActive(&path.handle)) {
    path.running = 0;
    return;
  }
  if (ActorGetAction(&path.handle) == ACTOR_CMD_WALK_HOLD) return;
  if (!ActorRouteHasMore(&path)) {
    path.running = 0;
    return;
  }
  ActorCallOp16(&path.handle, ActorRouteCurrentPoint(&path), ACTOR_CMD_WALK_HOLD);
  ActorRouteAdvance(&path);
}

bool InMoveAreas(const ModelObject* unit) {
  for (int a : {13, 14, 15})
    if (AreaHasObject(a, unit)) return true;
  return false;
}

// While the player is in area 13, every active slot not walking, free of the script hold and outside
// areas 13 to 15 walks one of three paths.
void GroupMoves(uint32_t) {
  for (;; EvtWait(1)) {
    if (!g_PlayerUnit || !AreaHasObject(kAreaMoves, g_PlayerUnit)) continue;
    for (int n = 0; n < kSlots; ++n) {
      UnitRecord& r = g_work->records[n];
      const ModelObject* unit = ActorGet(H(n));
      if (!ActorIsActive(H(n)) || r.path.running || InMoveAreas(unit)) continue;
      const Path& p = kPaths[(MathRand() & 0xFF) % 3];
      RoomTrace("Path %d %d %d", n, r.entry, p.count);
      ActorRouteBind(&r.path, r.entry, p.points, p.count, 0);
    }
  }
}

// ---- Culls --------------------------------------------------------------------------------------------

bool CullSpared(int slot) {
  for (int s : kCullSparedSlots)
    if (s == slot) return true;
  const uint8_t v = ActorGetVariant(H(slot));
  for (uint8_t x : kCullSparedVariants)
    if (x == v) return true;
  return false;
}
// While more than `keep` common enemies are active: among the first `count` slots, the active one
// farthest from the player (beyond 3000 squared units, not spared) released, one at a time.
void CullFar(int keep, int count) {
  for (int active = SceCountEnemies(kCommonFirst, kCommonLast); active > keep; --active) {
    int pick = -1;
    float farthest = kCullDistSq;
    for (int n = 0; n < count; ++n) {
      const float d = ActorIsActive(H(n)) && !CullSpared(n) ? ActorGetPlayerDistSq(H(n)) : 0.0f;
      if (d > farthest) farthest = d, pick = n;
    }
    if (pick < 0) return;
    RoomTrace("Cull %d", pick);
    ActorRelease(H(pick));
  }
}

// ---- Effects --------------------------------------------------------------------------------------------

void Effect(int number, uint32_t group) { RoomEffect(nullptr, 1, number, kEffectId, group); }
void EffectAgain(int number, uint32_t group) {
  RoomEffectsEnd(group);
  Effect(number, group);
}
// The lock's two effects: fastened (2 and 4) or undone (3 and 5).
void LockEffects(bool on) {
  Effect(on ? 2 : 3, kGroupLockA);
  Effect(on ? 4 : 5, kGroupLockB);
}

// ---- The lock, the valve, the gates and the lift ----------------------------------------------------------

bool Skipped() { return FlagArrayTest(kGlobalSkipped) != 0; }

void Reinforce(uint32_t);

void LockEnd(uint32_t) {
  R327Work& w = *g_work;
  if (Skipped()) {
    EffectAgain(2, kGroupLockA);
    EffectAgain(4, kGroupLockB);
    EffectAgain(6, kGroupItem);
  }
  ActorRelease(&w.boss);
  CamReturnToArea(0);
  SceEventUnlock(0);
  if (BaseObject* lock = RoomUnitGet(w.lock)) ObjReleaseOwn(lock);
  w.lock = RoomUnitRef{};
  RoomStart(Reinforce);
  EvtTaskEnd();
}

// The lock's object from item 116's data, at its place on the gates.
ModelObject* LockObject() {
  const uint8_t *model = nullptr, *textures = nullptr;
  uint32_t modelLength = 0, textureLength = 0;
  if (RoomItmGet(kItemLock, &model, &textures, &modelLength, &textureLength) != 1) {
    RoomFault("no item data %d", kItemLock);
    return nullptr;
  }
  const Vec4 at{-26300.0f, 13480.0f, 21560.0f, 1.0f}, turn{0.0f, 1.5708f, -0.8f, 0.0f}, scale{1.0f, 1.0f, 1.0f, 1.0f};
  ModelObject* o = ROOM_CALL(SetObjCreate, const_cast<uint8_t*>(model), modelLength, const_cast<uint8_t*>(textures),
                             textureLength, &at, &turn, &scale, 1);
  if (!o) return nullptr;
  o->SetPauseRun(1);
  ROOM_CALL(ModelPmdAttach, "XFile\\Obj\\id\\idm074.pmd", o, nullptr, MODEL_PMD_CLASS_ROOM);
  return o;
}

// Entry 158 fastens the lock on the gates (its object pushed in by (100, 100, 0) over 10 frames), then
// walks off, and the cameras show the lock's two effects coming on.
void Lock(uint32_t) {
  R327Work& w = *g_work;
  if (RoomFlagIs(kFlagLockScene)) return EvtTaskEnd();  // one lock scene, however many areas fired
  ModelObject* lock = LockObject();
  RoomUnitSet(&w.lock, lock);
  RoomFlagOn(kFlagLockOn);
  RoomFlagOn(kFlagLockScene);
  SceEventLock(1);
  RoomSkipArm(LockEnd, kGlobalSkipped);
  const bool boss = ActorBindEnemy(&w.boss, 158, -1, 0, 0, 0);
  RoomTrace("Bind boss 158 %s", boss ? "made" : "none");
  ActorSetPauseRun(&w.boss, 1);
  RoomCamera(17);
  RoomCameraWait();
  RoomCamera(9);
  EvtWait(10);
  EffectAgain(6, kGroupItem);
  if (lock) {
    MoverInit(&w.lockMover);
    const Vec4 by{100.0f, 100.0f, 0.0f, 0.0f}, none{};
    MoverStartFull(&w.lockMover, lock, 10, &by, &none, 0.0f, 0.0f, 0);
    const Vec4 at = lock->position;
    RoomSound(32, &at);
    while (MoverStep(&w.lockMover)) EvtWait(1);
  }
  RoomCameraWait();
  if (lock) RoomUnitShow(lock, false);
  const Vec4 away{-23793.0f, 12126.0f, 28944.0f, 1.0f};
  ActorCallOp16(&w.boss, &away, 1);
  RoomCamera(15);
  RoomCameraWait();
  RoomCamera(13);
  EvtWait(15);
  RoomSound(30);
  EffectAgain(4, kGroupLockB);
  RoomCameraWait();
  RoomCamera(14);
  EvtWait(15);
  RoomSound(30);
  EffectAgain(2, kGroupLockA);
  RoomCameraWait();
  RoomCamera(3);
  EvtWait(15);
  RoomCameraWait();
  RoomSkipDisarm();
  LockEnd(0);
}

void ValveEnd(uint32_t) {
  if (Skipped()) {
    EffectAgain(3, kGroupLockA);
    EffectAgain(5, kGroupLockB);
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// The lock undone: its two effects go off under cameras 13 and 14.
void Valve(uint32_t) {
  RoomFlagOff(kFlagLockOn);
  SceEventLock(1);
  RoomSkipArm(ValveEnd, kGlobalSkipped);
  struct Shot {
    int camera, effect;
    uint32_t group;
  };
  for (const Shot& s : {Shot{13, 5, kGroupLockB}, Shot{14, 3, kGroupLockA}}) {
    RoomCamera(s.camera);
    EvtWait(10);
    RoomSound(30);
    EffectAgain(s.effect, s.group);
    RoomCameraWait();
  }
  RoomSkipDisarm();
  ValveEnd(0);
}

// Item 116 used at the panel: the lock's valve.
void ItemWatch(uint32_t) {
  while (!ItemTakeUsed(kItemLock)) EvtWait(1);
  RoomFlagOn(kFlagItemUsed);
  EffectAgain(7, kGroupItem);
  SceMessageEx(3, 9, 29, 0);
  AreaEnable(kAreaItem, 0);
  RoomStart(Valve);
  EvtTaskEnd();
}

// Area 24: the lock's panel; the item screen when the player carries item 116.
void AreaItem(uint32_t) {
  SceMessageEx(RoomFlagIs(kFlagLockOn) ? 6 : 5, 9, -1, 4);
  if (ItemCount(kItemLock) > 0)
    ROOM_CALL(SsRequest, SS_REQUEST_ITEMS, 1);
  else
    CamReturnToArea(0);
  EvtTaskEnd();
}

void LiftEnd(uint32_t) {
  if (Skipped()) RoomSetObjSetY(kObjLift, kLiftTop);
  if (g_work->liftSound) RoomTrace("LiftSoundStop");
  RoomSoundStop(&g_work->liftSound);  // the loop stops with the rise, skipped or not
  CamReturnToArea(0);
  RoomAreasEnable({kAreaLiftTop, kAreaLock}, 0);
  RoomDoorUnlockOn(kUnlockLift);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// Both gates open: the lift rises 40 a frame to 9400 under camera 3 with its loop sound.
void Lift(uint32_t) {
  SceEventLock(1);
  RoomCamera(3);
  const ModelObject* lift = RoomSetObjMoved(kObjLift);
  if (lift) {
    const Vec4 at = lift->position;
    g_work->liftSound = RoomSound(1, &at);
  }
  RoomSkipArm(LiftEnd, kGlobalSkipped);
  for (float y = RoomSetObjY(kObjLift); lift && y < kLiftTop; EvtWait(1)) {
    y = y + kLiftStep < kLiftTop ? y + kLiftStep : kLiftTop;
    RoomSetObjSetY(kObjLift, y);
  }
  RoomCameraWait();
  RoomSkipDisarm();
  LiftEnd(0);
}

bool BothGates() { return RoomFlagIs(kFlagGateA) && RoomFlagIs(kFlagGateB); }

// A gate opened under camera 4 (its effect 0 or 1); with both open the lift's task. Run inside its area's
// task, which holds the play lock around it.
void GateOpen(uint32_t gate) {
  RoomFlagOn(gate == 0 ? kFlagGateA : kFlagGateB);
  AreaEnable(gate == 0 ? kAreaGateA : kAreaGateB, 0);
  SceEventLock(1);
  RoomCamera(4);
  RoomGlobalOff(kGlobalSkipped);
  EvtWait(10);
  RoomSound(31);
  Effect(static_cast<int>(gate), 0);
  RoomCameraWait();
  CamReturnToArea(0);
  SceEventUnlock(0);
  if (BothGates()) RoomStart(Lift);
}

// Areas 4 (gate A) and 3 (gate B): the lock scene first; while the lock holds only its message; after it
// the question, and a yes opens the gate.
void AreaGate(uint32_t gate) {
  if (RoomFlagIs(kFlagLockOn)) {
    SceMessageEx(4, -1, -1, 0);
  } else if (RoomFlagIs(kFlagLockScene)) {
    SceEventLock(1);
    RoomMessage(1, 0);
    if (SceWaitAnswer() == 1) {
      RoomSound(0);
      EvtWait(5);
      GateOpen(gate);
    }
    SceEventUnlock(0);
  } else {
    RoomStart(Lock);
  }
  EvtTaskEnd();
}

// Area 6: the lock scene, or after it its message.
void AreaLock(uint32_t) {
  if (RoomFlagIs(kFlagLockScene))
    SceMessageEx(0, -1, 2, 0);
  else
    RoomStart(Lock);
  EvtTaskEnd();
}

// ---- Enemy moments --------------------------------------------------------------------------------------

void AmbushEnd(uint32_t slot) {
  CamReturnToArea(0);
  ActorSetPauseRun(H(static_cast<int>(slot)), 0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// More than four of the room's bound units gone: one more comes in under a camera (slot 32 with entry
// 157 when the player stands in area 11, else slot 3 with entry 124).
void Ambush(uint32_t) {
  R327Work& w = *g_work;
  if (!w.enemiesOn) return EvtTaskEnd();
  for (;; EvtWait(1)) {
    int gone = 0;
    for (int n = 0; n < kSlots; ++n)
      if (w.records[n].bound && !ActorIsActive(H(n))) ++gone;
    if (gone > kAmbushGone) break;
  }
  RoomFlagOn(kFlagAmbush);
  SceEventLock(1);
  const bool near = AreaIsTouched(11) != 0;
  const int slot = near ? 32 : 3, entry = near ? 157 : 124;
  Bind(slot, entry, kSelector);
  w.records[slot].entry = entry;
  RoomCamera(near ? 7 : 5);
  CullFar(kAmbushKeep, kSlots);
  ActorSetPauseRun(H(slot), 1);
  ActorCallOp12(H(slot));
  RoomGlobalOff(kGlobalSkipped);
  EvtSetSkip(1, AmbushEnd, static_cast<uint32_t>(slot), kGlobalSkipped, 1);
  RoomCameraWait();
  RoomSkipDisarm();
  AmbushEnd(static_cast<uint32_t>(slot));
}

// Pause-run off and woken: R1 (bound now when it was not) and R2 from the count left on (likewise; a skip
// before the second camera keeps the reinforcements the play would have brought).
void ReinforceEnd(uint32_t) {
  R327Work& w = *g_work;
  auto release = [&w](const Pair& p) {
    if (!w.records[p.slot].bound) BindPair(p);
    ActorSetPauseRun(H(p.slot), 0);
    ActorCallOp12(H(p.slot));
  };
  for (const Pair& p : kR1) release(p);
  for (int i = w.reinforceLeft; i >= 0 && i < static_cast<int>(std::size(kR2)); ++i) release(kR2[i]);
  CamReturnToArea(0);
  SceEventUnlock(0);
  RoomStart(Director);
  EvtTaskEnd();
}

void BindHeld(const Pair& p) {
  BindPair(p);
  ActorSetPauseRun(H(p.slot), 1);
}

// After the lock scene: the farthest thinned to 5, then R1 under camera 16 and, the fewer id-29 enemies
// stood before, the more of R2 under camera 8; then the director.
void Reinforce(uint32_t) {
  R327Work& w = *g_work;
  if (!w.enemiesOn) return EvtTaskEnd();
  ActorCullFarthest(kReinforceKeep, kSlots, 0, w.handles);
  w.reinforceLeft = ActiveOfId();
  SceEventLock(1);
  for (const Pair& p : kR1) BindHeld(p);
  RoomCamera(16);
  if (w.reinforceLeft > 0) --w.reinforceLeft;
  RoomSkipArm(ReinforceEnd, kGlobalSkipped);
  RoomCameraWait();
  RoomGlobalOn(kGlobalReinforced);
  if (w.reinforceLeft < static_cast<int>(std::size(kR2)))
    for (int i = w.reinforceLeft; i < static_cast<int>(std::size(kR2)); ++i) BindHeld(kR2[i]);
  RoomCamera(8);
  RoomCameraWait();
  RoomSkipDisarm();
  ReinforceEnd(0);
}

// Door 1 opened once: two more enemies when fewer than 8 of id 29 are active.
void Door1Watch(uint32_t) {
  if (RoomFlagIs(kFlagDoor1)) return EvtTaskEnd();
  for (;; EvtWait(1)) {
    EnemyBase* door = nullptr;
    if (EtcGetDoor(kDoor1, &door) && door && (DoorOf(door)->doorBits & DOOR_OPEN)) break;
  }
  RoomFlagOn(kFlagDoor1);
  if (ActiveOfId() < kDoor1Below)
    for (int entry : {131, 132}) {
      const EnemyBase* made = ActorFindEnemy(entry, kSelector, 0, 1, 1);
      RoomTrace("ActorFindEnemy %d %s", entry, made ? "made" : "none");
    }
  EvtTaskEnd();
}

void Music(uint32_t) { RoomFightMusic(kEnemyId, -1, 0, 0); }

void AreaCheckpoint(uint32_t) {
  if (!RoomFlagIs(kFlagCheckpoint)) {
    RoomFlagOn(kFlagCheckpoint);
    RoomSnapshotSave();
  }
  EvtTaskEnd();
}

// ---- Doors --------------------------------------------------------------------------------------------------

const Door* DoorFor(uint32_t object) {
  for (const Door& d : kDoors)
    if (d.object == static_cast<int>(object)) return &d;
  return nullptr;
}
void DoorAnimate(uint32_t object, bool restore) {
  const Door* d = DoorFor(object);
  if (!d) return;
  const int n = d->object;
  switch (d->swing) {
    case Swing::kSingle:
      SceDoorAnimate(1, restore ? 1 : 0, restore ? -1 : 28, n, -1, -1);
      break;
    case Swing::kHeavy:
      SceDoorAnimate(8, restore ? 1 : 0, restore ? -1 : 24, n, -1, -1);
      break;
    case Swing::kDouble:
      SceDoorAnimate(0, 0, restore ? -1 : 28, n, kDoubleSecond, -1);
      break;
  }
}
void DoorRun(uint32_t object) { DoorAnimate(object, false); }
void DoorRestore(uint32_t object) {
  DoorAnimate(object, true);
  EvtTaskEnd();
}

}  // namespace

void R327Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R327Work& w = *g_work;
  w.enemiesOn = 1;
  if (GameProgressFlagTest(kProgressNoEnemies)) {
    for (auto& e : g_SystemWork->game.enemySet) {
      const uint16_t room = static_cast<uint16_t>(e[EM_SET_ENTRY_ROOM] | e[EM_SET_ENTRY_ROOM + 1] << 8);
      if (room == 0x327 && e[EM_SET_ENTRY_ID] == kEnemyId) e[EM_SET_ENTRY_STATE] &= ~EM_SET_STATE_ENABLED;
    }
    w.enemiesOn = 0;
  }
  if (w.enemiesOn) {
    for (const Pair& p : kStart) BindPair(p);
    RoomStart(Feed);
  }

  if (BothGates()) {
    RoomAreasEnable({kAreaLiftTop, kAreaLock}, 0);
    if (ModelObject* lift = RoomSetObjMoved(kObjLift)) {
      RoomSetObjSetY(kObjLift, kLiftTop);
      lift->CalcMatrix();
    }
    Effect(0, kGroupGates);
    Effect(1, kGroupGates);
  } else {
    if (!RoomFlagIs(kFlagGateA))
      AreaSetCallback(kAreaGateA, ROOM_TASK_LEVEL, 0, AreaGate, 0, ROOM_TASK_PLAIN);
    else
      Effect(0, kGroupGates);
    if (!RoomFlagIs(kFlagGateB))
      AreaSetCallback(kAreaGateB, ROOM_TASK_LEVEL, 0, AreaGate, 1, ROOM_TASK_PLAIN);
    else
      Effect(1, kGroupGates);
    RoomAreaSet(kAreaLock, AreaLock);
  }
  LockEffects(RoomFlagIs(kFlagLockOn));

  if (!RoomFlagIs(kFlagAmbush)) RoomStart(Ambush);
  RoomStart(GroupMoves);

  if (!RoomFlagIs(kFlagItemUsed)) {
    RoomAreaSet(kAreaItem, AreaItem);
    RoomStart(ItemWatch);
    Effect(RoomFlagIs(kFlagLockScene) ? 6 : 7, kGroupItem);
  } else {
    Effect(7, 0);
  }
  for (const Door& d : kDoors)
    SceAreaOneShot(d.area, d.itemArea, d.flag, d.camera, DoorRun, DoorRestore, static_cast<uint32_t>(d.object), 0);
  RoomAreaSet(kAreaCheckpoint, AreaCheckpoint);
  RoomStart(Music);
  RoomStart(Door1Watch);
}

void R327Frame() {
  if (!g_work) return;
  for (int n = 0; n < kSlots; ++n) {
    UnitRecord& r = g_work->records[n];
    if (ActorIsActive(H(n))) {
      if (!r.path.running) continue;
      ActorCallOp12(H(n));
      PathStep(r);
    } else if (ActorCallOp18(H(n)) == 1) {
      ActorRelease(H(n));
    }
  }
  RoomSetObjsShow({124, 8, 125}, AreaIsTouched(kAreaHide) == 0);
}
