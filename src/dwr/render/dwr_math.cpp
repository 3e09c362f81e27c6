/*
 * Supplies matrix, quaternion, Euler angle and curve arithmetic for 3D transforms. Matrices are
 * stored row by row (element 4 * row + col) and act on row vectors, so translation sits in
 * elements 12 to 14 and the left factor of a product applies first. Euler angles are read back
 * from matrices, and quaternions reach them by that same route. Angles are radians. Results are
 * complete before out is written, so out may be one of the inputs.
 */
#include "dwr/render/dwr_math.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounding can push a sine slightly past 1, where std::asin returns NaN; the clamp yields a
// quarter turn instead.
float Asin(float v) { return std::asin(std::clamp(v, -1.0f, 1.0f)); }

DwrMatrix Product(const DwrMatrix& a, const DwrMatrix& b) {
  DwrMatrix r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += a.m[4 * row + k] * b.m[4 * k + col];
      r.m[4 * row + col] = s;
    }
  return r;
}

// A positive angle turns y towards z, z towards x, or x towards y. That cycle puts the minus sign
// above the diagonal for y and below it for the other two.
DwrMatrix Rotation(char axis, float angle) {
  DwrMatrix r = DwrMatrixIdentity();
  const float c = std::cos(angle), s = std::sin(angle);
  switch (axis) {
    case 'x': r.m[5] = c, r.m[6] = s, r.m[9] = -s, r.m[10] = c; break;
    case 'y': r.m[0] = c, r.m[2] = -s, r.m[8] = s, r.m[10] = c; break;
    default: r.m[0] = c, r.m[1] = s, r.m[4] = -s, r.m[5] = c; break;
  }
  return r;
}

float AngleOf(const DwrVector3& v, char axis) { return axis == 'x' ? v.x : axis == 'y' ? v.y : v.z; }

// Identity rotated by the three axes of `order` in turn.
void FromEuler(DwrMatrix& out, const char* order, const DwrVector3& a) {
  DwrMatrix m = DwrMatrixIdentity();
  // Each rotation joins on the right, so "xyz" yields Rx * Ry * Rz and a row vector turns about x
  // first.
  for (int i = 0; i < 3; ++i) m = Product(m, Rotation(order[i], AngleOf(a, order[i])));
  out = m;
}

// m times the transpose of n.
DwrMatrix TimesTranspose(const DwrMatrix& m, const DwrMatrix& n) {
  DwrMatrix t;
  DwrMatrixTranspose(t, n);
  // The transpose of a pure rotation is its inverse, so this strips n off the right end of m.
  return Product(m, t);
}

// For scale x rotation this is the size of that axis's scale, its sign lost, because rotation rows
// have length 1.
float RowLength(const DwrMatrix& m, int row) {
  const float* r = m.m + 4 * row;
  return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
}

// The quaternion whose column-convention rotation matrix has m as its transpose.
DwrQuat QuatOfRowMatrix(const float* m) {
  const float m00 = m[0], m01 = m[1], m02 = m[2], m10 = m[4], m11 = m[5], m12 = m[6], m20 = m[8], m21 = m[9],
              m22 = m[10];
  DwrQuat q;
  const float trace = m00 + m11 + m22;
  // In each branch s is four times the component taken directly, chosen large enough to divide by.
  // The identity has trace 3, so s = 4 and w = 1. A half turn about x has diagonal 1, -1, -1 and
  // trace -1, so the next branch gives s = 4 and x = 1. Rows must be perpendicular and of unit
  // length.
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m12 - m21) / s, (m20 - m02) / s, (m01 - m10) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m12 - m21) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m20 - m02) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m01 - m10) / s};
  }
  return q;
}

}  // namespace

DwrMatrix DwrMatrixIdentity() {
  DwrMatrix r{};
  r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
  return r;
}

DwrMatrix* MtxMakeDiagonal(DwrMatrix* m, float sx, float sy, float sz) {
  for (float& e : m->m) e = 0.0f;
  m->m[0] = sx;
  m->m[5] = sy;
  m->m[10] = sz;
  m->m[15] = 1.0f;
  return m;
}

void DwrMatrixTranslation(DwrMatrix& out, float x, float y, float z) {
  out = DwrMatrixIdentity();
  out.m[12] = x, out.m[13] = y, out.m[14] = z;
}

// The rotation acts after everything m already does, so it also swings m's translation around the
// origin.
void DwrMatrixRotateX(DwrMatrix& out, const DwrMatrix& m, float angle) { out = Product(m, Rotation('x', angle)); }
void DwrMatrixRotateY(DwrMatrix& out, const DwrMatrix& m, float angle) { out = Product(m, Rotation('y', angle)); }
void DwrMatrixRotateZ(DwrMatrix& out, const DwrMatrix& m, float angle) { out = Product(m, Rotation('z', angle)); }
void DwrMatrixMultiply(DwrMatrix& out, const DwrMatrix& a, const DwrMatrix& b) { out = Product(a, b); }

void DwrMatrixTranspose(DwrMatrix& out, const DwrMatrix& m) {
  DwrMatrix t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t.m[4 * c + r] = m.m[4 * r + c];
  out = t;
}

// The field of view spans x, which scales by cot alone, while y scales by cot * aspect. The
// negative element 0 mirrors x. Element 11 copies z into w, and after that division depth runs
// from 0 at nearZ to 1 at farZ: with 1 and 11, z = 11 gives (12.1 - 1.1) / 11 = 1. nearZ and farZ
// must differ.
void DwrMatrixPerspective(DwrMatrix& out, float fov, float aspect, float nearZ, float farZ) {
  const float cot = std::cos(fov / 2.0f) / std::sin(fov / 2.0f);
  out = DwrMatrix{};
  out.m[0] = -cot;
  out.m[5] = cot * aspect;
  out.m[10] = farZ / (farZ - nearZ);
  out.m[11] = 1.0f;
  out.m[14] = -nearZ * farZ / (farZ - nearZ);
}

void DwrMatrixFromEulerXYZ(DwrMatrix& out, const DwrVector3& a) { FromEuler(out, "xyz", a); }
void DwrMatrixFromEulerXZY(DwrMatrix& out, const DwrVector3& a) { FromEuler(out, "xzy", a); }
void DwrMatrixFromEulerYXZ(DwrMatrix& out, const DwrVector3& a) { FromEuler(out, "yxz", a); }
void DwrMatrixFromEulerYZX(DwrMatrix& out, const DwrVector3& a) { FromEuler(out, "yzx", a); }
void DwrMatrixFromEulerZXY(DwrMatrix& out, const DwrVector3& a) { FromEuler(out, "zxy", a); }
void DwrMatrixFromEulerZYX(DwrMatrix& out, const DwrVector3& a) { FromEuler(out, "zyx", a); }

// Each order reads the row that its first rotation leaves a unit axis, takes two angles from it, and
// reads the third from what is left once their rotations are taken back out.
void DwrEulerFromMatrixXYZ(DwrVector3& out, const DwrMatrix& m) {
  const float len = RowLength(m, 0);
  DwrVector3 a{0, 0, 0};
  // Row 0 of Ry * Rz is (cos y cos z, cos y sin z, -sin y). Near y = a quarter turn the first two
  // vanish and no longer fix z; the last step then finds the x that fits whatever z came out.
  if (len > 0.0f) a.y = -Asin(m.m[2] / len), a.z = std::atan2(m.m[1], m.m[0]);
  DwrMatrix n;
  DwrMatrixFromEulerXYZ(n, {0.0f, a.y, a.z});
  const DwrMatrix f = TimesTranspose(m, n);
  // Both arguments come from one row, so a positive scale on that row cancels; the other orders do
  // likewise.
  a.x = std::atan2(f.m[6], f.m[5]);
  out = a;
}

void DwrEulerFromMatrixXZY(DwrVector3& out, const DwrMatrix& m) {
  const float len = RowLength(m, 0);
  DwrVector3 a{0, 0, 0};
  // Row 0 of Rz * Ry is (cos z cos y, sin z, -cos z sin y), hence the minus on y alone.
  if (len > 0.0f) a.z = Asin(m.m[1] / len), a.y = -std::atan2(m.m[2], m.m[0]);
  DwrMatrix n;
  DwrMatrixFromEulerXZY(n, {0.0f, a.y, a.z});
  const DwrMatrix f = TimesTranspose(m, n);
  a.x = -std::atan2(f.m[9], f.m[10]);
  out = a;
}

void DwrEulerFromMatrixYXZ(DwrVector3& out, const DwrMatrix& m) {
  const float len = RowLength(m, 1);
  DwrVector3 a{0, 0, 0};
  // Row 1 of Rx * Rz is (-cos x sin z, cos x cos z, sin x).
  if (len > 0.0f) a.x = Asin(m.m[6] / len), a.z = -std::atan2(m.m[4], m.m[5]);
  DwrMatrix n;
  DwrMatrixFromEulerYXZ(n, {a.x, 0.0f, a.z});
  const DwrMatrix f = TimesTranspose(m, n);
  a.y = -std::atan2(f.m[2], f.m[0]);
  out = a;
}

void DwrEulerFromMatrixYZX(DwrVector3& out, const DwrMatrix& m) {
  const float len = RowLength(m, 1);
  DwrVector3 a{0, 0, 0};
  // Row 1 of Rz * Rx is (-sin z, cos z cos x, cos z sin x).
  if (len > 0.0f) a.z = -Asin(m.m[4] / len), a.x = std::atan2(m.m[6], m.m[5]);
  DwrMatrix n;
  DwrMatrixFromEulerYZX(n, {a.x, 0.0f, a.z});
  const DwrMatrix f = TimesTranspose(m, n);
  a.y = std::atan2(f.m[8], f.m[10]);
  out = a;
}

void DwrEulerFromMatrixZXY(DwrVector3& out, const DwrMatrix& m) {
  const float len = RowLength(m, 2);
  DwrVector3 a{0, 0, 0};
  // Row 2 of Rx * Ry is (cos x sin y, -sin x, cos x cos y).
  if (len > 0.0f) a.x = -Asin(m.m[9] / len), a.y = std::atan2(m.m[8], m.m[10]);
  DwrMatrix n;
  DwrMatrixFromEulerZXY(n, {a.x, a.y, 0.0f});
  const DwrMatrix f = TimesTranspose(m, n);
  a.z = std::atan2(f.m[1], f.m[0]);
  out = a;
}

void DwrEulerFromMatrixZYX(DwrVector3& out, const DwrMatrix& m) {
  const float len = RowLength(m, 2);
  DwrVector3 a{0, 0, 0};
  // Row 2 of Ry * Rx is (sin y, -cos y sin x, cos y cos x).
  if (len > 0.0f) a.y = Asin(m.m[8] / len), a.x = -std::atan2(m.m[9], m.m[10]);
  DwrMatrix n;
  DwrMatrixFromEulerZYX(n, {a.x, a.y, 0.0f});
  const DwrMatrix f = TimesTranspose(m, n);
  a.z = -std::atan2(f.m[4], f.m[5]);
  out = a;
}

void DwrDirectionToAngles(DwrVector3& out, const DwrVector3& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (len > 0.0f) {
    // Straight up, (0, 1, 0), gives x = minus a quarter turn and y = 0. A direction says nothing
    // about roll, so z is 0.
    out = {-Asin(v.y / len), std::atan2(v.x, v.z), 0.0f};
  } else {
    out = {0.0f, 0.0f, 0.0f};
  }
}

// This is the +z axis turned by x and then by y, which undoes DwrDirectionToAngles except for
// length; a.z has no effect.
void DwrAnglesToDirection(DwrVector3& out, const DwrVector3& a) {
  out = {std::cos(a.x) * std::sin(a.y), -std::sin(a.x), std::cos(a.x) * std::cos(a.y)};
}

void DwrVec3Normalize(DwrVector3& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (len > 0.0f) v = {v.x / len, v.y / len, v.z / len};
}

void DwrVec3Combine(DwrVector3& out, const DwrVector3& a, const DwrVector3& b, float s, float t) {
  out = {s * a.x + t * b.x, s * a.y + t * b.y, s * a.z + t * b.z};
}

void DwrVec3Lerp(DwrVector3& out, const DwrVector3& a, const DwrVector3& b, float t) {
  DwrVec3Combine(out, a, b, 1.0f - t, t);
}

// Returns 0 and leaves out untouched unless the last column is 0, 0, 0, 1 and the determinant
// exceeds 0.00001 in size. A uniform scale of 0.02 has determinant 0.000008 and is refused.
int DwrMatrixInverseAffine(DwrMatrix& out, const DwrMatrix& src) {
  const float* m = src.m;
  constexpr float kEps = 0.00001f;
  if (std::fabs(m[15] - 1.0f) > kEps || std::fabs(m[3]) > kEps || std::fabs(m[7]) > kEps || std::fabs(m[11]) > kEps)
    return 0;
  const float c00 = m[5] * m[10] - m[6] * m[9], c01 = m[6] * m[8] - m[4] * m[10], c02 = m[4] * m[9] - m[5] * m[8];
  const float det = m[0] * c00 + m[1] * c01 + m[2] * c02;
  if (std::fabs(det) <= kEps) return 0;
  const float k = 1.0f / det;
  DwrMatrix r{};
  r.m[0] = c00 * k;
  r.m[1] = (m[2] * m[9] - m[1] * m[10]) * k;
  r.m[2] = (m[1] * m[6] - m[2] * m[5]) * k;
  r.m[4] = c01 * k;
  r.m[5] = (m[0] * m[10] - m[2] * m[8]) * k;
  r.m[6] = (m[2] * m[4] - m[0] * m[6]) * k;
  r.m[8] = c02 * k;
  r.m[9] = (m[1] * m[8] - m[0] * m[9]) * k;
  r.m[10] = (m[0] * m[5] - m[1] * m[4]) * k;
  // Needs the finished 3x3 inverse above, which the negated translation passes through: x' = 2x +
  // 6 inverts to x = 0.5x' - 3.
  for (int c = 0; c < 3; ++c) r.m[12 + c] = -(m[12] * r.m[c] + m[13] * r.m[4 + c] + m[14] * r.m[8 + c]);
  r.m[15] = 1.0f;
  out = r;
  return 1;
}

// q must have unit length. The signs run opposite to Rotation: z = sin(h), w = cos(h) puts
// -sin(2h) in element 1, the z rotation by -2h.
void DwrMatrixFromQuat(DwrMatrix& out, const DwrQuat& q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  DwrMatrix r = DwrMatrixIdentity();
  r.m[0] = 1.0f - 2.0f * (y * y + z * z);
  r.m[1] = 2.0f * (x * y - z * w);
  r.m[2] = 2.0f * (x * z + y * w);
  r.m[4] = 2.0f * (x * y + z * w);
  r.m[5] = 1.0f - 2.0f * (x * x + z * z);
  r.m[6] = 2.0f * (y * z - x * w);
  r.m[8] = 2.0f * (x * z - y * w);
  r.m[9] = 2.0f * (y * z + x * w);
  r.m[10] = 1.0f - 2.0f * (x * x + y * y);
  out = r;
}

void DwrQuatFromMatrix(DwrQuat& out, const DwrMatrix& m) {
  DwrMatrix t;
  // QuatOfRowMatrix expects the transpose of what DwrMatrixFromQuat writes. Flipping first makes
  // the round trip return q, or -q, which is the same rotation.
  DwrMatrixTranspose(t, m);
  out = QuatOfRowMatrix(t.m);
}

// The matrix of a * b is the matrix of a times the matrix of b, so factor order carries over
// unchanged.
void DwrQuatMultiply(DwrQuat& out, const DwrQuat& a, const DwrQuat& b) {
  const DwrQuat r{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                  a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
  out = r;
}

namespace {
// The negated angle offsets the opposite signs in DwrMatrixFromQuat, so the resulting matrix
// equals Rotation for the same axis and angle.
DwrQuat AxisQuat(int axis, float angle) {
  const float s = std::sin(-angle / 2.0f), c = std::cos(-angle / 2.0f);
  return {axis == 0 ? s : 0.0f, axis == 1 ? s : 0.0f, axis == 2 ? s : 0.0f, c};
}
}  // namespace

void DwrQuatFromEulerYXZ(DwrQuat& out, const DwrVector3& a) {
  DwrQuat t;
  // Multiplies in the order FromEuler uses for "yxz", so both routes give the same matrix.
  DwrQuatMultiply(t, AxisQuat(1, a.y), AxisQuat(0, a.x));
  DwrQuatMultiply(out, t, AxisQuat(2, a.z));
}

void DwrQuatFromEulerZYX(DwrQuat& out, const DwrVector3& a) {
  DwrQuat t;
  DwrQuatMultiply(t, AxisQuat(2, a.z), AxisQuat(1, a.y));
  DwrQuatMultiply(out, t, AxisQuat(0, a.x));
}

#define DWR_EULER_FROM_QUAT(order)                                   \
  void DwrEulerFromQuat##order(DwrVector3& out, const DwrQuat& q) { \
    DwrMatrix m;                                                     \
    DwrMatrixFromQuat(m, q);                                         \
    DwrEulerFromMatrix##order(out, m);                               \
  }
DWR_EULER_FROM_QUAT(XYZ)
DWR_EULER_FROM_QUAT(XZY)
DWR_EULER_FROM_QUAT(YXZ)
DWR_EULER_FROM_QUAT(YZX)
DWR_EULER_FROM_QUAT(ZXY)
DWR_EULER_FROM_QUAT(ZYX)
#undef DWR_EULER_FROM_QUAT

void DwrQuatFromAxisAngle(DwrQuat& out, const DwrVector3& axis, float angle) {
  // The axis must have unit length. The angle is not negated as in AxisQuat, so the matrix made
  // from this turns the opposite way to Rotation.
  const float s = std::sin(angle / 2.0f);
  out = {axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2.0f)};
}

void DwrQuatSlerp(DwrQuat& out, const DwrQuat& a, const DwrQuat& b, float t) {
  const float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  const float ad = std::fabs(d);
  float k0, k1;
  // Nearly equal rotations would divide by a sine close to 0, so they blend linearly. This also
  // catches ad rounded above 1, where acos gives NaN.
  if (1.0f - ad > 0.00001f) {
    const float theta = std::acos(ad), s = std::sin(theta);
    k0 = std::sin((1.0f - t) * theta) / s;
    k1 = std::sin(t * theta) / s;
  } else {
    k0 = 1.0f - t;
    k1 = t;
  }
  // b and -b are the same rotation; flipping the weight takes the shorter arc. From w = 1 to w =
  // -1, the result stays at w = 1.
  if (d < 0.0f) k1 = -k1;
  out = {k0 * a.x + k1 * b.x, k0 * a.y + k1 * b.y, k0 * a.z + k1 * b.z, k0 * a.w + k1 * b.w};
}

// Runs from p0 at s = 0 to p1 at s = 1 with end slopes num0 / den0 and num1 / den1, so neither
// denominator may be 0. At s = 0.5 the weights are 0.5, 0.5, 0.125 and -0.125: values 0 and 10
// with slopes 4 and 0 give 5.5.
float DwrHermite(float p0, float den0, float num0, float p1, float den1, float num1, float s) {
  const float s2 = s * s, s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * p0 + (3 * s2 - 2 * s3) * p1 + (s3 - 2 * s2 + s) * num0 / den0 +
         (s3 - s2) * num1 / den1;
}
