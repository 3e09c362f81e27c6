// The weapons' answers to the enemy code's shot port: the one road of every shot and the area hits.
#include "prog/player/weapon/wep_shot_port.h"

#include "prog/enemy/seam/em_shot_port.h"
#include "prog/player/weapon/wep_shoot.h"
#include "prog/player/weapon/wep_shot_port.h"

namespace {

void (*g_beamDraw)(const Vec4*, const Vec4*, uint32_t, uint32_t) = nullptr;

class ShotPort final : public EmShotLeast {
 public:
  int WepShoot(ModelObject* shooter, const Vec4* from, const Vec4* to, int kind, int flags, float reach) override {
    return ::WepShoot(shooter, from, to, kind, flags, reach);
  }
  int WepHitArea(const Vec4* point, int kind, float reach, int max) override {
    return ::WepHitArea(point, kind, reach, max);
  }
  void WepBeamDraw(const Vec4* start, const Vec4* end, int image) override {
    if (g_beamDraw) g_beamDraw(start, end, static_cast<uint32_t>(image), 0);
  }
};

}  // namespace

void WepShotPortSetBeamDraw(void (*draw)(const Vec4*, const Vec4*, uint32_t, uint32_t)) { g_beamDraw = draw; }

void WepShotPortInstall() {
  static ShotPort port;
  EmShotPortInstall(&port);
}
