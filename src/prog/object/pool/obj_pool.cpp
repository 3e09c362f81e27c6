/*
 * Runs the life of the room objects in two separate pools. A creation call takes a slot, Construct
 * has the factory build the kind's class there, and the object gets a serial. Each update sweeps
 * first, then walks the live list and moves the objects; a release during that walk unlinks the
 * object at once but leaves its memory for a later sweep. The draw visits walk the same lists,
 * while the event lock and the release by kind reach only g_ObjPool.
 */
#include "prog/object/pool/obj_pool.h"

#include "prog/object/common/obj_cast.h"
#include "prog/object/common/obj_kinds.h"

#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/event/key_stream.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/objects/unit_refs.h"

RoomObjectPool g_ObjPool;
RoomObjectPool g_SetObjPool;

int RoomObjectPool::Construct(void* slot, uintptr_t kind) {
  if (kind >= OBJ_KINDS || !ObjFactory(slot, static_cast<uint32_t>(kind))) return 0;
  // Numbered only once the factory has succeeded, so a failed creation uses up no serial; each
  // pool counts its own.
  static_cast<RoomObject*>(slot)->serial = serial_++;
  return 1;
}

void ObjRelease(UnitPool* pool, BaseObject* object) {
  // An object of the other pool would be marked but never unlinked, and its own pool would then
  // destroy it while it is still listed.
  if (!pool || !SysIsValidPtr(object) || !pool->Holds(object) || !UnitIsLive(object)) return;
  ModelRelease(static_cast<ModelObject*>(object));
  pool->Release(object);
}

void ObjUpdateAll(RoomObjectPool* pool) {
  pool->Sweep();
  const bool paused = g_SystemWork->game.status2 & STATUS2_SYSTEM_PAUSE;
  // Since the next link is read before Move, an object made at the front of the list during this
  // pass waits for the next one, while one added at the end is still reached unless the mover was
  // itself last.
  for (BaseObject* unit = pool->LiveHead(); unit;) {
    BaseObject* next = unit->next;  // the object may release itself in its Move
    if ((unit->flags & UNIT_ACTIVE) && (!paused || (unit->flags & UNIT_PAUSE_RUNNER))) {
      auto* object = static_cast<RoomObject*>(unit);
      object->Move();
      // Move may have released the object: its channels are then skipped, but its memory lasts
      // until a later sweep, so its position can still be stored.
      if (UnitIsLive(object)) MotChannelUpdate(object->dataList);  // its data's key-stream channels
      ModelStorePrevPos(object);
    }
    unit = next;
  }
}

void ObjPoolEventBegin() {
  for (BaseObject* unit = g_ObjPool.LiveHead(); unit;) {
    BaseObject* next = unit->next;  // the object may release itself
    static_cast<RoomObject*>(unit)->OnEventLock(0);
    unit = next;
  }
}

// ---- The runtime's view of the pools --------------------------------------------------------------

namespace {

void DrawVisit(const RoomObjectPool& pool, void (*visit)(const DrawCandidate&, void*), void* context) {
  for (BaseObject* unit = pool.LiveHead(); unit; unit = unit->next) {
    auto* object = static_cast<RoomObject*>(unit);
    // Lives only for the one visit, so the visitor must copy what it keeps; inactive objects are
    // passed too, with their flags.
    const DrawCandidate c{object, object->flags, object->modelKind, DRAW_ROLE_OTHER, object->lightGroup};
    visit(c, context);
  }
}

}  // namespace

void ObjReleaseByKind(int kind) {
  for (BaseObject* unit = g_ObjPool.LiveHead(); unit;) {
    BaseObject* next = unit->next;
    if (static_cast<RoomObject*>(unit)->id == kind) ObjRelease(&g_ObjPool, unit);
    unit = next;
  }
}

ModelObject* ObjCreateFromEnd(int kind) {
  if (kind < 0) return nullptr;
  return static_cast<RoomObject*>(g_ObjPool.CreateFromEnd(static_cast<uintptr_t>(kind)));
}

ModelObject* ObjCreateHeld(uint8_t* model, uint32_t modelLength, uint8_t* texture, uint32_t textureLength,
                           const char* drawingModel, ModelObject* owner, int joint) {
  ModelObject* held = ObjCreateFromEnd(OBJ_KIND_HELD);
  if (!held) return nullptr;
  if (!ModelSetData(held, model, modelLength, texture, textureLength)) {
    ObjReleaseOwn(held);
    return nullptr;
  }
  if (drawingModel) ModelPmdAttach(drawingModel, held, nullptr, MODEL_PMD_CLASS_ROOM);
  const Vec4 zero{};
  ModelSetPartFrame(held, owner, joint, &zero, &zero);
  return held;
}

void ObjPoolInit(uint32_t count) {
  g_ObjPool.Init(count);
  // Set here and in ObjPoolClear, so g_RoomObjectPool points at the pool whichever of the two runs
  // first.
  g_RoomObjectPool = &g_ObjPool;
}
void ObjPoolUpdate() { ObjUpdateAll(&g_ObjPool); }
void ObjPoolClear() {
  g_ObjPool.Forget();
  g_RoomObjectPool = &g_ObjPool;
}
void ObjPoolDrawVisit(void (*visit)(const DrawCandidate&, void*), void* context) { DrawVisit(g_ObjPool, visit, context); }

void SetObjPoolInit(uint32_t count) { g_SetObjPool.Init(count); }
void SetObjPoolUpdate() { ObjUpdateAll(&g_SetObjPool); }
void SetObjPoolClear() { g_SetObjPool.Forget(); }
void SetObjPoolDrawVisit(void (*visit)(const DrawCandidate&, void*), void* context) {
  DrawVisit(g_SetObjPool, visit, context);
}

// The lock's end gives nothing back: the objects that went at its start stay gone.
void ObjPoolEventEnd() {}

ModelObject* SetObjPoolCreate() { return static_cast<ModelObject*>(g_SetObjPool.Create(OBJ_KIND_SET_OBJECT)); }
UnitPool* SetObjPoolGet() { return &g_SetObjPool; }
