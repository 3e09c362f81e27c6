// The player's answers to the enemy framework's port: his hands, his second head variant and the
// equipped weapon's rounds, installed at the boot.
#include "prog/enemy/services/em_player_port.h"
#include "prog/player/base/player_base.h"
#include "prog/player/weapon/held_weapon.h"
#include "prog/runtime/services/svc_enemy.h"
#include "prog/runtime/services/svc_menu.h"

namespace {

class PlayerPort final : public EmPlayerPort {
 public:
  void SetHands(int right, int left) override {
    if (PlayerBase* p = PlPlayer()) p->SetRightHand(right), p->SetLeftHand(left);
  }
  void HeadVariantSecond(int flag) override {
    if (PlayerBase* p = PlPlayer()) p->HeadVariant2(flag);
  }
  // The held weapon answers for its rounds; without one, the inventory's equipped weapon.
  bool WeaponRoundsLoaded() override {
    const PlayerBase* p = PlPlayer();
    HeldWeapon* weapon = p ? p->weaponHolder.mainWeapon : nullptr;
    return weapon ? WepShotsLeft(weapon) > 0 : ItemEquippedShots() > 0;
  }
};

}  // namespace

void PlayerPortsInstall() {
  static PlayerPort port;
  EmPlayerPortBind(&port);
}
