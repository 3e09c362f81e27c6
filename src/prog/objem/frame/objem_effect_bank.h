// Effect banks of enemy types: the bank under which a type's effect data is registered while an event
// has its module loaded.
#pragma once

// The bank of the type (id), or -1 when the type has none.
int EmTypeEffectBank(int type);
// Registers the effect block of the type's loaded module data under its bank; false when the type has
// no bank, no loaded module or no effect block.
bool EmTypeEffectRegister(int type);
// Drops one use of the type's bank.
void EmTypeEffectRelease(int type);

// A character module's event use taken when its event file is loaded (its effect data registered),
// and given back when it is unloaded.
void SceModuleEventRegister(int moduleType);
void SceModuleEventRelease(int moduleType);
