// Type 0x31's eyes (their lids, look and wither), the weak points' markers, the damage of a hit, the
// two intakes (the rider keeps the pair's hit points) and the hit effects.
#include <cmath>

#include "prog/em/em31.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_pmd.h"

namespace {

// Runs the walker's eyes and settles the hits on both units of the pair. Em31EyeSetup fills the
// eyes from a table; Em31EyeStep then takes them through open, shut and withered and writes lid,
// depth, scale and look to the joints. Em31RiderTakeHits settles the rider's hits and leaves a
// weak point flag and a damage sum, which Em31WalkerTakeHits reads to make the walker flinch or
// stagger. The rider's hp is the pair's pool, and the walker's hp follows it. An eye's shut and
// hitsLeft decide both whether a hit on it counts and whether its marker shows.
constexpr float kLidShut = 3.1241395f;
constexpr float kLookStep = 0.7853982f;
enum : uint32_t { kMarkerModel = 5, kMarkerTextures = 6 };
enum : int { kCrySound = 45, kPlayerHead = 3, kEyeFirstEffect = 18 };
enum : int { kFleshFirst = 51, kFleshLast = 55, kRiderWeakJoint = 11 };
enum : int32_t { kEyeHitStun = 210, kKindStun = 90, kFlash = 90, kShutAfterHit = 900 };
enum : uint8_t { kKindBlind = 23, kKindKeep16 = 16 };
constexpr float kNear2 = 3.6e7f;

// The angle is the lid's turn when shut, in radians: 3.1241395 is 179 degrees. Its sign also tells
// Look which way to mirror the pitch, so a change of sign here affects both.
struct EyeRow {
  uint8_t lid, eye;
  float angle;
  int32_t hits;
};
constexpr EyeRow kEyes[EM31_EYES] = {{27, 26, kLidShut, 2}, {29, 28, -kLidShut, 2}, {31, 30, kLidShut, 1},
                                     {33, 32, -kLidShut, 1}};

// A busy walker keeps its eyes shut: EyeState ends the open time at once and holds back the
// reopening. The flash of a kind 23 hit works on the eyes through flashTimer here.
bool Busy(const Em31* w) { return (w->typeFlags & (EM31_DAMAGED | EM31_REARED | EM31_HOLDING)) || w->flashTimer > 0; }

int32_t ShutTime(uint8_t rank) {
  const uint32_t r = EmTypeRand();
  return rank < 4 ? static_cast<int32_t>(60 + r % 60) : static_cast<int32_t>(90 + r % 90);
}

void Cry(Em31* w, const Em31Eye& e) {
  const Vec4 at = Em31Joint(w, e.lidJoint);
  EmTypeSound(w, kCrySound, &at);
}

// Eases the eye by its state (0 to 5), the next states of this frame included.
void EyeState(Em31* w, Em31Eye& e) {
  const uint8_t rank = Em31Rank();
  // Opening, shutting and destroyed last until the next step only: each becomes its settled state
  // here, and the switch below eases that state in the same frame.
  if (e.state == EM31_EYE_OPENING) {
    Cry(w, e);
    e.timer = Em31EyeOpenTime(rank, EmTypeRand());
    e.state = EM31_EYE_OPEN;
  } else if (e.state == EM31_EYE_SHUTTING) {
    Cry(w, e);
    e.state = EM31_EYE_SHUT;
  } else if (e.state == EM31_EYE_DESTROYED) {
    e.state = EM31_EYE_WITHERED;
  }
  switch (e.state) {
    case EM31_EYE_OPEN:
      // The lid keeps 70% of its angle each frame, so a shut lid at 3.12 goes to 2.19, then 1.53,
      // toward 0. The scale closes in on 1 in the same way: 0.8 becomes 0.86.
      e.lid *= 0.7f;
      e.depth = 0.1f * e.openDepth + 0.9f * e.depth;
      e.scale = e.scale * 0.7f + 0.3f;
      e.shut = 0;
      if (Busy(w)) e.timer = 0;
      if (e.timer > 0) {
        --e.timer;
        return;
      }
      // The length of the coming shut time is drawn now, and the shutting step leaves it alone.
      // That lets Em31EyeTakeHit put its own, longer time in the timer with the same state change.
      e.timer = ShutTime(rank);
      e.state = EM31_EYE_SHUTTING;
      return;
    case EM31_EYE_SHUT:
      e.lid = 0.3f * e.lidAngle + 0.7f * e.lid;
      e.depth = 0.5f * e.shutDepth + 0.5f * e.depth;
      // The scale settles at 0.8, since 0.8 * 0.7 + 0.24 is 0.8 again.
      e.scale = e.scale * 0.7f + 0.24f;
      e.shut = 1;
      // While the walker is busy a running timer is drawn anew every frame, 90 to 179, so the
      // countdown begins when it is free again. This replaces the 900 frames after a hit too.
      if (Busy(w)) {
        if (e.timer == 0) e.state = EM31_EYE_OPENING;
        else e.timer = static_cast<int32_t>(90 + EmTypeRand() % 90);
        return;
      }
      if (EmTimerRun(e.timer)) e.state = EM31_EYE_OPENING;
      return;
    case EM31_EYE_WITHERED:
      e.lid *= 0.7f;
      // From full size the scale falls to 0.7, 0.49 and on, and meets the floor of 0.1 on the
      // seventh frame.
      e.scale = std::fmax(e.scale * 0.7f, 0.1f);
      e.shut = 0;
      return;
    default: return;
  }
}

// The eyeball turned toward the point 150 below the player's head, at most 45 degrees a frame.
void Look(Em31* w, Em31Eye& e, const Vec4* target) {
  ModelPart* eye = ModelGetJoint(w, e.eyeJoint);
  if (!eye) return;
  float yaw = e.yaw, pitch = e.pitch;
  // Without a target or a parent joint the last yaw and pitch are kept and written again.
  if (target && eye->parent) {
    Mtx44 inv{};
    // The target is taken into the parent joint's space, because the extra rotation is relative to
    // the parent; world angles would go wrong as soon as the walker turned or tilted.
    MtxInverseAffine(&eye->parent->world, &inv);
    Vec4 d{};
    MtxApplyPoint(&inv, target, &d);
    const float wantYaw = std::atan2(d.x, d.z);
    const float sign = e.lidAngle < 0.0f ? -1.0f : 1.0f;
    const float wantPitch = sign * std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z));
    const auto toward = [](float from, float to) {
      // Wrapping the difference makes the eye turn the short way round. A wanted yaw of 2.0 from 0
      // is reached in three frames: 0.785, 1.571, 2.0.
      const float step = MathWrapAngle(to - from);
      return from + std::fmax(-kLookStep, std::fmin(kLookStep, step));
    };
    yaw = toward(e.yaw, wantYaw), pitch = toward(e.pitch, wantPitch);
  }
  e.yaw = yaw, e.pitch = pitch;
  eye->extraRotation[0] = pitch, eye->extraRotation[1] = yaw, eye->extraRotation[2] = 0.0f;
  eye->partFlags |= PART_EXTRA_ROTATION;
}

// A hit shape numbers its joint one above the index ModelGetJoint takes, so joint 11 arrives as
// 12. Em31HitEye and Em31WalkerTakeHits allow for the same offset.
bool RiderWeakJointHit(const Em31* rider) {
  const HitShape* s = EmTypeHitShape(rider);
  return s && s->joint == kRiderWeakJoint + 1;
}

// ---- Hit effects ----------------------------------------------------------------------------------------

enum class Entry { Light, Medium, Heavy, Special, None, Default };
Entry EntryOf(uint8_t kind) {
  switch (kind) {
    case 5: case 6: case 9: case 10: case 13: case 15: case 18: case 19: case 21: case 24: case 28: case 40: case 41:
    case 44: case 45:
      return Entry::Light;
    case 7: case 8: case 33: return Entry::Medium;
    case 11: case 12: case 27: case 29: case 39: return Entry::Heavy;
    case 16: case 26: return Entry::Special;
    case 20: case 22: case 23: case 25: case 31: case 32: case 42: return Entry::None;
    default: return Entry::Default;
  }
}
// Effect numbers for each entry of EntryOf; a heavyExtra of -1 means the set has no extra effect.
struct EffectSet {
  int sound, light, mediumNear, mediumFar, heavy, heavyExtra, special, fallback;
};
constexpr EffectSet kArmour{3, 5, 5, 4, 6, -1, 7, 4};
constexpr EffectSet kFlesh{6, 9, 9, 8, 10, 11, 12, 8};
constexpr EffectSet kEyeSet{6, 1, 1, 0, 2, 13, 3, 0};

void HitEffect(Em31* u, const EffectSet& set) {
  const Vec4 root = Em31Joint(u, 0);
  EmTypeSound(u, set.sound, &root);
  int number = -1;
  switch (EntryOf(u->hitRecord.kind)) {
    case Entry::Light: number = set.light; break;
    case Entry::Medium: number = EmTypeHitNear(u) ? set.mediumNear : set.mediumFar; break;
    case Entry::Heavy:
      number = set.heavy;
      // One heavy hit in four adds the extra effect, and only if a hit position can be found.
      // Entry::None leaves the number at -1, so such a hit has its sound alone.
      if (set.heavyExtra >= 0 && EmTypeRand() % 4 == 0) {
        Vec4 at{};
        if (EmGetHitPos(u, &at, nullptr)) Em31EffectAt(u, set.heavyExtra, at);
      }
      break;
    case Entry::Special: number = set.special; break;
    case Entry::None: break;
    case Entry::Default: number = set.fallback; break;
  }
  if (number >= 0) EmSpawnHitEffect(u, EM31_BANK, number, 0, 0, 0);
}

// The damage of the hit on the walker: to the rider, a second time on an open eye; the walker's copy.
void WalkerDamage(Em31* w, bool openEye) {
  Em31* rider = Em31RiderOf(w);
  if (!rider) return;
  const int damage = Em31HitDamage(w);
  // Em31HitDamage has already cut the walker's damage to a fifth, so a hit of 100 costs the rider
  // 20, or 40 on an open eye.
  EmApplyDamageEx(rider, damage, 0, 0);
  if (openEye) EmApplyDamageEx(rider, damage, 0, 0);
  w->hp = rider->hp;
}

void Stagger(Em31* w, int32_t timer, uint8_t eye) {
  w->stunTimer = timer;
  // A walker stunned before goes into the stunned routine at once. Otherwise just the timer, the
  // eye and the flag are stored; the flag also makes Catch refuse a grab.
  if (w->typeFlags & EM31_STUNNED_BEFORE) EmSetRoutine(w, EM_ROUTINE_DAMAGE, EM31_STUNNED, 0, eye);
  w->staggerEye = eye;
  w->typeFlags |= EM31_STAGGER_HIT;
}

// The hit is taken: the state byte cleared, the timer byte 1 (0x11 for kind 16).
void ClearHit(Em31* u) {
  // The kind is left in place, since the damage, the effect and the stagger tests read it after
  // this call.
  u->hitRecord.state = 0;
  u->hitRecord.timer = u->hitRecord.kind == kKindKeep16 ? 0x11 : 1;
}

bool StaggerKind(uint8_t kind) {
  switch (kind) {
    case 13: case 18: case 19: case 41: case 42: case 45: return true;
    default: return false;
  }
}

}  // namespace

int32_t Em31EyeOpenTime(uint8_t rank, uint32_t r) {
  // The later tests override the earlier ones, so their order matters: rank 1 passes both of the
  // last two and must end with 250. Ranks above 6 get 60 to 119 frames, 4 to 6 get 90 to 179, 2
  // and 3 get 150 to 239, and 0 and 1 get 250 to 339.
  int32_t t = static_cast<int32_t>(90 + r % 90);
  if (rank > 6) t = static_cast<int32_t>(60 + r % 60);
  if (rank < 4) t = static_cast<int32_t>(150 + r % 90);
  if (rank < 2) t = static_cast<int32_t>(250 + r % 90);
  return t;
}

void Em31EyeSetup(Em31* w) {
  for (int i = 0; i < EM31_EYES; ++i) {
    Em31Eye& e = w->eyes[i];
    const EyeRow& r = kEyes[i];
    e.lidJoint = r.lid, e.eyeJoint = r.eye, e.lidAngle = r.angle, e.hitsLeft = r.hits;
    const ModelPart* lid = ModelGetJoint(w, r.lid);
    e.openDepth = lid ? lid->position.y : 0.0f;
    e.shutDepth = e.openDepth - 50.0f;
    e.depth = e.openDepth;
    e.state = EM31_EYE_OPEN, e.shut = 0;
    e.timer = static_cast<int32_t>(90 + EmTypeRand() % 90);
    e.lid = 0.0f, e.scale = 1.0f, e.yaw = e.pitch = 0.0f;
    // The walker's first EM31_EYES shapes belong to the eyes in table order; a destroyed eye's
    // shape is switched to kind 0 through this pointer.
    e.shape = &w->shapes[i];
  }
}

void Em31EyeStep(Em31* w) {
  const EnemyBase* p = Em31Player();
  Vec4 target{};
  const Vec4* look = nullptr;
  if (p) {
    const ModelPart* head = ModelGetJoint(const_cast<EnemyBase*>(p), kPlayerHead);
    // If the head joint is missing the player's position serves instead; with no player, look
    // stays null and the eyes hold their angles.
    target = head ? head->jointWorld : p->position;
    target.y -= 150.0f;
    look = &target;
  }
  for (Em31Eye& e : w->eyes) {
    EyeState(w, e);
    if (ModelPart* lid = ModelGetJoint(w, e.lidJoint)) lid->rotation.z = e.lid;
    if (ModelPart* eye = ModelGetJoint(w, e.eyeJoint)) {
      eye->position.y = e.depth;
      eye->scale = Vec4{e.scale, e.scale, e.scale, 1.0f};
    }
    Look(w, e, look);
  }
}

// Gives the index of the eye whose joint was hit, or -1 for no shape or another joint. It ignores
// whether the eye is shut or spent; Em31EyeTakeHit tests that.
int Em31HitEye(const Em31* w) {
  const HitShape* s = EmTypeHitShape(w);
  if (!s) return -1;
  for (int i = 0; i < EM31_EYES; ++i)
    if (w->eyes[i].eyeJoint + 1 == s->joint) return i;
  return -1;
}

// With consume false this just asks whether the hit counts and changes nothing. A withered eye has
// shut at 0, so the hitsLeft test is what rejects it.
bool Em31EyeTakeHit(Em31* w, bool consume) {
  const int i = Em31HitEye(w);
  if (i < 0) return false;
  Em31Eye& e = w->eyes[i];
  if (e.shut || e.hitsLeft <= 0) return false;
  if (!consume) return true;
  // An eye with two hits shuts for 900 frames on the first and is destroyed by the second; an eye
  // with one is destroyed at once.
  if (--e.hitsLeft >= 1) {
    e.state = EM31_EYE_SHUTTING;
    e.timer = kShutAfterHit;
  } else {
    e.hitsLeft = 0;
    if (e.shape) e.shape->kind = 0;
    e.state = EM31_EYE_DESTROYED;
  }
  return true;
}

// ---- Markers ---------------------------------------------------------------------------------------------

namespace {

const char kMarkersAbsent[] = "(the weak points' markers) is absent: none is shown";

ModelObject* Marker(Em31* u, int joint, float scale) {
  return EmTypeJointModel(u, kMarkerModel, kMarkerTextures, joint, scale, kMarkersAbsent);
}

}  // namespace

// The rider has a single marker on its weak joint, the walker one on each eye.
void Em31MarkerSetup(Em31* u) {
  if (u->variant == EM31_RIDER) {
    u->riderMarker.Set(Marker(u, kRiderWeakJoint, 1.3f));
    return;
  }
  for (Em31Eye& e : u->eyes) e.marker.Set(Marker(u, e.eyeJoint, 1.1f));
}

void Em31MarkerStep(Em31* u) {
  const bool on = StatFlagTest(EM31_STAT_MARKERS) && u->hp > 0;
  if (u->variant == EM31_RIDER) return EmTypeShowModel(u->riderMarker.Get(), on && Em31WeakPointOpen(u));
  for (Em31Eye& e : u->eyes) EmTypeShowModel(e.marker.Get(), on && e.hitsLeft > 0 && !e.shut);
}

// ---- Damage ---------------------------------------------------------------------------------------------

int Em31HitDamage(Em31* u) {
  const uint8_t kind = u->hitRecord.kind;
  if (kind == EM_KIND_WEAPON_MODE) return EM_DAMAGE_SPECIAL;
  const HitShape* s = EmTypeHitShape(u);
  // Kinds from 49 up do a fixed 100 before the division below; without a shape the hit counts as
  // far.
  const int damage = kind >= 49 ? 100 : EmGetDamage(u, kind, s && s->lastDistance[0] < kNear2);
  if (u->variant == EM31_RIDER && RiderWeakJointHit(u)) return damage;
  // Whatever misses the rider's weak joint does a fifth, rounded down, so a damage of 4 becomes 0.
  // The special damage returned above is not divided.
  return damage / 5;
}

void Em31RiderTakeHits(Em31* r) {
  if (r->hp <= 0 || !(r->hitRecord.state & EM_HIT_PENDING)) return;
  ClearHit(r);
  const int damage = Em31HitDamage(r);
  EmApplyDamageEx(r, damage, 0, 0);
  const bool weak = RiderWeakJointHit(r);
  if (weak) {
    // The sum and the flag are how the walker learns of the hit: Em31WalkerTakeHits compares the
    // sum with a twentieth of its hpMax.
    r->weakPointDamage += damage;
    r->typeFlags |= EM31_WEAK_HIT | EM31_WEAK_HIT_SINCE;
  }
  HitEffect(r, weak ? kFlesh : kArmour);
}

void Em31WalkerTakeHits(Em31* w) {
  if (w->hp <= 0) return;
  Em31* rider = Em31RiderOf(w);
  // The pair dies together: a rider without hit points takes the walker's away as well.
  if (rider && rider->hp <= 0) w->hp = 0;
  const bool busy = (w->typeFlags & (EM31_BUSY | EM31_HOLDING)) != 0;
  if (!busy && rider && (rider->typeFlags & EM31_WEAK_HIT)) {
    w->typeFlags &= ~EM31_REARED;
    w->raiseCooldown = 450;
    // With an hpMax of 6000 the rider's weak point must have lost 300 for a flinch; less gives a
    // stagger. The return leaves a hit pending on the walker for a later call.
    if (rider->weakPointDamage >= w->hpMax / 20) EmSetRoutine(w, EM_ROUTINE_DAMAGE, EM31_FLINCH);
    else Stagger(w, kEyeHitStun, 0);
    return;
  }
  if (!(w->hitRecord.state & EM_HIT_PENDING)) return;
  ClearHit(w);
  // Asked before anything is used up, because the damage and the effects need to know that the eye
  // was open when hit.
  const bool openEye = Em31EyeTakeHit(w, false);
  WalkerDamage(w, openEye);
  const HitShape* s = EmTypeHitShape(w);
  const int joint = s ? s->joint - 1 : -1;
  HitEffect(w, openEye ? kEyeSet : (joint >= kFleshFirst && joint <= kFleshLast ? kFlesh : kArmour));
  const int eye = Em31HitEye(w);
  if (openEye) Em31Effect(w, kEyeFirstEffect + eye);
  // A busy walker still takes damage and shows effects, but it does not react, and the eye loses
  // none of its hits.
  if (w->hp <= 0 || busy) return;
  // A hit on a shut or spent eye gives false here and goes on to the kind tests, like a hit on the
  // body.
  if (eye >= 0 && Em31EyeTakeHit(w, true)) return Stagger(w, kEyeHitStun, static_cast<uint8_t>(eye));
  const uint8_t kind = w->hitRecord.kind;
  if (StaggerKind(kind)) Stagger(w, kKindStun, 0);
  else if (kind == kKindBlind) w->flashTimer = kFlash;
}
