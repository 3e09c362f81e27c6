// Type 0x2B: the blows, the charge, the pound and the smash, the poles and props, the ledge strike and
// the breakable points.
#include "prog/em/em2b_attack.h"

#include <cmath>
#include <cstdio>

#include "prog/em/em2b.h"
#include "prog/em/em2b_decide.h"
#include "prog/em/em2b_grab.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/reader/read.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/view/cam_shake.h"

namespace {

// Runs the giant's attack states, one routine per state, called once a frame. A routine starts its
// motion on entry, steps it, then reads the motion's event bits to time hit tests, impacts,
// prompts and early exits. Landed blows go through Em2bAttackTest, whose hitDone mark allows one
// hit until it is cleared and also steers how the attack ends. Poles and props pass between unit
// references on the giant as they are picked up, swung, let go or thrown. The last part breaks the
// room's points and raises the global flags tied to them.
constexpr float kPi = kMathPi;
constexpr float kDeg = kPi / 180.0f;
// The 5 and 69 sets loop and serve the charge's run; 65 and 69 are the mirrored twins of 1 and 5.
constexpr uint32_t kPlay1 = MOT_PLAY_ROOT_MOTION, kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
constexpr uint32_t kPlay65 = kPlay1 | MOT_PLAY_MIRRORED, kPlay69 = kPlay5 | MOT_PLAY_MIRRORED;
// Bits of the playing motion's events: Hit opens the hit test, Impact marks the blow reaching the
// ground, Window allows an early exit, Second is the long pound's first crack, Follow starts a
// follow-up.
enum : uint8_t { kEventHit = 0x1, kEventImpact = 0x2, kEventWindow = 0x4, kEventSecond = 0x10, kEventFollow = 0x20 };
enum : int { kPromptBucket = 11, kPromptDodge = 37, kPromptDuck = 19, kPromptBothButtons = 3 };
enum : uint32_t { kPropModel = 20, kPropTexture = 21 };
// Joint numbers of the striking hand. A motion that strikes with joint 10 when plain strikes with
// 16 when mirrored, so most blows pick between them through Side.
enum : int { kHand = 10, kHandMirrored = 16 };
constexpr float kPropKind3Radius = 2000.0f;  // the kind-3 prop's radius (its scale stays 1)

// The attack records by kind; the flags are set before each use.
EmAttackParam g_attacks[EM2B_ATTACKS] = {
    {1000.0f, 8, 800, 0, 0, 10}, {1100.0f, 8, 800, 0, 0, 10}, {1500.0f, 8, 800, 0, 0, 10},
    {1500.0f, 8, 800, 0, 0, 10}, {1000.0f, 8, 400, 0, 0, 10}, {2000.0f, 8, 800, 0, 0, 10},
    {1000.0f, 8, 800, 0, 0, 10},
};

// A stride of 1 takes the first value and anything else the second. Swapping the two arguments
// gives the opposite mirroring, as the stomp's follow-up does.
uint32_t ByStrideFlags(const Em2b* u, uint32_t first, uint32_t other) { return u->stride == 1 ? first : other; }
// The mirrored choice comes first. It asks about the motion now playing, so it must be called
// after EmTypePlay when a state is being entered.
int Side(const Em2b* u, int mirrored, int plain) { return Em2bMirrored(u) ? mirrored : plain; }
bool Event(const Em2b* u, uint8_t bit) { return (EmTypeEvents(u) & bit) != 0; }

// One blow of a kind at a part (from its place in the last frame).
bool BlowAt(Em2b* u, int part, int kind) { return Em2bAttackTest(u, Em2bPartAt(u, part), kind, Em2bPartPrev(u, part)); }

// Shake and sound 7 for hands striking the ground. The stomp does not use it because its footfall
// has sound 5.
void Impact(Em2b* u, const Vec4& at) {
  Em2bShake(at);
  EmTypeSound(u, 7, &at);
}

// Common end of a blow. With a look target, a landed hit or an idle, expired hunt starts 900
// frames of hunting. Failing that, a landed hit leads to 150 frames of attack cooldown and the
// recover state, and a miss goes straight to the next decision.
void AttackEnd(Em2b* u) {
  if (u->lookTarget.Get() && (u->hitDone || (!(u->typeFlags & EM2B_HUNTING) && u->huntCooldown == 0))) {
    u->typeFlags |= EM2B_HUNTING;
    u->huntTime = 900;
    u->huntCooldown = 0;
    return Em2bChooseAction(u);
  }
  if (u->hitDone) {
    u->attackCooldown = 150;
    return Em2bTo(u, EM2B_RECOVER);
  }
  Em2bChooseAction(u);
}

// The decision window of a blow with nothing landed; true when it moved on.
bool WindowChoice(Em2b* u) {
  // A blow that landed is refused here, so its motion plays on to a follow-up or to AttackEnd. On
  // true the caller must return at once, because the routine may already be another state's.
  if (!Event(u, kEventWindow) || u->hitDone) return false;
  Em2bChooseAction(u);
  return true;
}

void Prompt(Em2b* u, int caption, ActionPromptCallback callback) {
  ActionPromptAdd(g_ActionPrompts, caption, kPromptBucket, callback, u, 0, kPromptBothButtons, PROMPT_CALL, 1);
}

// Whether the player stands where the charge would run him down.
bool PlayerAhead(Em2b* u) {
  // Inside 3000 the direction does not matter. Farther out the player must be in a box in the
  // giant's frame, 2500 to either side and from 2500 behind to 7000 in front: 5000 straight ahead
  // counts, 5000 straight to the side does not.
  const EnemyBase* p = Em2bPlayer();
  if (!p || !Event(u, kEventWindow)) return false;
  if (u->playerDist2 < 3000.0f * 3000.0f) return true;
  const Vec4 l = EmToFrame(u, p->position);
  return std::fabs(l.x) < 2500.0f && l.z > -2500.0f && l.z < 7000.0f;
}

// ---- Breakable points --------------------------------------------------------------------------------

void ReportIndex(uint32_t n, const EmiPoint& p, int last) {
  // Builds the room's file name for the message: room 0x119 gives st1/r119.dat.
  const uint16_t room = g_SystemWork->game.currentRoom;
  char file[24], text[128];
  std::snprintf(file, sizeof file, "st%x/r%03x.dat", room >> 8, room & 0xFFF);
  std::snprintf(text, sizeof text,
                "EMI point %u: breakable index %u is outside the room's rule (0 to %d): destroyed, no flag set", n,
                p.subKind, last);
  ReadErrorPrint("enemy", file, text);
}

// The point's sub-kind doubles as its index into the room's flag rules.
uint8_t IndexOf(const EmiPoint& p) { return p.subKind; }

// False means the state was not changed; the room rules then stop before raising any flag.
bool Destroy(uint32_t n) { return EmiPointSetState(n, EM2B_POINT_DESTROYED); }

// The points of kind 3 not destroyed, in order.
template <class F>
void ForEachBreakable(F&& f) {
  // The callback gets a local copy of the point, read before it changes anything. After it calls
  // Destroy, p.paramA therefore still holds the old state, which the room 0x119 rule depends on.
  const uint32_t count = EmiPointCount();
  for (uint32_t n = 0; n < count; ++n) {
    EmiPoint p;
    if (!EmiPointGet(n, &p) || p.kind != EM2B_EMI_BREAKABLE || p.paramA == EM2B_POINT_DESTROYED) continue;
    f(n, p);
  }
}

bool WallsRoom() {
  const uint16_t room = g_SystemWork->game.currentRoom;
  return room == EM2B_ROOM_WALLS || room == EM2B_ROOM_WALLS_B;
}

}  // namespace

// ---- The attack test -----------------------------------------------------------------------------------

EmAttackParam* Em2bAttackRecord(int kind) {
  // A kind outside the table falls back to the prop's record instead of reading past the array.
  EmAttackParam& a = g_attacks[kind < 0 || kind >= EM2B_ATTACKS ? EM2B_ATTACK_PROP : kind];
  // The records are shared static data and the player's hit points change between blows, so the
  // flag is set or cleared anew on each request. It is on from 2 hit points up and off at 1 or
  // less.
  if (g_SystemWork->game.playerHp >= 2) a.flags = static_cast<uint8_t>(a.flags | EM_ATTACK_KEEP_ONE);
  else a.flags = static_cast<uint8_t>(a.flags & ~EM_ATTACK_KEEP_ONE);
  return &a;
}

// Tests the blow along the path from its previous place to the present one, and on a hit gives the
// player the reaction of that kind. Returns true just on the frame the hit lands.
bool Em2bAttackTest(Em2b* u, const Vec4& point, int kind, const Vec4& previous) {
  // Raised before the early return, so the attack window shows on each tested frame, even after
  // the hit has landed.
  u->placeFlags |= EM2B_PLACE_ATTACK;
  if (u->hitDone) return false;
  const int hit = EmAttackPlayer(Em2bAttackRecord(kind), &point, &previous, 0);
  if (!hit) return false;
  // Blocks further hits, including those of other joints tested in the same frame, until a state
  // clears it.
  u->hitDone = 1;
  EnemyBase* p = Em2bPlayer();
  // The player's routine needs bit 1 of the result and a kind below the prop's. Any other non-zero
  // result still counts as landed, with the shake, sound and vibration below.
  if ((hit & 1) && p && kind >= 0 && kind < EM2B_ATTACK_PROP) {
    EmRoutine routine = Em2bPlayerSwept;
    switch (kind) {
      case EM2B_ATTACK_STOMP: case EM2B_ATTACK_BLOW:
        // The player is moved under the striking joint in x and z; his height is kept.
        p->position.x = point.x, p->position.z = point.z;
        routine = Em2bPlayerStomped;
        break;
      // Turns him toward where the joint came from, so he faces against the sweep's travel.
      case EM2B_ATTACK_SWEEP: case EM2B_ATTACK_SWEEP_B: p->rotation.y = MathYawTo(&point, &previous); break;
      case EM2B_ATTACK_KICK:
        // He faces opposite to the giant's own heading: a giant at yaw 0 leaves him at pi,
        // whichever way the leg was moving.
        p->rotation.y = MathWrapAngle(u->rotation.y + kPi);
        routine = Em2bPlayerKnockBack;
        break;
      default: p->rotation.y = MathYawTo(&p->position, &previous); break;
    }
    EmPlayerPortGet().PlSetFaceAnim(1);
    EmPlayerPortGet().PlSetExtRoutine(u, routine);
  }
  CamShakeStart(0, 0, 5, 22.0f, 2);
  EmTypeSound(u, 50);
  EmTypeVibrate(11);
  return true;
}

// ---- Blows ------------------------------------------------------------------------------------------------

void Em2bStomp(Em2b* u) {
  u->typeFlags |= EM2B_HEAD_TURN;
  // Steps 0 and 1 are the stomp itself. Step 2 starts the follow-up motion 43 and step 3 plays it
  // out; step 2 is reached just after a landed hit.
  if (u->routine[2] >= 2) {
    if (u->routine[2] == 2) {
      // The flags are in the reverse order of the stomp's, so the follow-up is mirrored when the
      // stomp was plain and plain when it was mirrored.
      EmTypePlay(u, 43, 114, 30, ByStrideFlags(u, kPlay65, kPlay1));
      u->routine[2] = 3;
    }
    if (EmEnded(EmTypeStep(u))) AttackEnd(u);
    return;
  }
  const uint32_t flags = ByStrideFlags(u, kPlay1, kPlay65);
  if (EmEnterStep(u)) {
    u->blendFrames = 10;
    u->walkFrame = 0;
    // Marks the walk motions as not bound, so that Em2bWalkBlend binds the stomp's set and not the
    // one left from walking.
    u->walkBound = 0;
    u->walkTurn = Em2bWalkTurn(MathYawStepTo(&u->position, &u->focus, u->rotation.y, 0.7853982f));
    u->stateTimer = 60;
    u->hitDone = 0;
    // The play flags are fixed at entry and kept in routine[3], since the blend below takes them
    // again on each frame.
    u->routine[3] = static_cast<uint8_t>(flags);
  }
  if (u->stateTimer > 0) {
    --u->stateTimer;
    const float step = MathYawStepTo(&u->position, &u->focus, u->rotation.y, 0.7853982f);
    // Eases the side blend a tenth of the way to its target each frame. A step of 0.7853982 rad
    // gives a target of -127.5, so from 0 the value goes to -12.75, then about -24.2. After 60
    // frames it stays as it is.
    const float w = 0.9f * u->walkTurn + 0.1f * (step * -162.33804f);
    u->walkTurn = w > 255.0f ? 255.0f : w < -255.0f ? -255.0f : w;
  }
  const bool end = Em2bWalkBlend(u, 31, 104, 32, EM_NO_KEYS, 33, EM_NO_KEYS, u->routine[3]);
  const bool mirrored = Em2bMirrored(u);
  // Two joints of the same leg are tested, and hitDone keeps them from hitting twice. Points are
  // broken around the second joint whether or not the player was struck.
  if (Event(u, kEventHit)) {
    BlowAt(u, mirrored ? 20 : 24, EM2B_ATTACK_STOMP);
    BlowAt(u, mirrored ? 21 : 25, EM2B_ATTACK_STOMP);
    Em2bBreakPointsNear(u, Em2bPartAt(u, mirrored ? 21 : 25), 3000.0f);
  }
  if (Event(u, kEventImpact)) {
    const Vec4 at = Em2bPartAt(u, mirrored ? 21 : 25);
    Em2bEffectAt(u, 5, at);
    Em2bShake(at);
    EmTypeSound(u, 5, &at);
  }
  // The follow-up motion starts on the next frame, through step 2 at the top.
  if (Event(u, kEventFollow) && u->hitDone) {
    u->routine[2] = 2;
    return;
  }
  if (WindowChoice(u)) return;
  if (end) AttackEnd(u);
}

void Em2bHandBlow(Em2b* u) {
  u->typeFlags |= EM2B_HEAD_TURN;
  if (EmEnterStep(u)) {
    EmTypePlay(u, 34, 105, 10, ByStrideFlags(u, kPlay1, kPlay65));
    u->hitDone = 0;
    // Set when the blow starts, not when it lands, so a miss uses up the 1800 frames as well.
    u->midRangeWindow = 1800;
  }
  const uint16_t s = EmTypeStep(u);
  const int hand = Side(u, kHandMirrored, kHand);
  if (Event(u, kEventHit)) {
    BlowAt(u, hand, EM2B_ATTACK_BLOW);
    Em2bBreakPointsNear(u, Em2bPartAt(u, hand), 3000.0f);
  }
  if (Event(u, kEventImpact)) {
    const Vec4 at = Em2bPartAt(u, hand);
    Em2bEffectAt(u, 5, at);
    Impact(u, at);
  }
  if (WindowChoice(u)) return;
  if (EmEnded(s)) AttackEnd(u);
}

namespace {
// The sweeps: their motions by the stride, mirrored toward a goal on the left, an effect by the side.
void SweepEntry(Em2b* u, uint32_t firstMotion, uint32_t firstKeys, uint32_t otherMotion, uint32_t otherKeys,
                const int effects[4]) {
  // The stride picks the motion, while the side of the goal picks the mirroring. The effect index
  // combines both: for the hand sweep, stride 1 mirrored takes entry 1, effect 26, and the other
  // stride plain takes entry 2, effect 21.
  const bool first = u->stride == 1;
  const bool mirrored = u->turnToGoal < 0.0f;
  EmTypePlay(u, first ? firstMotion : otherMotion, first ? firstKeys : otherKeys, 10, mirrored ? kPlay65 : kPlay1);
  Em2bEffect(u, effects[(first ? 0 : 2) + (Em2bMirrored(u) ? 1 : 0)]);
  u->hitDone = 0;
}
}  // namespace

void Em2bHandSweep(Em2b* u) {
  u->typeFlags |= EM2B_HEAD_TURN;
  static const int kEffects[4] = {22, 26, 21, 25};
  if (EmEnterStep(u)) SweepEntry(u, 69, 147, 68, 146, kEffects);
  const uint16_t s = EmTypeStep(u);
  if (Event(u, kEventHit)) {
    // Joints 10 and 9, or 16 and 15 mirrored, are tested; points are broken around the inner one
    // of the pair.
    const bool m = Em2bMirrored(u);
    BlowAt(u, m ? 16 : 10, EM2B_ATTACK_SWEEP);
    BlowAt(u, m ? 15 : 9, EM2B_ATTACK_SWEEP);
    Em2bBreakPointsNear(u, Em2bPartAt(u, m ? 15 : 9), 3000.0f);
  }
  if (WindowChoice(u)) return;
  if (EmEnded(s)) AttackEnd(u);
}

void Em2bBackSweep(Em2b* u) {
  u->typeFlags |= EM2B_HEAD_TURN;
  static const int kEffects[4] = {20, 24, 19, 23};
  if (EmEnterStep(u)) SweepEntry(u, 67, 145, 66, 144, kEffects);
  const uint16_t s = EmTypeStep(u);
  if (Event(u, kEventHit)) {
    const bool m = Em2bMirrored(u);
    // Covers one joint more up the arm than the hand sweep does. The loop tests all three, but
    // after the first hit the others return early.
    for (int part : {m ? 16 : 10, m ? 15 : 9, m ? 14 : 8}) BlowAt(u, part, EM2B_ATTACK_SWEEP);
    Em2bBreakPointsNear(u, Em2bPartAt(u, m ? 14 : 8), 3000.0f);
  }
  if (WindowChoice(u)) return;
  if (EmEnded(s)) AttackEnd(u);
}

void Em2bKick(Em2b* u) {
  u->typeFlags |= EM2B_HEAD_TURN;
  // Steps 0 and 1 are the kick, 2 and 3 the punch that may follow it. The punch has no early exit
  // and runs until its motion ends.
  if (u->routine[2] >= 2) {
    if (u->routine[2] == 2) {
      const bool one = u->routine[3] == 1;
      EmTypePlay(u, one ? 42 : 87, one ? 113 : 164, 10, ByStrideFlags(u, kPlay1, kPlay65));
      // Cleared because the kick that led here has landed; without this the punch could not hit.
      u->hitDone = 0;
      u->stateTimer = 15;
      u->routine[2] = 3;
    }
    if (u->stateTimer > 0) {
      --u->stateTimer;
      EmTypeTurnTo(u, u->focus, 0.0245437f);
    }
    const uint16_t s = EmTypeStep(u);
    // The hands are swapped against the other blows: this motion strikes with joint 10 when
    // mirrored and 16 when plain.
    const int hand = Side(u, kHand, kHandMirrored);
    if (Event(u, kEventHit)) {
      BlowAt(u, hand, EM2B_ATTACK_BLOW);
      Em2bBreakPointsNear(u, Em2bPartAt(u, hand), 3000.0f);
    }
    if (Event(u, kEventImpact)) {
      const Vec4 at = Em2bPartAt(u, hand);
      Em2bEffectAt(u, 5, at);
      Impact(u, at);
    }
    if (EmEnded(s)) AttackEnd(u);
    return;
  }
  if (EmEnterStep(u)) {
    const bool first = u->stride == 1, left = u->turnToFocus < 0.0f;
    // The mirroring depends on the stride and the side together: stride 1 mirrors for a focus on
    // the left, the other stride mirrors for one on the right.
    const uint32_t flags = left ? (first ? kPlay65 : kPlay1) : (first ? kPlay1 : kPlay65);
    EmTypePlay(u, 41, first ? 154 : 112, 10, flags);
    // The follow-up punch of motion 42 only after the kick mirrored toward a focus on the left.
    u->routine[3] = left && first ? 1 : 0;
    u->hitDone = 0;
  }
  const uint16_t s = EmTypeStep(u);
  if (Event(u, kEventHit)) {
    const int leg = Side(u, 24, 20);
    BlowAt(u, leg, EM2B_ATTACK_KICK);
    Em2bBreakPointsNear(u, Em2bPartAt(u, leg), 3000.0f);
  }
  // The random draw comes last, so it is made just when the hit has landed and the player is
  // beyond 4000. It is repeated on each frame the event stays set: with even odds, three such
  // frames give 7 chances in 8.
  if (Event(u, kEventFollow) && u->hitDone && u->playerDist2 > 4000.0f * 4000.0f && (EmTypeRand() & 1)) {
    u->routine[2] = 2;
    return;
  }
  if (WindowChoice(u)) return;
  if (EmEnded(s)) AttackEnd(u);
}

void Em2bCharge(Em2b* u) {
  u->typeFlags |= EM2B_HEAD_TURN;
  // The dodge prompt is added again on each frame the player stands in the path during the event
  // window.
  if (PlayerAhead(u)) Prompt(u, kPromptDodge, Em2bDodgePromptTaken);
  // Sweeps the hit from the last position to this one, 500 above the ground, and crushes what
  // stands near. The 3500 given grows to 6500 for breakable points and 5500 for kind-3 props
  // inside Em2bCrushNear.
  const auto runOver = [u] {
    if (!Event(u, kEventHit)) return;
    const Vec4 at = EmRaised(u->position, 500.0f), from = EmRaised(u->prevPosition, 500.0f);
    Em2bAttackTest(u, at, EM2B_ATTACK_CHARGE, from);
    Em2bCrushNear(u, u->position, 3500.0f);
  };
  // Even steps start a motion and fall through to the odd step that plays it, so the new motion
  // advances in the same frame: 0 and 1 the start, 2 and 3 the looping run, 4 and 5 the stop.
  switch (u->routine[2]) {
    case 0:
      EmTypePlay(u, 70, 148, 10, ByStrideFlags(u, kPlay1, kPlay65));
      u->hitDone = 0;
      u->chargeCooldown = 1800;
      u->stateTimer = 30;
      u->routine[2] = 1;
      [[fallthrough]];
    case 1: {
      // This is one of the bits cleared at the start of each Move, so it has to be raised again on
      // every charging frame.
      u->typeFlags |= EM2B_CHARGING;
      // Aims at the player for the first 30 frames; afterwards the charge keeps its line, which
      // lets him step aside.
      if (u->stateTimer > 0) {
        --u->stateTimer;
        if (const EnemyBase* p = Em2bPlayer()) EmTypeTurnTo(u, p->position, 0.0490874f);
      }
      const uint16_t s = EmTypeStep(u);
      runOver();
      if (EmEnded(s)) u->routine[2] = 2;
      return;
    }
    case 2:
      EmTypePlay(u, 71, 149, 10, ByStrideFlags(u, kPlay5, kPlay69));
      // Cleared so that a count left from earlier movement cannot end the run at once. hitDone is
      // kept, so start-up and run together land one hit at most.
      u->stuck = 0;
      u->routine[2] = 3;
      [[fallthrough]];
    case 3: {
      u->typeFlags |= EM2B_CHARGING;
      EmTypeStep(u);
      runOver();
      // The run has no end of its own because the motion loops. It stops on a stuck count of 3 or
      // when one of three lines, at the middle and 1000 to each side, is blocked within 3000
      // ahead.
      bool stop = u->stuck >= 3;
      for (float x : {0.0f, 1000.0f, -1000.0f}) {
        if (stop) break;
        const Vec4 from = EmFramePoint(u, x, 500.0f, 0.0f), to = EmFramePoint(u, x, 500.0f, 3000.0f);
        stop = !EmMainClear(from, to);
      }
      if (stop) u->routine[2] = 4;
      return;
    }
    case 4:
      EmTypePlay(u, 72, 150, 10, ByStrideFlags(u, kPlay1, kPlay65));
      // Nothing is tested during the stop, so AttackEnd then sees no hit: a charge that landed
      // does not lead to the recover state.
      u->hitDone = 0;
      u->stuck = 0;
      Em2bEffect(u, 14);
      u->routine[2] = 5;
      [[fallthrough]];
    default:
      if (EmEnded(EmTypeStep(u))) AttackEnd(u);
      return;
  }
}

void Em2bPound(Em2b* u) {
  u->typeFlags |= EM2B_HEAD_TURN;
  EmiPoint point;
  // Read before anything is broken, so point holds the state from before this frame's blow.
  const bool have = u->playerPoint != EM2B_NO_POINT && EmiPointGet(static_cast<uint32_t>(u->playerPoint), &point);
  // The first pound takes the long form, steps 2 and 3. The flag is not among the bits cleared
  // each frame, so later pounds use the short form, steps 0 and 1.
  if (u->routine[2] == 0 && !(u->typeFlags & EM2B_LONG_POUND_DONE)) {
    u->typeFlags |= EM2B_LONG_POUND_DONE;
    u->routine[2] = 2;
  }
  if (u->routine[2] == 0) {
    EmTypePlay(u, 36, 107, 10, ByStrideFlags(u, kPlay1, kPlay65));
    u->hitDone = 0;
    u->routine[2] = 1;
  } else if (u->routine[2] == 2) {
    EmTypePlay(u, 90, 167, 10, kPlay1);
    u->stateTimer = 10;
    u->routine[2] = 3;
  }
  // Taken after the step changes above, so the long form is recognised on its first frame too.
  const bool longForm = u->routine[2] == 3;
  if (u->stateTimer > 0) {
    --u->stateTimer;
    if (have) EmTypeTurnTo(u, point.position, 0.0981748f);
  }
  const uint16_t s = EmTypeStep(u);
  const int hand = Side(u, kHandMirrored, kHand);
  if (Event(u, kEventHit)) {
    BlowAt(u, kHandMirrored, EM2B_ATTACK_BLOW);
    BlowAt(u, kHand, EM2B_ATTACK_BLOW);
  }
  if (Event(u, kEventImpact)) {
    if (longForm) Em2bEffect(u, 27);
    if (have) {
      // Room 0x119 also raises its flags; elsewhere the point just changes state.
      if (g_SystemWork->game.currentRoom == EM2B_ROOM_ARENA_A) Em2bBreakRoom119(static_cast<uint32_t>(u->playerPoint), point);
      else Destroy(static_cast<uint32_t>(u->playerPoint));
    }
    // Forgotten once struck. In the long form this also makes stillNear false below, so no short
    // pound follows for the same point.
    u->playerPoint = EM2B_NO_POINT;
    const Vec4 at = Em2bPartAt(u, hand);
    Impact(u, at);
    const EnemyBase* p = Em2bPlayer();
    // The shock staggers a free player within 6000 of the hand, apart from the direct hit test
    // above, and passes no damage.
    if (p && Em2bPlayerFree() && EmDist2(at, p->position) < 6000.0f * 6000.0f) PlTakeHit(PL_REACT_STAGGER, 0, 0);
  }
  // The narrow range around frame 73 finds the moment without needing the frame count to be a
  // whole number. The long form starts this effect at its impact instead.
  if (!longForm && EmTypeFrameWithin(u, 72.7f, 73.3f)) Em2bEffect(u, 27);
  if (longForm && Event(u, kEventSecond)) {
    // This event damages the point without destroying it, leaving the rest to an impact.
    if (have) Em2bCrackPoint(static_cast<uint32_t>(u->playerPoint), point);
    Impact(u, Em2bPartAt(u, hand));
  }
  if (!longForm) {
    if (EmEnded(s)) Em2bChooseAction(u);
    return;
  }
  const EnemyBase* p = Em2bPlayer();
  // The point is read again, as it may have changed since the top of the routine. The player must
  // be within 1500 of it, height ignored.
  const bool stillNear = u->playerPoint != EM2B_NO_POINT && p && EmiPointGet(static_cast<uint32_t>(u->playerPoint), &point) &&
                         EmFlatDist2(point.position, p->position) < 1500.0f * 1500.0f;
  if ((EmEnded(s) || Event(u, kEventWindow)) && stillNear) {
    // Back to step 0, where the flag set earlier now leads to the short form: the long pound
    // cracks the point and the short one destroys it.
    u->routine[2] = 0;
    return;
  }
  if (!EmEnded(s)) return;
  u->playerPoint = EM2B_NO_POINT;
  Em2bChooseAction(u);
}

// Uses the short pound's motion, but breaks whatever is near both hands instead of one chosen
// point; playerPoint serves just for turning. It ends in a plain decision, so a landed hit brings
// no recovery.
void Em2bSmash(Em2b* u) {
  u->typeFlags |= EM2B_HEAD_TURN;
  if (EmEnterStep(u)) {
    EmTypePlay(u, 36, 107, 10, ByStrideFlags(u, kPlay1, kPlay65));
    u->hitDone = 0;
  }
  EmiPoint point;
  if (u->stateTimer > 0) {
    --u->stateTimer;
    if (u->playerPoint != EM2B_NO_POINT && EmiPointGet(static_cast<uint32_t>(u->playerPoint), &point))
      EmTypeTurnTo(u, point.position, 0.0981748f);
  }
  const uint16_t s = EmTypeStep(u);
  if (Event(u, kEventHit)) {
    BlowAt(u, kHandMirrored, EM2B_ATTACK_BLOW);
    BlowAt(u, kHand, EM2B_ATTACK_BLOW);
  }
  if (Event(u, kEventImpact)) {
    // With 1000 given, breakable points are reached within 4000 of the hand and kind-3 props
    // within 3000.
    Em2bCrushNear(u, Em2bPartAt(u, kHand), 1000.0f);
    Em2bCrushNear(u, Em2bPartAt(u, kHandMirrored), 1000.0f);
    Impact(u, Em2bPartAt(u, Side(u, kHandMirrored, kHand)));
  }
  if (EmTypeFrameWithin(u, 72.7f, 73.3f)) Em2bEffect(u, 27);
  if (EmEnded(s)) Em2bChooseAction(u);
}

// ---- Poles ------------------------------------------------------------------------------------------------

void Em2bPolePickup(Em2b* u) {
  EnemyBase* pole = u->heldPole.Get();
  if (EmEnterStep(u)) {
    // The reference moves from the target to the held slot. If the pole is already gone, the
    // motion still plays and the steps on the pole are skipped.
    pole = u->poleTarget.Get();
    u->heldPole.Set(pole);
    u->poleTarget.Clear();
    EmTypePlay(u, 37, 108, 10, kPlay1);
    u->stride = 0;
    Em2bEffect(u, 9);
    // The mark belongs to the pole last held, so it is cleared for the new one.
    u->typeFlags &= ~EM2B_POLE_BROKEN;
    if (pole) {
      u->rotation.y = MathYawTo(&u->position, &pole->position);
      // The pole takes the giant's yaw, so the fixed grab offset below and the paired motions of
      // both line up.
      pole->rotation.y = u->rotation.y;
      pole->CalcMatrix();
      const Vec4 grab = EmYawFramePoint(pole->position, pole->rotation.y, 534.86f, 0.0f, -2875.88f);
      // What the giant still has to move to stand at the grab point, flat; the frames below use it
      // up.
      u->grabOffset = Vec4{grab.x - u->position.x, 0.0f, grab.z - u->position.z, 0.0f};
      pole->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
      Em2bPlayOn(u, pole, u->poleMotions, 173, EM_NO_KEYS, 0, kPlay1);
      EmObjemPortGet().Em59Take(pole);
      EmTypeEffect(pole, EM2B_ARENA_BANK, 6);
    }
  }
  if (pole) {
    // Carries the pole along with the giant's own displacement, so that the two paired motions
    // stay together.
    pole->position.x += u->position.x - u->prevPosition.x;
    pole->position.z += u->position.z - u->prevPosition.z;
  }
  // Closes a tenth of the remaining gap each frame: of 1000 it moves 100, then 90, and after ten
  // frames about 349 are left.
  const Vec4 step{0.1f * u->grabOffset.x, 0.0f, 0.1f * u->grabOffset.z, 0.0f};
  u->position.x += step.x, u->position.z += step.z;
  u->grabOffset.x -= step.x, u->grabOffset.z -= step.z;
  if (!EmEnded(EmTypeStep(u))) return;
  if (pole) {
    Em2bPlayOn(u, pole, u->poleMotions, 174, EM_NO_KEYS, 0, kPlay1);
    // Once attached, the pole's place is relative to the hand joint, so its world position and
    // rotation are zeroed first.
    pole->position = Vec4{0, 0, 0, 1};
    pole->rotation = Vec4{};
    EmObjemPortGet().Em59Attach(pole, u, kHandMirrored, 0);
  }
  Em2bChooseAction(u);
}

namespace {

// The pole's part 0 (the pole itself when it has no parts) and its place.
const FrameObject* PoleBase(EnemyBase* pole) {
  const FrameObject* b = ModelGetPart(pole, 0);
  return b ? b : pole;
}
Vec4 PoleBaseAt(EnemyBase* pole) {
  const FrameObject* b = PoleBase(pole);
  return b == pole ? pole->position : b->jointWorld;
}

// The pole's swing at the player: within 15,000 of the pole's base and from -30 to 15 degrees of its axis.
bool PoleSwingHit(Em2b* u, EnemyBase* pole) {
  EnemyBase* p = Em2bPlayer();
  if (!pole || u->hitDone || !p || !Em2bPlayerFree()) return false;
  // A point 15000 along the pole's own y axis gives the direction it points in; the hit is then
  // judged by yaw against that line, not by contact.
  const Vec4 tipLocal{0, 15000, 0, 1};
  Vec4 tip;
  MtxApplyPoint(&PoleBase(pole)->world, &tipLocal, &tip);
  const Vec4 origin = PoleBaseAt(pole);
  if (EmDist2(origin, p->position) > 15000.0f * 15000.0f) return false;
  const float axis = MathYawTo(&origin, &tip);
  // The angle is signed and the range is uneven. With the pole at yaw 10 degrees, a player at -15
  // is 25 to the negative side and is hit, while one at 30 is 20 to the positive side and is
  // missed.
  const float toward = MathWrapAngle(MathYawTo(&origin, &p->position) - axis);
  if (toward < -0.5235988f || toward > 0.2617994f) return false;
  u->hitDone = 1;
  // Follows the same rule as Em2bAttackRecord: the keep-one flag is passed from 2 hit points up.
  if (g_SystemWork->game.playerHp < 2) EmApplyDamage(p, 800, 0);
  else EmApplyDamageEx(p, 800, 0, EM_DAMAGE_KEEP_ONE);
  EmTypeSound(u, 15, &p->position);
  EmTypeSound(u, 50, &p->position);
  EmTypeVibrate(11);
  // He faces the pole's base, so that the throw carries him away from the blow.
  p->rotation.y = MathYawTo(&p->position, &origin);
  EmPlayerPortGet().PlSetFaceAnim(1);
  EmPlayerPortGet().PlSetExtRoutine(u, Em2bPlayerSwept);
  return true;
}

void PoleBurst(Em2b* u, EnemyBase* pole) {
  // Effect 14 for a pole already broken by a strike, 13 for a whole one. Effect and sound come
  // first because they need the pole's place.
  EmTypeEffect(pole, EM2B_ARENA_BANK, (u->typeFlags & EM2B_POLE_BROKEN) ? 14 : 13);
  EmTypeSound(u, 49, &pole->position);
  EmObjemPortGet().Em59Remove(pole);
}

}  // namespace

void Em2bPoleSwing(Em2b* u) {
  u->typeFlags |= EM2B_HEAD_TURN;
  EnemyBase* pole = u->heldPole.Get();
  if (EmEnterStep(u)) {
    // A focus more than 90 degrees off the facing takes the backward swing, with its own motions
    // for giant and pole.
    const bool back = u->absTurnToFocus > kPi / 2.0f;
    if (pole) Em2bPlayOn(u, pole, u->poleMotions, back ? 177 : 176, EM_NO_KEYS, 0, kPlay1);
    EmTypePlay(u, back ? 86 : 85, back ? 163 : 162, 10, kPlay1);
    Em2bEffect(u, back ? 13 : 7);
    u->hitDone = 0;
    // A second swing of the same pole keeps the first swing's countdown.
    if (u->swingPoleTimer <= 0) u->swingPoleTimer = 126;
  }
  const uint16_t s = EmTypeStep(u);
  if (Event(u, kEventHit)) {
    u->placeFlags |= EM2B_PLACE_ATTACK;
    const bool struck = PoleSwingHit(u, pole);
    // Evaluated on its own, not joined to the line above, so the points are swept even on the
    // frame the player is struck.
    const bool swept = Em2bPoleSweepPoints(u);
    // The pole breaks on its first strike of either kind; the flag keeps the effect from
    // repeating.
    if ((struck || swept) && pole && !(u->typeFlags & EM2B_POLE_BROKEN)) {
      if (ModelPart* part = ModelGetJoint(pole, 2)) part->rotation = Vec4{};
      EmTypeEffect(pole, EM2B_ARENA_BANK, 10);
      u->typeFlags |= EM2B_POLE_BROKEN;
    }
  }
  if (Event(u, kEventWindow)) Prompt(u, kPromptDuck, Em2bDuckPromptTaken);
  if (Event(u, kEventImpact) && pole && !u->poleLetGo) {
    // The base is read while the pole still hangs from the hand. The pole is then set down there
    // at the giant's height and yaw.
    const Vec4 base = PoleBaseAt(pole);
    pole->position = Vec4{base.x, u->position.y, base.z, 1.0f};
    pole->rotation = Vec4{0, u->rotation.y, 0, 0};
    EmObjemPortGet().Em59Place(pole);
    Em2bPlayOn(u, pole, u->poleMotions, 178, EM_NO_KEYS, 0, kPlay1);
    // Lets the drop happen once. heldPole stays set, because the countdown still has to find this
    // pole and burst it.
    u->poleLetGo = 1;
  }
  if (EmEnded(s)) Em2bChooseAction(u);
}

void Em2bSwingPoleCount(Em2b* u) {
  // Counts down the 126 frames set by the first swing, then bursts the pole whether it is in the
  // hand or already let go. A pole that vanished by other means just ends the count.
  if (u->swingPoleTimer <= 0) return;
  EnemyBase* pole = u->heldPole.Get();
  if (!pole) {
    u->swingPoleTimer = 0;
    return;
  }
  if (!EmTimerRun(u->swingPoleTimer)) return;
  PoleBurst(u, pole);
  u->heldPole.Clear();
  u->poleLetGo = 0;
}

void Em2bThrowPole(Em2b* u) {
  EnemyBase* pole = u->heldPole.Get();
  // The held state is reset before the null check, so it is cleared even without a pole. A live
  // pole moves on to thrownPole and is no longer subject to the swing countdown.
  u->heldPole.Clear();
  u->poleLetGo = 0;
  u->swingPoleTimer = 0;
  if (!pole) return;
  EmObjemPortGet().Em59Place(pole);
  // Released at a fixed place in the giant's frame, 2494.25 along x and 1835.71 along z, at the
  // giant's height.
  pole->position = EmFramePoint(u, 2494.25f, 0.0f, 1835.71f);
  pole->rotation = Vec4{0, u->rotation.y, 0, 0};
  pole->CalcMatrix();
  Em2bPlayOn(u, pole, u->poleMotions, 175, EM_NO_KEYS, 0, kPlay1);
  u->thrownPole.Set(pole);
  u->thrownPoleTimer = 15;
}

void Em2bDestroyPoles(Em2b* u) {
  // Removes the held and the thrown pole alike; references that are already empty are simply
  // cleared again.
  for (UnitRef<EnemyBase>* ref : {&u->heldPole, &u->thrownPole}) {
    if (EnemyBase* pole = ref->Get()) {
      EmObjemPortGet().Em59Remove(pole);
      pole->flags &= ~UNIT_DATA_BOUND;
    }
    ref->Clear();
  }
  u->swingPoleTimer = 0;
  u->poleLetGo = 0;
}

// ---- Props ------------------------------------------------------------------------------------------------

void Em2bPickup(Em2b* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 39, 110, 10, kPlay1);
    u->pickupPoint = EM2B_NO_POINT;
    Em2bEffect(u, 8);
  }
  const uint16_t s = EmTypeStep(u);
  // The event can last several frames, and the carriedProp check keeps them from making a second
  // prop. If creation fails the reference stays empty, and the next such frame tries again.
  if (Event(u, kEventHit) && !u->carriedProp.Get()) {
    const Vec4 at{-317.33f, -10.73f, 627.24f, 1.0f}, still{};
    EnemyBase* prop = EmObjemPortGet().EmCarriedPropCreate(EmPackSlot(u, kPropModel), EmPackSlot(u, kPropTexture), &at,
                                                           &still, 0, 0);
    if (prop) EmObjemPortGet().EmCarriedPropAttach(prop, u, kHand, 0);
    u->carriedProp.Set(prop);
  }
  if (EmEnded(s)) Em2bChooseAction(u);
}

namespace {
// The prop's sound and effect on the player: the giant's hit sound (its id the sub-bank) and effect 1/7.
void PropRecords(Em2b* u, EnemyBase* prop) {
  EmObjemPortGet().EmCarriedPropSetHitSound(prop, EM_TYPE_SOUND_CATEGORY, 10, u->id);
  EmObjemPortGet().EmCarriedPropSetHitEffect(prop, EM2B_ARENA_BANK, 7);
}
}  // namespace

void Em2bDropProp(Em2b* u) {
  EnemyBase* prop = u->carriedProp.Get();
  // The reference is cleared first, so the giant no longer carries the prop whatever becomes of
  // it.
  u->carriedProp.Clear();
  if (!prop) return;
  EmObjemPortGet().EmCarriedPropDrop(prop, Em2bAttackRecord(EM2B_ATTACK_PROP));
  PropRecords(u, prop);
}

void Em2bThrow(Em2b* u) {
  u->typeFlags |= EM2B_HEAD_TURN;
  if (EmEnterStep(u)) {
    EmTypePlay(u, 83, 160, 10, kPlay1);
    u->hitDone = 0;
  }
  const uint16_t s = EmTypeStep(u);
  if (Event(u, kEventHit)) {
    u->placeFlags |= EM2B_PLACE_ATTACK;
    EnemyBase* prop = u->carriedProp.Get();
    const EnemyBase* p = Em2bPlayer();
    if (prop && p) {
      const Vec4 hand = Em2bPartAt(u, kHand);
      float yaw = MathWrapAngle(MathYawTo(&hand, &p->position) - u->rotation.y);
      // The throw turns at most 45 degrees from the giant's facing. At yaw 0 with the player at 70
      // degrees, the prop leaves at 45, with about 283 along x and z and 100 upward.
      yaw = yaw > kPi / 4.0f ? kPi / 4.0f : yaw < -kPi / 4.0f ? -kPi / 4.0f : yaw;
      const Vec4 velocity = EmYawFramePoint(Vec4{0, 0, 0, 1}, MathWrapAngle(u->rotation.y + yaw), 0.0f, 100.0f, 400.0f);
      const Vec4 v{velocity.x, velocity.y, velocity.z, 0.0f};
      EmObjemPortGet().EmCarriedPropThrow(prop, &v, Em2bAttackRecord(EM2B_ATTACK_PROP));
      PropRecords(u, prop);
    }
    // Clearing the reference also limits the throw to the first frame of the event.
    u->carriedProp.Clear();
  }
  if (EmEnded(s)) Em2bChooseAction(u);
}

// ---- The ledge strike -------------------------------------------------------------------------------------

void Em2bFallTrigger(Em2b* u) {
  EnemyBase* p = Em2bPlayer();
  // Works on a free player at least 2000 above the giant's origin; one at the giant's level is
  // left alone.
  if (!p || !Em2bPlayerFree() || p->position.y - u->position.y < 2000.0f) return;
  EmTypeVibrate(7);
  p->rotation.y = MathYawTo(&p->position, &u->position);
  EmPlayerPortGet().PlSetExtRoutine(u, Em2bPlayerFall);
}

void Em2bLedge(Em2b* u) {
  u->typeFlags |= EM2B_HEAD_TURN;
  if (EmEnterStep(u)) {
    // The object is looked up at the start and held by reference, as the strike comes some 45
    // frames later and it may be gone by then.
    u->ledgeObject.Set(EmObjectPortGet().ObjFindNear(57, &u->position, 8000.0f));
    EmTypePlay(u, 228, EM_NO_KEYS, 10, ByStrideFlags(u, kPlay1, kPlay65));
    u->hitDone = 0;
    u->stateTimer = 15;
  }
  if (u->stateTimer > 0) {
    --u->stateTimer;
    if (const EnemyBase* p = Em2bPlayer()) EmTypeTurnTo(u, p->position, 0.0981748f);
  }
  const uint16_t s = EmTypeStep(u);
  // This motion is played without a key table, so the strike is timed by its frame and not by an
  // event.
  if (EmTypeFrameWithin(u, 44.7f, 45.3f)) {
    Em2bFallTrigger(u);
    if (ModelObject* ledge = u->ledgeObject.Get()) EmObjectPortGet().ObjMotionPropStart(ledge);
    const Vec4 root = Em2bPartAt(u, 0);
    EmTypeSoundOf(u, 6, 12, &root);
  }
  if (EmEnded(s)) Em2bChooseAction(u);
}

// ---- Breakable points --------------------------------------------------------------------------------------

bool Em2bBreakRoom119(uint32_t n, const EmiPoint& p) {
  // Raises flag index for a destroyed point, and index + 3 too if it was still intact, since the
  // cracked stage was skipped. Index 1 intact raises 1 and 4; already damaged, it raises 1. An
  // index above 2 is destroyed and reported without flags.
  const uint8_t index = IndexOf(p);
  if (!Destroy(n)) return false;
  if (index > 2) {
    ReportIndex(n, p, 2);
    return true;
  }
  FlagArraySet(index);
  if (p.paramA == EM2B_POINT_INTACT) FlagArraySet(index + 3u);
  return true;
}

bool Em2bBreakWalls(uint32_t n, const EmiPoint& p) {
  // Intact points alone are broken here, so each flag goes up with the point's first break.
  if (p.paramA != EM2B_POINT_INTACT) return false;
  const uint8_t index = IndexOf(p);
  if (!Destroy(n)) return false;
  if (index > 3) {
    ReportIndex(n, p, 3);
    return true;
  }
  // The flag order differs from the index order: indexes 0 to 3 raise flags 2, 3, 0 and 1.
  static const uint32_t kFlags[4] = {2, 3, 0, 1};
  FlagArraySet(kFlags[index]);
  return true;
}

bool Em2bBreakByRoom(uint32_t n, const EmiPoint& p) {
  if (g_SystemWork->game.currentRoom == EM2B_ROOM_ARENA_A) return Em2bBreakRoom119(n, p);
  if (WallsRoom()) return Em2bBreakWalls(n, p);
  return Destroy(n);
}

void Em2bCrackPoint(uint32_t n, const EmiPoint& p) {
  // The intermediate stage: the point becomes damaged and flag 3 + index goes up, the same flag
  // Em2bBreakRoom119 raises for a point that skipped this stage.
  const uint8_t index = IndexOf(p);
  if (!EmiPointSetState(n, EM2B_POINT_DAMAGED)) return;
  if (index > 2) return ReportIndex(n, p, 2);
  FlagArraySet(3u + index);
}

void Em2bBreakPointsAhead(Em2b* u) {
  // Needs a focus at least 8000 away, so walls are not broken this way when the target is close.
  if (!WallsRoom() || u->focusDist2 < 8000.0f * 8000.0f) return;
  const float toFocus = MathYawTo(&u->position, &u->focus);
  ForEachBreakable([u, toFocus](uint32_t n, const EmiPoint& p) {
    if (p.paramA != EM2B_POINT_INTACT || EmFlatDist2(u->position, p.position) >= 5500.0f * 5500.0f) return;
    // The 45 degrees are measured from the line to the focus, not from the giant's facing.
    if (std::fabs(MathWrapAngle(MathYawTo(&u->position, &p.position) - toFocus)) > 45.0f * kDeg) return;
    // Points 0 and 1 give way once the stuck count reaches 3; higher indexes break as soon as the
    // giant is near.
    if (IndexOf(p) <= 1 && u->stuck <= 2) return;
    Em2bBreakWalls(n, p);
  });
}

void Em2bBreakPointsNear(Em2b* u, const Vec4& at, float range) {
  (void)u;
  if (!WallsRoom()) return;
  ForEachBreakable([&](uint32_t n, const EmiPoint& p) {
    if (p.paramA != EM2B_POINT_INTACT || EmFlatDist2(at, p.position) >= range * range) return;
    // Blows break indexes 2 and 3; 0 and 1 are left to the walk and to the crushing routines.
    if (IndexOf(p) != 2 && IndexOf(p) != 3) return;
    Em2bBreakWalls(n, p);
  });
}

void Em2bBodyBreakPoints(Em2b* u) {
  (void)u;
  const EnemyBase* p = Em2bPlayer();
  if (!p) return;
  // The distance is measured from the player's position, not the giant's.
  const Vec4 at = p->position;
  ForEachBreakable([&](uint32_t n, const EmiPoint& point) {
    if (EmFlatDist2(at, point.position) < 3000.0f * 3000.0f) Em2bBreakByRoom(n, point);
  });
}

void Em2bCrushNear(Em2b* u, const Vec4& at, float range) {
  (void)u;
  ForEachBreakable([&](uint32_t n, const EmiPoint& point) {
    // Adds 3000 to the range given and ignores height, whereas the props below are measured in
    // full three dimensions.
    if (EmFlatDist2(at, point.position) < (range + 3000.0f) * (range + 3000.0f)) Em2bBreakByRoom(n, point);
  });
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* prop = static_cast<EnemyBase*>(o);
    // Keeps live kind-3 props that still have hit points; other carried props are left alone.
    if (prop->id != EM2B_PROP_ID || prop->hp <= 0 || prop->variant != 3 || !UnitIsLive(prop)) continue;
    const FrameObject* root = ModelGetPart(prop, 0);
    const Vec4 where = root && root != prop ? root->jointWorld : prop->position;
    const float reach = range + kPropKind3Radius;
    if (EmDist2(at, where) < reach * reach) EmObjemPortGet().EmCarriedPropBreak(prop);
  }
}

bool Em2bPoleSweepPoints(Em2b* u) {
  EnemyBase* pole = u->heldPole.Get();
  if (!pole) return false;
  const Vec4 a{0, 0, 0, 1}, b{0, 8000, 0, 1};
  Vec4 base, tip;
  MtxApplyPoint(&pole->world, &a, &base);
  MtxApplyPoint(&pole->world, &b, &tip);
  const float len2 = EmDist2(base, tip);
  // A pole shorter than 100 on this measure has no usable direction, so nothing is swept.
  if (len2 < 10000.0f) return false;
  const float length = std::sqrt(len2);
  const float yaw = MathYawTo(&base, &tip);
  bool broke = false;
  ForEachBreakable([&](uint32_t n, const EmiPoint& p) {
    // The pole's full length is the flat reach: an unscaled pole covers 8000 around its base even
    // when tilted, within 22.5 degrees to either side.
    if (EmFlatDist2(base, p.position) >= length * length) return;
    if (std::fabs(MathWrapAngle(MathYawTo(&base, &p.position) - yaw)) > 22.5f * kDeg) return;
    // Flags are raised here for room 0x119; in any other room the point is destroyed directly,
    // without going through Em2bBreakWalls.
    const bool done = g_SystemWork->game.currentRoom == EM2B_ROOM_ARENA_A ? Em2bBreakRoom119(n, p) : Destroy(n);
    broke = broke || done;
  });
  return broke;
}
