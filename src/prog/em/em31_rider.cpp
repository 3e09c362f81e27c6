// Type 0x31's rider: the search for its walker, the seat on the walker's joint 1, its cries and breath,
// and its states 17 to 34 (most of them started by the walker, most ending in the idle state).
#include <algorithm>
#include <cmath>

#include "prog/em/em31.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/runtime/states/rank.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"

namespace {

// Drives the rider through its states: Em31RiderState links a walker if there is none, then hands
// the frame to the state held in routine[1]. A typical state starts its motion through Once on its
// first frame, steps it on later frames and falls back to idle when the motion has cycled.
// routine[2] is the step inside a state, and routine[3] an argument that often picks the motion or
// its side. The walker ends the rider's stun by setting EM31_PLACE_START, and reads back
// riderActive and the hit flag that a lash leaves. Sounds go through Em31RiderCry and
// Em31RiderBreath, which share one timer.
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION;
constexpr uint16_t kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
constexpr uint16_t kMirror1 = kPlay1 | MOT_PLAY_MIRRORED;
enum : int { kCryJoint = 11, kSeatJoint = 1, kCarryJoint = 82, kBreath = 33, kBlowSound = 42, kHoldSound = 40 };
enum : int { kRankMissed = 11 };
// Numbers for EmPackSlot. Throw passes 121 to 125 and 116 when it creates the object;
// Em31RiderDropCarried passes 124 and 126 when it lets the object go.
enum : uint32_t {
  kThrownModel = 121, kThrownTextures = 122, kThrownStart = 123, kThrownTravel = 124, kThrownRide = 125,
  kThrownLanding = 126, kThrownEvade = 116,
};
const char kThrownDraw[] = "XFile\\Obj\\obm\\obm8700.pmd";
// The joints a strike or a lash reaches with (the rider's limbs).
constexpr int kStrikeJoints[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 17, 32, 52, 28, 43, 58};

// Returned by reference, because the states move themselves on by assigning to it.
uint8_t& Step(Em31* r) { return r->routine[2]; }
uint8_t Argument(const Em31* r) { return r->routine[3]; }
void Idle(Em31* r, uint8_t argument = 0) { EmSetRoutine(r, EM_ROUTINE_NORMAL, EM31_RIDER_IDLE, 0, argument); }
// Any argument other than 0 mirrors the motion. The walker's stun passes 1 when its own motion is
// mirrored, so both bodies fall to the same side.
uint32_t Flags(const Em31* r, uint32_t plain) {
  return Argument(r) ? plain | MOT_PLAY_MIRRORED : plain;
}

// One eye with hits left is enough for false. A rider without a walker also gets false, so it
// keeps the plain idle.
bool Eyeless(const Em31* w) {
  if (!w) return false;
  for (const Em31Eye& e : w->eyes)
    if (e.hitsLeft > 0) return false;
  return true;
}

// The motion's end: back to idle with the argument.
void IdleAtEnd(Em31* r, uint16_t status, uint8_t argument = 0) {
  if (EmCycled(status)) Idle(r, argument);
}

// Play on the first frame and step after; the status of the step (0 in the first frame).
template <class F>
uint16_t Once(Em31* r, F&& start) {
  // start() runs instead of a step, so a new motion isn't advanced on the frame that starts it.
  // Per-run fields such as attackLanded are reset inside it for the same reason: it runs once for
  // each entry into the state.
  if (EmEnterStep(r)) {
    start();
    return 0;
  }
  return EmTypeStep(r);
}

// The carried object dropped where it is (slots 124 and 126).
void Drop(Em31* r) { Em31RiderDropCarried(r); }

// The rider's own hurt: a twentieth of its maximum, whatever the rank.
void HurtSelf(Em31* r) { r->hp = static_cast<int16_t>(std::max(0, r->hp - r->hpMax / 20)); }

// Steps 0 and 1 start motion 91 anew on each frame and step it once, which holds the rider at the
// motion's beginning until EM31_PLACE_START is set. Step 2 then starts the motion for good with
// its effects, and step 3 lets it run out into idle.
void Wait(Em31* r) {
  Em31WeakPoint(r, false);
  if (Step(r) <= 1) {
    EmTypePlay(r, 91, EM_NO_KEYS, 0, kPlay1);
    EmTypeStep(r);
    Step(r) = (r->placeFlags & EM31_PLACE_START) ? 2 : 1;
    return;
  }
  if (Step(r) == 2) {
    EmTypePlay(r, 91, EM_NO_KEYS, 0, kPlay1);
    Em31Effect(r, 36, nullptr, true);
    const Vec4 at = Em31Joint(r, 0);
    EmEffectSpawn(nullptr, -1, &at, nullptr, EM31_BANK, 37, 1, r->effectId, r);
    EmFlagSet(r, EM31_BIT_ACTIVE);
    Step(r) = 3;
    return;
  }
  IdleAtEnd(r, EmTypeStep(r));
}

// The look is 2 when the walker's eyes are all spent, 1 when it is reared, otherwise 0, and the
// spent eyes win over the rearing. The state has no end of its own.
void IdleState(Em31* r) {
  r->riderActive = 1;
  const Em31* w = Em31WalkerOf(r);
  const bool reared = w && (w->typeFlags & EM31_REARED), eyeless = Eyeless(w);
  const uint8_t look = eyeless ? 2 : (reared ? 1 : 0);
  // The look is compared on each frame, so a walker that rears or loses its last eye during the
  // idle changes the motion at once.
  if (EmEnterStep(r) || look != r->idleMotion) {
    const uint32_t motion = look == 2 ? 105 : (look == 1 ? 68 : 67);
    // Idle entered with an argument blends in over 0 instead of 10. HoldState, the default strike
    // and the swipe with argument 2 end that way.
    EmTypePlay(r, motion, EM_NO_KEYS, Argument(r) == 0 ? 10 : 0, kPlay5);
    r->idleMotion = look;
  } else {
    EmTypeStep(r);
  }
  // In idle the weak point is open just while the walker is reared or eyeless; the other states
  // set it for themselves.
  Em31WeakPoint(r, reared || eyeless);
  Em31RiderBreath(r);
}

// Serves the rearing (motion 97, weak point open) and the lowering (motion 98, weak point closed).
// A negative cry number means no cry.
void Simple(Em31* r, uint32_t motion, int cry, bool open) {
  const uint16_t s = Once(r, [&] {
    EmTypePlay(r, motion, EM_NO_KEYS, 3, kPlay1);
    if (cry >= 0) Em31RiderCry(r, cry, 2);
  });
  Em31WeakPoint(r, open);
  IdleAtEnd(r, s);
}

void Charge(Em31* r) {
  const uint16_t s = Once(r, [&] { EmTypePlay(r, 76, EM_NO_KEYS, 3, kPlay1); });
  // The frame is a fraction, so a window around 19 is tested instead of equality.
  if (EmTypeFrameWithin(r, 18.7f, 19.3f)) Em31RiderCry(r, 25, 2);
  Em31WeakPoint(r, false);
  IdleAtEnd(r, s);
}

// Argument 2 plays motion 101; 1 plays 102 mirrored, and other values play it plain. Only the 101
// variant passes 1 on to idle, which then starts without a blend.
void Swipe(Em31* r) {
  const uint8_t arg = Argument(r);
  const uint16_t s = Once(r, [&] {
    if (arg == 2) EmTypePlay(r, 101, EM_NO_KEYS, 0, kPlay1);
    else EmTypePlay(r, 102, EM_NO_KEYS, 10, arg == 1 ? kMirror1 : kPlay1);
    Em31RiderCry(r, 25, 2);
  });
  Em31WeakPoint(r, false);
  Em31RiderBreath(r);
  IdleAtEnd(r, s, arg == 2 ? 1 : 0);
}

// The strike and lash joints that the body has.
template <class F>
void EachLimb(Em31* r, F&& f) {
  // The table reaches up to joint 58, so the part count guards the lookup: with 50 parts, joints
  // 52 and 58 are skipped and the rest are used.
  for (int j : kStrikeJoints)
    if (j < r->partCount) f(Em31Joint(r, j));
}

// The argument is the direction the walker chose for its own stance. 1 and 4 are one motion and
// its mirror image, 2 and 3 another such pair, and 0 falls to the default.
void Strike(Em31* r) {
  const uint8_t arg = Argument(r);
  const uint16_t s = Once(r, [&] {
    switch (arg) {
      case 1: EmTypePlay(r, 72, 73, 3, kPlay1); break;
      case 2: EmTypePlay(r, 74, 75, 3, kPlay1); break;
      case 3: EmTypePlay(r, 74, 75, 3, kMirror1); break;
      case 4: EmTypePlay(r, 72, 73, 3, kMirror1); break;
      default: EmTypePlay(r, 70, 71, 3, kPlay1); break;
    }
    Em31Effect(r, 26);
    Em31RiderCry(r, 25, 2);
    // Cleared once per strike. If it is still 0 when the motion has cycled, the strike is reported
    // to the rank as a miss.
    r->attackLanded = 0;
  });
  if (EmTypeEvents(r) & EM31_EV1) {
    // Seats the rider on the walker's current joint and links its matrices again before any limb
    // is read. Without this the strike would be tested with joints from an earlier link.
    Em31RiderAttach(r);
    const Vec4 from = Em31Joint(r, 0);
    EachLimb(r, [&](const Vec4& at) { Em31StrikePlayer(r, at, from, arg == 0 ? 5 : 6); });
  }
  Em31WeakPoint(r, false);
  if (!EmCycled(s)) return;
  if (!r->attackLanded) GameRankEvent(kRankMissed);
  Idle(r, arg == 0 ? 1 : 0);
}

// Objects are knocked by each limb on each striking frame, but the player is hit once:
// attackLanded shuts out the remaining limbs. As Lash clears it only on entry, later loops of the
// same lash can't hit him again.
void LashAt(Em31* r, const Vec4& at, const Vec4& from) {
  Em31KnockObjects(r, at);
  if (r->attackLanded || !Em31Lands(5, at, from)) return;
  // This flag is what the walker reads to lengthen its attack pause or cut its heavy walk short.
  r->typeFlags |= EM31_HIT_PLAYER;
  r->attackLanded = 1;
  if (EnemyBase* p = Em31Player()) EmTypeSound(r, kBlowSound, &p->position);
  Em31HandPlayer(r, Em31PlayerKnockdown, 2);
  Em31ShakeAndRumble();
}

// The motion loops and the state doesn't return to idle by itself. It lasts until the routine is
// changed from outside, as when Em31HeavyWalk gives way to lowering or turning and the rider gets
// a new command.
void Lash(Em31* r) {
  r->riderActive = 1;
  const uint16_t s = Once(r, [&] {
    EmTypePlay(r, 99, 100, 3, kPlay5);
    Em31Effect(r, 26);
    r->attackLanded = 0;
  });
  if (EmTypeEvents(r) & EM31_EV1) {
    Em31RiderAttach(r);
    const Vec4 from = Em31Joint(r, 0);
    EachLimb(r, [&](const Vec4& at) { LashAt(r, at, from); });
  }
  if (EmTypeFrameWithin(r, 21.7f, 22.3f)) Em31RiderCry(r, 25, 2);
  // Counted per loop: each cycle that ends with no hit so far is a miss and starts effect 26 again
  // for the next one.
  if (EmCycled(s) && !r->attackLanded) {
    GameRankEvent(kRankMissed);
    Em31Effect(r, 26);
  }
  Em31WeakPoint(r, true);
}

// Brings the player into the rider's own frame and picks the motion by his distance along z: at
// 2500 it plays 103, at 3000 or more 87. The starting z of 1.0e6 makes a missing player count as
// far away.
void ReachLow(Em31* r) {
  const uint16_t s = Once(r, [&] {
    const EnemyBase* p = Em31Player();
    Mtx44 inv{};
    MtxInverseAffine(&r->world, &inv);
    Vec4 l{0, 0, 1.0e6f, 1};
    if (p) MtxApplyPoint(&inv, &p->position, &l);
    if (l.z < 3000.0f) EmTypePlay(r, 103, 104, 0, kPlay1);
    else EmTypePlay(r, 87, 88, 0, kPlay1);
    Em31RiderCry(r, 25, 2);
  });
  Em31WeakPoint(r, false);
  IdleAtEnd(r, s);
}

void HoldState(Em31* r, uint32_t motion, uint32_t keys) {
  // Written on each frame, the first included, so the timer is renewed for as long as the hold
  // lasts.
  r->hitRecord.timer = 2;
  const uint16_t s = Once(r, [&] {
    EmTypePlay(r, motion, keys, 0, kPlay1);
    const Vec4 at = Em31Joint(r, 0);
    EmTypeEffectAt(r, EM31_BANK, 33, at);
    EmTypeSound(r, kHoldSound, &at);
  });
  Em31WeakPoint(r, false);
  IdleAtEnd(r, s, 1);
}

void ReachHigh(Em31* r) {
  const uint16_t s = Once(r, [&] {
    EmTypePlay(r, 77, 78, 0, kPlay1);
    Em31RiderCry(r, 25, 2);
  });
  Em31WeakPoint(r, false);
  IdleAtEnd(r, s);
}

// The motion's events pace the throw: EV2 creates the object, EV1 lets go of it and EV4 brings a
// second cry. If EV2 and EV1 fall on the same frame, the object is created first and then
// released.
void Throw(Em31* r) {
  const uint16_t s = Once(r, [&] {
    EmTypePlay(r, 95, 96, 3, kPlay1);
    Em31RiderCry(r, 25, 2);
    r->attackLanded = 0;
  });
  const uint8_t ev = EmTypeEvents(r);
  Em31* w = Em31WalkerOf(r);
  // The empty-handle test keeps it to one object while EV2 stands for several frames. The object
  // appears 2500 along the walker's own z axis, so without a walker nothing is made.
  if ((ev & EM31_EV2) && w && !r->carriedObject.Get()) {
    EmObjectPort& objects = EmObjectPortGet();
    const Vec4 at = EmFramePoint(w, 0.0f, 0.0f, 2500.0f);
    ModelObject* o =
        objects.ObjCreateSimpleModel(EmPackSlot(r, kThrownModel), EmPackSlot(r, kThrownTextures), &at, &w->rotation);
    if (o) {
      ModelPmdAttach(kThrownDraw, o, nullptr, MODEL_PMD_CLASS_ROOM);
      objects.ObjKind31Start2(o, EmPackSlot(r, kThrownStart), EmPackSlot(r, kThrownTravel), EmPackSlot(r, kThrownRide),
                              EmPackSlot(r, kThrownEvade), EmBlock{});
      r->carriedObject.Set(o);
    }
  }
  // From here Em31RiderDropCarried finds nothing, so a flinch or stun later in the motion leaves
  // the thrown object alone.
  if (ev & EM31_EV1) r->carriedObject.Clear();
  if (ev & EM31_EV4) Em31RiderCry(r, 25, 2);
  Em31WeakPoint(r, false);
  IdleAtEnd(r, s);
}

void DropState(Em31* r) {
  r->typeFlags |= EM31_BUSY;
  const uint16_t s = Once(r, [&] {
    EmTypePlay(r, 69, EM_NO_KEYS, 3, kPlay1);
    Drop(r);
    r->weakPointDamage = 0;
    Em31RiderCry(r, 28, 2);
    r->placeFlags &= ~EM31_PLACE_START;
  });
  Em31WeakPoint(r, false);
  IdleAtEnd(r, s);
}

// Counts after testing, so effect 23 comes on counts 0, 3, 6 and so on, beginning with the first
// frame after a reset.
void StunStep3(Em31* r) {
  if (r->stateCount++ % 3 == 0) Em31Effect(r, 23);
}

// Even steps start a motion, odd ones run it. The fall is 0 and 1, the lying loop 2 and 3, the
// recovery 4 and 5. Steps 6 and 7 are the reaction to a weak point hit, which the walker starts
// and which leads back to the loop. Writhe and Em31::StaggerAfterCut enter at 2, past the fall.
void Stunned(Em31* r) {
  r->typeFlags |= EM31_BUSY;
  r->riderActive = 1;
  uint16_t s = 0;
  if (Step(r) % 2 == 1) s = EmTypeStep(r);
  switch (Step(r)) {
    case 0:
      EmTypePlay(r, 82, 83, 3, Flags(r, kPlay1));
      r->typeFlags &= ~EM31_STAGGER_HIT;
      r->typeFlags |= EM31_STUNNED_BEFORE;
      Drop(r);
      r->weakPointDamage = 0;
      Em31RiderCry(r, 28, 2);
      Em31WeakPoint(r, false);
      // Steps 3 and 7 take this flag as the sign that the stun is over, so one left from an
      // earlier start would end this stun as soon as the loop began.
      r->placeFlags &= ~EM31_PLACE_START;
      Step(r) = 1;
      return;
    case 1:
      if (!EmCycled(s)) return;
      // Cleared before step 2 opens the weak point, so that in step 4 effect 22 answers hits taken
      // after the fall.
      r->typeFlags &= ~EM31_WEAK_HIT_SINCE;
      r->riderBlend = 0;
      Step(r) = 2;
      return;
    case 2:
      EmTypePlay(r, 84, EM_NO_KEYS, r->riderBlend, Flags(r, kPlay5));
      Em31WeakPoint(r, true);
      r->stateCount = 0;
      Step(r) = 3;
      return;
    case 3:
      StunStep3(r);
      if (r->placeFlags & EM31_PLACE_START) Step(r) = 4;
      else Em31RiderBreath(r);
      return;
    case 4:
      EmTypePlay(r, 85, EM_NO_KEYS, 3, Flags(r, kPlay1));
      if (r->typeFlags & EM31_WEAK_HIT_SINCE) Em31Effect(r, 22);
      Em31WeakPoint(r, false);
      Step(r) = 5;
      return;
    case 5: IdleAtEnd(r, s); return;
    case 6:
      EmTypePlay(r, 81, EM_NO_KEYS, 3, Flags(r, kPlay1));
      Em31WeakPoint(r, true);
      Em31RiderCry(r, 28, 2);
      r->stateCount = 0;
      Step(r) = 7;
      return;
    default:
      StunStep3(r);
      // If the reaction cycles on the frame the flag arrives, the loop is entered first. The flag
      // stays set, so step 3 still goes on to 4.
      if (EmCycled(s)) {
        r->riderBlend = 0;
        Step(r) = 2;
      } else if (r->placeFlags & EM31_PLACE_START) {
        Step(r) = 4;
      }
      return;
  }
}

void Writhe(Em31* r) {
  r->typeFlags |= EM31_BUSY;
  r->riderActive = 1;
  const uint16_t s = Once(r, [&] {
    EmTypePlay(r, 86, EM_NO_KEYS, 3, Flags(r, kPlay1));
    Drop(r);
    Em31RiderCry(r, 28, 2);
    r->placeFlags &= ~EM31_PLACE_START;
  });
  Em31WeakPoint(r, true);
  if (!EmCycled(s)) return;
  // The loss comes at the motion's end. With hpMax 2000 it is 100, and a rider left with 60 stops
  // at 0.
  HurtSelf(r);
  // Enters the stun at its loop and keeps the argument, so the side stays the same. The walker's
  // recoil joins its own stun at step 2 in the same way.
  EmSetRoutine(r, EM_ROUTINE_NORMAL, EM31_RIDER_STUNNED, 2, Argument(r));
}

void FinishState(Em31* r) {
  r->typeFlags |= EM31_BUSY;
  uint16_t s = 0;
  if (Step(r) != 0) s = EmTypeStep(r);
  switch (Step(r)) {
    case 0:
      EmTypePlay(r, 84, EM_NO_KEYS, 0, kPlay1);
      r->weakPointDamage = 0;
      Step(r) = 1;
      break;
    case 1:
      // Leaves the loop at frame 41 or at the motion's end, whichever comes first; the walker's
      // finishing state uses the same test.
      if (EmCycled(s) || EmTypeFrameWithin(r, 40.7f, 41.3f)) {
        EmTypePlay(r, 128, EM_NO_KEYS, 0, kPlay1);
        Em31Effect(r, 48);
        Step(r) = 2;
      }
      break;
    case 2:
      // The delay of 150 instead of the usual 2 keeps the breath from covering this long cry.
      if (EmTypeFrameWithin(r, 77.7f, 78.3f)) Em31RiderCry(r, 31, 150);
      if (EmCycled(s)) {
        EmTypePlay(r, 85, EM_NO_KEYS, 0, kPlay1);
        Em31WeakPoint(r, false);
        Em31Effect(r, 53);
        Em31RiderCry(r, 55, 2);
        Step(r) = 3;
      }
      break;
    default:
      if (EmCycled(s)) {
        HurtSelf(r);
        Idle(r);
      }
      return;
  }
  // Tested after the switch, so the frame that moves on to step 3 already goes without breath.
  if (Step(r) <= 2) Em31RiderBreath(r);
}

// Steps 0, 2 and 4 each start one motion, and the walker's death puts the rider on the matching
// one. Step 5 keeps stepping the last motion for good. riderActive is cleared on each frame, which
// bars the walker from attacks that need its rider.
void Die(Em31* r) {
  r->riderActive = 0;
  uint16_t s = 0;
  if (Step(r) % 2 == 1) s = EmTypeStep(r);
  switch (Step(r)) {
    case 0:
      EmTypePlay(r, 92, EM_NO_KEYS, 0, kPlay1);
      r->hp = 0;
      Step(r) = 1;
      return;
    case 1:
    case 3:
      if (EmCycled(s)) ++Step(r);
      return;
    case 2:
      EmTypePlay(r, 93, EM_NO_KEYS, 0, kPlay1);
      Step(r) = 3;
      return;
    case 4:
      EmFlagClear(r, EM31_BIT_ACTIVE);
      EmTypePlay(r, 94, EM_NO_KEYS, 0, kPlay1);
      Step(r) = 5;
      return;
    default: return;
  }
}

}  // namespace

void Em31FindWalker(Em31* r) {
  if (Em31WalkerOf(r)) return;
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    // The live list holds enemies of other classes, for which the cast gives null; the variant is
    // read only after that test.
    auto* w = dynamic_cast<Em31*>(static_cast<EnemyBase*>(o));
    if (!w || w == r || !UnitIsLive(w) || w->id != Em31::kType || w->variant != EM31_WALKER) continue;
    // Both ends are set together, so each body can reach the other from this frame on.
    r->walker.Set(w);
    w->rider.Set(r);
    return;
  }
}

void Em31RiderAttach(Em31* r) {
  Em31* w = Em31WalkerOf(r);
  const ModelPart* seat = w ? ModelGetJoint(w, kSeatJoint) : nullptr;
  if (!seat) return ModelLinkPartMatrices(r);
  // The orientation comes wholly from the seat's matrix, so the rider's own angles are zeroed.
  r->rotation = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  Mtx44 scale{};
  MtxIdentity(&scale);
  scale.m[0] = r->scale.x, scale.m[5] = r->scale.y, scale.m[10] = r->scale.z;
  MtxMul(&seat->world, &scale, &r->world);
  // Elements 12 to 14 are the matrix's translation. Copying them keeps position in line with where
  // the rider is really drawn.
  r->position = Vec4{r->world.m[12], r->world.m[13], r->world.m[14], 1.0f};
  ModelLinkPartMatrices(r);
  const ModelPart* own = ModelGetJoint(r, kSeatJoint);
  ModelPart* carry = ModelGetJoint(w, kCarryJoint);
  // Must follow the linking, which works out the rider's joints for this frame. The walker's joint
  // 82 then carries the rider's joint 1.
  if (own && carry) {
    carry->world = own->world;
    carry->jointWorld = own->jointWorld;
  }
}

// One voice at a time: the running cry is stopped before its handle is overwritten, and the breath
// is silenced and held back by delay.
void Em31RiderCry(Em31* r, int index, int16_t delay) {
  if (r->variant != EM31_RIDER) return;
  EmTypeSoundStop(&r->loopSound);
  const Vec4 at = Em31Joint(r, kCryJoint);
  r->loopSound = EmTypeSound(r, index, &at);
  EmTypeSoundStop(&r->breathSound);
  r->breathTimer = delay;
}

void Em31RiderBreath(Em31* r) {
  if (!EmTimerRun(r->breathTimer)) return;
  r->breathTimer = 59;
  const Vec4 at = Em31Joint(r, kCryJoint);
  r->breathSound = EmTypeSound(r, kBreath, &at);
}

// The cue is read from the running motion, hence the test for motion data. While one of these cues
// is current, the breath is stopped and its timer put back to 2.
void Em31RiderCryCut(Em31* r) {
  if (r->variant != EM31_RIDER || !r->motion.data) return;
  const uint8_t cue = r->motion.current.soundCue;
  if ((cue >= 17 && cue <= 26) || cue == 29 || cue == 32 || cue == 56) {
    EmTypeSoundStop(&r->breathSound);
    r->breathTimer = 2;
  }
}

void Em31RiderDropCarried(Em31* r) {
  ModelObject* o = r->carriedObject.Get();
  if (!o) return;
  EmObjectPortGet().ObjKind31Attach(o, EmPackSlot(r, kThrownTravel), EmPackSlot(r, kThrownLanding));
  // With the handle cleared, a second call does nothing.
  r->carriedObject.Clear();
}

void Em31RiderState(Em31* r) {
  Em31FindWalker(r);
  switch (r->routine[1]) {
    case EM31_RIDER_WAIT: return Wait(r);
    case EM31_RIDER_IDLE: return IdleState(r);
    case EM31_RIDER_REAR: return Simple(r, 97, 25, true);
    case EM31_RIDER_LOWER: return Simple(r, 98, 55, false);
    case EM31_RIDER_CHARGE: return Charge(r);
    case EM31_RIDER_SWIPE: return Swipe(r);
    case EM31_RIDER_STRIKE: return Strike(r);
    case EM31_RIDER_LASH: return Lash(r);
    case EM31_RIDER_REACH_LOW: return ReachLow(r);
    case EM31_RIDER_HOLD_LOW: return HoldState(r, 89, 90);
    case EM31_RIDER_REACH_HIGH: return ReachHigh(r);
    case EM31_RIDER_HOLD_HIGH: return HoldState(r, 79, 80);
    case EM31_RIDER_THROW: return Throw(r);
    case EM31_RIDER_DROP: return DropState(r);
    case EM31_RIDER_STUNNED: return Stunned(r);
    case EM31_RIDER_WRITHE: return Writhe(r);
    case EM31_RIDER_FINISH: return FinishState(r);
    case EM31_RIDER_DIE: return Die(r);
    default: return;
  }
}
