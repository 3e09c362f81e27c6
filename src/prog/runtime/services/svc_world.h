// What the runtime calls of the world core. Defined in prog/world.
#pragma once

#include <cstdint>

void OverlayStep();
void OverlayDraw();
void OverlayReset();
void OverlayColourSet(uint32_t rgb);
// The full-screen fill: registered by the frame draw while it is shown; forgotten at a soft reset.
void ScreenFillDraw();
void ScreenFillReset();
// The render-texture slots: sized at start-up, freed at every room load and soft reset.
void RenderTexInitAll();
void RenderTexReset();
void WorldSpriteSlotsClear();
void WorldSpriteCountersReset();
void WorldUnitPoolClear();
void CameraReset();
void WorldDmaQueueDrain();
// The cloth records: freed at a new game, a soft reset and a room load; drawn cloths registered
// once a frame by the frame draw (prog/world/cloth/cloth.h).
void ClothResetAll();
void ClothRegisterDraw();

// What the frame draw, the room blocks and the shadows use of the world core.
struct Vec4;
// 1 when the point lies in the 48-byte area shape (quad or cylinder), else 0.
int AreaShapeContains(const uint8_t* shape, const Vec4* point);
// The height of the floor below a point, searched between the two ranges.
float WorldFloorHeight(const Vec4* position, float rangeLow, float rangeHigh);
// Registers the sprite slots marked visible.
void SpriteSlotsDraw();
// The per-frame placement of the render-texture slots, and slot n's render target (null outside 0
// to 7).
class DwrRenderTarget;
void RenderTexFrame();
DwrRenderTarget* RenderTexSlotTarget(int n);
// The render target of slot n as the texture that models draw with (null when it has none).
class DwrTexture;
DwrTexture* RenderTexSlotTexture(int n);
// Registers the draw of a model object (a ModelObject) in its ordering table; the model draw's
// texture-swap nodes are taken from the start again every frame.
void ModelDrawRegister(void* model);
void ModelDrawFrameReset();

// The PC model instances and their cache of loaded models (prog/world/model/model_pmd.h).
class DwrModel;
void ModelPmdDestroy(DwrModel* instance);  // null: every instance
void ModelPmdCacheRelease(int cacheClass);  // 0: every cached model, 1: the room's
void ModelPmdReleaseAll();
void ModelPmdCacheReset();
void ModelPortraitRelease();

// ---- Used by the game state machine, the game over and the timed combat mode ----------------------

// The on-screen display: reset with the HUD layout set 33, re-initialised while that set is loaded.
void HudInit();
void HudReload();
void HudFirstFlagClear();
// The countdown display: frames = ((minutes * 60 + seconds) * 100 + hundredths) * 0.3 + 0.5.
void CountdownInit(int minutes, int seconds, int hundredths);
void CountdownGetInit(int* minutes, int* seconds, int* hundredths);
int CountdownGetFrames();
void CountdownShow();
void CountdownHide();  // with a 30-frame fade
void ActionPromptReset();
void ActionPromptUpdate();
// The room camera from the room's "CAM" block and the core data's camera block (null: none).
void CamRoomDataSet(const uint8_t* block, uint32_t length);
void CamCoreDataSet(const uint8_t* block);
void CamInitRoom();
void CamUpdate();
void CamReturnIfOverride();
// The room's unit pools, each resized to count units from the current memory area: model nodes
// (pool 0 the first, 1 the second) and support objects.
void ModelNodePoolInit(int pool, uint32_t count);
void SupportPoolInit(uint32_t count);
void SupportPoolUpdate();
// The collision systems (0 walls and floors from "SAT", 1 the second from "EAT"), each sized to count
// objects with the room's block as object 0. ROOM_BLOCK_TAKEN, or ROOM_BLOCK_REFUSED (a missing or bad
// block, named in RoomBlockLastError): the system then stays empty.
int HitSystemInit(int system, uint32_t count, const uint8_t* block, uint32_t length);
void HitSystemSlotParamsSet();  // the second system's slot rows 2, 4, 5, 6 and 7
void HitSystemSweep(int system);  // the deferred-release step (deleted objects keep their slots)
// Waits for the running entry of the 16-entry transfer queue and drops the queued ones.
void WorldTransferQueueStop();
// The auxiliary-memory transfer queue (prog/world/transfer/aram_queue.h): data control posts, polls
// and cancels on the game's queue, the reader clears it at start-up and steps it every frame.
struct AramQueue;
extern AramQueue g_AramQueue;
void AramQueueClear(AramQueue* queue);
int AramRequestPost(AramQueue* queue, int32_t direction, uint8_t* main, uint32_t aux, uint32_t length,
                    uint8_t immediate);
void AramQueueStep(AramQueue* queue);
int AramRequestDone(AramQueue* queue, int slot);
bool AramRequestCancel(AramQueue* queue, int slot);
int AramQueueInUse(const AramQueue* queue);

// ---- What the model draw reads of a model object (model: a ModelObject) ---------------------------

struct Mtx44;
uint32_t ModelDrawPartCount(const void* model);
// The parts' world matrices in chain order with their translation in PC units (x 0.01), at most max;
// the number written.
uint32_t ModelDrawPartMatrices(const void* model, Mtx44* out, uint32_t max);

// ---- Used by the scenario engine ------------------------------------------------------------------

// The room camera's current camera number (-1 none).
int CamCurrentNumber();
// The countdown run by frames: start (running, with its 10-second mark), stop and clear, running.
void CountdownStart(int frames);
void CountdownStop();
int CountdownRunning();
