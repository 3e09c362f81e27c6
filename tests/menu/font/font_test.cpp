// Fonts: font files checked against their length, glyphs bounded by the picture's cells and the width
// table, the button pictures pasted where the font has alpha, the reads through the disc-style
// reader, and a glyph drawn at its place on the display.
#include "prog/menu/font/font.h"

#include <gtest/gtest.h>

#include <cstring>

#include "dwr/dwr_temp_tree.h"
#include "dwr/render/dwr_image.h"
#include "menu/menu_env.h"
#include "menu/menu_fixtures.h"
#include "prog/menu/mes/mes.h"
#include "prog/render/idtex/idtex_keys.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/reader/dvd.h"
#include "scenario/scenario_fixtures.h"

namespace menu_font_font_test {

namespace {

using namespace menutest;

// The texel at (x, y) of a texture of the recording device.
uint32_t Texel(const DwrTexture& t, uint32_t x, uint32_t y) {
  using namespace host::d3d;
  D3DLOCKED_RECT locked{};
  if (!t.GetD3DTexture() || FAILED(t.GetD3DTexture()->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
    return 0xDEADBEEF;
  const uint32_t v = static_cast<const uint32_t*>(locked.pBits)[y * (uint32_t(locked.Pitch) / 4) + x];
  t.GetD3DTexture()->UnlockRect(0);
  return v;
}

class Fonts : public ScreenTest {
 protected:
  void TearDown() override {
    for (int s = 0; s < FONT_RECORDS; ++s) FontRelease(s), FontSlotBuffer(s, nullptr, 0);
    IdTexSetKeyCodeSource(nullptr);
    ScreenTest::TearDown();
  }
  Bytes file_ = FontFile(256, 64, 32, Widths(10));  // 8 x 2 cells, ten glyphs in the table
};

TEST_F(Fonts, AFontKeepsItsWidthsBoundedByItsCellsAndGlyphZeroTakesEntryOne) {
  ASSERT_TRUE(FontAttach(32, 32, file_.data(), uint32_t(file_.size()), FONT_COMMON));
  const FontRecord& f = g_FontRecords[FONT_COMMON];
  EXPECT_EQ(f.glyphs, 10);
  int left, right;
  ASSERT_TRUE(FontGlyphExtent(f, 0, &left, &right));
  EXPECT_EQ(right, 2 + 1 + 3);  // entry 1's
  EXPECT_FALSE(FontGlyphExtent(f, 10, &left, &right));
  // A table longer than the picture's sixteen cells is cut there.
  Bytes wide = FontFile(256, 64, 32, Widths(40));
  ASSERT_TRUE(FontAttach(32, 32, wide.data(), uint32_t(wide.size()), FONT_SYSTEM));
  EXPECT_EQ(g_FontRecords[FONT_SYSTEM].glyphs, 16);
  // A refused file leaves the font as it was.
  Bytes bad = file_;
  Put32(bad, 4, uint32_t(bad.size()));
  EXPECT_FALSE(FontAttach(28, 28, bad.data(), uint32_t(bad.size()), FONT_COMMON));
  EXPECT_NE(std::strstr(RoomBlockLastError(), "font block: the picture at 16 or the widths at"), nullptr);
  EXPECT_FALSE(FontAttach(28, 28, file_.data(), 6, FONT_COMMON));
  Bytes twoPictures = file_;
  Put32(twoPictures, 16 + 4, 2);
  EXPECT_FALSE(FontAttach(28, 28, twoPictures.data(), uint32_t(twoPictures.size()), FONT_COMMON));
  EXPECT_EQ(f.cellWidth, 32);
  EXPECT_TRUE(f.loaded & FONT_LOADED);
}

TEST_F(Fonts, AGlyphIsDrawnAtThePlacesPixelsFromItsCell) {
  ASSERT_TRUE(FontAttach(32, 32, file_.data(), uint32_t(file_.size()), FONT_COMMON));
  g_Screen2D.scaleX = 2.0f;
  g_Screen2D.offsetY = 10.0f;
  const MesGlyph g{100, 50, 9, 7, 24, 0x11223344u, FONT_COMMON};
  FontGlyphRects r;
  ASSERT_TRUE(FontGlyphPlace(g, &r));
  EXPECT_FLOAT_EQ(r.x, 100 * 1.25f * 2);
  EXPECT_FLOAT_EQ(r.y, 50 * 1.2535714f * 2 + 10);
  EXPECT_FLOAT_EQ(r.width, 7 * 1.25f * 2);
  EXPECT_FLOAT_EQ(r.height, 24 * 1.0714285f * 2);
  EXPECT_EQ(r.u, 2 + 32 * 1);  // glyph 9: column 1 of row 1
  EXPECT_EQ(r.v, 32);
  EXPECT_EQ(r.uWidth, 9 - 2 + 1);
  EXPECT_EQ(r.vHeight, 33);
  ASSERT_TRUE(RunBucket(15).empty());
  MesGlyphDraw(g);  // after bucket 15 has run: into its list
  DwrNodeList* list = GameNodeListGet(15);
  ASSERT_EQ(list->NodeCount(0), 1u);
  auto* s = dynamic_cast<DwrSprite*>(list->NodeAt(0, 0));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Vertex(0).diffuse, 0x44112233u);
  EXPECT_FLOAT_EQ(s->Vertex(DWR_SPRITE_TOP_LEFT).u, 34.0f / 256);
  // A font that is not loaded, or a glyph past its table, draws nothing.
  MesGlyphDraw(MesGlyph{0, 0, 12, 1, 1, 0, FONT_COMMON});
  MesGlyphDraw(MesGlyph{0, 0, 1, 1, 1, 0, FONT_STAGE});
  EXPECT_EQ(list->NodeCount(0), 1u);
}

TEST_F(Fonts, ButtonPicturesArePastedOnlyWhereTheFontHasAlphaInKeyModeTheBoundKeys) {
  DwrTempTree tree;
  DwrBaseScope base(tree.Root());
  tree.Dir("XFile/Tex");
  auto picture = [&](const char* name, uint32_t argb) {
    DwrArgbImage image;
    image.Create32(32, 32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) image.SetPixel(x, y, argb);
    ASSERT_EQ(image.SaveFile(tree.Host(name)), 1);
  };
  picture("XFile/Tex/action_button_03.argb", 0xFF00FF00u);    // row 0's fixed picture
  picture("XFile/Tex/action_button_LR_06.argb", 0xFF0000FFu); // row 4's
  picture("XFile/Tex/action_button_42.argb", 0xFFFF0000u);    // the key bound to row 0's pad bit 7
  // A 1024 x 192 font whose cell under row 0 (512, 160) holds glyph columns 2 to 5 only.
  std::vector<std::array<int8_t, 2>> widths(32 * 6, {0, -1});
  widths[5 * 32 + 16] = {2, 5};
  widths[5 * 32 + 22] = {0, 31};
  Bytes big = FontFile(1024, 192, 32, widths);
  ASSERT_TRUE(FontAttach(32, 32, big.data(), uint32_t(big.size()), FONT_COMMON));
  const DwrTexture& t = g_FontRecords[FONT_COMMON].texture;
  EXPECT_EQ(Texel(t, 512 + 3, 165), 0xFF00FF00u);
  EXPECT_EQ(Texel(t, 512 + 8, 165), 0u);            // no alpha: left as it was
  EXPECT_EQ(Texel(t, 704 + 4, 170), 0xFF0000FFu);   // the wide row
  EXPECT_EQ(Texel(t, 544 + 3, 165), 0u);            // row 1: no picture, no alpha
  g_SystemWork->sysFlags |= 0x40000000u;
  IdTexSetKeyCodeSource([](int padBit) { return padBit == 7 ? 42 : 0; });
  Bytes again = FontFile(1024, 192, 32, widths);
  ASSERT_TRUE(FontAttach(32, 32, again.data(), uint32_t(again.size()), FONT_COMMON));
  EXPECT_EQ(Texel(t, 512 + 3, 165), 0xFFFF0000u);
  EXPECT_EQ(Texel(t, 704 + 4, 170), 0xFFFFFFFFu);  // pad bit 9 bound to no key: the font's own
  // Japanese fonts take no buttons.
  g_OptionWork->language = 0;
  Bytes plain = FontFile(1024, 192, 32, widths);
  ASSERT_TRUE(FontAttach(32, 32, plain.data(), uint32_t(plain.size()), FONT_COMMON));
  EXPECT_EQ(Texel(t, 512 + 3, 165), 0xFFFFFFFFu);
}

TEST_F(Fonts, ReadsGoThroughTheReaderIntoTheSlotsBufferWithinItsCapacity) {
  DwrTempTree tree;
  DwrBaseScope base(tree.Root());
  tree.File("Font/common_p.fnt", scenario_test::Text(file_));
  DvdInit();
  std::vector<uint8_t> buffer(file_.size() - 1);
  FontSlotBuffer(FONT_COMMON, buffer.data(), uint32_t(buffer.size()));
  EXPECT_FALSE(FontLoad(32, 32, "Font/common_p.fnt", FONT_COMMON));  // one byte too many
  EXPECT_FALSE(g_FontRecords[FONT_COMMON].loaded & FONT_LOADED);
  buffer.resize(FONT_COMMON_BUFFER);
  FontSlotBuffer(FONT_COMMON, buffer.data(), uint32_t(buffer.size()));
  EXPECT_TRUE(FontLoad(32, 32, "Font/common_p.fnt", FONT_COMMON));
  EXPECT_EQ(FontSlotLength(FONT_COMMON), file_.size());
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(FontLoad(32, 32, "Font/missing.fnt", FONT_COMMON));
  EXPECT_FALSE(FontLoad(32, 32, "Font/missing.fnt", FONT_COMMON));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(g_FontRecords[FONT_COMMON].loaded & FONT_LOADED);  // the old font stays
  const std::string line = "Font/missing.fnt could not be read (-1); its messages show no text\n";
  EXPECT_NE(said.find(line), std::string::npos) << said;
  EXPECT_EQ(said.find(line), said.rfind(line));  // once
}

TEST_F(Fonts, TheBootLoadsOneFileInTheWesternLanguagesAndTwoInJapanese) {
  DwrTempTree tree;
  DwrBaseScope base(tree.Root());
  tree.File("Font/common_p.fnt", scenario_test::Text(file_));
  tree.File("Font/common_j.fnt", scenario_test::Text(FontFile(112, 56, 28, Widths(8))));
  tree.File("Font/system_j.fnt", scenario_test::Text(FontFile(80, 40, 20, Widths(8))));
  DvdInit();
  MesInit();
  EXPECT_EQ(g_FontRecords[FONT_SYSTEM].data, g_FontRecords[FONT_COMMON].data);  // one file, two records
  EXPECT_EQ(g_FontRecords[FONT_SYSTEM].cellWidth, 32);
  g_OptionWork->language = 0;
  MesInit();
  EXPECT_EQ(g_FontRecords[FONT_COMMON].cellWidth, 28);
  EXPECT_EQ(g_FontRecords[FONT_SYSTEM].cellWidth, 20);
  EXPECT_NE(g_FontRecords[FONT_SYSTEM].data, g_FontRecords[FONT_COMMON].data);
}

}  // namespace

}  // namespace menu_font_font_test
