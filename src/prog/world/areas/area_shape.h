// AreaShape: the 48-byte volume record of trigger areas, item pick-ups and room scripts: an upright
// quad prism, an upright cylinder or a directed point seen from a viewer. Records in room data are
// little-endian bytes (AreaShapeDecode reads one); shapes built at run time are filled here.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

struct CamCone;

enum : uint8_t { AREA_SHAPE_QUAD = 1, AREA_SHAPE_CYLINDER = 2, AREA_SHAPE_POINT = 3 };

// Points 100 below the base still count as inside (a tolerance for feet below the floor line).
constexpr float kAreaBelowTolerance = 100.0f;

struct AreaShape {
  uint8_t built = 0;  // 1 in shapes built at run time; not read
  uint8_t type = 0;   // AREA_SHAPE_*; other values: no shape
  uint8_t zero = 0;
  uint8_t spare = 0;
  float base = 0.0f;    // y of the bottom
  float height = 0.0f;  // above the base
  float radius = 0.0f;  // cylinder and point: radius; built quads: half the side (not read)
  // Quad: corners 0 to 3 as (x, z) pairs, running round the convex quad. Cylinder and point: the
  // centre (x, z) in p[0], p[1]; a point's direction angles about x and y in p[2], p[3] and its
  // opening angle in p[5] (0: any direction).
  float p[8] = {};
};
static_assert(sizeof(AreaShape) == 48);

// A record from its 48 little-endian bytes.
AreaShape AreaShapeDecode(const uint8_t* bytes);

// Type 1: a square of side size round the centre's x and z; types 2 and 3: centre and radius size / 2.
// All: base = centre y, the height, built 1.
void AreaShapeInit(AreaShape* shape, const Vec4* centre, float size, float height, uint8_t type);
// Quads and cylinders only (a directed point contains nothing); the form on the record's 48 bytes
// answers 1 or 0.
bool AreaShapeContains(const AreaShape* shape, const Vec4* point);
int AreaShapeContains(const uint8_t* shape, const Vec4* point);
// The height band, then the four edges (a point on an edge is inside).
bool AreaQuadContains(const AreaShape* shape, const Vec4* point);
// The height band, then the horizontal distance below the radius.
bool AreaCylinderContains(const AreaShape* shape, const Vec4* point);
// Quad: the mean of the corners at base height; cylinder and point: the centre at base height; other
// types leave out untouched.
void AreaShapeGetCentre(Vec4* out, const AreaShape* shape);
// Quad: a random point in it at base height (w 1); cylinder and point: the centre; others (0, 0, 0).
// The w of the last two is left.
void AreaShapeRandomPoint(Vec4* out, const AreaShape* shape);
// A directed point seen by the viewer's cone: its centre inside the cone widened by its radius, and the
// cone's axis within half the opening angle of the reversed direction.
bool AreaShapeConeTest(const AreaShape* shape, CamCone* viewer);
