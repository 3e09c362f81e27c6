// Room 0x40f of the side story, the barrier. Raised the first time the player reaches area 9 (an
// enemy, entry 164, walks in behind it), the barrier closes area 13 and the door of area 1; the
// control of area 8 lowers it on a yes, bringing the control group (entries 168 to 172) the first
// time. Area 14 sends out the two patrols (entries 174, 175). Door-unlock flag 125 follows the barrier.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"

namespace {

// Runs a barrier whose state lives in one room flag, from which R40fInit rebuilds the areas, the
// door lock and the effect on entry. Area9 raises it and Control lowers it, each playing its
// sequence under a camera with the play lock held. Both finish in an end function, RaiseEnd or
// LowerEnd, which is also the skip's target, so whatever must hold afterwards is set there. Area14
// works apart from the barrier and shares only the work block.
enum : uint32_t { kFlagArea9 = 3, kFlagRaised = 5, kFlagGroup = 6, kFlagPatrols = 7, kLockBarrier = 125 };
// The barrier's effect: bank 1, its own id, group 2; number 0 raised, 1 lowered.
enum : uint32_t { kBarrierId = 0x2001, kBarrierGroup = 2 };
enum : int { kRaised = 0, kLowered = 1, kObjHidden = 21, kTypeFirst = 16, kTypeLast = 32 };
enum : uint32_t { kToPoint = 1, kWalk = 4 };
enum : int { kControlSize = 5, kControlFirst = 168 };

// The handles sit in the work block because the end functions get no argument of use and must
// still reach the actors when a skip cuts the sequence short.
struct R40fWork {
  ActorHandle walker;                // entry 164
  ActorHandle control[kControlSize];  // entries 168 to 172
  ActorHandle patrols[2];            // entries 174 and 175
};
R40fWork* g_work = nullptr;

// Areas 13 and 1 are always opposite: one is enabled exactly when the other is not. R40fInit
// passes the flag's own value, so a repeated call must stay harmless. The effect is left to the
// caller.
void Barrier(bool raised) {
  AreaEnable(13, raised ? 1 : 0);
  AreaEnable(1, raised ? 0 : 1);
  if (raised) {
    RoomFlagOn(kFlagRaised);
    RoomDoorUnlockOff(kLockBarrier);
  } else {
    RoomFlagOff(kFlagRaised);
    RoomDoorUnlockOn(kLockBarrier);
  }
}
void BarrierShown(int number) { RoomEffect(nullptr, 1, number, kBarrierId, kBarrierGroup); }
// Ends the group first, so that the raised and lowered effects do not run together.
void BarrierEffect(int number) {
  RoomEffectsEnd(kBarrierGroup);
  BarrierShown(number);
}

void ControlPauseRun(int on) {
  for (ActorHandle& h : g_work->control) ActorSetPauseRun(&h, static_cast<uint8_t>(on));
}

void Area14(uint32_t) {
  if (RoomFlagIs(kFlagPatrols)) return EvtTaskEnd();
  // Set before the patrols are bound, so a second start of the task finds it and ends.
  RoomFlagOn(kFlagPatrols);
  AreaEnable(14, 0);
  const Vec4 points[2] = {{-6970.0f, -2000.0f, -1215.0f, 1.0f}, {-9220.0f, -2000.0f, -2190.0f, 1.0f}};
  for (int k = 0; k < 2; ++k) {
    ActorHandle& h = g_work->patrols[k];
    ActorBindEnemy(&h, 174 + k, -1, 1, 1, 1);
    ActorSetStatus(&h, 1);
    ActorCallOp16(&h, &points[k], kToPoint);
  }
  EvtTaskEnd();
}

// Shows the effect again although Area9 has already done so, since a skip may arrive before that
// step.
void RaiseEnd(uint32_t) {
  Barrier(true);
  BarrierEffect(kRaised);
  ActorSetPauseRun(&g_work->walker, 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Area9(uint32_t) {
  if (RoomFlagIs(kFlagRaised) || RoomFlagIs(kFlagArea9)) return EvtTaskEnd();
  RoomFlagOn(kFlagArea9);
  AreaEnable(9, 0);
  SceEventLock(1);
  RoomSkipArm(RaiseEnd, -1);
  RoomCamera(6);
  ActorHandle& walker = g_work->walker;
  ActorBindEnemy(&walker, 164, -1, 1, 1, 1);
  // The walker must move while play is locked; RaiseEnd takes this back.
  ActorSetPauseRun(&walker, 1);
  const Vec4 to{6630.0f, 0.0f, 3660.0f, 1.0f};
  ActorCallOp16(&walker, &to, kWalk);
  while (ActorGetAction(&walker) != 0) EvtWait(1);
  EvtWait(20);
  RoomCameraWait();
  BarrierEffect(kRaised);
  SceMessageCam(9, 8, 5);
  RoomSkipDisarm();
  RaiseEnd(0);
}

void LowerEnd(uint32_t) {
  // The group's flag is set here and not in Control, whose later test for the longer wait still
  // has to see the first time.
  if (!RoomFlagIs(kFlagGroup)) {
    RoomFlagOn(kFlagGroup);
    for (ActorHandle& h : g_work->control) ActorSetStatus(&h, 1);
    ControlPauseRun(0);
  }
  Barrier(false);
  BarrierEffect(kLowered);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Control(uint32_t) {
  R40fWork& w = *g_work;
  if (!RoomFlagIs(kFlagRaised)) {
    SceMessageEx(6, -1, -1, AREA_MESSAGE_KEEP_CAMERA);
    return EvtTaskEnd();
  }
  SceEventLock(1);
  SceMessageCam(5, -1, -1);
  const int answer = SceWaitAnswer();
  RoomTrace("Answer %d", answer);
  // The lock was taken before the question, so any answer but 1 has to give back both camera and
  // play.
  if (answer != 1) {
    CamReturnToArea(0);
    SceEventUnlock(0);
    return EvtTaskEnd();
  }
  BarrierEffect(kLowered);
  RoomSound(7);
  SceMessageCam(10, 8, 6);
  for (ActorHandle& h : w.patrols) ActorRelease(&h);
  if (!RoomFlagIs(kFlagGroup)) {
    // Counted once, before any binding. Entry k needs at most 4 + k live enemies: with 6 alive, k
    // = 2, 3 and 4 pass and entries 170 to 172 come; with 4 or fewer all five come, with 9 or more
    // none.
    const int n = SceCountEnemies(kTypeFirst, kTypeLast);
    for (int k = 0; k < kControlSize; ++k)
      if (n <= 4 + k) ActorBindEnemy(&w.control[k], kControlFirst + k, -1, 1, 1, 1);
    ControlPauseRun(1);
  }
  RoomSkipArm(LowerEnd, -1);
  RoomCamera(7);
  ControlPauseRun(1);
  const Vec4 near{14280.0f, 0.0f, 3170.0f, 1.0f}, far{10814.0f, 0.0f, 6055.0f, 1.0f};
  // Entries 168 and 169 go to the near point, the other three to the far one.
  for (int k = 0; k < kControlSize; ++k) {
    ActorSetStatus(&w.control[k], 1);
    ActorCallOp16(&w.control[k], k < 2 ? &near : &far, kToPoint);
  }
  EvtWait(20);
  RoomCameraWait();
  if (!RoomFlagIs(kFlagGroup)) EvtWait(30);
  RoomSkipDisarm();
  LowerEnd(0);
}

}  // namespace

void R40fInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  if (!RoomFlagIs(kFlagArea9)) RoomAreaSet(9, Area9);
  RoomAreaSet(8, Control);
  // Read before Barrier writes the same flag.
  const bool raised = RoomFlagIs(kFlagRaised);
  BarrierShown(raised ? kRaised : kLowered);
  Barrier(raised);
  if (!RoomFlagIs(kFlagPatrols)) RoomAreaSet(14, Area14);
  RoomSetObjShow(kObjHidden, false);
}

void R40fFrame() {}
