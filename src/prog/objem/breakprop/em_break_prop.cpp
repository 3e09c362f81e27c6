/*
 * Runs props that one hit or blast brings down: the hanging kind shatters and is marked destroyed
 * in its record, the other kind drops to the floor. Move takes the hit first and then steps the
 * state, so the break begins in the same frame. The event byte keeps the last stage reached, since
 * Move does not clear it. The place of the last prop brought down is one value shared by all of
 * them, overwritten by the next.
 */
#include "prog/objem/breakprop/em_break_prop.h"

#include <cmath>

#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/object/common/obj_calls.h"
#include "prog/object/etc/room_tint.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"

namespace {

constexpr float kPi = 3.1415927f;
enum : int { SOUND_SHATTER = 46, SHOT_EFFECT_BANK = 0, SHOT_EFFECT = 87 };

Vec4 g_lastPosition{0.0f, 0.0f, 0.0f, 1.0f};

float Between(float low, float high) { return low + (high - low) * MathRandF(); }
float Signed(float v) { return (MathRand() & 1u) ? -v : v; }

// Random phases and directions keep neighbouring props from swinging in step. The angles are
// radians: x and z move 3 to 4 degrees of phase a frame and swing 10 degrees, y moves 5 to 7 and
// swings 30. At 3 degrees a frame a full swing takes 120 frames.
void DrawSway(EmBreakProp* p) {
  for (float& phase : p->swayPhase) phase = MathRandSF() * kPi;
  p->swaySpeed[0] = Signed(Between(0.05235988f, 0.06981317f));
  p->swaySpeed[1] = Signed(Between(0.08726647f, 0.12217305f));
  p->swaySpeed[2] = Signed(Between(0.05235988f, 0.06981317f));
  p->swayAmplitude[0] = 0.17453292f, p->swayAmplitude[1] = 0.5235988f, p->swayAmplitude[2] = 0.17453292f;
}

void Shatter(EmBreakProp* p) {
  ObjemSetState(p, BREAK_PROP_BROKEN);
  ObjemEffect(p, p->effectBank, 0);
}

// A prop brought down takes no more hits.
void TakeHit(EmBreakProp* p) {
  // Both ways down set the hit points to 0, so this test keeps a second hit from restarting the
  // fall or the break.
  if (p->hp <= 0) return;
  // A blast is looked at before the pending hit and brings the prop down without the hit event,
  // the shot effect or the shatter sound.
  if (ObjemBlastAlert(p->position)) {
    p->hp = 0;
    if (p->variant == BREAK_PROP_HANGS) Shatter(p);
    else ObjemSetState(p, BREAK_PROP_FALLING);
    g_lastPosition = p->position;
    return;
  }
  uint8_t kind = 0;
  if (!ObjemTakePending(p, &kind) || ObjemIgnoredKind(kind)) return;
  p->event = BREAK_PROP_HIT;
  p->hp = 0;
  if (p->variant == BREAK_PROP_HANGS) {
    Shatter(p);
    ObjemRoomSound(p, SOUND_SHATTER);
  } else {
    Vec4 struck{}, turn{};
    // Without a hit position the effect gets a zero rotation. It is placed at the first part's
    // origin, not at the struck point.
    if (!EmGetHitPos(p, &struck, &turn)) turn = Vec4{};
    const Mtx44& m = p->parts ? p->parts->world : p->world;
    const Vec4 at{m.at(3, 0), m.at(3, 1), m.at(3, 2), 1.0f};
    ObjEffect(nullptr, -1, &at, &turn, SHOT_EFFECT_BANK, SHOT_EFFECT, 0, 0, p);
    ObjemSetState(p, BREAK_PROP_FALLING);
  }
  g_lastPosition = p->position;
}

// The sway of the first part (mode 1) or the unit's rotation on it (mode 2), before the parts are
// linked.
void Swing(EmBreakProp* p) {
  ModelPart* first = p->parts;
  if (!first || p->swingMode == BREAK_SWING_NONE) return;
  Mtx44& m = first->local;
  // The translation row is put back at the end, so the part turns about its own origin and stays
  // where it hangs, even when mode 2 replaces the whole matrix.
  const Vec4 keep{m.at(3, 0), m.at(3, 1), m.at(3, 2), m.at(3, 3)};
  if (p->swingMode == BREAK_SWING_SWAY) {
    MtxRotateX(&m, &m, std::sin(p->swayPhase[0]) * p->swayAmplitude[0]);
    MtxRotateZ(&m, &m, std::sin(p->swayPhase[2]) * p->swayAmplitude[2]);
    MtxRotateY(&m, &m, std::sin(p->swayPhase[1]) * p->swayAmplitude[1]);
    // Wrapping keeps the phase small, so a long swing loses no float precision.
    for (int i = 0; i < 3; ++i) p->swayPhase[i] = MathWrapAngle(p->swayPhase[i] + p->swaySpeed[i]);
  } else {
    MtxMakeRotXYZ(&m, &p->rotation);
  }
  m.at(3, 0) = keep.x, m.at(3, 1) = keep.y, m.at(3, 2) = keep.z, m.at(3, 3) = keep.w;
}

void Parts(EmBreakProp* p) {
  if (p->parts) {
    // The order matters: Swing turns the local matrix just calculated, and linking then carries
    // the turn into the world matrices. On a matrix left from the last frame the turns would pile
    // up.
    ModelCalcPartMatrices(p);
    Swing(p);
    ModelLinkPartMatrices(p);
  }
  ModelVolumeRefresh(p);
}

void Static(EmBreakProp* p) {
  if (p->routine[2] == 0) p->Update(), p->routine[2] = 1;
  p->flags |= OBJEM_FLAG_REST;
}

void Hanging(EmBreakProp* p) {
  p->CalcMatrix();
  Parts(p);
}

void Following(EmBreakProp* p) {
  ObjemCarryMatrix(p, p->target.Get(), p->joint, p->keepScale != 0);
  Parts(p);
}

void Falling(EmBreakProp* p) {
  switch (p->routine[2]) {
    case 0:
      // The fall starts from the world matrix, so a prop carried on a joint drops from where it
      // was carried.
      p->position = Vec4{p->world.at(3, 0), p->world.at(3, 1), p->world.at(3, 2), 1.0f};
      MtxToEulerXYZ(&p->world, &p->rotation);
      p->fallVelocity = Vec4{0.0f, -10.0f, 0.0f, 0.0f};
      p->routine[2] = 1;
      break;
    case 1: {
      // The speed grows before the move, so the steps are 20, 30, 40. From 30 above the floor the
      // first step leaves 10, and the second would end 20 below, so the prop is set on the floor.
      // Ending exactly level does not count as landed until the next step.
      p->fallVelocity.y -= 10.0f;
      // The floor is looked up before the move, while the prop is still above it.
      const float floor = HitGetFloorY(&HitSysEat, &p->position, nullptr, 0.0f, 100000.0f, 0);
      p->position.x += p->fallVelocity.x, p->position.y += p->fallVelocity.y, p->position.z += p->fallVelocity.z;
      if (floor > p->position.y) {
        p->position.y = floor;
        p->event = BREAK_PROP_LANDED;
        p->routine[2] = 2;
      }
      p->Update();
      break;
    }
    default: p->flags |= OBJEM_FLAG_REST; break;
  }
}

void Broken(EmBreakProp* p) {
  if (p->routine[2] == 0) {
    p->event = BREAK_PROP_SHATTERED;
    p->flags &= ~OBJEM_FLAG_DRAWN;
    p->hp = 0;
    // The mark is what EmBreakPropCreate reads to keep a destroyed prop from coming back whole.
    ObjemRecordMark(p->record, OBJEM_RECORD_DESTROYED);
    p->routine[2] = 1;
  }
  p->flags |= OBJEM_FLAG_REST;
}

}  // namespace

EmBreakProp* BreakPropOf(EnemyBase* unit) {
  return unit && UnitIsLive(unit) ? dynamic_cast<EmBreakProp*>(unit) : nullptr;
}

EnemyBase* EmBreakPropCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int kind,
                             int record) {
  auto* p = static_cast<EmBreakProp*>(ObjemTake(OBJEM_BREAK_PROP, false, data, position, rotation));
  if (!p) return nullptr;
  p->variant = static_cast<uint8_t>(kind);
  p->flags |= OBJEM_FLAG_REST;
  EtcApplyTint(p, 4);
  p->effectBank = OBJEM_BANK_NONE;
  const bool hangs = kind == BREAK_PROP_HANGS;
  p->width = hangs ? 100.0f : 200.0f, p->height = hangs ? 200.0f : 300.0f, p->depth = hangs ? 10.0f : 200.0f;
  HitBodyInit(&p->body, 0.0f, 0.0f, 0.0f, 700.0f, 400.0f, 500, 500.0f, 0, 2, 0);
  HitBodySetMode(&p->body, 3);
  p->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  // The padding of 50 makes even the thin hanging prop easy to hit: a depth of 10 gives 10 / 2 +
  // 50 = 55.
  HitShapeInitEx(p, 0.0f, hangs ? -1000.0f : -p->height / 2.0f, 0.0f, p->width / 2.0f + 50.0f, p->height,
                 p->depth / 2.0f + 50.0f, hangs ? 1 : 0, 1);
  p->hp = p->hpMax = OBJEM_HP_FULL;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{1000.0f, 1000.0f, 0.0f, 1.0f};
  ModelVolumeSet(&p->volume, 0, 0, &centre, &size, 0);
  EmFlagSet(p, OBJEM_STATE_HITTABLE);
  DrawSway(p);
  if (hangs) {
    p->record = static_cast<uint8_t>(record);
    // A prop already destroyed starts with no hit points and goes straight to the broken state, so
    // it vanishes without the shatter effect.
    if (const uint16_t* word = ObjemRecordWord(record); word && (*word & OBJEM_RECORD_DESTROYED)) p->hp = 0;
  }
  ObjemSetState(p, p->hp <= 0 ? BREAK_PROP_BROKEN : hangs ? BREAK_PROP_HANGING : BREAK_PROP_STATIC);
  return p;
}

void EmBreakProp::Move() {
  TakeHit(this);
  flags &= ~OBJEM_FLAG_REST;
  if (routine[0] == EM_ROUTINE_INIT) ObjemSetState(this, BREAK_PROP_STATIC);
  if (routine[0] != EM_ROUTINE_NORMAL) return;
  switch (routine[1]) {
    case BREAK_PROP_STATIC: Static(this); break;
    case BREAK_PROP_HANGING: Hanging(this); break;
    case BREAK_PROP_FOLLOWING: Following(this); break;
    case BREAK_PROP_FALLING: Falling(this); break;
    case BREAK_PROP_BROKEN: Broken(this); break;
    default: break;
  }
}

void EmBreakPropSetEffectBank(EnemyBase* prop, int bank) {
  if (EmBreakProp* p = BreakPropOf(prop)) p->effectBank = static_cast<uint8_t>(bank);
}

int EmBreakPropGetState(const ModelObject* prop) {
  // This returns the last event, not the routine state; 0 also stands for null, a dead unit or
  // another class.
  const auto* p = prop && UnitIsLive(prop) ? dynamic_cast<const EmBreakProp*>(prop) : nullptr;
  return p ? p->event : 0;
}

void EmBreakPropAttach(EnemyBase* prop, ModelObject* unit, int joint, int keepScale) {
  EmBreakProp* p = BreakPropOf(prop);
  if (!p) return;
  // The prop can still be hit while carried; falling then replaces the following state and so lets
  // go of the joint.
  p->target.Set(unit);
  p->joint = joint;
  p->keepScale = keepScale ? 1 : 0;
  p->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
  ObjemSetState(p, BREAK_PROP_FOLLOWING);
}

void EmBreakPropSetSwingMode(EnemyBase* prop, int mode) {
  if (EmBreakProp* p = BreakPropOf(prop)) p->swingMode = static_cast<uint8_t>(mode);
}

void EmBreakPropSetSwing(EnemyBase* prop, const float amplitudes[3], const float speeds[3]) {
  EmBreakProp* p = BreakPropOf(prop);
  if (!p) return;
  // Both arrays run x, y, z. Creation draws its own values, so call this afterwards; the random
  // phases stay, and the values count only in the sway mode.
  for (int i = 0; i < 3; ++i) p->swayAmplitude[i] = amplitudes[i], p->swaySpeed[i] = speeds[i];
}

// The reference is to the shared value, so copy it if it must outlast the next prop brought down.
const Vec4& EmBreakPropLastPosition() { return g_lastPosition; }
