// Room 0x204, the fortress yard. In the quiet layout area 2 plays the scene r204s00, ends chapter 6 and
// makes communicator call 14. Back from room 0x205 through entrance 1 the room holds the siege: a
// camera intro, nine enemies (entries 74 to 84 but 79 and 83) each carrying a model with its effect,
// and their music; once an enemy engages (or the alarm zone has been held for 270 frames) the siege
// counts frames, marches the units by a fixed schedule, plays a chase scene around entry 81 and lowers
// set object 57 until the drop scene takes the units that went too far. A one-way lever opens gates
// 11 and 6 with a camera scene, two swings carry the player over on a timed press, and three one-shot
// areas open two panels and a door pair.
#include <cmath>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/subscreen/ss_comm_call.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/model/obj_static_model.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/objem/lever/em_lever.h"
#include "prog/player/base/player_base.h"
#include "prog/player/weapon/held_weapon.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/game_state.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_etc.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/scenario/stage/stage.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/areas/area_shape.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/target/render_tex.h"

namespace {

// Room flags.
enum : uint32_t { kFlagChapterEnd = 0, kFlagSiege = 1, kFlagSiegeBegun = 2, kFlagPanel54 = 3, kFlagPanel55 = 4 };
enum : uint32_t { kFlagDoors = 5, kFlagGateScene = 6, kFlagCall14 = 7, kFlagObj57Down = 8, kFlagGatesOpen = 9 };
// Game flags: the siege's hand-overs and the alarm zone the room data's flag areas hold.
enum : uint32_t { kGlobalGate6Seen = 0, kGlobalAlarm = 1, kGlobalStop = 2, kGlobalNoEnemy = 3, kGlobalChase = 4 };
enum : uint32_t { kGlobalAlarmRaise = 64, kGlobalAlarmZone = 65 };
// Progress flags, the lock the siege opens and the status flags read or cleared.
enum : uint32_t { kProgressList3 = 45, kProgressSiege = 88, kProgressArea17Off = 35, kLockSiege = 84 };
// Flag numbers count bits from the top of each 32-bit word: 8 is 0x80000000 >> 8 = 0x800000, and 3
// * 32 + 5 is word 3 with 0x80000000 >> 5 = 0x4000000.
enum : uint32_t { kStatAlarm = 8, kStatPartnerSpawn = 3 * 32 + 5 };  // word 0 0x800000; word 3 0x4000000
// Entries, slots, scenery instances, set objects and room data blocks.
enum : int { kEntryFirst = 74, kEntryLast = 84, kEntry85 = 85, kEntry89 = 89, kSelector = 3, kKillList = 2 };
// A slot's index is its entry number less kEntryFirst, so slot 7 is entry 81, and slots 5 and 9
// stand for entries 79 and 83.
enum : int { kSlots = 11, kSlotChaser = 7 };
enum : int { kInstanceLever = 8, kInstanceGate11 = 11, kInstanceGate6 = 6, kInstancePanel54 = 43, kInstancePanel55 = 2 };
enum : int { kObjScene = 12, kObjTurned = 28, kObjMaterial = 24, kObjDrop = 57, kObjDoorA = 52, kObjDoorB = 53 };
enum : int { kObjPanel54 = 54, kObjPanel55 = 55 };
enum : int { kBlockSwingModel = 27, kBlockSwingTexture = 28, kBlockChaserModel = 41, kBlockChaserTexture = 42 };
enum : int { kBlockChaserMotion = 39, kBlockUnitMotion = 40 };
enum : uint32_t { kCoreCarriedModel = 7, kCoreCarriedTexture = 8 };
enum : int { kAreaChapter = 2, kAreaSwingA = 5, kAreaSwingB = 6, kAreaLow = 15, kArea17 = 17, kAreaDropZone = 25 };
enum : uint8_t { kModule20 = 20 };
enum : uint32_t { kEffectCarried = 0x801 };
enum : int { kCallSiege = 14, kChapter = 6 };
// The swing's button press and its prompt.
enum : int { kPromptLabel = 62 };

constexpr float kQuarter = 1.5707964f;
constexpr int32_t kAlarmFrames = 270;
// Heights and falls per pass of set object 57. From 5300 the scene's step reaches the ground in
// about 60 passes (5300 / 88.33); the slow step would need about 750.
constexpr float kDropStep = 7.0666666f, kDropSceneStep = 88.333336f, kDropTop = 5300.0f, kDropLow = 1800.0f;
// Counted from angle 0, a panel needs 35 steps (34 make 1.70, the 35th passes 1.73) and a door 32
// (31 make 2.79, the 32nd passes 2.83). The overshoot is cut back to the end angle.
constexpr float kPanelOpen = -1.73f, kPanelStep = 0.05f, kDoorOpen = 2.83f, kDoorStep = 0.09f;
const Vec4 kPointA{0.0f, 0.0f, -58919.0f, 1.0f}, kPointB{-9690.0f, 0.0f, -23661.0f, 1.0f};
const Vec4 kPointC{7890.0f, 0.0f, -24661.0f, 1.0f}, kPointBack{0.0f, 0.0f, -10400.0f, 1.0f};
const Vec4 kPointGate{-8927.0f, 6000.0f, -20216.0f, 1.0f};

// The swing's phases: its start, its loop, the far and the near landing.
enum : int { SWING_START = 0, SWING_LOOP = 1, SWING_FAR = 2, SWING_NEAR = 3, SWING_PHASES = 4 };
constexpr int kPlayerSwingBlocks[SWING_PHASES] = {33, 34, 35, 37};
constexpr int kSwingBlocks[SWING_PHASES] = {29, 30, 31, 32};

struct R204Work {
  RoomUnitRef swingA, swingB;
  RoomUnitRef lever, gate11, gate6;
  ActorHandle slots[kSlots];
  RenderTexSlot* renderTex;
  // Zero means that the siege is not counting. AlarmWatch writes 1 to start it, and SiegeCount
  // then moves it on once per pass of the Siege task.
  int32_t siegeCounter;
  RoomUnitRef carried[kSlots];
  // Doubles as the mark that a slot has a carried model to clean up: CarriedCreate stores the
  // effect group here, and CarriedCleaner sets it back to 0 once the model is hidden.
  uint8_t effGroup[kSlots];
  int32_t alarmCounter;
  int32_t bgmChannel;
  // The room data's motions, bound once: the swings' and the player's phases, the units' poses.
  MotionData playerSwing[SWING_PHASES], swing[SWING_PHASES];
  MotionData chaserMotion, unitMotion;
  Vec4 swingPoint[2];  // LA and LB
};
// Null until R204Init takes the block. R204Frame tests it, but the tasks and helpers use it
// untested, so none of them may start before RoomWorkTake has succeeded.
R204Work* g_work = nullptr;

// The texture swap of set object 24: every texture shows the render-texture slot (byte 5 its id).
uint8_t g_matOverride[6] = {1, 0, 0, 0, RENDER_TEX_ANY_TEXTURE, 0};

// Units are looked up through their reference at each call instead of being kept as pointers. The
// result can be null, so callers test it, and they ask again after a wait.
EnemyBase* Lever() { return RoomUnit<EnemyBase>(g_work->lever); }
EnemyBase* Gate6() { return RoomUnit<EnemyBase>(g_work->gate6); }
EnemyBase* Player() { return static_cast<EnemyBase*>(g_PlayerUnit); }
ActorHandle* Slot(int i) { return &g_work->slots[i]; }
bool Bound(int i) { return i != 5 && i != 9; }  // slots 5 and 9 never take a unit

// Slot i sent to a point with a value; nothing for a slot without a live unit.
void Send(int i, const Vec4& at, uint32_t value) { St2Send(Slot(i), i, at, value); }
void SendAll(const Vec4& at, uint32_t value) {
  for (int i = 0; i < kSlots; ++i) Send(i, at, value);
}
void SlotsPauseRun(uint8_t on) {
  for (ActorHandle& h : g_work->slots) ActorSetPauseRun(&h, on);
}
// Clears the whole range, entries 79 and 83 included. It is called when the siege begins and on
// the way back from room 0x205 with option 0.
void EntriesOff() {
  for (int n = kEntryFirst; n <= kEntryLast; ++n) EmSetEntrySetFlag(n, 0);
}
void FadeMusic() { ROOM_CALL(BgmControl, g_work->bgmChannel, BGM_FADE, 200, 0); }
// Both callers do this straight after switching event mode on, so that the scene plays without the
// system pause flag.
void WorldPauseOff() { g_SystemWork->game.status2 &= ~STATUS2_SYSTEM_PAUSE; }
SystemWorkRoom& Room() { return g_SystemWork->room; }

// ---- The siege ----------------------------------------------------------------------------------------

void Obj57Drop(uint32_t);

// The drop scene's start: the hand-over flag is set by the starter, so that a second start condition
// of the same frame finds it set before the scene has run its first step.
void DropStart() {
  // The flag is also set by SiegeCount once no enemy is left, so a siege that was won that way can
  // no longer start the drop.
  if (FlagArrayTest(kGlobalStop)) return;
  RoomGlobalOn(kGlobalStop);
  RoomStart(Obj57Drop);
}

// The scene around slot 7: it stops the player, turns the camera, and holds every slot.
void ChaseOn(bool keepSounds) {
  // ChaseEnd acts only if this flag is set. Whatever is switched on below (event mode, hit timer,
  // both player stops) has its counterpart there, so a new step here needs one too.
  RoomGlobalOn(kGlobalChase);
  if (keepSounds)
    ROOM_CALL(SceEventModeOnKeepSounds);
  else
    ROOM_CALL(SceEventModeOn);
  WorldPauseOff();
  // Held until EmHitClear in ChaseEnd.
  if (EnemyBase* player = Player()) EmHitSetTimer(&player->hitRecord, 0, EM_HIT_TIMER_HOLD);
  Room().gameFlags |= GAME_FLAG_FREEZE_PLAYER;
  g_SystemWork->stopFlags |= STOP_PLAYER;
  ROOM_CALL(ScePlayerPortGet().PlCancelAim);
}

void Chase(int count) {
  // The cases match single counts, and SiegeCount calls this only while the player is idle. A case
  // whose count passes while the player is busy is therefore lost, which is why 51 can start the
  // scene by itself.
  switch (count) {
    case 1:
      RoomGlobalOn(kGlobalChase);
      FadeMusic();
      ChaseOn(true);
      if (PlayerBase* p = PlPlayer()) ROOM_CALL(WepSetShowFlag, p->weaponHolder.mainWeapon, 1, 1);
      RoomCamera(15);
      SlotsPauseRun(1);
      // Slot 7 first heads for the place where the player stands now; the position is read once
      // and not followed.
      if (g_PlayerUnit) Send(kSlotChaser, g_PlayerUnit->position, 8);
      break;
    case 51: {
      Send(kSlotChaser, kPointA, 8);
      // The freeze flag tells whether count 1 has already set the scene up. It has not if the
      // player was busy then or if the count jumped to 35, and in that case the scene starts here,
      // with the other event mode call.
      if (!(Room().gameFlags & GAME_FLAG_FREEZE_PLAYER)) ChaseOn(false);
      RoomCamera(16);
      SlotsPauseRun(1);
      // The side of x = 0 on which the player stands picks the way slot 7 faces. Without a player
      // unit the result is false, which gives -1.84.
      const bool east = g_PlayerUnit && g_PlayerUnit->position.x > 0.0f;
      const Vec4 turn{0.0f, east ? 1.44f : -1.84f, 0.0f, 0.0f};
      ActorSetRot(Slot(kSlotChaser), &turn);
      break;
    }
    case 135:
      if (!FlagArrayTest(kGlobalStop)) Send(kSlotChaser, kPointA, 1);
      break;
    default: break;
  }
}

// The chase scene's end at count 140: it runs whenever the scene is on, idle player or not, so that a
// player hit in the scene is not left in event mode.
void ChaseEnd() {
  // The flag stays set afterwards. That does no more than keep SiegeCount calling Chase, which has
  // no case above 135.
  if (!FlagArrayTest(kGlobalChase)) return;
  SlotsPauseRun(0);
  ROOM_CALL(CamReturnToArea, 0);
  if (EnemyBase* player = Player()) EmHitClear(&player->hitRecord);
  Room().gameFlags &= ~GAME_FLAG_FREEZE_PLAYER;
  g_SystemWork->stopFlags &= ~STOP_PLAYER;
  ROOM_CALL(SceEventModeOff);
}

// The march: at each count the slots named go to their point (value 1).
struct MarchRow {
  int count;
  int slots[2];  // -1: none
  const Vec4* point;
};
// Four slots take a detour and turn to point A exactly 200 counts later: slot 2 at 49 and 249,
// slot 3 at 70 and 270, slot 10 at 80 and 280, slot 1 at 95 and 295. Slot 2 is also sent to A
// along with slot 7 at 110, 130 and 150.
const MarchRow kMarch[] = {
    {38, {0, -1}, &kPointA},   {49, {2, -1}, &kPointB},  {70, {3, -1}, &kPointC},  {80, {10, -1}, &kPointC},
    {95, {1, -1}, &kPointC},   {100, {4, -1}, &kPointA}, {110, {7, 2}, &kPointA},  {112, {8, -1}, &kPointA},
    {115, {6, -1}, &kPointA},  {130, {7, 2}, &kPointA},  {150, {7, 2}, &kPointA},  {249, {2, -1}, &kPointA},
    {270, {3, -1}, &kPointA},  {280, {10, -1}, &kPointA}, {295, {1, -1}, &kPointA},
};

void March(int count) {
  for (const MarchRow& row : kMarch) {
    // Rows fire on an exact match, so a count that is skipped loses its row. The jump to 35 in
    // SiegeCount is harmless to the schedule because the first row is 38.
    if (row.count != count) continue;
    for (int i : row.slots)
      if (i >= 0) Send(i, *row.point, 1);
  }
}

// Beyond means a smaller z: the units advance towards negative z, with point A at -58919. Slots
// without a live unit do not count.
bool SomeSlotBeyond(float z) {
  for (ActorHandle& h : g_work->slots)
    if (ActorIsLive(&h) && ActorGetZ(&h) < z) return true;
  return false;
}

// One pass of the counted siege.
void SiegeCount(int n) {
  // A reference into the work block, so the jump to 35 and the increment at the end are seen by
  // the next pass.
  int32_t& count = g_work->siegeCounter;
  bool chase = true;
  // If slot 7's hit is already active on the first pass, the opening of the chase scene is
  // dropped: the count goes to 35, this pass skips the scene, and the next one runs with 36. The
  // march and the second camera at 51 still lie ahead.
  if (count == 1 && ActorIsLive(Slot(kSlotChaser)) && ActorHitIsActive(Slot(kSlotChaser))) {
    FadeMusic();
    count = 35;
    chase = false;
  }
  if (chase) {
    // More than three enemies are needed to start the scene, but once it is on it continues with
    // fewer. Both cases need an idle player.
    const bool scene = PlIsIdleState(Player()) && (n > 3 || FlagArrayTest(kGlobalChase));
    if (scene) Chase(count);
    // Kept outside the idle test. The count rises by one per pass and its only jump is from 1 to
    // 35, so 140 is always met.
    if (count == 140) ChaseEnd();
  }
  if (!FlagArrayTest(kGlobalStop)) March(count);
  if (n > 0 && !FlagArrayTest(kGlobalStop)) {
    // Both conditions can hold in one pass; DropStart ignores the second call.
    if (count >= 450 && SomeSlotBeyond(-28000.0f)) DropStart();
    // Lowering begins at count 301. From 5300, 495 steps leave 1802 and the 496th about 1795, so
    // with nothing else starting it the drop scene begins at count 796.
    if (count > 300) {
      RoomSetObjSetY(kObjDrop, RoomSetObjY(kObjDrop) - kDropStep);
      if (RoomSetObjY(kObjDrop) < kDropLow) DropStart();
    }
  }
  // Runs once, guarded by its own flag instead of kGlobalStop, because the drop scene may have set
  // that one while enemies were still alive.
  if (n == 0 && !FlagArrayTest(kGlobalNoEnemy)) {
    RoomGlobalOn(kGlobalNoEnemy);
    RoomGlobalOn(kGlobalStop);
    SendAll(kPointBack, 12);
  }
  // The count goes on after kGlobalStop is set. ChaseEnd relies on this: a chase scene cut across
  // by the drop must still reach 140 to free the player.
  ++count;
}

void Siege(uint32_t) {
  for (;;) {
    const int n = SceCountEnemies(0x10, 0x20);
    // The task runs from the room's start in both layouts and passes over the counted part until
    // AlarmWatch sets the counter.
    if (g_work->siegeCounter != 0) SiegeCount(n);
    const ModelObject* player = g_PlayerUnit;
    // This start does not depend on the counter: a player below 3000 in height and past z = -25000
    // brings the drop on even before the siege counts, provided an enemy is there.
    if (n > 0 && !FlagArrayTest(kGlobalStop) && player && player->position.y < 3000.0f &&
        player->position.z < -25000.0f)
      DropStart();
    EvtWait(1);
  }
}

Vec4 Obj57Point() {
  const ModelObject* o = SetObjGet(kObjDrop);
  return o ? Vec4{o->position.x, o->position.y, o->position.z, 1.0f} : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

void SwingsPauseRun(int on) {
  for (const RoomUnitRef* ref : {&g_work->swingA, &g_work->swingB}) RoomPauseRun(RoomUnit<ModelObject>(*ref), on);
}

// Every live slot standing in area 25 sent to its own place (value 10).
void DropZoneHold() {
  const AreaRecord* area = AreaFind(kAreaDropZone);
  if (!area) return;
  const AreaShape shape = AreaWorldShape(area);
  for (int i = 0; i < kSlots; ++i) {
    // The place sent is the unit's own position, so the order does not move it anywhere else. The
    // position means something only for a live unit, hence the test before the area check.
    Vec4 at{0.0f, 0.0f, 0.0f, 1.0f};
    ActorGetPos(Slot(i), &at);
    if (ActorIsLive(Slot(i)) && AreaShapeContains(&shape, &at)) Send(i, at, 10);
  }
}

void Obj57Drop(uint32_t) {
  // DropStart starts this task and has normally set the flag already; with it set, the march and
  // the slow lowering in SiegeCount stand still, so the loop below is alone in moving object 57.
  RoomGlobalOn(kGlobalStop);
  for (ActorHandle& h : g_work->slots)
    if (ActorIsLive(&h) && ActorGetZ(&h) < -26000.0f) ActorSetPauseRun(&h, 1);
  SwingsPauseRun(0);
  SceEventLock(1);
  RoomCamera(12);
  Vec4 at = Obj57Point();
  RoomSound(77, &at);
  // The length depends on where the slow lowering had got to: about 60 passes from 5300, but 21
  // from 1795.
  for (int k = 0; RoomSetObjY(kObjDrop) > 0.0f; ++k) {
    if (k == 30 || k == 60 || k == 75) DropZoneHold();
    const float y = RoomSetObjY(kObjDrop) - kDropSceneStep;
    RoomSetObjSetY(kObjDrop, y);
    // Area 15 follows the object's height and is switched on as soon as the object is under 1800,
    // before it reaches the ground.
    AreaEnable(kAreaLow, y < kDropLow ? 1 : 0);
    EvtWait(1);
  }
  // The last step usually ends below zero, so the height is set to the ground exactly before the
  // landing sound takes its position.
  RoomSetObjSetY(kObjDrop, 0.0f);
  at = Obj57Point();
  RoomSound(78, &at);
  EvtWait(15);
  ROOM_CALL(CamReturnToArea, 0);
  SceEventUnlock(0);
  AreaEnable(kAreaLow, 1);
  // Units past z = -33000 are taken out of the room here. Those between that line and -26000 took
  // part in the scene but remain, and are sent back with the others below.
  for (ActorHandle& h : g_work->slots)
    if (ActorIsLive(&h) && ActorGetZ(&h) < -33000.0f) ROOM_CALL(ActorRelease, &h);
  SlotsPauseRun(0);
  SwingsPauseRun(1);
  // R204Frame needs this flag for the order to point gate, and R204Init reads it on a resume to
  // put the object back on the ground.
  RoomFlagOn(kFlagObj57Down);
  EvtWait(1);
  SendAll(kPointBack, 12);
  EvtTaskEnd();
}

// The carried models of slots whose unit is no longer active: hidden, their effects ended.
void CarriedCleaner(uint32_t) {
  for (;;) {
    for (int i = 0; i < kSlots; ++i) {
      // A slot counts only from the moment CarriedCreate has given it a group, so the task can be
      // started before the units are placed.
      if (!g_work->effGroup[i] || ActorIsActive(Slot(i))) continue;
      RoomUnitShow(RoomUnit<ModelObject>(g_work->carried[i]), false);
      RoomEffectsEnd(g_work->effGroup[i]);
      g_work->effGroup[i] = 0;
    }
    EvtWait(1);
  }
}

// ---- The intro, the gate scene, the call and the chapter end ------------------------------------------

void IntroEnd(uint32_t) {
  // Reached in two ways, through the skip armed in Intro or by Intro's own last call, so it has to
  // undo the whole of Intro's set-up by itself and end the task.
  ROOM_CALL(CamReturnToArea, 0);
  ROOM_CALL(SceEventModeOff);
  Room().gameFlags &= ~(GAME_FLAG_FREEZE_PLAYER | GAME_FLAG_INPUT_LOCKED);
  SlotsPauseRun(0);
  EvtTaskEnd();
}

void Intro(uint32_t) {
  SlotsPauseRun(1);
  ROOM_CALL(SceEventModeOn);
  WorldPauseOff();
  Room().gameFlags |= GAME_FLAG_FREEZE_PLAYER;
  PadLock(GAME_PAD_LOCK_LOW, GAME_PAD_LOCK_HIGH);
  // Armed only after the set-up, and disarmed once the camera is done, so that a late skip cannot
  // run IntroEnd a second time.
  RoomSkipArm(IntroEnd, -1, 0);
  RoomCamera(2);
  RoomCameraWait();
  RoomSkipDisarm();
  IntroEnd(0);
}

void GateScene(uint32_t) {
  SceEventLock(1);
  RoomPauseRun(g_PlayerUnit, 1);
  RoomPauseRun(Lever(), 1);
  Room().gameFlags |= GAME_FLAG_INPUT_LOCKED;
  g_SystemWork->stopFlags &= ~STOP_PLAYER;
  RoomCamera(13);
  EvtWait(40);
  // The lever drives gate 6 as well, so the gate may already be moving by now. Closing it, waiting
  // one frame and opening it again makes the camera see the movement from its start.
  if (EnemyBase* gate = Gate6()) EmGateSetClosed(gate);
  EvtWait(1);
  if (EnemyBase* gate = Gate6()) ROOM_CALL(EmGateOpen, gate, 0);
  RoomCamera(14);
  EvtWait(40);
  ROOM_CALL(CamReturnToArea, 0);
  Room().gameFlags &= ~GAME_FLAG_INPUT_LOCKED;
  SceEventUnlock(0);
  RoomPauseRun(g_PlayerUnit, 0);
  // LeverSetup reads this flag on the next entry to set the lever on and both gates open without
  // the scene.
  RoomFlagOn(kFlagGatesOpen);
  EvtTaskEnd();
}

void Call14() {
  // Set before the call is made, so that R204Init does not repeat it on a later entry.
  RoomFlagOn(kFlagCall14);
  ROOM_CALL(SsCommCall, kCallSiege, 0, 0.0f, 0.0f, 0.0f, 0.0f);
}
void Call14Task(uint32_t) {
  Call14();
  EvtTaskEnd();
}

void Area2ChapterEnd(uint32_t) {
  // The area can call this again, so the flag is tested and set before the first step that takes
  // time. A second run ends at once.
  if (RoomFlagIs(kFlagChapterEnd)) return EvtTaskEnd();
  RoomFlagOn(kFlagChapterEnd);
  RoomProgressOn(kProgressList3);
  ROOM_CALL(BgmRoomFadeTo, 1, 200);
  RoomPlayScene("event/evd/r204s00.evd", EVT_PLAY_FADE_IN);
  EvtPlacePlayer(124.281f, -0.00219f, -51745.4f, -2.65682f);
  ROOM_CALL(BgmRoomFadeBack, 500);
  if (g_PartnerUnit) {
    g_EnemyPool.Release(g_PartnerUnit);
    StatFlagClear(kStatPartnerSpawn);
  }
  RoomTrace("SceChapterEnd %d %d", kChapter, -1);
  SceChapterEnd(kChapter, -1);
  // If the room is entered again with the chapter ended but this call not yet made, R204Init
  // starts Call14Task to make up for it.
  Call14();
  EvtTaskEnd();
}

void Scene00(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_END) RoomSetObjShow(kObjScene, true);
}

// ---- The swings ---------------------------------------------------------------------------------------

struct SwingRow {
  float side;  // +1 swing A, -1 swing B: the offsets' sign
  float yaw;
};
// The two swings mirror each other: the sign turns the x and z offsets round, and the yaw serves
// both the player and the swing's set object.
constexpr SwingRow kSwingRows[2] = {{1.0f, -kQuarter}, {-1.0f, kQuarter}};

// Player and swing get the same phase in the same call, which keeps the two in step. A missing
// swing or an unbound motion is passed over, so the player's part can still run.
void MotionsSet(ModelObject* player, ModelObject* swing, int phase, uint32_t flags) {
  if (player && g_work->playerSwing[phase].base) ModelMotSet(player, &g_work->playerSwing[phase], 3, 0, flags, nullptr);
  if (swing && g_work->swing[phase].base) ModelMotSet(swing, &g_work->swing[phase], 3, 0, flags, nullptr);
}

void PlayerAt(ModelObject* player, float x, float z) {
  const Vec4 at{x, player->position.y, z, 1.0f};
  ModelSetPos(player, &at);
}

void Swing(uint32_t which) {
  const SwingRow& row = kSwingRows[which & 1u];
  const Vec4& l = g_work->swingPoint[which & 1u];
  ModelObject* swing = RoomUnit<ModelObject>(which ? g_work->swingB : g_work->swingA);
  ModelObject* player = g_PlayerUnit;
  EnemyBase* body = Player();
  if (!player || !body) return EvtTaskEnd();
  SceUnitEventBegin(player);
  SceUnitEventBegin(swing);
  // For swing A the player is put at x + 5927, z - 258 from its point, for swing B at x - 5927, z
  // + 258. The height stays as it was.
  PlayerAt(player, l.x + row.side * 5927.0f, l.z - row.side * 258.0f);
  const Vec4 turn{0.0f, row.yaw, 0.0f, 0.0f};
  ModelSetRot(player, &turn);
  MotionsSet(player, swing, SWING_START, MOT_PLAY_ROOT_MOTION);
  RoomSoundOf(ROOM_SOUND_PLAYER, 41, &player->position);
  // The hit timer and the lighting flag changed here are put back after the landing; a new early
  // exit in between would have to restore them too.
  EmHitSetTimer(&body->hitRecord, 0, EM_HIT_TIMER_HOLD);
  player->flags &= ~UNIT_ROOM_LIT;
  for (int k = 1;; ++k) {
    if (k == 30) RoomSound(8, &player->position);
    if (RoomMotionEnded(player)) break;
    EvtWait(1);
  }
  MotionsSet(player, swing, SWING_LOOP, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
  RoomSound(19, &player->position);
  int frame = -1;
  for (;;) {
    if (RoomMotionWrapped(player)) RoomSound(19, &player->position);
    ActionPromptAdd(g_ActionPrompts, kPromptLabel, 5, nullptr, nullptr, 2, 1, 0, 0);
    // Read before the button test, so the landing is judged by the frame on which the press came.
    frame = RoomMotionFrame(player);
    if (g_PadWork.TRG & ROOM_PAD_ACTION) break;
    EvtWait(1);
  }
  // Frames 5 to 70 of the loop land near; earlier, later or without a motion (-1 as unsigned) far.
  const uint32_t f = static_cast<uint32_t>(frame);
  const bool far = f < 5 || f > 70;
  RoomTrace("Swing %u lands %s at frame %d", which, far ? "far" : "near", frame);
  // The player is placed anew before the landing motion, on the other side of the point from the
  // start. For swing A that is x - 1964 for the far landing and x - 926 for the near one.
  if (far)
    PlayerAt(player, l.x - row.side * 1964.0f, l.z - row.side * 606.0f);
  else
    PlayerAt(player, l.x - row.side * 926.0f, l.z - row.side * 647.0f);
  MotionsSet(player, swing, far ? SWING_FAR : SWING_NEAR, MOT_PLAY_ROOT_MOTION);
  RoomSoundOf(ROOM_SOUND_PLAYER, 41, &player->position);
  // The pass counter times the sounds: the far landing has two foot sounds at 31 and 33, the near
  // one a single sound at 38, and the swing sounds at 30 in both.
  for (int k = 1; !RoomMotionEnded(player); ++k) {
    if (far && k == 31) RoomSoundOf(ROOM_SOUND_FOOT, 13, &player->position);
    if (far && k == 33) RoomSoundOf(ROOM_SOUND_FOOT, 14, &player->position);
    if (!far && k == 38) RoomSoundOf(ROOM_SOUND_FOOT, 5, &player->position);
    if (k == 30 && swing) RoomSound(20, &swing->position);
    EvtWait(1);
  }
  EmHitClear(&body->hitRecord);
  player->flags |= UNIT_ROOM_LIT;
  SceUnitEventEnd(player, 0);
  SceUnitEventEnd(swing, 0);
  EvtTaskEnd();
}

void Area5Swing(uint32_t) { Swing(0); }
void Area6Swing(uint32_t) { Swing(1); }

// ---- The panels and the doors -------------------------------------------------------------------------

// The angle a panel turns (54 about z, 55 about x); null for any other.
float* PanelAngle(uint32_t which) {
  if (which > 1) return nullptr;
  ModelObject* o = RoomSetObjMoved(which == 0 ? kObjPanel54 : kObjPanel55);
  if (!o) return nullptr;
  return which == 0 ? &o->rotation.z : &o->rotation.x;
}

void PanelOpen(uint32_t which) {
  float* angle = PanelAngle(which);
  if (!angle) return;
  const ModelObject* o = SetObjGet(which == 0 ? kObjPanel54 : kObjPanel55);
  const Vec4 at{o->position.x, o->position.y, o->position.z, 1.0f};
  RoomSound(91, &at);
  RoomSound(1);
  for (;;) {
    // Looked up again on each pass, since the set object may be gone after the wait; the task then
    // simply stops.
    if (!(angle = PanelAngle(which))) return;
    *angle -= kPanelStep;
    if (*angle < kPanelOpen) {
      *angle = kPanelOpen;
      return;
    }
    EvtWait(1);
  }
}

void PanelOpened(uint32_t which) {
  // For a panel opened on an earlier visit: the end angle is set at once, without sound or
  // movement.
  if (float* angle = PanelAngle(which)) *angle = kPanelOpen;
  EvtTaskEnd();
}

void DoorsOpen(int mode) {
  ModelObject* a = RoomSetObjMoved(kObjDoorA);
  ModelObject* b = RoomSetObjMoved(kObjDoorB);
  if (mode == 0) RoomSound(1);
  // Mode 1 skips the loop and goes straight to the end angles. Otherwise both doors are fetched
  // afresh per pass, and door A's angle alone ends the loop, as door B turns by the same amount
  // the other way.
  while (mode != 1 && (a = SetObjGet(kObjDoorA)) && (b = SetObjGet(kObjDoorB))) {
    a->rotation.y -= kDoorStep;
    b->rotation.y += kDoorStep;
    if (a->rotation.y < -kDoorOpen) break;
    EvtWait(1);
  }
  // Each door is fetched by itself here, so one that is missing does not keep the other from its
  // end angle.
  if ((a = SetObjGet(kObjDoorA))) a->rotation.y = -kDoorOpen;
  if ((b = SetObjGet(kObjDoorB))) b->rotation.y = kDoorOpen;
}

void Area23Use(uint32_t) { DoorsOpen(0); }
void Area23Used(uint32_t) {
  DoorsOpen(1);
  EvtTaskEnd();
}

// Clearing the flag on leaving means that an ordinary return finds the object at 5300 again; the
// lowered state is kept only for a resume.
void Leave(uint32_t) { RoomFlagOff(kFlagObj57Down); }

// ---- The set-up's steps -------------------------------------------------------------------------------

Vec4 SwingPoint(float yaw, const Vec4& offset) {
  // The turn is about y alone, so the local height is kept and both points lie at 5826 + 6027 =
  // 11853. The quarter turn moves the 5610 from z to x, with the yaw's sign giving the direction.
  Mtx44 m;
  const Vec4 angles{0.0f, yaw, 0.0f, 0.0f}, local{0.0f, 5826.0f, 5610.0f, 1.0f};
  MtxMakeRotXYZ(&m, &angles);
  Vec4 p{};
  MtxApplyPoint(&m, &local, &p);
  return Vec4{p.x + offset.x, p.y + offset.y, p.z + offset.z, 1.0f};
}

void LeverSetup() {
  EnemyBase* lever = nullptr;
  EnemyBase* gate11 = nullptr;
  EnemyBase* gate6 = nullptr;
  if (!EtcGetLever(kInstanceLever, &lever)) RoomFault("no lever at instance %d", kInstanceLever);
  if (!EtcGetGate(kInstanceGate11, &gate11)) RoomFault("no gate at instance %d", kInstanceGate11);
  if (!EtcGetGate(kInstanceGate6, &gate6)) RoomFault("no gate at instance %d", kInstanceGate6);
  RoomUnitSet(&g_work->lever, lever);
  RoomUnitSet(&g_work->gate11, gate11);
  RoomUnitSet(&g_work->gate6, gate6);
  // The code goes on after RoomFault, so missing units are tested for here. The references are
  // stored beforehand and may hold nothing.
  if (!lever || !gate11) return;
  EmLeverDrive(lever, gate11);
  EmLeverDriveSecond(lever, gate6);
  ROOM_CALL(EmLeverSetMode1, lever);  // one-way
  const bool open = RoomFlagIs(kFlagGatesOpen);
  if (open)
    EmLeverSetOn(lever);
  else
    EmLeverSetOff(lever);
  for (EnemyBase* gate : {gate11, gate6}) {
    if (!gate) continue;
    if (open)
      EmGateSetOpen(gate);
    else
      EmGateSetClosed(gate);
  }
}

void SwingsSetup() {
  g_work->swingPoint[0] = SwingPoint(-kQuarter, Vec4{5437.0f, 6027.0f, -11079.0f, 0.0f});
  g_work->swingPoint[1] = SwingPoint(kQuarter, Vec4{-5114.0f, 6027.0f, -20975.0f, 0.0f});
  for (int k = 0; k < 2; ++k) {
    const Vec4 turn{0.0f, kSwingRows[k].yaw, 0.0f, 0.0f};
    ModelObject* swing = RoomSetObjFromBlocks(kBlockSwingModel, kBlockSwingTexture, g_work->swingPoint[k], turn,
                                              "XFile\\Obj\\obm\\obm3500.pmd");
    if (swing) swing->flags |= UNIT_FIXED_BOUND;
    RoomUnitSet(k ? &g_work->swingB : &g_work->swingA, swing);
  }
  // The motions are bound once into the work block, and MotionsSet later checks their base before
  // playing them.
  for (int phase = 0; phase < SWING_PHASES; ++phase) {
    RoomMotionBind(&g_work->playerSwing[phase], kPlayerSwingBlocks[phase]);
    RoomMotionBind(&g_work->swing[phase], kSwingBlocks[phase]);
  }
  RoomAreaSet(kAreaSwingA, Area5Swing, ROOM_TASK_PLAIN);
  RoomAreaSet(kAreaSwingB, Area6Swing, ROOM_TASK_PLAIN);
}

// The model data of the carried models: the chaser's (slot 7) from the room data, the others' from the
// core package.
struct CarriedData {
  uint8_t* model = nullptr;
  uint8_t* texture = nullptr;
  uint32_t modelLength = 0, textureLength = 0;
  // Both pointers are needed. The loaders report a missing block but still return, and UnitsPlace
  // then leaves the unit without a carried model.
  bool Present() const { return model && texture; }
};

CarriedData ChaserData() {
  CarriedData d;
  d.model = RoomDataBlock(kBlockChaserModel, &d.modelLength);
  d.texture = RoomDataBlock(kBlockChaserTexture, &d.textureLength);
  if (!d.Present()) RoomFault("carried model blocks %d and %d", kBlockChaserModel, kBlockChaserTexture);
  return d;
}

CarriedData CoreCarriedData() {
  CarriedData d;
  d.model = const_cast<uint8_t*>(CoreDataSlot(kCoreCarriedModel, &d.modelLength));
  d.texture = const_cast<uint8_t*>(CoreDataSlot(kCoreCarriedTexture, &d.textureLength));
  if (!d.Present()) RoomFault("carried model core slots %u and %u", kCoreCarriedModel, kCoreCarriedTexture);
  return d;
}

// The model slot i's unit carries, with its effect.
void CarriedCreate(int i, const CarriedData& d) {
  const bool chaser = i == kSlotChaser;
  const Vec4 at{0.0f, 10.0f, 179.0f, 1.0f}, turn{-0.17453294f, 0.0f, 0.0f, 0.0f};
  ModelObject* carried = ROOM_CALL(ObjCreateModel, d.model, d.modelLength, d.texture, d.textureLength, &at, &turn);
  if (!carried) return RoomFault("slot %d: no carried model", i);
  carried->SetPauseRun(1);
  if (chaser) ModelPmdAttach("XFile\\Obj\\obm\\obm9300.pmd", carried, nullptr, MODEL_PMD_CLASS_ROOM);
  ObjSetOwner(carried, ActorGet(Slot(i)), 2);
  RoomUnitSet(&g_work->carried[i], carried);
  // Must not be 0, which CarriedCleaner reads as nothing to clean.
  g_work->effGroup[i] = static_cast<uint8_t>(RoomEffectGroup());
  RoomEffect(carried, chaser ? 0 : 1, chaser ? 45 : 31, kEffectCarried, g_work->effGroup[i]);
}

void UnitsPlace() {
  // The channel is kept because FadeMusic needs it when the siege begins.
  g_work->bgmChannel = ROOM_CALL(BgmPlay, 1, 50, BGM_RESUME, 0, 0);
  RoomStart(CarriedCleaner);
  RoomMotionBind(&g_work->chaserMotion, kBlockChaserMotion);
  RoomMotionBind(&g_work->unitMotion, kBlockUnitMotion);
  const CarriedData chaser = ChaserData(), others = CoreCarriedData();
  for (int i = 0; i < kSlots; ++i) {
    if (!Bound(i)) continue;
    ActorBindEnemy(Slot(i), kEntryFirst + i, kSelector, 0, 1, 1);
    const CarriedData& data = i == kSlotChaser ? chaser : others;
    // The model is made only after the unit is bound, since CarriedCreate makes the unit its
    // owner.
    if (ActorIsLive(Slot(i)) && data.Present()) CarriedCreate(i, data);
    const MotionData& motion = i == kSlotChaser ? g_work->chaserMotion : g_work->unitMotion;
    if (motion.base) ActorMotSet(Slot(i), &motion, 0, 0, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP, nullptr);
  }
}

void SiegeLayout() {
  const SystemWorkGame& game = g_SystemWork->game;
  // Coming back with option 0 counts the siege as begun: its entries are switched off and no units
  // or music are set up below. Any other entry before the siege has begun places them again.
  if (game.previousRoom == 0x205 && game.roomOption == 0) {
    RoomFlagOn(kFlagSiegeBegun);
    EntriesOff();
  }
  if (!RoomFlagIs(kFlagSiegeBegun)) UnitsPlace();
  RoomSetObjsShow({20, 23, 24}, true);
  RoomAreasEnable({7, 9, 10, 11, 26}, 1);
  AreaEnable(16, 0);
  RoomSetObjsShow({58, 59}, false);
  RoomAreasEnable({18, 19}, 0);
  if (ModelObject* o = RoomSetObjMoved(kObjTurned))
    o->rotation.y = -2.72f;
  else
    RoomFault("no set object %d", kObjTurned);
  AreaEnable(13, 0);
  RoomEffect(nullptr, 1, 1, 1, 0);
  RoomSetObjShow(60, false);
  RoomSetObjShow(61, true);
  RoomEffect(nullptr, 1, 4, 1, 0);
}

void QuietLayout() {
  // The lists are those of SiegeLayout with the opposite values, so a change to one layout
  // normally needs the same change in the other. Area 16 and set object 28 are touched only by the
  // siege.
  RoomSetObjsShow({20, 23, 24}, false);
  RoomAreasEnable({7, 9, 10, 11, 26}, 0);
  RoomSetObjsShow({58, 59}, true);
  RoomAreasEnable({18, 19}, 1);
  RoomEffect(nullptr, 1, 2, 1, 0);
  AreaEnable(13, 1);
  RoomSetObjShow(60, true);
  RoomSetObjShow(61, false);
  RoomEffect(nullptr, 1, 3, 1, 0);
}

EnemyBase* Find(int entry) {
  EnemyBase* made = ActorFindEnemy(entry, -1, 1, 1, 1);
  RoomTrace("ActorFindEnemy %d %s", entry, made ? "made" : "none");
  return made;
}

// Under list 3: entry 89 (unless set number 85 is booked killed in list 2) and entry 85, one of which
// goes again by the layout.
void List3Entries() {
  EnemyBase* e89 = nullptr;
  if (EmSetIsKilled(kEntry85, kKillList))
    EmSetEntrySetFlag(kEntry89, 0);
  else
    e89 = Find(kEntry89);
  EnemyBase* e85 = Find(kEntry85);
  // Needs the siege flag in its final state, so R204Init calls this after the entrance test. In
  // the siege entry 89 is released and 85 stays; in the quiet layout it is the reverse.
  if (RoomFlagIs(kFlagSiege)) {
    if (e89) g_EnemyPool.Release(e89);
    RoomProgressOn(kProgressSiege);
    RoomDoorUnlockOn(kLockSiege);
  } else if (e85) {
    g_EnemyPool.Release(e85);
  }
}

void InitProps() {
  if (!St2ScreenTexture(kObjMaterial, g_matOverride, sizeof g_matOverride, 0, 2, &g_work->renderTex))
    RoomFault("no set object %d", kObjMaterial);
  AreaLinkEtc(8, kInstancePanel54, 1);
  AreaLinkEtc(22, kInstancePanel55, 1);
  // The first number after the two handlers reaches them as their argument: 0 turns panel 54 about
  // z, 1 turns panel 55 about x.
  SceAreaOneShot(8, 136, kFlagPanel54, 5, PanelOpen, PanelOpened, 0, 0);
  SceAreaOneShot(22, 129, kFlagPanel55, 6, PanelOpen, PanelOpened, 1, 0);
  SceAreaOneShot(23, 135, kFlagDoors, 7, Area23Use, Area23Used, 0, 0);
}

void GateScenePoll() {
  // Polled each frame in both layouts. The flag is set before the task starts, so a lever that
  // stays on does not start the scene again.
  if (RoomFlagIs(kFlagGateScene)) return;
  EnemyBase* lever = Lever();
  if ((lever && EmLeverGetState(lever) == 1) || SceSkipKeyHeld(0)) {
    RoomFlagOn(kFlagGateScene);
    RoomStart(GateScene);
  }
}

void AlarmWatch() {
  if (FlagArrayTest(kGlobalAlarmZone)) {
    // The test is for equality, so the flag is raised once per stay, on frame 270. Leaving the
    // zone for a single frame starts the count from 0.
    if (++g_work->alarmCounter == kAlarmFrames) RoomGlobalOn(kGlobalAlarmRaise);
  } else {
    g_work->alarmCounter = 0;
  }
  // Any one of three signs is enough: a unit found by ActorNearestToPlayer, the flag raised by the
  // zone, or the alarm status flag.
  if (!ActorNearestToPlayer(nullptr) && !FlagArrayTest(kGlobalAlarmRaise) && !StatFlagTest(kStatAlarm)) return;
  RoomGlobalOn(kGlobalAlarm);
  RoomFlagOn(kFlagSiegeBegun);
  // This is the signal to the Siege task, which counts from its next pass on. The two flags above
  // keep R204Frame from coming here again and restarting the count.
  g_work->siegeCounter = 1;
  FadeMusic();
  EntriesOff();
}

}  // namespace

void R204Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  EvtRegisterFunc("evt_r204s00_func", Scene00);
  RoomAreaSet(kAreaChapter, Area2ChapterEnd, ROOM_TASK_PLAIN);
  if (RoomFlagIs(kFlagChapterEnd) && !RoomFlagIs(kFlagCall14)) RoomStart(Call14Task);
  LeverSetup();
  SwingsSetup();
  const SystemWorkGame& game = g_SystemWork->game;
  if ((game.previousRoom == 0x205 && game.roomOption == 1) || SceSkipKeyHeld(1)) {
    RoomProgressOn(kProgressList3);
    ROOM_CALL(EnemySetListLoad, 1);
    // Tested before the flag is set on the next line; the other way round the intro would never
    // play.
    if (!RoomFlagIs(kFlagSiege)) RoomStart(Intro);
    RoomFlagOn(kFlagSiege);
  }
  if (RoomFlagIs(kFlagSiege))
    SiegeLayout();
  else
    QuietLayout();
  if (game.enemySetList == kSelector) List3Entries();
  if (GameProgressFlagTest(kProgressArea17Off)) AreaEnable(kArea17, 0);
  InitProps();
  if (!RoomFlagIs(kFlagChapterEnd)) ROOM_CALL(ReadModuleGet, kModule20, nullptr, 0);
  // The object starts on the ground only on a resume with the flag set. Area 15 is set to match,
  // as in the drop scene.
  const bool down = (g_SystemWork->sysFlags & SYS_FLAG_RESUME) && RoomFlagIs(kFlagObj57Down);
  if (!SetObjGet(kObjDrop)) RoomFault("no set object %d", kObjDrop);
  RoomSetObjSetY(kObjDrop, down ? 0.0f : kDropTop);
  AreaEnable(kAreaLow, down ? 1 : 0);
  SceSetLeaveHook(Leave, 0);
  RoomStart(Siege);
}

void R204Frame() {
  if (!g_work) return;
  if (RoomFlagIs(kFlagSiege)) {
    EnemyBase* gate6 = Gate6();
    if (!FlagArrayTest(kGlobalGate6Seen) && gate6 && EmGateIsOpen(gate6)) {
      RoomGlobalOn(kGlobalGate6Seen);
      // The gate's opening is noted once either way, but the units are engaged, and five of them
      // sent to the gate, only if object 57 is already down at that moment.
      if (RoomFlagIs(kFlagObj57Down)) {
        for (ActorHandle& h : g_work->slots) ActorEngage(&h);
        for (int i : {0, 2, 4, 6, 8}) Send(i, kPointGate, 12);
      }
    }
    if (!FlagArrayTest(kGlobalAlarm) && !RoomFlagIs(kFlagSiegeBegun)) AlarmWatch();
  }
  GateScenePoll();
}
