/*
 * Finds which pool holds a unit and builds the guarded cast, release and darkening on that answer.
 * A pointer that belongs to none of the pools is ignored.
 */
#include "prog/object/common/obj_cast.h"

#include "prog/object/pool/obj_pool.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

UnitPool* PoolOf(const void* unit) {
  if (!unit) return nullptr;
  if (g_ObjPool.Holds(unit)) return &g_ObjPool;
  if (g_SetObjPool.Holds(unit)) return &g_SetObjPool;
  // This pool is reached through a pointer that may be null, hence the extra test.
  if (g_RoomObjectPool && g_RoomObjectPool->Holds(unit)) return g_RoomObjectPool;
  return nullptr;
}

}  // namespace

RoomObject* ObjLiveOfKind(const void* unit, uint8_t kind) {
  // Membership is checked before the cast, so the live state and id are read only from a pool's
  // slot.
  if (!PoolOf(unit)) return nullptr;
  auto* object = static_cast<RoomObject*>(static_cast<BaseObject*>(const_cast<void*>(unit)));
  return UnitIsLive(object) && object->id == kind ? object : nullptr;
}

void ObjReleaseOwn(BaseObject* object) {
  if (UnitPool* pool = PoolOf(object)) ObjRelease(pool, object);
}

void ObjDarken(ModelObject* object) {
  constexpr uint8_t kDark = 32;
  // Passing the object's own id makes the kind test trivially true, leaving the pool and live
  // tests.
  if (!object || !ObjLiveOfKind(object, object->id)) return;
  for (ModelData* node = object->dataList; node; node = node->nextNode)
    node->colour[0] = node->colour[1] = node->colour[2] = kDark;
}
