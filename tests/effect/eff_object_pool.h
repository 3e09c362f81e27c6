// The room-object pool as its factory will hold the effect kinds: debris, shatter and box objects,
// and plain models for every other kind; for the effect-object tests and the fuzz target until the
// room-object pool is built.
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>

#include "prog/object/effect/obj_effect.h"
#include "prog/world/objects/unit_pool.h"

namespace efftest {

class EffectObjectPool : public UnitPool {
 public:
  static constexpr uint32_t kSize =
      (std::max({sizeof(ObjEffectDebris), sizeof(ObjShatter), sizeof(ObjRigidBox)}) + 15) & ~size_t{15};
  EffectObjectPool() : UnitPool(kSize, POOL_DELETE_DEFERRED) {}
  int Construct(void* slot, uintptr_t kind) override {
    ModelObject* o = kind == OBJ_KIND_EFFECT_DEBRIS ? new (slot) ObjEffectDebris()
                     : kind == OBJ_KIND_SHATTER     ? static_cast<ModelObject*>(new (slot) ObjShatter())
                     : kind == OBJ_KIND_RIGID_BOX   ? static_cast<ModelObject*>(new (slot) ObjRigidBox())
                                                    : new (slot) ModelObject();
    o->id = static_cast<uint8_t>(kind);
    return 1;
  }
};

}  // namespace efftest
