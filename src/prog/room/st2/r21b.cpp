// Room 0x21b: the ride of three cars (room-object kind 59) carries the player along its recorded
// motion. Enemy rows wake by the ride's frame; shooting the prop on the start lever (set object 200)
// drops a wall and, with the player in area 6, starts the ride; at its halt the resume lever (201)
// comes down, enemies keep coming until its prop is shot, and the ride goes on. Doors 175 and 185
// slide open from area 4 and after the item of area 128.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/kit/obj_kit.h"
#include "prog/object/rides/obj_ride_cars.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/player/base/pl_motion.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/mover/mover.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kFlagDoor185 = 0 };
enum : uint32_t { kGlobalSkipped = 0, kGlobalLeverStart = 1, kGlobalLeverResume = 2, kProgressEntered = 91 };
enum : int { kObjDoor175 = 175, kObjDoor185 = 185, kObjLeverStart = 200, kObjLeverResume = 201 };
enum : int { kAreaDoor185 = 2, kAreaDoor175 = 3, kAreaDoor = 4, kAreaMusicEnd = 5, kAreaStart = 6, kAreaItem = 128 };
enum : int { kBlockRideModel = 27, kBlockRideTexture = 28, kBlockRideMotions = 29, kBlockMeshes = 1, kWallEntry = 7 };
enum : int { kSelector = 5, kTypesFirst = 16, kTypesLast = 32, kFightRows = 6, kFightSlot = 22, kFightEntry = 54 };
constexpr int kLeverFrame = 1878, kMusicFrame = 80;
constexpr float kUp = 1.5707964f, kLeverStep = 0.05f * kUp;

struct R21bSlot {
  ActorHandle handle;
  uint8_t started;
};
struct R21bWork {
  RoomUnitRef ride;
  R21bSlot slots[32];
  RoomUnitRef propA, propB;
  uint32_t seHandle;
  HitObject* wall;
  uint8_t noPropData;  // the core data lacks the prop: nothing to make again
};
R21bWork* g_work = nullptr;

// The wave lists: slot, set entry, the ride frame that wakes it.
struct WaveRow {
  int slot, entry, frame;
};
struct WaveList {
  const WaveRow* rows;
  int count, next;  // the list started after it, -1 none
};
constexpr WaveRow kList0[] = {{0, 0, 174}, {1, 1, 166}, {28, 61, 109}};
constexpr WaveRow kList1[] = {{2, 2, 366}, {3, 3, 356}, {29, 62, 300}};
constexpr WaveRow kList2[] = {{4, 4, 1081}, {5, 5, 1083}, {6, 6, 1078}, {30, 63, 1011}, {31, 64, 1053}};
constexpr WaveRow kList3[] = {{7, 7, 1927}, {8, 8, 1955}, {9, 9, 1927}, {10, 10, 1955}};
constexpr WaveRow kList4[] = {{11, 11, 626}, {12, 12, 660}, {13, 13, 652}};
constexpr WaveRow kList5[] = {{14, 14, 1088}, {15, 15, 1088}, {16, 16, 1096}, {17, 17, 1100}};
constexpr WaveRow kList6[] = {{18, 32, 2058}, {19, 33, 2049}, {20, 34, 2067}, {21, 35, 2076}};
constexpr WaveList kWaves[7] = {{kList0, 3, -1}, {kList1, 3, 2}, {kList2, 5, 3}, {kList3, 4, -1},
                                {kList4, 3, 5},  {kList5, 4, 6}, {kList6, 4, -1}};

ModelObject* Ride() { return RoomUnit<ModelObject>(g_work->ride); }
// The ride's motion frame and halt; without a ride frame 0, never halted.
int RideFrame() {
  const int f = RoomMotionFrame(Ride());
  return f < 0 ? 0 : f;
}
bool RideHalted() {
  ModelObject* ride = Ride();
  return ride && ObjRideCarsFirstLegDone(ride);
}
ActorHandle* Slot(int n) { return &g_work->slots[n].handle; }
void BindSlot(int slot, int entry) {
  ActorBindEnemy(Slot(slot), entry, kSelector, 0, 1, 0);
  ActorGet(Slot(slot));
}

// A prop on a lever; null (made again while needed) when the pool refused it.
void PropMake(RoomUnitRef* ref, int object) {
  ModelObject* lever = SetObjGet(object);
  if (!lever || g_work->noPropData || RoomUnit<EnemyBase>(*ref)) return;
  PlacementData data;
  if (!St2CoreProp(&data)) {
    g_work->noPropData = 1;
    return;
  }
  const Vec4 at{0.0f, 0.0f, 0.0f, 1.0f};
  EnemyBase* prop = ROOM_CALL(EmAnimPropCreate, data, &at, nullptr, 1);
  if (!prop) return;
  EmAnimPropAttach(prop, lever, 0, 0);
  HitShapeInitEx(prop, 0.0f, 0.0f, 0.0f, 400.0f, 0.0f, 0.0f, 0, 1);
  RoomUnitSet(ref, prop);
}
bool PropHit(const RoomUnitRef& ref) {
  EnemyBase* prop = RoomUnit<EnemyBase>(ref);
  return prop && EmAnimPropGetHit(prop) == 1;
}

void Wave(uint32_t n) {
  if (n >= 7) return EvtTaskEnd();
  const WaveList& list = kWaves[n];
  for (int i = 0; i < list.count; ++i) BindSlot(list.rows[i].slot, list.rows[i].entry);
  for (int left = list.count; left > 0; EvtWait(1)) {
    left = 0;
    for (int i = 0; i < list.count; ++i) {
      R21bSlot& s = g_work->slots[list.rows[i].slot];
      if (s.started) continue;
      if (RideFrame() >= list.rows[i].frame) {
        ActorSetStatus(&s.handle, 1);
        s.started = 1;
        RoomTrace("Wake slot %d", list.rows[i].slot);
      } else {
        ++left;
      }
    }
    if (!left) break;
  }
  if (list.next >= 0) RoomStart(Wave, static_cast<uint32_t>(list.next));
  EvtTaskEnd();
}

void HaltFight(uint32_t) {
  bool used[kFightRows] = {};
  while (!RideHalted()) EvtWait(1);
  PropMake(&g_work->propB, kObjLeverResume);
  const int limit = g_SystemWork->game.normalDifficulty ? 12 : 6;
  int count = 0;
  while (RideHalted()) {
    if (!FlagArrayTest(kGlobalLeverResume)) PropMake(&g_work->propB, kObjLeverResume);
    if (count <= limit && SceCountEnemies(kTypesFirst, kTypesLast) < 6)
      for (int r = 0; r < kFightRows; ++r) {
        ActorHandle* h = Slot(kFightSlot + r);
        if (used[r]) {
          if (ActorIsSpent(h) != 1) continue;
          ActorChainCall(0, h);
          ActorSetStatus(h, 1);
        } else {
          if (!(MathRand() & 1)) continue;
          ActorBindEnemy(h, kFightEntry + r, kSelector, 0, 1, 0);
          ActorSetStatus(h, 1);
          ActorGet(h);
          used[r] = true;
        }
        ++count;
        RoomTrace("Halt action %d row %d", count, r);
        break;
      }
    EvtWait(1);
  }
  EvtWait(30);
  RoomStart(Wave, 4);
  EvtTaskEnd();
}

void Lever(uint32_t n) {
  const uint32_t flag = n ? kGlobalLeverResume : kGlobalLeverStart;
  if (FlagArrayTest(flag)) return EvtTaskEnd();
  RoomGlobalOn(flag);
  const int object = n ? kObjLeverResume : kObjLeverStart;
  if (!n && g_work->wall) g_work->wall->state &= static_cast<uint8_t>(~HIT_OBJ_ENABLED);
  if (ModelObject* lever = RoomSetObjMoved(object)) {
    RoomEffect(lever, 1, 18, 0, 0);
    RoomSound(4, &lever->position);
    while (lever->rotation.x <= kUp) {
      lever->rotation.x += kLeverStep;
      EvtWait(1);
    }
    lever->rotation.x = kUp;
    EvtWait(2);
    lever->flags &= ~UNIT_MOVER_ATTACHED;
  }
  if (!n) {
    while (!AreaIsTouched(kAreaStart)) EvtWait(1);
    if (ModelObject* ride = Ride()) ROOM_CALL(ObjRideCarsStart, ride);
  } else if (ModelObject* ride = Ride()) {
    ROOM_CALL(ObjRideCarsContinue, ride);
  }
  EvtTaskEnd();
}

void Lever201End(uint32_t) {
  if (ModelObject* lever = SetObjGet(kObjLeverResume)) lever->rotation.x = 0.0f;
  if (FlagArrayTest(kGlobalSkipped)) RoomSoundStop(&g_work->seHandle);
  CamReturnToArea(0);
  ROOM_CALL(SndSeMuteAll, 0);
  SceEventUnlock(0);
  RoomStart(HaltFight);
  EvtTaskEnd();
}

void Lever201Scene(uint32_t) {
  if (ModelObject* lever = RoomSetObjMoved(kObjLeverResume)) lever->rotation.x = kUp;
  while (RideFrame() <= kLeverFrame) EvtWait(1);
  SceEventLock(1);
  ROOM_CALL(SndSeMuteAll, 1);
  ActorHandle h;
  if (ActorBindEnemy(&h, 19, kSelector, 0, 1, 0)) {
    ActorSetPauseRun(&h, 1);
    ActorGet(&h);
  }
  RoomCamera(2);
  g_work->seHandle = 0;
  RoomSkipArm(Lever201End, kGlobalSkipped);
  EvtWait(5);
  if (ModelObject* lever = RoomSetObjMoved(kObjLeverResume)) {
    g_work->seHandle = RoomSound(4, &lever->position);
    while (lever->rotation.x > 0.0f) {
      lever->rotation.x -= kLeverStep;
      EvtWait(1);
    }
    lever->rotation.x = 0.0f;
  }
  RoomCameraWait();
  RoomSkipDisarm();
  Lever201End(0);
}

void Door185End(uint32_t) {
  if (FlagArrayTest(kGlobalSkipped)) RoomSoundStop(&g_work->seHandle);
  if (ModelObject* door = SetObjGet(kObjDoor185)) door->flags &= ~UNIT_MOVER_ATTACHED;
  RoomSetObjShow(kObjDoor185, false);
  AreaEnable(kAreaDoor185, 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Area128Item(uint32_t) {
  AreaClearCallback(kAreaItem);
  AreaTrigger(kAreaItem);
  while (!AreaIsItemTaken(kAreaItem)) EvtWait(1);
  RoomFlagOn(kFlagDoor185);
  SceEventLock(1);
  ModelObject* door = RoomSetObjMoved(kObjDoor185);
  g_work->seHandle = 0;
  RoomSkipArm(Door185End, kGlobalSkipped);
  RoomCamera(1);
  if (door) {
    g_work->seHandle = RoomSound(5, &door->position);
    while (door->position.x >= -203450.0f) {
      door->position.x -= 50.0f;
      EvtWait(1);
    }
    door->position.x = -203450.0f;
  }
  RoomCameraWait();
  RoomSkipDisarm();
  Door185End(0);
}

void Area4Door(uint32_t) {
  AreaEnable(kAreaDoor, 0);
  ModelObject* door = RoomSetObjMoved(kObjDoor175);
  RoomSound(6);
  if (door) {
    while (door->position.x > -203800.0f) {
      door->position.x -= 60.0f;
      EvtWait(1);
    }
    door->position.x = -203800.0f;
  }
  AreaEnable(kAreaDoor175, 0);
  EvtTaskEnd();
}

void Music(uint32_t) {
  while (RideFrame() <= kMusicFrame) EvtWait(1);
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  while (!AreaIsTouched(kAreaMusicEnd)) EvtWait(1);
  EvtTaskEnd();
}

// The ride from blocks 27 and 28 with its nine motions (29 to 37); an absent block is one fault line.
void RideMake() {
  PlacementData data;
  data.model = RoomDataBlock(kBlockRideModel, &data.modelLength);
  data.texture = RoomDataBlock(kBlockRideTexture, &data.textureLength);
  if (!data.model) return St2BlockFault(kBlockRideModel);
  if (!data.texture) return St2BlockFault(kBlockRideTexture);
  ObjRideCars* ride = ROOM_CALL(ObjRideCarsCreate, data, nullptr, nullptr);
  if (!ride) return RoomFault("ride not made");
  RoomUnitSet(&g_work->ride, ride);
  ObjBlock motions[RIDE_MOTIONS];
  for (int k = 0; k < RIDE_MOTIONS; ++k) {
    motions[k].data = RoomDataBlock(kBlockRideMotions + k, &motions[k].length);
    if (!motions[k].data) St2BlockFault(kBlockRideMotions + k);
  }
  ObjRideCarsSetMotions(ride, motions);
}

}  // namespace

void R21bInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  RideMake();
  PropMake(&g_work->propA, kObjLeverStart);
  if (RoomFlagIs(kFlagDoor185)) {
    RoomSetObjShow(kObjDoor185, false);
    RoomSetObjShow(kObjDoor175, false);
    RoomAreasEnable({kAreaDoor185, kAreaDoor175}, 0);
  } else {
    RoomAreaSet(kAreaItem, Area128Item);
    RoomAreaSet(kAreaDoor, Area4Door);
    RoomStart(Music);
    RoomStart(Lever201Scene);
    RoomStart(Wave, 0);
    RoomStart(Wave, 1);
  }
  PlBlock hooks[12] = {};
  for (int k = 0; k < 4; ++k) hooks[8 + k].block = RoomDataBlock(38 + k, &hooks[8 + k].length);
  PlSetEventHooks(hooks);
  uint32_t length = 0;
  const uint8_t* meshes = RoomDataBlock(kBlockMeshes, &length);
  g_work->wall = meshes ? ROOM_CALL(HitObjCreate, &HitSysSat, meshes, length, nullptr, nullptr, kWallEntry) : nullptr;
  if (!g_work->wall)
    RoomFault("st2/r21b.dat: collision block %d entry %d", kBlockMeshes, kWallEntry);
  RoomProgressOn(kProgressEntered);
}

void R21bFrame() {
  if (!g_work) return;
  if (!FlagArrayTest(kGlobalLeverStart)) PropMake(&g_work->propA, kObjLeverStart);
  if (PropHit(g_work->propA)) RoomStart(Lever, 0);
  if (RideHalted() && PropHit(g_work->propB)) RoomStart(Lever, 1);
}
