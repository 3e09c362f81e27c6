// Room 0x10C: the flooded basin under rain. A lever drains it in a long camera sequence (the water
// surface hidden, the collision swapped for the drained floor, the machinery of two wheel trains and a
// counterweight run meanwhile); three heavy pieces swing above the water until shot down, then fall,
// float and drift to rest; an item raises the gate; a paired motion takes the player between the
// upper floor and the basin floor; the entrance and the enemy view are camera events; random lightning
// and a music rule that follows the fighting.
#include <cmath>

#include "prog/effect/area/eff_area.h"
#include "prog/effect/area/eff_water.h"
#include "prog/effect/data/eff_system.h"
#include "prog/effect/particle/eff_draw.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/menu/subscreen/ss_comm_call.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st1/st1_script.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/game_state.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/emitter/snd_emitter.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_object_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/motion/motion.h"
#include "prog/world/mover/mover.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/target/render_tex.h"

namespace {

enum : uint32_t {
  // kFlagRestFirst and kFlagShotFirst each start a run of three, one per hanging piece: 11 to 13
  // for pieces at rest, 14 to 16 for pieces shot down. New flags must keep clear of both runs.
  kFlagEntered = 1, kFlagPulled = 5, kFlagTrainB = 6, kFlagDrained = 7, kFlagGate = 8, kFlagShown = 9,
  kFlagLevelChanged = 10, kFlagRestFirst = 11, kFlagShotFirst = 14,
};
// kGlobalMusicOff outranks kGlobalMusic in MusicTask. kGlobalSwapped guards the collision swap
// against running twice.
enum : uint32_t { kGlobalMusic = 4, kGlobalMusicOff = 5, kGlobalSwapped = 6, kGlobalEntrance = 3 };
enum : uint32_t { kStatusQuiet = 38, kStatusRain = 53, kStatusPausedEffects = 70, kStatusDraining = 79 };
enum : uint32_t { kShopFlag = 9, kProgressShop = 23, kDoorUnlockGate = 39 };
enum : int { kBlockMeshes = 1, kMeshPiece = 1, kMeshRestFirst = 2, kMeshFull = 6, kMeshDrained = 7 };
// Pieces, pivots and ropes are parallel runs of three: index 1 means piece 98, pivot 95 and rope
// 107.
enum : int { kObjLever = 12, kObjGate = 113, kObjLift = 92, kPieceFirst = 97, kPivotFirst = 94, kRopeFirst = 106 };
enum : int { kCorePropModel = 7, kCorePropTexture = 8, kModuleWater = 18 };
enum : uint32_t { kEffectRoom = 1, kEffectDrain = 0x2001, kEffectRain = 0x800 };
enum : uint32_t { kGroupEntrance = 2, kGroupGate = 3, kGroupTrainA = 4, kGroupTrainB = 5, kGroupDrain = 6 };
enum : uint32_t { kGroupWater = 13, kEffAreaFull = 0, kEffAreaDrained = 9 };
constexpr float kLeverPulled = -1.6f, kLeverSwing = 0.008f;
constexpr float kCopyDown = -1.2f;
constexpr float kUnderWater = -16141.0f, kRestX = 93412.0f, kRestY = -16601.0f;
constexpr float kRestZ[3] = {32568.0f, 42216.0f, 46723.0f};
// From a standstill the growth reaches the top on the 69th pass: 68 steps give 0.01619, and the
// next is cut to 0.0163.
constexpr float kTrainTop = 0.0163f, kTrainGrowth = 0.000238125f;
constexpr Vec4 kSoundA{88502.0f, -13247.0f, 26126.0f, 0.0f}, kSoundB{86965.0f, -13247.0f, 26126.0f, 0.0f},
    kSoundC{78926.0f, -13247.0f, 52214.0f, 0.0f};

// props is a 3 by 3 table stored flat as 3 * piece + prop, so prop 2 of piece 1 is entry 5. frames
// counts since the room was set up, but DrainEnd sets it back to 0, and several tasks use it to
// tell a restored state from a live one.
struct R10cWork {
  RenderTexSlot* surfaceSlot;
  RoomUnitRef entrance;
  RoomUnitRef enemies[7];
  RoomUnitRef props[9];
  uint32_t emitters[3];
  uint32_t trainB[2], trainA[2];
  int musicChannel;
  uint32_t frames;
  HitObject* full;
  HitObject* drained;
  HitObject* pieces[3];
  ActorHandle allies[2];
};
R10cWork* g_work = nullptr;

// The water surface's material record: its sixth byte the render-texture slot's id.
uint8_t g_surfaceOverride[16] = {1, 0, 0, 0, 247};

// A collision object of the room's mesh table (block 1) at a place (null: the origin); null, with the
// fault named, when the block or its entry is absent.
HitObject* Mesh(int entry, const Vec4* at = nullptr, const Vec4* turn = nullptr) {
  uint32_t length = 0;
  const uint8_t* table = RoomDataBlock(kBlockMeshes, &length);
  HitObject* o = table ? ROOM_CALL(HitObjCreate, &HitSysSat, table, length, at, turn, static_cast<uint32_t>(entry)) : nullptr;
  if (!o) RoomFault("collision mesh %d", entry);
  return o;
}

void Areas(std::initializer_list<int> on, std::initializer_list<int> off) {
  RoomAreasEnable(on, 1);
  RoomAreasEnable(off, 0);
}
void GlobalSet(uint32_t n, bool on) { on ? RoomGlobalOn(n) : RoomGlobalOff(n); }
// A missing object gives the origin with w at 1, so a caller that must tell the two apart has to
// look the object up itself.
Vec4 ObjAt(int n) {
  const ModelObject* o = SetObjGet(n);
  return o ? Vec4{o->position.x, o->position.y, o->position.z, 1.0f} : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}
void PlayerAt(const Vec4& at, float yaw) { St1PlayerSetDown(at, yaw); }
// Particles, effects and effect objects are ended by separate calls; leaving one out would let
// that kind outlive the group.
void EffectsEnd(uint32_t id, uint32_t group) {
  SceEffectPort& e = SceEffectPortGet();
  e.EffKillParticles(id, group, nullptr);
  e.EffKill(id, group, nullptr);
  e.EffKillObjects(id, group, nullptr);
}
// The surface's blend switch of the effects: on while the basin is full.
void WaterShown(bool on) {
  RoomTrace("WaterAlpha %d", on ? 255 : 0);
  EffRenderTexBlendSwitchSet(on ? 1 : 0);
}

// ---- The drained state --------------------------------------------------------------------------------

}  // namespace

void R10cCollisionSwap() {
  // DrainEvent, DrainedState and MachineryTask all call this, in an order that depends on skips
  // and timing. The flag lets the first caller do the swap and makes the rest return.
  if (FlagArrayTest(kGlobalSwapped)) return;
  RoomGlobalOn(kGlobalSwapped);
  // The drained floor is created before the full one is deleted, so the basin is not left without
  // collision between the two calls.
  g_work->drained = Mesh(kMeshDrained);
  if (g_work->full) HitObjDelete(&HitSysSat, g_work->full);
  g_work->full = nullptr;
}

// Moves the lever one step and returns true on arrival. The step grows by 0.0148 each call, so
// from 0 to -1.6 the lever stands at -1.554 after 15 calls and would pass the target on the 16th,
// where it is set exactly to -1.6. The caller keeps the speed between calls and starts it at 0.
bool R10cLeverStep(float* speed, ModelObject* object, float target, float start) {
  ModelPart* part = object ? RoomModelPart(object, 0) : nullptr;
  // A missing lever counts as arrived, otherwise the caller's loop would not end.
  if (!part) return true;
  float& r = part->rotation.z;
  r += target > start ? *speed : -*speed;
  if (*speed < 0.0f) return false;
  if (target > start ? r < target : r > target) {
    *speed += kLeverSwing * 1.85f;
    return false;
  }
  *speed = -kLeverSwing;
  r = target;
  return true;
}

void R10cWaterSurfaceSetUp() {
  RenderTexSlot* slot = nullptr;
  if (ROOM_CALL(RenderTexSlotAlloc, &slot)) {
    g_work->surfaceSlot = slot;
    // The slot id has to be in the record before the loop below hands the record to the models.
    g_surfaceOverride[5] = slot->id;
    slot->active = 1;
    RenderTexSetSize(64, 64);
    RoomEffect(nullptr, 1, 0, slot->mask | 1u, 0);
  }
  RoomSetObjShow(14, false);
  // Object 0, shown while the basin is full, and object 14, shown once it is drained, are both in
  // the list, so the record is in place whichever is visible.
  for (int n : {5, 7, 0, 85, 86, 87, 88, 89, 90, 14}) {
    ModelObject* o = SetObjGet(n);
    if (!o || !o->dataList) continue;
    ModelDataSetMatOverride(o->dataList, g_surfaceOverride, sizeof g_surfaceOverride);
    ModelDataSetAlpha(o->dataList, 255);
  }
}

namespace {

// Step 12 of the set-up: the drained basin (the drain's end keeps the music off until the enemy view).
void DrainedState() {
  // Repeats the changes DrainEvent makes between its cameras. That way a skipped drain, a watched
  // one and a later visit all end in the same state, and a change to one place must be made in the
  // other.
  EffAreaGroupSet(kEffAreaDrained, 1);
  RoomFlagOn(kFlagDrained);
  EffAreaGroupSet(kEffAreaFull, 0);
  RoomEffectsEnd(kGroupWater);
  RoomAreasEnable({17, 18}, 0);
  RoomSetObjShow(0, false);
  RoomSetObjShow(14, true);
  if (ModelObject* o = SetObjGet(68); o && o->dataList) o->dataList->drawFlags = 0;
  RoomSetObjsShow({85, 90, 88, 89, 86, 87}, false);
  Areas({15}, {14, 12, 13});
  R10cCollisionSwap();
  WaterShown(false);
}

// Declared ahead because EnemyShowEvent both arms it as the skip handler and calls it.
void EnemyShowEnd(uint32_t);
void EnemyShowEvent(uint32_t) {
  if (RoomFlagIs(kFlagShown)) return EvtTaskEnd();
  // Set before the wait of 30 frames, so a second trigger in that time ends at the test above.
  RoomFlagOn(kFlagShown);
  EvtWait(30);
  RoomGlobalOff(kGlobalMusicOff);
  BgmPlay(1, 7, BGM_START, 0, 0);
  SceEventLock(1);
  RoomCamera(27);
  // The two allies brought in by EntranceEnd are let go before the seven enemies, set entries 6 to
  // 12, arrive.
  for (ActorHandle& h : g_work->allies) ActorRelease(&h);
  for (int k = 0; k < 7; ++k) {
    EnemyBase* e = St1BringIn(6 + k);
    RoomUnitSet(&g_work->enemies[k], e);
    RoomPauseRun(e, 1);
  }
  // Armed after the last enemy is stored, so that a skip finds all seven references filled and can
  // set each one running.
  RoomSkipArm(EnemyShowEnd, -1);
  RoomCameraWait();
  // Disarmed before the direct call, so the ending cannot run a second time through a skip.
  RoomSkipDisarm();
  EnemyShowEnd(0);
}
void EnemyShowEnd(uint32_t) {
  CamReturnToArea(0);
  SceEventUnlock(0);
  for (const RoomUnitRef& r : g_work->enemies) RoomPauseRun(RoomUnit<ModelObject>(r), 0);
  EvtTaskEnd();
}

// The one ending of the drain, reached by a skip or by DrainEvent running out. It must therefore
// cope with any stage of the sequence.
void DrainEnd(uint32_t) {
  for (uint32_t* h : {&g_work->trainA[0], &g_work->trainA[1], &g_work->trainB[0], &g_work->trainB[1],
                      &g_work->emitters[0], &g_work->emitters[1], &g_work->emitters[2]})
    RoomSoundStop(h);
  BgmControl(g_work->musicChannel, BGM_CONTROL_FADE, 0, 0);
  RoomAreasEnable({17, 18}, 0);
  // With the count below 100 again, MachineryTask puts object 4 straight at its final angle, so a
  // skip does not leave it half turned.
  g_work->frames = 0;
  RoomAreaSet(8, EnemyShowEvent);
  CamReturnToArea(0);
  SceEventUnlock(0);
  StatFlagClear(kStatusDraining);
  for (uint32_t g : {kGroupDrain, kGroupTrainA, kGroupTrainB}) EffectsEnd(kEffectDrain, g);
  DrainedState();
  // Saved last, after DrainedState has raised its flag and changed the room, so the snapshot holds
  // the finished state.
  RoomSnapshotSave();
  EvtTaskEnd();
}

void DrainEvent(uint32_t) {
  SceEventLock(0);
  RoomCamera(20);
  SceMessage(0, 0x20, 1, SCE_MESSAGE_X, RoomMessageY());
  SceWaitMessage();
  // Anything but answer 1 gives back the camera and the lock and leaves area 5 enabled, so the
  // lever can be tried again.
  if (static_cast<int8_t>(SceWaitAnswer()) != 1) {
    CamReturnToArea(0);
    SceEventUnlock(0);
    StatFlagClear(kStatusDraining);
    return EvtTaskEnd();
  }
  AreaEnable(5, 0);
  StatFlagSet(kStatusDraining);
  RoomSound(3);
  RoomGlobalOn(kGlobalMusicOff);
  RoomCamera(20);
  ModelObject* lever = RoomSetObjMoved(kObjLever);
  // R10cLeverStep arrives on its 16th call from rest, so the swing takes 15 waits.
  for (float speed = 0.0f; !R10cLeverStep(&speed, lever, kLeverPulled, 0.0f);) EvtWait(1);
  EvtWait(15);
  RoomCameraWait();
  g_work->musicChannel = BgmPlay(1, 199, BGM_RESUME, 0, 0);
  // Armed after the music channel is stored, because DrainEnd fades that channel. The lever's own
  // swing can't be skipped through this handler.
  RoomSkipArm(DrainEnd, -1);
  RoomFlagOn(kFlagPulled);
  RoomEffect(nullptr, 1, 4, kEffectDrain, kGroupDrain);
  RoomCamera(21), RoomCameraWait();
  // The flag is the signal to MachineryTask, which winds the first train down and starts the
  // second while the cameras run.
  RoomFlagOn(kFlagTrainB);
  RoomCamera(22), RoomCameraWait();
  RoomCamera(23), RoomCameraWait();
  RoomCamera(24);
  RoomEffect(nullptr, 1, 9, kEffectDrain, kGroupDrain);
  EvtWait(80);
  // Raised during camera 24, not at its end: MachineryTask then stops the second train and starts
  // lowering objects 109 and 114 while this shot is still on.
  RoomFlagOn(kFlagDrained);
  RoomCameraWait();
  RoomSetObjsShow({86, 87}, false);
  Areas({15}, {14, 12, 13});
  R10cCollisionSwap();
  for (uint32_t& h : g_work->emitters) RoomSoundStop(&h);
  WaterShown(false);
  RoomSetObjShow(0, false);
  RoomSetObjShow(14, true);
  EffAreaGroupSet(kEffAreaFull, 0);
  RoomEffectsEnd(kGroupWater);
  RoomEffect(nullptr, 1, 8, kEffectDrain, kGroupDrain);
  RoomCamera(25), RoomCameraWait();
  EffAreaGroupSet(kEffAreaDrained, 1);
  RoomSkipDisarm();
  DrainEnd(0);
}

// ---- The endless tasks --------------------------------------------------------------------------------

void HookNone() {}

void LightningTask(uint32_t) {
  EvtWait(1);
  EffRoomHookSet(0, HookNone, HookNone);
  int n = St1LightningFrames();
  for (;;) {
    if (n == 0) {
      if (!StatFlagTest(kStatusQuiet)) {
        RoomEffect(nullptr, 1, 2, kEffectRoom, 0);
        // The new count is lowered in this same pass, so a draw of 100 puts the next flash 100
        // passes later.
        n = St1LightningFrames();
      }
      RoomSound(29);
    }
    --n;  // run out under status flag 38, the count stays below 0: silent for the visit
    EvtWait(1);
  }
}

void MusicTask(uint32_t) {
  bool playing = false;
  for (;;) {
    // Fighting or the global request asks for music, and kGlobalMusicOff overrules both. The calls
    // below are made when the wish changes, not on each pass.
    const bool want = (ActorNearestToPlayer(nullptr) || FlagArrayTest(kGlobalMusic)) && !FlagArrayTest(kGlobalMusicOff);
    if (want && !playing) ROOM_CALL(BgmRoomPlay, 1, 0, 1);
    if (!want && playing) ROOM_CALL(BgmRoomStop, 3);
    playing = want;
    EvtWait(1);
  }
}

// A wheel train's speed grown toward the top (true when it started from 0) or decayed (true when it
// fell to 0).
bool Grow(float* speed) {
  // Read before the speed is raised, so true comes back on the one pass that leaves 0 and the
  // caller starts its sounds and effects once.
  const bool started = *speed == 0.0f;
  *speed = std::fmin(*speed + kTrainGrowth, kTrainTop);
  return started;
}
bool Decay(float* speed) {
  // A train already at rest returns false, so the caller's stop sounds do not repeat. From 0.0163
  // the speed needs 100 passes to drop under 0.0001 and be set to 0.
  if (*speed == 0.0f) return false;
  *speed *= 0.95f;
  if (*speed >= 0.0001f) return false;
  *speed = 0.0f;
  return true;
}
// A wheel's first part turned by a speed about y (its first axis) or z (its second).
void Spin(int n, float speed, bool second) {
  if (ModelPart* p = RoomSetObjPart(n)) (second ? p->rotation.z : p->rotation.y) += speed;
}

// Runs all the moving machinery from three room flags: neither kFlagTrainB nor kFlagDrained turns
// train A, kFlagTrainB alone turns train B, and kFlagDrained lets the counterweight down. The
// events merely raise flags, so a later visit finds the right state without replaying them.
void MachineryTask(uint32_t) {
  for (int n : {6, 10, 51, 8}) RoomSetObjMoved(n);
  ModelObject* crank = RoomSetObjMoved(53);
  ModelObject* crankBefore = crank ? SetObjGetPrevPart(crank) : nullptr;
  if (crankBefore) crankBefore->flags |= UNIT_MOVER_ATTACHED;
  ModelObject* copy = RoomSetObjMoved(4);
  for (int n : {90, 109, 114}) RoomSetObjMoved(n);
  float g = 0.0f, f = 30.0f, a = 0.0f, b = 0.0f;
  for (;;) {
    if (RoomFlagIs(kFlagPulled) && copy) {
      // Early in a visit, or just after DrainEnd, the turn is applied at once. The test below then
      // fails and the gradual version is passed over.
      if (g_work->frames < 100) copy->rotation.y = kCopyDown;
      if (copy->rotation.y > kCopyDown) {
        RoomSetObjsShow({88, 89}, true);
        RoomSetObjsShow({86, 87}, false);
        Areas({15}, {14, 12, 13});
        R10cCollisionSwap();
        // The step itself grows, so the turn speeds up: 1.2 radians would take 49 passes, as 0.001
        // * 49 * 50 / 2 is 1.225.
        g += 0.001f;
        copy->rotation.y = std::fmax(copy->rotation.y - g, kCopyDown);
        if (ModelObject* o = SetObjGet(90)) o->rotation.y = copy->rotation.y;
      }
    }
    if (RoomFlagIs(kFlagDrained)) {
      // f doubles as the marker of the first pass: it drops from 30 to 10 here and stays there, so
      // the fall below is 10 units a pass.
      if (f == 30.0f) {  // the first pass
        if (g_work->frames > 100) RoomSoundStop(&g_work->emitters[1]);
        f -= 20.0f;
      }
      const float y = RoomSetObjY(109);
      if (y > 300.0f) {
        // Object 114 is moved by the same difference as 109, which keeps their spacing. From 305
        // the last step goes to 295, and the test above 300 then ends the fall.
        const float down = std::fmax(y - f, -500.0f), by = down - y;
        RoomSetObjSetY(109, down);
        RoomSetObjSetY(114, RoomSetObjY(114) + by);
      }
      if (RoomSetObjY(109) < 1300.0f && SetObjGet(0)) {
        RoomSetObjMoved(0);
        // Object 0 follows at 12 percent of the remaining distance per pass. With object 109 at
        // 295 it heads for -1652.
        const float goal = RoomSetObjY(109) - 1300.0f - 647.0f;
        RoomSetObjSetY(0, RoomSetObjY(0) + 0.12f * (goal - RoomSetObjY(0)));
      }
    }
    if (!RoomFlagIs(kFlagTrainB) && !RoomFlagIs(kFlagDrained)) {
      if (Grow(&a)) {
        EffectsEnd(kEffectDrain, kGroupTrainA);
        RoomEffect(nullptr, 1, 5, kEffectDrain, kGroupTrainA);
        g_work->trainA[0] = RoomSound(86, &kSoundA);
        g_work->trainA[1] = RoomSound(89, &kSoundB);
      }
    } else if (Decay(&a)) {
      EffectsEnd(kEffectDrain, kGroupTrainA);
      RoomSound(92, &kSoundA);
      RoomSound(97, &kSoundB);
    }
    Spin(6, a, false), Spin(10, -a, false), Spin(51, -a, true);
    if (RoomFlagIs(kFlagTrainB) && !RoomFlagIs(kFlagDrained)) {
      if (Grow(&b)) {
        EffectsEnd(kEffectDrain, kGroupTrainB);
        RoomEffect(nullptr, 1, 6, kEffectDrain, kGroupTrainB);
        g_work->trainB[0] = RoomSound(86, &kSoundC);
        g_work->trainB[1] = RoomSound(89, &kSoundC);
      }
    } else if (!RoomFlagIs(kFlagTrainB) ? Decay(&b) : (b != 0.0f && (b = 0.0f, true))) {
      EffectsEnd(kEffectDrain, kGroupTrainB);
      for (uint32_t& h : g_work->trainB) RoomSoundStop(&h);
    }
    Spin(8, b, false);
    if (crank) crank->rotation.y += b;
    // Turned the opposite way to the crank by the same amount, so the two must use the same b in
    // the same pass.
    if (crankBefore) crankBefore->rotation.y -= b;
    EvtWait(1);
  }
}

// ---- The hanging pieces -------------------------------------------------------------------------------

}  // namespace

// Advances one piece by one frame. The state comes in by value and goes back as the result, so the
// caller has to store it. entered and landed are cleared on each step and must be read before the
// next one.
R10cFall R10cFallStep(R10cFall s, float restZ, uint32_t frames) {
  s.landed = false;
  s.vy += -15.0f;
  const bool under = s.at.y < kUnderWater;
  // Below the surface the lift grows with depth and the drag is stronger above a speed of 100. At
  // 1000 units deep a vy of -200 becomes -215 by gravity, then 37.5 - 172 = -134.5.
  if (under) s.vy = (s.at.y - kUnderWater) * 0.0025f * -15.0f + s.vy * (s.vy < -100.0f ? 0.8f : 0.935f);
  s.entered = false;
  if (s.at.x < kRestX && under) {
    // wet stays on once set, so bobbing back through the surface does not report a second splash.
    if (!s.wet) s.entered = true;
    s.wet = true;
    // The sideways drift gains 5 a step while submerged and levels off at 100 after 20 steps from
    // rest.
    s.vx = std::fmin(s.vx + 5.0f, 100.0f);
  }
  if (s.at.x >= kRestX) {
    s.vx = 0.0f;
    s.at.x = kRestX;
    s.yaw *= 0.96f;
    // Landing is reported once. A piece that settles within the first 100 frames lands quietly, as
    // happens when the room restores it.
    if (!s.rested) s.landed = true, s.loud = frames > 100;
    s.rested = true;
    // Height is drawn 5 percent a step toward the resting level while vy is halved, which damps
    // the bobbing after the drift has stopped.
    s.at.y += 0.05f * (kRestY - s.at.y);
    s.vy *= 0.5f;
  }
  if (s.wet) {
    // The z drift starts at the first contact with the water, not in the air, and goes on after
    // landing so the piece settles at its own restZ.
    s.at.z += 0.022f * (restZ - s.at.z);
    s.yaw *= 0.97f;
  }
  s.at.x += s.vx;
  s.at.y += s.vy;
  return s;
}

// The pull back has a fixed size and depends just on the side, with no damping, so the swing does
// not die out. Starting at 0 with a speed of 0.01, the angle is 0.005 after one step and peaks at
// 0.0525 after 20.
float R10cPendulumStep(float* angle, float* speed) {
  *angle += 0.5f * *speed;
  *speed += *angle > 0.0f ? -0.0005f : 0.0005f;
  return *angle;
}

namespace {

void PieceFallTask(uint32_t piece) {
  const int k = static_cast<int>(piece) - kPieceFirst;
  ModelObject* o = RoomSetObjMoved(static_cast<int>(piece));
  // kRestZ and the flags are indexed by k, so an object number outside 97 to 99 ends the task
  // here.
  if (!o || k < 0 || k > 2) return EvtTaskEnd();
  R10cFall s{};
  s.at = ObjAt(static_cast<int>(piece));
  s.yaw = o->rotation.y;
  // A piece that came to rest on an earlier visit starts as rested and wet, so it reports neither
  // splash nor landing.
  s.rested = RoomFlagIs(kFlagRestFirst + static_cast<uint32_t>(k));
  s.wet = s.rested;
  for (;;) {
    s = R10cFallStep(s, kRestZ[k], g_work->frames);
    if (s.entered) {
      RoomSound(13, &s.at);
      float height = 0.0f;
      if (EffWaterHeight(&s.at, &height)) {
        const Vec4 splash{s.at.x, 0.0f, s.at.z, 1.0f};
        SceEffectPortGet().EffSpawn(nullptr, -1, &splash, nullptr, 1, 7, 0, 0, nullptr, nullptr);
      }
    }
    if (s.landed) {
      if (s.loud) RoomSound(14, &s.at);
      RoomFlagOn(kFlagRestFirst + static_cast<uint32_t>(k));
      // The collision at the resting place is made on landing; on later visits R10cInit makes it
      // from the flag just raised.
      Mesh(kMeshRestFirst + k);
    }
    ModelSetPos(o, &s.at);
    o->rotation.y = s.yaw;
    EvtWait(1);
  }
}

// A piece's three shootable props, each with its capsule.
void PropsMake(int k) {
  uint32_t modelLength = 0, textureLength = 0;
  const uint8_t* model = CoreDataSlot(kCorePropModel, &modelLength);
  const uint8_t* texture = CoreDataSlot(kCorePropTexture, &textureLength);
  ModelObject* piece = SetObjGet(kPieceFirst + k);
  if (!model || !texture || !piece) return RoomFault("no props of piece %d", kPieceFirst + k);
  struct Capsule {
    float oy, radius, length;
  };
  constexpr Capsule kCapsules[3] = {{0.0f, 750.0f, 1500.0f}, {1500.0f, 100.0f, 1800.0f}, {450.0f, 500.0f, 1500.0f}};
  for (int j = 0; j < 3; ++j) {
    EnemyBase* p = ROOM_CALL(EmAnimPropCreate,
                             PlacementData{const_cast<uint8_t*>(model), modelLength, const_cast<uint8_t*>(texture), textureLength},
                             &piece->position, &piece->rotation, 0);
    if (!p) return RoomFault("no props of piece %d", kPieceFirst + k);
    HitShapeInitEx(p, 0.0f, kCapsules[j].oy, 0.0f, kCapsules[j].radius, kCapsules[j].length, kCapsules[j].radius, 0, 1);
    RoomUnitSet(&g_work->props[3 * k + j], p);
  }
}

// Leaves the shot flag to the caller, since PendulumTask also comes here for pieces whose flag is
// already on.
void PieceDown(int k) {
  RoomSetObjShow(kRopeFirst + k, false);
  ST1_START(PieceFallTask, static_cast<uint32_t>(kPieceFirst + k), ROOM_TASK_INHERIT);
}

void PendulumTask(uint32_t) {
  Vec4 offset[3];
  for (int k = 0; k < 3; ++k) {
    const Vec4 p = ObjAt(kPivotFirst + k), q = ObjAt(kPieceFirst + k);
    // Taken before anything swings: the placed layout defines the arm from pivot to piece, and
    // measuring it later would build the current swing into it.
    offset[k] = {q.x - p.x, q.y - p.y, q.z - p.z, 1.0f};
  }
  for (int n : {94, 95, 96, 97, 98, 99, 106, 107, 108}) RoomSetObjMoved(n);
  float angle[3] = {0.0f, 0.0f, 0.0f}, speed[3] = {0.01f, 0.05f, 0.06f};
  bool down[3];
  for (int k = 0; k < 3; ++k) {
    down[k] = RoomFlagIs(kFlagShotFirst + static_cast<uint32_t>(k));
    if (!down[k]) {
      PropsMake(k);
      continue;
    }
    PieceDown(k);
    if (ModelObject* o = SetObjGet(kPieceFirst + k)) {
      const Vec4 rest{kRestX, kRestY, kRestZ[k], 1.0f};
      ModelSetPos(o, &rest);
    }
  }
  for (;;) {
    for (int k = 0; k < 3; ++k) {
      const float a = R10cPendulumStep(&angle[k], &speed[k]);
      ModelObject* pivot = SetObjGet(kPivotFirst + k);
      ModelObject* piece = SetObjGet(kPieceFirst + k);
      ModelObject* rope = SetObjGet(kRopeFirst + k);
      // Once down, a piece belongs to PieceFallTask. Without this test both tasks would write its
      // position each frame.
      if (down[k] || !pivot || !piece) continue;
      pivot->rotation.y = piece->rotation.y = a;
      if (rope) rope->rotation.y = a;
      Mtx44 turn;
      MtxMakeRotXYZ(&turn, &pivot->rotation);
      Vec4 d;
      // The arm is rotated by the pivot's new angle and then added to the pivot's position, so the
      // piece circles the pivot at a constant distance.
      MtxApplyVector(&turn, &offset[k], &d);
      const Vec4 at{pivot->position.x + d.x, pivot->position.y + d.y, pivot->position.z + d.z, 1.0f};
      ModelSetPos(piece, &at);
      // The rope takes x and z from the piece and keeps its own height.
      if (rope) rope->position.x = at.x, rope->position.z = at.z;
      for (int j = 0; j < 3; ++j)
        if (EnemyBase* p = RoomUnit<EnemyBase>(g_work->props[3 * k + j])) {
          // The props are carried along by hand, so the shootable shapes stay with the swinging
          // piece.
          ModelSetPos(p, &at);
          p->rotation.y = a;
          p->Update();
        }
    }
    for (int k = 0; k < 3; ++k) {
      if (down[k]) continue;
      bool hit = false;
      for (int j = 0; j < 3; ++j)
        if (EnemyBase* p = RoomUnit<EnemyBase>(g_work->props[3 * k + j]); p && EmAnimPropGetHit(p) == 1) hit = true;
      if (!hit) continue;
      for (int j = 0; j < 3; ++j)
        if (EnemyBase* p = RoomUnit<EnemyBase>(g_work->props[3 * k + j])) p->hp = 0;
      const Vec4 at = ObjAt(kPieceFirst + k);
      RoomSound(1, &at);
      RoomEffect(SetObjGet(kPieceFirst + k), 1, 10, 0, 0);
      // Started from the position the swing last gave the piece, so the fall begins where it was
      // shot.
      PieceDown(k);
      RoomFlagOn(kFlagShotFirst + static_cast<uint32_t>(k));
      down[k] = true;
    }
    EvtWait(1);
  }
}

// ---- The entrance, the gate and the way between the floors ------------------------------------------

void EntranceEnd(uint32_t) {
  // Ends the entrance for both the skip and the full run. The scene's actor goes before entries 3
  // and 4 are brought in as the allies.
  if (EnemyBase* u = RoomUnit<EnemyBase>(g_work->entrance)) g_EnemyPool.Release(u);
  RoomPauseRun(g_PlayerUnit, 0);
  EffectsEnd(kEffectRoom, kGroupEntrance);
  CamReturnToArea(0);
  SceEventUnlock(0);
  StatFlagClear(kStatusPausedEffects);
  for (int k = 0; k < 2; ++k) {
    uint8_t* entry = EmSetEntrySetFlag(3 + k, 1);
    // Cleared before St1BringIn, which comes to the same entry next; entry 4 keeps its start kind.
    if (entry && k == 0) entry[EM_SET_ENTRY_START_KIND] = 0;
    if (EnemyBase* u = St1BringIn(3 + k)) ActorBindUnit(&g_work->allies[k], u, 1);
  }
  PlayerAt({6609.0f, 0.0f, 17172.0f, 1.0f}, 0.56f);
  RoomGlobalOff(kGlobalMusic);
  EvtTaskEnd();
}

void EntranceEvent(uint32_t) {
  if (RoomFlagIs(kFlagEntered)) return EvtTaskEnd();
  RoomFlagOn(kFlagEntered);
  RoomGlobalOff(kGlobalMusicOff);
  RoomTrace("EmSpawnSetEntry 2");
  EnemyBase* u = EmSpawnSetEntry(2, 1);
  g_SystemWork->game.enemySet[2][EM_SET_ENTRY_START_KIND] = 0;
  if (u) {
    RoomUnitSet(&g_work->entrance, u);
    RoomPauseRun(u, 1);
    SceEffectPortGet().EffSpawn(u, -1, nullptr, nullptr, 1, 31, kEffectRoom, kGroupEntrance, u, nullptr);
    // Static, so the motion record still exists after this block while the unit plays through the
    // cameras.
    static MotionData motion;
    if (RoomMotionBind(&motion, 34)) ModelMotSet(u, &motion, 0, 0, 1, nullptr);
  }
  BgmPlay(1, 35, BGM_RESUME, 0, 0);
  SceEventLock(0);
  StatFlagSet(kStatusPausedEffects);
  RoomSkipArm(EntranceEnd, -1);
  RoomCamera(17), RoomCameraWait();
  RoomCamera(18);
  // Written out in place of RoomCameraWait because two flags have to go up at pass 220, in the
  // middle of the camera move.
  for (int count = 0; !CamMoveDone(); ++count) {
    if (count == 220) RoomGlobalOn(kGlobalEntrance), RoomGlobalOn(kGlobalMusic);
    EvtWait(1);
  }
  RoomPauseRun(g_PlayerUnit, 1);
  PlayerAt({3145.0f, 0.0f, 10394.0f, 1.0f}, 0.4f);
  RoomCamera(19), RoomCameraWait();
  RoomSkipDisarm();
  EntranceEnd(0);
}

void GateEvent(uint32_t) {
  SceMessage(3, 0, 1, SCE_MESSAGE_X, RoomMessageY());
  SceWaitMessage();
  if (static_cast<int8_t>(SceWaitAnswer()) == 2) return EvtTaskEnd();
  // The callback is taken off first; otherwise triggering area 128 would lead back into this event
  // instead of to the item.
  AreaClearCallback(128);
  ROOM_CALL(AreaTrigger, 128);
  while (!AreaIsItemTaken(128)) EvtWait(1);
  SceEventLock(0);
  RoomCamera(26);
  RoomEffect(nullptr, 1, 12, kEffectRoom, kGroupGate);
  RoomSound(0);
  RoomSetObjMoved(kObjGate);
  // The gate slows by 0.3 percent a pass, yet the steps could add up to about 8333 units, so 2400
  // is reached: 114 passes from a height of 0. A missing gate ends the loop at once.
  for (float speed = 25.0f; SetObjGet(kObjGate) && RoomSetObjY(kObjGate) <= 2400.0f; speed *= 0.997f) {
    RoomSetObjSetY(kObjGate, RoomSetObjY(kObjGate) + speed);
    EvtWait(1);
  }
  RoomSound(6);
  AreaEnable(7, 0);
  // R10cInit reads this flag on later visits and sets the gate open without the camera.
  RoomFlagOn(kFlagGate);
  RoomDoorUnlockOn(kDoorUnlockGate);
  RoomCameraWait();
  CamReturnToArea(0);
  SceEventUnlock(0);
  PlayerAt({40147.0f, -14349.0f, 36583.0f, 1.0f}, -1.4f);
  ROOM_CALL(SsCommCall, 9, 0, 0.0f, 0.0f, 0.0f, 0.0f);
  EvtTaskEnd();
}

// The pad, the flag word, the event lock, the hand and the weapons given back, the fade from black and
// the lift shown: the end of a way between the floors, also when it stops short.
void LevelRestore(uint32_t flagWord, bool restored) {
  if (!restored) g_SystemWork->room.gameFlags = flagWord;
  RoomPauseRun(g_PlayerUnit, 0);
  ROOM_CALL(PlShowWeapon, 0, 0);
  ScePlayerPortGet().PlSetLeftHand(1);
  SceEventUnlock(0);
  g_SystemWork->room.gameFlags &= ~GAME_FLAG_INPUT_LOCKED;
  if (g_PlayerUnit) St1CameraOnPlayer();
  SceEffectPortGet().FadeSet(2, 0xff000000u, 0, 30, 0x80000000u);
  RoomSetObjShow(kObjLift, true);
}

// Carries the player between the floors behind two fades. up picks the motions, the sound and the
// destination; area 4 passes 1 through a lambda in R10cInit.
void LevelChangeEvent(uint32_t up) {
  PadLock(GAME_PAD_LOCK_LOW, GAME_PAD_LOCK_HIGH);
  // The word is kept because the next line overwrites it with nearly all bits on for the 10 frames
  // of the fade, and it is put back after them.
  const uint32_t flagWord = g_SystemWork->room.gameFlags;
  g_SystemWork->room.gameFlags = ~GAME_FLAG_FREEZE_ROOM_CODE;
  SceEffectPortGet().FadeSet(2, 0, 0xff000000u, 10, 0);
  EvtWait(10);
  RoomSetObjShow(kObjLift, false);
  g_SystemWork->room.gameFlags = flagWord;
  SceEffectPortGet().FadeSet(2, 0xff000000u, 0, 10, 0x80000000u);
  SceEventLock(0);
  ScePlayerPortGet().PlSetLeftHand(1);
  ROOM_CALL(PlShowWeapon, 1, 0);
  const Vec4 base{66428.0f, -827.0f, 28530.0f, 1.0f}, turn{0.0f, -1.5707964f, 0.0f, 0.0f};
  // The offset turned a quarter about y: (x, z) becomes (-z, x).
  const Vec4 offset = up ? Vec4{-158.44f, -4911.38f, 120.06f, 0.0f} : Vec4{-158.44f, -2608.9f, -524.0f, 0.0f};
  // Going up, the offset gives x 66428 - 120.06 = 66307.94, y -827 - 4911.38 = -5738.38 and z
  // 28530 - 158.44 = 28371.56.
  PlayerAt({base.x - offset.z, base.y + offset.y, base.z + offset.x, 1.0f}, g_PlayerUnit ? g_PlayerUnit->rotation.y : 0.0f);
  BgmPlay(1, up ? 38 : 37, BGM_RESUME, 0, 0);
  ModelObject* lift = RoomSetObjFromBlocks(27, 28, base, turn, "XFile\\Obj\\obm\\obm3700.pmd");
  // The early exit still runs LevelRestore, or the player would be left with the event lock on and
  // object 92 hidden.
  if (!lift) {
    RoomFault("no temporary lift object");
    LevelRestore(flagWord, true);
    return EvtTaskEnd();
  }
  static MotionData playerMotion, liftMotion;
  RoomPauseRun(g_PlayerUnit, 1);
  int frames = 30;
  if (g_PlayerUnit && RoomMotionBind(&playerMotion, up ? 31 : 32)) {
    ModelMotSet(g_PlayerUnit, &playerMotion, 10, 0, up ? 1 : 0x201, nullptr);
    // The low 14 bits hold the frame count. A motion of 120 frames waits 90 and spends its last 30
    // under the fade; without a motion the default of 30 goes straight to the fade.
    frames = playerMotion.frameWord & 0x3FFF;
  }
  if (RoomMotionBind(&liftMotion, up ? 29 : 30)) ModelMotSet(lift, &liftMotion, 10, 0, 1, nullptr);
  EvtWait(frames > 30 ? frames - 30 : 0);
  FadeToBlack(2, 30);
  EvtWait(30);
  RoomPauseRun(g_PlayerUnit, 0);
  // The temporary lift is released while the screen is black, before LevelRestore shows object 92
  // again.
  SceObjectPortGet().SetObjPoolRelease(lift);
  if (up) {
    PlayerAt({65038.0f, -768.0f, 28296.0f, 1.0f}, -1.56f);
    RoomGlobalOff(kGlobalMusicOff);
  } else {
    PlayerAt({68595.0f, -15000.0f, 26806.0f, 1.0f}, 1.82f);
    GlobalSet(kGlobalMusicOff, !RoomFlagIs(kFlagPulled));
  }
  LevelRestore(flagWord, true);
  if (!RoomFlagIs(kFlagLevelChanged)) {
    RoomFlagOn(kFlagLevelChanged);
    SsCommResetRandom(2);
  }
  EvtTaskEnd();
}

}  // namespace

void R10cInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  ROOM_CALL(ReadModuleGet, kModuleWater, nullptr, 0);
  // The full basin is created even for a drained room; DrainedState below swaps it through the
  // same path as the live drain.
  g_work->full = Mesh(kMeshFull);
  for (auto [bank, number] : {std::pair{3, 2}, std::pair{1, 3}})
    SceEffectPortGet().EffSpawn(g_PlayerUnit, -1, nullptr, nullptr, bank, number, kEffectRain, 0, nullptr, nullptr);
  StatFlagSet(kStatusRain);
  ST1_START(LightningTask, 0, ROOM_TASK_INHERIT);
  ST1_START(MachineryTask, 0, ROOM_TASK_SYSTEM_PAUSE);
  R10cWaterSurfaceSetUp();
  RoomAreaSet(3, LevelChangeEvent);
  RoomAreaSet(4, [](uint32_t) { LevelChangeEvent(1); });
  // The lever flag, not kFlagDrained, decides here, so a drain that was begun comes back as
  // finished.
  const bool pulled = RoomFlagIs(kFlagPulled);
  if (pulled) {
    if (ModelPart* lever = RoomSetObjPart(kObjLever)) lever->rotation.z = kLeverPulled;
  } else {
    RoomAreaSet(5, DrainEvent);
  }
  if (!RoomFlagIs(kFlagEntered)) RoomAreaSet(1, EntranceEvent);
  ST1_START(PendulumTask, 0, ROOM_TASK_INHERIT);
  ST1_START(MusicTask, 0, ROOM_TASK_SYSTEM_PAUSE);
  RoomAreaSet(128, GateEvent);
  AreaSetPromptStyle(128, 1);
  if (RoomFlagIs(kFlagGate)) {
    AreaEnable(7, 0);
    RoomSetObjMoved(kObjGate);
    RoomSetObjSetY(kObjGate, 2800.0f);
  }
  if (pulled) {
    RoomGlobalOff(kGlobalMusicOff);
    DrainedState();
    if (!RoomFlagIs(kFlagShown)) RoomAreaSet(8, EnemyShowEvent);
  } else {
    EffAreaGroupSet(kEffAreaDrained, 0);
    RoomSetObjsShow({88, 89}, false);
    for (int k = 0; k < 3; ++k) g_work->emitters[k] = ROOM_CALL(SndEmitterPlay, k);
    Areas({14}, {15});
    WaterShown(true);
  }
  // This follows the branch above, so a player who starts below -5000 gets the music held off even
  // where the branch had just allowed it.
  if (g_PlayerUnit && g_PlayerUnit->position.y < -5000.0f) RoomGlobalOn(kGlobalMusicOff);
  for (int k = 0; k < 3; ++k)
    if (RoomFlagIs(kFlagRestFirst + static_cast<uint32_t>(k))) Mesh(kMeshRestFirst + k);
  // Three copies of one mesh, one per piece, which R10cFrame moves each frame.
  for (HitObject*& o : g_work->pieces) o = Mesh(kMeshPiece);
  if (g_OptionWork->language != 0) RoomAreasEnable({12, 13}, 0);
}

void R10cFrame() {
  // The work block is absent if R10cInit failed to take it.
  if (!g_work) return;
  ++g_work->frames;
  if (ShopFlagTest(kShopFlag)) GameProgressFlagSet(kProgressShop);
  for (int k = 0; k < 3; ++k) {
    const ModelObject* o = SetObjGet(kPieceFirst + k);
    if (!o || !g_work->pieces[k]) continue;
    // The collision follows the drawn object whichever task is moving it, so swinging, falling and
    // floating need no separate handling.
    const Vec4 at{o->position.x, o->position.y, o->position.z, 1.0f};
    HitObjSetMatrix(g_work->pieces[k], &at, &o->rotation);
  }
}
