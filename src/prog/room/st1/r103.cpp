// Room 0x103: three one-time double doors, the platform mechanism (a shootable target whose hit swings
// a platform up, an item on it and an area that turns it down again; here its state is in progress
// flags 26, 27 and 37, so that room 0x113 shares it, and room 0x105 runs its own on room flags), a breakable prop hung on set object 8, a collectable effect in
// area 128 and the room music after 900 frames.
#include "prog/enemy/base/enemy_base.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/objem/breakprop/em_break_prop.h"
#include "prog/objem/toppler/em_toppler.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st1/st1_script.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/model_object.h"

namespace {

enum : uint32_t { kProgressEntered = 19 };
enum : uint32_t { kShopFlagEffect = 20 };
enum : int { kCoreTargetModel = 7, kCoreTargetTexture = 8, kBreakProp = 19 };
enum : uint16_t { kEtcDestroyed = 0x1 };
enum : uint8_t { kItemAreaLift = 0x10 };
constexpr float kDegree = 0.017453292f;

// The room's work block: the area-128 effect's id.
struct R103Work {
  // Written by R103Init when the effect is spawned and read by Area128Event to end that same
  // effect.
  uint32_t effectId;
};
R103Work* g_work = nullptr;

// Its state in progress flags 26, 27 and 37, shared with room 0x113.
const RoomPlatform kPlatform{82, 83,                               // target, platform
                             138, 158, 6, 3, 10,                   // item areas; hit, lowered, turn areas
                             false, 26, 27, 37, 0, 1,              // progress flags; global flags
                             137, 0, 1.12f, -1.83f,                // item; x axis, up, down
                             -30.0f * kDegree, 1200.0f, {7, 8, 9}, // target's tilt and capsule; sounds
                             5, 4, false};
// The record of the room's mechanism (one a room), set before its set-up script starts.
RoomPlatform g_platform{};

// The argument is ignored: all the platform's tasks share the one record, so starting another
// mechanism would change the record under tasks still running.
const RoomPlatform& Record(uint32_t) { return g_platform; }

// One switch in the record decides where the state lives. This room's record has it false, so
// numbers 26, 27 and 37 are progress flags.
bool FlagIs(const RoomPlatform& r, uint32_t n) { return r.roomFlags ? RoomFlagIs(n) : GameProgressFlagTest(n) != 0; }
void FlagOn(const RoomPlatform& r, uint32_t n) {
  if (r.roomFlags)
    RoomFlagOn(n);
  else
    RoomProgressOn(n);
}

// The platform's swinging part (the first of its set object), its update bit on; null when missing.
ModelPart* Swing(const RoomPlatform& r) { return RoomSetObjPart(r.platform); }
// Axis 2 means z and every other value x. It returns a reference so that the same choice serves
// reading and writing.
float& Angle(ModelPart* p, int axis) { return axis == 2 ? p->rotation.z : p->rotation.x; }
// A missing part reads as angle 0, so loops that must stop in that case test Swing() as well.
float SwingX(const RoomPlatform& r) {
  ModelPart* p = Swing(r);
  return p ? Angle(p, r.axis) : 0.0f;
}
void SetSwingX(const RoomPlatform& r, float x) {
  if (ModelPart* p = Swing(r)) Angle(p, r.axis) = x;
}
// Falls back to the origin when the object is missing, so a sound still gets a valid point.
Vec4 ObjPoint(int n) {
  const ModelObject* o = SetObjGet(n);
  return o ? Vec4{o->position.x, o->position.y, o->position.z, 1.0f} : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

// The item area's item made the platform's item, its pickup model's place copied onto the second
// area's.
void ItemChange(const RoomPlatform& r) {
  AreaRecord* a = AreaFind(r.itemArea);
  if (!a) return RoomFault("no item area %d", r.itemArea);
  AreaSetU16(a, AREA_ITEM_ID, r.item);
  ModelObject* from = AreaGetItemUnit(r.itemArea);
  ModelObject* to = AreaGetItemUnit(r.secondItemArea);
  // The second area's pickup can be moved only when both models exist; the item number above is
  // changed in either case.
  if (from && to) {
    ModelSetPos(to, &from->position);
    ModelSetRot(to, &from->rotation);
    if (r.hideItemModel) RoomUnitShow(from, false);
  }
  RoomTrace("Item %d becomes %d", r.itemArea, r.item);
}
void ItemAreaState(const RoomPlatform& r, uint8_t state) {
  if (AreaRecord* a = AreaFind(r.itemArea)) AreaSetU8(a, AREA_STATE, state);
}
bool ItemTaken(const RoomPlatform& r) { return AreaIsItemTaken(r.itemArea) != 0; }

// Waits for the item area's second flag, then records the change and swaps the item. ItemTask also
// ends by calling it directly, so its task end closes that task too.
void PickupWatch(uint32_t argument) {
  const RoomPlatform& r = Record(argument);
  while (FlagIs(r, r.itemFlag) || !AreaItemFlag2(r.itemArea)) EvtWait(1);
  FlagOn(r, r.itemFlag);
  ItemChange(r);
  EvtTaskEnd();
}

void TurnDown(uint32_t argument) {
  const RoomPlatform& r = Record(argument);
  // Comes on before the turn starts, which makes ItemTask leave its loop and switch off the hit
  // and turn areas while the platform is still moving.
  FlagOn(r, r.downFlag);
  Vec4 at = ObjPoint(r.platform);
  RoomSound(r.sounds[2], &at);
  while (Swing(r) && SwingX(r) >= r.down) {
    // Steps 4 degrees a frame. From 1.12 to -1.83 radians that takes 43 steps, the last of which
    // goes slightly too far.
    SetSwingX(r, SwingX(r) - 4.0f * kDegree);
    EvtWait(1);
  }
  // Corrects the overshoot, so the angle equals the one the set-up task gives on a later visit.
  SetSwingX(r, r.down);
  AreaEnable(r.loweredArea, 1);
  EvtTaskEnd();
}

// Looks after the raised platform: the turn area is off while an item lies ready and on again once
// it is taken. When TurnDown sets its flag, it sets up the item for the lowered state.
void ItemTask(uint32_t argument) {
  const RoomPlatform& r = Record(argument);
  while (!FlagIs(r, r.downFlag)) {
    if (!FlagIs(r, r.itemFlag)) {
      // The two global flags make each change happen once: the first marks the turn area switched
      // off, the second marks it switched back on.
      if (!FlagArrayTest(r.itemOffFlag)) {
        const ModelObject* pickup = AreaGetItemUnit(r.itemArea);
        if (pickup && EmBreakPropGetState(pickup) == 3) AreaEnable(r.turnArea, 0);
        if (AreaItemFlag2(r.itemArea)) {
          AreaEnable(r.turnArea, 0);
          RoomGlobalOn(r.itemOffFlag);
        }
      } else if (!FlagArrayTest(r.itemTakenFlag) && ItemTaken(r)) {
        AreaEnable(r.turnArea, 1);
        RoomGlobalOn(r.itemTakenFlag);
      }
    }
    EvtWait(1);
  }
  ItemAreaState(r, r.loweredState);
  AreaEnable(r.hitArea, 0);
  AreaEnable(r.turnArea, 0);
  // With the item gone there is nothing to watch for or to make reachable.
  if (ItemTaken(r)) return EvtTaskEnd();
  if (FlagIs(r, r.itemFlag)) {
    if (AreaRecord* a = AreaFind(r.itemArea)) AreaSetU8(a, AREA_STATE, AreaU8(a, AREA_STATE) | kItemAreaLift);
    if (ModelObject* pickup = AreaGetItemUnit(r.itemArea)) {
      // Raises the pickup by 10 units from its present place, leaving x and z as they are.
      const Vec4 up{pickup->position.x, pickup->position.y + 10.0f, pickup->position.z, 1.0f};
      ModelSetPos(pickup, &up);
    }
    AreaEnable(r.itemArea, 1);
  }
  PickupWatch(argument);
}

// Covers the time before the target is hit. If the item area's flag comes on early, the item is
// swapped here, while the platform is still down.
void WaitTask(uint32_t argument) {
  const RoomPlatform& r = Record(argument);
  while (!FlagIs(r, r.hitFlag)) {
    if (!FlagIs(r, r.itemFlag) && AreaItemFlag2(r.itemArea)) {
      FlagOn(r, r.itemFlag);
      ItemChange(r);
    }
    EvtWait(1);
  }
  // TargetTask sets the hit flag before the swing begins, so from here on the areas change while
  // the platform is still rising.
  ItemAreaState(r, r.raisedState);
  AreaEnable(r.hitArea, 1);
  // An item already swapped can't be taken while the platform is up; ItemTask enables the area
  // again after it has been lowered.
  if (FlagIs(r, r.itemFlag)) AreaEnable(r.itemArea, 0);
  RoomAreaSet(r.turnArea, TurnDown, ROOM_TASK_PLAIN);
  AreaEnable(r.loweredArea, 0);
  // Goes on as ItemTask within the same task, so that function's end is also this one's.
  ItemTask(argument);
}

// Lays a hit prop over the target, waits for a hit, then swings the platform up and lets it
// rebound.
void TargetTask(uint32_t argument) {
  const RoomPlatform& r = Record(argument);
  ModelObject* target = RoomSetObjMoved(r.target);
  RoomSetObjMoved(r.platform);
  if (!target) {
    RoomFault("no set object %d", r.target);
    return EvtTaskEnd();
  }
  target->rotation.x = r.targetTilt;
  uint32_t modelLength = 0, textureLength = 0;
  const uint8_t* model = CoreDataSlot(kCoreTargetModel, &modelLength);
  const uint8_t* texture = CoreDataSlot(kCoreTargetTexture, &textureLength);
  EnemyBase* prop = nullptr;
  if (model && texture)
    // The prop reads its model data; the core package stays as loaded.
    prop = ROOM_CALL(EmAnimPropCreate,
                     PlacementData{const_cast<uint8_t*>(model), modelLength, const_cast<uint8_t*>(texture), textureLength},
                     &target->position,
                     &target->rotation, 0);
  if (!prop) {
    RoomFault("no target prop");
    return EvtTaskEnd();
  }
  HitShapeInitEx(prop, 0.0f, 0.0f, 50.0f, 100.0f, r.targetLength, 100.0f, 0, 1);
  // The prop may go away while the task waits, so it is looked up through the reference each frame
  // and never kept as a bare pointer.
  RoomUnitRef ref;
  RoomUnitSet(&ref, prop);
  for (;;) {
    EnemyBase* p = RoomUnit<EnemyBase>(ref);
    if (!p) return EvtTaskEnd();
    if (EmAnimPropGetHit(p)) break;
    EvtWait(1);
  }
  RoomEffect(target, 1, 16, 0, 0, nullptr);
  Vec4 at = ObjPoint(r.target);
  RoomSound(r.sounds[0], &at);
  // From now on the target stays out of sight; later visits hide it by the hit flag.
  RoomSetObjShow(r.target, false);
  AreaEnable(r.hitArea, 1);
  FlagOn(r, r.hitFlag);
  for (float speed = 0.0f; Swing(r);) {
    // The swing gathers speed by 1 degree a frame, so after 1, 2 and 3 frames it has turned 1, 3
    // and 6 degrees.
    speed += kDegree;
    const float x = SwingX(r) + speed;
    // A step beyond the upper angle is not written; the exact angle is set after the loop.
    if (x > r.up) break;
    SetSwingX(r, x);
    EvtWait(1);
  }
  SetSwingX(r, r.up);
  at = ObjPoint(r.platform);
  RoomSound(r.sounds[1], &at);
  RoomEffect(SetObjGet(r.platform), 1, 17, 0, 0, nullptr);
  // The four offsets add up to 0: down 4 and 1.5 degrees, then up 1.5 and 4, which ends at the
  // upper angle again.
  for (float bounce : {-4.0f, -1.5f, 1.5f, 4.0f}) {
    SetSwingX(r, SwingX(r) + bounce * kDegree);
    EvtWait(1);
  }
  EvtTaskEnd();
}

void MusicTask(uint32_t) {
  EvtWait(900);
  ROOM_CALL(BgmRoomPlay, 1, 15, 1);
  EvtTaskEnd();
}

void Area128Event(uint32_t) {
  ROOM_CALL(AreaTrigger, 128);
  RoomEffectsEnd(g_work->effectId);
  EvtTaskEnd();
}

// A door pair's leaves (set objects first << 8 | second) turned open.
void DoorTurn(uint32_t pair, bool animated) {
  St1DoorPairTurn(static_cast<int>(pair >> 8), static_cast<int>(pair & 0xFF), animated);
}
void DoorOpen(uint32_t pair) { DoorTurn(pair, true); }
void DoorSnap(uint32_t pair) {
  DoorTurn(pair, false);
  EvtTaskEnd();
}
// Packs two set objects into one task argument: 87 and 88 give 87 * 256 + 88 = 22360. The second
// must lie in 0 to 255 or it would spill into the first.
constexpr uint32_t Pair(int a, int b) { return static_cast<uint32_t>(a << 8 | b); }

}  // namespace

// Hangs the prop on the given set object unless it was destroyed on an earlier visit, in which
// case nothing is done.
void RoomBreakPropOnObj(int setObject) {
  const uint16_t* word = RoomGetEtcWord(kBreakProp, g_SystemWork->game.currentRoom);
  if (word && (*word & kEtcDestroyed)) return;
  EnemyBase* prop = nullptr;
  if (!EtcGetBreakProp(kBreakProp, &prop)) return RoomFault("no breakable prop %d", kBreakProp);
  ModelObject* holder = SetObjGet(setObject);
  if (!holder) return RoomFault("no set object %d", setObject);
  // The place is relative to the holder, and the height difference keeps the prop where it was: a
  // prop at 1500 on a holder at 1200 gets 300.
  const Vec4 at{-120.0f, prop->position.y - holder->position.y, 0.0f, 1.0f};
  ModelSetPos(prop, &at);
  ROOM_CALL(EmBreakPropAttach, prop, holder, 0, 0);
  EmBreakPropSetSwingMode(prop, 2);
}

EventTaskSlot* RoomPlatformStart(const RoomPlatform& record) {
  // The record must be in place before the task starts, since each platform task reads this copy
  // and not the caller's record.
  g_platform = record;
  return ST1_START(RoomPlatformSetUpTask);
}

// Rebuilds the mechanism from its flags: not yet hit, raised, or lowered. Each state gets its own
// angle, areas and tasks.
void RoomPlatformSetUpTask(uint32_t argument) {
  const RoomPlatform& r = Record(argument);
  AreaEnable(r.secondItemArea, 1);
  RoomSetObjMoved(r.platform);
  if (FlagIs(r, r.hitFlag)) {
    RoomSetObjShow(r.target, false);
    if (FlagIs(r, r.downFlag)) {
      SetSwingX(r, r.down);
      AreaEnable(r.hitArea, 0);
      // When lowered, only the item can still change, and only if it has not been taken.
      if (!ItemTaken(r)) ST1_START(PickupWatch, argument);
    } else {
      SetSwingX(r, r.up);
      // WaitTask does this at the moment of the hit; here it is done again for a platform raised
      // on an earlier visit.
      RoomAreaSet(r.turnArea, TurnDown, ROOM_TASK_PLAIN);
      AreaEnable(r.loweredArea, 0);
      if (FlagIs(r, r.itemFlag)) {
        AreaEnable(r.itemArea, 1);
        AreaEnable(r.itemArea, 0);
        AreaEnable(r.hitArea, 1);
      } else if (AreaItemFlag2(r.itemArea)) {
        AreaEnable(r.hitArea, 1);
        AreaEnable(r.itemArea, 1);
      } else {
        AreaEnable(r.hitArea, 1);
      }
      ST1_START(ItemTask, argument);
    }
  } else {
    // Two tasks share the waiting: one watches the target and moves the platform, the other
    // follows the item and reacts to the hit flag.
    ST1_START(TargetTask, argument);
    ST1_START(WaitTask, argument);
    AreaEnable(r.hitArea, 0);
    AreaEnable(r.itemArea, 1);
  }
  EvtWait(1);
  // The changed item number has to be put into the area again on every visit, because only the
  // flag is kept. It comes a frame after the areas are enabled.
  if (FlagIs(r, r.itemFlag)) ItemChange(r);
  EvtTaskEnd();
}

void R103Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  RoomProgressOn(kProgressEntered);
  ST1_START(MusicTask);
  RoomPlatformStart(kPlatform);
  RoomBreakPropOnObj(8);
  HitSysSetSlotParams(&HitSysEat, 4, &g_RoomWallRow2);  // row 4 takes the water rooms' row-2 values
  EnemyBase* toppler = nullptr;
  if (EtcGetToppler(6, &toppler)) EmTopplerSetZone(toppler, 0.0f, 3000.0f, 0.0f, 3000.0f);
  // Each pair of doors has an animated turn for the moment it opens and an instant one for later
  // visits, both given the same packed pair.
  SceAreaOneShot(7, 146, 0, 10, DoorOpen, DoorSnap, Pair(87, 88), 0);
  SceAreaOneShot(8, 129, 1, 11, DoorOpen, DoorSnap, Pair(89, 90), 0);
  SceAreaOneShot(9, 131, 2, 9, DoorOpen, DoorSnap, Pair(91, 92), 0);
  // While shop flag 20 is off, the effect is spawned under a group id of its own, so Area128Event
  // can end it without touching others.
  if (!ShopFlagTest(kShopFlagEffect)) {
    g_work->effectId = RoomEffectGroup();
    SceEffectPortGet().EffSpawn(nullptr, -1, nullptr, nullptr, 1, 6, 1, g_work->effectId, nullptr, nullptr);
    RoomTrace("EffSpawn 1 6");
    RoomAreaSet(128, Area128Event);
  }
  AreaSetPromptStyle(2, 1);
}

void R103Frame() {}
