// Room objects as bare models: a pool of ModelObject units for the tests that fill g_RoomObjectPool.
#pragma once

#include <cstdint>
#include <new>

#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_pool.h"

namespace worldtest {

class ModelObjectPool : public UnitPool {
 public:
  ModelObjectPool() : UnitPool(sizeof(ModelObject), POOL_DELETE_AT_ONCE) {}
  int Construct(void* slot, uintptr_t) override {
    new (slot) ModelObject();
    return 1;
  }
};

}  // namespace worldtest
