/*
 * Runs a projectile as a state machine: Move picks the step for the sub-state in routine[1], and
 * both the outside calls and the steps switch it through Enter. A flight ends at a wall, on a
 * character or when its frames run out; a bolt shed from a character tumbles, then waits and fades
 * like one in a wall. position and rotation are world values in flight but offsets from the ridden
 * part while riding, so leaving a ride means reading the placement back from the world matrix.
 */
#include "prog/object/debris/obj_bolt.h"

#include <cmath>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_hit_test.h"
#include "prog/object/common/obj_calls.h"
#include "prog/object/common/obj_cast.h"
#include "prog/object/common/obj_frame.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/object/common/obj_make.h"
#include "prog/object/common/obj_scatter.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/view/camera_view.h"

namespace {

constexpr Vec4 kVolume{3000.0f, 3000.0f, 0.0f, 0.0f};
constexpr uint8_t kMainRoutine = 1;
constexpr int32_t kFlightFrames = 60;
constexpr int32_t kSoundInterval = 4;
constexpr float kGravity = 15.0f;
constexpr float kFireSpeed = 1000.0f;
constexpr int32_t kWallFrames = 120;
constexpr float kFadeStep = 0.1f;
constexpr int32_t kRideFrames = 1800;
constexpr int32_t kBurnFrames = 600;
constexpr float kRideScale = 1.5f;
constexpr float kSinkBack = 50.0f;
constexpr float kDeepWater = 3000.0f;
constexpr uint32_t kHitKind = 21;
constexpr uint8_t kBurningId = 0x2f;
constexpr float kFar2 = 1.0e30f;

struct Pair {
  int a, b;
};
constexpr Pair kWallSound{6, 1}, kSplashSound{6, 0}, kSplashEffect{15, 19};
constexpr Pair kBurnStart{39, 0}, kBurnGlow{39, 5}, kBurnSpark{39, 11}, kBurnSound{8, 4};

Vec4 FacingOf(const Vec4& v) { return Vec4{-MathPitch(&v), std::atan2(v.x, v.z), 0.0f, 0.0f}; }

ObjBolt* AsBolt(ModelObject* object) { return ObjAs<ObjBolt>(object, OBJ_KIND_BOLT); }

// Clearing routine[2] makes Fly and Stuck load their timers on their first frame. Both count in
// timers[1], so without it a bolt reaching a wall with 20 flight frames left would wait 20 frames
// there, not 120.
void Enter(ObjBolt* o, uint8_t sub) { o->routine[0] = kMainRoutine, o->routine[1] = sub, o->routine[2] = o->routine[3] = 0; }

// The position and rotation of the world matrix (its axes without their scale).
void TakeWorldPlacement(ObjBolt* o) {
  Mtx44 m = o->world;
  Vec4 lengths;
  MtxNormalizeAxes(&m, &lengths);
  MtxToEulerXYZ(&m, &o->rotation);
  o->position = Vec4{m.at(3, 0), m.at(3, 1), m.at(3, 2), 1.0f};
}

}  // namespace

ObjBolt* ObjCreateBolt(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                       const Vec4* position, const Vec4* rotation) {
  auto* o = static_cast<ObjBolt*>(g_ObjPool.Create(OBJ_KIND_BOLT));
  if (!o || !ObjBind(o, model, modelLength, textures, textureLength)) return nullptr;
  ObjSetUp(o, kVolume, OBJ_VOLUME_THROWN, position, rotation);
  Enter(o, OBJ_BOLT_REST);
  o->Update();
  return o;
}

// rideCountdown is left alone, and its starting value 0 means no limit, so a freshly made bolt
// stays held until it is fired, dropped, shed or its unit goes.
void ObjBoltHold(ModelObject* bolt, ModelObject* unit, int part, int keepAxes) {
  ObjBolt* o = AsBolt(bolt);
  if (!o) return;
  o->rider.Set(unit);
  o->part = part;
  o->control = keepAxes ? OBJ_BOLT_KEEP_AXES : 0u;
  Enter(o, OBJ_BOLT_RIDING);
}

void ObjBoltFire(ModelObject* bolt, const Vec4* velocity) {
  ObjBolt* o = AsBolt(bolt);
  if (!o) return;
  if (velocity) {
    o->velocity = *velocity;
  } else {
    const Vec4 ahead{0.0f, 0.0f, kFireSpeed, 0.0f};
    // Unit axes keep the speed at 1000 whatever the scale: a matrix scaled by 1.5 would launch the
    // bolt at 1500.
    Mtx44 axes = o->world;
    Vec4 lengths;
    MtxNormalizeAxes(&axes, &lengths);
    MtxApplyVector(&axes, &ahead, &o->velocity);
  }
  o->velocity.w = 0.0f;
  o->rotation = FacingOf(o->velocity);
  // Read from the matrix because position may still be an offset from the ridden part.
  // prevPosition follows it so that the first wall test covers just the distance flown since
  // launch.
  o->position = Vec4{o->world.at(3, 0), o->world.at(3, 1), o->world.at(3, 2), 1.0f};
  o->prevPosition = o->position;
  o->rider.Clear();
  Enter(o, OBJ_BOLT_FLYING);
}

// The boat's harpoon is a bolt: thrown, it flies as one.
void ObjHeldThrow(ModelObject* object, const Vec4* velocity) { ObjBoltFire(object, velocity); }

void ObjBoltDrop(ModelObject* bolt) {
  if (ObjBolt* o = AsBolt(bolt)) Enter(o, OBJ_BOLT_END);
}

void ObjBoltFallOff(ModelObject* bolt, int variant, const Vec4* direction) {
  ObjBolt* o = AsBolt(bolt);
  if (!o) return;
  o->motion.data = nullptr;
  for (Vec4& p : o->pieces) p = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  if (!direction) {
    o->pieces[0] = Vec4{10.0f * MathRandSF(), 50.0f + 10.0f * MathRandSF(), 10.0f * MathRandSF(), 0.0f};
  } else {
    const Vec4 d{direction->x, direction->y, direction->z, 0.0f};
    const float yaw = std::atan2(d.x, d.z);
    o->pieces[0] = d;
    const Vec4 left{0.0f, yaw + kMathHalfPi, 0.0f, 0.0f}, right{0.0f, yaw - kMathHalfPi, 0.0f, 0.0f};
    VecRotateXYZ(&d, &left, &o->pieces[1]);
    VecRotateXYZ(&d, &right, &o->pieces[2]);
    o->pieces[1].w = o->pieces[2].w = 0.0f;
  }
  o->fallVariant = static_cast<uint8_t>(variant);
  o->rider.Clear();
  TakeWorldPlacement(o);
  Enter(o, OBJ_BOLT_FALLING);
}

void ObjBolt::OnEventLock(int) {
  if (routine[1] != OBJ_BOLT_RIDING || !rider.Get()) ObjReleaseOwn(this);
}

// Finds a character on this frame's path, then the shape struck, posts the damage and turns the
// world placement into an offset from the joint. If either test fails, the bolt is left unchanged.
bool ObjBolt::HitCharacters() {
  Vec4 end = position;
  EnemyBase* unit = nullptr;
  if (EmHitTestLine(&prevPosition, &end, 0, &unit, nullptr) < 2 || !unit) return false;
  HitShape* shape = EmHitTestSpheres(unit, &prevPosition, &position, kFar2, kHitKind);
  if (!shape) return false;
  EmHitSet(&unit->hitRecord, 0, EM_HIT_POST_TIMER, kHitKind, &unit->prevPosition,
           static_cast<int32_t>(shape->lastDistance[0]), shape);
  // Shape joints count from 1, with 0 for none: joint 5 is part 4.
  const FrameObject* joint = (shape->kind & HIT_SHAPE_MARKED) && shape->joint ? ModelGetPart(unit, shape->joint - 1) : nullptr;
  if (joint) {
    Mtx44 inverse;
    MtxInverseAffine(&joint->world, &inverse);
    Vec4 local, direction;
    MtxApplyPoint(&inverse, &position, &local);
    MtxApplyVector(&inverse, &velocity, &direction);
    Vec4 unit3;
    VecNormalizeOrZero(&direction, &unit3);
    // Backs the bolt out 50 units against its flight, in the joint's frame: a local hit at (0, 0,
    // 200) flying along z ends at (0, 0, 150).
    position = Vec4{local.x - unit3.x * kSinkBack, local.y - unit3.y * kSinkBack, local.z - unit3.z * kSinkBack, 1.0f};
    rotation = FacingOf(direction);
    part = shape->joint - 1;
  } else {
    position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    rotation = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    part = -1;
  }
  scale = Vec4{kRideScale, kRideScale, kRideScale, 1.0f};
  rider.Set(unit);
  control &= ~OBJ_BOLT_KEEP_AXES;
  Enter(this, OBJ_BOLT_RIDING);
  // Places the bolt on the joint in this same frame, before the burn sound reads the matrix. Both
  // countdowns are loaded after this call, so their full counts start with the next Move.
  Ride();
  if (unit->id == kBurningId) {
    ObjEffect(this, -1, nullptr, nullptr, kBurnStart.a, kBurnStart.b, effectId);
    ObjEffect(this, -1, nullptr, nullptr, kBurnGlow.a, kBurnGlow.b, effectId);
    const Vec4 at{world.at(3, 0), world.at(3, 1), world.at(3, 2), 1.0f};
    ObjSound(kBurnSound.a, kBurnSound.b, &at, kBurningId);
    burnCountdown = kBurnFrames;
  }
  rideCountdown = kRideFrames;
  return true;
}

void ObjBolt::Fly() {
  if (routine[2] == 0) {
    timers[0] = 0, timers[1] = kFlightFrames;
    routine[2] = 1;
  }
  // Loading 4 and counting down to 0 spaces the sounds five frames apart: frames 0, 5, 10 and so
  // on.
  if (timers[0] == 0) {
    timers[0] = kSoundInterval;
    if (flightSound[0] != 255) ObjSound(flightSound[0], flightSound[1], &position, flightSound[2]);
  } else {
    --timers[0];
  }
  if (timers[1] == 0) {
    End();
    return;
  }
  --timers[1];
  velocity.y -= kGravity;
  position = Vec4{position.x + velocity.x, position.y + velocity.y, position.z + velocity.z, 1.0f};
  Vec4 wall;
  const bool hitWall = HitCheckLine(&HitSysEat, &prevPosition, &position, &wall, nullptr, 0, 0) != 0;
  if (hitWall) {
    position = Vec4{wall.x, wall.y, wall.z, 1.0f};
    ObjSound(kWallSound.a, kWallSound.b, &position, 0);
    Enter(this, OBJ_BOLT_STUCK);
  }
  // Stuck builds no matrix itself, so the turn and update have to happen here, after the move to
  // the wall point.
  rotation = FacingOf(velocity);
  Update();
  if (hitWall) return;
  float surface = 0.0f;
  if (!ObjWaterHeight(&position, &surface)) {
    HitCharacters();
    return;
  }
  // With the surface at 0, characters are still tested at y = -3000 but not at -3001. A hit must
  // return here: position is then a joint offset, and the splash test below would take it for a
  // world point.
  if (position.y >= surface - kDeepWater && HitCharacters()) return;
  if (prevPosition.y > surface && position.y <= surface) {
    // The share of the step above water: from 300 to -100 with the surface at 0 it is 300 / 400 =
    // 0.75. The condition above keeps the divisor positive.
    const float t = (prevPosition.y - surface) / (prevPosition.y - position.y);
    const Vec4 at{prevPosition.x + (position.x - prevPosition.x) * t, surface,
                  prevPosition.z + (position.z - prevPosition.z) * t, 1.0f};
    ObjEffect(nullptr, -1, &at, nullptr, kSplashEffect.a, kSplashEffect.b);
    ObjSound(kSplashSound.a, kSplashSound.b, &at, 0);
  }
}

void ObjBolt::Ride() {
  CalcMatrix();
  ModelObject* unit = rider.Get();
  if (rider.Held() && !unit) {
    ObjBoltFallOff(this, 0, nullptr);
    return;
  }
  if (unit && unit->parts) ObjPlaceInFrame(this, ObjJointFrame(unit, part, !(control & OBJ_BOLT_KEEP_AXES)));
  if (motion.data)
    MotUpdate(this);
  else
    ModelCalcPartMatrices(this);
  ModelLinkPartMatrices(this);
  // Checked after the placement because ObjBoltFallOff reads the world matrix. A count of 1800
  // sheds the bolt on the 1800th Move.
  if (rideCountdown > 0 && --rideCountdown == 0) {
    ObjBoltFallOff(this, 0, nullptr);
    return;
  }
  if (unit && unit->id == kBurningId && burnCountdown > 0) {
    --burnCountdown;
    if (burnCountdown % 2 == 0) {
      const Vec4 at{world.at(3, 0), world.at(3, 1), world.at(3, 2), 1.0f};
      ObjEffect(nullptr, -1, &at, nullptr, kBurnSpark.a, kBurnSpark.b, effectId);
    }
  }
}

// Also the last state of a fall, so a settled scatter gets the same 120 frame wait and 0.1 a frame
// fade.
void ObjBolt::Stuck() {
  if (routine[2] == 0) {
    timers[1] = kWallFrames;
    routine[2] = 1;
  }
  Vec4 screen;
  CamProjectPoint(&position, &screen);
  // Beyond the far plane (screen depth runs down to 0 there) the bolt is dropped.
  if (screen.z < 0.0f) {
    End();
    return;
  }
  if (timers[1] > 0) {
    --timers[1];
    return;
  }
  factors[0] -= kFadeStep;
  if (factors[0] <= 0.0f) End();
}

void ObjBolt::Fall() {
  const uint32_t result = ObjScatterStep(this, pieces, fallVariant);
  // scatterSound[3] limits the landing sound and effect to the first contact. The burning effects
  // carry effectId, which is why the kill uses it.
  if ((result & OBJ_SCATTER_LANDED) && !scatterSound[3]) {
    scatterSound[3] = 1;
    ObjSound(scatterSound[0], scatterSound[1], &position, scatterSound[2]);
    if (landingEffect[0] != 255) ObjEffect(this, -1, nullptr, nullptr, landingEffect[0], landingEffect[1]);
    ObjEffectsKill(effectId, 0, nullptr);
  }
  ModelCalcPartMatrices(this);
  ModelLinkPartMatrices(this);
  if (result & OBJ_SCATTER_SETTLED) Enter(this, OBJ_BOLT_STUCK);
}

void ObjBolt::End() {
  flags &= ~(OBJ_FLAG_DRAWN | UNIT_ACTIVE);
  ObjReleaseOwn(this);
}

void ObjBolt::Move() {
  switch (routine[1]) {
    case OBJ_BOLT_REST:
      if (motion.data) {
        MotUpdate(this);
      } else {
        CalcMatrix();
        ModelCalcPartMatrices(this);
      }
      ModelLinkPartMatrices(this);
      break;
    case OBJ_BOLT_STUCK: Stuck(); break;
    case OBJ_BOLT_END: End(); break;
    case OBJ_BOLT_RIDING: Ride(); break;
    case OBJ_BOLT_FALLING: Fall(); break;
    case OBJ_BOLT_FLYING: Fly(); break;
    default: break;
  }
}
