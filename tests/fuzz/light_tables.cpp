// fuzz-link: demo_content
// Fuzz target for the light tables: the input is installed as the room's light table (upgraded on a copy
// when its version is older) and as the default one, also serving as the light curve pack; every
// environment it names is applied with and without fade, its lights are added in each way, the lights
// run for a few frames, and lights are chosen for a model of each range shape and collected for the
// particles and the shadows.
#include <cstdint>
#include <vector>

#include "demo_files.h"
#include "effect/light/light_table_builder.h"
#include "fuzz/world_fuzz.h"
#include "prog/effect/light/light_manager.h"
#include "prog/effect/light/light_select.h"
#include "prog/world/objects/model_object.h"

namespace {

using lighttest::Env;
using lighttest::Rec;

void WriteSeeds(const char* folder) {
  Env e;
  const uint8_t fog[4] = {40, 50, 60, 128};
  e.Fog(2, 100.0f, 2000.0f, fog).U8(LIGHT_ENV_FADE_FRAMES, 4).U8(LIGHT_ENV_SHADING, 9);
  for (uint8_t routine : {0, 1, 2, 3, 4, 5, 6, 7, 8, 16}) {
    Rec r;
    r.routine = routine;
    r.type = static_cast<uint8_t>(routine % 7);
    r.range = 500.0f;
    r.attachKind = static_cast<uint8_t>(routine % 5);
    r.clearance = routine == 3 ? 20 : 0;
    r.ParamF(0, 0.5f).ParamF(4, 0.25f).ParamF(8, 1.0f);
    r.params[12] = 0;
    e.lights.push_back(r);
  }
  worldfuzz::WriteSeed(folder, "current", lighttest::Table({e, std::nullopt, e}));
  worldfuzz::WriteSeed(folder, "version36", lighttest::Table({e, e}, 36));
  Env many = e;
  many.countOverride = 1000;
  worldfuzz::WriteSeed(folder, "overlong", lighttest::Table({e, many}, 30));
  int n = 0;  // the demo rooms' lights
  for (const std::vector<uint8_t>& block : demo::RoomBlocks("LIT"))
    worldfuzz::WriteSeed(folder, ("demo" + std::to_string(n++)).c_str(), block);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  worldfuzz::SeedsAndExit(WriteSeeds);
  worldfuzz::HeapOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::vector<uint8_t> table(data, data + size);  // an exact copy: reads past it are caught
  const LightTableBlock block{table.empty() ? nullptr : table.data(), static_cast<uint32_t>(size)};
  LightManagerReset(LightRoutinesGet());
  LightCurvePackSet(block.data, block.length);
  LightManagerSetTables(block, block, block, 24);
  LightAddRoomIndependent();
  const uint32_t count = LightTableEnvCount(g_LightManager.tables[1]);
  ModelObject model;
  const Vec4 centre{0, 0, 0, 1}, extent{100, 200, 50, 0};
  ModelVolumeSet(&model.volume, 1, 0, &centre, &extent, 0);
  model.MatrixUpdate();
  for (uint32_t n = 0; n < count && n < 12; ++n) {
    LightSetEnv(static_cast<int>(n), n % 2 ? -1 : 0);
    LightAdd(LIGHT_TABLE_ROOM, static_cast<int>(n), 0, 0);
    LightAddBack(LIGHT_TABLE_ROOM2, static_cast<int>(n), LIGHT_ADD_ALL_AND_HEADER, 0);
    for (int frame = 0; frame < 3; ++frame) LightUpdate();
    for (uint8_t shape = 0; shape < 4; ++shape) {
      model.lightShape = shape;
      model.unitClass = shape == 3 ? 5 : 0;
      LightSelectForModel(&model);
    }
    LightCollectList list;
    LightCollect(&list, 0xFF);
    uint32_t shadows = 0;
    LightShadowList(&shadows);
  }
  LightSubScreenEnter();
  LightAdd(LIGHT_TABLE_DEFAULT, 0, LIGHT_ADD_ALL, 0);
  LightSubScreenLeave(0);
  LightManagerReset(nullptr);
  return 0;
}
