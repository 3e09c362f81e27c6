// Least bodies of the world core, until it is built.
#include "prog/runtime/services/svc_world.h"

#include "prog/runtime/memory/vecmath.h"

void OverlayStep() {}
void OverlayDraw() {}
void OverlayReset() {}
void OverlayColourSet(uint32_t) {}
void WorldSpriteSlotsClear() {}
void WorldSpriteCountersReset() {}
void WorldUnitPoolClear() {}
void WorldDmaQueueDrain() {}

int AreaShapeContains(const uint8_t*, const Vec4*) { return 0; }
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
void CamRoomDataSet(const uint8_t*, uint32_t) {}
void CamCoreDataSet(const uint8_t*) {}
void CamReturnIfOverride() {}
void SupportPoolInit(uint32_t) {}
void SupportPoolUpdate() {}
void WorldTransferQueueStop() {}

// The camera controller (areas, modes, movers, motion cameras): no block of its own yet.
#include "prog/world/view/cam_hooks.h"
void CamControllerPreStep() {}
void CamControllerUpdate() {}
const CamBlock* CamControllerBlock() { return nullptr; }
const CamBlock* CamControllerTakeOverride() { return nullptr; }
void CamMotionCamAdd(MotCameraRecord*, ModelObject*) {}
void CamMotionCamRemove(MotCameraRecord*, ModelObject*) {}

// The enemy framework's segment tests against boxes and cylinders: no hit yet.
#include "prog/world/collision/hit_body.h"
int EmSegBoxTest(const Vec4*, const Vec4*, const Mtx44*, const Vec4*, Vec4*, float, float, float) { return 0; }
int EmSegCylinderTest(const Vec4*, const Vec4*, const Vec4*, const Vec4*, Vec4*, float) { return 0; }

// The room's camera start: until the controller is built, only the shake slots are cleared.
#include "prog/world/view/cam_shake.h"
void CamInitRoom() { CamShakeReset(); }

// The scenario engine: the room camera's number and the countdown run by frames.
int CamCurrentNumber() { return -1; }
void CountdownStart(int) {}
void CountdownStop() {}
int CountdownRunning() { return 0; }
