// The follow camera: the over-the-shoulder camera that trails the player (controller mode 10: setting
// type 8, outside every area, and in rooms without area cameras). Presets describe, in the frame of
// the followed unit (x sideways, y up, z forward), three rows (looking up, level, looking down) that
// the right stick blends between; one preset table is chosen by the character class while walking,
// another by the equipped weapon while aiming. Switching presets blends over frames; a type-8 setting
// may bring its own presets in its keys. Walls are handled by three parallel line tests from a pivot
// near the shoulders to the eye.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"
#include "prog/world/camera/cam_view.h"

struct CamData;
struct CamSetting;

struct CamPresetRow {
  Vec4 eye;
  Vec4 pivot;  // origin of the wall tests
  Vec4 look;
  float roll;  // radians
  float fov;   // degrees
};
static_assert(sizeof(CamPresetRow) == 64);  // 56 bytes of fields, padded to the vectors' alignment

// Rows 0 looking up, 1 level, 2 looking down; rows 3 to 5 are filled by setting keys and not read.
struct CamPreset {
  CamPresetRow rows[6];
};

enum : int { CAM_AIM_PRESETS = 15, CAM_WALK_PRESETS = 5, CAM_WALK_TABLE = 6 };

// Flags.
enum : uint32_t {
  CAM_FOLLOW_ON_TARGET = 0x01,  // the frame is the target matrix (the aim turn is over)
  CAM_FOLLOW_BIT2 = 0x02,
  CAM_FOLLOW_BLENDING = 0x04,   // a preset transition runs
  CAM_FOLLOW_HELD = 0x08,       // the transition is held
};
enum : uint8_t { CAM_AIM_STATE_AIMING = 0, CAM_AIM_STATE_WALKING = 2 };

struct CamFollow {
  CamView view;  // the output
  const CamPreset* aimTable[CAM_AIM_PRESETS] = {};
  const CamPreset* walkTable[CAM_WALK_TABLE] = {};
  const CamPreset* aimPreset = nullptr;
  const CamPreset* walkPreset = nullptr;
  const CamPreset* active = nullptr;
  const CamPreset* previous = nullptr;
  const void* targetUnit = nullptr;  // stored by CamSetTarget; not read
  Mtx44 targetMatrix{};
  Vec4 floorNormal{0.0f, 1.0f, 0.0f, 0.0f};
  bool hasFloorNormal = false;
  float movingSmoothing = 0.8f;
  uint8_t characterClass = 0;
  uint8_t aimIndex = 0;
  uint8_t snap = 0;
  float fraction = 0.0f;
  int32_t transitionFrames = 0;
  int32_t transitionCounter = 0;
  Vec4 aimPoint{};
  uint8_t aimState = CAM_AIM_STATE_WALKING;
  float vertical = 0.0f;    // -1 down to 1 up
  float horizontal = 0.0f;  // radians about the frame's y axis
  float tiltFactor = 1.0f / 3.0f;
  int16_t aimTurnFrames = 0;
  int16_t aimTurnCounter = 0;
  uint32_t flags = 0;

  void Update();
  void Reset();
  void SelectPreset();
  void StartTransition(int32_t frames);
  void UseDefaultPresets();
  void LoadSettingPresets(const CamData* data, const CamSetting& setting);
  void UseSettingPresets(const CamData* data, const CamSetting& setting, uint8_t modeMask);
  void SetTiltFactor(float factor) { tiltFactor = factor; }

  // The steps of Update, for inspection.
  Mtx44 CalcTarget();
  void UpdateStick();
  CamPresetRow CalcEye(const Mtx44& frame);
  CamView Resolve(const CamPresetRow& row, const Mtx44& frame);
};

// The built-in presets (normalised by CamFollowNormalisePresets), and the custom and snapshot slots.
const CamPreset* CamAimPreset(int n);   // 0 to 14 built in, 15 custom, 16 snapshot
const CamPreset* CamWalkPreset(int n);  // 0 to 4 built in, 5 custom, 6 snapshot
enum : int { CAM_PRESET_CUSTOM_AIM = 15, CAM_PRESET_SNAPSHOT_AIM = 16, CAM_PRESET_CUSTOM_WALK = 5,
             CAM_PRESET_SNAPSHOT_WALK = 6 };

// Copies the two presets into the snapshot slots.
void CamFollowLoadPresets(const CamPreset* aim, const CamPreset* walk);
// Restores the built-in presets from their stored values and normalises every row.
void CamFollowNormalisePresets();
// The pivot pushed along the eye-pivot line to the plane z = -320 when that plane lies beyond it.
void CamFollowNormaliseRow(CamPresetRow* row);
// The character class (0 to 5) and the aim preset index of the present player and weapon.
uint8_t CamFollowClass();
uint8_t CamFollowAimIndex(uint8_t characterClass, uint32_t weapon);

// What the player's code calls every frame and at aim time.
void CamSetTargetMatrix(const Mtx44* matrix, const Vec4* floorNormal);
void CamSetTarget(const void* unit);
void CamSetAimPoint(const Vec4* point);
void CamStartAimTurn(uint16_t frames);
float CamTakeAimYaw();
void CamAimReset();
float CamGetAimPitch();
