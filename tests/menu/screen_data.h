// The data of the screens a new game passes through, built by code: the title package (its texture
// sets, the logo layout and the menus), the option package's loading picture, the HUD's texture sets
// and layout for the core package, the system messages and a Western font whose cells hold letters
// of a small pixel face. The screen tests draw from them, and the demo-data builder writes them.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "menu/menu_fixtures.h"
#include "prog/menu/layout/layout.h"

namespace menutest {

// ---- A 5 x 7 pixel face -----------------------------------------------------------------------------

// Rows top to bottom, '#' set; lower-case letters take the capitals' shapes; unknown characters are
// blank.
inline const char* FaceGlyph(char c) {
  struct G {
    char c;
    const char* rows;
  };
  static const G kFace[] = {
      {'A', ".###.#...##...#######...##...##...#"}, {'B', "####.#...##...#####.#...##...#####."},
      {'C', ".#####....#....#....#....#.....####"}, {'D', "####.#...##...##...##...##...#####."},
      {'E', "######....#....####.#....#....#####"}, {'F', "######....#....####.#....#....#...."},
      {'G', ".#####....#....#.####...##...#.####"}, {'H', "#...##...##...#######...##...##...#"},
      {'I', ".###...#....#....#....#....#...###."}, {'J', "..###...#....#....#....#.#..#..##.."},
      {'K', "#...##..#.#.#..##...#.#..#..#.#...#"}, {'L', "#....#....#....#....#....#....#####"},
      {'M', "#...###.###.#.##.#.##...##...##...#"}, {'N', "#...###..##.#.##..###...##...##...#"},
      {'O', ".###.#...##...##...##...##...#.###."}, {'P', "####.#...##...#####.#....#....#...."},
      {'Q', ".###.#...##...##...##.#.##..#..##.#"}, {'R', "####.#...##...#####.#.#..#..#.#...#"},
      {'S', ".#####....#.....###.....#....#####."}, {'T', "#####..#....#....#....#....#....#.."},
      {'U', "#...##...##...##...##...##...#.###."}, {'V', "#...##...##...##...##...#.#.#...#.."},
      {'W', "#...##...##...##.#.##.#.##.#.#.#.#."}, {'X', "#...##...#.#.#...#...#.#.#...##...#"},
      {'Y', "#...##...#.#.#...#....#....#....#.."}, {'Z', "#####....#...#...#...#...#....#####"},
      {'0', ".###.#...##..###.#.###..##...#.###."}, {'1', "..#...##....#....#....#....#...###."},
      {'2', ".###.#...#....#...#...#...#...#####"}, {'3', ".###.#...#....#..##.....##...#.###."},
      {'4', "...#...##..#.#.#..#.#####...#....#."}, {'5', "######....####.....#....##...#.###."},
      {'6', ".###.#....#....####.#...##...#.###."}, {'7', "#####....#...#...#...#....#....#..."},
      {'8', ".###.#...##...#.###.#...##...#.###."}, {'9', ".###.#...##...#.####....#....#.###."},
      {'.', "..........................##...##.."}, {',', ".....................##....#...#..."},
      {'?', ".###.#...#...#...#....#.........#.."}, {'!', "..#....#....#....#....#.........#.."},
      {'-', "...............#####..............."}, {'\'', "..#....#...#......................."},

  };
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const G& g : kFace)
    if (g.c == c) return g.rows;
  return nullptr;
}

// Draws the text in the face at (x, y) of a w-wide picture of console words, each face pixel a
// scale x scale square of the colour; 6 x scale pixels a character.
inline void DrawText(std::vector<uint32_t>& pixels, int w, int x, int y, int scale, const std::string& text,
                     uint32_t colour) {
  const int h = static_cast<int>(pixels.size()) / w;
  for (size_t i = 0; i < text.size(); ++i) {
    const char* rows = FaceGlyph(text[i]);
    if (!rows) continue;
    for (int r = 0; r < 7; ++r)
      for (int c = 0; c < 5; ++c) {
        if (rows[r * 5 + c] != '#') continue;
        for (int dy = 0; dy < scale; ++dy)
          for (int dx = 0; dx < scale; ++dx) {
            const int px = x + (static_cast<int>(i) * 6 + c) * scale + dx, py = y + r * scale + dy;
            if (px >= 0 && px < w && py >= 0 && py < h) pixels[size_t(py) * size_t(w) + size_t(px)] = colour;
          }
      }
  }
}

// A pack of one w x h picture: the background colour with the text centred on it. A text wider or
// taller than the picture is refused (the loading word was once cut to "OADIN" by its picture), and
// so is a side that is not a power of two: the texture is padded to one and a layout quad shows the
// whole padded texture, the word shrunk into its upper left.
inline Bytes TextPicture(uint16_t w, uint16_t h, const std::string& text, int scale, uint32_t ink, uint32_t ground) {
  if ((w & (w - 1)) != 0 || (h & (h - 1)) != 0 || w == 0 || h == 0)
    throw std::length_error("the picture of \"" + text + "\" is " + std::to_string(w) + " by " + std::to_string(h) +
                            " pixels, a side not a power of two");
  std::vector<uint32_t> pixels(size_t(w) * h, ground);
  const int tw = static_cast<int>(text.size()) * 6 * scale - scale, th = 7 * scale;
  if (tw > w || th > h)
    throw std::length_error("the text \"" + text + "\" at scale " + std::to_string(scale) + " is " + std::to_string(tw) +
                            " by " + std::to_string(th) + " pixels, more than its " + std::to_string(w) + " by " +
                            std::to_string(h) + " picture");
  DrawText(pixels, w, (w - tw) / 2, (h - th) / 2, scale, text, ink);
  return texpack::Build({{w, h, 0, 0, texpack::Words(pixels), {}}});
}

// A Western font of 16 x 8 cells of cell x cell pixels (128 glyphs, 4-bit: palette entry 0 clear, 1
// white): glyph g is character g + 32 drawn (cell - 4) / 7 times its size from column 2; its width
// entry spans the letter, the space's a third of a cell. Cells of 32 for the Western languages, 28
// and 20 for the Japanese common and system fonts.
inline Bytes LetterFontFile(uint8_t cell = 32) {
  const uint16_t w = static_cast<uint16_t>(16 * cell), h = static_cast<uint16_t>(8 * cell);
  const int scale = (cell - 4) / 7;
  std::vector<uint32_t> ink(size_t(w) * h, 0);
  std::vector<std::array<int8_t, 2>> widths(128, {2, static_cast<int8_t>(2 + cell / 3)});
  for (int g = 0; g < 96; ++g) {
    const char c = static_cast<char>(g + 32);
    if (!FaceGlyph(c)) continue;
    DrawText(ink, w, (g % 16) * cell + 2, (g / 16) * cell + 2, scale, std::string(1, c), 1);
    widths[size_t(g)] = {2, static_cast<int8_t>(2 + 5 * scale)};
  }
  std::vector<uint8_t> pixels(ink.size() / 2);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(ink[2 * i] | ink[2 * i + 1] << 4);
  std::vector<uint32_t> palette(16, 0);
  palette[1] = 0x80FFFFFFu;
  const Bytes pack = texpack::Build({{w, h, 8, 0, pixels, texpack::Words(palette)}});
  Bytes file(16, 0);
  Put32(file, 0, 16);
  file.insert(file.end(), pack.begin(), pack.end());
  Align(file, 4);
  Put32(file, 4, static_cast<uint32_t>(file.size()));
  for (const auto& e : widths) file.push_back(static_cast<uint8_t>(e[0])), file.push_back(static_cast<uint8_t>(e[1]));
  return file;
}

// ---- The title -------------------------------------------------------------------------------------

// Texture sets of the title package (registered under owner 7).
enum : uint8_t {
  TITLE_TEX_BACK = 1, TITLE_TEX_LOGO = 2, TITLE_TEX_HIGHLIGHT = 3, TITLE_TEX_FIRST_WORD = 4,  // 4 to 9: the words
};
inline const std::vector<std::string>& TitleWords() {
  static const std::vector<std::string> kWords = {"START", "LOAD", "OPTIONS", "QUIT", "PRO", "NORMAL"};
  return kWords;
}

inline Bytes TitleTextures() {
  std::vector<std::pair<uint8_t, Bytes>> sets = {
      {TITLE_TEX_BACK, SolidPack(8, 8, {0x80401810u})},
      {TITLE_TEX_LOGO, TextPicture(128, 32, "DEMO", 4, 0x802090F0u, 0x00000000u)},
      {TITLE_TEX_HIGHLIGHT, SolidPack(8, 8, {0x80604020u})},
  };
  for (size_t i = 0; i < TitleWords().size(); ++i)
    sets.push_back({static_cast<uint8_t>(TITLE_TEX_FIRST_WORD + i), TextPicture(128, 16, TitleWords()[i], 2, 0x80F0F0F0u, 0)});
  return texpack::Block11(sets);
}

// The logo (set 40): the word, its alpha breathing on a loop.
inline Bytes LogoLayout() {
  Rec logo = Quad(1, TITLE_TEX_LOGO, 0, 110, 384, 96);
  logo.colourTrack = {{0, 160}, {30, 255}, {60, 160}};
  logo.loop = LAYOUT_LOOP_COLOUR;
  return LayoutBlock(2, {logo});
}

// A menu (set 41) of the words: elements 10 on their labels, 1 on the highlights the cursor lights,
// the background last (drawn first: a bucket runs its latest registration first). Everything lies
// within y -180 to 180, the band of the 640 x 480 screen that a 16:9 display shows.
inline Bytes MenuLayout(const std::vector<int>& words) {
  std::vector<Rec> records;
  for (size_t i = 0; i < words.size(); ++i) {
    const float y = -20.0f - 45.0f * static_cast<float>(i);
    records.push_back(Quad(static_cast<uint8_t>(10 + i), static_cast<uint8_t>(TITLE_TEX_FIRST_WORD + words[i]), 0, y, 320, 40));
    Rec light = Quad(static_cast<uint8_t>(1 + i), TITLE_TEX_HIGHLIGHT, 0, y, 340, 38);
    light.link = static_cast<uint8_t>(100 + i);
    records.push_back(light);
  }
  Rec back = Quad(20, TITLE_TEX_BACK, 0, 0, 640, 480);
  records.push_back(back);
  return LayoutBlock(1, records);
}

// "SS/___/title.dat": slot 3 the textures, 5 and 6 the logo, 7 and 8 the main menus, 9 the new-game
// menu.
inline Bytes Package(const std::vector<Bytes>& slots);

inline Bytes TitlePackage() {
  std::vector<Bytes> slots(16);
  slots[3] = TitleTextures();
  slots[5] = slots[6] = LogoLayout();
  slots[7] = slots[8] = MenuLayout({0, 1, 2, 3});
  slots[9] = MenuLayout({4, 5});
  return Package(slots);
}

// ---- The option package, the HUD and the messages ----------------------------------------------------

// A DataPack of the slots given (absent where empty), each on a 16-byte boundary.
inline Bytes Package(const std::vector<Bytes>& slots) {
  const uint32_t n = static_cast<uint32_t>(slots.size());
  Bytes pack(4 + 4 * n, 0);
  Put32(pack, 0, n);
  for (uint32_t k = 0; k < n; ++k) {
    if (slots[k].empty()) continue;
    Align(pack, 16);
    Put32(pack, 4 + 4 * k, static_cast<uint32_t>(pack.size()));
    pack.insert(pack.end(), slots[k].begin(), slots[k].end());
  }
  return pack;
}

// "SS/___/option.dat": slot 3 its textures (owner 10), slot 4 the loading picture (set 45).
inline Bytes OptionPackage() {
  std::vector<Bytes> slots(16);
  slots[3] = texpack::Block11({{30, TextPicture(128, 32, "LOADING", 2, 0x80C0C0C0u, 0)}});
  slots[4] = LayoutBlock(2, {Quad(0, 30, 200, -200, 192, 48)});
  return Package(slots);
}

// The HUD's texture sets (core slot 28) and its layout (core slot 30, set 33): the root group (element
// 0) at the top left with the frame (element 100), the dial's first two segments (7 and 8, turned
// about their left ends) and the player kind's mark (64).
// (Sets that the HUD's key icons write into, 16, 20, 21, 40 and 53, are left alone.)
enum : uint8_t { HUD_TEX_FRAME = 60, HUD_TEX_DIAL = 61, HUD_TEX_MARK = 62 };
inline std::vector<std::pair<uint8_t, Bytes>> HudTextureSets() {
  return {{HUD_TEX_FRAME, SolidPack(8, 8, {0x80303030u})},
          {HUD_TEX_DIAL, SolidPack(8, 8, {0x8040C040u})},
          {HUD_TEX_MARK, SolidPack(8, 8, {0x8020D0F0u})}};
}
inline Bytes HudTextures() { return texpack::Block11(HudTextureSets()); }
inline std::vector<Rec> HudLayoutRecords() {
  Rec root;
  root.element = 0, root.link = 1, root.kind = LAYOUT_KIND_GROUP;
  root.position[0] = -220, root.position[1] = 160;
  Rec frame = Quad(100, HUD_TEX_FRAME, 0, 0, 160, 100);
  frame.link = 2, frame.parent = 1;
  Rec first = Quad(7, HUD_TEX_DIAL, 0, 0, 70, 14);
  first.link = 3, first.parent = 1, first.anchor = LAYOUT_ANCHOR_RIGHT_DOWN;
  Rec second = first;
  second.element = 8, second.link = 4, second.colour[1] = 160;
  Rec mark = Quad(64, HUD_TEX_MARK, 50, -30, 24, 24);
  mark.link = 5, mark.parent = 1;
  // Registered after the frame's siblings, drawn before them.
  return {root, first, second, mark, frame};
}
inline Bytes HudLayout() { return LayoutBlock(2, HudLayoutRecords()); }

// ---- The chapter results -----------------------------------------------------------------------------

// "SS/___/chap01.dat": slot 3 the digit pictures (set 70: 0 to 9, then the percent and the separator
// pictures 10 and 11, registered under owner 7), slot 4 the results layout (set 40): the chapter labels
// (elements 0 to 2 and 3 to 5, 26 the minor number less one), the hit ratios (6 to 8 and 10 to 12 with
// the percent in 9 and 13), the kills (27, 14 to 16 and 28, 17 to 19) and the continues (20 to 22 and
// 23 to 25), a row each, the finished chapter's on the left.
enum : uint8_t { RESULTS_TEX_DIGITS = 70 };
inline Bytes ResultsPackage() {
  std::vector<texpack::Picture> pictures;
  for (const char* text : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "%", "-"}) {
    std::vector<uint32_t> pixels(16 * 16, 0x80402010u);
    DrawText(pixels, 16, 3, 1, 2, text, 0x80F0F0F0u);
    pictures.push_back({16, 16, 0, 0, texpack::Words(pixels), {}});
  }
  const std::vector<std::vector<int>> rows = {{0, 1, 2, -1, 3, 4, 5, 26}, {6, 7, 8, 9, 10, 11, 12, 13},
                                              {27, 14, 15, 16, 28, 17, 18, 19}, {20, 21, 22, -1, 23, 24, 25, -1}};
  std::vector<Rec> records;
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      if (rows[r][c] >= 0) {
        const float x = (c < 4 ? -230.0f : 60.0f) + 40.0f * static_cast<float>(c % 4);
        records.push_back(Quad(static_cast<uint8_t>(rows[r][c]), RESULTS_TEX_DIGITS, x, 120.0f - 70.0f * static_cast<float>(r), 36, 48));
      }
  std::vector<Bytes> slots(8);
  slots[3] = texpack::Block11({{RESULTS_TEX_DIGITS, texpack::Build(pictures)}});
  slots[4] = LayoutBlock(2, records);
  return Package(slots);
}

// The system messages (core slot 9): message 165 the costume question, 182 its three-costume form;
// the others empty.
inline std::vector<std::vector<uint16_t>> SystemMessageList() {
  std::vector<std::vector<uint16_t>> messages(183, Message({}));
  const std::vector<uint16_t> item{7};
  auto question = [&](const std::vector<std::string>& choices) {
    std::vector<uint16_t> m = Text("Which outfit?");
    for (const std::string& c : choices) m = Cat(Cat(Cat(m, {3}), item), Text(c));
    m.push_back(8);
    return Message(m);
  };
  messages[165] = question({"Usual", "Special"});
  messages[182] = question({"Usual", "Special", "Other"});
  return messages;
}
inline Bytes SystemMessages() { return LanguageBank(SystemMessageList()); }

}  // namespace menutest
