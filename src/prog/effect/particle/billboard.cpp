/*
 * Sets up and moves textured quads, one pair of Setup and Move per kind of motion. Setup reads
 * parameters from the raw element at fixed offsets and returns 0 when they do not fit. Move
 * usually runs MoveCommon or MoveBase first and then adds its own effect on position, rotation,
 * size or alpha. The sway and the jitters take last move's offset out before that step and add a
 * new one after it, so the offsets do not pile up. Several setups convert the particle to the
 * world frame, because floor and joint placement work in world coordinates.
 */
#include "prog/effect/particle/billboard.h"

#include <algorithm>
#include <cmath>

#include "dwr/files/dwr_stream.h"
#include "prog/effect/area/eff_water.h"
#include "prog/effect/data/eff_element.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/particle/eff_draw.h"
#include "prog/effect/particle/eff_math.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/effect/area/eff_area.h"
#include "prog/effect/player/eff_player.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/model_object.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kNeverCulled = 1.0e8f;
constexpr float kFloorLift = 65.0f;
enum : uint8_t { FLOOR_SNAP_PLAIN = 0, FLOOR_SNAP_SHELTER = 1, FLOOR_SNAP_WATER = 2 };
constexpr uint8_t kStillFrameRandom = 255;

constexpr uint32_t kFloorMask = 64;
constexpr uint32_t kAttrNotFloor = 0x4;  // a triangle the particles' floor placement does not stand on

// The nearest floor crossing from 600 above to 100,000 below, or the no-floor height.
float FloorUnder(const Vec4& at) {
  const Vec4 from{at.x, at.y + 600.0f, at.z, 1.0f}, to{at.x, at.y - 100000.0f, at.z, 1.0f};
  Vec4 hit{};
  const uint32_t result = HitCheckLineNearest(&HitSysSat, &from, &to, &hit, nullptr, 0, kFloorMask);
  // Only the nearest hit is looked at: when it carries kAttrNotFloor the answer is no floor, even
  // if a usable floor lies below it.
  return result == 0 || (result & kAttrNotFloor) ? kHitNoFloor : hit.y;
}

}  // namespace

// ---- Still frame, flutter, sway ----------------------------------------------------------------

int EffPtStillFrame::Setup(const uint8_t* element, uint32_t*) {
  const uint8_t* d = nullptr;
  if (!EffTexSetDescGet(texture, &d)) return 0;
  const uint16_t frames = DwrLoadLE16(d + EFF_DESC_FRAMES);
  const uint8_t f = EffElement{element}.U8(EL_CLASS);
  // The value 255 asks for a random frame, so frame 255 itself cannot be chosen by number. The
  // zero test must come before the modulo, which would otherwise divide by zero.
  if (f == kStillFrameRandom) {
    if (frames == 0) return 0;
    texFrame = static_cast<uint8_t>((MathRand() + MathRand()) % frames);
    return 1;
  }
  if (f >= frames) return 0;
  texFrame = f;
  return 1;
}

int EffPtFlutter::Setup(const uint8_t* element, uint32_t*) {
  const EffElement e{element};
  amplitude = e.F32(0xD8);
  phaseSpeed = e.F32(0xDC) * 0.05f;
  // The value at 0xE0 is a spread in tenths, drawn separately for amplitude and speed. With 2
  // there and a draw of 0.5 the factor is 1 + 0.5 * 2 * 0.1 = 1.1.
  amplitude *= 1.0f + MathRandF() * e.F32(0xE0) * 0.1f;
  phaseSpeed *= 1.0f + MathRandF() * e.F32(0xE0) * 0.1f;
  phase = MathRandF() * kTwoPi;
  return 1;
}

int EffPtFlutter::Move() {
  if (!MoveBase()) return 0;
  // These offsets are added to the position for good, unlike those of the sway and the jitters, so
  // the path wanders. The factors 1.7 and 1.9 keep the three axes out of step, and the vertical
  // part is 0.3 of the others.
  const float a = amplitude, p = phase;
  pos.x += std::sin(p) * a;
  pos.z += a * std::cos(p * 1.7f);
  pos.y += a * std::cos(p * 1.9f) * 0.3f;
  phase += (MathRandF() + 0.2f) * phaseSpeed;
  if (!AnimateTexture()) return Kill();
  return 1;
}

int EffPtSway::Setup(const uint8_t* element, uint32_t* seed) {
  const EffElement e{element};
  // Each axis has an amplitude and frequency pair, 12 bytes apart: 0xD8 and 0xDC for x, 0xE4 and
  // 0xE8 for y, 0xF0 and 0xF4 for z. The three share one clock, whose random start comes from the
  // caller's seed.
  for (int i = 0; i < 3; ++i) {
    amplitude[i] = e.F32(0xD8 + 12 * i) * 0.1f;
    frequency[i] = e.F32(0xDC + 12 * i);
  }
  clock = MathRandLcgSF(seed) * kTwoPi;
  return 1;
}

int EffPtSway::Move() {
  // Last move's sway is removed so that MoveBase turns the plain rotation. The offset starts at
  // zero, which makes the first subtraction harmless.
  rot.x -= swayOffset.x, rot.y -= swayOffset.y, rot.z -= swayOffset.z, rot.w = 1.0f;
  if (!MoveBase()) return 0;
  // The clock gains 0.01 a move, so a frequency of 10 advances the sine by 0.1 radians, about 63
  // moves for a full swing.
  clock += 0.01f;
  swayOffset = Vec4{std::sin(clock * frequency[0]) * amplitude[0], std::sin(clock * frequency[1]) * amplitude[1],
                    std::sin(clock * frequency[2]) * amplitude[2], 0.0f};
  rot.x += swayOffset.x, rot.y += swayOffset.y, rot.z += swayOffset.z;
  if (!AnimateTexture()) return Kill();
  return 1;
}

// ---- The jitters -------------------------------------------------------------------------------

void EffPtJitterBase::NewOffset(bool rigid) {
  const CamBlock& cam = g_SystemWork->camera;
  // The unit vector d runs from the eye to the particle, so a positive pullAmount moves the
  // particle toward the camera. The side vector is the cross product with the camera's up and is
  // not normalised: sideways shaking shrinks as the view direction nears that up vector.
  const Vec4 d = eff::Unit(eff::Sub(WorldPosition(), cam.eye));
  const Vec4 u{cam.up.x, cam.up.y, cam.up.z, 0.0f};
  const Vec4 s = eff::Cross(d, u);
  const float side = MathRandSF() * sideAmount, up = MathRandSF() * upAmount;
  offset = Vec4{-pullAmount * d.x + side * s.x + up * u.x, -pullAmount * d.y + side * s.y + up * u.y,
                -pullAmount * d.z + side * s.z + up * u.z, 0.0f};
  // The offset was built in world axes, while pos is relative to the frame. It is therefore turned
  // into the frame's axes before a caller adds it.
  if (!InWorldFrame())
    offset = eff::Dir(rigid ? eff::InverseRigid(frame->world) : eff::InverseAffine(frame->world), offset);
}

int EffPtJitter::Setup(const uint8_t* element, uint32_t*) {
  const EffElement e{element};
  sideAmount = e.F32(0xD8), upAmount = e.F32(0xDC), pullAmount = e.F32(0xE0);
  origin = pos;
  // A particle in the world frame without velocity or acceleration has a fixed base, so origin can
  // serve as its exact unshaken position from the start.
  if (InWorldFrame() && eff::IsZero(vel) && eff::IsZero(accel)) still |= PT_JITTER_STILL;
  return 1;
}

int EffPtJitter::Move() {
  // With EFFID_PICKUP_RUN, Move leaves the offset alone and EffPtJitterDraw applies it around the
  // drawing. Otherwise the old offset is undone here. Copying origin avoids the rounding error
  // that repeated adding and subtracting would gather, but it is valid only for a base that no
  // longer moves.
  const bool atDraw = effId & EFFID_PICKUP_RUN;
  if (!atDraw) {
    if ((still & PT_JITTER_STILL) || (drawFlags & PDF_NO_NEAR_DROP))
      pos = origin;
    else
      pos = eff::Add(pos, eff::Mul(offset, -1.0f));
  }
  if (!MoveCommon()) return 0;
  if (atDraw) return 1;
  // A particle that has come to rest switches to the origin method. This must happen before the
  // new offset is added, while pos is still the unshaken base; PDF_NO_NEAR_DROP then tells later
  // moves that origin is usable.
  if (!(still & PT_JITTER_STILL) && !(drawFlags & PDF_NO_NEAR_DROP) && InWorldFrame() && (drawFlags & PDF_STILL)) {
    origin = pos;
    drawFlags |= PDF_NO_NEAR_DROP;
  }
  NewOffset(false);
  pos = eff::Add(pos, offset);
  return 1;
}

void EffPtJitterDraw(void* particle) {
  auto* p = static_cast<EffPtJitter*>(static_cast<EffParticle*>(particle));
  if (!(p->effId & EFFID_PICKUP_RUN)) return EffBillboardDraw(p);
  // The offset exists in pos only while the quad is drawn and is taken out afterwards, so Move
  // continues from the unshaken position however often the particle is drawn.
  p->NewOffset(true);
  p->pos = eff::Add(p->pos, p->offset);
  EffBillboardDraw(p);
  p->pos = (p->still & PT_JITTER_STILL) ? p->origin : eff::Add(p->pos, eff::Mul(p->offset, -1.0f));
}

int EffPtJointJitter::Setup(const uint8_t* element, uint32_t* seed) {
  const EffElement e{element};
  if (InWorldFrame() || !owner) return 0;
  // A particle that still has a detach age ahead of it is turned down; one that does not detach,
  // or whose detach age is reached, goes on.
  if (detachAge != PT_DETACH_NEVER && age < detachAge) return 0;
  const int j = e.S8(EL_CLASS);
  if (j < 0 || j >= owner->partCount) return 0;
  const Mtx44 toFrame = eff::InverseAffine(frame->world);
  // The axis runs from the frame's origin to a point just beside the joint, expressed in the
  // frame's space. The positions below are scattered around and along this line.
  const Vec4 a = eff::Point(toFrame, eff::Point(ModelGetPart(owner, j)->world, eff::V(0.0f, 0.01f, 0.0f)));
  const float length = eff::Length(a);
  if (length == 0.0f) return 0;  // the joint's point lies on the frame's origin: no axis
  const float yaw = std::atan2(a.x, a.z);
  // Turning the axis back by its yaw leaves its horizontal length in c, from which the pitch
  // follows. The matrix r then lines the scatter plane up across the axis.
  const float c = a.z * std::cos(-yaw) - a.x * std::sin(-yaw);
  const Mtx44 r = eff::Rot(-std::atan2(a.y, c), yaw, 0.0f);
  pos = e.V3(EL_POS);
  const float scatter = e.F32(EL_POS_SPREAD + 8);
  const float q = MathRandLcgF(seed) * kTwoPi;
  const float r2 = MathRandLcgF(seed), r3 = MathRandLcgF(seed);
  pos = eff::Add(pos, eff::Dir(r, eff::V(std::sin(q) * r2 * scatter, std::cos(q) * r3 * scatter, 0.0f, 0.0f)));
  // Both spreads are divided by the length because t is a fraction of the axis. With length 100
  // and spreads 10 and 20, lo is 0.1 and hi is 0.2, so t runs from 0.1 to 1.2: from 10 units after
  // the origin to 20 past the joint.
  const float k = 1.0f / length, lo = k * e.F32(EL_POS_SPREAD), hi = k * e.F32(EL_POS_SPREAD + 4);
  const float t = lo + MathRandLcgF(seed) * (1.0f - lo + hi);
  pos = eff::Add(pos, eff::Mul(a, t));
  // The frame's matrix and the owner's rotation must be used before both are let go below. From
  // then on the particle lives in the world and no longer follows the model.
  pos = eff::Point(frame->world, pos);
  const Mtx44 turn = eff::Rot(owner->rotation);
  vel = eff::Dir(turn, vel);
  accel = eff::Dir(turn, accel);
  frame = EffWorldFrame();
  owner = nullptr;
  sideAmount = e.F32(0xD8), upAmount = e.F32(0xDC), pullAmount = e.F32(0xE0);
  return 1;
}

int EffPtJointJitter::Move() {
  pos = eff::Add(pos, eff::Mul(offset, -1.0f));
  if (!MoveCommon()) return 0;
  NewOffset(false);
  pos = eff::Add(pos, offset);
  return 1;
}

// ---- Pushed, placed and floating ---------------------------------------------------------------

int EffPtRepelled::Setup(const uint8_t* element, uint32_t*) {
  const EffElement e{element};
  // Signed bytes: 3 gives a radius of 300, and 20 gives a strength of 0.001. A negative radius
  // disables the push, since no distance is below it, and a negative strength pulls instead.
  pushRadius = e.S8(EL_CLASS) * 100.0f;
  strength = e.S8(EL_CLASS + 1) * 0.00005f;
  for (int i = 0; i < 3; ++i) centreOffset[i] = e.F32(0xD8 + 4 * i);
  disabled = e.U8(0xFC);
  return disabled == 0;
}

int EffPtRepelled::Move() {
  if (!MoveCommon()) return 0;
  Vec4 player;
  if (!PlPositionGet(&player)) return 1;
  const Vec4 c{player.x + centreOffset[0], player.y + centreOffset[1], player.z + centreOffset[2], 1.0f};
  const Vec4 v = eff::Sub(pos, c);
  const float d = eff::Length(v);
  if (d >= pushRadius) return 1;
  // The push grows linearly toward the centre. With radius 300, strength 0.001 and distance 100 it
  // adds 200 * 0.001 = 0.2 to the velocity, which acts from the next move on. Exactly at the
  // centre there is no direction, so up is used.
  Vec4 push = eff::Mul(d > 0.0f ? eff::Mul(v, 1.0f / d) : eff::V(0.0f, 1.0f, 0.0f, 0.0f), (pushRadius - d) * strength);
  if (flags & PTF_FRAME_ORIENTED) push.y = 0.0f;
  vel.x += push.x, vel.y += push.y, vel.z += push.z;
  return 1;
}

int EffPtFloorSnap::Setup(const uint8_t* element, uint32_t*) {
  const EffElement e{element};
  if (!InWorldFrame()) {
    ApplyFrame(frame->world);
    frame = EffWorldFrame();
  }
  const float lift = e.F32(0xDC);
  // The floor is looked up once, here; Move does not follow it later.
  pos.y = FloorUnder(pos) + kFloorLift + lift;
  switch (e.U8(0xCB)) {
    case FLOOR_SNAP_PLAIN: return 1;
    case FLOOR_SNAP_SHELTER:
      if (EffAreaSheltered(&pos)) EffParticleKill(this);
      return 1;
    case FLOOR_SNAP_WATER: {
      float w = 0.0f;
      // Water can only raise the particle, and the 65 of kFloorLift is not added to it. With floor
      // 0 and lift 10 the height is 75: water at 70 raises it to 80, water at 60 leaves it.
      if (EffWaterHeight(&pos, &w) && w + lift > pos.y) pos.y = w + lift;
      return 1;
    }
    default: return 0;
  }
}

int EffPtFloater::Setup(const uint8_t* element, uint32_t*) {
  const float lift = EffElement{element}.F32(EL_POS + 4);
  if (!InWorldFrame() && detachAge == 0) {
    ApplyFrame(frame->world);
    frame = EffWorldFrame();
  }
  if (!InWorldFrame() && (detachAge == PT_DETACH_NEVER || age >= detachAge)) {
    heightOffset = lift;
    savedPos = pos;
    bobSpeed = vel.y;
    bobAccel = accel.y;
    return 1;
  }
  // In the world frame the particle is set on the water this once; Move does not look the surface
  // up again for it.
  float w = 0.0f;
  if (EffWaterHeight(&pos, &w)) pos.y = w + lift;
  return 1;
}

int EffPtFloater::Move() {
  if (!InWorldFrame() && (detachAge == PT_DETACH_NEVER || int{age} < int{detachAge} - 1)) pos = savedPos;
  if (!MoveCommon()) return 0;
  if (InWorldFrame() || (detachAge != PT_DETACH_NEVER && age >= detachAge)) return 1;
  // The position is saved before the water height is applied, so the next move starts from the
  // plain path. The vertical bob is kept apart in its own sum, with speed and acceleration taken
  // from the particle's y values.
  savedPos = pos;
  if (moveDelay == 0 || age >= moveDelay) {
    bob += bobSpeed;
    bobSpeed = (bobSpeed + bobAccel) * drag;
  }
  Vec4 p = WorldPosition();
  float w = 0.0f;
  if (EffWaterHeight(&p, &w)) {
    // The height is set in world space and the point is then brought back into the frame's space,
    // where pos is kept.
    p.y = bob + heightOffset + w;
    pos = eff::Point(eff::InverseAffine(frame->world), p);
  }
  return 1;
}

int EffPtSurfacing::Setup(const uint8_t* element, uint32_t*) {
  const EffElement e{element};
  popDepth = e.F32(0xD8);
  // A fade depth below the pop depth is raised to it, which leaves no fade at all, as the particle
  // pops first.
  fadeDepth = std::max(e.F32(0xE0), popDepth);
  popBank = e.U8(EL_CLASS), popNumber = e.U8(EL_CLASS + 1);
  spawnOnPop = e.U8(EL_CLASS + 2);
  savedAlpha = color[3];
  return spawnOnPop <= 1;
}

int EffPtSurfacing::Move() {
  // The fade below dims color[3] for display only. The undimmed alpha is put back before the
  // common move, or the fade would multiply itself on every move.
  color[3] = savedAlpha;
  if (!MoveCommon()) return 0;
  savedAlpha = color[3];
  float w = 0.0f;
  if (!EffWaterHeight(&pos, &w)) return 1;
  const float g = w - pos.y;
  if (g < popDepth) {
    if (spawnOnPop) {
      // The new effect inherits effect id, group and tag, and is made before Kill while this
      // particle's values are still in use.
      const Vec4 none{};
      EffSpawn(nullptr, -1, &pos, &none, popBank, popNumber, effId, group, tag, nullptr);
    }
    return Kill();
  }
  // With pop depth 10, fade depth 100 and 60 units of water above, alpha is multiplied by (60 -
  // 10) / 100 = 0.5.
  if (g < fadeDepth && fadeDepth != 0.0f) color[3] = (g - popDepth) / fadeDepth * color[3];
  return 1;
}

int EffPtAreaExcluded::Setup(const uint8_t* element, uint32_t*) {
  areaId = EffElement{element}.U8(EL_CLASS);
  return 1;
}

int EffPtAreaExcluded::Move() {
  if (!MoveCommon()) return 0;
  const Vec4 at = WorldPosition();
  if (EffAreaGroupContains(&at, areaId)) return Kill();
  return 1;
}

// ---- Camera space, reach, surface --------------------------------------------------------------

int EffPtCameraSpace::Setup(const uint8_t*, uint32_t*) {
  worldPos = pos;
  return 1;
}

int EffPtCameraSpace::Move() {
  // Despite its name, worldPos holds the camera-relative position. Moving works on that copy, and
  // pos is rebuilt from it with the current camera each time, so the particle follows the view.
  pos = worldPos;
  if (!MoveCommon()) return 0;
  worldPos = pos;
  pos.z = -pos.z;
  pos = eff::Point(eff::InverseRigid(g_SystemWork->camera.camera), pos);
  return 1;
}

int EffPtReach::Setup(const uint8_t* element, uint32_t*) {
  const EffElement e{element};
  // A byte of 5 gives 0.5 and -5 gives 0; lower bytes make the factor negative, a case that Move
  // handles by using the width.
  reachFactor = e.S8(EL_CLASS) * 0.05f + 0.25f;
  baseHeight = height;
  box = e.V3(0xD8, 0.0f);
  boxCentre = e.V3(0xE4, 0.0f);
  if (std::fabs(boxCentre.x) > std::fabs(box.x) || std::fabs(boxCentre.z) > std::fabs(box.z) || box.y != 0.0f ||
      boxCentre.y != 0.0f)
    return 0;
  flags |= PTF_FRAME_ORIENTED;
  return 1;
}

namespace {

// The largest factor up to 1 that keeps v within [lo, hi].
float Fit(float v, float lo, float hi) {
  // For example, Fit(200, -50, 100) is 0.5, as half of 200 reaches the limit.
  if (v > hi) return v > 0.0f ? std::max(0.0f, hi / v) : 0.0f;
  if (v < lo) return v < 0.0f ? std::max(0.0f, lo / v) : 0.0f;
  return 1.0f;
}

}  // namespace

int EffPtReach::Move() {
  // The common move is not called: the quad stays where it was placed, and only its texture,
  // rotation and height change.
  if (!AnimateTexture()) return Kill();
  const CamBlock& cam = g_SystemWork->camera;
  const Vec4 e = eff::Sub(pos, cam.eye);
  const Vec4 forward{-cam.back.x, -cam.back.y, -cam.back.z, 0.0f};
  const Vec4 c = eff::Cross(e, forward);
  rot.x = kHalfPi;
  rot.y = std::atan2(-c.z, c.x);
  const float length = eff::Length(e);
  // This is 1 with the eye level with the particle and 0 straight above or below it. Its eighth
  // power makes the stretch vanish quickly: 0.9 leaves about 0.43, and 0.5 only 0.004.
  const float f = length > 0.0f ? 1.0f - std::fabs(e.y) / length : 0.0f;
  const float f2 = f * f, f4 = f2 * f2;
  height = baseHeight + std::sqrt(e.x * e.x + e.z * e.z) * reachFactor * f4 * f4;
  if (height < baseHeight) height = width;
  if (box.x != 0.0f || box.z != 0.0f) {
    // The far end of the quad is tested against the box on the floor plane, and the tighter axis
    // shortens the height. A box of zero in both x and z means no limit.
    const float x = std::sin(rot.y) * height, z = std::cos(rot.y) * height;
    const float w = std::min(Fit(x, -box.x - boxCentre.x, box.x - boxCentre.x), Fit(z, -box.z - boxCentre.z, box.z - boxCentre.z));
    if (w < 1.0f) height = std::sqrt(x * x + z * z) * w;
  }
  drawFlags |= PDF_NO_NEAR_DROP;
  radius = kNeverCulled;
  return 1;
}

int EffPtSurface::Setup(const uint8_t* element, uint32_t*) {
  const EffElement e{element};
  // The sum is clamped as a signed number before the cast, so a negative byte cannot wrap: -10
  // gives 2 cells, 0 gives 4 and 100 gives 64.
  cells = static_cast<uint32_t>(std::clamp<int>(e.S8(EL_CLASS) + 4, PT_SURFACE_CELLS_MIN, PT_SURFACE_CELLS_MAX));
  for (int i = 0; i < 3; ++i) {
    const Vec4 v = e.V3(0xD8 + 12 * i, 0.0f);
    corners[i] = Vec4{v.x * 0.005f, v.y * 0.005f, v.z * 0.005f, 0.0f};
  }
  drawFlags |= PDF_SURFACE;
  return 1;
}
