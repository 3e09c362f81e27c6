/*
 * Exercises the per-frame draw registration tables: a callback is registered under a table and a
 * priority, and running that table calls its entries from the highest priority to the lowest. The
 * fixture empties the call log and rebuilds the tables before each of its tests, and callbacks
 * append names to the log so that the order can be compared. Further cases cover the fixed node
 * pool, turning camera depth into a priority, and the way from a registration through the node
 * lists to drawing. The drawing environment's defaults are tested without the fixture.
 */
#include "prog/runtime/draw/draw_register.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/runtime/draw/frame_draw.h"
#include "runtime/draw_fixtures.h"

namespace runtime_draw_draw_register_test {

namespace {

// At namespace scope because a draw callback receives nothing but its user pointer.
std::vector<std::string> g_ran;

struct Named {
  const char* name;
};

// The name is read when the table runs, so the Named object must still be alive then, not just at
// registration.
void Record(void* user) { g_ran.emplace_back(static_cast<Named*>(user)->name); }

class DrawRegisterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ran.clear();
    // Init alone leaves no nodes in use, as the first test shows; Reset then lays the bucket heads
    // out, so it has to come second.
    DrawRegisterInit();
    DrawRegisterReset();
  }
};

TEST_F(DrawRegisterTest, TablesAreRebuiltFromTheFixedBucketCounts) {
  EXPECT_EQ(OtNodesInUse(), uint32_t{OT_HEAD_NODES});
  // Bucket heads are taken from the same pool as registrations, so 5916 is what one frame has left
  // for callbacks.
  EXPECT_EQ(OT_POOL_NODES - OtNodesInUse(), 5916u);
  for (uint32_t t = 0; t < OT_TABLES; ++t) EXPECT_EQ(OtBucketCount(t), kOtBucketCounts[t]) << t;
  DrawRegisterInit();
  EXPECT_EQ(OtBucketCount(10), 0u);
  EXPECT_EQ(OtNodesInUse(), 0u);
}

TEST_F(DrawRegisterTest, PrioritiesPickBucketsHighestFirst) {
  // Table 0 has 10 buckets: priority 0 goes to bucket 10 (last), 9 and above to bucket 1 (first).
  Named p0{"p0"}, p9{"p9"}, p12{"p12"}, p5{"p5"}, p8{"p8"};
  // The order of these calls differs from the expected one, so priorities must produce it. 12
  // shares the first bucket with 9 and runs before it because it was registered later.
  DrawRegister(&p0, Record, 0, 0);
  DrawRegister(&p9, Record, 0, 9);
  DrawRegister(&p5, Record, 0, 5);
  DrawRegister(&p12, Record, 0, 12);
  DrawRegister(&p8, Record, 0, 8);
  DrawRegisterRun(0);
  EXPECT_EQ(g_ran, (std::vector<std::string>{"p12", "p9", "p8", "p5", "p0"}));
  EXPECT_EQ(DrawRunTableGet(), 0);
}

TEST_F(DrawRegisterTest, WithinABucketTheLastRegistrationRunsFirstUnlessAppended) {
  Named a{"a"}, b{"b"}, c{"c"};
  DrawRegister(&a, Record, 3, 1);
  DrawRegister(&b, Record, 3, 1);
  OtAddBack(3, &c, Record, 1);
  DrawRegisterRun(3);
  EXPECT_EQ(g_ran, (std::vector<std::string>{"b", "a", "c"}));
}

TEST_F(DrawRegisterTest, NullUserDataAndOutOfRangeTablesAreNotRun) {
  Named a{"a"};
  DrawRegister(nullptr, Record, 1, 0);
  DrawRegister(&a, Record, 99, 0);
  DrawRegister(&a, Record, 1, 0);
  // The counter counts calls, not accepted entries: the null user pointer and table 99 are
  // included although neither leads to a callback.
  EXPECT_EQ(DrawRegisterCount(), 3u);
  DrawRegisterRun(1);
  DrawRegisterRun(99);
  EXPECT_EQ(g_ran, (std::vector<std::string>{"a"}));
}

TEST_F(DrawRegisterTest, ThePoolRunsOutAfter5916RegistrationsAndComesBackNextFrame) {
  static Named filler{"filler"}, late{"late"};
  // Each registration uses one node, so this loop takes the last one. Its callback logs nothing,
  // which leaves the log empty unless the late entry got in.
  for (int i = 0; i < 5916; ++i) DrawRegister(&filler, [](void*) {}, 12, 0);
  DrawRegister(&late, Record, 12, 3);
  EXPECT_EQ(DrawRegisterCount(), 5917u);
  DrawRegisterRun(12);
  EXPECT_TRUE(g_ran.empty());
  EXPECT_EQ(OtReinit(5), 0);  // 9 heads no longer fit either

  // Reset gives the nodes back, so the same registration that was dropped above now goes through.
  DrawRegisterReset();
  DrawRegister(&late, Record, 12, 3);
  DrawRegisterRun(12);
  EXPECT_EQ(g_ran, (std::vector<std::string>{"late"}));
}

TEST_F(DrawRegisterTest, PriorityFromDepthInFrontOfTheCamera) {
  drawtest::CameraAt(0, 0, 0);
  struct Case {
    uint32_t table;
    float z, radius, cutoff;
    uint16_t start, expect;
  } cases[] = {
      {10, -2500.0f, 10.0f, 0.0f, 7, 25},
      {10, -150000.0f, 10.0f, 0.0f, 7, 1023},    // far objects run first
      {10, 300.0f, 500.0f, 0.0f, 7, 1023},       // d = -300 wraps round
      {6, -20000.0f, 10.0f, 0.0f, 7, 127},       // table 6 has 128 buckets
      {10, -2500.0f, 10.0f, 3000.0f, 7, 0xFFFF},  // nearer than the cutoff
      {10, 5000.0f, 10.0f, 0.0f, 7, 0xFFFF},     // behind the camera and outside the view
      {3, -2500.0f, 10.0f, 0.0f, 7, 7},          // other tables keep the priority
      {3, 5000.0f, 10.0f, 0.0f, 7, 0xFFFF},
  };
  // The visible rows of table 10 fit one bucket per 100 units of depth: 2500 gives 25, while
  // 150000 gives 1500 and is held at 1023. In table 6, 20000 gives 200 and is held at 127.
  for (const Case& c : cases) {
    const Vec4 centre{0.0f, 0.0f, c.z, 1.0f};
    // The argument is read and written. 7 is not a result of the depth rows, so it shows when
    // table 3 leaves the priority alone; 0xFFFF comes back for a rejected sphere in either kind of
    // table.
    uint16_t priority = c.start;
    DrawPriorityFromDepth(&centre, c.radius, c.cutoff, c.table, &priority);
    EXPECT_EQ(priority, c.expect) << "table " << c.table << " z " << c.z << " radius " << c.radius;
  }
  uint16_t priority = 4;
  DrawPriorityFromDepth(nullptr, 0.0f, 0.0f, 10, &priority);
  EXPECT_EQ(priority, 0);  // no sphere: visible, at the eye
}

TEST_F(DrawRegisterTest, AFramesRegistrationsReachTheRendererInBucketOrder) {
  // What the post-processing step does: run tables 0 to 15; the callbacks add their nodes to the
  // node list of the table being run; the main node list then draws them layer by layer.
  MainViewSetup();
  GameNodeListsClear();
  std::vector<std::string> drawn;
  struct Drawable {
    drawtest::RecordingNode node;
  };
  std::vector<Drawable*> all;
  auto make = [&](const char* name) {
    all.push_back(new Drawable{drawtest::RecordingNode(&drawn, name)});
    return all.back();
  };
  // The target list is looked up when the callback runs, because it depends on the table being run
  // at that moment.
  const DrawCallback toRenderer = [](void* user) {
    DrawRunNodeList()->Add(0, &static_cast<Drawable*>(user)->node);
  };
  DrawRegister(make("t11-near"), toRenderer, 11, 2);
  DrawRegister(make("t11-far"), toRenderer, 11, 900);
  DrawRegister(make("t0-low"), toRenderer, 0, 1);
  DrawRegister(make("t0-high"), toRenderer, 0, 8);
  DrawRegister(make("t16"), toRenderer, 16, 0);  // never run
  DrawRegister(make("t5"), toRenderer, 5, 0);
  DrawRegister(make("t17"), toRenderer, 17, 1);  // never run
  // Tables run in number order whatever the order of registration, so table 0 comes before 5 and
  // 11; priority only decides within a table.
  for (uint32_t t = 0; t < OT_RUN_TABLES; ++t) DrawRegisterRun(t);
  GameMainNodeList()->Invoke(3);
  EXPECT_EQ(drawn, (std::vector<std::string>{"t0-high", "t0-low", "t5", "t11-far", "t11-near"}));
  // The lists were given addresses of nodes inside the drawables, so they are emptied before the
  // drawables are deleted.
  GameNodeListsClear();
  for (Drawable* d : all) delete d;
}

TEST(DrawEnv, DefaultsAndClearColours) {
  // The bit is set first so that the check proves it gets cleared.
  g_SystemWork->sysFlags |= 0x2u;
  DrawEnvDefaults();
  EXPECT_EQ(g_SystemWork->sysFlags & 0x2u, 0u);
  EXPECT_EQ(g_DrawEnv.words[0], 0x7000u);
  EXPECT_EQ(g_DrawEnv.depthScale, 512.0f);
  EXPECT_EQ(g_DrawEnv.clearColour[0], 32);
  DrawClearColourSet(1);
  EXPECT_EQ(g_DrawEnv.clearColour[0] | g_DrawEnv.clearColour[1] | g_DrawEnv.clearColour[2], 0);
  DrawClearColourSet(0);
  EXPECT_EQ(g_DrawEnv.clearColour[2], 32);
  DrawClearColourSetRgb(1, 2, 3);
  EXPECT_EQ(g_DrawEnv.clearColour[1], 2);
  EXPECT_EQ(g_DrawEnv.clearColour[3], 0);
}

}  // namespace

}  // namespace runtime_draw_draw_register_test
