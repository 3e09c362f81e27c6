#include "prog/render/idtex/idtex.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "console/sys_memory.h"
#include "dwr/render/dwr_texture.h"
#include "dwr/render/render_fixture.h"
#include "prog/render/idtex/idtex_keys.h"
#include "prog/render/idtex/idtex_service.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/game/states/game.h"
#include "render/idtex/tex_pack_builder.h"

namespace render_idtex_idtex_test {

namespace {

using namespace host::d3d;

constexpr uint32_t kRegion = 0x400000;

// The texture's texel at (x, y), or a marker when it holds none.
uint32_t TexelOf(const DwrTexture* t, uint32_t x, uint32_t y) {
  if (!t || !t->GetD3DTexture()) return 0xDEADBEEF;
  D3DLOCKED_RECT locked{};
  if (FAILED(t->GetD3DTexture()->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return 0xDEADBEEF;
  const uint32_t v = static_cast<const uint32_t*>(locked.pBits)[y * (uint32_t(locked.Pitch) / 4) + x];
  t->GetD3DTexture()->UnlockRect(0);
  return v;
}

std::vector<uint8_t> Numbered(uint32_t n) {
  std::vector<uint32_t> words(n);
  for (uint32_t k = 0; k < n; ++k) words[k] = 0x80000000u | k;
  return texpack::Words(words);
}

class IdTexTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.Created());
    region_ = static_cast<uint8_t*>(std::aligned_alloc(64, kRegion));
    ASSERT_EQ(SysHeapInit(region_, kRegion), 1);
    MemSystemClear();
    MemBootMap();
    g_IdTex.Init("IdTex", IDTEX_CAPACITY);
    ASSERT_EQ(g_IdTex.Capacity(), IDTEX_CAPACITY);
  }
  void TearDown() override {
    g_IdTex.Reset();
    IdTexSetKeyCodeSource(nullptr);
    MemSystemClear();
    SysHeapReset();
    std::free(region_);
  }
  RecordedDwrDevice device_;
  uint8_t* region_ = nullptr;
};

TEST_F(IdTexTable, RegistersAndConvertsPacksOfEveryDepth) {
  std::vector<uint8_t> p16(4);
  DwrStoreLE16(p16.data(), 0x7FFF);
  DwrStoreLE16(p16.data() + 2, 0x801F);
  std::vector<uint8_t> pack = texpack::Build({
      {2, 2, 8, 0, {0x81, 0x0F}, Numbered(32)},                             // 4 bits: 1, 8 / 15, 0
      {2, 1, 9, 0, {8, 40}, Numbered(256)},                                 // 8 bits
      {2, 1, 10, 0, p16, {}},                                               // 16 bits
      {1, 2, 0, 0x1, texpack::Words({0x20332211u, 0x80665544u}), {}},       // 32 bits, transposed
  });
  ASSERT_TRUE(g_IdTex.RegisterSet(pack.data(), uint32_t(pack.size()), nullptr, 21, 7));
  EXPECT_EQ(TexelOf(IdTexTextures(21, 0), 0, 0), 0xFF010000u);
  EXPECT_EQ(TexelOf(IdTexTextures(21, 0), 1, 0), 0xFF100000u);  // index 8 shows entry 16
  EXPECT_EQ(TexelOf(IdTexTextures(21, 0), 0, 1), 0xFF170000u);  // index 15 shows entry 23
  EXPECT_EQ(TexelOf(IdTexTextures(21, 1), 0, 0), 0xFF100000u);
  EXPECT_EQ(TexelOf(IdTexTextures(21, 1), 1, 0), 0xFF300000u);
  EXPECT_EQ(TexelOf(IdTexTextures(21, 2), 0, 0), 0x00F8F8F8u);
  EXPECT_EQ(TexelOf(IdTexTextures(21, 2), 1, 0), 0xFFF80000u);
  EXPECT_EQ(IdTexTextures(21, 3)->GetWidth(), 2u);  // the 1 x 2 picture turned to 2 x 1
  EXPECT_EQ(TexelOf(IdTexTextures(21, 3), 0, 0), 0x40112233u);
  EXPECT_EQ(TexelOf(IdTexTextures(21, 3), 1, 0), 0xFF445566u);

  // The alpha copy: the alpha byte in every channel.
  EXPECT_EQ(TexelOf(g_IdTex.GetAlphaTexture(21, 3), 0, 0), 0x40404040u);
  EXPECT_EQ(TexelOf(g_IdTex.GetAlphaTexture(21, 256 + 3), 1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(g_IdTex.GetAlphaTexture(22, 0)->GetD3DTexture(), nullptr);  // unregistered set

  const IdTexSet* set = g_IdTex.GetSet(21);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->count, 4);
  EXPECT_EQ(set->firstEntry, g_IdTex.Entries());
  EXPECT_EQ(IdTexTextures(256, 0), nullptr);
  EXPECT_EQ(IdTexTextures(0, 256), nullptr);

  // A second registration of the set is refused and keeps the first.
  std::vector<uint8_t> other = texpack::Build({{1, 1, 0, 0, texpack::Words({0x80000000u}), {}}});
  EXPECT_FALSE(g_IdTex.RegisterSet(other.data(), uint32_t(other.size()), nullptr, 21, 8));
  EXPECT_EQ(g_IdTex.GetSet(21)->count, 4);
  EXPECT_EQ(TexelOf(IdTexTextures(21, 0), 0, 0), 0xFF010000u);

  // Released by its tag: entries free, textures gone.
  EXPECT_TRUE(g_IdTex.ReleaseTag(7));
  EXPECT_EQ(g_IdTex.GetSet(21), nullptr);
  EXPECT_FALSE(g_IdTex.EntryInUse(0));
  EXPECT_EQ(IdTexTextures(21, 0)->GetD3DTexture(), nullptr);
  EXPECT_EQ(IdTexAlphaTextures(21, 3)->GetD3DTexture(), nullptr);
}

// The room load's passes release the pictures that no registered set holds (an ARGB picture, what a
// set left behind); a registered set keeps the pictures it converted once. A range past the table is
// cut at its end.
TEST_F(IdTexTable, TheRoomLoadReleasesThePicturesNoRegisteredSetHolds) {
  std::vector<uint8_t> pack = texpack::Build({{1, 1, 0, 0, texpack::Words({0x80000000u}), {}}});
  ASSERT_TRUE(g_IdTex.RegisterSet(pack.data(), uint32_t(pack.size()), nullptr, 21, 7));
  const auto held = [](uint32_t set, uint32_t index) { return IdTexTextures(set, index)->GetD3DTexture() != nullptr; };
  for (auto [set, index] : {std::pair{20u, 0u}, {20u, 1u}, {22u, 0u}, {255u, 255u}})
    ASSERT_EQ(IdTexTextures(set, index)->Create(4, 4), 1);

  RoomTexturesRelease(20 * IDTEX_SET_PICTURES + 1, IDTEX_SET_PICTURES);  // set 20's 1 to 255, set 21's 0
  EXPECT_TRUE(held(20, 0)) << "before the range";
  EXPECT_FALSE(held(20, 1));
  EXPECT_TRUE(held(21, 0)) << "held by its registered set";
  EXPECT_TRUE(held(22, 0)) << "past the range";
  RoomTexturesRelease(ROOM_TEXTURE_OBJECTS - 1, 0xFFFFFFFFu);  // first + count wraps: cut at the end
  EXPECT_FALSE(held(255, 255));
  RoomTexturesRelease(ROOM_TEXTURE_OBJECTS, IDTEX_SET_PICTURES);  // past the table: nothing
  EXPECT_TRUE(held(20, 0));

  for (uint32_t first = 0; first < ROOM_TEXTURE_OBJECTS; first += 256) RoomTexturesRelease(first, 256);
  EXPECT_FALSE(held(20, 0));
  EXPECT_FALSE(held(22, 0));
  EXPECT_EQ(TexelOf(IdTexTextures(21, 0), 0, 0), 0xFF000000u) << "the set's picture as converted";
}

TEST_F(IdTexTable, AllocEntriesTakesTheFirstRunThatFits) {
  EXPECT_EQ(g_IdTex.AllocEntries(0), g_IdTex.Entries());
  EXPECT_FALSE(g_IdTex.EntryInUse(0));
  EXPECT_EQ(g_IdTex.AllocEntries(500), g_IdTex.Entries());
  EXPECT_EQ(g_IdTex.AllocEntries(13), nullptr);                 // 12 left
  EXPECT_EQ(g_IdTex.AllocEntries(12), g_IdTex.Entries() + 500);  // the run ends at the last entry
  EXPECT_TRUE(g_IdTex.EntryInUse(511));
  EXPECT_EQ(g_IdTex.AllocEntries(1), nullptr);
  g_IdTex.Reset();
  EXPECT_EQ(g_IdTex.AllocEntries(3), g_IdTex.Entries());
  EXPECT_EQ(g_IdTex.AllocEntries(2), g_IdTex.Entries() + 3);
}

TEST_F(IdTexTable, AFreedHoleIsReusedWhenTheSetFits) {
  std::vector<uint8_t> two = texpack::Build({{1, 1, 0, 0, texpack::Words({0x80u}), {}}, {1, 1, 0, 0, texpack::Words({0x80u}), {}}});
  std::vector<uint8_t> one = texpack::Build({{1, 1, 0, 0, texpack::Words({0x80u}), {}}});
  ASSERT_TRUE(g_IdTex.RegisterSet(two.data(), uint32_t(two.size()), nullptr, 1, 1));
  ASSERT_TRUE(g_IdTex.RegisterSet(one.data(), uint32_t(one.size()), nullptr, 2, 2));
  g_IdTex.ReleaseTag(1);
  std::vector<uint8_t> three = texpack::Build(std::vector<texpack::Picture>(3, {1, 1, 0, 0, texpack::Words({0x80u}), {}}));
  ASSERT_TRUE(g_IdTex.RegisterSet(three.data(), uint32_t(three.size()), nullptr, 3, 3));
  EXPECT_EQ(g_IdTex.GetSet(3)->firstEntry, g_IdTex.Entries() + 3);  // the hole of two is too small
  ASSERT_TRUE(g_IdTex.RegisterSet(one.data(), uint32_t(one.size()), nullptr, 4, 4));
  EXPECT_EQ(g_IdTex.GetSet(4)->firstEntry, g_IdTex.Entries());
}

TEST_F(IdTexTable, BadPacksAreRefusedWithTheSetAndTheFault) {
  const std::vector<uint8_t> good = texpack::Build({{4, 4, 9, 0, std::vector<uint8_t>(16, 1), Numbered(256)}});
  struct Case {
    const char* what;
    void (*spoil)(std::vector<uint8_t>&);
    const char* fault;
  } cases[] = {
      {"count", [](std::vector<uint8_t>& p) { DwrStoreLE32(p.data() + 4, 0x10000000u); }, "picture headers"},
      {"pixels", [](std::vector<uint8_t>& p) { DwrStoreLE32(p.data() + 16 + 32, uint32_t(p.size()) - 4); }, "pixel bytes"},
      {"palette", [](std::vector<uint8_t>& p) { DwrStoreLE32(p.data() + 16 + 36, uint32_t(p.size()) - 8); }, "palette bytes"},
      {"size", [](std::vector<uint8_t>& p) { DwrStoreLE16(p.data() + 16 + 2, 0xFFFF); }, "pixel bytes"},
      {"header", [](std::vector<uint8_t>& p) { p.resize(12); }, "header"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> pack = good;
    c.spoil(pack);
    EXPECT_FALSE(g_IdTex.RegisterSet(pack.data(), uint32_t(pack.size()), nullptr, 5, 1)) << c.what;
    EXPECT_NE(std::strstr(IdTexLastError(), "texture set 5"), nullptr) << IdTexLastError();
    EXPECT_NE(std::strstr(IdTexLastError(), c.fault), nullptr) << c.what << ": " << IdTexLastError();
    EXPECT_EQ(g_IdTex.GetSet(5), nullptr) << c.what;
    EXPECT_FALSE(g_IdTex.EntryInUse(0)) << c.what;
  }
}

TEST_F(IdTexTable, APictureTheConversionRefusesLeavesItsTextureEmpty) {
  // A 32-bit depth code over 4-bit storage: the pack holds a quarter of the pixels the code needs.
  std::vector<uint8_t> pack = texpack::Build({{8, 8, 0, 0, std::vector<uint8_t>(32, 0xFF), {}},
                                              {1, 1, 0, 0, texpack::Words({0x80u}), {}}});
  DwrStoreLE32(pack.data() + 16 + 40, 20u << 20);
  ASSERT_TRUE(g_IdTex.RegisterSet(pack.data(), uint32_t(pack.size()), nullptr, 9, 1));
  EXPECT_EQ(IdTexTextures(9, 0)->GetD3DTexture(), nullptr);
  EXPECT_NE(std::strstr(IdTexLastError(), "texture set 9: 1 of its 2 pictures could not be converted (picture 0: "),
            nullptr)
      << IdTexLastError();
  EXPECT_NE(IdTexTextures(9, 1)->GetD3DTexture(), nullptr);
}

TEST_F(IdTexTable, TextureSetBlocksRegisterEverySetTheyList) {
  const std::vector<uint8_t> a = texpack::Build({{1, 1, 0, 0, texpack::Words({0x80000011u}), {}}});
  const std::vector<uint8_t> b = texpack::Build({{1, 1, 0, 0, texpack::Words({0x80000022u}), {}}});
  std::vector<uint8_t> block = texpack::Block11({{40, a}, {41, b}});
  EXPECT_FALSE(g_IdTex.LoadPack3(block.data(), uint32_t(block.size()), 2));  // the other form
  ASSERT_TRUE(g_IdTex.LoadPack11(block.data(), uint32_t(block.size()), 2));
  EXPECT_EQ(TexelOf(IdTexTextures(40, 0), 0, 0), 0xFF110000u);
  EXPECT_EQ(TexelOf(IdTexTextures(41, 0), 0, 0), 0xFF220000u);

  g_IdTex.Reset();
  std::vector<uint8_t> spoilt = texpack::Block11({{40, a}});
  DwrStoreLE32(spoilt.data() + 32, 1000);  // a thousand sets listed
  EXPECT_FALSE(g_IdTex.LoadPack11(spoilt.data(), uint32_t(spoilt.size()), 2));
  EXPECT_NE(std::strstr(IdTexLastError(), "texture-set block"), nullptr) << IdTexLastError();
  EXPECT_FALSE(g_IdTex.LoadPack11(spoilt.data(), 20, 2));
}

// The lookups answer a set's pictures only up to its count, and its animation record with the bytes
// that hold it: a record too short for its frame count counts none.
TEST_F(IdTexTable, LookupsStayInsideTheSetAndItsAnimationRecord) {
  const std::vector<uint8_t> two = texpack::Build({{1, 1, 0, 0, texpack::Words({0x80000011u}), {}},
                                                   {1, 1, 0, 0, texpack::Words({0x80000022u}), {}}});
  std::vector<uint8_t> block = texpack::Block11({{40, two}, {41, two}}, {6, 7});
  ASSERT_EQ(IdTexLoadPack(block.data(), uint32_t(block.size()), 2), 1);
  uint8_t* entry = nullptr;
  EXPECT_TRUE(IdTexGetPicture(40, 1, &entry));
  EXPECT_EQ(entry, g_IdTex.GetSet(40)->firstEntry[1]);
  EXPECT_FALSE(IdTexGetPicture(40, 2, &entry));  // past the set's two pictures
  EXPECT_FALSE(IdTexGetPicture(42, 0, &entry));
  EXPECT_EQ(IdTexAnimFrames(40), 6u);
  EXPECT_EQ(IdTexAnimFrames(41), 7u);
  IdTexAnim anim;
  ASSERT_TRUE(IdTexGetAnim(41, &anim));
  EXPECT_EQ(anim.length, 12u);  // the last record runs to the block's end
  EXPECT_FALSE(IdTexGetAnim(42, &anim));
  EXPECT_EQ(IdTexGetTexture(40, 256), nullptr);
  EXPECT_EQ(IdTexGetTexture(256, 0), nullptr);
  EXPECT_NE(IdTexGetTexture(42, 0), nullptr);  // an unregistered set: an empty texture
  g_IdTex.Reset();
  block.resize(block.size() - 3);  // the last record cut before its frame count
  ASSERT_EQ(IdTexLoadPack(block.data(), uint32_t(block.size()), 2), 1);
  EXPECT_EQ(IdTexAnimFrames(41), 0u);
  EXPECT_EQ(IdTexGetSet(41)->count, 2);
}

// A package slot registers with the bytes up to the package's end, so a block that runs past it is
// refused rather than read beyond the file.
TEST_F(IdTexTable, APackageSlotRegistersWithinThePackage) {
  const std::vector<uint8_t> a = texpack::Build({{1, 1, 0, 0, texpack::Words({0x80000011u}), {}}});
  const std::vector<uint8_t> block = texpack::Block11({{40, a}});
  std::vector<uint8_t> package = texpack::Words({4, 0, 0, 0, 20});
  package.insert(package.end(), block.begin(), block.end());
  EXPECT_EQ(IdTexLoadPackSlot(package.data(), uint32_t(package.size()), 2, 2), 0);  // absent
  ASSERT_EQ(IdTexLoadPackSlot(package.data(), uint32_t(package.size()), 3, 2), 1);
  EXPECT_EQ(TexelOf(IdTexTextures(40, 0), 0, 0), 0xFF110000u);
  g_IdTex.Reset();
  IdTexLoadPackSlot(package.data(), uint32_t(package.size() - a.size() / 2), 3, 2);
  EXPECT_NE(std::strstr(IdTexLastError(), "texture set 40"), nullptr) << IdTexLastError();
  EXPECT_EQ(g_IdTex.GetSet(40), nullptr);
}

TEST(IdTexKeys, IconNamesFollowThePadBitAndTheKeyCode) {
  struct Case {
    int padBit, code;
    const char* name;
  } cases[] = {
      {5, 30, "XFile\\Tex\\action_button_30.argb"}, {8, 30, "XFile\\Tex\\action_button_LR_30.argb"},
      {4, 5, "XFile\\Tex\\action_button_05.argb"},  {9, 5, "XFile\\Tex\\action_button_LR_05.argb"},
      {5, 0, ""}, {10, 30, ""}, {3, 30, ""}, {IDTEX_PAD_END, 30, ""},
  };
  for (const Case& c : cases) {
    char name[64];
    EXPECT_EQ(IdTexKeyIconName(c.padBit, c.code, name, sizeof name), c.name[0] != '\0') << c.padBit;
    EXPECT_STREQ(name, c.name) << c.padBit << " " << c.code;
  }
  EXPECT_EQ(IdTexLanguageIndex('e'), 0);
  EXPECT_EQ(IdTexLanguageIndex('j'), 4);
  EXPECT_EQ(IdTexLanguageIndex('s'), 6);
  EXPECT_EQ(IdTexLanguageIndex('x'), 0);
}

int g_boundCode = 0;
int BoundCode(int) { return g_boundCode; }

TEST_F(IdTexTable, KeyIconsReplaceOnlyPicturesBoundToKeys) {
  std::vector<uint8_t> pack = texpack::Build({{1, 1, 0, 0, texpack::Words({0x80000033u}), {}}});
  ASSERT_TRUE(g_IdTex.RegisterSet(pack.data(), uint32_t(pack.size()), nullptr, 21, 1));
  IdTexSetKeyCodeSource(BoundCode);
  g_boundCode = 0;  // bound to a joystick button: the console picture stays
  IdTexLoadHudKeyIcons();
  EXPECT_EQ(TexelOf(IdTexTextures(21, 0), 0, 0), 0xFF330000u);
  g_boundCode = 30;  // a key: its icon replaces the picture (no such file here: the texture is emptied)
  IdTexLoadHudKeyIcons();
  EXPECT_EQ(IdTexTextures(21, 0)->GetD3DTexture(), nullptr);
}

}  // namespace

}  // namespace render_idtex_idtex_test
