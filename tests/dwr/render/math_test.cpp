/*
 * Checks the render math helpers in three ways: against hand-worked values, against each other,
 * and by round trip from angles or quaternions to a matrix and back. Sample supplies dense
 * matrices and ExpectNear compares all sixteen elements, so a skipped or swapped element shows.
 * Translation sits in elements 12 to 14, and a product applies its left factor first. The last
 * test covers DwrTransform, whose stored matrix lags behind its parts until Update.
 */
#include "dwr/render/dwr_math.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dwr/render/dwr_material.h"
#include "dwr/render/render_fixture.h"

namespace dwr_render_math_test {

namespace {

constexpr float kPi = 3.14159265f;

DwrMatrix Sample(float k) {
  DwrMatrix m;
  for (int i = 0; i < 16; ++i) m.m[i] = std::sin(k * float(i + 1)) * 2.0f;
  return m;
}

void ExpectNear(const DwrMatrix& a, const DwrMatrix& b, float tolerance = 1e-5f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

TEST(DwrMath, TheDiagonalMatrixOverwritesEveryElement) {
  const struct {
    float sx, sy, sz;
  } cases[] = {{1, 1, 1}, {2.5f, -3, 0.5f}, {0, 4, 0}};
  for (const auto& c : cases) {
    // On a float boundary that is not 16-byte aligned, over other values.
    alignas(16) float block[17];
    // The array starts on a 16-byte boundary, so this pointer is 4 bytes past one, and the
    // seventeenth float makes room for the shift.
    auto* m = reinterpret_cast<DwrMatrix*>(block + 1);
    *m = Sample(0.7f);
    ASSERT_EQ(MtxMakeDiagonal(m, c.sx, c.sy, c.sz), m);
    DwrMatrix want{};
    want.m[0] = c.sx, want.m[5] = c.sy, want.m[10] = c.sz, want.m[15] = 1.0f;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m->m[i], want.m[i]) << "element " << i;
  }
  DwrMatrix m = Sample(0.3f);
  MtxMakeDiagonal(&m, 1, 1, 1);
  ExpectNear(m, DwrMatrixIdentity(), 0.0f);
}

TEST(DwrMath, ProductsAreAFirstAndMayWriteIntoAnInput) {
  DwrMatrix t, r;
  DwrMatrixTranslation(t, 5.0f, 0.0f, 0.0f);
  DwrMatrixRotateY(r, DwrMatrixIdentity(), kPi / 2);
  DwrMatrix tr;
  DwrMatrixMultiply(tr, t, r);  // translate, then rotate: (5, 0, 0) turns to (0, 0, -5)
  EXPECT_NEAR(tr.m[12], 0.0f, 1e-6f);
  EXPECT_NEAR(tr.m[14], -5.0f, 1e-6f);

  const DwrMatrix a = Sample(0.3f), b = Sample(0.7f);
  DwrMatrix expected;
  DwrMatrixMultiply(expected, a, b);
  DwrMatrix m = a, n = b;
  // Here the output is also the first factor, so no element may be stored while the product still
  // needs the old one.
  DwrMatrixMultiply(m, m, n);
  ExpectNear(m, expected);
  m = a;
  DwrMatrixMultiply(n, m, n);
  ExpectNear(n, expected);
}

TEST(DwrMath, EulerAnglesComeBackFromTheirMatrixInEveryOrder) {
  using Build = void (*)(DwrMatrix&, const DwrVector3&);
  using Read = void (*)(DwrVector3&, const DwrMatrix&);
  const struct {
    const char* name;
    Build build;
    Read read;
    int middle;  // the angle that must stay inside (-pi/2, pi/2)
  } orders[] = {{"XYZ", DwrMatrixFromEulerXYZ, DwrEulerFromMatrixXYZ, 1}, {"XZY", DwrMatrixFromEulerXZY, DwrEulerFromMatrixXZY, 2},
                {"YXZ", DwrMatrixFromEulerYXZ, DwrEulerFromMatrixYXZ, 0}, {"YZX", DwrMatrixFromEulerYZX, DwrEulerFromMatrixYZX, 2},
                {"ZXY", DwrMatrixFromEulerZXY, DwrEulerFromMatrixZXY, 0}, {"ZYX", DwrMatrixFromEulerZYX, DwrEulerFromMatrixZYX, 1}};
  const DwrVector3 samples[] = {{0.3f, -1.2f, 2.5f}, {-1.4f, 3.0f, -0.2f}, {0.0f, 0.0f, 0.0f}, {1.5f, -3.1f, 3.1f}};
  for (const auto& o : orders)
    for (DwrVector3 s : samples) {
      float* v = &s.x;
      // The loop variable is a copy, so samples stays intact for the next order. Each sample has
      // its small angle first: with middle 2, {1.5, -3.1, 3.1} becomes {3.1, -3.1, 1.5}, and 1.5
      // is just below pi/2. Past that limit a second set of angles gives the same matrix, and the
      // reader could return that one.
      std::swap(v[0], v[o.middle]);  // put the small angle in the middle place
      DwrMatrix m;
      o.build(m, s);
      for (int i = 0; i < 12; ++i) m.m[i] *= 2.0f;  // uniformly scaled matrices work too
      DwrVector3 back;
      o.read(back, m);
      EXPECT_NEAR(back.x, s.x, 1e-4f) << o.name;
      EXPECT_NEAR(back.y, s.y, 1e-4f) << o.name;
      EXPECT_NEAR(back.z, s.z, 1e-4f) << o.name;
    }
}

TEST(DwrMath, QuaternionsMatchTheirMatrices) {
  const DwrVector3 angles{0.4f, -2.2f, 1.1f};
  DwrQuat q;
  DwrQuatFromEulerYXZ(q, angles);
  DwrMatrix fromQuat, fromEuler;
  DwrMatrixFromQuat(fromQuat, q);
  DwrMatrixFromEulerYXZ(fromEuler, angles);
  ExpectNear(fromQuat, fromEuler);

  // The second is no turn, the third a half turn about x. There w is 0, so a reader that divides
  // by w would fail on it.
  const DwrQuat samples[] = {q, {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, {0.5f, -0.5f, 0.5f, -0.5f}};
  for (const DwrQuat& s : samples) {
    DwrMatrix m;
    DwrMatrixFromQuat(m, s);
    DwrQuat back;
    DwrQuatFromMatrix(back, m);
    // A quaternion and its negative give the same matrix, so the sign cannot come back; a negative
    // dot product means the opposite one was returned.
    const float sign = back.x * s.x + back.y * s.y + back.z * s.z + back.w * s.w < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(back.x * sign, s.x, 1e-5f);
    EXPECT_NEAR(back.y * sign, s.y, 1e-5f);
    EXPECT_NEAR(back.z * sign, s.z, 1e-5f);
    EXPECT_NEAR(back.w * sign, s.w, 1e-5f);
  }
}

TEST(DwrMath, SlerpEndsAndTheShorterArc) {
  const DwrQuat a{0.0f, 0.0f, 0.0f, 1.0f};
  const DwrQuat b{0.0f, std::sin(0.5f), 0.0f, -std::cos(0.5f)};  // dot below zero
  DwrQuat r;
  DwrQuatSlerp(r, a, b, 0.0f);
  EXPECT_NEAR(r.w, 1.0f, 1e-6f);
  DwrQuatSlerp(r, a, b, 1.0f);
  // The dot product is -cos(0.5), about -0.88, so the blend runs towards -b, which is the same
  // rotation reached by the shorter way.
  EXPECT_NEAR(r.y, -b.y, 1e-6f);
  EXPECT_NEAR(r.w, -b.w, 1e-6f);
  const DwrQuat near{0.0f, 0.001f, 0.0f, 0.9999995f};
  DwrQuatSlerp(r, a, near, 0.5f);
  EXPECT_FLOAT_EQ(r.y, 0.0005f);  // linear inside the threshold
}

TEST(DwrMath, DirectionsToAngles) {
  const struct {
    DwrVector3 v, angles;
  } cases[] = {{{0, 0, 1}, {0, 0, 0}}, {{1, 0, 0}, {0, kPi / 2, 0}}, {{0, 1, 0}, {-kPi / 2, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}};
  for (const auto& c : cases) {
    DwrVector3 a;
    DwrDirectionToAngles(a, c.v);
    EXPECT_NEAR(a.x, c.angles.x, 1e-6f);
    EXPECT_NEAR(a.y, c.angles.y, 1e-6f);
    EXPECT_EQ(a.z, 0.0f);
  }
  DwrMatrix p;
  // With near 1 and far 101, depth maps to 0 at z = 1 (1.01 - 1.01) and to 1 at z = 101 ((102.01 -
  // 1.01) / 101). Element 11 carries z into w for that division.
  DwrMatrixPerspective(p, kPi / 2, 16.0f / 9.0f, 1.0f, 101.0f);
  EXPECT_NEAR(p.m[0], -1.0f, 1e-6f);
  EXPECT_NEAR(p.m[5], 16.0f / 9.0f, 1e-6f);
  EXPECT_FLOAT_EQ(p.m[10], 101.0f / 100.0f);
  EXPECT_FLOAT_EQ(p.m[14], -101.0f / 100.0f);
  EXPECT_EQ(p.m[11], 1.0f);
  DwrMatrix inv;
  // Element 3 is 2 sin(0.4), about 0.78, where an affine matrix has 0.
  DwrMatrix scaled = Sample(0.1f);
  EXPECT_EQ(DwrMatrixInverseAffine(inv, scaled), 0);  // not affine: left alone
}

TEST(DwrTransform, TheMatrixIsACacheRebuiltByUpdate) {
  DwrTransform t;
  ExpectNear(*reinterpret_cast<const DwrMatrix*>(t.GetMatrix()), DwrMatrixIdentity());
  t.SetScaleXYZ(2, 2, 2);
  // The new scale is stored, but the matrix stays the identity because Update has not run.
  ExpectNear(*reinterpret_cast<const DwrMatrix*>(t.GetMatrix()), DwrMatrixIdentity());
  t.SetScaleXYZ(1, 1, 1);
  t.SetTranslationXYZ(5, 0, 0);
  t.Update();
  DwrMatrix expected;
  DwrMatrixTranslation(expected, 5, 0, 0);
  ExpectNear(*reinterpret_cast<const DwrMatrix*>(t.GetMatrix()), expected);

  // A set matrix survives writing and reading, the parts do not rebuild it.
  const DwrMatrix set = Sample(0.9f);
  t.SetMatrix(set.m);
  BufferStream stream;
  t.Write(stream);
  ASSERT_EQ(stream.Bytes().size(), 104u);
  DwrTransform back;
  back.Read(stream);
  ExpectNear(*reinterpret_cast<const DwrMatrix*>(back.GetMatrix()), set, 0.0f);
  // The set matrix has another value in element 12, so this 5 shows that the parts are written and
  // read apart from the matrix.
  EXPECT_EQ(back.GetTranslation()[0], 5.0f);
}

}  // namespace

}  // namespace dwr_render_math_test
