// Bit operations on the flag words of SystemWork and OptionWork. Flags are numbered from the most
// significant bit: flag n lives in word n / 32 under the mask 0x80000000 >> (n mod 32). A flag number
// past the end of its words is a fatal data error: "HALT %s(%d)\n" with the caller's file and line.
#pragma once

#include <cstdint>

constexpr uint32_t FlagMask(uint32_t n) { return 0x80000000u >> (n & 31u); }

// The caller's file and line, for the halt (std::source_location is not in every compiler here).
struct SysFlagWhere {
  const char* file;
  int line;
  static constexpr SysFlagWhere current(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    return {file, line};
  }
  const char* file_name() const { return file; }
  int lineNumber() const { return line; }
};

// On an array of words (wordCount words).
void FlagWordsSet(uint32_t* words, uint32_t wordCount, uint32_t n,
                  SysFlagWhere where = SysFlagWhere::current());
void FlagWordsClear(uint32_t* words, uint32_t wordCount, uint32_t n,
                    SysFlagWhere where = SysFlagWhere::current());
int FlagWordsTest(const uint32_t* words, uint32_t wordCount, uint32_t n,
                  SysFlagWhere where = SysFlagWhere::current());
// The masked word: FlagMask(n) when flag n is set, else 0.
uint32_t FlagWordsMask(const uint32_t* words, uint32_t wordCount, uint32_t n,
                       SysFlagWhere where = SysFlagWhere::current());

// The two system flag words: flags 0 to 31 in the system flags (flag 5 is the soft-reset request
// 0x4000000), 32 to 63 in the stop flags.
void SysFlagSet(uint32_t n, SysFlagWhere where = SysFlagWhere::current());
void SysFlagClear(uint32_t n, SysFlagWhere where = SysFlagWhere::current());
int SysFlagTest(uint32_t n, SysFlagWhere where = SysFlagWhere::current());

// The four status words of the game part (flags 0 to 127).
void StatFlagSet(uint32_t n, SysFlagWhere where = SysFlagWhere::current());
void StatFlagClear(uint32_t n, SysFlagWhere where = SysFlagWhere::current());
int StatFlagTest(uint32_t n, SysFlagWhere where = SysFlagWhere::current());

// The eight progress flag words of the game part (flags 0 to 255).
void GameProgressFlagSet(uint32_t n, SysFlagWhere where = SysFlagWhere::current());
void GameProgressFlagClear(uint32_t n, SysFlagWhere where = SysFlagWhere::current());
int GameProgressFlagTest(uint32_t n, SysFlagWhere where = SysFlagWhere::current());

// The global game flags: the bit array of SystemWork after the game flag word (the per-room part's
// roomFlagBits, 2048 flags, numbered from the top bit of its first word: flag n is word n / 32 under
// 0x80000000 >> (n mod 32)), read and written by characters, weapons, room objects and room scripts. A
// flag number past the array halts with the caller's file and line. The test answers the masked bit.
void FlagArraySet(uint32_t n, SysFlagWhere where = SysFlagWhere::current());
void FlagArrayClear(uint32_t n, SysFlagWhere where = SysFlagWhere::current());
uint32_t FlagArrayTest(uint32_t n, SysFlagWhere where = SysFlagWhere::current());

// Sets flag n of OptionWork read as fourteen words (bytes 4k to 4k + 3 as word k, the byte fields
// included).
void OptionFlagSet(uint32_t n, SysFlagWhere where = SysFlagWhere::current());
void OptionFlagClear(uint32_t n, SysFlagWhere where = SysFlagWhere::current());
// The masked bit FlagMask(n) of word n / 32 (non-zero when set); the words are not bounded.
uint32_t BitTest(const uint32_t* words, uint32_t n);

// Clears flag n of OptionWork's new-unlock marker word (one word: flags 0 to 31).
void UnlockClear(uint32_t n, SysFlagWhere where = SysFlagWhere::current());

void GameFlagsSetMask(uint32_t mask);
void StopFlagsSetMask(uint32_t mask);
void StopFlagsClearMask(uint32_t mask);

inline void MaskSet(uint32_t* word, uint32_t mask) { *word |= mask; }
inline void MaskClear(uint32_t* word, uint32_t mask) { *word &= ~mask; }
