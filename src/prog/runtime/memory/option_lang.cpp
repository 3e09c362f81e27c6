/*
 * Looks up the folder and letter for the language byte in g_OptionWork, using two parallel tables
 * whose index is checked first. The two folder writers copy three characters without a terminator,
 * so they can replace a name at the start of a longer path; the buffer needs room for three bytes.
 */
#include "prog/runtime/memory/option_lang.h"

#include <cstring>

#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"

namespace {

constexpr uint8_t kLanguages = 8;
constexpr const char* kFolders[kLanguages] = {"jpn", "eng", "eng", "ger", "fra", "esp", "ita", "eng"};
constexpr char kLetters[kLanguages] = {'j', 'e', 'e', 'g', 'f', 's', 'i', 'e'};

}  // namespace

const char* OptionLangFolderOf(uint8_t language) { return language < kLanguages ? kFolders[language] : nullptr; }

void OptionLangFolder(char* buffer) {
  const char* folder = OptionLangFolderOf(g_OptionWork->language);
  if (buffer && folder) std::memcpy(buffer, folder, 3);
}

char OptionLangLetter() {
  const uint8_t language = g_OptionWork->language;
  return language < kLanguages ? kLetters[language] : '\0';
}

bool OptionLangIsEuropean() { return g_OptionWork->language >= 2 && g_OptionWork->language <= 6; }

void OptionVariantFolder(char* path) {
  if (path) std::memcpy(path, "esy", 3);
}
