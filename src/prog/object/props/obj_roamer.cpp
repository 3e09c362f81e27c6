/*
 * Runs a prop that idles around a home point, plays a reaction when hit or shoved, and slides back
 * afterwards. The public functions set the push, the timers, the motion and the routine; Move then
 * counts the timers down and runs Idle or Reacting, which both drift the prop before updating its
 * motion. Visibility is settled last, so effects started earlier in the same Move are killed too
 * while the prop is hidden.
 */
#include "prog/object/props/obj_roamer.h"
#include "prog/object/seam/obj_effect_port.h"

#include "prog/object/pool/obj_pool.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"

namespace {

constexpr const char* kModel = "XFile\\Obj\\obm\\obm2e00.pmd";
constexpr uint32_t kStatus2Hidden = 0x80000u;  // the item areas' item view
constexpr uint32_t kFlagClearedEachFrame = 0x4000u;
constexpr int kEffectPeriod = 30, kEffectCooldown = 15, kPushedFrames = 15;
constexpr float kShove = 300.0f, kDecay = 0.9f, kStopSquared = 2500.0f, kHomeStep = 50.0f;
constexpr float kLargeScale = 1.5f;
constexpr int kEffectBank = 1, kIdleEffect = 0, kReactionEffect = 1;
enum : int { kIdle = 0, kReaction = 1, kLargeOffset = 2 };

// Picks the motion by size: at a scale.x of 1.5 the reaction is index 1 + 2 = 3, below that index
// 1. An unbound entry gives null, which callers take as nothing to start.
const MotionData* Motion(ObjRoamer* r, int which) {
  const MotionData& m = r->motions[which + (r->scale.x >= kLargeScale ? kLargeOffset : 0)];
  return m.base ? &m : nullptr;
}

// A new burst needs the cooldown at zero, so hits in quick succession restart the motion without
// piling up effects.
void ReactionEffect(ObjRoamer* r) {
  if (r->effectCooldown != 0) return;
  r->effectCooldown = kEffectCooldown;
  ObjEffect(r, -1, nullptr, nullptr, kEffectBank, kReactionEffect, 0, r->effectGroup, r);
}

// Without a reaction motion the routine stays as it is, because Reacting only returns to idle when
// a motion ends.
void React(ObjRoamer* r) {
  if (const MotionData* m = Motion(r, kReaction)) {
    MotSet(r, &r->motion, m, nullptr, 0, MOT_PLAY_ROOT_MOTION, 0);
    r->routine[1] = ROAMER_FLINCH;
  }
  ReactionEffect(r);
}

void Drift(ObjRoamer* r) {
  if (r->push.x != 0.0f && r->push.z != 0.0f) {
    // A push of 300 shrinks by a tenth each frame and ends below 50, whose square is 2500: it
    // moves the prop 18 times, about 2550 units in all.
    if (r->push.x * r->push.x + r->push.z * r->push.z < kStopSquared) {
      r->push.x = r->push.z = 0.0f;
      return;
    }
    r->position.x += r->push.x, r->position.y += r->push.y, r->position.z += r->push.z;
    VecScale(&r->push, &r->push, kDecay);
    return;
  }
  const float dx = r->home.x - r->position.x, dz = r->home.z - r->position.z;
  // Homing starts only beyond 50 units on the ground, the length of one step, so a step can't
  // carry the prop past home and make it jitter.
  if (dx * dx + dz * dz <= kStopSquared) return;
  Vec4 d{dx, r->home.y - r->position.y, dz, 0.0f}, n;
  VecNormalizeOrZero(&d, &n);
  r->position.x += n.x * kHomeStep, r->position.y += n.y * kHomeStep, r->position.z += n.z * kHomeStep;
}

void StepOrBuild(ObjRoamer* r) {
  if (r->motion.data)
    MotUpdate(r);
  else
    r->MatrixUpdate();
}

void Idle(ObjRoamer* r) {
  Drift(r);
  if (r->effectTimer > 0) --r->effectTimer;
  // The countdown and the reload share a call, so the effect returns 30 idle frames after the
  // last. An undrawn prop reloads the timer but skips the effect.
  if (r->effectTimer == 0) {
    r->effectTimer = kEffectPeriod;
    if (ObjDrawn(r)) ObjEffect(r, -1, nullptr, nullptr, kEffectBank, kIdleEffect, 0, r->effectGroup, r);
  }
  StepOrBuild(r);
  ModelStorePrevPos(r);
}

void Reacting(ObjRoamer* r) {
  Drift(r);
  if (r->motion.data) {
    const bool ended = (MotUpdate(r) & MOT_STATUS_AT_END) != 0;
    const MotionData* idle = Motion(r, kIdle);
    if (ended && idle) {
      MotSet(r, &r->motion, idle, nullptr, 0, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP, 0);
      r->routine[1] = ROAMER_IDLE;
    }
  } else {
    r->MatrixUpdate();
  }
  ModelStorePrevPos(r);
}

}  // namespace

void ObjRoamer::Move() {
  flags &= ~kFlagClearedEachFrame;
  if (pushedTimer > 0) --pushedTimer;
  if (effectCooldown > 0) --effectCooldown;
  if (routine[1] == ROAMER_IDLE)
    Idle(this);
  else
    Reacting(this);
  if (!UnitIsLive(this)) return;
  if (g_SystemWork->game.status2 & kStatus2Hidden) {
    ObjShow(this, false);
    ObjEffectsKill(0, effectGroup, this);
  } else {
    ObjShow(this, true);
  }
}

ObjRoamer* ObjCreateRoamer(const PlacementData& data, const Vec4* position, const Vec4* rotation) {
  auto* r = ObjMakeAs<ObjRoamer>(data, position, rotation);
  if (!r) return nullptr;
  ModelPmdAttach(kModel, r, nullptr, MODEL_PMD_CLASS_ROOM);
  r->body.flags &= ~HIT_BODY_ON;
  ObjVolume(r, 0, 3000.0f, 3000.0f, 0.0f, OBJ_VOLUME_16);
  // A random start below 30 keeps props placed together from giving their effects in step.
  r->effectTimer = static_cast<int32_t>(MathRand() % kEffectPeriod);
  r->home = r->position;
  r->effectGroup = static_cast<uint8_t>(ObjEffectPortGet().EffIdAlloc());
  ObjSetRoutine(r, 1, ROAMER_IDLE);
  r->MatrixUpdate();
  ModelStorePrevPos(r);
  return r;
}

void ObjRoamerSetMotions(ModelObject* object, const ObjBlock motions[ROAMER_MOTIONS]) {
  ObjRoamer* r = ObjAs<ObjRoamer>(object);
  if (!r || !motions) return;
  static const char* const kNames[ROAMER_MOTIONS] = {"roamer idle motion", "roamer reaction motion",
                                                    "roamer large idle motion", "roamer large reaction motion"};
  for (int i = 0; i < ROAMER_MOTIONS; ++i) ObjBindMotion(&r->motions[i], motions[i], kNames[i]);
  if (const MotionData* idle = Motion(r, kIdle))
    MotSet(r, &r->motion, idle, nullptr, 0, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP, 0);
}

void ObjRoamerFlinch(ModelObject* object) {
  if (ObjRoamer* r = ObjAs<ObjRoamer>(object)) React(r);
}

// The boat's hull bumping the prop makes it flinch.
void ObjBumpReact(ModelObject* object) { ObjRoamerFlinch(object); }

// Pushes the prop straight away from the source on the ground plane. With the prop 30 away in x
// and 40 in z, the direction is (0.6, 0.8) and the push (180, 240).
void ObjRoamerShove(ModelObject* object, const Vec4* source) {
  ObjRoamer* r = ObjAs<ObjRoamer>(object);
  if (!r || !source) return;
  Vec4 d{r->position.x - source->x, 0.0f, r->position.z - source->z, 0.0f};
  if (d.x == 0.0f && d.z == 0.0f) d.z = 1.0f;
  Vec4 n;
  VecNormalizeOrZero(&d, &n);
  r->push = Vec4{n.x * kShove, 0.0f, n.z * kShove, 0.0f};
  React(r);
  if (r->routine[1] == ROAMER_FLINCH) r->routine[1] = ROAMER_SHOVED;
  r->pushedTimer = kPushedFrames;
}

bool ObjRoamerWasShoved(ModelObject* object) {
  const ObjRoamer* r = ObjAs<ObjRoamer>(object);
  return r && r->pushedTimer != 0;
}
