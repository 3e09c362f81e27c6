// The real game loop draws every frame: the game boots on a data folder built here (the core package
// with effect banks 0 and 213, room 0x120 with its limits and a fixed camera), a new game starts from
// the title, and in the room a room object of a kind whose creator sits in ObjKindCreators (as a code
// module's prolog puts it) carries a model and its drawing model. Its frames in the room's fade-in
// (half way) and after it are checked exactly on the recording backend of the null host and as
// pictures on the software rasteriser of the SDL host.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "dwr/render/golden.h"
#include "dwr/render/model/x_fixture.h"
#include "dwr/render/render_fixture.h"
#include "game_loop.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/scenario/data/read.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "scenario/scenario_fixtures.h"
#include "prog/world/camera/cam_data.h"
#include "world/camera/cam_blocks.h"
#include "world/world_fixtures.h"

namespace {

using scenario_test::Bytes;

constexpr uint32_t kPropKind = 16;  // a weapon-module kind: filled at run time
constexpr float kJoint = 60.0f;

// A tube of three joints that bends at its middle one every frame in its Move.
class Prop : public RoomObject {
 public:
  void Move() override { MatrixUpdate(); }
};

int CreateProp(void* slot) {
  new (slot) Prop();
  return 1;
}

Bytes RoomFile() {
  Bytes cns(8, 0);  // no values: the default limits
  const camtest::Setting fixed =
      camtest::Keyed(1, CAM_TYPE_FIXED, 1, camtest::P(0, 134, -320), camtest::P(0, 60, 0), camtest::P(0, 0, 0));
  const Bytes cam = camtest::Block({camtest::AreaOf(0, 1, {camtest::P(0, 0, 0)}, 0)}, {fixed});
  return scenario_test::TagFile({{"CNS", cns}, {"CAM", cam}});
}

class FrameLoop : public GameLoop {
 protected:
  static void Boot(bool gl) {
    GameLoop::Boot(gl, [](DwrTempTree& tree) {
      tree.File("st1/r120.dat", scenario_test::Text(RoomFile()));
      tree.File("tube.x", xfix::SkinnedTube(3, 9, 10, kJoint * 0.01f, 0.22f));
    });
  }
  void TearDown() override {
    NullGame::TearDown();
    ObjKindCreators[kPropKind] = nullptr;
  }

  // A new game into room 0x120, and the prop made there with the test's model and drawing model.
  static void EnterRoomWithProp() {
    ObjKindCreators[kPropKind] = CreateProp;
    EnterFirstRoom();
    auto* prop = static_cast<RoomObject*>(g_ObjPool.Create(kPropKind));
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->id, kPropKind);
    static std::vector<uint8_t> block = worldtest::ModelBin({{255, 0, 0, 0}, {0, 0, kJoint, 0}, {1, 0, kJoint, 0}});
    static std::vector<uint8_t> pack = worldtest::TexturePack();
    ASSERT_NE(ModelSetData(prop, block.data(), uint32_t(block.size()), pack.data(), uint32_t(pack.size())), nullptr);
    ASSERT_NE(ModelPmdAttach(tree_->Host("tube.x"), prop, nullptr, MODEL_PMD_CLASS_ROOM), nullptr);
    prop->volume.size = Vec4{40, 80, 40, 0};
    ModelGetJoint(prop, 1)->rotation.z = 0.5f;
  }
};

class FrameLoopRecorded : public FrameLoop {
 protected:
  static void SetUpTestSuite() { Boot(false); }
};

TEST_F(FrameLoopRecorded, TheRoomFadesInOverTheDrawnPropAsRecorded) {
  EnterRoomWithProp();
  auto& recorder = testing_d3d::Recorder(DwrSharedDevice);
  std::vector<std::string> mid, done;
  auto start = [&] {
    recorder.EnableLog(true);
    recorder.EnableVertexLog(true);
    recorder.ClearLog();
  };
  FrameAfterFadeCount(9, start, [&] { mid = testing_d3d::Take(DwrSharedDevice); });
  EXPECT_TRUE(FadeSlotFlags(0) & FADE_RUNNING);
  EXPECT_EQ(FadeSlotGet(0)->current[3], 255 * 11 / 20);
  FrameAfterFadeCount(20, start, [&] { done = testing_d3d::Take(DwrSharedDevice); });
  recorder.EnableLog(false);
  recorder.EnableVertexLog(false);
  EXPECT_EQ(FadeSlotFlags(0), 0u);  // the fade-in has switched itself off
  // The prop's two materials, then (mid-fade) the fade's quad over them; the render-texture slots'
  // composition draws the same in both.
  EXPECT_EQ(LogLines(mid, "drawindexed "), 2);
  EXPECT_EQ(LogLines(done, "drawindexed "), 2);
  EXPECT_EQ(LogLines(mid, "drawuser "), LogLines(done, "drawuser ") + 1);
  golden::ExpectLog(mid, golden::Path(__FILE__, "room_mid_fade.log"));
  golden::ExpectLog(done, golden::Path(__FILE__, "room_faded_in.log"));
}

class FrameLoopOnScreen : public FrameLoop {
 protected:
  static void SetUpTestSuite() { Boot(true); }
  void SetUp() override {
    if (!gl_) GTEST_SKIP() << "no offscreen GL context";
    ASSERT_STREQ(DwrSharedDevice->GetBackend().Name(), "gl");
  }
};

TEST_F(FrameLoopOnScreen, TheRoomFadesInOverTheDrawnProp) {
  EnterRoomWithProp();
  std::vector<uint32_t> midPixels, donePixels;
  FrameAfterFadeCount(9, [] {}, [&] { midPixels = golden::BackBuffer(kWidth, kHeight); });
  FrameAfterFadeCount(20, [] {}, [&] { donePixels = golden::BackBuffer(kWidth, kHeight); });
  // The prop's pixels, and half way through the fade-in (alpha 140 of black over it) about 45 % of
  // their brightness.
  auto brightness = [](const std::vector<uint32_t>& pixels, int* lit) {
    double sum = 0;
    *lit = 0;
    for (uint32_t p : pixels) {
      const int level = std::max({p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF});
      sum += level;
      *lit += level > 0x20;
    }
    return sum;
  };
  int litMid = 0, litDone = 0;
  const double mid = brightness(midPixels, &litMid), done = brightness(donePixels, &litDone);
  EXPECT_GT(litDone, 300);
  EXPECT_EQ(litMid, litDone);
  EXPECT_NEAR(mid / done, 1.0 - 140.0 / 255.0, 0.05);
  golden::ExpectPicture(midPixels, kWidth, kHeight, golden::Path(__FILE__, "room_mid_fade.argb"));
  golden::ExpectPicture(donePixels, kWidth, kHeight, golden::Path(__FILE__, "room_faded_in.argb"));
}

}  // namespace
