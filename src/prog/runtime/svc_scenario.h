// What the runtime calls of the scenario engine. Defined in prog/scenario.
#pragma once

#include <cstdint>

void MathRandSeed(uint32_t seed);
void RoomDataInit();
void SetObjectPoolClear();
void EventPlaceholder();
void ReadModuleFreeAll();
void StageModuleRelease();
void ReadPlayerModuleFree();
void RoomDataRelease();
// Loads "etc/core.das" and the language's "SS/%3s/option.dat".
void CoreDataLoad();
