/*
 * Runs the mounted weapon one frame at a time. Hits on the target units become pad vibration, then
 * a step machine for the variant reads the trigger and may request one shot. That shot is fired
 * before the aim is advanced and the joints are posed, so a burst leaves along the barrel as it
 * stood before this frame's input. routine[0] selects operating or shut down, and routine[1] is
 * the step within either. Yaw and pitch belong to the object, while their speeds and the input
 * ramp sit in one static record.
 */
#include "prog/object/rides/obj_turret.h"

#include <cmath>

#include "prog/enemy/lib/em_hit_test.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/seam/obj_effect_port.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

// Motion blocks 49 to 54: the single shot's rest and shot; the burst's rest, hold, wind-down, start and
// end.
enum : uint32_t { kFirstBlock = 49 };
// Each value is an index into motions and also the offset from the first block, so kBurstStart, 4,
// loads block 53.
enum : int { kSingleRest = 0, kSingleShot = 1, kBurstRest = 2, kBurstStop = 3, kBurstStart = 4, kBurstEnd = 5 };
constexpr uint32_t kFireButton = 0x80000000u;
// These bits are tested on the raw channel word in AimBarrel, not on the TRG and ON words that
// carry the fire button.
enum : uint32_t { kYawLeft = 0x1, kYawRight = 0x2, kPitchUp = 0x4, kPitchDown = 0x8 };
constexpr float kAcceleration = 0.06283186f;
constexpr float kYawLimit = kMathHalfPi, kPitchLow = -kMathPi / 4.0f, kPitchHigh = kMathPi / 6.0f;
constexpr int kPromptCaption = 65, kPromptKind = 5, kPromptBucket = 2;
constexpr uint32_t kGameFlagTurretBit = 0x100;
constexpr int kRunOn = 5, kBurstWait = 15, kEvery = 3;
constexpr float kReach = 6000.0f, kTracerSpeed = 3000.0f;
constexpr uint32_t kStatus3TracerMark = 0x2000000u;

// The gain scales both stick and button acceleration; top caps the speed, in radians per frame.
// Variant 1 takes the second, slower entry of kAim.
struct Aim {
  float gain, top;
};
constexpr Aim kAim[2] = {{0.02f, 0.03f}, {0.016f, 0.02f}};

ObjPlayerTurret* Turret(ModelObject* o) { return ObjAs<ObjPlayerTurret>(o); }

// Binds the block on first use and keeps it in the object. While the base stays null the binding
// is tried again on each call, and callers get null.
const MotionData* Motion(ObjPlayerTurret* t, int n) {
  MotionData& m = t->motions[n];
  if (!m.base) ObjRoomMotion(&m, kFirstBlock + n, &t->reported, 1u << n);
  return m.base ? &m : nullptr;
}

void Play(ObjPlayerTurret* t, int n, uint16_t flags) { MotSet(t, &t->motion, Motion(t, n), nullptr, 0, flags, 0); }

bool Pressed() { return (g_PadWork.TRG & kFireButton) != 0; }
bool Held() { return (g_PadWork.ON & kFireButton) != 0; }
bool MotionOver(const ObjPlayerTurret* t) { return ModelGetMotFrame(t) != 0; }

void Prompt(ObjPlayerTurret* t) {
  ActionPromptAdd(g_ActionPrompts, kPromptCaption, kPromptBucket, nullptr, t, 0, kPromptKind, PROMPT_CALL, 0);
  g_SystemWork->room.gameFlags &= ~kGameFlagTurretBit;
}

void ResetAim() { ObjTurretAim() = TurretAim{}; }

// Step 0 falls straight into step 1, so the trigger works on the first frame. Step 2 ignores the
// trigger until the shot motion is over, which makes the motion's length the firing interval.
void Single(ObjPlayerTurret* t) {
  if (t->routine[1] == 0) {
    Play(t, kSingleRest, MOT_PLAY_LOOP);
    ResetAim();
    t->routine[1] = 1;
  }
  if (t->routine[1] == 1) {
    Prompt(t);
    if (Pressed()) {
      Play(t, kSingleShot, 0);
      t->fireRequest = 1;
      ObjEffect(t, -1, nullptr, nullptr, 1, 4, 0, 0, t);
      t->routine[1] = 2;
    }
  } else if (MotionOver(t)) {
    Play(t, kSingleRest, MOT_PLAY_LOOP);
    t->routine[1] = 1;
  }
}

// Steps: 1 rest, 2 firing, 3 winding down for kBurstWait frames, 4 end motion. Steps 1, 3 and 4
// share one branch so that a new press can restart the burst from any of them.
void Burst(ObjPlayerTurret* t) {
  bool firing = false;
  switch (t->routine[1]) {
    case 0:
      Play(t, kBurstRest, MOT_PLAY_LOOP);
      ResetAim();
      t->routine[1] = 1;
      [[fallthrough]];
    case 1:
    case 3:
    case 4:
      if (t->routine[1] == 3 && t->waitCounter > 0 && --t->waitCounter == 0) {
        Play(t, kBurstEnd, 0);
        ObjSound(OBJ_SOUND_ROOM, 17, &t->position);
        t->routine[1] = 4;
      } else if (t->routine[1] == 4 && MotionOver(t)) {
        Play(t, kBurstRest, MOT_PLAY_LOOP);
        t->routine[1] = 1;
      }
      Prompt(t);
      // Tested after the step changes above, so a press overrides an end or rest motion chosen in
      // the same frame. Clearing shotCounter makes the first firing frame shoot at once instead of
      // resuming the old three-frame cycle.
      if (Pressed()) {
        Play(t, kBurstStart, MOT_PLAY_LOOP);
        ObjSound(OBJ_SOUND_ROOM, 16, &t->position);
        t->routine[1] = 2;
        t->shotCounter = 0;
      }
      break;
    default:
      // Holding refills the run-on. After release the counter goes 5, 4, 3, 2, 1, 0 over five more
      // firing frames, and the sixth starts the wind-down.
      if (Held()) {
        t->fireCounter = kRunOn;
        firing = true;
      } else if (t->fireCounter > 0) {
        --t->fireCounter;
        firing = true;
      } else {
        Play(t, kBurstStop, MOT_PLAY_LOOP);
        t->waitCounter = kBurstWait;
        t->routine[1] = 3;
      }
      break;
  }
  if (!firing) return;
  // Firing frames 0, 3, 6 and so on request a shot; the two between only advance the counter.
  if (t->shotCounter == 0) {
    t->fireRequest = 1;
    ObjEffect(t, -1, nullptr, nullptr, 1, 10, 0, 0, t);
  }
  t->shotCounter = (t->shotCounter + 1) % kEvery;
}

void Fire(ObjPlayerTurret* t) {
  const bool single = t->turretVariant == 1;
  ObjSound(OBJ_SOUND_ROOM, single ? 18 : 15, &t->position);
  Vec4 from, to;
  // The single shot runs along the camera's own -z axis, from 3750 to 50000 units ahead, whatever
  // the barrel's angle. The burst starts 1500 units along the barrel joint and scatters only its
  // far end, so the spread grows with distance.
  if (single) {
    const Mtx44& camera = g_SystemWork->camera.camera;
    const Vec4 a{0.0f, 0.0f, -3750.0f, 1.0f}, b{0.0f, 0.0f, -50000.0f, 1.0f};
    MtxApplyPoint(&camera, &a, &from);
    MtxApplyPoint(&camera, &b, &to);
  } else {
    from = ObjJointPoint(t, 1, Vec4{0.0f, 0.0f, 1500.0f, 1.0f});
    to = ObjJointPoint(t, 1, Vec4{MathRandSF() * 1000.0f, MathRandSF() * 1000.0f, 50000.0f, 1.0f});
    const int mark = (g_SystemWork->game.status3 & kStatus3TracerMark) ? 1 : 0;
    ObjEffectPortGet().EffTracerSpawn(1, 12, &from, &to, kTracerSpeed, mark);
  }
  from.w = to.w = 1.0f;
  ObjShoot(t, &from, &to, single ? 13 : 15, OBJ_SHOT_QUIET, kReach);
  Vec4 end{}, normal{};
  uint32_t wall = 0;
  // A separate trace finds the impact point and surface normal for the effects below; ObjShoot has
  // already dealt with the hit itself.
  PlHitTestShot(&from, &to, &end, &normal, &wall);
  // Moves the effect 30 units off the surface along its normal, so that it does not start inside
  // the wall.
  Vec4 at{end.x + normal.x * 30.0f, end.y + normal.y * 30.0f, end.z + normal.z * 30.0f, 1.0f};
  // Pitch and yaw that turn +z onto the normal: a floor normal of (0, 1, 0) gives a pitch of -pi/2
  // and a yaw of 0.
  const Vec4 facing{std::asin(-normal.y), std::atan2(normal.x, normal.z), 0.0f, 0.0f};
  if (single) {
    ObjEffect(nullptr, -1, &at, &facing, 1, 5);
    ObjSound(OBJ_SOUND_ROOM, 5, &at);
    return;
  }
  float water = 0.0f;
  // An impact at or below the water level is raised to the surface and gets the water effect,
  // which needs no facing.
  if (ObjEffectPortGet().EffWaterHeight(&at, &water) && at.y <= water) {
    at.y = water;
    ObjEffect(nullptr, -1, &at, nullptr, 1, 13);
  } else {
    ObjEffect(nullptr, -1, &at, &facing, 1, 11);
  }
}

// One axis: the stick byte and the two buttons that raise and lower its speed.
void Axis(float* angle, float* speed, int stick, bool up, bool down, const Aim& a, int ramp, float sign, float low,
          float high) {
  const bool input = stick != 0 || up || down;
  if (input) {
    // A positive stick value lowers the speed, hence the negative factor. The stick acts in
    // proportion at once, while the buttons build up through the ramp: with gain 0.02 a button
    // adds about 0.00018 on the first frame and 0.00126 from the seventh.
    float change = a.gain * static_cast<float>(stick) * -0.05f * kMathDegree;
    const float button = a.gain * kAcceleration * static_cast<float>(ramp) / 7.0f;
    if (up) change += button;
    if (down) change -= button;
    *speed = std::fmin(std::fmax(*speed + change * sign, -a.top), a.top);
  } else {
    // Without input the speed falls by a fixed step and stops exactly at zero without changing
    // sign. From the top speed of 0.03 this takes 24 frames.
    const float step = a.gain * kAcceleration;
    *speed = *speed > 0.0f ? std::fmax(*speed - step, 0.0f) : std::fmin(*speed + step, 0.0f);
  }
  *angle += *speed;
  // The speed is dropped at a limit so that opposite input moves the barrel away at once, without
  // first using up the old speed.
  if (*angle <= low || *angle >= high) {
    *angle = std::fmin(std::fmax(*angle, low), high);
    *speed = 0.0f;
  }
}

void AimBarrel(ObjPlayerTurret* t) {
  TurretAim& s = ObjTurretAim();
  const Aim& a = kAim[t->turretVariant == 1 ? 1 : 0];
  const uint32_t raw = g_PadChannels[0].button;
  const int sx = g_PadWork.STICK_X, sy = g_PadWork.STICK_Y;
  const bool any = sx != 0 || sy != 0 || (raw & (kYawLeft | kYawRight | kPitchUp | kPitchDown));
  // One ramp serves both axes: it climbs 1, 2, up to 7 while any input lasts and returns to 0 on
  // the first frame without input.
  s.ramp = any ? (s.ramp < 7 ? s.ramp + 1 : 7) : 0;
  const float invert = (g_OptionWork->optionBits & OPTION_INVERT) ? -1.0f : 1.0f;
  Axis(&t->yaw, &s.yawSpeed, sx, raw & kYawLeft, raw & kYawRight, a, s.ramp, 1.0f, -kYawLimit, kYawLimit);
  Axis(&t->pitch, &s.pitchSpeed, sy, raw & kPitchUp, raw & kPitchDown, a, s.ramp, invert, kPitchLow, kPitchHigh);
}

void Pose(ObjPlayerTurret* t) {
  if (t->motion.data) MotUpdate(t);
  t->CalcMatrix();
  // The angles go in after the motion update, which could otherwise overwrite them, and before the
  // part matrices are built from them.
  if (ModelPart* base = ModelGetJoint(t, 0)) base->rotation.y = t->yaw;
  if (ModelPart* barrel = ModelGetJoint(t, 1)) barrel->rotation.x = t->pitch;
  if (t->parts) {
    ModelCalcPartMatrices(t);
    ModelLinkPartMatrices(t);
  }
  ModelVolumeRefresh(t);
  ModelStorePrevPos(t);
}

void Operate(ObjPlayerTurret* t) {
  t->fireRequest = 0;
  if (t->turretVariant == 1)
    Single(t);
  else
    Burst(t);
  if (t->fireRequest) Fire(t);
  AimBarrel(t);
  Pose(t);
}

// Clearing the references as well as the hit points makes the other loops over targets skip these
// units from now on.
void ReleaseTargets(ObjPlayerTurret* t) {
  for (UnitRef<EnemyBase>& ref : t->targets) {
    if (EnemyBase* u = ref.Get()) u->hp = 0;
    ref.Clear();
  }
  ObjShow(t, false);
}

// Runs once per shut-down. It needs routine[1] to be 0 when routine[0] changes; with a leftover
// step number it would return without doing anything.
void ShutDown(ObjPlayerTurret* t) {
  if (t->routine[1] != 0) return;
  t->routine[1] = 1;
  ObjSoundStop(&t->sound);
  ReleaseTargets(t);
  t->body.flags &= ~HIT_BODY_ON;
}

void TargetHits(ObjPlayerTurret* t) {
  for (UnitRef<EnemyBase>& ref : t->targets) {
    EnemyBase* u = ref.Get();
    if (!u) continue;
    const int kind = ObjObjemPortGet().EmAnimPropGetHitKind(u);
    if (!kind) continue;
    // The event is cleared once read, so one hit vibrates the pad for one frame's call only.
    ObjObjemPortGet().EmAnimPropClearEvent(u);
    if (kind == 12) PadVibrateConst(5, 32, 0, 0);
    if (kind == 18) PadVibrateConst(10, 255, 0, 0);
  }
}

}  // namespace

TurretAim& ObjTurretAim() {
  static TurretAim aim;
  return aim;
}

void ObjPlayerTurret::Move() {
  TargetHits(this);
  if (routine[0] == TURRET_OPERATING)
    Operate(this);
  else
    ShutDown(this);
  HitBodyStep(&body);
}

ObjPlayerTurret* ObjCreateTurret(const PlacementData& data, const Vec4* position, const Vec4* rotation, int variant) {
  auto* t = ObjMakeAs<ObjPlayerTurret>(data, position, rotation);
  if (!t) return nullptr;
  t->turretVariant = variant;
  ObjVolume(t, 0, 3000.0f, 3000.0f, 3000.0f, OBJ_VOLUME_4);
  HitBodyInit(&t->body, 0.0f, 1000.0f, 0.0f, 600.0f, 600.0f, 600, 1000.0f, 0, OBJ_BODY_FLAG_2000, 10);
  HitBodySetMode(&t->body, 3);
  t->body.flags &= ~HIT_BODY_BACKGROUND;
  t->MatrixUpdate();
  struct Target {
    Vec4 offset;
    float radius, length, second;
  };
  const Target kTargets[TURRET_TARGETS] = {{{500, -900, 750, 1}, 600, 2100, 100},
                                          {{-500, -900, 750, 1}, 600, 2100, 100},
                                          {{0, -900, -300, 1}, 1500, 2100, 1000}};
  const PlacementData dummy = ObjDummyModel();
  for (int i = 0; i < TURRET_TARGETS; ++i) {
    EnemyBase* u = ObjObjemPortGet().EmAnimPropCreate(dummy, &t->position, &t->rotation, 1);
    // A unit that could not be created leaves its reference empty, and the turret works on with
    // fewer targets.
    if (!u) continue;
    ObjObjemPortGet().EmAnimPropAttach(u, t, 0, 0);
    const Target& k = kTargets[i];
    HitShapeInitEx(u, k.offset.x, k.offset.y, k.offset.z, k.radius, k.length, k.second, 0, HIT_SHAPE_ACTIVE);
    ObjObjemPortGet().EmAnimPropSetDisabled(u, 0);
    t->targets[i].Set(u);
  }
  ObjSetRoutine(t, TURRET_OPERATING, 0);
  return t;
}

// Only a flag of exactly 1 disables the targets; any other value enables them.
void ObjTurretDisableTargets(ModelObject* o, int flag) {
  ObjPlayerTurret* t = Turret(o);
  if (!t) return;
  for (UnitRef<EnemyBase>& ref : t->targets)
    if (EnemyBase* u = ref.Get()) ObjObjemPortGet().EmAnimPropSetDisabled(u, flag == 1);
}

void ObjTurretReleaseTargets(ModelObject* o) {
  if (ObjPlayerTurret* t = Turret(o)) ReleaseTargets(t);
}

const Mtx44* ObjTurretMuzzleMatrix(ModelObject* o) {
  ObjPlayerTurret* t = Turret(o);
  return t ? ObjJointMatrix(t, 1) : nullptr;
}
