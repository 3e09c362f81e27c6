// Room 0x217: a machine room. 76 gears (set objects 40 to 115) stand still until the lever on area 5
// (set object 136) starts them, which works only once every target on the machine is down (room flag
// 8); pulled earlier the machine jams and message 0 shows. Working, the gears spin up, the movie plays,
// the platform (set object 38) rises to 6790, progress flag 33 and lock 59 are set and three patrols
// are bound; later game flag 64 brings a scene with five more enemies and a pair. The per-frame
// function watches the targets, drives the patrols and shows or hides 24 gears by game flag 65.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/set/set_obj_unit.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/draw/display_suspend.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/emitter/snd_emitter.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/movie/movie.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Keeps a machine room in one of two states, stopped or running, told apart by a progress flag
// that Running reads. R217Init sets the room up for the current state, and Area5Lever is the way
// from the first to the second. R217Frame watches the targets, whose room flags decide whether the
// lever jams or works, and drives the patrols once the machine runs. LeverEnd closes the lever
// scene whether it jammed, played out or was skipped. The gears' spin rates are saved in g_work on
// entry, before they are changed, and LeverEnd puts them back.
enum : uint32_t { kFlagScene = 1, kFlagTarget0 = 2, kFlagAllTargets = 8, kProgressRunning = 33, kLockMachine = 59 };
enum : uint32_t { kGlobalHoldPatrol = 0, kGlobalPairSent = 6, kGlobalScene = 64, kGlobalHideGears = 65 };
enum : uint32_t { kStatWorldPause = 35 };
enum : int { kObjGearFirst = 40, kGears = 76, kObjPlatform = 38, kObjTargetFirst = 131, kTargets = 5, kObjLever = 136 };
enum : int { kAreaMessage = 1, kAreaLever = 5, kAreaSilent = 9, kAreaPatrols = 10, kModuleMachine = 17 };
enum : int { kAnimPropHit = 1, kOrderPatrol0 = 1, kOrderPatrol = 12, kOrderSquad = 8, kOrderPair = 1 };
enum : int { kJamTasks = 10, kWakeFrames = 360, kPatrol1Frames = 240 };
constexpr float kPlatformTop = 6790.0f, kLeverPulled = 1.6f, kLeverStep = 0.008f, kLeverGrowth = 1.85f;
constexpr float kNear = 1000.0f, kDegree = 0.017453292f;
constexpr int kPatrolEntries[3] = {219, 220, 221};
constexpr int kSquadEntries[5] = {120, 121, 122, 123, 124};
constexpr int kPairEntries[2] = {130, 131};
constexpr int kHiddenGears[24] = {82, 83, 84, 86, 87, 88, 89, 90, 92, 93, 94, 96,
                                  97, 108, 109, 114, 115, 43, 50, 55, 56, 58, 68, 77};
// Frames between the starts of ten GearJam tasks. One task changes gears and targets over five
// frames, so after a gap of 3 or 4 the next starts while the last is still at work.
constexpr int kJamGaps[kJamTasks - 1] = {9, 4, 5, 6, 3, 9, 4, 6, 5};
constexpr Vec4 kPatrol0Points[4] = {{5593.7f, 13062.0f, -6484.2f, 1.0f},
                                    {-2430.0f, 8021.1f, 4087.2f, 1.0f},
                                    {-6125.0f, 8021.1f, -6583.2f, 1.0f},
                                    {5026.0f, 8021.1f, -6853.2f, 1.0f}};
constexpr Vec4 kPatrol2Points[4] = {{-5730.0f, 8021.1f, 4087.2f, 1.0f},
                                    {-5593.7f, 8021.0f, -6484.2f, 1.0f},
                                    {6125.0f, 8021.1f, -6583.2f, 1.0f},
                                    {5026.0f, 8021.1f, 6853.2f, 1.0f}};
constexpr Vec4 kScenePoint{-5674.0f, 0.0f, -8930.0f, 1.0f};

struct Spin {
  float rate[4];
};
struct R217Work {
  ActorHandle patrols[3];
  ActorHandle squad[5];
  ActorHandle pair[2];
  // Kept as references and looked up at each use, so a prop that is gone reads as null and
  // TargetMake can make it again.
  RoomUnitRef targets[kTargets];
  int32_t patrol0Count, patrol1Timer, patrol2Count, patrol0Point, patrol1Toggle, patrol2Point, wakeTimer;
  Spin savedSpin[kGears];
  // Held here, not in PlatformRise, so that LeverEnd can stop the sound when a skip ends the rise
  // halfway.
  uint32_t platformSound;
  uint8_t noTargetData;  // the core data has no prop model: nothing to make again
};
R217Work* g_work = nullptr;
// The full rates the gears are run up to in Area5Lever, kept apart so that each step is scaled
// from them and not from the step before.
Spin g_gearTargetSpin[kGears];

bool Running() { return GameProgressFlagTest(kProgressRunning) != 0; }

// ---- The gears -----------------------------------------------------------------------------------------

SetObjUnit* Gear(int k) { return static_cast<SetObjUnit*>(SetObjGet(kObjGearFirst + k)); }
Spin GearSpin(const SetObjUnit* g) {
  Spin s{};
  for (uint32_t i = 0; i < 4; ++i) s.rate[i] = g->Param(i);
  return s;
}
void GearSetSpin(SetObjUnit* g, const Spin& s) {
  for (uint32_t i = 0; i < 4; ++i) g->SetParam(i, s.rate[i]);
}
void GearsScale(float by) {
  for (int k = 0; k < kGears; ++k)
    if (SetObjUnit* g = Gear(k)) {
      Spin s = GearSpin(g);
      for (float& r : s.rate) r *= by;
      GearSetSpin(g, s);
    }
}
// Flips only the flag, leaving the rates alone, so a stopped gear keeps its speed for the next
// start.
void GearsTurning(bool on) {
  for (int k = 0; k < kGears; ++k)
    if (SetObjUnit* g = Gear(k)) {
      if (on)
        g->flags |= 0x20;
      else
        g->flags &= ~0x20u;
    }
}
void Emitters(int on) {
  for (int n : {0, 1}) ROOM_CALL(SndEmitterEnable, n, on);
}

// Ten of these side by side multiply the rates by -0.5, -1 and 2: a product of 1, so the rates come
// back as they were.
void TargetsDip(float by) {
  for (int k = 0; k < kTargets; ++k)
    if (ModelObject* o = RoomSetObjMoved(kObjTargetFirst + k)) o->position.y += by;
}
// The four dips, -7, -3, 3 and 7, add up to 0, so the targets return to their height even when
// several of these tasks overlap. The turning flag simply holds the last write, and each task's
// last write is off.
void GearJam(uint32_t) {
  GearsScale(-0.5f);
  GearsTurning(true);
  TargetsDip(-7.0f);
  EvtWait(1);
  TargetsDip(-3.0f);
  EvtWait(1);
  GearsTurning(false);
  EvtWait(1);
  GearsTurning(true);
  GearsScale(-1.0f);
  TargetsDip(3.0f);
  EvtWait(1);
  TargetsDip(7.0f);
  EvtWait(1);
  GearsScale(2.0f);
  GearsTurning(false);
  EvtWait(60);
  EvtTaskEnd();
}

// ---- The targets -------------------------------------------------------------------------------------

// The target of set object 131 + k, made while it stands and is missing (a full pool refused it).
void TargetMake(int k) {
  const ModelObject* at = SetObjGet(kObjTargetFirst + k);
  PlacementData d;
  // TargetsFrame calls this every frame for a standing target, so a refused creation is tried
  // again on the next frame, while an existing prop is left as it is.
  if (!at || g_work->noTargetData || RoomUnitGet(g_work->targets[k])) return;
  if (!St2CoreProp(&d)) {
    g_work->noTargetData = 1;
    return;
  }
  EnemyBase* prop = ROOM_CALL(EmAnimPropCreate, d, &at->position, &at->rotation, 0);
  if (!prop) return;
  HitShapeInitEx(prop, 0.0f, -70.0f, 0.0f, 70.0f, 140.0f, 480.0f, 0, 1);
  RoomUnitSet(&g_work->targets[k], prop);
}

void TargetDown(int k) {
  // Once this flag is set TargetsFrame only counts the target, so the sound and effect below come
  // once.
  RoomFlagOn(kFlagTarget0 + static_cast<uint32_t>(k));
  const ModelObject* at = SetObjGet(kObjTargetFirst + k);
  EnemyBase* prop = RoomUnit<EnemyBase>(g_work->targets[k]);
  // The skip key can bring down a target that has no prop. The set object then gives the place,
  // and with neither one only the flag and the hiding remain.
  const ModelObject* where = prop ? static_cast<const ModelObject*>(prop) : at;
  if (where) {
    RoomSound(4, &where->position);
    Vec4 turn = where->rotation;
    // The effect is turned a quarter: 90 x 0.017453292 is about 1.5708 radians.
    turn.y += 90.0f * kDegree;
    RoomTrace("EffSpawn 1 0");
    SceEffectPortGet().EffSpawn(nullptr, -1, &where->position, &turn, 1, 0, 0, 0, nullptr, nullptr);
  }
  RoomSetObjShow(kObjTargetFirst + k, false);
}

void TargetsFrame() {
  int down = 0;
  const bool skipHeld = SceSkipKeyHeld(1) != 0;
  for (int k = 0; k < kTargets; ++k) {
    if (RoomFlagIs(kFlagTarget0 + static_cast<uint32_t>(k))) {
      // Only flags set on earlier frames are counted here, so when the last target falls, flag 8
      // follows one frame later.
      ++down;
      continue;
    }
    TargetMake(k);
    EnemyBase* prop = RoomUnit<EnemyBase>(g_work->targets[k]);
    if ((prop && EmAnimPropGetHit(prop) == kAnimPropHit) || skipHeld) TargetDown(k);
  }
  if (down == kTargets) RoomFlagOn(kFlagAllTargets);
}

// ---- The patrols -------------------------------------------------------------------------------------

void PatrolsBind() {
  for (int k = 0; k < 3; ++k) ActorBindEnemy(&g_work->patrols[k], kPatrolEntries[k], -1, 0, 1, 1);
}
bool Near(const ActorHandle* h) {
  const ModelObject* player = g_PlayerUnit;
  // Only height counts, not distance across the floor. Without a player the difference is set to
  // exactly 1000, which fails the strict comparison, so the answer is false.
  const float dy = player ? player->position.y - ActorGetY(h) : kNear;
  return dy < kNear && dy > -kNear;
}
bool HitMarked(const ActorHandle* h) {
  const EnemyBase* e = ActorGetEnemy(h);
  return e && (e->hitRecord.state != 0 || e->hitRecord.timer != 0);
}
// The next point of a cycle 0, 1, 2, 3, 1, 2, 3 ...
int32_t NextPoint(int32_t point) { return point >= 3 ? 1 : point + 1; }

void PatrolsFrame() {
  R217Work& w = *g_work;
  ActorHandle* p = w.patrols;
  if (!FlagArrayTest(kGlobalHoldPatrol) && ActorTestOp(&p[0])) ActorSetStatus(&p[0], 1);
  // Every 360 frames all three patrols get status 1 again, whatever they are doing.
  if (--w.wakeTimer <= 0) {
    w.wakeTimer = kWakeFrames;
    for (int k = 0; k < 3; ++k) ActorSetStatus(&p[k], 1);
  }
  // A hit counts only when the counter has already begun, so the first step must come from the
  // patrol waiting; a hit can then supply the second.
  bool hit = ActorGet(&p[0]) && HitMarked(&p[0]) && w.patrol0Count != 0;
  // The counter is last in the chain, so it moves only on frames that pass the other tests. Patrol
  // 0 gets its next point on the second such frame.
  if ((ActorIsWaiting(&p[0]) == 1 || hit) && Near(&p[0]) && ++w.patrol0Count > 1) {
    w.patrol0Count = 0;
    St2Send(&p[0], 0, kPatrol0Points[w.patrol0Point], kOrderPatrol0);
    w.patrol0Point = NextPoint(w.patrol0Point);
  }
  // The timer runs only while the player is near in height. From 240 it takes 241 such frames to
  // fall below 0, and then the patrol is sent to the other of two points.
  if (Near(&p[1]) && --w.patrol1Timer < 0) {
    St2Send(&p[1], 1, kPatrol2Points[w.patrol1Toggle], kOrderPatrol);
    w.patrol1Toggle = w.patrol1Toggle ? 0 : 1;
    w.patrol1Timer = kPatrol1Frames;
  }
  // The result for patrol 0 carries over, so a hit on it also pushes patrol 2 along. Patrol 2
  // needs three counted frames instead of two.
  hit = hit || (ActorGet(&p[2]) && HitMarked(&p[2]) && w.patrol2Count != 0);
  if ((ActorIsWaiting(&p[2]) == 1 || hit) && Near(&p[2]) && ++w.patrol2Count > 2) {
    w.patrol2Count = 0;
    St2Send(&p[2], 2, kPatrol2Points[w.patrol2Point], kOrderPatrol);
    w.patrol2Point = NextPoint(w.patrol2Point);
  }
}

// ---- The enemy scene ---------------------------------------------------------------------------------

void PairFace() {
  const Vec4 turn{0.0f, 2.99f, 0.0f, 0.0f};
  ActorSetRot(&g_work->pair[0], &turn);
}
EmHitRecord* PlayerHit() {
  return g_PlayerUnit ? &static_cast<EnemyBase*>(g_PlayerUnit)->hitRecord : nullptr;
}
Vec4 PlayerAt() { return g_PlayerUnit ? g_PlayerUnit->position : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }

void EnemyScene(uint32_t) {
  RoomSound(6);
  EvtWait(30);
  RoomSound(7);
  SceEventLock(1);
  for (int k = 0; k < 5; ++k) {
    ActorBindEnemy(&g_work->squad[k], kSquadEntries[k], -1, 0, 1, 1);
    ActorSetStatus(&g_work->squad[k], 1);
    // Lets the enemies act while the scene holds the event lock; the mark is taken off just before
    // the scene ends.
    ActorSetPauseRun(&g_work->squad[k], 1);
  }
  for (int k = 0; k < 2; ++k) {
    ActorBindEnemy(&g_work->pair[k], kPairEntries[k], -1, 0, 1, 1);
    ActorSetPauseRun(&g_work->pair[k], 1);
  }
  St2Send(&g_work->squad[0], 0, PlayerAt(), kOrderSquad);
  RoomCamera(4);
  EvtWait(30);
  St2Send(&g_work->squad[4], 4, kScenePoint, kOrderPair);
  RoomCameraWait();
  RoomCamera(9);
  for (int i = 0; i < 20; ++i) {
    // Written again each frame, so a turn the enemy makes by itself does not last while the camera
    // is on it.
    PairFace();
    EvtWait(1);
  }
  StatFlagClear(kStatWorldPause);
  // The timer set on the player's hit record covers the rest of the camera move; EmHitClear
  // removes it at the end of the scene.
  if (EmHitRecord* hit = PlayerHit()) EmHitSetTimer(hit, 0, 128);
  for (ActorHandle& h : g_work->pair) ActorSetStatus(&h, 1);
  while (!CamMoveDone()) {
    PairFace();
    EvtWait(1);
  }
  for (ActorHandle& h : g_work->squad) ActorSetPauseRun(&h, 0);
  for (ActorHandle& h : g_work->pair) ActorSetPauseRun(&h, 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  if (EmHitRecord* hit = PlayerHit()) EmHitClear(hit);
  EvtTaskEnd();
}

// ---- The lever ---------------------------------------------------------------------------------------

void LeverSet(float x) {
  if (ModelObject* lever = RoomSetObjMoved(kObjLever)) lever->rotation.x = x;
}
float LeverX() {
  const ModelObject* lever = SetObjGet(kObjLever);
  return lever ? lever->rotation.x : 0.0f;
}

// The lever's swing toward the target by the speed; once there the speed turns negative (done from
// then on); else the speed grows by 0.008 x 1.85.
bool LeverStep(float* speed, float target, float start) {
  // The negative speed marks the swing as finished, so the function returns true exactly once for
  // a swing.
  if (*speed < 0.0f) return false;
  const bool up = target > start;
  // The speed starts at 0 and grows by 0.0148 a call. From 0 toward 1.6 the lever stands at 1.554
  // after 15 calls, and the 16th would make 1.776, so it is set to 1.6. With no lever LeverX stays
  // 0, but the growing speed reaches 1.6 by itself, so the caller's loop still ends.
  const float x = LeverX() + (up ? *speed : -*speed);
  if (up ? x >= target : x <= target) {
    LeverSet(target);
    *speed = -kLeverStep;
    return true;
  }
  LeverSet(x);
  *speed += kLeverStep * kLeverGrowth;
  return false;
}

void PlatformRise() {
  RoomCamera(10);
  ModelObject* platform = RoomSetObjMoved(kObjPlatform);
  g_work->platformSound = platform ? RoomSound(8, &platform->position) : 0;
  float rise = 0.0f;
  // The platform is fetched again after each wait, and the loop ends if it is gone. The last step
  // may carry it past 6790; LeverEnd then sets the exact height.
  while ((platform = RoomSetObjMoved(kObjPlatform)) && platform->position.y < kPlatformTop) {
    // The speed closes a tenth of its gap to 50 each frame: 5, 9.5, 13.55 and so on, a soft start
    // that never exceeds 50.
    rise += (50.0f - rise) * 0.1f;
    platform->position.y += rise;
    EvtWait(1);
  }
  if (platform) RoomSound(9, &platform->position);
  g_work->platformSound = 0;
  EvtWait(15);
  AreaClearCallback(kAreaMessage);
}

void AreaSilent(uint32_t) { EvtTaskEnd(); }
void Area10Patrols(uint32_t) {
  PatrolsBind();
  EvtTaskEnd();
}

void LeverEnd(uint32_t) {
  RoomSoundStop(&g_work->platformSound);
  CamReturnToArea(0);
  SceEventUnlock(0);
  // A jam leaves the progress flag off and needs nothing more. Otherwise each end state is set
  // outright, so a skip at any moment gives the same room as the full scene.
  if (Running()) {
    RoomDoorUnlockOn(kLockMachine);
    RoomSetObjSetY(kObjPlatform, kPlatformTop);
    AreaClearCallback(kAreaMessage);
    // Undoes the muting that Area5Lever switches on before the movie.
    ROOM_CALL(SndSeMuteAll, 0);
    Emitters(1);
    for (int k = 0; k < kGears; ++k)
      if (SetObjUnit* g = Gear(k)) {
        GearSetSpin(g, g_work->savedSpin[k]);
        g->flags |= 0x20;
      }
    // On this visit the patrols wait for area 10 to fire; on a later visit R217Init binds them
    // directly.
    RoomAreaSet(kAreaPatrols, Area10Patrols);
    RoomAreaSet(kAreaSilent, AreaSilent);
    AreaEnable(kAreaLever, 0);
    RoomSnapshotSave();
    EvtWait(90);
    RoomSound(6);
    EvtWait(30);
    RoomSound(7);
  }
  EvtTaskEnd();
}

void Area5Lever(uint32_t) {
  SceEventLock(0);
  RoomCamera(3);
  float speed = 0.0f;
  RoomSetObjMoved(kObjLever);
  RoomSound(5);
  while (!LeverStep(&speed, kLeverPulled, 0.0f)) EvtWait(1);
  EvtWait(30);
  RoomCameraWait();
  if (!RoomFlagIs(kFlagAllTargets)) {
    RoomCamera(6);
    RoomSound(3);
    for (int i = 0; i < kJamTasks; ++i) {
      RoomStart(GearJam);
      if (i < kJamTasks - 1) EvtWait(kJamGaps[i]);
    }
    RoomCameraWait();
    RoomMessage(0, 0);
    // The lever goes back and its area callback stays set, so it can be pulled again once the
    // targets are down.
    LeverSet(0.0f);
  } else {
    // Set before the skip is armed, because LeverEnd looks at this flag: a skip in the first
    // frames must already find the machine running.
    RoomProgressOn(kProgressRunning);
    RoomSkipArm(LeverEnd, -1);
    RoomCamera(7);
    EvtWait(5);
    for (int k = 0; k < kGears; ++k)
      if (SetObjUnit* g = Gear(k)) {
        g_gearTargetSpin[k] = GearSpin(g);
        for (float& r : g_gearTargetSpin[k].rate) r *= -1.0f;
        g->flags |= 0x20;
      }
    for (int step = 0; step <= 10; ++step) {
      for (int k = 0; k < kGears; ++k)
        if (SetObjUnit* g = Gear(k)) {
          // Each step scales a fresh copy, from 0 at step 0 through 0.3 at step 3 to the full rate
          // at step 10, eleven frames in all. Scaling the gear's own rate would compound.
          Spin s = g_gearTargetSpin[k];
          for (float& r : s.rate) r *= static_cast<float>(step) * 0.1f;
          GearSetSpin(g, s);
          g->flags |= 0x20;
        }
      EvtWait(1);
    }
    Emitters(1);
    RoomCameraWait();
    RoomCamera(8);
    RoomCameraWait();
    AreaEnable(kAreaLever, 0);
    ROOM_CALL(SndSeMuteAll, 1);
    RoomCamera(10);
    SysSetDisplaySuspend(1);
    RoomTrace("MovieStart movie/r214_ev.sfd");
    SceSoundPortGet().MovieStart("movie/r214_ev.sfd", 0);
    EvtWait(1);
    for (int n : {0, 1}) ROOM_CALL(SndEmitterPlay, n);
    PlatformRise();
  }
  RoomSkipDisarm();
  LeverEnd(0);
}

void Area1Message(uint32_t) {
  RoomMessage(2, 0);
  EvtTaskEnd();
}

}  // namespace

void R217Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  // Targets 0 and 1 are marked down on every entry, so three are left to hit. This has to precede
  // the loop below, which hides the fallen targets.
  RoomFlagOn(kFlagTarget0);
  RoomFlagOn(kFlagTarget0 + 1);
  for (int k = 0; k < kTargets; ++k)
    if (RoomFlagIs(kFlagTarget0 + static_cast<uint32_t>(k))) RoomSetObjShow(kObjTargetFirst + k, false);
    else TargetMake(k);
  for (int k = 0; k < kGears; ++k)
    if (const SetObjUnit* g = Gear(k)) g_work->savedSpin[k] = GearSpin(g);
  if (!Running()) {
    GearsTurning(false);
    Emitters(0);
    RoomAreaSet(kAreaLever, Area5Lever);
    ROOM_CALL(ReadModuleGet, kModuleMachine, nullptr, 0);
    RoomAreaSet(kAreaMessage, Area1Message);
    return;
  }
  ROOM_CALL(ReadModuleGet, kModuleMachine, nullptr, 0);
  LeverSet(kLeverPulled);
  AreaEnable(kAreaLever, 0);
  RoomAreaSet(kAreaSilent, AreaSilent);
  PatrolsBind();
  RoomSetObjSetY(kObjPlatform, kPlatformTop);
}

void R217Frame() {
  if (!g_work) return;
  if (Running() && !RoomFlagIs(kFlagScene) && FlagArrayTest(kGlobalScene)) {
    // Set before the task starts, so the next frame's test fails and the scene is not started
    // twice.
    RoomFlagOn(kFlagScene);
    RoomStart(EnemyScene);
  }
  TargetsFrame();
  if (Running()) PatrolsFrame();
  if (RoomFlagIs(kFlagScene) && SceCountEnemies(16, 32) < 5 && !FlagArrayTest(kGlobalPairSent)) {
    // This game flag lets the pair be sent once, although the enemy count may stay below 5 for
    // many frames.
    RoomGlobalOn(kGlobalPairSent);
    St2Send(&g_work->pair[0], 0, kScenePoint, kOrderPair);
    St2Send(&g_work->pair[1], 1, PlayerAt(), kOrderPair);
  }
  // Applied every frame, so a change of the game flag in either direction shows at once without
  // any script having to touch the gears.
  for (int n : kHiddenGears) SetObjShow(n, FlagArrayTest(kGlobalHideGears) ? 0 : 1);
}
