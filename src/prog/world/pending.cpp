// Least bodies of the world core, until it is built.
#include "prog/runtime/services/svc_world.h"

#include "prog/runtime/memory/vecmath.h"

void WorldSpriteSlotsClear() {}
void WorldSpriteCountersReset() {}
void SpriteSlotsDraw() {}



// The partner's damage area, the doors and the chains as the camera reads them, until they are built.
#include "prog/runtime/memory/work.h"
#include "prog/world/world_services.h"
void PartnerDamage(int, int, int, int, float) {}
bool EmChainMovement(const ModelObject*, Vec4*) { return false; }

// What the HUD and the action prompts read of the player, the trigger areas, the event tasks and the
// items, until they are built.
void CamCrouchViewStart() {}
HudWeaponInfo HudWeaponQuery() { return HudWeaponInfo{}; }
bool PlHeldWeaponGet(PlHeldWeapon*) { return false; }

// The HUD's overlay element and its animated showing, for the option screen and the sub-screens.
// (declared in prog/menu/menu_services.h, which this library cannot include)
void HudOverlaySave() {}
void HudOverlayRestore() {}
void HudShowAnimated() {}

// The area camera's override around a sub-screen visit, until its mover is built: nothing is kept,
// the start raises its two status flags.
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/camera/cam_controller.h"
void CamAreaOverrideSave(uint32_t* a, uint32_t* b) {
  if (a) *a = 0;
  if (b) *b = 0;
}
void CamAreaOverrideStart(uint32_t, uint32_t, const Vec4*, const Vec4*) {
  StatFlagSet(21);
  StatFlagSet(16);
}
void CamMoverSetParams(float, float, float, float) {}
