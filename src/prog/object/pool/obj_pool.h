// The two room-object pools: ObjPool for the objects that code creates (the room's capacity entry 1
// plus 40 slots) and SetObjPool for the room's set objects (their count plus 10). Both defer deletion
// (a release is destroyed at the second sweep after it) and count serials that are never reset.
//
// Creation is UnitPool::Create (first free slot, head of the live list, so it moves first) or
// UnitPool::CreateFromEnd (last free slot, end of the list) with the kind; each kind's creation
// function calls one of them and sets the kind's fields. Release is ObjRelease.
#pragma once

#include <cstdint>

#include "prog/object/pool/obj_factory.h"
#include "prog/object/pool/room_object.h"
#include "prog/world/objects/unit_pool.h"

class RoomObjectPool : public UnitPool {
 public:
  RoomObjectPool() : UnitPool(OBJ_UNIT_SIZE, POOL_DELETE_DEFERRED) {}
  // The factory, then the pool's serial.
  int Construct(void* slot, uintptr_t kind) override;
  uint32_t Serial() const { return serial_; }

 private:
  uint32_t serial_ = 0;  // never reset
};

extern RoomObjectPool g_ObjPool;
extern RoomObjectPool g_SetObjPool;

// Releases an object of this pool that is live and not yet released: ModelRelease, off the live list
// at once, then by the pool's delete mode. Anything else (null, a low address, a free slot, an object
// already released, or one this pool does not hold) is left alone.
void ObjRelease(UnitPool* pool, BaseObject* object);
// The per-frame pass: the sweep, then every object of the live list with UNIT_ACTIVE (only those with
// UNIT_PAUSE_RUNNER while the world is paused) gets its Move, its model data's key-stream step and
// its previous position stored. An object may release itself in its Move.
void ObjUpdateAll(RoomObjectPool* pool);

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

// The first level of a cut-scene lock: every live object of ObjPool gets its event-lock operation
// (casings and free bolts release themselves there).
void ObjPoolEventBegin();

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

// Every live room object leaves its event state (the end of ObjPoolEventBegin's lock).
void ObjPoolEventEnd();

class UnitPool;
// The set-object pool: ModelObject units taken from the front, released with the pool at the room
// change.
ModelObject* SetObjPoolCreate();
UnitPool* SetObjPoolGet();
