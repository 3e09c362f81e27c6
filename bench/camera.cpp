// The room camera's per-frame work: the whole camera frame (CamUpdate) on a room of 255 camera areas,
// with the player held in one area (the hysteresis test) or stepping between the last two areas each
// frame (both walks over every entry), for quad and 8-point polygon areas; the follow camera alone;
// and the check of the 255-area block.
#include <benchmark/benchmark.h>

#include <vector>

#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/camera/cam_data.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/camera_view.h"
#include "world/camera/cam_blocks.h"
#include "world/work_heap.h"

namespace {

constexpr int kAreas = 255;
constexpr float kCell = 1000.0f;

// 255 areas in a 16 x 16 grid of cells, each with a tracking setting; quads or octagons.
std::vector<uint8_t> GridRoom(bool polygons) {
  std::vector<camtest::Entry> entries;
  std::vector<camtest::Setting> settings;
  for (int i = 0; i < kAreas; ++i) {
    const float x0 = (i % 16) * kCell, z0 = (i / 16) * kCell;
    camtest::Entry e;
    e.area.group = 1, e.area.id = static_cast<uint8_t>(i);
    if (polygons) {
      const float c = 0.3f * kCell;
      e.area.points = {camtest::P(x0 + c, 0, z0),         camtest::P(x0, 0, z0 + c),
                       camtest::P(x0, 0, z0 + kCell - c), camtest::P(x0 + c, 0, z0 + kCell),
                       camtest::P(x0 + kCell - c, 0, z0 + kCell), camtest::P(x0 + kCell, 0, z0 + kCell - c),
                       camtest::P(x0 + kCell, 0, z0 + c), camtest::P(x0 + kCell - c, 0, z0)};
    } else {
      e.area.points = camtest::Square(x0, z0, x0 + kCell, z0 + kCell);
    }
    e.setting = i;
    entries.push_back(e);
    settings.push_back(camtest::Keyed(static_cast<uint8_t>(i), 1, 1, camtest::P(x0, 3000, z0 - 2000),
                                      camtest::P(x0, 0, z0), camtest::P(0, 0, 0)));
  }
  return camtest::Block(entries, settings);
}

struct Room {
  std::vector<uint8_t> block;
  ModelObject player;

  explicit Room(std::vector<uint8_t> b) : block(std::move(b)) {
    worldtest::WorkHeapOnce(16u << 20);
    HitSystemInit(0, 2, nullptr, 0);
    HitSystemInit(1, 2, nullptr, 0);
    StatFlagSet(CAM_STAT_NO_WATER_LOW);  // no low check: the player has no skeleton here
    g_PlayerUnit = &player;
    Move(0);
    CamDataInstall(block.empty() ? nullptr : block.data(), static_cast<uint32_t>(block.size()));
    CamInitRoom();
  }
  ~Room() {
    CamMoverDestroy();
    g_PlayerUnit = nullptr;
    CamDataInstall(nullptr, 0);
  }
  // Into the middle of area n.
  void Move(int n) {
    player.position = Vec4{(n % 16 + 0.5f) * kCell, 0.0f, (n / 16 + 0.5f) * kCell, 1.0f};
    player.CalcMatrix();
  }
};

void BM_CameraFrameHeld(benchmark::State& state) {
  Room room(GridRoom(state.range(0) != 0));
  room.Move(kAreas - 1);
  for (auto _ : state) CamUpdate();
  state.SetLabel(state.range(0) ? "octagons" : "quads");
}
BENCHMARK(BM_CameraFrameHeld)->Arg(0)->Arg(1);

void BM_CameraFrameStepping(benchmark::State& state) {
  Room room(GridRoom(state.range(0) != 0));
  int n = 0;
  for (auto _ : state) {
    room.Move(kAreas - 1 - (n++ & 1));
    CamUpdate();
  }
  state.SetLabel(state.range(0) ? "octagons" : "quads");
}
BENCHMARK(BM_CameraFrameStepping)->Arg(0)->Arg(1);

void BM_FollowCameraFrame(benchmark::State& state) {
  Room room(camtest::Block({}, {}, {}, "EMPT"));
  for (auto _ : state) CamUpdate();
}
BENCHMARK(BM_FollowCameraFrame);

void BM_CameraDataCheck(benchmark::State& state) {
  worldtest::WorkHeapOnce(16u << 20);
  std::vector<uint8_t> block = GridRoom(true);
  CamData d;
  for (auto _ : state) benchmark::DoNotOptimize(CamDataCheck(&d, block.data(), static_cast<uint32_t>(block.size())));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(block.size()));
}
BENCHMARK(BM_CameraDataCheck);

}  // namespace
