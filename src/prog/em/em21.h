// Enemy type 0x21, module "rel\em21.rel": a least body until the type is built. The module is
// registered and loads with its data package, and its prolog leaves no creator in EnemyCreateHook,
// so the pool builds no unit of the type.
#pragma once

struct ModuleRecord;

extern const char EM21_MODULE_FILE[];

// Clears EnemyCreateHook (no class yet); 1.
int Em21Prolog(int argument, ModuleRecord* record);
