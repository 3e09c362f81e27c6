// Room 0x51b: two one-shot mechanisms (set object 48 slides with its item, set object 49 turns), the
// hanging panel (set object 50) that falls with a bounce once the scenery model of blocks 27 to 29 has
// played its motion (area 5), and three enemies that come out from area 10 or as soon as the enemy of
// set number 183 stops being active.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/object/common/obj_cast.h"
#include "prog/player/base/pl_motion.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"

namespace {

enum : uint32_t { kFlagSlid = 0, kFlagTurned = 1, kFlagFallen = 3, kFlagTrio = 5 };
enum : int { kPanel = 50, kAreaDrop = 5, kAreaAfter = 6, kAreaTrio = 10, kWatched = 183, kFirstTrio = 180 };
enum : int { kBlockModel = 27, kBlockTexture = 28, kBlockMotion = 29, kBlockHookMotion = 31, kBlockHookKeys = 32 };
enum : uint32_t { kDropEffectId = 16 };
constexpr float kDegree = 0.017453292f;
constexpr char kDrawing[] = "XFile\\Obj\\obm\\obm5800.pmd";

struct R51bWork {
  ActorHandle actorA, actorB, actorC;
  RoomUnitRef model;
  MotionData drop;
};
R51bWork* g_work = nullptr;

// The mechanisms' changes: set object, position step (z), first-part turn (x, y) and sound.
struct Move {
  int object;
  float z, turnX, turnY;
  int sound;
};
constexpr Move kMoves[3] = {{48, 300.0f, 0.0f, 0.0f, 27}, {49, 0.0f, 0.0f, 160.0f * kDegree, 24},
                            {kPanel, 0.0f, 90.0f * kDegree, 0.0f, 19}};

// A share of a mechanism's change: the object (and, for the slide, the pickup of item area 128) moved,
// its first part turned.
void MoveStep(const Move& m, float share) {
  ModelObject* o = RoomSetObjMoved(m.object);
  if (!o) return;
  if (m.z != 0.0f) {
    Vec4 at = o->position;
    at.z += m.z * share;
    at.w = 1.0f;
    ModelSetPos(o, &at);
    if (ModelObject* pickup = AreaGetItemUnit(128)) {
      Vec4 p = pickup->position;
      p.z += m.z * share;
      p.w = 1.0f;
      ModelSetPos(pickup, &p);
    }
  }
  if (ModelPart* part = RoomModelPart(o, 0)) {
    part->rotation.x += m.turnX * share;
    part->rotation.y += m.turnY * share;
    part->rotation.w = 1.0f;
  }
}

// Kind 0 to 2 whole at once, or animated over 30 frames after its sound; any other kind ends the
// calling task.
void Mechanism(uint32_t kind, bool atOnce) {
  if (kind >= 3) return EvtTaskEnd();
  const Move& m = kMoves[kind];
  if (atOnce) return MoveStep(m, 1.0f);
  RoomSound(m.sound);
  for (int i = 0; i < 30; ++i) {
    MoveStep(m, 1.0f / 30.0f);
    EvtWait(1);
  }
}
void MoveOpen(uint32_t kind) { Mechanism(kind, false); }
void MoveSet(uint32_t kind) {
  Mechanism(kind, true);
  EvtTaskEnd();
}

void PanelTurn(float degrees) {
  if (ModelPart* part = RoomSetObjPart(kPanel)) part->rotation.x += degrees * kDegree;
}

void AreaDrop(uint32_t) {
  AreaEnable(kAreaDrop, 0);
  SceEventLock(0);
  RoomCamera(5);
  if (ModelObject* model = RoomUnit<ModelObject>(g_work->model)) {
    RoomSound(0, &model->position);
    if (RoomMotionBind(&g_work->drop, kBlockMotion)) ModelMotSet(model, &g_work->drop, 10, 0, 4, nullptr);
  }
  RoomEffect(nullptr, 1, 0, kDropEffectId, 0);
  EvtWait(30);
  for (int frame = 0; frame < 3; ++frame) {
    PanelTurn(-30.0f);
    if (frame == 2) {
      if (ModelObject* model = RoomUnit<ModelObject>(g_work->model)) ROOM_CALL(ObjReleaseOwn, model);
      SceEffectPortGet().EffKill(kDropEffectId, 0, nullptr);
    }
    EvtWait(1);
  }
  const ModelObject* panel = SetObjGet(kPanel);
  const Vec4 at = panel ? panel->position : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  RoomSound(20, &at);
  for (int frame = 0; frame < 8; ++frame) {
    PanelTurn(frame < 3 ? 10.0f : -6.0f);
    EvtWait(1);
  }
  EvtWait(10);
  RoomMessage(3, 0);
  RoomFlagOn(kFlagFallen);
  SceEventUnlock(0);
  AreaEnable(kAreaAfter, 1);
  EvtTaskEnd();
}

void AreaTrio(uint32_t) {
  if (RoomFlagIs(kFlagTrio)) return EvtTaskEnd();
  RoomFlagOn(kFlagTrio);
  ActorHandle* h[3] = {&g_work->actorA, &g_work->actorB, &g_work->actorC};
  for (int i = 0; i < 3; ++i) ActorBindEnemy(h[i], kFirstTrio + i, -1, 1, 1, 1);
  EvtTaskEnd();
}

// Once the character of set number 183 exists and is not active, the trio comes out.
void Watch(uint32_t) {
  EvtWait(1);
  while (!RoomFlagIs(kFlagTrio)) {
    if (EnemyBase* e = EmFindBySetNo(kWatched)) {
      ActorHandle h;
      ActorClear(&h);
      ActorBindUnit(&h, e, 1);
      if (!ActorIsActive(&h)) {
        RoomTrace("Watched %d inactive", kWatched);
        RoomStart(AreaTrio);
        AreaEnable(kAreaTrio, 0);
        break;
      }
    }
    EvtWait(1);
  }
  EvtTaskEnd();
}

void FallenSound(uint32_t) {
  EvtWait(1);
  if (ModelObject* model = RoomUnit<ModelObject>(g_work->model)) RoomSound(0, &model->position);
  EvtTaskEnd();
}

void Message(uint32_t) {
  RoomMessage(4, 0);
  EvtTaskEnd();
}

void EventHooks() {
  PlBlock hooks[12] = {};
  hooks[0].block = RoomDataBlock(kBlockHookMotion, &hooks[0].length);
  hooks[1].block = RoomDataBlock(kBlockHookKeys, &hooks[1].length);
  for (int k = 0; k < 2; ++k)
    if (!hooks[k].block) RoomFault("st5/r51b.dat: no block %d", k ? kBlockHookKeys : kBlockHookMotion);
  PlSetEventHooks(hooks);
}

}  // namespace

void R51bInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  SceAreaOneShot(3, 128, kFlagSlid, 3, MoveOpen, MoveSet, 0, 0);
  SceAreaOneShot(4, 129, kFlagTurned, 4, MoveOpen, MoveSet, 1, 0);
  if (!RoomFlagIs(kFlagTrio)) {
    ROOM_CALL(ReadModuleGet, EmSetEntryGetType(kFirstTrio), nullptr, 0);
    RoomAreaSet(kAreaTrio, AreaTrio);
    RoomStart(Watch);
  }
  EventHooks();
  const Vec4 at{-3242.0f, 3863.0f, -1793.0f, 1.0f};
  RoomUnitSet(&g_work->model, RoomSetObjFromBlocks(kBlockModel, kBlockTexture, at, Vec4{}, kDrawing));
  if (RoomFlagIs(kFlagFallen)) {
    RoomStart(FallenSound);
  } else {
    MoveStep(kMoves[2], 1.0f);
    RoomAreaSet(kAreaDrop, AreaDrop);
    AreaEnable(kAreaAfter, 0);
  }
  RoomAreaSet(0, Message);
}

void R51bFrame() {}
