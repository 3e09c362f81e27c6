// The language's folder and letter (svc_menu.h), from OptionWork's language byte.
#include <cstring>

#include "prog/runtime/memory/work.h"
#include "prog/runtime/services/svc_menu.h"

namespace {
// Reads 1, the English entry, while the OptionWork pointer is null.
uint8_t Language() { return g_OptionWork ? g_OptionWork->language : 1; }
}  // namespace

void OptionLangFolder(char* buffer) {
  static const char* const kFolders[8] = {"jpn", "eng", "eng", "ger", "fra", "esp", "ita", "eng"};
  const uint8_t language = Language();
  // Copies three letters and no terminator, so the rest of a path in the buffer stays. A byte of 8
  // or more reads entry 1.
  std::memcpy(buffer, kFolders[language < 8 ? language : 1], 3);
}

char OptionLangLetter() {
  static const char kLetters[8] = {'j', 'e', 'e', 'g', 'f', 's', 'i', 'e'};
  const uint8_t language = Language();
  return kLetters[language < 8 ? language : 1];
}
