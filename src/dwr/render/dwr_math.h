// The renderer's matrix, vector, Euler-angle and quaternion maths. Matrices are 16 floats, row-major
// (element (row, column) at 4 * row + column), used with row vectors (v' = v M), translation in row
// 3; a product A x B applies A first. Every routine that writes a matrix may be given one of its
// inputs as the output.
//
// Rotations: Rx(a) has rows (1, 0, 0), (0, c, s), (0, -s, c); Ry(a) rows (c, 0, -s), (0, 1, 0),
// (s, 0, c); Rz(a) rows (c, s, 0), (-s, c, 0), (0, 0, 1).
#pragma once

struct DwrMatrix {
  float m[16];
};
static_assert(sizeof(DwrMatrix) == 64);

struct DwrVector3 {
  float x, y, z;
};
static_assert(sizeof(DwrVector3) == 12);

struct DwrQuat {
  float x, y, z, w;
};
static_assert(sizeof(DwrQuat) == 16);

DwrMatrix DwrMatrixIdentity();
// A pure scale: elements 0, 5 and 10 the factors (stored as given), 15 one, the other twelve zero,
// each written on its own (the matrix needs no alignment beyond a float's); the matrix itself.
DwrMatrix* MtxMakeDiagonal(DwrMatrix* m, float sx, float sy, float sz);
void DwrMatrixTranslation(DwrMatrix& out, float x, float y, float z);

void DwrMatrixRotateX(DwrMatrix& out, const DwrMatrix& m, float angle);
void DwrMatrixRotateY(DwrMatrix& out, const DwrMatrix& m, float angle);
void DwrMatrixRotateZ(DwrMatrix& out, const DwrMatrix& m, float angle);
// out = a x b.
void DwrMatrixMultiply(DwrMatrix& out, const DwrMatrix& a, const DwrMatrix& b);
void DwrMatrixTranspose(DwrMatrix& out, const DwrMatrix& m);
// Horizontal field of view, x mirrored: m00 = -cot(fov / 2), m11 = cot(fov / 2) x aspect.
void DwrMatrixPerspective(DwrMatrix& out, float fov, float aspect, float nearZ, float farZ);

// The three rotations multiplied in the order of the name (XYZ: Rx(x) x Ry(y) x Rz(z)).
void DwrMatrixFromEulerXYZ(DwrMatrix& out, const DwrVector3& angles);
void DwrMatrixFromEulerXZY(DwrMatrix& out, const DwrVector3& angles);
void DwrMatrixFromEulerYXZ(DwrMatrix& out, const DwrVector3& angles);
void DwrMatrixFromEulerYZX(DwrMatrix& out, const DwrVector3& angles);
void DwrMatrixFromEulerZXY(DwrMatrix& out, const DwrVector3& angles);
void DwrMatrixFromEulerZYX(DwrMatrix& out, const DwrVector3& angles);
// The angles the same-named builder turns back into m (uniformly scaled matrices too).
void DwrEulerFromMatrixXYZ(DwrVector3& out, const DwrMatrix& m);
void DwrEulerFromMatrixXZY(DwrVector3& out, const DwrMatrix& m);
void DwrEulerFromMatrixYXZ(DwrVector3& out, const DwrMatrix& m);
void DwrEulerFromMatrixYZX(DwrVector3& out, const DwrMatrix& m);
void DwrEulerFromMatrixZXY(DwrVector3& out, const DwrMatrix& m);
void DwrEulerFromMatrixZYX(DwrVector3& out, const DwrMatrix& m);

// x = -asin(v.y / |v|), y = atan2(v.x, v.z), z = 0; all 0 for the zero vector.
void DwrDirectionToAngles(DwrVector3& out, const DwrVector3& v);
void DwrAnglesToDirection(DwrVector3& out, const DwrVector3& angles);
void DwrVec3Normalize(DwrVector3& v);
void DwrVec3Combine(DwrVector3& out, const DwrVector3& a, const DwrVector3& b, float s, float t);
void DwrVec3Lerp(DwrVector3& out, const DwrVector3& a, const DwrVector3& b, float t);
// 1 with the inverse; 0 (out untouched) when m is not affine or is singular.
int DwrMatrixInverseAffine(DwrMatrix& out, const DwrMatrix& m);

// The rotation of a quaternion in the row-vector convention above, and back (q or -q).
void DwrMatrixFromQuat(DwrMatrix& out, const DwrQuat& q);
void DwrQuatFromMatrix(DwrQuat& out, const DwrMatrix& m);
// The Hamilton product a (x) b.
void DwrQuatMultiply(DwrQuat& out, const DwrQuat& a, const DwrQuat& b);
void DwrQuatFromEulerYXZ(DwrQuat& out, const DwrVector3& angles);
void DwrQuatFromEulerZYX(DwrQuat& out, const DwrVector3& angles);
void DwrEulerFromQuatXYZ(DwrVector3& out, const DwrQuat& q);
void DwrEulerFromQuatXZY(DwrVector3& out, const DwrQuat& q);
void DwrEulerFromQuatYXZ(DwrVector3& out, const DwrQuat& q);
void DwrEulerFromQuatYZX(DwrVector3& out, const DwrQuat& q);
void DwrEulerFromQuatZXY(DwrVector3& out, const DwrQuat& q);
void DwrEulerFromQuatZYX(DwrVector3& out, const DwrQuat& q);
void DwrQuatFromAxisAngle(DwrQuat& out, const DwrVector3& axis, float angle);
// Along the shorter arc; linear when the two are closer than 1e-5; not normalised again.
void DwrQuatSlerp(DwrQuat& out, const DwrQuat& a, const DwrQuat& b, float t);
float DwrHermite(float p0, float den0, float num0, float p1, float den1, float num1, float s);
