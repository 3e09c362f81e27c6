// Room 0x309: entry 52's enemy of type 0x36 brought in by a camera sequence the first time the player
// reaches area 3; while active it carries item 131's model on its part 17 with a glow. Two one-time
// prompts open doors: a latched one (area 2, set objects 200 and 201) and a plain swing (area 4, set
// object 48). The frame watches for item 131 to be taken, after which rooms 0x30b, 0x30c and 0x30e
// switch their sound sets.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/common/obj_cast.h"
#include "prog/object/model/obj_static_model.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/room/st3/st3_script.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/draw/room_item.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/objects/model_object.h"

namespace {

enum : uint32_t { kFlagLatchDoor = 0, kFlagArrived = 1, kFlagSwingDoor = 3, kFlagSoundSets = 4 };
enum : uint32_t { kProgressTaken = 77, kShopWatch = 25 };
enum : int { kEntry = 52, kEntryAfter = 102, kItem = 131, kType36 = 0x36, kCarrierPart = 17 };
enum : int { kObjLeaf = 200, kObjLatch = 201, kObjSwing = 48 };
enum : uint32_t { kCoreModel = 7, kCoreTexture = 8, kGlowId = 0xC01, kArrivalId = 1 };
constexpr float kLatchTurn = -3.1415927f;

struct R309Work {
  uint32_t carriedEffectGroup;
  uint32_t introEffectGroup;
  ActorHandle enemy;
};
R309Work* g_work = nullptr;

// ---- The carried item --------------------------------------------------------------------------------------

// Item 131's model: from the room's item data with its drawing model, else from the core package.
ModelObject* CarriedModel() {
  const Vec4 at{106.31f, -44.79f, 168.65f, 1.0f}, none{};
  const uint8_t *model = nullptr, *texture = nullptr;
  uint32_t modelLength = 0, textureLength = 0;
  if (RoomItmGet(kItem, &model, &texture, &modelLength, &textureLength) == 1) {
    ModelObject* o = ROOM_CALL(ObjCreateModel, const_cast<uint8_t*>(model), modelLength,
                               const_cast<uint8_t*>(texture), textureLength, &at, &none);
    // The separate drawing model is attached only to a model built from the room's item data; the
    // one from the core package is returned without it.
    if (o) ModelPmdAttach("XFile\\Obj\\id\\idm083.pmd", o, nullptr, MODEL_PMD_CLASS_ROOM);
    return o;
  }
  model = CoreDataSlot(kCoreModel, &modelLength);
  texture = CoreDataSlot(kCoreTexture, &textureLength);
  if (!model || !texture) {
    // A missing core slot is reported and gives a null model. CarryItem then still follows the
    // enemy to its end, without a model or glow.
    RoomFault("carried model core slots %u and %u", kCoreModel, kCoreTexture);
    return nullptr;
  }
  return ROOM_CALL(ObjCreateModel, const_cast<uint8_t*>(model), modelLength, const_cast<uint8_t*>(texture),
                   textureLength, &at, &none);
}

// Follows the enemy for as long as it is active, through a handle of its own. The model and glow
// are made once, the task then polls each frame, and both are given up when the enemy is gone.
void CarryItem(uint32_t entry) {
  EvtWait(1);
  ActorHandle carrier;
  ActorBindEnemyEx(&carrier, static_cast<int>(entry), -1, 0);
  if (!ActorIsActive(&carrier)) return EvtTaskEnd();
  ModelObject* carried = CarriedModel();
  if (carried) {
    ObjSetOwner(carried, ActorGet(&carrier), kCarrierPart);
    carried->SetPauseRun(1);
    // The group number is kept because the glow is ended by group further down, together with the
    // model's release.
    g_work->carriedEffectGroup = RoomEffectGroup();
    RoomEffect(carried, 0, 45, kGlowId, g_work->carriedEffectGroup);
  }
  while (ActorIsActive(&carrier)) EvtWait(1);
  if (carried) {
    ObjReleaseOwn(carried);
    RoomEffectsEnd(g_work->carriedEffectGroup);
  }
  // Puts back to 0 the flag that ArrivalDone may have raised for this entry.
  EmSetEntrySetFlag(static_cast<int>(entry), 0);
  EvtTaskEnd();
}

// ---- The arrival -------------------------------------------------------------------------------------------

void BindEnemy() {
  R309Work& w = *g_work;
  ActorBindEnemy(&w.enemy, kEntry, -1, 1, 1, 1);
  ActorSetStatus(&w.enemy, 1);
}

void ArrivalDone(uint32_t) {
  R309Work& w = *g_work;
  // A live enemy means that Area3Arrival got as far as binding it and starting CarryItem, so only
  // its run through the pause is ended. After an earlier skip both steps are made up here, so
  // CarryItem is started by one branch or the other, not by both.
  if (ActorIsLive(&w.enemy)) {
    ActorSetPauseRun(&w.enemy, 0);
  } else {
    BindEnemy();
    RoomStart(CarryItem, kEntry);
  }
  // Entry 52's flag is raised only if the placement copy with entry 102 reports success.
  if (St3PlacementCopy(kEntry, kEntryAfter)) EmSetEntrySetFlag(kEntry, 1);
  RoomEffectsEnd(w.introEffectGroup);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Area3Arrival(uint32_t) {
  R309Work& w = *g_work;
  RoomFlagOn(kFlagArrived);
  // Taken before the skip is armed, since ArrivalDone ends this group even when the effect has not
  // started yet.
  w.introEffectGroup = RoomEffectGroup();
  RoomSkipArm(ArrivalDone, -1);
  SceEventLock(0);
  RoomCamera(1);
  RoomCameraWait();
  RoomEffect(nullptr, 1, 0, kArrivalId, w.introEffectGroup);
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  RoomCamera(2);
  // The enemy is brought in 45 frames into camera 2 and not at its start.
  EvtWait(45);
  BindEnemy();
  ActorSetPauseRun(&w.enemy, 1);
  RoomStart(CarryItem, kEntry);
  RoomCameraWait();
  RoomCamera(3);
  RoomCameraWait();
  RoomSkipDisarm();
  ArrivalDone(0);
}

// ---- Music, item 131 and the doors -------------------------------------------------------------------------

void BgmWatch(uint32_t) {
  // Makes a single pass: the music starts once ActorNearestToPlayer finds an enemy and stops when
  // no enemy of type 0x36 is counted. The task then ends and does not wait for another enemy.
  EvtWait(30);
  while (!ActorNearestToPlayer(nullptr)) EvtWait(1);
  ROOM_CALL(BgmRoomPlay, 1, 3, 1);
  while (SceCountEnemies(kType36, -1) != 0) EvtWait(1);
  ROOM_CALL(BgmRoomStop, 3);
  EvtTaskEnd();
}

void WaitItem131(uint32_t) {
  while (!GameProgressFlagTest(kProgressTaken)) EvtWait(1);
  // Remembers that the switch was made, so R309Init does not start this task again.
  RoomFlagOn(kFlagSoundSets);
  for (uint16_t room : {0x30e, 0x30b, 0x30c}) ROOM_CALL(BgmSetRoomSoundSet, room, 1);
  EvtTaskEnd();
}

// Prompt argument 1 is the plain swing and 0 the latched door; other values do nothing. atOnce is
// 0 for a door opened in play and 1 for one put in its open state.
void Door(uint32_t which, int atOnce) {
  if (which == 1) return SceDoorAnimate(9, atOnce, 24, kObjSwing, -1, -1);
  if (which != 0) return;
  // The attach is tested first because the latch must be joined to the leaf in both cases; only
  // the sound and the half turn are left out when atOnce is set.
  if (St3LatchAttach(kObjLeaf, kObjLatch) && !atOnce) {
    RoomSound(0);
    St3LatchTurn(kObjLatch, Vec4{kLatchTurn, 0.0f, 0.0f, 0.0f});
  }
  SceDoorAnimate(2, atOnce, 1, kObjLeaf, -1, -1);
}

void DoorOpen(uint32_t which) { Door(which, 0); }
// Runs as a task and ends itself, unlike DoorOpen.
void DoorSetOpen(uint32_t which) {
  Door(which, 1);
  EvtTaskEnd();
}

}  // namespace

void R309Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  if (RoomFlagIs(kFlagArrived)) {
    RoomStart(CarryItem, kEntry);
    // A negative list number is not passed on to the killed test. For a valid list in which entry
    // 52 is already killed, the entry's flag is cleared.
    const int8_t list = g_SystemWork->game.enemySetList;
    if (list >= 0 && EmSetIsKilled(kEntry, list)) EmSetEntrySetFlag(kEntry, 0);
  } else {
    // The module for type 0x36 is fetched here only while the arrival is still to come.
    ROOM_CALL(ReadModuleGet, kType36, nullptr, 0);
    RoomAreaSet(3, Area3Arrival);
  }
  RoomStart(BgmWatch);
  SceAreaOneShot(2, 129, kFlagLatchDoor, 4, DoorOpen, DoorSetOpen, 0, 0);
  SceAreaOneShot(4, 133, kFlagSwingDoor, 5, DoorOpen, DoorSetOpen, 1, 0);
  if (!RoomFlagIs(kFlagSoundSets)) RoomStart(WaitItem131);
}

void R309Frame() {
  // Nothing is looked up once progress flag 77 is set, or before shop flag 25 is. Without the
  // second test, a drop that is merely absent would count as taken.
  if (GameProgressFlagTest(kProgressTaken) || !ShopFlagTest(kShopWatch)) return;
  // No drop of item 131 left means it was taken. Raising flag 77 also releases WaitItem131, which
  // polls it.
  if (!AreaDropFind(kItem, -1)) RoomProgressOn(kProgressTaken);
}
