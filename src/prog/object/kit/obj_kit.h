// What the room-object kinds of the rides, props, enemy objects and room scripts share: the routine
// bytes, the drawn bit, the sounds, effects and shots they make (each seen by an observer, so that a
// test can trace them), joint points and matrices, the kind test of their setters, and the checked
// roads to the data rooms hand them: room data blocks by their place in the file's offset table,
// collision meshes of a mesh table and motion blocks. A piece that is absent or refused is named once,
// by the holder's report bits, and left out.
#pragma once

#include <cstdint>

#include "prog/object/common/obj_calls.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/object/pool/room_object.h"
#include "prog/world/motion/motion_data.h"

class HitObject;
class HitSystem;

// The shot flags of the kinds' area and line shots.
enum : int { OBJ_SHOT_NO_IMPACT = 0x1, OBJ_SHOT_NOT_COUNTED = 0x2, OBJ_SHOT_QUIET = 0x3 };
// The model-volume flag bytes the kinds give (by the numbers 2, 4 and 16 the volumes are set with).
enum : uint8_t { OBJ_VOLUME_2 = 0x2, OBJ_VOLUME_4 = 0x4, OBJ_VOLUME_16 = 0x10 };
// A collision query's mask that takes every object.
enum : uint32_t { OBJ_HIT_ANY = 0xFFFFFFFFu };
// The collision-body flag the gun, the turret and the attached body set beside the defaults.
enum : uint16_t { OBJ_BODY_FLAG_2000 = 0x2000 };
// Sound categories the kinds use (their sounds, effects and shots go through obj_calls.h).
enum : int { OBJ_SOUND_ROOM = 6, OBJ_SOUND_ENEMY = 8 };

// A block handed over with its length (null: none).
struct ObjBlock {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
};

// A slot of the kind (from the front of ObjPool, or from its end) with the model data bound, placed at
// the position and rotation (null: the origin, unturned; the previous position the same), or null when
// no slot is free or the data cannot be bound (the slot given back).
struct PlacementData;
RoomObject* ObjMake(uint8_t kind, const PlacementData& data, const Vec4* position, const Vec4* rotation,
                    bool fromEnd = false);
template <class Kind>
Kind* ObjMakeAs(const PlacementData& data, const Vec4* position, const Vec4* rotation, bool fromEnd = false) {
  return static_cast<Kind*>(ObjMake(Kind::kKind, data, position, rotation, fromEnd));
}
// The model volume: centre 0, the size, on the part (0 the model), with its flags.
void ObjVolume(ModelObject* object, uint8_t part, float x, float y, float z, uint8_t flags);
// The box body the rides and the enemy objects share (offset (0, 1000, -700), half sizes 350 and 700,
// value 700, height 1000) with background collision and unit pushing off.
void ObjBoxBody(ModelObject* object);

// Routine bytes: main, sub-state, step and argument.
void ObjSetRoutine(ModelObject* object, uint8_t main, uint8_t sub, uint8_t step = 0, uint8_t argument = 0);
// The object of the kind: a live unit of the room-object pool whose kind byte it is; else null. The
// setters of a kind take any model pointer and ignore what is not theirs.
RoomObject* ObjOfKind(ModelObject* object, uint8_t kind);
template <class Kind>
Kind* ObjAs(ModelObject* object) {
  return static_cast<Kind*>(ObjOfKind(object, Kind::kKind));
}
void ObjShow(ModelObject* object, bool drawn);
bool ObjDrawn(const ModelObject* object);

// ---- Joints and matrices ---------------------------------------------------------------------------

// Joint n's world matrix, or the object's own when it has no such joint.
const Mtx44* ObjJointMatrix(ModelObject* object, int joint);
// The point (given in joint n's frame) in the world.
Vec4 ObjJointPoint(ModelObject* object, int joint, const Vec4& local);
// Each axis row normalised; a zero row becomes its own unit axis.
void ObjNormaliseAxes(Mtx44* m);
// ModelSetPos by the step.
void ObjShift(ModelObject* object, const Vec4& delta);
// The heading (atan2 of the x and z of a matrix's z row).
float ObjHeading(const Mtx44& m);

// Shows the view from eye to target (up (0, -1, 0), the field in degrees) for this frame.
void ObjOverrideCamera(const Vec4& eye, const Vec4& target, float fov);
// A motion's play range (the low 14 bits of its frame word); 0 without one.
int ObjMotionFrames(const MotionData* motion);
// Whether the motion ended (or none plays) after this frame's step.
bool ObjMotionEnded(ModelObject* object);

// ---- Checked room data -----------------------------------------------------------------------------

// Block n of the loaded room data file's offset table with its bytes; null when the room has none.
const uint8_t* ObjRoomBlock(uint32_t n, uint32_t* length);
// Motion block n of the room data file bound (false, named once, when absent or refused).
bool ObjRoomMotion(MotionData* out, uint32_t n, uint32_t* reported, uint32_t bit);
bool ObjRoomFrameTable(MotFrameTable* out, uint32_t n, uint32_t* reported, uint32_t bit);
// A handed motion bound under the name (cleared when absent or refused).
bool ObjBindMotion(MotionData* out, const ObjBlock& block, const char* name);
bool ObjBindFrameTable(MotFrameTable* out, const ObjBlock& block, const char* name);
// A collision object of the system from entry `entry` of the room data file's mesh-table block
// `block`; null, named once, when the block or the entry is absent or refused.
HitObject* ObjRoomMesh(HitSystem* system, uint32_t block, uint32_t entry, const Vec4* position, const Vec4* rotation,
                       uint32_t* reported, uint32_t bit);
// The same from the room data file's collision-mesh table.
HitObject* ObjRoomTableMesh(HitSystem* system, uint32_t entry, const Vec4* position, const Vec4* rotation,
                            uint32_t* reported, uint32_t bit);
// Slots 7 and 8 of the core data package: the invisible companions' model and its textures (or the
// data a test set in their place; null: the core package's again).
PlacementData ObjDummyModel();
void ObjDummyModelReplace(const PlacementData* data);
