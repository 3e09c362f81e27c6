// Room 0x402: the second arena of the timed mode. Every enemy the room makes is bound to one of 114
// fixed slots; an endless director fills the slots group by group while the wave flags hold and the
// active count allows, and starts the two gate moments at 20 and 90 kills. Switch 15 thins the room,
// marches three enemies in behind the sliding walls (which open and close again), switch 16 brings
// seven reinforcements and opens the walls for good; three item cases open once. Every frame the room
// is thinned back to 9 hostiles, and finished enemies are released every 300 frames.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/device/obj_device.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/frame/room_common.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st4/st4_arena.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_mesh.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Keeps the fight going from three sides that share g_work: the director task makes enemies frame
// by frame, the switch and gate tasks run short staged scenes, and the frame call thins and
// sweeps. New enemies go through SpawnSlot, which binds them to a slot, and the slot number is
// then how other code finds them again, as when GateEnd or Group1 looks one up. Room flags carry
// what has already happened from one pass to the next, so one-shot work sets its flag before it
// starts. R402Init must take the work block before a slot is touched.
void SpawnSlot(int entry, int slot, bool chase);

// These numbers share one flag space with the director's one-shot markers (5, 6, 8 to 10, 12, 13,
// 16, 24 to 40, 46 and 47), so a new flag needs a number that is in neither set.
enum : uint32_t {
  kGlobalSwitchA = 0, kGlobalSwitchB = 1, kGlobalMarched = 19, kGlobalReinforced = 21, kGlobalGateA = 22,
  kGlobalGateB = 23,
};
enum : uint32_t { kStatusArena = 83 };
enum : int { kSlots = 114, kThin = 9, kSwitchThin = 4, kCounters = 15, kGateCounter = 14, kGateWait = 150,
             kGateKillsA = 20, kGateKillsB = 90, kCaseKind = 9, kCaseSound = 91, kWallSteps = 41,
             kGateSteps = 30, kRecordBlock = 36, kReinforceMostActive = 4 };
constexpr float kWallStep = 0.025f, kPi = 3.1415927f;

struct R402Work {
  ActorHandle actors[kSlots];
  HitObject* wallHitMain[2];
  HitObject* wallHitEnemy[2];
  int32_t groupCount[kCounters];
  int32_t sweepTimer;
};
R402Work* g_work = nullptr;

constexpr Vec4 P(float x, float y, float z) { return Vec4{x, y, z, 1.0f}; }
constexpr Vec4 kMarch[3] = {P(14140, 14313, -55300), P(14080, 14313, -51760), P(14400, 14313, -53225)};
// The sliding walls: set object, closed x, open x.
struct Wall {
  int object;
  float closed, open;
};
constexpr Wall kWalls[2] = {{64, 15559.0f, 17209.0f}, {65, 12318.0f, 10668.0f}};
// The gate pairs: the two set objects; their closed and open z.
constexpr float kGateClosed[2] = {-64639.0f, -62520.0f}, kGateOpen[2] = {-66909.0f, -60250.0f};
struct Gate {
  uint32_t flag;
  int entry, slot, area, camera;
  int objects[2];
  TaskEntry end;
};
// Slots whose enemies never get the random mode.
constexpr int kNoRandomSlots[] = {39, 40, 49, 50, 77, 78};
// The six guards switch 15 may remove.
constexpr int kGuardSlots[] = {39, 40, 77, 78, 49, 50};

ActorHandle* S(int slot) { return &g_work->actors[slot]; }

bool RandomSlot(int slot) { return std::find(std::begin(kNoRandomSlots), std::end(kNoRandomSlots), slot) == std::end(kNoRandomSlots); }

// The slots never bound (no unit) are passed over without asking the actor layer.
int CountActive() {
  int n = 0;
  for (const ActorHandle& a : g_work->actors) n += a.unit && ActorIsActive(&a) ? 1 : 0;
  return n;
}

// An enemy that is live but no longer active still blocks its slot for SpawnCounted; releasing it
// here, once operation 18 answers nonzero, is what lets a counted group fill the slot again.
void Sweep() {
  for (ActorHandle& a : g_work->actors)
    if (a.unit && ActorIsLive(&a) && !ActorIsActive(&a) && ActorCallOp18(&a)) ActorRelease(&a);
}

// ---- The walls -----------------------------------------------------------------------------------------

Vec4 WallTurn(int k, const ModelObject* o) {
  Vec4 turn = o->rotation;
  // The hit box runs from local x 0 to 1630, so the half turn makes the first wall's box reach to
  // the other side of its origin. Only the copy is turned; the model keeps its rotation.
  if (k == 0) turn.y += kPi;
  return turn;
}

void WallHitsCreate() {
  const Vec4 quad[4] = {{0.0f, -2495.0f, -200.0f, 1.0f}, {1630.0f, -2495.0f, -200.0f, 1.0f},
                        {1630.0f, -2495.0f, 200.0f, 1.0f}, {0.0f, -2495.0f, 200.0f, 1.0f}};
  for (int k = 0; k < 2; ++k) {
    const ModelObject* o = SetObjGet(kWalls[k].object);
    if (!o) {
      RoomFault("no set object %d", kWalls[k].object);
      continue;
    }
    const Vec4 turn = WallTurn(k, o);
    g_work->wallHitMain[k] = HitObjCreateProc(&HitSysSat, &o->position, &turn, quad, 5000.0f, 64, HIT_PROC_BOX);
    g_work->wallHitEnemy[k] = HitObjCreateProc(&HitSysEat, &o->position, &turn, quad, 5000.0f, 64, HIT_PROC_BOX);
  }
}

// Share 0 is closed and 1 is open; at 0.5 the walls stand at x 16384 and 11493. Only x changes, y
// and z are taken from the object as it stands.
void WallsAt(float share) {
  for (int k = 0; k < 2; ++k) {
    ModelObject* o = RoomSetObjMoved(kWalls[k].object);
    if (!o) continue;
    const Vec4 at{kWalls[k].closed + (kWalls[k].open - kWalls[k].closed) * share, o->position.y, o->position.z, 1.0f};
    ModelSetPos(o, &at);
    // The boxes are placed from the object's position, so this must follow ModelSetPos or they
    // would trail the wall by a step.
    const Vec4 turn = WallTurn(k, o);
    if (g_work->wallHitMain[k]) HitObjSetMatrix(g_work->wallHitMain[k], &o->position, &turn);
    if (g_work->wallHitEnemy[k]) HitObjSetMatrix(g_work->wallHitEnemy[k], &o->position, &turn);
  }
}

// The walls slid open (or closed) over 41 frames, a frame each step.
void WallsSlide(bool open) {
  const Vec4 sound{14000.0f, 16000.0f, -56000.0f, 1.0f};
  RoomSound(0, &sound);
  RoomTrace("WallsSlide %d", open ? 1 : 0);
  // The last step has i 40, and 40 times 0.025 is 1, so the slide ends on the fully open or closed
  // place; fewer steps would leave the walls short of it.
  for (int i = 0; i < kWallSteps; ++i) {
    const float share = static_cast<float>(i) * kWallStep;
    WallsAt(open ? share : 1.0f - share);
    EvtWait(1);
  }
}
void WallsTask(uint32_t open) {
  if (g_work) WallsSlide(open != 0);
  EvtTaskEnd();
}

// ---- Switches ------------------------------------------------------------------------------------------

void MarchEnd(uint32_t) {
  // The closing runs as a task of its own because it takes 41 frames, while the camera and the
  // event lock are given back at once.
  RoomStart(WallsTask, 0, ROOM_TASK_SYSTEM_PAUSE);
  // Puts the three on their goals whether or not they got there, so a skipped scene ends with the
  // same positions as one watched to the end.
  for (int k = 0; k < 3; ++k) ActorSetPos(S(93 + k), &kMarch[k]);
  for (int s : {93, 94, 95, 57, 58}) ActorSetPauseRun(S(s), 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void DeviceReady(int n) {
  ObjDevice* d = nullptr;
  if (!EtcGetDevice(n, &d)) return;
  ObjDeviceShow(d);
  ObjDeviceReset(d);
}

// The distance from the player to a live unit (0 without a player).
float PlayerDistance(const ActorHandle* a) {
  const ModelObject* player = g_PlayerUnit;
  // Zero also means not live in GuardsThin, so without a player no guard is released.
  if (!player) return 0.0f;
  Vec4 at{};
  ActorGetPos(a, &at);
  const float dx = at.x - player->position.x, dy = at.y - player->position.y, dz = at.z - player->position.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The six guards' distances to the player (0 when not live), farthest first; the first four
// live ones released.
void GuardsThin() {
  struct Far {
    int slot;
    float d;
  };
  Far far[6];
  for (int i = 0; i < 6; ++i) {
    const int s = kGuardSlots[i];
    far[i] = {s, ActorIsLive(S(s)) ? PlayerDistance(S(s)) : 0.0f};
  }
  // Zero distances sink to the end and equal ones keep the order of kGuardSlots. With 800, 500,
  // 300, 900, 0 and 100 for slots 39, 40, 77, 78, 49 and 50, the slots released are 78, 39, 40 and
  // 77, and 50 stays.
  std::stable_sort(std::begin(far), std::end(far), [](const Far& a, const Far& b) { return a.d > b.d; });
  for (int i = 0, released = 0; i < 6 && released < 4; ++i) {
    if (far[i].d == 0.0f) continue;
    RoomTrace("Release %d", far[i].slot);
    ActorRelease(S(far[i].slot));
    ++released;
  }
}

// The flag and the disabled area make this a one-shot. The order matters: the room is thinned
// before the five newcomers are made, so that they are not among those culled, and the skip is
// armed only after the spawns, because MarchEnd works on their slots.
void SwitchA(uint32_t) {
  if (FlagArrayTest(kGlobalSwitchA)) return EvtTaskEnd();
  RoomGlobalOn(kGlobalSwitchA);
  AreaEnable(15, 0);
  // Down to four, so that the five made below come to nine, the number R402Frame trims to.
  ActorCullFarthest(kSwitchThin, kSlots, 0, g_work->actors);
  GuardsThin();
  RoomGlobalOn(kGlobalMarched);
  SpawnSlot(228, 93, true);
  SpawnSlot(229, 94, true);
  SpawnSlot(230, 95, true);
  SpawnSlot(180, 57, true);
  SpawnSlot(181, 58, true);
  for (int s : {93, 94, 95}) ActorSetPauseRun(S(s), 1);
  for (int n : {21, 30}) DeviceReady(n);
  SceEventLock(1);
  RoomSkipArm(MarchEnd, -1);
  RoomStart(WallsTask, 1, ROOM_TASK_SYSTEM_PAUSE);
  RoomCamera(11);
  EvtWait(20);
  ActorCallOp16(S(93), &kMarch[0], 2);
  ActorCallOp16(S(94), &kMarch[1], 1);
  ActorCallOp16(S(95), &kMarch[2], 1);
  // With the 20 frames before, this outlasts the 41 frames of the opening slide, so MarchEnd
  // starts the closing from walls that are fully open.
  EvtWait(60);
  // Disarmed first, so that a late skip cannot run MarchEnd a second time.
  RoomSkipDisarm();
  MarchEnd(0);
}

void SwitchB(uint32_t) {
  if (FlagArrayTest(kGlobalSwitchB)) return EvtTaskEnd();
  RoomGlobalOn(kGlobalSwitchB);
  AreaEnable(16, 0);
  // Tested only on the one run of this switch: with five or more active the seven are not made,
  // and just the walls open.
  if (!FlagArrayTest(kGlobalReinforced) && CountActive() <= kReinforceMostActive) {
    RoomGlobalOn(kGlobalReinforced);
    for (int k = 0; k < 7; ++k) SpawnSlot(240 + k, 101 + k, true);
  }
  WallsSlide(true);
  EvtTaskEnd();
}

// ---- Gates ---------------------------------------------------------------------------------------------

void GateAEnd(uint32_t);
void GateBEnd(uint32_t);
constexpr Gate kGates[2] = {{kGlobalGateA, 169, 47, 18, 12, {66, 67}, GateAEnd},
                            {kGlobalGateB, 170, 48, 19, 13, {68, 69}, GateBEnd}};

// Both gates use the same z pairs and only their set objects differ. The leaves part by 2270 each:
// at share 0.5 they stand at z -65774 and -61385.
void GateZ(const Gate& g, float share) {
  for (int k = 0; k < 2; ++k) {
    ModelObject* o = RoomSetObjMoved(g.objects[k]);
    if (!o) continue;
    const Vec4 at{o->position.x, o->position.y, kGateClosed[k] + (kGateOpen[k] - kGateClosed[k]) * share, 1.0f};
    ModelSetPos(o, &at);
  }
}
void GateEnd(const Gate& g) {
  AreaEnable(g.area, 0);
  // Forces the gate fully open, as a skip can come while the leaves are still on their way.
  GateZ(g, 1.0f);
  ActorSetPauseRun(S(g.slot), 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}
void GateAEnd(uint32_t) { GateEnd(kGates[0]); }
void GateBEnd(uint32_t) { GateEnd(kGates[1]); }

// The enemy is made before the skip is armed, so that GateEnd finds it in its slot however early
// the skip comes. An index above 1 has no table row and just ends the task.
void GateTask(uint32_t k) {
  if (!g_work || k > 1) return EvtTaskEnd();
  const Gate& g = kGates[k];
  RoomGlobalOn(g.flag);
  SpawnSlot(g.entry, g.slot, true);
  SceEventLock(1);
  RoomSkipArm(g.end, -1);
  AreaEnable(g.area, 0);
  RoomCamera(g.camera);
  if (const ModelObject* o = SetObjGet(g.objects[0])) RoomSound(1, &o->position);
  ActorSetPauseRun(S(g.slot), 1);
  for (int i = 0; i <= kGateSteps; ++i) {
    GateZ(g, static_cast<float>(i) / static_cast<float>(kGateSteps));
    EvtWait(1);
  }
  EvtWait(5);
  RoomSkipDisarm();
  GateEnd(g);
}

// ---- Item cases ----------------------------------------------------------------------------------------

int CaseObject(uint32_t itemArea) {
  switch (itemArea) {
    case 128: return 61;
    case 129: return 62;
    case 130: return 60;
    default: return -1;
  }
}
void CaseOpen(uint32_t itemArea) {
  if (const int o = CaseObject(itemArea); o >= 0) ROOM_CALL(SceDoorAnimate, kCaseKind, 0, kCaseSound, o, -1, -1);
}
void CaseOpenDone(uint32_t itemArea) {
  if (const int o = CaseObject(itemArea); o >= 0) ROOM_CALL(SceDoorAnimate, kCaseKind, 1, kCaseSound, o, -1, -1);
  EvtTaskEnd();
}

constexpr auto kDeviceMotions = St4DeviceMotions({27, 28, 29, 34, 31, 32, 35});

// ---- The director's groups -------------------------------------------------------------------------------

// e -> s: entry e into slot s, sent at the player unless `hold`.
struct SlotSpawn {
  uint8_t entry, slot;
  bool hold = false;
};
// A step of a group: a one-shot (its marker flag) or, with marker -1, counted spawns under a cap.
struct Step {
  int marker;
  int counter, cap;
  std::span<const SlotSpawn> spawns;
};
// GroupRun stops at the first step with work, and a counted step always ends the walk, so
// one-shots must stand before the counted step in the list.
struct Group {
  uint32_t wave;
  int mostActive;
  std::span<const Step> steps;
};

constexpr int kCounted = -1;
constexpr SlotSpawn k3b[] = {{120, 0}, {121, 1}, {122, 2}, {123, 3}};
constexpr SlotSpawn k4[] = {{227, 90}, {231, 91}, {235, 92}};
constexpr SlotSpawn k5a[] = {{250, 108}, {248, 109}}, k5b[] = {{251, 110}, {252, 111}}, k5c[] = {{253, 112}},
                    k5d[] = {{249, 113}};
constexpr SlotSpawn k6[13][1] = {{{147, 26, true}}, {{148, 27}}, {{151, 28}}, {{155, 29}}, {{156, 30}},
                                 {{149, 31}},       {{150, 32}}, {{152, 33}}, {{153, 34}}, {{157, 35}},
                                 {{158, 36}},       {{154, 37}}, {{159, 38}}};
constexpr SlotSpawn k6Counted[] = {{133, 15}, {134, 16}, {135, 17}, {136, 18}};
constexpr SlotSpawn k7[] = {{129, 12}, {130, 13}, {131, 14}};
constexpr SlotSpawn k8[] = {{213, 77, true}, {214, 78, true}};
constexpr SlotSpawn k9a[] = {{210, 75}, {206, 72}, {207, 73}}, k9b[] = {{211, 76}, {218, 74}},
                    k9c[] = {{140, 21}, {141, 22}, {142, 23}};
constexpr SlotSpawn k10a[] = {{202, 69}}, k10b[] = {{203, 70}, {204, 71}}, k10c[] = {{237, 99}, {238, 100}};
constexpr SlotSpawn k11[] = {{218, 81}, {219, 82}};
constexpr SlotSpawn k12a[] = {{216, 79}, {217, 80}}, k12b[] = {{144, 24}, {145, 25}, {138, 19}, {139, 20}};
constexpr SlotSpawn k14[] = {{225, 88}, {226, 89}};
constexpr SlotSpawn k15[] = {{232, 96}, {233, 97}, {234, 98}};
constexpr SlotSpawn k16[] = {{222, 85}, {223, 86}, {224, 87}};
constexpr SlotSpawn k17a[] = {{124, 8}, {125, 9}, {126, 10}, {127, 11}}, k17b[] = {{183, 4}, {184, 5}, {185, 6}, {186, 7}};
constexpr SlotSpawn k18[] = {{173, 51}, {174, 52, true}, {175, 53}, {176, 54}, {177, 55}};

constexpr Step s3b[] = {{kCounted, 1, 30, k3b}};
constexpr Step s4[] = {{kCounted, 2, 15, k4}};
constexpr Step s5[] = {{24, 0, 0, k5a}, {25, 0, 0, k5b}, {26, 0, 0, k5c}, {27, 0, 0, k5d}};
constexpr Step s6[] = {{28, 0, 0, k6[0]},  {29, 0, 0, k6[1]},  {30, 0, 0, k6[2]},  {31, 0, 0, k6[3]},
                       {32, 0, 0, k6[4]},  {33, 0, 0, k6[5]},  {34, 0, 0, k6[6]},  {35, 0, 0, k6[7]},
                       {36, 0, 0, k6[8]},  {37, 0, 0, k6[9]},  {38, 0, 0, k6[10]}, {39, 0, 0, k6[11]},
                       {40, 0, 0, k6[12]}, {kCounted, 3, 10, k6Counted}};
constexpr Step s7[] = {{kCounted, 4, 20, k7}};
constexpr Step s8[] = {{8, 0, 0, k8}};
constexpr Step s9[] = {{5, 0, 0, k9a}, {6, 0, 0, k9b}, {kCounted, 5, 30, k9c}};
constexpr Step s10[] = {{9, 0, 0, k10a}, {10, 0, 0, k10b}, {kCounted, 6, 18, k10c}};
constexpr Step s11[] = {{12, 0, 0, k11}};
constexpr Step s12[] = {{13, 0, 0, k12a}, {kCounted, 7, 25, k12b}};
constexpr Step s14[] = {{kCounted, 8, 10, k14}};
constexpr Step s15[] = {{kCounted, 9, 15, k15}};
constexpr Step s16[] = {{kCounted, 10, 20, k16}};
constexpr Step s17a[] = {{kCounted, 11, 25, k17a}}, s17b[] = {{kCounted, 12, 20, k17b}};
constexpr Step s18[] = {{kCounted, 13, 45, k18}};

// Groups 3b to 18 but 13 and 17 (table order).
constexpr Group kGroups3bTo12[] = {{69, 5, s3b}, {82, 6, s4}, {75, 5, s5},  {76, 5, s6}, {77, 6, s7},
                                   {64, 7, s8},  {64, 6, s9}, {65, 7, s10}, {70, 7, s11}, {66, 5, s12}};
constexpr Group kGroups14To16[] = {{67, 7, s14}, {79, 6, s15}, {81, 7, s16}};
// Index 0 is taken once switch 16 has been used, index 1 before that.
constexpr Group kGroup17[2] = {{78, 5, s17a}, {78, 5, s17b}};
constexpr Group kGroup18 = {68, 4, s18};

enum : uint32_t { kFlagGuardsGone = 46, kFlagGroup2 = 47, kFlagGroup13 = 16 };
enum : int { kGroup1Counter = 0, kGroup1Cap = 5, kDoorInstance = 27 };
constexpr Vec4 kGroup1Points[2] = {P(11320, 12295, -46200), P(9240, 12295, -46200)};

void Spawn(const SlotSpawn& s) { SpawnSlot(s.entry, s.slot, !s.hold); }
// A counted spawn: only below the cap and while the slot holds no live actor; the count is used up
// whether or not the creation succeeded.
void SpawnCounted(const SlotSpawn& s, int counter, int cap) {
  int32_t& c = g_work->groupCount[counter];
  // The cap is for all the slots of a step together. For k6Counted, four slots with a cap of 10,
  // two full rounds bring the count to 8 and a third fills only slots 15 and 16.
  if (c >= cap || ActorIsLive(S(s.slot))) return;
  Spawn(s);
  ++c;
}

// Does at most one step a pass. In group 9 the first open pass makes k9a, the next k9b, and from
// the third on the counted k9c is topped up.
void GroupRun(const Group& g, int active) {
  if (!FlagArrayTest(g.wave) || active > g.mostActive) return;
  for (const Step& step : g.steps) {
    if (step.marker == kCounted) {
      for (const SlotSpawn& s : step.spawns) SpawnCounted(s, step.counter, step.cap);
      return;
    }
    if (FlagArrayTest(static_cast<uint32_t>(step.marker))) continue;
    // Marked before the spawns, so a creation that fails is not tried again.
    RoomGlobalOn(static_cast<uint32_t>(step.marker));
    for (const SlotSpawn& s : step.spawns) Spawn(s);
    return;
  }
}

void Group1(int active) {
  if (active > 7) return;
  if (!FlagArrayTest(kFlagGuardsGone) && !ActorIsActive(S(39)) && !ActorIsActive(S(40))) RoomGlobalOn(kFlagGuardsGone);
  if (!FlagArrayTest(kFlagGuardsGone)) return;
  constexpr SlotSpawn kPair[2] = {{171, 49}, {172, 50}};
  for (int k = 0; k < 2; ++k) {
    SpawnCounted(kPair[k], kGroup1Counter, kGroup1Cap);
    ActorCallOp16(S(kPair[k].slot), &kGroup1Points[k], 15);
  }
}

void Group2(int active) {
  if (!FlagArrayTest(80) || active > 8 || FlagArrayTest(kFlagGroup2) || RoomTimedModeKills() < 25) return;
  RoomGlobalOn(kFlagGroup2);
  SpawnSlot(179, 56, true);
}

void Group3Gates(int active) {
  if (!FlagArrayTest(69) || active > 8) return;
  const uint32_t kills = RoomTimedModeKills();
  if (!FlagArrayTest(kGlobalGateA)) {
    if (kills >= kGateKillsA && !(ActorIsActive(S(56)) && FlagArrayTest(kFlagGroup2))) {
      // Set here as well as in GateTask, so that the next pass cannot start the task again if it
      // has not run yet.
      RoomGlobalOn(kGlobalGateA);
      RoomStart(GateTask, 0);
    }
    return;
  }
  if (FlagArrayTest(kGlobalGateB)) return;
  int32_t& wait = g_work->groupCount[kGateCounter];
  // Counts only passes that reach this line, with wave flag 69 set, at most 8 active and the first
  // gate started. At 95 kills the second gate still needs 150 such passes and starts on the 151st.
  if (wait < kGateWait) {
    ++wait;
    return;
  }
  if (kills >= kGateKillsB) {
    RoomGlobalOn(kGlobalGateB);
    RoomStart(GateTask, 1);
  }
}

void Group13(int active) {
  if (!FlagArrayTest(72) || active > 7 || FlagArrayTest(kFlagGroup13)) return;
  EnemyBase* door = nullptr;
  if (!EtcGetDoor(kDoorInstance, &door) || !(static_cast<EmDoor*>(door)->doorBits & DOOR_OPEN)) return;
  RoomGlobalOn(kFlagGroup13);
  SpawnSlot(220, 83, true);
  SpawnSlot(221, 84, true);
}

// The spawn step: entry e's character made (EmSpawnFromEntry; null or the placeholder is a failure and
// does nothing, the placeholder let go again), its set number e, bound to slot s, sent at the player (chase) or held (operation
// 12), given the random mode unless the slot is a guard's.
void SpawnSlot(int entry, int slot, bool chase) {
  if (!g_work || slot < 0 || slot >= kSlots || entry < 0 || entry >= static_cast<int>(EM_SET_ENTRIES)) return;
  EnemyBase* unit = EmSpawnFromEntry(g_SystemWork->game.enemySet[entry]);
  if (!unit) return;
  if (unit->id == EM_ID_PLACEHOLDER) {
    g_EnemyPool.Release(unit);
    return;
  }
  unit->setNumber = static_cast<uint8_t>(entry);
  ActorHandle* a = S(slot);
  // The slot is not checked for an enemy already in it. SpawnCounted looks first; the other
  // callers rely on each slot number standing in just one spawn list. Slots 59 to 68 are in none.
  ActorBindUnit(a, unit, 1);
  ActorSetStatus(a, 1);
  RoomTrace("Spawn %d %d", entry, slot);
  if (chase)
    RoomActorChasePlayer(a);
  else
    ActorCallOp12(a);
  if (RandomSlot(slot)) RoomActorRandomMode(a);
}

// One pass of the director: the groups in table order, gated by the active count taken once.
int DirectorPass() {
  // Taken once, so spawns by one group do not close the next group's gate in the same pass; the
  // excess is left for R402Frame to trim.
  const int active = CountActive();
  Group1(active);
  Group2(active);
  Group3Gates(active);
  for (const Group& g : kGroups3bTo12) GroupRun(g, active);
  Group13(active);
  for (const Group& g : kGroups14To16) GroupRun(g, active);
  GroupRun(kGroup17[FlagArrayTest(kGlobalSwitchB) ? 0 : 1], active);
  GroupRun(kGroup18, active);
  return active;
}

void Director(uint32_t) {
  if (!g_work) return EvtTaskEnd();
  for (int32_t& c : g_work->groupCount) c = 0;
  for (;;) {
    // Waiting comes first and in every round: without it the endless loop would never give the
    // frame back.
    EvtWait(1);
    DirectorPass();
  }
}

}  // namespace

void R402Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  StatFlagSet(kStatusArena);
  // For i 1 this ties area 21 and item area 129 to room flag 3; the item area is also the argument
  // from which CaseObject finds the set object.
  for (uint32_t i = 0; i < 3; ++i)
    SceAreaOneShot(20 + static_cast<int>(i), 128 + static_cast<int>(i), 2 + i, -1, CaseOpen, CaseOpenDone, 128 + i, 0);
  EnemyBase *left = nullptr, *right = nullptr;
  if (EtcGetDoor(24, &left) && EtcGetDoor(25, &right)) ROOM_CALL(EmDoorLinkPair, left, right);
  // Made before the director starts, because Group1 takes slots 39 and 40 being inactive as the
  // sign that these guards are gone.
  SpawnSlot(160, 39, false);
  SpawnSlot(161, 40, false);
  for (int k = 0; k < 6; ++k) SpawnSlot(162 + k, 41 + k, false);
  RoomStart(Director);
  WallHitsCreate();
  RoomAreaSet(16, SwitchB);
  RoomAreaSet(15, SwitchA);
  AreaEnable(17, 0);
  for (int n : {21, 30}) {
    ObjDevice* d = nullptr;
    if (EtcGetDevice(n, &d)) ObjDeviceHide(d);
  }
  for (int n : {21, 30}) RoomDeviceMotionsSet(n, kDeviceMotions);
  RoomTimedModeStart(RoomTimedModeRecord(P(21035, 3065, -26370), -1.53f, kRecordBlock, 2, 3));
}

void R402Frame() {
  if (!g_work) return;
  if (++g_work->sweepTimer > 300) {
    // Back to 1 and not 0, which makes the sweeps exactly 300 frames apart: the count runs from 1
    // to 301.
    g_work->sweepTimer = 1;
    Sweep();
  }
  ActorCullFarthest(kThin, kSlots, 0, g_work->actors);
}
