/*
 * Carries out the commands of scripted events: holding play still, showing messages, swinging
 * doors, riding lifts, running one-time room events and ending chapters. Commands that take time
 * wait frame by frame with EvtWait, so they belong in an event task. What has to last between two
 * commands sits in g_com: the flag words and task attributes that the mode or lock saves on entry
 * and puts back on exit, the exit hooks, and the chapter index and door handed to the results
 * task. Event mode is a plain on and off, while the event lock counts its callers and needs one
 * unlock for each lock. Chapter ends and lift rides are built from these commands and finish by
 * firing a door or giving play back.
 */
#include "prog/scenario/command/sce_com.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "console/c_task.h"
#include "prog/runtime/card/card.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/reader/read.h"
#include "prog/runtime/states/game_state.h"
#include "prog/runtime/states/snapshot.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/command/sce_fade.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_enemy_port.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/scenario/seam/sce_item_port.h"
#include "prog/scenario/seam/sce_message_port.h"
#include "prog/scenario/seam/sce_object_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/seam/sce_screen_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/scenario/stage/stage.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/hud/hud.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

#define SCE_SOURCE "sce_com"

uint32_t g_SceRideWord = 0;

namespace {

constexpr int kRoomSoundCategory = 6, kSystemSoundCategory = 0;
constexpr int kMessageWindow = 0, kMessageFont = 4;
constexpr int kFadeSlots = 4;
// The buttons that leave the second character's results screen.
constexpr uint64_t kResultsLeave = PADW_CONFIRM | PADW_START;
constexpr int kLayoutSets[] = {33, 50, 52};
// Event mode sets every game flag except these, which keep whatever value they had.
constexpr uint32_t kEventModeKeptGameFlags = 0x40000000u | 0x10000u | GAME_FLAG_PARTNER_ONLY | GAME_FLAG_FREEZE_EFFECTS |
                                             GAME_FLAG_FREEZE_ROOM_OBJECTS | GAME_FLAG_FREEZE_ROOM_CODE |
                                             GAME_FLAG_EVENT_OPEN | GAME_FLAG_FREEZE_LIGHTS | GAME_FLAG_MENU_BIT6;
constexpr uint32_t kStatus1EventLock = 0x1000u, kStatus1CameraOverride = 0x400u;
constexpr uint32_t kStatus1EventWatch = 0x4000000u;
constexpr uint32_t kStatus3LiftRide = 0x20000u;
constexpr uint32_t kStatus4ReplaySkip = 0x1000000u, kStatus4EventEnded = 0x1000u;
constexpr uint32_t kSysFlagLock = 0x800u, kSysFlagEvent = 0x400u;
// Attributes of 0 are stored as 0x80, so a saved byte is never 0 and 0 can mean that nothing is
// saved.
constexpr uint8_t kAttributesSaved = 0x80;  // a task's saved attribute byte (the task's are 7 bits)
// The message window's flags the style bits add.
constexpr std::pair<uint32_t, uint32_t> kStyleWindowFlags[] = {
    {SCE_STYLE_CAMERA, 0x10u}, {1u << 6, 0x1000000u}, {1u << 7, 0x40u},
    {1u << 8, 0x800000u},      {1u << 9, 0x100000u},  {1u << 1, 0x2000000u}};
constexpr uint32_t kGameFlagLock = 0x100u | GAME_FLAG_AREAS_OFF;
constexpr int kLightGroupRoomIndependent = 127;
constexpr int kOneShots = 16, kOneShotLinks = 8, kLifts = 8;
constexpr uint32_t kUnitFlagShown = 0x10;

// State kept from one command to a later one. The saved words count only while their marker is set
// (flagsSaved, a non-zero attribute byte, or the lock count in g_EvtTasks).
struct Commands {
  // Event mode.
  bool flagsSaved = false;
  uint32_t savedGameFlags = 0;
  uint8_t modeAttributes = 0;  // 0 none
  TaskControl* modeTask = nullptr;
  // The play lock.
  uint32_t savedSysFlags = 0;
  // Set by a lock that stopped the world; tells the unlock which of its two ways back to take.
  bool frozen = false;
  uint8_t lockAttributes = 0;
  TaskControl* lockTask = nullptr;
  // The room exit.
  SceExitHook doorHook = nullptr;
  uint32_t doorArgument = 0;
  uint8_t doorFade = 0;
  SceExitHook leaveHook = nullptr;
  uint32_t leaveArgument = 0;
  // Chapter ends.
  int chapterIndex = 0;
  // Area id of the door to fire after the results, negative for staying in the room.
  int16_t chapterDoor = -1;
  bool chapterEnd = false;
  // The script camera.
  CamBlock camera{};
  uint32_t cameraParameter = 0;
};
Commands g_com;

// One registered event. Places in items with a negative value are free; the others are item areas
// switched on when the event runs.
struct OneShot {
  uint8_t roomFlag;
  uint16_t area;
  int16_t camera;
  int16_t items[kOneShotLinks];
  SceOneShotFunction use;
  SceOneShotFunction done;
  uint32_t argument;
};
// The position in this table is the argument of the area's callback, so a record must stay in its
// place until it has run.
OneShot* g_oneShots[kOneShots] = {};

const SceLiftRecord* g_lifts[kLifts] = {};

SystemWork& Sw() { return *g_SystemWork; }

// The calling event task's control (null outside an event task).
TaskControl* CallerTask() { return EvtInTask() ? g_TaskCurrentControl : nullptr; }

void HideScreens(bool hide) {
  HudShow(hide ? 0 : 1);
  for (int set : kLayoutSets) SceMessagePortGet().LayoutSetHidden(set, hide ? 0 : 1);
}

void PlayerBackground(bool on) {
  if (!g_PlayerUnit) return;
  if (on)
    g_PlayerUnit->body.flags |= HIT_BODY_BACKGROUND;
  else
    g_PlayerUnit->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
}

// A negative number requests nothing, which lets callers pass -1 for silence.
void PlaySound(int category, int number, const float* at) {
  if (number >= 0) SceSoundPortGet().SndSeRequest(category, number, at, 0, 0, nullptr);
}

// Moves the base up by the heights of fonts 0 and 1: with heights of 20 and 4, a base of 339 gives
// 315.
int MessageY(int base) { return base - SceMessagePortGet().MesFontHeight(0) - SceMessagePortGet().MesFontHeight(1); }

// ---- Door animations ------------------------------------------------------------------------------

enum : uint8_t { MOVE_YAW, MOVE_ROT_X, MOVE_ROT_Z, MOVE_PART_X, MOVE_PART_Z, MOVE_POS_X, MOVE_POS_Z, MOVE_FALL, MOVE_DROP };
struct DoorMotion {
  uint8_t what;
  // The whole movement, in radians for turns and world units for positions. SceDoorAnimate applies
  // it in one go or in 30 equal parts.
  float first;
  float second;  // the second object's (0: it stays)
};

// Kinds 21 and 22 carry no amounts because their speed is made up frame by frame in
// SceDoorAnimate. An unknown kind becomes a turn of 0, so the object stays still although the
// animation's sound and frames still run.
DoorMotion DoorMotionOf(int kind) {
  constexpr float k110 = 110.0f * kMathDegree, k160 = 160.0f * kMathDegree, k90 = 90.0f * kMathDegree;
  switch (kind) {
    // Double doors: the two objects turn by the same angle in opposite directions.
    case 0: return {MOVE_YAW, -k110, k110};
    case 1:
    case 19: return {MOVE_YAW, -k110, 0.0f};
    case 2:
    case 20: return {MOVE_YAW, k110, 0.0f};
    case 3: return {MOVE_ROT_X, 1.7f, 0.0f};
    case 4: return {MOVE_ROT_X, -1.7f, 0.0f};
    case 5: return {MOVE_ROT_Z, 1.7f, 0.0f};
    case 6: return {MOVE_ROT_Z, -1.7f, 0.0f};
    case 7: return {MOVE_PART_X, 1.7f, 0.0f};
    case 8: return {MOVE_PART_X, -1.7f, 0.0f};
    case 9: return {MOVE_PART_Z, 1.7f, 0.0f};
    case 10: return {MOVE_PART_Z, -1.7f, 0.0f};
    case 11: return {MOVE_ROT_X, k90, 0.0f};
    case 12: return {MOVE_ROT_X, -k90, 0.0f};
    case 13: return {MOVE_ROT_Z, k90, 0.0f};
    case 14: return {MOVE_ROT_Z, -k90, 0.0f};
    case 15: return {MOVE_POS_X, 500.0f, 0.0f};
    case 16: return {MOVE_POS_X, -500.0f, 0.0f};
    case 17: return {MOVE_POS_Z, 500.0f, 0.0f};
    case 18: return {MOVE_POS_Z, -500.0f, 0.0f};
    case 21: return {MOVE_FALL, 0.0f, 0.0f};
    case 22: return {MOVE_DROP, 0.0f, 0.0f};
    case 23: return {MOVE_YAW, -k160, k160};
    case 24: return {MOVE_YAW, -k160, 0.0f};
    case 25: return {MOVE_YAW, k160, 0.0f};
    default: return {MOVE_YAW, 0.0f, 0.0f};
  }
}

// Applies one step to the object as it stands now, so repeated calls add up. The unit is carried
// along only by the two position moves; the turns leave it where it is.
void Move(ModelObject* object, ModelObject* unit, uint8_t what, float amount) {
  if (!object) return;
  Vec4 r = object->rotation, p = object->position;
  FrameObject* part = ModelGetPart(object, 0);
  switch (what) {
    case MOVE_YAW: r.y += amount; break;
    case MOVE_ROT_X: r.x += amount; break;
    case MOVE_ROT_Z: r.z += amount; break;
    case MOVE_PART_X:
      // Part 0 turns only when it is a separate object, so these kinds never turn the whole model
      // through it.
      if (part && part != object) part->rotation.x += amount;
      break;
    case MOVE_PART_Z:
      if (part && part != object) part->rotation.z += amount;
      break;
    case MOVE_POS_X: p.x += amount; break;
    case MOVE_POS_Z: p.z += amount; break;
    default: break;
  }
  if (what == MOVE_POS_X || what == MOVE_POS_Z) {
    // The difference from the old position is what the unit gets too, which keeps its place
    // relative to the object.
    const float dx = p.x - object->position.x, dz = p.z - object->position.z;
    ModelSetPos(object, &p);
    if (unit) {
      Vec4 q = unit->position;
      q.x += dx, q.z += dz;
      ModelSetPos(unit, &q);
    }
  } else {
    // For the part kinds r still holds the object's own rotation, so this leaves the object's
    // direction as it was.
    ModelSetRot(object, &r);
  }
  object->Update();
}

void PartTurnZ(ModelObject* object, float amount) {
  FrameObject* part = object ? ModelGetPart(object, 0) : nullptr;
  if (!part || part == object) return;
  part->rotation.z += amount;
  object->Update();
}

void Drop(ModelObject* object, float step) {
  if (!object) return;
  Vec4 p = object->position;
  p.y -= step;
  ModelSetPos(object, &p);
  object->Update();
}

// ---- Lifts --------------------------------------------------------------------------------------------

void PlaceLift(ModelObject* lift, const SceLiftRecord& r, float dy) {
  // Both places are worked out from the record's stop plus dy and not from where the units are
  // now. Repeated calls therefore pile up no error, and a dy of 0 always gives the exact stop.
  const Vec4 l{r.stop.x, r.stop.y + dy, r.stop.z, 1.0f};
  ModelSetPos(lift, &l);
  if (ModelObject* player = g_PlayerUnit) {
    const Vec4 p{r.playerPosition.x, r.playerPosition.y + dy, r.playerPosition.z, 1.0f};
    ModelSetPos(player, &p);
  }
}

// Ten frames, each with a fresh random offset around dy; the last placement takes the remaining
// offset away again.
void ShakeLift(ModelObject* lift, const SceLiftRecord& r, float dy) {
  for (int i = 0; i < 10; ++i) {
    PlaceLift(lift, r, dy + 10.0f * MathRandSF());
    EvtWait(1);
  }
  PlaceLift(lift, r, dy);
}

}  // namespace

// ---- Event mode and the play lock ----------------------------------------------------------------------

namespace {
void EventModeOn(bool stopSounds) {
  SystemWork& sw = Sw();
  // Only the first caller's attributes are kept. A second call before SceEventModeOff would
  // otherwise save the already changed attributes.
  if (TaskControl* task = CallerTask(); task && !g_com.modeAttributes) {
    g_com.modeAttributes = Task::GetFlags(task) | kAttributesSaved;
    g_com.modeTask = task;
    // The calling task has to run on through the system pause set below, or the event would stop
    // itself.
    Task::SetSystemPauseRun(task, 1);
  }
  // Saved once for the same reason: saving again while the mode is on would make the frozen flags
  // the ones that come back.
  if (!g_com.flagsSaved) {
    g_com.savedGameFlags = sw.room.gameFlags;
    g_com.flagsSaved = true;
  }
  PadLock(GAME_PAD_LOCK_LOW, GAME_PAD_LOCK_HIGH);
  PadVibrateReset();
  sw.stopFlags |= STOP_PLAYER | STOP_PARTNER;
  PlayerBackground(false);
  sw.game.status2 |= STATUS2_SYSTEM_PAUSE;
  sw.room.gameFlags |= GAME_FLAGS_ALL & ~kEventModeKeptGameFlags;
  HideScreens(true);
  if (stopSounds) SceSoundPortGet().SndStopCategory(2);
}
}  // namespace

void SceEventModeOn() { EventModeOn(true); }
void SceEventModeOnKeepSounds() { EventModeOn(false); }

// Ends the mode whatever the number of calls that switched it on, since those are not counted. It
// is usable without a matching start, in which case the saved game flags and attributes are left
// alone.
void SceEventModeOff() {
  SystemWork& sw = Sw();
  sw.room.gameFlags &= ~GAME_FLAG_INPUT_LOCKED;
  sw.stopFlags &= ~(STOP_PLAYER | STOP_PARTNER);
  sw.game.status2 &= ~STATUS2_SYSTEM_PAUSE;
  PlayerBackground(true);
  if (g_com.flagsSaved) {
    // The whole word is replaced, so game flags changed while the mode was on do not survive it.
    sw.room.gameFlags = g_com.savedGameFlags;
    g_com.flagsSaved = false;
  }
  if (g_com.modeAttributes) {
    // The marker bit is taken off again: a saved 0x85 gives back attributes of 0x05.
    if (g_com.modeTask) Task::SetFlags(g_com.modeTask, g_com.modeAttributes & ~kAttributesSaved);
    g_com.modeAttributes = 0;
    g_com.modeTask = nullptr;
  }
  HideScreens(false);
  SceItemPortGet().SsSetOpenDelay(10);
}

void SceEventLock(int keepWorld) {
  SystemWork& sw = Sw();
  // Only the outermost lock does anything; inner ones just raise the count, and their keepWorld
  // has no effect. Two locks and one unlock leave a count of 1 and everything still held.
  if (g_EvtTasks.eventLock++ != 0) return;
  if (TaskControl* task = CallerTask()) {
    g_com.lockAttributes = Task::GetFlags(task) | kAttributesSaved;
    g_com.lockTask = task;
    Task::SetSystemPauseRun(task, 1);
  }
  g_com.savedSysFlags = sw.sysFlags;
  if (keepWorld == 0) {
    // With keepWorld at 0 the characters and objects are put into their event state and the tasks
    // on the first level are killed. A task meant to run on that level must therefore be started
    // after the lock.
    SceEnemyPortGet().SceCharactersEventBegin();
    SceObjectPortGet().ObjPoolEventBegin();
    g_com.frozen = true;
    SceEffectPortGet().EffKill(0, 0, nullptr);
    EvtTaskKillLevel(EVT_LEVEL_FIRST);
  } else {
    g_com.frozen = false;
    AreaJumpCameraStop();
  }
  ScePlayerPortGet().PlCancelAim();
  SceEffectPortGet().LightGroupDisable(kLightGroupRoomIndependent);
  sw.game.status1 |= kStatus1EventLock;
  sw.game.status2 |= STATUS2_SYSTEM_PAUSE;
  PadLock(GAME_PAD_LOCK_LOW, GAME_PAD_LOCK_HIGH);
  PadVibrateReset();
  // An overriding camera is given up here, so the event starts from the area's camera.
  if (sw.game.status1 & kStatus1CameraOverride) {
    CamReturnIfOverride();
    CamReturnToArea(0);
  }
  HideScreens(true);
  SceEnemyPortGet().ScePlayerHitSave();
  SceEnemyPortGet().SceUnitHitTimer(g_PlayerUnit, 0x80);
  sw.sysFlags |= kSysFlagLock;
  sw.room.gameFlags |= kGameFlagLock;
  SceSoundPortGet().SndStopCategory(2);
}

void SceEventUnlock(uintptr_t argument) {
  SystemWork& sw = Sw();
  // An unlock without a lock is ignored, so the count never drops below 0. Any but the last unlock
  // only lowers it.
  if (g_EvtTasks.eventLock == 0 || --g_EvtTasks.eventLock != 0) return;
  if (g_com.frozen) {
    SceEnemyPortGet().SceCharactersEventEnd(argument);
    SceObjectPortGet().ObjPoolEventEnd();
    // The areas take the camera and its setting is chosen anew; a view started under the lock (the
    // sub-screen visit's look view) keeps its mover and flags.
    CamReturnToArea(0);
    CamClearCurrent();
    // After a full stop the player's hit state is cleared; with the world kept, the state saved by
    // the lock is restored instead.
    SceEnemyPortGet().SceUnitHitClear(g_PlayerUnit);
    g_com.frozen = false;
  } else {
    SceEnemyPortGet().ScePlayerHitRestore();
  }
  SceEffectPortGet().LightGroupEnable(kLightGroupRoomIndependent);
  sw.game.status4 &= ~kStatus4ReplaySkip;
  sw.game.status1 &= ~kStatus1EventLock;
  sw.game.status2 &= ~STATUS2_SYSTEM_PAUSE;
  sw.room.gameFlags &= ~GAME_FLAG_INPUT_LOCKED;
  // While the event-ended bit is set in status4, the event bit in sysFlags is left for other code
  // to deal with.
  if (!(sw.game.status4 & kStatus4EventEnded)) sw.sysFlags &= ~kSysFlagEvent;
  HideScreens(false);
  sw.room.gameFlags &= ~kGameFlagLock;
  // Only the lock bit goes back to its value from before the lock. Other bits of sysFlags that
  // changed meanwhile are kept.
  sw.sysFlags = (sw.sysFlags & ~kSysFlagLock) | (g_com.savedSysFlags & kSysFlagLock);
  if (g_com.lockAttributes) {
    if (g_com.lockTask) Task::SetFlags(g_com.lockTask, g_com.lockAttributes & ~kAttributesSaved);
    g_com.lockAttributes = 0;
    g_com.lockTask = nullptr;
  }
  SceItemPortGet().SsSetOpenDelay(10);
}

int SceEventLockDepth() { return g_EvtTasks.eventLock; }

int ScePlayerIsFree() {
  const ModelObject* p = g_PlayerUnit;
  return p && p->routine[0] == 0 && p->routine[1] == 0 ? 1 : 0;
}

// Needs both kHeld bits and no kBlock bit. An order of 0 also wants the key newly pressed, any
// other order accepts it held: buttons of 0x640 give 1 for order 1, but for order 0 only in a
// frame whose TRG has 0x400, and 0x1640 gives 0 for both.
int SceSkipKeyHeld(int order) {
  constexpr uint32_t kHeld = 0x40u | 0x200u, kBlock = 0x1000u, kKey = 0x400u;
  constexpr uint32_t kSysFlagNoSkipKey = 0x08u;
  const PadChannel& c = g_PadChannels[0];
  if (Sw().sysFlags & kSysFlagNoSkipKey) return 0;
  if ((c.button & kBlock) || (c.button & kHeld) != kHeld) return 0;
  return (order == 0 ? (c.TRG & kKey) : (c.button & kKey)) ? 1 : 0;
}

// ---- Messages -----------------------------------------------------------------------------------------

void SceMessage(int message, uint32_t style, int cursor, int x, int y) {
  uint32_t flags = (style & SCE_STYLE_QUESTION) ? SCE_WINDOW_QUESTION : SCE_WINDOW_STATEMENT;
  for (const auto& [bit, window] : kStyleWindowFlags)
    if (style & bit) flags |= window;
  // Scripts count answers from 1 and the message port from 0, so a cursor of 1 becomes 0.
  SceMessagePortGet().MesAnswerCursorSet(cursor - 1);
  if (style & SCE_STYLE_RESET_CHOICE) SceMessagePortGet().MesAnswerSetPending();
  SceMessagePortGet().MesWindowOpen(message, x, y, flags, kMessageWindow, 0, kMessageFont);
  HudShow(0);
  // With the no-wait style the window is still open on return, and the caller has to wait for it
  // itself.
  if (!(style & SCE_STYLE_NO_WAIT)) SceWaitMessage();
}

// A negative camera leaves the view alone. A camera that was set stays set after the message, so
// giving it back is up to the caller.
void SceMessageCam(int message, int camera, int sound) {
  if (camera >= 0) CamSetById(static_cast<uint8_t>(camera));
  PlaySound(kRoomSoundCategory, sound, nullptr);
  SceMessage(message, camera >= 0 ? SCE_STYLE_CAMERA : 0u, 1, SCE_MESSAGE_X, MessageY(SCE_MESSAGE_Y));
}

void SceMessageEx(int message, int camera, int sound, uint32_t flags) {
  AreaMessageRecord r;
  r.question = flags & SCE_MESSAGE_EX_QUESTION;
  r.message = static_cast<int16_t>(message);
  // Stored one higher so that -1 becomes 0: camera 5 is kept as 6, and the sound below works the
  // same way.
  r.camera = static_cast<uint8_t>(camera + 1);
  r.bankSelector = (flags & SCE_MESSAGE_EX_CORE_BANK) ? 1 : 0;
  r.sound = static_cast<uint16_t>(sound + 1);
  r.options = static_cast<uint8_t>(flags);
  AreaMessageRun(r);
  SceWaitMessage();
}

// Asks once a frame and returns only a non-zero answer; ResultsSave takes 1 as yes.
int SceWaitAnswer() {
  uint8_t answer;
  while ((answer = SceMessagePortGet().MesAnswerGet()) == 0) EvtWait(1);
  return answer;
}

void SceWaitMessage() {
  while (SceMessagePortGet().MesWindowBusy(kMessageWindow)) EvtWait(1);
}

void SceSoundCue() { PlaySound(kRoomSoundCategory, 29, nullptr); }

// ---- Scenario words ------------------------------------------------------------------------------------

void SceSetWord(int index, int32_t value) {
  // A write to an index outside 0 to 63 is dropped, and a read of one gives 0, because both go
  // through SceWordAddress.
  if (int32_t* w = SceWordAddress(index)) *w = value;
}

int32_t SceGetWord(int index) {
  const int32_t* w = SceWordAddress(index);
  return w ? *w : 0;
}

// Points straight into the game's words, so writing through it changes them at once; null outside
// 0 to 63.
int32_t* SceWordAddress(int index) {
  return index >= 0 && index < 64 ? &Sw().game.scenarioWords[index] : nullptr;
}

void SceWaitStatusSet() {
  while (!(Sw().game.status1 & kStatus1EventWatch)) EvtWait(1);
}

void SceWaitStatusClear() {
  while (Sw().game.status1 & kStatus1EventWatch) EvtWait(1);
}

// ---- The room exit -----------------------------------------------------------------------------------

void SceDoorExitSet(SceExitHook hook, uint32_t argument, uint8_t fadeKind) {
  // Setting a hook replaces the one before it. The fade kind stays readable through
  // RoomDoorFadeKind after the hook has run.
  g_com.doorHook = hook;
  g_com.doorArgument = argument;
  g_com.doorFade = fadeKind;
}

void SceSetLeaveHook(SceExitHook hook, uint32_t argument) {
  g_com.leaveHook = hook;
  g_com.leaveArgument = argument;
}

// The door hook runs before the leave hook, and a leave hook set by the door hook still runs in
// the same call.
void RoomExitCallbacksRun() {
  if (SceExitHook door = g_com.doorHook) {
    // Cleared before the call, so the hook runs once and may itself set a new one for the next
    // exit.
    g_com.doorHook = nullptr;
    door(g_com.doorArgument);
  }
  if (SceExitHook leave = g_com.leaveHook) {
    g_com.leaveHook = nullptr;
    leave(g_com.leaveArgument);
  }
}

uint8_t RoomDoorFadeKind() { return g_com.doorFade; }

void SceJumpRoom(uint16_t room, const Vec4* position, const Vec4* rotation, uint8_t option, uint8_t fadeKind) {
  // A door entry built on the stack lets a script jump go the same way as a real door. The bytes
  // exist only until this function returns. The position must not be null; without a rotation the
  // yaw is 0.
  alignas(16) uint8_t bytes[AREA_ENTRY_SIZE] = {};
  AreaRecord door;
  door.bytes = bytes, door.size = AREA_ENTRY_SIZE;
  bytes[AREA_KIND] = AREA_KIND_DOOR;
  AreaSetVec3(&door, AREA_DOOR_POSITION, *position);
  AreaSetF32(&door, AREA_DOOR_YAW, rotation ? rotation->y : 0.0f);
  // The room number holds the stage in its high byte: 0x10A gives stage 1 and room 0x0A.
  bytes[AREA_DOOR_STAGE] = static_cast<uint8_t>(room >> 8);
  bytes[AREA_DOOR_ROOM] = static_cast<uint8_t>(room);
  bytes[AREA_DOOR_OPTION] = option;
  bytes[AREA_DOOR_FADE] = fadeKind;
  AreaDoorUse(&door, nullptr);
}

// ---- One-time room events -------------------------------------------------------------------------------

void SceAreaOneShot(int area, int itemArea, uint32_t roomFlag, int camera, SceOneShotFunction use,
                    SceOneShotFunction done, uint32_t argument, int showItem) {
  const uint16_t room = Sw().game.currentRoom;
  // The event has already happened in this room: the area stays off, an item not yet taken is
  // offered, and only the done function runs, as a task of its own.
  if (RoomFlagTest(roomFlag, room)) {
    AreaEnable(area, 0);
    if (itemArea >= 0 && !AreaIsItemTaken(itemArea)) AreaEnable(itemArea, 1);
    if (done) EvtTaskStart(EVT_LEVEL_HIGHEST_FREE, done, argument, EVT_ATTR_SYSTEM_PAUSE, 5, 0);
    return;
  }
  if (itemArea >= 0) {
    if (showItem == 1) {
      // Switching the area on settles its pickup model, so the unit can be fetched before the area
      // goes off again.
      AreaEnable(itemArea, 1);
      ModelObject* unit = AreaGetItemUnit(itemArea);
      AreaEnable(itemArea, 0);
      if (unit) unit->flags |= UNIT_DATA_BOUND;
    } else {
      AreaEnable(itemArea, 0);
    }
  }
  // An area that is already registered only gains another item link. The camera, functions and
  // argument of this call are not used, and with all eight places filled the link is not added.
  for (OneShot* o : g_oneShots)
    if (o && o->area == area) {
      for (int16_t& link : o->items)
        if (link < 0) {
          link = static_cast<int16_t>(itemArea);
          break;
        }
      return;
    }
  for (int i = 0; i < kOneShots; ++i) {
    if (g_oneShots[i]) continue;
    AreaRecord* a = AreaFind(area);
    if (!a) return;
    auto* o = static_cast<OneShot*>(MemAllocClear(sizeof(OneShot), SCE_SOURCE, 0, 0, MEM_AREA_CURRENT, 16));
    if (!o) return;
    // One byte is kept, so the flag number has to be below 256 for the later set to hit the flag
    // tested above.
    o->roomFlag = static_cast<uint8_t>(roomFlag);
    o->area = static_cast<uint16_t>(area);
    o->camera = static_cast<int16_t>(camera);
    // The block comes zero-filled, and 0 is a valid area id, so the free places have to be marked
    // with -1.
    for (int16_t& link : o->items) link = -1;
    o->items[0] = static_cast<int16_t>(itemArea);
    o->use = use, o->done = done, o->argument = argument;
    g_oneShots[i] = o;
    // The area now shows a prompt, and its callback receives the table position i as its argument.
    a->bytes[AREA_TRIGGER] = AREA_TRIGGER_PROMPT;
    a->bytes[AREA_LABEL] = 16;
    a->bytes[AREA_PRIORITY] = 5;
    AreaSetCallback(area, EVT_LEVEL_HIGHEST_FREE, 0, SceOneShotRun, static_cast<uint32_t>(i), EVT_ATTR_WORLD);
    return;
  }
}

// Forgets the records without freeing them; their memory came from the memory area current at
// registration.
void SceOneShotTableClear() {
  for (OneShot*& o : g_oneShots) o = nullptr;
}

void SceOneShotRun(uint32_t index) {
  OneShot* o = index < kOneShots ? g_oneShots[index] : nullptr;
  if (!o) EvtTaskEnd();
  if (!o) return;
  // Switched off first, so the area cannot offer the event again while it runs.
  AreaEnable(o->area, 0);
  for (int16_t link : o->items) {
    if (link < 0) continue;
    AreaEnable(link, 1);
    // Event mode pauses the system a few lines below, and the item's unit has to keep running
    // through it.
    if (ModelObject* unit = AreaGetItemUnit(link)) unit->SetPauseRun(1);
  }
  // Set before the event plays, so it counts as done even if the task is killed on the way.
  RoomFlagSet(o->roomFlag, Sw().game.currentRoom);
  SceEventModeOn();
  if (o->camera < 0) {
    if (o->use) o->use(o->argument);
  } else {
    CamSetById(static_cast<uint8_t>(o->camera));
    if (o->use) o->use(o->argument);
    while (!CamMoveDone()) EvtWait(1);
    // Reached only after the camera has finished moving; the view then holds for 15 more frames
    // before the areas take it back.
    EvtWait(15);
    CamReturnToArea(0);
  }
  SceEventModeOff();
  // The place and the memory are given up before the task ends, because nothing after EvtTaskEnd
  // can be relied on to run.
  g_oneShots[index] = nullptr;
  MemFree(o);
  EvtTaskEnd();
}

// ---- The script camera ----------------------------------------------------------------------------------

void SceCamSetEyeTarget(const Vec4* eye, const Vec4* target, uint32_t parameter) {
  // The block lives in g_com and not on the stack, so the pointer handed to CamSetOverride stays
  // valid after the return.
  CamBlock& c = g_com.camera;
  c.eye = *eye, c.target = *target;
  c.up = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
  c.distance = MathDistance(eye, target);
  g_com.cameraParameter = parameter;
  MtxLookAt(&c.view, &c.eye, &c.up, &c.target);
  CamSetOverride(&c);
}

// ---- Door animations --------------------------------------------------------------------------------------

void SceDoorAnimate(int kind, int atOnce, int sound, int first, int second, int itemArea) {
  // A negative number gives a null object, which the movement helpers skip, so one routine serves
  // single and double doors.
  ModelObject* a = first >= 0 ? SetObjGet(first) : nullptr;
  ModelObject* b = second >= 0 ? SetObjGet(second) : nullptr;
  ModelObject* unit = itemArea >= 0 ? AreaGetItemUnit(itemArea) : nullptr;
  for (ModelObject* o : {a, b})
    if (o) o->flags |= UNIT_ACTIVE;
  const DoorMotion m = DoorMotionOf(kind);
  const bool falls = m.what == MOVE_FALL || m.what == MOVE_DROP;
  if (atOnce) {
    // Falling kinds have no finished pose to jump to, so at once they leave the object where it
    // is.
    if (falls) return;
    Move(a, unit, m.what, m.first);
    if (m.second != 0.0f) Move(b, nullptr, m.what, m.second);
    return;
  }
  // A fall begins with two frames of 2 degrees each. The 30 frames below add 1 degree each, for 34
  // degrees in all.
  if (m.what == MOVE_FALL) {
    EvtWait(2);
    for (int i = 0; i < 2; ++i) {
      PartTurnZ(a, -2.0f * kMathDegree);
      EvtWait(1);
    }
    EvtWait(3);
  } else if (m.what == MOVE_DROP) {
    EvtWait(5);
  }
  if (sound != -1) PlaySound(kRoomSoundCategory, sound & 0xFFFF, nullptr);
  float step = 10.0f;
  for (int frame = 0; frame < 30; ++frame) {
    if (falls) {
      Drop(a, step);
      // The step grows by 10 each frame, from 10 to 300, which takes 4650 off y over the 30
      // frames.
      step += 10.0f;
      if (m.what == MOVE_FALL) PartTurnZ(a, -1.0f * kMathDegree);
    } else {
      // A thirtieth of the full amount per frame: the 110 degrees of kind 0 become about 3.67
      // degrees.
      Move(a, unit, m.what, m.first / 30.0f);
      if (m.second != 0.0f) Move(b, nullptr, m.what, m.second / 30.0f);
    }
    EvtWait(1);
  }
}

// ---- Chapter ends --------------------------------------------------------------------------------------

void SceChapterNumber(int index, int* chapter, int* part) {
  static constexpr int8_t kTable[25][2] = {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}, {3, 3},
                                           {3, 4}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {5, 1}, {5, 2}, {5, 3}, {5, 4},
                                           {6, 1}, {1, 1}, {7, 1}, {7, 2}, {7, 3}, {7, 4}, {7, 5}};
  // An index outside 0 to 24 reads as chapter 1, part 1. Either output pointer may be null.
  const bool known = index >= 0 && index < 25;
  if (chapter) *chapter = known ? kTable[index][0] : 1;
  if (part) *part = known ? kTable[index][1] : 1;
}

void SceChapterResultsName(int index, char* out, uint32_t size) {
  char pattern[32];
  int chapter = 1;
  SceChapterNumber(index, &chapter, nullptr);
  // Two indexes have a file of their own: 17 is chapter 5, part 4 in the table but reads chap06,
  // and 13 is chapter 4, part 4 but reads chap07. Index 4 simply gives chap02.
  if (index == 17) chapter = 6;
  if (index == 13) chapter = 7;
  std::snprintf(pattern, sizeof pattern, "SS/___/chap%02d.dat", chapter);
  // When no path can be made the name is left empty, provided the buffer has room for the
  // terminator.
  if (!GameLanguagePath(out, size, pattern) && size) out[0] = '\0';
}

namespace {

void ChapterEndStart(int index, int door, TaskEntry results, bool muteAll) {
  SystemWork& sw = Sw();
  SceEffectPortGet().FadeSet(0, FADE_OPAQUE_BLACK, FADE_OPAQUE_BLACK, 0, 0);
  SceSoundPortGet().BgmRoomStop(0);
  SceSoundPortGet().SndAmbienceStopBoth(0);
  if (muteAll)
    SceSoundPortGet().SndSeMute();
  else
    SceSoundPortGet().SndStopGameSe();
  SceEventLock(0);
  sw.room.gameFlags &= ~GAME_FLAG_FREEZE_ROOM_CODE;
  g_com.chapterEnd = true;
  // The results task is started with an argument of 0 and reads its index and door from g_com, so
  // they must be in place before it starts.
  g_com.chapterIndex = index;
  g_com.chapterDoor = static_cast<int16_t>(door);
  GamePlayTimeUpdate();
  // Started after SceEventLock(0), which kills the tasks on this very level.
  EvtTaskStart(EVT_LEVEL_FIRST, results, 0, EVT_ATTR_SYSTEM_PAUSE, 5, 0);
  EvtWait(1);
  SceEventUnlock(0);
}

// The results file, read whole and polled until it is done; null (with a line naming it) when it
// cannot be read.
void* ReadResults(const char* name, uint32_t* size) {
  // The reader allocates the buffer; on success it belongs to the caller, who frees it with
  // MemFree.
  const int id = DvdReadName(name, nullptr, 0, 0, 0, 0, DVD_READ_NOW | DVD_READ_ALLOC);
  void* data = nullptr;
  int result;
  while ((result = DvdPoll(id, size, nullptr, &data)) == DVD_PENDING) EvtWait(1);
  if (result != DVD_DONE || !data) {
    ReadErrorPrint("SceChapterResults", name, "the results file could not be read; the results screen is skipped");
    return nullptr;
  }
  return data;
}

// The player's place and the room the save is taken in, put back after a chapter end's save.
struct Placement {
  Vec4 position, rotation;
  uint16_t room;
  uint8_t option;
};

void PlacePlayer(const Vec4& position, const Vec4& rotation) {
  if (ModelObject* p = g_PlayerUnit) {
    ModelSetPos(p, &position);
    ModelSetRot(p, &rotation);
  }
}

// The stop and game flag words a chapter end's results hold set, put back once its save is done.
struct HeldFlags {
  uint32_t stop, game;
};

// The chapter byte, the event stopped, every stop and game flag but a few set, two frames.
HeldFlags ResultsEnter(int index) {
  SystemWork& sw = Sw();
  sw.game.chapter = static_cast<uint8_t>(index + 1);
  if (EvtPlaying()) EvtReleaseAll();
  // Taken before the two words are overwritten; ResultsSave needs these values to give play back.
  const HeldFlags held{sw.stopFlags, sw.room.gameFlags};
  sw.stopFlags = STOP_ALL & ~(STOP_ROOM_LOAD_CLEAR | STOP_COSTUME_QUESTION | STOP_ROOM_BUILDING);
  sw.room.gameFlags = GAME_FLAGS_ALL & ~(GAME_FLAG_FREEZE_ROOM_CODE | GAME_FLAG_MENU_BIT6);
  EvtWait(2);
  return held;
}

// The shown results faded in, then up to 90 frames; the skip button moves the layout to frame 90.
// `frame` runs once a frame (the side story's statistics), or is null.
void ResultsWait(void (*frame)()) {
  enum : int { RESULTS_WAIT = 90 };
  SceFadeFromBlack(0, 10);
  for (int n = 0; n < RESULTS_WAIT; ++n) {
    if (frame) frame();
    if (g_PadWork.TRG & PADW_SKIP) {
      SceScreenPortGet().ResultsScreenSetFrame(RESULTS_WAIT);
      break;
    }
    EvtWait(1);
  }
}

// The save question and what follows it: the door's next room taken as the save's place, the chapter
// statistics cleared, the snapshot, the answer, the results screen ended (when `screenShown`) and its
// data freed, the save screen on a yes, the flags put back, then the door fired or the room faded
// back. `refillHp` fills the player's hit points before the snapshot.
void ResultsSave(const HeldFlags& held, bool screenShown, void* data, bool refillHp) {
  SystemWork& sw = Sw();
  SystemWorkGame& g = sw.game;
  SceMessagePortGet().MesAnswerCursorSet(0);
  SceMessagePortGet().MesWindowOpen(143, SCE_MESSAGE_X, MessageY(339), SCE_WINDOW_QUESTION, kMessageWindow, 0,
                                    kMessageFont);
  SceWaitMessage();
  const ModelObject* player = g_PlayerUnit;
  const Placement saved{player ? player->position : Vec4{}, player ? player->rotation : Vec4{}, g.currentRoom,
                        g.roomOption};
  // A negative id, an area that is not found and one of another kind all count as having no door,
  // and the player then stays in this room.
  AreaRecord* door = g_com.chapterDoor >= 0 ? AreaFind(g_com.chapterDoor) : nullptr;
  if (door && AreaKindOf(door) == AREA_KIND_DOOR) {
    // The snapshot has to show the player already behind the door, so place, room and option are
    // switched over before it is taken.
    Vec4 p = AreaVec(door, AREA_DOOR_POSITION);
    p.w = 1.0f;
    PlacePlayer(p, Vec4{0.0f, AreaF32(door, AREA_DOOR_YAW), 0.0f, 0.0f});
    g.previousRoom = g.currentRoom;
    g.previousRoomOption = g.roomOption;
    // The reverse of the split in SceJumpRoom: stage 1 and room 0x0A make 0x10A.
    g.currentRoom = static_cast<uint16_t>(door->bytes[AREA_DOOR_STAGE] << 8 | door->bytes[AREA_DOOR_ROOM]);
    g.roomOption = door->bytes[AREA_DOOR_OPTION];
    g.roomOption2 = 0;
    g.continueCount = 0;
  }
  // Cleared after the results were shown and before the snapshot, so the save begins the next
  // chapter with counts of 0.
  g.chapterContinues = 0;
  g.chapterKills = g.chapterHits = g.chapterShots = 0;
  if (refillHp) g.playerHp = g.playerHpMax;
  // Taken whatever the answer turns out to be; the answer only decides whether the save screen
  // opens.
  GameSnapshotSave(g_GameSnapshot, 2);
  const int answer = SceWaitAnswer();
  PlaySound(kSystemSoundCategory, answer == 1 ? 4 : 5, nullptr);
  SceFadeToBlack(0, 5);
  EvtWait(5);
  if (screenShown) SceScreenPortGet().ResultsScreenEnd();
  // Freed only after the results screen has ended, since the screen was started on this data.
  if (data) MemFree(data);
  // The save screen; the chapter end goes on (and fires its door) only once the screen is closed.
  if (answer == 1) {
    SceScreenPortGet().CardScreenStartOpt(CARD_MODE_SAVE, 0);
    // One frame passes before the first check, which gives the save screen just requested time to
    // start.
    do EvtWait(1);
    while (CardScreenRunning());
  }
  sw.stopFlags = held.stop;
  sw.room.gameFlags = held.game;
  SceEffectPortGet().FadeSet(0, FADE_OPAQUE_BLACK, FADE_OPAQUE_BLACK, 0, 0);
  SceEffectPortGet().FadeStop(2);
  if (!door || AreaKindOf(door) != AREA_KIND_DOOR) {
    // Without a door the same room goes on: its sound and music are brought back and the picture
    // fades in.
    SceSoundPortGet().SndRoomEnter(1);
    SceSoundPortGet().BgmRoomResume();
    SceSoundPortGet().SndSeUnmute();
    SceFadeFromBlack(0, 10);
    g_com.chapterEnd = false;
  } else {
    // The real place and room are put back first, so that the door makes the actual change of
    // room.
    PlacePlayer(saved.position, saved.rotation);
    g.currentRoom = saved.room;
    g.roomOption = saved.option;
    door->bytes[AREA_DOOR_FADE] = 2;
    AreaTrigger(g_com.chapterDoor);
  }
}

void ChapterStatsFrame() { SceGamePortGet().ChapterStatsShow(); }

// The second character's chapter report after her results: the finished chapter's replay and pages,
// then the list until she leaves it on black, the sub-screens held off meanwhile. Her first finished
// chapter lists the extra episode and marks it as a new unlock.
void ChapterReport(int chapter) {
  enum : int { REPORT_OPEN_DELAY = 5 };
  // If the report cannot start, nothing is unlocked and the caller goes straight on to the save
  // question.
  if (!SceScreenPortGet().ReportViewerChapterStart(chapter)) return;
  for (int slot = 0; slot < kFadeSlots; ++slot) SceEffectPortGet().FadeStop(slot);
  do {
    // Set anew every frame so that the delay cannot run out while the report is open.
    SceItemPortGet().SsSetOpenDelay(REPORT_OPEN_DELAY);
    EvtWait(1);
  } while (SceScreenPortGet().ReportViewerStep());
  OptionWork& ow = *g_OptionWork;
  // The marker depends on the progress bit still being clear, so this test has to come before the
  // bit is set.
  if (!(ow.progressBits & PROGRESS_EXTRA_B)) ow.unlockMarker |= SEEN_EXTRA_B;
  ow.progressBits |= PROGRESS_EXTRA_B;
  while (GameFadeRunning(0)) EvtWait(1);
  SceEffectPortGet().FadeSet(0, FADE_OPAQUE_BLACK, FADE_OPAQUE_BLACK, 0, 0);
  EvtWait(2);
  SceScreenPortGet().ReportViewerClose();
}

}  // namespace

void SceChapterEnd(int index, int door) { ChapterEndStart(index, door, SceChapterResults, true); }
// All sounds are muted only when there is no door; that is the way through ResultsSave that
// unmutes them.
void SceChapterEndB(int index, int door) { ChapterEndStart(index, door, SceChapterResultsB, door < 0); }

void SceChapterResults(uint32_t) {
  const int index = g_com.chapterIndex;
  const HeldFlags held = ResultsEnter(index);
  char name[DVD_NAME_SIZE];
  SceChapterResultsName(index, name, sizeof name);
  uint32_t size = 0;
  void* data = ReadResults(name, &size);
  // False for a missing file as well as for a screen that did not start. The save question follows
  // in either case, and only a started screen is ended.
  const bool shown = data && SceScreenPortGet().ResultsScreenStart(data, size, index);
  if (shown) ResultsWait(nullptr);
  ResultsSave(held, shown, data, false);
  EvtTaskEnd();
}

// Her results show her chapter's statistics on their own layout and end before her report; the save
// question follows the report.
void SceChapterResultsB(uint32_t) {
  enum : int { RESULTS_FILE_BASE = 19, REPORT_FIRST_CHAPTER = 20 };
  const int index = g_com.chapterIndex;
  const HeldFlags held = ResultsEnter(index);
  char formatted[DVD_NAME_SIZE], name[DVD_NAME_SIZE];
  // Index 20 gives ysa_c01, and the report below counts the same chapter as 0.
  std::snprintf(formatted, sizeof formatted, "SS/___/ysa_c%02d.dat", index - RESULTS_FILE_BASE);
  GameLanguagePath(name, sizeof name, formatted);
  uint32_t size = 0;
  void* data = ReadResults(name, &size);
  if (data && ResultsLayoutLoad(static_cast<const uint8_t*>(data), size)) {
    // Fills in the statistics once before the fade, so they are there in the first visible frame.
    ChapterStatsFrame();
    ResultsWait(ChapterStatsFrame);
    while (!(g_PadWork.TRG & kResultsLeave)) {
      ChapterStatsFrame();
      EvtWait(1);
    }
    SceFadeToBlack(0, 10);
    while (GameFadeRunning(0)) EvtWait(1);
    EvtWait(2);
    SceScreenPortGet().ResultsScreenEnd();
  }
  // Also frees a file that was read but whose layout did not load.
  if (data) MemFree(data);
  ChapterReport(index - REPORT_FIRST_CHAPTER);
  // Screen and data are already gone here, hence false and null.
  ResultsSave(held, false, nullptr, true);
  EvtTaskEnd();
}

// ---- Lifts ------------------------------------------------------------------------------------------

uint32_t SceLiftRecordIndex(const SceLiftRecord* record) {
  // A record that is already listed keeps its index, so asking again uses up no further place.
  for (uint32_t i = 0; i < kLifts; ++i)
    if (g_lifts[i] == record) return i;
  for (uint32_t i = 0; i < kLifts; ++i)
    if (!g_lifts[i]) {
      g_lifts[i] = record;
      return i;
    }
  // With all eight places taken the last one is reused, and index 7 then stands for the new
  // record.
  g_lifts[kLifts - 1] = record;
  return kLifts - 1;
}

void SceLiftRide(uint32_t index) {
  const SceLiftRecord* record = index < kLifts ? g_lifts[index] : nullptr;
  ModelObject* lift = record ? SetObjGet(record->setObject) : nullptr;
  if (!lift) {
    EvtTaskEnd();
    return;
  }
  // A copy, so the many frames of the ride no longer depend on the record.
  const SceLiftRecord r = *record;
  SystemWork& sw = Sw();
  ModelObject* player = g_PlayerUnit;
  SceEventLock(0);
  sw.game.status3 |= kStatus3LiftRide;
  g_SceRideWord |= SCE_RIDE_RUNNING;
  // The lock pauses the system, so the lift, and the player below, are told to run on.
  lift->SetPauseRun(1);
  PlaceLift(lift, r, 0.0f);
  if (player) {
    player->SetPauseRun(1);
    SceEnemyPortGet().SceUnitEventBegin(player);
    ModelSetRot(player, &r.playerRotation);
    player->flags &= ~kUnitFlagShown;
  }
  CamReturnToArea(0);
  if (r.camera >= 0) CamSetById(static_cast<uint8_t>(r.camera));
  // Kinds 1 and 3 leave the room, toward smaller and larger y. The others arrive from the side
  // their sign gives and end at the stop.
  if (r.kind == 1 || r.kind == 3) {
    PlaySound(kRoomSoundCategory, r.startSound, &lift->position.x);
    ShakeLift(lift, r, 0.0f);
    const float sign = r.kind == 1 ? -1.0f : 1.0f;
    float speed = 0.0f, dy = 0.0f;
    bool fading = false;
    for (;;) {
      // Gaining 2 a frame, the lift reaches 100 after 50 frames and 2550 units. The fade starts
      // then, and the lift keeps moving until it has ended.
      speed = speed + 2.0f > 100.0f ? 100.0f : speed + 2.0f;
      dy += sign * speed;
      PlaceLift(lift, r, dy);
      if (speed >= 100.0f && !fading) {
        SceFadeToBlack(2, 30);
        fading = true;
      }
      EvtWait(1);
      if (fading && !(SceEffectPortGet().FadeSlotFlags(2) & 1u)) break;
    }
    sw.game.status3 &= ~kStatus3LiftRide;
    SceJumpRoom(r.nextRoom, &r.nextPosition, &r.nextRotation, 0, 1);
  } else {
    sw.game.status2 &= ~STATUS2_SYSTEM_PAUSE;
    const float slow = MathDecelDistance(100.0f, 2.0f);
    const float sign = r.kind == 0 ? -1.0f : 1.0f;
    // Starts 4000 units beyond the braking distance, so the lift runs at full speed for about 40
    // frames before it slows down.
    float offset = sign * (slow + 4000.0f);
    PlaceLift(lift, r, offset);
    CamReturnToArea(0);
    SceFadeFromBlack(2, 30);
    const uint32_t handle =
        SceSoundPortGet().SndSeRequest(kRoomSoundCategory, r.startSound, &lift->position.x, 0, 0, nullptr);
    float speed = 100.0f;
    for (;;) {
      const float left = std::fabs(offset);
      // The speed never drops below 10, so the lift cannot come to rest short of the stop.
      if (left <= slow) speed = speed - 2.0f < 10.0f ? 10.0f : speed - 2.0f;
      // The last move is cut to the distance left, which brings the offset to exactly 0 and ends
      // the loop.
      const float move = speed < left ? speed : left;
      offset -= sign * move;
      PlaceLift(lift, r, offset);
      // The same change of y that the lift has just made, so the camera moves along with it.
      g_CamWorldShift = Vec4{0.0f, -sign * move, 0.0f, 0.0f};
      EvtWait(1);
      if (offset * sign <= 0.0f) break;
    }
    g_CamWorldShift = Vec4{};  // the camera stops moving with the lift
    if (handle) SceSoundPortGet().SndSeStop(handle);
    PlaySound(kRoomSoundCategory, r.stopSound, &lift->position.x);
    PlaceLift(lift, r, 0.0f);
    if (player) ModelSetRot(player, &r.playerRotation);
    ShakeLift(lift, r, 0.0f);
  }
  sw.game.status3 &= ~kStatus3LiftRide;
  g_SceRideWord &= ~SCE_RIDE_RUNNING;
  if (player) player->flags |= kUnitFlagShown;
  SceEventUnlock(0);
  EvtTaskEnd();
}

// ---- Leaving the room ---------------------------------------------------------------------------------

void SceRoomLeave() {
  EvtTaskKillAll();
  EvtReleaseAll();
  SceOneShotTableClear();
  // The saved values are dropped and not restored: the tasks they belong to were killed above, and
  // the next event has to save afresh.
  g_com.flagsSaved = false;
  g_com.modeAttributes = g_com.lockAttributes = 0;
  g_com.modeTask = g_com.lockTask = nullptr;
}
