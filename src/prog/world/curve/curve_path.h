// Curves that things move along: keyed paths (CurvePath: timed keys, sampled linearly for a
// position or by a cubic Hermite segment for a whole frame, each key optionally bound to up to three
// joints of a model) and fitted curves (CurveSpline: an interpolating B-spline through a short list
// of points, fitted once and evaluated by parameter).
//
// Both inputs come from loaded data. A path is bound once against its block's length
// (CurvePathBind) and never written; the caller's key index is a hint that is clamped to the keys.
// A point list is read against its length too; degrees above 3 are fitted as cubics, a negative
// degree and lists of CURVE_MAX_POINTS points or more are refused.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class ModelObject;

enum : uint32_t {
  CURVE_KEY_SIZE = 40,
  CURVE_PATH_HEADER = 4,
  CURVE_KEY_MAX_JOINTS = 3,
  CURVE_POINTS_HEADER = 16,
  CURVE_POINT_SIZE = 12,
  CURVE_MAX_POINTS = 64,  // the basis table's size: 64 points or more are refused
  CURVE_MAX_DEGREE = 3,
};

// A bound keyed path: the keys of a checked block.
struct CurvePath {
  const uint8_t* keys = nullptr;
  uint16_t count = 0;
};

// One key as read from the block.
struct CurveKey {
  Vec4 point;
  Vec4 up;
  float time;
  uint8_t joints[CURVE_KEY_MAX_JOINTS];
  uint8_t jointCount;
  uint8_t weights[CURVE_KEY_MAX_JOINTS];
};

// Checks the block (a u16 key count of at least 1, the keys within the length, at most three bound
// joints a key) and fills the path; false with the fault named in RoomBlockLastError ("curve path:").
bool CurvePathBind(const uint8_t* block, uint32_t length, CurvePath* path);
CurveKey CurvePathKey(const CurvePath* path, uint32_t n);  // n clamped to the keys

float CurveGetEndTime(const CurvePath* path);
bool CurvePathIsBound(const CurvePath* path);
// The position at time t, interpolated linearly between the keys around it; false with out = 0 when t
// lies outside [0, end time). index is the caller's search start, left on the key found.
bool CurveSampleLinear(const CurvePath* path, float t, uint16_t* index, Vec4* out);
// As CurveSampleLinear, each key point first moved by its key matrix on the model.
bool CurveSample(const CurvePath* path, ModelObject* model, float t, uint16_t* index, Vec4* out);
// A whole frame (side, up, forward rows, position) on the Hermite curve through the keys; outside
// [0, end time) the identity and false.
bool CurvePathFrame(const CurvePath* path, ModelObject* model, float t, uint16_t* index, Mtx44* out);
// The blend of the bound joints' skinning matrices (inverse bind x world) by the key's weights; the
// zero matrix for a key bound to nothing, the identity when a joint lies outside the model's parts.
void CurveKeyMatrix(Mtx44* out, ModelObject* model, const CurveKey* key);

// The fitted curve: degree, point count and the control points.
struct CurveSpline {
  int32_t degree = 0;
  int32_t count = 0;
  float points[CURVE_MAX_POINTS][3] = {};
};

// The points of a fit as laid out in layout and screen data: byte 0 the degree, byte 7 the count
// (both signed), from byte 16 the points' x, y, z.
// Fits the spline through the points (scratch from the current memory area). True also below two
// points (nothing fitted); false when the list is refused, memory is short or the system singular,
// and then the control points are left as they were (degree and count are written).
bool CurveFit(const uint8_t* points, uint32_t length, CurveSpline* spline);
// The point at parameter t (0 to count - 1); false without output for a spline of 64 points or more.
bool CurveEval(const CurveSpline* spline, float t, Vec4* out);
// Zeroes the first count 16-byte entries after byte 8 (as far as the length allows) and the count.
void CurveClear(uint8_t* points, uint32_t length);
