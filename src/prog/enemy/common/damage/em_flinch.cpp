/*
 * Runs the common family's damage reactions, one function per state, called once a frame. While
 * routine[2] is 0 a state does its entry work: it picks a motion from the hit, starts it and sets
 * its delays. Every call then advances the motion, acts on its key bits and, at the end, hands the
 * unit to its next move or action. The states share the unit's general state words as countdowns,
 * so the entry must set each one that its frame code reads. Each path out of a state goes through
 * Finish.
 */
#include "prog/enemy/common/damage/em_flinch.h"

#include <algorithm>

#include "prog/enemy/common/damage/em_intake.h"
#include "prog/enemy/common/damage/em_react_frame.h"
#include "prog/enemy/common/move/em_move_pursuit.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/family/damage/em_take_damage.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/finish/em_finish.h"
#include "prog/enemy/family/path/em_markers.h"
#include "prog/enemy/family/presentation/em_presentation.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/motion/motion.h"

namespace {

// The largest turn in one frame, 5.625 degrees; a half turn takes 32 frames.
constexpr float kTurnStep = kMathPi / 32.0f;
// Values for stateTimer, in frames. While it runs, Guard leaves EM_AI_IN_DAMAGE alone.
enum : int32_t { kUncut = 999, kShortGuard = 10 };
enum : uint8_t { kFollowNone = 0, kFollowStagger = 1, kFollowGuard = 2 };

// An unchecked cast: only units of the EmCommon class may enter these states.
EmCommon* Common(EnemyBase* u) { return static_cast<EmCommon*>(u); }
// The low byte modulo 3, nearly even: of 256 values 86 give 0, and 85 each give 1 and 2.
uint32_t Draw3() { return (MathRand() & 0xFFu) % 3; }
bool Bit() { return MathRand() & 1u; }
bool Linked(const EmCommon* u) { return EmHasHeadProp(u) || EmHasMount(u); }
bool Mirrored(const EmCommon* u) { return u->placeFlags & EM_PLACE_MIRRORED; }
// The voice delay is the third state word, the cover-search delay the fifth.
int32_t& VoiceDelay(EmCommon* u) { return u->stateCounter2; }
int32_t& CoverDelay(EmCommon* u) { return u->stateWord5; }

void Finish(EmCommon* u) { EmSetHandPose(u, EM_HAND_OPEN); }

// The state's guard: stateTimer counts down and, at 0, the state may be cut short by another hit.
void Guard(EmCommon* u) {
  // The count runs on the entry frame too, so a timer of 10 clears the flag on the tenth call, and
  // a timer of 0 clears it on the first.
  if (u->stateTimer > 0) --u->stateTimer;
  if (u->stateTimer == 0) u->aiFlags &= ~EM_AI_IN_DAMAGE;
}
void Voice(EmCommon* u, uint8_t hurt) {
  // Speaks once, when the delay reaches 0; a delay of 2 set on entry speaks on the second frame.
  // After that the first test fails and the voice stays quiet.
  if (VoiceDelay(u) > 0 && --VoiceDelay(u) == 0) EmVoiceHurtOrDie(u, hurt, EM_VOICE_DEATH);
}
void TurnToPlayer(EmCommon* u) {
  if (!g_PlayerUnit) return;
  // The difference is wrapped so that the turn takes the shorter way round, and the clamp lets the
  // last step land on the player's yaw without overshooting.
  const float d = MathWrapAngle(MathYawTo(&u->position, &g_PlayerUnit->position) - u->rotation.y);
  u->rotation.y = MathWrapAngle(u->rotation.y + std::clamp(d, -kTurnStep, kTurnStep));
}
bool FromFront(const EmCommon* u) { return EmHitFromFront(u, u->hitRecord.position); }
void Variant6Pieces(EmCommon* u) {
  if (u->variant != 6) return;
  EmSetLanternModel(u, 0);
  EmShowVariant6Extra(u, 0);
}

// A chosen motion: slots (motion, keys), play flags.
struct Pick {
  uint32_t motion, keys, flags;
};

// The held kinds' and the guard object's motions of a case.
void HeldPick(EmCommon* u, Pick& p, uint8_t kind, const uint32_t slots[3][2], uint32_t guard) {
  const uint32_t mirror = EmPlacementMirror(u, EM_PLAY_ONCE);
  for (int i = 0; i < 3; ++i) {
    // Row i of slots belongs to kKinds[i], so the rows are ordered for kinds 1, 6 and 4. Other
    // kinds keep the motion already picked.
    static const uint8_t kKinds[3] = {1, 6, 4};
    if (kind != kKinds[i]) continue;
    p = Pick{slots[i][0], slots[i][1], mirror};
    u->lastVoice = EM_VOICE_GRUNT;
  }
  // Tested last, so the guard object's motion wins over that of a held kind.
  if (u->em60Object.Get()) p = Pick{guard, guard + 1, mirror};
}
// Cases 2, 4, 10 and 11: the held object dropped with slots 84/85 on the side the placement mirror
// names; the guard object's motion.
void DropPick(EmCommon* u, Pick& p, bool mirroredSide) {
  // Cases 2 and 10 pass false, 4 and 11 true, so the object falls only when the placement mirror
  // agrees with the side hit. Otherwise it stays in hand and the earlier pick stands.
  if (u->heldObject.Get() && Mirrored(u) == mirroredSide) {
    p = Pick{84, 85, p.flags};
    u->lastVoice = EM_VOICE_GRUNT;
    u->DropHeldObject();
  }
  if (u->em60Object.Get()) p = Pick{373, 374, EmPlacementMirror(u, EM_PLAY_ONCE)};
}
// The random choice of cases 1 to 4: without a joined unit, on a random bit, slots 50/51.
bool ShortFlinch(EmCommon* u, Pick& p, uint32_t flags) {
  if (Linked(u) || !Bit()) return false;
  p = Pick{50, 51, flags};
  // stateCounter holds the 60 frames in which EmDamageFlinch turns the unit to the player. A later
  // motion override leaves that count running.
  u->stateTimer = kShortGuard, u->stateCounter = 60;
  u->lastVoice = EM_VOICE_PAIN;
  return true;
}
// Cases 5 and 6.
void SidePick(EmCommon* u, Pick& p, uint32_t flags) {
  uint32_t d = Draw3();
  // A unit with a joined one does not play 54/55; its draw falls back to 52/53, which then come up
  // about two times in three.
  if (d == 1 && Linked(u)) d = 0;
  if (d == 0) p = Pick{52, 53, flags};
  if (d == 1) p = Pick{54, 55, flags}, u->lastVoice = EM_VOICE_FLINCH;
  if (d == 2) p = Pick{80, 81, flags}, u->aiFlags |= EM_AI_LYING_ALT, u->stateTimer = kUncut;
  // A cover delay of 0 switches off the jump-down check of EmDamageFlinch for this reaction.
  CoverDelay(u) = 0;
  if (u->em60Object.Get()) p = Pick{371, 372, EmPlacementMirror(u, EM_PLAY_ONCE)}, u->stateTimer = 0;
}
// Cases 8 and 9.
void LegPick(EmCommon* u, Pick& p, uint32_t flags) {
  if (Draw3() == 2) {
    p = Pick{80, 81, flags};
    u->aiFlags |= EM_AI_LYING_ALT;
    u->stateTimer = kUncut;
  } else {
    // Only this branch offers the stagger follow-up; the lying motion above leaves stateWord at
    // kFollowNone.
    p = Pick{56, 57, flags};
    u->stateTimer = kShortGuard;
    u->stateWord = kFollowStagger;
  }
  CoverDelay(u) = 0;
  // The guard object overrides either draw, motion, timer and follow-up alike, so this must stay
  // last.
  if (u->em60Object.Get()) {
    p = Pick{371, 372, EmPlacementMirror(u, EM_PLAY_ONCE)};
    u->stateTimer = 0;
    u->stateWord = kFollowGuard;
  }
}

Pick FlinchPick(EmCommon* u, int c) {
  static const uint32_t kFrontHeld[3][2] = {{344, 345}, {323, 324}, {246, 247}};
  static const uint32_t kBackHeld[3][2] = {{346, 347}, {325, 326}, {248, 249}};
  Pick p{39, 40, EM_PLAY_ONCE};
  // Read before the cases drop the object, so HeldPick goes by what was in hand when the hit came.
  const uint8_t kind = u->heldKind;
  switch (c) {
    case 1:
    case 3:
      // Cases 1 and 3 use separate motions for the two sides, while 2 and 4 share motion 49 and
      // mirror it.
      if (!ShortFlinch(u, p, c == 3 ? EM_PLAY_MIRROR : EM_PLAY_ONCE)) p = c == 3 ? Pick{41, 42, EM_PLAY_ONCE} : Pick{39, 40, EM_PLAY_ONCE};
      u->DropHeldObject();
      HeldPick(u, p, kind, kFrontHeld, 373);
      break;
    case 2:
    case 4:
      if (!ShortFlinch(u, p, c == 4 ? EM_PLAY_MIRROR : EM_PLAY_ONCE)) p = Pick{49, 0, c == 4 ? EM_PLAY_MIRROR : EM_PLAY_ONCE};
      DropPick(u, p, c == 4);
      break;
    case 5: SidePick(u, p, EM_PLAY_ONCE); break;
    case 6: SidePick(u, p, EM_PLAY_MIRROR); break;
    case 7:
      p = Pick{68, 69, EmOppositeMirror(u)};
      u->stateTimer = kShortGuard;
      CoverDelay(u) = 0;
      HeldPick(u, p, kind, kBackHeld, 369);
      break;
    case 8: LegPick(u, p, EM_PLAY_ONCE); break;
    case 9: LegPick(u, p, EM_PLAY_MIRROR); break;
    case 10:
    case 11:
      p = Pick{70, 71, c == 11 ? EM_PLAY_MIRROR : EM_PLAY_ONCE};
      DropPick(u, p, c == 11);
      break;
    case 12:
      p = Pick{80, 81, EM_PLAY_ONCE};
      u->aiFlags |= EM_AI_LYING_ALT;
      u->stateTimer = kUncut;
      CoverDelay(u) = 0;
      break;
    default:
      p = Draw3() == 0 ? Pick{37, 38, EmOppositeMirror(u)} : Pick{39, 40, EmOppositeMirror(u)};
      HeldPick(u, p, kind, kFrontHeld, 373);
      break;
  }
  return p;
}

// The follow-up prompt of sub-state 0 by stateWord.
void FollowUp(EmCommon* u) {
  const uint8_t kind = g_SystemWork->game.playerKind;
  if (u->stateWord == kFollowStagger) {
    // Kind 4 gets the knee prompt at once, kinds 2, 3 and 5 the finisher; the remaining kinds get
    // the knee prompt only when familyStyle is not 0.
    if (kind == 4 || ((kind < 2 || kind > 5) && u->familyStyle != 0))
      EmCommonKneePrompt(u);
    else
      EmCommonFinisherPrompt(u);
  } else if (u->stateWord == kFollowGuard) {
    // For player kind 3 the posture bit is raised just for the prompt call. It is lowered again
    // only if it was clear before, so a posture set by the motion keys survives.
    const bool lift = kind == 3 && !(u->aiFlags & EM_AI_POSTURE_8);
    if (kind == 3) u->aiFlags |= EM_AI_POSTURE_8;
    EmCommonFinisherPrompt(u);
    if (lift) u->aiFlags &= ~EM_AI_POSTURE_8;
  }
}

// The turn states' frame: a fresh stagger reserve, the trace, hunting, the trace timer.
void TurnFrame(EmCommon* u) {
  // Drawn anew each frame of a turn state, between 150 and 299: a byte of 200 gives 150 + 50 =
  // 200.
  u->staggerReserve = static_cast<int16_t>(150 + (MathRand() & 0xFFu) % 150);
  EmSenseTrace(u);
  u->aiFlags |= EM_AI_HUNTING;
  // Rewritten on each frame of the state, so any countdown from 450 can only get going once the
  // turn is over.
  u->traceTimer = 450;
}
void LastShot(EmCommon* u) {
  const float* p = g_SystemWork->lastShotPoint;
  u->lastSeenPoint = Vec4{p[0], p[1], p[2], 1.0f};
}

}  // namespace

// Maps the joint hit and the side it was hit from to the case number that FlinchPick switches on.
// Joints without an entry give case 0 from the front and 7 from behind.
int EmFlinchCase(const EmCommon* u, int j, bool front) {
  int c = 0;
  if (front) {
    switch (j) {
      case 24: c = 9; break;
      case 20: c = 8; break;
      case 23: c = 6; break;
      case 19: c = 5; break;
      case 15: c = 4; break;
      case 14: c = 3; break;
      case 9: c = 2; break;
      case 8: c = 1; break;
      default: c = 0; break;
    }
  } else {
    c = j == 15 ? 11 : j == 9 ? 10 : j == 24 ? 9 : j == 20 ? 8 : 7;
  }
  // Held kind 12 overrides the joint. The variant rule after it cannot undo that, as it changes
  // only the leg cases: a front hit on joint 20 is case 8, which variants 6 and 22 turn into 5.
  if (u->heldKind == 12) c = 12;
  if (u->variant == 6 || u->variant == 22) c = c == 8 ? 5 : c == 9 ? 6 : c;
  return c;
}

void EmDamageFlinch(EnemyBase* base) {
  EmCommon* u = Common(base);
  if (u->routine[2] == 0) {
    EmReactStart(u);
    const int c = EmFlinchCase(u, EmReactHitJoint(u), FromFront(u));
    // These defaults must be set before FlinchPick, which overwrites them for single cases; set
    // afterwards, they would wipe out its guard, turn and follow-up choices.
    u->stateTimer = u->stateCounter = 0;
    VoiceDelay(u) = 2;
    CoverDelay(u) = 10;
    u->stateWord = kFollowNone;
    u->lastVoice = EM_VOICE_GRUNT;
    const Pick p = FlinchPick(u, c);
    EmReactPlay(u, p.motion, p.keys, 6, p.flags);
    u->stateWord4 = 10;
    EmSplashStep(u, 0);
    // With a guard object the timer is cleared whatever the case chose, so Guard drops
    // EM_AI_IN_DAMAGE on this same frame.
    if (u->em60Object.Get()) u->stateTimer = 0;
  }
  Voice(u, u->lastVoice);
  Guard(u);
  if (u->stateCounter > 0) {
    --u->stateCounter;
    TurnToPlayer(u);
  }
  const bool ended = EmReactStep(u);
  const uint8_t keys = EmReactKeys(u);
  if (keys & EM_KEY_SECOND) u->aiFlags |= EM_AI_POSTURE_8;
  if (keys & EM_KEY_GROUND) EmGroundEffect(u);
  // The ledge key ends the flinch before its motion does. The lying key then decides between
  // staying down and choosing a new action.
  if (ended || (keys & EM_KEY_LEDGE)) {
    if (keys & EM_KEY_LYING) {
      EmLyingFlags(u);
      EmSetMove(u, EM_MOVE_LYING);
    } else {
      EmChooseAction(u);
    }
  } else if (!(keys & EM_KEY_LYING) && CoverDelay(u) > 0 && --CoverDelay(u) == 0 && EmCommonCheckJumpDown(u)) {
    Finish(u);  // the step-in point took the enemy out of the flinch
    return;
  }
  FollowUp(u);
  Finish(u);
}

void EmDamageHeadFlinch(EnemyBase* base) {
  EmCommon* u = Common(base);
  if (u->routine[2] == 0) {
    EmReactStart(u);
    Variant6Pieces(u);
    static const uint32_t kFront[3] = {43, 45, 47};
    // From the front one of three motions is drawn, from behind only 43 or 45. The keys slot is
    // the one after the motion, which is why the numbers step by two.
    const uint32_t m = FromFront(u) ? kFront[Draw3()] : (Bit() ? 45u : 43u);
    EmReactPlay(u, m, m + 1, 6, EmPlacementMirror(u, EM_PLAY_ONCE));
    u->stateTimer = 15;
    VoiceDelay(u) = 2;
    // A carried prop is thrown on a remainder of 5 to 9, just under half of the draws; variant 2
    // throws it on any draw.
    if (u->carriedProp.object.Get() && ((MathRand() & 0xFFu) % 10 > 4 || u->variant == 2)) EmThrowCarriedProp(u);
    EmThrowSecondProp(u);
    EmSplashStep(u, 0);
  }
  Voice(u, EM_VOICE_HURT);
  Guard(u);
  if (EmReactStep(u)) EmChooseAction(u);
  EmCommonFinisherPrompt(u);
  Finish(u);
}

void EmDamageMovingFlinch(EnemyBase* base) {
  EmCommon* u = Common(base);
  if (u->routine[2] == 0) {
    EmReactStart(u);
    EmReactPlay(u, 86, 87, 6, EmRandomMirror());
    EmVoiceHurtOrDie(u, EM_VOICE_GRUNT, EM_VOICE_DEATH);
    EmSplashStep(u, 0);
  }
  if (EmReactStep(u)) EmChooseAction(u);
  Finish(u);
}

void EmDamageLegHit(EnemyBase* base) {
  EmCommon* u = Common(base);
  if (u->routine[2] == 0) {
    EmReactStart(u);
    const int j = EmReactHitJoint(u);
    EmReactPlay(u, 88, 89, 3, (j == 19 || j == 20) ? EM_PLAY_MIRROR : EM_PLAY_ONCE);
    u->aiFlags &= ~EM_AI_LYING_ALT;
    EmVoiceHurtOrDie(u, EM_VOICE_GRUNT, EM_VOICE_DEATH);
    EmSplashStep(u, 0);
  }
  const bool ended = EmReactStep(u);
  if (EmReactKeys(u) & EM_KEY_GROUND) EmGroundEffect(u);
  if (ended) EmReactEnd(u);
  Finish(u);
}

void EmDamageLyingHit(EnemyBase* base) {
  EmCommon* u = Common(base);
  if (u->routine[2] == 0) {
    EmReactStart(u);
    // Taken from the motion still playing, before EmReactPlay replaces it, so the body stays on
    // the side it is lying on.
    const uint32_t mirror = (u->motion.playFlags & MOT_PLAY_MIRRORED) | EM_PLAY_ONCE;
    EmReactPlay(u, (u->aiFlags & EM_AI_LYING_ALT) ? 78 : 79, 0, 5, mirror);
  }
  EmLyingFlags(u);
  if (EmReactStep(u)) EmSetMove(u, EM_MOVE_GET_UP);
  Finish(u);
}

void EmDamageDropPartner(EnemyBase* base) {
  EmCommon* u = Common(base);
  if (u->routine[2] == 0) {
    EmReactStart(u);
    EmReactPlay(u, 88, 89, 3, EM_PLAY_ONCE);
    EmSplashStep(u, 0);
    u->aiFlags &= ~EM_AI_LYING_ALT;
  }
  const bool ended = EmReactStep(u);
  // The end of the motion is tested first; the ledge key sends a unit without hit points to its
  // death only while the motion still runs.
  if (ended)
    EmReactEnd(u);
  else if (u->hp <= 0 && (EmReactKeys(u) & EM_KEY_LEDGE))
    EmSetDying(u, 2);
  Finish(u);
}

void EmDamageDazed(EnemyBase* base) {
  EmCommon* u = Common(base);
  const uint32_t loopFlags = Mirrored(u) ? 69u : 5u;
  // Stage 0 starts the opening motion and falls into 1, which plays it out; 2 repeats a loop
  // motion and the default stage plays the recovery.
  switch (u->routine[2]) {
    case 0:
      EmReactStart(u);
      EmReactPlay(u, 685, 686, 6, EmPlacementMirror(u, EM_PLAY_ONCE), static_cast<int>((MathRand() & 0xFFu) % 5));
      u->stateTimer = 15;
      VoiceDelay(u) = 2;
      EmSplashStep(u, 0);
      [[fallthrough]];
    case 1:
      Voice(u, EM_VOICE_HURT);
      Guard(u);
      if (EmReactStep(u)) {
        EmReactPlay(u, 687, 688, 6, loopFlags);
        // The number of loop passes, 5 to 9.
        u->stateCounter = 5 + static_cast<int32_t>((MathRand() & 0xFFu) % 5);
        u->routine[2] = 2;
      }
      break;
    case 2:
      u->aiFlags &= ~EM_AI_IN_DAMAGE;
      // A wrap or the end of the motion counts as one pass. A negative frame count also counts, on
      // each frame, so the loop runs out even then.
      if ((MotUpdate(u) & (MOT_STATUS_WRAPPED | MOT_STATUS_AT_END)) || MotGetFrameCount(&u->motion) < 0.0f) {
        if (--u->stateCounter <= 0) {
          EmReactPlay(u, 689, 690, 6, EM_PLAY_ONCE);
          u->routine[2] = 3;
        }
      }
      break;
    default:
      if (EmReactStep(u)) EmChooseAction(u);
      break;
  }
  EmCommonFinisherPrompt(u);
  Finish(u);
}

void EmDamageTurnArmoured(EnemyBase* base) {
  EmCommon* u = Common(base);
  TurnFrame(u);
  // Cleared on each frame, so this state sets no guard time of its own.
  u->aiFlags &= ~EM_AI_IN_DAMAGE;
  if (u->routine[2] == 0) {
    EmReactStart(u);
    EmReactPlay(u, FromFront(u) ? 270 : 272, FromFront(u) ? 271 : 273, 3, EM_PLAY_ONCE);
    EmVoiceHurtOrDie(u, EM_VOICE_PAIN, EM_VOICE_DEATH);
    LastShot(u);
  }
  const bool ended = EmReactStep(u);
  if (EmReactKeys(u) & EM_KEY_GROUND) EmVoiceSay(u, EM_VOICE_TURN);
  if (ended) EmChooseAction(u);
  Finish(u);
}

void EmDamageTurnCore(EnemyBase* base) {
  EmCommon* u = Common(base);
  TurnFrame(u);
  if (u->routine[2] == 0) {
    EmReactStart(u);
    EmReactPlay(u, 274, 275, 3, EM_PLAY_ONCE);
    if (ModelObject* prop = u->bodyLink.object.Get())
      EmEffectSpawn(prop, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 119, 0, u->effectGroups[0], prop);
    EmCommonVoice(u, u->soundSet[EM_VOICE_PAIN]);
    LastShot(u);
    // A second heading that starts opposite the unit's own and is turned along with it below.
    u->stateFloat[1] = MathWrapAngle(u->rotation.y + kMathPi);
  }
  // The keys are read before EmReactStep, so they belong to the motion as the previous step left
  // it.
  if (EmReactKeys(u) & EM_KEY_TURNING) {
    const float to = MathYawTo(&u->position, &u->lastSeenPoint);
    // Both headings step toward the same yaw, that of the last shot point, so they begin half a
    // turn apart and close up as the turn goes on.
    const auto turn = [to](float a) { return MathWrapAngle(a + std::clamp(MathWrapAngle(to - a), -kTurnStep, kTurnStep)); };
    u->stateFloat[1] = turn(u->stateFloat[1]);
    u->rotation.y = turn(u->rotation.y);
  }
  if (EmReactStep(u)) EmChooseAction(u);
  Finish(u);
}

void EmDamageTurnVariant2(EnemyBase* base) {
  EmCommon* u = Common(base);
  TurnFrame(u);
  if (u->routine[2] == 0) {
    EmReactStart(u);
    // Slots 403/404 answer a hit from the front and 405/406 one from behind; unlike the other two
    // turns, this one leaves lastSeenPoint to the trace.
    EmReactPlay(u, FromFront(u) ? 403 : 405, FromFront(u) ? 404 : 406, 3, EM_PLAY_ONCE);
    EmVoiceHurtOrDie(u, EM_VOICE_PAIN, EM_VOICE_DEATH);
  }
  if (EmReactStep(u)) EmChooseAction(u);
  Finish(u);
}
