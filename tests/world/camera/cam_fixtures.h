// A fixture with a player model and the room camera started on a built block (cam_blocks.h).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/camera/cam_data.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/camera_view.h"
#include "runtime/work_records_kept.h"
#include "world/camera/cam_blocks.h"
#include "world/model_pools.h"

namespace camtest {

inline void ExpectNear(const Vec4& a, const Vec4& b, float tol = 0.01f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// A checked block of one area everywhere with one setting.
struct OneSetting {
  std::vector<uint8_t> bytes;
  CamData data;
  CamSetting setting;

  explicit OneSetting(const Setting& s) {
    bytes = Block({AreaOf(0, 0, {P(0, 0, 0)}, 0)}, {s});
    EXPECT_EQ(CamDataCheck(&data, bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
    setting = CamSettingRead(&data, CamEntrySetting(&data, CamEntryAt(&data, 0)));
  }
};

// A player with 34 joints: part 1 at 1200 above the feet, part 4 the chest, parts 32 and 33 the eyes.
class CameraRoom : public worldtest::ModelPools {
 protected:
  void SetUp() override {
    ModelPools::SetUp();
    WorkRecordsClear();
    std::vector<worldtest::Joint> joints(34, worldtest::Joint{0, 0, 0, 0});
    joints[0] = {255, 0, 0, 0};
    joints[1] = {0, 0, 1200, 0};
    joints[2] = {0, 0, 1300, 0};
    joints[4] = {0, 0, 1500, 0};
    joints[32] = {0, -30, 1650, 40};
    joints[33] = {0, 30, 1650, 40};
    ASSERT_NE(Bind(&player_, joints), nullptr);
    g_PlayerUnit = &player_;
    Place(0, 0, 0);
    g_CamController = CamController{};
    g_CamSmoother = CamSmoother{};
    g_PadChannels[0] = PadChannel{};
    g_PadWork = PadWork{};
    HitSystemInit(0, 4, nullptr, 0);  // no walls
    HitSystemInit(1, 4, nullptr, 0);
  }
  void TearDown() override {
    CamMoverDestroy();
    g_PadChannels[0] = PadChannel{};
    g_PadWork = PadWork{};
    g_PlayerUnit = nullptr;
    CamDataInstall(nullptr, 0);
    g_CamController = CamController{};  // off again for the other tests' frames
    g_CamSmoother = CamSmoother{};
  }
  // Moves the player (and its skeleton) to a place and a yaw.
  void Place(float x, float z, float yaw, float y = 0.0f) {
    player_.position = P(x, y, z);
    player_.rotation = Vec4{0.0f, yaw, 0.0f, 0.0f};
    player_.Update();
  }
  // Part 1's height above the feet.
  void Crouch(float height) {
    ModelGetJoint(&player_, 1)->position.y = height;
    player_.Update();
  }
  void Start(const std::vector<uint8_t>& block) {
    block_ = block;
    CamDataInstall(block_.data(), static_cast<uint32_t>(block_.size()));
    CamInitRoom();
  }

  ModelObject player_;
  std::vector<uint8_t> block_;
  WorkRecordsKept kept_;
};

}  // namespace camtest
