// Collision meshes (HitMesh): the room file's "SAT" and "EAT" blocks, the mesh blocks of objects and
// scripts, and meshes built at run time from four corners. Layout (little-endian, offsets from the
// block start):
//   +0 kind byte: 0x80 to 0xFE make the block a table (+4 on: one u32 mesh offset per entry), any other
//      value a single mesh
//   +2 u16 vertices V, +4 u16 face normals F, +6 u16 edge vectors E, +10 u16 triangles T (at most 8,191),
//   +12, +14, +16 u16 triangle totals of groups 1 to 3, +18 u16 tree nodes
//   +20 V vertices, F unit normals, E edge vectors (3 f32 each), T triangles of 20 bytes (u16 vertex
//      indices i0 i1 i2, u16 normal, u16 edges e0 e1 e2, u16 0, u32 attribute bits), then the tree
// The tree is a hierarchy of x-z rectangles: 36-byte nodes (f32 min x, height, min z, size x, height,
// size z; u16 group counts 1 to 3 of a leaf; byte bit 0 inner; byte; u32 next sibling offset from the
// node, 0 last), followed by an inner node's first child or a leaf's u16 triangle indices (group 1,
// then 2, then 3). The floor query reads groups 1 and 2, wall sweeps group 3, line tests all three.
//
// A mesh is checked once when an object is made from it (HitMeshCheck): every count, index, offset and
// link against the block. Offsets stay offsets and are resolved at every access.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

enum : uint32_t {
  HIT_MESH_HEADER = 20,
  HIT_VECTOR_SIZE = 12,
  HIT_TRIANGLE_SIZE = 20,
  HIT_NODE_SIZE = 36,
  HIT_MAX_TRIANGLES = 8191,
  HIT_MAX_TREE_DEPTH = 64,
};
enum : uint8_t { HIT_MESH_SINGLE = 0xFF, HIT_MESH_TABLE_FIRST = 0x80, HIT_NODE_INNER = 0x1 };

// Triangle attribute bits.
enum : uint32_t {
  HIT_ATTR_SAT_SKIP_4000 = 0x40,        // ignored by HitSysSat queries with HIT_QUERY_SAT_4000
  HIT_ATTR_ROW_4 = 0x80,                // surface-row index bits (weights 4, 2, 1)
  HIT_ATTR_SAT_NEEDS_8000 = 0x400,      // counts in HitSysSat only with HIT_QUERY_SAT_8000
  HIT_ATTR_4000 = 0x4000,
  HIT_ATTR_ROW_2 = 0x8000,
  HIT_ATTR_400000 = 0x400000,
  HIT_ATTR_ROW_1 = 0x800000,
  HIT_ATTR_HIT = 0x1000000,             // set in every hit value, so that a hit is never 0
  HIT_ATTR_NO_EDGE_01 = 0x20000000,     // the sphere test skips that edge
  HIT_ATTR_NO_EDGE_12 = 0x40000000,
  HIT_ATTR_NO_EDGE_20 = 0x80000000,
};

// Query flags.
enum : uint32_t {
  HIT_QUERY_LINE_TESTS = 0x1,   // sphere moves: a nearest line test before and after the sweep
  HIT_QUERY_FACES_ONLY = 0x20,  // sphere tests: no edge contacts
  HIT_QUERY_FLOOR_GROUPS = 0x40,  // groups 1 and 2 of each leaf (before HIT_QUERY_WALL_GROUP)
  HIT_QUERY_WALL_GROUP = 0x80,    // group 3 of each leaf
  HIT_QUERY_EAT_400 = 0x400,
  HIT_QUERY_EAT_800 = 0x800,
  HIT_QUERY_SAT_800 = 0x800,
  HIT_QUERY_SAT_1000 = 0x1000,
  HIT_QUERY_SAT_2000 = 0x2000,
  HIT_QUERY_SAT_4000 = 0x4000,
  HIT_QUERY_SAT_8000 = 0x8000,
};

// A mesh checked against its block.
struct HitMeshView {
  const uint8_t* base = nullptr;  // the single mesh (an entry of a table resolved)
  uint32_t length = 0;
  uint16_t vertexCount = 0, normalCount = 0, edgeCount = 0, triangleCount = 0;
  uint16_t groupTotals[3] = {};
  uint16_t nodeCount = 0;
  uint32_t vertices = 0, normals = 0, edges = 0, triangles = 0, root = 0;  // offsets in base
};

// Checks a mesh (entry index of a table); 1 with *out, or 0 with a message naming the block in
// RoomBlockLastError.
int HitMeshCheck(const uint8_t* block, uint32_t length, uint32_t index, const char* name, HitMeshView* out);
// Entry n of a mesh table (unchecked; HitMeshCheck resolves entries with their bounds).
const uint8_t* HitMeshTableEntry(const uint8_t* table, uint32_t n);

// Mesh kinds built from four corners.
enum : uint32_t { HIT_PROC_WALLS = 0, HIT_PROC_BOX = 0x100, HIT_PROC_PANEL = 0x200 };
// Builds a mesh from the corners (panel: the quad; walls: the four sides of height; box: the sides,
// top and bottom) in a block from the current memory area; null when there is no memory.
uint8_t* HitMeshBuild(const Vec4 corners[4], float height, uint32_t attributes, uint32_t kind, uint32_t* length);

// ---- One triangle, in the mesh's own space -------------------------------------------------------

struct HitTriangle {
  Vec4 v[3];
  Vec4 normal;
  Vec4 edge[3];
  const uint8_t* normalRef;  // the face normal in the mesh
  uint32_t attributes;
};
HitTriangle HitTriangleLoad(const HitMeshView& mesh, uint32_t index);
Vec4 HitLoadVector(const uint8_t* p);

// The rejection rules of a system's mode (0 walls and floors, 1 shots) for an attribute word.
bool HitRejected(int mode, uint32_t flags, uint32_t attributes);
// Segment a to b against one face (one-sided: only from the side its normal points to); the attribute
// word | HIT_ATTR_HIT with the point, or 0.
uint32_t HitLineTriangle(const HitTriangle& t, const Vec4& a, const Vec4& b, int mode, uint32_t flags,
                         uint32_t mask, Vec4* point);
// A sphere of radius r moving from a to b (b moved in place out of the face); 0 none, 1 face contact,
// 2 edge contact.
int HitSphereTriangle(const HitTriangle& t, const Vec4& a, Vec4* b, float r, int mode, uint32_t flags, uint32_t mask);
bool HitPointInTriangle(const HitTriangle& t, const Vec4& p);
// The crossing of the segment with the face's plane (true), or b (false).
bool HitSegmentPlaneCross(const HitTriangle& t, const Vec4& a, const Vec4& b, Vec4* out);
// The x-z segment against a node rectangle (a separating-axis test), and grown by r.
bool HitNodeTestLine(const uint8_t* node, const Vec4& a, const Vec4& b);
bool HitNodeTestSphere(const uint8_t* node, const Vec4& a, const Vec4& b, float r);
