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

