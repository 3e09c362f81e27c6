// Room 0x501: a turning bridge. A one-time action at area 3 turns the first part of set object 37
// through -141 degrees; areas 7 and 8 call enemies in (area 7 once a game); the ambience is lowered
// inside area 4 (already on entry from room 0x500) and the fight music follows the common family.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/effect/area/eff_water.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/room/frame/room_common.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/objects/model_object.h"

namespace {

enum : uint32_t { kFlagTurned = 0, kFlagCalledA = 2 };
enum : uint8_t { kModule22 = 22 };
enum : int { kBridge = 37, kAreaTurn = 3, kAreaQuiet = 4, kAreaCallA = 7, kAreaCallB = 8, kCamera = 4 };
enum : uint16_t { kRoomSquare = 0x500 };
enum : int { kQuietVolume = 1, kQuietTime = 600 };
// One degree as the room's float constant; the turn's end is -141 degrees.
constexpr float kDegree = 0.0174533f;
constexpr float kTurned = -2.46091f;

struct R501Work {
  uint8_t quiet;  // 1 while the ambience is lowered
};
R501Work* g_work = nullptr;

void Turn(float by) {
  if (ModelPart* part = RoomSetObjPart(kBridge)) part->rotation.z += by;
}

// Area 3: the part turned through -141 degrees under camera 4: a jerk of 6, 135 in 25 steps, a
// rebound of 1.2 and back.
void TurnArea(uint32_t) {
  RoomFlagOn(kFlagTurned);
  SceEventLock(0);
  RoomCamera(kCamera);
  RoomSound(3);
  RoomSetObjPart(kBridge);
  const float step = kDegree * -135.0f * 0.04f;
  Turn(-3.0f * kDegree);
  EvtWait(1);
  Turn(-3.0f * kDegree);
  EvtWait(1);
  EvtWait(1);
  for (int i = 0; i < 25; ++i) {
    Turn(step);
    EvtWait(1);
  }
  Turn(1.2f * kDegree);
  EvtWait(1);
  Turn(-1.2f * kDegree);
  EvtWait(10);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Bring(int entry) {
  RoomTrace("ActorFindEnemy %d", entry);
  ActorFindEnemy(entry, -1, 1, 1, 1);
}

// Area 7: entries 4 and 5 once a game; the door of instance 0, while it stands, answers with the
// player's sound 25 at its place.
void CallAreaA(uint32_t) {
  if (RoomFlagIs(kFlagCalledA)) return EvtTaskEnd();
  ActorHandle handle{};
  RoomTrace("ActorBindEnemy 4");
  ActorBindEnemy(&handle, 4, -1, 0, 1, 1);
  EvtWait(1);
  Bring(5);
  EnemyBase* door = nullptr;
  if (EtcGetDoor(0, &door) && door && door->hp != 0) {
    const Vec4 at = door->position;
    RoomSoundOf(ROOM_SOUND_PLAYER, 25, &at);
  }
  RoomFlagOn(kFlagCalledA);
  EvtTaskEnd();
}

// Area 8: entries 3, 6, 7 and 8, a frame apart, at every trigger.
void CallAreaB(uint32_t) {
  Bring(3);
  for (int entry : {6, 7, 8}) {
    EvtWait(1);
    Bring(entry);
  }
  EvtTaskEnd();
}

void AmbienceTask(uint32_t) {
  EvtWait(1);
  g_work->quiet = g_SystemWork->game.previousRoom == kRoomSquare ? 1 : 0;
  RoomTrace("SndAmbienceStart 0 %d", g_work->quiet);
  SndAmbienceStart(0, g_work->quiet);
  for (;; EvtWait(1)) {
    const bool inside = AreaIsTouched(kAreaQuiet) != 0;
    if (inside && !g_work->quiet) {
      g_work->quiet = 1;
      ROOM_CALL(SndAmbienceSetVolume, 0, kQuietVolume, kQuietTime);
    } else if (!inside && g_work->quiet) {
      g_work->quiet = 0;
      ROOM_CALL(SndAmbienceRestoreVolume, 0, kQuietTime);
    }
  }
}

void MusicTask(uint32_t) { RoomFightMusic(0x10, 0x20); }

}  // namespace

void R501Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  ROOM_CALL(ReadModuleGet, kModule22, nullptr, 0);
  AreaSetPromptStyle(0, 1);
  EffWaterQueryBlock(1);
  if (RoomFlagIs(kFlagTurned)) {
    if (ModelPart* part = RoomSetObjPart(kBridge)) part->rotation.z = kTurned;
  } else {
    RoomAreaSet(kAreaTurn, TurnArea, ROOM_TASK_SYSTEM_PAUSE);
  }
  RoomAreaSet(kAreaCallA, CallAreaA);
  RoomAreaSet(kAreaCallB, CallAreaB);
  RoomStart(AmbienceTask);
  RoomStart(MusicTask);
}

void R501Frame() {}
