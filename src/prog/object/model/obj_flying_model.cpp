/*
 * Carries a thrown model from launch to its ending. While lifetime is nonzero, Move steps the
 * flight and poses the model; at zero it picks the ending from the end effect and the mode. The
 * burst modes switch to the lying routine, either on a floor hit in Step or at the end of the
 * lifetime, and routine[2] and routine[3] then count its frames and ticks. The object releases
 * itself, so the steps that do so come last on their path.
 */
#include "prog/object/model/obj_flying_model.h"

#include "prog/object/common/obj_calls.h"
#include "prog/object/common/obj_cast.h"
#include "prog/object/common/obj_frame.h"
#include "prog/object/common/obj_make.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/model/model_pmd.h"

namespace {

constexpr Vec4 kVolume{1000.0f, 1000.0f, 0.0f, 0.0f};
constexpr float kTumbleBase = 0.09817477f;  // pi / 32
constexpr float kBounce = 0.2f;
// For a unit normal this accepts ground tilted by less than about 26 degrees, since the cosine of
// 25.8 degrees is 0.9.
constexpr float kFloorNormalY = 0.9f;
constexpr float kLandingSpeed = 50.0f;
constexpr float kBlastReach = 6000.0f;
constexpr int kBlastWeapon = 19;
constexpr int kAlertFrames = 90;
constexpr float kAlertRadius = 1500.0f, kAlertHeight = 3000.0f;
constexpr int kAlertBurst = 4, kAlertBurstAttached = 5;
constexpr int kTickFrames = 30;
constexpr uint8_t kLyingTicks = 5;  // released when the tick count exceeds it
// Status flags: a noise this frame, an explosion this frame.
constexpr uint32_t kStatNoise = 8, kStatBlast = 34;

struct Sound {
  int category, index;
};
constexpr Sound kBurstA{1, 21}, kBurstB{1, 22}, kBurstAttached{6, 0}, kBlastAir{1, 20}, kBlastWater{1, 23};
constexpr Sound kLandBlast{5, 6}, kLandClick{5, 5}, kSplashA{2, 4}, kSplashB{6, 100};

void Play(const Sound& s, const Vec4* at) { ObjSound(s.category, s.index, at, 0); }
void Effect(const ObjEffectPair& e, const Vec4* at, ModelObject* owner = nullptr) {
  // An unset pair is dropped here, so callers can pass any pair without testing it.
  if (e.Set()) ObjEffect(owner, -1, at, nullptr, e.bank, e.number);
}

}  // namespace

const char* ObjFlyingModelFile(int choice) {
  switch (choice) {
    case OBJ_FLYING_PLAYER_PART:
      switch (g_SystemWork->game.playerKind) {
        case 2: return "XFile\\Em\\pl0b\\pl0b0h.pmd";
        case 3: return "XFile\\Em\\pl06\\pl060h.pmd";
        case 4: return "XFile\\Em\\pl0a\\pl0a0h.pmd";
        case 5: return "XFile\\Em\\pl0d\\pl0d0h.pmd";
        case 0:
          if (g_SystemWork->game.costume == 2) return "XFile\\Em\\pl19\\pl190h.pmd";
          // Kind 0 in a costume other than 2 leaves the switch and shares the file below with the
          // kinds not listed.
          break;
        default: break;
      }
      return "XFile\\Em\\pl00\\pl000h.pmd";
    case OBJ_FLYING_PROP: return "XFile\\Obj\\obm\\obm0c00.pmd";
    case OBJ_FLYING_SCENERY: return "XFile\\EtcModel\\Et1000.pmd";
    default: return nullptr;
  }
}

ObjFlyingModel* ObjCreateFlyingModel(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                                     const Vec4* position, const Vec4* rotation, const Vec4* velocity, float gravity,
                                     float size, int32_t lifetime, uint32_t flags, int modelChoice) {
  auto* o = static_cast<ObjFlyingModel*>(g_ObjPool.Create(OBJ_KIND_FLYING_MODEL));
  if (!o || !ObjBind(o, model, modelLength, textures, textureLength)) return nullptr;
  // A choice without a file attaches nothing, and the object is still made and launched.
  if (const char* file = ObjFlyingModelFile(modelChoice)) ModelPmdAttach(file, o, nullptr, MODEL_PMD_CLASS_ROOM);
  ObjSetUp(o, kVolume, OBJ_VOLUME_THROWN, position, rotation);
  o->Launch(velocity, gravity, size, lifetime, flags, kTumbleBase, true);
  return o;
}

// Until end is set here, both its numbers are -1 and Move fades the object once its lifetime is
// zero, whatever the mode.
void ObjFlyingModelSetParams(ModelObject* object, int32_t endBank, int32_t endNumber, int32_t mode,
                             int32_t secondBank, int32_t secondNumber, int32_t splashBank, int32_t splashNumber,
                             int32_t underwaterBank, int32_t underwaterNumber) {
  auto* o = ObjAs<ObjFlyingModel>(object, OBJ_KIND_FLYING_MODEL);
  if (!o) return;
  o->end = ObjEffectPair{endBank, endNumber};
  o->mode = mode;
  o->second = ObjEffectPair{secondBank, secondNumber};
  o->splash = ObjEffectPair{splashBank, splashNumber};
  o->underwater = ObjEffectPair{underwaterBank, underwaterNumber};
}

void ObjFlyingModelSetModeFlags(ModelObject* object, int volumeFlags, int mode) {
  auto* o = ObjAs<ObjFlyingModel>(object, OBJ_KIND_FLYING_MODEL);
  if (!o) return;
  // The test above is on the int before narrowing, so 255 can still be set although it has the
  // same low byte as -1.
  if (volumeFlags != -1) o->volume.flags = static_cast<uint8_t>(volumeFlags);
  if (mode != -1) o->mode = mode;
}

// Shared by the floor hit in Step and the timed ending in Move. It raises the alert, effects and
// sounds but leaves the routine alone; both callers switch to lying themselves.
void ObjFlyingModel::Burst(int alertKind) {
  ObjAlert(alertKind, kAlertFrames, &position, kAlertRadius, kAlertHeight);
  Effect(end, &position);
  if (mode == OBJ_FLYING_BURST) {
    Effect(second, &position);
    Play(kBurstA, &position);
    Play(kBurstB, &position);
  } else {
    // Given this object as owner and no point, so the effect goes with the object rather than with
    // a fixed place.
    if (second.Set()) ObjEffect(this, -1, nullptr, nullptr, second.bank, second.number);
    Play(kBurstAttached, &position);
  }
}

void ObjFlyingModel::Blast() {
  StatFlagSet(kStatNoise);
  float surface = 0.0f;
  // The water ending needs a surface at or above the object: with the surface at 120, a height of
  // 100 takes it and a height of 130 takes the air ending.
  if (ObjWaterHeight(&position, &surface) && surface >= position.y) {
    Effect(underwater, &position);
    ObjWaterRipple(&position, 1.0f);
    Play(kBlastWater, &position);
  } else {
    Effect(end, &position);
    Play(kBlastAir, &position);
  }
  ObjShoot(nullptr, &position, &position, kBlastWeapon, 0, kBlastReach);
  StatFlagSet(kStatBlast);
  g_ObjNoisePoint.position = position;
  g_ObjNoisePoint.set = 1;
  // Last, because the calls above still read position from this object.
  ObjReleaseOwn(this);
}

bool ObjFlyingModel::Step() {
  Fly();
  // Below every floor the query reaches nothing can land: a burst that would wait for its floor ends.
  if (mode == OBJ_FLYING_BURST && position.y < kHitNoFloor) return true;
  if (!(control & OBJ_TOSS_COLLIDE)) return false;
  bool first = false;
  if (InWater(&first)) {
    // Splash and ripple belong to the call in which InWater sets first, so they do not repeat
    // while the object stays in the water.
    if (first) {
      if (splash.Set()) {
        Effect(splash, &position);
        Play(variant == OBJ_FLYING_SPLASH_SOUND_TYPE ? kSplashA : kSplashB, &position);
      }
      ObjWaterRipple(&position, 0.5f);
    }
    // Water cuts the flight short. The two burst modes return true and are released at once
    // without bursting; the others reach their ending on the next Move, which finds the lifetime
    // at zero.
    lifetime = 0;
    return mode == OBJ_FLYING_BURST || mode == OBJ_FLYING_BURST_ATTACHED;
  }
  const Vec4 normal = Bounce(kBounce);
  // Only nearly level ground counts as a landing. A wall or a steeper slope just turns the flight,
  // so the modes below do not react to it.
  if (normal.y <= kFloorNormalY) return false;
  switch (mode) {
    case OBJ_FLYING_BLAST:
      if (velocity.y > kLandingSpeed && !landingSound) {
        // Any nonzero value blocks the sound from then on, so later bounces of the same object are
        // silent.
        landingSound = 3;
        Play(kLandBlast, &position);
      }
      break;
    case OBJ_FLYING_BURST:
    case OBJ_FLYING_BURST_ATTACHED:
      Burst(kAlertBurst);
      flags &= ~OBJ_FLAG_DRAWN;
      // From the next Move on the object no longer flies or poses; it only waits out its ticks,
      // hidden by the flag cleared above.
      routine[0] = OBJ_FLYING_LYING;
      break;
    case OBJ_FLYING_CLICK:
      if (!landingSound) {
        landingSound = 1;
        Play(kLandClick, &position);
      }
      break;
    default: break;
  }
  return false;
}

void ObjFlyingModel::Move() {
  if (routine[0] == OBJ_FLYING_LYING) {
    // The count is raised before the test, so a tick takes 31 Moves. From zero counters the
    // release comes when routine[3] goes from 5 to 6, after 6 * 31 = 186 Moves.
    if (++routine[2] > kTickFrames) {
      routine[2] = 0;
      // Mode 2 repeats the sound on each tick, the attached burst only on the first two.
      if (mode == OBJ_FLYING_BURST || routine[3] < 2) Play(kBurstB, &position);
      if (++routine[3] > kLyingTicks) ObjReleaseOwn(this);
    }
    return;
  }
  if (lifetime != 0) {
    // Mode 2 keeps its lifetime because it waits for a floor. For the others, a lifetime of 1
    // still gives one full step, since zero was tested before the countdown.
    if (mode != OBJ_FLYING_BURST) --lifetime;
    if (Step()) {
      ObjReleaseOwn(this);
      return;
    }
    Pose();
    return;
  }
  // The end effect doubles as a switch: without it even a blast or burst mode only fades.
  if (!end.Set()) {
    FadeOut();
    return;
  }
  switch (mode) {
    case OBJ_FLYING_BLAST: Blast(); break;
    case OBJ_FLYING_BURST:
    case OBJ_FLYING_BURST_ATTACHED:
      StatFlagSet(kStatNoise);
      Burst(mode == OBJ_FLYING_BURST ? kAlertBurst : kAlertBurstAttached);
      routine[0] = OBJ_FLYING_LYING;
      break;
    default: ObjReleaseOwn(this); break;
  }
}
