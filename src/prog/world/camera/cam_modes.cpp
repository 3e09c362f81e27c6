/*
 * Turns the current camera setting, the player's pose and the pad into the controller's view, one
 * mode call per frame. A mode that needs preparation does it while step is 0, so step must be 0
 * when such a mode is entered; subStep then holds a smaller phase, such as whether the orbit is
 * returning. The rail modes share one spline, built at step 0 and located again on each call,
 * while the rail-free and orbit modes keep their angles in globals between frames. Modes that read
 * a setting leave the view untouched when there is none.
 */
#include "prog/world/camera/cam_modes.h"

#include <cmath>

#include "prog/runtime/input/pad.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/camera/cam_line.h"
#include "prog/world/camera/cam_player.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/view/camera_view.h"

CamRailFreeState g_CamRailFree;
CamOrbitState g_CamOrbit;

namespace {

constexpr uint32_t kCameraWalls = 0x8000;
const Vec4 kDefaultLook{0.0f, 1000.0f, 0.0f, 0.0f};
const Vec4 kDefaultEyeOffset{0.0f, 1800.0f, -1200.0f, 1.0f};
const Vec4 kDefaultTargetOffset{0.0f, 1550.0f, 0.0f, 1.0f};
constexpr float kTangentStep = 0.1f;
constexpr float kLookPitch = kMathPi / 8.0f, kLookYaw = kMathPi / 4.0f;
constexpr float kOrbitReturnRate = 0.1f, kOrbitReturnEnd = 0.05f;
constexpr float kOrbitEyeKeep = 0.8f;

// Pad bits of the look controls, as these modes define them.
enum : uint32_t {
  kLookLeft = 0x100000u,
  kLookRight = 0x200000u,
  kLookUp = 0x400000u,
  kLookDown = 0x800000u,
  kLookDirections = kLookLeft | kLookRight | kLookUp | kLookDown,
  kLookCentre = PAD_CROSS,   // 0x200: the look back to the centre, and the orbit's return
  kOrbitReturn = PAD_R1,     // 0x20: held, the orbit returns behind the player
};

CamController& C() { return g_CamController; }

// Fails without touching the output when the controller has no data or entry, or when the entry's
// setting offset is 0.
bool CurrentSetting(CamSetting* out) {
  CamController& c = C();
  if (!c.data || !c.entry) return false;
  const uint32_t at = CamEntrySetting(c.data, c.entry);
  if (!at) return false;
  *out = CamSettingRead(c.data, at);
  return true;
}

Vec4 Point(const Vec4& v) { return Vec4{v.x, v.y, v.z, 1.0f}; }
Vec4 Add(const Vec4& a, const Vec4& b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, 1.0f}; }
float Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

Vec4 Turned(const Vec4& p, const Vec4& axis, const Vec4& through, float angle) {
  Mtx44 m;
  MtxRotateAboutPoint(&m, &axis, &through, angle);
  return CamToWorld(m, p);
}

float Sign(bool invert) { return invert ? -1.0f : 1.0f; }
bool Inverted() { return g_OptionWork->optionBits & kCamOptionInvert; }

void RailCommon(bool lookAtPlayer) {
  CamController& c = C();
  CamSetting s;
  if (!CurrentSetting(&s)) return;
  if (c.step == 0) {
    CamSplineBuild(c.data, s, &g_CamSpline);
    g_CamSmoother.factor = kCamRailSmoothing;
    g_CamSmoother.flags |= CAM_SMOOTH_SNAP;
    c.step = 1;
  }
  // This also runs on the frame that built the spline, so the first view already lies on the rail.
  CamSplineLocate(&g_CamSpline, c.data, s, &c.look);
  c.view = CamSplineEval(&g_CamSpline);
  c.view.eye.w = c.view.target.w = 1.0f;
  if (lookAtPlayer) c.view.target = c.look;
}

void RailFreeLook() {
  CamController& c = C();
  CamRailFreeState& r = g_CamRailFree;
  const PadChannel& pad = g_PadChannels[0];
  const uint32_t held = pad.button, pressed = pad.TRG;
  // A look begins with a press, which sets the counter to 0, and the stick steers it while a
  // direction is held. On release, a count below lookHoldFrames makes it a tap, which replaces the
  // steered angles with a fixed look; a longer hold keeps the angles it reached. With a limit of
  // 10, four held frames are a tap.
  if (r.holdCounter >= 0) {
    if (held & kLookDirections) {
      r.yaw = Clamp(r.yaw - pad.SUB_STICK_X * c.lookGain, -c.lookYawLimit, c.lookYawLimit);
      r.pitch = Clamp(r.pitch - pad.SUB_STICK_Y * c.lookGain, -c.lookPitchLimit, c.lookPitchLimit);
      ++r.holdCounter;
    } else {
      if (r.holdCounter < c.lookHoldFrames) {
        r.pitch = r.yaw = r.third = 0.0f;
        switch (r.direction) {
          case 1: r.pitch = -kLookPitch; break;
          case 2: r.pitch = kLookPitch; break;
          case 3: r.yaw = kLookYaw; break;
          case 4: r.yaw = -kLookYaw; break;
          default: break;
        }
      }
      r.holdCounter = -1;
    }
    return;
  }
  auto pick = [&](uint8_t mine, uint8_t opposite) {
    // Tapping the opposite direction goes back to the centre first: after down (1), a tap of up
    // gives 0, and only a second one gives 2.
    r.direction = r.direction == opposite ? 0 : mine;
    r.holdCounter = 0;
  };
  if (pressed & kLookDown) pick(1, 2);
  else if (pressed & kLookUp) pick(2, 1);
  else if (pressed & kLookLeft) pick(3, 4);
  else if (pressed & kLookRight) pick(4, 3);
  if (pressed & kLookCentre) {
    r.pitch = r.yaw = r.third = 0.0f;
    r.direction = 0;
  }
}

void OrbitView(bool wallTest) {
  CamController& c = C();
  CamOrbitState& o = g_CamOrbit;
  const float sign = Sign(Inverted());
  const Vec4 pivot = kDefaultTargetOffset;
  // Pitch is applied before yaw, so it turns about the frame's unturned x axis and the yaw then
  // carries the tilted offset around the pivot.
  Vec4 offset = Turned(kDefaultEyeOffset, Vec4{1, 0, 0, 0}, pivot, sign * o.pitch);
  offset = Turned(offset, Vec4{0, 1, 0, 0}, pivot, sign * o.yaw);
  c.eyeOffset = offset;
  c.targetOffset = pivot;
  Vec4 eye = CamToWorld(o.frame, offset), target = CamToWorld(o.frame, pivot);
  const float keep = kOrbitEyeKeep, old = 1.0f - kOrbitEyeKeep;
  // Each call moves the view 80 percent of the way from the last one to the new place, so a jump
  // of 100 units leaves 20, then 4.
  eye = Vec4{keep * eye.x + old * c.view.eye.x, keep * eye.y + old * c.view.eye.y, keep * eye.z + old * c.view.eye.z,
             1.0f};
  target = Vec4{keep * target.x + old * c.view.target.x, keep * target.y + old * c.view.target.y,
                keep * target.z + old * c.view.target.z, 1.0f};
  Vec4 hit, normal;
  // The test comes after the smoothing, because the smoothed eye could otherwise still lie behind
  // a wall.
  if (wallTest && CamLineCheck(&hit, &normal, &target, &eye)) eye = hit;
  c.view = CamView{eye, target, 0.0f, c.defaultFov};
}

void OrbitFollowPlayer() {
  const Mtx44 p = CamPlayerMatrix();
  // Only the player's position is copied and the axes stay those of the world, so a turning player
  // does not swing the orbit.
  MtxUnit(&g_CamOrbit.frame);
  for (int k = 0; k < 3; ++k) g_CamOrbit.frame.at(3, k) = p.at(3, k);
}

}  // namespace

void CamCalcLookPoint(const CamSetting& s) {
  const Vec4 offset = (s.flags & CAM_SET_LOOK_GIVEN) ? s.look : kDefaultLook;
  C().look = Add(CamPlayerPosition(), offset);
}

void CamBlockFromSetting(CamBlock* block, const CamData* d, const CamSetting& s) {
  block->eye = Point(CamKeyEye(d, s, 0));
  block->target = Point(CamKeyTarget(d, s, 0));
  block->roll = CamKeyRoll(d, s, 0);
  block->fov = CamKeyFov(d, s, 0);
  CamCalcViewMatrixRoll(block);
}

void CamModeFixed() {
  CamController& c = C();
  CamSetting s;
  if (!CurrentSetting(&s)) return;
  CamBlock b{};
  CamBlockFromSetting(&b, c.data, s);
  c.view = CamViewOf(b);
  g_CamSmoother.flags |= CAM_SMOOTH_SNAP;
  // The view needs computing only once, so the mode hands over to the still mode; if no setting
  // was found it stays here and tries again on the next call.
  c.mode = CAM_MODE_STILL;
}

void CamModeTrack() {
  // The look point is only read here, so CamCalcLookPoint has to have run for the current player
  // position.
  CamController& c = C();
  CamSetting s;
  if (!CurrentSetting(&s)) return;
  if (c.step == 0) {
    g_CamSmoother.factor = kCamTrackSmoothing;
    g_CamSmoother.flags |= CAM_SMOOTH_SNAP;
    c.step = 1;
  }
  // The eye, roll and fov are the shown block's from the first frame on, so the eye stays where the
  // camera was (a link blend hands its eye over unmoved) and only turns after the player. A room's
  // first frame shows no block of its own yet: it takes the first keys.
  if (c.blockShown)
    c.view = CamView{Point(c.block.eye), c.look, c.block.roll, c.block.fov};
  else
    c.view = CamView{Point(CamKeyEye(c.data, s, 0)), c.look, CamKeyRoll(c.data, s, 0), CamKeyFov(c.data, s, 0)};
}

void CamModeRail() { RailCommon(false); }
void CamModeRailLook() { RailCommon(true); }

void CamModeRailFree() {
  CamController& c = C();
  CamRailFreeState& r = g_CamRailFree;
  CamSetting s;
  if (!CurrentSetting(&s)) return;
  const Vec4 player = CamPlayerPosition();
  if (c.step == 0) {
    CamSplineBuild(c.data, s, &g_CamSpline);
    // With this flag the setting's look vector is no look offset but the eye offset, and the
    // target offset is put together from value and the two targetOffset numbers.
    if (s.flags & CAM_SET_LOOK_GIVEN) {
      c.eyeOffset = Point(s.look);
      c.targetOffset = Vec4{s.value, s.targetOffset[0], s.targetOffset[1], 1.0f};
    } else {
      c.eyeOffset = kDefaultEyeOffset;
      c.targetOffset = kDefaultTargetOffset;
    }
    r = CamRailFreeState{};
    r.firstFrame = 1;
    r.lastPlayer = player;
    c.subStep = 0;
    c.step = 1;
  } else {
    RailFreeLook();
  }
  const bool moved = MathDistance(&player, &r.lastPlayer) > kCamRailMoveThreshold;

  CamSplineLocate(&g_CamSpline, c.data, s, &c.look);
  const float t = g_CamSpline.parameter;
  // The spline parameter counts keys, so five keys span 0 to 4.
  const float last = static_cast<float>(s.keyCount > 0 ? s.keyCount - 1 : 0);
  const bool atEnd = (s.flags & CAM_SET_RAIL_HOLD_ENDS) && (t == 0.0f || t == last);
  if (atEnd) r.railEnd = 1;
  else if (r.railEnd) r.railEnd = 0;
  // A rail entered at its end is not treated as an end until the parameter has once left it.
  // Without the keep-side flag firstFrame is never cleared, which the choice of direction below
  // relies on.
  if ((s.flags & CAM_SET_RAIL_KEEP_SIDE) && r.firstFrame) {
    r.railEnd = 0;
    if (!atEnd) r.firstFrame = 0;
  }

  // The rail's direction is the difference of two points 0.1 either side, clamped to the rail:
  // with five keys, parameter 4 samples 3.9 and 4.
  const Vec4 e0 = CamSplineEvalAt(&g_CamSpline, t - kTangentStep < 0.0f ? 0.0f : t - kTangentStep).eye;
  const Vec4 e1 = CamSplineEvalAt(&g_CamSpline, t + kTangentStep > last ? last : t + kTangentStep).eye;
  const CamView railHere = CamSplineEvalAt(&g_CamSpline, t);
  Vec4 dir{e1.x - e0.x, 0.0f, e1.z - e0.z, 0.0f};
  const Mtx44 pm = CamPlayerMatrix();
  const Vec4 facing{pm.at(2, 0), 0.0f, pm.at(2, 2), 0.0f};
  auto reverse = [&] { dir = Vec4{-dir.x, 0.0f, -dir.z, 0.0f}; };
  // The rail can be followed both ways. Once chosen, the direction is kept pointing from the shown
  // eye towards the player; a fresh choice (subStep 0) follows the player's facing, or the side of
  // the rail the player is on when starting at a held end.
  if (c.subStep == 1) {
    const Vec4 toPlayer{player.x - c.block.eye.x, 0.0f, player.z - c.block.eye.z, 0.0f};
    if (Dot(toPlayer, dir) < 0.0f) reverse();
  } else {
    const Vec4 fromRail{player.x - railHere.eye.x, 0.0f, player.z - railHere.eye.z, 0.0f};
    const bool against = (r.railEnd && r.firstFrame) ? Dot(fromRail, dir) < 0.0f : Dot(dir, facing) < 0.0f;
    if (against) reverse();
    g_CamSmoother.flags |= CAM_SMOOTH_SNAP;
    c.subStep = 1;
  }

  Vec4 forward;
  VecNormalizeOrZero(&dir, &forward);
  forward.w = 0.0f;
  const Vec4 up{0.0f, 1.0f, 0.0f, 0.0f};
  Vec4 right;
  VecCross(&up, &forward, &right);
  Vec4 origin = player;
  if (r.railEnd) {
    // At a held end the frame stands on the floor under the rail point instead of at the player,
    // so the eye stays behind while the player walks on.
    origin = Point(railHere.eye);
    const float floor = HitGetFloorY(&HitSysEat, &origin, nullptr, 600.0f, 100000.0f, 0);
    if (floor != kHitNoFloor) origin.y = floor;
  }
  Mtx44 frame;
  MtxMakeFromAxes(&frame, &right, &up, &forward, &origin);
  Vec4 eye = CamToWorld(frame, c.eyeOffset), target = CamToWorld(frame, c.targetOffset);
  const float fov = (s.flags & CAM_SET_LOOK_GIVEN) ? railHere.fov : c.defaultFov;
  if (moved) {
    Vec4 local = CamToLocal(frame, target);
    // While the player moves, the target takes the eye's sideways offset, which makes the view run
    // straight along the rail direction.
    local.x = CamToLocal(frame, eye).x;
    target = CamToWorld(frame, local);
  }

  const float sign = Sign(Inverted());
  // The look turns about a point a third of the way from eye to target; with the default offsets
  // that is height 1716.7 and z -800 in the frame. Eye and target both turn, so their distance is
  // kept.
  const Vec4 third{eye.x + (target.x - eye.x) / 3.0f, eye.y + (target.y - eye.y) / 3.0f,
                   eye.z + (target.z - eye.z) / 3.0f, 1.0f};
  eye = Turned(eye, right, third, sign * r.pitch);
  target = Turned(target, right, third, sign * r.pitch);
  eye = Turned(eye, up, third, sign * r.yaw);
  target = Turned(target, up, third, sign * r.yaw);

  // Only a player facing the camera builds up sideways drift. Past the limit, subStep 0 makes the
  // next frame choose the direction again from the facing, which brings the camera round behind
  // the player.
  if (Dot(facing, dir) < 0.0f) {
    const Vec4 step{player.x - r.lastPlayer.x, 0.0f, player.z - r.lastPlayer.z, 0.0f};
    r.drift += Dot(step, right);
    if ((r.drift > c.railDriftLimit || r.drift < -c.railDriftLimit) && !r.railEnd) c.subStep = 0;
  } else {
    r.drift = 0.0f;
  }

  Vec4 hit, normal;
  if (HitCheckLine(&HitSysSat, &target, &eye, &hit, &normal, 0, kCameraWalls)) eye = Point(hit);
  if (r.railEnd) {
    g_CamSmoother.factor = kCamRailEndSmoothing;
    target = Vec4{player.x, player.y + kCamRailEndHeight, player.z, 1.0f};
  } else {
    g_CamSmoother.factor = c.railFreeSmoothing;
  }
  c.view = CamView{eye, target, 0.0f, fov};
  g_CamSmoother.flags |= CAM_SMOOTH_SNAP;
  // This must come last, since both the movement test and the drift measure against the previous
  // frame's position.
  r.lastPlayer = player;
}

void CamModeOrbit() {
  CamController& c = C();
  CamOrbitState& o = g_CamOrbit;
  const PadChannel& pad = g_PadChannels[0];
  if (c.step == 0) {
    OrbitFollowPlayer();
    o.pitch = o.roll = 0.0f;
    o.yaw = CamPlayerYaw();
    c.subStep = 0;
    OrbitView(false);
    g_CamSmoother.flags |= CAM_SMOOTH_SNAP;
    c.step = 1;
    return;
  }
  o.yaw -= pad.SUB_STICK_X * kCamOrbitGain;
  o.pitch = Clamp(o.pitch - pad.SUB_STICK_Y * kCamOrbitGain, kCamOrbitPitchMin, kCamOrbitPitchMax);
  // Crossing half a turn jumps to the other end and drops the small excess.
  if (o.yaw < -kMathPi) o.yaw = kMathPi;
  else if (o.yaw > kMathPi) o.yaw = -kMathPi;
  OrbitFollowPlayer();

  const bool returning = ((pad.TRG | pad.button) & kLookCentre) || (pad.button & kOrbitReturn);
  if (c.subStep == 0) {
    if (returning) c.subStep = 1;
  } else {
    // A tenth of the remaining angle is covered per frame. From 1 radian away, with the player
    // still, the rest falls below 0.05 on the thirtieth frame and the return ends.
    const Vec4 remaining{MathWrapAngle(-o.pitch), MathWrapAngle(CamPlayerYaw() - o.yaw), 0.0f, 0.0f};
    o.pitch += kOrbitReturnRate * remaining.x;
    o.yaw += kOrbitReturnRate * remaining.y;
    const bool held = pad.button & (kLookCentre | kOrbitReturn);
    const bool stick = pad.STICK_X || pad.STICK_Y || pad.SUB_STICK_X || pad.SUB_STICK_Y;
    // A held button keeps the return going even after arrival, so the camera goes on following the
    // player's yaw; once it is released, any stick movement breaks the return off.
    if (!held && (VecLength(&remaining) < kOrbitReturnEnd || stick)) c.subStep = 0;
  }
  OrbitView(true);
}
