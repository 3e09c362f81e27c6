// Type 0x31's damage states (flinch, stunned, recoil, the finishing sequence), its death, and the ten
// operations room 0x332 calls (slots 9 to 18).
#include <cmath>

#include "prog/em/em31.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

// Runs what happens to the walker when it is staggered, finished or killed, and offers the room
// calls that start these states from outside. Em31RunDamage and Em31RunDie pass the walker to a
// table of states and turn a rider away, since the rider follows by commands from these states. In
// the longer states even steps start a motion and odd steps run it, which lets a caller enter in
// the middle by naming an even step. Damage ends in Em31AfterDamage, while death stays in its last
// step.
constexpr float kPi = kMathPi;
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION;
constexpr uint16_t kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
constexpr uint16_t kMirror1 = kPlay1 | MOT_PLAY_MIRRORED;
constexpr uint16_t kMirror5 = kPlay5 | MOT_PLAY_MIRRORED;
// The motion's camera channels drive the event camera (with the root motion), or are ignored.
enum : int { kPromptBucket = 11, kFinishCaption = 25, kWalkAfterDamage = 10 };
enum : uint8_t { kDarkest = 48 };

uint8_t& Step(Em31* u) { return u->routine[2]; }
// The side is an eye number from the stun or 0 or 1 from the recoil. Eyes 0 and 1 share motion 42
// and eyes 2 and 3 motion 44, the odd one mirrored in each pair.
bool Mirrored(uint8_t side) { return side == 1 || side == 3; }
// The rider's weak point damage that ends a stun: 100 for a walker with hpMax 2000.
int32_t Threshold(const Em31* w) { return w->hpMax / 20; }

bool RiderWeakHit(const Em31* w) {
  const Em31* r = Em31RiderOf(w);
  return r && (r->typeFlags & EM31_WEAK_HIT);
}

// The finishing prompt while the player stands within 7500 and 100 in height.
void OfferFinish(Em31* w) {
  const EnemyBase* p = Em31Player();
  // EmFlatDist2 leaves out the height, which is why that is tested separately.
  if (!p || !EmWithin(EmFlatDist2(p->position, w->position), 7500.0f) ||
      std::fabs(p->position.y - w->position.y) > 100.0f)
    return;
  ActionPromptAdd(g_ActionPrompts, kFinishCaption, kPromptBucket, Em31FinishPrompt, w, 0, 1, PROMPT_CALL, 0);
}

// The stun's count: down while it runs, with the prompt; true once it has run out.
bool StunOver(Em31* w) {
  // A count of 210 gives false, with the prompt, on 210 calls and true on the next.
  if (w->stunTimer <= 0) return true;
  --w->stunTimer;
  OfferFinish(w);
  return false;
}

// Lowers the first channel by one per call and copies it to the other two, so the body turns grey
// as it darkens. From 128 it takes 80 calls to reach 48; a value already at or below 48 isn't
// lowered.
void Darken(EnemyBase* u) {
  for (ModelData* node = u->dataList; node; node = node->nextNode) {
    if (node->colour[0] > kDarkest) node->colour[0] = static_cast<uint8_t>(node->colour[0] - 1);
    node->colour[1] = node->colour[2] = node->colour[0];
  }
}

void Flinch(Em31* w) {
  w->typeFlags |= EM31_BUSY;
  if (EmEnterStep(w)) {
    EmTypePlay(w, 40, 41, 3, kPlay1);
    Em31Command(w, EM31_RIDER_DROP);
    w->typeFlags &= ~EM31_REARED;
    return;
  }
  if (EmCycled(EmTypeStep(w))) Em31AfterDamage(w);
}

// Steps 0 and 1 are the fall, 2 and 3 the loop in which the count runs, 4 and 5 the recovery. A
// weak point hit leads from 3 to 6 and 7 and back to 2.
void Stunned(Em31* w) {
  w->typeFlags |= EM31_BUSY;
  Em31* r = Em31RiderOf(w);
  uint16_t s = 0;
  if (Step(w) % 2 == 1) s = EmTypeStep(w);
  const uint8_t side = w->routine[3];
  switch (Step(w)) {
    case 0: {
      // Must be read before EM31_STUNNED_BEFORE is set below: the first stun plays with the event
      // camera, later ones without.
      const uint32_t flags = (w->typeFlags & EM31_STUNNED_BEFORE) ? uint32_t{MOT_PLAY_NO_CAMERA} : uint32_t{EM31_PLAY_CAMERA};
      w->typeFlags &= ~(EM31_STAGGER_HIT | EM31_BUSY);
      w->typeFlags |= EM31_BUSY | EM31_STUNNED_BEFORE;
      const uint8_t eye = w->staggerEye;
      // Kept as the argument, so steps 2 and 4 mirror their motions like the fall.
      w->routine[3] = eye;
      const bool mirrored = Mirrored(eye);
      const uint32_t play = mirrored ? flags | MOT_PLAY_MIRRORED : flags;
      if (eye >= 2) EmTypePlay(w, 44, EM_NO_KEYS, 3, play);
      else EmTypePlay(w, 42, 43, 3, play);
      Em31Command(w, EM31_RIDER_STUNNED, mirrored ? 1 : 0);
      w->typeFlags &= ~EM31_REARED;
      Step(w) = 1;
      return;
    }
    case 1:
      if (EmCycled(s)) Step(w) = 2;
      return;
    case 2:
      EmTypePlay(w, 46, EM_NO_KEYS, 3, Mirrored(side) ? kMirror5 : kPlay5);
      Step(w) = 3;
      return;
    case 3:
    case 7:
      // With a threshold of 100, total damage of 60 in step 3 starts the reaction, while 100
      // empties the count, so the stun ends. In step 7 a smaller hit doesn't start the reaction
      // again.
      if (RiderWeakHit(w)) {
        if (r->weakPointDamage < Threshold(w) && Step(w) == 3) {
          Step(w) = 6;
          return;
        }
        if (r->weakPointDamage >= Threshold(w)) w->stunTimer = 0;
      }
      if (Step(w) == 7 && EmCycled(s)) {
        Step(w) = 2;
        return;
      }
      // Step 7 counts down as well, so the stun can run out in the middle of a reaction.
      if (StunOver(w)) Step(w) = 4;
      return;
    case 4:
      EmTypePlay(w, 47, 48, 3, Mirrored(side) ? kMirror1 : kPlay1);
      // Tells the rider to leave its own loop, so the two recover together.
      if (r) r->placeFlags |= EM31_PLACE_START;
      Step(w) = 5;
      return;
    case 5:
      if (EmCycled(s)) Em31AfterDamage(w);
      return;
    default:
      EmTypePlay(w, 53, EM_NO_KEYS, 3, Em31Mirrored(w) ? kMirror1 : kPlay1);
      // Passes the rider's present argument back to it, so only its step changes and its side is
      // kept.
      if (r) Em31RiderTo(r, EM31_RIDER_STUNNED, r->routine[3], 6);
      Step(w) = 7;
      return;
  }
}

// Argument 0 plays the motion plain and 1 mirrored, and the rider gets the same side for its
// writhing.
void Recoil(Em31* w) {
  w->typeFlags |= EM31_BUSY;
  const uint8_t side = w->routine[3];
  if (EmEnterStep(w)) {
    EmTypePlay(w, 49, EM_NO_KEYS, 3, side ? kMirror1 : kPlay1);
    Em31Command(w, EM31_RIDER_WRITHE, side ? 1 : 0);
    w->typeFlags &= ~EM31_REARED;
    EmTypeCollision(w, true);
    return;
  }
  if (!EmCycled(EmTypeStep(w))) return;
  // The stun is entered past its fall, so its count is set here and the side handed on.
  w->stunTimer = 210;
  EmSetRoutine(w, EM_ROUTINE_DAMAGE, EM31_STUNNED, 2, side);
}

void FinishState(Em31* w) {
  w->typeFlags |= EM31_HOLDING;
  w->hitRecord.timer = 2;
  uint16_t s = 0;
  if (Step(w) % 2 == 1) s = EmTypeStep(w);
  switch (Step(w)) {
    case 0:
      // Collision stays off from the move to the fixed place through the first motion. Step 2
      // turns it on again, so a new way out of this state before then must do it too.
      EmTypeCollision(w, false);
      Em31SnapToFloor(w, true);
      EmTypePlay(w, 46, EM_NO_KEYS, 0, kPlay1);
      Em31HandPlayer(w, Em31PlayerFinish);
      Em31Command(w, EM31_RIDER_FINISH);
      Step(w) = 1;
      return;
    case 1:
      // The same limits as in the rider's finishing state: the motion's end or frame 41.
      if (EmCycled(s) || EmTypeFrameWithin(w, 40.7f, 41.3f)) Step(w) = 2;
      return;
    case 2:
      EmTypePlay(w, 127, EM_NO_KEYS, 0, kPlay1);
      EmTypeCollision(w, true);
      Step(w) = 3;
      return;
    case 3:
      if (EmCycled(s)) Step(w) = 4;
      return;
    case 4:
      EmTypePlay(w, 47, EM_NO_KEYS, 0, kPlay1);
      Step(w) = 5;
      return;
    default:
      if (EmCycled(s)) Em31AfterDamage(w);
      return;
  }
}

// The death's places: the first, then the second (steps 2 and 4), with 0 hit points.
void DeathPlace(Em31* w, bool first) {
  w->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
  // The two places are fixed points of the room, so the walker dies there wherever it stood
  // before.
  Em31PlaceAt(w, first ? Vec4{-52850.0f, 17500.0f, 67000.0f, 1.0f} : Vec4{-53000.0f, 17500.0f, 68000.0f, 1.0f}, 0.0f);
  w->hp = 0;
}

// Steps 0, 2 and 4 can each be the first one run, as the room has calls for them. Each therefore
// sets the place, the hit points and the rider's step itself instead of relying on the step
// before.
void DieState(Em31* w) {
  Em31* r = Em31RiderOf(w);
  Em31ReleaseFinishObject(w);
  // Em31::Die sets this flag. It selects the richer effects in step 2 and the darkening in steps 3
  // and 4.
  const bool effects = (w->typeFlags & EM31_DYING) != 0;
  uint16_t s = 0;
  if (Step(w) % 2 == 1) s = EmTypeStep(w);
  switch (Step(w)) {
    case 0:
      DeathPlace(w, true);
      EmTypePlay(w, 64, EM_NO_KEYS, 0, kPlay1);
      Em31RiderTo(r, EM31_RIDER_DIE, 0, 0);
      Step(w) = 1;
      return;
    case 1:
      if (EmCycled(s)) Step(w) = 2;
      return;
    case 2:
      DeathPlace(w, false);
      EmTypePlay(w, 65, EM_NO_KEYS, 0, kPlay1);
      Em31RiderTo(r, EM31_RIDER_DIE, 0, 2);
      Em31PropsDetach(w);
      if (effects) {
        Em31Effect(w, 42, nullptr, true);
        Em31Effect(w, 45, nullptr, true);
        if (r) Em31Effect(w, 50, r, true);
      } else {
        Em31Effect(w, 46, nullptr, true);
        if (r) Em31Effect(w, 47, r, true);
      }
      // Holds back the darkening: it starts once this count has run out and then goes one shade
      // per frame.
      w->stateCount = 90;
      Step(w) = 3;
      return;
    case 3:
      if (effects && EmTimerRun(w->stateCount)) {
        Darken(w);
        if (r) Darken(r);
      }
      if (!EmCycled(s)) return;
      Em31KillEffects(w);
      EmFlagClear(w, EM31_BIT_ACTIVE);
      Step(w) = 4;
      return;
    case 4:
      DeathPlace(w, false);
      EmTypePlay(w, 66, EM_NO_KEYS, 0, kPlay1);
      Em31RiderTo(r, EM31_RIDER_DIE, 0, 4);
      Em31PropsDetach(w);
      Em31KillEffects(w);
      if (effects) {
        // Sets the final shade outright, however far the fade has come, even if step 3 wasn't run.
        EmTypeSetColours(w, kDarkest);
        if (r) EmTypeSetColours(r, kDarkest);
      }
      // The dead bit and the item belong to this step because it passes to 5 at once, so they
      // happen once per death.
      EmFlagSet(w, EM31_BIT_DEAD);
      EmDropItem(w);
      Step(w) = 5;
      return;
    default: EmTypeStep(w); return;
  }
}

}  // namespace

void Em31AfterDamage(Em31* w) {
  // A player on the other half sends the walker across with a fresh crossing count. Otherwise, or
  // without a player, it walks.
  const EnemyBase* p = Em31Player();
  if (p && Em31PlayerAcross(w->position, p->position)) {
    w->crossCount = 0;
    return EmSetMoveState(w, EM31_CROSS);
  }
  EmSetRoutine(w, EM_ROUTINE_NORMAL, EM31_WALK, 0, kWalkAfterDamage);
}

void Em31RunDamage(Em31* w) {
  // The entries stand in the order of the damage state numbers, so a new state must be added in
  // both places.
  static void (*const kStates[EM31_DAMAGE_STATES])(Em31*) = {Flinch, Stunned, Recoil, FinishState};
  if (w->variant == EM31_RIDER) return;
  EmDispatchDamage(w, kStates);
}

void Em31RunDie(Em31* w) {
  static void (*const kStates[EM31_DIE_STATES])(Em31*) = {DieState};
  if (w->variant == EM31_RIDER) return;
  EmDispatchDamage(w, kStates);
}

// ---- The room's operations ----------------------------------------------------------------------------------

namespace {
bool IsWalker(const Em31* u) { return u->variant != EM31_RIDER; }
}  // namespace

// The stun's start clears the flag, so 1 means an eye hit that no stun has answered yet.
int Em31::WasEyeHit() { return IsWalker(this) && (typeFlags & EM31_STAGGER_HIT) ? 1 : 0; }

int Em31::Stagger() {
  if (IsWalker(this)) EmSetRoutine(this, EM_ROUTINE_DAMAGE, EM31_STUNNED);
  return 0;
}

// Enters the stun at its loop and keeps the current argument, which that step reads as the side.
// The result is 1 only when a rider was there to be put into the same step.
int Em31::StaggerAfterCut() {
  if (!IsWalker(this)) return 0;
  const uint8_t argument = routine[3];
  EmSetRoutine(this, EM_ROUTINE_DAMAGE, EM31_STUNNED, 2, argument);
  // The stun begins here as at its first step: stagger hits count from now, later stuns come by themselves.
  typeFlags = (typeFlags & ~EM31_STAGGER_HIT) | EM31_STUNNED_BEFORE;
  Em31* r = Em31RiderOf(this);
  if (!r) return 0;
  Em31RiderTo(r, EM31_RIDER_STUNNED, argument, 2);
  return 1;
}

int Em31::Recoil(const Vec4* point) {
  if (!IsWalker(this)) return variant;
  // The limit of pi lets the whole signed angle through, so its sign tells the side: -0.5 gives
  // argument 1, 0.5 gives 0. Without a point the turn is 0 and the motion stays plain.
  const float turn = point ? MathYawStepTo(&position, point, rotation.y, kPi) : 0.0f;
  EmSetRoutine(this, EM_ROUTINE_DAMAGE, EM31_RECOIL, 0, turn < 0.0f ? 1 : 0);
  return 2;
}

int Em31::Die() {
  if (!IsWalker(this)) return 0;
  typeFlags |= EM31_DYING;
  EmSetRoutine(this, EM_ROUTINE_DYING, EM31_DIE);
  return 0;
}

int Em31::DieAtStep2() {
  if (IsWalker(this)) EmSetRoutine(this, EM_ROUTINE_DYING, EM31_DIE, 2);
  return 0;
}

int Em31::DieAtStep4() {
  if (IsWalker(this)) EmSetRoutine(this, EM_ROUTINE_DYING, EM31_DIE, 4);
  return 0;
}

// Puts either body back into its plain loop. The motion is stepped once here, so the body takes
// its pose without waiting for the next state run.
void Em31::Restart() {
  Em31ResetScales(this);
  if (IsWalker(this)) {
    Em31PropsCreate(this);
    for (Em31Eye& e : eyes) e.scale = 1.0f;
    EmTypePlay(this, 9, EM_NO_KEYS, 0, kPlay5);
    EmSetMoveState(this, EM31_WALK);
  } else {
    EmTypePlay(this, 67, EM_NO_KEYS, 0, kPlay5);
    EmSetMoveState(this, EM31_RIDER_IDLE);
  }
  EmTypeStep(this);
  EmFlagSet(this, EM31_BIT_ACTIVE);
  Em31KillEffects(this);
}

int Em31::IsRiderBelowHalf() {
  const Em31* r = IsWalker(this) ? Em31RiderOf(this) : this;
  // Doubling instead of halving avoids rounding: with hpMax 101, 50 counts as below half and 51
  // doesn't. A rider with no hit points left gives 0.
  return r && r->hp > 0 && 2 * r->hp <= r->hpMax ? 1 : 0;
}

// Entry 1 is in the east with yaw 0, and any other number means the west, facing the opposite way.
// The attack pause is 120 for ranks 0 and 1, 90 for 2 and 3, and 60 from 4 on, so the walker
// doesn't strike as it arrives.
int Em31::PlaceAtEntry(int which) {
  if (!IsWalker(this)) return variant;
  if (which == 1) Em31PlaceAt(this, Vec4{-35250.0f, 15811.0f, 81442.0f, 1.0f}, 0.0f);
  else Em31PlaceAt(this, Vec4{-52979.0f, 17361.0f, 59571.0f, 1.0f}, kPi);
  const uint8_t rank = Em31Rank();
  attackCooldown = rank < 2 ? 120 : (rank < 4 ? 90 : 60);
  EmSetMoveState(this, EM31_WATCH);
  Em31Command(this, EM31_RIDER_IDLE);
  return 1;
}
