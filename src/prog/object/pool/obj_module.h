// Module objects: a room object whose behaviour a character module below the room objects owns (the
// armed ally's thrown supply, kind 30). The module's prolog binds the kind's step routine with the bytes
// of work it keeps; the factory then builds the kind as a module object whose Move runs the routine with
// its work, zero-filled at creation.
#pragma once

#include <cstdint>

#include "prog/player/seam/pl_object_port.h"  // OBJ_MODULE_WORK

class ModelObject;

using ObjModuleStep = void (*)(ModelObject* object, void* work);
// Binds the kind's step routine; false for work above OBJ_MODULE_WORK bytes or a kind that another
// creator fills. Clear takes the kind back (objects already made stop moving).
bool ObjModuleKindSet(int kind, ObjModuleStep step, uint32_t workSize);
void ObjModuleKindClear(int kind);
// The work of a module object (16-byte aligned), null for any other object.
void* ObjModuleWork(ModelObject* object);
