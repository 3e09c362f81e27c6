// Least bodies of the weapon half and of the partner classes, until they are built: no weapon object
// is ever made (the holder stays empty, so the weapon operations see null), the create hook is
// called when a test or a module fills it, and a partner unit keeps the fields the interface writes.
#include "prog/player/pending.h"

#include "prog/player/base/pl_motion.h"
#include "prog/player/base/player_base.h"
#include "prog/player/partner/partner_base.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/modules/read_module.h"

PlWeaponCreateFn WepCreateHook = nullptr;
PlWeaponFamilyFn PlWeaponReadyHook = nullptr;
PlPendingShots g_PlPendingShots;

void PlSetWeapon(uint8_t id, uint8_t variant) {
  SystemWorkGame& g = g_SystemWork->game;
  g.weaponId = id;
  g.weaponVariant = variant;
  ReadWeaponModuleLoad(id, variant);
}

// Entries 0 to 94 cleared, the module's hook (when one is set) fills them; then idle.
void PlWeaponCreate(PlayerBase* player) {
  if (player->motionTable)
    for (uint32_t i = 0; i < PL_WEAPON_ENTRIES; ++i) PlEntryClear(&player->motionTable->entries[i]);
  if (WepCreateHook) WepCreateHook(player);
  const bool keep =
      StatFlagTest(42) || (player->routine[0] == 0 && player->routine[1] == 17 && player->routine[2] != 20);
  if (keep) return;
  player->idleStartFrame = player->idleBlendFrames = 0;
  player->routine[0] = 0, player->routine[1] = 0, player->routine[2] = 0, player->routine[3] = 1;
  player->playerFlags &= ~PL_FLAG_ACTION_MARK;
}

void PlWeaponUnload(PlayerBase* player) {
  player->weaponHolder.mainWeapon = player->weaponHolder.subWeapon = nullptr;
  player->playerFlags &= ~(PL_FLAG_CAMERA_OVERRIDE | PL_FLAG_NO_WEAPON_YET);
}

void PlWeaponsSetShow(PlWeaponHolder*, int, int) {}
void PlHolderStep(PlWeaponHolder*) {}

// The knife family: back to standing.
void WepFamilyKnife(PlayerBase* player) {
  player->routine[0] = 0, player->routine[1] = 0, player->routine[2] = 0, player->routine[3] = 0;
}

void WeaponPutAway(WeaponBase*) {}
void WeaponSetupOwner(WeaponBase*, PlayerBase*) {}
void WeaponSetupOwnerMotions(WeaponBase*) {}
bool WeaponAmmoQuery(WeaponBase*) { return false; }
bool WeaponActionAllowed(WeaponBase*) { return false; }
void WeaponSetShowFlag(WeaponBase*, int, int) {}
void WeaponEventHold(WeaponBase*) {}
void WeaponSetMotionSpeed(WeaponBase*, float) {}
void WeaponSetPauseRun(WeaponBase*, int) {}
void WeaponSetOpacity(WeaponBase*, float) {}
void WeaponClearFrameWord(WeaponBase*) {}

int WepShoot(EnemyBase*, const Vec4*, const Vec4*, int kind, int, float reach) {
  ++g_PlPendingShots.count;
  g_PlPendingShots.kind = kind;
  g_PlPendingShots.reach = reach;
  return 0;
}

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
