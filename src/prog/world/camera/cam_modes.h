// The camera modes of settings of types 0 to 5: fixed (mode 1), tracking (2), rail (3), rail looking
// at the player (4), rail-free (6) and orbit (7). Each writes the controller's view once per frame;
// the controller then blends and smooths it. Also the look point they aim at; the rail modes ride on
// the spline of cam_spline.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"
#include "prog/world/camera/cam_data.h"
#include "prog/world/camera/cam_spline.h"
#include "prog/world/camera/cam_view.h"

struct CamBlock;

constexpr float kCamTrackSmoothing = 0.9f;
constexpr float kCamRailSmoothing = 0.85f;
constexpr float kCamRailEndSmoothing = 0.95f;
constexpr float kCamRailEndHeight = 1550.0f;
constexpr float kCamRailMoveThreshold = 50.0f;
constexpr float kCamOrbitGain = 0.00125f;
constexpr float kCamOrbitPitchMin = -0.7853982f;
constexpr float kCamOrbitPitchMax = 1.0995574f;

// Look point := player position + the setting's look offset (or (0, 1000, 0)).
void CamCalcLookPoint(const CamSetting& setting);
// The block's eye, target, roll and fov from the setting's first keys, basis with roll.
void CamBlockFromSetting(CamBlock* block, const CamData* data, const CamSetting& setting);

// One frame of a mode on the controller (its setting is the current entry's).
void CamModeFixed();
void CamModeTrack();
void CamModeRail();
void CamModeRailLook();
void CamModeRailFree();
void CamModeOrbit();

// The rail-free mode's state (reset when the mode starts).
struct CamRailFreeState {
  uint8_t direction = 255;  // 0 centre, 1 to 4 fixed looks, 255 none
  int32_t holdCounter = -1;  // -1: not running
  float pitch = 0.0f, yaw = 0.0f, third = 0.0f;
  int32_t railEnd = 0;
  int32_t firstFrame = 0;
  float drift = 0.0f;
  Vec4 lastPlayer{};
};
extern CamRailFreeState g_CamRailFree;
struct CamOrbitState {
  float pitch = 0.0f, yaw = 0.0f, roll = 0.0f;
  Mtx44 frame{};
};
extern CamOrbitState g_CamOrbit;
