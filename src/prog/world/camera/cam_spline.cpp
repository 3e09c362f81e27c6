/*
 * Turns a setting's camera keys into a smooth curve and reads views off it. CamSplineBuild solves
 * for control values that make the curve pass through the keys, CamSplineLocate sets the parameter
 * from a point's place along the target keys, and the evaluators blend the control values into a
 * view. Building must come first, because evaluation returns a default view while keyCount is
 * below 2. Locating reads the keys themselves, so it follows the straight lines between targets
 * and not the curve.
 */
#include "prog/world/camera/cam_spline.h"

#include <cmath>

#include "prog/world/maths/game_math.h"

CamSpline g_CamSpline;

namespace {

constexpr float kFar = 1.0e10f;

// The channel values of key k: eye x, y, z, target x, y, z, roll, fov.
void KeyChannels(const CamData* d, const CamSetting& s, int32_t k, float out[CAM_SPLINE_CHANNELS]) {
  const Vec4 e = CamKeyEye(d, s, k), t = CamKeyTarget(d, s, k);
  const float v[CAM_SPLINE_CHANNELS] = {e.x, e.y, e.z, t.x, t.y, t.z, CamKeyRoll(d, s, k), CamKeyFov(d, s, k)};
  for (int c = 0; c < CAM_SPLINE_CHANNELS; ++c) out[c] = v[c];
}

float Distance(const Vec4& a, const Vec4& b) { return MathDistance(&a, &b); }

}  // namespace

void CamSplineBuild(const CamData* d, const CamSetting& s, CamSpline* spline) {
  const int32_t n = s.keyCount;
  if (n < 2 || n > CAM_SPLINE_MAX_KEYS) return;
  // Two keys give degree 1, a straight blend; three or more give degree 2.
  const int32_t degree = n < 3 ? n - 1 : 2;
  float a[CAM_SPLINE_MAX_KEYS * CAM_SPLINE_MAX_KEYS];
  float inverse[CAM_SPLINE_MAX_KEYS * CAM_SPLINE_MAX_KEYS];
  // Row j holds the weight of each control value at parameter j. Multiplying this matrix by the
  // control values must give the key values, so its inverse turns keys into controls.
  for (int32_t j = 0; j < n; ++j) MathBSplineBasis(n, nullptr, static_cast<float>(j), degree, a + j * n);
  // Nothing in the spline has been written yet, so a matrix without an inverse leaves the previous
  // curve whole.
  if (MathMatInverseN(n, a, inverse) == 0.0f) return;
  float values[CAM_SPLINE_CHANNELS][CAM_SPLINE_MAX_KEYS];
  for (int32_t k = 0; k < n; ++k) {
    float v[CAM_SPLINE_CHANNELS];
    KeyChannels(d, s, k, v);
    for (int c = 0; c < CAM_SPLINE_CHANNELS; ++c) values[c][k] = v[c];
  }
  for (int c = 0; c < CAM_SPLINE_CHANNELS; ++c) MathMatVecMul(n, n, inverse, values[c], spline->control[c]);
  spline->keyCount = n;
  spline->degree = degree;
}

void CamSplineLocate(CamSpline* spline, const CamData* d, const CamSetting& s, const Vec4* q) {
  // A rail mode may outlive its setting (a setting of an unknown type changes only the bookkeeping):
  // its keys are read no further than a rail's capacity.
  const int32_t n = s.keyCount < CAM_SPLINE_MAX_KEYS ? s.keyCount : CAM_SPLINE_MAX_KEYS;
  float best = kFar;
  bool found = false;
  for (int32_t i = 0; i + 1 < n; ++i) {
    const Vec4 t0 = CamKeyTarget(d, s, i), t1 = CamKeyTarget(d, s, i + 1);
    const Vec4 dir{t1.x - t0.x, t1.y - t0.y, t1.z - t0.z, 0.0f};
    const float flat = std::sqrt(dir.x * dir.x + dir.z * dir.z);
    const float length = VecLength(&dir);
    if (!(flat > 0.0f) || !(length > 0.0f)) continue;
    const float ux = dir.x / flat, uz = dir.z / flat;
    const float from0 = (q->x - t0.x) * ux + (q->z - t0.z) * uz;
    const float from1 = (q->x - t1.x) * ux + (q->z - t1.z) * uz;
    // The signs differ only when the point lies strictly between the two keys in the ground plane.
    // With keys at x 0 and 10, a point at x 4 gives 4 and -6 and counts; one at x 12 gives 12 and
    // 2 and is skipped.
    if (!(from0 * from1 < 0.0f)) continue;
    const float m = from0 / length;
    const Vec4 foot{t0.x + m * dir.x, t0.y + m * dir.y, t0.z + m * dir.z, 1.0f};
    const float dist = Distance(*q, foot);
    if (dist < best) {
      best = dist, found = true;
      spline->parameter = static_cast<float>(i) + m;
      spline->segment = i;
    }
  }
  float nearest = kFar;
  int32_t key = -1;
  for (int32_t j = 0; j < n; ++j) {
    const float dist = Distance(*q, CamKeyTarget(d, s, j));
    if (dist < nearest) nearest = dist, key = j;
  }
  // A key strictly nearer than the best foot point wins, which covers points beyond the ends and
  // around corners. The segment can then be the last key's index, which starts no segment.
  if (key >= 0 && (!found || nearest < best)) {
    spline->parameter = static_cast<float>(key);
    spline->segment = key;
  }
}

CamView CamSplineEvalAt(CamSpline* spline, float parameter) {
  CamView v;
  const int32_t n = spline->keyCount;
  if (n < 2) return v;
  MathBSplineBasis(n, nullptr, parameter, spline->degree, spline->basis);
  float out[CAM_SPLINE_CHANNELS] = {};
  for (int c = 0; c < CAM_SPLINE_CHANNELS; ++c)
    for (int32_t k = 0; k < n; ++k) out[c] += spline->control[c][k] * spline->basis[k];
  v.eye = Vec4{out[0], out[1], out[2], 0.0f};
  v.target = Vec4{out[3], out[4], out[5], 0.0f};
  v.roll = out[6];
  v.fov = out[7];
  return v;
}

CamView CamSplineEval(CamSpline* spline) { return CamSplineEvalAt(spline, spline->parameter); }
