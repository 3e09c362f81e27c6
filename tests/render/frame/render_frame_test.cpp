/*
 * Checks the per-frame state kept in g_RenderFrame and the loading of an ARGB file into the
 * picture table. The first fixture needs only plain globals: its tests change system flags or
 * render modes, call the setup or a reset, and read the flags and counters back. The second needs
 * a recorded device, because its test creates a real texture, empties it through the page cache
 * release and then tries loads that must fail.
 */
#include "prog/render/frame/render_frame.h"

#include <gtest/gtest.h>

#include "dwr/dwr_temp_tree.h"
#include "dwr/render/dwr_image.h"
#include "dwr/render/dwr_texture.h"
#include "dwr/render/render_fixture.h"
#include "prog/render/idtex/idtex.h"
#include "prog/render/idtex/idtex_service.h"
#include "prog/render/mode/render_mode.h"
#include "prog/runtime/memory/work.h"

namespace render_frame_render_frame_test {

namespace {

class RenderFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    *g_SystemWork = SystemWork{};
    g_RenderFrame = RenderFrameState{};
  }
  void TearDown() override { *g_SystemWork = SystemWork{}; }
};

TEST_F(RenderFrame, TheSetupMarksTheScreenPassOnlyOnceTheRoomIsBuilt) {
  RenderFrameSetup();
  EXPECT_EQ(g_RenderFrame.passStarted, 1);
  EXPECT_FALSE(g_SystemWork->game.status4 & STATUS4_SCREEN_PASS);
  g_SystemWork->sysFlags |= SYS_FLAG_ROOM_BUILT;
  RenderFrameSetup();
  EXPECT_TRUE(g_SystemWork->game.status4 & STATUS4_SCREEN_PASS);

  g_RenderFrame.drawSuppress = 1;
  RenderDrawSuppressClear();
  EXPECT_EQ(g_RenderFrame.drawSuppress, 0);
}

TEST_F(RenderFrame, TheFrameCountersCountAcceptedModeCallsUntilTheNextReset) {
  // Starting from no mode lets the first call be accepted; of the calls 3, 3, 5 only the repeat is
  // refused, which leaves a count of 2.
  RenderModeCurrent = RENDER_MODE_NONE;
  RenderModeLastType = 0;
  RenderModeSet(3, RENDER_MODE_SET);
  RenderModeSet(3, RENDER_MODE_SET);  // refused: the same mode
  RenderModeSet(5, RENDER_MODE_SET);
  // The setup sets passStarted but keeps modeSets; the reset below clears both.
  RenderFrameSetup();
  EXPECT_EQ(g_RenderFrame.modeSets, 2u);
  RenderFrameCountersReset();
  EXPECT_EQ(g_RenderFrame.modeSets, 0u);
  EXPECT_EQ(g_RenderFrame.passStarted, 0);
}

class RenderTextures : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(device_.Created()); }
  void TearDown() override {
    // Runs while device_ still exists, since fixture members are destroyed after TearDown, so the
    // textures go before their device.
    IdTexReleaseAll();
  }
  RecordedDwrDevice device_;
};

TEST_F(RenderTextures, AnArgbFileLoadsAsPictureZeroOfItsTextureIdAndThePageCacheReleaseEmptiesIt) {
  DwrTempTree tree;
  tree.Dir("XFile/Tex");
  DwrArgbImage image;
  image.Create32(8, 4);
  ASSERT_EQ(image.SaveFile(tree.Host("XFile/Tex/logo.argb")), 1);

  EXPECT_EQ(TextureLoadArgb(66, tree.Host("XFile/Tex/logo.argb").c_str()), 1);
  ASSERT_NE(IdTexTextures(66, 0)->GetD3DTexture(), nullptr);
  EXPECT_EQ(IdTexTextures(66, 0)->GetWidth(), 8u);
  TexPageCacheRelease();
  EXPECT_EQ(IdTexTextures(66, 0)->GetD3DTexture(), nullptr);

  // A missing file or an id outside the table loads nothing and says so.
  EXPECT_EQ(TextureLoadArgb(66, tree.Host("XFile/Tex/none.argb").c_str()), 0);
  // Still empty from the release above, so the failed load left no texture behind.
  EXPECT_EQ(IdTexTextures(66, 0)->GetD3DTexture(), nullptr);
  // The file exists, so only the id can cause the refusal: 256 is one past the last id, 255.
  EXPECT_EQ(TextureLoadArgb(256, tree.Host("XFile/Tex/logo.argb").c_str()), 0);
  EXPECT_EQ(TextureLoadArgb(-1, tree.Host("XFile/Tex/logo.argb").c_str()), 0);
  EXPECT_EQ(TextureLoadArgb(66, nullptr), 0);
}

}  // namespace

}  // namespace render_frame_render_frame_test
