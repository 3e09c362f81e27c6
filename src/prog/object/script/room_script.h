// Small operations room scripts call beside the room objects: a model placed and turned from three
// loose numbers, and the global game flags (the flag bit array of SystemWork, numbered from the top bit
// of its first word: flag n is word n / 32 under 0x80000000 >> (n mod 32)). A flag number past the
// array halts with the caller's file and line, as the room flag test (RoomFlagTest, in the scenario's
// room data) does past its one word.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/sys_flag.h"

class ModelObject;

// ModelSetPos and ModelSetRot from the numbers (radians); a null model is ignored.
void ObjSetPosXYZ(ModelObject* model, float x, float y, float z);
void ObjSetRotXYZ(ModelObject* model, float x, float y, float z);

void FlagArrayClear(uint32_t n, SysFlagWhere where = SysFlagWhere::current());
void FlagArraySet(uint32_t n, SysFlagWhere where = SysFlagWhere::current());
// The masked bit, non-zero when set.
uint32_t FlagArrayTest(uint32_t n, SysFlagWhere where = SysFlagWhere::current());
