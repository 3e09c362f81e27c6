// Fuzz target for the message banks through the interpreter: [selector byte] then the bank, set as
// every bank (direct when the selector's top bit is set). Messages 0 to 3 open in a buffered and an
// immediate window with open flags of the selector, and both run 30 frames with the pad pressing
// confirm, cancel and the directions in turn, the language patches on the way; every read stays in
// the bank.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_seeds.h"
#include "fuzz/screen_fuzz.h"
#include "menu/screen_data.h"
#include "prog/menu/mes/mes.h"
#include "prog/runtime/input/pad.h"

namespace {

using namespace menutest;

std::vector<uint8_t> g_font;

void WriteSeeds(const char* folder) {
  const std::vector<uint16_t> choice = Cat(Cat(std::vector<uint16_t>{7}, Text("Yes")), Cat(Cat(std::vector<uint16_t>{3, 7}, Text("No")), {8}));
  const std::vector<std::vector<uint16_t>> messages = {
      Message(Cat(Cat(Text("Hello"), {5, 2, 6, 10, 3}), Cat(Text("there"), {4, 9, 3, 10, 11, 40, 12, 60, 13, 200}))),
      Message(choice),
      Message(Cat(Cat(Text("call"), {2, 0, 15, 0xFFFF, 16, 17, 1, 18, 7, 14}), {19, 40})),
      Message(Cat(Text("number"), {10, 10, 3, 8})),
  };
  const std::vector<uint8_t> bank = LanguageBank(messages);
  const std::vector<uint8_t> table = MesTable(messages);
  const uint8_t selectors[] = {0x01, 0x41, 0x8C, 0x13};
  for (int n = 0; n < 4; ++n) FuzzWriteSelectedSeed(folder, n, selectors[n], (selectors[n] & 0x80) ? table : bank);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSelected in;
  if (!screenfuzz::Take(data, size, &in)) return 0;
  static bool init = [] {
    g_font = LetterFontFile();
    FontAttach(32, 32, g_font.data(), static_cast<uint32_t>(g_font.size()), FONT_COMMON);
    FontAttach(32, 32, g_font.data(), static_cast<uint32_t>(g_font.size()), FONT_SYSTEM);
    static MesGlyph buffer[MES_BUFFER_GLYPHS];
    MesWindowGet(0)->buffer = buffer;
    return true;
  }();
  (void)init;
  const uint32_t direct = in.selector & 0x80;
  for (int b = 0; b < MES_BANKS; ++b) MesBankSet(b, in.data(), in.size(), direct);
  // Bank bits from the selector's low bits; the choice, layout and number flags from the rest.
  const uint32_t flags = (in.selector & 0x1F) | (in.selector & 0x20 ? 0x10000 | 0x100000 : 0) |
                         (in.selector & 0x40 ? 0x80000 | 0x10000000 | 0x400 : 0);
  static const uint32_t kPads[] = {0, PADW_MENU_LEFT, PADW_CONFIRM, PADW_MENU_RIGHT, PADW_CANCEL, PADW_MENU_UP};
  for (uint16_t message = 0; message < 4; ++message) {
    MesOpen(message, 40, 100, flags, 0, 0, MES_FONT_BY_FLAGS);
    MesSetNumber(0, 1234u * message, message, 0);
    if (message == 2) MesLangBlank();
    if (message == 3) MesLangReplace(1, 3);
    for (int f = 0; f < 30; ++f) {
      g_PadWork.TRG = kPads[f % 6];
      MesOpen(message, 0, 0, flags | 0x80, 5, 1, 0);
      MesStepBuffered();
      MesDrawAll();
      MesStepImmediate();
      screenfuzz::Frame({15});
    }
    MesClose(0);
  }
  g_PadWork.TRG = 0;
  for (int b = 0; b < MES_BANKS; ++b) MesBankSet(b, nullptr, 0, 0);
  return 0;
}
