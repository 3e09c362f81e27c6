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

// The boot binds the room objects' answers to the partner (PartnerRoom: the climbable devices) and to
// the enemy code (EmObjectPort: the props it carries, the rides, the turret, the devices, the vehicle
// deck, the cabin, body parts); the object enemies' answers to the enemy code (EmObjemPort: the doors,
// topplers, vault panels and the held object, defined in prog/objem).
void ObjPartnerRoomInstall();
void ObjEnemyPortInstall();
void ObjemEnemyPortInstall();

// The room's scenery placements: emptied (every soft reset and room load), the named package ("ETM")
// and the placement records ("ETS"), each with its block's length; 1 when the block was taken.
void EtcReset();
int EtcSetPackage(const uint8_t* block, uint32_t length);
int EtcCreateAll(const uint8_t* block, uint32_t length);

// ---- Used by the scenario engine ------------------------------------------------------------------

class ModelObject;
struct Vec4;

// The room's placed scenery object n: clear bits of its unit's flags word; whether its unit has no hit
// points left.
void EtcUnitFlagClear(int n, uint32_t mask);
bool EtcUnitDead(int n);
// The vault panel, item box, door, object 0x57, toppler or explosive placed as instance n: 1 with its
// unit, else 0 with null.
int EtcGetAnyUnit(int n, ModelObject** out);
// Room objects the trigger areas and the event player make, each block with its length; null when the
// pool is full or the data are refused.
// A pickup model (kind 25) of the item, drawn by the item's own model file, at the place.
ModelObject* ObjCreatePickupModel(uint16_t item, uint8_t* model, uint32_t modelLength, uint8_t* textures,
                                  uint32_t textureLength, const Vec4* position, const Vec4* rotation);
// The breakable prop an item hides in (object enemy 0x5C) with the item's model data, drawn by
// "XFile\Obj\item\itm%02x.pmd".
ModelObject* ObjCreateItemProp(uint16_t item, uint8_t* model, uint32_t modelLength, uint8_t* textures,
                               uint32_t textureLength, const Vec4* position, const Vec4* rotation);
// An event model (kind 24, from the end of the pool) of the variant (the event player's kind by actor
// name), at the place (zero when null); its companion released at the event's end.
ModelObject* ObjCreateEventModel(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                                 const Vec4* position, const Vec4* rotation, int variant);
void ObjEventModelEnd(ModelObject* model);
// The set-object builder's parameters of a set object (kind 2): the 30 little-endian words of the block
// (as many as its length holds, the rest 0) and its motion mode; only a turning or swaying object is
// moved every frame, and a swaying one takes its base rotation at its next step. Anything but a live
// set object is ignored.
enum : uint8_t { SET_OBJ_STILL = 0, SET_OBJ_TURN = 1, SET_OBJ_SWAY = 2 };  // motion modes
void SetObjSetParams(ModelObject* object, const uint8_t* words, uint32_t length, int mode);
// The first level of a cut-scene lock: every live object of ObjPool gets its event-lock operation
// (casings and free bolts release themselves there).
void ObjPoolEventBegin();
// ---- Used by the player ---------------------------------------------------------------------------
// Releases every live room object of the kind.
void ObjReleaseByKind(int kind);
// A room object of the kind from the end of the room-object pool; null when the pool has no free slot
// or the kind cannot be built.
class ModelObject;
ModelObject* ObjCreateFromEnd(int kind);
// A held object (kind 11, from the end of the pool) of the model data, drawn by the drawing model (null:
// none), on the owner's joint; null when the pool is full or the data are refused (the slot given back).
ModelObject* ObjCreateHeld(uint8_t* model, uint32_t modelLength, uint8_t* texture, uint32_t textureLength,
                           const char* drawingModel, ModelObject* owner, int joint);
// Releases a live room object through the pool that holds it (ObjPool or SetObjPool): its model
// released, its slot given back; anything else is left alone.
class BaseObject;
void ObjReleaseOwn(BaseObject* object);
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
// A hand-held object (kind 27, the bolt) thrown from its holder with a velocity (ObjBoltFire); a roaming
// prop (kind 28) bumped by the boat's hull flinches (ObjRoamerFlinch).
void ObjHeldThrow(ModelObject* object, const Vec4* velocity);
void ObjBumpReact(ModelObject* object);
