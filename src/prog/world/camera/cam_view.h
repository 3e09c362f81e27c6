// CamView: what every camera mode produces each frame (eye, target, roll, fov), and the flag numbers
// and masks of the work records that the camera reads and writes. Status flags are numbered from the
// top bit of the game part's first status word (StatFlagTest); the third system flag word is the word
// two after the stop flags.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"
#include "prog/runtime/memory/work.h"

struct CamView {
  Vec4 eye{0.0f, 0.0f, 0.0f, 1.0f};
  Vec4 target{0.0f, 0.0f, 0.0f, 1.0f};
  float roll = 0.0f;  // radians
  float fov = 0.0f;   // vertical, degrees
};

CamView CamViewOf(const CamBlock& block);
void CamViewInto(CamBlock* block, const CamView& view);  // eye, target, roll and fov

// Status flags.
enum : uint32_t {
  CAM_STAT_FOCUS_RETURNED = 6,  // the camera returned after a focus view
  CAM_STAT_FROZEN = 13,         // pre-step and update do nothing; no floor tilt
  CAM_STAT_PLAYER_VIEW = 16,    // a player-driven view is on
  CAM_STAT_NO_WATER_LOW = 19,   // no water clamp, no low check; the look overlay keeps the HUD hidden
  CAM_STAT_OVERLAY_VIEW = 21,
  CAM_STAT_PUBLISHED = 23,      // the controller's block is published
  CAM_STAT_SCOPE_VIEW = 25,
  CAM_STAT_SCRIPT_STARTED = 67,
  CAM_STAT_PARTNER_LOW = 82,    // the partner's body test: small radius, no lift
  CAM_STAT_FORCE_AIM = 104,     // the follow camera takes its aim presets
};
// Stop flags: the player stands still while a first-person view is on.
constexpr uint32_t kCamStopPlayer = STOP_PLAYER;
// Game flags.
enum : uint32_t {
  CAM_GAME_HELD = 0x40000000u,  // no controller update, publication or shake
  CAM_GAME_NO_SHAKE = 0x10000u,
  CAM_GAME_LOOK_OVERLAY = 0x100u,  // the look overlay holds the screen
};
// The third system flag word.
enum : uint32_t {
  CAM_FLAGS3_NO_PUBLISH = 0x10000000u,  // the controller's block is not published
  CAM_FLAGS3_NO_HEAD_PUSH = 0x1u,
};
// The system flag that starts a room with area selection off.
constexpr uint32_t kCamSysStartStill = SYS_FLAG_KEPT_MODE;
// OptionWork's option bit that inverts the vertical look.
constexpr uint32_t kCamOptionInvert = 0x80000000u;
