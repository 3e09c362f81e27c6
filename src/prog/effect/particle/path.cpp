/*
 * Moves four kinds of particle whose path the base step alone cannot give. For each, Setup decodes
 * the element record into fields, and returning 0 refuses the particle; Move then runs once a
 * frame, returning 0 when the particle has ended. The curve follower replaces pos from its curve
 * on each move, while the drop and the ambient field let the base step move pos and then correct
 * it against the collision world or the camera. The arc preview stays put itself and steps a clone
 * to lay its dots, either from Setup or from its draw function.
 */
#include "prog/effect/particle/path.h"

#include <algorithm>
#include <cmath>

#include "prog/effect/data/eff_element.h"
#include "prog/effect/data/eff_work.h"
#include "prog/effect/instance/eff_emitter.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/particle/eff_draw.h"
#include "prog/effect/particle/eff_helpers.h"
#include "prog/effect/particle/eff_math.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/model_object.h"

namespace {

constexpr float kDegToRadExact = 0.017453292f;
constexpr float kFloorLift = 65.0f;
constexpr float kRestSpeed = 10.0f;
constexpr float kSoundReach = 8000.0f;
constexpr float kFloorNormal = 0.98f;
constexpr uint16_t kDropLife = 128;
constexpr uint8_t kDropSoundAlways = 3;
enum : uint32_t { HIT_SPAWN = 0x1, HIT_KEEP = 0x2 };  // hitAction 0 bounce, 1 spawn and end, 2 spawn and bounce, 3 end

int32_t S32(const EffElement& e, uint32_t at) { return static_cast<int32_t>(e.U32(at)); }

}  // namespace

// ---- The curve path ----------------------------------------------------------------------------

int EffPtCurvePath::Setup(const uint8_t* element, uint32_t* seed) {
  const EffElement e{element};
  curveBank = e.U8(EL_CLASS), curveNumber = e.U8(EL_CLASS + 1), pathFlags = e.U8(EL_CLASS + 2);
  const int32_t speed = S32(e, 0xCC);
  timeSpeed = static_cast<float>(speed) + MathRandLcgSF(seed) * static_cast<float>(S32(e, 0xD4));
  // The random spread may change the size of the speed but not its direction: an element speed of
  // 10 that the draw takes to -4 becomes 4. With an element speed of 0 the sign of the draw
  // stands, so the curve may run either way.
  if (speed != 0 && (timeSpeed > 0.0f) != (speed > 0) && timeSpeed != 0.0f) timeSpeed = -timeSpeed;
  timeAccel = static_cast<float>(S32(e, 0xD0)) * 0.1f;
  restartDelay = e.U8(0xFC), restartJitter = e.U8(0xFD);
  if (!EffCurveBind(curveBank, curveNumber, &curve)) return 0;
  // Each sample overwrites pos, so the spawn position is kept in origin, which also takes the
  // drift from vel.
  origin = pos;
  const Vec4 angles = e.V3(0xE4, 0.0f), stretch = e.V3(0xD8, 0.0f);
  curveMtx = eff::Identity();
  if (!eff::IsZero(angles)) {
    curveMtx = eff::Rot(angles.x * kDegToRadExact, angles.y * kDegToRadExact, angles.z * kDegToRadExact);
    pathFlags |= PT_PATH_MATRIX;
  }
  if (!eff::IsZero(stretch)) {
    pathFlags |= PT_PATH_MATRIX;
    // Stretch is in tenths around 1, so 5 gives a factor of 1.5 and 0 leaves the axis alone. It is
    // put ahead of the rotation so that it acts along the curve's own axes.
    curveMtx = eff::Then(eff::Scale(1.0f + stretch.x * 0.1f, 1.0f + stretch.y * 0.1f, 1.0f + stretch.z * 0.1f), curveMtx);
  }
  const float end = CurveGetEndTime(&curve), from = e.F32(0xF0), range = e.F32(0xF4);
  // With no start range given, the particle begins at the end it will run away from: time 0 going
  // forward, the curve's end going backward.
  if (from == 0.0f && range == 0.0f) {
    curveTime = timeSpeed < 0.0f ? end : 0.0f;
  } else {
    // The start is a percentage of the curve, folded into 0 to 1: 250 gives 2.5 and then 0.5, and
    // -30 gives -0.3 + 0 + 1 = 0.7. Exactly 100 stays at the end.
    float m = (MathRandLcgF(seed) * range + from) * 0.01f;
    if (m > 1.0f) m -= std::trunc(m);
    if (m < 0.0f) m = m + std::trunc(-m) + 1.0f;
    curveTime = m * end;
  }
  return 1;
}

// Writes the raw curve point into pos, still without curveMtx and origin, which Move applies
// afterwards. A false result is taken by Move as the time having left the curve.
bool EffPtCurvePath::Sample() { return EffCurvePoint(curve, owner, curveTime, &keyCursor, &pos); }

int EffPtCurvePath::Move() {
  // Leaving the joint must not make the particle jump, so its state is carried into world space
  // with the joint's matrix of this moment. The joint's translation enters through curveMtx;
  // origin is therefore only turned as a direction, since moving it as a point would add the
  // translation twice. The frame is swapped last, once the matrix has been used.
  if (!InWorldFrame() && detachAge != PT_DETACH_NEVER && age >= detachAge) {
    const Mtx44 m = frame->world;
    origin = eff::Dir(m, origin);
    vel = eff::Dir(m, vel);
    accel = eff::Dir(m, accel);
    if (flags & PTF_FRAME_ORIENTED) {
      Vec4 turned;
      const Mtx44 r = eff::Then(eff::Rot(rot), m);
      MtxToEulerXYZ(&r, &turned);
      rot = turned;
    }
    curveMtx = eff::Then(curveMtx, m);
    pathFlags |= PT_PATH_MATRIX;
    frame = EffWorldFrame();
  }
  if (age >= moveDelay) {
    origin = eff::Add(origin, vel);
    timeSpeed += timeAccel;
    vel = eff::Mul(eff::Add(vel, accel), drag);
  }
  if (!StepScale()) return 0;
  StepSpin();
  if (!FadeColor() || !StepLife(false)) return 0;
  if (!AnimateTexture()) return Kill();
  // While a restart delay is counting, the curve time stands still, though drift, fading and life
  // go on.
  if (delayCount > 0)
    --delayCount;
  else
    curveTime += timeSpeed;
  if (!Sample()) {
    const float end = CurveGetEndTime(&curve);
    if (pathFlags & PT_PATH_LOOP) {
      // Going round subtracts a whole curve length and so keeps the overshoot: time 105 on a curve
      // of 100 resumes at 5, and running backward -5 resumes at 95.
      curveTime += timeSpeed > 0.0f ? -end : end;
      Sample();
      delayCount = restartDelay;
      if (restartJitter) restartDelay = static_cast<uint8_t>(restartDelay + MathRand() % restartJitter);
    } else if (pathFlags & PT_PATH_HOLD) {
      // The clock is not stopped by holding. A later move that steps off the curve again comes
      // back here and is set to the same time, so the particle appears parked at the end.
      curveTime = timeSpeed > 0.0f ? end - 0.1f : 0.0f;
      Sample();
      pathFlags |= PT_PATH_HELD;
    } else {
      return Kill();
    }
  }
  // The order matters: the curve point is shaped and turned around the curve's own zero first, and
  // only then shifted by origin.
  if (pathFlags & PT_PATH_MATRIX) pos = eff::Point(curveMtx, pos);
  pos = eff::Add(pos, origin);
  return 1;
}

// ---- The drop ----------------------------------------------------------------------------------

int EffPtDrop::Setup(const uint8_t* element, uint32_t*) {
  const EffElement e{element};
  // Bounce factors are stored in tenths, so an element value of 5 keeps half of the speed.
  bounceXZ = e.F32(0xD8) * 0.1f, bounceY = e.F32(0xDC) * 0.1f;
  floorBank = e.U8(EL_CLASS), floorNumber = e.U8(EL_CLASS + 1);
  wallBank = e.U8(EL_CLASS + 2), wallNumber = e.U8(EL_CLASS + 3);
  hitMode = e.U8(0xFC), hitAction = e.U8(0xFD), dropSound = e.U8(0xFE);
  // Modes outside the known ranges refuse the particle here, so the switch in Move and the action
  // tests can rely on them.
  if (hitMode > PT_DROP_SURFACE || hitAction > 3 || dropSound > 3) return 0;
  if (life == 0) life = kDropLife;
  return 1;
}

// Spawns the landing effect turned to the drop's horizontal heading: moving along +z gives a yaw
// of 0, along +x a quarter turn. It has to run before the bounce changes vel. A drop falling
// straight down has no heading and uses 0.
void EffPtDrop::Splash(const Vec4& at, bool onFloor) {
  const Vec4 turn{0.0f, (vel.x == 0.0f && vel.z == 0.0f) ? 0.0f : std::atan2(vel.x, vel.z), 0.0f, 0.0f};
  EffSpawn(nullptr, -1, &at, &turn, onFloor ? floorBank : wallBank, onFloor ? floorNumber : wallNumber, effId, group,
           tag, nullptr);
}

// hitAction 1 and 3 end the drop at its landing.
bool EffPtDrop::Ends() const { return hitAction == 1 || hitAction == 3; }

// Lands the drop when its lower edge, half the scaled height below pos, is under the floor. With
// height 20, scale 1 and floor 0, it lands once pos.y is below 10 and is put back at 10.
bool EffPtDrop::FloorTest(float floor) {
  const float h = height * scale * 0.5f;
  if (!(pos.y - h < floor)) return true;
  pos.y = floor + h;
  const Vec4& eye = g_SystemWork->camera.eye;
  // Sound kind 3 skips the distance test; the others are heard only when the landing is within
  // reach of the camera.
  if (dropSound != 0 && (dropSound == kDropSoundAlways || eff::Length(eff::Sub(pos, eye)) < kSoundReach))
    EffDropSound(dropSound, &pos);
  if (hitAction == 1 || hitAction == 2) Splash(Vec4{pos.x, floor + kFloorLift, pos.z, 1.0f}, true);
  if (Ends()) return Kill();
  vel.x *= bounceXZ, vel.z *= bounceXZ;
  vel.y = -bounceY * vel.y;
  // A bounce too slow to see ends the motion. Both vel and accel are cleared, as a remaining
  // acceleration would start the drop falling again while Move no longer tests the floor for a
  // resting drop.
  if (eff::Length(vel) < kRestSpeed) {
    dropState = PT_DROP_RESTING;
    vel = Vec4{}, accel = Vec4{};
  }
  return true;
}

bool EffPtDrop::SurfaceTest() {
  // Tests the stretch one velocity step ahead of the position just reached, so a surface is found
  // before the drop passes through it.
  const Vec4 to = eff::Add(pos, vel);
  Vec4 hit{}, n{};
  if (!HitCheckLine(&HitSysSat, &pos, &to, &hit, &n, 0, 0)) return true;
  // Placed off the surface by the normal, so that the next line does not start on the surface
  // itself.
  pos = eff::Add(hit, n);
  if (dropSound != 0) EffDropSound(dropSound, &pos);
  // A normal within about 11 degrees of straight up counts as floor and picks the floor effect;
  // steeper surfaces use the wall effect.
  if (hitAction == 1 || hitAction == 2) Splash(pos, n.y > kFloorNormal);
  if (Ends()) return Kill();
  // The direction is reflected as a unit vector and then given its speed back, scaled on all axes
  // by bounceY: 50 with a factor of 0.5 leaves at 25.
  const float speed = eff::Length(vel);
  const Vec4 along = eff::Unit(vel), against{-n.x, -n.y, -n.z, 0.0f};
  Vec4 out{};
  VecReflect(&along, &against, &out);
  vel = Vec4{out.x * speed * bounceY, out.y * speed * bounceY, out.z * speed * bounceY, 1.0f};
  spin = eff::Mul(spin, -0.8f);
  drawFlags &= static_cast<uint16_t>(~(PDF_STILL | PDF_NO_SPIN));
  return true;
}

int EffPtDrop::Move() {
  if (!MoveBase()) return 0;
  if (!(dropState & PT_DROP_RESTING)) {
    bool live = true;
    switch (hitMode) {
      case PT_DROP_FLOOR_ONCE:
        // One floor query serves the drop's whole fall in this mode. That is cheaper, but the
        // height is the one found under its first tested position, even if it drifts over other
        // ground.
        if (!(dropState & PT_DROP_FLOOR_CACHED)) {
          floorY = HitGetFloorY(&HitSysSat, &pos, nullptr, 600.0f, 100000.0f, 0);
          dropState |= PT_DROP_FLOOR_CACHED;
        }
        live = FloorTest(floorY);
        break;
      case PT_DROP_FLOOR_EVERY: live = FloorTest(HitGetFloorY(&HitSysSat, &pos, nullptr, 600.0f, 100000.0f, 0)); break;
      case PT_DROP_SURFACE: live = SurfaceTest(); break;
      default: return Kill();
    }
    // The test has already killed the particle, so nothing more may be done with it.
    if (!live) return 0;
  }
  if (!AnimateTexture()) return Kill();
  return 1;
}

// ---- The ambient field -------------------------------------------------------------------------

int EffPtAmbientField::Setup(const uint8_t* element, uint32_t* seed) {
  const EffElement e{element};
  fadeFar = static_cast<uint16_t>(e.S8(EL_CLASS) * 10);
  fadeNear = static_cast<uint16_t>(e.S8(EL_CLASS + 1) * 10);
  // The value is the percentage of the cell's depth used for fading: 30 gives 0.7, so the fade
  // covers the last 30 percent.
  depthFade = 1.0f - std::min(e.S8(EL_CLASS + 2) * 0.01f, 1.0f);
  fadeOutFrames = e.U8(EL_CLASS + 3);
  cell = e.F32(EL_POS_SPREAD + 8);
  if (cell == 0.0f) return 0;  // the wrap divides by the cell
  const float rx = MathRandLcgSF(seed), ry = MathRandLcgSF(seed), rz = MathRandLcgSF(seed);
  pos.x += rx * cell, pos.y += ry * cell, pos.z += rz * cell;
  // savedAlpha holds the particle's own alpha, without the shelter and distance fades. Move puts
  // it back first and saves it again after the base step; otherwise those fades would multiply up
  // from frame to frame.
  savedAlpha = color[3];
  floorLimit = e.F32(0xD8);
  // Born under shelter, the particle starts fully faded rather than fading out in view.
  if (StatFlagTest(STAT_FLAG_EFF_SHELTERED)) {
    color[3] = 0.0f;
    fadeCount = fadeOutFrames;
  }
  return 1;
}

int EffPtAmbientField::Move() {
  color[3] = savedAlpha;
  if (!MoveCommon()) return 0;
  const float y0 = pos.y;
  const bool below = floorLimit != 0.0f && y0 < floorLimit;
  savedAlpha = color[3];
  if (fadeOutFrames != 0) {
    if (StatFlagTest(STAT_FLAG_EFF_SHELTERED))
      fadeCount = static_cast<uint8_t>(std::min<int>(fadeCount + 1, fadeOutFrames));
    else if (fadeCount > 0)
      --fadeCount;
    // The count climbs under shelter and falls outside it, so the fade can turn round midway: 5 of
    // 20 leaves 0.75 of the alpha.
    if (fadeCount > 0) color[3] *= 1.0f - static_cast<float>(fadeCount) / fadeOutFrames;
  }
  const CamBlock& cam = g_SystemWork->camera;
  const Vec4& c = cam.eye;
  const Vec4 d = g_EffWork ? g_EffWork->cameraForward : Vec4{-cam.back.x, -cam.back.y, -cam.back.z, 0.0f};
  const Vec4 u{cam.up.x, cam.up.y, cam.up.z, 0.0f};
  const float span = 1.2f * cell;
  for (const Vec4& axis : {eff::Unit(eff::Cross(d, u)), eff::Unit(u)}) {
    // Sideways and upward the box is 1.2 cells wide and centred on the eye. Adding 0.6 cell before
    // truncating rounds to the nearest box: with a cell of 100, an offset of 130 gives 190 / 120,
    // so k is 1 and the offset becomes 10, while 50 stays.
    float l = eff::Dot(eff::Sub(pos, c), axis);
    l += l < 0.0f ? -0.6f * cell : 0.6f * cell;
    const float k = std::trunc(l / span);
    pos = eff::Add(pos, eff::Mul(axis, -k * span));
  }
  // In depth the box runs from the eye to one cell ahead, so negative values go one further down:
  // with a cell of 100, -30 gives k = -1 and lands at 70, and 250 lands at 50.
  float g = eff::Dot(eff::Sub(pos, c), d);
  float k = std::trunc(g / cell);
  if (g < 0.0f) k -= 1.0f;
  if (k != 0.0f) {
    pos = eff::Add(pos, eff::Mul(d, -k * cell));
    g = eff::Dot(eff::Sub(pos, c), d);
  }
  // With a cell of 100 and depthFade 0.7, a depth of 85 leaves 1 - 15 / 30, half of the alpha.
  // This hides the jump at the far side.
  if (g > cell * depthFade) color[3] *= 1.0f - (g - cell * depthFade) / (cell * (1.0f - depthFade));
  // If wrapping alone took the particle under the floor limit, its height from before the wrap is
  // restored. A limit of 0 turns this off.
  if (floorLimit != 0.0f && !below && pos.y < floorLimit) pos.y = y0;
  return 1;
}

// ---- The arc preview ---------------------------------------------------------------------------

int EffPtArcPreview::Setup(const uint8_t* element, uint32_t*) {
  const EffElement e{element};
  previewMode = e.U8(EL_CLASS + 2);
  previewAlpha = baseColor[3];
  // The lasting preview lays its dots here and is itself ended by its first Move; the live one
  // lays new dots at each draw.
  if (previewMode == PT_PREVIEW_LASTING) {
    LayDots(e.S8(EL_CLASS), false);
  } else if (previewMode == PT_PREVIEW_LIVE) {
    drawFlags |= PDF_NO_NEAR_DROP;
    flags |= PTF_LAYER_OVER;
  }
  return 1;
}

// Steps a hidden clone through the base motion and leaves a still copy at each position, so this
// particle's own state is untouched. A dot that cannot be created leaves a gap, and the path goes
// on.
void EffPtArcPreview::LayDots(int dotLife, bool forThisFrame) {
  EffParticle* runner = nullptr;
  if (!EffParticleCreate(&runner, EFF_PT_BILLBOARD)) return;
  runner->Clone(*this);
  runner->type = EFF_PT_BILLBOARD;
  const bool direct = g_SystemWork->stopFlags & STOP_NO_BATCHED_BILLBOARDS;
  for (uint32_t i = 0; i < PT_PREVIEW_DOTS; ++i) {
    EffParticle* dot = nullptr;
    if (EffParticleCreate(&dot, EFF_PT_BILLBOARD)) {
      dot->Clone(*runner);
      dot->vel = Vec4{};
      dot->scaleSpeed = 0.0f;
      for (float& f : dot->colorDecay) f = 1.0f;
      dot->fadeIn = dot->fadeOutDelay = dot->moveDelay = dot->scaleDelay = dot->age = 0;
      dot->life = static_cast<uint16_t>(dotLife);
      dot->drawFlags |= PDF_BATCHED;
      if (forThisFrame) {
        dot->age = dot->life;  // its next move ends it: a dot of this frame only
        dot->drawFlags |= PDF_STILL;
        dot->layer = PT_PREVIEW_TABLE;
        // Live dots are made during drawing, so they are filed for this frame by hand. A key of -1
        // leaves the dot undrawn.
        const Vec4 at = dot->WorldPosition();
        const int key = EffDepthKey(&at, dot->radius, 0.0f);
        if (key != -1)
          EffParticleDrawRegister(dot, direct ? EffBillboardDraw : EffBillboardBatch, PT_PREVIEW_TABLE,
                                  static_cast<uint32_t>(key));
      }
    }
    // A runner that ends early has already been killed by its own step; only one that lasts
    // through the loop is killed below.
    if (!runner->MoveBase()) return;
  }
  EffParticleKill(runner);
}

// Sets only the alpha; position and life are not stepped here, so the live preview keeps its start
// values for LayDots to clone.
int EffPtArcPreview::Move() {
  if (previewMode == PT_PREVIEW_LASTING) return Kill();
  if (previewMode != PT_PREVIEW_LIVE) return 1;
  const Mtx44 view = eff::Then(InWorldFrame() ? eff::Identity() : frame->world, g_SystemWork->camera.view);
  auto unitOrUp = [](const Vec4& v) { return eff::IsZero(v) ? eff::V(0.0f, 1.0f, 0.0f, 0.0f) : eff::Unit(v); };
  const Vec4 d = unitOrUp(eff::Dir(view, vel));
  const Vec4 p = unitOrUp(eff::Point(view, pos));
  const float e = eff::Dot(p, d);
  float alpha = previewAlpha;
  // Fades the path when it starts near the middle of the view and runs along the line of sight,
  // where the dots would pile up. The factor is 1 / (0.1 * 0.4), so alpha reaches 0 when both are
  // exact: p.z -0.95 with e 0.8 removes 0.05 * 0.2 * 25, a quarter.
  if (p.z < -0.9f && e < -0.6f) alpha = (1.0f - (-p.z - 0.9f) * (-e - 0.6f) * 24.999996f) * previewAlpha;
  else if (p.z < -0.9f && e > 0.6f) alpha = (1.0f - (e - 0.6f) * (-p.z - 0.9f) * 24.999996f) * previewAlpha;
  color[3] = alpha;
  return 1;
}

void EffPtArcPreviewDraw(void* particle) {
  auto* p = static_cast<EffPtArcPreview*>(static_cast<EffParticle*>(particle));
  if (p->previewMode == PT_PREVIEW_LIVE) p->LayDots(1, true);
}
