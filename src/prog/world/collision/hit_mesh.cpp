/*
 * Validates raw collision mesh blocks, builds small ones from four corners, and tests segments and
 * moving spheres against single triangles and tree nodes. HitMeshCheck bounds-checks the arrays,
 * the triangle indices and the tree once and then hands out a view of offsets; HitTriangleLoad
 * reads through that view with no checks, so a view must have passed first. HitMeshBuild writes
 * the layout that HitMeshCheck reads. The node tests look at x and z alone and serve as a coarse
 * filter before the exact triangle tests, which treat a triangle as one-sided, facing along its
 * normal.
 */
#include "prog/world/collision/hit_mesh.h"

#include <cmath>
#include <cstring>

#include "dwr/files/dwr_stream.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/memory/main_mem.h"

namespace {

// Compared with a dot product against an edge that is not normalised, so its unit is squared
// length: on an edge 100 long it means 0.0001 from the corner.
constexpr float kEdgeMinimum = 0.01f;
constexpr float kEdgePushBack = 0.99f;
constexpr float kProcMargin = 10.0f;

// Differences carry w 0 and sums w 1; Dot and Cross ignore w.
Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
Vec4 Add(const Vec4& a, const Vec4& b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, 1.0f}; }
Vec4 Scale(const Vec4& a, float k) { return Vec4{a.x * k, a.y * k, a.z * k, 0.0f}; }
float Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec4 Cross(const Vec4& a, const Vec4& b) {
  return Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

// Returns 0 so that a check can report and fail in one return statement.
int Refuse(const char* name, const char* what, uint32_t a, uint32_t b) {
  RoomBlockRefuse(name, what, a, b);
  return 0;
}

// Shared by reference through the whole recursion, so visits counts nodes over all branches. Links
// only lead forward and cannot loop, but several paths may reach the same node; the budget keeps
// that from multiplying.
struct TreeCheck {
  const uint8_t* block;
  uint32_t length;
  uint32_t start;  // nodes lie after the triangles
  uint32_t triangles;
  uint32_t visits;
  uint32_t maxVisits;
  const char* name;
};

// Checks a sibling chain from offset at (its nodes, children and leaf indices); 0 with a message.
int CheckChain(TreeCheck& c, uint32_t at, uint32_t depth) {
  // Bounds the recursion. The root is level 1, and siblings are walked in the loop without adding
  // depth.
  if (depth > HIT_MAX_TREE_DEPTH) return Refuse(c.name, "its tree is deeper than %u levels (node at %u)", HIT_MAX_TREE_DEPTH, at);
  for (;;) {
    // Summed in 64 bits so that a large offset cannot wrap round and pass. This also catches a
    // sibling link that ends too close to the end of the block.
    if (at < c.start || uint64_t{at} + HIT_NODE_SIZE > c.length)
      return Refuse(c.name, "a tree node at offset %u lies outside its %u bytes", at, c.length);
    if (++c.visits > c.maxVisits) return Refuse(c.name, "its tree visits more than %u nodes (node at %u)", c.maxVisits, at);
    const uint8_t* node = c.block + at;
    if (node[30] & HIT_NODE_INNER) {
      // The first child of an inner node lies directly behind it; further children hang on that
      // child's sibling links.
      if (!CheckChain(c, at + HIT_NODE_SIZE, depth + 1)) return 0;
    } else {
      // A leaf holds three group counts, and its 16-bit triangle indices follow the node in one
      // list.
      const uint32_t count = uint32_t{DwrLoadLE16(node + 24)} + DwrLoadLE16(node + 26) + DwrLoadLE16(node + 28);
      if (uint64_t{at} + HIT_NODE_SIZE + 2ull * count > c.length)
        return Refuse(c.name, "the leaf at offset %u lists %u triangles past its end", at, count);
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t t = DwrLoadLE16(node + HIT_NODE_SIZE + 2 * i);
        if (t >= c.triangles) return Refuse(c.name, "the leaf at offset %u names triangle %u", at, t);
      }
    }
    // The link is a byte distance from this node, not from the start of the block; 0 ends the
    // chain.
    const uint32_t next = DwrLoadLE32(node + 32);
    if (next == 0) return 1;
    if (uint64_t{at} + next > c.length) return Refuse(c.name, "the node at offset %u links past the end (%u)", at, next);
    at += next;
  }
}

void StoreVector(uint8_t* p, const Vec4& v) {
  const float f[3] = {v.x, v.y, v.z};
  std::memcpy(p, f, sizeof f);
}

}  // namespace

Vec4 HitLoadVector(const uint8_t* p) {
  return Vec4{RoomBlockLoadF32(p), RoomBlockLoadF32(p + 4), RoomBlockLoadF32(p + 8), 1.0f};
}

// Offsets count from the start of the table: entry 2 is read at byte 12. Nothing is checked here,
// so n must be an existing entry.
const uint8_t* HitMeshTableEntry(const uint8_t* table, uint32_t n) { return table + DwrLoadLE32(table + 4 + 4 * n); }

// The view is reset first and filled in only after the last check, so a failure leaves it empty.
// It points into the block, which has to outlive it.
int HitMeshCheck(const uint8_t* block, uint32_t length, uint32_t index, const char* name, HitMeshView* out) {
  *out = HitMeshView{};
  if (!block) return (RoomBlockRefuse(name, "no mesh"), 0);
  if (length < HIT_MESH_HEADER) return Refuse(name, "%u bytes, shorter than its %u-byte header", length, HIT_MESH_HEADER);
  // The first byte tells a table of meshes from a single mesh; for a single mesh the index is
  // ignored.
  if (block[0] >= HIT_MESH_TABLE_FIRST && block[0] != HIT_MESH_SINGLE) {
    // The limit on index comes first, so that 4 + 4 * index cannot overflow.
    if (index > 255 || !RoomBlockFits(length, 4 + 4 * index, 1, 4))
      return Refuse(name, "table entry %u lies outside its %u bytes", index, length);
    const uint32_t at = DwrLoadLE32(block + 4 + 4 * index);
    if (at >= length) return Refuse(name, "table entry %u points outside (offset %u)", index, at);
    // From here every offset counts from the entry, and the length runs to the end of the whole
    // block, not to the next entry.
    block += at;
    length -= at;
    if (length < HIT_MESH_HEADER) return Refuse(name, "table entry %u is shorter than a mesh header (%u bytes)", index, length);
  }
  HitMeshView m;
  m.base = block;
  m.length = length;
  m.vertexCount = DwrLoadLE16(block + 2);
  m.normalCount = DwrLoadLE16(block + 4);
  m.edgeCount = DwrLoadLE16(block + 6);
  m.triangleCount = DwrLoadLE16(block + 10);
  for (int g = 0; g < 3; ++g) m.groupTotals[g] = DwrLoadLE16(block + 12 + 2 * g);
  m.nodeCount = DwrLoadLE16(block + 18);
  if (m.triangleCount > HIT_MAX_TRIANGLES)
    return Refuse(name, "%u triangles, more than the %u a mesh may hold", m.triangleCount, HIT_MAX_TRIANGLES);
  // Each array starts where the previous one ends, so a wrong count shifts everything behind it.
  // The tree root follows the triangles.
  m.vertices = HIT_MESH_HEADER;
  m.normals = m.vertices + HIT_VECTOR_SIZE * m.vertexCount;
  m.edges = m.normals + HIT_VECTOR_SIZE * m.normalCount;
  m.triangles = m.edges + HIT_VECTOR_SIZE * m.edgeCount;
  m.root = m.triangles + HIT_TRIANGLE_SIZE * m.triangleCount;
  if (uint64_t{m.root} + HIT_NODE_SIZE > length)
    return Refuse(name, "its arrays and tree root need %u bytes, it has %u", m.root + HIT_NODE_SIZE, length);
  // Checking each index here is what lets HitTriangleLoad go without bounds checks.
  for (uint32_t t = 0; t < m.triangleCount; ++t) {
    const uint8_t* p = block + m.triangles + HIT_TRIANGLE_SIZE * t;
    for (int k = 0; k < 3; ++k) {
      if (DwrLoadLE16(p + 2 * k) >= m.vertexCount) return Refuse(name, "triangle %u names vertex %u", t, DwrLoadLE16(p + 2 * k));
      if (DwrLoadLE16(p + 8 + 2 * k) >= m.edgeCount) return Refuse(name, "triangle %u names edge %u", t, DwrLoadLE16(p + 8 + 2 * k));
    }
    if (DwrLoadLE16(p + 6) >= m.normalCount) return Refuse(name, "triangle %u names normal %u", t, DwrLoadLE16(p + 6));
  }
  // The visit budget is the number of bare nodes that fit behind the triangles, which a tree
  // without shared nodes cannot exceed.
  TreeCheck c{block, length, m.root, m.triangleCount, 0, (length - m.root) / HIT_NODE_SIZE, name};
  if (!CheckChain(c, m.root, 1)) return 0;
  *out = m;
  return 1;
}

// The corners are the base, and height raises copies of them to vertices 4 to 7; a panel uses the
// base alone. Corner order sets the facing: with a positive height, (0,0), (1,0), (1,1), (0,1) in
// x-z give outward normals, and the reverse order turns them inward. Returns null with length
// untouched when the allocation fails.
uint8_t* HitMeshBuild(const Vec4 corners[4], float height, uint32_t attributes, uint32_t kind, uint32_t* length) {
  struct Shape {
    // Triangles share no edges, so e is 3 * t. The groups split the triangle table in order: a box
    // has 0, then its 4 top and bottom triangles, then its 8 sides.
    uint16_t v, f, e, t;
    uint16_t groups[3];
    const uint8_t (*tris)[4];  // i0, i1, i2, normal
  };
  static const uint8_t kWalls[8][4] = {{5, 2, 1, 0}, {2, 5, 6, 0}, {3, 4, 0, 1}, {3, 7, 4, 1},
                                       {0, 4, 1, 2}, {1, 4, 5, 2}, {2, 7, 3, 3}, {2, 6, 7, 3}};
  static const uint8_t kBox[12][4] = {{4, 6, 5, 0}, {6, 4, 7, 0}, {0, 1, 2, 1}, {0, 2, 3, 1},
                                      {5, 2, 1, 2}, {2, 5, 6, 2}, {3, 4, 0, 3}, {3, 7, 4, 3},
                                      {0, 4, 1, 4}, {1, 4, 5, 4}, {2, 7, 3, 5}, {2, 6, 7, 5}};
  static const uint8_t kPanel[2][4] = {{0, 2, 1, 0}, {2, 0, 3, 0}};
  const Shape shape = kind == HIT_PROC_PANEL ? Shape{4, 1, 6, 2, {2, 0, 0}, kPanel}
                      : kind == HIT_PROC_BOX ? Shape{8, 6, 36, 12, {0, 4, 8}, kBox}
                                             : Shape{8, 4, 24, 8, {0, 0, 8}, kWalls};
  const uint32_t triangles = HIT_MESH_HEADER + HIT_VECTOR_SIZE * (shape.v + shape.f + shape.e);
  const uint32_t node = triangles + HIT_TRIANGLE_SIZE * shape.t;
  const uint32_t size = node + HIT_NODE_SIZE + 2 * shape.t;
  auto* m = static_cast<uint8_t*>(MemAlloc(size, nullptr, 0, 0, MEM_AREA_CURRENT, 16));
  if (!m) return nullptr;
  // The zeros are needed: they mark the single node as a leaf and end its sibling chain.
  std::memset(m, 0, size);
  m[0] = HIT_MESH_SINGLE;
  DwrStoreLE16(m + 2, shape.v);
  DwrStoreLE16(m + 4, shape.f);
  DwrStoreLE16(m + 6, shape.e);
  DwrStoreLE16(m + 10, shape.t);
  for (int g = 0; g < 3; ++g) DwrStoreLE16(m + 12 + 2 * g, shape.groups[g]);
  DwrStoreLE16(m + 18, 1);

  Vec4 v[8];
  for (int i = 0; i < 4; ++i) {
    v[i] = Vec4{corners[i].x, corners[i].y, corners[i].z, 1.0f};
    v[i + 4] = Vec4{corners[i].x, corners[i].y + height, corners[i].z, 1.0f};
  }
  for (int i = 0; i < shape.v; ++i) StoreVector(m + HIT_MESH_HEADER + HIT_VECTOR_SIZE * i, v[i]);
  const uint32_t normals = HIT_MESH_HEADER + HIT_VECTOR_SIZE * shape.v;
  const uint32_t edges = normals + HIT_VECTOR_SIZE * shape.f;
  for (uint32_t t = 0; t < shape.t; ++t) {
    const uint8_t* tri = shape.tris[t];
    const Vec4& a = v[tri[0]];
    const Vec4& b = v[tri[1]];
    const Vec4& c = v[tri[2]];
    // Rows come in pairs with the same normal index, so the four points of a face have to lie in
    // one plane for the second triangle to match.
    if (t % 2 == 0) {  // the pair's normal from its first triangle
      Vec4 n = Cross(Sub(b, a), Sub(c, a));
      const float len = std::sqrt(Dot(n, n));
      if (len > 0.0f) n = Scale(n, 1.0f / len);
      StoreVector(m + normals + HIT_VECTOR_SIZE * tri[3], n);
    }
    // Edge k runs from vertex k to the next one, the direction HitLineTriangle's side test depends
    // on. Triangle 2 owns edges 6 to 8.
    const Vec4 e[3] = {Sub(b, a), Sub(c, b), Sub(a, c)};
    uint8_t* p = m + triangles + HIT_TRIANGLE_SIZE * t;
    for (int k = 0; k < 3; ++k) {
      StoreVector(m + edges + HIT_VECTOR_SIZE * (3 * t + k), e[k]);
      DwrStoreLE16(p + 2 * k, tri[k]);
      DwrStoreLE16(p + 8 + 2 * k, static_cast<uint16_t>(3 * t + k));
    }
    DwrStoreLE16(p + 6, tri[3]);
    DwrStoreLE32(p + 16, attributes);
    DwrStoreLE16(m + node + HIT_NODE_SIZE + 2 * t, static_cast<uint16_t>(t));
  }
  // One leaf over the corners: each corner outside the bounds so far extends them with a margin.
  float minX = corners[0].x, minZ = corners[0].z, maxX = minX, maxZ = minZ;
  // Corner 0 sets the start without a margin: x values 0, 100, 100, 0 give bounds of 0 to 110.
  for (int i = 1; i < 4; ++i) {
    if (corners[i].x < minX) minX = corners[i].x - kProcMargin;
    if (corners[i].z < minZ) minZ = corners[i].z - kProcMargin;
    if (corners[i].x > maxX) maxX = corners[i].x + kProcMargin;
    if (corners[i].z > maxZ) maxZ = corners[i].z + kProcMargin;
  }
  const float rect[6] = {minX, corners[0].y, minZ, maxX - minX, corners[0].y, maxZ - minZ};
  std::memcpy(m + node, rect, sizeof rect);
  for (int g = 0; g < 3; ++g) DwrStoreLE16(m + node + 24 + 2 * g, shape.groups[g]);
  *length = size;
  return m;
}

// The index must be below triangleCount. The vectors are copies, but normalRef points into the
// mesh and lasts only as long as its memory.
HitTriangle HitTriangleLoad(const HitMeshView& mesh, uint32_t index) {
  const uint8_t* p = mesh.base + mesh.triangles + HIT_TRIANGLE_SIZE * index;
  HitTriangle t;
  for (int k = 0; k < 3; ++k) {
    t.v[k] = HitLoadVector(mesh.base + mesh.vertices + HIT_VECTOR_SIZE * DwrLoadLE16(p + 2 * k));
    t.edge[k] = HitLoadVector(mesh.base + mesh.edges + HIT_VECTOR_SIZE * DwrLoadLE16(p + 8 + 2 * k));
  }
  t.normalRef = mesh.base + mesh.normals + HIT_VECTOR_SIZE * DwrLoadLE16(p + 6);
  t.normal = HitLoadVector(t.normalRef);
  t.attributes = DwrLoadLE32(p + 16);
  return t;
}

// Modes 0 and 1 each read their own query bits; other modes reject nothing. HIT_QUERY_SAT_8000
// works both ways: it admits triangles that need it and drops those with HIT_ATTR_ROW_1.
bool HitRejected(int mode, uint32_t flags, uint32_t a) {
  if (mode == 0)
    return ((flags & HIT_QUERY_SAT_1000) && (a & HIT_ATTR_400000)) || ((flags & HIT_QUERY_SAT_2000) && (a & HIT_ATTR_4000)) ||
           ((flags & HIT_QUERY_SAT_4000) && (a & HIT_ATTR_SAT_SKIP_4000)) ||
           ((a & HIT_ATTR_SAT_NEEDS_8000) && !(flags & HIT_QUERY_SAT_8000)) ||
           ((flags & HIT_QUERY_SAT_800) && (a & HIT_ATTR_ROW_2)) || ((flags & HIT_QUERY_SAT_8000) && (a & HIT_ATTR_ROW_1));
  if (mode == 1)
    return ((flags & HIT_QUERY_EAT_400) && (a & HIT_ATTR_4000)) || ((flags & HIT_QUERY_EAT_800) && (a & HIT_ATTR_400000));
  return false;
}

// Returns the attributes with HIT_ATTR_HIT added, so a hit on a triangle without attributes is
// still non-zero. On a miss point is left alone.
uint32_t HitLineTriangle(const HitTriangle& t, const Vec4& a, const Vec4& b, int mode, uint32_t flags,
                         uint32_t mask, Vec4* point) {
  if (t.attributes & mask) return 0;
  const Vec4 d = Sub(b, a);
  const float da = Dot(t.normal, Sub(a, t.v[0])), db = Dot(t.normal, Sub(b, t.v[0]));
  if (da * db > 0.0f) return 0;
  // Each triple product tells on which side of an edge the segment passes. The signs hold for a
  // segment running against the normal, so one coming from behind misses.
  for (int k = 0; k < 3; ++k)
    if (Dot(Sub(a, t.v[k]), Cross(t.edge[k], d)) < 0.0f) return 0;
  const float along = Dot(t.normal, d);
  if (along == 0.0f) return 0;  // in the plane
  const float s = -da / along;
  // With da 3 and db -1, along is -4 and s is 0.75. A segment that ends exactly on the plane gives
  // s = 1 and misses.
  if (s >= 1.0f || s < 0.0f) return 0;
  const Vec4 p = da * db < 0.0f ? Add(a, Scale(d, std::fabs(da) / (std::fabs(da) + std::fabs(db)))) : Vec4{b.x, b.y, b.z, 1.0f};
  if (HitRejected(mode, flags, t.attributes)) return 0;
  *point = p;
  return t.attributes | HIT_ATTR_HIT;
}

// The border counts as inside. Height above the plane does not affect the result, as an offset
// along the normal drops out of the product.
bool HitPointInTriangle(const HitTriangle& t, const Vec4& p) {
  for (int i = 0; i < 3; ++i)
    if (Dot(t.normal, Cross(Sub(t.v[(i + 1) % 3], t.v[i]), Sub(p, t.v[i]))) < 0.0f) return false;
  return true;
}

// Takes a crossing in either direction, but merely touching the plane is none; out is then the end
// point.
bool HitSegmentPlaneCross(const HitTriangle& t, const Vec4& a, const Vec4& b, Vec4* out) {
  const float da = Dot(t.normal, a) - Dot(t.normal, t.v[0]), db = Dot(t.normal, b) - Dot(t.normal, t.v[0]);
  if (da * db < 0.0f) {
    *out = Add(a, Scale(Sub(b, a), std::fabs(da) / (std::fabs(da) + std::fabs(db))));
    return true;
  }
  *out = Vec4{b.x, b.y, b.z, 1.0f};
  return false;
}

// Returns 0 for no contact, 1 for the face and 2 for an edge, and moves b out of the triangle.
// Here a is the centre before the move and b the centre after it.
int HitSphereTriangle(const HitTriangle& t, const Vec4& a, Vec4* b, float r, int mode, uint32_t flags, uint32_t mask) {
  const Vec4& n = t.normal;
  if (Dot(n, a) - Dot(n, t.v[0]) < 0.0f) return 0;  // the start behind the plane
  const float db = Dot(n, *b) - Dot(n, t.v[0]);
  int contact = 0;
  Vec4 p{}, c{};
  // The end may lie on either side of the plane. With r 10 and db -4, p is 4 along the normal from
  // b, and a face contact then moves b by 14 in total.
  if (std::fabs(db) <= r) {
    p = Add(*b, Scale(n, -db));
    if (HitPointInTriangle(t, p)) {
      contact = 1;
    } else if (!(flags & HIT_QUERY_FACES_ONLY)) {
      for (int k = 1; k <= 3 && !contact; ++k) {
        // Attribute bits 29 to 31 switch off contact with the first, second and third edge.
        if (t.attributes & (1u << (28 + k))) continue;
        const Vec4& from = t.v[k - 1];
        const Vec4 e = Sub(t.v[k % 3], from);
        const float len2 = Dot(e, e);
        const float s = Dot(Sub(*b, from), e);
        // s runs from 0 to len2 along the edge: 3 units along an edge of length 10 give s = 30 of
        // 100. An edge of zero length is skipped here, before the division.
        if (s < kEdgeMinimum || s > len2) continue;
        const Vec4 onEdge = Add(from, Scale(e, s / len2));
        const Vec4 w = Sub(*b, onEdge);
        // The first edge in reach ends the loop, even if a later one is nearer.
        if (Dot(w, w) < r * r) contact = 2, c = onEdge;
      }
    }
  } else if (HitSegmentPlaneCross(t, a, *b, &p) && HitPointInTriangle(t, p)) {
    // The end is farther than r from the plane, but the path went through the face, so a fast move
    // is brought back to the crossing point.
    contact = 1;
  }
  if (!contact || (t.attributes & mask) || HitRejected(mode, flags, t.attributes)) return 0;
  if (contact == 1) {
    *b = Add(p, Scale(n, r));
    return 1;
  }
  const Vec4 w = Sub(*b, c);
  // A centre not in front of the edge is reported as contact but stays where it is, so 2 does not
  // prove that b moved. Past this test w cannot be zero, which the division needs.
  if (Dot(w, n) <= 0.0f) return 2;
  const float len = std::sqrt(Dot(w, w));
  *b = Add(c, Scale(w, kEdgePushBack * r / len));
  return 2;
}

namespace {

struct Rect {
  float x0, z0, w, d;
};
// Reads the x and z origin and extents and skips the y values between them.
Rect NodeRect(const uint8_t* node) {
  return Rect{RoomBlockLoadF32(node), RoomBlockLoadF32(node + 8), RoomBlockLoadF32(node + 12), RoomBlockLoadF32(node + 20)};
}

bool Inside(const Rect& r, float x, float z) { return x >= r.x0 && x <= r.x0 + r.w && z >= r.z0 && z <= r.z0 + r.d; }

// A plain 2D segment intersection; parallel segments never cross.
bool SegmentsCross2D(float ax, float az, float bx, float bz, float cx, float cz, float dx, float dz) {
  const float rx = bx - ax, rz = bz - az, sx = dx - cx, sz = dz - cz;
  const float den = rx * sz - rz * sx;
  // A path along one side of a rectangle is parallel to it, but still meets the two adjoining
  // sides.
  if (den == 0.0f) return false;
  const float u = ((cx - ax) * sz - (cz - az) * sx) / den;
  const float v = ((cx - ax) * rz - (cz - az) * rx) / den;
  return u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f;
}

}  // namespace

bool HitNodeTestLine(const uint8_t* node, const Vec4& a, const Vec4& b) {
  const Rect r = NodeRect(node);
  const float mx = (a.x + b.x) / 2.0f, mz = (a.z + b.z) / 2.0f;
  const float hx = a.x - mx, hz = a.z - mz;
  const float cx = r.x0 + r.w / 2.0f, cz = r.z0 + r.d / 2.0f;
  if (std::fabs(mx - cx) > r.w / 2.0f + std::fabs(hx)) return false;
  if (std::fabs(mz - cz) > r.d / 2.0f + std::fabs(hz)) return false;
  // Separates along the segment's perpendicular, which the two axis tests miss. For a rectangle 0
  // to 10 in both axes and a segment from (-4, 8) to (8, 20), both axis tests pass, but 72 exceeds
  // 60 here and the node is rejected.
  return std::fabs((mx - cx) * hz - (mz - cz) * hx) <= (r.w * std::fabs(hz) + r.d * std::fabs(hx)) / 2.0f;
}

bool HitNodeTestSphere(const uint8_t* node, const Vec4& a, const Vec4& b, float radius) {
  Rect r = NodeRect(node);
  // Growing the rectangle keeps its corners square, so a sphere just off a corner may pass; that
  // merely costs further triangle tests.
  r = Rect{r.x0 - radius, r.z0 - radius, r.w + 2 * radius, r.d + 2 * radius};
  if (std::fmax(a.x, b.x) < r.x0 || std::fmin(a.x, b.x) > r.x0 + r.w || std::fmax(a.z, b.z) < r.z0 ||
      std::fmin(a.z, b.z) > r.z0 + r.d)
    return false;
  // Catches paths that start or end inside, including one of zero length; any other path has to
  // cross a side.
  if (Inside(r, a.x, a.z) || Inside(r, b.x, b.z)) return true;
  const float x1 = r.x0 + r.w, z1 = r.z0 + r.d;
  return SegmentsCross2D(a.x, a.z, b.x, b.z, r.x0, r.z0, x1, r.z0) || SegmentsCross2D(a.x, a.z, b.x, b.z, x1, r.z0, x1, z1) ||
         SegmentsCross2D(a.x, a.z, b.x, b.z, x1, z1, r.x0, z1) || SegmentsCross2D(a.x, a.z, b.x, b.z, r.x0, z1, r.x0, r.z0);
}
