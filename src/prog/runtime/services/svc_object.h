// What the runtime calls of the room objects. Defined in prog/object.
#pragma once

#include <cstdint>

// The two room-object pools: ObjPool (objects created by code) and SetObjPool (the room's set
// objects). Cleared at every soft reset, sized empty at every room load, stepped once a room frame
// (ObjUpdateAll), and seen by the frame draw along their live lists.
void ObjPoolClear();
void SetObjPoolClear();
void ObjPoolInit(uint32_t count);
void SetObjPoolInit(uint32_t count);
void ObjPoolUpdate();
void SetObjPoolUpdate();
struct DrawCandidate;
void ObjPoolDrawVisit(void (*visit)(const DrawCandidate& unit, void* context), void* context);
void SetObjPoolDrawVisit(void (*visit)(const DrawCandidate& unit, void* context), void* context);

// ---- Used by the game state machine -------------------------------------------------------------

// The room's scenery placements: emptied (every soft reset and room load), the named package ("ETM")
// and the placement records ("ETS"), each with its block's length; 1 when the block was taken.
void EtcReset();
int EtcSetPackage(const uint8_t* block, uint32_t length);
int EtcCreateAll(const uint8_t* block, uint32_t length);

// ---- Used by the scenario engine ------------------------------------------------------------------

// The room's placed scenery object n: clear bits of its unit's flags word; whether its unit has no hit
// points left.
void EtcUnitFlagClear(int n, uint32_t mask);
// ---- Used by the player ---------------------------------------------------------------------------
// Releases every live room object of the kind.
void ObjReleaseByKind(int kind);
// A room object of the kind from the end of the room-object pool; null when the pool has no free slot
// or the kind cannot be built.
class ModelObject;
ModelObject* ObjCreateFromEnd(int kind);
bool EtcUnitDead(int n);
// The unit of the room's placed scenery object n, or null.
class ModelObject;
struct Vec4;
ModelObject* EtcGetUnit(int n);
// Room objects the trigger areas and the event player make: a pickup model (kind 25) of item model and
// texture data at a place; an item's breakable prop (object enemy 0x5C) with its PC model; a held prop
// (kind 11, from the end of the pool) with model data, texture and PC model on a unit's joint; an event
// model actor of an event-model kind. Null when none can be made.
ModelObject* ObjCreatePickup(const uint8_t* model, const uint8_t* texture, const Vec4* position,
                             const Vec4* rotation);
ModelObject* ObjCreateItemProp(int item, const Vec4* position, const Vec4* rotation);
ModelObject* ObjCreateHeld(uint8_t* model, uint32_t modelLength, uint8_t* texture, uint32_t textureLength,
                           const char* pmd, ModelObject* owner, int joint);
ModelObject* ObjCreateEventModel(int kind, uint8_t* model, uint32_t modelLength, uint8_t* texture,
                                 uint32_t textureLength);
// Releases a live room object: its model released, its slot back to the room-object pool.
void ObjRelease(ModelObject* object);
// Every live room object enters (begin) or leaves (end) its event state.
void ObjPoolEventBegin();
void ObjPoolEventEnd();

// ---- Used by the light manager ----------------------------------------------------------------------

// 1 with the unit when placement instance n is an interactive scenery model, else 0 with null.
class ModelObject;
int EtcIsEm57(int n, ModelObject** out);

// ---- Kinds a character module fills -------------------------------------------------------------
// A room object whose behaviour a character module below the room objects owns (the armed ally's
// thrown supply, kind 30): the module's prolog binds the kind's step routine with the bytes of work
// it keeps; the factory then builds the kind as a module object whose Move runs the routine with its
// work, zero-filled at creation. False for work above OBJ_MODULE_WORK bytes or a kind that another
// creator fills. Clear takes the kind back (objects already made stop moving).
using ObjModuleStep = void (*)(ModelObject* object, void* work);
enum : uint32_t { OBJ_MODULE_WORK = 256 };
bool ObjModuleKindSet(int kind, ObjModuleStep step, uint32_t workSize);
void ObjModuleKindClear(int kind);
// The work of a module object (16-byte aligned), null for any other object.
void* ObjModuleWork(ModelObject* object);

// ---- The lake boat's objects ------------------------------------------------------------------------
// A hand-held object (kind 27) thrown from its holder with a velocity; a roaming prop (kind 28) bumped
// by the boat's hull. Least bodies (the room objects' kinds 27 and 28 are not built): nothing moves.
void ObjHeldThrow(ModelObject* object, const Vec4* velocity);
void ObjBumpReact(ModelObject* object);
