/*
 * Answers the runtime's enemy port by handing its calls to the character pool's free functions.
 */
#include "prog/enemy/port/enemy_runtime_port.h"

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/seam/rt_enemy_port.h"

namespace {

class RuntimeForm final : public RtEnemyLeast {
 public:
  // The leading :: reaches the free function; without it the method would call itself without end.
  void EnemyPoolShadingVisit(void (*visit)(const ShadingUnit& unit, void* context), void* context) override {
    ::EnemyPoolShadingVisit(visit, context);
  }
  bool PlayerPlacementGet(float position[4], float* yaw) override { return ::PlayerPlacementGet(position, yaw); }
};

}  // namespace

void EnemyRuntimePortInstall() {
  static RuntimeForm form;
  RtEnemyPortInstall(&form);
}
