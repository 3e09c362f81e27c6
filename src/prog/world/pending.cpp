// Least bodies of the world core, until it is built.
#include "prog/runtime/services/svc_world.h"

#include "prog/runtime/memory/vecmath.h"

void WorldSpriteSlotsClear() {}
void WorldSpriteCountersReset() {}
void SpriteSlotsDraw() {}


// The enemy framework's segment tests against boxes and cylinders: no hit yet.
#include "prog/world/collision/hit_body.h"
int EmSegBoxTest(const Vec4*, const Vec4*, const Mtx44*, const Vec4*, Vec4*, float, float, float) { return 0; }
int EmSegCylinderTest(const Vec4*, const Vec4*, const Vec4*, const Vec4*, Vec4*, float) { return 0; }


// The player and partner, the character pool, the weapon package and the HUD as the camera reads
// them, until they are built.
#include "prog/runtime/memory/work.h"
#include "prog/world/world_services.h"
uint32_t PlGetStatus() { return 0; }
int PlIsAiming(const ModelObject*) { return 0; }
float PlGetAimPitch() { return 0.0f; }
uint32_t PlGetWeaponId() { return g_SystemWork->game.weaponId; }
uint32_t PartnerGetStateBits() { return 0; }
void PlStartTraversal(const Vec4*, float, int) {}
void PlEnterSubState17() {}
bool PlTryAreaAction() { return false; }
void PlDamage(int, int, int, int, float) {}
int PlSideSpotCheck() { return 0; }
void PlSetLeftHand(int) {}
void PlWeaponRebind() {}
void PartnerHideAt(const Vec4*, int) {}
bool PartnerIsFree() { return false; }
void PartnerDamage(int, int, int, int, float) {}
bool EmDoorDirection(const ModelObject*, Vec4*) { return false; }
bool EmChainMovement(const ModelObject*, Vec4*) { return false; }
const uint8_t* WeaponDataSlot(uint32_t) { return nullptr; }

// What the HUD and the action prompts read of the player, the partner and the items, until they are
// built.
bool PlActionReady() { return true; }
int PlayerHealthBand() {
  const SystemWorkGame& g = g_SystemWork->game;
  if (g.playerKind > 5) return 2;
  const int max = g.playerKind == 1 ? 600 : 1200;
  if (g.playerHp * 3 >= 2 * max) return 0;
  return g.playerHp * 3 < max ? 2 : 1;
}
uint32_t PartnerGetFollowState() { return 0; }
HudWeaponInfo HudWeaponQuery() { return HudWeaponInfo{}; }
bool PlHeldWeaponGet(PlHeldWeapon*) { return false; }
