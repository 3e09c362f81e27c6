/*
 * Holds the per-step helpers with which ridden hulls and their riders tilt, animate and move
 * together, and the calls that begin or end a ride. RideAttitudeStep derives tilt from the hull's
 * last movement, RideLeanBlend keeps body and lean motions on one frame, and RideGlue copies the
 * hull's placement to the rider. The glue lasts until RideUnglue, which RideUnitOrRelease calls
 * once the ridden unit is gone.
 */
#include "prog/player/ride/ride_common.h"

#include <cmath>

#include "prog/enemy/base/enemy_base.h"
#include "prog/player/base/pl_effects.h"
#include "prog/player/base/player_base.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/player/ride/chase_vehicle.h"
#include "prog/player/ride/lake_boat.h"
#include "prog/player/ride/lookout.h"
#include "prog/player/seam/pl_object_port.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/reader/read.h"
#include "prog/scenario/data/read.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"

namespace {

constexpr float kPi = 3.14159265f;

}  // namespace

void RideAttitudeStep(ModelObject* u, RideAttitude* a, float threshold, float extraX, float extraZ) {
  const float dx = u->position.x - u->prevPosition.x, dz = u->position.z - u->prevPosition.z;
  a->moveSpeed = std::sqrt(dx * dx + dz * dz);
  // Very small movements give no reliable direction, so below the threshold the old difference
  // fades by a tenth per step.
  if (a->moveSpeed > threshold)
    a->headingDiff = MathAngleStep(u->rotation.y, std::atan2(dx, dz), kPi);
  else
    a->headingDiff *= 0.9f;
  a->headingDiffAbs = std::fabs(a->headingDiff);
  // Past 90 degrees the hull is moving backwards, so both tilts fade out instead of leaning.
  if (a->headingDiffAbs < kPi / 2.0f) {
    // Each step takes a tenth of the target and nine tenths of the old tilt. At speed 50 and a
    // difference of 0.4 the target is 0.5 * 0.4 * 0.3 = 0.06 radians.
    a->rollTilt = std::fmin(a->moveSpeed * 0.01f, 1.0f) * a->headingDiff * 0.3f * 0.1f + a->rollTilt * 0.9f;
    a->pitchTilt = std::fmin(a->moveSpeed * 0.005f, 1.0f) * (-kPi / 16.0f) * 0.1f + a->pitchTilt * 0.9f;
  } else {
    a->rollTilt *= 0.9f;
    a->pitchTilt *= 0.9f;
  }
  a->bobPhase += MathRandF() * kPi / 8.0f + kPi / 32.0f;
  u->rotation.x = a->pitchTilt + std::sin(a->bobPhase) * kPi / 256.0f + extraX;
  u->rotation.z = a->rollTilt + extraZ;
  u->CalcMatrix();
}

void RideLeanBlend(UnitPack* pack, ModelObject* model, MotWork* lean, uint32_t body, uint32_t leanPos,
                   uint32_t leanNeg, float steer, int32_t* blend, int32_t* frame) {
  const MotionData* motion = UnitPackMotion(pack, body);
  if (!motion) return;
  // A negative countdown must become 0 before the unsigned conversion, or it would turn into a
  // huge blend.
  const uint32_t b = *blend > 0 ? static_cast<uint32_t>(*blend) : 0u;
  MotSet(model, &model->motion, motion, nullptr, b, MOT_PLAY_LOOP, *frame);
  // Uses the same blend and frame as the body motion, so the two cannot drift apart. If the lean
  // cannot be played, the model's blendLayer is left alone.
  if (lean && UnitPackPlay(pack, model, lean, steer >= 0.0f ? leanPos : leanNeg, 0, b, MOT_PLAY_LOOP, *frame)) {
    model->blendLayer = lean;
    lean->layerWeight = std::fabs(steer) / 256.0f;
  }
  if (*blend > 0) --*blend;
  // The low 14 bits hold the frame count; with 30 frames, frame 29 is followed by 0.
  const int count = motion->frameWord & 0x3FFF;
  *frame = count > 0 ? (*frame + 1) % count : 0;
}

// This copies values and makes no link, so it must be called again after each hull movement.
void RideGlue(ModelObject* rider, const ModelObject* hull, MotWork* layer) {
  rider->position = hull->position;
  rider->world = hull->world;
  rider->rotation = hull->rotation;
  rider->motion.stateFlags |= MOT_STATE_KEEP_MATRIX;
  if (layer) layer->stateFlags |= MOT_STATE_KEEP_MATRIX;
}

void RideUnglue(ModelObject* rider, MotWork* layer) {
  rider->motion.stateFlags &= ~MOT_STATE_KEEP_MATRIX;
  if (layer) layer->stateFlags &= ~MOT_STATE_KEEP_MATRIX;
}

ModelObject* RideObjCreateModel(const uint8_t* model, uint32_t modelLength, const uint8_t* texture,
                                uint32_t textureLength, const Vec4* position, const Vec4* rotation) {
  if (!model || !texture) return nullptr;
  ModelObject* o = PlObjectPortGet().ObjCreateFromEnd(0);
  if (!o) return nullptr;
  if (!ModelSetData(o, const_cast<uint8_t*>(model), modelLength, const_cast<uint8_t*>(texture), textureLength)) {
    // The object already came from the pool, so a refused model has to give it back.
    PlObjectPortGet().ObjReleaseOwn(o);
    return nullptr;
  }
  if (position) o->position = *position;
  if (rotation) o->rotation = *rotation;
  o->Update();
  return o;
}

ModelObject* RideCoreModel() {
  uint32_t modelLength = 0, textureLength = 0;
  const uint8_t* model = CoreDataSlot(7, &modelLength);
  const uint8_t* texture = CoreDataSlot(8, &textureLength);
  if (!model || !texture) {
    ReadErrorPrint("ride", "etc/core.das", "slot 7 or 8 (the trail and path model) is absent: it is not made");
    return nullptr;
  }
  return RideObjCreateModel(model, modelLength, texture, textureLength, nullptr, nullptr);
}

// Any call without a live unit runs the whole release, resetting the player's routine even if he
// was not riding.
EnemyBase* RideUnitOrRelease(PlayerBase* p) {
  if (!p) return nullptr;
  if (EnemyBase* ride = p->rideUnit.Get()) return ride;
  p->rideUnit.Clear();
  PlCharacterHook = nullptr;
  p->dataBlock = p->ownDataBlock;
  RideUnglue(p, &p->layerMotion);
  p->body.flags |= HIT_BODY_ON;
  p->idleStartFrame = p->idleBlendFrames = 0;
  p->routine[0] = p->routine[1] = p->routine[2] = p->routine[3] = 0;
  return nullptr;
}

// At yaw 0, z adds to world z; at a quarter turn, z = 10 adds 10 to world x and x = 10 takes 10
// from world z.
Vec4 RideFramePoint(const Vec4& at, float yaw, float x, float y, float z) {
  const float c = std::cos(yaw), s = std::sin(yaw);
  return Vec4{at.x + x * c + z * s, at.y + y, at.z - x * s + z * c, 1.0f};
}

Vec4 RideYawPoint(const ModelObject* u, float x, float y, float z) {
  return RideFramePoint(u->position, u->rotation.y, x, y, z);
}

// A motion advancing by 0.5 can match twice: 9.75 and 10.25 both count as frame 10.
bool RideAtFrame(const MotWork* m, float frame) { return std::fabs(m->position - frame) <= 0.3f; }

void RidePlace(ModelObject* u, const Vec4* at, float yaw, uint32_t group) {
  // Setting prevPosition as well keeps RideAttitudeStep from reading the jump as speed.
  u->position = u->prevPosition = *at;
  u->rotation = Vec4{0.0f, yaw, 0.0f, 0.0f};
  u->CalcMatrix();
  ModelCalcPartMatrices(u);
  ModelLinkPartMatrices(u);
  PlKillEffectGroup(u, group);
}

void RidePlayerStep(uint8_t step) {
  if (PlayerBase* p = PlPlayer()) p->routine[0] = 0, p->routine[1] = PL_NORMAL_RIDE, p->routine[2] = step, p->routine[3] = 0;
}

void RideModulesRegister(bool replace) {
  LookoutModuleRegister(replace);
  ChaseVehicleModuleRegister(replace);
  LakeBoatModuleRegister(replace);
}
