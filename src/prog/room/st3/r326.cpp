// Room 0x326: three one-time mechanisms on the action button (areas 3, 4 and 5), each moving a set
// object over 30 frames, and a scenery device that, once the third has been worked, starts its motion
// and carries a prop the player has to hit. The device's lighting follows status flag 37 throughout.
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/room/st3/st3_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kFlagMechLast = 2, kFlagTargetHit = 3 };
enum : uint32_t { kStatusLightsOut = 37 };
enum : int { kAreaDevice = 6, kAreaMessage = 0, kMessage = 1, kMechs = 3, kMechFrames = 30, kAfterMechFrames = 90 };
enum : int { kBlockHookMotion = 27, kBlockHookKeys = 28, kBlockDeviceModel = 29, kBlockDeviceTexture = 30 };
enum : int { kBlockDeviceRun = 31, kBlockDeviceHit = 32, kBlockPartnerMotion = 33, kBlockPartnerKeys = 34 };
enum : int { kHitWait = 70, kNoItemArea = -1 };
enum : uint32_t { kTargetEffectId = 16, kTargetEffectGroup = 0, kDeviceBlend = 10 };
// The device's volume flags by the lighting: lights out, lights on.
enum : uint8_t { kDrawLightsOut = 0x80, kDrawLightsOn = 0x10 };
constexpr float kDegree = 0.0174533f;
constexpr Vec4 kDeviceAt{-3242.0f, 3863.0f, -1793.0f, 1.0f};

// How a mechanism moves its set object: along z, or its first part's yaw or pitch.
enum class Move : uint8_t { kPositionZ, kPartYaw, kPartPitch };
struct Mech {
  int area, itemArea, camera, object;
  Move move;
  float amount;
  int sound;
};
constexpr Mech kMech[kMechs] = {{3, 128, 3, 48, Move::kPositionZ, 300.0f, 27},
                                {4, 129, 4, 49, Move::kPartYaw, 160.0f * kDegree, 24},
                                {5, kNoItemArea, 5, 50, Move::kPartPitch, 90.0f * kDegree, 19}};

struct R326Work {
  RoomUnitRef device;
  RoomUnitRef target;
  MotionData deviceRun;
  MotionData deviceHit;
};
R326Work* g_work = nullptr;

// One step of a mechanism's motion (`amount` of it), with the w of the object's position and of its
// first part's rotation 1; the pickup of item area 128 moves with the first mechanism's object.
void MechStep(const Mech& m, ModelObject* o, ModelObject* pickup, float amount) {
  ModelPart* part = RoomSetObjPart(m.object);
  Vec4 at = o->position;
  if (m.move == Move::kPositionZ) at.z += amount;
  at.w = 1.0f;
  ModelSetPos(o, &at);
  if (part) {
    if (m.move == Move::kPartYaw) part->rotation.y += amount;
    if (m.move == Move::kPartPitch) part->rotation.x += amount;
    part->rotation.w = 1.0f;
  }
  if (pickup && m.move == Move::kPositionZ) {
    Vec4 p = pickup->position;
    p.z += amount;
    p.w = 1.0f;
    ModelSetPos(pickup, &p);
  }
}

void MoveMech(uint32_t kind, bool atOnce) {
  if (kind >= kMechs) return EvtTaskEnd();
  const Mech& m = kMech[kind];
  ModelObject* pickup = m.itemArea == 128 ? AreaGetItemUnit(m.itemArea) : nullptr;
  ModelObject* o = RoomSetObjMoved(m.object);
  if (!o) return;
  if (atOnce) return MechStep(m, o, pickup, m.amount);
  RoomSound(m.sound);
  for (int i = 0; i < kMechFrames; ++i) {
    MechStep(m, o, pickup, m.amount / static_cast<float>(kMechFrames));
    EvtWait(1);
    if (!(o = RoomSetObjMoved(m.object))) return;
  }
}
void MechRun(uint32_t kind) { MoveMech(kind, false); }
void MechRestore(uint32_t kind) {
  MoveMech(kind, true);
  EvtTaskEnd();
}

void AreaMessage(uint32_t) {
  ROOM_CALL(SceMessageEx, kMessage, -1, -1, 0);
  EvtTaskEnd();
}

void PartnerTask(uint32_t) {
  EvtWait(1);
  if (g_PartnerUnit) {
    PlBlock motion{}, keys{};
    motion.block = RoomDataBlock(kBlockPartnerMotion, &motion.length);
    keys.block = RoomDataBlock(kBlockPartnerKeys, &keys.length);
    ROOM_CALL(PartnerSetDropMotion, motion, keys);
    RoomAreaSet(kAreaMessage, AreaMessage);
  }
  EvtTaskEnd();
}

// The device's lighting by status flag 37: its volume flags, and its draw bit off while the lights
// are out until the target has been hit.
void LightMode() {
  ModelObject* device = RoomUnit<ModelObject>(g_work->device);
  if (!device) return;
  if (StatFlagTest(kStatusLightsOut)) {
    device->volume.flags = kDrawLightsOut;
    if (!RoomFlagIs(kFlagTargetHit)) RoomUnitShow(device, false);
  } else {
    device->volume.flags = kDrawLightsOn;
    RoomUnitShow(device, true);
  }
}
void LightFrames(int n) {
  for (int i = 0; i < n; ++i) {
    LightMode();
    EvtWait(1);
  }
}
[[noreturn]] void LightForEver() {
  for (;;) LightFrames(1);
}

void DeviceMotion(ModelObject* device, MotionData* data, int block, uint16_t flags) {
  if (RoomMotionBind(data, block)) ModelMotSet(device, data, kDeviceBlend, 0, flags, nullptr);
}

// The target on the device: an ending prop of the common model, hung from the device's root, with a
// capsule of radius 260 and length 600 and its effect.
EnemyBase* TargetMake(ModelObject* device) {
  const Vec4 at{300.0f, 0.0f, 0.0f, 1.0f}, turn{0.0f, 0.0f, 90.0f * kDegree, 0.0f};
  EnemyBase* target = St3CommonProp(at, turn, ST3_PROP_ENDS_AT_HIT);
  if (!target) return nullptr;
  EmAnimPropAttach(target, device, 0, 0);
  HitShapeInit(target, 0.0f, 0.0f, 0.0f, 260.0f, 600.0f, 0, 1);
  RoomEffect(nullptr, 1, 0, kTargetEffectId, kTargetEffectGroup);
  return target;
}

void DeviceTask(uint32_t) {
  R326Work& w = *g_work;
  ModelObject* device = RoomSetObjFromBlocks(kBlockDeviceModel, kBlockDeviceTexture, kDeviceAt, Vec4{},
                                             "XFile\\Obj\\obm\\obm5800.pmd");
  if (!device) return EvtTaskEnd();
  RoomUnitSet(&w.device, device);
  if (RoomFlagIs(kFlagTargetHit)) LightForEver();
  AreaEnable(kAreaDevice, 0);
  while (!RoomFlagIs(kFlagMechLast)) LightFrames(1);
  LightFrames(kAfterMechFrames);
  if (!(device = RoomUnit<ModelObject>(w.device))) return EvtTaskEnd();
  RoomSound(0, &device->position, device);
  DeviceMotion(device, &w.deviceRun, kBlockDeviceRun, MOT_PLAY_LOOP);
  EnemyBase* target = TargetMake(device);
  if (!target) LightForEver();
  RoomUnitSet(&w.target, target);
  for (;;) {
    target = RoomUnit<EnemyBase>(w.target);
    if (!target) LightForEver();  // gone without its hit: nothing more happens
    if (EmAnimPropGetHit(target) == 1) break;
    LightFrames(1);
  }
  RoomFlagOn(kFlagTargetHit);
  if ((device = RoomUnit<ModelObject>(w.device))) {
    RoomSound(1, &device->position, device);
    DeviceMotion(device, &w.deviceHit, kBlockDeviceHit, MOT_PLAY_ROOT_MOTION);
  }
  SceEffectPortGet().EffKill(kTargetEffectId, kTargetEffectGroup, nullptr);
  ROOM_CALL(EmSpawnHitEffect, target, 1, 1, 0, 0, 0);
  EmCountKill();
  EvtWait(kHitWait);
  AreaEnable(kAreaDevice, 1);
  LightForEver();
}

}  // namespace

void R326Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  RoomStart(DeviceTask);
  for (uint32_t kind = 0; kind < kMechs; ++kind) {
    const Mech& m = kMech[kind];
    SceAreaOneShot(m.area, m.itemArea, kind, m.camera, MechRun, MechRestore, kind, 0);
  }
  PlBlock hooks[12] = {};
  hooks[0].block = RoomDataBlock(kBlockHookMotion, &hooks[0].length);
  hooks[1].block = RoomDataBlock(kBlockHookKeys, &hooks[1].length);
  PlSetEventHooks(hooks);
  RoomStart(PartnerTask);
}

void R326Frame() {}
