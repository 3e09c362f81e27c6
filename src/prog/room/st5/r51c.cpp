// Room 0x51c: the fight against the pursuer (type 0x39) in three stages, enemy-set entries 1, 2 and 3,
// each brought in when the one before stops being active, with its introduction camera; the second
// stage's ambient sound and effect tasks; the third stage's death, whose skip places the corpse; and
// the closing scene r51cs10. Area 31 starts it all after the scene r51cs00. Nothing persists.
#include "prog/effect/data/eff_system.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/room/frame/room_common.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_middle.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kGlobalThirdStage = 0, kGlobalDeathSkipped = 1, kStatusIntroCamera = 70, kStatusEnd = 115 };
enum : uint8_t { kModulePursuer = 0x39, kModuleMerchant = 0x18, kPoseSubState = 47 };
enum : int { kAreaFight = 31, kArea33 = 33, kTraverseRow = 6, kEntryAfter = 7 };
enum : uint32_t { kIntroPasses = 120, kActivePasses = 150 };
constexpr char kSceneOpen[] = "event/evd/r51cs00.evd", kSceneEnd[] = "event/evd/r51cs10.evd";

struct R51cWork {
  ActorHandle stageA, stageB, stageC;
  uint32_t stage;
  MotionData traverse[AREA_TRAVERSE_MOTIONS];
};
R51cWork* g_work = nullptr;

// The stages: entry, camera and the area the introduction fires.
struct Stage {
  int entry, camera, area;
};
constexpr Stage kStages[3] = {{1, 26, -1}, {2, 27, 28}, {3, 28, 29}};
ActorHandle* StageHandle(uint32_t s) {
  ActorHandle* h[3] = {&g_work->stageA, &g_work->stageB, &g_work->stageC};
  return h[s < 3 ? s : 2];
}

void InputLock(bool on) {
  if (on)
    g_SystemWork->room.gameFlags |= GAME_FLAG_INPUT_LOCKED;
  else
    g_SystemWork->room.gameFlags &= ~GAME_FLAG_INPUT_LOCKED;
}
void AreasHeld(bool on) {
  if (on)
    g_SystemWork->room.gameFlags |= GAME_FLAG_AREAS_OFF;
  else
    g_SystemWork->room.gameFlags &= ~GAME_FLAG_AREAS_OFF;
}
void Release(EnemyBase* e) {
  if (e) e->placeFlags |= 0x1;
}
int Pursuer(const ActorHandle* h, int slot) {
  EnemyBase* e = ActorGetEnemy(h);
  return e ? EmTypePortGet().Em39Script(e, slot) : 0;
}

// ---- The second stage's ambience ----------------------------------------------------------------------

bool ThirdStage() { return FlagArrayTest(kGlobalThirdStage) != 0; }
// A pause of `frames`, ended early once the third stage has appeared; whether it ran out.
bool Pause(int frames) {
  for (int i = 0; i < frames; ++i) {
    if (ThirdStage()) return false;
    EvtWait(1);
  }
  return !ThirdStage();
}
int Jitter() { return static_cast<int>(60.0f * MathRandF()); }
Vec4 RumblePoint() {
  const float r = MathRandF();
  return Vec4{-12000.0f - 10000.0f * r, 10348.0f, 24000.0f + 9000.0f * r, 1.0f};
}

void Drips(uint32_t) {
  while (!ThirdStage()) {
    const int entry = 9 + static_cast<int>(MathRand() % 7u);
    Vec4 at{};
    float yaw = 0.0f;
    if (RoomEntryPlace(entry, &at, &yaw)) RoomSound(8, &at);
    if (!Pause(120 + Jitter())) break;
  }
  EvtTaskEnd();
}
void Rumble(uint32_t) {
  if (Pause(1))
    while (!ThirdStage()) {
      const int k = static_cast<int>(6.0f * MathRandF());
      const Vec4 at = RumblePoint();
      RoomSound(k <= 2 ? 40 : k <= 4 ? 41 : 44, &at);
      if (!Pause(30 + Jitter())) break;
    }
  EvtTaskEnd();
}
void RumbleB(uint32_t) {
  if (Pause(1))
    while (!ThirdStage()) {
      const Vec4 at = RumblePoint();
      RoomSound(45, &at);
      if (!Pause(3 * (30 + Jitter()))) break;
    }
  EvtTaskEnd();
}
void Effects(uint32_t) {
  for (int number : {8, 9, 10}) {
    EvtWait(number == 8 ? 400 : 300);
    if (!ActorIsActive(&g_work->stageB)) break;
    RoomEffect(nullptr, 1, number, 1, 0);
  }
  EvtTaskEnd();
}

// ---- The fight ---------------------------------------------------------------------------------------

void End(uint32_t) {
  SceEventUnlock(0);
  if (FlagArrayTest(kGlobalDeathSkipped)) {
    RoomTrace("Em39Script %d", EM39_SLOT_PLACE_DEAD);
    Pursuer(&g_work->stageC, EM39_SLOT_PLACE_DEAD);
  }
  StatFlagClear(kStatusIntroCamera);
  CamReturnToArea(0);
  RoomPlayScene(kSceneEnd, 0);
  StatFlagClear(kStatusEnd);
  ROOM_CALL(AreaTrigger, 30);
  EvtWait(2);
  StatFlagSet(kStatusEnd);
  ActorHandle after;
  ActorClear(&after);
  ActorBindEnemy(&after, kEntryAfter, -1, 0, 1, 1);
  ActorRelease(&g_work->stageC);
  EvtTaskEnd();
}

// The next stage brought in once the one before stops being active: its camera, its sound, its opening
// pose waited out (read only while it lives), then the input given back.
void NextStage(uint32_t next) {
  const Stage& s = kStages[next];
  g_work->stage = next;
  RoomTrace("Stage %u", next);
  ActorRelease(StageHandle(next - 1));
  AreasHeld(true);
  InputLock(true);
  EvtWait(60);
  ActorHandle* h = StageHandle(next);
  ActorBindEnemy(h, s.entry, -1, 0, 1, 1);
  RoomCamera(s.camera);
  EvtWait(15);
  if (const ModelObject* e = ActorGet(h)) RoomSound(0, &e->position);
  for (const ModelObject* e; (e = ActorGet(h)) && e->routine[1] == kPoseSubState && e->routine[3] == 0;) EvtWait(1);
  if (next == 2) RoomGlobalOn(kGlobalThirdStage);
  AreasHeld(false);
  ROOM_CALL(AreaTrigger, s.area);
  InputLock(false);
  EvtWait(2);
  CamReturnToArea(0);
}

// The third stage's death: the pursuer held in its scripted death (operation 13), skippable.
void Death(ActorHandle* h) {
  ROOM_CALL(BgmRoomStop, 1);
  StatFlagSet(kStatusIntroCamera);
  ActorSetPauseRun(h, 1);
  SceEventLock(0);
  RoomPauseRun(ActorGet(h), 1);
  CamClearCurrent();
  RoomTrace("Em39Script %d", EM39_SLOT_KILL);
  Pursuer(h, EM39_SLOT_KILL);
  RoomSkipArm(End, kGlobalDeathSkipped);
}

void AreaFight(uint32_t) {
  EvtWait(1);
  St5SoundsStop(true, {0, 1});
  if (ModelObject* p = g_PlayerUnit) {
    const Vec4 at{-13175.0f, 14685.0f, 29350.0f, 1.0f}, turn{0.0f, -1.82f, 0.0f, 0.0f};
    ModelSetPos(p, &at);
    ModelSetRot(p, &turn);
  }
  RoomPlayScene(kSceneOpen, 0);
  ActorBindEnemy(&g_work->stageA, kStages[0].entry, -1, 0, 1, 1);
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  InputLock(true);
  RoomCamera(kStages[0].camera);
  uint32_t n = 0;
  bool dead = false, seenActive = false;
  for (;;) {
    ActorHandle* h = StageHandle(g_work->stage);
    EnemyBase* e = ActorGetEnemy(h);
    // A stage made this frame is not active before its first move: it ends only once it has been.
    if (!e || (!ActorIsActive(h) && !seenActive)) {
      EvtWait(1);
      continue;
    }
    if (!ActorIsActive(h)) {
      if (g_work->stage == 2) {
        RoomSkipDisarm();
        return End(0);
      }
      NextStage(g_work->stage + 1);
      n = 0;
      seenActive = false;
      EvtWait(1);
      continue;
    }
    seenActive = true;
    if (g_work->stage == 0) {
      if (n == 0 && CamMoveDone()) {
        CamReturnToArea(0);
        n = 1;
      } else if (n > 0 && n < kIntroPasses) {
        ++n;
      } else if (n == kIntroPasses) {
        Release(e);
        InputLock(false);
        n = kIntroPasses + 1;
      }
    } else if (n < kActivePasses) {
      ++n;
    } else if (n == kActivePasses) {
      Release(e);
      if (g_work->stage == 1)
        for (TaskEntry task : {Drips, Rumble, RumbleB, Effects}) RoomStart(task);
      n = kActivePasses + 1;
    }
    if (g_work->stage == 2 && e->hp <= 0 && !dead) {
      dead = true;
      Death(h);
    }
    EvtWait(1);
  }
}

void Area33(uint32_t) {
  ROOM_CALL(AreaTrigger, 32);
  EvtWait(83);
  ROOM_CALL(AreaTrigger, 1);
  EvtTaskEnd();
}

void HookA(const Vec4* at) { RoomSound(5, at); }
void HookB(const Vec4* at) { RoomSound(6, at); }

// Row 6 of the traversal table from eight room blocks; a missing one is a fault and its entry empty.
void TraverseSet() {
  constexpr int kBlocks[AREA_TRAVERSE_MOTIONS] = {31, 27, 32, 28, 33, 29, 34, 30};
  const MotionData* motions[AREA_TRAVERSE_MOTIONS] = {};
  for (uint32_t i = 0; i < AREA_TRAVERSE_MOTIONS; ++i)
    if (RoomMotionBind(&g_work->traverse[i], kBlocks[i])) motions[i] = &g_work->traverse[i];
  RoomTrace("AreaSetTraverseSet %d", kTraverseRow);
  AreaSetTraverseSet(kTraverseRow, motions);
}

}  // namespace

void R51cInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  ROOM_CALL(ReadModuleGet, kModulePursuer, nullptr, 0);
  ROOM_CALL(ReadModuleGet, kModuleMerchant, nullptr, 0);
  RoomAreaSet(kArea33, Area33);
  RoomAreaSet(kAreaFight, AreaFight);
  TraverseSet();
  AreaSetPromptStyle(kArea33, 1);
  EffSetHook(HookA, 0);
  EffSetHook(HookB, 1);
}

void R51cFrame() {}
