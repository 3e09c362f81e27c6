// Fuzz target for "EAR" area lists: the input is the block, set as the room's list beside area-list
// rows of bank 1 for every area group and the whole room; the room-wide effects start with their
// pre-run, then 30 room frames run the area effects while the player walks a circle through the room,
// and the shelter, weather and group queries are asked at the point. However many areas the block
// claims and whatever its shapes and ids, nothing may be read past it.
#include <cmath>
#include <cstdint>
#include <vector>

#include "effect/eff_blocks.h"
#include "fuzz/effect_fuzz.h"
#include "fuzz/fuzz_seeds.h"
#include "prog/effect/area/eff_area.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/player/eff_player.h"
#include "prog/runtime/memory/sys_flag.h"

namespace {

constexpr int kFrames = 30;
std::vector<uint8_t> g_rows;

// Rows of effect-area groups 0 to 33 for area groups 0 to 33, and one for the whole room.
std::vector<uint8_t> Rows() {
  efftest::Block k;
  k.sets.push_back(efftest::TexSet{1, efftest::SolidPack(1, 4, 0x80FFFFFFu), 4, 4});
  for (uint8_t g = 0; g < 34; ++g) {
    efftest::Definition d{g, 0, EFF_JOINT_WORLD, {}, {}, {efftest::Billboard(1)}};
    d.areaGroup = g;
    k.areas.push_back(d);
  }
  efftest::Definition room{0, 0, EFF_JOINT_WORLD, {}, {}, {efftest::Billboard(1)}};
  room.areaGroup = EFF_AREA_ROOM_WIDE;
  k.areas.push_back(room);
  return efftest::EffBlock(k);
}

void WriteSeeds(const char* folder) {
  FuzzWriteSeed(folder, "areas", efftest::AreaList({efftest::Area{3, 0, -1000, -1000, 0, 1000},
                                                    efftest::Area{5, EFF_AREA_SHELTERED, 0, -1000, 1000, 1000},
                                                    efftest::Area{40, 0, -200, -200, 200, 200}}));
  FuzzWriteSeed(folder, "claims", efftest::AreaList({efftest::Area{1, 0, -500, -500, 500, 500}}, 4000));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  effectfuzz::SetUpOnce();
  g_rows = Rows();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> ear(data, data + size);  // exactly on the heap: a read past it is caught
  if (!EffSystemInit() || !EffPoolCreate(350) || !EffTableCreate(256)) return 0;
  EffSetPrewarmFrames(0);
  if (EffDataRegister(g_rows.data(), uint32_t(g_rows.size()), 1, 0) == 1) {
    EffAreaListSet(ear.data(), static_cast<uint32_t>(ear.size()));
    EffAreaSpawnGroup(1, EFF_AREA_ROOM_WIDE, 1, 0, 47, 1);
    StatFlagSet(STAT_FLAG_EFF_WEATHER);
    for (int f = 0; f < kFrames; ++f) {
      const float a = static_cast<float>(f) * 0.4f;
      const Vec4 at{std::sin(a) * 900.0f, static_cast<float>(f * 20 - 300), std::cos(a) * 900.0f, 1.0f};
      PlPositionSet(&at);
      if (f == 10) EffAreaGroupSet(3, 0);
      if (f == 20) EffAreaGroupSet(3, 1);
      EffAreaForceGroups(f > 25 ? 0x80000001u : 0u);
      EffFrame();
      EffAreaSheltered(&at);
      EffWeatherExposed(&at);
      EffAreaGroupContains(&at, static_cast<uint32_t>(f));
    }
    StatFlagClear(STAT_FLAG_EFF_WEATHER);
    PlPositionSet(nullptr);
  }
  EffKillEverything();
  EffDataRelease(1, 0);
  return 0;
}
