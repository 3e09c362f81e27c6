// Room 0x406, the side story's hall after room 0x405. Its groups come by the kills of earlier ones
// (counted in the current list's kill bits) and by areas: the item of area 130 brings entries 58 and
// 59, area 2 sends entry 46 to area 4, area 3 brings 55 to 57, area 8 sends entry 54 to area 9, areas
// 11 and 12 wake 53 and 52; two reinforcements (47, 48) come while global flag 0 holds, and area 14
// lets the first wave go. Two props: the burning one on set object 1 that any hit brings down, and one
// that only explosive damage breaks, which opens the way at area 5. The lift (set object 60) stands up.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/room/st4/st4_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/mover/mover.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t {
  kFlagItemTaken = 0,
  kFlagArea2 = 1,
  kFlagArea3 = 2,
  kFlagBlasted = 3,
  kFlagDoor = 4,
  kFlagEntry54 = 5,
  kFlagArea11 = 6,
  kFlagArea12 = 7,
  kFlagFireDown = 9,
};
enum : uint32_t { kGlobalReinforce = 0, kGlobalArea14 = 1 };
enum : int { kItemArea = 130, kObjFire = 1, kObjBlastWall = 45, kObjDoor = 46, kObjLift = 60, kEtcBlastProp = 18 };
enum : int { kTypeFirst = 16, kTypeLast = 32, kReinforceLimit = 8, kReinforcements = 2 };
enum : int { kToArea = 1, kToArea9 = 11 };
// The props: the burning one ends at its first hit, the other reports each hit.
enum : int { kPropEndsAtHit = 0, kPropReportsHits = 1, kFireEffectId = 1, kFireGroup = 2 };
enum : int { kHitExplosive = 13, kHitBlastA = 18, kHitBlastB = 19 };

struct R406Work {
  Mover liftMover;
  ActorHandle actors[4];  // 0 and 1 the reinforcements (entries 47, 48), 2 and 3 entries 52 and 53
  int32_t reinforcements;
  RoomUnitRef fireProp;
};
R406Work* g_work = nullptr;

// How many of entries first to last the current list records killed (none without a list).
int Killed(int first, int last) {
  int n = 0;
  for (int e = first; e <= last; ++e) n += EmSetIsKilled(e, -1) != 0;
  return n;
}

void Bind(ActorHandle* h, int entry) { ActorBindEnemy(h, entry, -1, 1, 1, 1); }

// The handle's character sent to an area's centre and woken once it stands there.
void SendAndWake(ActorHandle* h, int area, uint32_t order) {
  St4SendToArea(h, area, order);
  while (ActorGetAction(h) != 0) EvtWait(1);
  ActorCallOp12(h);
}

EnemyBase* CommonProp(const Vec4& at, const Vec4& rotation, int variant) {
  uint32_t modelLength = 0, textureLength = 0;
  const uint8_t* model = CoreDataSlot(CORE_SLOT_COMMON_MODEL, &modelLength);
  const uint8_t* texture = CoreDataSlot(CORE_SLOT_COMMON_TEXTURE, &textureLength);
  if (!model || !texture) {
    RoomFault("no prop model in core slots %d and %d", CORE_SLOT_COMMON_MODEL, CORE_SLOT_COMMON_TEXTURE);
    return nullptr;
  }
  const PlacementData data{const_cast<uint8_t*>(model), modelLength, const_cast<uint8_t*>(texture), textureLength};
  EnemyBase* prop = ROOM_CALL(EmAnimPropCreate, data, &at, &rotation, variant);
  if (!prop) RoomFault("no prop made");
  return prop;
}

// ---- The areas and tasks -------------------------------------------------------------------------------

void ItemWatch(uint32_t) {
  while (!AreaIsItemTaken(kItemArea)) EvtWait(1);
  RoomFlagOn(kFlagItemTaken);
  if (Killed(40, 42) >= 2) {
    St4Make(58, 1);
    St4Make(59, 1);
  }
  EvtTaskEnd();
}

void Area2(uint32_t) {
  RoomFlagOn(kFlagArea2);
  if (Killed(40, 45) >= 2) {
    ActorHandle h;
    Bind(&h, 46);
    SendAndWake(&h, 4, kToArea);
  }
  EvtTaskEnd();
}

void Area3(uint32_t) {
  RoomFlagOn(kFlagArea3);
  if (Killed(47, 53) >= 3)
    for (int e : {55, 56, 57}) St4Make(e, 1);
  EvtTaskEnd();
}

void Area8Watch(uint32_t) {
  while (!AreaIsTouched(8) || Killed(40, 42) < 2) EvtWait(1);
  ActorHandle h;
  Bind(&h, 54);
  RoomFlagOn(kFlagEntry54);
  SendAndWake(&h, 9, kToArea9);
  EvtTaskEnd();
}

// The existing character of an entry woken when active.
void Wake(int entry, bool scripted) {
  ActorHandle h;
  ActorBindEnemyEx(&h, entry, -1, 1);
  if (!ActorIsActive(&h)) return;
  ActorCallOp12(&h);
  if (scripted) ActorSetStatus(&h, 1);
}
void Area11(uint32_t) {
  Wake(53, false);
  EvtTaskEnd();
}
void Area12(uint32_t) {
  Wake(52, true);
  EvtTaskEnd();
}

void Reinforce(uint32_t) {
  for (R406Work& w = *g_work;; EvtWait(1)) {
    if (!FlagArrayTest(kGlobalReinforce) || w.reinforcements >= kReinforcements) continue;
    if (SceCountEnemies(kTypeFirst, kTypeLast) > kReinforceLimit) continue;
    Bind(&w.actors[w.reinforcements], 47 + w.reinforcements);
    ++w.reinforcements;
  }
}

void Area14(uint32_t) {
  if (FlagArrayTest(kGlobalArea14)) return EvtTaskEnd();
  RoomGlobalOn(kGlobalArea14);
  St4ReleaseSetNumbers({40, 41, 42, 58, 59});
  Bind(&g_work->actors[2], 52);
  Bind(&g_work->actors[3], 53);
  EvtTaskEnd();
}

// The prop that only explosive damage breaks: it opens area 5 and takes the wall of set object 45.
void BlastProp(uint32_t) {
  Vec4 at{9293.0f, -6600.0f, 8202.0f, 1.0f};
  EnemyBase* holder = nullptr;
  if (EtcGetEm58(kEtcBlastProp, &holder) && holder) at = holder->position;
  EnemyBase* prop = CommonProp(at, Vec4{}, kPropReportsHits);
  if (!prop) return EvtTaskEnd();
  HitShapeInit(prop, 0.0f, 0.0f, 0.0f, 100.0f, 100.0f, 0, 65);
  RoomUnitRef ref;
  RoomUnitSet(&ref, prop);
  for (;; EvtWait(1)) {
    prop = RoomUnit<EnemyBase>(ref);
    if (!prop) return EvtTaskEnd();
    if (EmAnimPropGetHit(prop) != 1) continue;
    const int kind = EmAnimPropGetHitKind(prop);
    RoomTrace("BlastProp hit kind %d", kind);
    if (kind == kHitExplosive || kind == kHitBlastA || kind == kHitBlastB) break;
  }
  RoomFlagOn(kFlagBlasted);
  AreaEnable(5, 0);
  g_EnemyPool.Release(prop);
  ModelObject* wall = SetObjGet(kObjBlastWall);
  RoomUnitShow(wall, false);
  if (wall) {
    const Vec4 point{wall->position.x, wall->position.y, wall->position.z, 1.0f};
    RoomSound(2, &point);
  }
  RoomEffect(nullptr, 1, 0, 0, 0);
  EvtTaskEnd();
}

// The burning prop on set object 1 with its fire; a hit brings it down (the frame function).
void FirePropMake() {
  ModelObject* o = SetObjGet(kObjFire);
  if (!o) return RoomFault("no set object %d", kObjFire);
  RoomEffect(o, 1, 1, kFireEffectId, kFireGroup);
  EnemyBase* prop = CommonProp(o->position, o->rotation, kPropEndsAtHit);
  if (!prop) return;
  HitShapeInitEx(prop, 0.0f, -250.0f, 0.0f, 450.0f, 450.0f, 450.0f, 0, 1);
  RoomUnitSet(&g_work->fireProp, prop);
}

}  // namespace

void R406Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R406Work& w = *g_work;
  if (g_SystemWork->game.playerKind == 2)
    St4EventHooks({33, 34, 39, 40, 41, 42, -1, -1, 35, 36, 37, 38});
  else
    St4EventHooks({27, 28, -1, -1, -1, -1, -1, -1, 29, 30, 31, 32});
  HitSysSetSlotParams(&HitSysEat, ROOM_WALL_ROW, &g_RoomWallRow2);
  if (!RoomFlagIs(kFlagItemTaken)) RoomStart(ItemWatch);
  if (!RoomFlagIs(kFlagArea2)) RoomAreaSet(2, Area2);
  if (!RoomFlagIs(kFlagArea3)) RoomAreaSet(3, Area3);
  if (!RoomFlagIs(kFlagArea11)) RoomAreaSet(11, Area11);
  if (!RoomFlagIs(kFlagArea12)) RoomAreaSet(12, Area12);
  if (!RoomFlagIs(kFlagEntry54)) RoomStart(Area8Watch);
  if (RoomFlagIs(kFlagBlasted)) {
    AreaEnable(5, 0);
    RoomUnitShow(SetObjGet(kObjBlastWall), false);
  } else {
    RoomStart(BlastProp);
  }
  ModelObject* lift = SetObjGet(kObjLift);
  if (!lift) return RoomFault("no set object %d", kObjLift);
  const Vec4 rise{0.0f, 3270.0f, 0.0f, 0.0f};
  MoverInit(&w.liftMover);
  MoverStart(&w.liftMover, lift, 90, &rise, 20.0f, 0.0f);
  MoverFinish(&w.liftMover);
  St4DoorsArm({{6, kItemArea, kFlagDoor, 5, 9, 91, kObjDoor, -1}});
  w.reinforcements = 0;
  RoomStart(Reinforce);
  RoomAreaSet(14, Area14);
  if (!RoomFlagIs(kFlagFireDown)) FirePropMake();
}

void R406Frame() {
  if (!g_work || RoomFlagIs(kFlagFireDown)) return;
  EnemyBase* prop = RoomUnit<EnemyBase>(g_work->fireProp);
  if (!prop || EmAnimPropGetHit(prop) != 1) return;
  prop->hp = 0;
  RoomFlagOn(kFlagFireDown);
  RoomEffectsEnd(kFireGroup);
  ModelObject* o = SetObjGet(kObjFire);
  RoomEffect(o, 1, 2, kFireEffectId, 0);
  if (o) {
    const Vec4 at{o->position.x, o->position.y, o->position.z, 1.0f};
    RoomSound(8, &at);
  }
}
