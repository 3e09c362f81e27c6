// Room 0x510: a hall whose enemy groups come in as the player crosses marked places (global flags 64
// and 65, the second group of flag 64 only while he faces a yaw strictly between 0 and 3.14), each once
// a saved game; a warning message under global flags 66 and 67; the first visit's scene r510s00 from
// area 3; distant noises at random intervals. In scenario kind 2 an ally of id 2 comes after the scene
// and is held at a fixed spot once it has arrived.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/player/partner/companion.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_middle.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kFlagScene = 0, kFlagGroupA = 1, kFlagGroupB = 2, kFlagGroupC = 3 };
enum : uint32_t {
  kGlobalWarning = 0,
  kGlobalSceneDone = 1,
  kGlobalAllyArrived = 2,
  kGlobalGroupsA = 64,
  kGlobalGroupC = 65,
  kGlobalWarningRearm = 66,
  kGlobalWarningShow = 67,
};
enum : uint8_t { kAllyId = 2, kScenarioKindAlly = 2 };
enum : int { kActors = 11, kBlockWalls = 1, kBlockEnemyWalls = 14, kBlockBarModel = 27, kBlockBarTexture = 28 };
enum : uint32_t { kAllyStatus = 0x40 };
constexpr float kYawLow = 0.0f, kYawHigh = 3.14f;
constexpr char kScene[] = "event/evd/r510s00.evd";
const Vec4 kNoisePoints[2] = {{63880.0f, 0.0f, 16750.0f, 1.0f}, {52460.0f, 3500.0f, 10250.0f, 1.0f}};
const Vec4 kAllyStart{63955.0f, 0.0f, 16521.0f, 1.0f}, kAllyHold{53360.0f, 3500.0f, 10540.0f, 1.0f};
constexpr float kAllyYaw = -2.41f;

struct R510Work {
  ActorHandle actors[kActors];  // 0 to 2: entries 220 to 222; 3 to 10: the groups
  HitObject* hits[3];           // block 1, entries 1 to 3
  HitObject* hitsEnemy[2];      // block 14, entries 1 and 2
  RoomUnitRef ally;             // the character of id 2
  int32_t noiseCountdown;
};
R510Work* g_work = nullptr;

// ---- Noises ---------------------------------------------------------------------------------------------

// Room sound 6 at a point every 3 frames, 5 to 7 times.
void Noise(uint32_t point) {
  const int times = static_cast<int>((MathRand() & 0xff) % 3) + 5;
  for (int k = 0; k < times; ++k) {
    RoomSound(6, &kNoisePoints[point & 1]);
    EvtWait(3);
  }
  EvtTaskEnd();
}
// A frame of the noise schedule: a noise at the point once the countdown has fallen to 1, then 50 to 79
// frames to the next.
void NoiseStep(uint32_t point) {
  int32_t& countdown = g_work->noiseCountdown;
  if (countdown > 1) {
    --countdown;
    return;
  }
  RoomStart(Noise, point);
  countdown = static_cast<int32_t>((MathRand() & 0xff) % 30) + 50;
}

// ---- The groups and the warning -----------------------------------------------------------------------------

void BindSlots(std::initializer_list<std::pair<int, int>> pairs) {
  for (const auto& [slot, entry] : pairs) {
    ActorBindSlot(slot, entry, 0, g_work->actors);
    EvtWait(1);
  }
}
bool PlayerFacesTheGroup() {
  const float yaw = g_PlayerUnit ? g_PlayerUnit->rotation.y : 0.0f;
  return yaw > kYawLow && yaw < kYawHigh;
}

void Spawns(uint32_t) {
  for (;; EvtWait(1)) {
    if (FlagArrayTest(kGlobalGroupsA)) {
      if (!RoomFlagIs(kFlagGroupA)) {
        RoomFlagOn(kFlagGroupA);
        BindSlots({{3, 225}, {6, 233}, {7, 234}, {8, 245}});
      }
      if (!RoomFlagIs(kFlagGroupB) && PlayerFacesTheGroup()) {
        RoomFlagOn(kFlagGroupB);
        BindSlots({{4, 229}, {5, 230}});
      }
    }
    if (FlagArrayTest(kGlobalGroupC) && !RoomFlagIs(kFlagGroupC)) {
      RoomFlagOn(kFlagGroupC);
      BindSlots({{9, 237}, {10, 246}});
    }
  }
}

// Shown once each time global flag 67 rises, armed again once flag 66 has cleared.
void Warning(uint32_t) {
  for (;; EvtWait(1)) {
    if (FlagArrayTest(kGlobalWarning)) {
      if (!FlagArrayTest(kGlobalWarningRearm)) RoomGlobalOff(kGlobalWarning);
    } else if (ScePlayerIsFree() && FlagArrayTest(kGlobalWarningShow)) {
      RoomGlobalOn(kGlobalWarning);
      RoomMessage(0, 0);
    }
  }
}

// ---- The scene and the ally ----------------------------------------------------------------------------------

void Scene(uint32_t) {
  if (RoomFlagIs(kFlagScene)) return EvtTaskEnd();
  RoomFlagOn(kFlagScene);
  AreaEnable(3, 0);
  RoomPlayScene(kScene, 0);
  EvtPlacePlayer(57134.0f, 3500.0f, 24884.0f, 2.46f);
  RoomGlobalOn(kGlobalSceneDone);
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  EvtTaskEnd();
}

// Entries 220 to 222 bound on handles 0 to 2 (ActorBindEnemyEx, any selector, tag 0).
void BindGuards() {
  for (int k = 0; k < 3; ++k) ActorBindEnemyEx(&g_work->actors[k], 220 + k, -1, 0);
}

[[noreturn]] void NoisesForever(uint32_t point, void (*each)()) {
  for (;; EvtWait(1)) {
    NoiseStep(point);
    if (each) each();
  }
}

bool AllyArrived() {
  auto* ally = static_cast<EnemyBase*>(RoomUnit<ModelObject>(g_work->ally));
  const CompanionBase* c = ally ? CompanionOf(ally) : nullptr;
  return c && c->PointReached();
}
void AllyHold() {
  if (ModelObject* ally = RoomUnit<ModelObject>(g_work->ally)) ModelSetPos(ally, &kAllyHold);
}

void Ally(uint32_t) {
  if (g_SystemWork->game.playerKind != kScenarioKindAlly) return EvtTaskEnd();
  EvtWait(10);
  for (; !FlagArrayTest(kGlobalSceneDone); EvtWait(1)) NoiseStep(0);
  ROOM_CALL(ReadModuleGet, kAllyId, nullptr, 0);
  RoomTrace("Create %d", kAllyId);
  if (auto* ally = static_cast<ModelObject*>(g_EnemyPool.Create(kAllyId))) {
    const Vec4 turn{0.0f, kAllyYaw, 0.0f, 0.0f};
    ModelSetPos(ally, &kAllyStart);
    ModelSetRot(ally, &turn);
    RoomUnitSet(&g_work->ally, ally);
  } else {
    RoomFault("no character %d", kAllyId);
  }
  BindGuards();
  for (int k = 0; k < 3; ++k) ActorSetStatus(&g_work->actors[k], kAllyStatus);
  while (RoomUnitGet(g_work->ally) && !AllyArrived()) EvtWait(1);
  if (AllyArrived()) RoomGlobalOn(kGlobalAllyArrived);
  NoisesForever(1, AllyHold);
}

void Release(uint32_t) {
  BindGuards();
  for (int k = 0; k < 3; ++k) ActorRelease(&g_work->actors[k]);
  EvtWait(10);
  NoisesForever(1, nullptr);
}

}  // namespace

void R510Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R510Work& w = *g_work;
  ROOM_CALL(ReadModuleGet, EmSetEntryGetType(225), nullptr, 0);
  for (uint32_t k = 0; k < 3; ++k) w.hits[k] = RoomCollision(&HitSysSat, kBlockWalls, k + 1);
  for (uint32_t k = 0; k < 2; ++k) w.hitsEnemy[k] = RoomCollision(&HitSysEat, kBlockEnemyWalls, k + 1);
  if (SetObjGet(24)) RoomSetObjSetY(24, 3500.0f);
  if (ModelObject* o = SetObjGet(25)) {
    const Vec4 turn{o->rotation.x, o->rotation.y, 1.5707964f, 0.0f};
    ModelSetRot(o, &turn);
  }
  RoomCollisionsEnable({w.hits[0]}, false);
  RoomCollisionsEnable({w.hits[1], w.hits[2], w.hitsEnemy[0], w.hitsEnemy[1]}, true);
  if (RoomFlagIs(kFlagScene)) {
    RoomStart(Release);
  } else {
    ROOM_CALL(ReadModuleGet, kAllyId, nullptr, 0);
    RoomStart(Ally);
    RoomAreaSet(3, Scene);
  }
  RoomStart(Spawns);
  St5DoorBar(15, kBlockBarModel, kBlockBarTexture, 0, 0);
  RoomStart(Warning);
}

void R510Frame() {}
