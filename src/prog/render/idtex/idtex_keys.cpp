/*
 * Turns key bindings into pictures: a pad bit gives a key code through IdTexKeyCode, the code
 * picks a numbered image file, and the result lands in a texture of the texture-id table. Icon
 * tables load that file straight into the texture, while help pictures are first put together in
 * an image in memory and copied over at the end. On both paths key code 0 means no binding and
 * nothing is drawn for it. Bindings are read during the call, so a changed key shows only after
 * the load or compose functions run again.
 */
#include "prog/render/idtex/idtex_keys.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "dwr/input/dwr_keyconfig.h"
#include "dwr/render/dwr_image.h"
#include "dwr/render/dwr_texture.h"
#include "dwr/render/idtex/tex_convert.h"
#include "dwr/text/dwr_string.h"
#include "prog/render/idtex/idtex.h"
#include "prog/runtime/memory/option_lang.h"

// The last row must carry IDTEX_PAD_END, as the walk has no other bound; the set and index of that
// row are not used.
const IdTexKeyIconRow kIdTexHudKeyIcons[6] = {
    {21, 0, IDTEX_PAD_L1}, {20, 0, IDTEX_PAD_R1}, {16, 0, 5}, {53, 0, 7}, {40, 0, 6}, {0, 0, IDTEX_PAD_END}};
const IdTexKeyIconRow kIdTexScreenKeyIcons[3] = {{129, 0, 7}, {125, 0, 6}, {0, 0, IDTEX_PAD_END}};

namespace {

IdTexKeyCodeSource g_keyCodes = nullptr;

// A number drawn into a help picture: the pad bit whose key it shows, its place and its size.
struct Overlay {
  // x can be negative (-1 and -2 occur below) and is a real place, not an end mark. It needs 16
  // bits because places run up to 384.
  int8_t padBit;
  int16_t x;
  int8_t size;  // 0 small, 1 middle, 2 large
};
struct KeyPicture {
  int set, index;
  const char* path;
  // Columns within one language's row of the overlay table, so the same list serves every
  // language.
  int overlays[10];  // ended by -1
};

constexpr int kLanguages = 7;  // "efgijrs"
constexpr int kMenuOverlays = 8, kCapOverlays = 4;

// Per language in "efgijrs" order (r as e).
constexpr Overlay kMenuTable[kLanguages][kMenuOverlays] = {
    {{7, 12, 0}, {8, 117, 0}, {9, 141, 0}, {5, 296, 0}, {7, 116, 0}, {5, 219, 0}, {7, 32, 0}, {6, 127, 0}},
    {{7, 3, 0}, {8, 114, 0}, {9, 138, 0}, {5, 322, 0}, {7, -1, 0}, {5, 112, 0}, {7, -1, 0}, {6, 104, 0}},
    {{7, -1, 0}, {8, 96, 0}, {9, 120, 0}, {5, 270, 0}, {7, -1, 0}, {5, 112, 0}, {7, -1, 0}, {6, 104, 0}},
    {{7, 3, 0}, {8, 128, 0}, {9, 152, 0}, {5, 299, 0}, {7, -1, 0}, {5, 112, 0}, {7, -1, 0}, {6, 93, 0}},
    {{7, 0, 2}, {8, 112, 1}, {9, 144, 1}, {5, 384, 1}, {7, 0, 2}, {5, 112, 1}, {7, 0, 2}, {6, 192, 2}},
    {{7, 12, 0}, {8, 117, 0}, {9, 141, 0}, {5, 296, 0}, {7, 116, 0}, {5, 219, 0}, {7, 32, 0}, {6, 127, 0}},
    {{7, 3, 0}, {8, 108, 0}, {9, 132, 0}, {5, 289, 0}, {7, 4, 0}, {5, 107, 0}, {7, 0, 0}, {6, 95, 0}},
};
constexpr Overlay kCapTable[kLanguages][kCapOverlays] = {
    {{8, 157, 0}, {9, 181, 0}, {4, 259, 0}, {7, 0, 0}},
    {{8, 185, 0}, {9, 209, 0}, {4, 287, 0}, {7, 1, 0}},
    {{8, 100, 0}, {9, 125, 0}, {4, 202, 0}, {7, -1, 0}},
    {{8, 102, 0}, {9, 126, 0}, {4, 204, 0}, {7, 2, 0}},
    {{8, 112, 1}, {9, 144, 1}, {4, 272, 2}, {7, 0, 2}},
    {{8, 157, 0}, {9, 181, 0}, {4, 259, 0}, {7, 0, 0}},
    {{8, 109, 0}, {9, 133, 0}, {4, 211, 0}, {7, -2, 0}},
};

// The three pictures share the eight columns of kMenuTable: 0 to 3, 4 and 5, then 6 and 7. A
// column moved there must be moved here too.
constexpr KeyPicture kMenuPictures[] = {
    {122, 0, "XFile\\Tex\\$lang\\M_shousai_$lang.argb", {0, 1, 2, 3, -1}},
    {123, 0, "XFile\\Tex\\$lang\\M_shousai2_$lang.argb", {4, 5, -1}},
    {143, 0, "XFile\\Tex\\$lang\\M_shousai3_$lang.argb", {6, 7, -1}},
    {-1, 0, nullptr, {-1}},
};
constexpr KeyPicture kCapPictures[] = {
    {188, 0, "XFile\\Tex\\$lang\\cap_setu1_$lang.argb", {0, 1, 2, -1}},
    {189, 0, "XFile\\Tex\\$lang\\cap_setu2_$lang.argb", {3, -1}},
    {-1, 0, nullptr, {-1}},
};

const char* const kNumberFiles[3] = {"XFile\\Tex\\num\\num_small_%02d.argb", "XFile\\Tex\\num\\num_middle_%02d.argb",
                                     "XFile\\Tex\\num\\num_large_%02d.argb"};

// The table is passed flat with its row width, so that one function serves the eight-column menu
// table and the four-column capture table.
void ComposeKeyPictures(const KeyPicture* items, int perLanguage, const Overlay* table) {
  char folder[4] = {};
  OptionLangFolder(folder);
  const int language = IdTexLanguageIndex(OptionLangLetter());
  for (const KeyPicture* item = items; item->set != -1; ++item) {
    DwrArgbImage picture;
    // Both $lang marks in the path, the folder and the file suffix, are replaced.
    const int loaded = picture.LoadFile(DwrStringReplaceAll(item->path, "$lang", folder));
    for (int k = 0; k < 10 && item->overlays[k] != -1; ++k) {
      // For "g" (language 2) in the menu table, overlay 5 is element 2 * 8 + 5 = 21: pad bit 5 at
      // x 112, small.
      const Overlay& o = table[language * perLanguage + item->overlays[k]];
      const int code = IdTexKeyCode(o.padBit);
      if (code == 0) continue;
      char name[64];
      std::snprintf(name, sizeof name, kNumberFiles[o.size], code);
      DwrArgbImage number;
      // A number file that does not load leaves out only that number; the rest of the picture is
      // still composed.
      if (number.LoadFile(name)) ImageOverlayOpaque(number, picture, o.x, 0);
    }
    DwrTexture* texture = IdTexTextures(static_cast<uint32_t>(item->set), static_cast<uint32_t>(item->index));
    // Released even when the base picture failed to load, so the texture does not go on showing
    // the picture of an earlier language or binding.
    texture->Release();
    if (loaded) texture->CopyFromImage(picture);
  }
}

}  // namespace

void IdTexSetKeyCodeSource(IdTexKeyCodeSource source) { g_keyCodes = source; }

int IdTexKeyCode(int padBit) { return g_keyCodes ? g_keyCodes(padBit) : DwrTheKeyConfig().GetKeyCode(padBit); }

int IdTexLanguageIndex(char letter) {
  // The zero test matters: strchr also finds the terminator, which would give index 7, one past
  // the last language row.
  const char* at = letter ? std::strchr("efgijrs", letter) : nullptr;
  return at ? static_cast<int>(at - "efgijrs") : 0;
}

bool IdTexKeyIconName(int padBit, int keyCode, char* name, size_t size) {
  // Emptied before the refusals below, so a caller that ignores the result still reads a
  // terminated string.
  if (size) name[0] = '\0';
  if (padBit == IDTEX_PAD_END || keyCode == 0) return false;
  const char* format = nullptr;
  // With key code 7, pad bit 5 gives action_button_07.argb and pad bit 8 gives
  // action_button_LR_07.argb; pad bits outside 4 to 9 have no icon.
  if (padBit >= IDTEX_PAD_FACE_FIRST && padBit <= IDTEX_PAD_FACE_LAST)
    format = "XFile\\Tex\\action_button_%02d.argb";
  else if (padBit == IDTEX_PAD_L1 || padBit == IDTEX_PAD_R1)
    format = "XFile\\Tex\\action_button_LR_%02d.argb";
  if (!format) return false;
  std::snprintf(name, size, format, keyCode);
  return true;
}

void IdTexLoadKeyIcons(const IdTexKeyIconRow* table) {
  for (const IdTexKeyIconRow* row = table;; ++row) {
    char name[64];
    // A row without an icon, such as an unbound key, keeps the texture it had: the release happens
    // only once a name is found.
    if (row->padBit != IDTEX_PAD_END && IdTexKeyIconName(row->padBit, IdTexKeyCode(row->padBit), name, sizeof name)) {
      DwrTexture* texture = IdTexTextures(row->set, row->index);
      texture->Release();
      texture->Load(name);
    }
    if (row->padBit == IDTEX_PAD_END) break;
  }
}

void IdTexLoadHudKeyIcons() { IdTexLoadKeyIcons(kIdTexHudKeyIcons); }
void IdTexLoadScreenKeyIcons() { IdTexLoadKeyIcons(kIdTexScreenKeyIcons); }

void IdTexComposeMenuKeyPictures() { ComposeKeyPictures(kMenuPictures, kMenuOverlays, &kMenuTable[0][0]); }
void IdTexComposeCapKeyPictures() { ComposeKeyPictures(kCapPictures, kCapOverlays, &kCapTable[0][0]); }
