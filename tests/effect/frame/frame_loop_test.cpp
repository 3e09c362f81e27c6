// The real game loop draws every frame: the game boots on a data folder built here (the core package
// with effect banks 0 and 213, room 0x120 with its limits and a fixed camera), a new game starts from
// the title, and in the room a room object of a kind whose creator sits in ObjKindCreators (as a code
// module's prolog puts it) carries a model and its drawing model, and an effect of the room's "EFF"
// block (bank 1) is spawned beside it: billboards of two soft spots, one of them additive; the room's
// "EAR" list and the block's room-wide area effect add one more, started by the room load. Its frames
// in the room's fade-in (half way) and after it are checked exactly on the recording backend of the
// null host and as pictures on the software rasteriser of the SDL host.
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
#include "effect/eff_blocks.h"
#include "prog/effect/fade/fade.h"
#include "prog/effect/area/eff_area.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/particle/eff_nodes.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/scenario/data/read.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "scenario/scenario_fixtures.h"
#include "prog/world/camera/cam_data.h"
#include "world/camera/cam_blocks.h"
#include "world/world_fixtures.h"

namespace effect_frame_frame_loop_test {

namespace {

using scenario_test::Bytes;

constexpr uint32_t kPropKind = 16;  // a weapon-module kind: filled at run time
constexpr float kJoint = 60.0f;
constexpr int kRoomEffect = 7;                  // the room bank's effect: three billboards by the prop

// A tube of three joints that bends at its middle one every frame in its Move.
class Prop : public RoomObject {
 public:
  void Move() override { MatrixUpdate(); }
};

int CreateProp(void* slot) {
  new (slot) Prop();
  return 1;
}

// The room's effect bank: two spot textures and effect 7, three world-space billboards that live
// until killed, the middle one additive and in front of the prop.
Bytes RoomEffects() {
  efftest::Block k;
  k.sets.push_back(efftest::TexSet{1, efftest::SpotPack(16, 0x30A0FF), 16, 16});
  k.sets.push_back(efftest::TexSet{2, efftest::SpotPack(16, 0xFF6020), 16, 16});
  efftest::Definition d{kRoomEffect, 0, EFF_JOINT_WORLD, {}, {}, {}};
  d.elements.push_back(efftest::Billboard(1, 70.0f).V3(EL_POS, -90, 40, 0));
  d.elements.push_back(efftest::Billboard(2, 50.0f).V3(EL_POS, 0, 100, -60).U8(EL_BLEND, PT_BLEND_ADD));
  d.elements.push_back(efftest::Billboard(1, 40.0f).V3(EL_POS, 90, 130, 0));
  k.definitions.push_back(d);
  // The room-wide area effect (area group 0xFFFF): a blue spot low in front of the prop.
  efftest::Definition roomWide{0, 0, EFF_JOINT_WORLD, {}, {}, {efftest::Billboard(2, 60.0f).V3(EL_POS, -40, 10, -80)}};
  roomWide.areaGroup = EFF_AREA_ROOM_WIDE;
  k.areas.push_back(roomWide);
  return efftest::EffBlock(k);
}

Bytes RoomFile() {
  Bytes cns(8, 0);  // no values: the default limits
  const camtest::Setting fixed =
      camtest::Keyed(1, CAM_TYPE_FIXED, 1, camtest::P(0, 134, -320), camtest::P(0, 60, 0), camtest::P(0, 0, 0));
  const Bytes cam = camtest::Block({camtest::AreaOf(0, 1, {camtest::P(0, 0, 0)}, 0)}, {fixed});
  const Bytes ear = efftest::AreaList({efftest::Area{3, 0, -500, -500, 500, 500}});
  return scenario_test::TagFile({{"CNS", cns}, {"CAM", cam}, {"EFF", RoomEffects()}, {"EAR", ear}});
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

  // A new game into room 0x120, the prop made there with the test's model and drawing model, and the
  // room bank's effect spawned by it.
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
    ASSERT_NE(EffDataFind(EFF_BANK_ROOM, kRoomEffect), nullptr);
    EffSpawn(nullptr, -1, nullptr, nullptr, EFF_BANK_ROOM, kRoomEffect, 0, 0, nullptr, nullptr);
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
  // The spawned effect's three billboards and the room-wide area effect's, started at the room load
  // in group 1 with its pre-run.
  EXPECT_EQ(EffParticleLiveCount(), 4u);
  EXPECT_EQ(EffAreaCount(), 1u);
  int roomWide = 0;
  for (uint32_t i = 0; i < EffParticleCapacity(); ++i) {
    const EffParticle* p = EffParticleAt(i);
    if (!(p->state & PTS_LIVE) || p->group != 1) continue;
    ++roomWide;
    EXPECT_GT(p->age, uint32_t{EFF_AREA_PRERUN});
  }
  EXPECT_EQ(roomWide, 1);
  // The prop's two materials, the four billboards as batched world quads (the two neighbours of one
  // texture and blend in one draw), then (mid-fade) the fade's quad over them; the render-texture
  // slots' composition draws the same in both.
  EXPECT_EQ(LogLines(mid, "drawindexed "), 2);
  EXPECT_EQ(LogLines(done, "drawindexed "), 2);
  EXPECT_EQ(LogLines(done, "drawuser trilist 8 vertices 256 bytes 12 indices"), 1);
  EXPECT_EQ(LogLines(done, "drawuser trilist 4 vertices 128 bytes 6 indices"), 2);
  EXPECT_EQ(LogLines(mid, "drawuser "), LogLines(done, "drawuser ") + 1);
  EXPECT_EQ(EffNodeCountsGet().worldQuads, 4u);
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
  // The prop's pixels and the billboards' (orange spots either side, a blue one added in front), and
  // half way through the fade-in (alpha 140 of black over all of it) about 45 % of their brightness.
  auto level = [](uint32_t p) { return std::max({p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF}); };
  int lit = 0, orange = 0, blue = 0;
  double mid = 0, done = 0;
  for (size_t i = 0; i < donePixels.size(); ++i) {
    const uint32_t p = donePixels[i];
    const int r = (p >> 16) & 0xFF, b = p & 0xFF;
    orange += r > b + 0x60;
    blue += b > r + 0x60;
    if (level(p) <= 0x40) continue;
    ++lit;
    mid += level(midPixels[i]);
    done += level(p);
  }
  EXPECT_GT(lit, 300);
  EXPECT_GT(orange, 40);
  EXPECT_GT(blue, 10);
  EXPECT_NEAR(mid / done, 1.0 - 140.0 / 255.0, 0.05);
  golden::ExpectPicture(midPixels, kWidth, kHeight, golden::Path(__FILE__, "room_mid_fade.argb"));
  golden::ExpectPicture(donePixels, kWidth, kHeight, golden::Path(__FILE__, "room_faded_in.argb"));
}

}  // namespace

}  // namespace effect_frame_frame_loop_test
