// fuzz-link: demo_content
// Fuzz target for the collision-mesh reader: [table index u8] then a "SAT" block. The block is checked
// and made the room's object 0; a taken room is then queried throughout (lines, floors, sphere moves, a
// moved second object and a unit body's background check).
#include <cstdint>
#include <cstring>
#include <vector>

#include "demo_files.h"
#include "fuzz/world_fuzz.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/model_object.h"
#include "world/world_fixtures.h"

namespace {

void WriteSeeds(const char* folder) {
  std::vector<uint8_t> room = {0};
  const auto mesh = worldtest::HitMesh(worldtest::FloorAndWallBox());
  room.insert(room.end(), mesh.begin(), mesh.end());
  worldfuzz::WriteSeed(folder, "room", room);
  std::vector<uint8_t> table = {1, 0x80, 0, 0, 0, 12, 0, 0, 0, 12, 0, 0, 0};
  table.insert(table.end(), mesh.begin(), mesh.end());
  worldfuzz::WriteSeed(folder, "table", table);
  int n = 0;  // the demo rooms' floors and walls
  for (const char* tag : {"SAT", "EAT"})
    for (const std::vector<uint8_t>& block : demo::RoomBlocks(tag)) {
      std::vector<uint8_t> in = {0};
      in.insert(in.end(), block.begin(), block.end());
      worldfuzz::WriteSeed(folder, ("demo" + std::to_string(n++)).c_str(), in);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  worldfuzz::SeedsAndExit(WriteSeeds);
  worldfuzz::HeapOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  std::vector<uint8_t> block(data + 1, data + size);  // exact, so any access past it is caught
  const uint32_t index = data[0];
  HitMeshView view;
  const uint8_t* p = block.empty() ? nullptr : block.data();
  const uint32_t n = static_cast<uint32_t>(block.size());
  if (!HitMeshCheck(p, n, index, "fuzz", &view)) return 0;
  if (HitSystemInit(0, 4, p, n) != ROOM_BLOCK_TAKEN && index == 0) return 0;
  const Vec4 position{10, 20, 30, 1}, rotation{0.3f, 1.1f, -0.2f, 0};
  HitObjCreate(&HitSysSat, p, n, &position, &rotation, index);
  const Vec4 points[] = {{0, 100, 0, 1}, {1000, 100, 0, 1}, {-300, 40, 250, 1}, {0, -500, 0, 1}, {123, 7, -900, 1}};
  for (const Vec4& a : points)
    for (const Vec4& b : points) {
      Vec4 hit, normal;
      const uint8_t* ref = nullptr;
      HitCheckLine(&HitSysSat, &a, &b, &hit, &normal, 0, 0);
      HitCheckLine(&HitSysSat, &a, &b, nullptr, nullptr, HIT_QUERY_WALL_GROUP, 0);
      HitCheckLineNearest(&HitSysSat, &a, &b, &hit, &ref, HIT_QUERY_FLOOR_GROUPS, 0);
      if (ref) HitNormalAt(ref);
      HitGetFloorY(&HitSysSat, &a, &ref, 600, 100000, 0);
      Vec4 target = b;
      HitMoveSphere(&HitSysSat, &normal, &a, &target, 50, HIT_QUERY_LINE_TESTS, 0);
      target = b;
      HitSweepBody(&HitSysSat, &normal, &a, &target, 80, 0x301, 0);
    }
  ModelObject unit;
  unit.prevPosition = points[0];
  unit.position = points[1];
  HitBodyInit(&unit.body, 0, 0, 0, 50, 100, 0, 100, 0, 0, 0);
  HitBodyCheckBg(&HitSysSat, &unit, 0);
  unit.body.flags |= HIT_BODY_BOX;
  HitBodyCheckBox(&unit);
  return 0;
}
