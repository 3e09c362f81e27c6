/*
 * Exercises the checking and in-place fixing of texture packs, the placing of their pictures in a
 * window of video memory, and a few size helpers. PackBuilder lays out a pack and remembers where
 * each part went, so a test can damage a field, run PS2TEX::Assign and compare bytes. SourceOf
 * finds the unswizzle's byte map by running the unswizzle itself, and tests predict pixels from
 * that map. The video memory tests need an assigned pack and a TexVramReset first, because the
 * cursor, the half and the cache outlive a single call.
 */
#include "prog/runtime/draw/ps2_dealtim2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "dwr/files/dwr_stream.h"

namespace runtime_draw_ps2_dealtim2_test {

namespace {

// Input for PackBuilder. mipCount is what the header claims and levels is how many level headers
// are really written, so a test can make the two disagree. levels must not exceed 2, the size of
// the levelAt array.
struct PicDef {
  uint16_t width = 32, height = 16;
  uint32_t psm = TEX_PSM_T8;
  uint16_t flags = 0;
  uint16_t blocks = 2;
  uint16_t mipCount = 0;
  bool palette = false;
  int levels = 0;  // level headers written (each 16 x 8, 1 block)
};

// Builds a pack: header, picture headers, level headers, then each picture's pixels and palette.
struct PackBuilder {
  std::vector<uint8_t> bytes;
  // Offsets into bytes, indexed by picture number; paletteAt and levelAt hold 0 where a picture
  // has no such part.
  std::vector<uint32_t> headerAt, pixelsAt, paletteAt;
  std::vector<uint32_t> levelAt[2];

  // Works in two passes: the first settles where the headers go so the buffer can be sized and
  // zeroed, the second appends pixel data and stores headers pointing at it. With two pictures and
  // one level on the first, the level header sits right after both picture headers and the first
  // pixels follow it.
  explicit PackBuilder(const std::vector<PicDef>& pics) {
    const uint32_t n = static_cast<uint32_t>(pics.size());
    uint32_t at = TEXPACK_HEADER_SIZE + TEXPIC_HEADER_SIZE * n;
    for (const PicDef& p : pics)
      for (int l = 0; l < 2; ++l) {
        levelAt[l].push_back(l < p.levels ? at : 0);
        if (l < p.levels) at += TEXPIC_HEADER_SIZE;
      }
    bytes.assign(at, 0);
    // The count goes to byte 4 and the picture table's offset to byte 8. The flag word at byte 12
    // stays zero, so a new pack is not yet assigned.
    DwrStoreLE32(&bytes[4], n);
    DwrStoreLE32(&bytes[8], TEXPACK_HEADER_SIZE);
    for (uint32_t i = 0; i < n; ++i) {
      const PicDef& p = pics[i];
      TexPicture t{};
      t.width = p.width, t.height = p.height, t.format = 9, t.flags = p.flags, t.blocks = p.blocks;
      t.mipCount = p.mipCount;
      t.texRegister = uint64_t{p.psm} << 20;
      // Filling with the picture's index makes its pixels differ from its neighbours' and from the
      // 0xCC palettes and 0xEE level pixels.
      t.pixelOffset = Append(TexPixelBytes(t), static_cast<uint8_t>(i));
      t.paletteOffset = p.palette ? Append(1024, 0xCC) : 0;
      for (int l = 0; l < 2; ++l) t.mipOffset[l] = levelAt[l][i];
      headerAt.push_back(TEXPACK_HEADER_SIZE + TEXPIC_HEADER_SIZE * i);
      pixelsAt.push_back(t.pixelOffset);
      paletteAt.push_back(t.paletteOffset);
      // The header has to wait for both Append calls: they supply its offsets, and they may move
      // the buffer, which would leave an earlier address into bytes dangling.
      TexPictureStore(&bytes[headerAt.back()], t);
      for (int l = 0; l < p.levels; ++l) {
        TexPicture m{};
        m.width = 16, m.height = 8, m.blocks = 1, m.texRegister = uint64_t{p.psm} << 20;
        m.pixelOffset = Append(TexPixelBytes(m), 0xEE);
        TexPictureStore(&bytes[levelAt[l][i]], m);
      }
    }
  }
  // Hands back an offset rather than a pointer because the next resize may reallocate the buffer.
  uint32_t Append(uint64_t size, uint8_t fill) {
    const uint32_t at = static_cast<uint32_t>(bytes.size());
    bytes.resize(bytes.size() + size, fill);
    return at;
  }
  uint32_t Length() const { return static_cast<uint32_t>(bytes.size()); }
  // The result points straight into bytes, so it goes stale once the vector is resized.
  TexPack Pack() { return TexPack{bytes.data(), Length()}; }
  // Decodes a copy of the header, so call it again after anything that changes the pack.
  TexPicture Picture(int i) const { return TexPictureLoad(&bytes[headerAt[i]]); }
  bool Assigned() const { return DwrLoadLE32(&bytes[12]) & TEXPACK_ASSIGNED; }
};

// Where the unswizzle puts each source byte of a picture: run it twice over the low and the high
// bits of the source offsets.
std::vector<uint32_t> SourceOf(uint32_t w, uint32_t h) {
  // A byte cannot hold an offset above 255, so each offset is split over two buffers that are
  // rearranged alike. Offset 300 travels as low 44 and high 1 and is rebuilt as 1 x 256 + 44. This
  // covers pictures of up to 65,536 bytes. The result is indexed by destination and holds the
  // source.
  std::vector<uint8_t> lo(w * h), hi(w * h);
  for (uint32_t i = 0; i < w * h; ++i) lo[i] = static_cast<uint8_t>(i), hi[i] = static_cast<uint8_t>(i >> 8);
  EXPECT_TRUE(TexUnswizzle8(lo.data(), w, h));
  EXPECT_TRUE(TexUnswizzle8(hi.data(), w, h));
  std::vector<uint32_t> src(w * h);
  for (uint32_t i = 0; i < w * h; ++i) src[i] = lo[i] | uint32_t{hi[i]} << 8;
  return src;
}

TEST(TexturePack, UnswizzleMovesBytesByTheConsoleTable) {
  const std::vector<uint32_t> src = SourceOf(32, 16);
  auto at = [&](uint32_t row, uint32_t col) { return src[row * 32 + col]; };
  EXPECT_EQ(at(2, 12), 3u);   // the most significant byte of the first word: table[0][0] = 44
  EXPECT_EQ(at(0, 0), 0u);
  EXPECT_EQ(at(2, 4), 1u);
  EXPECT_EQ(at(0, 8), 2u);
  EXPECT_EQ(at(0, 16), 32u);  // the second pass: 16 columns on
  EXPECT_EQ(at(1, 0), 64u);   // the second source row, table row 1
  EXPECT_EQ(at(4, 4), 128u);  // the third source row, table row 2
  EXPECT_EQ(std::set<uint32_t>(src.begin(), src.end()).size(), src.size());  // a permutation

  const std::vector<uint32_t> big = SourceOf(64, 32);
  // One band of 16 rows at width 64 is 1,024 bytes, so this is the row 2, column 12 check from
  // above, moved one band on in both source and destination.
  EXPECT_EQ(big[18 * 64 + 12], 1024u + 3u);  // the second band starts 16 rows down
  EXPECT_EQ(std::set<uint32_t>(big.begin(), big.end()).size(), big.size());

  // The buffer is large enough for both calls, so the refusals come from the dimensions: a width
  // of 48 in one and a height of 8 in the other.
  uint8_t odd[48 * 16] = {};
  EXPECT_FALSE(TexUnswizzle8(odd, 48, 16));
  EXPECT_FALSE(TexUnswizzle8(odd, 32, 8));
}

TEST(TexturePack, AssignFixesThePackOnce) {
  PicDef swizzled;
  swizzled.flags = TEXPIC_SWIZZLED;
  swizzled.palette = true;
  PicDef plain;
  // Claims five levels while both level offsets are 0; Assign is expected to bring the count down
  // to 0.
  plain.mipCount = 5;
  PicDef mipped;
  mipped.mipCount = 2;
  mipped.levels = 2;
  PackBuilder b({swizzled, plain, mipped});
  // The builder's uniform fill would look the same after any rearrangement, so the pixels get a
  // varying pattern.
  for (uint32_t i = 0; i < 512; ++i) b.bytes[b.pixelsAt[0] + i] = static_cast<uint8_t>(i * 7);
  for (uint32_t i = 0; i < 512; ++i) b.bytes[b.pixelsAt[1] + i] = static_cast<uint8_t>(i);
  // The unswizzle works in place, so the original order must be copied before Assign runs.
  std::vector<uint8_t> swizzledPixels(b.bytes.begin() + b.pixelsAt[0], b.bytes.begin() + b.pixelsAt[0] + 512);

  ASSERT_EQ(PS2TEX::Assign(b.bytes.data(), b.Length()), TEXPACK_ASSIGN_OK);
  EXPECT_TRUE(b.Assigned());
  EXPECT_EQ(b.Picture(1).mipCount, 0);
  EXPECT_EQ(b.Picture(2).mipCount, 2);
  EXPECT_EQ(b.Picture(0).pixelOffset, b.pixelsAt[0]);  // offsets stay offsets
  const std::vector<uint32_t> src = SourceOf(32, 16);
  // Destination byte i must be the copied byte at src[i]. The map comes from the same unswizzle
  // function, so this shows that Assign applied it to this picture; the table itself is checked in
  // the test above.
  for (uint32_t i = 0; i < 512; ++i) ASSERT_EQ(b.bytes[b.pixelsAt[0] + i], swizzledPixels[src[i]]) << i;
  for (uint32_t i = 0; i < 512; ++i) ASSERT_EQ(b.bytes[b.pixelsAt[1] + i], static_cast<uint8_t>(i));

  const std::vector<uint8_t> once = b.bytes;
  // The pack is now marked assigned. A second run has to succeed without unswizzling again, which
  // would scramble the pixels.
  ASSERT_EQ(PS2TEX::Assign(b.bytes.data(), b.Length()), TEXPACK_ASSIGN_OK);
  EXPECT_EQ(b.bytes, once);
  EXPECT_EQ(PS2TEX::Assign(nullptr, 0), TEXPACK_NONE);

  // Access resolves the offsets against the pack.
  const TexPack pack = b.Pack();
  EXPECT_EQ(TexturePackCount(pack), 3u);
  EXPECT_EQ(TexturePackEntry(pack, 2), b.bytes.data() + b.headerAt[2]);
  EXPECT_EQ(TexturePackEntry(pack, 3), nullptr);
  uint32_t bytes = 0;
  EXPECT_EQ(TexPicturePixels(pack, TexturePackEntry(pack, 0), &bytes), b.bytes.data() + b.pixelsAt[0]);
  EXPECT_EQ(bytes, 512u);
  EXPECT_EQ(TexPicturePalette(pack, TexturePackEntry(pack, 0), &bytes), b.bytes.data() + b.paletteAt[0]);
  EXPECT_EQ(bytes, 1024u);
  EXPECT_EQ(TexPicturePalette(pack, TexturePackEntry(pack, 1), &bytes), nullptr);
  // Levels are numbered from 1 here, while levelAt counts from 0, so level 2 is levelAt[1].
  EXPECT_EQ(TexPictureMip(pack, TexturePackEntry(pack, 2), 2), b.bytes.data() + b.levelAt[1][2]);
  // Assign has set this picture's level count to 0, so even level 1 gives null.
  EXPECT_EQ(TexPictureMip(pack, TexturePackEntry(pack, 1), 1), nullptr);
  // Eight bytes are less than a pack header, so the count is 0 although the word at byte 4 still
  // says 3.
  EXPECT_EQ(TexturePackCount(TexPack{b.bytes.data(), 8}), 0u);
}

TEST(TexturePack, PacksWhoseOffsetsOrSizesLeaveThemAreRefusedUntouched) {
  PicDef pic;
  pic.palette = true;
  pic.mipCount = 1;
  pic.levels = 1;
  const PackBuilder good({pic, PicDef{}});
  const uint32_t first = TEXPACK_HEADER_SIZE, level = good.levelAt[0][0];
  // One damaged pack. Offset 0 can serve as the truncation marker because no case needs to
  // overwrite the pack's first word. Several values are chosen to wrap: a pixel offset of
  // 0xFFFFFF00 plus 512 bytes is 256 in 32 bits, which would seem to lie inside the pack. Others
  // leave too little room, such as 16 bytes for a 1,024-byte palette, or 65,536 pixel bytes for a
  // picture 4,096 wide.
  struct Case {
    const char* what;
    uint32_t at;  // the word to overwrite; 0 truncates to `value` bytes instead
    uint32_t value;
    // A 32-bit store into a 16-bit field would also overwrite the two bytes after it, and the case
    // would then test two changes at once.
    bool half = false;  // a 16-bit field
  } cases[] = {
      {"short", 0, 12},
      {"picture count", 4, 0x08000000},
      {"picture table", 8, 0xFFFFFFF0},
      {"pixel offset", first + 32, 0xFFFFFF00},
      {"pixels past the end", first + 32, good.Length() - 100},
      {"picture too wide", first + 0, 4096, true},
      {"palette offset", first + 36, good.Length() - 16},
      {"mipmap header", first + 16, good.Length() - 8},
      {"mipmap pixels", level + 32, good.Length()},
      {"truncated", 0, good.Length() - 1},
  };
  for (const Case& c : cases) {
    PackBuilder b = good;
    if (c.at == 0)
      b.bytes.resize(c.value);
    else if (c.half)
      DwrStoreLE16(&b.bytes[c.at], static_cast<uint16_t>(c.value));
    else
      DwrStoreLE32(&b.bytes[c.at], c.value);
    // Taken after the damage and before the call, so the comparison shows that a refusal leaves no
    // half-finished work, not even on the picture that is still valid.
    const std::vector<uint8_t> before = b.bytes;
    EXPECT_EQ(PS2TEX::Assign(b.bytes.data(), b.Length()), TEXPACK_REFUSED) << c.what;
    EXPECT_EQ(b.bytes, before) << c.what;
    EXPECT_NE(std::strstr(TexPackLastError(), "texture pack"), nullptr);
    // Marked in the file does not mean trusted.
    if (b.Length() >= TEXPACK_HEADER_SIZE) {
      // The guard skips the 12-byte case, whose buffer ends where this word begins. In the others
      // the damage is still there, so the mark alone must not let Assign skip its checks.
      DwrStoreLE32(&b.bytes[12], TEXPACK_ASSIGNED);
      EXPECT_EQ(PS2TEX::Assign(b.bytes.data(), b.Length()), TEXPACK_REFUSED) << c.what;
    }
  }
}

// Picture 0's swizzled pixels cover both picture headers; unswizzled, they write over picture 1's
// header a swizzled picture whose pixels lie 1 GiB past the pack. The headers as checked are the ones
// used.
TEST(TexturePack, PixelsThatCoverALaterHeaderDoNotRedirectIt) {
  constexpr uint32_t kWidth = 64, kHeight = 16, kPixels = kWidth * kHeight;
  const uint32_t table = TEXPACK_HEADER_SIZE, second = table + TEXPIC_HEADER_SIZE;
  // Room for the first picture's 1,024 pixel bytes, which begin at the header table, and then the
  // second picture's 512.
  std::vector<uint8_t> pack(table + kPixels + 512, 0);
  DwrStoreLE32(&pack[4], 2);
  DwrStoreLE32(&pack[8], table);
  TexPicture covering{};
  covering.width = kWidth, covering.height = kHeight, covering.format = 9, covering.flags = TEXPIC_SWIZZLED;
  covering.texRegister = uint64_t{TEX_PSM_T8} << 20;
  covering.pixelOffset = table;  // its pixels start at its own header
  TexPicture plain = covering;
  plain.width = 32, plain.flags = 0, plain.pixelOffset = table + kPixels;
  TexPicture redirected = plain;
  redirected.flags = TEXPIC_SWIZZLED, redirected.pixelOffset = 0x40000000;
  TexPictureStore(&pack[table], covering);
  TexPictureStore(&pack[second], plain);
  uint8_t evil[TEXPIC_HEADER_SIZE];
  TexPictureStore(evil, redirected);
  // Each byte of the redirecting header comes from a source byte outside both headers.
  const std::vector<uint32_t> src = SourceOf(kWidth, kHeight);
  for (uint32_t j = 0; j < TEXPIC_HEADER_SIZE; ++j) {
    // The unswizzled byte that lands at position j of the second header is read from this offset,
    // so planting evil[j] there makes the unswizzle itself write the redirecting header.
    const uint32_t from = src[TEXPIC_HEADER_SIZE + j];
    // A source byte within the first two headers would change what Assign reads and checks before
    // any pixel has moved.
    ASSERT_GE(from, 2 * TEXPIC_HEADER_SIZE) << j;
    pack[table + from] = evil[j];
  }
  const std::vector<uint8_t> secondPixels(pack.begin() + plain.pixelOffset, pack.end());

  ASSERT_EQ(PS2TEX::Assign(pack.data(), static_cast<uint32_t>(pack.size())), TEXPACK_ASSIGN_OK);
  const TexPicture after = TexPictureLoad(&pack[second]);
  // The offset is still the one that was checked, not the planted 0x40000000, so the unswizzled
  // bytes did not decide where the second picture lies.
  EXPECT_EQ(after.pixelOffset, plain.pixelOffset);
  EXPECT_EQ(after.flags, 0);
  EXPECT_TRUE(std::equal(secondPixels.begin(), secondPixels.end(), pack.begin() + plain.pixelOffset));
}

TEST(TextureMemory, UploadsTakeBlocksFromTheWindowOncePerFrame) {
  PicDef pal;
  pal.palette = true;
  pal.blocks = 10;
  PicDef mip;
  mip.blocks = 4;
  mip.mipCount = 2;
  mip.levels = 2;
  PackBuilder b({pal, mip});
  ASSERT_EQ(PS2TEX::Assign(b.bytes.data(), b.Length()), TEXPACK_ASSIGN_OK);
  const TexPack pack = b.Pack();
  TexVramReset();
  const uint32_t start = TexVramGet().start;
  EXPECT_EQ(TexVramGet().cursor, start);

  uint8_t* p0 = TexturePackEntry(pack, 0);
  uint8_t* p1 = TexturePackEntry(pack, 1);
  EXPECT_EQ(TexVramUpload(pack, p0, nullptr, 0), 0);  // flags 0, cache position 0
  TexPicture t0 = TexPictureLoad(p0);
  // The registers pack several fields: the palette's block starts at bit 37, the pixels' block at
  // bit 0 and the format at bit 20. Shifts bind tighter than &, so no brackets are needed.
  EXPECT_EQ(t0.texRegister >> 37 & 0x3FFF, start);       // the palette first
  EXPECT_EQ(t0.texRegister & 0x3FFF, start + 32);        // then the pixels
  EXPECT_EQ(t0.texRegister >> 20 & 0x3F, uint64_t{TEX_PSM_T8});  // the rest of the register stays

  EXPECT_EQ(TexVramUpload(pack, p1, nullptr, 0), 24 << 16);
  const TexPicture t1 = TexPictureLoad(p1);
  // The first picture used 32 blocks for its palette and 10 for pixels, hence 42. Four blocks of
  // pixels and one for each of the two levels then give 46, 47 and a final cursor of 48.
  EXPECT_EQ(t1.texRegister & 0x3FFF, start + 42);
  EXPECT_EQ(t1.mipRegister & 0x3FFF, start + 46);
  EXPECT_EQ(t1.mipRegister >> 20 & 0x3FFF, start + 47);
  EXPECT_EQ(TexVramGet().cursor, start + 48);

  // The same picture again this frame: its registers come back from the cache.
  DwrStoreLE32(p0 + 40, 0);
  uint32_t filter[2];
  // Starts at -1, which neither outcome uses, so a call that failed to set it would show.
  int placedNew = -1;
  EXPECT_EQ(TexVramUploadCached(pack, p0, nullptr, filter, &placedNew), 0);
  EXPECT_EQ(placedNew, 0);
  EXPECT_EQ(filter[0], 0x60u);
  EXPECT_EQ(TexPictureLoad(p0).texRegister, t0.texRegister);
  // An unmoved cursor shows that the repeated upload took no new blocks.
  EXPECT_EQ(TexVramGet().cursor, start + 48);

  // Next frame it is placed anew.
  TexVramReset();
  EXPECT_EQ(TexVramUploadCached(pack, p1, nullptr, filter, &placedNew), 0);
  // This picture was also uploaded before the reset, so a 1 here means the reset emptied the
  // cache.
  EXPECT_EQ(placedNew, 1);
  EXPECT_NE(filter[0], 0x60u);

  // Near the end of the first half the upload moves to the second.
  TexVramSetCursor(TexVramGet().middle - 20);
  // Moving the cursor leaves the half at 0, since it is still below the middle. The upload needs
  // 32 + 10 = 42 blocks and only 20 remain, so it starts at the middle instead of straddling it.
  EXPECT_EQ(TexVramGet().half, 0u);
  TexVramUpload(pack, p0, nullptr, 0);
  EXPECT_EQ(TexVramGet().half, 1u);
  EXPECT_EQ(TexPictureLoad(p0).texRegister >> 37 & 0x3FFF, TexVramGet().middle);

  // A placement at a block: 0xFFFF keeps the cursor; too near the top goes back to the start.
  TexVramUploadAt(pack, p1, nullptr, 0, 0x3FF0);
  EXPECT_EQ(TexPictureLoad(p1).texRegister & 0x3FFF, start);
  // Read after the wrapped upload, since the next one must put its palette exactly here.
  const uint32_t cursor = TexVramGet().cursor;
  TexVramUploadAt(pack, p0, nullptr, 0, 0xFFFF);
  EXPECT_EQ(TexPictureLoad(p0).texRegister >> 37 & 0x3FFF, cursor);

  EXPECT_EQ(TexVramUpload(pack, b.bytes.data() + b.Length() - 8, nullptr, 0), -1);  // not a picture of the pack
}

TEST(TextureMemory, TakeThirtyTwoWrapsBeforeTheTop) {
  TexVramReset();
  const uint32_t start = TexVramGet().start;
  EXPECT_EQ(TexVramTake32(), start);
  EXPECT_EQ(TexVramTake32(), start + 32);
  TexVramSetCursor(16350);
  EXPECT_EQ(TexVramGet().half, 1u);
  // This take leaves the cursor at 16,382. Another 32 would reach 16,414, beyond what the
  // registers' 14-bit block fields can hold, so the next take starts over.
  EXPECT_EQ(TexVramTake32(), 16350u);
  EXPECT_EQ(TexVramTake32(), start);
}

TEST(Tim2, SizeHelpers) {
  // Both helpers round up: 300 lies between 256 and 512, so it gives 9 and 512, while exact powers
  // such as 1,024 stay as they are.
  struct {
    uint32_t in, log2, pow2;
  } sizes[] = {{1, 0, 1}, {3, 2, 4}, {1024, 10, 1024}, {300, 9, 512}, {64, 6, 64}};
  for (const auto& s : sizes) {
    EXPECT_EQ(TexCeilLog2(s.in), s.log2) << s.in;
    EXPECT_EQ(TexPow2Ceil(s.in), s.pow2) << s.in;
  }
  // The buffer width counts units of 64 pixels, rounded up, so 65 gives 2 and 129 gives 3. Type 6
  // gives 0 for both results.
  struct {
    uint32_t width, type, buffer, mode;
  } types[] = {{100, 5, 2, 19}, {65, 4, 2, 20}, {1, 3, 1, 0}, {129, 1, 3, 2}, {129, 2, 3, 1}, {64, 6, 0, 0}};
  for (const auto& t : types) {
    EXPECT_EQ(Tim2BufferWidth(t.width, t.type), t.buffer) << t.width << " " << t.type;
    EXPECT_EQ(Tim2PixelMode(t.type), t.mode) << t.type;
  }
  EXPECT_EQ(Tim2VramBlocks(64, 64, 0), 32u);
  EXPECT_EQ(Tim2VramBlocks(65, 1, 2), 64u);
  EXPECT_EQ(Tim2VramBlocks(256, 64, 19), 64u);
  // Zero dimensions still cost 32 blocks in mode 20, whereas mode 5 below gives 0 whatever the
  // size.
  EXPECT_EQ(Tim2VramBlocks(0, 0, 20), 32u);
  EXPECT_EQ(Tim2VramBlocks(64, 64, 5), 0u);
  EXPECT_EQ(TexPsmBytesPerPixel(49), 4u);
  EXPECT_EQ(TexPsmBytesPerPixel(58), 2u);
  EXPECT_EQ(TexPsmBytesPerPixel(19), 0u);
  EXPECT_STREQ(TexPsmName(36), "SCE_GS_PSMT4HL");
  EXPECT_STREQ(TexPsmName(3), "none");
  EXPECT_STREQ(TexFormatName(10), "GX_TF_C14X2");

  uint8_t file[256] = {};
  // Byte 5 of the file header picks where the first picture starts: 16 bytes in when it is 0, 128
  // when it is 1.
  EXPECT_EQ(Tim2FirstPicture(file), file + 16);
  file[5] = 1;
  EXPECT_EQ(Tim2FirstPicture(file), file + 128);
  EXPECT_EQ(Tim2ImageData(file), file + 48);
  // The second argument is added to the image data's position: 48 + 100 = 148.
  EXPECT_EQ(Tim2ClutData(file, 100), file + 148);
}

}  // namespace

}  // namespace runtime_draw_ps2_dealtim2_test
