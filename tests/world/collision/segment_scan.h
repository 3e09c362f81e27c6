// A brute-force scan of a segment for the segment-test checks: the first of n + 1 evenly spaced
// samples that a predicate takes, and the plain measures the predicates use.
#pragma once

#include <algorithm>

#include "prog/runtime/memory/vecmath.h"

namespace segment_scan {

inline float Dist2(const Vec4& a, const Vec4& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}
inline Vec4 Lerp(const Vec4& a, const Vec4& b, float t) {
  return Vec4{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 1.0f};
}
inline float SegDist2(const Vec4& a, const Vec4& b, const Vec4& p) {
  const Vec4 ab{b.x - a.x, b.y - a.y, b.z - a.z, 0};
  const float l2 = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
  float t = l2 > 0 ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y + (p.z - a.z) * ab.z) / l2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  return Dist2(Lerp(a, b, t), p);
}

// The first sample of the segment (of n steps) that the predicate takes, or -1.
template <class Inside>
float FirstSample(const Vec4& s, const Vec4& e, int n, Inside inside) {
  for (int i = 0; i <= n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    if (inside(Lerp(s, e, t))) return t;
  }
  return -1.0f;
}

}  // namespace segment_scan
