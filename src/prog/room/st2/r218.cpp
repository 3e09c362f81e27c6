// Room 0x218: two gates (set objects 40 and 41) stand raised while the fight is pending; when the
// player steps out of area 3 they drop and locks 60 and 87 shut until the enemies of entry 1 (and 0 in
// the game variant) are beaten, then they rise again (room flag 0). Beaten inside area 3, the fight is
// won without closing. Two hanging noise-makers can be shot down (room flags 1 and 2), and in the game
// variant entries 17 to 19 come at area 4 once set numbers 3 and 4 are killed (room flag 3).
#include "dwr/files/dwr_stream.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/props/obj_noise_maker.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/objects/model_object.h"

namespace {

enum : uint32_t { kFlagWon = 0, kFlagHangingA = 1, kFlagHangingB = 2, kFlagReinforced = 3, kGlobalSkipped = 0 };
enum : uint32_t { kLockA = 60, kLockB = 87 };
enum : int { kObjGate40 = 40, kObjGate41 = 41, kDoorFirst = 3, kDoorSecond = 4, kModuleFight = 28 };
enum : int { kAreaAfter = 0, kAreaPending = 2, kAreaStart = 3, kAreaReinforce = 4 };
enum : int { kBlockHangingModel = 28, kBlockHangingTexture = 29, kEntryVariant = 0, kEntryFight = 1 };
enum : int { kSetKilledA = 3, kSetKilledB = 4 };
constexpr int kReinforcements[] = {17, 18, 19};
constexpr int16_t kEntry1Place[3] = {-405, 1, 0};  // in the entry's units of 10
constexpr float kGateLift = 2500.0f, kGateDrop = 18.0f, kGateOpen = 40.0f, kPi = 3.1415927f;
constexpr Vec4 kHanging[2] = {{-13650.0f, 1060.0f, 4367.0f, 1.0f}, {-5352.0f, 2131.0f, 4378.0f, 1.0f}};

struct R218Work {
  RoomUnitRef hanging[2];
  float gate40Rest, gate41Rest;
  uint32_t gateSound;
};
R218Work* g_work = nullptr;

bool Variant() { return g_SystemWork->game.normalDifficulty != 0; }

// ---- The hanging noise-makers ----------------------------------------------------------------------

void HangingWatch(uint32_t) {
  while (!RoomFlagIs(kFlagHangingA) || !RoomFlagIs(kFlagHangingB)) {
    for (uint32_t k = 0; k < 2; ++k) {
      ModelObject* unit = RoomUnit<ModelObject>(g_work->hanging[k]);
      if (!RoomFlagIs(kFlagHangingA + k) && unit && ObjNoiseMakerIsBroken(unit)) RoomFlagOn(kFlagHangingA + k);
    }
    EvtWait(1);
  }
  EvtTaskEnd();
}

void HangingMake() {
  uint32_t modelLength = 0, textureLength = 0;
  uint8_t* model = RoomDataBlock(kBlockHangingModel, &modelLength);
  uint8_t* texture = RoomDataBlock(kBlockHangingTexture, &textureLength);
  const Vec4 turn{0.0f, kPi, 0.0f, 0.0f};
  for (uint32_t k = 0; k < 2; ++k) {
    if (RoomFlagIs(kFlagHangingA + k)) continue;
    if (!model || !texture) return RoomFault("blocks %d and %d", kBlockHangingModel, kBlockHangingTexture);
    ModelObject* unit = ROOM_CALL(ObjCreateNoiseMaker, PlacementData{model, modelLength, texture, textureLength},
                                  &kHanging[k], &turn);
    if (!unit) RoomFault("hanging object %c", static_cast<char>('A' + k));
    RoomUnitSet(&g_work->hanging[k], unit);
  }
}

// ---- The reinforcements --------------------------------------------------------------------------------

bool ReinforcementsDue() {
  const int list = EmSetListIndex(-1);
  return list >= 0 && EmSetIsKilled(kSetKilledA, list) && EmSetIsKilled(kSetKilledB, list);
}
void Reinforcements(uint32_t) {
  while (!ReinforcementsDue()) EvtWait(1);
  while (!AreaIsTouched(kAreaReinforce)) EvtWait(1);
  RoomFlagOn(kFlagReinforced);
  for (int entry : kReinforcements) ActorFindEnemy(entry, -1, 1, 1, 1);
  EvtTaskEnd();
}

// ---- The gates -----------------------------------------------------------------------------------------

bool GatePresent(int n) { return SetObjGet(n) != nullptr; }
void GateAt(int n, float y) {
  if (GatePresent(n)) RoomSetObjSetY(n, y);
}

// A gate dropped by a growing step until it passes its rest height, with its moving and stop sounds.
void GateClose(int n, float rest, int moving, int stop) {
  if (!GatePresent(n)) return;
  g_work->gateSound = RoomSound(moving);
  float drop = kGateDrop;
  RoomSetObjSetY(n, RoomSetObjY(n) - drop);
  while (RoomSetObjY(n) >= rest) {
    EvtWait(1);
    drop += kGateDrop;
    RoomSetObjSetY(n, RoomSetObjY(n) - drop);
  }
  g_work->gateSound = 0;
  RoomSound(stop);
  RoomSetObjSetY(n, rest);
}
// A gate raised by 40 a frame to its raised height, with its stop sound (and its moving one).
void GateOpen(int n, float rest, int moving, int stop) {
  if (!GatePresent(n)) return;
  const float top = rest + kGateLift;
  if (moving >= 0) g_work->gateSound = RoomSound(moving);
  RoomSetObjSetY(n, RoomSetObjY(n) + kGateOpen);
  while (RoomSetObjY(n) < top) {
    EvtWait(1);
    RoomSetObjSetY(n, RoomSetObjY(n) + kGateOpen);
  }
  RoomSetObjSetY(n, top);
  g_work->gateSound = 0;
  RoomSound(stop);
}

// The fight's enemies: entry 0 only in the game variant.
void FightBind(ActorHandle (&h)[2], bool ex) {
  ActorClear(&h[0]);
  ActorClear(&h[1]);
  if (Variant()) {
    if (ex)
      ActorBindEnemyEx(&h[0], kEntryVariant, -1, 1);
    else
      ActorBindEnemy(&h[0], kEntryVariant, -1, 1, 1, 1);
  }
  if (ex)
    ActorBindEnemyEx(&h[1], kEntryFight, -1, 1);
  else
    ActorBindEnemy(&h[1], kEntryFight, -1, 1, 1, 1);
}
bool FightOn(const ActorHandle (&h)[2]) { return ActorIsActive(&h[0]) || ActorIsActive(&h[1]); }

// The start of a gate scene: the areas of the fight's end (open) or of its course, the skip to the
// scene's end, the lock with the world running, camera 1.
void GateScene(bool open, TaskEntry end) {
  AreaEnable(kAreaAfter, open ? 1 : 0);
  AreaEnable(kAreaPending, open ? 0 : 1);
  g_work->gateSound = 0;
  RoomSkipArm(end, kGlobalSkipped);
  SceEventLock(1);
  RoomCamera(1);
}

void OpenEnd(uint32_t) {
  if (FlagArrayTest(kGlobalSkipped)) {
    RoomSoundStop(&g_work->gateSound);
    GateAt(kObjGate41, g_work->gate41Rest + kGateLift);
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  ROOM_CALL(BgmRoomStop, 3);
  RoomSound(4);
  GateOpen(kObjGate40, g_work->gate40Rest, -1, 5);
  EvtTaskEnd();
}

void AfterFight(uint32_t) {
  ActorHandle h[2];
  FightBind(h, true);
  while (FightOn(h)) EvtWait(1);
  RoomFlagOn(kFlagWon);
  RoomDoorUnlockOn(kLockA);
  RoomDoorUnlockOn(kLockB);
  GateScene(true, OpenEnd);
  GateOpen(kObjGate41, g_work->gate41Rest, 0, 1);
  RoomCameraWait();
  RoomSkipDisarm();
  OpenEnd(0);
}

void CloseEnd(uint32_t) {
  if (FlagArrayTest(kGlobalSkipped)) {
    RoomSoundStop(&g_work->gateSound);
    GateAt(kObjGate40, g_work->gate40Rest);
    GateAt(kObjGate41, g_work->gate41Rest);
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  RoomStart(AfterFight);
  RoomDoorUnlockOff(kLockA);
  RoomDoorUnlockOff(kLockB);
  EvtTaskEnd();
}

void Fight(uint32_t) {
  ActorHandle h[2];
  FightBind(h, false);
  float* rests[2] = {&g_work->gate40Rest, &g_work->gate41Rest};
  for (int k = 0; k < 2; ++k) {
    ModelObject* gate = RoomSetObjMoved(kObjGate40 + k);
    if (!gate) continue;
    RoomPauseRun(gate, 1);
    *rests[k] = gate->position.y;
    RoomSetObjSetY(kObjGate40 + k, *rests[k] + kGateLift);
  }
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  do {
    EvtWait(1);
    if (AreaIsTouched(kAreaStart) && !FightOn(h)) {
      AreaEnable(kAreaPending, 0);
      RoomFlagOn(kFlagWon);
      ROOM_CALL(BgmRoomStop, 3);
      return EvtTaskEnd();
    }
  } while (AreaIsTouched(kAreaStart));
  GateScene(false, CloseEnd);
  GateClose(kObjGate41, g_work->gate41Rest, 2, 3);
  RoomCameraWait();
  RoomCamera(2);
  GateClose(kObjGate40, g_work->gate40Rest, 6, 7);
  RoomCameraWait();
  RoomSkipDisarm();
  CloseEnd(0);
}

}  // namespace

void R218Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  EnemyBase *first = nullptr, *second = nullptr;
  if (EtcGetDoor(kDoorFirst, &first) && EtcGetDoor(kDoorSecond, &second)) ROOM_CALL(EmDoorLinkPair, first, second);
  AreaEnable(kAreaPending, 0);
  if (RoomFlagIs(kFlagWon)) {
    RoomSetObjsShow({kObjGate40, kObjGate41}, false);
  } else {
    ROOM_CALL(ReadModuleGet, kModuleFight, nullptr, 0);
    RoomStart(Fight);
    AreaEnable(kAreaPending, 1);
  }
  if (!Variant()) {
    EmSetEntrySetFlag(kEntryVariant, 0);
    uint8_t* e = g_SystemWork->game.enemySet[kEntryFight];
    for (int k = 0; k < 3; ++k) DwrStoreLE16(e + EM_SET_ENTRY_POSITION + 2 * k, static_cast<uint16_t>(kEntry1Place[k]));
  } else if (!RoomFlagIs(kFlagReinforced)) {
    RoomStart(Reinforcements);
  }
  HangingMake();
  RoomStart(HangingWatch);
}

void R218Frame() {}
