/*
 * Turns a room script's requests into engine calls, adding null tests, trace lines and, for bad
 * data or a refused resource, a fault line through RoomFault. It keeps no state of its own: flags
 * live in the system work, while sound handles, task slots, movers and motion records belong to
 * the caller, who passes them back in for later calls. RoomFailureScene and RoomCameraWait give up
 * frames through EvtWait, so they belong in an event task and not in a per-frame function.
 */
#include "prog/room/frame/room_script.h"

#include "prog/world/maths/game_math.h"

#include <cstdarg>
#include <cstdio>

#include "console/sys_assert.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/snapshot.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/mover/mover.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {
// Read afresh on each call, so flags, fault lines and motion names follow the room number held at
// that moment.
uint16_t CurrentRoom() { return g_SystemWork->game.currentRoom; }
}  // namespace

// ---- Flags ---------------------------------------------------------------------------------------------

bool RoomFlagIs(uint32_t n) { return RoomFlagTest(n, CurrentRoom()) != 0; }

// The test comes first so that a script may call this every frame: only a change from clear to set
// writes the flag and leaves a trace line. The other setters and clearers below work the same way.
void RoomFlagOn(uint32_t n) {
  if (RoomFlagIs(n)) return;
  RoomTrace("RoomFlagSet %u", n);
  RoomFlagSet(n, CurrentRoom());
}

void RoomFlagOff(uint32_t n) {
  if (!RoomFlagIs(n)) return;
  RoomTrace("RoomFlagClear %u", n);
  RoomFlagClear(n, CurrentRoom());
}

void RoomProgressOn(uint32_t n) {
  if (GameProgressFlagTest(n)) return;
  RoomTrace("ProgressFlagSet %u", n);
  GameProgressFlagSet(n);
}

void RoomGlobalOn(uint32_t n) {
  if (FlagArrayTest(n)) return;
  RoomTrace("FlagArraySet %u", n);
  FlagArraySet(n);
}

void RoomGlobalOff(uint32_t n) {
  if (!FlagArrayTest(n)) return;
  RoomTrace("FlagArrayClear %u", n);
  FlagArrayClear(n);
}

namespace {
uint32_t* DoorWords() { return g_SystemWork->game.doorUnlockFlags; }
// Taken from the array's own declaration, so the bound given to the flag helpers follows any
// change of its size. At 32 flags a word, lock numbers 0 to 255 need eight words.
constexpr uint32_t kDoorWords = sizeof(SystemWorkGame::doorUnlockFlags) / sizeof(uint32_t);
}  // namespace

bool RoomDoorUnlockIs(uint32_t n) { return FlagWordsTest(DoorWords(), kDoorWords, n) != 0; }

void RoomDoorUnlockOn(uint32_t n) {
  if (RoomDoorUnlockIs(n)) return;
  RoomTrace("DoorUnlockSet %u", n);
  FlagWordsSet(DoorWords(), kDoorWords, n);
}

void RoomDoorUnlockOff(uint32_t n) {
  if (!RoomDoorUnlockIs(n)) return;
  RoomTrace("DoorUnlockClear %u", n);
  FlagWordsClear(DoorWords(), kDoorWords, n);
}

void RoomSnapshotSave() {
  RoomTrace("GameSnapshotSave");
  if (g_GameSnapshot) GameSnapshotSave(g_GameSnapshot, SNAPSHOT_KIND_ROOM);
}

void RoomFailureScene(const char* file, uint32_t flags) {
  RoomPlayScene(file, flags);
  if (!(g_SystemWork->game.status1 & STATUS1_GAME_OVER)) {
    RoomTrace("GameOverStart 0 0");
    SceGamePortGet().GameOverStart(0, GAME_OVER_KIND_AUTO);
  }
  // Keeps the promise of noreturn: each pass gives up one frame, so other tasks go on running
  // while the caller's remaining lines are never reached.
  for (;;) EvtWait(1);
}

// ---- Faults --------------------------------------------------------------------------------------------

void RoomFault(const char* format, ...) {
  // Holds 119 characters and the terminator; vsnprintf cuts longer text.
  char step[120];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(step, sizeof step, format, arguments);
  va_end(arguments);
  SysWarnPrint("room 0x%03x: %s\n", static_cast<unsigned>(CurrentRoom()), step);
  // Passed as an argument and not as the format, so a percent sign in the finished text is not
  // read as a conversion.
  RoomTrace("RoomFault %s", step);
}

// ---- Scripts, areas and units in bulk ----------------------------------------------------------------

EventTaskSlot* RoomStart(TaskEntry script, uint32_t argument, uint8_t attributes) {
  return RoomStartNamed(nullptr, script, ROOM_TASK_LEVEL, argument, attributes);
}

EventTaskSlot* RoomStartNamed(const char* name, TaskEntry script, int level, uint32_t argument, uint8_t attributes) {
  RoomTrace("RoomTaskStart");
  EventTaskSlot* slot = EvtTaskStart(level, script, argument, attributes, ROOM_TASK_LIST, 0);
  if (!slot && name)
    RoomFault("no free task level for %s", name);
  else if (!slot)
    RoomFault("no free task level");
  return slot;
}

// The slot only leads to a level number, and that level may have passed to another script since,
// hence the comparison of entry functions. Two runs of the same script on one level cannot be told
// apart. The level is tested for a negative value before it is used for the two lookups.
bool RoomTaskRuns(const EventTaskSlot* slot, TaskEntry script) {
  if (!slot || !script || !slot->control) return false;
  const int level = TaskGetLevel(slot->control);
  return level >= 0 && TaskGetState(level) != 0 && TaskGetEntry(level) == script;
}

void RoomAreasEnable(std::initializer_list<int> areas, int on) {
  for (int a : areas) AreaEnable(a, on);
}

void RoomSetObjsShow(std::initializer_list<int> objects, bool on) {
  for (int n : objects) RoomSetObjShow(n, on);
}

void RoomPauseRun(ModelObject* unit, int on) {
  if (unit) unit->SetPauseRun(on);
}

// ---- Movers and placement ----------------------------------------------------------------------------

void MoverInit(Mover* m) {
  m->state = m->reverse = 0;
  m->kind = MOVER_KIND_EASED;
  m->unit = nullptr;
  for (ModelObject*& rider : m->followers) rider = nullptr;
  m->frames = m->accelFrames = m->cruiseFrames = m->decelFrames = 0;
  for (Vec4* v : {&m->velocity, &m->turnRate, &m->basePosition, &m->baseRotation, &m->positionOffset,
                  &m->rotationOffset, &m->endPosition, &m->endRotation, &m->startPosition, &m->startRotation,
                  &m->acceleration, &m->deceleration, &m->turnAcceleration, &m->turnDeceleration})
    v->x = v->y = v->z = 0.0f;
  m->accelShare = m->decelShare = m->givenAccelShare = m->givenDecelShare = 0.0f;
}

// Call after MoverInit, which empties the rider slots. Only emptiness is tested, so a unit added
// twice takes two slots. The loop variable is a reference, which makes the assignment land in the
// mover's own array.
void MoverAddRider(Mover* m, ModelObject* unit) {
  if (!unit) return;
  for (ModelObject*& rider : m->followers) {
    if (rider) continue;
    rider = unit;
    return;
  }
}

void RoomPlayerPlace(const Vec4& at, float yaw) {
  ModelObject* p = g_PlayerUnit;
  if (!p) return;
  const Vec4 turn{0.0f, yaw, 0.0f, 0.0f};
  ModelSetPos(p, &at);
  ModelSetRot(p, &turn);
}

void ActorPlace(const ActorHandle* handle, float x, float y, float z, float yaw) {
  const Vec4 position{x, y, z, 1.0f}, rotation{0.0f, yaw, 0.0f, 0.0f};
  ActorSetPos(handle, &position);
  ActorSetRot(handle, &rotation);
}

// ---- Sounds and effects --------------------------------------------------------------------------------

uint32_t RoomSoundOf(int category, int n, const Vec4* at, const ModelObject* follow) {
  RoomTrace("SndSeRequest %d %d", category, n);
  // The point goes in as the address of its first float and the followed unit as the address of
  // its flags word, each null when the caller gives none.
  return SceSoundPortGet().SndSeRequest(category, n, at ? &at->x : nullptr, 0, 0, follow ? &follow->flags : nullptr);
}

uint32_t RoomSound(int n, const Vec4* at, const ModelObject* follow) {
  return RoomSoundOf(ROOM_SOUND_CATEGORY, n, at, follow);
}

// Zeroing the caller's handle makes a repeated call return at the first test, so a script and its
// skip's end function may both call this.
void RoomSoundStop(uint32_t* handle) {
  if (!*handle) return;
  SceSoundPortGet().SndSeStop(*handle);
  *handle = 0;
}

void RoomEffect(ModelObject* owner, int bank, int number, uint32_t effectId, uint32_t group, const void* tag) {
  RoomTrace("EffSpawn %d %d", bank, number);
  // Only the low byte of the group is passed on, in step with RoomEffectGroup; 0x105 would go out
  // as 5.
  SceEffectPortGet().EffSpawn(owner, -1, nullptr, nullptr, bank, number, effectId, group & 0xFFu, tag, nullptr);
}

uint32_t RoomEffectGroup() { return SceEffectPortGet().EffIdAlloc() & 0xFFu; }

void RoomEffectsEnd(uint32_t group) {
  // Effects spawned without a group of their own also carry 0, as in RoomSurfaceSlot, so a caller
  // that never got a group must not reach the kill calls.
  if (!group) return;
  SceEffectPort& effects = SceEffectPortGet();
  effects.EffKillParticles(0, group, nullptr);
  effects.EffKill(0, group, nullptr);
  effects.EffKillObjects(0, group, nullptr);
}

// ---- Set objects ---------------------------------------------------------------------------------------

ModelObject* RoomSetObjMoved(int n) {
  ModelObject* o = SetObjGet(n);
  if (o) o->flags |= UNIT_MOVER_ATTACHED;
  return o;
}

ModelPart* RoomSetObjPart(int n) { return RoomModelPart(RoomSetObjMoved(n), 0); }

void RoomSetObjShow(int n, bool on) {
  if (SetObjGet(n)) SetObjShow(n, on ? 1 : 0);
}

// Works on any unit by pointer, where RoomSetObjShow needs a set object's number and goes through
// SetObjShow.
void RoomUnitShow(ModelObject* unit, bool on) {
  if (!unit) return;
  if (on)
    unit->flags |= UNIT_DATA_BOUND;
  else
    unit->flags &= ~UNIT_DATA_BOUND;
}

Vec4 RoomPartPoint(const ModelObject* unit, int n) {
  if (!unit) return Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  const ModelPart* part = RoomModelPart(const_cast<ModelObject*>(unit), n);
  if (!part) return Vec4{unit->position.x, unit->position.y, unit->position.z, 1.0f};
  // Row 3 of the world matrix is its translation, so this is the part's origin as of the last time
  // that matrix was built.
  return Vec4{part->world.at(3, 0), part->world.at(3, 1), part->world.at(3, 2), 1.0f};
}

ModelObject* RoomSetObjFromBlocks(int modelBlock, int textureBlock, const Vec4& at, const Vec4& rotation,
                                  const char* drawing) {
  uint32_t modelLength = 0, textureLength = 0;
  uint8_t* model = RoomDataBlock(modelBlock, &modelLength);
  uint8_t* texture = RoomDataBlock(textureBlock, &textureLength);
  if (!model || !texture) {
    RoomFault("blocks %d and %d", modelBlock, textureBlock);
    return nullptr;
  }
  ModelObject* o = ROOM_CALL(SetObjCreate, model, modelLength, texture, textureLength, &at, &rotation, nullptr, 1);
  if (!o) {
    RoomFault("set object from blocks %d and %d", modelBlock, textureBlock);
    return nullptr;
  }
  if (drawing) ModelPmdAttach(drawing, o, nullptr, MODEL_PMD_CLASS_ROOM);
  return o;
}

void RoomAimFrom(ModelObject* unit, const Vec4& from) {
  if (!unit) return;
  // Runs from the given point to the unit: a unit at (3, 0, 0) aimed from (1, 0, 0) gets (2, 0,
  // 0). It has a length only while the two points differ.
  const Vec4 dir{unit->position.x - from.x, unit->position.y - from.y, unit->position.z - from.z, 0.0f};
  const Vec4 up{0.0f, 1.0f, 0.0f, 0.0f};
  Mtx44 m{};
  MtxMakeFromDir(&dir, &up, &m);
  Vec4 turn{};
  MtxToEulerXYZ(&m, &turn);
  unit->rotation = Vec4{turn.x, turn.y, turn.z, 0.0f};
  // Run at once, so that the new turn does not wait for the unit's next regular update.
  unit->Update();
}

// Looks the object up directly and not through RoomSetObjMoved, so that reading a height leaves
// the update bit alone.
float RoomSetObjY(int n) {
  const ModelObject* o = SetObjGet(n);
  return o ? o->position.y : 0.0f;
}

void RoomSetObjSetY(int n, float y) {
  ModelObject* o = RoomSetObjMoved(n);
  if (!o) return;
  // The whole position is copied so that x, z and w survive, and the change goes through
  // ModelSetPos like other placements.
  Vec4 at = o->position;
  at.y = y;
  ModelSetPos(o, &at);
}

// ---- Motions ------------------------------------------------------------------------------------------

HitObject* RoomCollision(HitSystem* system, int block, uint32_t entry) {
  uint32_t length = 0;
  const uint8_t* mesh = RoomDataBlock(block, &length);
  HitObject* hit = mesh ? ROOM_CALL(HitObjCreate, system, mesh, length, nullptr, nullptr, entry) : nullptr;
  if (!hit) RoomFault("collision block %d entry %u", block, entry);
  return hit;
}

void RoomCollisionsEnable(std::initializer_list<HitObject*> objects, bool on) {
  for (HitObject* hit : objects) {
    if (!hit) continue;
    if (on)
      hit->state |= HIT_OBJ_ENABLED;
    else
      hit->state &= static_cast<uint8_t>(~HIT_OBJ_ENABLED);
  }
}

bool RoomMotionBind(MotionData* out, int block) {
  // A 16-bit room number prints as at most four hex digits, so the longest name is five characters
  // and a terminator. Room 4 gives "r004".
  char name[8];
  std::snprintf(name, sizeof name, "r%03x", static_cast<unsigned>(CurrentRoom()));
  uint32_t length = 0;
  const uint8_t* bytes = RoomDataBlock(block, &length);
  // Only a result of 1 counts as bound. Otherwise the record is emptied, so it does not keep a
  // motion from an earlier bind.
  if (bytes && MotionDataBind(out, bytes, length, name) == 1) return true;
  *out = MotionData{};
  RoomFault("motion block %d", block);
  return false;
}

// A position of 12.9 gives 12. The -1 lies below frame 0, so a test such as "frame 10 or later"
// fails while there is no motion.
int RoomMotionFrame(const ModelObject* unit) {
  if (!unit || !unit->motion.data) return -1;
  return static_cast<int>(MotGetTime(&unit->motion));
}

bool RoomMotionEnded(const ModelObject* unit) {
  return !unit || !unit->motion.data || (unit->motion.status & MOT_STATUS_AT_END) != 0;
}

bool RoomMotionWrapped(const ModelObject* unit) {
  return unit && unit->motion.data && (unit->motion.status & MOT_STATUS_WRAPPED) != 0;
}

// ---- Cameras, skips and areas ----------------------------------------------------------------------------

void RoomCamera(int id) {
  RoomTrace("CamSetById %d", id);
  // Narrowed to a byte, so ids must lie in 0 to 255: 260 would select 4, while the trace line
  // would show 260.
  CamSetById(static_cast<uint8_t>(id));
}

// Tests before waiting, so a camera that is already done costs the script no frame.
void RoomCameraWait() {
  while (!CamMoveDone()) EvtWait(1);
}

void RoomSkipArm(TaskEntry end, int flag, int stopMusic) { EvtSetSkip(1, end, 0, flag, stopMusic); }

void RoomSkipDisarm() { EvtSetSkip(0, nullptr, 0, -1, 1); }

void RoomDoorYaw(int area, float yaw) {
  if (AreaRecord* a = AreaFind(area)) AreaSetF32(a, AREA_DOOR_YAW, yaw);
}

Vec4 RoomAreaCentre(int area) {
  Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f};
  AreaGetCentre(&centre, area);
  // Set again because AreaGetCentre is handed the whole vector; the result is a point whatever it
  // wrote to w.
  centre.w = 1.0f;
  return centre;
}
