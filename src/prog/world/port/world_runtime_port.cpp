/*
 * Forwards three runtime calls to the world core; whatever else RtWorldLeast answers stays as that
 * base has it.
 */
#include "prog/world/port/world_runtime_port.h"

#include "prog/runtime/seam/rt_world_port.h"
#include "prog/world/areas/area_shape.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/model/model_pmd.h"

namespace {

class RuntimeForm final : public RtWorldLeast {
 public:
  // The leading :: picks the global function; without it the method would call itself.
  void ModelPmdCacheReset() override { ::ModelPmdCacheReset(); }
  float WorldFloorHeight(const Vec4* position, float rangeLow, float rangeHigh) override {
    return ::WorldFloorHeight(position, rangeLow, rangeHigh);
  }
  int AreaShapeContains(const uint8_t* shape, const Vec4* point) override {
    return ::AreaShapeContains(shape, point);
  }
};

}  // namespace

void WorldRuntimePortInstall() {
  static RuntimeForm form;
  RtWorldPortInstall(&form);
}
