/*
 * Advances one piece of debris by one frame per Move: it may ride on a frame, moves, scales, spins
 * and fades, then bounces and gets its world matrix. Position, velocity and rotation stay relative
 * to the frame until the piece detaches, when they are converted to world space once. Running out
 * of scale, alpha or life releases the object and returns at once, so nothing after a release
 * touches it. Bounces come after the movement because they test the step just made.
 */
#include <algorithm>
#include <cmath>

#include "prog/object/common/obj_calls.h"
#include "prog/object/common/obj_cast.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/object/effect/obj_effect.h"
#include "prog/object/seam/obj_effect_port.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"

namespace {

constexpr uint8_t kNeverDetach = 255;
constexpr float kSpinBounce = -0.8f;
constexpr float kRestSpeed = 15.0f;
constexpr float kOpaque = 250.0f;
constexpr float kGone = 4.0f;
constexpr float kFullAlpha = 128.0f;  // the alpha an opacity of 1 stands for
constexpr float kFloorUp = 600.0f, kFloorDown = 100000.0f;
constexpr uint8_t kVolumeTypeMask = 3, kVolumeOnPart = 2;

}  // namespace

void ObjEffectDebris::Move() {
  // The serial tells the owner from a later unit in the same slot, which would pass the live check
  // alone.
  if (owner && (!UnitIsLive(owner) || owner->slotSerial != ownerSerial)) {
    ObjReleaseOwn(this);
    return;
  }
  if ((volume.type & kVolumeTypeMask) == kVolumeOnPart) ModelVolumeRefresh(this);
  if (debrisFlags & OBJ_DEBRIS_MOTION) MotUpdate(this);
  FrameObject* const worldFrame = ObjEffectPortGet().EffWorldFrame();
  if (!frame) frame = worldFrame;
  // Once the frame is the world frame this test fails, so the conversion cannot be applied twice.
  // A detachAge of 255 keeps the piece attached for good.
  if (frame != worldFrame && detachAge != kNeverDetach && age >= detachAge) {
    const Mtx44& m = frame->world;
    MtxApplyPoint(&m, &position, &position);
    position.w = 1.0f;
    MtxApplyVector(&m, &vel, &vel);
    MtxApplyVector(&m, &accel, &accel);
    Mtx44 r, turned;
    MtxMakeRotXYZ(&r, &rotation);
    MtxMul(&m, &r, &turned);
    MtxToEulerXYZ(&turned, &rotation);
    frame = worldFrame;
  }
  if (frame != worldFrame && owner) flags = (flags & ~OBJ_FLAG_DRAWN) | (owner->flags & OBJ_FLAG_DRAWN);
  if (age >= moveDelay) {
    // The room bounce tests the line from this saved point to the new position. The step uses the
    // velocity from before this frame's acceleration and drag.
    prevPosition = position;
    position = Vec4{position.x + vel.x, position.y + vel.y, position.z + vel.z, 1.0f};
    vel = Vec4{vel.x + accel.x, vel.y + accel.y, vel.z + accel.z, vel.w + accel.w};
    VecScale(&vel, &vel, drag);
  }
  if (age >= scaleDelay) {
    scaleValue += scaleSpeed;
    scaleSpeed *= scaleDamp;
    if (scaleValue <= 0.0f) {
      ObjReleaseOwn(this);
      return;
    }
  }
  rotation = Vec4{rotation.x + spin.x, rotation.y + spin.y, rotation.z + spin.z, 1.0f};
  if (age <= fadeIn) {
    // With fadeIn 10 and a base alpha of 128, age 5 gives 64. A fadeIn of 0 leaves the alpha as it
    // was set and avoids dividing by zero.
    if (fadeIn != 0) color[3] = static_cast<float>(age) / fadeIn * baseColor[3];
  } else if (age >= fadeIn + fadeOutDelay) {
    // Factors above 1 brighten a channel, so the cap keeps it within the byte written to the draw
    // list.
    for (int c = 0; c < 4; ++c) color[c] = std::min(color[c] * colorDecay[c], 255.0f);
    if (color[3] <= kGone) {
      ObjReleaseOwn(this);
      return;
    }
  }
  if (drawClass != OBJ_PASS_ADDITIVE) drawClass = color[3] <= kOpaque ? OBJ_PASS_TRANSLUCENT : OBJ_PASS_OPAQUE;
  if (life != 0 && age >= life) {
    ObjReleaseOwn(this);
    return;
  }
  ++age;
  if (dataList)
    for (int c = 0; c < 3; ++c) dataList->colour[c] = static_cast<uint8_t>(std::lround(color[c]));
  if (dataList) dataList->colour[3] = 255;
  factors[0] = color[3] / kFullAlpha;
  scale = Vec4{width * scaleValue, height * scaleValue, width * scaleValue, 1.0f};

  if (!settled && (debrisFlags & (OBJ_DEBRIS_ROOM_BOUNCE | OBJ_DEBRIS_FLOOR_BOUNCE))) {
    bool bounced = false;
    if (debrisFlags & OBJ_DEBRIS_ROOM_BOUNCE) {
      Vec4 hit, normal;
      if (HitCheckLine(&HitSysSat, &prevPosition, &position, &hit, &normal, 0, 0)) {
        position = Vec4{hit.x + normal.x, hit.y + normal.y, hit.z + normal.z, 1.0f};
        const float speed = VecLength(&vel);
        Vec4 away;
        VecReflect(&vel, &normal, &away);
        VecScale(&away, &vel, speed * bounce[1]);
        VecScale(&spin, &spin, kSpinBounce);
        bounced = true;
      }
    } else {
      const float floor = HitGetFloorY(&HitSysEat, &position, nullptr, kFloorUp, kFloorDown, 0);
      // The lowest point is floorOffset below the position. A fall of -20 with a vertical bounce
      // of 0.5 becomes a rise of 10.
      if (position.y - floorOffset <= floor) {
        vel.x *= bounce[0], vel.z *= bounce[0];
        vel.y = -(bounce[1] * vel.y);
        position.y = floor + floorOffset;
        spin = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
        bounced = true;
      }
    }
    // Settling stops movement and further bounce tests, while fading, scaling and life still run
    // to the release.
    if (bounced && VecLength(&vel) < kRestSpeed) {
      vel = accel = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
      settled = 1;
    }
  }

  Mtx44 m;
  MtxMakeRotXYZ(&m, &rotation);
  MtxSetTrans(&m, &position);
  MtxMulScale(&m, &scale);
  if (frame != worldFrame) MtxMul(&frame->world, &m, &world);
  else world = m;
  ModelLinkPartMatrices(this);
}
