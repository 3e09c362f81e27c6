/*
 * Sets, clears and tests single numbered bits in the game's work records. A flag number goes
 * through WordIndex, which picks and bounds the word, and FlagMask, which picks the bit; where the
 * words are separate fields and not an array, a small accessor maps the index onto the field. The
 * caller's location travels along as where, so that a halt names the code that asked. BitTest and
 * the mask functions skip the bound check and work directly on the words or mask given.
 */
#include "prog/runtime/memory/sys_flag.h"

#include <cstring>

#include "console/sys_assert.h"
#include "prog/runtime/memory/work.h"

namespace {

// The flag's word, or a halt naming the caller when n lies past the last word.
uint32_t WordIndex(uint32_t wordCount, uint32_t n, const SysFlagWhere& where) {
  // Flag 37 gives word 1, and FlagMask makes it 0x80000000 >> 5 = 0x04000000. A negative number
  // arrives as a huge unsigned one and so fails the bound too.
  const uint32_t word = n / 32u;
  if (word >= wordCount) SysHalt(where.file_name(), where.lineNumber());
  return word;
}

// The system flags and the stop flags are two fields that follow each other.
uint32_t& SysFlagWord(uint32_t word) {
  return word == 0 ? g_SystemWork->sysFlags : g_SystemWork->stopFlags;
}

constexpr uint32_t kStatusWords = 4;
// Taken from the array's size, so the bound follows if the array grows.
constexpr uint32_t kProgressWords = sizeof(SystemWorkGame::progressFlags) / sizeof(uint32_t);

// The four status words of the game part lie side by side.
uint32_t& StatusWord(uint32_t word) {
  SystemWorkGame& g = g_SystemWork->game;
  switch (word) {
    case 0:
      return g.status1;
    case 1:
      return g.status2;
    case 2:
      return g.status3;
    default:
      return g.status4;
  }
}

}  // namespace

void FlagWordsSet(uint32_t* words, uint32_t wordCount, uint32_t n, SysFlagWhere where) {
  words[WordIndex(wordCount, n, where)] |= FlagMask(n);
}

void FlagWordsClear(uint32_t* words, uint32_t wordCount, uint32_t n, SysFlagWhere where) {
  words[WordIndex(wordCount, n, where)] &= ~FlagMask(n);
}

uint32_t FlagWordsMask(const uint32_t* words, uint32_t wordCount, uint32_t n, SysFlagWhere where) {
  return words[WordIndex(wordCount, n, where)] & FlagMask(n);
}

int FlagWordsTest(const uint32_t* words, uint32_t wordCount, uint32_t n, SysFlagWhere where) {
  // Reduced to 0 or 1, because the mask of flag 0 is the sign bit of an int.
  return FlagWordsMask(words, wordCount, n, where) != 0;
}

void SysFlagSet(uint32_t n, SysFlagWhere where) { SysFlagWord(WordIndex(2, n, where)) |= FlagMask(n); }

void SysFlagClear(uint32_t n, SysFlagWhere where) {
  SysFlagWord(WordIndex(2, n, where)) &= ~FlagMask(n);
}

int SysFlagTest(uint32_t n, SysFlagWhere where) {
  return (SysFlagWord(WordIndex(2, n, where)) & FlagMask(n)) != 0;
}

void StatFlagSet(uint32_t n, SysFlagWhere where) {
  // SystemWorkClearRoom zeroes flags 0 to 95; flags 96 to 127, in status4, outlive it.
  StatusWord(WordIndex(kStatusWords, n, where)) |= FlagMask(n);
}

void StatFlagClear(uint32_t n, SysFlagWhere where) {
  StatusWord(WordIndex(kStatusWords, n, where)) &= ~FlagMask(n);
}

int StatFlagTest(uint32_t n, SysFlagWhere where) {
  return (StatusWord(WordIndex(kStatusWords, n, where)) & FlagMask(n)) != 0;
}

void GameProgressFlagSet(uint32_t n, SysFlagWhere where) {
  // where is handed on; left out, its default would name this line and not the caller's.
  FlagWordsSet(g_SystemWork->game.progressFlags, kProgressWords, n, where);
}

void GameProgressFlagClear(uint32_t n, SysFlagWhere where) {
  FlagWordsClear(g_SystemWork->game.progressFlags, kProgressWords, n, where);
}

int GameProgressFlagTest(uint32_t n, SysFlagWhere where) {
  return FlagWordsTest(g_SystemWork->game.progressFlags, kProgressWords, n, where);
}

namespace {

// The record's words are copied out and back: it has byte fields, so no word pointer may write it.
void OptionWordChange(uint32_t n, bool set, SysFlagWhere where) {
  auto* bytes = reinterpret_cast<unsigned char*>(g_OptionWork);
  // Byte offset of the word: flag 37 is in word 1, so bytes 4 to 7 are rewritten together.
  const uint32_t at = 4 * WordIndex(sizeof(OptionWork) / 4, n, where);
  uint32_t word;
  std::memcpy(&word, bytes + at, sizeof word);
  word = set ? word | FlagMask(n) : word & ~FlagMask(n);
  std::memcpy(bytes + at, &word, sizeof word);
}

}  // namespace

void OptionFlagSet(uint32_t n, SysFlagWhere where) { OptionWordChange(n, true, where); }
void OptionFlagClear(uint32_t n, SysFlagWhere where) { OptionWordChange(n, false, where); }

uint32_t BitTest(const uint32_t* words, uint32_t n) { return words[n / 32] & FlagMask(n); }

void UnlockClear(uint32_t n, SysFlagWhere where) {
  FlagWordsClear(&g_OptionWork->unlockMarker, 1, n, where);
}

void GameFlagsSetMask(uint32_t mask) { g_SystemWork->room.gameFlags |= mask; }
// The same word as system flags 32 to 63: mask 0x80000000 here is flag 32 of SysFlagSet.
void StopFlagsSetMask(uint32_t mask) { g_SystemWork->stopFlags |= mask; }
void StopFlagsClearMask(uint32_t mask) { g_SystemWork->stopFlags &= ~mask; }

void FlagArraySet(uint32_t n, SysFlagWhere where) {
  // These bits lie in the room part, which SystemWorkClearRoom zeroes.
  FlagWordsSet(g_SystemWork->room.roomFlagBits, ROOM_FLAG_WORDS, n, where);
}

void FlagArrayClear(uint32_t n, SysFlagWhere where) {
  FlagWordsClear(g_SystemWork->room.roomFlagBits, ROOM_FLAG_WORDS, n, where);
}

uint32_t FlagArrayTest(uint32_t n, SysFlagWhere where) {
  return FlagWordsMask(g_SystemWork->room.roomFlagBits, ROOM_FLAG_WORDS, n, where);
}
