// Least bodies of the room objects, until they are built.
#include "prog/runtime/services/svc_object.h"

void ObjPoolClear() {}
void SceneryPackageReset() {}

void ObjPoolDrawVisit(void (*)(const DrawCandidate&, void*), void*) {}

// The game state machine.
void ObjPoolInit(uint32_t) {}
void ObjPoolUpdate() {}
void EtcReset() {}
void EtcSetPackage(const uint8_t*) {}
void EtcCreateAll(const uint8_t*) {}

// The scenario engine.
void EtcUnitFlagClear(int, uint32_t) {}
bool EtcUnitDead(int) { return false; }

// The effect system's release of its effect objects.
#include "prog/world/objects/model_object.h"
void ObjRelease(UnitPool* pool, ModelObject* object) {
  if (!pool || !object || !pool->Holds(object) || !UnitIsLive(object)) return;
  ModelRelease(object);
  pool->Release(object);
}
