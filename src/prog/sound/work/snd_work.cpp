/*
 * Holds the two global sound blocks and the small accessors over them and over the game's flag
 * words. The flag and sound-mode accessors dereference g_SystemWork and g_OptionWork without a
 * check, so those blocks must exist before the first call.
 */
#include "prog/sound/work/snd_work.h"

#include "dwr/files/dwr_stream.h"
#include "console/c_task.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/ps2scheduler.h"

SndWork g_SndWork;
SndTables g_SndTables;

namespace {

enum : uint32_t {
  kEffectsOff = 0x80000u,  // room-control word
  kMusicOff = 0x100000u,
  kEventOpen = 0x800u,     // game flag 20
  kAlternateWords = 0x100u,  // system flag word
};

}  // namespace

uint16_t SndParamPitchMin(const SndSeParam& p) { return DwrLoadLE16(p.pitchMin); }
uint16_t SndParamPitchMax(const SndSeParam& p) { return DwrLoadLE16(p.pitchMax); }

uint32_t SndParamCount(int category) {
  if (category < 0 || category >= SND_CATEGORIES || !(g_SndTables.paramMask & SndCategoryBit(category))) return 0;
  // The division drops a trailing partial record: a full table of 8192 bytes gives 292 records,
  // with 16 bytes left over.
  return g_SndTables.paramSizes[category] / SND_PARAM_RECORD_SIZE;
}

const SndSeParam* SndParamRecord(int category, uint32_t index) {
  // The count is 0 for a category out of range or with its mask bit clear, so this one comparison
  // also guards the array access below.
  if (index >= SndParamCount(category)) return nullptr;
  return reinterpret_cast<const SndSeParam*>(g_SndTables.params[category] + index * SND_PARAM_RECORD_SIZE);
}

bool SndEffectsOff() { return (g_SystemWork->scriptFlags & kEffectsOff) != 0; }
bool SndMusicOff() { return (g_SystemWork->scriptFlags & kMusicOff) != 0; }
bool SndEventOpen() { return (g_SystemWork->room.gameFlags & kEventOpen) != 0; }

void SndEventFlagSet(bool on) {
  if (on)
    g_SystemWork->room.gameFlags |= kEventOpen;
  else
    g_SystemWork->room.gameFlags &= ~kEventOpen;
}

uint8_t SndSoundMode() { return g_OptionWork->optionByte2; }
void SndSetSoundMode(uint8_t mode) { g_OptionWork->optionByte2 = mode; }
bool SndAlternateWords() { return (g_SystemWork->sysFlags & kAlternateWords) != 0; }

bool SndWaitFrame() {
  if (!g_TaskCurrentControl) return false;
  TaskSleep(1);
  return true;
}
