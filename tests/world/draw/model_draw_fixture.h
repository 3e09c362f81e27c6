// Skinned characters drawn the way the game draws them: a world-core model object with a three-joint
// skeleton per character, each with an instance of one shared tube model (three bones keyed 00 to 02),
// seen by the room camera through the render view, registered with ModelDrawRegister, the ordering
// tables run and the main node list drawn. Needs the work heap and a device.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "dwr/entry/dwr_config.h"
#include "dwr/entry/dwr_frame.h"
#include "dwr/render/dwr_device.h"
#include "dwr/render/model/dwr_model.h"
#include "dwr/render/model/x_fixture.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/draw/frustum.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/draw/model_draw.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/view/camera_view.h"
#include "prog/world/view/cam_shake.h"
#include "world/world_fixtures.h"

namespace drawtest {

constexpr int kWidth = 128, kHeight = 96;
constexpr float kJoint = 60.0f;  // console units between the joints (0.6 in PC units)

class Characters {
 public:
  // `count` characters in rows of eight along x, 120 apart, each bent at its middle joint.
  explicit Characters(int count, int width = kWidth, int height = kHeight, int rings = 9, int sides = 10) {
    DwrPlatformSettings.vertexShaderEnable = 1;
    DwrScreenConfig.SizeX = width;
    DwrScreenConfig.SizeY = height;
    DwrFrameResetPacing();
    MainViewSetup();
    g_ViewNear = 100.0f;
    g_ViewFar = 1000000.0f;
    CamShakeReset();
    CamResetBlock();
    FrustumInit();
    const float back = count > 2 ? 1200.0f : 320.0f;  // a crowd is seen from farther away
    const Vec4 eye{0, 70 + back * 0.2f, -back, 1}, target{0, 60, count > 2 ? 300.0f : 0.0f, 1};
    CamBlockSet(&g_SystemWork->camera, &eye, &target, 0.0f, 50.0f);
    CamUpdate();

    tree_.File("tube.x", xfix::SkinnedTube(3, rings, sides, kJoint * 0.01f, 0.22f));
    ModelPoolsSelect(0);
    g_PartPools[0].Init(uint32_t(count) * 3 + 8);
    g_DataPools[0].Init(uint32_t(count) + 8);
    block_ = worldtest::ModelBin({{255, 0, 0, 0}, {0, 0, kJoint, 0}, {1, 0, kJoint, 0}});
    pack_ = worldtest::TexturePack();
    for (int i = 0; i < count; ++i) {
      auto o = std::make_unique<ModelObject>();
      ModelSetData(o.get(), block_.data(), uint32_t(block_.size()), pack_.data(), uint32_t(pack_.size()));
      ModelPmdAttach(tree_.Host("tube.x"), o.get(), nullptr, MODEL_PMD_CLASS_ROOM);
      const int column = i % 8, row = i / 8;
      o->position = Vec4{-120.0f * 3.5f * (count > 1 ? 1.0f : 0.0f) + 120.0f * column, 0, 200.0f * row, 1};
      if (count == 2) o->position = Vec4{i == 0 ? -60.0f : 70.0f, 0, i == 0 ? 0.0f : 150.0f, 1};
      o->volume.size = Vec4{40, 80, 40, 0};
      ModelGetJoint(o.get(), 1)->rotation.z = i % 2 ? -0.7f : 0.5f;
      o->MatrixUpdate();
      objects_.push_back(std::move(o));
    }
  }
  ~Characters() {
    objects_.clear();
    ModelPmdReleaseAll();
    DwrPlatformSettings.vertexShaderEnable = 0;
  }
  Characters(const Characters&) = delete;
  Characters& operator=(const Characters&) = delete;

  // The frame's registrations and ordering-table run: the main view's environment first.
  void Register() {
    DrawRegisterReset();
    ModelDrawFrameReset();
    GameNodeListsClear();
    GameNodeListGet(0)->Add(0, &g_RenderViews[0].env);
    for (auto& o : objects_) ModelDrawRegister(o.get());
    for (uint32_t t = 0; t < OT_RUN_TABLES; ++t) DrawRegisterRun(t);
  }
  void Draw() {
    DwrTheDevice().Clear();
    DwrFrameDraw(GameMainNodeList());
  }
  void Frame() {
    Register();
    Draw();
  }

  ModelObject& Object(int i) { return *objects_[size_t(i)]; }
  int Count() const { return static_cast<int>(objects_.size()); }

 private:
  DwrTempTree tree_;
  std::vector<uint8_t> block_, pack_;
  std::vector<std::unique_ptr<ModelObject>> objects_;
};

}  // namespace drawtest
