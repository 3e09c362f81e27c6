/*
 * Runs an effect object that scales, spins and fades while its model parts break loose. Each frame
 * Move works out size and opacity, rebuilds the part matrices, then has Shatter release parts
 * inside a growing radius and MoveParts fly them. A part goes from attached to flying to at rest
 * through chain.pin. The matrices must come first: a part starts its flight from the joint
 * position they give, and MoveParts then overwrites the matrices of the loose parts.
 */
#include <algorithm>
#include <cmath>

#include "prog/object/common/obj_cast.h"
#include "prog/object/effect/obj_effect.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"

namespace {

constexpr uint8_t kReleaseAll = 255;
constexpr float kOpaque = 250.0f;
constexpr float kGone = 4.0f;
constexpr float kFullAlpha = 128.0f;
constexpr float kSpeedScale = 4096.0f;
constexpr float kSpreadScale = 1.0f / 32.0f;
constexpr float kSpinScale = 0.005f;
constexpr float kSpinBounce = -0.8f, kSpinFloor = 0.8f;
constexpr float kRestSpeed = 15.0f;
constexpr float kFlatStep = 0.1f, kFlatLeft = 0.4f;
constexpr float kFloorUp = 600.0f, kFloorDown = 100000.0f;

Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }

}  // namespace

// Releases parts by distance from the centre, so the break spreads outwards. With settings[1] at
// 2, Move passes radius 5 on the first frame and 10 on the next: a part 8 away is skipped at first
// (8 >= 6) and released the second time (8 < 11).
void ObjShatter::Shatter(float radius, float baseSpeed, float speedSpread, float spinSpread) {
  const bool all = settings[1] == kReleaseAll;
  for (ModelPart* p = parts; p; p = p->nextPart) {
    PartChain& c = p->chain;
    if (c.pin != OBJ_SHATTER_ATTACHED) continue;
    const Vec4 away = Sub(p->position, centreOffset);
    if (!all && VecLength(&away) >= radius + 1.0f) continue;
    // A part exactly at the centre has no direction to normalise, so it leaves straight up.
    Vec4 direction{0.0f, 1.0f, 0.0f, 0.0f};
    if (away.x != 0.0f || away.y != 0.0f || away.z != 0.0f) VecNormalize(&away, &direction);
    const float d[3] = {direction.x, direction.y, direction.z};
    float v[3], s[3];
    for (int axis = 0; axis < 3; ++axis) {
      v[axis] = d[axis] * baseSpeed + MathRandLcgSF(&seed) * speedSpread * baseSpeed;
      s[axis] = MathRandLcgSF(&seed) * spinSpread;
    }
    c.velocity = Vec4{v[0], v[1], v[2], 0.0f};
    // While a part is loose, target holds its spin per frame, which MoveParts adds to the
    // rotation.
    c.target = Vec4{s[0], s[1], s[2], 0.0f};
    c.position = p->jointWorld;
    c.pin = OBJ_SHATTER_FLYING;
  }
}

void ObjShatter::MoveParts() {
  Mtx44 turn = world;
  turn.at(3, 0) = turn.at(3, 1) = turn.at(3, 2) = 0.0f;
  for (ModelPart* p = parts; p; p = p->nextPart) {
    PartChain& c = p->chain;
    if (c.pin != OBJ_SHATTER_FLYING) continue;
    const Vec4 old = c.position;
    Vec4 step;
    MtxApplyVector(&world, &c.velocity, &step);
    c.position = Vec4{old.x + step.x, old.y + step.y, old.z + step.z, 1.0f};
    // This frame's step was taken with the undamped velocity. With damping 0.9 and gravity -10 the
    // fall speed settles at -100.
    VecScale(&c.velocity, &c.velocity, damping);
    c.velocity.y += gravity;
    p->rotation = Vec4{MathWrapAngle(p->rotation.x + c.target.x), MathWrapAngle(p->rotation.y + c.target.y),
                       MathWrapAngle(p->rotation.z + c.target.z), 0.0f};
    Vec4 hit, normal;
    if ((elementFlags & OBJ_SHATTER_ROOM_BOUNCE) && HitCheckLine(&HitSysSat, &old, &c.position, &hit, &normal, 0, 0)) {
      c.position = Vec4{hit.x, hit.y, hit.z, 1.0f};
      const float speed = VecLength(&c.velocity);
      Vec4 away;
      VecReflect(&c.velocity, &normal, &away);
      VecScale(&away, &c.velocity, speed * bounce[0]);
      c.velocity.w = 0.0f;
      VecScale(&c.target, &c.target, kSpinBounce);
    }
    float turnLeft = 0.0f;
    if (elementFlags & OBJ_SHATTER_FLOOR_BOUNCE) {
      const float floor = HitGetFloorY(&HitSysEat, &c.position, nullptr, kFloorUp, kFloorDown, 0);
      // With floorOffset 20 and the floor at 0, a part at height 15 is lifted to 20, while one
      // exactly at 20 is left alone.
      if (floor > c.position.y - floorOffset) {
        c.position.y = floor + floorOffset;
        c.velocity.x *= bounce[0], c.velocity.z *= bounce[0];
        c.velocity.y *= -bounce[1];
        VecScale(&c.target, &c.target, kSpinFloor);
        if (elementFlags & OBJ_SHATTER_LAY_FLAT)
          p->rotation.x = MathWrapAngle(p->rotation.x + MathAngleStep(p->rotation.x, 0.0f, kFlatStep));
      }
    }
    // A part still turning flat keeps flying, in the air between bounces too.
    if (elementFlags & OBJ_SHATTER_LAY_FLAT) turnLeft = std::fabs(p->rotation.x);
    // Taken after damping, gravity and bounces, so it is the step the next frame would make that
    // decides whether the part rests.
    MtxApplyVector(&world, &c.velocity, &step);
    if (VecLength(&step) < kRestSpeed && !(turnLeft > kFlatLeft)) c.pin = OBJ_SHATTER_AT_REST;
  }
  // The loose parts stand where they flew, turned by their own rotation and the object's.
  for (ModelPart* p = parts; p; p = p->nextPart) {
    if (p->chain.pin == OBJ_SHATTER_ATTACHED) continue;
    Mtx44 own, m;
    MtxMakeRotXYZ(&own, &p->rotation);
    MtxMul(&turn, &own, &m);
    MtxSetTrans(&m, &p->chain.position);
    p->world = m;
    p->jointWorld = p->chain.position;
  }
}

void ObjShatter::Move() {
  if (frameCounter >= scaleStart) {
    scaleValue += scaleSpeed;
    // The change itself grows or shrinks each frame. From scale 1 with speed -0.1 and factor 2 the
    // scale runs 0.9, 0.7, 0.3, then -0.5, which releases the object.
    scaleSpeed *= scaleAccel;
    if (scaleValue <= 0.0f) {
      ObjReleaseOwn(this);
      return;
    }
  }
  rotation = Vec4{rotation.x + spin.x, rotation.y + spin.y, rotation.z + spin.z, rotation.w};
  if (frameCounter >= fadeIn + hold) {
    for (int c = 0; c < 4; ++c) color[c] = std::min(color[c] * colorMul[c], 255.0f);
    // Multiplying alone would only creep towards zero, so a cut-off ends the fade: alpha 8 halved
    // gives 4, which stays, then 2, which releases.
    if (color[3] < kGone) {
      ObjReleaseOwn(this);
      return;
    }
  } else if (frameCounter < fadeIn) {
    color[3] = static_cast<float>(frameCounter) / fadeIn * baseColor[3];
  }
  if (!(elementFlags & OBJ_SHATTER_ADDITIVE)) drawClass = color[3] < kOpaque ? OBJ_PASS_TRANSLUCENT : OBJ_PASS_OPAQUE;
  if (life != 0 && frameCounter >= life) {
    ObjReleaseOwn(this);
    return;
  }
  const uint16_t frame = frameCounter++;
  if (dataList) {
    for (int c = 0; c < 3; ++c) dataList->colour[c] = static_cast<uint8_t>(std::lround(color[c]));
    dataList->colour[3] = 255;
  }
  factors[0] = color[3] / kFullAlpha;
  scale = Vec4{widthFactor * scaleValue, heightFactor * scaleValue, widthFactor * scaleValue, 1.0f};
  CalcMatrix();
  ModelCalcPartMatrices(this);
  ModelLinkPartMatrices(this);
  if (settings[0] == 0 && settings[3] == 0) return;
  const float radius = (settings[1] * 2.0f + 1.0f) * (frame + 1.0f);
  // Parts reached later leave more slowly. With settings[1] at 255 every attached part goes on
  // frame 0, where the radius is 511 and the speed comes to 8 times settings[0].
  const float baseSpeed = settings[0] / (radius + 1.0f) * kSpeedScale;
  Shatter(radius, baseSpeed, settings[2] * kSpreadScale, settings[3] * kSpinScale);
  MoveParts();
}
