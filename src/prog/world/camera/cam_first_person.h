// The first-person camera views, two movers that put the camera at the player's head: the scope view
// (CamEventMover, mode 16, CamEventStart) and the look view (CamOverlayMover, mode 12,
// CamStartOverlayView). Both turn with the left stick and the direction bits, zoom with the right
// stick, drive screen filter type 2 while the zoom changes, and draw a screen overlay from a layout
// set: the scope reticle with its message, and the look view's compass strip, zoom readout and bar.
#pragma once

#include <cstdint>

#include "prog/world/camera/cam_movers.h"
#include "prog/world/seam/world_menu_port.h"

constexpr float kCamScopeFov = 45.0f;
constexpr float kCamScopePitchLimit = 1.2217305f;
constexpr float kCamLookLimit = 1.0471976f;
constexpr float kCamLookDistance = 300000.0f;

// The scope display the screen overlay draws while shown (a full-screen sprite of the texture id).
struct CamScopeDisplay {
  uint8_t shown = 0;
  uint8_t mode = 0;
  uint8_t texture = 0;
  uint8_t alpha = 0;
};
extern CamScopeDisplay g_CamScopeDisplay;

// The screen filter of the first-person views: up within 5 frames while the zoom changes, down
// within 5 after it stops.
struct CamFade {
  uint8_t state = 0;
  int32_t counter = 0;
  float length = 0.0f;
  uint8_t level = 0;

  void Step(bool changed);
};

class CamOverlay {
 public:
  virtual ~CamOverlay() = default;
  virtual void Load(uint8_t) {}
  virtual void Draw(float) {}
  virtual void Unload() {}
};

// Layout set 37 from the weapon package (the variant's slot), texture set 11 and message window 2.
class CamScopeOverlay : public CamOverlay {
 public:
  void Load(uint8_t variant) override;
  void Draw(float zoom) override;
  void Unload() override;
  void Save();
  void Restore();
  uint8_t loaded = 0;
  uint16_t saved[2] = {};
};

class CamOverlayMover;
// Layout set 36 from the view's overlay data, the overlay record's textures as set 4.
class CamLookOverlay : public CamOverlay {
 public:
  void Setup(const CamOverlayMover* mover, const void* record, const void* data);
  void DrawView(const CamOverlayMover* mover);
  void Unload() override;
  LayoutPlace marks[3] = {};  // elements 1, 2 and 3 as loaded
  float lastFov = 0.0f;
  LayoutPlace bar{};          // element 53 as loaded
  float barWidth = 0.0f, barHeight = 0.0f;
  uint8_t colour[4] = {};     // the message colour when set up
};

class CamEventMover : public CamMover {
 public:
  CamEventMover(const Vec4* eye, const Vec4* target);
  ~CamEventMover() override;
  void Update() override;
  void Save(float* zoomOut, float* pitchOut) const;
  void Restore(float zoomIn, float pitchIn);

  Vec4 localEye{};
  Vec4 localDirection{};
  Vec4 angles{0.0f, 0.0f, 0.0f, 1.0f};  // pitch, sway yaw, third
  Vec4 lower{}, upper{};
  float zoom = 0.0f;
  float sway[3] = {};
  uint8_t variant = 0;
  CamScopeOverlay overlay;
  CamFade fade;
};

class CamOverlayMover : public CamMover {
 public:
  CamOverlayMover(const Vec4* eye, const Vec4* target, const void* overlayRecord, const void* overlayData);
  ~CamOverlayMover() override;
  void Update() override;
  void SetLimits(float pitchLower, float pitchUpper, float yawLower, float yawUpper);

  uint8_t follows = 0;  // the view is kept in the player's frame
  float pitch = 0.0f, yaw = 0.0f;
  float pitchLower = 0.0f, yawLower = 0.0f;
  float pitchUpper = 0.0f, yawUpper = 0.0f;
  float zoom = 0.0f;
  CamLookOverlay overlay;
  CamFade fade;
  const void* overlayRecord = nullptr;
  const void* overlayData = nullptr;
  Vec4 localEye{}, localTarget{}, localUp{};
};

// The fov of a zoom (0 to 1): 45 at none, the longest lens at full.
float CamZoomFov(float zoom, float longest);
// The compass heading of the look view's back axis, in half turns.
float CamLookHeading(const Vec4& back);
// The zoom readout of a fov: 1 at 45 degrees, 16 at 3.
int CamZoomReadout(float fov);
