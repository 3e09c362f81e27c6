// The PC pictures of the texture-id table: keyboard-key icons in place of pad-button pictures, and
// help pictures with the key numbers drawn in, per language.
#pragma once

#include <cstddef>
#include <cstdint>

// Pad bits of the key configuration that the pictures name (4 to 7 the face buttons, 8 and 9 L1 and
// R1); 26 ends a table.
enum : int { IDTEX_PAD_FACE_FIRST = 4, IDTEX_PAD_FACE_LAST = 7, IDTEX_PAD_L1 = 8, IDTEX_PAD_R1 = 9, IDTEX_PAD_END = 26 };

struct IdTexKeyIconRow {
  uint8_t set, index;
  int padBit;
};
extern const IdTexKeyIconRow kIdTexHudKeyIcons[6];
extern const IdTexKeyIconRow kIdTexScreenKeyIcons[3];

// The key code of a pad bit's binding (0: none); DwrKeyConfig::GetKeyCode of the global
// configuration unless a test gives another source (null restores it).
using IdTexKeyCodeSource = int (*)(int padBit);
void IdTexSetKeyCodeSource(IdTexKeyCodeSource source);
int IdTexKeyCode(int padBit);

// The icon file of a pad bit bound to key code k into name; false (name empty) when it has none.
bool IdTexKeyIconName(int padBit, int keyCode, char* name, size_t size);
// Walks a table to its end row: every row whose pad bit names an icon gets it loaded into its texture.
void IdTexLoadKeyIcons(const IdTexKeyIconRow* table);
void IdTexLoadHudKeyIcons();
void IdTexLoadScreenKeyIcons();

// The help pictures: the menu's three and the capture screen's two.
void IdTexComposeMenuKeyPictures();
void IdTexComposeCapKeyPictures();
// The position of the language letter in "efgijrs" (0 when absent).
int IdTexLanguageIndex(char letter);
