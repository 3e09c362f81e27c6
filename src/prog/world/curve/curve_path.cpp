/*
 * Reads timed key paths from a checked data block and samples them, and fits and evaluates
 * B-splines through short point lists. CurvePathBind has to accept a block first; the samplers
 * then share Search, which turns a time into two keys and a share between them, and blend what
 * those keys hold, moved by the model's joints where asked. For splines, CurveFit solves once for
 * the control points and CurveEval weights them with the same basis. The only state between calls
 * is the caller's key index and spline.
 */
#include "prog/world/curve/curve_path.h"

#include <algorithm>
#include <cstring>

#include "dwr/files/dwr_stream.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"

namespace {

constexpr const char* kPathTag = "curve path";

Vec4 Point3(const uint8_t* p) {
  return Vec4{RoomBlockLoadF32(p), RoomBlockLoadF32(p + 4), RoomBlockLoadF32(p + 8), 1.0f};
}

float KeyTime(const CurvePath* path, int n) { return RoomBlockLoadF32(path->keys + CURVE_KEY_SIZE * n + 24); }

// The key search shared by the samplers: the keys a and b around t and the share f from a to b.
// The index is the caller's start (clamped to the keys) and is left on a. A t before the first key
// holds the first key.
struct Span {
  int a, b;
  float f;
};
bool Search(const CurvePath* path, float t, uint16_t* index, Span* span) {
  if (!path || path->count == 0) return false;
  const int n = path->count;
  // Written as a negation so that a NaN time is refused too. The last key's own time already lies
  // outside.
  if (!(t >= 0.0f) || t >= KeyTime(path, n - 1)) return false;
  int i = std::min<int>(index ? *index : 0, n - 1);
  // Walks forward when the start key is at or before t, otherwise backward, so an index left from
  // the previous call usually needs few steps.
  const int dir = t >= KeyTime(path, i) ? 1 : -1;
  int from = i;
  for (;;) {
    const int next = i + dir;
    if (next < 0 || next >= n) {  // ran off the keys: hold the end one
      // Both ends become the same key here, which makes the share 0 and holds that key.
      from = i;
      break;
    }
    from = i;
    i = next;
    // The factor dir lets one comparison serve both directions. With keys at 0, 10 and 20 and t
    // 15, a start at key 0 ends with a 1, b 2 and f 0.5; a start at key 2 ends with a 2, b 1 and f
    // (15 - 20) / (10 - 20) = 0.5.
    if (dir * KeyTime(path, i) >= dir * t) break;
  }
  span->a = from;
  span->b = i;
  const float ta = KeyTime(path, span->a), tb = KeyTime(path, span->b);
  // Guards the division for a held key and for two keys with the same time.
  span->f = tb != ta ? (t - ta) / (tb - ta) : 0.0f;
  if (index) *index = static_cast<uint16_t>(span->a);
  return true;
}

Vec4 Lerp(const Vec4& a, const Vec4& b, float f) {
  return Vec4{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z), 1.0f};
}

Vec4 KeyPointOnModel(const CurvePath* path, ModelObject* model, int n) {
  const CurveKey key = CurvePathKey(path, static_cast<uint32_t>(n));
  Mtx44 m;
  CurveKeyMatrix(&m, model, &key);
  Vec4 out;
  MtxApplyPoint(&m, &key.point, &out);
  out.w = 1.0f;
  return out;
}

// The tangent of key n: one-sided at the ends, central elsewhere (points as stored).
Vec4 Tangent(const CurvePath* path, int n) {
  const int last = path->count - 1;
  if (last <= 0) return Vec4{0, 0, 0, 0};
  const Vec4 here = CurvePathKey(path, n).point;
  if (n == 0) {
    const Vec4 next = CurvePathKey(path, 1).point;
    return Vec4{next.x - here.x, next.y - here.y, next.z - here.z, 0};
  }
  const Vec4 prev = CurvePathKey(path, n - 1).point;
  if (n == last) return Vec4{here.x - prev.x, here.y - prev.y, here.z - prev.z, 0};
  const Vec4 next = CurvePathKey(path, n + 1).point;
  // Half the step between the neighbours is a slope per segment, fitting the Hermite parameter,
  // which runs from 0 to 1 over a segment whatever the key times are.
  return Vec4{(next.x - prev.x) * 0.5f, (next.y - prev.y) * 0.5f, (next.z - prev.z) * 0.5f, 0};
}

}  // namespace

// The path is emptied before the checks, so a refused block leaves a count of 0, which the readers
// below answer with false or zero. keys points into the block, which must therefore outlive the
// path.
bool CurvePathBind(const uint8_t* block, uint32_t length, CurvePath* path) {
  if (!path) return false;
  *path = CurvePath{};
  if (!block || length < CURVE_PATH_HEADER) {
    RoomBlockRefuse(kPathTag, "curve path: %u bytes hold no header", length);
    return false;
  }
  const uint16_t n = DwrLoadLE16(block);
  if (n == 0) {
    RoomBlockRefuse(kPathTag, "curve path: no keys");
    return false;
  }
  // Three keys, for example, need 4 + 3 * 40 = 124 bytes.
  if (!RoomBlockFits(length, CURVE_PATH_HEADER, n, CURVE_KEY_SIZE)) {
    RoomBlockRefuse(kPathTag, "curve path: %u keys of %u bytes need %u bytes, the block has %u", n, CURVE_KEY_SIZE,
                    CURVE_PATH_HEADER + CURVE_KEY_SIZE * n, length);
    return false;
  }
  for (uint32_t k = 0; k < n; ++k) {
    const uint8_t count = block[CURVE_PATH_HEADER + CURVE_KEY_SIZE * k + 31];
    if (count > CURVE_KEY_MAX_JOINTS) {
      RoomBlockRefuse(kPathTag, "curve path: key %u binds %u joints, at most %u", k, count, CURVE_KEY_MAX_JOINTS);
      return false;
    }
  }
  path->keys = block + CURVE_PATH_HEADER;
  path->count = n;
  return true;
}

CurveKey CurvePathKey(const CurvePath* path, uint32_t n) {
  CurveKey k{};
  if (!path || path->count == 0) return k;
  const uint8_t* p = path->keys + CURVE_KEY_SIZE * std::min<uint32_t>(n, path->count - 1u);
  k.point = Point3(p);
  k.up = Point3(p + 12);
  // Point3 sets w to 1 for a position; up is a direction and takes 0.
  k.up.w = 0.0f;
  k.time = RoomBlockLoadF32(p + 24);
  std::memcpy(k.joints, p + 28, CURVE_KEY_MAX_JOINTS);
  k.jointCount = std::min<uint8_t>(p[31], CURVE_KEY_MAX_JOINTS);
  std::memcpy(k.weights, p + 32, CURVE_KEY_MAX_JOINTS);
  return k;
}

float CurveGetEndTime(const CurvePath* path) {
  return path && path->count ? KeyTime(path, path->count - 1) : 0.0f;
}

bool CurvePathIsBound(const CurvePath* path) {
  if (!path) return false;
  for (int k = 0; k < path->count; ++k)
    if (path->keys[CURVE_KEY_SIZE * k + 31] != 0) return true;
  return false;
}

// out is read even on failure, because its w is kept while x, y and z become 0, so it must be
// initialised. Success sets w to 1.
bool CurveSampleLinear(const CurvePath* path, float t, uint16_t* index, Vec4* out) {
  Span s;
  if (!Search(path, t, index, &s)) {
    *out = Vec4{0, 0, 0, out->w};
    return false;
  }
  *out = Lerp(CurvePathKey(path, s.a).point, CurvePathKey(path, s.b).point, s.f);
  return true;
}

// Each key point is moved by its own matrix before the blend, so the path can pass between keys
// bound to different joints.
bool CurveSample(const CurvePath* path, ModelObject* model, float t, uint16_t* index, Vec4* out) {
  Span s;
  if (!Search(path, t, index, &s)) {
    *out = Vec4{0, 0, 0, out->w};
    return false;
  }
  *out = Lerp(KeyPointOnModel(path, model, s.a), KeyPointOnModel(path, model, s.b), s.f);
  return true;
}

void CurveKeyMatrix(Mtx44* out, ModelObject* model, const CurveKey* key) {
  Mtx44 w, b;
  MtxZero(&w);
  MtxZero(&b);
  const int count = std::min<int>(key->jointCount, CURVE_KEY_MAX_JOINTS);
  float used = 0.0f;
  for (int j = 0; j < count; ++j) {
    const ModelPart* part = model ? ModelGetJoint(model, key->joints[j]) : nullptr;
    if (!part) {  // beyond the model's parts: the point stays in world space
      MtxIdentity(out);
      return;
    }
    // The last joint takes what the others leave, so the weights add up to 1 and its stored byte
    // is not used: bytes 50, 30 and 25 give 0.5, 0.3 and 0.2.
    const float weight = j == count - 1 ? 1.0f - used : key->weights[j] * 0.01f;
    used += weight;
    for (int e = 0; e < 16; ++e) {
      w.m[e] += weight * part->world.m[e];
      b.m[e] += weight * part->inverseBind.m[e];
    }
  }
  MtxMul(&w, &b, out);  // b first, then w
}

bool CurvePathFrame(const CurvePath* path, ModelObject* model, float t, uint16_t* index, Mtx44* out) {
  Span s;
  if (!Search(path, t, index, &s)) {
    MtxIdentity(out);
    return false;
  }
  const CurveKey ka = CurvePathKey(path, static_cast<uint32_t>(s.a));
  const CurveKey kb = CurvePathKey(path, static_cast<uint32_t>(s.b));
  Mtx44 ma, mb;
  CurveKeyMatrix(&ma, model, &ka);
  CurveKeyMatrix(&mb, model, &kb);
  const Vec4 ta = Tangent(path, s.a), tb = Tangent(path, s.b);
  const float u = s.f, u2 = u * u, u3 = u2 * u;
  // The h values weight the two points and two tangents, the d values are their derivatives in u.
  // At u 0.5 the points weigh 0.5 each and the tangents 0.125 and -0.125.
  const float h01 = 3 * u2 - 2 * u3, h00 = 1 - h01, h10 = u3 - 2 * u2 + u, h11 = u3 - u2;
  const float d01 = 6 * u - 6 * u2, d00 = -d01, d10 = 3 * u2 - 4 * u + 1, d11 = 3 * u2 - 2 * u;
  const float* pa = &ka.point.x;
  const float* pb = &kb.point.x;
  const float* va = &ta.x;
  const float* vb = &tb.x;
  Vec4 position{0, 0, 0, 1}, derivative{0, 0, 0, 0};
  for (int c = 0; c < 3; ++c) {
    (&position.x)[c] = pa[c] * h00 + pb[c] * h01 + va[c] * h10 + vb[c] * h11;
    (&derivative.x)[c] = pa[c] * d00 + pb[c] * d01 + va[c] * d10 + vb[c] * d11;
  }
  // Position and derivative go through the same matrix, so the direction stays tangent to the
  // moved curve.
  MtxApplyPoint(&ma, &position, &position);
  MtxApplyVector(&ma, &derivative, &derivative);
  Vec4 forward, upA, upB, up, side, up2;
  VecNormalizeOrZero(&derivative, &forward);
  MtxApplyVector(&ma, &ka.up, &upA);
  MtxApplyVector(&mb, &kb.up, &upB);
  up = Lerp(upA, upB, s.f);
  VecCross(&up, &forward, &side);
  VecNormalizeOrZero(&side, &side);
  // The blended up vector need not be perpendicular to forward, so it only serves to find side;
  // the final up is rebuilt from forward and side.
  VecCross(&forward, &side, &up2);
  VecNormalizeOrZero(&up2, &up2);
  const Vec4* rows[3] = {&side, &up2, &forward};
  for (int r = 0; r < 3; ++r) {
    out->at(r, 0) = rows[r]->x, out->at(r, 1) = rows[r]->y, out->at(r, 2) = rows[r]->z, out->at(r, 3) = 0.0f;
  }
  out->at(3, 0) = position.x, out->at(3, 1) = position.y, out->at(3, 2) = position.z, out->at(3, 3) = 1.0f;
  return true;
}

// ---- Fitted curves --------------------------------------------------------------------------------

namespace {

// The degree used for n points: the stored one cut to n - 1 and to the cubic the basis serves.
int32_t UsableDegree(int32_t degree, int32_t n) {
  return std::min<int32_t>({degree, n - 1, static_cast<int32_t>(CURVE_MAX_DEGREE)});
}

}  // namespace

// Row r of the basis matrix holds the weights at parameter r, so multiplying the points by its
// inverse gives control points whose curve passes through point r at t = r.
bool CurveFit(const uint8_t* points, uint32_t length, CurveSpline* spline) {
  if (!points || !spline || length < CURVE_POINTS_HEADER) return false;
  const int32_t degree = static_cast<int8_t>(points[0]);
  const int32_t n = std::max<int32_t>(static_cast<int8_t>(points[7]), 0);
  spline->count = n;
  spline->degree = UsableDegree(degree, n);
  if (n < 2) return true;
  if (degree < 0 || n >= static_cast<int32_t>(CURVE_MAX_POINTS)) return false;
  if (!RoomBlockFits(length, CURVE_POINTS_HEADER, static_cast<uint32_t>(n), CURVE_POINT_SIZE)) return false;

  const uint32_t square = static_cast<uint32_t>(n * n) * sizeof(float), column = static_cast<uint32_t>(n) * sizeof(float);
  const uint32_t sizes[6] = {square, square, column, column, column, column};
  float* buffers[6] = {};
  // Also serves a half-finished allocation: entries not reached yet are still null and are
  // skipped.
  auto release = [&] {
    for (float*& b : buffers)
      if (b) MemFree(b), b = nullptr;
  };
  for (int i = 0; i < 6; ++i) {
    buffers[i] = static_cast<float*>(MemAlloc(sizes[i], nullptr, 0, 0, MEM_AREA_CURRENT, 16));
    if (!buffers[i]) {
      release();
      return false;
    }
  }
  float *basis = buffers[0], *inverse = buffers[1], *result = buffers[5];
  float* axes[3] = {buffers[2], buffers[3], buffers[4]};
  for (int32_t i = 0; i < n; ++i) {
    const Vec4 p = Point3(points + CURVE_POINTS_HEADER + CURVE_POINT_SIZE * i);
    axes[0][i] = p.x, axes[1][i] = p.y, axes[2][i] = p.z;
  }
  for (int32_t r = 0; r < n; ++r)
    MathBSplineBasis(n, nullptr, static_cast<float>(r), spline->degree, basis + r * n);
  // A result of 0 is taken as singular. Leaving here, before the copy below, keeps the earlier
  // control points.
  if (MathMatInverseN(n, basis, inverse) == 0.0f) {
    release();
    return false;
  }
  for (int c = 0; c < 3; ++c) {
    MathMatVecMul(n, n, inverse, axes[c], result);
    for (int32_t i = 0; i < n; ++i) spline->points[i][c] = result[i];
  }
  release();
  return true;
}

bool CurveEval(const CurveSpline* spline, float t, Vec4* out) {
  if (!spline) return false;
  const int32_t n = spline->count;
  // The basis table below lies on the stack with CURVE_MAX_POINTS entries, so the count must be
  // checked before it is filled.
  if (n >= static_cast<int32_t>(CURVE_MAX_POINTS) || n < 1 || spline->degree < 0) return false;
  const int32_t degree = UsableDegree(spline->degree, n);
  float basis[CURVE_MAX_POINTS];
  if (!MathBSplineBasis(n, nullptr, t, degree, basis)) return false;
  Vec4 p{0, 0, 0, 1};
  for (int32_t i = 0; i < n; ++i) {
    p.x += basis[i] * spline->points[i][0];
    p.y += basis[i] * spline->points[i][1];
    p.z += basis[i] * spline->points[i][2];
  }
  *out = p;
  return true;
}

void CurveClear(uint8_t* points, uint32_t length) {
  if (!points || length < 8) return;
  const uint32_t n = static_cast<uint32_t>(std::max<int>(static_cast<int8_t>(points[7]), 0));
  // The entries are cut to the bytes present: a count of 3 asks for 48 bytes, but a length of 40
  // clears only 32.
  const uint32_t bytes = std::min<uint32_t>(16u * n, length - 8);
  std::memset(points + 8, 0, bytes);
  points[7] = 0;
}
