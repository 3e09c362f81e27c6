/*
 * Loads, builds and tears down the equipped weapon, and answers questions about it by id.
 * PlSetWeapon records the id and variant and loads the module, whose create hook PlWeaponCreate
 * then runs to fill the holder and the motion table; PlWeaponUnload undoes this. The show, grip
 * and level functions mostly read the id and levels from the system work, not from the weapon
 * object.
 */
#include "prog/player/weapon/pl_weapon.h"

#include <algorithm>

#include "prog/player/base/pl_flags.h"
#include "prog/player/base/player_base.h"
#include "prog/player/body/pl_body.h"
#include "prog/player/seam/pl_effect_port.h"
#include "prog/player/seam/pl_object_port.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/modules/read_module.h"

namespace {

enum : int { kObjKindWeapon = 10, kEffectGroupWeapon = 10 };
enum : uint32_t { kStatKeepState = 42, kStatViewHeld = 6 };

}  // namespace

void PlSetWeapon(uint8_t id, uint8_t variant) {
  SystemWorkGame& g = g_SystemWork->game;
  g.weaponId = id;
  g.weaponVariant = variant;
  ReadWeaponModuleLoad(id, variant);
}

// Entries are cleared before the hook runs, so none of the previous weapon's motions survive where
// the new module fills nothing.
void PlWeaponCreate(PlayerBase* player) {
  if (player->motionTable)
    for (uint32_t i = 0; i < PL_WEAPON_ENTRIES; ++i) PlEntryClear(&player->motionTable->entries[i]);
  if (WepCreateHook) WepCreateHook(player);
  // Routine 0, 17, 3 is kept, while 0, 17, 20 is reset to idle unless the status flag holds.
  const bool keep = StatFlagTest(kStatKeepState) ||
                    (player->routine[0] == 0 && player->routine[1] == 17 && player->routine[2] != 20);
  if (keep) return;
  player->idleStartFrame = player->idleBlendFrames = 0;
  player->routine[0] = 0, player->routine[1] = 0, player->routine[2] = 0, player->routine[3] = 1;
  player->playerFlags &= ~PL_FLAG_ACTION_MARK;
}

void PlWeaponUnload(PlayerBase* player) {
  PlObjectPortGet().ObjReleaseByKind(kObjKindWeapon);
  PlWeaponHolder& h = player->weaponHolder;
  for (HeldWeapon* w : {h.mainWeapon, h.subWeapon}) {
    // The voice must stop before the release, since its channel number is stored in the weapon.
    // The two slots must not share one object, or ReleaseNow would run on it twice.
    PlReloadVoiceStop(w);
    if (w) w->ReleaseNow();
  }
  h.mainWeapon = h.subWeapon = nullptr;
  if (StatFlagTest(kStatViewHeld)) PlScopeViewEnd(player);
  player->playerFlags &= ~PL_FLAG_CAMERA_OVERRIDE;
  PlBodySetHidden(player, player->bodyParts.attached, false);
  if (WepEffectBankHeld) PlEffectPortGet().EffDataRelease(WepEffectBankHeld, 1);
  // Zeroed so that a second unload does not give back another use of the bank.
  WepEffectBankHeld = 0;
  player->playerFlags &= ~PL_FLAG_NO_WEAPON_YET;
  PlEffectPortGet().EffKillParticles(0, kEffectGroupWeapon, player, player);
  PlEffectPortGet().EffKill(0, kEffectGroupWeapon, player);
  PlEffectPortGet().EffKillObjects(0, kEffectGroupWeapon, player);
}

// A throwable in the main slot is left alone unless bit 0 of force is set; the second slot follows
// in either case, but nothing happens without a main weapon.
void PlWeaponsSetShow(PlWeaponHolder* holder, int show, int force) {
  if (!holder || !holder->mainWeapon) return;
  if (!WepIsThrowable(g_SystemWork->game.weaponId) || (force & 1)) WepSetShowFlag(holder->mainWeapon, 2, show);
  WepSetShowFlag(holder->subWeapon, 2, show);
}

void PlHolderStep(PlWeaponHolder* holder) {
  if (holder && holder->mainWeapon) holder->mainWeapon->Update();
}

void PlKnifeWeaponShow(PlayerBase* p, bool show) {
  const uint8_t id = g_SystemWork->game.weaponId;
  if (id == WEAPON_PISTOL_KNIFE) return;
  HeldWeapon* w = WepIsThrowable(id) ? p->weaponHolder.subWeapon : p->weaponHolder.mainWeapon;
  if (!show) WeaponPutAway(w);
  WepSetShowFlag(w, 2, show ? 1 : 0);
}

void PlReloadVoiceStop(HeldWeapon* w) {
  if (!w) return;
  // Channel 0 is a valid handle, so the test is for negative, not for zero.
  if (w->streamHandle >= 0) EvtBgmStop(w->streamHandle);
  w->streamHandle = w->streamNumber = -1;
}

// An id missing from these lists, 0 included, counts as having no grip, so a new weapon needs an
// entry here.
int WepGetGripType(uint32_t id) {
  switch (id) {
    case 1: case 2: case 3: case 4: case 11: case 12: case 17: case 23: case 24: case 25: case 27: case 28:
    case 29: case 31: case 32: case 38: case 39: case 42: case 43:
      return 0;
    case 5: case 6: case 7: case 8: case 9: case 10: case 13: case 14: case 15: case 18: case 19: case 21:
    case 22: case 30: case 33: case 40: case 41: case 44: case 46: case 48:
      return 1;
    case 16: case 26:
      return 2;
    default:
      return 3;
  }
}

bool WepIsThrowable(uint32_t id) {
  switch (id) {
    case 19: case 22: case 23: case 25: case 31: case 32: return true;
    default: return false;
  }
}

// The table sizes are counts, so the highest level is one less: a saved firepower level of 9 reads
// as 6.
int PlFirepowerLevel() { return std::min<int>(g_SystemWork->game.firepowerLevel, PL_FIREPOWER_LEVELS - 1); }
int PlFireRateLevel() { return std::min<int>(g_SystemWork->game.fireRateLevel, PL_FIRE_RATE_LEVELS - 1); }
int PlReloadLevel() { return std::min<int>(g_SystemWork->game.reloadLevel, PL_RELOAD_LEVELS - 1); }
uint32_t PlWeaponRow() {
  const uint32_t id = g_SystemWork->game.weaponId;
  return id < WEAPON_TABLE_ROWS ? id : 0;
}

uint32_t PlWeaponMode() {
  const PlayerBase* p = PlPlayer();
  return p ? p->weaponMode : 0;
}
