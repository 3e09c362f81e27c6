// Synthetic data of the screens, built by code: layout blocks with their key tracks, texture-set blocks
// of solid pictures, message banks of text and fonts of solid glyph cells, in the formats the layout
// manager, the message system and the fonts read.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "prog/menu/layout/layout_data.h"
#include "render/idtex/tex_pack_builder.h"

namespace menutest {

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4, 0);
  DwrStoreLE32(b.data() + at, v);
}
inline void PutF(Bytes& b, size_t at, float v) { Put32(b, at, std::bit_cast<uint32_t>(v)); }
inline void Align(Bytes& b, size_t to) {
  while (b.size() % to) b.push_back(0);
}

// ---- Layouts --------------------------------------------------------------------------------------

struct Key {
  float time, value, out = 0.0f, in = 0.0f;
};

struct Rec {
  uint8_t flags = 0, element = 0, link = 0, userA = 0, parent = 255, userB = 0, kind = 0;
  uint8_t textureSet = 255, anchor = 0, loop = 0, scaleMode = 0, axis = 0;
  float position[4] = {0, 0, 0, 1};
  float width = 0, height = 0;
  uint8_t colour[4] = {255, 255, 255, 255}, colour2[4] = {};
  float rotation[4] = {};
  uint8_t blend = 0, reverse = 0, drawMode = 0, textureSet2 = 255, textureFlags = 0, subMode = 0;
  std::vector<Key> pathTime, scale, colourTrack, rotationTrack;
  std::vector<std::array<float, 3>> curve;  // path points
};

inline uint32_t AppendTrack(Bytes& b, const std::vector<Key>& keys) {
  if (keys.empty()) return 0;
  Align(b, 4);
  const uint32_t at = static_cast<uint32_t>(b.size());
  Put32(b, at, static_cast<uint32_t>(keys.size()));
  for (size_t k = 0; k < keys.size(); ++k) {
    const size_t p = at + 4 + 16 * k;
    PutF(b, p, keys[k].time), PutF(b, p + 4, keys[k].value), PutF(b, p + 8, keys[k].out), PutF(b, p + 12, keys[k].in);
  }
  return at;
}

inline uint32_t AppendCurve(Bytes& b, const std::vector<std::array<float, 3>>& points) {
  if (points.empty()) return 0;
  Align(b, 16);
  const uint32_t at = static_cast<uint32_t>(b.size());
  b.resize(at + 16 + 12 * points.size(), 0);
  b[at] = 3;                                        // cubic
  b[at + 7] = static_cast<uint8_t>(points.size());  // the count
  for (size_t i = 0; i < points.size(); ++i)
    for (int c = 0; c < 3; ++c) PutF(b, at + 16 + 12 * i + 4 * c, points[i][c]);
  return at;
}

// A block of the version ("1.00" or "2.00") with the records, their tracks after them.
inline Bytes LayoutBlock(int version, const std::vector<Rec>& records) {
  const LayoutRecordForm& f = version == 1 ? kLayoutFormV1 : kLayoutFormV2;
  Bytes b(LAYOUT_HEADER_SIZE + f.stride * records.size(), 0);
  const std::string text = version == 1 ? "1.00" : version == 2 ? "2.00" : "3.00";
  for (size_t i = 0; i < text.size(); ++i) b[i] = static_cast<uint8_t>(text[i]);
  b[LAYOUT_COUNT_AT] = static_cast<uint8_t>(records.size());
  for (size_t r = 0; r < records.size(); ++r) {
    const Rec& x = records[r];
    const size_t o = LAYOUT_HEADER_SIZE + f.stride * r;
    b[o + LAYOUT_REC_FLAGS] = x.flags;
    b[o + LAYOUT_REC_ELEMENT] = x.element;
    b[o + LAYOUT_REC_LINK] = x.link;
    b[o + LAYOUT_REC_USER_A] = x.userA;
    b[o + LAYOUT_REC_PARENT] = x.parent;
    b[o + LAYOUT_REC_USER_B] = x.userB;
    b[o + LAYOUT_REC_KIND] = x.kind;
    b[o + LAYOUT_REC_TEXTURE_SET] = x.textureSet;
    b[o + LAYOUT_REC_ANCHOR] = x.anchor;
    b[o + LAYOUT_REC_LOOP] = x.loop;
    b[o + LAYOUT_REC_SCALE_MODE] = x.scaleMode;
    b[o + LAYOUT_REC_ROTATION_AXIS] = x.axis;
    for (int c = 0; c < 4; ++c) PutF(b, o + LAYOUT_REC_POSITION + 4 * c, x.position[c]);
    PutF(b, o + LAYOUT_REC_WIDTH, x.width);
    PutF(b, o + LAYOUT_REC_HEIGHT, x.height);
    for (int c = 0; c < 4; ++c) b[o + LAYOUT_REC_COLOUR + c] = x.colour[c];
    if (version == 2)
      for (int c = 0; c < 4; ++c) b[o + LAYOUT_REC_COLOUR2 + c] = x.colour2[c];
    for (int c = 0; c < (version == 1 ? 3 : 4); ++c) PutF(b, o + LAYOUT_REC_ROTATION + 4 * c, x.rotation[c]);
    b[o + f.blend] = x.blend;
    b[o + f.reverse] = x.reverse;
    b[o + f.drawMode] = x.drawMode;
    b[o + f.textureSet2] = x.textureSet2;
    b[o + f.textureFlags] = x.textureFlags;
    b[o + f.drawSubMode] = x.subMode;
  }
  for (size_t r = 0; r < records.size(); ++r) {
    const Rec& x = records[r];
    const size_t words = LAYOUT_HEADER_SIZE + f.stride * r + f.tracks;
    const uint32_t offsets[LAYOUT_TRACK_WORDS] = {AppendCurve(b, x.curve), 0,
                                                  AppendTrack(b, x.pathTime), AppendTrack(b, x.scale),
                                                  AppendTrack(b, x.colourTrack), AppendTrack(b, x.rotationTrack)};
    for (int w = 0; w < LAYOUT_TRACK_WORDS; ++w) Put32(b, words + 4 * w, offsets[w]);
  }
  return b;
}

// A quad element: a w x h textured quad of the set at (x, y), anchored in its centre.
inline Rec Quad(uint8_t element, uint8_t set, float x, float y, float w, float h) {
  Rec r;
  r.element = element;
  r.link = element;
  r.textureSet = set;
  r.position[0] = x, r.position[1] = y;
  r.width = w, r.height = h;
  return r;
}

// ---- Texture sets ---------------------------------------------------------------------------------

// A pack of n solid w x h 32-bit pictures; picture k of colour colours[k % size] (console words: red
// in the low byte, alpha 0x80 opaque).
inline Bytes SolidPack(uint16_t w, uint16_t h, const std::vector<uint32_t>& colours, int n = 1) {
  std::vector<texpack::Picture> pictures;
  for (int k = 0; k < n; ++k)
    pictures.push_back({w, h, 0, 0, texpack::Words(std::vector<uint32_t>(size_t(w) * h, colours[size_t(k) % colours.size()])), {}});
  return texpack::Build(pictures);
}

// ---- Messages --------------------------------------------------------------------------------------

// Text as codes of the Western cell order (a character's glyph is its code less 32; the space is 128);
// '\n' a new line.
inline std::vector<uint16_t> Text(const std::string& s) {
  std::vector<uint16_t> codes;
  for (char c : s) codes.push_back(c == '\n' ? 3 : static_cast<uint16_t>(128 + (static_cast<uint8_t>(c) - 32)));
  return codes;
}
// A message: code 0, the codes, then the end code 1.
inline std::vector<uint16_t> Message(const std::vector<uint16_t>& codes) {
  std::vector<uint16_t> m{0};
  m.insert(m.end(), codes.begin(), codes.end());
  m.push_back(1);
  return m;
}
inline std::vector<uint16_t> Cat(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// The codes of a window that waits: a new line (3), an item (7) and the choice (8), which with no
// items waits for a press and with items for an answer.
enum : uint16_t { kMesCodeLine = 3, kMesCodeItem = 7, kMesCodeChoice = 8 };
// A statement that stays until a press closes it.
inline std::vector<uint16_t> Statement(const std::string& s) { return Cat(Text(s), {kMesCodeChoice}); }
// A question answered yes (1) or no (2).
inline std::vector<uint16_t> Question(const std::string& s) {
  return Cat(Cat(Cat(Cat(Text(s), {kMesCodeLine, kMesCodeItem}), Text("Yes")), {kMesCodeItem}), Cat(Text("  No"), {kMesCodeChoice}));
}

// A message table: a word, the count, the offsets from the table, the messages.
inline Bytes MesTable(const std::vector<std::vector<uint16_t>>& messages) {
  Bytes b(8 + 4 * messages.size(), 0);
  Put32(b, 4, static_cast<uint32_t>(messages.size()));
  for (size_t n = 0; n < messages.size(); ++n) {
    Put32(b, 8 + 4 * n, static_cast<uint32_t>(b.size()));
    for (uint16_t c : messages[n]) b.push_back(static_cast<uint8_t>(c)), b.push_back(static_cast<uint8_t>(c >> 8));
  }
  return b;
}
// A language-indexed bank: the header's six column words and one table per column (the last table
// given stands for the columns after it).
inline Bytes LanguageBankColumns(const std::vector<std::vector<std::vector<uint16_t>>>& columns) {
  Bytes b(28, 0);
  for (size_t column = 0; column < 6; ++column) {
    Put32(b, 4 + 4 * column, static_cast<uint32_t>(b.size()));
    const Bytes table = MesTable(columns[std::min(column, columns.size() - 1)]);
    b.insert(b.end(), table.begin(), table.end());
  }
  return b;
}
inline Bytes LanguageBank(const std::vector<std::vector<uint16_t>>& messages) { return LanguageBankColumns({messages}); }

// ---- Fonts -------------------------------------------------------------------------------------------

// A font file of a w x h picture of cell x cell cells: glyph g's cell is opaque white from column
// left to right (its width-table entry), transparent elsewhere; glyphs past the table are empty.
inline Bytes FontFile(uint16_t w, uint16_t h, uint8_t cell, const std::vector<std::array<int8_t, 2>>& widths) {
  std::vector<uint32_t> pixels(size_t(w) * h, 0);
  const uint32_t columns = w / cell;
  for (size_t g = 0; g < widths.size(); ++g) {
    const uint32_t cx = uint32_t(g % columns) * cell, cy = uint32_t(g / columns) * cell;
    if (cy + cell > h) break;
    for (uint32_t y = 1; y + 1 < cell; ++y)
      for (int x = widths[g][0]; x <= widths[g][1]; ++x) pixels[(cy + y) * w + cx + uint32_t(x)] = 0x80FFFFFFu;
  }
  const Bytes pack = texpack::Build({{w, h, 0, 0, texpack::Words(pixels), {}}});
  Bytes file(16, 0);
  Put32(file, 0, 16);
  file.insert(file.end(), pack.begin(), pack.end());
  Align(file, 4);
  Put32(file, 4, static_cast<uint32_t>(file.size()));
  for (const auto& e : widths) file.push_back(static_cast<uint8_t>(e[0])), file.push_back(static_cast<uint8_t>(e[1]));
  return file;
}
// Widths for n glyphs: every glyph from column 2 to column 2 + (g % 5) + 3 of its cell.
inline std::vector<std::array<int8_t, 2>> Widths(int n) {
  std::vector<std::array<int8_t, 2>> out;
  for (int g = 0; g < n; ++g) out.push_back({2, static_cast<int8_t>(2 + g % 5 + 3)});
  return out;
}

}  // namespace menutest
