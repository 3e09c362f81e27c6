// Room 0x311: a machine worked at its control, by the player or by the partner at his request; the third
// use finishes its job (room flag 1, lock 98). Gate 156 lifts while the partner, lifted, stands at area 9.
// On the first visit a group of six enemies enters through the gate in a camera scene; four
// reinforcements follow while few are active, and the reinforcements respawn by the difficulty rank.
#include <cmath>
#include <cstdint>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/menu/subscreen/ss_open_delay.h"
#include "prog/object/common/obj_calls.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/partner/partner_base.h"
#include "prog/room/frame/room_motion_slot.h"
#include "prog/room/frame/room_common.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/room/st3/st3_script.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/route/route.h"
#include "prog/scenario/seam/sce_message_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/flags/game_flags.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/mover/mover.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/seam/world_player_port.h"

namespace {

// Runs a machine, a gate and a wave of enemies as separate event tasks around one work block. The
// control's area starts WorkMachine directly or through PartnerWorks, and the busy mark keeps the
// uses apart. Main plays the entrance, waits for its global flag, then adds enemies and keeps
// respawning them under a limit that the finished job changes. Scenes lock the game and let chosen
// units and tasks run on, so a lock, its pause settings and its unlock must stay paired on each
// path, the skipped ones included.
enum : uint32_t { kFlagEntrance = 0, kFlagJobDone = 1 };
enum : uint32_t { kGlobalEntranceOver = 0, kGlobalGateForPartner = 1 };
enum : uint32_t { kStatusPartnerRoom = 101, kStatusNearSide = 85, kStatusNoPartnerWork = 66, kGameFlagStrike = 9,
                  kLockMachine = 98 };
enum : int { kAreaStand = 0, kAreaControl = 1, kAreaBeam = 2, kAreaEntrance = 4, kAreaTarget = 5, kAreaGate = 9,
             kAreaSend = 10, kAreaSendA = 13, kAreaSendB = 12 };
enum : int { kObjGate = 156, kDoorA = 4, kDoorB = 5 };
// Motion slots are found by subtracting 29. Blocks 31 and 32 lie in that range but hold the
// control's model and texture, so their slots are not played.
enum : int { kBlockMachine = 27, kBlockMachineTexture = 28, kBlockMachineRest = 29, kBlockMachineWork = 30,
             kBlockControl = 31, kBlockControlTexture = 32, kBlockControlRest = 33, kBlockControlWork = 34,
             kBlockControlBack = 36, kBlockPartnerWork = 37, kBlockPartnerPush = 38, kBlockPartnerStand = 39,
             kBlockPartnerLook = 40, kFirstBlock = 29, kBlocks = 12 };
enum : int { kEntryReinforcement = 247, kReinforcements = 4, kEntrants = 6, kMostActive = 4, kStrikeFrames = 80,
             kStrikePart = 10, kStrikeKind = 18, kStrikeFlags = 3 };
enum : int { kCamFirst = 4, kCamLast = 5, kCamLook = 7, kCamEntrance = 8, kMessageCamera = 9 };
enum : int { kCommandStay = 0, kCommandFollow = 1, kCommandHold = 5 };
enum : int { kEnemyFirst = 0x10, kEnemyLast = 0x20 };
enum : uint32_t { kUnitFixedBound = UNIT_FIXED_BOUND };
// kPartnerReach is compared with a route distance as it stands; kLookReachSq is 5000 squared, for
// a squared distance.
constexpr float kPi = 3.1415927f, kPartnerReach = 4000.0f, kStrikeReach = 1500.0f, kNearZ = -10200.0f,
                kGateLift = 2800.0f, kLookReachSq = 25000000.0f, kPartnerHigh = 50.0f;
// The order matters to Entrance: the first four come out with the gate open, one after another,
// and the last two are sent on separately.
constexpr int kEntrantEntries[kEntrants] = {243, 244, 245, 246, 251, 253};
constexpr char kMachineDrawing[] = "XFile\\Obj\\obm\\obm7400.pmd", kControlDrawing[] = "XFile\\Obj\\obm\\obm7500.pmd";
const HitSurfaceRow kWallRow2 = {1, {{214, 1}, {1, 3}, {214, 1}, {214, 1}, {214, 1}, {214, 1}, {1, 3}, {1, 3}}};

// State shared by the tasks below, taken in R311Init. A slot is emptied when its task ends or is
// killed.
struct R311Work {
  RoomUnitRef machine, control;
  // Uses begun on this visit. WorkMachine picks the scene by it, and MachineAfter the sound.
  uint32_t useCount;
  // 1 from the start of WorkMachine to its end; PartnerWorks waits for 0 and AreaControl refuses a
  // new use.
  uint8_t busy;
  EventTaskSlot* partnerTask;
  EventTaskSlot* entranceTask;
  EventTaskSlot* gateTask;
  uint32_t effectGroup;
  // Starts at 4 for the four reinforcements and is set to 0 by the third use, when another limit
  // takes over.
  uint32_t respawnCount;
  // Two movers for one gate, each with its own start, so that either direction can be begun from
  // its end.
  Mover gateUp, gateDown;
  // The direction last ordered, not the place reached: it is 1 as soon as the gate starts to rise.
  uint8_t gateOpen;
  ActorHandle entrants[kEntrants], reinforcements[kReinforcements];
  MotionData motions[kBlocks];  // blocks 29 to 40, bound when first played (a motion keeps its data's address)
};
R311Work* g_work = nullptr;

EnemyBase* Partner() { return static_cast<EnemyBase*>(g_PartnerUnit); }
ModelObject* Machine() { return RoomUnit<ModelObject>(g_work->machine); }
ModelObject* Control() { return RoomUnit<ModelObject>(g_work->control); }
uint32_t Follow() { return WorldPlayerPortGet().PartnerGetFollowState(); }
bool SkipPressed() { return (g_PadWork.TRG & PADW_SKIP) != 0; }
// The slot may be empty or have no task behind it, in which case nothing is done.
void TaskPauseRun(EventTaskSlot* slot, uint8_t on) {
  if (slot && slot->control) Task::SetSystemPauseRun(slot->control, on);
}

bool Play(ModelObject* unit, int block, uint32_t blend, uint32_t flags = MOT_PLAY_ROOT_MOTION) {
  return RoomMotionPlay(unit, &g_work->motions[block - kFirstBlock], block, blend, flags);
}
// In an event task: until the unit's motion is over (or the unit gone).
void MotionWait(const RoomUnitRef& ref) {
  while (!RoomMotionEnded(RoomUnit<ModelObject>(ref))) EvtWait(1);
}
void PartnerCommand(int command, int flags) {
  RoomTrace("PartnerCommand %d", command);
  ScePlayerPortGet().PartnerCommand(command, flags);
}
// The camera's move over or cut short by the skip button: the cut's fade from black and the
// sub-screens' open delay.
void CameraOrSkip(bool skipped) {
  // With skipped already true the wait is passed over and the fade starts at once. If the camera
  // finishes by itself, neither the fade nor the delay is applied.
  while (!skipped && !CamMoveDone()) {
    EvtWait(1);
    skipped = SkipPressed();
  }
  if (!skipped) return;
  FadeFromBlack(0, 10);
  SsSetOpenDelay(20);
}

// ---- The machine -----------------------------------------------------------------------------------------

void MachineAfter(uint32_t) {
  R311Work& w = *g_work;
  // By the end of this wait WorkMachine has counted the use, so the third one reads 3 here.
  EvtWait(59);
  if (ModelObject* m = Machine()) RoomSound(w.useCount == 3 ? 3 : 2, &m->position);
  // The third use sets the flag during the wait above, so the beam is put out in the same run. The
  // areas change over from the state ModelsMake left.
  if (RoomFlagIs(kFlagJobDone)) {
    AreaEnable(kAreaBeam, 0);
    AreaEnable(kAreaStand, 1);
    RoomEffectsEnd(w.effectGroup);
  }
  EvtWait(10);
  // WorkMachine switched the control's area off; it comes back after 59 + 10 frames.
  AreaEnable(kAreaControl, 1);
  EvtTaskEnd();
}

void MachineStrike(uint32_t) {
  for (int k = 0; k < kStrikeFrames; ++k) {
    ModelObject* m = Machine();
    // The machine is fetched each frame, and the strike ends early if it is gone.
    if (!m) return EvtTaskEnd();
    if (const ModelPart* part = RoomModelPart(m, kStrikePart)) {
      // The offset is in the part's own space, so the point follows the part as the machine's
      // motion moves it.
      const Vec4 offset{0.0f, -1100.0f, 0.0f, 1.0f};
      Vec4 at{};
      MtxApplyPoint(&part->world, &offset, &at);
      ObjShoot(nullptr, &at, &at, kStrikeKind, kStrikeFlags, kStrikeReach);
    }
    EvtWait(1);
  }
  EvtTaskEnd();
}

// Lets the machine and its follow-up task go on under the scene's lock; called with 0 before the
// unlock to put both back.
void PauseRunBoth(EventTaskSlot* after, uint8_t on) {
  RoomPauseRun(Machine(), on);
  TaskPauseRun(after, on);
}

void WorkMachine(uint32_t) {
  R311Work& w = *g_work;
  // Set before anything can wait and cleared at the bottom, also when a model is missing, so that
  // the control does not stay refused.
  w.busy = 1;
  ModelObject *machine = Machine(), *control = Control();
  if (machine && control) {
    RoomSound(0, &control->position);
    Play(control, kBlockControlWork, 10);
    // The control's motion must finish before the machine starts. The machine is then fetched
    // again, as time has passed.
    MotionWait(w.control);
    // Off so that the player cannot start another use in the middle of this one; MachineAfter
    // turns it on again.
    AreaEnable(kAreaControl, 0);
    EvtWait(1);
    if ((machine = Machine())) RoomSound(1, &machine->position);
    Play(machine, kBlockMachineWork, 10);
    EventTaskSlot* after = RoomStart(MachineAfter);
    // Keeps the count from before this use: the first gives 0, the second 1 and the third 2.
    const uint32_t use = w.useCount++;
    RoomTrace("Machine use %u", use + 1);
    if (use == 0) {
      SceEventLock(1);
      PauseRunBoth(after, 1);
      RoomEffect(nullptr, 1, 0, 1, 0);
      RoomCamera(kCamFirst);
      // False, as no skip has been looked for yet.
      CameraOrSkip(false);
      CamReturnToArea(0);
      PauseRunBoth(after, 0);
      SceEventUnlock(0);
    } else if (use == 1) {
      // Started so that it also runs in a system pause; it strikes for its 80 frames beside this
      // task.
      RoomStart(MachineStrike, 0, ROOM_TASK_SYSTEM_PAUSE);
      RoomEffect(nullptr, 1, 0, 0, 0);
    } else if (use == 2) {
      RoomEffect(nullptr, 1, 1, 1, 0);
      // The flag is up for 30 frames, before the lock and the camera.
      GameFlagSet(kGameFlagStrike);
      SsSetOpenDelay(30);
      EvtWait(30);
      GameFlagClear(kGameFlagStrike);
      SceEventLock(1);
      PauseRunBoth(after, 1);
      RoomCamera(kCamLast);
      // Set this early so that MachineAfter, still in its 59 frames, finds the job done.
      RoomFlagOn(kFlagJobDone);
      bool skipped = false;
      // The camera gets up to 29 frames before the lock opens; a skip cuts this short and is
      // handed on to CameraOrSkip.
      for (int k = 0; k < 29 && !skipped; ++k) {
        EvtWait(1);
        skipped = SkipPressed();
      }
      RoomFlagOn(kFlagJobDone);
      RoomDoorUnlockOn(kLockMachine);
      // With the job done, RespawnAllowed lets the count run to 5, so starting from 0 gives five
      // more respawns.
      w.respawnCount = 0;
      CameraOrSkip(skipped);
      CamReturnToArea(0);
      PauseRunBoth(after, 0);
      SceEventUnlock(0);
    }
    // The control swings back only when the machine has come to rest; busy stays 1 until that is
    // over too.
    MotionWait(w.machine);
    Play(Control(), kBlockControlBack, 10);
    MotionWait(w.control);
  }
  w.busy = 0;
  EvtTaskEnd();
}

// The partner at the control, working it each time the machine is free, until the job is done or she is
// hurt, taken or called off.
void PartnerWorks(uint32_t) {
  R311Work& w = *g_work;
  EnemyBase* p = Partner();
  if (p) {
    if (const ModelObject* c = Control()) {
      // Turns the offset by the control's yaw, so her place keeps to its front. With yaw -2.9147
      // the offset becomes about (-152, -601) in x and z, which puts her near (-9371.7, 809.3,
      // -5597.0).
      const float yaw = c->rotation.y, s = std::sin(yaw), k = std::cos(yaw);
      const Vec4 offset{12.87f, -1500.0f, 619.92f, 0.0f};
      const Vec4 at{c->position.x + offset.x * k + offset.z * s, c->position.y + offset.y,
                    c->position.z - offset.x * s + offset.z * k, 1.0f};
      ModelSetPos(p, &at);
      // Half a turn from the control's own yaw, wrapped back into range.
      const Vec4 turn{0.0f, MathWrapAngle(yaw + kPi), 0.0f, 0.0f};
      ModelSetRot(p, &turn);
    }
    PartnerCommand(kCommandStay, 0);
    PartnerCommand(kCommandHold, 2);
    HitBodySetMode(&p->body, 3);
    HitBodySetSize(&p->body, 100.0f, 200.0f, 0);
    p->body.flags |= HIT_BODY_ON;
    Play(p, kBlockPartnerStand, 10);
  }
  // If the machine is already being worked she starts by waiting for it to be free (step 3),
  // otherwise with her own motion.
  int step = w.busy == 1 ? 3 : 0, pause = 0;
  const uint32_t off = PARTNER_STATE_HURT | PARTNER_STATE_FREE | PARTNER_STATE_NO_CALL;
  // Leaving by any of these conditions goes through the ending below, which frees her again.
  while ((p = Partner()) && !RoomFlagIs(kFlagJobDone) && !(ScePlayerPortGet().PartnerGetStateBits() & off)) {
    if (step == 0) {
      Play(p, kBlockPartnerWork, 10);
      step = 1;
    } else if (step == 1 && RoomMotionEnded(p)) {
      Play(p, kBlockPartnerPush, 10);
      // A task of its own, so stopping the partner does not cut off a use that has begun.
      RoomStart(WorkMachine);
      step = 2;
    } else if (step == 2 && RoomMotionEnded(p)) {
      // Both her push and the machine's work must be over: this step waits for the first, the next
      // for the second.
      step = 3;
    } else if (step == 3 && w.busy == 0) {
      // Counts 60 frames of rest before the next round.
      step = 4, pause = 60;
    } else if (step == 4 && --pause <= 0) {
      step = 0;
    }
    EvtWait(1);
  }
  // Undoes the hold order and the body mode set at the start; this is not reached if the task is
  // killed.
  PartnerCommand(kCommandFollow, 0);
  if ((p = Partner())) {
    HitBodySetMode(&p->body, 0);
    p->body.flags |= HIT_BODY_ON;
  }
  // Emptied last, so that a later answer can send her to the control again.
  w.partnerTask = nullptr;
  EvtTaskEnd();
}

bool PartnerTaskRuns() { return RoomTaskRuns(g_work->partnerTask, PartnerWorks); }
// A kill passes by the ending of PartnerWorks, so her order and body mode are left to the caller.
void PartnerTaskStop() {
  R311Work& w = *g_work;
  if (PartnerTaskRuns()) EvtTaskKill(w.partnerTask);
  w.partnerTask = nullptr;
}

// Narrowed to a signed byte, so that an answer of 0xff compares as -1.
int Answer() { return static_cast<int8_t>(SceWaitAnswer()); }

void AreaControl(uint32_t) {
  R311Work& w = *g_work;
  // Comes first, so the finished machine gives its message whether or not the partner is near.
  if (RoomFlagIs(kFlagJobDone)) {
    RoomMessage(3, 0);
    return EvtTaskEnd();
  }
  EnemyBase* p = Partner();
  // The partner is offered when she is within 4000 units along the route, so a wall between them
  // counts. Without a player the distance is not asked for.
  const bool partnerOffer = p && g_PlayerUnit && !StatFlagTest(kStatusNoPartnerWork) &&
                            RouteDistance(&p->position, &g_PlayerUnit->position) < kPartnerReach;
  if (partnerOffer) {
    SceMessageEx(1, kMessageCamera, -1, 0);
    const int answer = Answer();
    if (answer == 1) {
      // Checked after the answer, because the use may have been started while the question was
      // open.
      if (w.busy == 1) {
        SceMessageEx(2, kMessageCamera, -1, 0);
        return EvtTaskEnd();
      }
      PartnerTaskStop();
      // Frees her by hand, since the task that would have done it was just stopped.
      PartnerCommand(kCommandFollow, 0);
      if ((p = Partner())) HitBodySetMode(&p->body, 0);
      RoomStart(WorkMachine);
    } else if (answer == 2 && !PartnerTaskRuns()) {
      // Allowed while the machine is busy: PartnerWorks then begins by waiting.
      w.partnerTask = RoomStart(PartnerWorks);
    }
    return EvtTaskEnd();
  }
  if (w.busy == 1) {
    SceMessageEx(2, kMessageCamera, -1, 0);
    return EvtTaskEnd();
  }
  SceMessageEx(0, kMessageCamera, -1, 0);
  const int answer = Answer();
  // This question has no choice for the partner, so -1, 0 and 2 are refusals and an answer of 1
  // starts the machine.
  if (answer != -1 && answer != 0 && answer != 2) {
    PartnerTaskStop();
    RoomStart(WorkMachine);
  }
  EvtTaskEnd();
}

void ModelsMake() {
  R311Work& w = *g_work;
  const Vec4 none{};
  // A model that could not be made leaves its reference unset, and WorkMachine then does nothing
  // but clear busy.
  if (ModelObject* m = RoomSetObjFromBlocks(kBlockMachine, kBlockMachineTexture, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, none,
                                            kMachineDrawing)) {
    RoomUnitSet(&w.machine, m);
    Play(m, kBlockMachineRest, 0);
    m->flags |= kUnitFixedBound;
    HitBodyInit(&m->body, 0.0f, -2000.0f, 0.0f, 0.0f, 1100.0f, 1100, 2000.0f, 10, HIT_BODY_RANK3, 0);
    m->SetPauseRun(0);
  }
  const Vec4 at{-9219.7f, 2309.3f, -4995.9f, 1.0f}, turn{0.0f, -2.9147f, 0.0f, 0.0f};
  if (ModelObject* c = RoomSetObjFromBlocks(kBlockControl, kBlockControlTexture, at, turn, kControlDrawing)) {
    RoomUnitSet(&w.control, c);
    Play(c, kBlockControlRest, 10);
    c->flags |= kUnitFixedBound;
  }
  w.busy = 0, w.partnerTask = nullptr, w.effectGroup = 0;
  // On a visit after the job the control gets no handler and the beam stays off; the count and the
  // effect are not set up.
  if (RoomFlagIs(kFlagJobDone)) {
    AreaEnable(kAreaBeam, 0);
    return;
  }
  RoomAreaSet(kAreaControl, AreaControl);
  // Area 0 stays closed until MachineAfter opens it on the third use.
  AreaEnable(kAreaStand, 0);
  w.useCount = 0;
  // The group number is kept so that MachineAfter can end the beam's effects together.
  w.effectGroup = RoomEffectGroup();
  RoomEffect(nullptr, 1, 2, 1, w.effectGroup);
}

// ---- The gate ----------------------------------------------------------------------------------------------

// Up: from the gate's rest 2800 up over 30 frames; down: from the top back to the rest. Each move starts
// from its end, so that an interrupted move does not shift the gate's rest.
void MoveGate(uint32_t up) {
  R311Work& w = *g_work;
  // Written before the move, so that EntranceFinish also closes a gate that was stopped half way
  // up.
  w.gateOpen = static_cast<uint8_t>(up);
  ModelObject* gate = SetObjGet(kObjGate);
  if (gate) {
    Mover& m = up ? w.gateUp : w.gateDown;
    RoomSound(up ? 6 : 8, &gate->position);
    MoverSetReverse(&m, up ? 0 : 1);  // from the move's start again
    while (MoverStep(&m)) EvtWait(1);
    // Looked up again, as the gate may be gone after the frames of the move.
    if ((gate = SetObjGet(kObjGate))) RoomSound(up ? 7 : 9, &gate->position);
  }
  // Waits until the move is over and then empties the slot, whether it ran in GateTask or was
  // called straight from GateWatch.
  w.gateTask = nullptr;
}
void GateTask(uint32_t up) {
  MoveGate(up);
  EvtTaskEnd();
}
// Runs in a system pause too, since the gate moves during the entrance's locked scene.
EventTaskSlot* GateStart(uint32_t up) { return RoomStart(GateTask, up, ROOM_TASK_SYSTEM_PAUSE); }

void GateSet() {
  R311Work& w = *g_work;
  ModelObject* gate = RoomSetObjMoved(kObjGate);
  if (gate) {
    const Vec4 lift{0.0f, kGateLift, 0.0f, 0.0f};
    // Both movers are started from the gate's untouched place, so they share one rest: 2800 up
    // over 30 frames. The second is then reversed to serve as the way down.
    for (Mover* m : {&w.gateUp, &w.gateDown}) {
      MoverInit(m);
      MoverStart(m, gate, 30, &lift, 20.0f, 20.0f);
    }
    MoverSetReverse(&w.gateDown, 1);
    // Puts the gate at the rising mover's start, which is its rest, after both have been prepared.
    MoverPlaceAtStart(&w.gateUp);
  }
  w.gateOpen = 0;
}

bool PartnerAtGate() {
  return (Follow() & PARTNER_FOLLOW_LIFTED) && AreaIsTouched(kAreaGate);
}
// The rise is played to its end even if the partner leaves area 9 meanwhile; the gate then comes
// down at once. It is up for her only while she is both lifted and in the area.
void GateWatch(uint32_t) {
  for (;; EvtWait(1)) {
    if (!PartnerAtGate()) continue;
    RoomGlobalOn(kGlobalGateForPartner);
    MoveGate(1);
    RoomGlobalOff(kGlobalGateForPartner);
    while (PartnerAtGate()) EvtWait(1);
    MoveGate(0);
  }
}

// ---- The entrance ------------------------------------------------------------------------------------------

void EntrantsBind() {
  for (int k = 0; k < kEntrants; ++k) ActorBindEnemyEx(&g_work->entrants[k], kEntrantEntries[k], -1, 0);
}
// Lets the entrants move during the locked scene; Main sets it back before the unlock.
void EntrantsPauseRun(uint8_t on) {
  for (const ActorHandle& h : g_work->entrants) ActorSetPauseRun(&h, on);
}

// In an event task: whether the skip button is pressed this frame (the hit timer then cleared).
bool LookSkipped(EnemyBase* p) {
  // The timer cleared here is the one PartnerLook sets before its waits.
  if (!SkipPressed()) return false;
  EmHitClear(&p->hitRecord);
  return true;
}

// The partner looks at the gate before the entrance; 1 when the player skipped.
int PartnerLook() {
  EnemyBase* p = Partner();
  // With no partner, one 5000 or more away or one not following, a plain wait of 60 frames takes
  // the place of the look.
  if (!p || p->playerDist2 >= kLookReachSq || !(Follow() & PARTNER_FOLLOW_FOLLOWING)) {
    EvtWait(60);
    return 0;
  }
  if (Follow() & PARTNER_FOLLOW_LIFTED) return 0;
  EmHitSetTimer(&p->hitRecord, 0, 128);
  // Waits until she has come down below a height of 50, and gives up if she is lifted or stops
  // following.
  while ((p = Partner()) && p->position.y >= kPartnerHigh) {
    const uint32_t follow = Follow();
    if ((follow & PARTNER_FOLLOW_LIFTED) || !(follow & PARTNER_FOLLOW_FOLLOWING)) return 0;
    if (LookSkipped(p)) return 1;
    EvtWait(1);
  }
  for (int k = 0; k < 30 && (p = Partner()); ++k) {
    if (LookSkipped(p)) return 1;
    EvtWait(1);
  }
  // The exits up to here come before the lock, so they have nothing to unlock.
  if (!(p = Partner())) return 0;
  SceEventLock(1);
  RoomCamera(kCamLook);
  // Without this she would stand still under the lock and not play her motion.
  RoomPauseRun(p, 1);
  PartnerCommand(kCommandHold, 0);
  // She is moved to a fixed spot for the camera and put back here afterwards.
  const Vec4 saved = p->position;
  const Vec4 at{5043.0f, 0.0f, -1564.0f, 1.0f};
  ModelSetPos(p, &at);
  const Vec4 centre = RoomAreaCentre(kAreaStand);
  const Vec4 turn{0.0f, MathYawTo(&p->position, &centre), 0.0f, 0.0f};
  ModelSetRot(p, &turn);
  EvtWait(1);
  if ((p = Partner())) ROOM_CALL(EmPlayerPortGet().PartnerPlayVoice, 6, 5);
  Play(p, kBlockPartnerLook, 10);
  RoomMessage(4, 0xf0);
  int skipped = 0;
  while (!CamMoveDone()) {
    if (SkipPressed()) {
      skipped = 1;
      break;
    }
    EvtWait(1);
  }
  // Done after a skip and after the full look alike, so the message does not stay on the screen.
  SceMessagePortGet().MesCloseAll();
  PartnerCommand(kCommandFollow, 0);
  if ((p = Partner())) {
    RoomPauseRun(p, 0);
    ModelSetPos(p, &saved);
    EmHitClear(&p->hitRecord);
  }
  SceEventUnlock(0);
  return skipped;
}

void Entrance() {
  R311Work& w = *g_work;
  EntrantsBind();
  const Vec4 target = RoomAreaCentre(kAreaTarget);
  bool any = false;
  // Asks about the first four alone, as the gate is opened just for them.
  for (int k = 0; k < 4; ++k) any = any || ActorIsLive(&w.entrants[k]);
  if (any) {
    w.gateTask = GateStart(1);
    EvtWait(20);
    // Frames after each of the four. They add up to 60, so with the 20 before them the gate starts
    // down 80 frames after it began to rise.
    constexpr int kGaps[4] = {10, 5, 15, 30};
    for (int k = 0; k < 4; ++k) {
      ActorCallOp16(&w.entrants[k], &target, 1);
      EvtWait(kGaps[k]);
    }
    w.gateTask = GateStart(0);
  }
  EvtWait(30);
  // These two are sent even when none of the first four is left.
  ActorCallOp16(&w.entrants[4], &target, 11);
  EvtWait(10);
  ActorCallOp16(&w.entrants[5], &target, 11);
  EvtWait(15);
  EvtWait(25);
  // Main waits for this flag before it adds enemies, so it must be set on every way through the
  // entrance.
  RoomGlobalOn(kGlobalEntranceOver);
  w.entranceTask = nullptr;
}
// The task's ending is kept out of Entrance because Main also calls that directly on later visits,
// where it would end Main.
void EntranceRun(uint32_t) {
  Entrance();
  EvtTaskEnd();
}

void EntranceFinish() {
  R311Work& w = *g_work;
  // Both tasks must stop first, or they would go on ordering the enemies and the gate after the
  // skip.
  if (RoomTaskRuns(w.entranceTask, EntranceRun)) EvtTaskKill(w.entranceTask);
  if (RoomTaskRuns(w.gateTask, GateTask)) EvtTaskKill(w.gateTask);
  w.entranceTask = w.gateTask = nullptr;
  // The closing also covers a gate caught part of the way up, because gateOpen is set as the move
  // begins.
  if (w.gateOpen == 1) w.gateTask = GateStart(0);
  for (int entry : {240, 241, 242}) {
    ActorHandle h;
    ActorBindEnemyEx(&h, entry, -1, 0);
    ActorRelease(&h);
  }
  EntrantsBind();
  const Vec4 target = RoomAreaCentre(kAreaTarget);
  // Places the entrants where they would have walked to, so a skip leaves the same fight.
  for (const ActorHandle& h : w.entrants) ActorSetPos(&h, &target);
  // The killed task can no longer set this, and Main would wait for ever without it.
  RoomGlobalOn(kGlobalEntranceOver);
  w.entranceTask = nullptr;
}

// ---- The enemies -------------------------------------------------------------------------------------------

int ActiveCount() {
  int n = 0;
  for (const ActorHandle& h : g_work->entrants) n += ActorIsActive(&h) ? 1 : 0;
  for (const ActorHandle& h : g_work->reinforcements) n += ActorIsActive(&h) ? 1 : 0;
  return n;
}

// How many respawns the rank allows after the four reinforcements (the count starts at 4).
uint32_t RespawnLimit() {
  // The limit is on the count, which begins at 4: rank 8 gives 16 and so 12 respawns, rank 5 gives
  // 8 and so 4, and a rank outside both ranges gives 0 and none.
  const uint8_t rank = g_SystemWork->game.rank;
  return rank >= 7 && rank <= 10 ? 16 : rank >= 3 && rank <= 6 ? 8 : 0;
}
// Once the job is done the rank no longer matters: the count, set back to 0, may go up to 5.
bool RespawnAllowed(uint32_t limit) {
  const uint32_t count = g_work->respawnCount;
  return RoomFlagIs(kFlagJobDone) ? count < 5 : count < limit;
}

void Main(uint32_t) {
  R311Work& w = *g_work;
  // Cleared first, as a flag left on would let the wait below pass before the entrance is over.
  RoomGlobalOff(kGlobalEntranceOver);
  if (RoomFlagIs(kFlagEntrance)) {
    // On later visits the entrance runs in this task itself, with no look, lock or camera.
    Entrance();
  } else {
    while (!AreaIsTouched(kAreaEntrance)) EvtWait(1);
    const int skipped = PartnerLook();
    SceEventLock(1);
    RoomCamera(kCamEntrance);
    EntrantsBind();
    // The entrants are bound and released from the pause before their task starts, so that they
    // can walk under the lock.
    EntrantsPauseRun(1);
    w.gateTask = nullptr;
    w.entranceTask = RoomStart(EntranceRun, 0, ROOM_TASK_SYSTEM_PAUSE);
    // A skip during the partner's look carries over and cuts the entrance on the first pass. After
    // that the button is read once a frame.
    for (bool cut = skipped == 1;; cut = SkipPressed()) {
      if (cut) {
        FadeFromBlack(0, 10);
        EntranceFinish();
        SsSetOpenDelay(20);
        break;
      }
      // The camera may finish before the entrance does; the wait for the global flag below covers
      // the rest.
      if (CamMoveDone()) break;
      EvtWait(1);
    }
    CamReturnToArea(0);
    EntrantsPauseRun(0);
    SceEventUnlock(0);
  }
  RoomFlagOn(kFlagEntrance);
  while (!FlagArrayTest(kGlobalEntranceOver)) EvtWait(1);
  EvtWait(30);
  // Bound again after the waits, so that the pause setting is put back on the enemies as they are
  // now.
  EntrantsBind();
  EntrantsPauseRun(0);
  for (int next = 0; next < kReinforcements; EvtWait(1)) {
    // Of the entrants and reinforcements together at most four may be active before the next pair
    // comes. The wait in the loop's head still runs on this continue.
    if (ActiveCount() > kMostActive) continue;
    // Pairs: entries 247 and 248 first, then 249 and 250 when there is room again.
    for (int k = next; k < next + 2; ++k) {
      ActorBindEnemy(&w.reinforcements[k], kEntryReinforcement + k, -1, 0, 1, 1);
      RoomTrace("Reinforcement %d", kEntryReinforcement + k);
    }
    next += 2;
  }
  w.respawnCount = 4;
  // Read once, so a later change of rank does not alter the limit during this visit.
  const uint32_t limit = RespawnLimit();
  for (;; EvtWait(1)) {
    int made = 0;
    for (const ActorHandle& h : w.reinforcements) {
      // At most two respawns a frame. The limit is asked before each one, as the count grows
      // within the pass.
      if (made == 2 || !RespawnAllowed(limit)) break;
      if (ActorCallOp18(&h) != 1) continue;
      ActorChainCall(1, &h);
      ++w.respawnCount, ++made;
      RoomTrace("Respawn %u", w.respawnCount);
    }
  }
}

void SendEnemies(uint32_t) {
  for (;;) {
    while (!AreaIsTouched(kAreaSend)) EvtWait(1);
    // The order goes out 15 frames after the area is entered, and to the enemies alive at that
    // moment.
    EvtWait(15);
    const Vec4 goals[2] = {RoomAreaCentre(kAreaSendA), RoomAreaCentre(kAreaSendB)};
    int k = 0;
    for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next) {
      auto* e = static_cast<EnemyBase*>(u);
      // The live list also holds other units, so the player, the partner and ids outside 0x10 to
      // 0x20 are passed over.
      if (u == g_PlayerUnit || u == g_PartnerUnit || e->id < kEnemyFirst || e->id > kEnemyLast) continue;
      ActorHandle h;
      if (!ActorBindUnit(&h, e, 0)) continue;
      // Enemies are sent by turns to the two areas: the first to 13, the second to 12, the third
      // to 13 again. One that cannot be bound does not use up a turn.
      ROOM_CALL(ActorCallOp16, &h, &goals[k++ & 1], 11);
    }
    while (AreaIsTouched(kAreaSend)) EvtWait(1);
    // The player must leave the area and 300 more frames must pass before it can send the enemies
    // again.
    EvtWait(300);
  }
}

void FightMusic(uint32_t) { RoomFightMusic(kEnemyFirst, kEnemyLast); }

}  // namespace

void R311Init() {
  // The tasks and the setup below work on this block, so the room is left unset without it.
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  if (g_PlayerUnit && !g_PartnerUnit)
    ROOM_CALL(ScePlayerPortGet().PartnerSpawn, 1, &g_PlayerUnit->position.x, g_PlayerUnit->rotation.y);
  StatFlagSet(kStatusPartnerRoom);
  HitSysSetSlotParams(&HitSysEat, ROOM_WALL_ROW, &kWallRow2);
  RoomStart(Main);
  GateSet();
  ModelsMake();
  RoomStart(FightMusic);
  EnemyBase *doorA = nullptr, *doorB = nullptr;
  // The doors are linked as a pair only when both are found.
  if (EtcGetDoor(kDoorA, &doorA) && EtcGetDoor(kDoorB, &doorB)) ROOM_CALL(EmDoorLinkPair, doorA, doorB);
  RoomStart(GateWatch);
  RoomStart(SendEnemies);
  // The reinforcements come in long after the entry, so the module for their type is asked for
  // now.
  ROOM_CALL(ReadModuleGet, EmSetEntryGetType(kEntryReinforcement), nullptr, 0);
  RoomEffect(nullptr, 1, 4, 0x901, 0);
  RoomEffect(nullptr, 1, 5, 0xa01, 0);
  // A starting value; R311Frame corrects it from the player's place on each frame.
  StatFlagSet(kStatusNearSide);
}

void R311Frame() {
  if (!g_PlayerUnit) return;
  // The status follows the player's z alone, and exactly -10200 counts as the far side. With no
  // player it keeps its last value.
  if (g_PlayerUnit->position.z > kNearZ) StatFlagSet(kStatusNearSide);
  else StatFlagClear(kStatusNearSide);
}
