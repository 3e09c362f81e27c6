// Least bodies of the partner classes, until they are built: a partner unit keeps the fields the
// interface writes.
#include "prog/player/pending.h"

#include "prog/player/base/player_base.h"
#include "prog/player/partner/partner_base.h"
#include "prog/runtime/memory/work.h"

// ---- The partner classes -------------------------------------------------------------------------

PartnerBase::PartnerBase() = default;
void PartnerBase::SetExtRoutine(EmRoutine routine) { extRoutine = routine; }
void PartnerBase::SetFace(int) {}
void PartnerBase::SetHands(int) {}

PartnerBase* PartnerOf(EnemyBase* unit) { return dynamic_cast<PartnerBase*>(unit); }

// The modes as far as the interface reads them: go-to and walk-only cleared, active set.
void PartnerSetMode(PartnerBase* partner, int mode) {
  if (!partner || g_SystemWork->game.partnerHp <= 0) return;
  partner->modeBits =
      static_cast<uint16_t>((partner->modeBits & ~(PARTNER_MODE_GO_TO | PARTNER_MODE_WALK_ONLY)) | PARTNER_MODE_ACTIVE);
  switch (mode) {
    case 0: partner->modeBits |= PARTNER_MODE_FROZEN; break;
    case 1:
      partner->modeBits = static_cast<uint16_t>((partner->modeBits & ~PARTNER_MODE_FROZEN) | PARTNER_MODE_WAITING);
      break;
    case 2:
    case 3: partner->modeBits &= static_cast<uint16_t>(~(PARTNER_MODE_FROZEN | PARTNER_MODE_WAITING)); break;
    case 4:
      partner->modeBits = static_cast<uint16_t>((partner->modeBits & ~PARTNER_MODE_WAITING) | PARTNER_MODE_GO_TO);
      break;
    case 6:
      partner->modeBits = static_cast<uint16_t>((partner->modeBits | PARTNER_MODE_WAITING) & ~PARTNER_MODE_ACTIVE);
      break;
    default: break;
  }
}

void PartnerSense(PartnerBase*) {}

// The effects' footsteps on surface 4: the player's data records carry no footstep effect yet.
bool PlFootstepEffect(int, int*, int*) { return false; }

// The main weapon object's settling moves after a sub-screen visit (world_services.h): no weapon
// object is made yet, so there is nothing to move.
void PlWeaponSettle(int) {}

// The event models' part set-ups of the player and partner models, and the partner state byte.
void PlEventModelPartsInit(ModelObject*, int) {}
void PlEventModelPartsMove(ModelObject*, int) {}
uint8_t PartnerStateByte() { return 0; }
