// One particle of every drawn class in one scene, spawned from one effect and moved 16 frames:
// billboards, a streak, a line, a spark, a tiled sprite, a trail through the world, a remembered
// trail, a strand, a beam, a reach, a drop landing on the room's floor and a path, with a lens flare, a screen layer and a
// wrapping sprite on the screen. Compared exactly on the recording backend and as a picture on the
// software rasteriser.
#include <gtest/gtest.h>

#include "dwr/entry/dwr_config.h"
#include "dwr/entry/dwr_frame.h"
#include "dwr/render/golden.h"
#include "dwr/render/render_fixture.h"
#include "effect/eff_fixtures.h"
#include "effect/eff_frame.h"
#include "host/d3d/gl_context.h"
#include "prog/effect/particle/eff_classes.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/view/camera_view.h"

namespace effect_particle_classes_scene_test {

namespace {

using efftest::Billboard;
using efftest::Element;

constexpr int kWidth = 160, kHeight = 120;
constexpr uint8_t kOrange = 1, kBlue = 2, kWhite = 3;

// Every class that draws, from one definition; the particles' number once made.
class ClassScene {
 public:
  ClassScene() {
    DwrScreenConfig.SizeX = kWidth;
    DwrScreenConfig.SizeY = kHeight;
    DwrFrameResetPacing();
    MainViewSetup();
    CamUpdate();
    room_ = worldtest::HitMesh(worldtest::FloorAndWallBox());  // the floor the drop lands on
    HitSystemInit(0, 8, room_.data(), static_cast<uint32_t>(room_.size()));
    efftest::Block k;
    k.sets.push_back(efftest::TexSet{kOrange, efftest::SpotPack(16, 0x3090FF), 16, 16});
    k.sets.push_back(efftest::TexSet{kBlue, efftest::SpotPack(16, 0xFF8030), 16, 16});
    k.sets.push_back(efftest::TexSet{kWhite, efftest::SolidPack(1, 8, 0x80C0C0C0u), 8, 8});
    k.curves.push_back(efftest::Curve{1, efftest::LineCurve(150.0f, 40.0f)});
    efftest::Definition d{3, 0, EFF_JOINT_WORLD, {}, {}, {}};
    auto add = [&](const Element& e) { d.elements.push_back(e); };
    add(Billboard(kOrange, 140).V3(EL_POS, -380, 170, 0));
    add(Billboard(kBlue, 16).Kind(EFF_PT_STREAK).Size(14, 4).V3(EL_POS, -420, -200, 0).V3(EL_VEL, 14, 12, 0)
            .V3(EL_ACCEL, 0, -0.5f, 0).F32(EL_DRAG, 1.0f).U8(EL_BLEND, PT_BLEND_ADD));
    add(Billboard(kWhite).Kind(EFF_PT_LINE).Size(220, 24).V3(EL_POS, -60, 230, 0).V3(EL_ROT, 0, 0, 35));
    add(Billboard(kWhite).Kind(EFF_PT_SPARK).Size(10, 10).V3(EL_POS, -200, -60, 0).V3(EL_VEL, 18, 22, 0).F32(EL_DRAG, 1.0f)
            .Colour(255, 240, 120, 255).U8(EL_BLEND, PT_BLEND_ADD));
    add(Billboard(kOrange, 150).Kind(EFF_PT_TILED_SPRITE).V3(EL_POS, 150, 180, 0).U8(EL_CLASS, 10).U8(EL_CLASS + 1, 10));
    add(Billboard(kBlue).Kind(EFF_PT_SCREEN_TRAIL).Size(300, 60).V3(EL_POS, -20, -220, 0).V3(EL_VEL, 16, 10, 0)
            .V3(EL_ACCEL, 0, -1.5f, 0).F32(EL_DRAG, 1.0f).U8(EL_CLASS, static_cast<uint8_t>(-2)));
    add(Billboard(kOrange).Kind(EFF_PT_TRAIL).Size(22, 6).V3(EL_POS, 380, -230, 0).V3(EL_VEL, -9, 18, 0)
            .V3(EL_ACCEL, 0, -1.2f, 0).F32(EL_DRAG, 1.0f).U8(EL_CLASS, 14).U8(EL_BLEND, PT_BLEND_ADD));
    add(Billboard(kWhite).Kind(EFF_PT_STRAND).Size(6, 2).V3(EL_POS, 420, 250, 0).U8(EL_CLASS, 8).F32(0xD8, 16).F32(0xDC, 90)
            .F32(0xE0, 20).V3(0xE4, 1.5f, -2, 0));
    add(Billboard(kWhite).Kind(EFF_PT_BEAM).V3(EL_POS, 450, 330, 150).V3(0xD8, -450, 330, 150).Colour(120, 255, 160, 255)
            .U8(EL_BLEND, PT_BLEND_ADD));
    add(Billboard(kBlue, 60).Kind(EFF_PT_REACH).Size(40, 60).V3(EL_POS, 250, -80, 200).U8(EL_CLASS, 4));
    add(Billboard(kOrange, 50).Kind(EFF_PT_DROP).V3(EL_POS, 60, 40, -100).V3(EL_VEL, 0, 3, 0).V3(EL_ACCEL, 0, -1, 0)
            .F32(EL_DRAG, 1.0f).U8(0xFC, 1));
    add(Billboard(kBlue, 50).Kind(EFF_PT_CURVE_PATH).V3(EL_POS, -300, 0, 100).U8(EL_CLASS, 1).U8(EL_CLASS + 1, 1)
            .U8(EL_CLASS + 2, PT_PATH_LOOP).U32(0xCC, 1));
    add(Billboard(kOrange, 90).Kind(EFF_PT_LENS_FLARE).V3(EL_POS, 0, 40, -300).U8(EL_BLEND, PT_BLEND_ADD));
    add(Billboard(kWhite).Kind(EFF_PT_SCREEN_LAYER).Joint(248).Size(40, 28).V3(EL_POS, 470, 8, 0).Colour(255, 255, 255, 160));
    add(Billboard(kBlue, 60).Kind(EFF_PT_SCREEN_WRAP).Joint(248).V3(EL_POS, 44, 400, 0));
    count_ = static_cast<uint32_t>(d.elements.size());
    k.definitions.push_back(d);
    block_ = efftest::EffBlock(k);
    registered_ = EffDataRegister(block_.data(), uint32_t(block_.size()), 1, 0) == 1;
    EffSetPrewarmFrames(0);
    EffSpawn(nullptr, -1, nullptr, nullptr, 1, 3, 0, 0, nullptr, nullptr);
    for (int i = 0; i < 16; ++i) {
      EffUpdateAll();
      EffParticleUpdateAll();
    }
  }
  bool Registered() const { return registered_; }
  uint32_t Count() const { return count_; }

 private:
  std::vector<uint8_t> block_, room_;
  bool registered_ = false;
  uint32_t count_ = 0;
};

class ClassSceneTest : public efftest::EffectSystem {
 protected:
  ScreenConfigScope config_;
};

TEST_F(ClassSceneTest, EveryDrawnClassReachesTheBackendExactlyAsRecorded) {
  RecordedDwrDevice device(kWidth, kHeight);
  ASSERT_TRUE(device.Created());
  ClassScene scene;
  ASSERT_TRUE(scene.Registered());
  uint32_t made = 0;
  for (uint32_t i = 0; i < EffParticleCapacity(); ++i)
    made += (EffParticleAt(i)->state & PTS_LIVE) && EffParticleAt(i)->type != EFF_PT_TRAIL_BUFFER;
  EXPECT_EQ(made, scene.Count());
  efftest::RegisterEffectFrame();
  const EffNodeCounts n = EffNodeCountsGet();
  EXPECT_GT(n.worldQuads, 40u);  // the segments, tiles, beam sides and billboards
  EXPECT_EQ(n.sprites, 1u + 1u + 2u);  // the flare, the layer, the wrap twice
  EXPECT_GE(n.largeNodes, 2u);         // the spark's strip and the strand's
  device.Take();
  device.Backend().EnableVertexLog(true);
  DwrTheDevice().Clear();
  DwrFrameDraw(GameMainNodeList());
  const std::vector<std::string> log = device.Take();
  golden::ExpectLog(log, golden::Path(__FILE__, "classes.log"));
}

TEST_F(ClassSceneTest, EveryDrawnClassOnScreen) {
  if (!testing_d3d::OpenGlWindow(kWidth, kHeight)) GTEST_SKIP() << "no offscreen GL context";
  DwrDeviceParams params;
  params.width = kWidth;
  params.height = kHeight;
  ASSERT_EQ(DwrTheDevice().SetParams(params), 1);
  std::vector<uint32_t> pixels;
  {
    ClassScene scene;
    ASSERT_TRUE(scene.Registered());
    efftest::DrawEffectFrame();
    pixels = golden::BackBuffer(kWidth, kHeight);
  }
  EffTexturesReleaseAll();
  DwrTheDevice().Release();
  testing_d3d::CloseGlWindow();
  int lit = 0;
  for (uint32_t p : pixels) lit += (p & 0xFFFFFF) > 0x101010;
  EXPECT_GT(lit, 800);
  golden::ExpectPicture(pixels, kWidth, kHeight, golden::Path(__FILE__, "classes.argb"));
}

}  // namespace

}  // namespace effect_particle_classes_scene_test
