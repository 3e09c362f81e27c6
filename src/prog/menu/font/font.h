// Bitmap fonts: one texture of equal square cells per font with a table of glyph extents, the four
// font records the message windows draw with, the pictures of the pad buttons and keys pasted into
// the Western font, and the drawing of one glyph record as a sprite of the frame's 2D list.
//
// A font file (".fnt", little-endian): word 0 the offset of a texture pack holding one picture, word
// 1 the offset of the width table (two signed bytes per glyph: its first and last pixel column in the
// cell). A file is checked against its length; the record keeps its own copy of the widths and its
// texture, so a file that is refused, or a buffer read over later, leaves the font as it was.
#pragma once

#include <cstdint>

#include "dwr/render/dwr_texture.h"

enum : int { FONT_COMMON = 0, FONT_SYSTEM = 1, FONT_STAGE = 2, FONT_SCREEN = 3, FONT_RECORDS = 4 };
// The data slots' buffers (slot 3 has none: the sub-screens attach their own data).
enum : uint32_t {
  FONT_COMMON_BUFFER = 245152,
  FONT_SYSTEM_BUFFER = 31264,
  FONT_STAGE_BUFFER = 0x44000,
  FONT_MAX_GLYPHS = 4096,  // the widths a record keeps
  FONT_HEADER_SIZE = 8,
};
enum : uint32_t { FONT_LOADED = 0x1 };

struct FontRecord {
  uint32_t loaded = 0;
  const uint8_t* data = nullptr;  // the file data it was set up from (its texture pack)
  uint16_t pictureWidth = 0, pictureHeight = 0;
  uint8_t cellWidth = 0, cellHeight = 0;
  uint16_t glyphs = 0;  // entries of the width table, bounded by the picture's cells
  int8_t widths[FONT_MAX_GLYPHS][2] = {};
  DwrTexture texture;
};
extern FontRecord g_FontRecords[FONT_RECORDS];

// A glyph's extents in its cell (glyph 0 takes entry 1's, so both choice markers have one width);
// false, zeros, for a glyph past the record's table.
bool FontGlyphExtent(const FontRecord& font, uint32_t glyph, int* left, int* right);

// The data buffer of a slot (0 to 2), given by the message system, and the bytes its last good file
// holds.
void FontSlotBuffer(int slot, uint8_t* buffer, uint32_t capacity);
uint8_t* FontSlotData(int slot);
uint32_t FontSlotLength(int slot);
// Reads the file whole into the slot's buffer (at once, through the disc-style reader) and attaches
// it; false, the slot's font unchanged, when it cannot be read, does not fit or is refused. The first
// failure of each file is named once.
bool FontLoad(int cellWidth, int cellHeight, const char* name, int slot);
// Null data does nothing; else the record of the slot is set up from the data (checked against the
// length), with the button pictures pasted. False for refused data.
bool FontAttach(int cellWidth, int cellHeight, const uint8_t* data, uint32_t length, int slot);
// Sets a record up from a texture pack (one picture) and a width table with their lengths; false,
// the record as it was, for a pack refused or of another picture count.
bool FontSetup(FontRecord* font, int cellWidth, int cellHeight, uint8_t* pack, uint32_t packLength,
               const uint8_t* widths, uint32_t widthBytes, bool paste);
// The loaded flag cleared and the texture released.
void FontRelease(int slot);

// The action-button pictures pasted into the common font's picture (languages other than Japanese):
// row {picture, x, y, wide}; in key mode the picture is the key bound to the row's pad bit.
struct FontButtonRow {
  int picture;
  int x, y;
  bool wide;
  int padBit;
};
extern const FontButtonRow kFontButtons[7];
// The picture file of a row ("XFile\Tex\action_button_%02d.argb", "..._LR_%02d.argb" when wide);
// false when the key mode finds no key bound to its pad bit.
bool FontButtonFile(const FontButtonRow& row, bool keyMode, char* name, uint32_t size);

// A glyph of the output buffers: position in the 512 x 448 message space, glyph index, scaled size,
// colour 0xRRGGBBAA and font record.
struct MesGlyph {
  int16_t x = 0, y = 0;
  uint16_t glyph = 0;
  uint8_t width = 0, height = 0;
  uint32_t colour = 0;
  uint8_t font = 0;
};
static_assert(sizeof(MesGlyph) == 16);

// Draws the glyph as a sprite of the frame's 2D list in the current layer: nothing for a font that
// is not loaded, a glyph past its table, or a full list.
void MesGlyphDraw(const MesGlyph& glyph);
// The sprite rectangle of a glyph on the display (X, Y, W, H) and its source rectangle in texels.
struct FontGlyphRects {
  float x, y, width, height;
  float u, v, uWidth, vHeight;
};
bool FontGlyphPlace(const MesGlyph& glyph, FontGlyphRects* out);
