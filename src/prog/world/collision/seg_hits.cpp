/*
 * Finds where a segment first enters a capsule or an oriented box. Both tests look for a parameter
 * t between 0 and 1 along the segment and turn the accepted one back into a point. The capsule is
 * tested in world space, by its side and its two end spheres; for the box the segment is carried
 * into the frame from SegBoxFrame, where the box is axis-aligned, and the hit is carried back.
 */
#include "prog/world/collision/seg_hits.h"

#include <algorithm>
#include <cmath>

#include "prog/world/maths/game_math.h"

namespace {

Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 1.0f}; }
Vec4 Add(const Vec4& a, const Vec4& b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, 1.0f}; }
Vec4 Scale(const Vec4& a, float s) { return Vec4{a.x * s, a.y * s, a.z * s, 1.0f}; }
float Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Len2(const Vec4& a) { return Dot(a, a); }

// The closest point of segment a-b to p, as the parameter along it.
float ClosestT(const Vec4& a, const Vec4& b, const Vec4& p) {
  const Vec4 ab = Sub(b, a);
  const float l2 = Len2(ab);
  // A segment of no length has no direction to divide by, so a stands for all of it.
  if (l2 <= 0.0f) return 0.0f;
  return std::clamp(Dot(Sub(p, a), ab) / l2, 0.0f, 1.0f);
}

// The smallest root t in [0, 1] of |s + t d - c|^2 = r^2 (entering the sphere), or -1.
float SphereEntry(const Vec4& s, const Vec4& d, const Vec4& c, float r) {
  const Vec4 m = Sub(s, c);
  const float a = Dot(d, d), b = Dot(m, d), q = Dot(m, m) - r * r;
  if (a <= 0.0f) return -1.0f;
  const float disc = b * b - a * q;
  if (disc < 0.0f) return -1.0f;
  // Only the smaller root counts, so a start inside the sphere gives a negative t and no entry.
  // With s at x 0, c at x 5, r 1 and d 10 along x: a 100, b -50, q 24, disc 100, t = (50 - 10) /
  // 100 = 0.4.
  const float t = (-b - std::sqrt(disc)) / a;
  return t >= 0.0f && t <= 1.0f ? t : -1.0f;
}

}  // namespace

float SegPointDist2(const Vec4& a, const Vec4& b, const Vec4& p) {
  const float t = ClosestT(a, b, p);
  return Len2(Sub(p, Add(a, Scale(Sub(b, a), t))));
}

Mtx44 SegBoxFrame(const Mtx44& joint, const Vec4& offset) {
  Mtx44 frame = joint;
  Vec4 at;
  MtxApplyPoint(&joint, &offset, &at);
  frame.at(3, 0) = at.x, frame.at(3, 1) = at.y, frame.at(3, 2) = at.z, frame.at(3, 3) = 1.0f;
  return frame;
}

bool EmSegHitsCapsule(const Vec4* start, const Vec4* end, const Vec4* a, const Vec4* b, Vec4* out, float radius) {
  const float r2 = radius * radius;
  if (SegPointDist2(*a, *b, *start) <= r2) {
    if (out) *out = Vec4{start->x, start->y, start->z, 1.0f};
    return true;
  }
  const Vec4 d = Sub(*end, *start);
  // Accepted values of t end at 1, so 2 stands for no hit yet.
  float best = 2.0f;
  // The cylinder's side: the part of the segment's distance to the axis line.
  const Vec4 axis = Sub(*b, *a);
  const float al2 = Len2(axis);
  if (al2 > 0.0f) {
    const Vec4 m = Sub(*start, *a);
    const float md = Dot(m, axis), dd = Dot(d, axis);
    // With the parts along the axis removed from m and d, the side becomes a circle problem across
    // the axis.
    const Vec4 mp = Sub(m, Scale(axis, md / al2));
    const Vec4 dp = Sub(d, Scale(axis, dd / al2));
    const float qa = Len2(dp), qb = Dot(mp, dp), qc = Len2(mp) - r2;
    if (qa > 0.0f) {
      const float disc = qb * qb - qa * qc;
      if (disc >= 0.0f) {
        const float t = (-qb - std::sqrt(disc)) / qa;
        const float along = (md + t * dd) / al2;
        // The side is endless in the equation; this cuts it to the stretch from a to b, beyond
        // which only the end spheres can be hit.
        if (t >= 0.0f && t <= 1.0f && along >= 0.0f && along <= 1.0f) best = t;
      }
    }
  }
  for (const Vec4* cap : {a, b}) {
    const float t = SphereEntry(*start, d, *cap, radius);
    if (t >= 0.0f && t < best) best = t;
  }
  if (best > 1.0f) return false;
  if (out) *out = Add(*start, Scale(d, best));
  return true;
}

bool EmSegHitsBox(const Vec4* start, const Vec4* end, const Mtx44* joint, const Vec4* offset, Vec4* out, float radius,
                  float length, float secondRadius) {
  const Mtx44 frame = SegBoxFrame(*joint, *offset);
  Mtx44 inverse;
  MtxInverseAffine(&frame, &inverse);
  Vec4 s, e;
  MtxApplyPoint(&inverse, start, &s);
  MtxApplyPoint(&inverse, end, &e);
  const float lo[3] = {-radius, 0.0f, -secondRadius}, hi[3] = {radius, length, secondRadius};
  const float sv[3] = {s.x, s.y, s.z}, ev[3] = {e.x, e.y, e.z};
  // x faces, then z, then y: the face start lies outside of, crossed within the other two bounds.
  for (int axis : {0, 2, 1}) {
    float face;
    if (sv[axis] < lo[axis])
      face = lo[axis];
    else if (sv[axis] > hi[axis])
      face = hi[axis];
    else
      continue;
    const float span = ev[axis] - sv[axis];
    // A segment parallel to the face cannot cross it, and the division below needs a span.
    if (span == 0.0f) continue;
    const float t = (face - sv[axis]) / span;
    if (t < 0.0f || t > 1.0f) continue;
    float p[3];
    bool inside = true;
    for (int k = 0; k < 3; ++k) {
      // The crossed axis takes the face value itself and is left out of the bounds check, so
      // rounding cannot reject it.
      p[k] = k == axis ? face : sv[k] + t * (ev[k] - sv[k]);
      if (k != axis && (p[k] < lo[k] || p[k] > hi[k])) inside = false;
    }
    if (!inside) continue;
    if (out) {
      const Vec4 local{p[0], p[1], p[2], 1.0f};
      MtxApplyPoint(&frame, &local, out);
      out->w = 1.0f;
    }
    return true;
  }
  return false;
}
