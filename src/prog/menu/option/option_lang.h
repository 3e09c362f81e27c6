// The small services around OptionWork: the language's letter and folder, the variant folder of the
// map's object files (the option bits' setters are sys_flag.h's). OptionLangFolder and OptionLangLetter are declared in
// svc_menu.h.
#pragma once

#include <cstdint>

// The folder letters of a language byte ("jpn", "eng", ...), null for the bytes 8 to 255.
const char* OptionLangFolderOf(uint8_t language);
// True for the language bytes 2 to 6.
bool OptionLangIsEuropean();
// Writes "esy" over the first three characters (the map's object files of the easy mode).
void OptionVariantFolder(char* path);
