/*
 * Runs particles that act on other systems instead of showing a picture: they start further
 * effects, shake the camera, steer the sea, raise ripples or call a function. Setup checks and
 * stores the element's parameters, and Move carries out the action. The ground spawner and the
 * parameter-only type end in their first Move, while the shake, the sea controller and the ripple
 * rings repeat their action on every successful move. The position call does its work in Setup and
 * leaves no particle to move.
 */
#include "prog/effect/particle/control.h"

#include <algorithm>
#include <cmath>

#include "prog/effect/area/eff_area.h"
#include "prog/effect/data/eff_element.h"
#include "prog/effect/data/eff_system.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/particle/eff_classes.h"
#include "prog/effect/particle/eff_math.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/view/cam_shake.h"

namespace {

constexpr float kFloorLift = 65.0f;
constexpr float kSizeFactor = 0.005f;
constexpr float kTwoPi = 6.2831855f;
enum : uint8_t { PLACE_KEEP = 0, PLACE_FLOOR = 1, PLACE_FLOOR_OR_WATER = 2 };
enum : uint8_t { SHELTER_IGNORED = 0, SHELTER_ENDS = 1 };
constexpr uint8_t kParamRemap = 2;
constexpr uint8_t kSeaModeDamped = 2;
// The particle's own flags that steer the sea: its height and its rotation taken from the particle.
constexpr uint32_t kSeaOwnHeight = PTF_MIRROR_X, kSeaOwnRotation = PTF_FRAME_ORIENTED;
enum : uint8_t { SEA_BLOCK_MARKED = 0x1 | 0x2 };

}  // namespace

void EffDrawNothing(void*) {}

// ---- The ground spawner ------------------------------------------------------------------------

int EffPtGroundSpawner::Setup(const uint8_t* element, uint32_t*) {
  const EffElement e{element};
  landBank = e.U8(EL_CLASS), landNumber = e.U8(EL_CLASS + 1);
  waterBank = e.U8(0xCC), waterNumber = e.U8(0xD0);
  // Floor, water and shelter are looked up at a world position, so the frame is applied and
  // dropped first.
  if (!InWorldFrame()) {
    ApplyFrame(frame->world);
    frame = EffWorldFrame();
  }
  const float lift = e.F32(0xDC);
  switch (e.U8(EL_CLASS + 2)) {
    case PLACE_KEEP: break;
    case PLACE_FLOOR: pos.y = HitGetFloorY(&HitSysSat, &pos, nullptr, 600.0f, 100000.0f, 0) + lift + kFloorLift; break;
    case PLACE_FLOOR_OR_WATER: {
      pos.y = HitGetFloorY(&HitSysSat, &pos, nullptr, 600.0f, 100000.0f, 0) + kFloorLift;
      float w = 0.0f;
      // In this case the lift counts for the water only. With floor 0, lift 10 and water at 60, 70
      // beats 65 and onWater is set, which later makes Move choose the water effect.
      if (EffWaterHeight(&pos, &w) && w + lift > pos.y) pos.y = w + lift, onWater = 1;
      break;
    }
    default: return 0;
  }
  switch (e.U8(EL_CLASS + 3)) {
    case SHELTER_IGNORED: return 1;
    case SHELTER_ENDS:
      if (EffAreaSheltered(&pos)) EffParticleKill(this);
      return 1;
    default: return 0;
  }
}

int EffPtGroundSpawner::Move() {
  // The spawned effect takes over this particle's look: size and colour multiply its own values,
  // and velocity is added. A width of 200 gives the factor 1, so 200 is the neutral size.
  EffOverride o{};
  o.mulMask = EFF_OVERRIDE_SIZE_BIT | EFF_OVERRIDE_COLOUR;
  o.addMask = EFF_OVERRIDE_VEL;
  o.vel[0] = vel.x, o.vel[1] = vel.y, o.vel[2] = vel.z, o.vel[3] = 0.0f;
  o.width = width * kSizeFactor, o.height = height * kSizeFactor;
  std::copy(baseColor, baseColor + 4, o.colour);
  const bool water = onWater == 1;
  EffSpawn(nullptr, -1, &pos, &rot, water ? waterBank : landBank, water ? waterNumber : landNumber, effId, group, tag, &o);
  return Kill();
}

// ---- The shake ---------------------------------------------------------------------------------

int EffPtShake::Setup(const uint8_t* element, uint32_t*) {
  const EffElement e{element};
  static constexpr uint8_t kAxes[3] = {2, 1, 3};
  const int8_t which = e.S8(EL_CLASS);
  // The check must precede the table lookup, as the signed byte is its index. Choices 0, 1 and 2
  // become axis values 2, 1 and 3.
  if (which < 0 || which > 2) return 0;
  shakeAxes = kAxes[which];
  shakeRange = e.F32(0xE0);
  return 1;
}

int EffPtShake::Move() {
  if (StatFlagTest(STAT_FLAG_EFF_GAME_PAUSE)) return Kill();
  if (!MoveBase()) return 0;
  // Alpha serves as the shake's strength, so whatever changes the particle's alpha changes the
  // shake. With a range of 1000 and the eye 250 away, 0.75 of it remains; a range of 0 means no
  // falloff.
  float a = color[3] * 2.0f;
  if (shakeRange != 0.0f) {
    const float d = eff::Length(eff::Sub(g_SystemWork->camera.eye, pos));
    a = d < shakeRange ? (shakeRange - d) / shakeRange * a : 0.0f;
  }
  CamShakeStart(0, 0, 1, a, shakeAxes);
  return 1;
}

// ---- The sea controller ------------------------------------------------------------------------

int EffPtSeaControl::Setup(const uint8_t* element, uint32_t*) {
  const EffElement e{element};
  sea.mode = e.U8(EL_CLASS);
  if (sea.mode == kSeaModeDamped) {
    // Larger bytes lower both values: 20 gives dampA 0.4, and from 100 on it stays at 0. For
    // dampB, 90 gives 0.9, and even 255 leaves 0.735, so no clamp is needed.
    sea.dampA = std::clamp(0.5f - e.U8(EL_CLASS + 1) * 0.005f, 0.0f, 0.5f);
    sea.dampB = 0.99f - e.U8(EL_CLASS + 2) * 0.001f;
  }
  sea.texture = e.U8(EL_TEXTURE);
  sea.word1 = e.U16(0xCC), sea.word2 = e.U16(0xD0);
  sea.arg1 = e.U8(EL_CLASS + 3), sea.arg2 = e.U8(0xFE);
  const Vec4 r = e.V3(EL_ROT, 0.0f);
  sea.rotation[0] = r.x * kEffDegToRad, sea.rotation[1] = r.y * kEffDegToRad, sea.rotation[2] = r.z * kEffDegToRad;
  if (e.U32(EL_FLAGS) & PTF_TEX2_ANIMATION) {
    sea.flags |= SEA_BLOCK_MARKED;
    sea.byte = e.U8(EL_TEXTURE2);
  }
  // The first Move runs at once so that the sea takes these settings during setup. It needs the
  // sea block filled, hence its place at the end.
  Move();
  return 1;
}

int EffPtSeaControl::Move() {
  float kept[4];
  // MoveBase may change the colour, so the old values are put back. The sea receives the unchanged
  // colour together with its decay rates.
  std::copy(color, color + 4, kept);
  if (!MoveBase()) return 0;
  std::copy(kept, kept + 4, color);
  EffSeaFollowCameraSet(0);
  EffSeaPositionSet(pos.x, pos.z);
  // The overrides are written in both cases, so clearing a flag also withdraws an earlier
  // override.
  if (flags & kSeaOwnHeight) {
    EffSeaHeightOverrideSet(1);
    EffSeaHeightSet(pos.y);
  } else {
    EffSeaHeightOverrideSet(0);
  }
  EffSeaScaleOverrideSet(1);
  EffSeaScaleSet(scale * width);
  EffSeaFlag5Set(1);
  const float values[8] = {std::trunc(color[0]), std::trunc(color[1]), std::trunc(color[2]), std::trunc(color[3]),
                           colorDecay[0],        colorDecay[1],        colorDecay[2],        colorDecay[3]};
  EffSeaValuesSet(values);
  const bool turn = flags & kSeaOwnRotation;
  EffSeaFlag4Set(turn ? 1 : 0);
  EffSeaRotationOverrideSet(turn ? 1 : 0);
  if (turn) EffSeaRotationSet(&sea);
  return 1;
}

// ---- Calls and rings ---------------------------------------------------------------------------

int EffPtPositionCall::Setup(const uint8_t* element, uint32_t*) {
  // The call is skipped while prewarm frames are being run. Returning 0 is the normal outcome
  // here, not a failure.
  if (EffPrewarmFramesGet() == 0) EffParticleCallbackCall(EffElement{element}.S8(EL_CLASS), &pos);
  return 0;
}

int EffPtRippleRings::Setup(const uint8_t* element, uint32_t*) {
  const uint8_t sign = EffElement{element}.U8(EL_CLASS);
  rippleSign = sign <= 1 ? sign : 0;
  return 1;
}

int EffPtRippleRings::Move() {
  if (!MoveBase()) return 0;
  float h = rippleSign == 1 ? -1.0f : 1.0f;
  if (flags & PTF_ALPHA_X4) h *= 4.0f;
  const Vec4 s = owner ? owner->scale : Vec4{1.0f, 1.0f, 1.0f, 1.0f};
  // Rings of 3 to 7 points, 25 in total, grow wider and weaker outward. The ring with r = 5 lies
  // at 0.75 times the owner's x and z scales, with 0.6 of the full strength.
  for (int r = 3; r <= 7; ++r) {
    const float l = 1.0f - (r - 3) * 0.2f, d = (r - 2) * 0.25f * s.x * s.z;
    for (int k = 0; k < r; ++k) {
      const float a = static_cast<float>(k) * kTwoPi / static_cast<float>(r);
      const Vec4 at{pos.x + std::sin(a) * d, pos.y, pos.z + std::cos(a) * d, 1.0f};
      EffWaterRipple(&at, h * l * s.y * 0.001f);
    }
  }
  return 1;
}

// ---- The parameter-only type -------------------------------------------------------------------

int EffPtParamOnly::Setup(const uint8_t* element, uint32_t*) {
  const EffElement e{element};
  param0 = e.U8(EL_CLASS), param1 = e.U8(EL_CLASS + 1), param2 = e.U8(EL_CLASS + 2), param3 = e.U8(EL_CLASS + 3);
  param4 = e.U8(0xFC);
  // A first parameter of 2 stands for a fixed set that replaces the first four values; param4 is
  // kept. The set has param3 = 1, so it passes the check below whatever the element held.
  if (param0 == kParamRemap) param0 = 0, param1 = 8, param2 = 0, param3 = 1;
  return param3 <= 1;
}

int EffPtParamOnly::Move() { return Kill(); }
