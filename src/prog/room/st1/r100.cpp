// Room 0x100, the first room of stage 1, played in two halves split by room flag 10. In the first the
// room is quiet: two actor models answer a button press, a scripted character stands in the room,
// cut-scenes are tied to areas and door 2 is held open. When the scripted character dies, r100s20
// plays and the room takes its late layout for good: the placements are bound, the door closes, the
// vault panels open and the music follows the enemies' alert.
#include <cstring>

#include "prog/effect/area/eff_area.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/script.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/menu/mes/mes.h"
#include "prog/menu/subscreen/ss_comm_call.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/vault/em_vault_panel.h"
#include "prog/room/frame/room_frame.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/frame/room_surface.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/datactrl.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/emitter/snd_emitter.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/movie/movie.h"
#include "prog/sound/music/bgm.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/target/render_tex.h"

namespace {

// Each room flag of this file is read and set under this number through Flag and SetFlag, and
// BgmSetRoomSoundSet takes it too.
constexpr uint16_t kRoom = 0x100;

// Room flags.
enum : uint32_t {
  kFlagArea6 = 0,
  kFlagArea7Or8 = 1,
  // Set by Area10Event before r100s03 plays. It releases the first loops of DoorTask and
  // MusicTask, and on a later entry it makes R100Init leave area 10 without its event.
  kFlagScene03 = 3,
  // Set by PanelTask once the alarm flag is clear in the second half. DoorTask then releases the
  // door, and MusicTask stops playing without a nearby enemy.
  kFlagLateReleased = 4,
  // WatchEvent sets it after the late units, areas and objects are in place, because the tasks
  // waiting on it go on to read those units.
  kFlagSecondHalf = 10,
  kFlagStreamsFaded = 12,
  kFlagFirstEntry = 13,
  // Set before r100s30 starts, so area 1 plays that scene once and answers with a message
  // afterwards.
  kFlagScene30 = 14,
  kFlagMovie = 15,
};
// Status, system, global and progress flags the room reads or writes.
enum : uint32_t {
  kStatusPromptReady = 64,
  kStatusSceneHold = 52,
  kStatusScene115 = 115,
  kStatusArea13 = 19,
  kSysFlagNoFirstScene = 25,
  kSysFlagFirstEntry = 46,
  kGlobalDoorAlert = 0,
  kGlobalStream = 2,
  kGlobalAlarmOn = 64,
  kGlobalActorOne = 65,
  kProgressLateArea1 = 90,
  kProgressSecondHalf = 17,
};
enum : uint32_t { kPadAction = 0x80 };
enum : uint32_t { kPlaceFlagScripted = 0x1, kPlaceFlagReleased = 0x80 };
enum : uint8_t { kModuleScripted = 0x12, kModule2A = 0x2A, kModule21 = 0x21 };
enum : int { kDoor = 2, kPanelA = 0, kPanelB = 1 };
// Marks that no prompt sound has been started yet; ActorScene tests for it before it stops the
// sound.
constexpr uint32_t kNoPromptSound = 0xFFFFFFFFu;
constexpr uint32_t kScriptedTextureEntry = 596;

// The placements the late half binds, in the work block's order; entry 3 takes part only above
// difficulty mode 3.
constexpr int kLateEntries[] = {3, 4, 5, 18, 19, 38, 39};
// The order of kLateEntries fixes the index that Late takes: 0 to 2 are entries 3, 4 and 5, the
// three that the door, the panels and WatchEvent look at. A new entry therefore belongs at the
// end.
constexpr int kLateCount = sizeof kLateEntries / sizeof kLateEntries[0];
constexpr int kEntryHard = 3;

// The room's work block (the units kept with their slot serials).
struct R100Work {
  RenderTexSlot* surfaceSlot;
  RoomUnitRef scripted;
  RoomUnitRef late[kLateCount];
  RoomUnitRef obm2a00, obm2d00, actorOne, actorTwo, obm4100;
  // Frames left of the prompt motion. While it is above zero R100Frame accepts no new button
  // press.
  int32_t promptCountdown;
  uint32_t promptSound;
  // PlayMotion hands out pointers to these, so they live in the work block and not on the stack of
  // R100Init.
  MotionData standOne, standTwo, promptOne, promptTwo;
};
// Set by RoomWorkTake in R100Init; R100Frame does nothing while it is null.
R100Work* g_work = nullptr;

// The surface set-up's material override.
RoomSurfaceRecord g_surfaceOverride;

bool HardMode() { return g_SystemWork->game.difficultyMode > 3; }
bool Flag(uint32_t n) { return RoomFlagTest(n, kRoom) != 0; }
void SetFlag(uint32_t n) { RoomFlagSet(n, kRoom); }

// Looks the unit up anew from its reference on each call, so callers fetch it again after a wait
// and test for null instead of keeping the pointer.
EnemyBase* Unit(const RoomUnitRef& ref) { return RoomUnit<EnemyBase>(ref); }
ModelObject* Model(const RoomUnitRef& ref) { return RoomUnit<ModelObject>(ref); }
// The late unit of an entry, null for entry 3 below difficulty mode 4.
EnemyBase* Late(int i) { return (i == 0 && !HardMode()) ? nullptr : Unit(g_work->late[i]); }

void PauseRun(ModelObject* m, int on) {
  if (m) m->SetPauseRun(on);
}
void Place(ModelObject* m, const Vec4& position, const Vec4& rotation) {
  if (!m) return;
  ModelSetPos(m, &position);
  ModelSetRot(m, &rotation);
}
// Clears the bound flag but leaves the object itself in existence, so its reference in the work
// block can still be looked up.
void Hide(ModelObject* m) {
  if (m) m->flags &= ~UNIT_DATA_BOUND;
}
// Scales one part evenly and keeps w at 1; a scale of 0 shrinks the part to nothing. The callers
// run ModelCalcPartMatrices after their last change, so that the part matrices take up the new
// scales.
void PartScale(ModelObject* m, int part, float scale) {
  if (ModelPart* p = RoomModelPart(m, part)) p->scale = Vec4{scale, scale, scale, 1.0f};
}
// Turns the player about the vertical axis only and runs Update at once, so the new place is
// worked through before the caller goes on.
void PlacePlayer(const Vec4& position, float yaw) {
  if (!g_PlayerUnit) return;
  const Vec4 rotation{0.0f, yaw, 0.0f, 0.0f};
  Place(g_PlayerUnit, position, rotation);
  g_PlayerUnit->Update();
}

// A room data block's model and texture as a set object, with its drawing model; null when either
// block is absent or the object cannot be made.
// An actor model's blocks and drawing models: its model (texture block 31), its second model data.
struct ActorBlocks {
  int model;
  const char* drawing;
  int secondModel, secondTexture;
  const char* secondDrawing;
};
// Blocks 30 and 32 are the numbers under which R100Init registers these two models as event
// blocks; both actors share texture block 31.
constexpr ActorBlocks kActorOne{30, "XFile\\Em\\pl07\\pl0700.pmd", 33, 34, "XFile\\Em\\pl07\\pl0701.pmd"};
constexpr ActorBlocks kActorTwo{32, "XFile\\Em\\pl07\\pl0700a.pmd", 35, 36, "XFile\\Em\\pl07\\pl0701a.pmd"};

ModelObject* CreateObject(int modelBlock, int textureBlock, const Vec4& at, const Vec4& rotation,
                          const char* drawing) {
  uint32_t modelLength = 0, textureLength = 0;
  uint8_t* model = RoomDataBlock(modelBlock, &modelLength);
  uint8_t* texture = RoomDataBlock(textureBlock, &textureLength);
  // Tested before the creation call, so a room without one of the two blocks gives null and no
  // half-made object.
  if (!model || !texture) return nullptr;
  ModelObject* o = ROOM_CALL(SetObjCreate, model, modelLength, texture, textureLength, &at, &rotation, nullptr, 1);
  if (o && drawing) ModelPmdAttach(drawing, o, nullptr, MODEL_PMD_CLASS_ROOM);
  return o;
}

// A motion of the room data, bound once; false (nothing set) when the block is absent or refused.
bool BindMotion(MotionData* out, int block) {
  uint32_t length = 0;
  const uint8_t* bytes = RoomDataBlock(block, &length);
  return bytes && MotionDataBind(out, bytes, length, "r100") == 1;
}
// A motion whose block could not be bound has a null base; the model then simply keeps the motion
// it has. The blend is 0 when an actor is created and 10 when the prompt changes it.
void PlayMotion(ModelObject* m, const MotionData& data, uint32_t blend) {
  if (m && data.base) MotSet(m, &m->motion, &data, nullptr, blend, 5, 0);
}

EnemyBase* Spawn(int entry) {
  RoomTrace("EmSpawnSetEntry %d", entry);
  return EmSpawnSetEntry(entry, 1);
}

// ---- The late half ---------------------------------------------------------------------------------

void LateBind() {
  // Spawns each late entry into the slot of the same index. Below difficulty mode 4 entry 3 is
  // skipped and slot 0 stays unset, which is why Late answers null for index 0 there.
  for (int i = 0; i < kLateCount; ++i) {
    if (kLateEntries[i] == kEntryHard && !HardMode()) continue;
    RoomUnitSet(&g_work->late[i], Spawn(kLateEntries[i]));
  }
}

// Spawns the further late placements, which are not kept in the work block. Entries 6, 7 and 8
// come only while the playthrough count is 0, each with its own scripted motion: for i = 2 that is
// entry 8 with block 42.
void LateSpawn() {
  for (int entry : {9, 10, 11, 12, 13, 14, 29}) Spawn(entry);
  if (g_SystemWork->game.playthroughCount != 0) return;
  const int motions[] = {40, 41, 42};
  for (int i = 0; i < 3; ++i) {
    EnemyBase* unit = Spawn(6 + i);
    uint32_t length = 0;
    const uint8_t* motion = RoomDataBlock(motions[i], &length);
    // A unit whose motion block is absent still stays spawned, just without the scripted motion.
    if (unit && motion) EmCommonSetScriptMotion(unit, motion, length, 0, 0, 0);
  }
}

// Gives the room its late appearance, both right after r100s20 and on a later entry. It moves the
// two objects that R100Init has made, so it must run after their creation.
void LateLook() {
  if (ModelObject* a = Model(g_work->obm2a00)) {
    Place(a, {-120225.0f, -14319.0f, -2131.0f, 1.0f}, {-0.1594f, 0.8932f, 3.4666f, 0.0f});
    // R100Init hides parts 11, 13 and 15. Here 15 comes back to full size, while 12, 14 and 16
    // disappear along with 11 and 13.
    for (int part : {11, 12, 13, 14, 16}) PartScale(a, part, 0.0f);
    PartScale(a, 15, 1.0f);
    ModelCalcPartMatrices(a);
  }
  Place(Model(g_work->obm2d00), {-120022.0f, -14319.2725f, 5740.0f, 1.0f}, {5.0497f, 0.0909f, -1.1018f, 0.0f});
  for (int area : {4, 38, 39, 5, 37}) AreaEnable(area, 0);
  // The reverse of the set-object choice R100Init makes at the start: 35 and 68 go, 55 and 56
  // appear.
  SetObjShow(35, 0), SetObjShow(68, 0), SetObjShow(55, 1), SetObjShow(56, 1);
  // On an entry in the second half the actors are not created, so these lookups find nothing and
  // Hide passes over them.
  Hide(Model(g_work->actorOne));
  Hide(Model(g_work->actorTwo));
}

// ---- Area events -----------------------------------------------------------------------------------

void MessageUnderCamera(int camera, int message) {
  // Runs inside an event task, since it waits until the camera has finished its move. The camera
  // goes back to the area's own before the lock is lifted, so the player does not regain control
  // under the message camera.
  SceEventLock(0);
  CamSetById(static_cast<uint8_t>(camera));
  RoomMessage(message, SCE_STYLE_CAMERA);
  while (!CamMoveDone()) EvtWait(1);
  CamReturnToArea(0);
  SceEventUnlock(0);
}

// The first call plays r100s30; later calls show message 40 under camera 9. Both paths end the
// running task themselves, so a caller such as Area24Event must return without ending it again.
void Area1Event(uint32_t) {
  if (Flag(kFlagScene30)) {
    PauseRun(Model(g_work->obm2a00), 1);
    PauseRun(Model(g_work->obm2d00), 1);
    MessageUnderCamera(9, 40);
    EvtTaskEnd();
    return;
  }
  SetFlag(kFlagScene30);
  // Saved before the scene, which may move the player; the position is put back once the scene is
  // over.
  const Vec4 back = g_PlayerUnit ? g_PlayerUnit->position : Vec4{};
  SceEventLock(0);
  // The stop is requested and then waited for, so this music has ended before the scene begins.
  if (BgmIsActive(1, 10, 16)) {
    RoomTrace("BgmPlay 1 10 %u 0 0", static_cast<unsigned>(BGM_STOP));
    BgmPlay(1, 10, BGM_STOP, 0, 0);
    while (BgmIsActive(1, 10, 16)) EvtWait(1);
  }
  BgmRoomStop(3);
  PauseRun(Model(g_work->obm2a00), 1);
  PauseRun(Model(g_work->obm2d00), 1);
  RoomPlayScene("event/evd/r100s30.evd", 0);
  SceEventUnlock(0);
  if (g_PlayerUnit) PlacePlayer(back, g_PlayerUnit->rotation.y);
  EvtTaskEnd();
}

// Three answers by progress: message 15 in the first half, message 14 under camera 8 once r100s30
// has played, and otherwise the scene itself through Area1Event, which also ends the task.
void Area24Event(uint32_t argument) {
  if (!Flag(kFlagSecondHalf)) {
    RoomMessage(15, 0);
  } else if (Flag(kFlagScene30)) {
    MessageUnderCamera(8, 14);
  } else {
    Area1Event(argument);
    return;
  }
  EvtTaskEnd();
}

// DoorTask switches this area on while the door is being closed and off again when the door is
// released.
void Area11Event(uint32_t) {
  RoomSound(41, nullptr);
  RoomMessage(11, 0);
  EvtTaskEnd();
}

void Area12Event(uint32_t) {
  RoomMessage(12, 0);
  EvtTaskEnd();
}

// Handler of the area that WatchEvent lays around the scripted character: the camera turns to the
// character for message 13 and then returns to the area.
void UnitPromptEvent(uint32_t) {
  ModelObject* unit = Model(g_work->scripted);
  CamFocusPlayerParts(unit);
  SceEventLock(1);
  PauseRun(unit, 1);
  RoomMessage(13, SCE_STYLE_CAMERA);
  SceEventUnlock(0);
  CamReturnToAreaEx();
  EvtTaskEnd();
}

void MovieEvent(uint32_t) {
  // The area goes off on each call, while room flag 15 keeps the movie itself to a single showing.
  AreaEnable(21, 0);
  if (!Flag(kFlagMovie)) {
    SetFlag(kFlagMovie);
    SceEventLock(0);
    PlacePlayer({-80540.0f, -8.0f, -12073.0f, 1.0f}, 2.99f);
    ROOM_CALL(MovieStart, "movie/r100c00.sfd", 0);
    EvtWait(1);
    SceEventUnlock(0);
    SndAmbienceDuck(0, 0);
  }
  EvtTaskEnd();
}

// Areas 25, 26 and 27: the actor models' scenes of the first half.
void ActorScene(int area) {
  // Returns without ending the task, which is why each of the three area handlers calls EvtTaskEnd
  // after it.
  if (Flag(kFlagSecondHalf)) return;
  ModelObject* one = Model(g_work->actorOne);
  ModelObject* two = Model(g_work->actorTwo);
  PauseRun(Model(g_work->obm2a00), 1);
  const char* scene = "event/evd/r100s41.evd";
  // Area 25 lets actor one run during the pause and not actor two, area 26 the other way round,
  // and area 27 neither; area 27 also moves the player and changes the draw class of obm2a00.
  if (area == 25) {
    PauseRun(one, 1), PauseRun(two, 0);
  } else if (area == 26) {
    PauseRun(two, 1), PauseRun(one, 0);
    scene = "event/evd/r100s43.evd";
  } else {
    PlacePlayer({-112251.0f, -193.0f, -4420.0f, 1.0f}, g_PlayerUnit ? g_PlayerUnit->rotation.y : 0.0f);
    if (ModelObject* a = Model(g_work->obm2a00)) a->drawClass = 1;
    PauseRun(one, 0), PauseRun(two, 0);
    scene = "event/evd/r100s44.evd";
  }
  // The status flag stays up for the whole scene and comes down only after the actors' and
  // objects' pause settings are back to 0.
  StatFlagSet(kStatusSceneHold);
  // Silences a prompt line that may still be sounding, so that it does not run on into the scene.
  if (g_work->promptSound != kNoPromptSound) RoomTrace("SndSeStop %u", g_work->promptSound), SndSeStop(g_work->promptSound);
  RoomPlayScene(scene, EVT_PLAY_KEEP_FILE);
  SndAmbienceDuck(0, 0);
  PauseRun(one, 0), PauseRun(two, 0);
  PauseRun(Model(g_work->obm2a00), 0);
  PauseRun(Model(g_work->obm2d00), 0);
  StatFlagClear(kStatusSceneHold);
}
void Area25Event(uint32_t) { ActorScene(25), EvtTaskEnd(); }
void Area26Event(uint32_t) { ActorScene(26), EvtTaskEnd(); }
void Area27Event(uint32_t) { ActorScene(27), EvtTaskEnd(); }

// Plays the stream beside Area22Event's message. It ends when the state test fails or when
// Area22Event raises the global stream flag after the message, whichever comes first; then the
// room music fades to 45.
void StreamTask(uint32_t) {
  BgmRoomFadeTo(1, 200);
  const int channel = ROOM_CALL(BgmPlay, 0, 18, BGM_START, 0, 0);
  while (BgmCheckState(channel, 22) && !FlagArrayTest(kGlobalStream)) EvtWait(1);
  BgmControl(channel, BGM_CONTROL_STOP, 0, 0);
  BgmRoomFadeTo(45, 200);
  EvtTaskEnd();
}

void Area22Event(uint32_t) {
  // Cleared before the task starts: a flag left up by an earlier visit would end the stream's wait
  // loop at once.
  FlagArrayClear(kGlobalStream);
  RoomTaskStart(StreamTask, 0, ROOM_TASK_SYSTEM_PAUSE);
  SceMessageEx(47, 11, -1, 0);
  FlagArraySet(kGlobalStream);
  EvtTaskEnd();
}

void Area34Event(uint32_t) {
  BgmRoomFadeTo(45, 400);
  EvtTaskEnd();
}
void Area35Event(uint32_t) {
  BgmRoomFadeBack(400);
  EvtTaskEnd();
}

// Plays r100s03 once: the area goes off, and room flag 3 keeps R100Init from setting this event
// again on a later entry.
void Area10Event(uint32_t) {
  SceEventLock(0);
  AreaEnable(10, 0);
  SetFlag(kFlagScene03);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  EvtWait(2);
  RoomPlayScene("event/evd/r100s03.evd", 0);
  StatFlagClear(kStatusScene115);
  // Raised again after the scene and held while the character and the player are moved to their
  // new places; it is cleared one frame after both stand there.
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  EvtWait(2);
  if (EnemyBase* unit = Unit(g_work->scripted)) {
    unit->placeFlags |= kPlaceFlagScripted;
    Place(unit, {-79116.0f, 860.0f, -38890.0f, 1.0f}, {0.0f, -1.39f, 0.0f, 0.0f});
  }
  PlacePlayer({-82910.0f, 860.0f, -38480.0f, 1.0f}, 1.75f);
  EvtWait(1);
  SysFlagClear(ROOM_SYS_FLAG_SCENE);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// The late areas and the prompt on the scripted character.
void LateAreas() {
  // Turns the areas over to the second half. R100Init calls it after setting the handlers of areas
  // 12, 25 and 26, so that their switching off comes last.
  AreaEnable(12, 0), AreaEnable(25, 0), AreaEnable(26, 0);
  RoomAreaSet(24, Area24Event, ROOM_TASK_PLAIN);
  AreaEnable(28, 1);
  AreaEnable(30, 0);
}

// Started through EvtWatchDead on the scripted character; carries the room from the first half to
// the second. It takes a handle and not a pointer, because the unit may go away while the task
// waits.
void WatchEvent(uint32_t handle) {
  auto* unit = static_cast<EnemyBase*>(AreaUnitFromHandle(handle));
  if (unit) {
    unit->SetPauseRun(0);
    while (AreaUnitFromHandle(handle) && (unit->stateBits & (1u << 5))) EvtWait(1);
  }
  while (!ScePlayerIsFree()) EvtWait(1);
  SceEventLock(0);
  BgmRoomStop(0);
  DataCtrlSetMode(0);
  // The late units are spawned before the scene, so the loop after it can already reach them
  // through Late.
  LateBind();
  RoomPlayScene("event/evd/r100s20.evd", 0);
  StatFlagClear(kStatusScene115);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  // Covers entries 3, 4 and 5. Entry 3, null below difficulty mode 4, only has its pause setting
  // cleared; the other two are also flagged as scripted and get start kind 0 in their set entry,
  // if they have one.
  for (int i = 0; i < 3; ++i) {
    EnemyBase* u = Late(i);
    if (!u) continue;
    u->SetPauseRun(0);
    if (i == 0) continue;
    u->placeFlags |= kPlaceFlagScripted;
    if (uint8_t* entry = EmGetSetEntry(u)) entry[EM_SET_ENTRY_START_KIND] = 0;
  }
  LateLook();
  EvtWait(1);
  LateSpawn();
  if (ModelObject* scripted = Model(g_work->scripted)) {
    // A square 1500 units on a side around the character's own origin, in which UnitPromptEvent
    // answers.
    const Vec4 corners[4] = {{-750, 0, -750, 1}, {750, 0, -750, 1}, {750, 0, 750, 1}, {-750, 0, 750, 1}};
    AreaAddOnUnit(scripted, corners, 1000.0f, 1, 8, 1, 1, 0.0f, 0.0f, 1, 20, UnitPromptEvent, 0, 2);
  }
  RoomAreaSet(1, Area1Event, ROOM_TASK_PLAIN);
  AreaEnable(1, 1);
  EffAreaGroupSet(17, 1);
  LateAreas();
  // Comes after the binding and the new layout: from here on the door, panel and music tasks leave
  // their waits and use the late units.
  SetFlag(kFlagSecondHalf);
  GameProgressFlagSet(kProgressSecondHalf);
  SysFlagClear(ROOM_SYS_FLAG_SCENE);
  DataCtrlSetMode(1);
  SceEventUnlock(0);
  ROOM_CALL(SsCommCall, 1, 0, -81500.0f, 860.0f, -38900.0f, 1.6f);
  EvtTaskEnd();
}

// ---- Event tasks -----------------------------------------------------------------------------------

void FirstEntryEvent(uint32_t) {
  SceEventLock(0);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  EvtWait(1);
  SetObjShow(68, 0);
  StatFlagSet(kStatusSceneHold);
  SysFlagSet(kSysFlagFirstEntry);
  // Read once, so the scene and the call after it are decided by the same value.
  const bool noScene = SysFlagTest(kSysFlagNoFirstScene) != 0;
  if (noScene || GameProgressFlagTest(ROOM_PROGRESS_SCENE_SKIPPED))
    SysFlagClear(ROOM_SYS_FLAG_SCENE);
  else
    RoomPlayScene("event/evd/r100s40.evd", 0);
  SetObjShow(68, 1);
  StatFlagClear(kStatusSceneHold);
  PlacePlayer({-99685.0f, -484.0f, -1343.0f, 1.0f}, 2.246f);
  SceEventUnlock(0);
  SysFlagClear(kSysFlagFirstEntry);
  // The skipped flag is tested a second time because Scene40 may have set it during the scene just
  // played; a skipped scene is not followed by this call.
  if (!noScene && !GameProgressFlagTest(ROOM_PROGRESS_SCENE_SKIPPED)) ROOM_CALL(SsCommCall, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f);
  ROOM_CALL(SsCommMarkHeard, 0);
  // R100Init switched this emitter off before starting the task, so it stays silent until the
  // opening is over.
  SndEmitterEnable(2, 1);
  BgmSetRoomSoundSet(kRoom, 1);
  SndAmbienceStart(0, 0);
  SndAmbienceStart(1, 0);
  EvtTaskEnd();
}

// Holds the door open until r100s03, then until an alert, then keeps closing it until PanelTask
// sets room flag 4, and finally releases it. On an entry with flags 3 and 4 already set the loops
// fall through and the door is released at once.
void DoorTask(uint32_t) {
  EnemyBase* door = nullptr;
  if (!EtcGetDoor(kDoor, &door)) return EvtTaskEnd();
  while (!Flag(kFlagScene03)) {
    ROOM_CALL(EmDoorSetOpen, door, 0);
    EvtWait(1);
  }
  // Cleared here so that only alerts raised after r100s03 has begun can close the door.
  FlagArrayClear(kGlobalDoorAlert);
  bool alerted = false;
  while (!Flag(kFlagLateReleased)) {
    // An alert found among the late enemies is acted on at the next turn, one frame after it was
    // seen. Sound 40 is added only while the alarm flag is up.
    if (FlagArrayTest(kGlobalDoorAlert) || alerted) {
      if (FlagArrayTest(kGlobalAlarmOn)) RoomSound(40, &door->position);
      break;
    }
    if (Flag(kFlagSecondHalf))
      for (int i = 0; i < 3; ++i)
        if (EnemyBase* u = Late(i)) alerted |= EmCommonIsAlert(u) == 1;
    EmDoorSetOpen(door, 0);
    EvtWait(1);
  }
  // Asks for the closing anew each frame. Area 11 with its sound and message comes on at the
  // twentieth frame, and only once because the counter runs on.
  for (int frame = 1; !Flag(kFlagLateReleased); ++frame) {
    ROOM_CALL(EmDoorClose, door);
    if (frame == 20) AreaEnable(11, 1);
    EvtWait(1);
  }
  AreaEnable(11, 0);
  ROOM_CALL(EmDoorRelease, door);
  EvtTaskEnd();
}

void PanelAllow(EnemyBase* panel, int allow, int which) {
  RoomTrace("EmVaultPanelAllow %d %d", allow, which);
  EmVaultPanelAllow(panel, allow, which);
}

// Holds both vault panels shut until the second half, then opens them and waits for the alarm flag
// to fall. This is the one place that sets room flag 4, on which DoorTask and MusicTask depend.
void PanelTask(uint32_t) {
  EnemyBase* a = nullptr;
  EnemyBase* b = nullptr;
  if (!EtcGetVaultPanel(kPanelA, &a) || !EtcGetVaultPanel(kPanelB, &b)) return EvtTaskEnd();
  while (!Flag(kFlagSecondHalf)) {
    EmVaultPanelAllow(a, 0, 0), EmVaultPanelAllow(b, 0, 0);
    EvtWait(1);
  }
  // Both panels let everybody through: the player and the partner, and the enemies.
  PanelAllow(a, 1, 0), PanelAllow(b, 1, 0);
  // The alarm flag is tested before the first wait, so if it is already down the release follows
  // in the same frame as the opening.
  while (!Flag(kFlagLateReleased)) {
    if (!FlagArrayTest(kGlobalAlarmOn)) {
      SetFlag(kFlagLateReleased);
      for (int i = 0; i < 3; ++i)
        if (EnemyBase* u = Late(i)) u->placeFlags |= kPlaceFlagReleased;
      break;
    }
    EvtWait(1);
  }
  EvtTaskEnd();
}

// Whether a late enemy is alert within 30000 units of the player (horizontally).
bool EnemyNear() {
  // Looks at all the late units, not just the first three, and gives false without a player.
  if (!g_PlayerUnit) return false;
  for (int i = 0; i < kLateCount; ++i) {
    EnemyBase* u = Late(i);
    if (!u || EmCommonIsAlert(u) != 1) continue;
    const float dx = u->position.x - g_PlayerUnit->position.x, dz = u->position.z - g_PlayerUnit->position.z;
    // Compares squares, which saves the root: 30000 squared is 900000000. With dx 18000 and dz
    // 24000 the sum is exactly that, so the enemy does not count; it has to be closer.
    if (dx * dx + dz * dz < 900000000.0f) return true;
  }
  return false;
}

// Before r100s03 repeats a sound while the alarm flag is up; in the second half it starts and
// stops the room music. The last loop has no end of its own.
void MusicTask(uint32_t) {
  int countdown = 60 + static_cast<int>(MathRand() % 45);
  while (!Flag(kFlagScene03)) {
    // The alarm flag is tested first, so the countdown stands still while the alarm is off.
    if (FlagArrayTest(kGlobalAlarmOn) && --countdown <= 0) {
      // A remainder of 10, for example, gives 5 * (36 + 10) = 230 frames to the next sound.
      countdown = 5 * (36 + static_cast<int>(MathRand() % 30));
      const Vec4 at{-78589.0f, 860.0f, -36700.0f, 1.0f};
      RoomSound(0, &at);
    }
    EvtWait(1);
  }
  // True when the second half has not begun yet at this point. The music then plays from the start
  // of that half without an enemy near, until the first one comes near or room flag 4 is set;
  // after that it follows EnemyNear alone.
  bool always = Flag(kFlagSecondHalf) != 0 ? false : true;
  while (!Flag(kFlagSecondHalf)) EvtWait(1);
  bool playing = false;
  for (;;) {
    const bool near = EnemyNear();
    if (Flag(kFlagLateReleased)) always = false;
    if (always) {
      if (near) always = false;
      else BgmRoomPlay(1, 0, 1), playing = true;
    }
    if (!always) {
      if (near) {
        BgmRoomPlay(1, 0, 1);
        playing = true;
      } else if (playing) {
        ROOM_CALL(BgmRoomStop, 3);
        playing = false;
        // Holds off the next check after a stop, so an enemy coming and going at the edge of the
        // range does not restart the music at once.
        EvtWait(150);
      }
    }
    EvtWait(1);
  }
}

// ---- Set-up pieces ---------------------------------------------------------------------------------

// Set objects 0 and 1 wear the surface with the override's draw byte.
constexpr uint8_t kSurfaceDrawMode = 240;
void SurfaceSetUp() { RoomSurfaceSetUp(&g_work->surfaceSlot, &g_surfaceOverride, 0, {0, 1}, kSurfaceDrawMode); }

// The scripted character's placement record (id 0x12, a quarter turn, at (-77630, 860, -36500)).
void ScriptedEntry(uint8_t entry[EM_SET_ENTRY_SIZE]) {
  // Cleared first, so the fields not written below are zero.
  std::memset(entry, 0, EM_SET_ENTRY_SIZE);
  entry[EM_SET_ENTRY_ID] = kModuleScripted;
  entry[EM_SET_ENTRY_START_KIND] = 19;
  const uint32_t flags = 0x21000020u;
  std::memcpy(entry + EM_SET_ENTRY_FLAGS, &flags, 4);
  // The record holds positions in tenths of the world's units: -7763 stands for -77630 and 86 for
  // 860.
  const int16_t hp = 500, position[3] = {-7763, 86, -3650}, angles[3] = {0, 8192, 0};
  const uint32_t last = 10;
  std::memcpy(entry + EM_SET_ENTRY_HP, &hp, 2);
  std::memcpy(entry + EM_SET_ENTRY_POSITION, position, 6);
  std::memcpy(entry + EM_SET_ENTRY_ROTATION, angles, 6);
  std::memcpy(entry + 28, &last, 4);
}

// Remembers a skipped opening scene as a progress flag, which FirstEntryEvent reads both before
// and after playing it.
void Scene40(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_SKIPPED) GameProgressFlagSet(ROOM_PROGRESS_SCENE_SKIPPED);
}
void SceneEmpty(EventInstance*, uint32_t) {}

// The actor's second model data from its blocks, its drawing model on the first's bone matrices; a
// missing or refused block is named and the actor goes on without it.
void AddSecondModel(ModelObject* actor, const ActorBlocks& b) {
  uint32_t modelLength = 0, textureLength = 0;
  uint8_t* model = RoomDataBlock(b.secondModel, &modelLength);
  uint8_t* texture = RoomDataBlock(b.secondTexture, &textureLength);
  // Creation is tried only with both blocks present, so an absent block and a refused one come out
  // as the same null.
  ModelData* node = model && texture ? ModelDataCreate(g_DataPool, model, modelLength, texture, textureLength) : nullptr;
  if (!node) return RoomFault("second model blocks %d and %d", b.secondModel, b.secondTexture);
  ModelAddData(actor, node);
  ModelPmdAttach(b.secondDrawing, actor, node, MODEL_PMD_CLASS_ROOM);
}

// The actor model of the first half: a model, its drawing model, its second model data and its
// standing motion.
ModelObject* CreateActor(const ActorBlocks& b, const MotionData& stand) {
  // The same place and turn at which R100Init creates obm2a00, so both actors and that object
  // share one origin.
  const Vec4 at{-102497.0f, -687.0f, 1953.0f, 1.0f}, rotation{0.0f, 0.8123f, 0.0f, 0.0f};
  ModelObject* actor = CreateObject(b.model, 31, at, rotation, b.drawing);
  if (!actor) return nullptr;
  AddSecondModel(actor, b);
  actor->drawClass = 4;
  PlayMotion(actor, stand, 0);
  actor->SetPauseRun(0);
  return actor;
}

}  // namespace

// Builds the room for whichever half room flag 10 names. The order matters: objects before the
// look that moves them, motions before the actors that play them, and late units before the tasks
// that read them.
void R100Init() {
  SysFlagClear(ROOM_SYS_FLAG_SCENE);
  if (!RoomWorkTake(&g_work)) return;
  g_work->promptSound = kNoPromptSound;
  for (uint8_t id : {kModuleScripted, kModule2A, kModule21}) ROOM_CALL(ReadModuleGet, id, nullptr, 0);
  const Vec4 zero{};
  if (ModuleSlot* scripted = ReadModuleFind(kModuleScripted)) {
    const Vec4 at{45442.0f, -430.0f, -8800.0f, 1.0f};
    if (ModelObject* o = CreateObject(43, 44, at, zero, "XFile\\Obj\\obm\\obm4100.pmd")) {
      o->flags |= UNIT_FIXED_BOUND;
      RoomUnitSet(&g_work->obm4100, o);
    }
    // The second object: block 45 with the texture pack of the character's package entry.
    uint32_t modelLength = 0, textureLength = 0;
    uint8_t* model = RoomDataBlock(45, &modelLength);
    // The texture comes out of the character module's own data, so this object can be made only
    // when that module was found.
    auto* texture = const_cast<uint8_t*>(
        DataPackSlotSized(scripted->data, scripted->dataSize, kScriptedTextureEntry, &textureLength));
    if (model && texture) {
      if (ModelObject* o = ROOM_CALL(SetObjCreate, model, modelLength, texture, textureLength, &at, &zero, nullptr, 1)) {
        o->flags |= UNIT_FIXED_BOUND;
        ModelPmdAttach("XFile\\Obj\\obm\\obm4101.pmd", o, nullptr, MODEL_PMD_CLASS_ROOM);
      }
    }
    EffAreaGroupSet(18, 1);
  }
  SetObjShow(55, 0), SetObjShow(56, 0), SetObjShow(35, 1), SetObjShow(68, 1);
  SurfaceSetUp();
  AreaEnable(1, 0);
  // Read once, so the whole set-up follows one half.
  const bool late = Flag(kFlagSecondHalf);
  if (!late) {
    uint8_t entry[EM_SET_ENTRY_SIZE];
    ScriptedEntry(entry);
    RoomUnitSet(&g_work->scripted, ROOM_CALL(EmSpawnFromEntry, entry));
    // These block numbers match the ones kActorOne, kActorTwo and obm2a00 are created from, so the
    // scenes' file names lead to the same room data.
    RoomEventBlockRegister("em/pl07/pl0700a.bin", 32);
    RoomEventBlockRegister("em/pl07/pl0700.bin", 30);
    RoomEventBlockRegister("em/pl07/pl0700.tpl", 31);
    RoomEventBlockRegister("obj/objmodel/obm2a00.bin", 23);
    RoomEventBlockRegister("obj/objmodel/obm2a00.tpl", 24);
  }
  EvtRegisterFunc("evt_r100s03_func", SceneEmpty);
  EvtRegisterFunc("evt_r100s20_func", SceneEmpty);
  EvtRegisterFunc("evt_r100s40_func", Scene40);

  ModelObject* a = CreateObject(23, 24, {-102497.0f, -687.0f, 1953.0f, 1.0f}, {0.0f, 0.8123f, 0.0f, 0.0f},
                                "XFile\\Obj\\obm\\obm2a00.pmd");
  // Without this object the set-up stops here, before the area events and tasks below are put in
  // place; the same holds for obm2d00 and, in the first half, the two actors.
  if (!a) return;
  RoomUnitSet(&g_work->obm2a00, a);
  if (ModelPart* p = RoomModelPart(a, 10)) p->rotation.x = 0.4363f;
  for (int part : {11, 13, 15}) PartScale(a, part, 0.0f);
  ModelCalcPartMatrices(a);
  a->flags |= UNIT_ROOM_LIT;
  a->SetPauseRun(0);
  ModelObject* d = CreateObject(25, 26, {-60821.0f, -55.0f, -17230.0f, 1.0f}, {0.0f, -1.501f, 0.0f, 0.0f},
                                "XFile\\Obj\\obm\\obm2d00.pmd");
  if (!d) return;
  RoomUnitSet(&g_work->obm2d00, d);
  d->flags |= UNIT_ROOM_LIT;
  d->SetPauseRun(0);

  if (late) {
    LateLook();
    LateSpawn();
    RoomAreaSet(1, Area1Event, ROOM_TASK_PLAIN);
    AreaEnable(1, 1);
  } else {
    EffAreaGroupSet(17, 0);
    // Bound before the actors are created, because CreateActor starts the standing motion straight
    // away.
    BindMotion(&g_work->standOne, 37), BindMotion(&g_work->standTwo, 38);
    BindMotion(&g_work->promptOne, 47), BindMotion(&g_work->promptTwo, 48);
    ModelObject* one = CreateActor(kActorOne, g_work->standOne);
    if (!one) return;
    RoomUnitSet(&g_work->actorOne, one);
    ModelObject* two = CreateActor(kActorTwo, g_work->standTwo);
    if (!two) return;
    RoomUnitSet(&g_work->actorTwo, two);
  }
  AreaEnable(10, 0);
  if (late) {
    LateBind();
  } else if (EnemyBase* unit = Unit(g_work->scripted)) {
    ROOM_CALL(EvtWatchDead, unit, ROOM_TASK_LEVEL, WatchEvent, AreaUnitHandle(unit), ROOM_TASK_INHERIT);
  }
  // On a return after r100s03 the character is put straight into its later routine and flagged as
  // Area10Event flags it. In the second half there is no such unit and nothing happens.
  if (Flag(kFlagScene03)) {
    if (EnemyBase* unit = Unit(g_work->scripted)) {
      unit->routine[0] = 1, unit->routine[1] = 16, unit->routine[2] = unit->routine[3] = 0;
      unit->placeFlags |= kPlaceFlagScripted;
    }
  } else {
    RoomAreaSet(10, Area10Event, ROOM_TASK_SYSTEM_PAUSE);
    AreaEnable(10, 1);
  }
  // The same three tasks serve both halves: each reads the room flags and passes over the stages
  // already behind it.
  RoomTaskStart(PanelTask, 0, ROOM_TASK_INHERIT);
  RoomTaskStart(DoorTask, 0, ROOM_TASK_INHERIT);
  RoomTaskStart(MusicTask, 0, ROOM_TASK_INHERIT);
  RoomAreaSet(21, MovieEvent, ROOM_TASK_PLAIN);
  RoomAreaSet(12, Area12Event, ROOM_TASK_PLAIN);
  RoomAreaSet(25, Area25Event, ROOM_TASK_PLAIN);
  RoomAreaSet(26, Area26Event, ROOM_TASK_PLAIN);
  RoomAreaSet(11, Area11Event, ROOM_TASK_PLAIN);
  AreaEnable(11, 0);
  RoomAreaSet(27, Area27Event, ROOM_TASK_PLAIN);
  if (late) {
    LateAreas();
  } else {
    AreaEnable(28, 0);
    AreaEnable(30, 1);
  }
  if (!Flag(kFlagFirstEntry)) {
    SetFlag(kFlagFirstEntry);
    SndEmitterEnable(2, 0);
    ROOM_CALL(RoomTaskStart, FirstEntryEvent, 0, ROOM_TASK_INHERIT);
  }
  // Static because the hit system is given their addresses, which must stay valid after this
  // function returns.
  static const HitSurfaceRow kRow4 = {0, {{214, 0}, {1, 15}, {0, 11}, {0, 12}, {1, 14}, {1, 14}, {0, 54}, {0, 39}}};
  static const HitSurfaceRow kRow5 = {2, {{214, 0}, {214, 0}, {214, 0}, {214, 0}, {214, 0}, {214, 0}, {214, 0}, {214, 0}}};
  HitSysSetSlotParams(&HitSysEat, ROOM_WALL_ROW, &g_RoomWallRow2);
  HitSysSetSlotParams(&HitSysEat, 4, &kRow4);
  HitSysSetSlotParams(&HitSysEat, 5, &kRow5);
  RoomAreaSet(22, Area22Event, ROOM_TASK_PLAIN);
  RoomAreaSet(34, Area34Event, ROOM_TASK_PLAIN);
  RoomAreaSet(35, Area35Event, ROOM_TASK_PLAIN);
  // Stands last so that it overrides the switching on of area 1 for the second half above.
  if (GameProgressFlagTest(kProgressLateArea1)) AreaEnable(1, 0);
}

// Latches the area flags, fades three streams once after r100s03 when area 13 is no longer
// touched, and in the first half runs the two actors' answer to the action button.
void R100Frame() {
  if (!g_work) return;
  if (!Flag(kFlagArea6) && AreaIsTouched(6)) SetFlag(kFlagArea6);
  if (!Flag(kFlagArea7Or8) && (AreaIsTouched(7) || AreaIsTouched(8))) SetFlag(kFlagArea7Or8);
  if (!Flag(kFlagStreamsFaded) && Flag(kFlagScene03) && !AreaIsTouched(13) && !StatFlagTest(kStatusArea13)) {
    SetFlag(kFlagStreamsFaded);
    for (int stream : {4, 5, 6}) {
      RoomTrace("BgmPlay 1 %d %u 400 0", stream, static_cast<unsigned>(BGM_FADE));
      BgmPlay(1, stream, BGM_FADE, 400, 0);
    }
  }
  if (Flag(kFlagSecondHalf)) return;
  ModelObject* one = Model(g_work->actorOne);
  ModelObject* two = Model(g_work->actorTwo);
  // Counts the answer down and ignores the button meanwhile, even on the frame that reaches zero.
  // There both actors blend back to standing, whichever of them spoke.
  if (g_work->promptCountdown > 0) {
    if (--g_work->promptCountdown == 0) {
      PlayMotion(one, g_work->standOne, 10);
      PlayMotion(two, g_work->standTwo, 10);
    }
    return;
  }
  if (!StatFlagTest(kStatusPromptReady) || !(g_PadWork.TRG & kPadAction) || !one || !two) return;
  int message = 51;
  // The global flag chooses who answers: actor one with message 52, otherwise actor two with
  // message 51. Both voices sound from actor one's position, which is where CreateActor puts the
  // two of them.
  if (FlagArrayTest(kGlobalActorOne)) {
    PlayMotion(one, g_work->promptOne, 10);
    g_work->promptSound = RoomSound(6, &one->position);
    message = 52;
  } else {
    PlayMotion(two, g_work->promptTwo, 10);
    g_work->promptSound = RoomSound(5, &one->position);
  }
  RoomTrace("MesOpen %d", message);
  MesOpen(static_cast<uint16_t>(message), SCE_MESSAGE_X, static_cast<int16_t>(RoomMessageY() - 8), 82, 0, 0, 4);
  // Taken from actor one's motion whichever actor answers. A count of 3 reaches zero on the third
  // frame after the press.
  g_work->promptCountdown = static_cast<int32_t>(one->motion.frameCount);
}
