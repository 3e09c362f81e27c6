// The background collision systems: collision objects (HitObject, a mesh placed by a world matrix) in
// one of two pools refilled at every room load:
//   HitSysSat  from the room's "SAT" block: walls and floors for unit bodies, floor queries, the camera
//              and most line tests (mode 0 rejection rules);
//   HitSysEat  from the room's "EAT" block: what shots and attack lines hit (mode 1 rules), with the
//              surface rows that choose a shot's impact effect.
// Scripts, doors and props add objects from mesh blocks of their own or built from four corners, move
// them with a new world matrix and switch them off and on. Queries move their points into each
// object's space through its inverse matrix, test the untransformed mesh by its rectangle tree, and
// move results back; a query allocates nothing. One query runs at a time (the visited bits, the current
// mode and the last hit object are shared).
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"
#include "prog/world/collision/hit_mesh.h"
#include "prog/world/objects/unit_pool.h"

// HitObject state bits.
enum : uint8_t { HIT_OBJ_OWNS_MESH = 0x2, HIT_OBJ_ENABLED = 0x4 };

class HitObject : public BaseObject {
 public:
  HitObject() : BaseObject(UNIT_LIVE) {}
  HitMeshView mesh;   // the bound mesh (counts and array offsets)
  uint8_t state = 0;
  uint8_t* owned = nullptr;  // a mesh built at run time, freed with the object
  uint32_t spare = 0;
  Mtx44 world{};    // object to world
  Mtx44 inverse{};  // world to object
};

// A surface parameter row: a lead word and eight (effect bank, effect number) pairs.
struct HitSurfaceRow {
  uint32_t lead;
  int32_t pairs[8][2];
};
static_assert(sizeof(HitSurfaceRow) == 68);
enum : int32_t { HIT_ROW_NO_EFFECT_BANK = 214 };
enum : uint32_t { HIT_ROWS = 8 };

class HitSystem : public UnitPool {
 public:
  HitSystem() : UnitPool(sizeof(HitObject), POOL_DELETE_DEFERRED) {}
  int Construct(void* slot, uintptr_t argument) override;
  // HitObjDelete.
  int Release(BaseObject* unit) override;

  int32_t mode = 0;  // 0 walls and floors, 1 shots
  HitSurfaceRow rows[HIT_ROWS] = {};
  uint8_t used[HIT_ROWS] = {};
};

extern HitSystem HitSysSat;
extern HitSystem HitSysEat;

// Whether an object takes part in queries: live and enabled.
bool HitObjTakesPart(const HitObject* object);

// The first free slot with the mesh (entry index of a table) at the place (null: origin, unrotated);
// null when the pool is full or the mesh is refused (named in RoomBlockLastError).
HitObject* HitObjCreate(HitSystem* system, const uint8_t* block, uint32_t length, const Vec4* position,
                        const Vec4* rotation, uint32_t index);
// A mesh built from four corners (kind HIT_PROC_*) that the object owns; null when the mesh or the slot
// cannot be had.
HitObject* HitObjCreateProc(HitSystem* system, const Vec4* position, const Vec4* rotation, const Vec4 corners[4],
                            float height, uint32_t attributes, uint32_t kind);
// Frees an owned mesh and releases the object: it leaves every query at once and keeps its slot,
// marked, until the next room load (HitSystemInit), so deleting it again, or later, is harmless;
// nothing for a pointer that is not one of the system's objects.
void HitObjDelete(HitSystem* system, HitObject* object);
void HitObjSetMatrix(HitObject* object, const Vec4* position, const Vec4* rotation);
void HitObjSetMatrixFull(HitObject* object, const Mtx44* matrix);

// 0, or the hit triangle's attribute word | HIT_ATTR_HIT. With both outputs null the first hit found,
// otherwise the nearest to from with its point and world-space face normal.
uint32_t HitCheckLine(HitSystem* system, const Vec4* from, const Vec4* to, Vec4* outPoint, Vec4* outNormal,
                      uint32_t flags, uint32_t mask);
// The nearest hit; outPoint gets it (or to when nothing is hit), normalRef the face normal's place in
// its mesh (object space) on a hit.
uint32_t HitCheckLineNearest(HitSystem* system, const Vec4* from, const Vec4* to, Vec4* outPoint,
                             const uint8_t** normalRef, uint32_t flags, uint32_t mask);
uint32_t HitCheckLineAny(HitSystem* system, const Vec4* from, const Vec4* to, uint32_t flags, uint32_t mask);
constexpr float kHitNoFloor = -100000.0f;
// The floor height under the point searched from up above to down below it, or kHitNoFloor.
float HitGetFloorY(HitSystem* system, const Vec4* point, const uint8_t** normalRef, float up, float down,
                   uint32_t mask);
// Moves target so that a sphere of radius r around it stays out of the triangles.
void HitMoveSphere(HitSystem* system, Vec4* outNormal, const Vec4* from, Vec4* target, float r, uint32_t flags,
                   uint32_t mask);
// 1 when any object pushed the target.
int HitSweepSphere(HitSystem* system, const Vec4* from, Vec4* target, float r, uint32_t flags, Vec4* outNormal,
                   uint32_t mask);
// The unit bodies' move: the wall group swept twice (faces only, then faces and edges).
void HitSweepBody(HitSystem* system, Vec4* outNormal, const Vec4* from, Vec4* target, float r, uint32_t flags,
                  uint32_t mask);

void HitSysResetSlotParams(HitSystem* system);
// A pair of bank 214 replaces the stored pair only when the row's first effect number is 1.
void HitSysSetSlotParams(HitSystem* system, uint32_t row, const HitSurfaceRow* values);
const HitSurfaceRow* HitSysGetSlotParams(const HitSystem* system, uint32_t row);
uint32_t HitAttrRowIndex(uint32_t attributes);
bool HitRowGetEffect(const HitSurfaceRow* row, uint8_t shotKind, int32_t* bank, int32_t* number);
// The defaults of rows 2 and 4 to 7 of HitSysEat.
void HitSysInstallDefaultRows(HitSystem* system);

// A face normal given by its place in a mesh.
Vec4 HitNormalAt(const uint8_t* normalRef);

struct Vec4;
// The height of the floor below a point, searched between the two ranges.
float WorldFloorHeight(const Vec4* position, float rangeLow, float rangeHigh);

// The collision systems (0 walls and floors from "SAT", 1 the second from "EAT"), each sized to count
// objects with the room's block as object 0. ROOM_BLOCK_TAKEN, or ROOM_BLOCK_REFUSED (a missing or bad
// block, named in RoomBlockLastError): the system then stays empty.
int HitSystemInit(int system, uint32_t count, const uint8_t* block, uint32_t length);
void HitSystemSlotParamsSet();  // the second system's slot rows 2, 4, 5, 6 and 7
void HitSystemSweep(int system);  // the deferred-release step (deleted objects keep their slots)
