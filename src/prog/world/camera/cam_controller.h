// The camera controller: every frame it decides which camera the room is seen through and produces the
// camera block that CamUpdate publishes. It owns the room's camera data, chooses a setting from the
// camera areas that hold the player (cam_areas), runs the mode the setting asks for (cam_modes, the
// follow camera, the movers), blends between settings, smooths the result and builds the view matrix.
// Room scripts, events, enemies, weapons and sub-screens steer it with the operations below.
//
// Within a frame the order is fixed: area decision, motion-camera slots, player-low check (PreStep);
// mode step, water clamp, blend, smoothing, view matrix (Update); then CamUpdate publishes the block,
// the one-frame override and the shake.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/work.h"
#include "prog/world/camera/cam_follow.h"
#include "prog/world/camera/cam_view.h"

struct CamData;
struct MotCameraRecord;
struct MotionData;
class ModelObject;
class CamMover;

// Camera modes.
enum : uint8_t {
  CAM_MODE_STILL = 0,
  CAM_MODE_FIXED = 1,
  CAM_MODE_TRACK = 2,
  CAM_MODE_RAIL = 3,
  CAM_MODE_RAIL_LOOK = 4,
  CAM_MODE_SCRIPT = 5,       // a camera motion, destroyed when done
  CAM_MODE_RAIL_FREE = 6,
  CAM_MODE_ORBIT = 7,
  CAM_MODE_MOTION_HELD = 9,  // a camera motion built but not stepped
  CAM_MODE_FOLLOW = 10,
  CAM_MODE_LOW = 11,
  CAM_MODE_LOOK_VIEW = 12,
  CAM_MODE_FOCUS = 13,
  CAM_MODE_OBJECT = 15,
  CAM_MODE_SCOPE = 16,
  CAM_MODE_UNIT_MOTION = 17,
  CAM_MODE_PRESET = 18,
};
// Controller state.
enum : uint8_t { CAM_CTRL_ON = 0x01, CAM_CTRL_SUSPENDED = 0x04 };
// Area control.
enum : uint32_t {
  CAM_AREAS_FOLLOW_ONLY = 0x01,
  CAM_AREAS_CLEAR_ONE_SHOT = 0x02,  // at the next apply
  CAM_AREAS_FORCE_ALERT = 0x04,
  CAM_AREAS_OFF = 0x08,             // area selection off
  CAM_AREAS_REAPPLY = 0x10,         // the next decision applies even an unchanged setting and snaps
  CAM_AREAS_SCRIPT = 0x20,          // a scripted camera runs
};
// Frame flags.
enum : uint32_t {
  CAM_FRAME_APPLIED = 0x02,      // a setting was applied this frame
  CAM_FRAME_PUBLISH = 0x04,      // copy the block to SystemWork at the end of this update
  CAM_FRAME_NO_OVERRIDE = 0x40,  // no one-frame override and no player-low check this frame
};
enum : uint8_t { CAM_NONE = 255 };
enum : uint8_t { CAM_SET_CALM = 1, CAM_SET_ALERT = 2 };
enum : uint32_t { CAM_MOTION_SLOTS = 3 };
// The storage of the one mover (the largest mover class fits).
enum : uint32_t { CAM_MOVER_STORAGE = 1024 };

constexpr float kCamLowHeight = 500.0f;  // part 1 this close to the feet: the low camera
constexpr int32_t kCamLowEnterBlend = 3, kCamLowLeaveBlend = 30;

struct CamController {
  uint8_t motionCount = 0;
  MotCameraRecord* motionRecords[CAM_MOTION_SLOTS] = {};
  ModelObject* motionOwners[CAM_MOTION_SLOTS] = {};
  ModelObject* activeOwner = nullptr;
  float savedScope[2] = {};  // zoom and pitch
  uint8_t state = 0;         // CAM_CTRL_*
  uint32_t areaControl = 0;  // CAM_AREAS_*
  uint32_t frameFlags = 0;   // CAM_FRAME_*
  uint8_t mode = 0;
  uint8_t step = 0;          // 0: the mode's first frame
  uint8_t subStep = 0;
  uint8_t previousMode = 0;
  CamView view;              // the mode's output this frame
  CamData* data = nullptr;
  CamBlock block{};
  uint8_t blockShown = 0;    // the block holds a view of this room (CamInitRoom clears it, Update sets it)
  const CamBlock* overrideBlock = nullptr;  // for one frame; cleared by CamUpdate
  CamView blended;
  int32_t blendFrames = 0;
  CamFollow follow;
  alignas(16) uint8_t moverStorage[CAM_MOVER_STORAGE] = {};
  CamMover* mover = nullptr;
  uint8_t group = CAM_NONE, areaId = CAM_NONE, settingId = CAM_NONE;
  uint8_t areaSet = CAM_SET_CALM;
  uint32_t entry = 0;        // offset of the entry applied last, 0 none
  int32_t calmHold = 0;
  Vec4 look{};               // the point the tracking and rail modes look at
  float defaultFov = 60.0f;
  float railDriftLimit = 400.0f;
  float lookYawLimit = 0.0f;
  float lookPitchLimit = 0.0f;
  int32_t lookHoldFrames = 15;
  float lookGain = 0.001f;
  float railFreeSmoothing = 0.75f;
  Vec4 eyeOffset{};
  Vec4 targetOffset{};
  int32_t savedBlendFrames = 0;  // of the motion-camera slots

  void PreStep();
  void Update();
  // Cam_areas: the area decision and the apply of an entry.
  void SelectArea();
  void ApplySetting(uint32_t entry);
};

enum : uint32_t { CAM_SMOOTH_SNAP = 0x01 };
struct CamSmoother {
  uint32_t flags = 0;
  float factor = 0.0f;  // share of the previous output kept per frame
  CamView output;
  uint8_t adjusted = 0;  // 1 when the output was moved by the head-clearance push
  CamView saved;
};

extern CamController g_CamController;
extern CamSmoother g_CamSmoother;
// The frame's world shift (moving platforms carry the player): added to the smoothed view.
extern Vec4 g_CamWorldShift;

// The controller's data (the room's, installed by CamDataInstall; null: none).
void CamControllerSetData(CamData* data);

// Blends b toward v: with n frames left, b := b (1 - 1/n) + v / n and n decreases (n 0: b := v).
void CamViewBlend(CamView* b, const CamView& v, int32_t* frames);
void CamSmootherStep(const CamView& input);

// ---- Operations -------------------------------------------------------------------------------------

void CamInitRoom();
void CamSetById(uint8_t id);
void CamReturnToArea(int ignored);
void CamReturnToAreaKill();
void CamReturnToAreaEx();
void CamReturnIfOverride();
void CamReturnToAreaClear();
void CamFreeze();
int CamGetCurrentId();
int CamGetCurrentGroup();
int CamWasApplied();
void CamMotionCamAdd(MotCameraRecord* record, ModelObject* owner);
void CamMotionCamRemove(MotCameraRecord* record, ModelObject* owner);
void CamClearCurrent();
void CamEventStart(const Vec4* eye, const Vec4* target);
void CamEventGetEye(Vec4* eye, Vec4* target);
void CamEventSaveView();
void CamEventRestoreView();
void CamStartOverlayView(const Vec4* eye, const Vec4* target, const void* overlayRecord, const void* overlayData);
void CamOverlayGetRecord(const void** record, const void** data);
void CamOverlaySetLimits(float pitchLower, float pitchUpper, float yawLower, float yawUpper);
void CamStartObjectView();
void CamFocusPlayerParts(ModelObject* unit);
void CamStartPresetView(const Mtx44* matrix, int32_t preset, uint8_t layoutSwitch);
void CamPlayScript(const MotionData* motion, float startFrame, int32_t blendFrames);
// A scripted move from a start view: the event camera at eye and target, then the path's keys played
// as the script (nothing more without a path).
void CamPlayPath(const MotionData* path, const Vec4* eye, const Vec4* target);
bool CamMoveDone();
int CamScriptActive();
void CamMotionSetAttach(const Mtx44* matrix);
// Sets the block to show for this frame instead of the controller's (ignored in a frame in which a
// return operation ran).
void CamSetOverride(const CamBlock* block);
// The area camera's override as a sub-screen visit keeps and restarts it: the names the visit gives
// the look view's operations above. The save copies the look mover's overlay record and data (null
// when no look mover runs), the start is CamStartOverlayView and the parameters its turn limits.
void CamAreaOverrideSave(const void** record, const void** data);
void CamAreaOverrideStart(const void* record, const void* data, const Vec4* eye, const Vec4* target);
void CamMoverSetParams(float pitchLower, float pitchUpper, float yawLower, float yawUpper);

// ---- What CamUpdate calls ------------------------------------------------------------------------

void CamControllerPreStep();
void CamControllerUpdate();
// The controller's block, or null while the controller is off.
const CamBlock* CamControllerBlock();
// The override to publish this frame, or null; clears it and the frame flag that holds it off.
const CamBlock* CamControllerTakeOverride();

// ---- Movers -----------------------------------------------------------------------------------------

// Destroys the mover (its overlay unloads) and fills the storage with 0x09.
void CamMoverDestroy();
// CamMoverBuild (cam_movers.h) builds one after destroying the old one.

// The room camera's current camera number (-1 none).
int CamCurrentNumber();

// The camera's crouched-look view: the low camera at once.
void CamCrouchViewStart();
