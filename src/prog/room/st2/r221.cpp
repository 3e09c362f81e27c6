// Room 0x221, the elevator landing with the boss: the car (set object 65) goes down 3000 units to room
// 0x22b and comes back up, with two sliding doors (set objects 9 and 10). Area 13 starts the timed
// sequence (room flag 5): the hatch drops, the gate (set object 70) falls shut, nine lamps count down
// 5400 frames (7200 with the game variant) until the car returns (room flag 6), and the boss (entry
// 140) is released after its intro (room flag 3); the console of area 24 reopens the gate after the
// fight (room flags 8 and 11). Four levers stand in place of set objects 30 to 33. Area 26 plays the
// movie once (room flag 9). Nothing runs per frame.
#include "dwr/files/dwr_stream.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/frame/room_surface.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/draw/display_suspend.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/rank.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/emitter/snd_emitter.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_message_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/movie/movie.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/mover/mover.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Room flags. The levers' rows use numbers 0, 1, 2 and 7 from the same set, so a new room flag
// must avoid those as well.
enum : uint32_t {
  kFlagBossIntro = 3, kFlagBossArea = 4, kFlagStarted = 5, kFlagCarBack = 6, kFlagConsole = 8, kFlagMovie = 9,
  kFlagRideDown = 10, kFlagGateOpen = 11,
};
// Flags the scripts share while the room runs. Several record how far a skippable scene got: the
// scene sets one next to each step, and the scene's end handler tests them to do only what was cut
// off.
enum : uint32_t {
  kGlobalLeverArea = 0, kGlobalBgm35 = 1, kGlobalSkip = 2, kGlobalWheels = 3, kGlobalLamp0 = 4, kGlobalLamp1 = 5,
  kGlobalLastLamp = 6, kGlobalIntroRan = 7, kGlobalFight = 8, kGlobalConsoleSkip = 9, kGlobalBossPlaced = 10,
};
enum : uint32_t { kLockCarBack = 74, kLockMovie = 82, kLockGate = 88, kStatBossIntro = 70 };
enum : int {
  kObjDoorA = 9, kObjDoorB = 10, kObjScreen = 40, kObjHatch = 58, kObjCar = 65, kObjWheelA = 66, kObjWheelB = 67,
  kObjBeforeMovie = 68, kObjAfterMovie = 69, kObjGate = 70,
};
enum : int {
  kAreaNotice = 0, kAreaDoorsShut = 7, kAreaTalk = 8, kAreaArm = 12, kAreaStart = 13, kAreaExit = 15,
  kAreaDepart = 22, kAreaGateA = 23, kAreaConsole = 24, kAreaBoss = 25, kAreaMovie = 26, kAreaBossItem = 133,
};
enum : int { kEntryBoss = 140, kEntryGuard = 141, kKillList = 5, kModuleBoss = 44 };
enum : int { kBlockLeverModel = 28, kBlockLeverTexture = 29 };
enum : uint16_t { kRoomAbove = 0x220, kRoomBelow = 0x22b };
constexpr uint32_t kSysFlagsNoArrival = 0x80100u;
// The boss's placement bits: woken, its second form, its scripted entrance over.
enum : uint32_t { kBossWake = 0x1, kBossSecond = 0x2, kBossEntered = 0x8 };
enum : uint8_t { kPromptStyle = 1, kLabelLocked = 1, kLabelLever = 53, kUnitStateActive = 5 };
enum : int { kLamps = 9, kRideFrames = 90, kDoorFrames = 60, kDoorBFrom = 25, kLeverWatch = 300 };
enum : int { kMessageStyle = 48 };
constexpr int kNoChannel = -1;
constexpr float kRide = 3000.0f, kGateTop = 4386.0f;

// A script the room may stop: stopped only while its level still runs that same script.
struct R221Task {
  EventTaskSlot* slot;
  TaskEntry script;
};

struct R221Work {
  // Indexed by row of kLevers, not by set object number; a reference stays unset when its lever
  // could not be made.
  RoomUnitRef levers[4];
  RenderTexSlot* screenSlot;
  uint32_t effGroup;
  // Channels of music 35 (bgmA) and music 36 (bgmB). Channel 0 may be a real one, so -1 marks
  // none, and the fades test for it first.
  int32_t bgmA, bgmB;
  Mover doorMoverA, doorMoverB, hatchMover, gateRaise, gateDrop;
  // Handles of sounds that a skip may have to cut. The scenes zero them before arming a skip, so
  // that the end handler does not act on an old handle.
  uint32_t seGate, seCar, seRide, seDoors;
  R221Task wheelTaskB, wheelTaskA;
  // Height at which the car was placed, read by Setup only while the car is not back yet.
  // CountdownEnd puts the car there when its ride is skipped.
  float carRestY;
  ActorHandle boss, guard;
  MotionData playerMotion, leverMotion;
};
R221Work* g_work = nullptr;
RoomSurfaceRecord g_screenRecord;

// Chooses the longer waits: 900 frames instead of 600 before the boss's intro, 1800 instead of 900
// before the gate rises, 7200 instead of 5400 for the countdown.
bool Variant() { return g_SystemWork->game.normalDifficulty != 0; }
// The cast keeps the low byte as a signed value, so 0xff reads as -1, which Declined treats like
// answer 2.
int Answer() { return static_cast<int8_t>(SceWaitAnswer()); }
bool Declined(int answer) { return answer == 2 || answer == -1; }
void CloseMessages() { SceMessagePortGet().MesCloseAll(); }
void MessageWait(int message) {
  RoomMessage(message, kMessageStyle);
  SceWaitMessage();
}

// ---- Tasks the room stops --------------------------------------------------------------------------------

R221Task Launch(TaskEntry script, uint32_t argument) {
  EventTaskSlot* slot = RoomStart(script, argument, ROOM_TASK_SYSTEM_PAUSE);
  return R221Task{slot, slot ? script : nullptr};
}
// The record is emptied whether or not a task was killed, so a slot later taken by another script
// is not remembered here.
void Stop(R221Task* t) {
  if (RoomTaskRuns(t->slot, t->script)) EvtTaskKill(t->slot);
  *t = R221Task{};
}

// ---- The boss ------------------------------------------------------------------------------------------------

// The handle on the live boss, never creating one.
void BossRebind() {
  if (EnemyBase* e = EmFindBySetNo(kEntryBoss))
    ActorBindDirect(&g_work->boss, e);
  else
    ActorClear(&g_work->boss);
}
// Rebinds the handle as a side effect, so a loop that tests this looks the boss up again on each
// pass and ends once it is gone.
bool BossActive() {
  BossRebind();
  return ActorIsActive(&g_work->boss);
}
bool BossKilled() { return EmSetIsKilled(kEntryBoss, kKillList) != 0; }
void BossPauseRun(int on) { ActorSetPauseRun(&g_work->boss, static_cast<uint8_t>(on)); }

// The boss's entry moved to a place (in tenths) and a yaw (units of 2 pi / 32768).
void BossEntryPlace(const int16_t (&at)[3], int16_t yaw) {
  uint8_t* e = g_SystemWork->game.enemySet[kEntryBoss];
  for (int k = 0; k < 3; ++k) DwrStoreLE16(e + EM_SET_ENTRY_POSITION + 2 * k, static_cast<uint16_t>(at[k]));
  // The yaw is the second 16-bit word of the rotation, hence the + 2. A yaw of -3003 is -3003 /
  // 32768 of a full turn, about -33 degrees; 6098 is about 67 degrees.
  DwrStoreLE16(e + EM_SET_ENTRY_ROTATION + 2, static_cast<uint16_t>(yaw));
}

// Runs as its own task for as long as the boss is active: it fades music 35 if that was started,
// plays music 36 and fades it when the boss goes. Since the loop tests before it waits, the boss
// has to be bound and active before this task starts.
void BossBgm(uint32_t) {
  R221Work& w = *g_work;
  if (w.bgmA != kNoChannel) ROOM_CALL(BgmControl, w.bgmA, BGM_FADE, 200, 0);
  w.bgmB = ROOM_CALL(BgmPlay, 0, 36, BGM_FLAGS_SCREEN_MUSIC, 0, 0);
  while (BossActive()) EvtWait(1);
  if (w.bgmB != kNoChannel) ROOM_CALL(BgmControl, w.bgmB, BGM_FADE, 200, 0);
  EvtTaskEnd();
}

// The four areas are the prompts of the kLevers rows. The once bit is added only when the levers
// can be pulled, because before that Lever just shows message 7 and the prompt has to last. It is
// or-ed in to keep the other trigger bits.
void LeverPromptsArmed() {
  for (int area : {1, 2, 3, 16}) {
    AreaSetPromptLabel(area, kLabelLever);
    if (AreaRecord* a = AreaFind(area)) a->bytes[AREA_TRIGGER] |= AREA_TRIGGER_ONCE;
  }
}

// Common end of the intro, reached from BossIntro, from its skip handler and from ConsoleEnd.
// Without the skip flag it lets the boss already in the room go on; with the flag it first
// replaces him with one at a fixed place, as if the entrance had been played.
void BossRelease() {
  R221Work& w = *g_work;
  BossRebind();
  CamReturnToArea(0);
  SceEventUnlock(0);
  StatFlagClear(kStatBossIntro);
  GameRankFloor();
  if (FlagArrayTest(kGlobalSkip)) {
    CamClearCurrent();
    ActorRelease(&w.boss);
    // The kill bit, state, start kind and place of the entry are all reset before the bind below,
    // so that the bind works from the new values and not from those of the actor just released.
    EmSetKillBitClear(kEntryBoss, -1);
    uint8_t* e = g_SystemWork->game.enemySet[kEntryBoss];
    e[EM_SET_ENTRY_STATE] = 0;
    e[EM_SET_ENTRY_START_KIND] = 0;
    BossEntryPlace({-1272, 88, -8097}, -3003);
    ActorBindEnemy(&w.boss, kEntryBoss, -1, 1, 1, 1);
    if (ModelObject* boss = ActorGet(&w.boss)) AreaGiveItemToUnit(boss, kAreaBossItem);
    // BossIntro sets this flag shortly before it starts the music itself. The music is therefore
    // started here only when the intro never got that far, as when ConsoleEnd calls; otherwise two
    // tasks would play it.
    if (!FlagArrayTest(kGlobalIntroRan)) RoomStart(BossBgm);
  }
  // Ends the effect that BossIntro tied to the boss in group 2, which would otherwise stay on him
  // after the scene.
  if (ModelObject* boss = ActorGet(&w.boss)) {
    SceEffectPort& effects = SceEffectPortGet();
    effects.EffKillParticles(0, 2, boss);
    effects.EffKill(0, 2, boss);
    effects.EffKillObjects(0, 2, boss);
  }
  LeverPromptsArmed();
  BossPauseRun(0);
  // From here on an inactive boss counts as beaten. Countdown and GateOpenWait test this flag
  // together with BossActive, because before the release an inactive boss only means that the
  // fight has not begun.
  RoomGlobalOn(kGlobalFight);
  RoomGlobalOn(kGlobalBossPlaced);
}

void BossIntroSkip(uint32_t) {
  BossRelease();
  EvtTaskEnd();
}

void BossIntro(uint32_t) {
  R221Work& w = *g_work;
  ActorBindEnemy(&w.guard, kEntryGuard, -1, 0, 1, 1);
  ActorBindEnemy(&w.boss, kEntryBoss, -1, 0, 1, 1);
  ActorSetStatus(&w.guard, kBossSecond);
  ActorSetStatus(&w.boss, kBossSecond);
  // Working the console cuts this wait short, so the boss comes at once.
  for (int f = Variant() ? 900 : 600; f > 0 && !RoomFlagIs(kFlagConsole); --f) EvtWait(1);
  // ConsoleEnd sets flag 3 before flag 8 when it has released the boss itself. This task then
  // wakes, finds the intro already dealt with and leaves, so the boss is not released twice.
  if (RoomFlagIs(kFlagBossIntro)) return EvtTaskEnd();
  RoomFlagOn(kFlagBossIntro);
  RoomGlobalOff(kGlobalIntroRan);
  RoomSkipArm(BossIntroSkip, kGlobalSkip);
  SceEventLock(1);
  StatFlagSet(kStatBossIntro);
  BossRebind();
  ModelObject* boss = ActorGet(&w.boss);
  RoomEffect(boss, 36, 1, 1, 2, boss);
  RoomGlobalOn(kGlobalIntroRan);
  CamClearCurrent();
  ActorSetStatus(&w.boss, kBossWake);
  BossPauseRun(1);
  RoomStart(BossBgm);
  // The entrance ends the wait; a boss gone meanwhile ends it too.
  for (;;) {
    BossRebind();
    // The live test comes first, so a boss that has vanished ends the scene instead of holding the
    // event lock for ever.
    if (!ActorIsLive(&w.boss) || ActorTestStatus(&w.boss, kBossEntered)) break;
    EvtWait(1);
  }
  BossPauseRun(0);
  RoomSkipDisarm();
  BossRelease();
  EvtTaskEnd();
}

// Shared by areas 9, 10 and 11: area 8 arms 9, area 12 arms 10 and Setup arms 11. Whichever fires
// first sets flag 4 and turns them all off, so the script runs once, and Setup does not arm it
// again on later entries.
void Area9Boss(uint32_t) {
  R221Work& w = *g_work;
  RoomFlagOn(kFlagBossArea);
  ActorBindEnemy(&w.guard, kEntryGuard, -1, 0, 1, 1);
  ActorSetStatus(&w.guard, kBossWake);
  ActorFindEnemy(kEntryBoss, -1, 1, 1, 1);
  RoomAreasEnable({9, 10, 11, 12}, 0);
  while (!RoomFlagIs(kFlagBossIntro) && !FlagArrayTest(kGlobalBgm35)) EvtWait(1);
  // The intro may have ended the wait. Music 35 is then left out, since BossBgm has taken over
  // with music 36.
  if (!RoomFlagIs(kFlagBossIntro)) w.bgmA = ROOM_CALL(BgmPlay, 0, 35, BGM_FLAGS_SCREEN_MUSIC, 0, 0);
  EvtTaskEnd();
}

void Area25Boss(uint32_t) {
  ActorBindEnemy(&g_work->boss, kEntryBoss, -1, 0, 1, 1);
  ActorSetStatus(&g_work->boss, kBossWake);
  RoomGlobalOn(kGlobalBossPlaced);
  RoomStart(BossBgm);
  EvtTaskEnd();
}

// ---- Lamps, hatch, gate and console ----------------------------------------------------------------------------

void Lamp(int n) { RoomEffect(nullptr, 1, 24 - n, 1, 0); }

// Effect 14 is the lamp for an open gate, 15 for a shut one. The group is ended first so that the
// two never show together; GateInit has to fetch the group before the first call.
void ConsoleLamp(bool on) {
  RoomEffectsEnd(g_work->effGroup);
  RoomEffect(nullptr, 1, on ? 14 : 15, 1, g_work->effGroup);
}

void Hatch(bool instant) {
  if (!SetObjGet(kObjHatch)) return;
  if (instant) return MoverFinish(&g_work->hatchMover);
  RoomSound(2);
  while (MoverStep(&g_work->hatchMover)) EvtWait(1);
}

// Declared ahead because the two depend on each other: Gate arms this script when it shuts, and
// the script leads through ConsoleEnd and GateOpenWait back to Gate.
void Area24Console(uint32_t);

// The gate down (open false: areas 23 and 24 on, lock 88 cleared) or up; at once or animated under
// camera 8.
void Gate(bool open, bool instant) {
  R221Work& w = *g_work;
  if (!SetObjGet(kObjGate)) return;
  if (open) {
    RoomAreasEnable({kAreaGateA, kAreaConsole}, 0);
    RoomDoorUnlockOn(kLockGate);
  } else {
    RoomAreasEnable({kAreaGateA, kAreaConsole}, 1);
    RoomAreaSet(kAreaConsole, Area24Console);
    RoomDoorUnlockOff(kLockGate);
  }
  Mover* m = open ? &w.gateRaise : &w.gateDrop;
  if (instant) return MoverFinish(m);
  RoomCamera(8);
  EvtWait(15);
  RoomSound(17);
  ConsoleLamp(open);
  EvtWait(15);
  // Kept while the gate moves so that a skip can stop the sound, and zeroed once the end sound has
  // played.
  w.seGate = RoomSound(5);
  MoverStop(m);
  while (MoverStep(m)) EvtWait(1);
  RoomSound(6);
  w.seGate = 0;
  RoomCameraWait();
  CamReturnToArea(0);
}

void GateInit() {
  R221Work& w = *g_work;
  ModelObject* gate = RoomSetObjMoved(kObjGate);
  w.effGroup = RoomEffectGroup();
  if (gate) {
    // The gate is placed shut, so its own height is the low end of the travel. Placed at 1386, for
    // example, it would rise 4386 - 1386 = 3000 and later fall by -3000, landing where it was
    // placed.
    const float placedY = gate->position.y;
    const Vec4 up{0.0f, kGateTop - placedY, 0.0f, 0.0f};
    MoverStart(&w.gateRaise, gate, 90, &up, 0.0f, 0.0f);
    // Finished at once, so the gate hangs open on entry. The drop is set up after this, with the
    // gate already at the top.
    MoverFinish(&w.gateRaise);
    const Vec4 still{};
    MoverStartDrop(&w.gateDrop, gate, &still, -10.0f, placedY - kGateTop, 0.1f);
  }
  RoomAreasEnable({kAreaGateA, kAreaConsole}, 0);
  RoomDoorUnlockOn(kLockGate);
  if (RoomFlagIs(kFlagConsole)) ConsoleLamp(true);
}

// Both the skip handler and the normal end of the rise. It puts the gate at its final place either
// way, which is why the skip is armed with -1 and no flag. Flag 11, set here, is what Countdown
// waits for before it brings the car.
void GateOpenEnd(uint32_t) {
  RoomFlagOn(kFlagGateOpen);
  RoomSoundStop(&g_work->seGate);
  Gate(true, true);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// After the console: the gate rises once the fight is over (or the wait runs out) and the player is free.
void GateOpenWait() {
  // With the fight already over, the gate need not wait. Otherwise the loop runs for up to 900 or
  // 1800 frames, and a win during it adds a pause of 30 frames. The rise then holds until the
  // player is free, so that it does not cut into another scene.
  if (!(FlagArrayTest(kGlobalFight) && !BossActive())) {
    for (int f = Variant() ? 1800 : 900; f > 0; --f) {
      if (FlagArrayTest(kGlobalFight) && !BossActive()) {
        EvtWait(30);
        break;
      }
      EvtWait(1);
    }
  }
  while (!ScePlayerIsFree()) EvtWait(1);
  RoomSkipArm(GateOpenEnd, -1);
  g_work->seGate = 0;
  SceEventLock(1);
  Gate(true, false);
  RoomSkipDisarm();
  GateOpenEnd(0);
}

// Ends the console scene, skipped or not, and goes straight on into the wait for the gate. If the
// scene was skipped before the intro had run, the intro is skipped with it: flag 3 and the skip
// flag are set by hand so that BossRelease places the boss. Flag 8 must come after that, since it
// wakes BossIntro.
void ConsoleEnd(uint32_t) {
  if (FlagArrayTest(kGlobalConsoleSkip) && !RoomFlagIs(kFlagBossIntro)) {
    RoomFlagOn(kFlagBossIntro);
    RoomGlobalOn(kGlobalSkip);
    SceEventLock(0);
    BossRelease();
  }
  CloseMessages();
  ConsoleLamp(true);
  CamReturnToArea(0);
  SceEventUnlock(0);
  RoomFlagOn(kFlagConsole);
  GateOpenWait();
}

void Area24Console(uint32_t) {
  RoomMessage(8, 0);
  // Leaving here keeps area 24 on, so the player can be asked again; it is turned off only after a
  // yes.
  if (Declined(Answer())) return EvtTaskEnd();
  AreaEnable(kAreaConsole, 0);
  RoomSkipArm(ConsoleEnd, kGlobalConsoleSkip);
  SceEventLock(1);
  RoomCamera(8);
  EvtWait(10);
  RoomSound(7);
  ConsoleLamp(true);
  EvtWait(10);
  BossRebind();
  if (ActorTestFlag(&g_work->boss, kUnitStateActive)) MessageWait(9);
  RoomSkipDisarm();
  ConsoleEnd(0);
}

// ---- Doors, wheels and the car --------------------------------------------------------------------------------

void DoorsInit() {
  R221Work& w = *g_work;
  ModelObject* a = SetObjGet(kObjDoorA);
  ModelObject* b = SetObjGet(kObjDoorB);
  if (!a || !b) return;
  // The offsets lead from where the doors are placed to fixed target points, so they stay right if
  // the placing changes. Door A takes 60 frames and door B 30.
  const Vec4 toA{3277.0f - a->position.x, 0.0f, 4196.0f - a->position.z, 0.0f};
  const Vec4 toB{3305.0f - b->position.x, 0.0f, 4212.0f - b->position.z, 0.0f};
  MoverStart(&w.doorMoverA, a, 60, &toA, 30.0f, 20.0f);
  MoverStart(&w.doorMoverB, b, 30, &toB, 30.0f, 20.0f);
  for (Mover* m : {&w.doorMoverA, &w.doorMoverB}) MoverSetParams(m, 10, 10, 1.0f, 0.3f, 1.0f);
}

// The doors: at set-up shut (area 7 on) or open at once; else animated, door B from frame 25.
void Doors(bool open, bool setUp) {
  R221Work& w = *g_work;
  if (!SetObjGet(kObjDoorA) || !SetObjGet(kObjDoorB)) return;
  if (setUp) {
    AreaEnable(kAreaDoorsShut, open ? 0 : 1);
    if (open)
      for (Mover* m : {&w.doorMoverA, &w.doorMoverB}) MoverSetReverse(m, 1);
    return;
  }
  w.seDoors = RoomSound(11);
  // Area 7 goes on before the doors start to close and off only after they have opened, so it
  // covers the whole movement both ways.
  if (!open) AreaEnable(kAreaDoorsShut, 1);
  for (Mover* m : {&w.doorMoverA, &w.doorMoverB}) MoverSetReverse(m, open ? 0 : 1);
  for (int f = 0; f < kDoorFrames; ++f) {
    MoverStep(&w.doorMoverA);
    // Starting at frame 25 of 60 leaves door B 35 steps, enough for its 30-frame move.
    if (f >= kDoorBFrom) MoverStep(&w.doorMoverB);
    EvtWait(1);
  }
  if (open) AreaEnable(kAreaDoorsShut, 0);
}

// Gives the two wheels opposite scroll, u for A and -u for B. The sign changes even when an object
// is absent, so the other one keeps its direction.
void WheelsScroll(float u) {
  int sign = 1;
  for (int n : {kObjWheelA, kObjWheelB}) {
    if (ModelObject* o = SetObjGet(n))
      if (ModelData* d = o->dataList) d->uvScroll[2] = static_cast<float>(sign) * u;
    sign = -sign;
  }
}

// The wheels' scroll speeding up (0) to 0.04 or slowing down (1) to 0.
void Wheels(uint32_t slowDown) {
  ModelObject* a = SetObjGet(kObjWheelA);
  ModelObject* b = SetObjGet(kObjWheelB);
  if (!a || !b) return EvtTaskEnd();
  for (ModelObject* o : {a, b})
    if (o->dataList) o->dataList->drawFlags |= MODEL_DRAW_UV_SCROLL;
  if (!slowDown) {
    EvtWait(3);
    // About 40 frames up to speed, against about 19 for slowing down. Repeated float steps need
    // not land on the end value, so it is written exactly after the loop.
    for (float u = 0.001f; u <= 0.04f; u += 0.001f) {
      WheelsScroll(u);
      EvtWait(1);
    }
    WheelsScroll(0.04f);
  } else {
    for (float u = 0.038f; u > 0.0f; u -= 0.002f) {
      WheelsScroll(u);
      EvtWait(1);
    }
    WheelsScroll(0.0f);
  }
  g_work->wheelTaskA = R221Task{};
  g_work->wheelTaskB = R221Task{};
  EvtTaskEnd();
}

enum : uint32_t { kRideDown = 0, kRideArrive = 1, kRideEmpty = 2 };

// The car: down with the player (0, into room 0x22b the first time, else area 15's handler), up with
// him (1, its own task), or up empty (2, no lock).
void Elevator(uint32_t mode) {
  R221Work& w = *g_work;
  ModelObject* car = RoomSetObjMoved(kObjCar);
  if (!car) {
    // Only the arrival is started as a task of its own. The other two modes are plain calls, and
    // their callers still have work to do after the return.
    if (mode == kRideArrive) EvtTaskEnd();
    return;
  }
  RoomUnitShow(car, true);
  Mover ride;
  MoverInit(&ride);
  // The move is written as the trip down. The two upward modes reverse it, so the car starts 3000
  // below and ends where it was placed.
  const Vec4 down{0.0f, -kRide, 0.0f, 0.0f};
  MoverStart(&ride, car, kRideFrames, &down, 40.0f, 0.0f);
  MoverSetParams(&ride, 10, 10, 2.0f, 0.5f, 2.0f);
  ModelObject* player = g_PlayerUnit;
  const bool locked = mode != kRideEmpty;
  if (locked) {
    SceEventLock(0);
    MoverAddRider(&ride, player);
    RoomPauseRun(player, 1);
    if (mode == kRideDown) {
      RoomCamera(7);
      Doors(false, false);
      EvtWait(15);
    } else {
      MoverSetReverse(&ride, 1);
    }
    // The empty ride leaves this out, as area 13's scene has already set the wheels going.
    w.wheelTaskA = Launch(Wheels, 0);
  } else {
    MoverSetReverse(&ride, 1);
  }
  w.seRide = RoomSound(mode == kRideArrive ? 15 : 0, &car->position, car);
  for (int f = 0; f < kRideFrames; ++f) {
    MoverStep(&ride);
    // Starting at frame 60 of 90, the 30-frame fade is complete just as the ride ends, so the room
    // change happens on black.
    if (mode == kRideDown && f == 60) SceEffectPortGet().FadeSet(1, 0, 0xff000000u, 30, 0);
    EvtWait(1);
  }
  if (mode == kRideDown) {
    if (RoomFlagIs(kFlagRideDown)) {
      ROOM_CALL(AreaTrigger, kAreaExit);
    } else {
      RoomFlagOn(kFlagRideDown);
      const Vec4 zero{};
      ROOM_CALL(SceJumpRoom, kRoomBelow, &zero, &zero, 0, 1);
    }
  } else {
    w.wheelTaskB = Launch(Wheels, 1);
    RoomSound(1);
    w.seCar = 0, w.seRide = 0;
    Doors(true, false);
  }
  if (locked) {
    RoomPauseRun(player, 0);
    CamReturnToArea(0);
    SceEventUnlock(2);
  }
  if (mode == kRideArrive) EvtTaskEnd();
}

void Area22Depart(uint32_t) {
  R221Work& w = *g_work;
  // A boss who has been placed and is not dead is written back to his entry, with his hit points,
  // a new place and start kind 2. The rebind comes first so that the hit points are read from the
  // live actor.
  if (!BossKilled() && FlagArrayTest(kGlobalBossPlaced)) {
    BossRebind();
    uint8_t* e = g_SystemWork->game.enemySet[kEntryBoss];
    e[EM_SET_ENTRY_START_KIND] = 2;
    DwrStoreLE16(e + EM_SET_ENTRY_HP, static_cast<uint16_t>(ActorGetHp(&w.boss)));
    BossEntryPlace({-1458, 50, -577}, 6098);
  }
  if (w.bgmB != kNoChannel) ROOM_CALL(BgmControl, w.bgmB, BGM_FADE, 200, 0);
  Elevator(kRideDown);
  EvtTaskEnd();
}

// ---- The countdown ---------------------------------------------------------------------------------------------

void CountdownEnd(uint32_t) {
  R221Work& w = *g_work;
  if (FlagArrayTest(kGlobalSkip)) {
    if (!FlagArrayTest(kGlobalLastLamp)) Lamp(8);
    if (ModelObject* car = RoomSetObjMoved(kObjCar)) {
      Vec4 at = car->position;
      at.y = w.carRestY;
      ModelSetPos(car, &at);
      RoomUnitShow(car, true);
    }
    RoomSoundStop(&w.seCar);
    RoomSoundStop(&w.seRide);
    Stop(&w.wheelTaskA);
    Stop(&w.wheelTaskB);
    WheelsScroll(0.0f);
    Doors(true, true);
    RoomSoundStop(&w.seDoors);
  }
  CloseMessages();
  CamReturnToArea(0);
  SceEventUnlock(0);
  AreaEnable(kAreaTalk, 0);
  EvtTaskEnd();
}

void WaitFreeAndGateOpen() {
  while (!ScePlayerIsFree() || !RoomFlagIs(kFlagGateOpen)) EvtWait(1);
}

void Countdown(uint32_t) {
  R221Work& w = *g_work;
  const int total = Variant() ? 7200 : 5400;
  int lamp = 1;
  for (int j = 0; j < total; ++j) {
    // Lights lamps 2 to 7 at sevenths of the total. With 5400 frames, lamp 2 comes at frame 5400 /
    // 7 = 771 and lamp 7 at 6 * 5400 / 7 = 4628. Lamps 0 and 1 belong to the start scene and lamp
    // 8 to the car's return, which makes nine.
    if (lamp < 7 && j == lamp * total / 7) Lamp(++lamp);
    if (FlagArrayTest(kGlobalFight) && !BossActive()) {
      // The boss beaten early: the remaining lamps lit behind a black fade.
      EvtWait(180);
      WaitFreeAndGateOpen();
      SceEventLock(0);
      RoomPauseRun(g_PlayerUnit, 1);
      BossPauseRun(1);
      EvtWait(15);
      SceEffectPortGet().FadeSet(1, 0, 0xff000000u, 15, 0);
      // Twice the length of the fade, so the screen is fully black before the remaining lamps come
      // on together.
      EvtWait(30);
      while (lamp < 7) Lamp(++lamp);
      SceEffectPortGet().FadeSet(1, 0xff000000u, 0, 15, 0x80000000u);
      RoomPauseRun(g_PlayerUnit, 0);
      BossPauseRun(0);
      SceEventUnlock(0);
      break;
    }
    EvtWait(1);
  }
  WaitFreeAndGateOpen();
  // Set before the scene, so it holds even if the scene is skipped; from now on Setup treats the
  // car as present.
  RoomFlagOn(kFlagCarBack);
  RoomDoorUnlockOn(kLockCarBack);
  w.wheelTaskB = R221Task{};
  // The car's own sound handle is left alone here: it still belongs to the sound begun in area
  // 13's scene, which a skip has to stop.
  w.seDoors = 0, w.seRide = 0;
  RoomGlobalOff(kGlobalLastLamp);
  RoomSkipArm(CountdownEnd, kGlobalSkip);
  SceEventLock(1);
  RoomCamera(4);
  EvtWait(15);
  RoomSound(12);
  RoomGlobalOn(kGlobalLastLamp);
  Lamp(8);
  EvtWait(15);
  RoomCameraWait();
  RoomCamera(5);
  Elevator(kRideEmpty);
  RoomCameraWait();
  RoomSkipDisarm();
  CountdownEnd(0);
}

// ---- The start ---------------------------------------------------------------------------------------------------

void StartEnd(uint32_t) {
  R221Work& w = *g_work;
  if (FlagArrayTest(kGlobalSkip)) {
    Hatch(true);
    Gate(false, true);
    ConsoleLamp(false);
    RoomSoundStop(&w.seGate);
    if (!FlagArrayTest(kGlobalWheels)) w.wheelTaskA = Launch(Wheels, 0);
    ModelObject* car = SetObjGet(kObjCar);
    if (!w.seCar) w.seCar = RoomSound(0, car ? &car->position : nullptr, car);
    if (!FlagArrayTest(kGlobalLamp0)) Lamp(0);
    if (!FlagArrayTest(kGlobalLamp1)) Lamp(1);
  }
  CloseMessages();
  CamReturnToArea(0);
  SceEventUnlock(0);
  RoomStart(BossIntro);
  RoomStart(Countdown);
  AreaEnable(kAreaStart, 0);
  EvtTaskEnd();
}

void Area13Start(uint32_t) {
  R221Work& w = *g_work;
  RoomMessage(2, 0);
  if (Declined(Answer())) return EvtTaskEnd();
  // Cleared before the skip is armed, because StartEnd reads seCar to tell whether the car's sound
  // has begun and stops whatever seGate holds.
  w.seGate = 0, w.seCar = 0;
  w.wheelTaskA = R221Task{};
  RoomSkipArm(StartEnd, kGlobalSkip);
  SceEventLock(0);
  RoomFlagOn(kFlagStarted);
  RoomCamera(3);
  Hatch(false);
  MessageWait(3);
  RoomCameraWait();
  CloseMessages();
  Gate(false, false);
  RoomCamera(6);
  ModelObject* car = SetObjGet(kObjCar);
  w.seCar = RoomSound(0, car ? &car->position : nullptr, car);
  w.wheelTaskA = Launch(Wheels, 0);
  RoomGlobalOn(kGlobalWheels);
  RoomCameraWait();
  RoomCamera(4);
  Lamp(0);
  RoomGlobalOn(kGlobalLamp0);
  EvtWait(15);
  Lamp(1);
  RoomGlobalOn(kGlobalLamp1);
  MessageWait(Variant() ? 4 : 10);
  RoomCameraWait();
  RoomSkipDisarm();
  StartEnd(0);
}

// ---- Talk, notice and movie ------------------------------------------------------------------------------------

void Area0Notice(uint32_t) {
  if (g_OptionWork->language == 0) RoomMessage(6, 0);
  EvtTaskEnd();
}
// Called once the movie has been seen, either just now or on an earlier visit. In languages other
// than 0 the area is turned off, so no empty prompt is left.
void NoticeArm() {
  if (g_OptionWork->language == 0)
    RoomAreaSet(kAreaNotice, Area0Notice);
  else
    AreaEnable(kAreaNotice, 0);
}

// Before the start it asks its question and arms area 9 for the boss's first appearance. Between
// the start and the car's return it shows only message 5, and CountdownEnd then turns the area
// off.
void Area8Talk(uint32_t) {
  if (RoomFlagIs(kFlagStarted)) {
    if (!RoomFlagIs(kFlagCarBack)) RoomMessage(5, 0);
    return EvtTaskEnd();
  }
  if (!RoomFlagIs(kFlagBossArea)) RoomAreaSet(9, Area9Boss);
  SceEventLock(0);
  RoomMessage(0, 0);
  if (Answer() == 1) MessageWait(1);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Area12Arm(uint32_t) {
  if (!RoomFlagIs(kFlagBossArea)) RoomAreaSet(10, Area9Boss);
  EvtTaskEnd();
}

void Area26Movie(uint32_t) {
  RoomFlagOn(kFlagMovie);
  RoomDoorUnlockOff(kLockMovie);
  SceEventLock(1);
  RoomPauseRun(g_PlayerUnit, 1);
  SysSetDisplaySuspend(1);
  ROOM_CALL(MovieStart, "movie/r229_ev.sfd", 0);
  EvtWait(1);
  ROOM_CALL(SndEmitterPlay, 0);
  SceEventUnlock(0);
  const Vec4 at{-23572.0f, 3000.0f, -5848.0f, 1.0f};
  RoomSound(16, &at);
  NoticeArm();
  // The swap is made while the player is still paused. Setup repeats it from flag 9 on later
  // entries, so the two places must agree.
  RoomSetObjShow(kObjBeforeMovie, false);
  RoomSetObjShow(kObjAfterMovie, true);
  EvtWait(1);
  RoomPauseRun(g_PlayerUnit, 0);
  EvtTaskEnd();
}

// ---- The levers ------------------------------------------------------------------------------------------------

struct LeverRow {
  int object;
  float yaw;
  uint32_t flag;
  // The prompt area runs Lever, spentArea is turned off for good once the lever is pulled, and
  // areaOn is on only from the pull until the watch after it ends.
  int prompt, spentArea, areaOn;
  // Where the player stands for the motion, given in the lever's own space.
  Vec4 offset;
  int playerBlock, leverBlock;
  int leverEffect, leverEffectFrame, effectC, effectF, endEffect;
  bool late;  // effects c and f at frame 90, else after the motion
};
// Rows 0 and 2 share one stance, motion pair and timing, rows 1 and 3 the other. Objects 31 and 32
// are out of number order, so an index into this table must not be worked out from the object
// number.
const LeverRow kLevers[4] = {
    {30, 0.15280247f, 0, 1, 18, 4, {-17.89f, 0.0f, -1793.51f, 1.0f}, 32, 33, 9, 0, 0, 6, 1, false},
    {32, 3.85f, 1, 2, 19, 5, {-1410.2101f, 0.0f, -1350.1799f, 1.0f}, 30, 31, 10, 50, 2, 7, 3, true},
    {31, 5.4715929f, 2, 3, 20, 6, {-17.89f, 0.0f, -1793.51f, 1.0f}, 32, 33, 9, 0, 4, 8, 5, false},
    {33, 3.1518681f, 7, 16, 21, 17, {-1410.2101f, 0.0f, -1350.1799f, 1.0f}, 30, 31, 10, 50, 11, 13, 12, true},
};

void LeverSounds(uint32_t late) {
  RoomSound(late ? 9 : 8);
  EvtWait(late ? 95 : 60);
  RoomSound(10);
  EvtTaskEnd();
}
void LeverSounds2(uint32_t) {
  EvtWait(162);
  RoomSoundOf(ROOM_SOUND_FOOT, 13);
  EvtWait(2);
  RoomSoundOf(ROOM_SOUND_FOOT, 14);
  EvtTaskEnd();
}

void LeverFade(uint32_t type) {
  EvtWait(60);
  for (int i = 0; i < 90; ++i) {
    // The lever is looked up again on each frame, since it may go while this task waits. The
    // factor runs from 90 / 90 = 1 down to 1 / 90, and the line after the loop makes it 0.
    if (ModelObject* lever = RoomUnit<ModelObject>(g_work->levers[type & 3]))
      lever->factors[0] = static_cast<float>(90 - i) * 0.011111111f;
    EvtWait(1);
  }
  if (ModelObject* lever = RoomUnit<ModelObject>(g_work->levers[type & 3])) lever->factors[0] = 0.0f;
  EvtTaskEnd();
}

void Lever(uint32_t type) {
  R221Work& w = *g_work;
  // Leaves before any flag or area is changed, so the lever can still be pulled after the intro.
  if (!RoomFlagIs(kFlagBossIntro)) {
    RoomMessage(7, 0);
    return EvtTaskEnd();
  }
  const LeverRow& r = kLevers[type & 3];
  RoomFlagOn(r.flag);
  AreaEnable(r.spentArea, 0);
  RoomStart(LeverSounds, r.late ? 1 : 0);
  if (r.late) RoomStart(LeverSounds2);
  const uint32_t groupO = RoomEffectGroup(), groupT = RoomEffectGroup();
  SceEventLock(0);
  AreaEnable(r.areaOn, 1);
  ModelObject* player = g_PlayerUnit;
  ModelObject* lever = RoomUnit<ModelObject>(w.levers[type & 3]);
  RoomPauseRun(player, 1);
  RoomPauseRun(lever, 1);
  ROOM_CALL(PlShowWeapon, 1, 0);
  if (lever && player) {
    lever->rotation.y = MathWrapAngle(lever->rotation.y);
    Vec4 at{};
    // Turns the row's offset into a world point through the lever's matrix, so player and lever
    // line up for their paired motions wherever the lever stands.
    MtxApplyPoint(&lever->world, &r.offset, &at);
    at.w = 1.0f;
    const Vec4 turn{0.0f, lever->rotation.y, 0.0f, 0.0f};
    ModelSetPos(player, &at);
    ModelSetRot(player, &turn);
  }
  const bool playerMoves = player && St2MotionBind(&w.playerMotion, r.playerBlock);
  if (playerMoves) ModelMotSet(player, &w.playerMotion, 10, 0, 1, nullptr);
  if (lever && St2MotionBind(&w.leverMotion, r.leverBlock)) ModelMotSet(lever, &w.leverMotion, 10, 0, 1, nullptr);
  // The player's motion sets the length of the scene. If it could not be bound, the loop is passed
  // over instead of waiting for an end that would never come.
  for (int f = 0; playerMoves && !RoomMotionEnded(player); ++f) {
    lever = RoomUnit<ModelObject>(w.levers[type & 3]);
    if (f == r.leverEffectFrame && lever) RoomEffect(lever, 1, r.leverEffect, 1, 0);
    if (f == 90 && r.late) {
      RoomEffect(nullptr, 1, r.effectC, 1, groupO);
      RoomEffect(nullptr, 1, r.effectF, 1, groupT);
    }
    EvtWait(1);
  }
  if (!r.late) {
    RoomEffect(nullptr, 1, r.effectC, 1, groupO);
    RoomEffect(nullptr, 1, r.effectF, 1, groupT);
  }
  ROOM_CALL(PlShowWeapon, 0, 0);
  RoomPauseRun(player, 0);
  RoomPauseRun(RoomUnit<ModelObject>(w.levers[type & 3]), 0);
  SceEventUnlock(0);
  // Cleared before the watch, so a value left from an earlier pull does not turn this lever's area
  // off at once. If the flag comes on within 300 frames the area goes off early; otherwise it goes
  // off when the watch ends.
  RoomGlobalOff(kGlobalLeverArea);
  for (int f = 0; f < kLeverWatch; ++f) {
    if (FlagArrayTest(kGlobalLeverArea)) {
      AreaEnable(r.areaOn, 0);
      RoomGlobalOff(kGlobalLeverArea);
    }
    EvtWait(1);
  }
  AreaEnable(r.areaOn, 0);
  RoomEffectsEnd(groupO);
  if (groupT) SceEffectPortGet().EffKill(0, groupT, nullptr);
  RoomEffect(nullptr, 1, r.endEffect, 0, 0);
  RoomStart(LeverFade, type & 3);
  EvtTaskEnd();
}

// Whether the lever's model blocks are there; an absent one is said once and no lever is made (the
// prompts still work).
bool LeverBlocks() {
  uint32_t length = 0;
  for (int block : {kBlockLeverModel, kBlockLeverTexture})
    if (!RoomDataBlock(block, &length)) {
      St2BlockFault(block);
      return false;
    }
  return true;
}

void LeversInit() {
  R221Work& w = *g_work;
  const bool blocks = LeverBlocks();
  for (uint32_t t = 0; t < 4 && blocks; ++t) {
    const LeverRow& r = kLevers[t];
    ModelObject* place = SetObjGet(r.object);
    if (!place) {
      RoomFault("no set object %d", r.object);
      continue;
    }
    // The placed object gives only the position. It is hidden, and the lever made from the data
    // blocks stands there with the row's yaw.
    RoomSetObjShow(r.object, false);
    const Vec4 turn{0.0f, MathWrapAngle(r.yaw), 0.0f, 0.0f};
    ModelObject* lever =
        RoomSetObjFromBlocks(kBlockLeverModel, kBlockLeverTexture, place->position, turn, "XFile\\Obj\\obm\\obm5a00.pmd");
    if (lever) lever->flags |= UNIT_FIXED_BOUND;
    RoomUnitSet(&w.levers[t], lever);
  }
  RoomAreasEnable({4, 5, 6, 17}, 0);
  if (RoomFlagIs(kFlagBossIntro))
    LeverPromptsArmed();
  else
    for (int area : {1, 2, 3, 16}) AreaSetPromptLabel(area, kLabelLocked);
  // A separate loop, so the prompts are armed even when no lever could be made. A lever already
  // pulled is hidden and gets no script; for the others the row number is passed on and becomes
  // Lever's type.
  for (uint32_t t = 0; t < 4; ++t) {
    const LeverRow& r = kLevers[t];
    if (RoomFlagIs(r.flag)) {
      AreaEnable(r.spentArea, 0);
      RoomUnitShow(RoomUnit<ModelObject>(w.levers[t]), false);
    } else {
      AreaSetCallback(r.prompt, ROOM_TASK_LEVEL, 0, Lever, t, ROOM_TASK_PLAIN);
    }
  }
}

// ---- Set-up ------------------------------------------------------------------------------------------------------

void HatchInit() {
  R221Work& w = *g_work;
  const Vec4 drop{0.0f, -407.00006f, 0.0f, 0.0f};
  // The mover has to be started before Hatch is called below, which finishes it at once when the
  // sequence has already begun.
  MoverStart(&w.hatchMover, RoomSetObjMoved(kObjHatch), 7, &drop, 0.0f, 0.0f);
  if (!RoomFlagIs(kFlagStarted))
    RoomAreaSet(kAreaStart, Area13Start);
  else
    Hatch(true);
}

void Setup() {
  R221Work& w = *g_work;
  HatchInit();
  GateInit();
  if (RoomFlagIs(kFlagMovie)) {
    NoticeArm();
    RoomSetObjShow(kObjBeforeMovie, false);
  } else {
    RoomAreaSet(kAreaMovie, Area26Movie);
    RoomSetObjShow(kObjAfterMovie, false);
  }
  DoorsInit();
  if (RoomFlagIs(kFlagCarBack)) {
    // The car rides up only for a player who came from room 0x220 with neither bit of the mask
    // set; for others it already stands there with its doors open.
    if (g_SystemWork->game.previousRoom == kRoomAbove && !(g_SystemWork->sysFlags & kSysFlagsNoArrival)) {
      AreaEnable(kAreaDoorsShut, 1);
      RoomStart(Elevator, kRideArrive);
    } else {
      Doors(true, true);
    }
    for (int n = 0; n < kLamps; ++n) Lamp(n);
  } else {
    // The height is read before any ride moves the car, as CountdownEnd relies on it.
    w.carRestY = RoomSetObjY(kObjCar);
    RoomSetObjShow(kObjCar, false);
    RoomAreaSet(kAreaTalk, Area8Talk);
    // The countdown keeps no progress between visits: coming back during it starts the full time
    // again.
    if (RoomFlagIs(kFlagStarted)) RoomStart(Countdown);
    AreaEnable(kAreaDoorsShut, 1);
  }
  RoomAreaSet(kAreaDepart, Area22Depart);
  AreaSetPromptStyle(kAreaDepart, kPromptStyle);
  if (RoomFlagIs(kFlagBossArea)) {
    if (RoomFlagIs(kFlagBossIntro))
      ActorBindEnemy(&w.boss, kEntryBoss, -1, 0, 1, 1);
    else
      ActorFindEnemy(kEntryGuard, -1, 1, 1, 1);
    if (!BossKilled()) RoomAreaSet(kAreaBoss, Area25Boss);
  } else {
    RoomAreaSet(11, Area9Boss);
    RoomAreaSet(kAreaArm, Area12Arm);
  }
  ROOM_CALL(ReadModuleGet, kModuleBoss, nullptr, 0);
}

}  // namespace

void R221Init() {
  // The scripts and set-up below all work through this block, so without it nothing is armed and
  // the room stays idle.
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  g_work->bgmA = kNoChannel;  // no channel until its music starts: nothing is faded before
  g_work->bgmB = kNoChannel;
  Setup();
  LeversInit();
  RoomSurfaceSetUp(&g_work->screenSlot, &g_screenRecord, 31, {kObjScreen});
}

void R221Frame() {}
