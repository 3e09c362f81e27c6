// The small services around OptionWork: the language's letter and folder, the variant folder of the
// map's object files (the option bits' setters are sys_flag.h's).
#pragma once

#include <cstdint>

// The folder letters of a language byte ("jpn", "eng", ...), null for the bytes 8 to 255.
const char* OptionLangFolderOf(uint8_t language);
// True for the language bytes 2 to 6.
bool OptionLangIsEuropean();
// Writes "esy" over the first three characters (the map's object files of the easy mode).
void OptionVariantFolder(char* path);
// The language's folder and letter from OptionWork's language byte; bytes 8 to 255 name no language,
// so nothing is written (the letter reads 0).
void OptionLangFolder(char* buffer);
char OptionLangLetter();
