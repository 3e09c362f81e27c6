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
bool EmDoorDirection(const ModelObject*, Vec4*) { return false; }
bool EmChainMovement(const ModelObject*, Vec4*) { return false; }
const uint8_t* WeaponDataSlot(uint32_t) { return nullptr; }

// What the HUD and the action prompts read of the player, the partner, the trigger areas, the event
// tasks and the items, until they are built.
bool PlActionReady() { return true; }
int PlayerHealthBand() {
  const SystemWorkGame& g = g_SystemWork->game;
  if (g.playerKind > 5) return 2;
  const int max = g.playerKind == 1 ? 600 : 1200;
  if (g.playerHp * 3 >= 2 * max) return 0;
  return g.playerHp * 3 < max ? 2 : 1;
}
uint32_t PartnerGetFollowState() { return 0; }
void AreaMarkTriggered(int) {}
void AreaEnable(int, int) {}
void PromptEventStart(void (*)(void*, int32_t), void*, uint8_t, int, int32_t) {}
HudWeaponInfo HudWeaponQuery() { return HudWeaponInfo{}; }
bool PlHeldWeaponGet(PlHeldWeapon*) { return false; }

// The HUD's overlay element and its animated showing, for the option screen and the sub-screens.
// (declared in prog/menu/menu_services.h, which this library cannot include)
void HudOverlaySave() {}
void HudOverlayRestore() {}
void HudShowAnimated() {}
