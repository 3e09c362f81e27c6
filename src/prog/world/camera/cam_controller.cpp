/*
 * Runs the camera controller: PreStep settles which mode owns the camera, and Update computes that
 * mode's view, blends, smooths and stores it in the block. Areas, motion cameras, the low camera
 * and started views compete through mode, areaControl and frameFlags, with at most one mover alive
 * in the controller's storage. The functions that start a view build a mover and switch area
 * selection off; the return functions switch it on again and run PreStep at once. CamInitRoom
 * needs the room's data set beforehand, and PreStep must come before Update in a frame.
 */
#include "prog/world/camera/cam_controller.h"

#include <cmath>
#include <cstring>

#include "prog/runtime/draw/frustum.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/camera/cam_data.h"
#include "prog/world/camera/cam_first_person.h"
#include "prog/world/camera/cam_modes.h"
#include "prog/world/camera/cam_movers.h"
#include "prog/world/camera/cam_player.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/mot_work.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/seam/world_effect_port.h"
#include "prog/world/view/cam_shake.h"
#include "prog/world/view/camera_view.h"

CamController g_CamController;
CamSmoother g_CamSmoother;
// CamSmootherStep adds this to its previous eye and target but does not clear it, so a shift left
// in place is added again on the next smoothed step.
Vec4 g_CamWorldShift{};

namespace {

constexpr uint8_t kMoverFill = 0x09;

CamController& C() { return g_CamController; }

// Head offsets and clearance radii of the player kinds.
struct HeadClearance {
  Vec4 offset;
  float radius;
};
// Indexed by the player kind, 0 to 5; HeadClearancePush turns away other kinds before reading it.
const HeadClearance kHeads[6] = {
    {{0, 85, 30, 1}, 115}, {{0, 65, 10, 1}, 120}, {{0, 80, 10, 1}, 115},
    {{0, 90, 30, 1}, 125}, {{0, 80, 20, 1}, 120}, {{0, 85, 25, 1}, 120},
};

// Script, low and object modes have their own cases in Update; this list lets its default case
// tell the remaining mover modes from those that keep the view.
bool IsMoverMode(uint8_t mode) {
  switch (mode) {
    case CAM_MODE_SCRIPT: case CAM_MODE_LOW: case CAM_MODE_LOOK_VIEW: case CAM_MODE_FOCUS:
    case CAM_MODE_OBJECT: case CAM_MODE_SCOPE: case CAM_MODE_UNIT_MOTION: case CAM_MODE_PRESET:
      return true;
    default:
      return false;
  }
}

void StepMover(bool unsmoothed) {
  CamController& c = C();
  if (!c.mover) return;
  // Factor 0 makes CamSmootherStep take the new view whole. It is set before Update, so a factor
  // the mover chose there would stand.
  if (unsmoothed) g_CamSmoother.factor = 0.0f;
  c.mover->Update();
  c.view = c.mover->View();
}

// Keeps the smoothed eye out of the player's head. Kind 0 has radius 115: an eye nearer than 230
// to the head point is moved, in the follow target's space, to 172.5 on the negative x side of it,
// keeping its local y and z.
void HeadClearancePush() {
  const ModelObject* player = CamPlayer();
  const uint8_t kind = g_SystemWork->game.playerKind;
  if (!player || kind >= 6) return;
  const HeadClearance& h = kHeads[kind];
  const Vec4 p = CamToWorld(CamPartMatrix(player, 4), h.offset);
  CamView& out = g_CamSmoother.output;
  if (MathDistance(&out.eye, &p) >= 2.0f * h.radius) return;
  const Mtx44& m = C().follow.targetMatrix;
  const Vec4 localP = CamToLocal(m, p);
  Vec4 localEye = CamToLocal(m, out.eye);
  localEye.x = localP.x - 1.5f * h.radius;
  out.eye = CamToWorld(m, localEye);
  // Tells the next CamSmootherStep to start from the view saved before the push, so the push does
  // not feed into the smoothing.
  g_CamSmoother.adjusted = 1;
}

// The motion-camera slots: the first owner in slot order shows its camera.
void MotionCamStep() {
  CamController& c = C();
  // A scope view or a published setting keeps the camera; the slots stay filled and are looked at
  // again once those end.
  if (StatFlagTest(CAM_STAT_SCOPE_VIEW) || (c.frameFlags & CAM_FRAME_PUBLISH)) return;
  uint32_t slot = CAM_MOTION_SLOTS;
  for (uint32_t i = 0; i < CAM_MOTION_SLOTS; ++i)
    if (c.motionOwners[i]) {
      slot = i;
      break;
    }
  const CamView published = CamViewOf(g_SystemWork->camera);
  // The last owner is gone. Assigning areaControl, not adding to it, also drops the off bit, so
  // the next PreStep selects areas again. The blend starts from the published view with the length
  // remembered while the owner was still there.
  if (slot == CAM_MOTION_SLOTS) {
    if (c.activeOwner) {
      c.areaControl = CAM_AREAS_REAPPLY;
      c.blendFrames = c.savedBlendFrames;
      c.blended = published;
      c.activeOwner = nullptr;
    }
    return;
  }
  ModelObject* owner = c.motionOwners[slot];
  const MotCameraRecord* record = c.motionRecords[slot];
  if (owner == c.activeOwner) {
    // Refreshed each frame because the record is no longer at hand when the slot has been emptied.
    c.savedBlendFrames = record ? record->blendFrames : 0;
    return;
  }
  // A new owner, or one in a lower slot than the active one, takes over here. Selection is
  // switched off so that areas cannot take the mode back.
  c.areaControl |= CAM_AREAS_OFF;
  c.blendFrames = record ? record->blendFrames : 0;
  c.blended = published;
  c.mode = CAM_MODE_UNIT_MOTION;
  CamUnitMotionMover* m = CamMoverBuild<CamUnitMotionMover>(owner);
  // Gives the mover a valid view to start from, the one on screen.
  CamViewInto(&m->block, published);
  c.savedBlendFrames = c.blendFrames;
  c.activeOwner = owner;
}

// Area selection stays on, so an area applied during a crouch can change the mode; PlayerLowCheck
// then runs later in the same PreStep and brings the low camera back.
void LowCameraEnter(CamController& c) {
  c.blendFrames = kCamLowEnterBlend;
  c.blended = CamViewOf(c.block);
  c.mode = CAM_MODE_LOW;
  CamMoverBuild<CamLowMover>(c.block);
}

// The player crouching or lying (part 1 within 500 of the feet) gets the low camera.
void PlayerLowCheck() {
  CamController& c = C();
  const ModelObject* player = CamPlayer();
  if (!player || (c.frameFlags & (CAM_FRAME_NO_OVERRIDE | CAM_FRAME_PUBLISH)) || c.overrideBlock ||
      StatFlagTest(CAM_STAT_NO_WATER_LOW))
    return;
  // A motion of the player that brings its own active camera is left alone.
  if (player->motion.camera && player->motion.camera->active) return;
  // A player without its skeleton (no package loaded) has no part 1 to crouch with.
  if (!ModelGetJoint(const_cast<ModelObject*>(player), 1)) return;
  const float h = CamPartPosition(player, 1).y - player->position.y;
  // Leaving just requests a re-apply; the mode stays low until SelectArea picks a new one in the
  // next PreStep.
  if (c.mode == CAM_MODE_LOW) {
    if (h > kCamLowHeight) {
      c.blendFrames = kCamLowLeaveBlend;
      c.blended = CamViewOf(c.block);
      c.areaControl = CAM_AREAS_REAPPLY;
    }
  } else if (h <= kCamLowHeight) {
    LowCameraEnter(c);
  }
}

void WaterClamp() {
  CamView& v = C().view;
  float height = 0.0f;
  if (!WorldEffectPortGet().EffWaterHeight(&v.eye, &height)) return;
  // The eye is raised so that the near plane stays above the surface. The factor pi / 360 turns
  // the field of view in degrees into half of it in radians: at 60 degrees the lift is about 1.54
  // times the near distance.
  const float lift = std::tan(v.fov * kMathPi / 360.0f) * g_ViewNear * (4.0f / 3.0f) * 2.0f;
  if (v.eye.y < height + lift) v.eye.y = height + lift;
}

// The flags must be set before PreStep, which selects and applies an area in this same call. The
// no-override bit also keeps PlayerLowCheck out until CamControllerTakeOverride clears it.
void ReturnCommon() {
  CamController& c = C();
  c.data = CamRoomData();
  c.areaControl = (c.areaControl & ~(CAM_AREAS_OFF | CAM_AREAS_SCRIPT)) | CAM_AREAS_REAPPLY;
  c.frameFlags = (c.frameFlags & ~CAM_FRAME_PUBLISH) | CAM_FRAME_NO_OVERRIDE;
  c.PreStep();
}

void ClearMotionSlots() {
  CamController& c = C();
  c.motionCount = 0;
  for (uint32_t i = 0; i < CAM_MOTION_SLOTS; ++i) c.motionRecords[i] = nullptr, c.motionOwners[i] = nullptr;
  c.activeOwner = nullptr;
}

// Null both when there is no mover and when it is of another type, so the callers below quietly do
// nothing if their view is not the one running.
template <class T>
T* MoverAs() {
  return dynamic_cast<T*>(C().mover);
}

// A first-person or scripted view takes the camera: area selection off until a return.
void TakeCamera(uint8_t mode) {
  C().mode = mode;
  C().areaControl |= CAM_AREAS_OFF;
}

}  // namespace

CamView CamViewOf(const CamBlock& b) { return CamView{b.eye, b.target, b.roll, b.fov}; }

// Writes the view fields alone; whatever else the block holds, such as its matrix, must be worked
// out again by the caller.
void CamViewInto(CamBlock* b, const CamView& v) {
  b->eye = v.eye;
  b->target = v.target;
  b->roll = v.roll;
  b->fov = v.fov;
}

void CamControllerSetData(CamData* data) { g_CamController.data = data; }

// Taking 1 / n of the way with n falling gives equal steps toward a still view and lands on it
// exactly: from 0 to 90 with 3 frames it passes 30 and 60 and reaches 90. A moving view is also
// met on the last frame.
void CamViewBlend(CamView* b, const CamView& v, int32_t* frames) {
  const int32_t n = *frames;
  if (n <= 0) {
    *b = v;
    *frames = 0;
    return;
  }
  const float keep = 1.0f - 1.0f / static_cast<float>(n), take = 1.0f / static_cast<float>(n);
  auto mix = [&](float a, float t) { return a * keep + t * take; };
  b->eye = Vec4{mix(b->eye.x, v.eye.x), mix(b->eye.y, v.eye.y), mix(b->eye.z, v.eye.z), 1.0f};
  b->target = Vec4{mix(b->target.x, v.target.x), mix(b->target.y, v.target.y), mix(b->target.z, v.target.z), 1.0f};
  b->roll = mix(b->roll, v.roll);
  b->fov = mix(b->fov, v.fov);
  *frames = n - 1;
}

// Moves the output toward the input, keeping the share given by factor: with 0.75, an old value of
// 0 and an input of 100 give 25, then 43.75. A snap request copies the input once and clears
// itself.
void CamSmootherStep(const CamView& in) {
  CamSmoother& s = g_CamSmoother;
  if (s.flags & CAM_SMOOTH_SNAP) {
    s.flags &= ~CAM_SMOOTH_SNAP;
    s.output = in;
    s.adjusted = 0;
    s.saved = s.output;
  } else {
    // The last output was pushed off the head, so go on from the unpushed view.
    if (s.adjusted == 1) s.output = s.saved;
    const Vec4& w = g_CamWorldShift;
    s.output.eye = Vec4{s.output.eye.x + w.x, s.output.eye.y + w.y, s.output.eye.z + w.z, 1.0f};
    s.output.target = Vec4{s.output.target.x + w.x, s.output.target.y + w.y, s.output.target.z + w.z, 1.0f};
    const float k = s.factor, r = 1.0f - k;
    s.output.eye = Vec4{k * s.output.eye.x + r * in.eye.x, k * s.output.eye.y + r * in.eye.y,
                        k * s.output.eye.z + r * in.eye.z, 1.0f};
    s.output.target = Vec4{k * s.output.target.x + r * in.target.x, k * s.output.target.y + r * in.target.y,
                           k * s.output.target.z + r * in.target.z, 1.0f};
    s.output.roll = k * s.output.roll + r * in.roll;
    s.output.fov = k * s.output.fov + r * in.fov;
    s.adjusted = 0;
    // Saved before the head push below, which changes output alone.
    s.saved = s.output;
  }
  if (C().mode == CAM_MODE_FOLLOW && !(g_SystemWork->roomFlags & CAM_FLAGS3_NO_HEAD_PUSH)) HeadClearancePush();
}

// ---- The frame --------------------------------------------------------------------------------------

void CamController::PreStep() {
  // Returning here leaves mode and area as they were; Update does not test the suspended bit and
  // so keeps drawing the current mode.
  if (StatFlagTest(CAM_STAT_FROZEN) || !(state & CAM_CTRL_ON) || (state & CAM_CTRL_SUSPENDED)) return;
  frameFlags &= ~CAM_FRAME_APPLIED;
  // Must be taken before the selection, since SelectArea and ApplySetting use it to tell a glide
  // within follow from a change of mode.
  previousMode = mode;
  if (!(areaControl & CAM_AREAS_OFF)) SelectArea();
  // After the area selection, so a motion camera that starts this frame overrides the area just
  // applied.
  MotionCamStep();
  // Coming from a motion camera into an area mode is a cut. Follow and low are left out and keep
  // the blend back that was set up for them.
  if (previousMode == CAM_MODE_UNIT_MOTION && mode != CAM_MODE_FOLLOW && mode != CAM_MODE_LOW &&
      mode != CAM_MODE_UNIT_MOTION) {
    blendFrames = 0;
    blended = view;
  }
  PlayerLowCheck();
}

// The order matters: the mode writes view, the water clamp corrects it, the blend and the smoother
// follow, and the matrix is built last from the smoothed result.
void CamController::Update() {
  if (StatFlagTest(CAM_STAT_FROZEN) || !(state & CAM_CTRL_ON)) return;
  if (entry && data && mode != CAM_MODE_STILL && mode != CAM_MODE_FIXED && mode != CAM_MODE_SCRIPT &&
      mode != CAM_MODE_MOTION_HELD) {
    // The setting is read from the room data again each frame, before the mode step runs.
    const uint32_t at = CamEntrySetting(data, entry);
    if (at) CamCalcLookPoint(CamSettingRead(data, at));
  }
  switch (mode) {
    case CAM_MODE_FIXED: CamModeFixed(); break;
    case CAM_MODE_TRACK: CamModeTrack(); break;
    case CAM_MODE_RAIL: CamModeRail(); break;
    case CAM_MODE_RAIL_LOOK: CamModeRailLook(); break;
    case CAM_MODE_RAIL_FREE: CamModeRailFree(); break;
    case CAM_MODE_ORBIT: CamModeOrbit(); break;
    case CAM_MODE_FOLLOW:
      follow.Update();
      view = follow.view;
      break;
    case CAM_MODE_SCRIPT:
      StepMover(true);
      // The last view was copied by StepMover, so the mover can go and the still mode holds that
      // picture. CamMoveDone then answers true because the mode is no longer script.
      if (const CamMotionMover* m = MoverAs<CamMotionMover>(); m && m->done) {
        CamMoverDestroy();
        mode = CAM_MODE_STILL;
      }
      break;
    case CAM_MODE_LOW:
    case CAM_MODE_OBJECT:
      StepMover(false);
      break;
    default:
      if (IsMoverMode(mode)) StepMover(true);
      break;  // still, the held motion and the unused modes keep the view
  }
  if (!StatFlagTest(CAM_STAT_NO_WATER_LOW)) WaterClamp();
  CamViewBlend(&blended, view, &blendFrames);
  // A snap is dropped while blend frames remain, so the smoother goes on from its last output. A
  // blend that has just reached 0 lets the snap through.
  if (blendFrames > 0) g_CamSmoother.flags &= ~CAM_SMOOTH_SNAP;
  CamSmootherStep(blended);
  CamViewInto(&block, g_CamSmoother.output);
  CamCalcViewMatrixRoll(&block);
  blockShown = 1;
  // The whole block is copied, matrix included, so this has to follow the matrix calculation.
  if (frameFlags & CAM_FRAME_PUBLISH) g_SystemWork->camera = block;
}

void CamControllerPreStep() { g_CamController.PreStep(); }
void CamControllerUpdate() { g_CamController.Update(); }

// Null while the controller is off, which is how a room without camera data shows itself to the
// caller.
const CamBlock* CamControllerBlock() { return g_CamController.state & CAM_CTRL_ON ? &g_CamController.block : nullptr; }

// Taking ends both the override and the no-override bit. A block refused because of that bit is
// forgotten too, so an override must be set again for each take.
const CamBlock* CamControllerTakeOverride() {
  CamController& c = C();
  const CamBlock* o = (c.frameFlags & CAM_FRAME_NO_OVERRIDE) ? nullptr : c.overrideBlock;
  c.overrideBlock = nullptr;
  c.frameFlags &= ~CAM_FRAME_NO_OVERRIDE;
  return o;
}

// Keeps the pointer, not a copy, so the block must stay alive until it is taken or replaced.
void CamSetOverride(const CamBlock* block) { g_CamController.overrideBlock = block; }

// ---- The room start and the returns ------------------------------------------------------------------

void CamInitRoom() {
  CamController& c = C();
  StatFlagSet(CAM_STAT_PUBLISHED);
  // Old area control bits are dropped here. Without data the state is 0, and the PreStep and
  // Update calls at the end return at once.
  if (c.data) {
    c.areaControl = CAM_AREAS_REAPPLY;
    c.state |= CAM_CTRL_ON;
    if (c.data->version < 2) c.areaControl |= CAM_AREAS_FOLLOW_ONLY;
  } else {
    c.state = 0;
  }
  c.frameFlags &= ~(CAM_FRAME_PUBLISH | CAM_FRAME_NO_OVERRIDE);
  c.state &= ~CAM_CTRL_SUSPENDED;
  c.entry = 0;
  c.mode = CAM_MODE_FOLLOW;
  CamFollowNormalisePresets();
  c.follow.UseDefaultPresets();
  c.follow.SetTiltFactor(1.0f / 3.0f);
  c.follow.Reset();
  c.defaultFov = 60.0f;
  c.railDriftLimit = 400.0f;
  c.lookYawLimit = kMathPi / 4.0f;
  c.lookPitchLimit = kMathPi / 8.0f;
  c.lookHoldFrames = 15;
  c.lookGain = 0.001f;
  c.railFreeSmoothing = 0.75f;
  ClearMotionSlots();
  c.group = c.areaId = c.settingId = CAM_NONE;
  // Acted on by the first ApplySetting of the room.
  c.areaControl |= CAM_AREAS_CLEAR_ONE_SHOT;
  // Has to come before PreStep below, so that the off bit stops the first area selection.
  if (g_SystemWork->sysFlags & kCamSysStartStill) {
    c.areaControl |= CAM_AREAS_OFF;
    c.mode = CAM_MODE_STILL;
  }
  // An earlier mover is abandoned, not ended: the room load has already let go of what it held.
  c.overrideBlock = nullptr;
  c.mover = nullptr;
  c.blendFrames = 0;
  c.blockShown = 0;
  // The storage is cleared before the first frames, which may build a mover in it.
  std::memset(c.moverStorage, kMoverFill, sizeof c.moverStorage);
  // Runs one whole frame now, so the block holds a view of the new room before the regular calls
  // begin.
  c.PreStep();
  c.Update();
  CamUpdate();
  CamShakeReset();
}

// The mover is left alive here, unlike in CamReturnToAreaKill; the argument has no effect.
void CamReturnToArea(int) { ReturnCommon(); }

void CamReturnToAreaKill() {
  CamMoverDestroy();
  ReturnCommon();
}

void CamReturnToAreaEx() {
  CamReturnToAreaKill();
  StatFlagSet(CAM_STAT_FOCUS_RETURNED);
}

// The scope flag must be cleared before the return, because the PreStep inside it makes
// MotionCamStep skip its slots while the flag is set. With the flag already clear nothing happens,
// so repeated calls do no more.
void CamReturnIfOverride() {
  if (!StatFlagTest(CAM_STAT_SCOPE_VIEW)) return;
  StatFlagClear(CAM_STAT_SCOPE_VIEW);
  StatFlagClear(CAM_STAT_PLAYER_VIEW);
  g_SystemWork->stopFlags &= ~kCamStopPlayer;
  CamReturnToAreaKill();
}

// Ends an overlay view without checking that one is running: the player is released and the mover
// destroyed in either case.
void CamReturnToAreaClear() {
  StatFlagClear(CAM_STAT_OVERLAY_VIEW);
  StatFlagClear(CAM_STAT_PLAYER_VIEW);
  g_SystemWork->stopFlags &= ~kCamStopPlayer;
  CamReturnToAreaKill();
}

// The crouched look takes the low camera at once, not when its pose has dropped below the low height;
// a player-driven view keeps the camera.
void CamCrouchViewStart() {
  CamController& c = C();
  if (c.mode == CAM_MODE_LOW || StatFlagTest(CAM_STAT_PLAYER_VIEW)) return;
  LowCameraEnter(c);
}

// Applies the first entry whose setting has this id, whether or not the player stands in its area.
// An unknown id changes nothing.
void CamSetById(uint8_t id) {
  CamController& c = C();
  const CamData* d = c.data;
  if (!d || d->version < 2) return;
  for (uint32_t i = 0; i < d->entryCount; ++i) {
    const uint32_t entry = CamEntryAt(d, i);
    const uint32_t setting = CamEntrySetting(d, entry);
    if (!setting || CamSettingRead(d, setting).id != id) continue;
    // Emptied first so that a motion camera cannot show up again when the setting is released.
    CamClearCurrent();
    c.blendFrames = 0;
    c.ApplySetting(entry);
    // Holds the setting until a return. The publish bit makes Update write the shared camera and
    // keeps the motion and low cameras away.
    c.areaControl |= CAM_AREAS_OFF;
    c.frameFlags |= CAM_FRAME_PUBLISH;
    return;
  }
}

// Update still runs in still mode, so the blend and the smoothing finish toward the held view.
void CamFreeze() {
  g_CamController.areaControl |= CAM_AREAS_OFF;
  g_CamController.mode = CAM_MODE_STILL;
}

// The cast gives ids from 128 up as negative numbers, 255 as -1.
int CamGetCurrentId() { return static_cast<int8_t>(g_CamController.settingId); }
int CamGetCurrentGroup() { return static_cast<int8_t>(g_CamController.group); }
int CamCurrentNumber() { return CamGetCurrentId(); }
int CamWasApplied() { return (g_CamController.frameFlags & CAM_FRAME_APPLIED) ? 1 : 0; }

// ---- Motion cameras ---------------------------------------------------------------------------------

void CamMotionCamAdd(MotCameraRecord* record, ModelObject* owner) {
  CamController& c = C();
  for (uint32_t i = 0; i < CAM_MOTION_SLOTS; ++i)
    if (c.motionOwners[i] == owner) {
      c.motionRecords[i] = record;
      return;
    }
  for (uint32_t i = 0; i < CAM_MOTION_SLOTS; ++i)
    if (!c.motionOwners[i]) {
      c.motionOwners[i] = owner;
      c.motionRecords[i] = record;
      ++c.motionCount;
      return;
    }
}

// Both must match, so a late removal of a replaced record does not take away the owner's newer
// one. The camera itself changes at the next MotionCamStep.
void CamMotionCamRemove(MotCameraRecord* record, ModelObject* owner) {
  CamController& c = C();
  for (uint32_t i = 0; i < CAM_MOTION_SLOTS; ++i)
    if (c.motionOwners[i] == owner && c.motionRecords[i] == record) {
      c.motionOwners[i] = nullptr;
      c.motionRecords[i] = nullptr;
      if (c.motionCount) --c.motionCount;
      return;
    }
}

// The active owner is forgotten as well, so MotionCamStep sees no camera to return from and
// requests no re-apply.
void CamClearCurrent() { ClearMotionSlots(); }

// ---- Movers -----------------------------------------------------------------------------------------

void CamMoverDestroy() {
  CamController& c = C();
  if (!c.mover) return;
  c.mover->~CamMover();
  c.mover = nullptr;
  std::memset(c.moverStorage, kMoverFill, sizeof c.moverStorage);
}

// A second start while the scope view is on is ignored, and the first eye and target stay.
// CamReturnIfOverride undoes the flags and the player stop set here.
void CamEventStart(const Vec4* eye, const Vec4* target) {
  if (StatFlagTest(CAM_STAT_SCOPE_VIEW)) return;
  StatFlagSet(CAM_STAT_SCOPE_VIEW);
  StatFlagSet(CAM_STAT_PLAYER_VIEW);
  CamMoverBuild<CamEventMover>(eye, target);
  g_SystemWork->stopFlags |= kCamStopPlayer;
  TakeCamera(CAM_MODE_SCOPE);
}

// Both outputs stay untouched unless the scope view is on and its mover is running, so callers
// should set them beforehand.
void CamEventGetEye(Vec4* eye, Vec4* target) {
  if (!StatFlagTest(CAM_STAT_SCOPE_VIEW)) return;
  if (const CamEventMover* m = MoverAs<CamEventMover>()) {
    *eye = m->block.eye;
    *target = m->block.target;
  }
}

void CamEventSaveView() {
  // The saved pair sits in the controller, not the mover, so it outlives the mover and can be
  // restored into a later one.
  if (CamEventMover* m = MoverAs<CamEventMover>()) m->Save(&g_CamController.savedScope[0], &g_CamController.savedScope[1]);
}

void CamEventRestoreView() {
  if (CamEventMover* m = MoverAs<CamEventMover>()) m->Restore(g_CamController.savedScope[0], g_CamController.savedScope[1]);
}

// Unlike CamEventStart, a second call replaces the running view. CamReturnToAreaClear is the
// matching end.
void CamStartOverlayView(const Vec4* eye, const Vec4* target, const void* overlayRecord, const void* overlayData) {
  StatFlagSet(CAM_STAT_OVERLAY_VIEW);
  StatFlagSet(CAM_STAT_PLAYER_VIEW);
  CamMoverBuild<CamOverlayMover>(eye, target, overlayRecord, overlayData);
  g_SystemWork->stopFlags |= kCamStopPlayer;
  TakeCamera(CAM_MODE_LOOK_VIEW);
}

void CamOverlayGetRecord(const void** record, const void** data) {
  if (const CamOverlayMover* m = MoverAs<CamOverlayMover>()) {
    *record = m->overlayRecord;
    *data = m->overlayData;
  }
}

void CamOverlaySetLimits(float pitchLower, float pitchUpper, float yawLower, float yawUpper) {
  if (CamOverlayMover* m = MoverAs<CamOverlayMover>()) m->SetLimits(pitchLower, pitchUpper, yawLower, yawUpper);
}

void CamAreaOverrideSave(const void** record, const void** data) {
  *record = *data = nullptr;
  // Leaves the nulls above in place when no overlay is running, which tells the caller there is
  // nothing to start again.
  CamOverlayGetRecord(record, data);
}

void CamAreaOverrideStart(const void* record, const void* data, const Vec4* eye, const Vec4* target) {
  CamStartOverlayView(eye, target, record, data);
}

void CamMoverSetParams(float pitchLower, float pitchUpper, float yawLower, float yawUpper) {
  CamOverlaySetLimits(pitchLower, pitchUpper, yawLower, yawUpper);
}

void CamStartObjectView() {
  CamMoverBuild<CamObjectMover>();
  TakeCamera(CAM_MODE_OBJECT);
}

void CamFocusPlayerParts(ModelObject* unit) {
  CamMoverBuild<CamFocusMover>(unit, CamPlayerHead());
  TakeCamera(CAM_MODE_FOCUS);
  // Set again by CamReturnToAreaEx, so the flag tells whether this focus view has ended.
  StatFlagClear(CAM_STAT_FOCUS_RETURNED);
}

void CamStartPresetView(const Mtx44* matrix, int32_t preset, uint8_t layoutSwitch) {
  CamMoverBuild<CamPresetMover>(matrix, preset, layoutSwitch);
  TakeCamera(CAM_MODE_PRESET);
}

// The script bit stays after the motion has finished, until a return or another rewrite of
// areaControl removes it; CamScriptActive therefore reports the hold, and CamMoveDone the end of
// the motion. The blend starts from the published view, and 0 frames make a cut.
void CamPlayScript(const MotionData* motion, float startFrame, int32_t blendFrames) {
  CamController& c = C();
  c.areaControl |= CAM_AREAS_OFF | CAM_AREAS_SCRIPT;
  StatFlagSet(CAM_STAT_SCRIPT_STARTED);
  CamMoverBuild<CamMotionMover>(motion, uint8_t{0}, uint16_t{0}, startFrame);
  c.mode = CAM_MODE_SCRIPT;
  c.blendFrames = blendFrames;
  c.blended = CamViewOf(g_SystemWork->camera);
}

// The event view comes first for its flags and the player stop; the script then replaces its mover
// and mode. Without motion data the plain event view stays.
void CamPlayPath(const MotionData* path, const Vec4* eye, const Vec4* target) {
  CamEventStart(eye, target);
  if (path && path->base) CamPlayScript(path, 0.0f, 0);
}

bool CamMoveDone() {
  if (g_CamController.mode != CAM_MODE_SCRIPT) return true;
  const CamMotionMover* m = MoverAs<CamMotionMover>();
  // In script mode a missing or different mover also counts as done, so a caller waiting on this
  // cannot hang.
  return !m || m->done;
}

int CamScriptActive() { return (g_CamController.areaControl & CAM_AREAS_SCRIPT) ? 1 : 0; }

// The mover keeps the pointer, so the matrix must live as long as the motion plays.
void CamMotionSetAttach(const Mtx44* matrix) {
  if (CamMotionMover* m = MoverAs<CamMotionMover>()) m->attach = matrix;
}
