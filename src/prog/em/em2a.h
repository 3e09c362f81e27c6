// Enemy type 0x2A, module "rel\em2a.rel": a least body until the type is built. The module is
// registered and loads with its data package, and its prolog leaves no creator in EnemyCreateHook,
// so the pool builds no unit of the type.
#pragma once

struct ModuleRecord;

extern const char EM2A_MODULE_FILE[];

// Clears EnemyCreateHook (no class yet); 1.
int Em2aProlog(int argument, ModuleRecord* record);
