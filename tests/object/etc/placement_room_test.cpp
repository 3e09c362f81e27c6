// A room of placements in the real game loop: room 0x120 of a data folder built here carries a fixed
// camera, a "LIT" table whose environment 0 holds one green light beside the origin, an "ETM" package
// with the device's model, texture and effect data, an "ETS" record that places a climbable device
// (type 6) there, and an "MDT" block. The room load creates the device from its record; with its light
// group set (as a room script sets one) the frame draw chooses the green light for it, and the frame
// after the fade-in (the HUD's layouts draw nothing until they are built) is checked exactly on the
// recording backend of the null host and as a picture on the software rasteriser of the SDL host.
#include <gtest/gtest.h>

#include <algorithm>

#include "dwr/render/golden.h"
#include "dwr/render/model/dwr_model.h"
#include "dwr/render/model/x_fixture.h"
#include "dwr/render/render_fixture.h"
#include "effect/light/light_table_builder.h"
#include "game_loop.h"
#include "object/etc/etc_blocks.h"
#include "prog/effect/light/light_manager.h"
#include "prog/effect/light/light_select.h"
#include "prog/object/device/obj_device.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/world/camera/cam_data.h"
#include "world/camera/cam_blocks.h"

namespace object_etc_placement_room_test {

namespace {

using scenario_test::Bytes;

constexpr float kJoint = 60.0f;

Bytes Lights() {
  lighttest::Env e;
  lighttest::Rec green;
  green.colour[0] = 30, green.colour[1] = 255, green.colour[2] = 60;
  green.position = Vec4{-80, 120, -120, 1};
  e.lights = {green};
  return lighttest::Table({e});
}

Bytes Package() {
  const EtcNames n = EtcTypeNames(6);
  return etctest::NamedPack({{n.model, worldtest::ModelBin({{255, 0, 0, 0}, {0, 0, kJoint, 0}, {1, 0, kJoint, 0}})},
                             {n.texture, worldtest::TexturePack()},
                             {n.effect, efftest::EffBlock(efftest::Block{})}});
}

Bytes RoomFile() {
  Bytes cns(8, 0);
  const camtest::Setting fixed =
      camtest::Keyed(1, CAM_TYPE_FIXED, 1, camtest::P(0, 134, -320), camtest::P(0, 60, 0), camtest::P(0, 0, 0));
  const Bytes cam = camtest::Block({camtest::AreaOf(0, 1, {camtest::P(0, 0, 0)}, 0)}, {fixed});
  const Bytes ets = etctest::Ets({{6, 0, {0, 0, 0, 1}, {0, 0, 0, 0}}});
  return scenario_test::TagFile(
      {{"CNS", cns}, {"CAM", cam}, {"LIT", Lights()}, {"ETM", Package()}, {"ETS", ets}, {"MDT", {1, 0, 0, 0}}});
}

class PlacementRoom : public GameLoop {
 protected:
  static void Boot(bool gl) {
    GameLoop::Boot(gl, [](DwrTempTree& tree) {
      tree.File("st1/r120.dat", scenario_test::Text(RoomFile()));
      tree.File("tube.x", xfix::SkinnedTube(3, 9, 10, kJoint * 0.01f, 0.22f));
      DwrModel tube;
      ASSERT_EQ(tube.Load(tree.Host("tube.x")), 1);
      tree.Dir("XFile/EtcModel");
      ASSERT_EQ(tube.SavePmd(tree.Host("XFile/EtcModel/Et0600.pmd")), 1);
    });
  }
  // The new game's first room with its device, its light group set.
  static ObjDevice* EnterRoom() {
    EnterFirstRoom();
    ObjDevice* device = nullptr;
    EXPECT_EQ(EtcGetDevice(0, &device), 1);
    if (!device) return nullptr;
    EXPECT_NE(device->drawModel, nullptr);
    EXPECT_EQ(device->modelKind, 6);
    device->lightGroup = 0;
    return device;
  }
};

class PlacementRoomRecorded : public PlacementRoom {
 protected:
  static void SetUpTestSuite() { Boot(false); }
};

TEST_F(PlacementRoomRecorded, TheLitDeviceStandsInTheRoomAsRecorded) {
  ObjDevice* device = EnterRoom();
  ASSERT_NE(device, nullptr);
  auto& recorder = testing_d3d::Recorder(DwrSharedDevice);
  std::vector<std::string> log;
  FrameAfterFadeCount(
      20,
      [&] {
        recorder.EnableLog(true);
        recorder.EnableVertexLog(true);
        recorder.ClearLog();
      },
      [&] { log = testing_d3d::Take(DwrSharedDevice); });
  recorder.EnableLog(false);
  recorder.EnableVertexLog(false);
  EXPECT_EQ(device->lights[0], LightPoolNode(0));  // the green light
  EXPECT_EQ(device->lights[1], nullptr);
  EXPECT_EQ(ObjDeviceGetState(device), DEVICE_STANDING);
  EXPECT_EQ(LogLines(log, "drawindexed "), 2);  // the device's two materials
  golden::ExpectLog(log, golden::Path(__FILE__, "placement_room.log"));
}

class PlacementRoomOnScreen : public PlacementRoom {
 protected:
  static void SetUpTestSuite() { Boot(true); }
  void SetUp() override {
    if (!gl_) GTEST_SKIP() << "no offscreen GL context";
    ASSERT_STREQ(DwrSharedDevice->GetBackend().Name(), "gl");
  }
};

TEST_F(PlacementRoomOnScreen, TheLitDeviceStandsInTheRoom) {
  ASSERT_NE(EnterRoom(), nullptr);
  std::vector<uint32_t> pixels;
  FrameAfterFadeCount(20, [] {}, [&] { pixels = golden::BackBuffer(kWidth, kHeight); });
  // The green light colours the device.
  long green = 0, lit = 0;
  for (uint32_t p : pixels) {
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    lit += std::max({r, g, b}) > 0x20;
    green += g - std::max(r, b);
  }
  EXPECT_GT(lit, 100);
  EXPECT_GT(green, 2000);
  golden::ExpectPicture(pixels, kWidth, kHeight, golden::Path(__FILE__, "placement_room.argb"));
}

}  // namespace

}  // namespace object_etc_placement_room_test
