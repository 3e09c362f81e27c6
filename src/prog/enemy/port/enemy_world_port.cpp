/*
 * Answers the world's enemy port from the enemy code: one call goes to the chain movement, the
 * other to the character pool's state bit test.
 */
#include "prog/enemy/port/enemy_world_port.h"

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/world/seam/world_enemy_port.h"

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
