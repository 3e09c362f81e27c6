// Camera movers: small objects that make the camera's view on their own for the modes no setting
// drives: the low camera while the player lies on the ground, a view toward a nearby door or panel,
// a fixed view from the player's head, a preset view in a given frame, the camera of a unit's playing
// motion, and camera motions played from setting keys or scripts. The controller keeps exactly one,
// built in place in its mover storage (CamMoverBuild), steps it once per frame and copies its view.
// The first-person movers are in cam_first_person.h.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "prog/runtime/memory/work.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/camera/cam_data.h"
#include "prog/world/camera/cam_view.h"
#include "prog/world/motion/motion_data.h"

class FrameObject;
class ModelObject;

class CamMover {
 public:
  CamMover() = default;
  virtual ~CamMover() = default;
  virtual void Update() = 0;
  CamView View() const { return CamViewOf(block); }

  CamBlock block{};  // its eye, target, roll and fov are the mover's view
};

template <class T, class... Args>
T* CamMoverBuild(Args&&... args) {
  static_assert(sizeof(T) <= CAM_MOVER_STORAGE && alignof(T) <= 16, "the mover fits the controller's storage");
  CamMoverDestroy();
  T* mover = new (g_CamController.moverStorage) T(std::forward<Args>(args)...);
  g_CamController.mover = mover;
  return mover;
}

// Mode 11: looks at part 1 or 2 of the player (by the random generator's low bit) from where the
// previous camera left its eye, kept out of walls.
class CamLowMover : public CamMover {
 public:
  explicit CamLowMover(const CamBlock& from);
  void Update() override;
  const FrameObject* part = nullptr;
};

// Mode 15: a view over the player toward the nearest door or vault panel in front of it.
class CamObjectMover : public CamMover {
 public:
  CamObjectMover() = default;
  void Update() override;
};

// Mode 13: a fixed view from the eye point at the unit's part 2 (fov 45).
class CamFocusMover : public CamMover {
 public:
  CamFocusMover(ModelObject* unit, const Vec4& eye);
  void Update() override {}
  const FrameObject* part = nullptr;
};

// Mode 18: a preset eye and target in the frame of a matrix, every frame.
class CamPresetMover : public CamMover {
 public:
  CamPresetMover(const Mtx44* matrix, int32_t preset, uint8_t layoutSwitch);
  ~CamPresetMover() override;
  void Update() override;
  const Mtx44* matrix = nullptr;
  int32_t preset = 0;
  uint8_t layoutSwitch = 0;
};

// Mode 17: the camera of the owner's playing motion (its camera record).
class CamUnitMotionMover : public CamMover {
 public:
  explicit CamUnitMotionMover(ModelObject* owner) : owner(owner) {}
  void Update() override;
  ModelObject* owner = nullptr;
};

// Camera motion tracks are told apart by their joint byte.
enum : uint8_t { CAM_TRACK_EYE = 0, CAM_TRACK_TARGET = 1, CAM_TRACK_ROLL = 2, CAM_TRACK_FOV = 3 };
enum : uint32_t { CAM_MOTION_TRACKS = 4 };

// Modes 5 and 9: a camera motion (tracks by joint byte: eye, target, roll and fov in radians, the
// last two in their track's y channel), optionally relative to an attach matrix.
class CamMotionMover : public CamMover {
 public:
  CamMotionMover(const MotionData* motion, uint8_t blend, uint16_t playFlags, float startFrame);
  void Update() override;
  int32_t done = 0;
  MotionData motion{};
  float frame = 0.0f;
  float frameCount = 0.0f;  // the motion's frame word & 0x3FFF, plus 1
  uint16_t playFlags = 0;   // MOT_PLAY_LOOP restarts at the end, MOT_PLAY_FROZEN holds the frame
  uint16_t status = 0;
  uint8_t blend = 0;
  uint16_t caches[CAM_MOTION_TRACKS][3] = {};
  const Mtx44* attach = nullptr;
};

// The motion of a type 6 or 7 setting's keys, written into buffer (capacity bytes): four tracks (eye,
// target, roll, fov in radians) with key kind 0 and the keys' own slopes. Its size, or 0 when it does
// not fit the buffer.
uint32_t CamMotionBuild(const CamData* data, const CamSetting& setting, uint8_t* buffer, uint32_t capacity);
// The build buffer of the controller (room for CAM_MOTION_MAX_KEYS keys), and its bound motion.
const MotionData* CamMotionBuildSetting(const CamData* data, const CamSetting& setting);

// Presets of the preset view: eye, target, roll, fov.
struct CamViewPreset {
  Vec4 eye, target;
  float roll, fov;
};
