#include "prog/world/collision/hit_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "prog/runtime/draw/room_block.h"
#include "world/world_fixtures.h"

namespace world_collision_hit_system_test {

namespace {

using worldtest::FloorAndWallBox;
using worldtest::MeshShape;

constexpr float kTol = 1e-3f;

class HitSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { room_ = worldtest::HitMesh(FloorAndWallBox()); }
  // HitSysSat sized for a few objects with the room as object 0.
  void LoadRoom() {
    ASSERT_EQ(HitSystemInit(0, 8, room_.data(), static_cast<uint32_t>(room_.size())), ROOM_BLOCK_TAKEN)
        << RoomBlockLastError();
  }
  std::vector<uint8_t> room_;
};

TEST_F(HitSystemTest, FloorHeights) {
  LoadRoom();
  struct Case {
    Vec4 at;
    float floor;
  } cases[] = {
      {{0, 100, 0, 1}, 0.0f},
      {{-999, 0, 999, 1}, 0.0f},
      {{5000, 100, 0, 1}, kHitNoFloor},   // over a hole
      {{0, -700, 0, 1}, kHitNoFloor},     // the floor lies more than 600 above
      {{0, -500, 0, 1}, 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(HitGetFloorY(&HitSysSat, &c.at, nullptr, 600, 100000, 0), c.floor, kTol) << c.at.x;
  const Vec4 at{0, 100, 0, 1};
  const uint8_t* normal = nullptr;
  HitGetFloorY(&HitSysSat, &at, &normal, 600, 100000, 0);
  ASSERT_NE(normal, nullptr);
  EXPECT_NEAR(HitNormalAt(normal).y, 1.0f, kTol);
  EXPECT_NEAR(WorldFloorHeight(&at, 600, 100000), 0.0f, kTol);
}

TEST_F(HitSystemTest, LineTestsAreOneSidedAndReportTheNearestHit) {
  LoadRoom();
  const Vec4 from{0, 100, 0, 1}, to{1000, 100, 0, 1};
  Vec4 p, n;
  const uint32_t hit = HitCheckLine(&HitSysSat, &from, &to, &p, &n, 0, 0);
  EXPECT_TRUE(hit & HIT_ATTR_HIT);
  EXPECT_NEAR(p.x, 200.0f, kTol);
  EXPECT_NEAR(n.x, -1.0f, kTol);
  EXPECT_EQ(n.w, 1.0f);
  // From inside the box (behind the x = 200 face) the ray leaves through the back of x = 400's face.
  const Vec4 inside{300, 100, 0, 1};
  EXPECT_EQ(HitCheckLine(&HitSysSat, &inside, &to, &p, &n, 0, 0), 0u);
  // A segment ending exactly on the face is not a hit; the out point then gets "to".
  const Vec4 onFace{200, 100, 0, 1};
  EXPECT_EQ(HitCheckLineNearest(&HitSysSat, &from, &onFace, &p, nullptr, 0, 0), 0u);
  EXPECT_EQ(p.x, 200.0f);
  const uint8_t* ref = reinterpret_cast<const uint8_t*>(&p);
  const Vec4 away{-500, 100, 0, 1};
  EXPECT_EQ(HitCheckLineNearest(&HitSysSat, &from, &away, &p, &ref, 0, 0), 0u);
  EXPECT_EQ(ref, reinterpret_cast<const uint8_t*>(&p));  // untouched without a hit
  EXPECT_EQ(p.x, -500.0f);
  // Upward through the floor (against its normal): nothing.
  const Vec4 below{0, -50, 0, 1}, above{0, 50, 0, 1};
  EXPECT_EQ(HitCheckLineAny(&HitSysSat, &below, &above, 0, 0), 0u);
  EXPECT_NE(HitCheckLineAny(&HitSysSat, &above, &below, 0, 0), 0u);
}

TEST_F(HitSystemTest, FirstHitInSlotOrderAgainstTheNearest) {
  ASSERT_EQ(HitSystemInit(0, 4, room_.data(), static_cast<uint32_t>(room_.size())), ROOM_BLOCK_TAKEN);
  HitObjDelete(&HitSysSat, static_cast<HitObject*>(HitSysSat.UnitAt(0)));  // leaves slot 0 marked
  // A thin box whose face at x = 0 looks toward -x, placed at x = 600 (slot 1) and x = 300 (slot 2).
  const Vec4 c[4] = {{0, 0, -100, 1}, {10, 0, -100, 1}, {10, 0, 100, 1}, {0, 0, 100, 1}};
  const Vec4 far{600, 0, 0, 1}, nearer{300, 0, 0, 1}, rot{0, 0, 0, 0};
  ASSERT_NE(HitObjCreateProc(&HitSysSat, &far, &rot, c, 500, 0x10, HIT_PROC_WALLS), nullptr);
  ASSERT_NE(HitObjCreateProc(&HitSysSat, &nearer, &rot, c, 500, 0x20, HIT_PROC_WALLS), nullptr);
  const Vec4 from{0, 100, 0, 1}, to{1000, 100, 0, 1};
  EXPECT_TRUE(HitCheckLine(&HitSysSat, &from, &to, nullptr, nullptr, 0, 0) & 0x10);  // first found
  Vec4 p;
  EXPECT_TRUE(HitCheckLine(&HitSysSat, &from, &to, &p, nullptr, 0, 0) & 0x20);  // nearest
  EXPECT_NEAR(p.x, 300.0f, kTol);
}

TEST_F(HitSystemTest, AttributesFlagsAndMasksDecideWhatCounts) {
  MeshShape s = FloorAndWallBox();
  s.triangles[0].attributes = s.triangles[1].attributes = HIT_ATTR_SAT_NEEDS_8000;
  auto block = worldtest::HitMesh(s);
  ASSERT_EQ(HitSystemInit(0, 4, block.data(), static_cast<uint32_t>(block.size())), ROOM_BLOCK_TAKEN);
  const Vec4 above{0, 50, 0, 1}, below{0, -50, 0, 1};
  EXPECT_EQ(HitGetFloorY(&HitSysSat, &above, nullptr, 600, 100000, 0), kHitNoFloor);  // floors too
  EXPECT_EQ(HitCheckLineAny(&HitSysSat, &above, &below, 0, 0), 0u);
  EXPECT_NE(HitCheckLineAny(&HitSysSat, &above, &below, HIT_QUERY_SAT_8000, 0), 0u);
  EXPECT_EQ(HitCheckLineAny(&HitSysSat, &above, &below, HIT_QUERY_SAT_8000, HIT_ATTR_SAT_NEEDS_8000), 0u);  // masked
  // The same attribute means nothing to the shots' system.
  ASSERT_EQ(HitSystemInit(1, 4, block.data(), static_cast<uint32_t>(block.size())), ROOM_BLOCK_TAKEN);
  EXPECT_NE(HitCheckLineAny(&HitSysEat, &above, &below, 0, 0), 0u);
  // Group selection: the wall is in group 3 of both leaves.
  const Vec4 from{0, 100, 0, 1}, to{1000, 100, 0, 1};
  EXPECT_EQ(HitCheckLineAny(&HitSysEat, &from, &to, HIT_QUERY_FLOOR_GROUPS, 0), 0u);
  EXPECT_NE(HitCheckLineAny(&HitSysEat, &from, &to, HIT_QUERY_WALL_GROUP, 0), 0u);
}

TEST_F(HitSystemTest, ObjectsTakePartOnlyWhileLiveAndEnabledAndMoveWithTheirMatrix) {
  LoadRoom();
  const std::vector<uint8_t> before = room_;
  HitObject* second = HitObjCreate(&HitSysSat, room_.data(), static_cast<uint32_t>(room_.size()), nullptr, nullptr, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(room_, before);  // binding writes nothing into the block
  auto* room = static_cast<HitObject*>(HitSysSat.UnitAt(0));
  room->state &= ~HIT_OBJ_ENABLED;  // the room's walls taken out
  const Vec4 origin{0, 100, 0, 1}, p0{1000, 100, 0, 1}, p1{2000, 100, 0, 1};
  EXPECT_NE(HitCheckLineAny(&HitSysSat, &origin, &p0, 0, 0), 0u);  // the second object's box
  const Vec4 moved{1000, 0, 0, 1}, turned{0, 0, 0, 0};
  HitObjSetMatrix(second, &moved, &turned);  // the box now stands at x 1200 to 1400
  EXPECT_EQ(HitCheckLineAny(&HitSysSat, &origin, &p0, 0, 0), 0u);
  Vec4 hit;
  ASSERT_NE(HitCheckLine(&HitSysSat, &p0, &p1, &hit, nullptr, 0, 0), 0u);
  EXPECT_NEAR(hit.x, 1200.0f, kTol);
  HitObjDelete(&HitSysSat, second);
  EXPECT_EQ(HitCheckLineAny(&HitSysSat, &p0, &p1, 0, 0), 0u);
  HitObjDelete(&HitSysSat, reinterpret_cast<HitObject*>(0x1000));  // not one of its objects: nothing
}

// A deleted object keeps its slot until the room load sizes the pool again, however many frames
// sweep: a stale delete of it never reaches an object made later.
TEST_F(HitSystemTest, AStaleDeleteNeverRemovesALaterObject) {
  ASSERT_EQ(HitSystemInit(0, 3, room_.data(), static_cast<uint32_t>(room_.size())), ROOM_BLOCK_TAKEN);
  static_cast<HitObject*>(HitSysSat.UnitAt(0))->state &= ~HIT_OBJ_ENABLED;  // the room's walls out of the way
  const Vec4 c[4] = {{0, 0, 0, 1}, {100, 0, 0, 1}, {100, 0, 100, 1}, {0, 0, 100, 1}};
  const Vec4 from{-100, 50, 50, 1}, to{50, 50, 50, 1};
  HitObject* a = HitObjCreateProc(&HitSysSat, nullptr, nullptr, c, 100, 0, HIT_PROC_BOX);
  ASSERT_NE(a, nullptr);
  HitObjDelete(&HitSysSat, a);
  HitSystemSweep(0);
  HitSystemSweep(0);
  HitObject* b = HitObjCreateProc(&HitSysSat, nullptr, nullptr, c, 100, 0, HIT_PROC_BOX);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b, a);
  HitObjDelete(&HitSysSat, a);  // stale
  EXPECT_TRUE(HitObjTakesPart(b));
  EXPECT_NE(HitCheckLineAny(&HitSysSat, &from, &to, 0, 0), 0u);
  // The pool counts the deleted slot until the next room load frees them all.
  EXPECT_EQ(HitObjCreateProc(&HitSysSat, nullptr, nullptr, c, 100, 0, HIT_PROC_BOX), nullptr);
  ASSERT_EQ(HitSystemInit(0, 3, room_.data(), static_cast<uint32_t>(room_.size())), ROOM_BLOCK_TAKEN);
  EXPECT_TRUE(UnitSlotIsFree(HitSysSat.UnitAt(1)));
  EXPECT_TRUE(UnitSlotIsFree(HitSysSat.UnitAt(2)));
}

TEST_F(HitSystemTest, MeshesBuiltFromCorners) {
  ASSERT_EQ(HitSystemInit(0, 4, room_.data(), static_cast<uint32_t>(room_.size())), ROOM_BLOCK_TAKEN);
  HitSysSat.UnitAt(0)->flags |= UNIT_DELETE_REQUESTED;  // out of the way
  const Vec4 c[4] = {{0, 0, 0, 1}, {100, 0, 0, 1}, {100, 0, 100, 1}, {0, 0, 100, 1}};
  HitObject* panel = HitObjCreateProc(&HitSysSat, nullptr, nullptr, c, 0, 0, HIT_PROC_PANEL);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->mesh.length, 232u);
  EXPECT_TRUE(panel->state & HIT_OBJ_OWNS_MESH);
  const Vec4 over{50, 10, 50, 1};
  EXPECT_NEAR(HitGetFloorY(&HitSysSat, &over, nullptr, 600, 100000, 0), 0.0f, kTol);
  HitObject* box = HitObjCreateProc(&HitSysSat, nullptr, nullptr, c, 50, 0, HIT_PROC_BOX);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->mesh.length, 920u);
  EXPECT_NEAR(HitGetFloorY(&HitSysSat, &over, nullptr, 600, 100000, 0), 50.0f, kTol);  // its top
  HitObject* walls = HitObjCreateProc(&HitSysSat, nullptr, nullptr, c, 50, 0, HIT_PROC_WALLS);
  ASSERT_NE(walls, nullptr);
  EXPECT_EQ(walls->mesh.length, 664u);
  EXPECT_EQ(HitObjCreateProc(&HitSysSat, nullptr, nullptr, c, 50, 0, HIT_PROC_WALLS), nullptr);  // full
  HitObjDelete(&HitSysSat, box);
  EXPECT_FALSE(box->state & HIT_OBJ_OWNS_MESH);
  EXPECT_EQ(box->owned, nullptr);
  HitObjDelete(&HitSysSat, box);  // twice: the mesh is freed once
}

TEST_F(HitSystemTest, SphereAgainstAFace) {
  MeshShape s;
  s.vertices = {{0, 0, 0, 1}, {0, 0, 100, 1}, {100, 0, 0, 1}};
  s.triangles = {{{0, 1, 2}}};
  s.leaves = {{0, 0, 100, 100, {{0}, {}, {}}}};
  auto block = worldtest::HitMesh(s);
  HitMeshView view;
  ASSERT_EQ(HitMeshCheck(block.data(), static_cast<uint32_t>(block.size()), 0, "mesh", &view), 1);
  const HitTriangle t = HitTriangleLoad(view, 0);
  Vec4 b{20, 5, 20, 1};
  EXPECT_EQ(HitSphereTriangle(t, Vec4{20, 50, 20, 1}, &b, 10, 0, 0, 0), 1);  // face: out to r above
  EXPECT_NEAR(b.y, 10.0f, kTol);
  b = Vec4{20, 5, 20, 1};
  EXPECT_EQ(HitSphereTriangle(t, Vec4{20, -50, 20, 1}, &b, 10, 0, 0, 0), 0);  // starting behind: passes
  b = Vec4{50, -5, -5, 1};  // near the edge i0-i2 below the plane: reported, not moved
  EXPECT_EQ(HitSphereTriangle(t, Vec4{50, 50, -5, 1}, &b, 10, 0, 0, 0), 2);
  EXPECT_EQ(b.y, -5.0f);
  b = Vec4{50, 3, -5, 1};
  EXPECT_EQ(HitSphereTriangle(t, Vec4{50, 50, -5, 1}, &b, 10, 0, HIT_QUERY_FACES_ONLY, 0), 0);
  EXPECT_EQ(HitSphereTriangle(t, Vec4{50, 50, -5, 1}, &b, 10, 0, 0, 0), 2);  // above: pushed off the edge
  EXPECT_NEAR(std::sqrt(b.y * b.y + b.z * b.z), 9.9f, 0.01f);
}

TEST_F(HitSystemTest, SurfaceRows) {
  HitSystemSlotParamsSet();
  EXPECT_EQ(HitSysGetSlotParams(&HitSysEat, 0), nullptr);
  const HitSurfaceRow* row2 = HitSysGetSlotParams(&HitSysEat, 2);
  ASSERT_NE(row2, nullptr);
  EXPECT_EQ(row2->lead, 1u);
  int32_t bank = -1, number = -1;
  EXPECT_TRUE(HitRowGetEffect(row2, 5, &bank, &number));  // kinds 1 to 12 take pair 5
  EXPECT_EQ(number, 20);
  EXPECT_TRUE(HitRowGetEffect(row2, 46, &bank, &number));
  EXPECT_EQ(bank, 214);
  EXPECT_EQ(number, 1);
  bank = number = -1;
  EXPECT_FALSE(HitRowGetEffect(row2, 99, &bank, &number));
  EXPECT_EQ(bank, -1);
  HitSurfaceRow update{7, {{214, 0}, {3, 4}, {214, 9}, {214, 9}, {214, 9}, {214, 9}, {214, 9}, {214, 9}}};
  HitSysSetSlotParams(&HitSysEat, 2, &update);
  EXPECT_EQ(row2->lead, 7u);
  EXPECT_EQ(row2->pairs[0][1], 58);  // bank 214 keeps the stored pair
  EXPECT_EQ(row2->pairs[1][0], 3);
  update.pairs[0][1] = 1;  // unless the first number is 1: then every pair is taken
  HitSysSetSlotParams(&HitSysEat, 2, &update);
  EXPECT_EQ(row2->pairs[0][0], 214);
  EXPECT_EQ(row2->pairs[4][1], 9);
  HitSysSetSlotParams(&HitSysEat, 8, &update);  // no such row
  EXPECT_EQ(HitAttrRowIndex(HIT_ATTR_ROW_4 | HIT_ATTR_ROW_1), 5u);
  EXPECT_EQ(HitAttrRowIndex(HIT_ATTR_ROW_2), 2u);
}

TEST_F(HitSystemTest, BadMeshesAreRefusedWithTheirBlock) {
  using Edit = std::function<void(std::vector<uint8_t>&)>;
  const MeshShape base = FloorAndWallBox();
  const uint32_t tris = 20 + 12 * (12 + 10 + 30);
  const uint32_t root = tris + 20 * 10;
  struct Case {
    const char* what;
    Edit edit;
  } cases[] = {
      {"more than 8,191 triangles", [](auto& b) { DwrStoreLE16(&b[10], 8192); }},
      {"arrays past the end", [](auto& b) { DwrStoreLE16(&b[2], 4000); }},
      {"a vertex index past the count", [&](auto& b) { DwrStoreLE16(&b[tris + 2], 12); }},
      {"a normal index past the count", [&](auto& b) { DwrStoreLE16(&b[tris + 6], 10); }},
      {"an edge index past the count", [&](auto& b) { DwrStoreLE16(&b[tris + 8], 30); }},
      {"a leaf triangle past the count", [&](auto& b) { DwrStoreLE16(&b[root + 36 + 36], 10); }},
      {"a next link out of the block", [&](auto& b) { DwrStoreLE32(&b[root + 36 + 32], 0x7FFFFFF0u); }},
      {"a link wrapping past the end", [&](auto& b) { DwrStoreLE32(&b[root + 36 + 32], 0xFFFFFF00u); }},
      {"a leaf listing past the end", [&](auto& b) { DwrStoreLE16(&b[root + 36 + 24], 60000); }},
      {"no root node", [&](auto& b) { b.resize(root + 10); }},
      {"a short header", [](auto& b) { b.resize(12); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> block = worldtest::HitMesh(base);
    c.edit(block);
    HitMeshView view;
    EXPECT_EQ(HitMeshCheck(block.data(), static_cast<uint32_t>(block.size()), 0, "SAT", &view), 0) << c.what;
    EXPECT_EQ(std::string(RoomBlockLastError()).rfind("SAT block: ", 0), 0u) << RoomBlockLastError();
  }
  // A chain of inner nodes deeper than the walk allows, and a shared (cyclic in effect) tree.
  std::vector<uint8_t> deep = worldtest::HitMesh(base);
  deep.resize(root);
  for (int i = 0; i < 70; ++i) {
    deep.resize(deep.size() + 36, 0);
    deep[deep.size() - 36 + 30] = 1;
  }
  deep.resize(deep.size() + 36, 0);
  HitMeshView view;
  EXPECT_EQ(HitMeshCheck(deep.data(), static_cast<uint32_t>(deep.size()), 0, "SAT", &view), 0);
  EXPECT_NE(std::string(RoomBlockLastError()).find("deeper"), std::string::npos);
  // Inner nodes whose next sibling is their own first child: each level would double the walk.
  std::vector<uint8_t> shared = worldtest::HitMesh(base);
  shared.resize(root);
  for (int i = 0; i < 30; ++i) {
    shared.resize(shared.size() + 36, 0);
    shared[shared.size() - 36 + 30] = 1;
    DwrStoreLE32(&shared[shared.size() - 36 + 32], 36);
  }
  shared.resize(shared.size() + 36, 0);
  EXPECT_EQ(HitMeshCheck(shared.data(), static_cast<uint32_t>(shared.size()), 0, "SAT", &view), 0);
  EXPECT_NE(std::string(RoomBlockLastError()).find("visits more than"), std::string::npos);
  // A table whose entry points outside, and a room without its block.
  std::vector<uint8_t> table(12, 0);
  table[0] = 0x80;
  DwrStoreLE32(&table[4], 400);
  EXPECT_EQ(HitMeshCheck(table.data(), 12, 0, "EAT", &view), 0);
  EXPECT_EQ(HitMeshCheck(table.data(), 12, 3, "EAT", &view), 0);
  EXPECT_EQ(HitSystemInit(1, 4, nullptr, 0), ROOM_BLOCK_REFUSED);
  EXPECT_EQ(std::string(RoomBlockLastError()).rfind("EAT block: ", 0), 0u);
  EXPECT_EQ(HitSysEat.LiveHead(), nullptr);
}

TEST_F(HitSystemTest, MeshTablesPickTheirEntry) {
  std::vector<uint8_t> table(12, 0);
  table[0] = 0x81;
  DwrStoreLE32(&table[4], 12);
  table.insert(table.end(), room_.begin(), room_.end());
  ASSERT_EQ(HitSystemInit(0, 4, table.data(), static_cast<uint32_t>(table.size())), ROOM_BLOCK_TAKEN);
  const Vec4 at{0, 100, 0, 1};
  EXPECT_EQ(HitGetFloorY(&HitSysSat, &at, nullptr, 600, 100000, 0), 0.0f);
  EXPECT_EQ(HitMeshTableEntry(table.data(), 0), table.data() + 12);
}

}  // namespace

}  // namespace world_collision_hit_system_test
