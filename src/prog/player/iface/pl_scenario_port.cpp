// The player's and the partner's answers to the scenario engine's player port, installed at start-up.
#include "prog/player/iface/pl_scenario_port.h"

#include "prog/player/body/pl_body.h"
#include "prog/player/damage/pl_damage.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/player/partner/partner_base.h"
#include "prog/player/partner/partner_damage.h"
#include "prog/scenario/seam/sce_player_port.h"

namespace {

// Each override has the name of the free function it forwards to, so the leading :: is needed:
// without it the call would find the member first and recurse or fail to match. Because of the
// override mark, an answer whose signature drifts from the port's stops the build.
class PlayerPort final : public ScePlayerPort {
 public:
  uint32_t PlGetStatus() override { return ::PlGetStatus(); }
  bool PlPromptAllowed() override { return ::PlPromptAllowed(); }
  void PlSetLeftHand(int pose) override { ::PlSetLeftHand(pose); }
  void PlStartTraversal(const Vec4* point, float yaw, int kind) override { ::PlStartTraversal(point, yaw, kind); }
  void PlEnterSubState17() override { ::PlEnterSubState17(); }
  bool PlTryAreaAction() override { return ::PlTryAreaAction(); }
  // Takes no player argument: this is the five-argument form of PlDamage, while the enemy port's
  // answer passes the unit first.
  void PlDamage(int kind, int damage, int heavy, int stagger, float direction) override {
    ::PlDamage(kind, damage, heavy, stagger, direction);
  }
  int PlSideSpotCheck() override { return ::PlSideSpotCheck(); }
  void PlCancelAim() override { ::PlCancelAim(); }
  void PlWeaponRebind() override { ::PlWeaponRebind(); }
  uint32_t PartnerGetStateBits() override { return ::PartnerGetStateBits(); }
  void PartnerHideAt(const Vec4* place, int kind) override { ::PartnerHideAt(place, kind); }
  bool PartnerIsFree() override { return ::PartnerIsFree(); }
  void PartnerDamage(int kind, int damage, int heavy, int stagger, float direction) override {
    ::PartnerDamage(kind, damage, heavy, stagger, direction);
  }
  void PartnerSpawn(int type, const float position[4], float yaw) override { ::PartnerSpawn(type, position, yaw); }
  void PartnerCommand(int command, int flags) override { ::PartnerCommand(command, flags); }
};

}  // namespace

void PlScenarioPortInstall() {
  // The form is static because the port receives its address, which must stay valid after this
  // function returns; a second call passes the same object again.
  static PlayerPort port;
  ScePlayerPortInstall(&port);
}
