// The weapons' answers to the enemy code's shot port: the one road of every shot and the area hits.
#include "prog/player/weapon/wep_shot_port.h"

#include "prog/enemy/seam/em_shot_port.h"
#include "prog/player/weapon/wep_shoot.h"
#include "prog/player/weapon/wep_shot_port.h"

namespace {

class ShotPort final : public EmShotLeast {
 public:
  int WepShoot(ModelObject* shooter, const Vec4* from, const Vec4* to, int kind, int flags, float reach) override {
    return ::WepShoot(shooter, from, to, kind, flags, reach);
  }
  int WepHitArea(const Vec4* point, int kind, float reach, int max) override {
    return ::WepHitArea(point, kind, reach, max);
  }
};

}  // namespace

void WepShotPortInstall() {
  static ShotPort port;
  EmShotPortInstall(&port);
}
