// A converted console picture on the screen, twice: the sprite draw it sends to the recording
// backend, exactly, and its picture on the software rasteriser against a golden image (channels within
// golden::kChannelTolerance on all but 1 % of the pixels). GAME_UPDATE_GOLDEN=1 rewrites the image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/sys_memory.h"
#include "dwr/render/dwr_render_env.h"
#include "dwr/render/dwr_texture.h"
#include "dwr/render/golden.h"
#include "dwr/render/render_fixture.h"
#include "dwr/render/sprite/dwr_sprite.h"
#include "dwr/render/sprite_log.h"
#include "host/d3d/gl_context.h"
#include "prog/render/idtex/idtex.h"
#include "prog/runtime/memory/main_mem.h"
#include "render/idtex/tex_pack_builder.h"

namespace render_idtex_idtex_draw_test {

namespace {

constexpr int kWidth = 64, kHeight = 48;
constexpr uint32_t kRegion = 0x400000;

// An 8 x 8 4-bit picture of four quarters (palette entries 1, 2, 3, 4 as red, green, blue, white).
std::vector<uint8_t> QuarterPack() {
  std::vector<uint8_t> pixels(32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Two pixels share a byte, the even x in the low four bits. At x = 5, y = 6 the index is 1 +
      // 2 + 1 = 4; pixel 53 lies in byte 26 and is shifted by 4, which gives 0x40.
      const int index = 1 + (y >= 4) * 2 + (x >= 4);
      pixels[(y * 8 + x) / 2] |= static_cast<uint8_t>(index << (4 * (x & 1)));
    }
  // Red sits in the lowest byte of an entry, and alpha 0x80 converts to a full 0xFF. Indices 1 to
  // 4 show their own entries; index 8 would show entry 16.
  std::vector<uint32_t> palette(32, 0x80000000u);
  palette[1] = 0x800000FFu;
  palette[2] = 0x8000FF00u;
  palette[3] = 0x80FF0000u;
  palette[4] = 0x80FFFFFFu;
  return texpack::Build({{8, 8, 8, 0, pixels, texpack::Words(palette)}});
}

class Heap {
 public:
  Heap() : region_(static_cast<uint8_t*>(std::aligned_alloc(64, kRegion))) {
    SysHeapInit(region_, kRegion);
    MemSystemClear();
    MemBootMap();
    g_IdTex.Init("IdTex", IDTEX_CAPACITY);
  }
  // Undoes the constructor in reverse; region_ is freed last because the system heap lies in it
  // until SysHeapReset.
  ~Heap() {
    g_IdTex.Reset();
    MemSystemClear();
    SysHeapReset();
    std::free(region_);
  }

 private:
  uint8_t* region_;
};

// Both tests draw through here, so the logged sprite and the compared picture come from the same
// calls.
void DrawPicture(DwrRenderEnv& env) {
  env.SetViewport(0, 0, kWidth, kHeight, 0.0f, 1.0f);
  env.Draw();
  DwrSprite sprite;
  sprite.SetTexture(IdTexTextures(60, 0))->SetRect(16, 8, 32, 32)->SetUVPixels(0, 0, 8, 8)->SetColor(0xFFFFFFFFu);
  sprite.SetZTest(0);
  sprite.Draw();
}

TEST(IdTexDraw, TheConvertedPictureDrawsAsOneSprite) {
  Heap heap;
  RecordedDwrDevice device(kWidth, kHeight);
  ASSERT_TRUE(device.Created());
  device.Backend().EnableVertexLog(true);
  std::vector<uint8_t> pack = QuarterPack();
  ASSERT_TRUE(g_IdTex.RegisterSet(pack.data(), uint32_t(pack.size()), nullptr, 60, 1));
  DwrCamera camera;
  DwrRenderEnv env;
  env.SetCamera(&camera);
  // Drops what was recorded during creation and registration, so the next Take holds only the
  // picture's draw.
  device.Take();
  DrawPicture(env);
  spritelog::Names names;
  spritelog::Add(names, IdTexTextures(60, 0)->GetD3DTexture(), "set60");
  spritelog::State state;
  // The corners are the rectangle moved by half a pixel: 16 - 0.5 = 15.5 and 16 + 32 - 0.5 = 47.5
  // across, 7.5 and 39.5 down. Eight texels of an 8-wide picture make uv 1.
  EXPECT_EQ(spritelog::Draws(device.Take(), names, state),
            (std::vector<std::string>{"back set60 normal ffffffff 15.5,7.5 47.5,39.5 uv 0,0 1,1"}));
}

TEST(IdTexDraw, TheConvertedPictureMatchesItsGoldenImage) {
  if (!testing_d3d::OpenGlWindow(kWidth, kHeight)) GTEST_SKIP() << "no offscreen GL context";
  std::vector<uint32_t> pixels;
  {
    // This scope ends the table and the heap before the device is released below; pixels is
    // declared outside it to outlive them.
    Heap heap;
    DwrDeviceParams params;
    params.width = kWidth;
    params.height = kHeight;
    ASSERT_EQ(DwrTheDevice().SetParams(params), 1);
    std::vector<uint8_t> pack = QuarterPack();
    ASSERT_TRUE(g_IdTex.RegisterSet(pack.data(), uint32_t(pack.size()), nullptr, 60, 1));
    DwrCamera camera;
    DwrRenderEnv env;
    env.SetCamera(&camera);
    DwrTheDevice().Clear();
    DrawPicture(env);
    pixels = golden::BackBuffer(kWidth, kHeight);
    g_IdTex.Reset();
  }
  DwrTheDevice().Release();
  testing_d3d::CloseGlWindow();
  auto at = [&](int x, int y) { return pixels[size_t(y) * kWidth + size_t(x)] & 0xFFFFFF; };
  // The quarters' centres: red, green / blue, white; outside the sprite the cleared screen.
  EXPECT_EQ(at(24, 16), 0xFF0000u);
  // Each quarter covers 16 x 16 screen pixels: green spans x 32 to 47 and y 8 to 23, so (40, 16)
  // is well inside it, away from blended edges.
  EXPECT_EQ(at(40, 16), 0x00FF00u);
  EXPECT_EQ(at(24, 32), 0x0000FFu);
  EXPECT_EQ(at(40, 32), 0xFFFFFFu);
  // The four checks above do not use the stored image, so rewriting it cannot hide swapped
  // colours; this one covers the rest of the screen.
  golden::ExpectPicture(pixels, kWidth, kHeight, golden::Path(__FILE__, "idtex_sprite.argb"));
}

}  // namespace

}  // namespace render_idtex_idtex_draw_test
