/*
 * Answers the world's questions about the player and the partner by forwarding them to the free
 * functions of the player and weapon code. The one static form holds no state of its own, so an
 * answer is fetched at the moment of the call.
 */
#include "prog/player/iface/pl_world_port.h"

#include "prog/player/base/player_base.h"
#include "prog/player/iface/pl_hud.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/player/partner/partner_base.h"
#include "prog/player/weapon/pl_aim.h"
#include "prog/player/weapon/wep_data.h"
#include "prog/world/seam/world_player_port.h"

namespace {

// The :: keeps each call from finding the member of the same name and recursing.
class WorldForm final : public WorldPlayerLeast {
 public:
  uint32_t PlGetStatus() override { return ::PlGetStatus(); }
  bool PlIsAiming(const ModelObject* player) override { return ::PlIsAiming(player); }
  float PlAimValue() override { return ::PlAimValue(); }
  uint32_t PlEffectiveWeapon() override { return ::PlEffectiveWeapon(); }
  uint32_t PartnerGetStateBits() override { return ::PartnerGetStateBits(); }
  int PlHealthClass() override { return ::PlHealthClass(); }
  uint32_t PartnerGetFollowState() override { return ::PartnerGetFollowState(); }
  bool PlHeldWeaponGet(PlHeldWeapon* out) override { return ::PlHeldWeaponGet(out); }
  bool PlPromptAllowed() override { return ::PlPromptAllowed(); }
  const uint8_t* WeaponDataSlot(uint32_t slot, uint32_t* length) override { return ::WeaponDataSlot(slot, length); }
};

}  // namespace

void PlWorldPortInstall() {
  // Static, because the port is handed the form's address.
  static WorldForm form;
  WorldPlayerPortInstall(&form);
}
