// Shared by the effect system's fuzz targets: the platform on the recording backend, the main view
// and a camera at (0, 200, -1000) looking at the origin, the model pools with an owner of two joints,
// the room-object pool the effect objects take, the particle types; and one frame drawn.
#pragma once

#include <memory>
#include <vector>

#include "dwr/entry/dwr_frame.h"
#include "dwr/render/dwr_device.h"
#include "effect/eff_frame.h"
#include "fuzz/world_fuzz.h"
#include "host/d3d/backend_record.h"
#include "host/d3d/device.h"
#include "host/host.h"
#include "prog/effect/data/eff_system.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/draw/frustum.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/camera_view.h"
#include "world/world_fixtures.h"

namespace effectfuzz {

inline RoomObjectPool& Objects() {
  static RoomObjectPool pool;
  return pool;
}

// The owner the targets spawn effects on.
inline ModelObject* SetUpOnce() {
  worldfuzz::HeapOnce();
  host::Install(host::CreateNullPlatform());
  host::d3d::SetBackendFactory([] { return std::unique_ptr<host::d3d::Backend>(host::d3d::CreateRecordingBackend()); });
  DwrDeviceParams params;
  params.width = 160;
  params.height = 120;
  DwrTheDevice().SetParams(params);
  MainViewSetup();
  FrustumInit();
  const Vec4 eye{0, 200, -1000, 1}, target{0, 0, 0, 1};
  CamBlockSet(&g_SystemWork->camera, &eye, &target, 0.0f, 50.0f);
  CamUpdate();
  ModelPoolsSelect(0);
  g_PartPools[0].Init(512);
  g_DataPools[0].Init(64);
  static std::vector<uint8_t> model = worldtest::ModelBin({{255, 0, 0, 0}, {0, 0, 50, 0}}), pack = worldtest::TexturePack();
  static ModelObject owner;
  ModelSetData(&owner, model.data(), uint32_t(model.size()), pack.data(), uint32_t(pack.size()));
  owner.MatrixUpdate();
  g_RoomObjectPool = &Objects();
  EffSoftReset();
  return &owner;
}

inline void DrawFrame() {
  efftest::DrawEffectFrame();
  for (int n = 0; n < OFFSCREEN_NODE_LISTS; ++n) OffscreenNodeListGet(n)->Clear();
}

}  // namespace effectfuzz
