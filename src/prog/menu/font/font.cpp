/*
 * Turns font files into textures with per-glyph extents, and draws message glyphs from them as 2D
 * sprites. A slot index ties a caller's read buffer to its font record. FontSlotBuffer has to
 * register the buffer before FontLoad can read into it; the bytes then pass through FontAttach,
 * which splits the file, to FontSetup, which fills the record and its texture. Each frame's
 * drawing goes the other way: MesGlyphDraw has FontGlyphPlace compute the rectangles from the
 * record and then fills in a sprite.
 */
#include "prog/menu/font/font.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "dwr/files/dwr_stream.h"
#include "dwr/render/dwr_image.h"
#include "dwr/render/idtex/tex_convert.h"
#include "dwr/render/sprite/dwr_sprite.h"
#include "prog/effect/frame/sprite_2d.h"
#include "prog/render/idtex/idtex.h"
#include "prog/render/idtex/idtex_keys.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/draw/ps2_dealtim2.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/dvd.h"

FontRecord g_FontRecords[FONT_RECORDS];

const FontButtonRow kFontButtons[7] = {
    {3, 512, 160, false, 7}, {1, 544, 160, false, 6}, {4, 576, 160, false, 5}, {2, 608, 160, false, 4},
    {6, 704, 160, true, 9},  {4, 768, 160, true, 5},  {5, 832, 160, true, 7},
};

namespace {

// The glyph's place on the display from the 512 x 448 message space.
constexpr float kGlyphX = 1.25f, kGlyphY = 1.2535714f, kGlyphHeight = 1.0714285f;
constexpr uint32_t kKeyModeFlag = 0x40000000u;  // system flag: key pictures in the fonts

// The buffer is borrowed from the caller and not freed here. The font record keeps a pointer into
// it after a load, so it must outlive the font.
struct Slot {
  uint8_t* buffer = nullptr;
  uint32_t capacity = 0;
  uint32_t length = 0;   // of the file last attached from it
  std::string reported;  // the last file whose failure was named
};
Slot g_slots[FONT_RECORDS];

// Counts as false while the option work does not exist yet, so a font set up that early gets the
// button pictures.
bool Japanese() { return g_OptionWork && g_OptionWork->language == 0; }

// Pastes the button pictures into the font's image, each pixel only where the font has alpha.
void PasteButtons(DwrImage* image) {
  const bool keyMode = g_SystemWork && (g_SystemWork->sysFlags & kKeyModeFlag);
  for (const FontButtonRow& row : kFontButtons) {
    char name[64];
    if (!FontButtonFile(row, keyMode, name, sizeof name)) continue;
    DwrArgbImage picture;
    // A picture that cannot be loaded is skipped, and the font's own pixels stay in that place.
    if (picture.LoadFile(name)) ImagePasteMasked(picture, *image, row.x, row.y);
  }
}

}  // namespace

// Picture 3 in a narrow row gives action_button_03.argb, picture 6 in a wide row
// action_button_LR_06.argb. The name is emptied first, so it is a valid string even when 0 means
// there is no picture.
bool FontButtonFile(const FontButtonRow& row, bool keyMode, char* name, uint32_t size) {
  const int picture = keyMode ? IdTexKeyCode(row.padBit) : row.picture;
  if (size) name[0] = '\0';
  if (picture == 0) return false;
  std::snprintf(name, size, row.wide ? "XFile\\Tex\\action_button_LR_%02d.argb" : "XFile\\Tex\\action_button_%02d.argb",
                picture);
  return true;
}

bool FontGlyphExtent(const FontRecord& font, uint32_t glyph, int* left, int* right) {
  // Glyph 0 borrows the extent of glyph 1, so a font with fewer than two glyphs refuses it too.
  const uint32_t entry = glyph == 0 ? 1 : glyph;
  *left = *right = 0;
  if (entry >= font.glyphs) return false;
  *left = font.widths[entry][0];
  *right = font.widths[entry][1];
  return true;
}

void FontSlotBuffer(int slot, uint8_t* buffer, uint32_t capacity) {
  if (slot < 0 || slot >= FONT_RECORDS) return;
  g_slots[slot].buffer = buffer;
  g_slots[slot].capacity = buffer ? capacity : 0;
  g_slots[slot].length = 0;
}

uint8_t* FontSlotData(int slot) { return slot >= 0 && slot < FONT_RECORDS ? g_slots[slot].buffer : nullptr; }
uint32_t FontSlotLength(int slot) { return slot >= 0 && slot < FONT_RECORDS ? g_slots[slot].length : 0; }

bool FontLoad(int cellWidth, int cellHeight, const char* name, int slot) {
  if (slot < 0 || slot >= FONT_RECORDS || !name) return false;
  Slot& s = g_slots[slot];
  // Starts as a failure so that a slot without a buffer takes the error path below.
  int result = DVD_OPEN_FAILED;
  uint32_t bytes = 0;
  if (s.buffer) {
    const int id = DvdReadName(name, s.buffer, s.capacity, 0, 0, 0, DVD_READ_NOW);
    // The read is polled just once, right after the request; any state other than done counts as a
    // failure.
    result = id < 0 ? id : DvdPoll(id, &bytes, nullptr, nullptr);
  }
  if (result == DVD_DONE && FontAttach(cellWidth, cellHeight, s.buffer, bytes, slot)) {
    s.length = bytes;
    s.reported.clear();
    return true;
  }
  if (result == DVD_DONE) s.length = 0;  // the buffer holds the refused file now
  // A failing file is named once, not on every retry. A success clears the name, so a later
  // failure is reported again.
  if (s.reported != name) {
    s.reported = name;
    if (result == DVD_DONE)
      std::fprintf(stderr, "%s: %s; the previous font stays\n", name, RoomBlockLastError());
    else
      std::fprintf(stderr, "%s could not be read (%d); its messages show no text\n", name, result);
  }
  return false;
}

// The file starts with two little-endian offsets, to the picture pack and to the widths, and each
// block is taken to run to the end of the file. With offsets 64 and 4096 in 5000 bytes, the pack
// gets 4936 bytes and the widths 904, enough for 452 glyphs.
bool FontAttach(int cellWidth, int cellHeight, const uint8_t* data, uint32_t length, int slot) {
  if (!data || slot < 0 || slot >= FONT_RECORDS) return false;
  if (length < FONT_HEADER_SIZE) {
    RoomBlockRefuse("font", "%u bytes, shorter than the header", length);
    return false;
  }
  const uint32_t pack = DwrLoadLE32(data), widths = DwrLoadLE32(data + 4);
  if (pack >= length || widths >= length) {
    RoomBlockRefuse("font", "the picture at %u or the widths at %u leave the file's %u bytes", pack, widths, length);
    return false;
  }
  // The pack is marked in place by its check (as every texture pack is).
  auto* bytes = const_cast<uint8_t*>(data);
  return FontSetup(&g_FontRecords[slot], cellWidth, cellHeight, bytes + pack, length - pack, data + widths,
                   length - widths, true);
}

// Every refusal returns before the first write to the record, so a failed call leaves its fields
// and texture as they were.
bool FontSetup(FontRecord* font, int cellWidth, int cellHeight, uint8_t* pack, uint32_t packLength,
               const uint8_t* widths, uint32_t widthBytes, bool paste) {
  // The record stores the cell size in bytes, hence the limit of 255.
  if (!font || !pack || cellWidth <= 0 || cellHeight <= 0 || cellWidth > 255 || cellHeight > 255) return false;
  if (PS2TEX::Assign(pack, packLength) != TEXPACK_ASSIGN_OK) {
    RoomBlockRefuse("font", "picture: %s", TexPackLastError());
    return false;
  }
  const TexPack checked{pack, packLength};
  if (TexturePackCount(checked) != 1) {
    RoomBlockRefuse("font", "%u pictures, not one", TexturePackCount(checked));
    return false;
  }
  const uint8_t* header = TexturePackEntry(checked, 0);
  const TexPicture picture = TexPictureLoad(header);
  DwrImage image;
  if (!TexConvertToImage(TexPackPictureView(checked, header), &image)) {
    RoomBlockRefuse("font", "picture: %s", TexConvertLastError());
    return false;
  }
  // Only whole cells count. A 512 x 512 picture with 32 x 32 cells has 256; with 400 bytes of
  // widths, two per glyph, the font ends up with 200 glyphs, unless FONT_MAX_GLYPHS is lower.
  const uint32_t cells = (picture.width / static_cast<uint32_t>(cellWidth)) * (picture.height / static_cast<uint32_t>(cellHeight));
  uint32_t glyphs = widthBytes / 2;
  if (glyphs > cells) glyphs = cells;
  if (glyphs > FONT_MAX_GLYPHS) glyphs = FONT_MAX_GLYPHS;
  font->data = pack;
  font->pictureWidth = picture.width;
  font->pictureHeight = picture.height;
  font->cellWidth = static_cast<uint8_t>(cellWidth);
  font->cellHeight = static_cast<uint8_t>(cellHeight);
  font->glyphs = static_cast<uint16_t>(glyphs);
  std::memset(font->widths, 0, sizeof font->widths);
  for (uint32_t g = 0; g < glyphs; ++g) {
    font->widths[g][0] = static_cast<int8_t>(widths[2 * g]);
    font->widths[g][1] = static_cast<int8_t>(widths[2 * g + 1]);
  }
  font->loaded |= FONT_LOADED;
  // Pasting has to come before the copy into the texture; it changes the converted image, not the
  // pack.
  if (paste && !Japanese()) PasteButtons(&image);
  font->texture.Release();
  font->texture.CopyFromImage(image);
  return true;
}

void FontRelease(int slot) {
  if (slot < 0 || slot >= FONT_RECORDS) return;
  // Clearing the flag is enough to stop drawing, since FontGlyphPlace tests it; the widths and
  // sizes stay in the record.
  g_FontRecords[slot].loaded &= ~FONT_LOADED;
  g_FontRecords[slot].texture.Release();
}

bool FontGlyphPlace(const MesGlyph& glyph, FontGlyphRects* out) {
  if (glyph.font >= FONT_RECORDS) return false;
  const FontRecord& font = g_FontRecords[glyph.font];
  if (!(font.loaded & FONT_LOADED) || font.cellWidth == 0 || font.cellHeight == 0) return false;
  const uint32_t columns = font.pictureWidth / font.cellWidth, rows = font.pictureHeight / font.cellHeight;
  int left = 0, right = 0;
  if (columns == 0 || rows == 0 || !FontGlyphExtent(font, glyph.glyph, &left, &right)) return false;
  // With 16 columns, glyph 35 is in column 3, row 2; with 32 x 32 cells its source starts at u 96
  // plus the left extent, v 64.
  const uint32_t column = glyph.glyph % columns, row = glyph.glyph / columns % rows;
  const float s = g_Screen2D.scaleX, oy = g_Screen2D.offsetY;
  // Only y takes the screen offset. Heights use a smaller factor than y positions: a glyph 28 high
  // becomes 30, while a line step of 28 becomes about 35, both before the screen scale.
  out->x = glyph.x * kGlyphX * s;
  out->y = glyph.y * kGlyphY * s + oy;
  out->width = glyph.width * kGlyphX * s;
  out->height = glyph.height * kGlyphHeight * s;
  out->u = static_cast<float>(left + font.cellWidth * static_cast<int>(column));
  out->v = static_cast<float>(font.cellHeight * row);
  // The right extent is inclusive: 4 to 27 is 24 texels.
  out->uWidth = static_cast<float>(right - left + 1);
  out->vHeight = static_cast<float>(font.cellHeight + 1);
  return true;
}

void MesGlyphDraw(const MesGlyph& glyph) {
  FontGlyphRects r;
  if (!FontGlyphPlace(glyph, &r)) return;
  DwrTexture* texture = &g_FontRecords[glyph.font].texture;
  if (!texture->GetD3DTexture()) return;
  // Taken only after the checks, so a glyph that cannot be drawn uses up no sprite.
  DwrSprite* s = Sprite2DNext();
  if (!s) return;
  const uint32_t c = glyph.colour;
  s->SetTexture(texture);
  s->SetRect(r.x, r.y, r.width, r.height);
  s->SetUVPixelsF(r.u, r.v, r.uWidth, r.vHeight);
  // Moves the lowest byte, the alpha, to the top: 0x11223380 becomes 0x80112233.
  s->SetColor((c & 0xFFu) << 24 | c >> 8);
  s->SetOffset(0.0f, 0.0f)->SetAngle(0.0f);
}
