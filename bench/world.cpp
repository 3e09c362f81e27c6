// The world core's per-frame work: collision queries against a room-sized mesh (two objects of 5,000
// triangles each) through the rectangle trees, beside a brute-force scan of the same triangles; and
// MotUpdate for 60 models of 40 joints.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "prog/world/collision/hit_system.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/view/camera_view.h"
#include "world/work_heap.h"
#include "world/world_fixtures.h"

namespace {

// Times collision queries on two adjoining terrains and motion updates on a crowd of models. The
// terrain builder feeds a room that is made once and shared by the collision benchmarks, which
// step through the same stored queries, so the tree and scan timings cover the same input. The
// line benchmark first checks the tree's answers against the scan, outside the timed loop. The
// motion benchmark sets up its own pools, model and animation on the same work heap.
constexpr int kGrid = 50;          // quads per side of one object's terrain: 5,000 triangles
constexpr float kCell = 100.0f;
constexpr int kLeafCells = 5;      // a leaf covers 5 x 5 quads
constexpr int kQueries = 512;

void HeapOnce() { worldtest::WorkHeapOnce(64u << 20); }

// The two waves add up to at most 70 either way, so the surface stays well inside the -200 to 200
// span of the line queries.
float Height(float x, float z) { return 40.0f * std::sin(x * 0.003f) + 30.0f * std::cos(z * 0.004f); }

// A hilly terrain of kGrid x kGrid quads from (x0, z0), its triangles in leaves of 5 x 5 quads.
worldtest::MeshShape Terrain(float x0, float z0) {
  worldtest::MeshShape s;
  for (int j = 0; j <= kGrid; ++j)
    for (int i = 0; i <= kGrid; ++i) {
      const float x = x0 + i * kCell, z = z0 + j * kCell;
      s.vertices.push_back(Vec4{x, Height(x, z), z, 1});
    }
  // Vertices lie row by row, 51 to a row, so at(2, 1) is 53. The 2,601 vertices fit the 16-bit
  // index.
  auto at = [](int i, int j) { return static_cast<uint16_t>(j * (kGrid + 1) + i); };
  for (int j = 0; j < kGrid; ++j)
    for (int i = 0; i < kGrid; ++i) {
      // Both triangles share the diagonal from (i, j) to (i + 1, j + 1) and wind the same way.
      // They are pushed as a pair, so quad (i, j) owns triangles 2 * (j * kGrid + i) and the one
      // after; the leaf lists below rely on this order.
      s.triangles.push_back({{at(i, j), at(i, j + 1), at(i + 1, j + 1)}});
      s.triangles.push_back({{at(i, j), at(i + 1, j + 1), at(i + 1, j)}});
    }
  for (int lj = 0; lj < kGrid; lj += kLeafCells)
    for (int li = 0; li < kGrid; li += kLeafCells) {
      // kLeafCells must divide kGrid, or the last leaves would name quads past the edge. Each of
      // the 100 leaves lists 50 triangles; the one at li = 5, lj = 0 begins with triangle 10.
      worldtest::MeshLeaf leaf{x0 + li * kCell, z0 + lj * kCell, kLeafCells * kCell, kLeafCells * kCell, {}};
      for (int j = lj; j < lj + kLeafCells; ++j)
        for (int i = li; i < li + kLeafCells; ++i)
          for (int k = 0; k < 2; ++k) leaf.groups[0].push_back(static_cast<uint16_t>(2 * (j * kGrid + i) + k));
      s.leaves.push_back(leaf);
    }
  return s;
}

// Holds the mesh bytes handed to the collision system together with the end points of the queries,
// index q of from pairing with index q of to.
struct Room {
  std::vector<uint8_t> halves[2];
  std::vector<Vec4> from, to;
};

Room& TheRoom() {
  // The static keeps the mesh buffers alive for the whole process. Returning r by move or elision
  // leaves the vectors' heap storage in place, so the pointers passed on below stay good.
  static Room room = [] {
    HeapOnce();
    Room r;
    r.halves[0] = worldtest::HitMesh(Terrain(0, 0));
    // The second terrain starts at x = 5000, where the first one ends, so together they cover
    // 10,000 by 5,000.
    r.halves[1] = worldtest::HitMesh(Terrain(kGrid * kCell, 0));
    HitSystemInit(0, 4, r.halves[0].data(), static_cast<uint32_t>(r.halves[0].size()));
    HitObjCreate(&HitSysSat, r.halves[1].data(), static_cast<uint32_t>(r.halves[1].size()), nullptr, nullptr, 0);
    // A fixed seed gives every benchmark in a run, and repeated runs with the same C library, the
    // same queries.
    std::srand(7);
    auto random = [](float range) { return range * static_cast<float>(std::rand()) / RAND_MAX; };
    for (int q = 0; q < kQueries; ++q) {
      const float x = random(2 * kGrid * kCell), z = random(kGrid * kCell);
      r.from.push_back(Vec4{x, 200, z, 1});
      // The end lies up to 300 to either side of the start in x and z, so a segment that starts
      // near the border can leave the terrain and miss.
      r.to.push_back(Vec4{x + random(600) - 300, -200, z + random(600) - 300, 1});
    }
    return r;
  }();
  return room;
}

// Runs query(q) over the room's queries, one a benchmark iteration.
template <class Query>
void RunQueries(benchmark::State& state, const Query& query) {
  uint32_t q = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(query(q));
    q = (q + 1) % kQueries;
  }
  state.SetItemsProcessed(state.iterations());
}

// Every triangle of every object, no tree: the nearest hit of the segment.
uint32_t BruteLine(const Vec4& from, const Vec4& to, Vec4* nearest) {
  // A miss returns 0 and leaves nearest at the segment's end.
  uint32_t result = 0;
  *nearest = to;
  float best = 1e30f;
  for (uint32_t i = 0; i < HitSysSat.Capacity(); ++i) {
    const BaseObject* unit = HitSysSat.UnitAt(i);
    if (!UnitIsLive(unit)) continue;
    const auto* o = static_cast<const HitObject*>(unit);
    Vec4 a, b;
    // The segment is taken into the object's own space once, which spares transforming each of its
    // triangles; a hit is brought back to world space when it is kept.
    MtxApplyPoint(&o->inverse, &from, &a);
    MtxApplyPoint(&o->inverse, &to, &b);
    for (uint32_t t = 0; t < o->mesh.triangleCount; ++t) {
      Vec4 p;
      const uint32_t v = HitLineTriangle(HitTriangleLoad(o->mesh, t), a, b, 0, 0, 0, &p);
      const float d = (p.x - a.x) * (p.x - a.x) + (p.y - a.y) * (p.y - a.y) + (p.z - a.z) * (p.z - a.z);
      if (v && d < best) best = d, result = v, MtxApplyPoint(&o->world, &p, nearest);
    }
  }
  return result;
}

void BM_LineNearestTree(benchmark::State& state) {
  Room& r = TheRoom();
  // The tree finds what the scan finds.
  for (int i = 0; i < kQueries; ++i) {
    Vec4 a, b;
    const bool tree = HitCheckLineNearest(&HitSysSat, &r.from[i], &r.to[i], &a, nullptr, 0, 0) != 0;
    const bool scan = BruteLine(r.from[i], r.to[i], &b) != 0;
    // Positions are compared even when both miss, and the tolerance is on the sum of the three
    // axis differences.
    if (tree != scan || std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) > 0.01f) {
      state.SkipWithError("the tree and the scan disagree");
      return;
    }
  }
  RunQueries(state, [&](uint32_t q) {
    Vec4 p;
    return HitCheckLineNearest(&HitSysSat, &r.from[q], &r.to[q], &p, nullptr, 0, 0);
  });
}
BENCHMARK(BM_LineNearestTree);

void BM_LineNearestBruteForce(benchmark::State& state) {
  Room& r = TheRoom();
  RunQueries(state, [&](uint32_t q) {
    Vec4 p;
    return BruteLine(r.from[q], r.to[q], &p);
  });
}
BENCHMARK(BM_LineNearestBruteForce);

void BM_FloorHeightTree(benchmark::State& state) {
  Room& r = TheRoom();
  RunQueries(state, [&](uint32_t q) { return HitGetFloorY(&HitSysSat, &r.from[q], nullptr, 600, 100000, 0); });
}
BENCHMARK(BM_FloorHeightTree);

void BM_FloorHeightBruteForce(benchmark::State& state) {
  Room& r = TheRoom();
  RunQueries(state, [&](uint32_t q) {
    const Vec4& p = r.from[q];
    // The same reach as the tree query's 600 and 100000: from a start at y = 200 the segment runs
    // from 800 down to -99,800.
    const Vec4 top{p.x, p.y + 600, p.z, 1}, bottom{p.x, p.y - 100000, p.z, 1};
    Vec4 hit;
    return BruteLine(top, bottom, &hit);
  });
}
BENCHMARK(BM_FloorHeightBruteForce);

void BM_SphereMoveTree(benchmark::State& state) {
  Room& r = TheRoom();
  RunQueries(state, [&](uint32_t q) {
    // A sphere of radius 50 starts with its centre 80 above the ground and is sent 60 down. The
    // slopes change the ground by less than 11 over that move, so the target would sink the sphere
    // into the terrain and the move has to deal with contact.
    const Vec4 from{r.from[q].x, Height(r.from[q].x, r.from[q].z) + 80, r.from[q].z, 1};
    Vec4 target{from.x + 60, from.y - 60, from.z + 30, 1};
    HitMoveSphere(&HitSysSat, nullptr, &from, &target, 50, HIT_QUERY_LINE_TESTS, 0);
    return target.y;
  });
}
BENCHMARK(BM_SphereMoveTree);

// ---- Motion ------------------------------------------------------------------------------------

constexpr int kUnits = 60;
constexpr int kJoints = 40;

void BM_MotUpdate60Units40Joints(benchmark::State& state) {
  HeapOnce();
  ModelPoolsSelect(0);
  // The pools are sized from the counts with some to spare: 60 * 40 + 100 = 2,500 parts and 70
  // data entries.
  g_PartPools[0].Init(kUnits * kJoints + 100);
  g_DataPools[0].Init(kUnits + 10);
  std::vector<worldtest::Joint> joints;
  // Joint 0 has 255 for its parent, and the rest form a binary tree: 1 and 2 hang from 0, 3 and 4
  // from 1, 39 from 19. A parent comes before its children.
  for (int j = 0; j < kJoints; ++j) joints.push_back({static_cast<uint8_t>(j == 0 ? 255 : (j - 1) / 2), 0, 10, 5});
  std::vector<uint8_t> model = worldtest::ModelBin(joints);
  std::vector<uint8_t> pack = worldtest::TexturePack();
  // A 60-frame walk: root translation, and on every joint a rotation track of 9 keys per channel.
  std::vector<worldtest::Track> tracks;
  // Only the third channel moves, by 300 over 60 frames, or 5 a frame.
  tracks.push_back({MOT_TARGET_ROOT_TRANSLATION, 0, {{{0, 0}}, {{0, 0}}, {{0, 0}, {60, 300}}}});
  for (uint8_t j = 0; j < kJoints; ++j) {
    worldtest::Track t{MOT_TARGET_ROTATION, j, {}};
    // Keys fall on frames 0, 7 and so on to 56, inside the 60-frame motion; adding j to the phase
    // gives the joints different curves.
    for (auto& channel : t.channels)
      for (uint16_t k = 0; k <= 8; ++k) channel.push_back({static_cast<uint16_t>(k * 7), 0.3f * std::sin(static_cast<float>(k + j)), 0.01f, -0.01f});
    t.kind = 1;
    tracks.push_back(t);
  }
  std::vector<uint8_t> motionBytes = worldtest::Motion(60, tracks);
  MotionData motion;
  MotionDataBind(&motion, motionBytes.data(), static_cast<uint32_t>(motionBytes.size()), "walk");
  CamResetBlock();
  FrustumInit();
  CamUpdate();
  // Sized in full before any element's address is passed on, since growing the vector later would
  // move the units.
  std::vector<ModelObject> units(kUnits);
  for (int i = 0; i < kUnits; ++i) {
    ModelObject& u = units[i];
    // Ten units to a row, 150 apart; the integer division picks the row, so unit 23 stands at x =
    // -250, z = -300.
    u.position = Vec4{(i % 10) * 150.0f - 700, 0, (i / 10) * -150.0f, 1};
    ModelSetData(&u, model.data(), static_cast<uint32_t>(model.size()), pack.data(), static_cast<uint32_t>(pack.size()));
    // The last argument runs from 0 to 59 over the units, so they do not all begin alike.
    MotSet(&u, &u.motion, &motion, nullptr, 4, MOT_PLAY_LOOP | MOT_PLAY_ROOT_MOTION, i % 60);
  }
  for (auto _ : state)
    for (ModelObject& u : units) benchmark::DoNotOptimize(MotUpdate(&u));
  // Items count single unit updates, 60 to an iteration, while frames/s counts whole passes over
  // the crowd.
  state.SetItemsProcessed(state.iterations() * kUnits);
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MotUpdate60Units40Joints);

}  // namespace
