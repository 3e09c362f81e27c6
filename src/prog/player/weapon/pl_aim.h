// The aim while a weapon or the knife is readied: the pitch shown as a blend of aim poses (the level
// pose on the body's motion, the up or down pose on the second motion layer weighted by the pitch),
// the yaw as an offset of the upper body that turns the whole body when it runs out, the recoil kick
// after a shot and the sway at rest. The action families call these every frame; the follow camera
// reads the aim value.
#pragma once

#include <cstdint>

#include "prog/player/base/pl_motion.h"

class PlayerBase;

// The aim state the player's weapon code shares.
struct PlAimState {
  float value = 0.0f;   // the pitch as a fraction of a right angle, -1 down to 1 up (the pose weight)
  float target = 0.0f;  // what value moves to, in [-1, 1]
  float rate = 0.0f;    // value = (1 - rate) x target + rate x value; with 0 value follows target at once
  float ramp = 0.0f;    // 0 to 7: grows while a stick or the d-pad is held
  float recoilScale = 0.0f;  // 0 until the rapid-fire family sets it
  uint8_t lockFollow = 0;    // while set with a lock target, the lock-on pull steers, not the pads
};
extern PlAimState g_PlAim;

// The aim-pose overlay: the level pose on the body motion, the up pose (positive weights) and the down
// pose (negative) on the player's second motion layer.
struct PlAimBlend {
  PlayerBase* owner = nullptr;
  float weight = 0.0f;
  PlPair level, up, down;
  uint8_t holdMode = 0;  // 1: the layer's motion holds its frame
};
extern PlAimBlend g_PlAimBlend;

// A small smoothed value (the partner's and the ally's too).
struct PlSmoothValue {
  float value = 0.0f, target = 0.0f, rate = 0.0f;
};

// The per-weapon aim parameters: turn factor c, yaw offset limit b (radians), pitch factor d.
struct PlAimParams {
  float turn, yawLimit, pitch;
};
PlAimParams PlAimParamsFor(uint32_t weapon, uint8_t variant);

constexpr float kPlTwoOverPi = 0.63661975f;

void PlAimBlendInit(PlAimBlend* blend);
void PlAimMotionStart(PlAimBlend* blend, PlayerBase* player, const PlPair& level, const PlPair& up,
                      const PlPair& down, uint8_t holdMode, uint32_t blendFrames, uint32_t flags, int start);
void PlAimLayerPlay(PlAimBlend* blend, const PlPair& pose, int start, uint32_t blendFrames);
void PlAimBlendSet(PlAimBlend* blend, float weight);
// value = (1 - k) x value + k x target; the change.
float PlSmoothStep(float* value, float target, float k);
void SmoothValueSet(PlSmoothValue* record, float target);

// The recoil modes: 0 at rest (sway), 1 steady (the base taken), 2 a shot (kick).
enum : int { PL_RECOIL_REST = 0, PL_RECOIL_STEADY = 1, PL_RECOIL_SHOT = 2 };
// The next aim value after the recoil of the mode; the yaw offset moves in place.
float PlShotRecoil(PlayerBase* player, int mode, const float* aimValue, float* yawOffset);
void PlRecoilScaleSet();
void PlAimUpdate(PlayerBase* player);
void PlAimPitchInit(PlayerBase* player);
// The aim value while the player aims (sub-state 6 or 11 of the normal state, not in their lower
// step), else 0; the stance's aim pitch under the same condition.
float PlAimValue();
float PlAimPitchGet();

// The aim yaw offset (stateWork word 8, a float).
float PlAimYawOffset(const PlayerBase* player);
void PlAimYawOffsetSet(PlayerBase* player, float yaw);
