// Room 0x224, the giants' hall: the lever of area 4 drops the counterweight (set object 63) and swings
// the gate leaves 19 and 20 open for a gate cycle; the device of area 3 plays the player's long motion;
// crossing area 9 the first time raises the shutters (set objects 22 and 18), brings the two giants of
// entries 200 and 201 in and locks the room until both are dead, 270 frames after which the shutters
// rise again and the exit door's lock 75 opens.
#include <cmath>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/kit/obj_kit.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/rides/obj_motion_prop.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/player/base/player_base.h"
#include "prog/player/damage/pl_damage.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/rank.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/view/camera_view.h"

namespace {

// Room flags are numbered apart from the global flags below: both lists start at 0, and these go
// through RoomFlagOn and RoomFlagIs, the others through RoomGlobalOn, RoomGlobalOff and
// FlagArrayTest. Passing a constant to the wrong set would hit an unrelated flag of the same
// number.
enum : uint32_t { kFlagCaught = 0, kFlagCleared = 1 };
enum : uint32_t { kGlobalGatesOpen = 0, kGlobalGateCycle = 1, kGlobalDevicePrompt = 2, kGlobalCaughtCycle = 3,
                  kGlobalDevice = 4, kGlobalAmbushSeen = 5 };
enum : uint32_t { kLockExit = 75, kStatEntered = 85 };
enum : int { kObjCounterShutter = 18, kObjLeafA = 19, kObjLeafB = 20, kObjShutter = 22, kObjWeight = 63 };
enum : int { kAreaLocked = 0, kAreaDevice = 3, kAreaLever = 4, kAreaAmbush = 9 };
enum : int { kBlockHookA = 27, kBlockHookB = 28, kBlockDeviceModel = 29, kBlockDeviceTexture = 30,
             kBlockDeviceMotion = 31, kBlockPlayerDevice = 32, kBlockLeverIn = 34, kBlockPropModel = 38,
             kBlockPropTexture = 39, kBlockPropMotion = 40 };
enum : int { kEntryA = 200, kEntryB = 201, kTypeGiant = 0x2B, kStateActive = 5, kBarrierKind = 2 };
constexpr uint64_t kPadCancel = PADW_CANCEL, kPadRight = 0x8, kPadLeft = 0x4;
constexpr float kDegree = 0.017453292f;
constexpr float kShutterOpen = 7838.0f, kShutterClosed = 2767.0f, kCounterHigh = 4700.0f, kCounterLow = 1570.0f;
constexpr float kWeightLow = 1424.0f, kWeightHigh = 1763.0f, kWeightStep = 3.5f;
constexpr Vec4 kArenaPoint{-4450.0f, 0.0f, -562.0f, 1.0f};

// State shared by the room's tasks. Units are kept as references and handles that are resolved
// again at each use, and every user copes with a null result, because a task sleeps across frames
// in which a unit may go away.
struct R224Work {
  RoomUnitRef device, barrier;
  ActorHandle enemyA, enemyB;
  CamBlock camera;
  uint32_t shutterSe, counterSe;
  Vec4 savedPlayerPos;
  MotionData deviceMotion, playerDevice, lever[3], propMotion;
};
// Set by RoomWorkTake in R224Init before any task or area callback of the room is installed, so
// those use it unchecked; R224Frame does test it.
R224Work* g_work = nullptr;

EnemyBase* PlayerUnit() { return static_cast<EnemyBase*>(g_PlayerUnit); }
ModelObject* Barrier() { return RoomUnit<ModelObject>(g_work->barrier); }
// Changes only the on bit and keeps the other body flags. Does nothing when BarrierCreate got no
// object.
void BarrierOn(bool on) {
  if (ModelObject* b = Barrier()) {
    if (on)
      b->body.flags |= HIT_BODY_ON;
    else
      b->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  }
}
// Each handle is resolved separately, so one giant missing does not stop the other from being
// switched.
void BodiesOn(bool on) {
  for (const ActorHandle* h : {&g_work->enemyA, &g_work->enemyB}) {
    ModelObject* u = ActorGet(h);
    if (!u) continue;
    if (on)
      u->body.flags |= HIT_BODY_ON;
    else
      u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  }
}
void UnitAt(const ActorHandle* h, float x, float z) {
  if (ModelObject* u = ActorGet(h)) {
    const Vec4 at{x, 0.0f, z, 1.0f};
    ModelSetPos(u, &at);
  }
}
// A missing object yields the origin with w 1, so SoundAtObj still has a valid point to play from.
Vec4 ObjAt(int n) {
  const ModelObject* o = SetObjGet(n);
  return o ? o->position : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}
uint32_t SoundAtObj(int sound, int object) {
  const Vec4 at = ObjAt(object);
  return RoomSound(sound, &at);
}
// A motion of the room data on a unit; nothing without either.
void Play(ModelObject* unit, const MotionData& m, uint32_t blend, uint32_t flags) {
  if (unit && m.base) ModelMotSet(unit, &m, blend, 0, flags, nullptr);
}
// The length is the low 14 bits of the frame word: 0x4078 gives 0x78, or 120 frames. An unbound
// motion counts as 0, which makes a countdown such as the lever's end on its first step.
int Frames(const MotionData& m) { return m.base ? static_cast<int>(m.frameWord & 0x3FFF) : 0; }

// ---- The device -------------------------------------------------------------------------------------

void Area3Device(uint32_t) {
  // The flag marks a run in progress. A second start, from the area or from R224Frame, ends here
  // instead of beginning the scene again on top of the first.
  if (FlagArrayTest(kGlobalDevice)) return EvtTaskEnd();
  RoomGlobalOn(kGlobalDevice);
  EnemyBase* player = PlayerUnit();
  PlayerBase* pl = PlPlayer();
  if (pl) PlEventBegin(pl);
  if (player) {
    // The player's body is taken out of collision for the scene; the block after the waits undoes
    // this, so both must be changed together.
    player->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    HitBodySetMode(&player->body, 1);
    EmHitSetTimer(&player->hitRecord, 0, 128);
  }
  ScePlayerPortGet().PlSetLeftHand(1);
  ROOM_CALL(PlShowWeapon, 1, 0);
  ModelObject* device = RoomUnit<ModelObject>(g_work->device);
  RoomSound(8);
  if (player && device) {
    // The standing place is an offset in the space of the device's part 0, carried into the world
    // by that part's matrix. The height is then overwritten with 6000, and without the part the
    // raw offset serves as a world position. The yaw set below is -126 degrees in radians.
    const Vec4 local{-29.17f, 0.0f, -269.89f, 1.0f};
    Vec4 at = local;
    if (ModelPart* part = RoomModelPart(device, 0)) MtxApplyPoint(&part->world, &local, &at);
    at.y = 6000.0f, at.w = 1.0f;
    ModelSetPos(player, &at);
    player->rotation.y = -2.1991148f;
  }
  RoomPauseRun(player, 1);
  Play(player, g_work->playerDevice, 0, 0x201);
  Play(device, g_work->deviceMotion, 0, 1);
  // DeviceCreate left the device's motion at speed 0, so it has to be set going here.
  if (device) device->motion.speed = 1.0f;
  const int n = Frames(g_work->playerDevice);
  EvtWait(90);
  RoomSound(9);
  // The second sound falls at frame 90 and the rest of the player's motion is waited out after it:
  // a 240-frame motion waits 90 and then 150. A shorter or unbound motion still takes the 90
  // frames.
  if (n > 90) EvtWait(n - 90);
  ROOM_CALL(PlShowWeapon, 0, 0);
  ScePlayerPortGet().PlSetLeftHand(1);
  // Both player pointers are fetched again, since the ones read at the start are many frames old
  // by now.
  if ((pl = PlPlayer())) PlEventEnd(pl, 0);
  if ((player = PlayerUnit())) {
    EmHitClear(&player->hitRecord);
    player->body.flags |= HIT_BODY_ON;
    HitBodySetMode(&player->body, 0);
  }
  RoomGlobalOff(kGlobalDevice);
  EvtTaskEnd();
}

// ---- The counterweight and the gates ------------------------------------------------------------------

void Counterweight(uint32_t) {
  const Vec4 at = ObjAt(kObjWeight);
  RoomSound(4, &at);
  float v = 0.0f;
  for (;;) {
    ModelObject* o = RoomSetObjMoved(kObjWeight);
    if (!o) break;  // no counterweight: the drop ends at once
    float& y = o->position.y;
    y -= v;
    if (v >= 0.0f) {
      if (y > kWeightLow) {
        // The fall gains 6.475 a frame. From 1763 the moves are 0, 6.475, 12.95 and so on, and the
        // eleventh pass, with 356 fallen in all, goes below 1424.
        v += kWeightStep * 1.85f;
      } else if (FlagArrayTest(kGlobalGateCycle)) {
        // Resetting v to 0 cancels the overshoot and keeps this branch chosen on every pass until
        // the cycle flag goes off.
        y = kWeightLow, v = 0.0f;
      } else {
        // The negative speed switches the next pass to the rising branch: up 3.5, then 7, then
        // 10.5, reaching 1763 from 1424 on the fourteenth move.
        v = -kWeightStep;
      }
    } else if (y < kWeightHigh) {
      v -= kWeightStep;
    } else {
      break;
    }
    EvtWait(1);
  }
  // Removes the overshoot of the last rising step, so the next pull starts from the exact rest
  // height.
  RoomSetObjSetY(kObjWeight, kWeightHigh);
  // GatesOpen switched the lever's area off; it comes back only once the weight is up again, which
  // keeps two drops from overlapping.
  AreaEnable(kAreaLever, 1);
  EvtTaskEnd();
}

// The two leaves turned by a step that grows by 0.005 a frame, leaf 19 one way and leaf 20 the other,
// until leaf 19 passes the end.
void LeavesSwing(bool open) {
  float step = 0.015f;
  for (;;) {
    ModelObject* a = RoomSetObjMoved(kObjLeafA);
    ModelObject* b = RoomSetObjMoved(kObjLeafB);
    if (!a) return;  // no leaf 19: nothing to swing
    const float s = open ? step : -step;
    a->rotation.x += s;
    if (b) b->rotation.x -= s;
    step += 0.005f;
    // Leaf 19 alone decides the end, on the first pass beyond the limit. Opening from 0 takes 21
    // steps and stops at 1.365, not 1.3; GatesClose clears what is left over after closing.
    if (open ? a->rotation.x > 1.3f : a->rotation.x < 0.0f) return;
    EvtWait(1);
  }
}

void GatesOpen() {
  // The leaves are set to run in the world pause and put at exactly 0, the angle from which the
  // swing is measured.
  for (int n : {kObjLeafA, kObjLeafB})
    if (ModelObject* o = RoomSetObjMoved(n)) RoomPauseRun(o, 1), o->rotation.x = 0.0f;
  AreaEnable(kAreaLever, 0);
  BarrierOn(true);
  // Areas 5 and 6 are on while the gates are open and area 7 while they are shut. R224Init sets
  // the shut state and GatesClose returns to it.
  RoomAreasEnable({5, 6}, 1);
  AreaEnable(7, 0);
  SoundAtObj(10, kObjLeafA);
  LeavesSwing(true);
}

void GatesClose() {
  for (int n : {kObjLeafA, kObjLeafB}) RoomSetObjMoved(n);
  // The barrier stays active during the whole closing swing and is switched off only after the
  // leaves are at rest.
  BarrierOn(true);
  SoundAtObj(11, kObjLeafA);
  LeavesSwing(false);
  for (int n : {kObjLeafA, kObjLeafB})
    if (ModelObject* o = RoomSetObjMoved(n)) o->rotation.x = 0.0f;
  RoomAreasEnable({5, 6}, 0);
  AreaEnable(7, 1);
  BarrierOn(false);
  // Must come last: Counterweight waits for this flag to fall before it rises and gives the lever
  // back, and Area4Lever starts a new cycle only when it is off.
  RoomGlobalOff(kGlobalGateCycle);
}

// An enemy caught at the gates: its answer 1 sets room flag 0 and keeps it running in the world pause.
bool Caught(const ActorHandle* h) {
  ModelObject* u = ActorGet(h);
  if (!u || ActorEngage(h) != 1) return false;
  RoomFlagOn(kFlagCaught);
  RoomPauseRun(u, 1);
  return true;
}

// Runs one gate cycle from start to end. After the opening swing the gates stay open for 60 + 750
// + 15 + 135 = 960 frames before GatesClose begins; kGlobalGatesOpen already goes off 135 frames
// before that.
void GateSequence(uint32_t) {
  R224Work& w = *g_work;
  EvtWait(15);
  RoomGlobalOn(kGlobalGatesOpen);
  Caught(&w.enemyA);
  // At most one giant is caught in a cycle: the second is asked only when the first was not
  // caught.
  if (RoomFlagIs(kFlagCaught)) {
    if (ModelObject* b = ActorGet(&w.enemyB)) {
      const float dx = b->position.x - kArenaPoint.x, dz = b->position.z - kArenaPoint.z;
      const float d = std::sqrt(dx * dx + dz * dz);
      // A giant nearer than 4000 to the arena point is pushed 4000 further out along the same
      // line, so one at 3000 ends at 7000. The test for d above 0 avoids dividing by zero when it
      // stands exactly on the point.
      if (d < 4000.0f && d > 0.0f) {
        const Vec4 to{b->position.x + 4000.0f * dx / d, 0.0f, b->position.z + 4000.0f * dz / d, 1.0f};
        ModelSetPos(b, &to);
      }
    }
  } else {
    Caught(&w.enemyB);
  }
  RoomCamera(5);
  SceEventLock(1);
  RoomEffect(nullptr, 1, 64, 1, 2);
  GatesOpen();
  EvtWait(60);
  CamReturnToArea(0);
  SceEventUnlock(0);
  // Ends the pause exemption given by Caught; it is harmless for the giant that was not caught.
  for (const ActorHandle* h : {&w.enemyA, &w.enemyB}) RoomPauseRun(ActorGet(h), 0);
  EvtWait(750);
  SceEffectPortGet().EffKill(0, 2, nullptr);
  EvtWait(15);
  RoomGlobalOff(kGlobalGatesOpen);
  EvtWait(135);
  RoomEffect(nullptr, 1, 63, 1, 2);
  GatesClose();
  // Recorded only when the gates are shut again, so the flag stands for a finished cycle with a
  // catch.
  if (RoomFlagIs(kFlagCaught)) RoomGlobalOn(kGlobalCaughtCycle);
  EvtTaskEnd();
}

// The copy of the camera turned about its eye by the held pad, kept between 50 and 90 degrees of yaw.
void SteerCamera() {
  CamBlock& c = g_work->camera;
  Vec4 d{c.target.x - c.eye.x, c.target.y - c.eye.y, c.target.z - c.eye.z, 0.0f};
  const float a = std::atan2(d.x, d.z) / kDegree;
  float s = 0.0f;
  // The limits are tested before the turn, so a yaw of 89 still steps to 91.5, after which only
  // left has an effect. With both directions held inside the range the two steps cancel out.
  if (a < 90.0f && (g_PadWork.ON & kPadRight)) s = 2.5f;
  if (a > 50.0f && (g_PadWork.ON & kPadLeft)) s -= 2.5f;
  const float cs = std::cos(s * kDegree), sn = std::sin(s * kDegree);
  // A turn about the vertical axis: height and horizontal distance from the eye stay the same, and
  // a positive s raises the yaw as atan2(x, z) measures it.
  const Vec4 turned{d.x * cs + d.z * sn, d.y, d.z * cs - d.x * sn, 0.0f};
  c.target = Vec4{c.eye.x + turned.x, c.eye.y + turned.y, c.eye.z + turned.z, 1.0f};
  CamCalcViewMatrix(&c);
  CamSetOverride(&c);
  RoomTrace("LeverCamera %.1f", std::atan2(turned.x, turned.z) / kDegree);
}

// The player's side of the lever runs in three phases: 0 plays the reach and counts it down, 1
// holds and waits for the action button while the camera can be steered, 2 plays the pull. The
// weight and the gates run as tasks of their own, so leaving this loop does not stop them.
void Area4Lever(uint32_t) {
  R224Work& w = *g_work;
  // With an enemy caught the lever only answers with a message and no new cycle can start.
  if (RoomFlagIs(kFlagCaught)) {
    RoomMessage(0, 0);
    return EvtTaskEnd();
  }
  ModelObject* player = g_PlayerUnit;
  if (player) SceUnitEventBegin(player);
  Play(player, w.lever[0], 3, 1);
  int n = Frames(w.lever[0]);
  if (player) {
    const Vec4 at{-13250.0f, 0.0f, -7400.0f, 1.0f};
    player->rotation.y = -144.0f * kDegree;
    ModelSetPos(player, &at);
  }
  // Cancel, or the player losing the event status, leaves from any phase; the clean-up after the
  // loop still runs.
  for (int phase = 0; (ScePlayerPortGet().PlGetStatus() & PL_STATUS_EVENT) && !(g_PadWork.TRG & kPadCancel);) {
    if (phase == 0) {
      if (--n <= 0) {
        Play(g_PlayerUnit, w.lever[1], 5, 5);
        // The live camera is copied once, as the starting point that SteerCamera then turns frame
        // by frame.
        w.camera = g_CamController.block;
        phase = 1;
      }
    } else if (phase == 1) {
      // The prompt is added again on every frame of the wait.
      ActionPromptAdd(g_ActionPrompts, 20, 5, nullptr, nullptr, 2, 1, 0, 0);
      SteerCamera();
      if (g_PadWork.TRG & ROOM_PAD_ACTION) {
        Play(g_PlayerUnit, w.lever[2], 5, 1);
        n = Frames(w.lever[2]);
        // Counterweight reads the cycle flag only once the weight has reached the bottom, some ten
        // frames later, so setting the flag just after this start is early enough.
        RoomStart(Counterweight);
        if (!FlagArrayTest(kGlobalGateCycle)) {
          RoomGlobalOn(kGlobalGateCycle);
          RoomStart(GateSequence);
        }
        phase = 2;
      }
    } else if (--n <= 0) {
      break;
    }
    EvtWait(1);
  }
  if ((player = g_PlayerUnit)) SceUnitEventEnd(player, 12);  // 12 blend frames back to standing
  EvtTaskEnd();
}

// ---- The ambush ------------------------------------------------------------------------------------------

void Area0Locked(uint32_t) {
  RoomSound(1);
  RoomMessage(1, 0);
  EvtTaskEnd();
}

// Shuts the room. The passes go on until both objects are at rest, and a missing one counts as
// down. From 7838 the shutter takes 102 steps of 50, reaches 2738 and is put at 2767 on the next
// pass; from 4700 the counter shutter needs 21 steps of 150.
void ShuttersClose() {
  SoundAtObj(2, kObjShutter);
  SoundAtObj(6, kObjCounterShutter);
  RoomAreaSet(kAreaLocked, Area0Locked);
  RoomAreasEnable({10, 8}, 1);
  for (;;) {
    ModelObject* s = RoomSetObjMoved(kObjShutter);
    ModelObject* c = RoomSetObjMoved(kObjCounterShutter);
    bool down = true;
    if (s) {
      if (s->position.y > kShutterClosed) s->position.y -= 50.0f, down = false;
      else s->position.y = kShutterClosed;
    }
    if (c) {
      if (c->position.y > kCounterLow) c->position.y -= 150.0f, down = false;
      else c->position.y = kCounterLow;
    }
    if (down) break;
    EvtWait(1);
  }
  SoundAtObj(3, kObjShutter);
  SoundAtObj(7, kObjCounterShutter);
}

// Undoes the locked state: area 0 loses its callback and areas 10 and 8 go off before the shutters
// move. From 2767 the shutter passes 7838 on the 51st step. A missing shutter skips only the
// movement, so the event lock is still released.
void ShuttersRaise() {
  SoundAtObj(2, kObjShutter);
  SoundAtObj(6, kObjCounterShutter);
  AreaClearCallback(kAreaLocked);
  RoomAreasEnable({10, 8}, 0);
  SceEventLock(1);
  RoomCamera(6);
  RoomEffect(nullptr, 1, 62, 1, 3);
  for (;;) {
    ModelObject* s = RoomSetObjMoved(kObjShutter);
    if (!s) break;  // no shutter: nothing rises
    s->position.y += 100.0f;
    if (s->position.y > kShutterOpen) break;
    if (ModelObject* c = RoomSetObjMoved(kObjCounterShutter)) c->position.y += 200.0f;
    EvtWait(1);
  }
  SoundAtObj(3, kObjShutter);
  SoundAtObj(7, kObjCounterShutter);
  CamReturnToArea(0);
  SceEventUnlock(0);
  // FightWatcher opens the exit lock only after this wait.
  EvtWait(150);
}

void FightWatcher(uint32_t) {
  while (SceCountEnemies(kTypeGiant, -1) > 0) EvtWait(1);
  // Set before the wait and the raising: from here on R224Init sets the room up with raised
  // shutters and no ambush.
  RoomFlagOn(kFlagCleared);
  EvtWait(270);
  ShuttersRaise();
  RoomDoorUnlockOn(kLockExit);
  EvtTaskEnd();
}

// Final state of the ambush, reached either as the skip handler at any moment of the scene or by
// the call at the end of Area9Ambush. It therefore sets shutter height, bodies, positions and
// status outright and relies on nothing the scene has done so far beyond binding the giants and
// saving the player's place.
void AmbushEnd(uint32_t) {
  R224Work& w = *g_work;
  RoomDoorUnlockOff(kLockExit);
  RoomSoundStop(&w.shutterSe);
  RoomSoundStop(&w.counterSe);
  RoomSetObjSetY(kObjShutter, kShutterOpen);
  BodiesOn(true);
  RoomGlobalOn(kGlobalAmbushSeen);
  RoomAreaSet(kAreaLocked, Area0Locked);
  RoomStart(FightWatcher);
  ROOM_CALL(GameRankFloor);
  BodiesOn(true);
  UnitAt(&w.enemyA, 7812.0f, -2048.0f);
  UnitAt(&w.enemyB, 12864.0f, -4906.0f);
  for (const ActorHandle* h : {&w.enemyA, &w.enemyB}) {
    ActorSetStatus(h, 1);
    RoomPauseRun(ActorGet(h), 0);
  }
  SceEventUnlock(0);
  // The player returns to the spot where area 9 was entered before the shutters start to come
  // down.
  if (ModelObject* player = g_PlayerUnit) ModelSetPos(player, &w.savedPlayerPos);
  ShuttersClose();
  EvtTaskEnd();
}

void AmbushCamera(uint32_t) {
  RoomCamera(6);
  RoomCameraWait();
  // The second view is left out once the ambush has been seen; AmbushEnd sets that flag.
  if (!FlagArrayTest(kGlobalAmbushSeen)) {
    RoomCamera(7);
    RoomCameraWait();
  }
  EvtTaskEnd();
}

void Area9Ambush(uint32_t) {
  R224Work& w = *g_work;
  AreaClearCallback(kAreaAmbush);  // the player is put back inside it at the end
  if (ModelObject* player = g_PlayerUnit) {
    // Saved before the player is moved aside, because AmbushEnd puts the player back here.
    w.savedPlayerPos = player->position;
    const Vec4 aside{3000.0f, 0.0f, 0.0f, 1.0f};
    ModelSetPos(player, &aside);
  }
  SceEventLock(0);
  RoomStart(AmbushCamera);
  ROOM_CALL(ActorBindEnemy, &w.enemyA, kEntryA, -1, 1, 1, 1);
  ROOM_CALL(ActorBindEnemy, &w.enemyB, kEntryB, -1, 1, 1, 1);
  for (const ActorHandle* h : {&w.enemyA, &w.enemyB}) RoomPauseRun(ActorGet(h), 1);
  if (ActorGet(&w.enemyA)) {
    BodiesOn(false);
    UnitAt(&w.enemyA, 16700.0f, -7320.0f);
    UnitAt(&w.enemyB, 19580.0f, -8040.0f);
  }
  // Armed only after both giants are bound: a skip runs AmbushEnd, whose FightWatcher would take a
  // count of no giants for a finished fight.
  RoomSkipArm(AmbushEnd, -1, 1);
  w.shutterSe = SoundAtObj(2, kObjShutter);
  w.counterSe = SoundAtObj(6, kObjCounterShutter);
  AreaClearCallback(kAreaLocked);
  AreaEnable(8, 0);
  RoomEffect(nullptr, 1, 62, 1, 3);
  for (;;) {
    ModelObject* s = RoomSetObjMoved(kObjShutter);
    if (!s) break;
    s->position.y += 100.0f;
    if (s->position.y > kShutterOpen) break;
    EvtWait(1);
  }
  SoundAtObj(3, kObjShutter);
  SoundAtObj(7, kObjCounterShutter);
  ActorSetStatus(&w.enemyA, 1);
  // The first giant gets its status 10 frames before the second.
  EvtWait(10);
  ActorSetStatus(&w.enemyB, 1);
  EvtWait(60);
  BodiesOn(true);
  RoomCameraWait();
  // The skip is disarmed before the direct call, so AmbushEnd cannot run a second time. That call
  // also ends the task, which is why no EvtTaskEnd follows.
  RoomSkipDisarm();
  AmbushEnd(0);
}

// ---- The fight's music -------------------------------------------------------------------------------

bool GiantFighting() {
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    const auto* e = static_cast<const EnemyBase*>(o);
    if (e->id == kTypeGiant && UnitIsLive(e) && EmFlagTest(e, kStateActive) && e->hp > 0) return true;
  }
  return false;
}

void FightMusic(uint32_t) {
  // The wait sits in the loop header so that continue also passes through it; moved to the end of
  // the body, an unchanged state would spin without ever yielding. Play and stop are called only
  // when the state changes.
  for (bool on = false;; EvtWait(1)) {
    const bool fighting = GiantFighting();
    if (fighting == on) continue;
    on = fighting;
    if (on)
      ROOM_CALL(BgmRoomPlay, 5, 0, 1);
    else
      ROOM_CALL(BgmRoomStop, 3);
  }
}

// ---- The set-up's steps -----------------------------------------------------------------------------------

void DeviceCreate() {
  const Vec4 zero{0.0f, 0.0f, 0.0f, 1.0f}, still{};
  ModelObject* device =
      RoomSetObjFromBlocks(kBlockDeviceModel, kBlockDeviceTexture, zero, still, "XFile\\Obj\\obm\\obm5300.pmd");
  if (!device) return;
  RoomUnitSet(&g_work->device, device);
  if (RoomMotionBind(&g_work->deviceMotion, kBlockDeviceMotion)) {
    ModelMotSet(device, &g_work->deviceMotion, 10, 0, 1, nullptr);
    // Set after the motion is put on, so the device holds its pose until Area3Device sets the
    // speed to 1.
    device->motion.speed = 0.0f;  // still until used
  }
}

void BarrierCreate() {
  auto* barrier = static_cast<ModelObject*>(g_ObjPool.Create(kBarrierKind));
  if (!barrier) return RoomFault("no room object for the barrier");
  const Vec4 at{-4413.0f, 0.0f, -543.0f, 1.0f};
  ModelSetPos(barrier, &at);
  HitBodyInit(&barrier->body, 0.0f, 0.0f, 0.0f, 0.0f, 5100.0f, 5100, 50000.0f, 0, HIT_BODY_RANK3, 0);
  barrier->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);  // inactive until the gates open
  RoomUnitSet(&g_work->barrier, barrier);
}

void PropCreate() {
  uint32_t ml = 0, tl = 0, pl = 0;
  uint8_t* model = RoomDataBlock(kBlockPropModel, &ml);
  uint8_t* texture = RoomDataBlock(kBlockPropTexture, &tl);
  // Model and texture are both required before anything is created, while a missing motion block
  // further down leaves the prop standing without motion.
  if (!model || !texture) return RoomFault("prop blocks %d and %d", kBlockPropModel, kBlockPropTexture);
  const Vec4 at{5113.53f, 0.0f, 7702.28f, 1.0f}, turn{0.0f, 0.9817477f, 0.0f, 0.0f};
  ObjMotionProp* prop = ROOM_CALL(ObjMotionPropCreate, PlacementData{model, ml, texture, tl}, &at, &turn);
  if (!prop) return;
  const uint8_t* motion = RoomDataBlock(kBlockPropMotion, &pl);
  if (!motion) return RoomFault("prop motion block %d", kBlockPropMotion);
  ObjMotionPropSetMotion(prop, ObjBlock{motion, pl});
}

void HooksSet() {
  // Only the first two of the twelve entries are filled; the others stay zero.
  PlBlock hooks[12] = {};
  hooks[0].block = RoomDataBlock(kBlockHookA, &hooks[0].length);
  hooks[1].block = RoomDataBlock(kBlockHookB, &hooks[1].length);
  PlSetEventHooks(hooks);
}

// Parameter row 2 of the enemy-only collision: no effect for the stone kinds, bank 1 number 39 for the
// rest.
const HitSurfaceRow kRow2 = {1,
                             {{HIT_ROW_NO_EFFECT_BANK, 1}, {1, 39}, {HIT_ROW_NO_EFFECT_BANK, 1},
                              {HIT_ROW_NO_EFFECT_BANK, 1}, {HIT_ROW_NO_EFFECT_BANK, 1}, {HIT_ROW_NO_EFFECT_BANK, 1},
                              {1, 39}, {1, 39}}};

}  // namespace

void R224Init() {
  // Has to come first, since the steps below write through g_work. On failure nothing of the room
  // is installed.
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  RoomAreaSet(kAreaDevice, Area3Device);
  RoomAreaSet(kAreaLever, Area4Lever);
  AreaEnable(10, 0);
  HitSysSetSlotParams(&HitSysEat, ROOM_WALL_ROW, &kRow2);
  DeviceCreate();
  // Blocks 34, 35 and 36 become the reach, hold and pull motions of Area4Lever, so their order
  // matters.
  for (int id = 0; id < 3; ++id) RoomMotionBind(&g_work->lever[id], kBlockLeverIn + id);
  RoomMotionBind(&g_work->playerDevice, kBlockPlayerDevice);
  BarrierCreate();
  for (int n : {kObjLeafA, kObjLeafB}) RoomSetObjMoved(n);
  RoomAreasEnable({5, 6}, 0);
  AreaEnable(7, 1);
  RoomStart(FightMusic, 0, ROOM_TASK_SYSTEM_PAUSE);
  HooksSet();
  PropCreate();
  // A cleared room gets raised shutters and no ambush callback; otherwise the giants' module is
  // requested and area 9 is armed.
  if (RoomFlagIs(kFlagCleared)) {
    RoomSetObjSetY(kObjShutter, kShutterOpen);
    RoomSetObjSetY(kObjCounterShutter, kCounterHigh);
    AreaEnable(8, 0);
  } else {
    ROOM_CALL(ReadModuleGet, kTypeGiant, nullptr, 0);
    RoomSetObjSetY(kObjCounterShutter, kCounterHigh);
    RoomAreaSet(kAreaAmbush, Area9Ambush);
  }
  StatFlagSet(kStatEntered);
  RoomEffect(nullptr, 1, 41, 0x801, 0);
  RoomEffect(nullptr, 1, 42, 0x901, 0);
}

void R224Frame() {
  if (!g_work || !FlagArrayTest(kGlobalDevicePrompt)) return;
  // The request is used up each frame, so the prompt lasts only while the flag keeps being set
  // again. A press while the device is already running is turned away by Area3Device itself.
  RoomGlobalOff(kGlobalDevicePrompt);
  ActionPromptAdd(g_ActionPrompts, 27, 5, nullptr, nullptr, 2, 1, 0, 0);
  if (g_PadWork.TRG & ROOM_PAD_ACTION) RoomStart(Area3Device);
}
