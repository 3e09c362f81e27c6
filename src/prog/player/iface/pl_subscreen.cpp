// The player as the sub-screens use it: the pause menu's
// routine test, the weapon and costume a visit changed, and the player's part in a communicator call.
#include "prog/player/iface/pl_subscreen.h"

#include "prog/player/base/pl_package.h"
#include "prog/player/base/player_base.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// The player flag of a communicator call, and the player package's communicator motion.
enum : uint32_t { PL_FLAG_COMM_CALL = 0x200000u, PL_SLOT_COMM_MOTION = 120, PL_SLOT_COMM_KEYS = 121 };
enum : uint32_t { COMM_MOTION_FLAGS = 0x201 };
// Weapon numbers whose weapon object sets its owner up again after a visit.
constexpr uint8_t kOwnerWeapons[] = {13, 19, 22, 23, 25, 28, 31, 32};
constexpr uint8_t kSecondCharacter = 1;

}  // namespace

bool PlMenuAllowed() {
  const PlayerBase* p = PlPlayer();
  return !p || PlIsFreeState(p);
}

bool PlRoutineIdle() {
  const PlayerBase* p = PlPlayer();
  return !p || p->routine[0] == PL_MAIN_NORMAL;
}

void PlWeaponReplace(uint8_t number, uint8_t variant) {
  PlayerBase* p = PlPlayer();
  if (p) PlWeaponUnload(p);
  PlSetWeapon(number, variant);
  if (p) PlWeaponCreate(p);
}

void PlWeaponSettle(int frames) {
  PlayerBase* p = PlPlayer();
  auto* weapon = p ? dynamic_cast<ModelObject*>(p->weaponHolder.mainWeapon) : nullptr;
  if (!weapon || !UnitIsLive(weapon)) return;
  for (int i = 0; i < frames; ++i) weapon->Move();
}

void PlWeaponOwnerRefresh() {
  PlayerBase* p = PlPlayer();
  if (!p || g_SystemWork->game.playerKind == kSecondCharacter) return;
  const uint8_t number = g_SystemWork->game.weaponId;
  for (uint8_t n : kOwnerWeapons)
    if (n == number) WeaponSetupOwner(p->weaponHolder.mainWeapon, p);
}

void PlCostumeReload() {
  PlSelectCostume();
  PlRebuildBody();
}

void PlCommBegin() {
  PlayerBase* p = PlPlayer();
  if (!p) return;
  PlForceIdle();
  p->SetPauseRun(1);
  p->playerFlags |= PL_FLAG_COMM_CALL;
}

void PlCommEnd() {
  if (PlayerBase* p = PlPlayer()) p->playerFlags &= ~PL_FLAG_COMM_CALL;
}

void PlCommMotionStart() {
  PlayerBase* p = PlPlayer();
  if (!p) return;
  // The pair is checked when it is bound; it stays bound while it plays.
  static PlMotionEntry motion, keys;
  uint32_t length = 0, keysLength = 0;
  const uint8_t* block = PlDataSlotQuiet(PL_SLOT_COMM_MOTION, &length);
  const uint8_t* table = PlDataSlotQuiet(PL_SLOT_COMM_KEYS, &keysLength);
  PlEntrySet(&motion, block, length);
  PlEntrySet(&keys, table, keysLength);
  const PlPair pair = PlPairOf(&motion, &keys);
  if (pair.Valid()) PlPlayPair(p, pair, 0, 0, COMM_MOTION_FLAGS);
}

int PlMotionFrameGet() {
  const PlayerBase* p = PlPlayer();
  const float frame = p ? MotGetTime(&p->motion) : 0.0f;
  return frame < 0.0f ? 0 : static_cast<int>(frame);
}

void PlRightHandSet(int pose) {
  if (PlayerBase* p = PlPlayer()) p->SetRightHand(pose);
}

void PlPlacementSet(const float position[4], float yaw) {
  PlayerBase* p = PlPlayer();
  if (!p) return;
  const Vec4 at{position[0], position[1], position[2], 1.0f};
  ModelSetPosRotY(p, &at, yaw);
}
