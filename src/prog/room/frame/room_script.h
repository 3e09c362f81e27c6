// The conventions the room files of stages 2 and 3 share, on top of room_frame.h: the current room's
// flags (traced when they change), a fault line naming the room, the mover and placement helpers
// several rooms call (MoverInit, MoverAddRider, ActorPlace), the room's sounds and effects (through the
// scenario's ports), set objects moved by hand, scripted cameras and skippable cuts.
//
// The anatomy of such a room: RxxxInit takes the work block first (RoomWorkTake; a refused block is
// a fault, the set-up returns and RxxxFrame does nothing), registers its scene callbacks, arms its
// areas (RoomAreaSet, SceAreaOneShot), starts its scripts (RoomTaskStart: level 20, list 2) and
// rebuilds its visible state from its flags, so that a room entered again after its one-time events
// shows their end state and starts none of them. Scripts end themselves with EvtTaskEnd.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "prog/room/frame/room_frame.h"
#include "prog/runtime/memory/vecmath.h"

struct ActorHandle;
struct MotionData;
class HitObject;
class HitSystem;
struct Mover;
class ModelObject;
class ModelPart;

// ---- The current room's flags (most significant bit first: flag n is 0x80000000 >> n) ---------------

bool RoomFlagIs(uint32_t n);
// Set and cleared with a trace line ("RoomFlagSet 2") when the flag changes.
void RoomFlagOn(uint32_t n);
void RoomFlagOff(uint32_t n);
// Progress and game flags with the same trace.
void RoomProgressOn(uint32_t n);
void RoomGlobalOn(uint32_t n);
void RoomGlobalOff(uint32_t n);
// The door-unlock flags (lock numbers 0 to 255), traced "DoorUnlockSet n" / "DoorUnlockClear n".
bool RoomDoorUnlockIs(uint32_t n);
void RoomDoorUnlockOn(uint32_t n);
void RoomDoorUnlockOff(uint32_t n);
// The restart point after a game over: the room's snapshot saved (kind -1), traced "GameSnapshotSave".
void RoomSnapshotSave();
// A failure scene that ends the game: "event/evd/<scene>.evd" played with its flags; once it returns or
// fails to start, the game over (0, 0), traced "GameOverStart 0 0", unless one runs already. The calling
// event task then waits out the room, a frame at a time.
[[noreturn]] void RoomFailureScene(const char* file, uint32_t flags);

// ---- Faults --------------------------------------------------------------------------------------------

// Bad room data or a refused resource: one warning line naming the room and the step ("room 0x201:
// no set object 92"), and the trace line "RoomFault <step>". The step that needed it does nothing.
void RoomFault(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- Scripts, areas and units in bulk ----------------------------------------------------------------

// RoomTaskStart traced ("RoomTaskStart"); a refused start is the fault "no free task level" (null).
EventTaskSlot* RoomStart(TaskEntry script, uint32_t argument = 0, uint8_t attributes = ROOM_TASK_INHERIT);
// RoomStart at a level (ROOM_TASK_LEVEL: the highest free from 19 down; 19 to 8: that level alone), traced
// "RoomTaskStart"; a refused start is the fault "no free task level for <name>" (null).
EventTaskSlot* RoomStartNamed(const char* name, TaskEntry script, int level = ROOM_TASK_LEVEL, uint32_t argument = 0,
                              uint8_t attributes = ROOM_TASK_INHERIT);
// RoomStartNamed under the script's own name at the usual level.
#define ROOM_START(script, ...) RoomStartNamed(#script, script, ROOM_TASK_LEVEL __VA_OPT__(, ) __VA_ARGS__)
// Whether a started slot's level still runs that script (a later script on the same level is not it);
// false for a null slot. A room stops a kept task only while this holds.
bool RoomTaskRuns(const EventTaskSlot* slot, TaskEntry script);
// Areas switched on or off, set objects shown or hidden (each missing one skipped).
void RoomAreasEnable(std::initializer_list<int> areas, int on);
void RoomSetObjsShow(std::initializer_list<int> objects, bool on);
// A unit's pause-run (it runs while the world pause holds); nothing for null.
void RoomPauseRun(ModelObject* unit, int on);

// ---- Movers and placement ----------------------------------------------------------------------------

// Readies a mover for MoverStart or MoverStartEx: its state, reverse and kind bytes 0, no unit, no
// riders, every frame count from the total on 0, the x, y and z of every vector 0 (w kept) and the four
// share fractions 0. Its flags, the frames stepped and the shake fields stay.
void MoverInit(Mover* mover);
// A unit that moves with the mover's own: into the first empty of the four rider slots; nothing for a
// null unit or when all four are taken.
void MoverAddRider(Mover* mover, ModelObject* unit);
// The handle's unit at (x, y, z), turned (0, yaw, 0).
void ActorPlace(const ActorHandle* handle, float x, float y, float z, float yaw);
// The player at a point, turned (0, yaw, 0); nothing without a player.
void RoomPlayerPlace(const Vec4& at, float yaw);

// ---- Sounds and effects --------------------------------------------------------------------------------

// The sound categories the rooms play in: the player's, the footsteps' and the room's own.
enum : int { ROOM_SOUND_PLAYER = 1, ROOM_SOUND_FOOT = 5, ROOM_SOUND_CATEGORY = 6 };
// Sound n of a category at a point or without one, following a unit while it lives; its handle (0
// when none plays). Traced "SndSeRequest category n".
uint32_t RoomSoundOf(int category, int n, const Vec4* at = nullptr, const ModelObject* follow = nullptr);
// Room sound n (category 6).
uint32_t RoomSound(int n, const Vec4* at = nullptr, const ModelObject* follow = nullptr);
// Stops a running handle and sets it to 0.
void RoomSoundStop(uint32_t* handle);
// Effect (bank, number) on an owner (or none) with its id, group and tag. Traced "EffSpawn bank number".
void RoomEffect(ModelObject* owner, int bank, int number, uint32_t effectId, uint32_t group,
                const void* tag = nullptr);
// A fresh effect group number (its low byte), 0 when none is left.
uint32_t RoomEffectGroup();
// Every particle, effect instance and effect object of a group ended (any id, no tag); nothing for 0.
void RoomEffectsEnd(uint32_t group);

// ---- Set objects ---------------------------------------------------------------------------------------

// Set object n with its update bit (0x20 of its flags) on, so that the room may move it by hand; null
// (nothing set) when the room has none.
ModelObject* RoomSetObjMoved(int n);
// The first part of set object n, its object's update bit on; null without object or part.
ModelPart* RoomSetObjPart(int n);
// Hidden or shown (its draw bit and the parts linked before it); nothing when missing.
void RoomSetObjShow(int n, bool on);
// The object's draw bit alone.
void RoomUnitShow(ModelObject* unit, bool on);
// The world point of part n of a unit (the unit's position without that part; (0, 0, 0, 1) without a
// unit).
Vec4 RoomPartPoint(const ModelObject* unit, int n);
// A set object made from room data blocks (model, textures) at a point and turn, from the front of the
// set-object table, with its drawing model (when named); null, and the fault "blocks m and t" or
// "set object from blocks m and t", when the blocks are missing or refused.
ModelObject* RoomSetObjFromBlocks(int modelBlock, int textureBlock, const Vec4& at, const Vec4& rotation,
                                  const char* drawing);
// The unit turned so that its axis points from `from` to it (up (0, 1, 0)) and updated; nothing for null.
void RoomAimFrom(ModelObject* unit, const Vec4& from);
// Height of set object n (0 when missing) and set, with the object's update bit.
float RoomSetObjY(int n);
void RoomSetObjSetY(int n, float y);

// ---- Collisions ---------------------------------------------------------------------------------------

// The collision object of entry `entry` of room block `block` in a system, at the origin, unturned; null
// with the fault "collision block b entry e" when the block is missing or refused.
HitObject* RoomCollision(HitSystem* system, int block, uint32_t entry);
// Collision objects taking part in the queries or not (their enabled bit); null ones skipped.
void RoomCollisionsEnable(std::initializer_list<HitObject*> objects, bool on);

// ---- Motions ------------------------------------------------------------------------------------------

// A motion of room data block n bound into `out`; false (out emptied, the fault "motion block n") when
// the block is missing or refused.
bool RoomMotionBind(MotionData* out, int block);
// The unit's motion frame (its play position, truncated); -1 without a unit or a motion.
int RoomMotionFrame(const ModelObject* unit);
// Whether the unit's motion has reached its end (true without a unit or a motion, so that a wait for it
// ends), and whether it wrapped in its last step (false without one).
bool RoomMotionEnded(const ModelObject* unit);
bool RoomMotionWrapped(const ModelObject* unit);

// The pad's action button (bit 40 of the pad words: the button the action prompts name).
constexpr uint64_t ROOM_PAD_ACTION = uint64_t{1} << 40;

// ---- Cameras, skips and areas ----------------------------------------------------------------------------

// Camera setting `id` of the room's camera data, held (traced "CamSetById id").
void RoomCamera(int id);
// In an event task: a frame at a time until the camera's move is done.
void RoomCameraWait();
// The calling task skippable: the end function is the skip's target and game flag `flag` (or -1) is
// cleared now and set by the skip; the skip stops the event music unless stopMusic is 0. Disarmed
// again before the script runs the end function itself.
void RoomSkipArm(TaskEntry end, int flag, int stopMusic = 1);
void RoomSkipDisarm();
// The yaw a door area gives the player in the next room.
void RoomDoorYaw(int area, float yaw);
// The centre of an area's shape (quad: the corners' mean at base height); (0, 0, 0, 1) when missing.
Vec4 RoomAreaCentre(int area);
