// The screens' data: the configuration, the title package (a drawn picture behind the logo and the
// menus of the screen tests' builders), the option package (the loading picture, the game over's
// picture and menu), the core package's system messages (with the card screens' texts and the game
// over's question) and HUD, and the memory-card screen data.
#include <cmath>
#include <string>

#include "demo_files.h"
#include "menu/screen_data.h"

namespace demo {
namespace {

using menutest::Bytes;

// Console colour words: red in the low byte, alpha 0x80 opaque.
constexpr uint32_t Console(uint32_t r, uint32_t g, uint32_t b) { return 0x80000000u | b << 16 | g << 8 | r; }

// The title's picture, 256 x 128: a dusk sky over a dark ridge, a pale moon, lit windows of a house
// on the ridge.
Bytes TitlePicture() {
  constexpr int w = 256, h = 128;
  std::vector<uint32_t> pixels(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float t = static_cast<float>(y) / h;
      uint32_t r = static_cast<uint32_t>(20 + 90 * t), g = static_cast<uint32_t>(16 + 30 * t),
               b = static_cast<uint32_t>(60 + 40 * t);
      const float mx = static_cast<float>(x - 190), my = static_cast<float>(y - 34);
      if (mx * mx + my * my < 14.0f * 14.0f) r = 230, g = 226, b = 200;
      const float ridge = 92.0f + 10.0f * std::sin(static_cast<float>(x) * 0.035f) + 5.0f * std::sin(static_cast<float>(x) * 0.11f);
      const bool house = x >= 60 && x < 96 && y >= 72 && static_cast<float>(y) < ridge + 4.0f;
      const bool roof = x >= 54 && x < 102 && y >= 60 && y < 72 && std::abs(x - 78) <= (y - 60) * 2;
      if (static_cast<float>(y) >= ridge || house || roof) r = 10, g = 8, b = 14;
      if (house && ((x - 66) % 10 < 5) && (x >= 66) && (x < 92) && y >= 78 && y < 84) r = 240, g = 200, b = 90;
      pixels[size_t(y) * w + size_t(x)] = Console(r, g, b);
    }
  return texpack::Build({{w, h, 0, 0, texpack::Words(pixels), {}}});
}

Bytes TitleTextures() {
  using namespace menutest;
  std::vector<std::pair<uint8_t, Bytes>> sets = {
      {TITLE_TEX_BACK, TitlePicture()},
      {TITLE_TEX_LOGO, TextPicture(256, 32, "VESPERINE", 3, Console(0xF0, 0xD0, 0x90), 0)},
      {TITLE_TEX_HIGHLIGHT, SolidPack(8, 8, {Console(0x60, 0x40, 0x20)})},
  };
  for (size_t i = 0; i < TitleWords().size(); ++i)
    sets.push_back({static_cast<uint8_t>(TITLE_TEX_FIRST_WORD + i), TextPicture(128, 16, TitleWords()[i], 2, 0x80F0F0F0u, 0)});
  return texpack::Block11(sets);
}

// The card screens' messages by number, and the game over's question whether to quit: the notices
// wait for the confirm button, the questions for yes or no. The boot's question whether to make the system data (5) is left empty: it answers yes
// at once, so that a first start makes "SaveData.dat" without waiting for a press.
struct CardText {
  uint16_t number;
  const char* text;
  bool question;
};
constexpr CardText kCardTexts[] = {
    {0, "No memory card is inserted.", false},
    {1, "The game could not be saved.", false},
    {2, "There is not enough free space on the memory card.", false},
    {3, "No memory card is inserted.", false},
    {4, "This memory card cannot be used.", false},
    {12, "The game was saved.", false},
    {20, "The game could not be loaded.", false},
    {21, "The memory card was changed.", false},
    {22, "This save is damaged.", false},
    {23, "There is not enough free space on the memory card.", false},
    {24, "No memory card is inserted.\nThe game goes on without saving.", false},
    {26, "This memory card cannot be used.\nThe game goes on without saving.", false},
    {28, "The memory card could not be read.", false},
    {29, "This save is damaged.", false},
    {34, "There is not enough free space to save over it.", false},
    {35, "There is not enough free space on the memory card.", false},
    {36, "There is not enough free space for the system data.", false},
    {37, "The system data are damaged.", false},
    {40, "The game was saved.", false},
    {41, "The system data could not be saved.", false},
    {42, "There is not enough free space to save over it.", false},
    {45, "There is not enough free space for the system data.", false},
    {48, "Load this game?", true},
    {50, "Save the game here?", true},
    {51, "This save is of the other story.\nSave over it?", true},
    {162, "Quit the game and return to the title?", true},
};

// The system messages of the screen tests with the card screens' texts.
Bytes SystemMessages() {
  std::vector<std::vector<uint16_t>> messages = menutest::SystemMessageList();
  for (const CardText& c : kCardTexts) {
    messages[c.number] = menutest::Message(c.question ? menutest::Question(c.text) : menutest::Statement(c.text));
  }
  return menutest::LanguageBank(messages);
}

// The option package's texture sets (owner 10): the loading word (as the screen tests' package), the
// game over's words, its backdrop and the light behind its menu's choice.
enum : uint8_t {
  OPTION_TEX_LOADING = 30,
  OPTION_TEX_GAME_OVER = 31,
  OPTION_TEX_CONTINUE = 32,
  OPTION_TEX_QUIT = 33,
  OPTION_TEX_BACKDROP = 34,
  OPTION_TEX_LIGHT = 35,
};

// The game over's picture (either death's): the words over a darkened screen. Element 0, the
// picture's variant overlay, is left out: the game over hides it.
Bytes DeathLayout() {
  using menutest::Quad;
  return menutest::LayoutBlock(2, {Quad(1, OPTION_TEX_GAME_OVER, 0, 60, 512, 96),
                                   Quad(2, OPTION_TEX_BACKDROP, 0, 0, 640, 480)});
}

// The game over's menu: Continue on the left, Quit on the right (the menu's left and right choose),
// elements 0 and 1 the lights the game over shows behind the chosen one, the labels 10 and 11 over
// them.
Bytes ContinueMenuLayout() {
  using menutest::Quad;
  std::vector<menutest::Rec> records;
  const struct {
    uint8_t light, label, word;
    float x;
  } kChoices[] = {{0, 10, OPTION_TEX_CONTINUE, -130.0f}, {1, 11, OPTION_TEX_QUIT, 130.0f}};
  for (const auto& c : kChoices) {
    records.push_back(Quad(c.label, c.word, c.x, -90, 240, 30));
    menutest::Rec light = Quad(c.light, OPTION_TEX_LIGHT, c.x, -90, 250, 36);
    light.link = static_cast<uint8_t>(100 + c.light);
    records.push_back(light);
  }
  return menutest::LayoutBlock(2, records);
}

// "SS/___/option.dat": slot 3 the textures, 4 the loading picture, 5 and 6 the pictures of the
// player's and the partner's death, 7 the game over's menu.
Bytes OptionPackage() {
  using namespace menutest;
  std::vector<Bytes> slots(16);
  slots[3] = texpack::Block11({
      {OPTION_TEX_LOADING, TextPicture(64, 16, "LOADING", 2, 0x80C0C0C0u, 0)},
      {OPTION_TEX_GAME_OVER, TextPicture(256, 48, "GAME OVER", 4, Console(0xC0, 0x18, 0x10), 0)},
      {OPTION_TEX_CONTINUE, TextPicture(128, 16, "CONTINUE", 2, 0x80F0F0F0u, 0)},
      {OPTION_TEX_QUIT, TextPicture(128, 16, "QUIT", 2, 0x80F0F0F0u, 0)},
      {OPTION_TEX_BACKDROP, SolidPack(8, 8, {0x60000000u})},
      {OPTION_TEX_LIGHT, SolidPack(8, 8, {Console(0x60, 0x20, 0x18)})},
  });
  slots[4] = LayoutBlock(2, {Quad(0, OPTION_TEX_LOADING, 200, -200, 192, 48)});
  slots[5] = slots[6] = DeathLayout();
  slots[7] = ContinueMenuLayout();
  return Package(slots);
}

Bytes TitlePackage() {
  std::vector<Bytes> slots(16);
  slots[3] = TitleTextures();
  slots[5] = slots[6] = menutest::LogoLayout();
  slots[7] = slots[8] = menutest::MenuLayout({0, 1, 2, 3});
  slots[9] = menutest::MenuLayout({4, 5});
  return menutest::Package(slots);
}

}  // namespace

void AddScreens(Files& files) {
  const std::string ini = "[SCREEN]\r\nSizeX=1024\r\nSizeY=600\r\nMode=1\r\nType=1\r\n";
  files.push_back({"SetupTool.ini", Bytes(ini.begin(), ini.end())});
  const Bytes title = TitlePackage(), option = OptionPackage();
  for (const char* language : {"jpn", "eng", "ger", "fra", "esp", "ita"}) {
    files.push_back({std::string("SS/") + language + "/title.dat", title});
    files.push_back({std::string("SS/") + language + "/option.dat", option});
  }
  std::vector<Bytes> core(41);
  core[4] = CoreEffects();  // effect bank 0
  core[9] = SystemMessages();
  core[28] = HudTextures();
  core[30] = HudLayout();
  core[37] = HudWeaponIcons();
  files.push_back({"etc/core.dat", menutest::Package(core)});
  files.push_back({"etc/memcard.dat", menutest::Package({})});
  // The card screens' package (textures, the back and the slot list's layouts), its slots empty: the
  // screens read it and ask their questions over the room.
  files.push_back({"SS/cmn/save_j.dat", menutest::Package(std::vector<Bytes>(3))});
}

}  // namespace demo
