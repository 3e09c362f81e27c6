// The screens' data: the configuration, the title package (a drawn picture behind the logo and the
// menus of the screen tests' builders), the option package (the loading picture, the game over's
// picture and menu), the core package's system messages (with the card screens' texts and the game
// over's question), the HUD with its labels, and the memory-card screen data.
#include <cmath>
#include <cstdio>
#include <string>

#include "demo_files.h"
#include "digits.h"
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
    {143, "Save the game?", true},  // a chapter end's offer, after its results
    {162, "Quit the game and return to the title?", true},
};

// The options' help lines (the item's, shown under the menu while it is chosen) and their questions.
constexpr CardText kOptionTexts[] = {
    {144, "Restart the room, load a game or quit.", false},
    {145, "Change how the game plays.", false},
    {148, "Close the options.", false},
    {149, "Back to the options.", false},
    {150, "Start this room again from its door.", false},
    {151, "Load a saved game.", false},
    {152, "Quit the game and return to the title.", false},
    {154, "Turn the vertical look and aim over.", false},
    {161, "Ready the gun by holding the button or by pressing it.", false},
    {153, "Quit the game and return to the title?", true},
    {167, "Start this room again from its door?", true},
};

// The item pickup's questions: message 17 whether to take the item, 18 (a healing item while the
// player is hurt) whether to take it, leave it or use it now, the answers in that order. Code 16 puts
// in the name of the item the pickup names; it comes first, as the name's own code 0 clears the page.
enum : uint16_t { kMesCodeItemName = 16 };
std::vector<uint16_t> PickupQuestion(const char* after, std::initializer_list<const char*> answers) {
  using namespace menutest;
  std::vector<uint16_t> m = Cat({kMesCodeItemName}, Text(after));
  m.push_back(kMesCodeLine);
  for (const char* answer : answers) m = Cat(Cat(m, {kMesCodeItem}), Text(answer));
  m.push_back(kMesCodeChoice);
  return Message(m);
}

// The action prompts' captions (message 22 + the prompt's caption number), shown again every frame
// the prompt applies: door 5's (caption 16), the item's (40) and the save point's (47).
constexpr CardText kPromptCaptions[] = {
    {38, "Open the door", false},
    {62, "Pick it up", false},
    {69, "Save the game", false},
};

// The system messages of the screen tests with the card screens' texts.
Bytes SystemMessages() {
  std::vector<std::vector<uint16_t>> messages = menutest::SystemMessageList();
  for (const CardText& c : kCardTexts) {
    messages[c.number] = menutest::Message(c.question ? menutest::Question(c.text) : menutest::Statement(c.text));
  }
  // A help line is shown again every frame and waits for nothing.
  for (const CardText& c : kOptionTexts)
    messages[c.number] = menutest::Message(c.question ? menutest::Question(c.text) : menutest::Text(c.text));
  for (const CardText& c : kPromptCaptions) messages[c.number] = menutest::Message(menutest::Text(c.text));
  messages[17] = PickupQuestion(": take it?", {"Yes", "  No"});
  messages[18] = PickupQuestion(": take it,\nor use it now?", {"Take", "  Leave", "  Use"});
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

// The options menu (the title's and the game's): its words (owner 10), the panel behind it (set 43),
// the main menu (set 42: elements 2 to 6 its items, 2 Data and 3 Settings shown, 4 and 5 unused and
// left undrawn, 6 Back) and the data and settings menus. Element 8, the highlight, is a pulsing gold
// that the chosen item takes; it is not drawn itself (a quad of no size). Each menu lies in the upper
// half, above its help text (window 0 at y 245 of the message screen).
enum : uint8_t {
  OPTION_MENU_TEX_PANEL = 40,
  OPTION_MENU_TEX_TITLE = 41,
  OPTION_MENU_TEX_MARK = 42,
  OPTION_MENU_TEX_FIRST_WORD = 43,  // the words below, in order
};
const std::vector<std::string>& OptionWords() {
  static const std::vector<std::string> kWords = {"DATA",      "SETTINGS", "BACK",         "RESTART ROOM", "LOAD GAME",
                                                  "QUIT GAME", "INVERT LOOK", "WEAPON STYLE", "ON",           "OFF"};
  return kWords;
}
uint8_t OptionWord(const char* word) {
  const auto& words = OptionWords();
  for (size_t i = 0; i < words.size(); ++i)
    if (words[i] == word) return static_cast<uint8_t>(OPTION_MENU_TEX_FIRST_WORD + i);
  return OPTION_MENU_TEX_MARK;
}

Bytes OptionMenuTextures() {
  using namespace menutest;
  std::vector<std::pair<uint8_t, Bytes>> sets = {
      {OPTION_MENU_TEX_PANEL, SolidPack(8, 8, {0x68100C18u})},
      {OPTION_MENU_TEX_TITLE, TextPicture(128, 16, "OPTIONS", 2, Console(0xF0, 0xD0, 0x90), 0)},
      {OPTION_MENU_TEX_MARK, SolidPack(8, 8, {Console(0xF0, 0xC0, 0x40)})},
  };
  for (size_t i = 0; i < OptionWords().size(); ++i)
    sets.push_back({static_cast<uint8_t>(OPTION_MENU_TEX_FIRST_WORD + i), TextPicture(256, 32, OptionWords()[i], 3, 0x80F0F0F0u, 0)});
  return texpack::Block11(sets);
}

// Records linked by their order, so that no two share a link.
Bytes Linked(std::vector<menutest::Rec> records) {
  for (size_t i = 0; i < records.size(); ++i) records[i].link = static_cast<uint8_t>(1 + i);
  return menutest::LayoutBlock(2, records);
}

menutest::Rec Highlight() {
  menutest::Rec h = menutest::Quad(8, OPTION_MENU_TEX_MARK, 0, 0, 0, 0);
  h.colour[0] = 0xF0, h.colour[1] = 0xC0, h.colour[2] = 0x40;
  return h;
}

// One row of a menu: its word at the row's height (row 0 the highest).
menutest::Rec Row(uint8_t element, const char* word, int row, float x = 0.0f) {
  return menutest::Quad(element, OptionWord(word), x, 120.0f - 40.0f * static_cast<float>(row), 240, 30);
}

Bytes OptionBackLayout() {
  using menutest::Quad;
  return Linked({Quad(1, OPTION_MENU_TEX_TITLE, 0, 165, 200, 25), Quad(0, OPTION_MENU_TEX_PANEL, 0, 10, 560, 340)});
}

Bytes OptionMainLayout() {
  menutest::Rec unused4 = Row(4, "BACK", 2), unused5 = Row(5, "BACK", 2);
  unused4.width = unused4.height = unused5.width = unused5.height = 0;
  return Linked({Highlight(), Row(2, "DATA", 0), Row(3, "SETTINGS", 1), unused4, unused5, Row(6, "BACK", 2)});
}

Bytes OptionDataLayout() {
  return Linked({Highlight(), Row(2, "RESTART ROOM", 0), Row(3, "LOAD GAME", 1), Row(4, "QUIT GAME", 2), Row(5, "BACK", 3)});
}

// The settings: invert look (2, its values 3 and 4, the saved one marked by 10 or 11), the vibration
// row the menu hides (5, 6, 7, 12, 13), the weapon style (17, values 18 and 19, marks 20 and 21), the
// screen row it hides (33 to 37) and Back (9). The menu moves the rows below the hidden one up.
Bytes OptionSettingsLayout() {
  using menutest::Quad;
  std::vector<menutest::Rec> records = {Highlight()};
  auto setting = [&](uint8_t label, uint8_t on, uint8_t off, uint8_t onMark, uint8_t offMark, const char* word, int row) {
    records.push_back(Row(label, word, row, -130));
    records.push_back(Quad(on, OptionWord("ON"), 90, 120.0f - 40.0f * static_cast<float>(row), 96, 24));
    records.push_back(Quad(off, OptionWord("OFF"), 200, 120.0f - 40.0f * static_cast<float>(row), 96, 24));
    records.push_back(Quad(onMark, OPTION_MENU_TEX_MARK, 90, 106.0f - 40.0f * static_cast<float>(row), 60, 3));
    records.push_back(Quad(offMark, OPTION_MENU_TEX_MARK, 200, 106.0f - 40.0f * static_cast<float>(row), 60, 3));
  };
  setting(2, 3, 4, 10, 11, "INVERT LOOK", 0);
  setting(5, 6, 7, 12, 13, "INVERT LOOK", 1);
  setting(17, 18, 19, 20, 21, "WEAPON STYLE", 2);
  setting(33, 34, 35, 36, 37, "INVERT LOOK", 3);
  records.push_back(Row(9, "BACK", 4, -130));
  return Linked(records);
}

// "SS/___/option.dat": slot 3 the textures, 4 the loading picture, 5 and 6 the pictures of the
// player's and the partner's death, 7 the options' textures, 8 their panel, 9 to 11 their main, data
// and settings menus, 16 the game over's menu.
Bytes OptionPackage() {
  using namespace menutest;
  std::vector<Bytes> slots(17);
  slots[3] = texpack::Block11({
      {OPTION_TEX_LOADING, TextPicture(128, 32, "LOADING", 2, 0x80C0C0C0u, 0)},
      {OPTION_TEX_GAME_OVER, TextPicture(256, 64, "GAME OVER", 4, Console(0xC0, 0x18, 0x10), 0)},
      {OPTION_TEX_CONTINUE, TextPicture(128, 16, "CONTINUE", 2, 0x80F0F0F0u, 0)},
      {OPTION_TEX_QUIT, TextPicture(128, 16, "QUIT", 2, 0x80F0F0F0u, 0)},
      {OPTION_TEX_BACKDROP, SolidPack(8, 8, {0x60000000u})},
      {OPTION_TEX_LIGHT, SolidPack(8, 8, {Console(0x60, 0x20, 0x18)})},
  });
  // The loading word at the lower right, within the band a 16:9 screen shows (y -180 to 180).
  slots[4] = LayoutBlock(2, {Quad(0, OPTION_TEX_LOADING, 200, -150, 192, 48)});
  slots[5] = slots[6] = DeathLayout();
  slots[7] = OptionMenuTextures();
  slots[8] = OptionBackLayout();
  slots[9] = OptionMainLayout();
  slots[10] = OptionDataLayout();
  slots[11] = OptionSettingsLayout();
  slots[16] = ContinueMenuLayout();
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

// The card screens' package ("SS/cmn/save_j.dat"): slot 0 their pictures (owner 12), slot 1 the panel
// behind them over an opaque backdrop that hides the title's menu or the room (set 50), slot 2 the slot
// list (set 51). The list shows the ten rows of the cursor's
// page; shown row v is elements 20 + 20 v + k: the slot's number (k 0 and 1, two digits, units
// first) after the word "SLOT" (16), the save count (4 to 6, units first), the words the screen lights
// for a damaged or an empty slot (17, 18) and the cursor's bar (19); the other fields have no elements,
// so that the list (90 elements) fits the main layout's 160 beside the title's or the room's. The rows
// stand above the questions the screens ask (window 0 at the bottom).
enum : uint8_t {
  CARD_TEX_PANEL = 80,
  CARD_TEX_TITLE = 81,
  CARD_TEX_BAR = 82,
  CARD_TEX_EMPTY = 83,
  CARD_TEX_DAMAGED = 84,
  CARD_TEX_DIGITS = 85,  // pictures 0 to 9
  CARD_TEX_SLOT = 86,
  CARD_TEX_HINT = 87,
  CARD_TEX_BACKDROP = 88,
};
constexpr int kCardRows = 10, kCardRowElements = 20, kCardFirstRowElement = 20;

Bytes CardTextures() {
  using namespace menutest;
  return texpack::Block11({
      {CARD_TEX_PANEL, SolidPack(8, 8, {0x70140C10u})},
      {CARD_TEX_TITLE, TextPicture(256, 32, "MEMORY CARD", 3, Console(0xF0, 0xD0, 0x90), 0)},
      {CARD_TEX_BAR, SolidPack(8, 8, {Console(0x60, 0x40, 0x20)})},
      {CARD_TEX_EMPTY, TextPicture(64, 16, "EMPTY", 2, 0x80909090u, 0)},
      {CARD_TEX_DAMAGED, TextPicture(128, 16, "DAMAGED", 2, Console(0xE0, 0x40, 0x30), 0)},
      {CARD_TEX_DIGITS, DigitPictures(10, 0x80F0F0F0u)},
      {CARD_TEX_SLOT, TextPicture(64, 16, "SLOT", 2, 0x80F0F0F0u, 0)},
      {CARD_TEX_HINT, TextPicture(256, 16, "UP AND DOWN CHOOSE, CANCEL GOES BACK", 1, 0x80B0B0B0u, 0)},
      {CARD_TEX_BACKDROP, SolidPack(8, 8, {Console(0x08, 0x06, 0x0A)})},
  });
}

Bytes CardBackLayout() {
  using menutest::Quad;
  return Linked({Quad(1, CARD_TEX_TITLE, 0, 165, 200, 25), Quad(2, CARD_TEX_HINT, 0, -80, 360, 18),
                 Quad(0, CARD_TEX_PANEL, 0, 40, 440, 290), Quad(3, CARD_TEX_BACKDROP, 0, 0, 640, 480)});
}

Bytes CardListLayout() {
  using menutest::Quad;
  std::vector<menutest::Rec> records;
  for (int v = 0; v < kCardRows; ++v) {
    const int e = kCardFirstRowElement + v * kCardRowElements;
    const float y = 140.0f - 22.0f * static_cast<float>(v);
    auto at = [&](int k, uint8_t set, float x, float w) { records.push_back(Quad(static_cast<uint8_t>(e + k), set, x, y, w, 18)); };
    at(16, CARD_TEX_SLOT, -172, 64);
    for (int k = 0; k < 2; ++k) at(1 - k, CARD_TEX_DIGITS, -128.0f + 12.0f * static_cast<float>(k), 12);
    at(18, CARD_TEX_EMPTY, 20, 64);
    at(17, CARD_TEX_DAMAGED, 36, 96);
    for (int k = 0; k < 3; ++k) at(6 - k, CARD_TEX_DIGITS, 10.0f + 12.0f * static_cast<float>(k), 12);
    at(19, CARD_TEX_BAR, 0, 400);
  }
  for (menutest::Rec& rec : records)
    if (rec.textureSet == CARD_TEX_DIGITS) rec.textureFlags = LAYOUT_TEX_HOLD_FIRST;
  return Linked(records);
}

Bytes CardPackage() { return menutest::Package({CardTextures(), CardBackLayout(), CardListLayout()}); }

// The HUD (core slots 28, 30 and 37): the screen tests' box (its frame, the dial's two segments and the
// player kind's mark) with its labels: the word "LIFE" by the dial, "CAUTION" and "DANGER" for the
// health bands (elements 19 and 20, shown by the band), the held weapon's name (element 49 of slot 37,
// hung under element 48) with its rounds (elements 23, 10 and 11, hundreds to units; picture 13 a
// blank) and "EMPTY" when it has none left (element 63).
enum : uint8_t {
  HUD_TEX_LIFE = 63,
  HUD_TEX_CAUTION = 64,
  HUD_TEX_DANGER = 65,
  HUD_TEX_DIGITS = 66,  // pictures 0 to 9, 10 to 13 blank
  HUD_TEX_EMPTY = 67,
  HUD_TEX_HANDGUN = 68,
  HUD_TEX_PROMPT_ACTION = 69,
  HUD_TEX_PROMPT_RUN = 70,
};

// A prompt's icon under its caption, 256 by 16: a dark bar with the key that takes the prompt on a
// lighter cap at its left end; the caption is written on the bar.
Bytes PromptBar(const char* key) {
  constexpr int w = 256, h = 16, cap = 44;
  std::vector<uint32_t> pixels(size_t(w) * h, Console(0x14, 0x12, 0x18));
  for (int y = 2; y < h - 2; ++y)
    for (int x = 2; x < cap; ++x) pixels[size_t(y) * w + size_t(x)] = Console(0x70, 0x68, 0x60);
  menutest::DrawText(pixels, w, 6, 4, 1, key, Console(0xF8, 0xF4, 0xE8));
  return texpack::Build({{w, h, 0, 0, texpack::Words(pixels), {}}});
}

Bytes HudTextures() {
  using namespace menutest;
  return texpack::Block11({
      {HUD_TEX_FRAME, SolidPack(8, 8, {0x80303030u})},
      {HUD_TEX_DIAL, SolidPack(8, 8, {0x8040C040u})},
      {HUD_TEX_MARK, SolidPack(8, 8, {0x8020D0F0u})},
      {HUD_TEX_LIFE, TextPicture(64, 16, "LIFE", 2, 0x80F0F0F0u, 0)},
      {HUD_TEX_CAUTION, TextPicture(128, 16, "CAUTION", 2, Console(0xF0, 0xC0, 0x30), 0)},
      {HUD_TEX_DANGER, TextPicture(128, 16, "DANGER", 2, Console(0xE0, 0x30, 0x20), 0)},
      {HUD_TEX_DIGITS, DigitPictures(14, 0x80F0F0F0u)},
      {HUD_TEX_EMPTY, TextPicture(64, 16, "EMPTY", 2, Console(0xE0, 0x30, 0x20), 0)},
      {HUD_TEX_HANDGUN, TextPicture(128, 16, "HANDGUN", 2, 0x80F0F0F0u, 0)},
      {HUD_TEX_PROMPT_ACTION, PromptBar("RETURN")},
      {HUD_TEX_PROMPT_RUN, PromptBar("R CTRL")},
  });
}

// Set 33: the records of the screen tests' box, the labels linked under its root after them.
Bytes HudLayout() {
  using namespace menutest;
  // The box within the band a 16:9 screen shows (y -180 to 180).
  Rec root;
  root.element = 0, root.link = 1, root.kind = LAYOUT_KIND_GROUP;
  root.position[0] = -220, root.position[1] = 120;
  std::vector<Rec> records = {root};
  const auto child = [&](Rec r) {
    r.link = static_cast<uint8_t>(records.size() + 1);
    r.parent = 1;
    records.push_back(r);
    return &records.back();
  };
  Rec dial = Quad(7, HUD_TEX_DIAL, 0, 0, 70, 14);
  dial.anchor = LAYOUT_ANCHOR_RIGHT_DOWN;
  child(dial);
  dial.element = 8, dial.colour[1] = 160;
  child(dial);
  child(Quad(64, HUD_TEX_MARK, 50, -30, 24, 24));
  child(Quad(101, HUD_TEX_LIFE, -52, 30, 48, 12));
  child(Quad(19, HUD_TEX_CAUTION, -40, 12, 72, 12));
  child(Quad(20, HUD_TEX_DANGER, -40, 12, 72, 12));
  Rec weapon;
  weapon.element = 48, weapon.kind = LAYOUT_KIND_GROUP;
  weapon.position[0] = -38, weapon.position[1] = -30;
  child(weapon);
  for (const auto& [element, x] : {std::pair{23, 4.0f}, std::pair{10, 16.0f}, std::pair{11, 28.0f}})
    child(Quad(static_cast<uint8_t>(element), HUD_TEX_DIGITS, x, -30, 12, 16))->textureFlags = LAYOUT_TEX_HOLD_FIRST;
  child(Quad(63, HUD_TEX_EMPTY, 16, -30, 48, 12));
  // Registered after its siblings, drawn under them.
  child(Quad(100, HUD_TEX_FRAME, 0, 0, 160, 100));
  return menutest::LayoutBlock(2, records);
}

// Slot 31, set 32: the action prompts' places in the lower middle (element 1 where the caption of the
// hand's prompts starts, the item's and the save point's among them; element 240 the height of the
// others' captions, which are centred, door 5's among them) and the icons of the two kinds the demo
// shows, each the bar with the key that takes the prompt, its cap left of the caption: element 20 of
// the hand's prompts (kind 1, Return) and element 7 of the doors' (kind 5, right Ctrl).
Bytes HudPromptLayout() {
  using menutest::Quad;
  return Linked({Quad(1, 255, -20, -115, 0, 0), Quad(240, 255, 0, -140, 0, 0),
                 Quad(20, HUD_TEX_PROMPT_ACTION, 20, -115, 272, 20), Quad(7, HUD_TEX_PROMPT_RUN, 0, -140, 272, 20)});
}

// Slot 37: the weapon icons the HUD loads by number under element 48; icon 49 is the handguns'.
Bytes HudWeaponIcons() { return menutest::LayoutBlock(2, {menutest::Quad(49, HUD_TEX_HANDGUN, 0, 0, 64, 12)}); }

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
  core[20] = ItemNameBank();
  core[28] = HudTextures();
  core[30] = HudLayout();
  core[31] = HudPromptLayout();
  core[37] = HudWeaponIcons();
  files.push_back({"etc/core.dat", menutest::Package(core)});
  files.push_back({"etc/memcard.dat", menutest::Package({})});
  files.push_back({"SS/cmn/save_j.dat", CardPackage()});
}

}  // namespace demo
