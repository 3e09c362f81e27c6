// The registry of the enemy-type modules built above the enemy framework (prog/em): each module adds
// its file name and routines from a static initializer (EM_TYPE_MODULE), and the pool's set-up
// registers every one with the module registry at each room, as it does the family's own modules.
#pragma once

#include "prog/runtime/reader/dvdreq.h"

enum : int { EM_TYPE_MODULES_MAX = 64 };

// Adds a module (name kept, not copied); false when the registry is full or the name is null.
bool EmTypeModuleAdd(const char* name, const ModuleEntries& entries);
// Registers every module added with the module registry, in the order they were added.
void EmTypeModulesRegister();

#define EM_TYPE_MODULE_JOIN2(a, b) a##b
#define EM_TYPE_MODULE_JOIN(a, b) EM_TYPE_MODULE_JOIN2(a, b)
#define EM_TYPE_MODULE(name, prolog, epilog, unresolved)                                    \
  static const bool EM_TYPE_MODULE_JOIN(g_emTypeModuleAdded, __LINE__) [[maybe_unused]] = \
      EmTypeModuleAdd(name, ModuleEntries{prolog, epilog, unresolved})
