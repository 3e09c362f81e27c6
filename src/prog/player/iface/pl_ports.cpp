// The player's answers to the enemy code's player port, installed at start-up: his damage, the
// external routines, the weapons, voices, the mash counter, his hands, his second head variant, the
// equipped weapon's rounds and the partner's voice. The damage-cut item is the least form's own.
#include "prog/player/iface/pl_ports.h"

#include "prog/enemy/seam/em_player_port.h"
#include "prog/player/base/pl_package.h"
#include "prog/player/base/player_base.h"
#include "prog/player/damage/pl_damage.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/partner/partner_base.h"
#include "prog/player/seam/pl_menu_port.h"
#include "prog/player/weapon/held_weapon.h"
#include "prog/player/weapon/pl_weapon.h"
#include "prog/player/iface/pl_ports.h"
#include "prog/sound/request/snd_request.h"

namespace {

class PlayerPort final : public EmPlayerLeast {
 public:
  void PlDamage(EnemyBase* player, uint8_t kind, int damage, int unused, uint8_t stagger, float direction) override {
    ::PlDamage(player, kind, damage, unused, stagger, direction);
  }
  void PlSetExtRoutine(EnemyBase* unit, EmRoutine routine) override { ::PlSetExtRoutine(unit, routine); }
  void PartnerSetExtRoutine(EnemyBase* unit, EmRoutine routine) override { ::PartnerSetExtRoutine(unit, routine); }
  void PlClearExtRoutine() override { ::PlClearExtRoutine(); }
  void PartnerClearExtRoutine() override { ::PartnerClearExtRoutine(); }
  uint32_t PlWeaponMode() override { return ::PlWeaponMode(); }
  void PlShowWeapon(int mode, int force) override { ::PlShowWeapon(mode, force); }
  void PlKillOwnEffects() override { ::PlKillOwnEffects(); }
  uint32_t PlPlayVoice(int n) override { return ::PlPlayVoice(n); }
  bool PlCanUseWeaponAction() override { return ::PlCanUseWeaponAction(); }
  void PlSetFaceAnim(int n) override { ::PlSetFaceAnim(n); }
  void PlSetHands(int right, int left) override {
    if (PlayerBase* p = PlPlayer()) p->SetRightHand(right), p->SetLeftHand(left);
  }
  void PlHeadVariantSecond(int flag) override {
    if (PlayerBase* p = PlPlayer()) p->HeadVariant2(flag);
  }
  void PlMashReset() override { ::PlMashReset(); }
  void PlMashCount() override { ::PlMashCount(); }
  int32_t PlMashGet() override { return ::PlMashGet(); }
  // The held weapon answers for its rounds; without one, the inventory's equipped weapon.
  bool PlWeaponRoundsLoaded() override {
    const PlayerBase* p = PlPlayer();
    HeldWeapon* weapon = p ? p->weaponHolder.mainWeapon : nullptr;
    return weapon ? WepShotsLeft(weapon) > 0 : PlMenuPortGet().ItemEquippedShots() > 0;
  }
  void PartnerStopVoice() override { ::PartnerStopVoice(); }
  void PartnerPlayVoice(int category, int index) override {
    PartnerBase* p = PartnerCurrent();
    if (!p) return;
    ::PartnerStopVoice();
    const FrameObject* head = ModelGetPart(p, 4);
    const Vec4& at = head ? head->jointWorld : p->position;
    p->voiceHandle = SndSeRequest(category, index, &at.x, 0, 0, &p->flags);
  }
  // ---- The placement lists ----
  void PartnerSpawn(int type, const float position[4], float yaw) override { ::PartnerSpawn(type, position, yaw); }
  // ---- Types 0x3B and 0x3C ----
  uint8_t PartnerStateByte() override { return ::PartnerStateByte(); }
  EmBlock PlPackageSlot(uint32_t slot) override {
    EmBlock b;
    uint32_t length = 0;
    if (const uint8_t* at = PlDataSlotQuiet(slot, &length)) {
      b.data = const_cast<uint8_t*>(at);
      b.length = length;
      b.entry = static_cast<uint16_t>(4 + 4 * slot);  // the offset word's byte offset
    }
    return b;
  }
  // ---- Type 0x36 and the common family's partner hold: her face ----
  void PartnerCallSlot10(int value) override { ::PartnerSetFace(value); }
};

}  // namespace

void PlayerPortsInstall() {
  static PlayerPort port;
  EmPlayerPortInstall(&port);
}
