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

#include "prog/room/frame/room_frame.h"
#include "prog/runtime/memory/vecmath.h"

struct ActorHandle;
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

// ---- Faults --------------------------------------------------------------------------------------------

// Bad room data or a refused resource: one warning line naming the room and the step ("room 0x201:
// no set object 92"), and the trace line "RoomFault <step>". The step that needed it does nothing.
void RoomFault(const char* format, ...) __attribute__((format(printf, 1, 2)));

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

// ---- Sounds and effects --------------------------------------------------------------------------------

enum : int { ROOM_SOUND_CATEGORY = 6 };
// Room sound n (category 6) at a point or without one, following a unit while it lives; its handle (0
// when none plays). Traced "SndSeRequest 6 n".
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
// Height of set object n (0 when missing) and set, with the object's update bit.
float RoomSetObjY(int n);
void RoomSetObjSetY(int n, float y);

// ---- Cameras, skips and areas ----------------------------------------------------------------------------

// Camera setting `id` of the room's camera data, held (traced "CamSetById id").
void RoomCamera(int id);
// In an event task: a frame at a time until the camera's move is done.
void RoomCameraWait();
// The calling task skippable: the end function is the skip's target and game flag `flag` (or -1) is
// cleared now and set by the skip. Disarmed again before the script runs the end function itself.
void RoomSkipArm(TaskEntry end, int flag);
void RoomSkipDisarm();
// The yaw a door area gives the player in the next room.
void RoomDoorYaw(int area, float yaw);
// The centre of an area's shape (quad: the corners' mean at base height); (0, 0, 0, 1) when missing.
Vec4 RoomAreaCentre(int area);
