// Room 0x211: two sockets (areas 4 and 5) take items 110 and 111, each shown in place as a model;
// with both in, the barrier (set object 27) rises away and lock 61 opens for good; until then area 0
// only answers with a message. Two pairs of cabinet doors, and six enemies placed at entry once both
// items are in hand or in place. Without the game variant socket 0 is filled from the start and set
// object 32 stands with its collision.
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/model_object.h"

namespace {

// Room flags 0 and 1 are not named here: they stand for the filled sockets and are addressed by
// socket index. Game flags 0 and 1 use the same index but also count an item still in hand.
enum : uint32_t { kFlagRisen = 2, kFlagCabinetA = 3, kFlagCabinetB = 4, kGlobalSkipped = 10, kLockBarrier = 61 };
enum : int { kObjBarrier = 27, kObjExtra = 32, kBlockExtraHit = 1 };
enum : uint32_t { kEffectId = 1, kEffectGroup = 2, kUnitSocketModel = 0x4000 };
constexpr float kBarrierTop = 4600.0f, kBarrierStep = 30.0f;

// message and camera go together when the item is put in; checkCamera is the view SocketCheck uses
// while the socket is still empty.
struct Socket {
  uint16_t item;
  int modelBlock, textureBlock;
  Vec4 at;
  const char* model;
  int message, camera, checkCamera;
};
constexpr Socket kSockets[2] = {
    {110, 27, 28, {12229.0f, 1469.0f, -20709.0f, 1.0f}, "XFile\\Obj\\id\\idm06e.pmd", 1, 10, 8},
    {111, 29, 30, {6244.0f, 1403.0f, -20920.0f, 1.0f}, "XFile\\Obj\\id\\idm06f.pmd", 2, 9, 7}};
constexpr int kGroup[] = {170, 171, 172, 173, 174, 175};

struct R211Work {
  uint32_t riseSound;
};
R211Work* g_work = nullptr;

// Decides in R211Init whether socket 0 has to be filled by the player.
bool Variant() { return g_SystemWork->game.normalDifficulty != 0; }

// The socket's item shown in place, held through pauses.
void SocketModel(int s) {
  const Socket& k = kSockets[s];
  const Vec4 still{};
  ModelObject* m = RoomSetObjFromBlocks(k.modelBlock, k.textureBlock, k.at, still, k.model);
  // The model is for show: ItemWait sets the room flag before it comes here, so the puzzle goes on
  // without it.
  if (!m) return;
  m->flags |= kUnitSocketModel;
  RoomPauseRun(m, 1);
}

// ---- The barrier ----------------------------------------------------------------------------------------

uint32_t BarrierSound(int n) {
  const ModelObject* barrier = SetObjGet(kObjBarrier);
  return RoomSound(n, barrier ? &barrier->position : nullptr);
}

// The common end of the scene, reached through the skip armed in RiseScene or by its direct call.
// After a skip it also plays the closing sound and ends the effects, which the cut-off scene did
// not get to.
void RiseEnd(uint32_t) {
  if (ModelObject* barrier = SetObjGet(kObjBarrier)) RoomUnitShow(barrier, false);
  if (FlagArrayTest(kGlobalSkipped)) {
    BarrierSound(1);
    RoomEffectsEnd(kEffectGroup);
  }
  CamReturnToArea(0);
  // Room flag 2 is what R211Init looks at on a later entry to hide the barrier and leave the
  // message off area 0.
  RoomFlagOn(kFlagRisen);
  RoomDoorUnlockOn(kLockBarrier);
  AreaClearCallback(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void RiseScene() {
  SceEventLock(1);
  RoomCamera(4);
  g_work->riseSound = BarrierSound(0);
  RoomEffect(nullptr, 1, 0, kEffectId, kEffectGroup);
  RoomSkipArm(RiseEnd, kGlobalSkipped);
  // The height is tested before the step, so the barrier may end a little above the bound: from y
  // 0 it would take 154 steps of 30 and stop at 4620. A missing barrier ends the loop at once.
  while (ModelObject* barrier = RoomSetObjMoved(kObjBarrier)) {
    if (barrier->position.y >= kBarrierTop) break;
    barrier->position.y += kBarrierStep;
    barrier->Update();
    EvtWait(1);
  }
  // Disarmed before the closing steps, so that a late skip cannot run RiseEnd a second time beside
  // the direct call.
  RoomSkipDisarm();
  BarrierSound(1);
  RoomCameraWait();
  RiseEnd(0);
}

// ---- The sockets ----------------------------------------------------------------------------------------

void ItemWait(uint32_t s) {
  // One such task runs for each socket that was empty at entry, polling for its own item; the mask
  // keeps the index inside the table.
  const Socket& k = kSockets[s & 1];
  while (!ItemTakeUsed(k.item)) EvtWait(1);
  AreaEnable(4 + static_cast<int>(s & 1), 0);
  RoomFlagOn(s & 1);
  SocketModel(static_cast<int>(s & 1));
  SceMessageEx(k.message, k.camera, 7, 0);
  // Each task tests this after setting its own flag, so the rise is started by whichever item goes
  // in last. With socket 0 filled from the start, item 111 alone is enough.
  if (RoomFlagIs(0) && RoomFlagIs(1)) {
    EvtWait(30);
    RiseScene();
  }
  EvtTaskEnd();
}

// Only shows the socket and, if its item is carried, opens the item screen. The item is placed by
// ItemWait, once ItemTakeUsed reports it used.
void SocketCheck(uint32_t s) {
  if (s > 1) return EvtTaskEnd();
  SceMessageEx(0, kSockets[s].checkCamera, -1, 0);
  if (ItemCount(kSockets[s].item) > 0) St2ItemScreen();
  EvtTaskEnd();
}
void Area4Socket(uint32_t) { SocketCheck(0); }
void Area5Socket(uint32_t) { SocketCheck(1); }

void Area0Message(uint32_t) {
  SceMessageEx(3, 255, 2, 0);
  EvtTaskEnd();
}

// ---- The cabinets ---------------------------------------------------------------------------------------

void Doors(uint32_t pair, int atOnce, int sound) {
  if (pair > 1) return;
  // Pair 0 moves doors 122 and 121, pair 1 doors 123 and 124.
  const int first = pair ? 123 : 122, second = pair ? 124 : 121;
  RoomTrace("SceDoorAnimate 0 %d %d %d %d", atOnce, sound, first, second);
  SceDoorAnimate(0, atOnce, sound, first, second, -1);
}
void DoorsOpen(uint32_t pair) { Doors(pair, 0, 26); }
// The silent form: the doors are set at once with no sound, and unlike DoorsOpen it ends its task
// itself.
void DoorsOpened(uint32_t pair) {
  Doors(pair, 1, -1);
  EvtTaskEnd();
}

}  // namespace

void R211Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  // Must come before the socket loop, which then finds room flag 0 set and treats socket 0 as
  // filled.
  if (!Variant()) {
    RoomFlagOn(0);
    RoomSetObjShow(kObjExtra, true);
    uint32_t length = 0;
    const uint8_t* mesh = RoomDataBlock(kBlockExtraHit, &length);
    if (!mesh || !ROOM_CALL(HitObjCreate, &HitSysSat, mesh, length, nullptr, nullptr, 1))
      RoomFault("collision block %d", kBlockExtraHit);
  } else {
    RoomSetObjShow(kObjExtra, false);
  }
  for (uint32_t s = 0; s < 2; ++s) {
    const int area = 4 + static_cast<int>(s);
    // A filled socket gets its model and no area; an empty one gets its area handler and a waiting
    // task.
    if (RoomFlagIs(s)) {
      RoomGlobalOn(s);
      AreaEnable(area, 0);
      SocketModel(static_cast<int>(s));
    } else {
      RoomAreaSet(area, s ? Area5Socket : Area4Socket);
      RoomStart(ItemWait, s);
      if (ItemCount(kSockets[s].item) > 0) RoomGlobalOn(s);
    }
  }
  if (RoomFlagIs(kFlagRisen)) {
    if (ModelObject* barrier = SetObjGet(kObjBarrier)) RoomUnitShow(barrier, false);
  } else {
    RoomAreaSet(0, Area0Message);
  }
  // Reads the game flags the loop above has just set, so it has to follow it. Item 110 in its
  // socket and item 111 in hand is enough to place the enemies.
  if (FlagArrayTest(0) && FlagArrayTest(1))
    for (int entry : kGroup) ActorFindEnemy(entry, -1, 0, 1, 0);
  SceAreaOneShot(7, 128, kFlagCabinetA, 6, DoorsOpen, DoorsOpened, 0, 0);
  SceAreaOneShot(8, 132, kFlagCabinetB, 5, DoorsOpen, DoorsOpened, 1, 0);
}

// The room runs wholly in its tasks and area handlers.
void R211Frame() {}
