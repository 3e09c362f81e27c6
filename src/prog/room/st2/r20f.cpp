// Room 0x20f: the lever (set object 25) at area 5 raises the gate (set object 24) once per game, its
// collision swapped between the closed and the open state; the door of scenery instance 15 with a bar
// that, once broken, leaves lock 85 open for good; and with enemy list 3 and no partner along, three
// patrols on their loops and, after the gate, three waves brought in by the room's zones (game flags 65
// and 64) and by the patrol group's losses.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/actor/actor_route.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_door.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/scenario/stage/stage.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kFlagGate = 1, kFlagWaveA = 2, kFlagWaveB = 3, kFlagWaveC = 4 };
enum : uint32_t { kZoneA = 65, kZoneBC = 64, kLockDoor = 85, kStatPartnerAlong = 101 };
enum : int { kObjHidden = 16, kObjGate = 24, kObjLever = 25, kDoor = 15, kBlockBarModel = 27, kBlockBarTexture = 28 };
enum : int { kBlockMain = 1, kBlockWall = 14, kList3 = 3, kList4 = 4, kKillList = 3, kKilledSet = 219 };
enum : uint32_t { kEffectId = 1, kEffectGroup = 2 };
constexpr float kPi = 3.1415927f, kLeverStep = 0.0698132f, kLeverUp = 1.5707964f;
constexpr float kGateOpen = 3500.0f, kGateStep = 50.0f, kGuardHeight = 3000.0f;
constexpr int kGateFrames = 70;

// The twelve handles' entries; the first five are the patrol group.
constexpr int kEntries[12] = {220, 223, 224, 225, 226, 229, 230, 233, 234, 235, 236, 237};
constexpr int kGroup = 5;

struct R20fWork {
  ActorRoute patrols[3];
  ActorRoute posts[3];
  ActorHandle enemies[12];
  HitObject* mainHits[3];
  HitObject* wallHits[2];
  uint32_t gateSound;
};
R20fWork* g_work = nullptr;

ActorHandle* Enemy(int entry) {
  for (int i = 0; i < 12; ++i)
    if (kEntries[i] == entry) return &g_work->enemies[i];
  return nullptr;
}

// ---- The gate -----------------------------------------------------------------------------------------

void HitOn(HitObject* h, bool on) {
  if (!h) return;
  if (on)
    h->state |= HIT_OBJ_ENABLED;
  else
    h->state &= static_cast<uint8_t>(~HIT_OBJ_ENABLED);
}
// Closed: the first main object on, the four others off; open the other way round.
void GateCollision(bool open) {
  HitOn(g_work->mainHits[0], !open);
  for (int i = 1; i < 3; ++i) HitOn(g_work->mainHits[i], open);
  for (HitObject* h : g_work->wallHits) HitOn(h, open);
}

// The scene's end and its skip (argument 1), or the set-up of a room whose gate is up (0).
void GateEnd(uint32_t endScene) {
  RoomSoundStop(&g_work->gateSound);
  RoomEffectsEnd(kEffectGroup);
  RoomSetObjSetY(kObjGate, kGateOpen);
  if (ModelObject* lever = RoomSetObjMoved(kObjLever)) lever->rotation.z = kLeverUp;
  GateCollision(true);
  if (!endScene) return;
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// The lever thrown up (or down) a step a frame, its update run each step.
void Lever(bool up, ModelObject* lever) {
  for (;;) {
    float z = lever->rotation.z + (up ? kLeverStep : -kLeverStep);
    const bool done = up ? z >= kLeverUp : z <= 0.0f;
    if (done) z = up ? kLeverUp : 0.0f;
    lever->rotation.z = z;
    lever->Update();
    if (done) return;
    EvtWait(1);
  }
}

void Area5Gate(uint32_t) {
  if (RoomFlagIs(kFlagGate)) return EvtTaskEnd();
  RoomFlagOn(kFlagGate);
  AreaEnable(5, 0);
  SceEventLock(1);
  EvtSetSkip(1, GateEnd, 1, -1, 1);
  if (ModelObject* lever = RoomSetObjMoved(kObjLever)) {
    RoomSound(0, &lever->position);
    RoomCamera(7);
    Lever(true, lever);
  }
  EvtWait(20);
  RoomCamera(6);
  RoomEffect(nullptr, 1, 0, kEffectId, kEffectGroup);
  EvtWait(70);
  if (ModelObject* gate = RoomSetObjMoved(kObjGate)) {
    g_work->gateSound = RoomSound(1, &gate->position);
    for (int i = 0; i < kGateFrames; ++i) {
      RoomSetObjSetY(kObjGate, static_cast<float>(i) * kGateStep);
      EvtWait(1);
    }
    RoomSound(2, &gate->position);
    g_work->gateSound = 0;
  }
  RoomCameraWait();
  RoomSkipDisarm();
  GateEnd(1);
}

void GateSetup() {
  ModelObject* gate = RoomSetObjMoved(kObjGate);
  ModelObject* lever = RoomSetObjMoved(kObjLever);
  if (!gate || !lever) return;
  if (RoomFlagIs(kFlagGate)) {
    GateEnd(0);
  } else {
    RoomSetObjSetY(kObjGate, 0.0f);
    GateCollision(false);
    RoomAreaSet(5, Area5Gate);
  }
  gate->Update();
  lever->Update();
}

// ---- The enemies --------------------------------------------------------------------------------------

constexpr Vec4 kPatrol220[] = {{58000.0f, 0.0f, 13000.0f, 0.0f}, {58000.0f, 0.0f, 16300.0f, 0.0f},
                               {66000.0f, 0.0f, 16300.0f, 0.0f}, {66000.0f, 0.0f, 13000.0f, 0.0f}};
constexpr Vec4 kPatrol225[] = {{74000.0f, 3600.0f, 21300.0f, 0.0f}, {74000.0f, 2000.0f, 14000.0f, 0.0f}};
constexpr Vec4 kPatrol226[] = {{65700.0f, 0.0f, 22700.0f, 0.0f}, {71700.0f, 0.0f, 22700.0f, 0.0f},
                               {65700.0f, 0.0f, 22700.0f, 0.0f}, {59000.0f, 0.0f, 22700.0f, 0.0f}};
constexpr Vec4 kPost233{54000.0f, 3500.0f, 24000.0f, 0.0f};
constexpr Vec4 kPost234{54500.0f, 3500.0f, 26000.0f, 0.0f};
constexpr Vec4 kPost237{51700.0f, 3500.0f, 25800.0f, 0.0f};

// Whether a posted guard keeps to its post: not once it has thrown the object it carries (it chases
// the player then), else while the player is below the guards' floor.
bool PostCondition(ActorHandle* handle) {
  if (ActorGetEnemy(handle) && !ActorIsLinked(handle)) return false;
  const ModelObject* player = g_PlayerUnit;
  return player && player->position.y < kGuardHeight;
}

void Spawn(int entry) { ActorBindEnemy(Enemy(entry), entry, -1, 0, 1, 1); }
void Post(int slot, int entry, const Vec4& at) {
  ActorRouteStartGuard(&g_work->posts[slot], entry, &at, 1, kPi, PostCondition, 0, 1);
}

void PatrolsStart() {
  ActorStartScript(&g_work->patrols[0], 220, kPatrol220, 4, 0, 0);
  ActorStartScript(&g_work->patrols[1], 225, kPatrol225, 2, 0, 0);
  ActorStartScript(&g_work->patrols[2], 226, kPatrol226, 4, 0, 0);
  for (int i = 0; i < kGroup; ++i) ActorBindEnemyEx(&g_work->enemies[i], kEntries[i], -1, 0);
}

int GroupLost() {
  int n = 0;
  for (int i = 0; i < kGroup; ++i) n += ActorIsActive(&g_work->enemies[i]) ? 0 : 1;
  return n;
}

void EnemyTask(uint32_t) {
  EvtWait(1);
  if (!g_SystemWork->game.normalDifficulty) {
    constexpr int kFirst[] = {220, 223, 224, 225, 226, 235, 236};
    for (int e : kFirst) Spawn(e);
    for (int e : kFirst) ActorRelease(Enemy(e));
  }
  PatrolsStart();
  for (;;) {
    if (RoomFlagIs(kFlagGate)) {
      if (!RoomFlagIs(kFlagWaveA) && FlagArrayTest(kZoneA)) {
        RoomFlagOn(kFlagWaveA);
        const Vec4 at{49000.0f, 3500.0f, 26500.0f, 1.0f};
        RoomSound(3, &at);
        Spawn(229);
        Spawn(230);
      }
      if (!RoomFlagIs(kFlagWaveB) && FlagArrayTest(kZoneBC)) {
        RoomFlagOn(kFlagWaveB);
        Spawn(233);
        Spawn(234);
        Post(0, 233, kPost233);
        Post(1, 234, kPost234);
      }
      if (!RoomFlagIs(kFlagWaveC) && FlagArrayTest(kZoneBC) && GroupLost() >= 3) {
        RoomFlagOn(kFlagWaveC);
        Spawn(237);
        Post(2, 237, kPost237);
      }
    }
    EvtWait(1);
  }
}

}  // namespace

void R20fInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  for (uint32_t i = 0; i < 3; ++i) g_work->mainHits[i] = RoomCollision(&HitSysSat, kBlockMain, i + 1);
  g_work->wallHits[0] = RoomCollision(&HitSysEat, kBlockWall, 2);
  g_work->wallHits[1] = RoomCollision(&HitSysEat, kBlockWall, 1);
  const int list = EnemySetListIndex(g_SystemWork->game.currentRoom);
  if (list == kList4 && EmSetIsKilled(kKilledSet, kKillList)) EmSetEntrySetFlag(15, 0);
  St2DoorBar(kDoor, kBlockBarModel, kBlockBarTexture);
  GateSetup();
  const bool partner = StatFlagTest(kStatPartnerAlong);
  if (list == kList3 && !partner) {
    ROOM_CALL(ReadModuleGet, EmSetEntryGetType(237), nullptr, 0);
    RoomStart(EnemyTask);
  }
  if (partner) {
    RoomSetObjShow(kObjHidden, false);
    AreaEnable(8, 0);
  }
  RoomStart(St2BattleMusic);
}

void R20fFrame() {
  if (!g_work || RoomDoorUnlockIs(kLockDoor)) return;
  EnemyBase* door = nullptr;
  if (EtcGetDoor(kDoor, &door) && !EmDoorHasBar(door)) RoomDoorUnlockOn(kLockDoor);
}
