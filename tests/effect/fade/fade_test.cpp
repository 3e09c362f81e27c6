// The fade slots: the colour steps of a fade, its delay, hold and end-off modes, the two passes, and
// where a fade is drawn among the other flat drawables of table 15.
#include "prog/effect/fade/fade.h"

#include <gtest/gtest.h>

#include "dwr/render/sprite/dwr_sprite.h"
#include "prog/effect/frame/sprite_2d.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/memory/shorthand.h"

namespace effect_fade_fade_test {

namespace {

class Fades : public ::testing::Test {
 protected:
  void SetUp() override {
    FadeReset();
    DrawRegisterInit();
    DrawRegisterReset();
  }
  // One pass-0 update: the alpha it leaves and whether it registered a draw.
  static std::pair<int, bool> Step(int slot, int pass = 0) {
    DrawRegisterReset();
    FadeUpdate(pass);
    return {FadeSlotGet(slot)->current[3], DrawRegisterCount() != 0};
  }
};

// Each case starts a fade on slot 0 and counts the pass-0 updates until its end colour.
TEST_F(Fades, StepsToTheEndColourByMode) {
  const struct {
    const char* name;
    uint32_t from, to, mode;
    int frames;
    int endUpdate;       // the update that reaches the end colour
    bool drawnAfterEnd;  // the slot keeps drawing it
  } cases[] = {
      {"to black, held", FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 0, 30, 31, true},
      {"with the delay", FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, FADE_MODE_DELAY, 30, 33, true},
      {"from black, switched off", FADE_OPAQUE_BLACK, FADE_TRANSPARENT_BLACK, FADE_MODE_END_OFF, 20, 21, false},
      {"no frames", FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 0, 0, 1, true},
      {"negative frames", FADE_OPAQUE_BLACK, FADE_TRANSPARENT_BLACK, FADE_MODE_END_OFF, -5, 1, false},
  };
  for (const auto& c : cases) {
    FadeReset();
    EXPECT_EQ(FadeSet(0, c.from, c.to, c.frames, 0.5f, c.mode), 0);
    const int start = static_cast<int>(c.from >> 24), end = static_cast<int>(c.to >> 24);
    int previous = start;
    for (int update = 1; update < c.endUpdate; ++update) {
      const auto [alpha, drawn] = Step(0);
      EXPECT_TRUE(drawn) << c.name << " " << update;
      EXPECT_TRUE(FadeSlotFlags(0) & FADE_RUNNING) << c.name << " " << update;
      EXPECT_NE(alpha, end) << c.name << " " << update;
      if ((c.mode & FADE_MODE_DELAY) && update <= 3) {
        EXPECT_EQ(alpha, start) << c.name << " " << update;
      }
      EXPECT_TRUE(start < end ? alpha >= previous : alpha <= previous) << c.name << " " << update;
      previous = alpha;
    }
    const auto [alpha, drawn] = Step(0);
    EXPECT_EQ(alpha, end) << c.name;
    EXPECT_FALSE(FadeSlotFlags(0) & FADE_RUNNING) << c.name;
    EXPECT_EQ(drawn, c.drawnAfterEnd) << c.name;
    EXPECT_EQ(Step(0).second, c.drawnAfterEnd) << c.name;
  }
}

TEST_F(Fades, TheColourIsTheIntegerBlendOfItsEnds) {
  FadeSet(1, 0x10203040u, 0xF0E0D0C0u, 3, 0.0f, 0);
  Step(1);
  Step(1);
  const FadeSlot& s = *FadeSlotGet(1);  // after count 1 of 3: (from * 2 + to) / 3
  EXPECT_EQ(s.current[0], (0x40 * 2 + 0xC0) / 3);
  EXPECT_EQ(s.current[3], (0x10 * 2 + 0xF0) / 3);
}

TEST_F(Fades, EachPassUpdatesOnlyItsOwnSlotsAndStopEndsADrawAtOnce) {
  FadeSet(0, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 4, 0.0f, 0);
  FadeSet(2, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 4, 0.0f, FADE_MODE_PASS_1);
  for (int i = 0; i < 5; ++i) Step(0);
  EXPECT_EQ(FadeSlotGet(0)->current[3], 255);
  EXPECT_EQ(FadeSlotGet(2)->count, 0u);
  EXPECT_TRUE(FadeSlotFlags(2) & FADE_PASS_1);
  for (int i = 0; i < 5; ++i) Step(2, 1);
  EXPECT_EQ(FadeSlotGet(2)->current[3], 255);
  FadeStop(0);
  FadeStop(2);
  EXPECT_FALSE(Step(0).second);
  EXPECT_FALSE(Step(0, 1).second);
  EXPECT_EQ(FadeSet(7, 0, 0, 1, 0.0f, 0), 7);  // no such slot: nothing changes
  EXPECT_EQ(FadeSlotGet(7), nullptr);
  EXPECT_EQ(FadeSlotFlags(-1), 0u);
}

// A pass-0 fade lies beneath what table 15 draws at the message windows' priority, a pass-1 fade
// covers it: in the list the sprites are drawn in that order.
TEST_F(Fades, PassOneCoversTheTwoDLayerAndPassZeroLiesBeneathIt) {
  GameNodeListsClear();
  Sprite2DFrameReset();
  static DwrSprite* message = nullptr;
  DrawRegister(&message, [](void*) { message = Sprite2DNext(); }, FADE_TABLE, 2);
  FadeSet(0, 0x40000000u, 0x40000000u, 0, 0.0f, 0);
  FadeSet(1, 0x80000000u, 0x80000000u, 0, 0.0f, FADE_MODE_PASS_1);
  FadeUpdate(0);
  FadeUpdate(1);
  DrawRegisterRun(FADE_TABLE);
  const DwrNodeList& list = *GameNodeListGet(FADE_TABLE);
  ASSERT_EQ(list.NodeCount(0), 3u);
  EXPECT_EQ(list.NodeAt(0, 1), message);
  const auto* beneath = static_cast<const DwrSprite*>(list.NodeAt(0, 0));
  const auto* over = static_cast<const DwrSprite*>(list.NodeAt(0, 2));
  EXPECT_EQ(beneath->Vertex(0).diffuse, 0x40000000u);
  EXPECT_EQ(over->Vertex(0).diffuse, 0x80000000u);
  EXPECT_EQ(over->GetTexture(), nullptr);
}

}  // namespace

}  // namespace effect_fade_fade_test
