/*
 * Answers line, floor and moving-sphere queries against pools of placed collision meshes, and
 * keeps the surface rows that hold effect numbers. ForEachQueried takes the segment into each
 * enabled object's space, Walk descends that mesh's tree, and a callback tests the triangles;
 * results return to world space through the object's matrix. The visited bits, g_mode and
 * g_lastHit are shared by the queries, so one must finish before another starts. Objects keep
 * pointers into their mesh block, which has to outlive them. HitSystemInit sizes a pool before the
 * room's object is created in it.
 */
#include "prog/world/collision/hit_system.h"

#include <cstring>
#include <new>

#include "dwr/files/dwr_stream.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/world/maths/game_math.h"

HitSystem HitSysSat;
HitSystem HitSysEat;

namespace {

// First pass of HitSweepBody: wall triangles, without edge contacts.
constexpr uint32_t kSweepFacesOnly = HIT_QUERY_FACES_ONLY | HIT_QUERY_WALL_GROUP;

// Shared state of the query in progress.
uint8_t g_visited[(HIT_MAX_TRIANGLES + 1) / 8];
int g_mode = 0;
// Object of the latest hit found by HitCheckLineNearest. A miss does not clear it, so it is
// meaningful only right after a non-zero result.
const HitObject* g_lastHit = nullptr;

// Clears only the bytes this mesh can use. At the limit of 8,191 triangles that is 8191 / 8 + 1 =
// 1024 bytes, exactly the size of the array.
void ClearVisited(uint32_t triangles) { std::memset(g_visited, 0, triangles / 8 + 1); }

// Marks triangle t; false when it was already tested in this object.
bool FirstVisit(uint32_t t) {
  // Triangle 13 lives in byte 1 (13 >> 3) under bit 5 (13 & 7), mask 0x20.
  uint8_t& byte = g_visited[t >> 3];
  const uint8_t bit = static_cast<uint8_t>(1u << (t & 7));
  if (byte & bit) return false;
  byte |= bit;
  return true;
}

float DistSq(const Vec4& a, const Vec4& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return x * x + y * y + z * z;
}

Vec4 Point(const Mtx44& m, const Vec4& p) {
  Vec4 out;
  MtxApplyPoint(&m, &p, &out);
  out.w = 1.0f;
  return out;
}

Vec4 Direction(const Mtx44& m, const Vec4& v) {
  Vec4 out;
  MtxApplyVector(&m, &v, &out);
  return out;
}

// Walks a sibling chain: nodes that accept are entered, leaves run test on their unvisited triangles of
// the group range the flags choose. Stops (true) as soon as test asks to.
template <class Accept, class Test>
bool Walk(const HitMeshView& m, uint32_t at, uint32_t flags, const Accept& accept, const Test& test) {
  // Siblings are handled by this loop and only children by recursion, so the call depth follows
  // the depth of the tree and not the number of nodes.
  for (;;) {
    const uint8_t* node = m.base + at;
    if (accept(node)) {
      if (node[30] & HIT_NODE_INNER) {
        if (Walk(m, at + HIT_NODE_SIZE, flags, accept, test)) return true;
      } else {
        const uint32_t g1 = DwrLoadLE16(node + 24), g2 = DwrLoadLE16(node + 26), g3 = DwrLoadLE16(node + 28);
        // With group counts 3, 2 and 4, the floor flag reads indices 0 to 4, the wall flag 5 to 8,
        // and neither flag 0 to 8. When both are set the floor flag wins.
        uint32_t first = 0, end = g1 + g2 + g3;
        if (flags & HIT_QUERY_FLOOR_GROUPS)
          end = g1 + g2;
        else if (flags & HIT_QUERY_WALL_GROUP)
          first = g1 + g2;
        for (uint32_t i = first; i < end; ++i) {
          const uint32_t t = DwrLoadLE16(node + HIT_NODE_SIZE + 2 * i);
          // One triangle may be listed in several leaves. It is marked before its test, so a miss
          // is not repeated either.
          if (FirstVisit(t) && test(t)) return true;
        }
      }
    }
    // The link is relative to this node, so a rejected inner node is passed over together with
    // everything below it.
    const uint32_t next = DwrLoadLE32(node + 32);
    if (next == 0) return false;
    at += next;
  }
}

// The object in slot i when it takes part in queries, else null (a free slot holds no HitObject).
const HitObject* QueriedAt(const HitSystem* system, uint32_t i) {
  const BaseObject* unit = system->UnitAt(i);
  if (!UnitIsLive(unit)) return nullptr;
  const auto* o = static_cast<const HitObject*>(unit);
  return (o->state & HIT_OBJ_ENABLED) ? o : nullptr;
}

// Runs visit(object, from, to) for every object that takes part in queries, with the visited bits
// cleared and the segment moved into the object's space; stops when visit answers true. The segment is
// read again for every object, so a corrected target reaches the later ones.
template <class Visit>
void ForEachQueried(HitSystem* system, const Vec4& from, const Vec4& to, const Visit& visit) {
  // The triangle tests take their rejection rules from this copy, so it must be set before the
  // first visit.
  g_mode = system->mode;
  for (uint32_t i = 0; i < system->Capacity(); ++i) {
    const HitObject* o = QueriedAt(system, i);
    if (!o) continue;
    ClearVisited(o->mesh.triangleCount);
    if (visit(*o, Point(o->inverse, from), Point(o->inverse, to))) return;
  }
}

HitObject* CreateChecked(HitSystem* system, const uint8_t* block, uint32_t length, const Vec4* position,
                         const Vec4* rotation, uint32_t index, const char* name) {
  HitMeshView view;
  // The mesh is checked before a slot is taken, so a refused block uses up no slot.
  if (!HitMeshCheck(block, length, index, name, &view)) return nullptr;
  auto* o = static_cast<HitObject*>(system->Create(0));
  if (!o) return nullptr;
  o->state = HIT_OBJ_ENABLED;
  o->mesh = view;
  o->spare = 0;
  const Vec4 zero{0.0f, 0.0f, 0.0f, 1.0f};
  // A missing position or rotation counts as zero, which leaves the mesh where its own coordinates
  // put it.
  HitObjSetMatrix(o, position ? position : &zero, rotation ? rotation : &zero);
  return o;
}

HitSystem& SystemOf(int system) { return system == 0 ? HitSysSat : HitSysEat; }

const HitSurfaceRow kDefaultRow2 = {1, {{0, 58}, {0, 21}, {0, 25}, {0, 10}, {0, 20}, {0, 20}, {0, 57}, {0, 21}}};
const HitSurfaceRow kDefaultRow4 = {0, {{214, 0}, {0, 13}, {0, 11}, {0, 12}, {0, 31}, {0, 31}, {0, 54}, {0, 13}}};

}  // namespace

int HitSystem::Construct(void* slot, uintptr_t) {
  new (slot) HitObject();
  return 1;
}

int HitSystem::Release(BaseObject* unit) {
  if (!SysIsValidPtr(unit)) return 0;
  auto* o = static_cast<HitObject*>(unit);
  // Only meshes made by HitObjCreateProc carry the ownership flag; a block passed to HitObjCreate
  // is left to its caller. Clearing the pointer and the flag afterwards keeps a second release
  // from freeing the block twice.
  if ((o->state & HIT_OBJ_OWNS_MESH) && o->owned) MemFree(o->owned);
  o->owned = nullptr;
  o->state &= ~HIT_OBJ_OWNS_MESH;
  ReleaseByMode(o);
  return 1;
}

bool HitObjTakesPart(const HitObject* o) { return UnitIsLive(o) && (o->state & HIT_OBJ_ENABLED); }

HitObject* HitObjCreate(HitSystem* system, const uint8_t* block, uint32_t length, const Vec4* position,
                        const Vec4* rotation, uint32_t index) {
  return CreateChecked(system, block, length, position, rotation, index, "collision mesh");
}

HitObject* HitObjCreateProc(HitSystem* system, const Vec4* position, const Vec4* rotation, const Vec4 corners[4],
                            float height, uint32_t attributes, uint32_t kind) {
  // Any kind other than panel or box builds walls.
  const uint32_t shape = kind == HIT_PROC_PANEL ? HIT_PROC_PANEL : kind == HIT_PROC_BOX ? HIT_PROC_BOX : HIT_PROC_WALLS;
  uint32_t length = 0;
  uint8_t* mesh = HitMeshBuild(corners, height, attributes, shape, &length);
  if (!mesh) return nullptr;
  HitObject* o = CreateChecked(system, mesh, length, position, rotation, 0, "built collision mesh");
  // The object does not own the mesh yet, so a failed creation has to free it here.
  if (!o) {
    MemFree(mesh);
    return nullptr;
  }
  o->state |= HIT_OBJ_OWNS_MESH;
  o->owned = mesh;
  return o;
}

void HitObjDelete(HitSystem* system, HitObject* object) {
  // An object that belongs to another system is ignored, so it cannot be released through the
  // wrong pool.
  if (!SysIsValidPtr(object) || !system->Holds(object)) return;
  system->Release(object);
}

void HitObjSetMatrix(HitObject* object, const Vec4* position, const Vec4* rotation) {
  MtxMakeRotXYZ(&object->world, rotation);
  MtxSetTrans(&object->world, position);
  // Queries go in through inverse and come out through world, so the two must change together. The
  // rigid inverse is enough because this matrix holds just a rotation and a translation.
  MtxInverseRigid(&object->world, &object->inverse);
}

void HitObjSetMatrixFull(HitObject* object, const Mtx44* matrix) {
  object->world = *matrix;
  // The caller's matrix may also scale or shear, which a rigid inverse would not undo.
  MtxInverseAffine(&object->world, &object->inverse);
}

// ---- Queries ------------------------------------------------------------------------------------

uint32_t HitCheckLineNearest(HitSystem* system, const Vec4* from, const Vec4* to, Vec4* outPoint,
                             const uint8_t** normalRef, uint32_t flags, uint32_t mask) {
  // The search starts with the segment's end as the best point. A miss therefore returns the end
  // in outPoint, and a hit must lie strictly nearer than it.
  Vec4 nearest{to->x, to->y, to->z, 1.0f};
  uint32_t result = 0;
  const uint8_t* nearestNormal = nullptr;
  ForEachQueried(system, *from, *to, [&](const HitObject& o, const Vec4& a, const Vec4& b) {
    const HitMeshView& m = o.mesh;
    // The best point of the earlier objects is brought into this object's space, so distances are
    // compared in one space. If an earlier object was hit 6 units along an unscaled segment, the
    // limit here is 36: a hit at 4 (16) replaces it, a hit at 7 (49) does not.
    Vec4 best = Point(o.inverse, nearest);
    float bestDist = DistSq(a, best);
    uint32_t value = 0;
    const uint8_t* normal = nullptr;
    Walk(
        m, m.root, flags, [&](const uint8_t* node) { return HitNodeTestLine(node, a, b); },
        [&](uint32_t t) {
          const HitTriangle tri = HitTriangleLoad(m, t);
          Vec4 p;
          const uint32_t v = HitLineTriangle(tri, a, b, g_mode, flags, mask, &p);
          if (v && DistSq(a, p) < bestDist) {
            bestDist = DistSq(a, p);
            best = p;
            value = v;
            normal = tri.normalRef;
          }
          // The walk goes on after a hit, because a later leaf may hold a nearer one.
          return false;
        });
    if (value) {
      nearest = Point(o.world, best);
      g_lastHit = &o;
      result = value;
      nearestNormal = normal;
    }
    return false;
  });
  if (outPoint) *outPoint = nearest;
  // On a miss the caller's normalRef is left as it was, unlike outPoint.
  if (normalRef && result) *normalRef = nearestNormal;
  return result;
}

uint32_t HitCheckLineAny(HitSystem* system, const Vec4* from, const Vec4* to, uint32_t flags, uint32_t mask) {
  uint32_t value = 0;
  ForEachQueried(system, *from, *to, [&](const HitObject& o, const Vec4& a, const Vec4& b) {
    Walk(
        o.mesh, o.mesh.root, flags, [&](const uint8_t* node) { return HitNodeTestLine(node, a, b); },
        [&](uint32_t t) {
          Vec4 p;
          value = HitLineTriangle(HitTriangleLoad(o.mesh, t), a, b, g_mode, flags, mask, &p);
          // Stops at the first hit in tree order, which need not be the nearest. Without a hit the
          // last test has left value at 0.
          return value != 0;
        });
    return value != 0;
  });
  return value;
}

uint32_t HitCheckLine(HitSystem* system, const Vec4* from, const Vec4* to, Vec4* outPoint, Vec4* outNormal,
                      uint32_t flags, uint32_t mask) {
  // With no outputs wanted the early-out search is used, so the returned attributes may belong to
  // a different triangle than the nearest one.
  if (!outPoint && !outNormal) return HitCheckLineAny(system, from, to, flags, mask);
  const uint8_t* normal = nullptr;
  const uint32_t hit = HitCheckLineNearest(system, from, to, outPoint, &normal, flags, mask);
  // The stored normal is in the mesh's space and is turned by the matrix of the object just hit.
  // On a miss outNormal stays unwritten.
  if (hit && outNormal) *outNormal = Direction(g_lastHit->world, HitNormalAt(normal));
  return hit;
}

float HitGetFloorY(HitSystem* system, const Vec4* point, const uint8_t** normalRef, float up, float down,
                   uint32_t mask) {
  // The segment runs downwards because faces are hit only from the side their normal points to.
  // For y = 100, up = 50 and down = 200 it goes from 150 to -100, and the hit nearest its start is
  // the highest floor in that range.
  const Vec4 from{point->x, point->y + up, point->z, 1.0f}, to{point->x, point->y - down, point->z, 1.0f};
  Vec4 hit;
  if (!HitCheckLineNearest(system, &from, &to, &hit, normalRef, HIT_QUERY_FLOOR_GROUPS, mask)) return kHitNoFloor;
  return hit.y;
}

int HitSweepSphere(HitSystem* system, const Vec4* from, Vec4* target, float r, uint32_t flags, Vec4* outNormal,
                   uint32_t mask) {
  int pushed = 0;
  ForEachQueried(system, *from, *target, [&](const HitObject& o, const Vec4& a, const Vec4& moved) {
    // Each contact moves b, and the node and triangle tests that follow see the moved value. A
    // triangle tested earlier is not tested again in this walk, so the result depends on tree
    // order.
    Vec4 b = moved;
    bool contact = false;
    Vec4 normal{};
    Walk(
        o.mesh, o.mesh.root, flags, [&](const uint8_t* node) { return HitNodeTestSphere(node, a, b, r); },
        [&](uint32_t t) {
          const HitTriangle tri = HitTriangleLoad(o.mesh, t);
          if (HitSphereTriangle(tri, a, &b, r, g_mode, flags, mask)) {
            contact = true;
            // The last contact wins, and an edge contact also reports the face normal of its
            // triangle.
            normal = tri.normal;
          }
          return false;
        });
    // Written only on contact, so an untouched target takes no rounding from the trip through the
    // two matrices. The next object starts from the corrected target.
    if (contact) {
      *target = Point(o.world, b);
      if (outNormal) *outNormal = Direction(o.world, normal);
      pushed = 1;
    }
    return false;
  });
  return pushed;
}

namespace {

void LineResponse(HitSystem* system, Vec4* outNormal, const Vec4* from, Vec4* target, float r, uint32_t flags,
                  uint32_t mask) {
  Vec4 p, n;
  // The target is placed r away from the hit along the normal: a hit at x = 10 with normal (-1, 0,
  // 0) and r = 2 gives x = 8. A miss changes neither target nor outNormal.
  if (!HitCheckLine(system, from, target, &p, &n, flags, mask)) return;
  *target = Vec4{p.x + r * n.x, p.y + r * n.y, p.z + r * n.z, 1.0f};
  if (outNormal) *outNormal = n;
}

}  // namespace

void HitMoveSphere(HitSystem* system, Vec4* outNormal, const Vec4* from, Vec4* target, float r, uint32_t flags,
                   uint32_t mask) {
  // The line test before the sweep shortens a move whose centre would cross a face; the one after
  // it tests the path to the target the sweep has corrected. outNormal keeps the value of the last
  // stage that touched something.
  if (flags & HIT_QUERY_LINE_TESTS) LineResponse(system, outNormal, from, target, r, flags, mask);
  HitSweepSphere(system, from, target, r, flags, outNormal, mask);
  if (flags & HIT_QUERY_LINE_TESTS) LineResponse(system, outNormal, from, target, r, flags, mask);
}

void HitSweepBody(HitSystem* system, Vec4* outNormal, const Vec4* from, Vec4* target, float r, uint32_t flags,
                  uint32_t mask) {
  if (flags & HIT_QUERY_LINE_TESTS) LineResponse(system, outNormal, from, target, r, flags, mask);
  // Faces push the sphere out first, and the second pass adds edge contacts from that corrected
  // position, unless the caller's flags already ask for faces only. A caller's floor-group flag
  // overrides the wall group in both passes, while the line tests use the caller's flags
  // unchanged.
  HitSweepSphere(system, from, target, r, flags | kSweepFacesOnly, outNormal, mask);
  HitSweepSphere(system, from, target, r, flags | HIT_QUERY_WALL_GROUP, outNormal, mask);
  if (flags & HIT_QUERY_LINE_TESTS) LineResponse(system, outNormal, from, target, r, flags, mask);
}

Vec4 HitNormalAt(const uint8_t* normalRef) { return HitLoadVector(normalRef); }

// ---- Surface rows -------------------------------------------------------------------------------

void HitSysResetSlotParams(HitSystem* system) {
  for (uint32_t r = 0; r < HIT_ROWS; ++r) {
    system->rows[r].lead = 0;
    for (auto& pair : system->rows[r].pairs) pair[0] = HIT_ROW_NO_EFFECT_BANK, pair[1] = 0;
    // An unused row reads as null through HitSysGetSlotParams, whatever its pairs hold.
    system->used[r] = 0;
  }
}

void HitSysSetSlotParams(HitSystem* system, uint32_t row, const HitSurfaceRow* values) {
  if (row >= HIT_ROWS) return;
  HitSurfaceRow& stored = system->rows[row];
  system->used[row] = 1;
  stored.lead = values->lead;
  // Normally a pair with the no-effect bank leaves the stored pair standing, so rows merge. A 1 as
  // the second number of the first pair makes the new row replace all eight pairs.
  const bool takeAll = values->pairs[0][1] == 1;
  for (int i = 0; i < 8; ++i)
    if (values->pairs[i][0] != HIT_ROW_NO_EFFECT_BANK || takeAll) {
      stored.pairs[i][0] = values->pairs[i][0];
      stored.pairs[i][1] = values->pairs[i][1];
    }
}

const HitSurfaceRow* HitSysGetSlotParams(const HitSystem* system, uint32_t row) {
  return row < HIT_ROWS && system->used[row] ? &system->rows[row] : nullptr;
}

uint32_t HitAttrRowIndex(uint32_t a) {
  // Gathers three scattered bits into an index from 0 to 7: HIT_ATTR_ROW_4 with HIT_ATTR_ROW_1
  // gives 4 + 1 = 5.
  return ((a & HIT_ATTR_ROW_4) ? 4 : 0) + ((a & HIT_ATTR_ROW_2) ? 2 : 0) + ((a & HIT_ATTR_ROW_1) ? 1 : 0);
}

bool HitRowGetEffect(const HitSurfaceRow* row, uint8_t kind, int32_t* bank, int32_t* number) {
  // Pair numbers count from 1, hence the - 1 below. Kind 13 takes pair 8, which in kDefaultRow2 is
  // bank 0, number 21. Kind 46 has a fixed answer that does not read the row, and an unlisted kind
  // returns false with both outputs untouched.
  int pair;
  if ((kind >= 1 && kind <= 12) || kind == 15 || kind == 17 || kind == 33)
    pair = 5;
  else if (kind == 13)
    pair = 8;
  else if (kind == 19)
    pair = 2;
  else if (kind == 22)
    pair = 3;
  else if (kind == 23)
    pair = 4;
  else if (kind == 46) {
    *bank = HIT_ROW_NO_EFFECT_BANK;
    *number = 1;
    return true;
  } else {
    return false;
  }
  *bank = row->pairs[pair - 1][0];
  *number = row->pairs[pair - 1][1];
  return true;
}

void HitSysInstallDefaultRows(HitSystem* system) {
  HitSysSetSlotParams(system, 2, &kDefaultRow2);
  // Rows 4 to 7 are those of attributes with HIT_ATTR_ROW_4 set, whatever the two lower bits say.
  for (uint32_t r = 4; r <= 7; ++r) HitSysSetSlotParams(system, r, &kDefaultRow4);
}

// ---- What the room load and the frame call --------------------------------------------------------

int HitSystemInit(int system, uint32_t count, const uint8_t* block, uint32_t length) {
  HitSystem& s = SystemOf(system);
  const char* tag = system == 0 ? "SAT" : "EAT";
  s.Init(count);  // the previous room's buffer is freed, unless its memory area went with it
  s.mode = system == 0 ? 0 : 1;
  // The pool has been sized by now, so objects can still be added to a room without this block.
  if (!block) return RoomBlockRefuse(tag, "the room data has none; the room has no collision of this kind");
  if (!CreateChecked(&s, block, length, nullptr, nullptr, 0, tag)) {
    // A refused mesh has already left its message in RoomBlockLastError; a pool without slots gets
    // its own here.
    if (s.Capacity() == 0) return RoomBlockRefuse(tag, "no slot for the room's object (capacity %u)", count);
    return ROOM_BLOCK_REFUSED;
  }
  return ROOM_BLOCK_TAKEN;
}

void HitSystemSlotParamsSet() {
  // The reset has to come first, because installing a row merges it into what is stored.
  HitSysResetSlotParams(&HitSysEat);
  HitSysInstallDefaultRows(&HitSysEat);
}

// A deleted object keeps its slot, marked, until the next room load sizes the pool afresh, so a
// pointer a script still holds never reaches an object built later in that slot: the frame's
// deferred-release step frees nothing here.
void HitSystemSweep(int) {}

float WorldFloorHeight(const Vec4* position, float rangeLow, float rangeHigh) {
  // rangeLow is the reach above the position and rangeHigh the reach below: y = 10 with 5 and 20
  // searches from 15 down to -10. Without a floor there the result is kHitNoFloor.
  return HitGetFloorY(&HitSysSat, position, nullptr, rangeLow, rangeHigh, 0);
}
