// Least bodies of the room objects, until they are built.
#include "prog/runtime/services/svc_object.h"

void SceneryPackageReset() {}

// The game state machine.
void EtcReset() {}
void EtcSetPackage(const uint8_t*) {}
void EtcCreateAll(const uint8_t*) {}

// The scenario engine.
void EtcUnitFlagClear(int, uint32_t) {}
bool EtcUnitDead(int) { return false; }

// The light manager: no placement is an interactive model yet.
int EtcIsEm57(int, ModelObject** out) {
  if (out) *out = nullptr;
  return 0;
}

// The room-object pool holds no objects of the weapon kinds yet.
void ObjReleaseByKind(int) {}

ModelObject* EtcGetUnit(int) { return nullptr; }
// No room object is made until the object factory is built.
ModelObject* ObjCreatePickup(const uint8_t*, const uint8_t*, const Vec4*, const Vec4*) { return nullptr; }
ModelObject* ObjCreateItemProp(int, const Vec4*, const Vec4*) { return nullptr; }
ModelObject* ObjCreateHeld(uint8_t*, uint32_t, uint8_t*, uint32_t, const char*, ModelObject*, int) { return nullptr; }
ModelObject* ObjCreateEventModel(int, uint8_t*, uint32_t, uint8_t*, uint32_t) { return nullptr; }
