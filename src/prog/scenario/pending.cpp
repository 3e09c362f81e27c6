// Least bodies of the scenario engine, until it is built.
#include "prog/runtime/svc_scenario.h"

void MathRandSeed(uint32_t) {}
void RoomDataInit() {}
void SetObjectPoolClear() {}
void EventPlaceholder() {}
void ReadModuleFreeAll() {}
void StageModuleRelease() {}
void ReadPlayerModuleFree() {}
void RoomDataRelease() {}
void CoreDataLoad() {}
