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

// The room-object pool holds no objects of the weapon kinds yet.
void ObjReleaseByKind(int) {}
