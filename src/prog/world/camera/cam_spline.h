// The rail spline of the rail modes: an interpolating B-spline through a setting's keys.
#pragma once

#include <cstdint>

#include "prog/world/camera/cam_data.h"
#include "prog/world/camera/cam_view.h"

// The rail spline: an interpolating B-spline (degree 2, or n - 1 below 3 keys) through the setting's
// keys, key j at parameter j, per channel eye x, y, z, target x, y, z, roll, fov.
enum : int { CAM_SPLINE_CHANNELS = 8 };
struct CamSpline {
  int32_t degree = 2;
  float parameter = 0.0f;
  int32_t segment = 0;
  int32_t keyCount = 0;
  float control[CAM_SPLINE_CHANNELS][CAM_SPLINE_MAX_KEYS] = {};
  float basis[CAM_SPLINE_MAX_KEYS] = {};
};
extern CamSpline g_CamSpline;

// Fewer than 2 keys build nothing (the record keeps what it had).
void CamSplineBuild(const CamData* data, const CamSetting& setting, CamSpline* spline);
// The parameter nearest to the point over the target keys (the nearest key when no segment counts).
void CamSplineLocate(CamSpline* spline, const CamData* data, const CamSetting& setting, const Vec4* point);
// The view at the spline's parameter (eye and target with w 0).
CamView CamSplineEval(CamSpline* spline);
CamView CamSplineEvalAt(CamSpline* spline, float parameter);

