/*
 * Sets, clears and tests single flags in words of the global system work and in the option record.
 * Each system accessor hands the shared flag-word routines a one-word array and passes the
 * caller's place on unchanged, so a halt names the accessor's caller. The option test works on a
 * copy of the record. The last two functions write straight into a caller's array and check no
 * bound.
 */
#include "prog/world/flags/game_flags.h"

#include <cstring>

#include "prog/runtime/memory/work.h"

namespace {

uint32_t& ThirdSystemFlags() { return g_SystemWork->roomFlags; }
static_assert(offsetof(SystemWork, roomFlags) == offsetof(SystemWork, stopFlags) + 8,
              "the third system flag word lies two words after the stop flags");

}  // namespace

void SysFlag2Set(uint32_t n, SysFlagWhere where) { FlagWordsSet(&g_SystemWork->stopFlags, 1, n, where); }
void SysFlag2Clear(uint32_t n, SysFlagWhere where) { FlagWordsClear(&g_SystemWork->stopFlags, 1, n, where); }
uint32_t SysFlag2Test(uint32_t n, SysFlagWhere where) { return FlagWordsMask(&g_SystemWork->stopFlags, 1, n, where); }

uint32_t SysFlag3Test(uint32_t n, SysFlagWhere where) { return FlagWordsMask(&ThirdSystemFlags(), 1, n, where); }

void GameFlagSet(uint32_t n, SysFlagWhere where) { FlagWordsSet(&g_SystemWork->room.gameFlags, 1, n, where); }
void GameFlagClear(uint32_t n, SysFlagWhere where) { FlagWordsClear(&g_SystemWork->room.gameFlags, 1, n, where); }
uint32_t GameFlagTest(uint32_t n, SysFlagWhere where) {
  return FlagWordsMask(&g_SystemWork->room.gameFlags, 1, n, where);
}

uint32_t OptFlagTest(uint32_t n, SysFlagWhere where) {
  // The record has byte fields, so its words are copied out rather than read through a word pointer.
  uint32_t words[sizeof(OptionWork) / 4];
  std::memcpy(words, g_OptionWork, sizeof words);
  return FlagWordsMask(words, sizeof(OptionWork) / 4, n, where);
}

uint32_t* FlagSetBit(uint32_t* words, uint32_t n) {
  // Flag 37 lies in word 1 under mask 0x80000000 >> 5 = 0x04000000, so the array needs at least
  // two words.
  uint32_t* word = words + n / 32;
  *word |= FlagMask(n);
  return word;
}

uint32_t* FlagClearBit(uint32_t* words, uint32_t n) {
  uint32_t* word = words + n / 32;
  *word &= ~FlagMask(n);
  return word;
}
