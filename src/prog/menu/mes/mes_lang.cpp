// The per-language patches of the current window's message: spans blanked per language and three
// instruction texts written over the message. Both write a private copy of the message that the window
// then runs from, never the loaded bank.
#include <cstring>

#include "prog/menu/mes/mes.h"
#include "prog/render/idtex/idtex_keys.h"
#include "prog/runtime/memory/option_lang.h"

namespace {

enum : uint16_t { CODE_CLEAR = 0, CODE_END = 1, CODE_LINE = 3, CODE_NOTHING = 19, CODE_SPACE = 128 };

struct Span {
  int start, count;  // count 0: none
};
// By the language letter's place in "efgijrs".
constexpr Span kBlankSpans[7] = {{82, 12}, {103, 12}, {80, 11}, {85, 11}, {0, 0}, {0, 0}, {81, 11}};

// The instruction texts of (type 1, kind 3), (type 2, kind 2) and (type 3, kind 2), per language
// letter in "efgijrs" (the r rows empty). Characters are glyphs of the Western fonts' cell order: a
// glyph's index is its character less 32, so the space is code 128; '\n' is a new line.
const char* const kInstructions[3][7] = {
    {"Press the action button to examine.", "Appuyez sur le bouton d'action pour examiner.",
     "Mit der Aktionstaste untersuchen.", "Premi il tasto azione per esaminare.", "Press the action button to examine.",
     "", "Pulsa el boton de accion para examinar."},
    {"Hold the aim button to ready your weapon.", "Maintenez le bouton de visee pour viser.",
     "Die Zieltaste halten, um zu zielen.", "Tieni premuto il tasto mira per mirare.",
     "Hold the aim button to ready your weapon.", "", "Manten el boton de apuntar para apuntar."},
    {"Hold the run button to run.", "Maintenez le bouton de course pour courir.", "Die Lauftaste halten, um zu laufen.",
     "Tieni premuto il tasto corsa per correre.", "Hold the run button to run.", "",
     "Manten el boton de correr para correr."},
};
constexpr uint32_t kInstructionCodes = 255;

// The current window's message as a private copy (the whole message as far as it fits, and as far as
// its bank goes), which the window runs from; the codes copied, 0 without a window or message.
uint32_t PrivateCopy(MesWindow** out) {
  MesWindow* w = MesWindowGet(g_MesSystem.current);
  if (!w || !w->messageStart.Valid()) return 0;
  *out = w;
  auto* patch = reinterpret_cast<const uint8_t*>(w->patch);
  if (w->messageStart.base == patch) return w->messageStart.length / 2;
  uint32_t n = 0;
  for (MesCursor c = w->messageStart; c.HasCode() && n < MES_PATCH_CODES; ++n) w->patch[n] = c.Next();
  const MesCursor copy{patch, 2 * n, 0};
  const bool within = w->code.base == w->messageStart.base && w->code.at >= w->messageStart.at &&
                      w->code.at - w->messageStart.at <= copy.length;
  w->code = MesCursor{patch, copy.length, within ? w->code.at - w->messageStart.at : 0};
  w->messageStart = copy;
  return n;
}

int LanguageRow() { return IdTexLanguageIndex(OptionLangLetter()); }

}  // namespace

void MesLangBlank() {
  MesWindow* w = nullptr;
  const uint32_t n = PrivateCopy(&w);
  const Span& span = kBlankSpans[LanguageRow()];
  if (n == 0 || span.count == 0) return;
  for (int i = 0; i < span.count; ++i) {
    const uint32_t at = static_cast<uint32_t>(span.start + i);
    if (at < n) w->patch[at] = i == 0 ? CODE_SPACE : CODE_NOTHING;
  }
}

void MesLangReplace(int type, int kind) {
  int text = -1;
  if (type == 1 && kind == 3) text = 0;
  if (type == 2 && kind == 2) text = 1;
  if (type == 3 && kind == 2) text = 2;
  if (text < 0) return;
  const char* chars = kInstructions[text][LanguageRow()];
  if (!*chars) return;
  MesWindow* w = nullptr;
  if (PrivateCopy(&w) == 0) return;
  uint32_t n = 0;
  w->patch[n++] = CODE_CLEAR;
  for (const char* c = chars; *c && n + 1 < kInstructionCodes; ++c)
    w->patch[n++] = *c == '\n' ? uint16_t{CODE_LINE} : static_cast<uint16_t>(CODE_SPACE + (static_cast<uint8_t>(*c) - ' '));
  w->patch[n++] = CODE_END;
  w->messageStart.length = w->code.length = 2 * n;
  w->code.at = 0;
}
