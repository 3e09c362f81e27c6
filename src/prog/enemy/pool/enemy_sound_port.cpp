// The character pool's answers to the sound: the player's placement and whether the partner is in
// the room.
#include "prog/enemy/pool/enemy_sound_port.h"

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/sound/seam/snd_enemy_port.h"

namespace {

class PoolSoundPort final : public SndEnemyPort {
 public:
  bool PlayerPlacementGet(float position[4], float* yaw) override { return ::PlayerPlacementGet(position, yaw); }
  bool PartnerExists() override { return ::PartnerExists(); }
};

}  // namespace

void EnemySoundPortInstall() {
  static PoolSoundPort port;
  SndEnemyPortInstall(&port);
}
