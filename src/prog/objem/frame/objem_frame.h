// What every object enemy shares: the ids of the built-in classes, the record word in the current
// room's persistent state, creation into the character pool, the common hit intake, the destroyed
// mark, the effects and room sounds they play, and the routine bytes.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/object/seam/obj_objem_port.h"

enum : uint8_t { OBJEM_50 = 0x50, OBJEM_59 = 0x59 };  // the other ids are obj_objem_port.h's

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
// The kinds that also clear the no-hit timer where a class says so (11, 12, 27, 29, 39), and the blast
// kinds (7, 8, 33) whose reaction some classes choose by a squared distance of 6000.
bool ObjemTimerClearingKind(uint8_t kind);
bool ObjemBlastKind(uint8_t kind);
constexpr float OBJEM_NEAR2 = 36000000.0f;
// The squared distance the pending hit came from: the struck shape's when the source is a shape of the
// unit's own chain, else the posted value.
float ObjemHitDistance2(const EnemyBase* unit);
// A hit effect of the bank (255: none) at the struck point.
void ObjemHitEffect(EnemyBase* unit, uint8_t bank, int number);

// The current room's data file ("st2/r227.dat"), and its block n (from 0, in the order of the offset
// table) with its bytes, null when the file has no such block.
struct ObjemRoomFile {
  char name[16];
};
ObjemRoomFile ObjemRoomFileName();
uint8_t* ObjemRoomBlock(int n, uint32_t* length);
// A fault of the data an object enemy was given: one line naming the file and what is wrong.
void ObjemReport(const char* file, const char* fault);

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

// The unit's world matrix on joint n of the holder: its local matrix (from its position and rotation)
// times the joint's, the three axis rows normalised unless keepScale (a zero row becomes its unit
// axis); only the local matrix when the holder has no such joint. Then its parts: the motion stepped
// when one plays, else the part matrices, and linked.
void ObjemFollowJoint(ModelObject* unit, ModelObject* holder, int joint, bool keepScale);
void ObjemStepParts(ModelObject* unit);
// The model's opacity (0 to 1): the first model-data node's alpha byte.
void ObjemSetOpacity(ModelObject* unit, float opacity);

// Every character the pool releases: its held objects are removed with it.
class BaseObject;
void ObjEnemyUnitReleased(const BaseObject* unit);
