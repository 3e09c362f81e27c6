// Room 0x532: the lift hall. Four lift cars (kind 64) ride one looping motion 250 frames apart; the
// call area of each of three stops is on while a car is within 3000 of it, and using it plays the ride
// (a car of its own and the player on room-coordinate motions), after which the player stands on the
// nearest car, or, while status flag 26 held at the ride's start, at the stop's fixed point. Seven
// enemy areas bring in waves from entries 93 to 134 after thinning the live enemies. Nothing persists.
#include <iterator>
#include <span>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/kit/obj_kit.h"
#include "prog/object/rides/obj_carrier_platform.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/room/frame/room_motion_slot.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_object_port.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/mot_work.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : int { kHandles = 42, kCars = CARRIER_PLATFORMS, kStops = 3, kRides = 2 * kStops, kTraverseRow = 9 };
enum : int { kBlockCarModel = 27, kBlockCarTexture = 28, kBlockJump = 44, kBlockTraverseA = 43, kBlockTraverseB = 42 };
enum : uint32_t { kStatusRiding = 26 };  // status flag 26: the player on a ride
enum : uint8_t { kLabelGround = 35, kLabelLift = 36 };
constexpr int kWaveLimitBase = 10;
constexpr float kNearSq = 3000.0f * 3000.0f, kCullMinSq = 3000.0f, kFarSearch = 1e12f;
constexpr char kCarDrawing[] = "XFile\\Obj\\obm\\obm9e00.pmd";
// The characters the cull spares, by variant.
constexpr uint8_t kSparedVariants[] = {2, 5, 6, 10, 11, 12, 13, 22};
constexpr float kHalfTurn = 3.14f;
// The ride motions' play flags: the car's root motion; the player's root motion with bit 9 (the flags
// the other rooms' rides give the player).
constexpr uint32_t kCarRideFlags = MOT_PLAY_ROOT_MOTION, kPlayerRideFlags = MOT_PLAY_ROOT_MOTION | 0x200u;

// A stop: its call area and point; a ride of index a + 3 f (f: status flag 26 at the ride's start) with
// the player's and the car's motions, the player's turn after it and, with f, the player's place.
struct Stop {
  int area;
  Vec4 point;
};
constexpr Stop kStopTable[kStops] = {{0, {12200.0f, -11000.0f, -6600.0f, 1.0f}},
                                     {1, {12200.0f, -13000.0f, -21000.0f, 1.0f}},
                                     {17, {12200.0f, -5600.0f, -6500.0f, 1.0f}}};
struct Ride {
  int playerBlock, carBlock;
  float yaw;
  Vec4 place;  // with f only
};
constexpr Ride kRideTable[kRides] = {
    {36, 29, -kHalfTurn, {}},
    {37, 30, 0.0f, {}},
    {38, 31, -kHalfTurn, {}},
    {39, 33, 0.0f, {12200.0f, -11000.0f, -5400.0f, 1.0f}},
    {40, 34, -kHalfTurn, {12200.0f, -13000.0f, -21600.0f, 1.0f}},
    {41, 35, 0.0f, {12200.0f, -5600.0f, -5050.0f, 1.0f}},
};

// A spawn of a wave: handle, enemy-set entry, and the move order sent at the player (0: woken instead).
struct Spawn {
  uint8_t handle, entry, order;
};
constexpr Spawn kStart[] = {{0, 93, 0}, {1, 94, 8}, {3, 96, 0}};
constexpr Spawn kWaveA[] = {{2, 95, 8},  {4, 97, 0},  {5, 98, 0},   {6, 99, 0},  {7, 100, 0},
                            {8, 101, 0}, {9, 102, 0}, {10, 103, 0}, {21, 114, 0}};
constexpr Spawn kWaveB[] = {{11, 104, 15}, {12, 105, 15}, {13, 106, 15}, {16, 109, 0},
                            {27, 120, 0},  {28, 121, 0},  {29, 122, 0}};
constexpr Spawn kWaveC[] = {{15, 108, 0}, {17, 110, 0}, {18, 111, 0}, {19, 112, 0}, {36, 129, 15}, {37, 130, 15}};
constexpr Spawn kWaveD[] = {{38, 131, 15}, {39, 132, 15}, {40, 133, 15}};
constexpr Spawn kWaveE[] = {{20, 113, 15}, {22, 115, 15}, {23, 116, 8}, {24, 117, 15},
                            {25, 118, 15}, {26, 119, 15}, {41, 134, 15}};
constexpr Spawn kWaveF[] = {{32, 125, 0}, {33, 126, 0}, {34, 127, 0}, {35, 128, 0}};
constexpr Spawn kWaveG[] = {{30, 123, 0}, {31, 124, 0}};
struct Wave {
  int area;
  int cut;  // the cull keeps 10 - cut
  std::span<const Spawn> spawns;
};
const Wave kWaves[] = {{9, 0, kWaveA},  {10, 3, kWaveB}, {11, 4, kWaveC}, {15, 7, kWaveD},
                       {12, 3, kWaveE}, {13, 6, kWaveF}, {14, 8, kWaveG}};

struct R532Work {
  ActorHandle handles[kHandles];
  RoomUnitRef cars[kCars];
  int32_t liveCount;
  MotionData traverse[2];
  MotionData playerRides[kRides], carRides[kRides];
  uint64_t named;  // the blocks below 64 named missing once
};
R532Work* g_work = nullptr;

// Whether the room file has block n; a missing one is named once a visit, with the file.
bool HasBlock(int n, const char* what) {
  uint32_t length = 0;
  if (RoomDataBlock(n, &length)) return true;
  const uint64_t bit = n >= 0 && n < 64 ? uint64_t{1} << n : 0;
  if (!(g_work->named & bit)) RoomFault("st5/r532.dat: no %s block %d", what, n);
  g_work->named |= bit;
  return false;
}

bool StatusRiding() { return StatFlagTest(kStatusRiding) != 0; }

Vec4 CarPoint(const ModelObject* car) { return RoomPartPoint(car, 1); }

void FlagReset(uint32_t) {
  for (;;) {
    StatFlagClear(kStatusRiding);
    EvtWait(1);
  }
}

// The car's model and texture blocks; false when the room file lacks one (named at the set-up).
bool CarBlocks(PlacementData* data) {
  data->model = RoomDataBlock(kBlockCarModel, &data->modelLength);
  data->texture = RoomDataBlock(kBlockCarTexture, &data->textureLength);
  return data->model && data->texture;
}

void CarsCreate() {
  PlacementData data;
  if (!CarBlocks(&data)) return RoomFault("st5/r532.dat: no car blocks %d and %d", kBlockCarModel, kBlockCarTexture);
  const Vec4 origin{0.0f, 0.0f, 0.0f, 1.0f}, still{};
  for (int i = 0; i < kCars; ++i) {
    ObjCarrierPlatform* car = ROOM_CALL(ObjCreateCarrierPlatform, data, &origin, &still, i);
    RoomUnitSet(&g_work->cars[i], car);
    if (!car) {
      RoomFault("lift car %d refused", i);
      continue;
    }
    car->flags |= UNIT_FIXED_BOUND;
    RoomPauseRun(car, 0);
    // The car's own loop motion (block 32, 250 frames a car) runs from its first move.
    ObjPlatformSetRun(car, 1);
  }
}

// The nearest car to the player by its carry part (a later car wins a tie); null when none stands.
ModelObject* NearestCar() {
  if (!g_PlayerUnit) return nullptr;
  ModelObject* nearest = nullptr;
  float best = kFarSearch;
  for (const RoomUnitRef& ref : g_work->cars) {
    ModelObject* car = RoomUnit<ModelObject>(ref);
    if (!car) continue;
    const Vec4 at = CarPoint(car);
    const float d = MathDistSq(&at, &g_PlayerUnit->position);
    if (d <= best) best = d, nearest = car;
  }
  return nearest;
}

void AreaLift(uint32_t a) {
  if (a >= kStops || !g_work) return EvtTaskEnd();
  SceEventLock(0);
  const bool f = StatusRiding();
  const int r = static_cast<int>(a) + (f ? kStops : 0);
  const Ride& ride = kRideTable[r];
  RoomTrace("Ride %d", r);
  ModelObject* nearest = f ? nullptr : NearestCar();
  RoomUnitRef nearestRef;
  RoomUnitSet(&nearestRef, nearest);
  const Vec4 origin{0.0f, 0.0f, 0.0f, 1.0f}, still{};
  PlacementData blocks;
  ModelObject* car =
      CarBlocks(&blocks) ? RoomSetObjFromBlocks(kBlockCarModel, kBlockCarTexture, origin, still, kCarDrawing) : nullptr;
  RoomUnitRef carRef;
  RoomUnitSet(&carRef, car);
  if (car) {
    car->flags |= UNIT_FIXED_BOUND;
    RoomPauseRun(car, 1);
    if (HasBlock(ride.carBlock, "ride motion") &&
        RoomMotionPlay(car, &g_work->carRides[r], ride.carBlock, 0, kCarRideFlags))
      RoomTrace("RideCar %d", ride.carBlock);
  }
  if (ModelObject* p = g_PlayerUnit) {
    SceUnitEventBegin(p);
    p->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
    RoomPauseRun(p, 1);
    // The ride motions carry room coordinates.
    ModelSetPos(p, &origin);
    ModelSetRot(p, &still);
    if (HasBlock(ride.playerBlock, "ride motion") &&
        RoomMotionPlay(p, &g_work->playerRides[r], ride.playerBlock, 0, kPlayerRideFlags))
      RoomTrace("RidePlayer %d", ride.playerBlock);
  }
  while (g_PlayerUnit && !RoomMotionEnded(g_PlayerUnit)) EvtWait(1);
  if (ModelObject* c = RoomUnit<ModelObject>(carRef)) SceObjectPortGet().SetObjPoolRelease(c);
  if (ModelObject* p = g_PlayerUnit) {
    if (f) {
      ModelSetPos(p, &ride.place);
    } else if (ModelObject* n = RoomUnit<ModelObject>(nearestRef)) {
      const Vec4 at = CarPoint(n);
      ModelSetPos(p, &at);
    }
    const Vec4 turn{0.0f, ride.yaw, 0.0f, 0.0f};
    ModelSetRot(p, &turn);
    ModelUpdateBindPose(p, 0);
    p->Move();
    p->body.flags |= HIT_BODY_BACKGROUND;
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// The live enemies above `limit` thinned: each time the farthest active one of the handles (beyond the
// minimum distance, of no spared variant; the first wins a tie) released, none when none is left.
void Cull(int limit) {
  g_work->liveCount = SceCountEnemies(0x10, 0x20);
  for (int n = g_work->liveCount - limit; n > 0; --n) {
    ActorHandle* pick = nullptr;
    float farthest = kCullMinSq;
    for (ActorHandle& h : g_work->handles) {
      if (!ActorIsActive(&h)) continue;
      const uint8_t variant = ActorGetVariant(&h);
      bool spared = false;
      for (uint8_t s : kSparedVariants) spared = spared || variant == s;
      const ModelObject* u = ActorGet(&h);
      if (spared || !u || !g_PlayerUnit) continue;
      const float d = MathDistSq(&u->position, &g_PlayerUnit->position);
      if (d > farthest) farthest = d, pick = &h;
    }
    if (!pick) return;
    RoomTrace("ActorRelease %d", static_cast<int>(pick - g_work->handles));
    ActorRelease(pick);
  }
}

// An entry's character made and bound, then sent at the player or woken; a made nothing (the pool's
// refusal) leaves the handle unbound. An entry of id 0 holds no enemy (the pool would build a second
// player from it) and makes nothing.
void SpawnOne(const Spawn& s) {
  uint8_t* entry = g_SystemWork->game.enemySet[s.entry];
  EnemyBase* unit = entry[EM_SET_ENTRY_ID] != EM_ID_PLAYER ? EmSpawnFromEntry(entry) : nullptr;
  RoomTrace("EmSpawnFromEntry %d %s", s.entry, unit ? "made" : "none");
  if (!unit) return;
  unit->setNumber = s.entry;
  ActorHandle* h = &g_work->handles[s.handle];
  ActorBindUnit(h, unit, 1);
  ActorSetStatus(h, 1);
  if (s.order == 0) {
    ActorCallOp12(h);
  } else if (g_PlayerUnit) {
    const Vec4 at = g_PlayerUnit->position;
    ActorCallOp16(h, &at, s.order);
  }
}

void TaskStart(uint32_t) {
  EvtWait(1);
  if (g_work)
    for (const Spawn& s : kStart) SpawnOne(s);
  EvtTaskEnd();
}

void AreaWave(uint32_t n) {
  if (!g_work || n >= std::size(kWaves)) return EvtTaskEnd();
  const Wave& w = kWaves[n];
  Cull(kWaveLimitBase - w.cut);
  for (const Spawn& s : w.spawns) SpawnOne(s);
  EvtTaskEnd();
}

}  // namespace

void R532Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  if (HasBlock(kBlockJump, "jump")) {
    uint32_t length = 0;
    const uint8_t* jump = RoomDataBlock(kBlockJump, &length);
    EmJumpBlockSet(jump, length);
  }
  RoomStartNamed("r532_task_flag_reset", FlagReset, EVT_LEVEL_LAST);
  const MotionData* traverse[AREA_TRAVERSE_MOTIONS] = {};
  for (int i = 0; i < 2; ++i)
    if (const int block = i == 0 ? kBlockTraverseA : kBlockTraverseB;
        HasBlock(block, "traversal") && RoomMotionBind(&g_work->traverse[i], block))
      traverse[i] = &g_work->traverse[i];
  RoomTrace("AreaSetTraverseSet %d", kTraverseRow);
  AreaSetTraverseSet(kTraverseRow, traverse);
  CarsCreate();
  for (int a = 0; a < kStops; ++a) AreaSetCallback(kStopTable[a].area, ROOM_TASK_LEVEL, 0, AreaLift, a, ROOM_TASK_PLAIN);
  RoomStartNamed("r532_task_start", TaskStart);
  for (uint32_t n = 0; n < std::size(kWaves); ++n)
    AreaSetCallback(kWaves[n].area, ROOM_TASK_LEVEL, 0, AreaWave, n, ROOM_TASK_PLAIN);
}

// The stops' call areas on only while a car is near.
void R532Frame() {
  if (!g_work) return;
  for (const Stop& s : kStopTable) AreaEnable(s.area, 0);
  const uint8_t label = StatusRiding() ? kLabelLift : kLabelGround;
  for (const RoomUnitRef& ref : g_work->cars) {
    const ModelObject* car = RoomUnit<ModelObject>(ref);
    if (!car) continue;
    const Vec4 at = CarPoint(car);
    for (const Stop& s : kStopTable) {
      if (MathDistSq(&at, &s.point) > kNearSq) continue;
      AreaEnable(s.area, 1);
      AreaSetPromptLabel(s.area, label);
    }
  }
}
