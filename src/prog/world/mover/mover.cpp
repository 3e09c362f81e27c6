/*
 * Carries a model and its followers along a planned move. Attaching records the base pose, a begin
 * call sets the offsets and puts the unit at the start pose, and MoverStep then returns true while
 * the move runs. Eased moves recompute the whole offset from the start pose at each step, while
 * falls add up velocity and bounce at the end height. Both act through MoverTranslate and
 * MoverTurn, where flags can block a channel. The UnitSlide functions separately steer a unit onto
 * a target that moves with its animation.
 */
#include "prog/world/mover/mover.h"

#include <cmath>

#include "prog/runtime/maths/random.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/mot_work.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"

namespace {

constexpr uint32_t kSampleOnly = 0x8;  // MotBlendSample: leave the motion's root state as it is
constexpr float kOneDegree = 0.017453292f;

// Add yields a point (w = 1), Sub and Scale yield directions (w = 0), so Poses and StepEased clear
// w after adding rotations or steps.
Vec4 Add(const Vec4& a, const Vec4& b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, 1.0f}; }
Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
Vec4 Scale(const Vec4& a, float s) { return Vec4{a.x * s, a.y * s, a.z * s, 0.0f}; }

// The frame that turns: the unit, or its first part.
FrameObject* Turned(Mover* m) {
  if ((m->flags & MOVER_TURN_ROOT_PART) && m->unit->parts) return m->unit->parts;
  return m->unit;
}

// Has to run again after a change to the base, the offsets or reverse. With base height 0 and an
// offset of 500, a forward move runs from 0 to 500 and a reversed one from 500 to 0.
void Poses(Mover* m) {
  const Vec4 offsetPosition = Add(m->basePosition, m->positionOffset);
  Vec4 offsetRotation = Add(m->baseRotation, m->rotationOffset);
  offsetRotation.w = 0.0f;
  if (m->reverse) {
    m->startPosition = offsetPosition, m->startRotation = offsetRotation;
    m->endPosition = m->basePosition, m->endRotation = m->baseRotation;
  } else {
    m->startPosition = m->basePosition, m->startRotation = m->baseRotation;
    m->endPosition = offsetPosition, m->endRotation = offsetRotation;
  }
}

// The lead-in wins where the ranges overlap. With 60 frames and 10 steps at either end, frames 1
// to 10 use factor 0, 11 to 50 factor 1 and 51 to 60 factor 2.
float PhaseFactor(const Mover* m) {
  if (m->frame <= m->shakeStepsIn) return m->shakeFactors[0];
  if (m->frame + m->shakeStepsOut > m->frames) return m->shakeFactors[2];
  return m->shakeFactors[1];
}

void Shake(const Mover* m, Vec4* position, Vec4* turn) {
  *position = Vec4{0, 0, 0, 0};
  *turn = Vec4{0, 0, 0, 0};
  if (!(m->flags & MOVER_SHAKE)) return;
  const float f = PhaseFactor(m);
  Vec4 p, r;
  VecNormalizeOrZero(&m->positionOffset, &p);
  VecNormalizeOrZero(&m->rotationOffset, &r);
  *position = Vec4{p.x * 10.0f * MathRandSF() * f, p.y * 10.0f * MathRandSF() * f, p.z * 10.0f * MathRandSF() * f, 0};
  *turn = Vec4{r.x * kOneDegree * MathRandSF() * f, r.y * kOneDegree * MathRandSF() * f,
               r.z * kOneDegree * MathRandSF() * f, 0};
}

// The first step of an eased move: phase lengths, ramps and cruise speed of both channels.
void PlanEased(Mover* m) {
  float a = m->accelShare, d = m->decelShare;
  if (a + d > 1.0f) {
    const float sum = a + d;
    a /= sum, d /= sum;
    m->accelShare = a, m->decelShare = d;
  }
  const uint32_t n = m->frames;
  // Adding 0.9 before truncating rounds nearly any fraction up: 25 % of 30 frames is 7.5, plus 0.9
  // gives 8.
  uint32_t fa = static_cast<uint32_t>(static_cast<int32_t>(a * static_cast<float>(n) + 0.9f));
  uint32_t fd = static_cast<uint32_t>(static_cast<int32_t>(d * static_cast<float>(n) + 0.9f));
  // Rounding up may make the ramps longer than the move (1 frame at 50 % / 50 %): the deceleration
  // gives way first, so that the phases never outlast the move.
  if (fa > n) fa = n;
  if (fa + fd > n) fd = n - fa;
  const uint32_t fc = n - fa - fd;
  m->accelFrames = fa, m->decelFrames = fd, m->cruiseFrames = fc;
  const float p = a + d;
  // r is the part of the distance covered at cruise speed. A ramp averages half that speed and so
  // counts half: with p = 0.5, r = 0.5 / 0.75 = 2/3.
  const float r = (1.0f - p) / (1.0f - p + p * 0.5f);
  // A distance of 300 over 40 frames with 25 % ramps splits into 50, 200 and 50 over 10, 20 and 10
  // frames: acceleration 50 * 2 / 100 = 1, cruise speed 200 / 20 = 10, deceleration -1. Without
  // cruise frames the speed reached by the acceleration stands in, since the deceleration starts
  // from it.
  auto plan = [&](const Vec4& start, const Vec4& end, Vec4* accel, Vec4* decel, Vec4* cruise) {
    const Vec4 total = Sub(end, start);
    const Vec4 c = Scale(total, r);
    const Vec4 ramps = Sub(total, c);
    const Vec4 up = p > 0.0f ? Scale(ramps, a / p) : Vec4{0, 0, 0, 0};
    const Vec4 down = p > 0.0f ? Sub(ramps, up) : Vec4{0, 0, 0, 0};
    *accel = fa ? Scale(up, 2.0f / static_cast<float>(fa * fa)) : Vec4{0, 0, 0, 0};
    *decel = fd ? Scale(down, -2.0f / static_cast<float>(fd * fd)) : Vec4{0, 0, 0, 0};
    *cruise = fc ? Scale(c, 1.0f / static_cast<float>(fc)) : Scale(*accel, static_cast<float>(fa));
  };
  plan(m->startPosition, m->endPosition, &m->acceleration, &m->deceleration, &m->velocity);
  plan(m->startRotation, m->endRotation, &m->turnAcceleration, &m->turnDeceleration, &m->turnRate);
}

// The offset from the start at the current frame in the given phase.
Vec4 EasedOffset(const Mover* m, const Vec4& accel, const Vec4& cruise, const Vec4& decel) {
  const float fa = static_cast<float>(m->accelFrames), fc = static_cast<float>(m->cruiseFrames);
  const float f = static_cast<float>(m->frame);
  // States 1, 3 and 5 are acceleration, cruise and deceleration.
  if (m->state == 1) return Scale(accel, f * f * 0.5f);
  const Vec4 ramp = Scale(accel, fa * fa * 0.5f);
  if (m->state == 3) return Add(ramp, Scale(cruise, f - fa));
  // k counts frames into the deceleration, whose term is negative. PlanEased's example ends at k =
  // 10 with 50 + 200 + 100 - 50 = 300.
  const float k = f - fa - fc;
  Vec4 o = Add(ramp, Scale(cruise, fc));
  o = Add(o, Scale(cruise, k));
  return Add(o, Scale(decel, k * k * 0.5f));
}

bool StepEased(Mover* m) {
  if (m->state == 0xFF) return false;
  m->frame += 1;
  Vec4 shakeMove, shakeTurn;
  Shake(m, &shakeMove, &shakeTurn);
  if (m->state == 0) {
    PlanEased(m);
    m->frame = 1;
    m->state = 1;
  }
  const uint32_t fa = m->accelFrames, fc = m->cruiseFrames, fd = m->decelFrames;
  // Testing in sequence skips phases of 0 frames within one step. A move of 30 frames returns true
  // 30 times; step 31 sets the exact end pose, without shake, and returns false.
  if (m->state == 1 && m->frame > fa) m->state = 3;
  if (m->state == 3 && m->frame > fa + fc) m->state = 5;
  if (m->state == 5 && m->frame > fa + fc + fd) {
    MoverMoveTo(m, &m->endPosition);
    MoverTurnTo(m, &m->endRotation);
    m->state = 0xFF;
    return false;
  }
  Vec4 move = Add(EasedOffset(m, m->acceleration, m->velocity, m->deceleration), shakeMove);
  Vec4 turn = Add(EasedOffset(m, m->turnAcceleration, m->turnRate, m->turnDeceleration), shakeTurn);
  move.w = turn.w = 0.0f;
  // Both offsets are measured from the start pose, and going back there first keeps the shake from
  // adding up.
  MoverPlaceAtStart(m);
  MoverTranslate(m, &move);
  MoverTurn(m, &turn);
  return true;
}

void Land(Mover* m) {
  // Read before MoverPlaceAtStart moves the unit. The result has the start rotation, the x and z
  // the fall reached and the end height.
  const Vec4 here = m->unit->position;
  MoverPlaceAtStart(m);
  const Vec4 delta{here.x - m->unit->position.x, m->endPosition.y - m->unit->position.y,
                   here.z - m->unit->position.z, 0.0f};
  MoverTranslate(m, &delta);
}

bool StepFall(Mover* m) {
  m->frame += 1;
  if (m->state == 0) {
    // The flip is stored in the acceleration, so state has to leave 0 in this same step or the
    // next one would flip it back.
    if (m->reverse == 1) m->acceleration = Vec4{-m->acceleration.x, -m->acceleration.y, -m->acceleration.z, 0};
    m->frame = 1;
    m->state = 1;
  }
  if (m->state == 1) {
    // Velocity changes before the move, so from rest with a gravity of -2 the steps are -2, -4,
    // -6.
    m->velocity = Vec4{m->velocity.x + m->acceleration.x, m->velocity.y + m->acceleration.y,
                       m->velocity.z + m->acceleration.z, 0.0f};
    if (!(m->flags & MOVER_BOUNCE)) {
      MoverTranslate(m, &m->velocity);
      return true;
    }
    const float floorY = m->endPosition.y;
    const float next = m->unit->position.y + m->velocity.y;
    // With an upward acceleration the end height acts as a ceiling, so the test turns round.
    const bool falling = m->acceleration.y <= 0.0f;
    if (falling ? next > floorY : next < floorY) {
      MoverTranslate(m, &m->velocity);
      return true;
    }
    // The step is cut to end on the floor: from height 3 with velocity -10 and the floor at 0,
    // next is -7 and the unit moves by -3.
    const Vec4 landed{m->velocity.x, m->velocity.y - (next - floorY), m->velocity.z, 0.0f};
    MoverTranslate(m, &landed);
    // The rebound uses the uncut velocity: -10 with a bounce of 0.5 gives 5. The fall is over once
    // the rebound is no faster than one step of acceleration.
    m->velocity.y = -m->bounce * m->velocity.y;
    if (std::fabs(m->acceleration.y) < std::fabs(m->velocity.y)) return true;
    m->state = 2;
  }
  if (m->state == 2) {
    if (m->flags & MOVER_BOUNCE) Land(m);
    m->state = 3;
  }
  return false;
}

}  // namespace

void MoverTranslate(Mover* m, const Vec4* delta) {
  if (!m->unit || (m->flags & MOVER_NO_MOVE)) return;
  const Vec4 p = Add(m->unit->position, *delta);
  ModelSetPos(m->unit, &p);
  for (ModelObject* f : m->followers)
    if (f) {
      const Vec4 q = Add(f->position, *delta);
      ModelSetPos(f, &q);
    }
}

void MoverTurn(Mover* m, const Vec4* delta) {
  if (!m->unit || (m->flags & MOVER_NO_TURN)) return;
  FrameObject* frame = Turned(m);
  Mtx44 before;
  // The inverse must be taken before the rotation changes, and relies on frame->world being
  // current. Followers only get a new position here; their own rotation is not set.
  MtxInverseAffine(&frame->world, &before);
  frame->rotation = Vec4{MathWrapAngle(frame->rotation.x + delta->x), MathWrapAngle(frame->rotation.y + delta->y),
                         MathWrapAngle(frame->rotation.z + delta->z), frame->rotation.w};
  m->unit->Update();
  // Each follower is carried round by the turn itself: out of the old frame, into the new one.
  Mtx44 carry;
  MtxMul(&frame->world, &before, &carry);
  for (ModelObject* f : m->followers)
    if (f) {
      Vec4 q;
      MtxApplyPoint(&carry, &f->position, &q);
      q.w = 1.0f;
      ModelSetPos(f, &q);
    }
}

void MoverMoveTo(Mover* m, const Vec4* point) {
  if (!m->unit) return;
  const Vec4 d = Sub(*point, m->unit->position);
  MoverTranslate(m, &d);
}

void MoverTurnTo(Mover* m, const Vec4* rotation) {
  if (!m->unit) return;
  const Vec4 d = Sub(*rotation, Turned(m)->rotation);
  MoverTurn(m, &d);
}

void MoverPlaceAtStart(Mover* m) {
  MoverMoveTo(m, &m->startPosition);
  MoverTurnTo(m, &m->startRotation);
}

void MoverFinish(Mover* m) {
  MoverMoveTo(m, &m->endPosition);
  MoverTurnTo(m, &m->endRotation);
}

void MoverStop(Mover* m) {
  MoverPlaceAtStart(m);
  m->state = 0;
}

void MoverAttach(Mover* m, ModelObject* unit, uint8_t flags) {
  m->unit = unit;
  // The flags go in first because Turned reads them to choose whose rotation becomes the base.
  m->flags = flags;
  if (!unit) return;
  // A later begin call without a new attach starts from this pose, not from where the unit then
  // stands.
  m->basePosition = unit->position;
  m->baseRotation = Turned(m)->rotation;
  m->baseRotation.w = 0.0f;
  unit->flags |= UNIT_MOVER_ATTACHED;
}

void MoverBegin(Mover* m, uint32_t frames, const Vec4* positionOffset, const Vec4* rotationOffset, float accelPercent,
                float decelPercent, uint8_t flags) {
  m->frames = frames;
  // This replaces the flags as a whole, so a MoverSetParams shake has to be set after the begin
  // call.
  m->flags = flags;
  m->kind = MOVER_KIND_EASED;
  m->state = 0;
  m->frame = 0;
  m->positionOffset = positionOffset ? *positionOffset : Vec4{0, 0, 0, 0};
  m->rotationOffset = rotationOffset ? *rotationOffset : Vec4{0, 0, 0, 0};
  // The given shares are kept apart because PlanEased may rescale the working pair and
  // MoverSetReverse picks from the originals.
  m->accelShare = m->givenAccelShare = accelPercent * 0.01f;
  m->decelShare = m->givenDecelShare = decelPercent * 0.01f;
  Poses(m);
  MoverPlaceAtStart(m);
}

void MoverStart(Mover* m, ModelObject* unit, uint32_t frames, const Vec4* positionOffset, float accelPercent,
                float decelPercent) {
  MoverAttach(m, unit, MOVER_NO_TURN);
  MoverBeginMove(m, frames, positionOffset, accelPercent, decelPercent);
}

void MoverStartEx(Mover* m, ModelObject* unit, uint32_t frames, const Vec4* rotationOffset, float accelPercent,
                  float decelPercent, uint8_t flags) {
  MoverAttach(m, unit, flags | MOVER_NO_MOVE);
  MoverBeginTurn(m, frames, rotationOffset, accelPercent, decelPercent, flags);
}

void MoverStartFull(Mover* m, ModelObject* unit, uint32_t frames, const Vec4* positionOffset,
                    const Vec4* rotationOffset, float accelPercent, float decelPercent, uint8_t flags) {
  MoverAttach(m, unit, flags);
  MoverBegin(m, frames, positionOffset, rotationOffset, accelPercent, decelPercent, flags);
}

void MoverBeginMove(Mover* m, uint32_t frames, const Vec4* positionOffset, float accelPercent, float decelPercent) {
  MoverBegin(m, frames, positionOffset, nullptr, accelPercent, decelPercent, MOVER_NO_TURN);
}

void MoverBeginTurn(Mover* m, uint32_t frames, const Vec4* rotationOffset, float accelPercent, float decelPercent,
                    uint8_t flags) {
  MoverBegin(m, frames, nullptr, rotationOffset, accelPercent, decelPercent, flags | MOVER_NO_MOVE);
}

void MoverStartDrop(Mover* m, ModelObject* unit, const Vec4* initialVelocity, float gravity, float dropHeight,
                    float bounce) {
  // Without a unit the earlier attachment and its base pose stay in use.
  if (unit) MoverAttach(m, unit, 0);
  MoverBeginDrop(m, initialVelocity, gravity, dropHeight, bounce);
}

void MoverBeginDrop(Mover* m, const Vec4* initialVelocity, float gravity, float dropHeight, float bounce) {
  m->state = 0;
  m->frame = 0;
  m->positionOffset = Vec4{0, dropHeight, 0, 0};
  m->rotationOffset = Vec4{0, 0, 0, 0};
  m->acceleration = Vec4{0, gravity, 0, 0};
  m->kind = MOVER_KIND_FALL;
  m->flags = MOVER_BOUNCE;
  m->velocity = initialVelocity ? *initialVelocity : Vec4{0, 0, 0, 0};
  m->velocity.w = 0.0f;
  m->bounce = bounce;
  Poses(m);
  MoverPlaceAtStart(m);
}

void MoverSetReverse(Mover* m, int on) {
  m->reverse = on == 1;
  m->state = 0;
  m->frame = 0;
  if (m->reverse) {
    // The ramps trade places to mirror the move: 20 % in and 40 % out become 40 % in and 20 % out.
    m->accelShare = m->givenDecelShare, m->decelShare = m->givenAccelShare;
  } else {
    m->accelShare = m->givenAccelShare, m->decelShare = m->givenDecelShare;
  }
  Poses(m);
  MoverPlaceAtStart(m);
}

void MoverSetParams(Mover* m, uint16_t stepsIn, uint16_t stepsOut, float factorIn, float factorMiddle,
                    float factorOut) {
  m->flags |= MOVER_SHAKE;
  m->shakeStepsIn = stepsIn, m->shakeStepsOut = stepsOut;
  m->shakeFactors[0] = factorIn, m->shakeFactors[1] = factorMiddle, m->shakeFactors[2] = factorOut;
}

bool MoverStep(Mover* m) {
  if (!m || !m->unit) return false;
  switch (m->kind) {
    case MOVER_KIND_EASED: return StepEased(m);
    case MOVER_KIND_FALL: return StepFall(m);
    default: return true;
  }
}

// ---- Slides ------------------------------------------------------------------------------------

void UnitSlideInit(UnitSlide* s) {
  s->unit = nullptr;
  s->framesLeft = UNIT_SLIDE_IDLE;
}

void UnitSlideStart(UnitSlide* s, ModelObject* unit, const Vec4* targetPosition, const Vec4* targetRotation,
                    uint8_t frames) {
  s->unit = unit;
  s->targetPosition = *targetPosition;
  s->targetRotation = *targetRotation;
  // The saved pose is the unit's own: saved as the target, the first track would carry the whole
  // way into the target and the slide would stand still.
  s->savedPosition = unit ? unit->position : *targetPosition;
  s->savedRotation = unit ? unit->rotation : *targetRotation;
  s->framesLeft = frames;
  // Root motion is switched off for the slide, since UnitSlideStep adds the root step to the
  // target itself.
  if (unit) unit->motion.playFlags &= ~MOT_PLAY_ROOT_MOTION;
}

void UnitSlideTrack(UnitSlide* s) {
  if (s->framesLeft == UNIT_SLIDE_IDLE || !s->unit) return;
  const ModelObject* u = s->unit;
  // Movement the unit got from elsewhere since the last step is passed on to the target, so the
  // slide does not undo it. Only UnitSlideStep renews the saved pose; a second call before it
  // would add the same movement twice.
  s->targetPosition = Add(s->targetPosition, Sub(u->position, s->savedPosition));
  s->targetRotation.y += u->rotation.y - s->savedRotation.y;
}

void UnitSlideStep(UnitSlide* s) {
  if (s->framesLeft == UNIT_SLIDE_IDLE || !s->unit) return;
  ModelObject* u = s->unit;
  Vec4 step, turn, moved;
  MotBlendSample(u, &u->motion, kSampleOnly, &step, &turn);
  MtxApplyVector(&u->world, &step, &moved);
  s->targetPosition = Add(s->targetPosition, moved);
  s->targetRotation = Vec4{s->targetRotation.x + turn.x, s->targetRotation.y + turn.y,
                           s->targetRotation.z + turn.z, s->targetRotation.w};
  if (s->framesLeft > 0) {
    const float f = static_cast<float>(s->framesLeft);
    // Covering 1/f of what remains gives even steps: 100 units with 4 frames left go 25, then 75 /
    // 3 = 25, and f = 1 lands on the target.
    const Vec4 p = Add(u->position, Scale(Sub(s->targetPosition, u->position), 1.0f / f));
    ModelSetPos(u, &p);
    Vec4 r = u->rotation;
    r.y = MathWrapAngle(r.y + MathAngleStep(r.y, s->targetRotation.y, kMathPi / f));
    ModelSetRot(u, &r);
    if (--s->framesLeft == 0) {
      u->motion.playFlags |= MOT_PLAY_ROOT_MOTION;
      s->framesLeft = UNIT_SLIDE_IDLE;
    }
  } else {
    ModelSetPos(u, &s->targetPosition);
    ModelSetRot(u, &s->targetRotation);
  }
  // Saved after the slide's own move, so that UnitSlideTrack does not count it.
  s->savedPosition = u->position;
  s->savedRotation = u->rotation;
}
