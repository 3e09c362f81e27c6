// What every object enemy shares: the ids of the built-in classes, the record word in the current
// room's persistent state, creation into the character pool, the common hit intake, the destroyed
// mark, the effects and room sounds they play, and the routine bytes.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/object/seam/obj_objem_port.h"

enum : uint8_t { OBJEM_50 = 0x50 };  // the held object's id is obj_objem_port.h's OBJEM_HELD_OBJECT
// The carried prop, the projectile and the board, which the room objects do not place.
enum : uint8_t { OBJEM_CARRIED_PROP = 0x5A, OBJEM_PROJECTILE = 0x5F, OBJEM_BOARD = 0x60 };

constexpr uint16_t OBJEM_RECORD_DESTROYED = 0x1;
enum : uint8_t { OBJEM_BANK_NONE = 255, OBJEM_RECORD_NONE = 255 };
// Room sounds are category 6; state bits every class uses.
enum : int { OBJEM_ROOM_SOUND = 6 };
enum : uint32_t { OBJEM_STATE_HITTABLE = 1, OBJEM_STATE_INTACT = 5, OBJEM_STATE_OBJECT = 11 };
// The flags-word bit the classes clear before their dispatch and set again where they want it, and
// the draw bit.
enum : uint32_t { OBJEM_FLAG_REST = 0x4000, OBJEM_FLAG_DRAWN = 0x2, OBJEM_FLAG_CLEARED = 0x10 | 0x1000000 };
enum : int16_t { OBJEM_HP_FULL = 1000 };

// The record word of the index in the current room's persistent state, or null (no state, or an
// index of 64 or more).
uint16_t* ObjemRecordWord(int index);
// Sets the bits in the record word when there is one.
void ObjemRecordMark(int index, uint16_t bits);

// A unit of the id from the front (or the end) of the character pool at the position and rotation
// (each when given) with the model data bound; null when no slot is free or the data is refused (the
// unit is released then).
EnemyBase* ObjemTake(uint8_t id, bool fromEnd, const PlacementData& data, const Vec4* position, const Vec4* rotation);

// The kinds most classes ignore (14, 20, 22, 23, 25, 31, 32, 42).
bool ObjemIgnoredKind(uint8_t kind);
// The pending hit: false when none; else it is cleared and its kind stored.
bool ObjemTakePending(EnemyBase* unit, uint8_t* kind);
// An alert event at the point of kind 1, 4, 5 or 7 (an explosion or a blast).
bool ObjemBlastAlert(const Vec4& point, Vec4* at = nullptr);

// Main routine 1 with the sub-state, step 0 and the argument.
void ObjemSetState(EnemyBase* unit, uint8_t subState, uint8_t argument = 0);

// An effect of the unit's bank on the unit (none for bank 255), and a room sound at the unit.
void ObjemEffect(EnemyBase* unit, uint8_t bank, int number, const Vec4* position = nullptr,
                 const Vec4* rotation = nullptr);
void ObjemRoomSound(const EnemyBase* unit, int index, int category = OBJEM_ROOM_SOUND);

// A floor-standing box of a collision system that follows a unit: made from the footprint (four
// corners in the unit's space at the box's foot) and the height on first need, else switched on and
// moved to the position and rotation; and switched off.
class HitObject;
class HitSystem;
HitObject* ObjemBoxPlace(HitObject* box, HitSystem* system, const Vec4& position, const Vec4& rotation,
                         const Vec4 corners[4], float height, uint32_t attributes);
void ObjemBoxOff(HitObject* box);

// Every character the pool releases: its held objects are removed with it.
class BaseObject;
void ObjEnemyUnitReleased(const BaseObject* unit);

// The unit's own matrix (rotation, position, scale) carried by a joint of the holder: own first, then
// the joint's world matrix, into the unit's world matrix. Unless keepScale each axis row is made unit
// length (an all-zero row becomes its own axis), so the holder's scale does not reach the unit. Without
// the joint the world matrix is the unit's own; false then.
bool ObjemCarryMatrix(ModelObject* unit, ModelObject* holder, int joint, bool keepScale);
// The matrix turned, after its own rotation, about the horizontal axis across the movement (up x the
// movement's heading) by the angle; its translation kept.
void ObjemRollAlong(Mtx44* world, const Vec4& move, float angle);
// The translation of the matrix as a point.
Vec4 ObjemMatrixPoint(const Mtx44& m);
// The model's opacity (its first data node's alpha, 1.0 without one) and set (held to 0 .. 1).
float ObjemOpacity(const ModelObject* unit);
void ObjemSetOpacity(ModelObject* unit, float opacity);
// A holder's opacity and draw bit copied, so that what it carries fades and hides with it.
void ObjemFollowLook(EnemyBase* unit, const EnemyBase* holder);
