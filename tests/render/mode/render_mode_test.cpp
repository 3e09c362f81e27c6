#include "prog/render/mode/render_mode.h"

#include <gtest/gtest.h>

namespace render_mode_render_mode_test {

namespace {

class RenderModes : public ::testing::Test {
 protected:
  void SetUp() override {
    RenderModeCurrent = RENDER_MODE_NONE;
    RenderModeSaved = RenderModeLastType = 0;
    RenderModeSpecular = 0;
  }
};

TEST_F(RenderModes, CallsAreAcceptedOrRefusedByTheTable) {
  struct Step {
    int mode, type;
    bool accepted;
    int current;
    uint8_t specular;
  } steps[] = {
      {0, 0, true, 0, 0},     // the first mode 0 is taken: none was set
      {0, 0, false, 0, 0},    // the same mode again
      {20, 0, false, 0, 0},   // 15 or more is mode 0, refused once a mode is set
      {-3, 0, false, 0, 0},   // so is a negative mode
      {4, 0, true, 4, 0},
      {0, 0, false, 4, 0},    // mode 0 only while none is set
      {13, 1, true, 13, 1},   // remember 4, switch to 13
      {7, 0, false, 13, 1},   // a remembered mode blocks all but the return
      {9, 1, false, 13, 1},
      {0, 2, true, 4, 0},     // the return, whatever its mode
      {12, 0, true, 12, 1},   // modes 10 to 13 switch the specular override on
      {9, 0, true, 9, 0},
      {9, 2, true, 4, 0},     // a return repeats the remembered mode
      {5, 3, true, 4, 0},     // another type keeps the mode
  };
  for (const Step& s : steps) {
    const uint32_t sends = ConsoleDmaSendCount();
    const int result = RenderModeSet(s.mode, s.type);
    EXPECT_EQ(ConsoleDmaSendCount() - sends, s.accepted ? 1u : 0u) << s.mode << "/" << s.type;
    EXPECT_EQ(result, s.accepted ? 0 : s.current) << s.mode << "/" << s.type;
    EXPECT_EQ(RenderModeCurrent, s.current) << s.mode << "/" << s.type;
    EXPECT_EQ(RenderModeSpecular, s.specular) << s.mode << "/" << s.type;
    if (s.accepted) {
      EXPECT_EQ(RenderModeLastType, s.type);
      EXPECT_EQ(ConsoleDmaLastBlock(), RenderModeBlock(s.current));
    }
  }
}

TEST_F(RenderModes, ModesThreeAndFiveAndFourAndSixShareTheirBlocks) {
  EXPECT_EQ(RenderModeBlock(3), RenderModeBlock(5));
  EXPECT_EQ(RenderModeBlock(4), RenderModeBlock(6));
  EXPECT_NE(RenderModeBlock(3), RenderModeBlock(4));
  EXPECT_NE(RenderModeBlock(13), RenderModeBlock(14));
  EXPECT_EQ(RenderModeBlock(15), nullptr);
  EXPECT_EQ(RenderModeBlock(-1), nullptr);
}

}  // namespace

}  // namespace render_mode_render_mode_test
