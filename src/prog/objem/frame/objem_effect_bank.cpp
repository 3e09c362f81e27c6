/*
 * Maps a module type to the effect bank its data goes into, then registers or drops the EFF block
 * of the loaded module under that bank. Registering goes from table to module slot to tagged block
 * and stops with false at the first that is absent. Releasing looks at the table alone, so a
 * caller has to pair it with its own registration.
 */
#include "prog/objem/frame/objem_effect_bank.h"

#include "prog/effect/data/eff_registry.h"
#include "prog/scenario/data/tag_block.h"
#include "prog/scenario/modules/read_module.h"

namespace {
constexpr char kEffectTag[] = "EFF";
enum : int { EFF_RELEASE_ONE_USE = 1 };
}  // namespace

int EmTypeEffectBank(int type) {
  // Types 17 to 32 share bank 16, so type 20 gives 16, while 34 falls through to the switch and
  // gives 26.
  if (type >= 17 && type <= 32) return 16;
  switch (type) {
    case 3: return 4;
    case 4: return 7;
    case 34: return 26;
    case 43: return 35;
    case 44: return 36;
    case 45: return 37;
    case 47: return 39;
    case 48: return 40;
    case 49: return 41;
    case 50: return 42;
    case 53: return 44;
    case 54: return 45;
    case 57: return 47;
    case 63: return 52;
    default: return -1;
  }
}

bool EmTypeEffectRegister(int type) {
  const int bank = EmTypeEffectBank(type);
  if (bank < 0) return false;
  const ModuleSlot* slot = ReadModuleFind(static_cast<uint8_t>(type));
  if (!slot || !slot->data) return false;
  uint32_t length = 0;
  const uint8_t* block = GetDataExt(slot->data, kEffectTag, 0, &length);
  if (!block) return false;
  return EffDataRegister(block, length, bank, 0) != 0;
}

void EmTypeEffectRelease(int type) {
  const int bank = EmTypeEffectBank(type);
  if (bank >= 0) EffDataRelease(bank, EFF_RELEASE_ONE_USE);
}

// The event system's module uses (through SceObjemPort).
void SceModuleEventRegister(int moduleType) { EmTypeEffectRegister(moduleType); }
void SceModuleEventRelease(int moduleType) { EmTypeEffectRelease(moduleType); }
