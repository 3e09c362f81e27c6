// The common family's event cameras and gunfire: while an enemy seizes, carries or kills the player,
// the view cuts to the camera record the enemy owns (EmCommon::camera), aimed from fixed points of the
// enemy's or the player's frame; and the aimed shot of variant 2.
#pragma once

#include <cstdint>

#include "prog/enemy/common/em_common.h"

// The field of view of the cameras; the pull-in's step and its minimum length.
constexpr float EM_CAM_FOV = 55.0f;
constexpr float EM_CAM_PULL = 250.0f;
enum : uint32_t { EM_CAM_PULL_MASK = 0x8000 };

void EmCommonCamShoulder(EmCommon* enemy);
void EmCommonCamPair(int kind, float blend, int shake, EmCommon* enemy);
void EmCommonCamSide(EmCommon* enemy);
void EmCommonCamFollow(EmCommon* enemy);
void EmCloseCamera(int kind, EmCommon* enemy, int shake);
void EmCommonCamPresetB(int kind, EmCommon* enemy);
// The eye pulled in front of a wall between it and the target (second system, mask 0x8000).
void EmCommonCamPullIn(Vec4* eye, const Vec4& target);

// The eye and target of a preset kind, in the player's frame.
struct EmCamPoints {
  Vec4 eye;
  Vec4 target;
  float fov;
};
EmCamPoints EmCommonCamPresetPoints(int kind);
EmCamPoints EmCommonCamPresetBPoints(int kind);

// The aimed shot; 1 when the player was hit.
int EmCommonFireShot(EmCommon* enemy);
// The blow a hitting shot deals the player.
constexpr float EM_SHOT_REACH = 400.0f;
enum : uint16_t { EM_SHOT_DAMAGE = 900 };
