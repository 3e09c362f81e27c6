// The room-object factory: an object kind (0 to 67) names the class built in a pool slot. 39 kinds
// have a class of their own, built here; the others are built by the creator that a code module puts
// into ObjKindCreators when it is linked in (its prolog) and takes out again when it goes (its epilog).
#pragma once

#include <cstdint>

enum : uint32_t {
  OBJ_KINDS = 68,
  // One slot size for every kind: the largest kind class must fit (each class asserts it).
  OBJ_UNIT_SIZE = 2048,
};

// Builds its kind's class in the zero-filled slot; non-zero when it did. A creator that fails must
// leave the slot unbuilt.
using ObjKindCreator = int (*)(void* slot);
extern ObjKindCreator ObjKindCreators[OBJ_KINDS];

// The weapon objects' built-in kinds (11 the held prop, 26, 41, 42 and 58 the thrown objects, 34 the
// launcher's shot, 35 the single-shot launcher): their classes live with the weapons (prog/weapon),
// which register their constructor at start-up (1 when built); with none registered the kinds build
// nothing.
using ObjWeaponConstructor = int (*)(void* slot, uint32_t kind);
// Sets the constructor (the last one registered holds); true.
bool ObjWeaponConstructorRegister(ObjWeaponConstructor construct);

// The pools' construct operation, reached only through UnitPool::Create and CreateFromEnd: the kind's
// class in the zero-filled slot and its kind byte; 1 when built. 0 (nothing built, the slot stays
// free) for a kind past 67, a run-time kind without a creator, or a creator that failed.
int ObjFactory(void* slot, uint32_t kind);
