// Room 0x50b: the item carrier. The first step into area 25 shows entry 160 carrying a glowing item;
// once the item it drops is taken (item area 128) the room records it, hides the carried model, kills
// the glow and switches the sound set. A hanging prop and a linked double door at every entry; the
// battle music follows the enemies after the cut-in.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/model/obj_static_model.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_middle.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/emitter/snd_emitter.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"

namespace {

// Takes the room through three stages kept in room flags: before the cut-in, carrier at large,
// item taken. CutIn spawns the carrier and starts ItemWatch, and CutInEnd opens areas 26 and 0,
// whose handlers Spawn and Door choose their behaviour by the item flag. R50bInit rebuilds the
// same arrangement from the flags on later visits. BattleMusic runs beside this and reads the
// flags to decide when to play and which sound set to use.
enum : uint32_t { kFlagCarrierBound = 0, kFlagItemTaken = 1, kFlagCutIn = 2 };
enum : uint32_t { kGlobalCutIn = 2, kGlobalSoundSet = 3, kProgressShop = 194, kShopFlag = 149 };
enum : uint16_t { kRoom = 0x50b };
enum : uint8_t { kModuleCarrier = 0x16 };
enum : int { kEntryCarrier = 160, kItemArea = 128, kBlockItemModel = 32, kBlockItemTexture = 33 };
enum : uint32_t { kGlowEffectId = 0x801 };
constexpr char kItemModel[] = "XFile\\Obj\\obm\\obma200.pmd";

struct R50bWork {
  ActorHandle carrier, guardA, guardB;
  ModelData* itemModel;  // used only while the carrier is live (the carrier owns the node)
  uint8_t glowGroup;
  MotionData propMotions[3];
};
R50bWork* g_work = nullptr;

// The handle is tested at each use, since the item may be taken after the carrier is gone; the
// caller then has no model to change.
ModelData* ItemModel() { return ActorGet(&g_work->carrier) ? g_work->itemModel : nullptr; }

// Started by SpawnCarrier on the visit with the cut-in and by R50bInit on later ones; the two
// branches there exclude each other.
void ItemWatch(uint32_t) {
  while (!AreaIsItemTaken(kItemArea)) EvtWait(1);
  RoomFlagOn(kFlagItemTaken);
  if (ModelData* m = ItemModel()) m->flags &= ~MODEL_DATA_FLAG8;
  RoomEffectsEnd(g_work->glowGroup);
  EvtTaskEnd();
}

// The carrier bound (waiting a frame while its entry's character stands), the carried room object on
// its joint 2 with the glow, and the item model appended to it.
void SpawnCarrier() {
  if (RoomFlagIs(kFlagItemTaken)) return;
  if (!EmFindBySetNo(kEntryCarrier)) EvtWait(1);
  ROOM_CALL(ActorBindEnemy, &g_work->carrier, kEntryCarrier, -1, 0, 1, 1);
  ModelObject* carrier = ActorGet(&g_work->carrier);
  // Without a live carrier nothing below happens, ItemWatch included. CutIn has already set its
  // flag by then, so the next R50bInit starts the watch instead.
  if (!ActorIsLive(&g_work->carrier) || !carrier) return;
  RoomFlagOn(kFlagCarrierBound);
  uint32_t ml = 0, tl = 0;
  const uint8_t* model = CoreDataSlot(CORE_SLOT_COMMON_MODEL, &ml);
  const uint8_t* texture = CoreDataSlot(CORE_SLOT_COMMON_TEXTURE, &tl);
  ModelObject* carried = nullptr;
  if (model && texture) {
    const Vec4 at{0.0f, -40.0f, 230.0f, 1.0f};
    carried = ROOM_CALL(ObjCreateModel, const_cast<uint8_t*>(model), ml, const_cast<uint8_t*>(texture), tl, &at, nullptr);
  }
  if (carried) {
    ObjSetOwner(carried, carrier, 2);
    carried->SetPauseRun(1);
  } else {
    RoomFault("no carried model");
  }
  uint32_t il = 0, itl = 0;
  uint8_t* item = RoomDataBlock(kBlockItemModel, &il);
  uint8_t* itemTexture = RoomDataBlock(kBlockItemTexture, &itl);
  // Needs both blocks; if either is missing the model stays null, the fault is reported and the
  // carrier goes on without it.
  g_work->itemModel = item && itemTexture ? ModelDataCreate(g_DataPool, item, il, itemTexture, itl) : nullptr;
  if (g_work->itemModel) {
    ROOM_CALL(ModelPmdAttach, kItemModel, carrier, g_work->itemModel, MODEL_PMD_CLASS_ROOM);
    ModelAddData(carrier, g_work->itemModel);
  } else {
    RoomFault("item model blocks %d and %d", kBlockItemModel, kBlockItemTexture);
  }
  // Kept in the work block because ItemWatch later ends the glow by this group number.
  g_work->glowGroup = static_cast<uint8_t>(RoomEffectGroup());
  if (carried) RoomEffect(carried, 0, 45, kGlowEffectId, g_work->glowGroup);
  // Started even if a model failed to load, so that taking the item is still recorded.
  RoomStart(ItemWatch);
}

// With the item taken it binds entries 162 and 164; before that it brings in 161, 163, 165 and
// 166. Either way there is a wait of one between entries, three waits for the four.
void Spawn(uint32_t) {
  if (RoomFlagIs(kFlagItemTaken)) {
    ROOM_CALL(ActorBindEnemy, &g_work->guardA, 162, -1, 1, 1, 1);
    EvtWait(1);
    ROOM_CALL(ActorBindEnemy, &g_work->guardB, 164, -1, 1, 1, 1);
  } else {
    bool first = true;
    for (int entry : {161, 163, 165, 166}) {
      if (!first) EvtWait(1);
      first = false;
      St5BringIn(entry);
    }
  }
  EvtTaskEnd();
}

// Until the item is taken the door only gives message 0; afterwards it hands over to AreaTrigger.
void Door(uint32_t) {
  if (RoomFlagIs(kFlagItemTaken))
    ROOM_CALL(AreaTrigger, 0);
  else
    RoomMessage(0, 0);
  EvtTaskEnd();
}

// Areas 26 and 0 once the cut-in has run: at its end, and at every later entry.
void ArmAfterCutIn() {
  RoomAreaSet(26, Spawn);
  RoomAreaSet(0, Door);
}

// Serves both as the skip handler and as the normal end of CutIn, and ends the task in either
// case.
void CutInEnd(uint32_t) {
  CamReturnToArea(0);
  SceEventUnlock(0);
  ActorSetPauseRun(&g_work->carrier, 0);
  St5BringIn(167);
  EvtWait(1);
  // Looked up one wait after entry 167 is brought in; if no enemy is found, or the bind fails, the
  // step is passed over.
  if (EnemyBase* e = ActorFindEnemy(168, -1, 0, 1, 1)) {
    ActorHandle next{};
    if (ActorBindUnit(&next, e, 0)) ActorCallOp12(&next);
  }
  EvtWait(1);
  ArmAfterCutIn();
  // From here BattleMusic depends on ActorNearestToPlayer alone.
  RoomGlobalOff(kGlobalCutIn);
  EvtTaskEnd();
}

// The room flag goes up first and releases BattleMusic from its opening wait; the global flag
// follows once SpawnCarrier is done and holds the music on until CutInEnd clears it.
void CutIn(uint32_t) {
  RoomFlagOn(kFlagCutIn);
  SpawnCarrier();
  RoomGlobalOn(kGlobalCutIn);
  EvtWait(1);
  ROOM_CALL(SndAmbienceSetVolume, 0, 1, 200);
  SceEventLock(0);
  ActorCallOp12(&g_work->carrier);
  ActorSetPauseRun(&g_work->carrier, 1);
  RoomEffect(nullptr, 1, 9, 1, 3);
  // All four routine values are replaced, so no step of the enemy's previous routine is left over.
  if (EnemyBase* c = ActorGetEnemy(&g_work->carrier)) {
    c->routine[0] = 1, c->routine[1] = 90, c->routine[2] = 0, c->routine[3] = 0;
  }
  // Armed after the lock and the pause setting, both of which CutInEnd reverses.
  RoomSkipArm(CutInEnd, -1);
  RoomCamera(12);
  RoomCameraWait();
  RoomSkipDisarm();
  CutInEnd(0);
}

void BattleMusic(uint32_t) {
  while (!RoomFlagIs(kFlagCutIn)) EvtWait(1);
  // Music calls are made only when the state changes, with on remembering the last one.
  for (bool on = false;; EvtWait(1)) {
    const bool near = FlagArrayTest(kGlobalCutIn) || ActorNearestToPlayer(nullptr);
    if (near && !on) {
      // The sound set changes only as music starts. If the item is taken while music plays, the
      // old set carries on; once near turns false the music stops, and the next start switches to
      // set 1 before BgmRoomPlay. Global flag 3 keeps this from being repeated.
      if (RoomFlagIs(kFlagItemTaken) && !FlagArrayTest(kGlobalSoundSet)) {
        RoomGlobalOn(kGlobalSoundSet);
        ROOM_CALL(BgmSetRoomSoundSet, kRoom, 1);
      }
      ROOM_CALL(BgmRoomPlay, 1, 0, 1);
      on = true;
    } else if (!near && on) {
      ROOM_CALL(BgmRoomStop, 3);
      on = false;
    }
  }
}

}  // namespace

// Leaves g_work null if no work block is available, which is why R50bFrame tests it.
void R50bInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  RoomAreasEnable({1, 8, 6, 24, 3, 4, 7}, 0);
  ROOM_CALL(ReadModuleGet, kModuleCarrier, nullptr, 0);
  if (!RoomFlagIs(kFlagCutIn)) {
    RoomAreaSet(25, CutIn);
  } else {
    ArmAfterCutIn();
    if (!RoomFlagIs(kFlagItemTaken)) RoomStart(ItemWatch);  // the item may still be taken on a later visit
  }
  // Covers entries made after the item was taken, when global flag 3 may already be up and
  // BattleMusic would not switch the set.
  if (RoomFlagIs(kFlagItemTaken)) ROOM_CALL(BgmSetRoomSoundSet, kRoom, 1);
  for (int n : {0, 1}) ROOM_CALL(SndEmitterEnable, n, 0);
  // The blocks are passed in the order 29, 31, 30, not ascending. propMotions sits in the work
  // block so that it outlasts this call.
  const int motions[3] = {29, 31, 30};
  St5HangingProp(27, 28, Vec4{38391.0f, -5950.0f, -38581.0f, 1.0f}, -0.49f, motions, g_work->propMotions);
  RoomStart(BattleMusic);
  EnemyBase* left = nullptr;
  EnemyBase* right = nullptr;
  // The pair is linked only if both door slots yield a door; otherwise they are left separate
  // without a report.
  if (EtcGetDoor(1, &left) && EtcGetDoor(2, &right) && left && right) ROOM_CALL(EmDoorLinkPair, left, right);
}

// Both conditions are tested on every call, so they may come true in either order; the last test
// stops the progress flag from being set again.
void R50bFrame() {
  if (g_work && RoomFlagIs(kFlagItemTaken) && ShopFlagTest(kShopFlag) && !GameProgressFlagTest(kProgressShop))
    RoomProgressOn(kProgressShop);
}
