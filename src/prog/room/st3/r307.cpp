// Room 0x307, the panel puzzle: nine cells in a 3 by 3 grid each show one of four states; the console
// (area 5) offers four buttons, each stepping the cells of its group. Matching one of two solutions
// unlocks the gate (scenery instance 50) and door lock 96. Area 3 plays a camera introduction, area 4
// stages an item pickup that arms area 1, and area 1 sets progress flag 51, releases entry 50 and
// starts a battle-music watcher.
#include "prog/effect/instance/eff_instance.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/objem/vault/em_vault_panel.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/room/st3/st3_script.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// R307Init restores what the flags record and hooks the rest; there are two separate strands. On
// the puzzle side, Console runs the dialogue and hands each choice to PanelPress and then
// PanelCheck, which share cell states and marks in the work block. On the guard side, ItemPickup
// arms area 1 and Area1Release lets entry 50 go. Effects are tracked by group numbers handed out
// in GateSetUp, so these must exist before the console can draw a cell.
enum : uint32_t { kFlagReleased = 0, kFlagIntro = 1, kFlagSolved = 2 };
enum : uint32_t { kLockGate = 96, kProgressReleased = 51 };
enum : int { kCells = 9, kEtcGate = 50, kEntryGuard = 50, kEntryNext = 51, kItemArea = 128, kType36 = 0x36 };
enum : uint32_t { kLightGroup = 127, kEffectId = 1 };
// Message 1's window: the console's list of choices, not waited for.
enum : uint32_t { kStyleChoiceList = 0x200 };
// A cancelled question answers the byte -1.
enum : int { kAnswerLeave = 5, kAnswerCancel = 0xFF };

// The group is the button that steps the cell, counted from 0, while the answers count from 1.
struct Cell {
  int group;
  Vec4 at;
};
const Cell kCellTable[kCells] = {{2, {-195.5f, 1179.6f, -2038.1f, 0.0f}}, {1, {-195.5f, 1179.6f, -1933.1f, 0.0f}},
                                 {0, {-195.5f, 1179.6f, -1829.1f, 0.0f}}, {3, {-273.5f, 1112.6f, -2038.1f, 0.0f}},
                                 {2, {-273.5f, 1112.6f, -1933.1f, 0.0f}}, {1, {-273.5f, 1112.6f, -1829.1f, 0.0f}},
                                 {1, {-348.6f, 1043.6f, -2038.1f, 0.0f}}, {3, {-348.6f, 1043.6f, -1933.1f, 0.0f}},
                                 {0, {-348.6f, 1043.6f, -1829.1f, 0.0f}}};
// From here button 1 three times, button 2 twice and button 3 once solve the second solution; one
// press of button 4 on top gives the first instead.
const int32_t kInitialStates[kCells] = {1, 2, 0, 2, 2, 0, 1, 0, 3};
// Effect numbers by group and state: the state effect and the marked one.
const int kStateEffect[4][4] = {{34, 37, 36, 35}, {30, 33, 32, 31}, {26, 29, 28, 27}, {38, 41, 40, 39}};
const int kMarkedEffect[4][4] = {{12, 15, 14, 13}, {8, 11, 10, 9}, {4, 7, 6, 5}, {16, 19, 18, 17}};
enum : int { kEffectMark = 24, kEffectPanel = 23 };

// Only the first `count` pairs are valid. The first solution fills five of seven, and the zeros
// behind them would otherwise read as cell 0 in state 0.
struct Solution {
  int pairs[7][2];
  int count;
  int effect;
};
const Solution kSolutions[2] = {{{{0, 2}, {3, 3}, {4, 3}, {5, 2}, {8, 2}}, 5, 20},
                                {{{0, 2}, {3, 2}, {6, 3}, {7, 0}, {4, 3}, {5, 2}, {8, 2}}, 7, 21}};

struct R307Work {
  int32_t musicChannel;
  RoomUnitRef gate;
  int32_t cellGroup[kCells];
  int32_t markGroup[kCells];
  int32_t gateGroup;
  int32_t resultGroup;
  int32_t cellState[kCells];
  uint8_t cellMarked[18];
};
R307Work* g_work = nullptr;

// Resolved anew on each call, so callers ask again after a wait instead of keeping the pointer.
EnemyBase* Gate() { return RoomUnit<EnemyBase>(g_work->gate); }

// ---- The panel -----------------------------------------------------------------------------------------

void CellEffect(int k, int number, int32_t group) {
  RoomTrace("EffSpawn 1 %d", number);
  const Vec4 at{kCellTable[k].at.x, kCellTable[k].at.y, kCellTable[k].at.z, 1.0f};
  SceEffectPortGet().EffSpawn(nullptr, -1, &at, nullptr, 1, number, kEffectId, static_cast<uint32_t>(group) & 0xFFu,
                              nullptr, nullptr);
}
// The state effect is looked up by group and state: cell 0 starts in group 2, state 1, and so
// shows effect 29.
void CellShow(int k) { CellEffect(k, kStateEffect[kCellTable[k].group][g_work->cellState[k]], g_work->cellGroup[k]); }
// Each cell owns two effect groups, its picture and its mark, so it can be redrawn without
// touching its neighbours.
void CellClear(int k) {
  RoomEffectsEnd(static_cast<uint32_t>(g_work->cellGroup[k]));
  RoomEffectsEnd(static_cast<uint32_t>(g_work->markGroup[k]));
}

// Run each time the console is opened, so presses from an abandoned attempt do not carry over.
void PanelReset() {
  R307Work& w = *g_work;
  for (int k = 0; k < kCells; ++k) w.cellState[k] = kInitialStates[k];
  for (uint8_t& m : w.cellMarked) m = 0;
  for (int k = 0; k < kCells; ++k) CellShow(k);
  RoomEffect(nullptr, 1, kEffectPanel, kEffectId, static_cast<uint32_t>(w.resultGroup));
}

// Old effects are ended before new ones appear. A marked cell outside the pressed group keeps its
// state but is drawn again in its plain form, and all marks are zero when PanelCheck starts.
void PanelPress(int group) {
  R307Work& w = *g_work;
  for (int k = 0; k < kCells; ++k)
    if (kCellTable[k].group == group || w.cellMarked[k]) CellClear(k);
  for (int k = 0; k < kCells; ++k) {
    if (kCellTable[k].group == group) {
      // The states run round: 3 is followed by 0.
      w.cellState[k] = (w.cellState[k] + 1) % 4;
      CellShow(k);
    } else if (w.cellMarked[k]) {
      CellShow(k);
    }
    w.cellMarked[k] = 0;
  }
  RoomTrace("Panel press %d: %d %d %d %d %d %d %d %d %d", group, w.cellState[0], w.cellState[1], w.cellState[2],
            w.cellState[3], w.cellState[4], w.cellState[5], w.cellState[6], w.cellState[7], w.cellState[8]);
}

// The solutions walked in order, each up to its first mismatch (the cells that matched marked); a later
// solved one wins. The solution's number, or -1.
int PanelCheck() {
  R307Work& w = *g_work;
  int solved = -1;
  for (int s = 0; s < 2; ++s) {
    int k = 0;
    for (; k < kSolutions[s].count; ++k) {
      const int cell = kSolutions[s].pairs[k][0];
      // After one press of button 3 the first solution marks cell 0 and stops at cell 3, while the
      // second marks cells 0 and 3 and stops at cell 6. Cell 4 already has its right state but
      // stays unmarked, as it comes after both mismatches.
      if (w.cellState[cell] != kSolutions[s].pairs[k][1]) break;
      w.cellMarked[cell] = 1;
    }
    if (k == kSolutions[s].count) solved = s;
  }
  for (int k = 0; k < kCells; ++k) {
    if (!w.cellMarked[k]) continue;
    // The plain picture has to go first, because the marked one is spawned into the same group.
    CellClear(k);
    CellEffect(k, kMarkedEffect[kCellTable[k].group][w.cellState[k]], w.cellGroup[k]);
    CellEffect(k, kEffectMark, w.markGroup[k]);
  }
  RoomTrace("Panel check: solution %d, marks %d%d%d%d%d%d%d%d%d", solved, w.cellMarked[0], w.cellMarked[1],
            w.cellMarked[2], w.cellMarked[3], w.cellMarked[4], w.cellMarked[5], w.cellMarked[6], w.cellMarked[7],
            w.cellMarked[8]);
  if (solved < 0) {
    RoomSound(4);
    return -1;
  }
  RoomSound(5);
  // This wait means the check can only be called from a task.
  EvtWait(15);
  RoomEffect(nullptr, 1, kSolutions[solved].effect, kEffectId, static_cast<uint32_t>(w.resultGroup));
  return solved;
}

void PanelClear() {
  for (int k = 0; k < kCells; ++k) CellClear(k);
  RoomEffectsEnd(static_cast<uint32_t>(g_work->resultGroup));
}

void Console(uint32_t) {
  R307Work& w = *g_work;
  RoomMessage(0, 0);
  const int first = SceWaitAnswer();
  // These answers leave before the event lock and the panel effects, so there is nothing to undo.
  if (first == 0 || first == 2 || first == kAnswerCancel) return EvtTaskEnd();
  PanelReset();
  RoomSound(3);
  SceEventLock(0);
  RoomCamera(7);
  bool solved = false;
  for (int last = 1;; EvtWait(1)) {
    SceMessage(1, SCE_STYLE_NO_WAIT | SCE_STYLE_CAMERA | kStyleChoiceList, last, SCE_MESSAGE_X, RoomMessageY());
    SceWaitMessage();
    const int answer = SceWaitAnswer();
    // Answers 1 to 4 become groups 0 to 3. An answer that is neither a button nor a way out just
    // shows the list again.
    if (answer >= 1 && answer <= 4) {
      PanelPress(answer - 1);
      last = answer;
      if (PanelCheck() >= 0) {
        solved = true;
        break;
      }
    } else if (answer == kAnswerLeave || answer == kAnswerCancel) {
      break;
    }
  }
  if (solved) {
    // Flag and lock are set before the waits that follow, so the solved state does not depend on
    // the gate sequence finishing.
    RoomFlagOn(kFlagSolved);
    RoomDoorUnlockOn(kLockGate);
    RoomAreasEnable({5, 9}, 0);
    EvtWait(10);
    RoomSound(6);
    EvtWait(50);
    PanelClear();
    RoomCamera(8);
    RoomPauseRun(g_PlayerUnit, 0);
    if (Gate()) {
      EvtWait(10);
      RoomEffectsEnd(static_cast<uint32_t>(w.gateGroup));
      RoomEffect(Gate(), 1, 2, kEffectId, static_cast<uint32_t>(w.gateGroup));
      RoomSound(7);
      EvtWait(30);
      // Asked for again, since 30 frames have passed since the last test.
      if (EnemyBase* gate = Gate()) ROOM_CALL(EmGateSetLock, gate, 0);
      EvtWait(30);
    }
    CamReturnToArea(0);
  } else {
    CamReturnToArea(0);
    PanelClear();
  }
  // Both ways out of the loop arrive here, matching the lock taken before the camera change.
  SceEventUnlock(0);
  EvtTaskEnd();
}

void GateSetUp() {
  R307Work& w = *g_work;
  // Taken before the solved test because both branches use it; the cell groups are needed only
  // while the console can still be used.
  w.gateGroup = static_cast<int32_t>(RoomEffectGroup());
  EnemyBase* gate = nullptr;
  if (!EtcGetGate(kEtcGate, &gate)) gate = nullptr;
  RoomUnitSet(&w.gate, gate);
  if (RoomFlagIs(kFlagSolved)) {
    AreaEnable(9, 0);
    if (gate) RoomEffect(gate, 1, 3, kEffectId, static_cast<uint32_t>(w.gateGroup));
    return;
  }
  RoomAreaSet(5, Console);
  if (gate) {
    ROOM_CALL(EmGateSetLock, gate, 1);
    RoomEffect(gate, 1, 1, kEffectId, static_cast<uint32_t>(w.gateGroup));
  }
  for (int k = 0; k < kCells; ++k) {
    w.cellGroup[k] = static_cast<int32_t>(RoomEffectGroup());
    w.markGroup[k] = static_cast<int32_t>(RoomEffectGroup());
  }
  w.resultGroup = static_cast<int32_t>(RoomEffectGroup());
}

// ---- The introduction, the pickup and area 1 -------------------------------------------------------------

void BattleMusic(uint32_t) {
  ROOM_CALL(BgmRoomPlay, 1, 3, 1);
  // Gives the enemies 30 frames before the first count, so that an early count of zero does not
  // stop the music straight away.
  EvtWait(30);
  while (SceCountEnemies(kType36, -1) > 0) EvtWait(1);
  ROOM_CALL(BgmRoomStop, 3);
  EvtTaskEnd();
}

// Reached both by skipping and at the normal end, so it has to undo all that Intro holds: camera,
// music, the guard's pause and the event lock. It binds the guard itself because Intro's handle is
// local.
void IntroEnd(uint32_t) {
  CamReturnToArea(0);
  ROOM_CALL(BgmControl, g_work->musicChannel, BGM_FADE, 200, 0);
  ActorHandle guard;
  ActorBindEnemyEx(&guard, kEntryGuard, -1, 1);
  ActorSetPauseRun(&guard, 0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Intro(uint32_t) {
  RoomFlagOn(kFlagIntro);
  RoomSkipArm(IntroEnd, -1);
  // Kept in the work block so that IntroEnd can fade this channel.
  g_work->musicChannel = ROOM_CALL(BgmPlay, 0, 3, BGM_RESUME, 0, 0);
  SceEventLock(1);
  ROOM_CALL(EffKillAll);
  ActorHandle guard;
  ActorBindEnemyEx(&guard, kEntryGuard, -1, 1);
  ActorSetPauseRun(&guard, 1);
  RoomCamera(4);
  RoomCameraWait();
  // Disarmed before the direct call, so a late skip cannot run the ending a second time.
  RoomSkipDisarm();
  IntroEnd(0);
}

void Area1Release(uint32_t) {
  RoomFlagOn(kFlagReleased);
  // The same progress flag that room 0x306 tests before it brings in its two guards.
  RoomProgressOn(kProgressReleased);
  RoomAreasEnable({7, 8}, 0);
  const Vec4 at{-4168.0f, 0.0f, -3932.0f, 1.0f};
  RoomSound(0, &at);
  RoomSetObjShow(6, false);
  RoomEffect(nullptr, 1, 0, 0, 0);
  ActorHandle guard;
  ActorBindEnemy(&guard, kEntryGuard, -1, 0, 1, 1);
  // The guard is held while its status changes and area 2 is switched off, and let go only after
  // that.
  ActorSetPauseRun(&guard, 1);
  ActorSetStatus(&guard, 1);
  AreaEnable(2, 0);
  ActorSetPauseRun(&guard, 0);
  RoomStart(BattleMusic);
  // Entry 50 gets its flag only if its placement could be copied to entry 51.
  if (St3PlacementCopy(kEntryGuard, kEntryNext)) EmSetEntrySetFlag(kEntryGuard, 1);
  EvtTaskEnd();
}

void ArmArea1() {
  RoomAreaSet(1, Area1Release);
  ActorHandle guard;
  if (ActorBindEnemy(&guard, kEntryGuard, -1, 0, 1, 1)) ActorTestOp(&guard);
  // The wait makes this callable only from a task, as ItemPickup does.
  EvtWait(15);
}

void ItemPickup(uint32_t) {
  // Switched off at once so the pickup cannot start twice during this stay. No flag records it, so
  // a later visit hooks it again until area 1 has done its release.
  AreaEnable(4, 0);
  SceEventLock(0);
  SceEffectPortGet().LightGroupEnable(kLightGroup);
  RoomPauseRun(AreaGetItemUnit(kItemArea), 1);
  RoomCamera(6);
  RoomCameraWait();
  AreaTrigger(kItemArea);
  while (!AreaIsItemTaken(kItemArea)) EvtWait(1);
  CamReturnToArea(0);
  SceEventUnlock(0);
  ArmArea1();
  EvtTaskEnd();
}

bool GuardKilled() {
  const int8_t list = g_SystemWork->game.enemySetList;
  // A negative list number counts as not killed and also keeps it from being passed to the lookup.
  return list >= 0 && EmSetIsKilled(kEntryGuard, list);
}

}  // namespace

void R307Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  for (int n : {10, 11}) {
    EnemyBase* panel = nullptr;
    if (EtcGetVaultPanel(n, &panel) && panel) ROOM_CALL(EmVaultPanelAllow, panel, 0, 0);
  }
  if (!RoomFlagIs(kFlagIntro)) RoomAreaSet(3, Intro);
  if (!RoomFlagIs(kFlagReleased)) {
    RoomAreaSet(4, ItemPickup);
  } else {
    // Repeats the lasting results of Area1Release: areas 2, 7 and 8 off, object 6 hidden, effect 0
    // shown. A change to one place needs the same change in the other.
    AreaEnable(2, 0);
    RoomSetObjShow(6, false);
    RoomEffect(nullptr, 1, 0, 0, 0);
    if (!GuardKilled()) RoomStart(BattleMusic);
    RoomAreasEnable({7, 8}, 0);
  }
  GateSetUp();
}

void R307Frame() {}
