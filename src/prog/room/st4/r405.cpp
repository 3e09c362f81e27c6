// Room 0x405, where the side story begins (the title starts the bonus scenario here). The first entry
// plays the opening scene and the mission message; areas 6 and 8 release the ambush behind the rising
// shutter (set object 66), area 9 a second group, area 10 takes the restart point and area 11 removes
// the five opening enemies. Once the ambush has happened the room feeds at most six pairs of enemies,
// 240 frames apart, chosen by the flag areas 66, 67 and 65. Coming back from room 0x406 the shutter
// stands open and the opening enemies are gone at once.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/room/st4/st4_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/rank.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/emitter/snd_emitter.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/stage/stage.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/model_object.h"

namespace {

enum : uint32_t { kFlagOpening = 0, kFlagAmbush = 1, kFlagGroup = 2, kFlagRestart = 3, kFlagCleared = 4 };
// The flag areas that choose the pairs.
enum : uint32_t { kGlobalPairA = 66, kGlobalPairB = 67, kGlobalPairC = 65 };
enum : uint16_t { kRoom = 0x405, kFromHall = 0x406 };
enum : uint32_t { kSoundSetAmbush = 1, kSoundSetOpened = 2, kSoundSetLeft = 3 };
enum : int { kRankSideStory = 1, kEmitters = 6, kObjShutter = 66, kShutterSound = 13, kAmbushCamera = 14 };
enum : int { kShutterSteps = 25, kTypeFirst = 16, kTypeLast = 32, kAtPlayer = 7 };
enum : int { kPairs = 6, kPairGap = 240, kPairLimit = 7 };
constexpr float kShutterStep = 120.0f, kShutterRise = 3000.0f;
constexpr char kOpening[] = "event/evd/r405s00.evd";

struct R405Work {
  int32_t pairRounds;  // pairs released in this visit (at most 6)
  int32_t pairDelay;   // frames before the next pair
};
R405Work* g_work = nullptr;

void NoScene(EventInstance*, uint32_t) {}

void SoundSet(uint32_t set) {
  RoomTrace("BgmSetRoomSoundSet 0x405 %u", set);
  BgmSetRoomSoundSet(kRoom, set);
}

void Emitters(int on) {
  for (int n = 0; n < kEmitters; ++n) SndEmitterEnable(n, on);
}

void Opening(uint32_t) {
  if (RoomFlagIs(kFlagOpening)) return EvtTaskEnd();
  RoomFlagOn(kFlagOpening);
  Emitters(0);
  SceEventLock(0);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  EvtWait(1);
  RoomPlayScene(kOpening, 0);
  SceEventUnlock(0);
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  Emitters(1);
  SoundSet(kSoundSetOpened);
  for (int stream : {0, 1}) ROOM_CALL(SndAmbienceStart, stream, 0);
  EvtWait(2);
  RoomMessage(0, 0);
  EvtTaskEnd();
}

// The room music on while an enemy closes in and off once none does, switched only on a change.
void MusicWatch(uint32_t) {
  for (bool on = false;; EvtWait(1)) {
    const bool near = ActorNearestToPlayer(nullptr);
    if (near == on) continue;
    on = near;
    if (on)
      ROOM_CALL(BgmRoomPlay, 1, 0, 1);
    else
      ROOM_CALL(BgmRoomStop, 3);
  }
}

void Ambush(uint32_t) {
  if (RoomFlagIs(kFlagAmbush)) return EvtTaskEnd();
  RoomFlagOn(kFlagAmbush);
  ROOM_CALL(BgmRoomStop, 3);
  SoundSet(kSoundSetAmbush);
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  RoomStart(MusicWatch);
  ActorHandle ambush[3];
  for (int k = 0; k < 3; ++k) {
    ActorBindEnemy(&ambush[k], 12 + k, -1, 1, 1, 1);
    ActorSetPauseRun(&ambush[k], 1);
    St4SendToPlayer(&ambush[k], kAtPlayer);
  }
  SceEventLock(0);
  RoomCamera(kAmbushCamera);
  if (ModelObject* shutter = RoomSetObjMoved(kObjShutter)) {
    const Vec4 at{shutter->position.x, shutter->position.y, shutter->position.z, 1.0f};
    RoomSound(kShutterSound, &at);
    for (int step = 0; step < kShutterSteps; ++step) {
      RoomSetObjSetY(kObjShutter, RoomSetObjY(kObjShutter) + kShutterStep);
      EvtWait(1);
    }
  } else {
    RoomFault("no set object %d", kObjShutter);
  }
  RoomCameraWait();
  CamReturnToArea(0);
  SceEventUnlock(0);
  for (ActorHandle& h : ambush) ActorSetPauseRun(&h, 0);
  EvtTaskEnd();
}

void Group(uint32_t) {
  if (RoomFlagIs(kFlagGroup)) return EvtTaskEnd();
  RoomFlagOn(kFlagGroup);
  const int n = SceCountEnemies(kTypeFirst, kTypeLast);
  ActorHandle h;
  if (n <= 8) {
    ActorBindEnemy(&h, 34, -1, 1, 1, 1);
    St4SendToPlayer(&h, kAtPlayer);
  }
  if (n <= 7) ActorBindEnemy(&h, 35, -1, 1, 1, 1);
  if (n <= 6) ActorBindEnemy(&h, 36, -1, 1, 1, 1);
  EvtTaskEnd();
}

void RestartPoint(uint32_t) {
  RoomFlagOn(kFlagRestart);
  RoomSnapshotSave();
  EvtTaskEnd();
}

bool FromHall() { return g_SystemWork->game.previousRoom == kFromHall; }

// The five opening enemies (set numbers 0 to 4) let go; from room 0x406 whatever room flag 4 says, a
// frame after the set-up, once the room's placements stand.
void ClearOpening(uint32_t) {
  if (FromHall()) {
    EvtWait(1);
  } else {
    if (RoomFlagIs(kFlagCleared)) return EvtTaskEnd();
    RoomFlagOn(kFlagCleared);
  }
  St4ReleaseSetNumbers({0, 1, 2, 3, 4});
  EvtTaskEnd();
}

void OnExit(uint32_t) { SoundSet(kSoundSetLeft); }

// An entry built by the room: its character made and woken; nothing when the pool refuses or makes the
// placeholder (let go again).
void SpawnEntry(int entry) {
  EnemyBase* made = EmSpawnFromEntry(g_SystemWork->game.enemySet[entry]);
  if (made && made->id == EM_ID_PLACEHOLDER) {
    g_EnemyPool.Release(made);
    made = nullptr;
  }
  RoomTrace("EmSpawnFromEntry %d %s", entry, made ? "made" : "none");
  if (!made) return;
  ActorHandle h;
  ActorBindDirect(&h, made);
  ActorCallOp12(&h);
}

}  // namespace

void R405Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  ROOM_CALL(St4MarkOnce);
  ROOM_CALL(GameRankReset, kRankSideStory);
  EvtRegisterFunc("evt_r405s00_func", NoScene);
  EvtRegisterFunc("evt_r405s99_func", NoScene);
  if (!RoomFlagIs(kFlagAmbush)) {
    RoomAreaSet(6, Ambush);
    RoomAreaSet(8, Ambush);
  }
  if (!RoomFlagIs(kFlagGroup)) RoomAreaSet(9, Group);
  if (!RoomFlagIs(kFlagRestart)) RoomAreaSet(10, RestartPoint);
  if ((g_SystemWork->sysFlags & SYS_FLAG_CHECKPOINT) && RoomFlagIs(kFlagRestart)) ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  if (!RoomFlagIs(kFlagOpening)) RoomStart(Opening);
  HitSysSetSlotParams(&HitSysEat, ROOM_WALL_ROW, &g_RoomWallRow2);
  if (g_SystemWork->game.playerKind == 2)
    St4EventHooks({29, 30, 31, 32, 33, 34, -1, -1, -1, -1, -1, -1});
  else
    St4EventHooks({27, 28, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1});
  SceSetLeaveHook(OnExit, 0);
  if (FromHall()) {
    if (RoomSetObjMoved(kObjShutter))
      RoomSetObjSetY(kObjShutter, RoomSetObjY(kObjShutter) + kShutterRise);
    else
      RoomFault("no set object %d", kObjShutter);
    RoomStart(ClearOpening);
  } else if (!RoomFlagIs(kFlagCleared)) {
    RoomAreaSet(11, ClearOpening);
  }
}

void R405Frame() {
  if (!g_work || !RoomFlagIs(kFlagAmbush) || g_work->pairRounds >= kPairs) return;
  R405Work& w = *g_work;
  if (w.pairDelay > 0) {
    --w.pairDelay;
    return;
  }
  if (SceCountEnemies(kTypeFirst, kTypeLast) > kPairLimit) return;
  int first = -1;
  if (FlagArrayTest(kGlobalPairA))
    first = 16;
  else if (FlagArrayTest(kGlobalPairB))
    first = 19;
  else if (FlagArrayTest(kGlobalPairC))
    first = 37;
  if (first >= 0) {
    SpawnEntry(first);
    SpawnEntry(first + 1);
  }
  ++w.pairRounds;
  w.pairDelay = kPairGap;
}
