// The one-word flag accessors of the game: the stop flags, the third system flag word, the game flag
// word and the option bits, and the set and clear of a flag in a caller's word array. Flags are
// numbered from the most significant bit (flag n: word n / 32, mask 0x80000000 >> (n mod 32)), as in
// prog/runtime/memory/sys_flag.h, on which these are built: a number past a one-word array (32 or
// more) halts with the caller's file and line. Tests return the masked word, so a set top flag reads
// 0x80000000.
//
// Arrays numbered from the least significant bit (presence words, allocation bits) are not flag words
// and have their own code beside their data; nothing here reads them.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/sys_flag.h"

// The stop flags (the word after the system flags).
void SysFlag2Set(uint32_t n, SysFlagWhere where = SysFlagWhere::current());
void SysFlag2Clear(uint32_t n, SysFlagWhere where = SysFlagWhere::current());
uint32_t SysFlag2Test(uint32_t n, SysFlagWhere where = SysFlagWhere::current());
// The third system flag word (two words after the stop flags).
uint32_t SysFlag3Test(uint32_t n, SysFlagWhere where = SysFlagWhere::current());
// The game flag word (the one before the room's flag bit array).
void GameFlagSet(uint32_t n, SysFlagWhere where = SysFlagWhere::current());
void GameFlagClear(uint32_t n, SysFlagWhere where = SysFlagWhere::current());
uint32_t GameFlagTest(uint32_t n, SysFlagWhere where = SysFlagWhere::current());
// OptionWork read as fourteen words, as OptionFlagSet writes it.
uint32_t OptFlagTest(uint32_t n, SysFlagWhere where = SysFlagWhere::current());
// Flag n of the caller's words (not bounded: the caller knows its array); the word touched.
uint32_t* FlagSetBit(uint32_t* words, uint32_t n);
uint32_t* FlagClearBit(uint32_t* words, uint32_t n);
