/*
 * Tests points against upright quad prisms and cylinders, tests a directed point against a
 * viewer's cone, and finds a shape's centre or a random spot in it. A shape comes from
 * AreaShapeDecode or AreaShapeInit, and its type then decides how the later calls read p. The
 * shapes are plain values, and the calls share no state.
 */
#include "prog/world/areas/area_shape.h"

#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/view/camera_view.h"

namespace {

// With base 0 and height 200, y from -100 up to but not including 200 is inside.
bool InHeightBand(const AreaShape* s, const Vec4* p) {
  return !(p->y + kAreaBelowTolerance < s->base) && p->y < s->base + s->height;
}

}  // namespace

AreaShape AreaShapeDecode(const uint8_t* b) {
  AreaShape s;
  s.built = b[0], s.type = b[1], s.zero = b[2], s.spare = b[3];
  s.base = RoomBlockLoadF32(b + 4);
  s.height = RoomBlockLoadF32(b + 8);
  s.radius = RoomBlockLoadF32(b + 12);
  for (int i = 0; i < 8; ++i) s.p[i] = RoomBlockLoadF32(b + 16 + 4 * i);
  return s;
}

// The corners start at low x, low z and go to high x, low z and on round, the winding
// AreaQuadContains needs. A type outside 1 to 3 sets just built, type and zero, so geometry from
// an earlier use stays.
void AreaShapeInit(AreaShape* s, const Vec4* c, float size, float height, uint8_t type) {
  if (type == AREA_SHAPE_QUAD) {
    const float h = size / 2.0f;
    const float corners[8] = {c->x - h, c->z - h, c->x + h, c->z - h, c->x + h, c->z + h, c->x - h, c->z + h};
    for (int i = 0; i < 8; ++i) s->p[i] = corners[i];
    s->radius = h;
  } else if (type == AREA_SHAPE_CYLINDER || type == AREA_SHAPE_POINT) {
    s->p[0] = c->x, s->p[1] = c->z;
    // This also clears p[5], so a new point is open to any direction until an opening angle is
    // stored.
    for (int i = 2; i < 8; ++i) s->p[i] = 0.0f;
    s->radius = size / 2.0f;
  }
  if (type >= AREA_SHAPE_QUAD && type <= AREA_SHAPE_POINT) {
    s->base = c->y;
    s->height = height;
  }
  s->built = 1, s->type = type, s->zero = 0;
}

bool AreaShapeContains(const AreaShape* s, const Vec4* point) {
  switch (s->type) {
    case AREA_SHAPE_QUAD: return AreaQuadContains(s, point);
    case AREA_SHAPE_CYLINDER: return AreaCylinderContains(s, point);
    default: return false;
  }
}

// Corners 0 and 2 together touch all four edges, so two offsets are enough. For the square (-1,
// -1) to (1, 1), the point (-2, 0) gives dx -1 and dz 1, and the first test, -2 < 0, rejects it.
// Corners wound the other way would reject points inside.
bool AreaQuadContains(const AreaShape* s, const Vec4* pt) {
  if (!InHeightBand(s, pt)) return false;
  const float* c = s->p;  // c0 = (c[0], c[1]) ... c3 = (c[6], c[7])
  const float dx = pt->x - c[0], dz = pt->z - c[1];
  const float ex = pt->x - c[4], ez = pt->z - c[5];
  if (dx * (c[7] - c[1]) < dz * (c[6] - c[0])) return false;
  if (dx * (c[3] - c[1]) > dz * (c[2] - c[0])) return false;
  if (ex * (c[7] - c[5]) > ez * (c[6] - c[4])) return false;
  if (ex * (c[3] - c[5]) < ez * (c[2] - c[4])) return false;
  return true;
}

bool AreaCylinderContains(const AreaShape* s, const Vec4* pt) {
  if (!InHeightBand(s, pt)) return false;
  const float dx = pt->x - s->p[0], dz = pt->z - s->p[1];
  return MathSqrt(dx * dx + dz * dz) < s->radius;
}

void AreaShapeGetCentre(Vec4* out, const AreaShape* s) {
  if (s->type == AREA_SHAPE_QUAD) {
    out->x = (s->p[0] + s->p[2] + s->p[4] + s->p[6]) / 4.0f;
    out->z = (s->p[1] + s->p[3] + s->p[5] + s->p[7]) / 4.0f;
    out->y = s->base;
  } else if (s->type == AREA_SHAPE_CYLINDER || s->type == AREA_SHAPE_POINT) {
    out->x = s->p[0], out->y = s->base, out->z = s->p[1];
  }
}

void AreaShapeRandomPoint(Vec4* out, const AreaShape* s) {
  if (s->type == AREA_SHAPE_QUAD) {
    // u runs along the edges 0-1 and 3-2, and v goes from the first spot to the second, which
    // stays inside a convex quad.
    const float u = MathRandF(), v = MathRandF();
    const float* c = s->p;
    const float ax = c[0] + u * (c[2] - c[0]), az = c[1] + u * (c[3] - c[1]);
    const float bx = c[6] + u * (c[4] - c[6]), bz = c[7] + u * (c[5] - c[7]);
    *out = Vec4{ax + v * (bx - ax), s->base, az + v * (bz - az), 1.0f};
  } else if (s->type == AREA_SHAPE_CYLINDER || s->type == AREA_SHAPE_POINT) {
    out->x = s->p[0], out->y = s->base, out->z = s->p[1];
  } else {
    out->x = out->y = out->z = 0.0f;
  }
}

bool AreaShapeConeTest(const AreaShape* s, CamCone* viewer) {
  if (s->type != AREA_SHAPE_POINT) return false;
  Mtx44 r;
  const Vec4 angles{s->p[2], s->p[3], 0.0f, 0.0f};
  MtxMakeRotXYZ(&r, &angles);
  const Vec4 forward{0.0f, 0.0f, 1.0f, 0.0f};
  Vec4 direction;
  MtxApplyVector(&r, &forward, &direction);
  // p[5] is the full angle, so it is halved; 0 becomes a half angle of pi, which covers the whole
  // circle.
  const float half = s->p[5] != 0.0f ? s->p[5] / 2.0f : kMathPi;
  const Vec4 centre{s->p[0], s->base, s->p[1], 1.0f};
  return CamConeSees(&centre, viewer, s->radius, &direction, half);
}

int AreaShapeContains(const uint8_t* bytes, const Vec4* point) {
  const AreaShape s = AreaShapeDecode(bytes);
  return AreaShapeContains(&s, point) ? 1 : 0;
}
