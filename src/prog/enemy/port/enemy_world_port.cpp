#include "prog/enemy/port/enemy_world_port.h"

#include "prog/world/seam/world_enemy_port.h"
#include "prog/world/world_services.h"

namespace {

class WorldForm final : public WorldEnemyLeast {
 public:
  bool EmChainMovement(const ModelObject* unit, Vec4* movement) override { return ::EmChainMovement(unit, movement); }
  bool EmPoolAnyStateBit0() override { return ::EmPoolAnyStateBit0(); }
};

}  // namespace

void EnemyWorldPortInstall() {
  static WorldForm form;
  WorldEnemyPortInstall(&form);
}
