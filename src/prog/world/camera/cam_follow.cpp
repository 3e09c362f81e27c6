/*
 * Works out the follow camera's view from tables of presets. The working presets must be filled by
 * CamFollowNormalisePresets, and the tables set, before Update runs. Each Update picks a preset by
 * character class and weapon, builds the target frame, mixes the preset's rows by the stick, pulls
 * the eye in front of what the line checks hit, and smooths the result; the view stays in the
 * target's frame until the last step to world coordinates. The free functions at the end only read
 * or write the shared controller's follow state.
 */
#include "prog/world/camera/cam_follow.h"

#include <cmath>

#include "prog/runtime/draw/frustum.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/camera/cam_data.h"
#include "prog/world/camera/cam_follow_presets.h"
#include "prog/world/camera/cam_line.h"
#include "prog/world/camera/cam_modes.h"
#include "prog/world/camera/cam_player.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/seam/world_player_port.h"

namespace {

constexpr float kPivotPlane = 0.8f * -400.0f;  // z of the plane the pivots are pushed to
constexpr float kStickRange = 59.0f;
constexpr float kStickTurn = kMathPi / 3.0f;
constexpr float kStickDecay = 0.9f;
constexpr float kMovingSmoothing = 0.8f;
constexpr float kLocalXSmoothing = 0.6f;
constexpr uint32_t kPartnerCarried = 0x20000000u;
// Player status values.
enum : uint32_t { kStatusCrouched = 0x4000, kStatusLying = 0x8000 };
// Mode-mask bits that take the custom presets: every mode but the carried one (0x02) and 0x20.
constexpr uint8_t kCustomModes = 0x5D, kCarriedMode = 0x02;

// The working presets: built in (normalised), custom, snapshot.
CamPreset g_aim[CAM_AIM_PRESETS + 2];
CamPreset g_walk[CAM_WALK_PRESETS + 2];
// Walk preset of each character class in the default table.
const uint8_t kWalkByClass[CAM_WALK_TABLE] = {0, 1, 0, 2, 3, 4};

Vec4 g_smoothEye{}, g_smoothLook{};
float g_tiltBlend = 1.0f / 3.0f;

Vec4 Add(const Vec4& a, const Vec4& b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, 1.0f}; }
Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
Vec4 Scale(const Vec4& a, float s) { return Vec4{a.x * s, a.y * s, a.z * s, 0.0f}; }
Vec4 Unit(const Vec4& v) {
  Vec4 n;
  VecNormalizeOrZero(&v, &n);
  n.w = 0.0f;
  return n;
}
Vec4 Mix(const Vec4& a, float wa, const Vec4& b, float wb) {
  return Vec4{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, 1.0f};
}
CamPresetRow MixRow(const CamPresetRow& a, float wa, const CamPresetRow& b, float wb) {
  return CamPresetRow{Mix(a.eye, wa, b.eye, wb), Mix(a.pivot, wa, b.pivot, wb), Mix(a.look, wa, b.look, wb),
                      a.roll * wa + b.roll * wb, a.fov * wa + b.fov * wb};
}
Vec4 Up() { return Vec4{0.0f, 1.0f, 0.0f, 0.0f}; }

Vec4 RowOf(const Mtx44& m, int r) { return Vec4{m.at(r, 0), m.at(r, 1), m.at(r, 2), 0.0f}; }
void SetRow(Mtx44* m, int r, const Vec4& v) { m->at(r, 0) = v.x, m->at(r, 1) = v.y, m->at(r, 2) = v.z; }

bool LineHit(const Mtx44& frame, const Vec4& from, const Vec4& to, Vec4* hitWorld) {
  const Vec4 a = CamToWorld(frame, from), b = CamToWorld(frame, to);
  Vec4 normal;
  return CamLineCheck(hitWorld, &normal, &a, &b);
}

}  // namespace

const CamPreset* CamAimPreset(int n) { return n >= 0 && n < CAM_AIM_PRESETS + 2 ? &g_aim[n] : nullptr; }
const CamPreset* CamWalkPreset(int n) { return n >= 0 && n < CAM_WALK_PRESETS + 2 ? &g_walk[n] : nullptr; }

// Pushes the pivot along the line from the eye until it meets the plane z = -320, but only when
// that lies beyond the present pivot. With the eye at z -2000 looking straight ahead, a pivot at
// -1000 has h = 1680 > 1000 and moves to -320; one at -100 has length 1900 and stays. A plane
// behind the eye gives a negative h and changes nothing.
void CamFollowNormaliseRow(CamPresetRow* row) {
  const Vec4 d = Sub(row->pivot, row->eye);
  const float length = VecLength(&d);
  if (!(length > 0.0f)) return;
  const Vec4 n = Scale(d, 1.0f / length);
  if (n.z == 0.0f) return;  // parallel to the plane
  const float h = (kPivotPlane - row->eye.z) / n.z;
  if (h > length) row->pivot = Add(row->eye, Scale(n, h));
}

// Starts from the stored presets each time, so a repeated call gives the same result; the custom
// and snapshot entries are left alone.
void CamFollowNormalisePresets() {
  for (int i = 0; i < CAM_AIM_PRESETS; ++i) g_aim[i] = kCamAimPresetsStored[i];
  for (int i = 0; i < CAM_WALK_PRESETS; ++i) g_walk[i] = kCamWalkPresetsStored[i];
  for (int i = 0; i < CAM_AIM_PRESETS; ++i)
    for (CamPresetRow& r : g_aim[i].rows) CamFollowNormaliseRow(&r);
  for (int i = 0; i < CAM_WALK_PRESETS; ++i)
    for (CamPresetRow& r : g_walk[i].rows) CamFollowNormaliseRow(&r);
}

void CamFollowLoadPresets(const CamPreset* aim, const CamPreset* walk) {
  g_aim[CAM_PRESET_SNAPSHOT_AIM] = *aim;
  g_walk[CAM_PRESET_SNAPSHOT_WALK] = *walk;
}

uint8_t CamFollowClass() {
  // Tested before the player kind, so this state overrides the class of every character.
  if (WorldPlayerPortGet().PartnerGetStateBits() & kPartnerCarried) return 1;
  switch (g_SystemWork->game.playerKind) {
    case 1: return 2;
    case 2: return 3;
    case 4: return 4;
    case 5: return 5;
    default: return 0;  // kinds 0, 3 and the others
  }
}

// The result indexes aimTable, so a new case must stay below CAM_AIM_PRESETS. For class 0, weapon
// 8 gives preset 1 at variant 1 and preset 0 at variant 2.
uint8_t CamFollowAimIndex(uint8_t characterClass, uint32_t w) {
  // The weapon's state byte beside its id picks between two presets of some weapons.
  const bool upgraded = g_SystemWork->game.weaponVariant > 1;
  switch (characterClass) {
    case 0:
    case 2:
      switch (w) {
        case 8: case 11: return upgraded ? 0 : 1;
        case 13: case 16: return 1;
        case 14: case 15: case 46: return 3;
        case 19: case 22: case 23: case 25: case 31: case 32: return 2;
        default: return 0;
      }
    case 3:
      switch (w) {
        case 11: return upgraded ? 5 : 6;
        case 19: case 22: case 23: return 7;
        case 48: return 8;
        default: return 5;
      }
    case 4:
      if (StatFlagTest(CAM_STAT_FORCE_AIM)) return 11;
      return w == 16 ? 10 : 9;
    case 5: return 13;
    default: return 4;  // class 1
  }
}

void CamFollow::UseDefaultPresets() {
  for (int i = 0; i < CAM_AIM_PRESETS; ++i) aimTable[i] = &g_aim[i];
  for (int i = 0; i < CAM_WALK_TABLE; ++i) walkTable[i] = &g_walk[kWalkByClass[i]];
}

void CamFollow::SelectPreset() {
  characterClass = CamFollowClass();
  aimIndex = CamFollowAimIndex(characterClass, WorldPlayerPortGet().PlEffectiveWeapon());
  walkPreset = walkTable[characterClass];
  aimPreset = aimTable[aimIndex];
}

void CamFollow::StartTransition(int32_t frames) {
  // CalcEye counts down before it divides: 10 frames give a fraction of 0.9 first and 0.1 on the
  // ninth call, and the tenth ends the blend. With 0 frames the blend ends on the first call,
  // without a division.
  transitionFrames = transitionCounter = frames;
  flags |= CAM_FOLLOW_BLENDING;
}

Mtx44 CamFollow::CalcTarget() {
  Mtx44 f = targetMatrix;
  // With a turn of 10 frames, calls 1 to 10 face the aim point from the target's position and the
  // eleventh goes back to the target's own matrix. A length of 0 is on target at the first call.
  if (++aimTurnCounter > aimTurnFrames) {
    aimTurnCounter = aimTurnFrames;
    flags |= CAM_FOLLOW_ON_TARGET;
  } else {
    const Vec4 angles{0.0f, std::atan2(aimPoint.x - targetMatrix.at(3, 0), aimPoint.z - targetMatrix.at(3, 2)), 0.0f, 0.0f};
    MtxMakeRotXYZ(&f, &angles);
    for (int c = 0; c < 3; ++c) f.at(3, c) = targetMatrix.at(3, c);
  }
  if (flags & CAM_FOLLOW_ON_TARGET) f = targetMatrix;
  if (!WorldPlayerPortGet().PlIsAiming(CamPlayer()) && hasFloorNormal && !StatFlagTest(CAM_STAT_FROZEN)) {
    // Eases the share of the world's up towards tiltFactor: from 1/3 with a factor of 1 it goes to
    // 0.4, then 0.46. The rest of the weight goes to the floor normal.
    g_tiltBlend = 0.1f * tiltFactor + 0.9f * g_tiltBlend;
    const Vec4 worldUp = Up();
    Vec4 up;
    VecTurnToward(&worldUp, g_tiltBlend, &floorNormal, 1.0f - g_tiltBlend, &up);
    up.w = 0.0f;
    const Vec4 forward = RowOf(f, 2);
    Vec4 right;
    // The old forward axis need not be at right angles to the tilted up, so right comes from the
    // two and forward is then rebuilt from right and up. Using the old forward would skew the
    // frame.
    VecCross(&up, &forward, &right);
    right = Unit(right);
    Vec4 newForward;
    VecCross(&right, &up, &newForward);
    SetRow(&f, 0, right);
    SetRow(&f, 1, up);
    SetRow(&f, 2, Unit(newForward));
  }
  const uint32_t status = WorldPlayerPortGet().PlGetStatus();
  if (status == kStatusCrouched) {
    f.at(3, 1) -= 800.0f;
  } else if (status == kStatusLying) {
    for (int c = 0; c < 3; ++c) f.at(3, c) -= 600.0f * f.at(2, c);
    f.at(3, 1) -= 400.0f;
  }
  return f;
}

void CamFollow::UpdateStick() {
  if (WorldPlayerPortGet().PlIsAiming(CamPlayer())) {
    vertical = WorldPlayerPortGet().PlAimValue();
    horizontal = 0.0f;
    return;
  }
  const int8_t x = g_PadWork.SUB_STICK_X, y = g_PadWork.SUB_STICK_Y;
  if (x == 0 && y == 0) {
    // Without stick input the view drifts back to level instead of jumping: a value of 1 is about
    // 0.35 after ten frames.
    vertical *= kStickDecay;
    horizontal *= kStickDecay;
    return;
  }
  float v = y / kStickRange;
  if (g_OptionWork->optionBits & kCamOptionInvert) v = -v;
  vertical = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
  horizontal = -(x / kStickRange) * kStickTurn;
}

CamPresetRow CamFollow::CalcEye(const Mtx44&) {
  if (!(flags & CAM_FOLLOW_HELD)) {
    --transitionCounter;
    if (transitionCounter > 0) {
      fraction = static_cast<float>(transitionCounter) / static_cast<float>(transitionFrames);
    } else {
      flags &= ~CAM_FOLLOW_BLENDING;
      fraction = 0.0f;
    }
  }
  const CamPreset* now = active ? active : &g_walk[0];
  CamPresetRow rows[3];
  // While blending, each row is the snapshot weighted by the falling fraction plus the current
  // preset weighted by the rest, so the view leaves the snapshot gradually.
  for (int r = 0; r < 3; ++r)
    rows[r] = (flags & CAM_FOLLOW_BLENDING) && previous
                  ? MixRow(previous->rows[r], fraction, now->rows[r], 1.0f - fraction)
                  : now->rows[r];
  // CalcTarget moves the frame 600 back along its forward axis for this status; adding 600 to the
  // pivot's z cancels that for the pivot, while the eye and look point stay moved.
  if (WorldPlayerPortGet().PlGetStatus() == kStatusLying)
    for (CamPresetRow& r : rows) r.pivot.y -= 200.0f, r.pivot.z += 600.0f;
  CamPresetRow out = rows[1];
  const float v = vertical;
  // Row 0 is the view at 1, row 1 at 0 and row 2 at -1. A value of 0.25 takes a quarter of row 0
  // and three quarters of row 1; roll and fov stay those of row 1.
  if (v > 0.0f) {
    out = MixRow(rows[0], v, rows[1], 1.0f - v);
  } else if (v < 0.0f) {
    out = MixRow(rows[2], -v, rows[1], 1.0f + v);
  }
  out.roll = rows[1].roll;
  out.fov = rows[1].fov;
  // All three points turn about the frame's origin by the same angle, so their distances to each
  // other are kept.
  if (horizontal != 0.0f) {
    Mtx44 turn;
    const Vec4 angles{0.0f, horizontal, 0.0f, 0.0f};
    MtxMakeRotXYZ(&turn, &angles);
    out.eye = CamToWorld(turn, out.eye);
    out.pivot = CamToWorld(turn, out.pivot);
    out.look = CamToWorld(turn, out.look);
  }
  return out;
}

CamView CamFollow::Resolve(const CamPresetRow& row, const Mtx44& frame) {
  const Vec4 &E = row.eye, &P = row.pivot, &L = row.look;
  const float near = g_ViewNear;
  // Half the width of the near plane at a 4:3 aspect. The division by 360 halves the fov and turns
  // it into radians: 90 degrees gives tan(45) = 1, so w is 4/3 of near.
  const float w = std::tan(row.fov * kMathPi / 360.0f) * near * (4.0f / 3.0f);
  const Vec4 up = Up();
  Vec4 c1, c2;
  const Vec4 pl = Sub(P, L), el = Sub(E, L);
  VecCross(&pl, &up, &c1);
  VecCross(&el, &up, &c2);
  const Vec4 s1 = Scale(Unit(c1), w), s2 = Scale(Unit(c2), w);
  const Vec4 n = Scale(Unit(Sub(P, E)), near);
  auto sub = [](const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 1.0f}; };
  const Vec4 s12 = Sub(s1, s2);

  bool anyHit = false;
  Vec4 hits[3];  // centre, plus, minus
  bool hit[3] = {};
  Vec4 h;
  if (LineHit(frame, P, E, &h)) hits[0] = CamToLocal(frame, h), hit[0] = anyHit = true;
  auto side = [&](int index, float sign) {
    const Vec4 from = sign > 0 ? Add(P, s1) : sub(P, s1), to = sign > 0 ? Add(E, s2) : sub(E, s2);
    Vec4 hw;
    if (!LineHit(frame, from, to, &hw)) return;
    const Vec4 fw = CamToWorld(frame, from), tw = CamToWorld(frame, to);
    const float span = VecDistance(&fw, &tw);
    const float s = span > 0.0f ? VecDistance(&hw, &tw) / span : 0.0f;
    // s is 0 for a hit at the eye's end and 1 at the pivot's, so the shift runs from s2 to s1, the
    // line's sideways offset at that point. Taking it off brings the hit back to the centre line,
    // and n then moves it one near distance towards the pivot.
    const Vec4 shift{s2.x + s * s12.x, s2.y + s * s12.y, s2.z + s * s12.z, 0.0f};
    const Vec4 local = CamToLocal(frame, hw);
    hits[index] = sign > 0 ? Add(sub(local, shift), n) : Add(Add(local, shift), n);
    hit[index] = anyHit = true;
  };
  side(2, -1.0f);
  side(1, 1.0f);

  CamView out{E, L, row.roll, row.fov};
  out.eye.w = out.target.w = 1.0f;
  if (anyHit) {
    // Starts at the full distance from eye to pivot, so a hit replaces the eye only when it is
    // nearer to the pivot, and the nearest of the three wins.
    float d = VecDistance(&E, &P);
    for (int i = 0; i < 3; ++i) {
      if (!hit[i]) continue;
      const float di = VecDistance(&hits[i], &P);
      if (di < d) {
        out.eye = Vec4{hits[i].x, hits[i].y, hits[i].z, 1.0f};
        d = di;
      }
    }
  } else if (LineHit(frame, E, sub(E, s2), &h) || LineHit(frame, E, Add(E, s2), &h)) {
    // The lines from the pivot are clear, but something lies within the near plane's half width
    // beside the eye, so the eye moves one near distance towards the pivot.
    out.eye = Add(E, n);
  }
  return out;
}

void CamFollow::Update() {
  SelectPreset();
  const Mtx44 frame = CalcTarget();
  aimState = (StatFlagTest(CAM_STAT_FORCE_AIM) || WorldPlayerPortGet().PlIsAiming(CamPlayer())) ? CAM_AIM_STATE_AIMING
                                                                          : CAM_AIM_STATE_WALKING;
  active = aimState == CAM_AIM_STATE_AIMING ? aimPreset : walkPreset;
  previous = aimState == CAM_AIM_STATE_AIMING ? &g_aim[CAM_PRESET_SNAPSHOT_AIM] : &g_walk[CAM_PRESET_SNAPSHOT_WALK];
  UpdateStick();
  const CamView local = Resolve(CalcEye(frame), frame);
  if (snap) {
    g_smoothEye = local.eye;
    g_smoothLook = local.target;
  } else {
    // Only x is smoothed; y and z follow at once. A step of 100 in x shows as 40, 64, then 78.4.
    g_smoothEye = Vec4{kLocalXSmoothing * g_smoothEye.x + (1.0f - kLocalXSmoothing) * local.eye.x, local.eye.y,
                       local.eye.z, 1.0f};
    g_smoothLook = Vec4{kLocalXSmoothing * g_smoothLook.x + (1.0f - kLocalXSmoothing) * local.target.x,
                        local.target.y, local.target.z, 1.0f};
  }
  view.eye = CamToWorld(frame, g_smoothEye);
  view.target = CamToWorld(frame, g_smoothLook);
  view.roll = 0.0f;
  view.fov = local.fov;
  const uint32_t status = WorldPlayerPortGet().PlGetStatus();
  if (status == 2 || status == 4 || status == 8) g_CamSmoother.factor = movingSmoothing;
  if (snap) g_CamSmoother.flags |= CAM_SMOOTH_SNAP;
  snap = 0;
}

void CamFollow::Reset() {
  movingSmoothing = kMovingSmoothing;
  g_CamSmoother.factor = kMovingSmoothing;
  vertical = horizontal = 0.0f;
  snap = 1;
  aimTurnFrames = aimTurnCounter = 0;
  aimState = CAM_AIM_STATE_WALKING;
  flags &= ~(CAM_FOLLOW_ON_TARGET | CAM_FOLLOW_BIT2 | CAM_FOLLOW_BLENDING);
  targetMatrix = CamPlayerMatrix();
  const ModelObject* player = CamPlayer();
  hasFloorNormal = player && player->floor;
  if (hasFloorNormal) floorNormal = HitNormalAt(player->floor);
  SelectPreset();
  transitionCounter = transitionFrames = 0;
  // The counter is 0 here, so the next CalcEye that is not held clears this flag again and uses
  // the current preset alone.
  flags |= CAM_FOLLOW_BLENDING;
}

void CamFollow::LoadSettingPresets(const CamData* d, const CamSetting& s) {
  if (s.keyCount <= 0) return;
  // Begins with a copy of preset 0, so rows that the setting does not fill still hold usable
  // values.
  g_aim[CAM_PRESET_CUSTOM_AIM] = g_aim[0];
  g_walk[CAM_PRESET_CUSTOM_WALK] = g_walk[0];
  tiltFactor = s.value;
  const bool aim = s.flags & (CAM_SET_FOLLOW_AIM | CAM_SET_FOLLOW_AIM_ONLY);
  const bool walk = !(s.flags & CAM_SET_FOLLOW_AIM_ONLY);
  for (int32_t r = 0; r < CAM_FOLLOW_ROWS; ++r) {
    CamPresetRow row;
    row.eye = CamKeyEye(d, s, r);
    row.pivot = CamKeyEye(d, s, CAM_FOLLOW_ROWS + r);
    row.look = CamKeyTarget(d, s, r);
    row.eye.w = row.pivot.w = row.look.w = 1.0f;
    row.roll = CamKeyRoll(d, s, r);
    row.fov = CamKeyFov(d, s, r);
    // Rows below 6 belong to the aim preset and the others to the walk preset, so row 7 becomes
    // walk row 1.
    if (r < 6 && aim) g_aim[CAM_PRESET_CUSTOM_AIM].rows[r] = row;
    if (r >= 6 && walk) g_walk[CAM_PRESET_CUSTOM_WALK].rows[r - 6] = row;
  }
}

void CamFollow::UseSettingPresets(const CamData*, const CamSetting& s, uint8_t modeMask) {
  if (s.keyCount <= 0) return;
  const bool custom = modeMask & kCustomModes, carried = modeMask & kCarriedMode;
  if (s.flags & (CAM_SET_FOLLOW_AIM | CAM_SET_FOLLOW_AIM_ONLY)) {
    for (CamPresetRow& r : g_aim[CAM_PRESET_CUSTOM_AIM].rows) CamFollowNormaliseRow(&r);
    // Entry 4 is the aim preset of class 1, the carried one, and so follows the carried bit; the
    // other entries follow the custom bits. In the walk table below the same class is entry 1.
    for (int i = 0; i < CAM_AIM_PRESETS; ++i)
      aimTable[i] = (i == 4 ? carried : custom) ? &g_aim[CAM_PRESET_CUSTOM_AIM] : &g_aim[i];
  }
  if (!(s.flags & CAM_SET_FOLLOW_AIM_ONLY)) {
    for (CamPresetRow& r : g_walk[CAM_PRESET_CUSTOM_WALK].rows) CamFollowNormaliseRow(&r);
    for (int i = 0; i < CAM_WALK_TABLE; ++i)
      walkTable[i] = (i == 1 ? carried : custom) ? &g_walk[CAM_PRESET_CUSTOM_WALK] : &g_walk[kWalkByClass[i]];
  }
}

// ---- What the player's code calls ----------------------------------------------------------------

void CamSetTargetMatrix(const Mtx44* matrix, const Vec4* floorNormal) {
  CamFollow& f = g_CamController.follow;
  f.targetMatrix = *matrix;
  // A null normal turns the floor tilt off in CalcTarget; the old normal stays stored but is not
  // used.
  f.hasFloorNormal = floorNormal != nullptr;
  if (floorNormal) f.floorNormal = *floorNormal;
}

void CamSetTarget(const void* unit) { g_CamController.follow.targetUnit = unit; }
void CamSetAimPoint(const Vec4* point) { g_CamController.follow.aimPoint = *point; }

void CamStartAimTurn(uint16_t frames) {
  CamFollow& f = g_CamController.follow;
  f.aimTurnFrames = static_cast<int16_t>(frames);
  f.aimTurnCounter = 0;
  f.flags &= ~CAM_FOLLOW_ON_TARGET;  // the frame faces the aim point until the turn is over
}

float CamTakeAimYaw() {
  const float yaw = g_CamController.follow.horizontal;
  // Cleared on reading, so the same yaw is not handed out twice.
  g_CamController.follow.horizontal = 0.0f;
  return yaw;
}

void CamAimReset() { g_CamController.follow.vertical = g_CamController.follow.horizontal = 0.0f; }
float CamGetAimPitch() { return 0.0f; }
