#include "prog/room/st5/drop_bridge.h"

#include "prog/enemy/base/enemy_base.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/objem/breakprop/em_break_prop.h"
#include "prog/room/frame/room_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/objects/model_object.h"

namespace {

constexpr float kDegree = 0.017453292f;
enum : uint32_t { kCoreModel = 7, kCoreTexture = 8 };
// What a breakable prop reports once broken (its pickup lies loose).
enum : int { kPropBroken = 3 };
enum : int { kEffectBank = 1, kEffectShot = 16, kEffectLanded = 17 };
constexpr float kSettle[4] = {-4.0f, -1.5f, 1.5f, 4.0f};

const DropBridge* g_row = nullptr;  // the current room's row, set before its script starts

const DropBridge& Row() { return *g_row; }

ModelPart* Turning() { return RoomSetObjPart(Row().bridge); }
float& AxisOf(ModelPart* p) { return Row().axis == 2 ? p->rotation.z : p->rotation.x; }
void SetAngle(float a) {
  if (ModelPart* p = Turning()) AxisOf(p) = a;
}
Vec4 ObjPoint(int n) {
  const ModelObject* o = SetObjGet(n);
  return o ? Vec4{o->position.x, o->position.y, o->position.z, 1.0f} : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}
void Sound(int which, int object) {
  const Vec4 at = ObjPoint(object);
  RoomSound(Row().sounds[which], &at);
}

bool Taken() { return AreaIsItemTaken(Row().itemArea) != 0; }
bool PickedUp() { return AreaItemFlag2(Row().itemArea) == 1; }

// The item area's state byte: of the value only its enabled bit is taken, the area's own bits stay
// (the values 0x5a and 0x5b would otherwise mark the area made at run time).
void ItemAreaState(uint8_t value) {
  AreaRecord* a = AreaFind(Row().itemArea);
  if (!a) return;
  const uint8_t kept = AreaU8(a, AREA_STATE) & static_cast<uint8_t>(~AREA_ENABLED);
  AreaSetU8(a, AREA_STATE, kept | (value & AREA_ENABLED));
}

// The item set down on the bridge: it becomes the row's item and takes the second area's pickup model
// in the first one's place, its rotation kept.
void PlaceItem() {
  const DropBridge& r = Row();
  RoomFlagOn(DROP_BRIDGE_ITEM_PLACED);
  AreaRecord* a = AreaFind(r.itemArea);
  if (!a) return RoomFault("no item area %d", r.itemArea);
  AreaSetU16(a, AREA_ITEM_ID, r.item);
  ModelObject* carried = AreaGetItemUnit(r.itemArea);
  ModelObject* placed = AreaGetItemUnit(r.modelArea);
  if (carried && placed) {
    ModelSetPos(placed, &carried->position);
    ModelSetRot(placed, &carried->rotation);
    RoomUnitShow(carried, false);
    AreaBindItemModel(r.itemArea, placed);
  }
  AreaSetF32(a, AREA_ITEM_ROTATION_GIVEN, 1.0f);
  AreaEnable(r.itemArea, 0);
  AreaEnable(r.itemArea, 1);
  RoomTrace("Item %d becomes %d", r.itemArea, r.item);
}

void WaitPlace(uint32_t) {
  while (RoomFlagIs(DROP_BRIDGE_ITEM_PLACED) || !PickedUp()) EvtWait(1);
  PlaceItem();
  EvtTaskEnd();
}

void Raise(uint32_t) {
  const DropBridge& r = Row();
  RoomFlagOn(DROP_BRIDGE_RAISED);
  Sound(2, r.bridge);
  for (ModelPart* p = Turning(); p && AxisOf(p) >= r.raised; p = Turning()) {
    AxisOf(p) -= 4.0f * kDegree;
    EvtWait(1);
  }
  SetAngle(r.raised);
  if (!RoomFlagIs(DROP_BRIDGE_ITEM_PLACED)) AreaEnable(r.upArea, 1);
  EvtTaskEnd();
}

// While the bridge lies fallen: the lever area follows the carried item (off while it is carried or
// its prop lies broken, on again once it is set down and taken).
void LeverWatch(uint32_t) {
  const DropBridge& r = Row();
  while (!RoomFlagIs(DROP_BRIDGE_RAISED)) {
    if (!RoomFlagIs(DROP_BRIDGE_ITEM_PLACED)) {
      if (FlagArrayTest(r.leverFlags[0])) {
        if (!FlagArrayTest(r.leverFlags[1]) && Taken()) {
          AreaEnable(r.leverArea, 1);
          RoomGlobalOn(r.leverFlags[1]);
        }
      } else {
        const ModelObject* pickup = AreaGetItemUnit(r.itemArea);
        if (pickup && EmBreakPropGetState(pickup) == kPropBroken) AreaEnable(r.leverArea, 0);
        if (PickedUp()) {
          AreaEnable(r.leverArea, 0);
          RoomGlobalOn(r.leverFlags[0]);
        }
      }
    }
    EvtWait(1);
  }
  ItemAreaState(r.raisedState);
  AreaEnable(r.hitArea, 0);
  AreaEnable(r.leverArea, 0);
  if (Taken()) return EvtTaskEnd();
  if (RoomFlagIs(DROP_BRIDGE_ITEM_PLACED)) {
    if (AreaRecord* a = AreaFind(r.itemArea)) AreaSetU8(a, AREA_ITEM_STATE, AreaU8(a, AREA_ITEM_STATE) | AREA_ITEM_IN_PROP);
    if (ModelObject* pickup = AreaGetItemUnit(r.itemArea)) {
      const Vec4 up{pickup->position.x, pickup->position.y + 10.0f, pickup->position.z, 1.0f};
      ModelSetPos(pickup, &up);
    }
    AreaEnable(r.itemArea, 1);
  }
  WaitPlace(0);
}

void ArmLever() {
  const DropBridge& r = Row();
  RoomAreaSet(r.leverArea, Raise);
  AreaEnable(r.upArea, 0);
}

// Until the shot: an item picked up meanwhile is placed at once; then the fallen bridge's areas.
void WaitFall(uint32_t) {
  const DropBridge& r = Row();
  while (!RoomFlagIs(DROP_BRIDGE_FALLEN)) {
    if (!RoomFlagIs(DROP_BRIDGE_ITEM_PLACED) && PickedUp()) PlaceItem();
    EvtWait(1);
  }
  ItemAreaState(r.fallenState);
  AreaEnable(r.hitArea, 1);
  if (RoomFlagIs(DROP_BRIDGE_ITEM_PLACED)) AreaEnable(r.itemArea, 0);
  ArmLever();
  LeverWatch(0);
}

// The prop hung at its set object until it is shot, then the bridge's fall (one degree a frame faster
// until it passes the fallen angle) and its settle.
void Shoot(uint32_t) {
  const DropBridge& r = Row();
  ModelObject* prop = RoomSetObjMoved(r.prop);
  RoomSetObjMoved(r.bridge);
  if (!prop) {
    RoomFault("no set object %d", r.prop);
    return EvtTaskEnd();
  }
  if (r.tiltProp) prop->rotation.x = r.propTilt;
  uint32_t modelLength = 0, textureLength = 0;
  const uint8_t* model = CoreDataSlot(kCoreModel, &modelLength);
  const uint8_t* texture = CoreDataSlot(kCoreTexture, &textureLength);
  EnemyBase* hung = nullptr;
  if (model && texture)
    hung = ROOM_CALL(EmAnimPropCreate,
                     PlacementData{const_cast<uint8_t*>(model), modelLength, const_cast<uint8_t*>(texture), textureLength},
                     &prop->position, &prop->rotation, 0);
  if (!hung) {
    RoomFault("no prop at set object %d", r.prop);
    return EvtTaskEnd();
  }
  HitShapeInitEx(hung, 0.0f, 0.0f, 50.0f, 100.0f, r.hitLength, 100.0f, 0, 1);
  RoomUnitRef ref;
  RoomUnitSet(&ref, hung);
  for (EnemyBase* p = RoomUnit<EnemyBase>(ref); !p || EmAnimPropGetHit(p) != 1; p = RoomUnit<EnemyBase>(ref)) {
    if (!p) return EvtTaskEnd();
    EvtWait(1);
  }
  RoomEffect(nullptr, kEffectBank, kEffectShot, 0, 0);
  Sound(0, r.prop);
  RoomSetObjShow(r.prop, false);
  AreaEnable(r.hitArea, 1);
  RoomFlagOn(DROP_BRIDGE_FALLEN);
  float speed = 0.0f;
  for (ModelPart* p = Turning(); p && AxisOf(p) <= r.fallen; p = Turning()) {
    EvtWait(1);
    speed += kDegree;
    if ((p = Turning())) AxisOf(p) += speed;
  }
  SetAngle(r.fallen);
  Sound(1, r.bridge);
  RoomEffect(nullptr, kEffectBank, kEffectLanded, 0, 0);
  for (float step : kSettle) {
    if (ModelPart* p = Turning()) AxisOf(p) += step * kDegree;
    EvtWait(1);
  }
  EvtTaskEnd();
}

// The bridge's state rebuilt from the room's flags: unshot, fallen or raised again, with its item.
void SetUp(uint32_t) {
  const DropBridge& r = Row();
  AreaEnable(r.modelArea, 1);
  RoomSetObjMoved(r.bridge);
  if (!RoomFlagIs(DROP_BRIDGE_FALLEN)) {
    RoomStart(Shoot);
    RoomStart(WaitFall);
    AreaEnable(r.hitArea, 0);
    AreaEnable(r.itemArea, 1);
  } else {
    RoomSetObjShow(r.prop, false);
    if (RoomFlagIs(DROP_BRIDGE_RAISED)) {
      SetAngle(r.raised);
      AreaEnable(r.hitArea, 0);
      if (!Taken()) RoomStart(WaitPlace);
    } else {
      SetAngle(r.fallen);
      ArmLever();
      if (RoomFlagIs(DROP_BRIDGE_ITEM_PLACED)) {
        AreaEnable(r.itemArea, 1);
        AreaEnable(r.itemArea, 0);
      } else if (PickedUp()) {
        AreaEnable(r.itemArea, 1);
      }
      AreaEnable(r.hitArea, 1);
      RoomStart(LeverWatch);
    }
  }
  EvtWait(1);
  if (RoomFlagIs(DROP_BRIDGE_ITEM_PLACED))
    PlaceItem();
  else
    AreaEnable(r.upPlacedArea, 0);
  EvtTaskEnd();
}

}  // namespace

// r505's and r506's rows: areas, set objects, axis, angles, tilt, capsule, sounds, item, states, flags.
const DropBridge kDropBridge505{138, 158, 10, 6, 3, 15, 82, 83, 0, 1.12f, -1.83f, true, -30.0f * kDegree, 1200.0f,
                                {7, 8, 9}, 137, 4, 5, {0, 1}};
const DropBridge kDropBridge506{141, 155, 12, 17, 9, 30, 49, 48, 2, 0.69f, -0.73f, false, 0.0f, 2000.0f,
                                {93, 94, 95}, 138, 90, 91, {5, 6}};

EventTaskSlot* DropBridgeStart(const DropBridge& row) {
  g_row = &row;
  return RoomStart(SetUp);
}

void DropBridgeFrame() {
  if (!g_row || !RoomFlagIs(DROP_BRIDGE_ITEM_PLACED) || !AreaIsEnabled(Row().upArea)) return;
  AreaEnable(Row().upPlacedArea, 1);
  AreaEnable(Row().upArea, 0);
}

float DropBridgeAngle() {
  if (!g_row) return 0.0f;
  ModelPart* p = Turning();
  return p ? AxisOf(p) : 0.0f;
}
