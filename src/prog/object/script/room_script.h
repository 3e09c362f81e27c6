// Small operations room scripts call beside the room objects: a model placed and turned from three
// loose numbers; the global game flags they use beside them (FlagArraySet, FlagArrayTest,
// FlagArrayClear) are the runtime's (sys_flag.h).
#pragma once

#include <cstdint>

#include "prog/runtime/memory/sys_flag.h"

class ModelObject;

// ModelSetPos and ModelSetRot from the numbers (radians); a null model is ignored.
void ObjSetPosXYZ(ModelObject* model, float x, float y, float z);
void ObjSetRotXYZ(ModelObject* model, float x, float y, float z);
