/*
 * Turns the pads, the lock-on pull, the resting sway and the recoil into one pitch fraction and
 * one yaw offset, and shows both on the player's body. PlAimPitchInit sets the starting pitch and
 * PlAimMotionStart the poses; PlAimUpdate then moves the target, passes it through PlShotRecoil,
 * smooths it into the value and hands that to PlAimBlendSet as the weight of the up or down pose.
 * The base that sway and kick spread around lives in the weapon holder, so it outlasts the frame
 * that set it.
 */
#include "prog/player/weapon/pl_aim.h"

#include <algorithm>
#include <cmath>

#include "prog/player/base/pl_flags.h"
#include "prog/player/base/player_base.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/player/weapon/pl_lock_on.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/camera/cam_follow.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

PlAimState g_PlAim;
PlAimBlend g_PlAimBlend;

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kRampMax = 7.0f;
constexpr float kPadPitchStep = 0.005f, kStickPitchStep = 0.000075f;
constexpr float kPadYawStep = 0.03f, kStickYawStep = 0.000078539815f, kPadTurnStep = 0.005609987f;
constexpr float kUpperShare = 0.8f;     // the pitch steps above level, and the yaw limit's other side
constexpr float kTwistRate = 0.4f;
constexpr float kRecoilScale = 0.2f;
constexpr uint32_t kWordYaw = 8;
enum : uint32_t { SCRIPT_FLAG_AIM_FOLLOW = 0x40000 };  // the room-control word's lock-on follow

uint32_t RawPad() { return g_PadChannels[0].button; }
bool Inverted() { return g_OptionWork->optionBits & PL_OPTION_INVERT_PITCH; }

// Without a main weapon all four floats are 0, so PlShotRecoil needs no null test and its rest
// mode holds the aim exactly on the base.
const float* SwayOf(const PlayerBase* p) {
  static const float kNone[4] = {};
  const HeldWeapon* w = p->weaponHolder.mainWeapon;
  return w ? w->aimSway : kNone;
}

bool Aiming(const PlayerBase* p) {
  return p && p->routine[0] == PL_MAIN_NORMAL &&
         (p->routine[1] == PL_NORMAL_WEAPON_READY || p->routine[1] == PL_NORMAL_KNIFE) && p->routine[2] != 3;
}

}  // namespace

float PlAimYawOffset(const PlayerBase* p) { return PlWordFloat(p, kWordYaw); }
void PlAimYawOffsetSet(PlayerBase* p, float yaw) { PlWordSetFloat(p, kWordYaw, yaw); }

// A limit of 0.006544985 (0.375 degrees) is less than one d-pad yaw step of 0.03, so those weapons
// turn the whole body from the first frame, while 0.20943952 (12 degrees) lets the upper body
// lead.
PlAimParams PlAimParamsFor(uint32_t weapon, uint8_t variant) {
  switch (weapon) {
    case 4: return {1.5f, 0.06283186f, 1.2f};
    case 7: return {0.8f, 0.10471976f, 0.8f};
    case 8: return {0.9f, 0.05235988f, 0.9f};
    case 11: case 12: case 27: case 29: case 39: return {1.15f, 0.006544985f, 1.15f};
    case 13: return {1.0f, 0.006544985f, 1.0f};
    case 14: case 19:
      if (variant == 0) break;
      [[fallthrough]];
    case 22: case 23: case 25: case 31: case 32: case 41: return {1.2f, 0.006544985f, 1.5f};
    case 16: return {1.2f, 0.10471976f, 1.5f};
    case 33: return {1.04f, 0.10471976f, 1.04f};
    default: break;
  }
  return {1.0f, 0.20943952f, 1.0f};
}

void PlAimBlendInit(PlAimBlend* blend) {
  blend->weight = 0.0f;
  blend->down = PlPair{};
}

void PlAimLayerPlay(PlAimBlend* blend, const PlPair& pose, int start, uint32_t blendFrames) {
  PlayerBase* p = blend->owner;
  if (!p) return;
  PlPlayPairOn(p, &p->layerMotion, pose, blendFrames, start, MOT_PLAY_LOOP);
  if (blend->holdMode == 1) p->layerMotion.playFlags |= MOT_PLAY_FROZEN;
  p->ModelObject::blendLayer = &p->layerMotion;
}

// The owner and poses are stored first because PlAimLayerPlay reads the owner from the blend and
// PlAimBlendSet later swaps between the stored poses. Starting with the up pose at weight 0 keeps
// the rule that a weight of 0 or more means the up pose is on the layer.
void PlAimMotionStart(PlAimBlend* blend, PlayerBase* player, const PlPair& level, const PlPair& up,
                      const PlPair& down, uint8_t holdMode, uint32_t blendFrames, uint32_t flags, int start) {
  blend->owner = player;
  blend->level = level, blend->up = up, blend->down = down;
  blend->holdMode = holdMode;
  PlPlayPair(player, level, blendFrames, start, flags);
  PlAimLayerPlay(blend, up, start, blendFrames);
  blend->weight = 0.0f;
  player->layerMotion.layerWeight = 0.0f;
}

// The layer is restarted only when the sign changes, with 0 counted as up: 0.1 to -0.3 plays the
// down pose at weight 0.3, -0.3 to -0.5 changes the weight alone. The new pose starts at the body
// motion's current frame.
void PlAimBlendSet(PlAimBlend* blend, float weight) {
  PlayerBase* p = blend->owner;
  weight = std::clamp(weight, -1.0f, 1.0f);
  if (p) {
    const int frame = static_cast<int>(p->motion.position);
    if (blend->weight < 0.0f && weight >= 0.0f) PlAimLayerPlay(blend, blend->up, frame, 2);
    if (blend->weight >= 0.0f && weight < 0.0f) PlAimLayerPlay(blend, blend->down, frame, 2);
    p->layerMotion.layerWeight = std::fabs(weight);
  }
  blend->weight = weight;
}

// Closes the share k of the gap: from 0 toward 1 with k 0.4 the value becomes 0.4, then 0.64.
float PlSmoothStep(float* value, float target, float k) {
  const float before = *value;
  *value = (1.0f - k) * *value + k * target;
  return *value - before;
}

void SmoothValueSet(PlSmoothValue* record, float target) {
  record->target = target;
  if (record->rate == 0.0f) record->value = target;
}

// Works in radians, so the aim fraction is scaled by half pi on the way in and back on the way
// out. Steady mode records the present aim as the base; a shot kicks around that base without
// moving it, so repeated kicks do not add up.
float PlShotRecoil(PlayerBase* p, int mode, const float* aimValue, float* yawOffset) {
  PlWeaponHolder& h = p->weaponHolder;
  const float* sway = SwayOf(p);
  const float kickPitch = sway[WEP_SWAY_VERTICAL], kickYaw = sway[WEP_SWAY_HORIZONTAL];
  float pitch = *aimValue * kHalfPi, yaw = *yawOffset;
  switch (mode) {
    case PL_RECOIL_STEADY:
      h.aimPitch = pitch;
      h.aimPitchStep = yaw;
      break;
    case PL_RECOIL_SHOT: {
      const float scale = g_PlAim.recoilScale;
      pitch = h.aimPitch + MathRandSF() * scale * kickPitch;
      yaw = h.aimPitchStep + MathRandSF() * scale * kickYaw;
      break;
    }
    default:
      pitch += MathRandSF() * sway[WEP_SWAY_DRIFT_VERTICAL];
      yaw += MathRandSF() * sway[WEP_SWAY_DRIFT_HORIZONTAL];
      // Sway stays within one kick amplitude of the base. The amplitudes must not be negative, as
      // std::clamp needs its lower bound no higher than its upper.
      pitch = std::clamp(pitch, h.aimPitch - kickPitch, h.aimPitch + kickPitch);
      yaw = std::clamp(yaw, h.aimPitchStep - kickYaw, h.aimPitchStep + kickYaw);
      break;
  }
  *yawOffset = yaw;
  return pitch * kPlTwoOverPi;
}

void PlRecoilScaleSet() { g_PlAim.recoilScale = kRecoilScale; }

void PlAimUpdate(PlayerBase* p) {
  PlAimState& a = g_PlAim;
  const SystemWorkGame& g = g_SystemWork->game;
  const PlAimParams k = PlAimParamsFor(PlEffectiveWeapon(), g.weaponVariant);
  const uint32_t raw = RawPad();
  const bool steering = raw & (PAD_LEFT | PAD_RIGHT | PAD_UP | PAD_DOWN | PAD_STICK_LEFT | PAD_STICK_RIGHT |
                               PAD_STICK_UP | PAD_STICK_DOWN);
  // Held input gains speed over seven frames and loses it all on release; at full ramp the d-pad
  // moves the pitch 7 x 0.005 = 0.035 a frame below level.
  a.ramp = steering ? std::min(a.ramp + 1.0f, kRampMax) : 0.0f;
  float yaw = PlAimYawOffset(p);
  bool moved = false;
  if ((PlCanUseWeaponAction() || PlKnifeButton()) && !(p->lockTarget.Get() && a.lockFollow)) {
    const float sx = g_PadWork.STICK_X, sy = g_PadWork.STICK_Y;
    const float invert = Inverted() ? -1.0f : 1.0f;
    float pitchStep = 0.0f;
    if (raw & PAD_UP) pitchStep += invert * a.ramp * kPadPitchStep;
    if (raw & PAD_DOWN) pitchStep -= invert * a.ramp * kPadPitchStep;
    pitchStep += invert * k.pitch * sy * a.ramp * kStickPitchStep;
    if (a.value > 0.0f) pitchStep *= kUpperShare;
    a.target = std::clamp(a.target + pitchStep, -1.0f, 1.0f);
    if (a.rate == 0.0f) a.value = a.target;
    float yawStep = 0.0f;
    if (raw & PAD_RIGHT) yawStep += kPadYawStep;
    if (raw & PAD_LEFT) yawStep -= kPadYawStep;
    yawStep -= sx * a.ramp * kStickYawStep;
    yaw += yawStep;
    const float stickTurn = -k.turn * sx * a.ramp * kStickYawStep;
    // Past the limit the offset stays pinned and the body turns instead. With the default row and
    // right held from offset 0, the seventh step reaches 0.21, over 0.2094, and the body turns 7 x
    // 0.00561 = 0.039 radians a frame.
    if (yaw > k.yawLimit) {
      yaw = k.yawLimit;
      p->rotation.y += (raw & PAD_RIGHT) ? k.turn * a.ramp * kPadTurnStep : stickTurn;
    } else if (yaw < -kUpperShare * k.yawLimit) {
      yaw = -kUpperShare * k.yawLimit;
      p->rotation.y += (raw & PAD_LEFT) ? -k.turn * a.ramp * kPadTurnStep : stickTurn;
    }
    moved = yawStep != 0.0f || pitchStep != 0.0f;
  }
  a.target = PlShotRecoil(p, moved ? PL_RECOIL_STEADY : PL_RECOIL_REST, &a.target, &yaw);
  // The value must be current here because PlLockOnAim measures its pitch error from it.
  if (a.rate == 0.0f) a.value = a.target;
  PlAimYawOffsetSet(p, yaw);
  if ((g_SystemWork->scriptFlags & SCRIPT_FLAG_AIM_FOLLOW) && a.lockFollow) PlLockOnAim(p, 0.03f, 1);
  a.value = (1.0f - a.rate) * a.target + a.rate * a.value;
  PlAimBlendSet(&g_PlAimBlend, a.value);
  PlSmoothStep(&p->twistSource.twist, PlAimYawOffset(p), kTwistRate);
}

void PlAimPitchInit(PlayerBase* p) {
  float pitch;
  EnemyBase* target = p->lockTarget.Get();
  if ((g_OptionWork->optionBits & PL_OPTION_LOCK_ON) && target) {
    const Vec4 root = PlPartPosition(p, 0), aim = PlUnitAimPoint(target);
    const Vec4 d{aim.x - root.x, aim.y - root.y, aim.z - root.z, 0.0f};
    pitch = MathPitch(&d);
  } else {
    pitch = CamGetAimPitch();
    if (pitch > 0.0f) pitch *= 2.0f;
  }
  // Also written as the sway base, so that the first rest frame drifts around this pitch and not
  // around an earlier stance's.
  p->weaponHolder.aimPitch = pitch;
  g_PlAim.rate = 0.0f;
  g_PlAim.target = g_PlAim.value = pitch * kPlTwoOverPi;
}

float PlAimValue() { return Aiming(PlPlayer()) ? g_PlAim.value : 0.0f; }

float PlAimPitchGet() {
  const PlayerBase* p = PlPlayer();
  return Aiming(p) ? p->weaponHolder.aimPitch : 0.0f;
}
