// The frame draw: the buckets in order with the screen camera round bucket 14, this frame's view at
// the head of the first list, the special vision nodes, and the environment fog by mode and room.
#include "prog/effect/frame/frame_requests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dwr/render/dwr_render_env.h"
#include "dwr/render/filter/dwr_filter_nodes.h"
#include "dwr/render/filter/dwr_screen_filter.h"
#include "dwr/render/render_fixture.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/world/view/camera_view.h"

namespace effect_frame_frame_requests_test {

namespace {

struct Visit {
  int32_t bucket;
  float eyeZ;
};
std::vector<Visit> g_visits;

class FrameRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    WorkRecordsClear();
    DwrScreenConfig.SizeX = 128;
    DwrScreenConfig.SizeY = 96;
    MainViewSetup();
    DrawRegisterInit();
    CamResetBlock();
    g_visits.clear();
  }
  // A frame's registrations (one in every bucket) and its draw requests.
  static void Frame() {
    DrawRegisterReset();
    GameNodeListsClear();
    static uint32_t buckets[OT_RUN_TABLES];
    for (uint32_t b = 0; b < OT_RUN_TABLES; ++b) {
      buckets[b] = b;
      DrawRegister(&buckets[b], [](void*) { g_visits.push_back({DrawRunTableGet(), g_SystemWork->camera.eye.z}); }, b, 0);
    }
    FrameDrawRequests();
  }
  static DwrNode* First(int list, size_t i = 0) {
    const DwrNodeList& l = *GameNodeListGet(list);
    return i < l.NodeCount(0) ? l.NodeAt(0, i) : nullptr;
  }
  ScreenConfigScope config_;
};

TEST_F(FrameRequests, BucketsRunInOrderWithTheScreenCameraRoundBucket14) {
  const float eyeZ = g_SystemWork->camera.eye.z;
  Frame();
  ASSERT_EQ(g_visits.size(), size_t{OT_RUN_TABLES});
  for (int32_t b = 0; b < static_cast<int32_t>(OT_RUN_TABLES); ++b) {
    EXPECT_EQ(g_visits[b].bucket, b);
    EXPECT_FLOAT_EQ(g_visits[b].eyeZ, b == 14 ? 5000.0f : eyeZ) << b;
  }
  EXPECT_FLOAT_EQ(g_SystemWork->camera.eye.z, eyeZ);  // put back
  EXPECT_EQ(FrameScreenCamera().fov, 20.0f);
}

// Every frame, the first list drawn begins with this frame's view (the previous frame's last list
// would leave buckets 0 to 14 a frame behind); the screen models' list begins with the second view.
TEST_F(FrameRequests, ThisFramesViewHeadsTheFirstList) {
  for (int frame = 0; frame < 2; ++frame) {
    Frame();
    EXPECT_EQ(First(0), &g_RenderViews[0].env);
    EXPECT_EQ(First(14), &g_RenderViews[1].env);
    for (int list = 1; list < static_cast<int>(OT_RUN_TABLES); ++list)
      for (size_t i = 0; i < GameNodeListGet(list)->NodeCount(0); ++i)
        EXPECT_NE(First(list, i), &g_RenderViews[0].env) << list;
  }
}

TEST_F(FrameRequests, TheSpecialVisionModeAddsItsLookupAndFilterNodes) {
  g_SystemWork->game.status4 |= STATUS4_SCREEN_PASS;
  Frame();
  EXPECT_FALSE(g_SystemWork->game.status4 & STATUS4_SCREEN_PASS);
  EXPECT_EQ(GameNodeListGet(3)->NodeCount(0), 0u);
  EXPECT_EQ(First(13, 1), DwrLutFilterNodeGet(DWR_LUT_OFF));
  EXPECT_EQ(First(13, 2), nullptr);
  g_SystemWork->game.status2 |= STATUS2_SPECIAL_VISION;
  Frame();
  EXPECT_EQ(First(3), DwrLutFilterNodeGet(DWR_LUT_TEXEL));
  EXPECT_EQ(First(13, 1), DwrLutFilterNodeGet(DWR_LUT_OFF));
  EXPECT_EQ(First(13, 2), DwrScreenFilterGet(0));
}

// A light environment header: fog mode, near 1000, far 5000, colour (128, 64, 32) and scale byte 127,
// so start and end are 5 and 25.
std::vector<uint8_t> FogHeader(uint32_t mode) {
  std::vector<uint8_t> h(100, 0);
  DwrStoreLE32(&h[LIGHT_ENV_FOG_MODE], mode);
  DwrStoreLE32(&h[LIGHT_ENV_FOG_NEAR], std::bit_cast<uint32_t>(1000.0f));
  DwrStoreLE32(&h[LIGHT_ENV_FOG_FAR], std::bit_cast<uint32_t>(5000.0f));
  const uint8_t colour[4] = {128, 64, 32, 127};
  for (int i = 0; i < 4; ++i) h[LIGHT_ENV_FOG_COLOUR + i] = colour[i];
  return h;
}

TEST(FrameFog, ModesFromTheEnvironmentAndTheRoomsWithoutFog) {
  const float ln2 = std::log(2.0f);
  const struct {
    const char* name;
    uint32_t mode;
    uint16_t room;
    bool filterOn, header;
    int32_t want;
    float density;
  } cases[] = {
      {"linear", LIGHT_FOG_LINEAR, 0x120, true, true, DWR_ENV_FOG_LINEAR, 0.0f},
      {"exponential", LIGHT_FOG_EXP, 0x120, true, true, DWR_ENV_FOG_EXP, ln2 / 15.0f},
      {"squared", LIGHT_FOG_EXP2, 0x120, true, true, DWR_ENV_FOG_EXP2, ln2 / 30.0f},
      {"mode 3", 3, 0x120, true, true, DWR_ENV_FOG_OFF, 0.0f},
      {"room 515", LIGHT_FOG_LINEAR, ROOM_NO_FOG_A, true, true, DWR_ENV_FOG_OFF, 0.0f},
      {"room 535", LIGHT_FOG_EXP, ROOM_NO_FOG_B, true, true, DWR_ENV_FOG_OFF, 0.0f},
      {"room 797", LIGHT_FOG_EXP2, ROOM_NO_FOG_C, true, true, DWR_ENV_FOG_OFF, 0.0f},
      {"fog filter off", LIGHT_FOG_LINEAR, 0x120, false, true, DWR_ENV_FOG_OFF, 0.0f},
      {"no environment", LIGHT_FOG_LINEAR, 0x120, true, false, DWR_ENV_FOG_OFF, 0.0f},
  };
  for (const auto& c : cases) {
    DwrRenderEnv env;
    env.SetFogMode(DWR_ENV_FOG_LINEAR);  // the previous frame's
    const std::vector<uint8_t> h = FogHeader(c.mode);
    FrameFogApply(&env, c.header ? h.data() : nullptr, c.room, c.filterOn);
    EXPECT_EQ(env.GetFogMode(), c.want) << c.name;
    if (c.want == DWR_ENV_FOG_OFF) continue;
    if (c.want == DWR_ENV_FOG_LINEAR) {
      EXPECT_FLOAT_EQ(env.GetFogStart(), 5.0f) << c.name;
      EXPECT_FLOAT_EQ(env.GetFogEnd(), 25.0f) << c.name;
    } else {
      EXPECT_FLOAT_EQ(env.GetFogDensity(), c.density) << c.name;
    }
    EXPECT_FLOAT_EQ(env.GetFogColor()[0], 0.5f) << c.name;
    EXPECT_FLOAT_EQ(env.GetFogColor()[1], 0.25f) << c.name;
    EXPECT_FLOAT_EQ(env.GetFogColor()[2], 0.125f) << c.name;
  }
}

}  // namespace

}  // namespace effect_frame_frame_requests_test
