/*
 * Posts events to a pool of alert events, ages them with ticks and asks which one covers a point.
 * The fixture creates the pool before each test and destroys it before the base fixture is torn
 * down. A find answers the kind given at the post, or 0 when no event covers the point, and can
 * also hand back the event's own position.
 */
#include "prog/runtime/reader/alert_event.h"

#include <gtest/gtest.h>

#include "runtime/reader_fixture.h"

namespace runtime_reader_alert_event_test {

namespace {

class AlertEvents : public reader_test::ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    ASSERT_TRUE(AlertEventPoolCreate(&pool_));
  }
  void TearDown() override {
    AlertEventPoolDestroy(&pool_);
    ReaderTest::TearDown();
  }
  AlertEventPool pool_{};
};

TEST_F(AlertEvents, AnEventOfTwoFramesIsFoundInItsFrameAndTheNextOnly) {
  const Vec4 at{100, 0, 100, 1};
  ASSERT_TRUE(AlertEventAdd(&pool_, 3, 2, at, 1500, 800));
  Vec4 where{};
  EXPECT_EQ(AlertEventFind(&pool_, Vec4{0, 0, 0, 1}, &where), 3);
  EXPECT_EQ(where.x, 100);
  AlertEventTick(&pool_);
  EXPECT_EQ(AlertEventFind(&pool_, at, nullptr), 3);
  AlertEventTick(&pool_);
  EXPECT_EQ(AlertEventFind(&pool_, at, nullptr), 0);
  EXPECT_EQ(AlertEventHead(&pool_), nullptr);
  EXPECT_EQ(AlertEventAt(&pool_, 0)->flags, 0u) << "destroyed within the same tick";
}

// Round events and quads draw on the same 20 entries, so a full pool refuses both, and index 20
// names nothing.
TEST_F(AlertEvents, TheTwentyFirstPostOfAFrameIsRefused) {
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(AlertEventAdd(&pool_, 1, 75, Vec4{0, 0, 0, 1}, 2500, 1500)) << i;
  EXPECT_FALSE(AlertEventAdd(&pool_, 1, 75, Vec4{0, 0, 0, 1}, 2500, 1500));
  const Vec4 quad[4] = {{0, 0, 0, 1}, {10, 0, 0, 1}, {10, 0, 10, 1}, {0, 0, 10, 1}};
  EXPECT_FALSE(AlertEventAddQuad(&pool_, 2, 2, quad, 0));
  EXPECT_EQ(AlertEventAt(&pool_, 20), nullptr);
}

TEST_F(AlertEvents, ShapesHoldTheirEdgesAndTheEarlierEntryAnswers) {
  ASSERT_TRUE(AlertEventAdd(&pool_, 5, 90, Vec4{0, 100, 0, 1}, 1500, 3000));
  struct Case {
    Vec4 p;
    int32_t kind;
  };
  // The event stands at y = 100 with a height of 3000 each way, so it spans -2900 to 3100.
  const Case cases[] = {
      {{0, 3100, 0, 1}, 5},      // on the top
      {{0, -2900, 0, 1}, 5},     // on the bottom
      {{0, 3101, 0, 1}, 0},      // above
      {{1500, 100, 0, 1}, 5},    // on the rim
      {{1500, 100, 1, 1}, 0},    // just outside
      {{900, 50, 1200, 1}, 5},   // 900² + 1200² = 1500²
  };
  for (const Case& c : cases) EXPECT_EQ(AlertEventFind(&pool_, c.p, nullptr), c.kind) << c.p.x << " " << c.p.y;

  const Vec4 quad[4] = {{-100, 0, -100, 1}, {100, 0, -100, 1}, {100, 0, 100, 1}, {-100, 0, 100, 1}};
  ASSERT_TRUE(AlertEventAddQuad(&pool_, 8, 2, quad, 0));
  Vec4 where{};
  EXPECT_EQ(AlertEventFind(&pool_, Vec4{0, 0, 0, 1}, &where), 5) << "entry 0 comes first";
  // The flag takes entry 0 out of the search without destroying it, so the quad behind it can
  // answer.
  AlertEventAt(&pool_, 0)->flags |= ALERT_FLAG_RELEASED;
  EXPECT_EQ(AlertEventFind(&pool_, Vec4{100, 0, 50, 1}, &where), 8);
  // The quad's corners average to 0, so the place handed back is its middle and not the point
  // asked about.
  EXPECT_EQ(where.x, 0);
  EXPECT_EQ(where.z, 0);
  EXPECT_EQ(AlertEventFind(&pool_, Vec4{101, 0, 50, 1}, nullptr), 0);
}

}  // namespace

}  // namespace runtime_reader_alert_event_test
