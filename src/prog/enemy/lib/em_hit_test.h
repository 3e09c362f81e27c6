// Which characters a shot, a swing, a blow or a blast reaches, and where. Every character carries a
// chain of HitShapes (capsules and boxes fixed to its joints, prog/world/collision/hit_shape.h). A
// test checks the background through the shot collision system, tests the shapes of the candidate
// characters and reports the (character, shape) pairs hit, nearest first; it writes the contact point
// and the squared distances into the shape hit, where the damage rules and the callers read them.
//
// A shape's joint is the model joint number + 1 (0: the unit's own matrix); a capsule runs from B (the
// offset) to A (the offset plus the length along x, z or y by the axis bits), its radius scaled by the
// joint matrix; a box spans x +-radius, y 0 to length, z +-second size in the joint's frame moved to the
// offset. The segment primitives also serve the world's line tests against unit bodies
// (EmSegHitsBox and EmSegHitsCapsule, prog/world/collision/seg_hits.h).
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/collision/seg_hits.h"

class EnemyBase;

// Shape kind bits the tests read and write beyond the world's.
enum : uint16_t {
  HIT_SHAPE_PIERCEABLE = 0x20,  // a shot that hits it may hit one more target
  HIT_SHAPE_MARKED = 0x40,      // EmHitTestLine reports a hit on it as 3
  HIT_SHAPE_NO_WALL_TEST = 0x80,  // area hits on it skip the wall test
  HIT_SHAPE_SHOT = 0x4000,      // set by the shot tests on the shape hit, cleared by the others
};
// The shot system's filter of the wall tests (0 for damage kind 16).
constexpr uint32_t EM_WALL_MASK = 0x400000;
enum : uint32_t {
  EM_SHOT_MAX_TARGETS = 20,   // a pierced shot's list grows to at most 20 characters
  EM_SHOT_LIST_SIZE = 21,     // ... and one door after them
};
// Flags of the shot and area tests.
enum : uint32_t { EM_HIT_SPARE_PARTNER = 0x1 };
// A unit's flag that keeps line tests off it.
enum : uint32_t { EM_FLAG_NO_LINE_TEST = 0x10000000 };

struct EmHit {
  EnemyBase* unit;
  HitShape* shape;
};

// Whether the shot kind passes through conditional shapes (kinds 1 to 4, 17, 38, 43).
bool EmKindSkipsShape(uint32_t kind);
bool EmSegHitsSphere(const Vec4* start, const Vec4* end, const Vec4* centre, float radius);

// The joint matrix a shape hangs from, null when the unit has no such joint.
const Mtx44* EmShapeMatrix(const EnemyBase* unit, const HitShape* shape);
// The shape's world endpoints A and B (false without its joint) and its scaled radius.
bool EmShapeEnds(const EnemyBase* unit, const HitShape* shape, Vec4* a, Vec4* b, float* scaledRadius);

// The unit's shape the segment meets nearest to start within maxSq; the contact point and both
// distances are written into it. Null when none.
HitShape* EmHitTestSpheres(EnemyBase* unit, const Vec4* start, const Vec4* end, float maxSq, uint32_t kind);
// The same with the contact point written out.
HitShape* EmHitTestSpheresAt(EnemyBase* unit, const Vec4* start, const Vec4* end, float maxSq, Vec4* out,
                             uint32_t kind);
// The unit's shape the sphere touches (directional when centre lies more than 10 from from).
HitShape* EmTouchShapes(const Vec4* from, EnemyBase* unit, const Vec4* centre, float radius, float reach,
                        uint32_t kind);
// The first capsule the sphere touches (out: the sample centre that touched); null at 0 hit points.
HitShape* EmSphereTouchCapsules(EnemyBase* unit, const Vec4* centre, float radius, Vec4* out);
// The unit's touched shape nearest to the aim axis from origin through the far face of the volume.
HitShape* EmHitTestVolume(const Vec4 volume[8], EnemyBase* unit, const Vec4* origin, uint32_t kind);

// The characters a swing's volume reaches; a full list keeps near hits (within 500 of the aim axis).
int EmHitTestNearest(const Vec4 volume[8], const Vec4* origin, EmHit* hits, uint32_t capacity, uint32_t kind);
// The characters a shot reaches, nearest first, then a door it stopped at. capacity is how many the
// caller wants; pierceable shapes grow it to at most 20, and the door takes one more; listSize is the
// number of pairs the caller's array holds, which nothing is written past.
int EmHitTestShot(const Vec4* start, const Vec4* end, EmHit* hits, uint32_t capacity, uint32_t listSize,
                  Vec4* outPoint, Vec4* outNormal, uint32_t* outWallHit, uint32_t kind, uint32_t flags);
// 0 nothing, 1 a wall, 2 a character, 3 a marked shape; end moves to the nearest hit.
int EmHitTestLine(const Vec4* start, Vec4* end, int firstSlotOnly, EnemyBase** outUnit, uint32_t* outAttribute);
// The player's (the partner's) shape a shot reaches, after the wall test.
HitShape* PlHitTestShot(const Vec4* start, const Vec4* end, Vec4* outPoint, Vec4* outNormal, uint32_t* outWallHit);
HitShape* PartnerHitTestShot(const Vec4* start, const Vec4* end, Vec4* outPoint, Vec4* outNormal);
// The characters an area hit reaches, nearest first.
int EmHitTestArea(const Vec4* centre, float radius, EmHit* hits, uint32_t capacity, uint32_t kind, uint32_t flags);

// Whether the aim-frame filter keeps the unit for a segment from start toward end.
bool EmAimFrameKeeps(const EnemyBase* unit, const Vec4* start, const Vec4* end, bool largeExempt);
