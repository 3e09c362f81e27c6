// Least bodies of the world core, until it is built.
#include "prog/runtime/services/svc_world.h"

#include "prog/runtime/memory/vecmath.h"

void WorldSpriteSlotsClear() {}
void WorldSpriteCountersReset() {}
void WorldDmaQueueDrain() {}

void SpriteSlotsDraw() {}

// The game state machine, the game over and the timed combat mode.
void HudInit() {}
void HudReload() {}
void HudFirstFlagClear() {}
void CountdownInit(int, int, int) {}
void CountdownGetInit(int* minutes, int* seconds, int* hundredths) {
  if (minutes) *minutes = 0;
  if (seconds) *seconds = 0;
  if (hundredths) *hundredths = 0;
}
int CountdownGetFrames() { return 0; }
void CountdownShow() {}
void CountdownHide() {}
void ActionPromptReset() {}
void ActionPromptUpdate() {}
void WorldTransferQueueStop() {}


// The enemy framework's segment tests against boxes and cylinders: no hit yet.
#include "prog/world/collision/hit_body.h"
int EmSegBoxTest(const Vec4*, const Vec4*, const Mtx44*, const Vec4*, Vec4*, float, float, float) { return 0; }
int EmSegCylinderTest(const Vec4*, const Vec4*, const Vec4*, const Vec4*, Vec4*, float) { return 0; }

// The scenario engine: the countdown run by frames.
void CountdownStart(int) {}
void CountdownStop() {}
int CountdownRunning() { return 0; }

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
const uint8_t* WeaponDataSlot(uint32_t) { return nullptr; }
void HudShow(int) {}
