// Room 0x503: a lock of three rings turned from a menu at area 8. Each ring has four positions shown by
// a lamp particle; a check lights the combination's effect, and positions (2, 2, 2) open the lock: two
// set objects rise and settle, the scene r503s00 plays and the second scenario's chapter ends. The
// rings' positions and turns live in room flags 3 to 26, so a half-turned lock is found again.
#include <initializer_list>

#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/particle/eff_particle.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_middle.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/emitter/snd_emitter.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"

namespace {

enum : uint32_t { kFlagOpen = 1, kFlagActive = 2, kFlagPosFirst = 3, kFlagTurnFirst = 15, kFlagScene = 27 };
enum : uint32_t { kGlobalEmitter = 64 };
enum : int { kRings = 3, kSteps = 4, kLampBank = 1, kAreaLock = 8, kMaxLampWait = 600 };
enum : uint32_t { kEffRoom = 1, kEffOpened = 0x801 };
enum : uint32_t { kGroupLamps = 2, kGroupIdle = 3, kGroupMoment = 4 };
enum : uint32_t { kMenuFlags = 0x100052 };
enum : int { kMenuQuestion = 3, kTurnQuestion = 4, kWrongMessage = 5 };
enum : int { kChapter = 20, kExitArea = 21 };
enum : int { kAnswerCheck = 4, kAnswerLeave = 5, kAnswerCancel = -1, kAnswerTurn = 1 };
constexpr float kQuarter = 1.5707964f;
constexpr float kDegree = 0.017453292f;
constexpr float kRise = 2640.0f, kSettle = 22.0f;
constexpr char kScene[] = "event/evd/r503s00.evd";

enum : uint8_t { kStateIntro = 0, kStateMenu = 1 };
enum : uint8_t { kSubMenu = 0, kSubTurn = 1, kSubCheck = 2, kSubSolved = 3 };

// A lamp particle and its serial: a recycled slot is not taken for it.
struct LampRef {
  EffParticle* particle;
  uint32_t serial;
};

struct R503Work {
  uint8_t state, subState, ring;
  uint8_t ringPos[kRings], ringTurn[kRings];
  LampRef lamp[kRings];
  uint32_t lockSound;
  Vec4 doorHome[2];
  RoomUnitRef frameModel;
};
R503Work* g_work = nullptr;

// The rings' set objects, their pointer models and the two objects the solve raises.
constexpr int kRingObject[kRings] = {50, 48, 49};
constexpr int kPointerObject[kRings] = {27, 25, 26};
constexpr int kDoors[2] = {1, 2};
// The lamps' effect numbers (bank 1) by kind 1 to 4, ring 0 to 2.
constexpr int kLampNumber[4][kRings] = {{5, 13, 9}, {6, 14, 10}, {7, 15, 11}, {8, 16, 12}};
// The combination effect (bank 1) by 16 p0 + 4 p1 + p2.
constexpr uint8_t kCombination[64] = {
    23, 24, 22, 21, 33, 36, 35, 34, 29, 32, 31, 30, 25, 28, 27, 26, 26, 25, 28, 27, 21, 23, 24, 22,
    34, 33, 36, 35, 30, 29, 32, 31, 31, 30, 29, 32, 27, 26, 25, 28, 22, 21, 23, 24, 35, 34, 33, 36,
    36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 22, 21, 23,
};
// The turn's easing, degrees a frame (a quarter turn in all).
constexpr int kEase[10] = {1, 3, 6, 10, 15, 20, 25, 6, 3, 1};

float Quarters(uint8_t n) { return static_cast<float>(n) * kQuarter; }

// ---- Flags ---------------------------------------------------------------------------------------------

// One group of four one-hot flags: the position of its first set flag, 0 when none is set (a save
// written with no bit or several decodes to a position of the table), written back one-hot.
void GroupWrite(uint32_t first, uint8_t value) {
  for (uint32_t v = 0; v < kSteps; ++v) v == value ? RoomFlagOn(first + v) : RoomFlagOff(first + v);
}
uint8_t GroupRead(uint32_t first) {
  uint8_t value = 0;
  for (uint32_t v = kSteps; v-- > 0;)
    if (RoomFlagIs(first + v)) value = static_cast<uint8_t>(v);
  GroupWrite(first, value);
  return value;
}
uint32_t PosGroup(int ring) { return kFlagPosFirst + 4u * static_cast<uint32_t>(ring); }
uint32_t TurnGroup(int ring) { return kFlagTurnFirst + 4u * static_cast<uint32_t>(ring); }
void TurnsRead() {
  for (int r = 0; r < kRings; ++r) g_work->ringTurn[r] = GroupRead(TurnGroup(r));
}

// ---- Lamps and effects ------------------------------------------------------------------------------

EffParticle* Lamp(int ring) {
  const LampRef& ref = g_work->lamp[ring];
  EffParticle* p = ref.particle;
  return p && p->serial == ref.serial && (p->state & PTS_LIVE) ? p : nullptr;
}
// Lamp 0 has ended (its particle dying or gone).
bool LampEnded() {
  const EffParticle* p = Lamp(0);
  return !p || (p->state & PTS_DYING);
}
void LampWait() {
  for (int i = 0; i < kMaxLampWait && !LampEnded(); ++i) EvtWait(1);
}
// Kind 0 removes the lamps; kinds 1 to 4 make the three of that kind, each at its ring's position.
void Lamps(int kind) {
  for (int r = 0; r < kRings; ++r) {
    if (EffParticle* p = Lamp(r)) EffParticleKill(p);
    g_work->lamp[r] = LampRef{};
  }
  RoomTrace("Lamps %d", kind);
  if (kind < 1 || kind > 4) return;
  for (int r = 0; r < kRings; ++r) {
    EffParticle* p = nullptr;
    if (EffParticleFromElement(kLampBank, kLampNumber[kind - 1][r], 0, &p, 1) != 1 || !p) continue;
    g_work->lamp[r] = LampRef{p, p->serial};
    p->rot.z = Quarters(g_work->ringPos[r]);
  }
}
void LampsTurn(float by) {
  for (int r = 0; r < kRings; ++r)
    if (EffParticle* p = Lamp(r)) p->rot.z += by;
}
void LampEffects(std::initializer_list<int> numbers, uint32_t group) {
  for (int n : numbers) RoomEffect(nullptr, kLampBank, n, kEffRoom, group);
}
// A group's particles, instances and objects of effect id 1 ended.
void GroupEnd(uint32_t group) {
  RoomTrace("EffKill 1 %u", group);
  SceEffectPort& e = SceEffectPortGet();
  e.EffKillParticles(kEffRoom, group, nullptr);
  e.EffKill(kEffRoom, group, nullptr);
  e.EffKillObjects(kEffRoom, group, nullptr);
}

// ---- Set objects ---------------------------------------------------------------------------------------

void RingShow(int ring, float z) {
  if (ModelObject* o = RoomSetObjMoved(kRingObject[ring])) {
    o->rotation.z = z;
    o->Update();
  }
}
void DoorsShow() {
  for (int d : kDoors) RoomUnitShow(SetObjGet(d), true);
}
// The lock at rest: its areas as the player meets them, the two objects out of sight.
void RestPose() {
  RoomAreasEnable({9, 10, 12, 13, 4, 3}, 0);
  AreaEnable(5, 1);
  for (int d : kDoors) RoomUnitShow(SetObjGet(d), false);
}

// ---- The lock's steps ------------------------------------------------------------------------------

void Finish(uint32_t solved) {
  if (solved) {
    RoomSoundStop(&g_work->lockSound);
    DoorsShow();
    for (int d = 0; d < 2; ++d)
      if (ModelObject* o = RoomSetObjMoved(kDoors[d])) ModelSetPos(o, &g_work->doorHome[d]);
    RoomFlagOff(kFlagActive);
    GroupEnd(kGroupLamps);
    Lamps(0);
    RoomEffect(nullptr, kLampBank, 37, kEffOpened, kGroupLamps);
    RoomPlayScene(kScene, 16);
    RoomFlagOn(kFlagScene);
    RoomSkipDisarm();
    RoomTrace("SceChapterEndB %d %d", kChapter, kExitArea);
    SceChapterEndB(kChapter, kExitArea);
  }
  SceEventUnlock(0);
  CamReturnToArea(0);
  RoomTrace("LockEnd %u", solved);
  EvtTaskEnd();
}

// A question of the menu (message 3) or of the turn (message 4), answered.
int Ask(int message) { return RoomAsk(message, kMenuFlags); }

// The selected ring a step backwards, eased over ten frames, then set exactly.
void TurnRing(int ring) {
  uint8_t& pos = g_work->ringPos[ring];
  uint8_t& turn = g_work->ringTurn[ring];
  pos = static_cast<uint8_t>((pos + kSteps - 1) % kSteps);
  turn = static_cast<uint8_t>((turn + kSteps - 1) % kSteps);
  RoomSound(5);
  ModelObject* model = RoomSetObjMoved(kRingObject[ring]);
  for (int v : kEase) {
    const float by = -static_cast<float>(v) * kDegree;
    if (EffParticle* p = Lamp(ring)) p->rot.z += by;
    if (model) {
      model->rotation.z += by;
      model->Update();
    }
    EvtWait(1);
  }
  if (EffParticle* p = Lamp(ring)) p->rot.z = Quarters(pos);
  RingShow(ring, Quarters(turn));
  GroupWrite(PosGroup(ring), pos);
  GroupWrite(TurnGroup(ring), turn);
  RoomTrace("Ring %d at %d turn %d", ring, pos, turn);
}

void Check() {
  R503Work& w = *g_work;
  RoomCamera(6);
  Lamps(2);
  LampWait();
  GroupEnd(kGroupIdle);
  Lamps(4);
  const int index = 16 * w.ringPos[0] + 4 * w.ringPos[1] + w.ringPos[2];
  EffParticle* shown = nullptr;
  if (EffParticleFromElement(kLampBank, kCombination[index], 0, &shown, 1) == 1 && shown)
    shown->rot.z = Quarters(w.ringPos[0]);
  RoomTrace("Combination %d effect %d", index, kCombination[index]);
  if (w.ringPos[0] == 2 && w.ringPos[1] == 2 && w.ringPos[2] == 2) {
    RoomSound(4);
    RoomEffect(nullptr, kLampBank, 4, kEffRoom, kGroupLamps);
    EvtWait(60);
    w.subState = kSubSolved;
    return;
  }
  EvtWait(15);
  RoomMessage(kWrongMessage, SCE_STYLE_CAMERA);
  RoomCamera(7);
  Lamps(3);
  RoomEffect(nullptr, kLampBank, 17, kEffRoom, kGroupIdle);
  LampWait();
  Lamps(1);
  RoomCameraWait();
  RoomCamera(2);
  w.subState = kSubMenu;
}

void Solve() {
  RoomFlagOn(kFlagOpen);
  AreaClearCallback(kAreaLock);
  RoomFlagOff(kFlagActive);
  EvtWait(15);
  EvtWait(15);
  RoomSound(5);
  for (int v : kEase) {
    LampsTurn(2.0f * static_cast<float>(v) * kDegree);
    EvtWait(1);
  }
  EvtWait(30);
  RoomCamera(5);
  g_work->lockSound = RoomSound(13);
  EvtSetSkip(1, Finish, 1, -1, 1);
  RoomEffect(nullptr, kLampBank, 42, kEffRoom, kGroupMoment);
  DoorsShow();
  for (int d : kDoors) RoomSetObjSetY(d, RoomSetObjY(d) + kRise);
  for (int f = 0; f < 120; ++f) {
    for (int d : kDoors) {
      RoomSetObjSetY(d, RoomSetObjY(d) - kSettle);
      if (ModelObject* o = SetObjGet(d)) o->Update();
    }
    EvtWait(1);
  }
  RoomSound(14);
  RoomCameraWait();
  EvtWait(15);
  RoomSkipDisarm();
  Finish(1);
}

void StateIntro() {
  SceEventLock(1);
  if (!RoomFlagIs(kFlagActive)) {
    RoomEffect(nullptr, kLampBank, 41, kEffRoom, kGroupMoment);
    RoomCamera(4);
    EvtWait(30);
    Lamps(1);
    LampEffects({0, 1, 2, 3}, kGroupLamps);
    RoomSound(15);
    RoomFlagOn(kFlagActive);
    RoomCameraWait();
    EvtWait(30);
  }
  GroupEnd(kGroupMoment);
  RoomCamera(2);
  g_work->state = kStateMenu;
}

void StateMenu() {
  R503Work& w = *g_work;
  switch (w.subState) {
    case kSubMenu: {
      const int answer = Ask(kMenuQuestion);
      RoomTrace("Menu answer %d", answer);
      if (answer == kAnswerCheck) {
        w.subState = kSubCheck;
      } else if (answer == kAnswerLeave || answer == kAnswerCancel) {
        Finish(0);
      } else if (answer >= 1 && answer <= kRings) {
        w.ring = static_cast<uint8_t>(answer - 1);
        w.subState = kSubTurn;
      }
      break;
    }
    case kSubTurn:
      if (Ask(kTurnQuestion) == kAnswerTurn) TurnRing(w.ring);
      else w.subState = kSubMenu;
      break;
    case kSubCheck:
      Check();
      break;
    case kSubSolved:
      Solve();
      break;
    default:
      break;
  }
}

using LockState = void (*)();
constexpr LockState kStates[2] = {StateIntro, StateMenu};

void LockTask(uint32_t) {
  g_work->state = kStateIntro;
  g_work->subState = kSubMenu;
  for (;; EvtWait(1)) kStates[g_work->state]();
}

void RingSetUp() {
  R503Work& w = *g_work;
  if (RoomFlagIs(kFlagOpen)) {
    for (uint8_t& p : w.ringPos) p = 0;
    RestPose();
    RoomEffect(nullptr, kLampBank, 37, kEffRoom, kGroupLamps);
    TurnsRead();
  } else {
    AreaSetCallback(kAreaLock, ROOM_TASK_LEVEL, AREA_TRIGGER_PROMPT, LockTask, 0, ROOM_TASK_PLAIN);
    if (RoomFlagIs(kFlagActive)) {
      for (int r = 0; r < kRings; ++r) w.ringPos[r] = GroupRead(PosGroup(r));
      TurnsRead();
      LampEffects({0, 1, 2, 3}, kGroupLamps);
      Lamps(1);
    } else {
      constexpr uint8_t kFresh[kRings] = {1, 3, 0};
      for (int r = 0; r < kRings; ++r) {
        w.ringPos[r] = kFresh[r];
        w.ringTurn[r] = 0;
        GroupWrite(PosGroup(r), w.ringPos[r]);
        GroupWrite(TurnGroup(r), 0);
      }
    }
    RoomEffect(nullptr, kLampBank, 17, kEffRoom, kGroupIdle);
  }
  for (int r = 0; r < kRings; ++r) RingShow(r, Quarters(w.ringTurn[r]));
}

void MessageArea(uint32_t message) {
  RoomSound(message == 0 ? 1 : 0);
  RoomMessage(static_cast<int>(message), 0);
  EvtTaskEnd();
}
void MessageArea0(uint32_t) { MessageArea(0); }
void MessageArea1(uint32_t) { MessageArea(1); }

// Sound emitter 0 is on while global flag 64 is clear: switched at the first frame and at each change.
void EmitterTask(uint32_t) {
  for (int last = -1;; EvtWait(1)) {
    const int now = FlagArrayTest(kGlobalEmitter) ? 1 : 0;
    if (now == last) continue;
    last = now;
    ROOM_CALL(SndEmitterEnable, 0, now ? 0 : 1);
  }
}

void MusicTask(uint32_t) { St5FightMusic(90, nullptr); }

}  // namespace

void R503Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  const Vec4 at{0.0f, 9826.0f, -2072.0f, 0.0f}, still{};
  if (ModelObject* frame =
          RoomSetObjFromBlocks(31, 32, at, still, "XFile\\Obj\\obm\\obm3500.pmd")) {
    frame->flags |= UNIT_FIXED_BOUND;
    RoomUnitSet(&g_work->frameModel, frame);
  }
  AreaEnable(23, 0);
  RingSetUp();
  RestPose();
  for (int d = 0; d < 2; ++d)
    if (const ModelObject* o = SetObjGet(kDoors[d])) g_work->doorHome[d] = o->position;
  RoomAreaSet(0, MessageArea0);
  RoomAreaSet(17, MessageArea1);
  AreaEnable(19, 0);
  RoomStart(EmitterTask);
  RoomStart(MusicTask);
}

void R503Frame() {
  if (!g_work || !RoomFlagIs(kFlagActive)) return;
  for (int r = 0; r < kRings; ++r)
    if (const EffParticle* lamp = Lamp(r)) RoomAimFrom(RoomSetObjMoved(kPointerObject[r]), lamp->pos);
}
