// Least bodies of the world core, until it is built.
#include "prog/runtime/services/svc_world.h"

#include "prog/runtime/memory/vecmath.h"

void WorldSpriteSlotsClear() {}
void WorldSpriteCountersReset() {}
void SpriteSlotsDraw() {}



// The partner, the character pool and the HUD as the camera reads them, until they are built.
#include "prog/runtime/memory/work.h"
#include "prog/world/world_services.h"
uint32_t PartnerGetStateBits() { return 0; }
void PartnerDamage(int, int, int, int, float) {}
bool EmChainMovement(const ModelObject*, Vec4*) { return false; }

// What the HUD and the action prompts read of the player, the partner, the trigger areas, the event
// tasks and the items, until they are built.
void CamCrouchViewStart() {}
uint32_t PartnerGetFollowState() { return 0; }
HudWeaponInfo HudWeaponQuery() { return HudWeaponInfo{}; }
bool PlHeldWeaponGet(PlHeldWeapon*) { return false; }

// The HUD's overlay element and its animated showing, for the option screen and the sub-screens.
// (declared in prog/menu/menu_services.h, which this library cannot include)
void HudOverlaySave() {}
void HudOverlayRestore() {}
void HudShowAnimated() {}
