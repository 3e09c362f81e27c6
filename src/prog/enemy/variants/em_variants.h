// The variant modules of the common family: characters 0x10 to 0x20 (but 0x18, em18) share the class
// EmCommon; each id's module ("rel\em10.rel" ...) binds the character's data and motion tables by its
// variant. A module's prolog fills the create hook (the pool builds an EmCommon through it) and the
// setup hook (the set-up binds the variant resources through it). All sixteen modules are one table
// here: the setup finds the character's row by its id, so the hook is the same routine whichever
// module's prolog ran last.
//
// The layout of a module's data package (it is the implementer's): slot 3 the effect data (bank 16),
// slots 1 and 2 the effect data of banks 209 and 208 (modules 0x1d to 0x20), slots 4 to 63 the variant
// resources (EmResource order), the entries 7.207's pieces name by offset, and the motion groups:
// a group of 41 motion words starts at its variant's slot (default 443, variant 1 at 471, 3 at 475,
// 4 at 479, 6 at 486, 11 at 456, 12 at 460); words 0 to 39 are 20 motions each followed by its key
// table, word 40 one more motion; the 4 move tables follow at the group's slots 41 to 44.
#pragma once

#include <cstdint>

class EmCommon;
struct ModuleRecord;

enum : uint32_t {
  EM_VARIANT_MODULES = 16,
  EM_VARIANT_RESOURCE_SLOT = 4,  // the first variant resource's slot
  EM_EFFECT_SLOT_209 = 1,
  EM_EFFECT_SLOT_208 = 2,
};
enum : uint32_t { EM_SET_P = 0xFF };  // motion set 0 for an odd set number, 2 for an even one

// One variant a module knows: its body word (body index, head choice, hand family as bytes 0 to 2)
// and motion set.
struct EmVariantRow {
  uint8_t variant;
  uint32_t bodyWord;
  uint8_t motionSet;
};
struct EmVariantModule {
  uint8_t id;
  uint16_t moduleNumber;
  const char* file;           // "rel\em10.rel"
  const EmVariantRow* rows;   // ending with the default (its variant the rewritten one)
  uint32_t rowCount;
  uint8_t familyStyle;        // 0, 1 or 2; 0xFF: 0 for variant 6, else 1 or 2 (styleOther)
  uint8_t styleOther;
  uint8_t effectBanks;        // bit 0: bank 209, bit 1: bank 208
};

// The module of an id (null when none of the table).
const EmVariantModule* EmVariantModuleOf(uint8_t id);
// The row a module gives a variant: its own, else the default (the last).
const EmVariantRow& EmVariantRowOf(const EmVariantModule& module, uint8_t variant);
// The slot a variant's motion group starts at.
uint32_t EmVariantGroupSlot(uint8_t variant);

// The setup hook: binds the unit's resources, motion words and move tables by its id and variant.
EmCommon* EmVariantSetup(EmCommon* unit);
// Binds the variant resources (slots 4 on) of the unit's package.
void EmVariantBindResources(EmCommon* unit);
// The create hook: an EmCommon in the slot, 1 when built.
int EmVariantCreate(void* slot);
// A module's prolog: both hooks.
int EmVariantProlog(int argument, ModuleRecord* record);
// Registers every module of the family (the variant modules, em18 and em09) and the enemy-type
// modules of prog/em (EmTypeModuleAdd below) with the module registry.
void EmModulesRegister();
// The enemy-type modules (prog/em, built above this library) add their registration here from a
// static initializer; EmModulesRegister runs every one added. False when the list (64) is full.
using EmTypeModuleRegistrar = void (*)();
bool EmTypeModuleAdd(EmTypeModuleRegistrar registrar);
