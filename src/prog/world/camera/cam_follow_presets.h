// The built-in follow presets as stored (before the row normalisation): the aim presets by aim preset
// index and the walk presets; roll 0 in every row.
#pragma once

#include "prog/world/camera/cam_follow.h"

extern const CamPreset kCamAimPresetsStored[CAM_AIM_PRESETS];
extern const CamPreset kCamWalkPresetsStored[CAM_WALK_PRESETS];
