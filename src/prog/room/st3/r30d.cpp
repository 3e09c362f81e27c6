// Room 0x30d: three puzzles that need the partner. Two cranks, turned by the player and the partner
// together on the fourth beat of a countdown, open locks 21 and 100. Gate 13 is lifted to 800 in a short
// scene (area 20); the partner then crawls under it and raises it to 3300 (area 24), which opens lock 99.
// Levers 8 and 9 drive gate 12 together; lever 8 is turned back on 450 frames after it went off while the
// player stands in the zones that allow it. Three doors open through one-time prompts; coming from room
// 0x30f, entries 94 and 92 stand turned around.
#include <cstdint>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/script/room_script.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/objem/lever/em_lever.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/partner/partner_base.h"
#include "prog/room/frame/room_motion_once.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_lever.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/room/st3/st3_script.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

enum : uint32_t { kFlagDoor4 = 0, kFlagDoor5 = 1, kFlagGateLifted = 3, kFlagGateRaised = 4, kFlagDoor27 = 5 };
enum : uint32_t { kLockCranks = 21, kLockCranksSecond = 100, kLockGate = 99, kProgressEntered = 53 };
enum : uint32_t { kGlobalCrawlDone = 1, kGlobalAsked = 2, kGlobalLastBeat = 3, kZone64 = 64, kZone65 = 65,
                  kZone67 = 67, kZone68 = 68, kCrank71 = 71, kCrank72 = 72, kCrank73 = 73, kCrank74 = 74,
                  kGateReady = 75 };
enum : int { kLever8 = 8, kLever9 = 9, kLever10 = 10, kLever11 = 11, kGate12 = 12, kGate13 = 13 };
enum : int { kAreaDoor = 1, kAreaCrankA = 16, kAreaCrankB = 17, kAreaLift = 20, kAreaGate = 24 };
enum : int { kBlockCrankModel = 35, kBlockCrankTexture = 36, kBlockCrankRest = 37, kBlockCrankTurn = 38,
             kBlockCrankFailed = 40, kBlockPlayerStart = 29, kBlockPlayerHold = 30, kBlockPlayerTurn = 31,
             kBlockPartnerStart = 32, kBlockPartnerHold = 33, kBlockPartnerTurn = 34, kBlockCrawl1 = 41,
             kBlockCrawl2 = 42, kBlockCrawl3 = 43, kBlockCrawl3Costume2 = 44, kFirstBlock = 29, kBlocks = 16 };
// The effects: bank 1, effect id 1; the beats in group 2, the puzzle's state in group 3.
enum : uint32_t { kEffectId = 1, kGroupBeats = 2, kGroupState = 3 };
enum : int { kEffectLocked = 5, kEffectSolved = 6 };
enum : int32_t { kPlaying = 0, kSuccess = 1, kFailure = 2 };
enum : int { kCostumeVariant = 2, kLeverHold = 450, kBeatFrames = 30, kBeats = 4, kPromptLabel = 20,
             kGateLabel = 51 };
enum : uint16_t { kFromRoom = 0x30f };
constexpr float kGateLift = 800.0f, kGateRaise = 3300.0f, kNoFacing = 193.0f, kTurnAround = 3.1415927f;
constexpr Vec4 kCrankAt[2] = {{10587.31f, 1500.0f, 26627.83f, 1.0f}, {10587.31f, 1500.0f, 22807.6f, 1.0f}};
constexpr Vec4 kCrankTurn{0.0f, -1.5707964f, 0.0f, 0.0f}, kStandTurn{0.0f, 1.5707964f, 0.0f, 0.0f};
constexpr Vec4 kPlayerOffset{-828.79f, 0.0f, -55.0f, 0.0f}, kPartnerOffset{-619.92f, 0.0f, 12.8f, 0.0f};
constexpr char kCrankDrawing[] = "XFile\\Obj\\obm\\obm7500.pmd";
// The pad's leave button during the crank game (bit 30 of the pad words).
constexpr uint64_t kPadLeave = PADW_CANCEL;

struct R30dWork {
  int32_t leverTimers[2];  // levers 8 and 10; only lever 8's is set and read
  int32_t crankResult;
  int32_t crankStep;
  int32_t crankRunning;
  int32_t beatsLeft;
  int32_t beatFrames;
  int32_t countdownBegun;  // the countdown has run its first step (its beats are counting)
  RoomUnitRef cranks[2];
  ActorHandle enemyA, enemyB;
  EventTaskSlot* countdownTask;
  MotionData motions[kBlocks];  // blocks 29 to 44, bound when first played (a motion keeps its data's address)
  uint64_t motionsRefused;      // those found missing
};
R30dWork* g_work = nullptr;

EnemyBase* Partner() { return static_cast<EnemyBase*>(g_PartnerUnit); }
ModelObject* Crank(int k) { return RoomUnit<ModelObject>(g_work->cranks[k]); }

void GateAt(float y) {
  EnemyBase* gate = St3Gate(kGate13);
  if (!gate) return;
  const Vec4 at{gate->position.x, y, gate->position.z, 1.0f};
  ModelSetPos(gate, &at);
}
void GateSound(int n) {
  if (EnemyBase* gate = St3Gate(kGate13)) RoomSound(n, &gate->position);
}

bool Play(ModelObject* unit, int block, uint32_t blend, uint32_t flags) {
  if (!unit) return false;
  MotionData* data = &g_work->motions[block - kFirstBlock];
  if (!data->base && !RoomMotionBindOnce(data, block, &g_work->motionsRefused)) return false;
  ModelMotSet(unit, data, blend, 0, flags, nullptr);
  return true;
}
void CranksPlay(int block) {
  for (int k = 0; k < 2; ++k) Play(Crank(k), block, 0, MOT_PLAY_ROOT_MOTION);
}

void Effect(int number, uint32_t group) { RoomEffect(nullptr, 1, number, kEffectId, group); }
// The four beats shown (the puzzle solved): numbers 4, 3, 2 and 1.
void BeatsShown() {
  for (int n = kBeats; n >= 1; --n) Effect(n, kGroupBeats);
}
void StateEffect(int number) {
  RoomEffectsEnd(kGroupState);
  Effect(number, kGroupState);
}

void PartnerRoutineClear(EnemyBase* p) {
  if (p)
    for (uint8_t& b : p->routine) b = 0;
}
// In an event task: a frame at a time until the partner reports its arrival (or is gone).
void PartnerArrival() {
  while (Partner() && !(ScePlayerPortGet().PartnerGetStateBits() & PARTNER_STATE_GO_TO_REACHED)) EvtWait(1);
}

// ---- The levers ------------------------------------------------------------------------------------------

void LeversSet() {
  EnemyBase *lever8 = St3Lever(kLever8), *lever9 = St3Lever(kLever9), *gate12 = St3Gate(kGate12);
  if (lever8 && lever9 && gate12) {
    EmLeverDrive(lever8, gate12);
    EmLeverLink(lever8, lever9);
    EmLeverDrive(lever9, gate12);
    EmLeverLink(lever9, lever8);
    EmLeverSetOff(lever8);
    EmLeverSetOff(lever9);
    EmGateSetClosed(gate12);
    EmGateSetGuard(gate12);
  }
  EnemyBase *lever10 = St3Lever(kLever10), *lever11 = St3Lever(kLever11);
  if (lever10 && lever11 && St3Gate(kGate13)) {
    EmLeverSetPrompt(lever10, 0);
    EmLeverSetPrompt(lever11, 0);
  }
}

// ---- The doors -------------------------------------------------------------------------------------------

void Door(uint32_t argument, int atOnce) {
  if (argument == 128) SceDoorAnimate(0, atOnce, 28, 26, 27, -1);
  else if (argument == 129) SceDoorAnimate(1, atOnce, 0, 28, -1, -1);
  else if (argument == 135) SceDoorAnimate(1, atOnce, 28, 62, -1, -1);
}
void DoorOpen(uint32_t argument) { Door(argument, 0); }
void DoorSetOpen(uint32_t argument) {
  Door(argument, 1);
  EvtTaskEnd();
}

void Area1Door(uint32_t) {
  if (RoomDoorUnlockIs(kLockCranks)) AreaTrigger(kAreaDoor);
  else SceMessageEx(0, 255, 2, 0);
  EvtTaskEnd();
}

// ---- Gate 13 -----------------------------------------------------------------------------------------------

void LiftDone(uint32_t) {
  GateAt(kGateLift);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Area20Lift(uint32_t) {
  if (RoomFlagIs(kFlagGateLifted)) return EvtTaskEnd();
  RoomFlagOn(kFlagGateLifted);
  AreaEnable(kAreaLift, 0);
  SceEventLock(1);
  RoomSkipArm(LiftDone, -1);
  SceMessageCam(5, -1, 1);
  RoomCamera(8);
  if (St3Gate(kGate13)) {
    GateSound(5);
    for (int i = 0; i < 30; ++i) {
      GateAt(static_cast<float>(i) * kGateLift / 30.0f);
      EvtWait(1);
    }
    GateAt(kGateLift);
    for (int i = 0; i < 10; ++i) {
      GateAt(kGateLift + MathRandSF() * 20.0f);
      EvtWait(1);
    }
    GateAt(kGateLift);
  }
  SceMessageCam(6, -1, -1);
  RoomSkipDisarm();
  LiftDone(0);
}

// Whether the unit's motion of room block n is over (a block the file lacks counts as played, so that a
// step waiting on it goes on).
bool Played(const ModelObject* unit, int block) {
  return !g_work->motions[block - kFirstBlock].base || RoomMotionEnded(unit);
}

// The partner's step under gate 13, by its third routine byte: down (block 41), through (42), up (43, or
// 44 in costume 2), then the crawl's end is reported through game flag 1.
void PartnerCrawl(EnemyBase* p) {
  if (!p) return;
  uint8_t& step = p->routine[2];
  const int up = g_SystemWork->game.costumeChoice == kCostumeVariant ? kBlockCrawl3Costume2 : kBlockCrawl3;
  if (step == 0) {
    ObjSetRotXYZ(p, 0.0f, 0.0f, 0.0f);
    p->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    Play(p, kBlockCrawl1, 1, MOT_PLAY_ROOT_MOTION | MOT_PLAY_NO_CAMERA);
    ModelMotUpdate(p);
    RoomSound(6, &p->position);
    step = 1;
  } else if (step == 1 && Played(p, kBlockCrawl1)) {
    Play(p, kBlockCrawl2, 3, MOT_PLAY_ROOT_MOTION | MOT_PLAY_NO_CAMERA);
    step = 2;
  } else if (step == 2 && Played(p, kBlockCrawl2)) {
    Play(p, up, 3, MOT_PLAY_ROOT_MOTION | MOT_PLAY_NO_CAMERA);
    step = 3;
  } else if (step == 3 && Played(p, up)) {
    RoomGlobalOn(kGlobalCrawlDone);
    p->body.flags |= HIT_BODY_ON;
    step = 4;
  }
  HitBodySetMode(&p->body, 3);
}

void Area24PartnerGate(uint32_t) {
  if (!RoomFlagIs(kFlagGateLifted)) {
    SceMessageEx(9, 255, -1, 0);
    return EvtTaskEnd();
  }
  if (!FlagArrayTest(kGlobalAsked)) {
    SceMessageEx(10, 255, -1, 0);
    RoomGlobalOn(kGlobalAsked);
    AreaSetPromptLabel(kAreaGate, kGateLabel);
    return EvtTaskEnd();
  }
  if (!FlagArrayTest(kGateReady)) {
    SceMessageEx(11, 255, -1, 0);
    return EvtTaskEnd();
  }
  AreaEnable(kAreaGate, 0);
  RoomFlagOn(kFlagGateRaised);
  RoomDoorUnlockOn(kLockGate);
  // Each partner step is skipped once the partner is gone; the gate still rises.
  EnemyBase* p = Partner();
  if (p) {
    EmHitSetTimer(&p->hitRecord, 0, 128);
    ROOM_CALL(PartnerGoTo, 2670.0f, 0.0f, 15200.0f, 0.0f, 0);
  }
  PartnerArrival();
  if (Partner()) ROOM_CALL(PartnerSetWaitPos, PartnerCrawl, nullptr);
  while (Partner() && !FlagArrayTest(kGlobalCrawlDone)) EvtWait(1);
  if (Partner()) ROOM_CALL(PartnerGoTo, 3944.0f, 0.0f, 17837.0f, kNoFacing, 0);
  PartnerArrival();
  PartnerRoutineClear(Partner());
  St3PartnerCommand(0);
  EvtWait(40);
  if ((p = Partner())) RoomSound(35, &p->position);
  EvtWait(20);
  if (St3Gate(kGate13)) {
    GateSound(36);
    for (int i = 0; i < 30; ++i) {
      GateAt(kGateLift + (kGateRaise - kGateLift) * static_cast<float>(i) / 30.0f);
      EvtWait(1);
    }
    GateAt(kGateRaise);
    GateSound(37);
  }
  if ((p = Partner())) {
    EmHitClear(&p->hitRecord);
    PartnerRoutineClear(p);
  }
  St3PartnerCommand(1);
  if ((p = Partner())) HitBodySetMode(&p->body, 0);
  EvtTaskEnd();
}

// ---- The cranks -------------------------------------------------------------------------------------------

void PartnerHold(EnemyBase* p) {
  if (p) ModelMotUpdate(p);
}

// Four beats, the first at once and one every 30 frames; the fourth is the accent (game flag 3).
void Countdown(uint32_t) {
  R30dWork& w = *g_work;
  w.beatsLeft = kBeats, w.beatFrames = 0;
  w.countdownBegun = 1;
  RoomGlobalOff(kGlobalLastBeat);
  for (;;) {
    if (--w.beatFrames > 0) {
      EvtWait(1);
      continue;
    }
    if (--w.beatsLeft < 0) break;
    w.beatFrames = kBeatFrames;
    Effect(kBeats - w.beatsLeft, kGroupBeats);
    if (w.beatsLeft > 0) {
      RoomSound(7);
    } else {
      RoomGlobalOn(kGlobalLastBeat);
      RoomSound(8);
    }
    EvtWait(1);
  }
  w.beatsLeft = 0, w.beatFrames = 0;
  EvtTaskEnd();
}

void CountdownStop() {
  R30dWork& w = *g_work;
  if (RoomTaskRuns(w.countdownTask, Countdown)) EvtTaskKill(w.countdownTask);
  w.countdownTask = nullptr;
}

// The countdown is over once it has counted its beats down to 0, or when it does not run at all.
bool CountdownOver() {
  const R30dWork& w = *g_work;
  if (w.beatsLeft != 0 || w.beatFrames != 0) return false;
  return w.countdownBegun || !RoomTaskRuns(w.countdownTask, Countdown);
}

// The press on the fourth beat: up to 10 frames before it or up to 10 frames after it.
int32_t PressResult() {
  const R30dWork& w = *g_work;
  const bool inTime = (w.beatsLeft == 1 && w.beatFrames <= 10) || (w.beatsLeft == 0 && w.beatFrames >= 20);
  return inTime ? kSuccess : kFailure;
}

void Place(ModelObject* unit, const ModelObject* crank, const Vec4& offset) {
  if (!unit || !crank) return;
  const Vec4 at{crank->position.x + offset.x, 0.0f, crank->position.z + offset.z, 1.0f};
  ModelSetPos(unit, &at);
  ModelSetRot(unit, &kStandTurn);
}

bool CrankGoesOn() {
  return (ScePlayerPortGet().PlGetStatus() & PL_STATUS_EVENT) &&
         (ScePlayerPortGet().PartnerGetStateBits() & PARTNER_STATE_OWN) &&
         !(g_SystemWork->game.status1 & STATUS1_GAME_OVER) && !(g_PadWork.TRG & kPadLeave);
}

// A miss leaves the player in his looped hold motion, which never reaches its end: its cycle's end (a
// wrap) counts as well, or the failed game would hold him at the crank until he leaves it.
bool HoldMotionDone(const ModelObject* player) { return RoomMotionEnded(player) || RoomMotionWrapped(player); }

void CrankStep() {
  R30dWork& w = *g_work;
  ModelObject* player = g_PlayerUnit;
  EnemyBase* partner = Partner();
  if (w.crankResult == kPlaying && w.crankStep == 0) {
    Play(player, kBlockPlayerStart, 3, MOT_PLAY_ROOT_MOTION);
    Play(partner, kBlockPartnerStart, 3, MOT_PLAY_ROOT_MOTION);
    CranksPlay(kBlockCrankRest);
    w.crankStep = 1;
  } else if (w.crankStep == 1) {
    if (!RoomMotionEnded(player)) return;
    Play(player, kBlockPlayerHold, 5, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    Play(partner, kBlockPartnerHold, 5, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    w.countdownBegun = 0;
    w.countdownTask = RoomStart(Countdown);
    w.crankStep = 2;
  } else if (w.crankStep == 2) {
    if (CountdownOver()) {
      w.crankResult = kFailure, w.crankStep = 0;
      RoomTrace("Crank missed");
      return;
    }
    ActionPromptAdd(g_ActionPrompts, kPromptLabel, 5, nullptr, nullptr, 2, 1, 0, 0);
    if (!(g_PadWork.TRG & ROOM_PAD_ACTION)) return;
    Play(player, kBlockPlayerTurn, 5, MOT_PLAY_ROOT_MOTION);
    Play(partner, kBlockPartnerTurn, 5, MOT_PLAY_ROOT_MOTION);
    CranksPlay(kBlockCrankTurn);
    RoomSound(3, player ? &player->position : nullptr);
    w.crankResult = PressResult(), w.crankStep = 0;
    RoomTrace("Crank pressed %d %d: %d", w.beatsLeft, w.beatFrames, w.crankResult);
  } else if (w.crankResult == kSuccess && RoomMotionEnded(player)) {
    RoomAreasEnable({kAreaCrankA, kAreaCrankB}, 0);
    CountdownStop();
    StateEffect(kEffectSolved);
    RoomEffectsEnd(kGroupBeats);
    BeatsShown();
    if (!FlagArrayTest(kGlobalLastBeat)) RoomSound(9);
    RoomDoorUnlockOn(kLockCranks);
    RoomDoorUnlockOn(kLockCranksSecond);
    SceMessageEx(3, 6, 4, 0);
    w.crankRunning = 0;
  } else if (w.crankResult == kFailure && HoldMotionDone(player)) {
    CountdownStop();
    SceMessageEx(4, 6, -1, 0);
    w.crankRunning = 0;
    RoomEffectsEnd(kGroupBeats);
    CranksPlay(kBlockCrankFailed);
  }
}

void Area16Cranks(uint32_t) {
  R30dWork& w = *g_work;
  w.crankResult = w.crankStep = w.crankRunning = w.beatsLeft = w.beatFrames = 0;
  if (!Partner()) return EvtTaskEnd();
  const bool pairA = FlagArrayTest(kCrank71) && FlagArrayTest(kCrank74);
  const bool pairB = FlagArrayTest(kCrank72) && FlagArrayTest(kCrank73);
  if (!pairA && !pairB) {
    SceMessageEx(1, 255, -1, 0);
    return EvtTaskEnd();
  }
  const bool playerAt2 = FlagArrayTest(kCrank71) != 0;  // zone 71 is crank 2's, whichever pair holds
  RoomCamera(7);
  if (g_PlayerUnit) SceUnitEventBegin(g_PlayerUnit);
  ROOM_CALL(PartnerSetWaitPos, PartnerHold, nullptr);
  Place(g_PlayerUnit, Crank(playerAt2 ? 1 : 0), kPlayerOffset);
  Place(Partner(), Crank(playerAt2 ? 0 : 1), kPartnerOffset);
  w.crankResult = kPlaying, w.crankStep = 0, w.countdownTask = nullptr;
  SceMessageEx(2, 6, -1, 0);
  RoomCamera(7);
  w.crankRunning = 1;
  bool left = true;
  while (CrankGoesOn()) {
    CrankStep();
    EvtWait(1);
    if (!w.crankRunning) {
      left = false;
      break;
    }
  }
  if (left) {
    CountdownStop();
    w.crankRunning = 0;
    RoomEffectsEnd(kGroupBeats);
  }
  CamReturnToArea(0);
  if (g_PlayerUnit) SceUnitEventEnd(g_PlayerUnit, 2);
  PartnerRoutineClear(Partner());
  St3PartnerCommand(1);
  EvtTaskEnd();
}

void TurnedAround(ActorHandle* handle, int entry) {
  ActorBindEnemy(handle, entry, -1, 0, 1, 1);
  if (!ActorIsLive(handle)) return;
  Vec4 r{};
  ActorGetRot(handle, &r);
  const Vec4 turned{0.0f, r.y + kTurnAround, 0.0f, 0.0f};
  ActorSetRot(handle, &turned);
}

}  // namespace

void R30dInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R30dWork& w = *g_work;
  RoomProgressOn(kProgressEntered);
  LeversSet();
  w.leverTimers[0] = w.leverTimers[1] = 0;
  if (RoomFlagIs(kFlagGateLifted)) GateAt(kGateLift);
  else RoomAreaSet(kAreaLift, Area20Lift);
  if (RoomFlagIs(kFlagGateRaised)) GateAt(kGateRaise);
  else RoomAreaSet(kAreaGate, Area24PartnerGate);
  if (RoomDoorUnlockIs(kLockCranks)) {
    BeatsShown();
    Effect(kEffectSolved, kGroupState);
  } else {
    RoomAreaSet(kAreaDoor, Area1Door);
    RoomAreaSet(kAreaCrankA, Area16Cranks);
    RoomAreaSet(kAreaCrankB, Area16Cranks, ROOM_TASK_GAME_PAUSE);
    Effect(kEffectLocked, kGroupState);
  }
  for (int k = 0; k < 2; ++k) {  // without the blocks, one fault line and no cranks
    ModelObject* crank = RoomSetObjFromBlocks(kBlockCrankModel, kBlockCrankTexture, kCrankAt[k], kCrankTurn,
                                              kCrankDrawing);
    if (!crank) break;
    RoomUnitSet(&w.cranks[k], crank);
    Play(crank, kBlockCrankRest, 0, MOT_PLAY_ROOT_MOTION);
  }
  SceAreaOneShot(4, 128, kFlagDoor4, 3, DoorOpen, DoorSetOpen, 128, 0);
  SceAreaOneShot(5, 129, kFlagDoor5, 4, DoorOpen, DoorSetOpen, 129, 0);
  SceAreaOneShot(27, 135, kFlagDoor27, 9, DoorOpen, DoorSetOpen, 135, 0);
  if (g_SystemWork->game.previousRoom == kFromRoom) {
    TurnedAround(&w.enemyA, 94);
    TurnedAround(&w.enemyB, 92);
  }
  RoomStart(St3MusicWatch);
}

void R30dFrame() {
  R30dWork* w = g_work;
  if (!w) return;
  for (int32_t& t : w->leverTimers)
    if (t > 0) --t;
  EnemyBase* lever = St3Lever(kLever8);
  if (!lever) return;
  if (EmLeverIsOn(lever)) {
    w->leverTimers[0] = kLeverHold;
  } else if (w->leverTimers[0] == 0) {
    const bool zone = (!FlagArrayTest(kZone64) && FlagArrayTest(kZone67)) ||
                      (!FlagArrayTest(kZone65) && FlagArrayTest(kZone68));
    if (zone) ROOM_CALL(EmLeverResetChain, lever);
  }
}
