#include "prog/enemy/lib/em_attach.h"

#include <cstdint>

#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_pool.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Part chains are short; a longer walk is a loop in the links, which nothing hangs on.
constexpr int kChainLimit = 256;

bool HangsOn(const FrameObject* frame, const ModelObject* unit) {
  for (int n = 0; frame && n < kChainLimit; frame = frame->parent, ++n)
    if (frame == unit) return true;
  return false;
}

}  // namespace

ModelObject* EmAttachedUnit(const ModelObject* unit) {
  if (!unit || !unit->parts || !g_RoomObjectPool) return nullptr;
  for (uint32_t i = 0; i < g_RoomObjectPool->Capacity(); ++i) {
    BaseObject* slot = g_RoomObjectPool->UnitAt(i);
    if (!slot || !UnitIsLive(slot)) continue;
    auto* object = static_cast<ModelObject*>(slot);
    if (object != unit && object->parts && HangsOn(object->parts->parent, unit))
      return object;
  }
  return nullptr;
}
