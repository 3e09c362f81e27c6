// Type 0x35's ground form (variants 0 and 2): standing, approaching, charging, turning, the attacks and
// the strike shared with the climbing form; and the move dispatcher of every sub-state.
#include <cmath>

#include "prog/em/em35.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/states/rank.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/view/cam_shake.h"

namespace {

constexpr float kPi = kMathPi;
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION;
constexpr uint16_t kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
constexpr uint16_t kMirror1 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED;
enum : int { kRankMissed = 11 };

constexpr int kLeft[8] = {17, 18, 19, 20, 44, 45, 46, 47};
constexpr int kRight[8] = {23, 24, 25, 26, 38, 39, 40, 41};

EnemyBase* Player() { return EmTypePlayer(); }
uint8_t Ev(const Em35* u) { return EmTypeEvents(u); }
bool Within(const Em35* u, float d) { return EmWithin(u->playerDist2, d); }

void Limbs(Em35* u, int type, const int (&parts)[8]) {
  for (int p : parts) Em35Strike(u, type, p);
}
void AllLimbs(Em35* u, int type) {
  Limbs(u, type, kLeft);
  Limbs(u, type, kRight);
}

// The armour window: while timerC runs the ground form does not stagger.
void Armour(Em35* u) {
  // With timerC at 60 the flag is raised on 60 frames, the entering one included, because the
  // attacks call this right after setting it.
  if (u->timerC <= 0) return;
  --u->timerC;
  u->typeFlags |= EM35_ACT_ARMOURED;
}

// The end of an attack: a missed one is reported; a landed one rests.
void AfterAttack(Em35* u) {
  if (!u->strikeLanded) GameRankEvent(kRankMissed);
  // restTimer is what holds Stand in place, so a landed hit gives the player a pause before the
  // next choice.
  if (u->strikeLanded) {
    u->restTimer = 90;
    return EmSetMoveState(u, EM35_STAND);
  }
  Em35CommonChoice(u);
}

// The player's reactions to a strike that touched him, by the strike's type.
void PlayerStruck(Em35* u, int type, const Vec4& at) {
  EnemyBase* p = Player();
  if (!p) return;
  EmPlayerPort& pl = EmPlayerPortGet();
  // The common hit: it records where the blow came from, turns the player to face the attacker in
  // one step, and then applies the hit.
  const auto struck = [&](int effect) {
    p->hitRecord.position = u->position;
    PlSpawnHitEffectToward(&at, 1, EM35_BANK, effect);
    p->rotation.y = MathWrapAngle(p->rotation.y + MathYawStepTo(&p->position, &u->position, p->rotation.y, kPi));
    PlTakeHit(8, 0, 0);
    Em35Sound(u, 17);
  };
  // Types 0 to 7 come from the ground form's attacks, 8 to 12 from the climbing form's. The paired
  // types differ only in the effect, by which side struck.
  switch (type) {
    case 0: case 1: return struck(type == 0 ? 20 : 21);
    case 8: case 9: return struck(type == 8 ? 20 : 21);
    case 10: case 11: return struck(type == 10 ? 26 : 27);
    case 12: return struck(25);
    case 2:
      pl.PlSetFaceAnim(1);
      pl.PlSetExtRoutine(u, Em35PlThrown);
      Em35Sound(u, 17);
      return;
    // The catch does no harm by itself; ReachCatch sees strikeLanded and moves on to the hold.
    case 3: Em35Sound(u, 71); return;
    case 4:
      pl.PlSetFaceAnim(1);
      p->rotation.y = MathYawTo(&p->position, &u->position);
      pl.PlSetExtRoutine(u, Em35PlKnockedDown);
      Em35Sound(u, 71);
      return;
    case 5: case 6:
      p->hitRecord.position = u->position;
      PlSpawnHitEffectToward(&at, 1, EM35_BANK, type == 5 ? 20 : 21);
      // Only a player more than 2000 above is pulled down, and the plain hit applies if that
      // fails. At a smaller height there is just the effect and the sound.
      if (p->position.y - u->position.y > 2000.0f && !Em35PullDown(u)) {
        p->rotation.y = MathYawTo(&at, &u->position);
        PlTakeHit(8, 0, 0);
      }
      Em35Sound(u, 17);
      return;
    case 7:
      PlSpawnHitEffectToward(&at, 1, EM_EFFECT_DEFAULT_BANK, EM_EFFECT_DEFAULT_BANK);
      // The bite leaves the player at 1 hp and holds both hit timers; LungeBite then starts the
      // devour state.
      g_SystemWork->game.playerHp = 1;
      u->hitRecord.timer = EM_HIT_TIMER_HOLD;
      p->hitRecord.timer = EM_HIT_TIMER_HOLD;
      Em35Sound(u, 30);
      return;
    default: PlSpawnHitEffectToward(&at, 1, EM_EFFECT_DEFAULT_BANK, EM_EFFECT_DEFAULT_BANK); return;
  }
}

// The pick of the attack (sub-states 9, 8, 5, 6, 12, 4) or the charge; `withCharge` false: the charge's
// own pick (no charge check).
void Pick(Em35* u, bool withCharge) {
  const float e = u->relYawAbs;
  const auto charge = [&] {
    if (withCharge) Em35ChargeCheck(u);
  };
  // The rush attacks need the player between 2000 and 3500, within 30 degrees, and no cooldown;
  // each of them sets it to 450 on entry. With his hp at 900 or less, half go to the lunge and a
  // sixth to each of the other three.
  if (e < kPi / 6.0f && !Within(u, 2000.0f) && Within(u, 3500.0f) && u->rushCooldown == 0) {
    if (g_SystemWork->game.playerHp <= 900 && Em35Coin()) return EmSetMoveState(u, EM35_LUNGE);
    static const uint8_t kPick[3] = {EM35_SWING, EM35_SMASH, EM35_REACH};
    return EmSetMoveState(u, kPick[EmTypeRand() % 3]);
  }
  // choice is rolled from 0 to 2 when Approach or Charge starts. Two times in three it keeps to
  // shoves and a sweep behind; only 0 allows the front sweep. At distance 2200 and yaw 0.8, choice
  // 0 sweeps while choice 1 goes on to the charge check.
  if (u->choice != 0) {
    if (Within(u, 1500.0f) && e < kPi / 4.0f) return EmSetMoveState(u, EM35_SHOVE, 1);
    if (Em35PlayerPinned(u) && Within(u, 3500.0f) && e < kPi / 4.0f) return EmSetMoveState(u, EM35_SHOVE, 0);
    if (e > 2.0f * kPi / 3.0f && Within(u, 2500.0f)) return EmSetMoveState(u, EM35_SWEEP);
    return charge();
  }
  if ((e < kPi / 3.0f && (Within(u, 2500.0f) || (Em35PlayerPinned(u) && Within(u, 3500.0f)))) ||
      (e > 2.0f * kPi / 3.0f && Within(u, 2500.0f)))
    return EmSetMoveState(u, EM35_SWEEP);
  charge();
}

// ---- States -----------------------------------------------------------------------------------------

void Stand(Em35* u) {
  if (EmEnterStep(u)) EmTypePlay(u, 9, EM_NO_KEYS, 30, Em35KeepMirror(u, kPlay5));
  u->typeFlags |= EM35_ACT_LOOK;
  EmTypeStep(u);
  // A hit ends the rest at once, and so does a player who moves beyond 5000, through the line
  // below.
  if ((u->hitRecord.state & EM_HIT_PENDING) || u->hitRecord.timer) return Em35CommonChoice(u, true);
  if (!Within(u, 5000.0f)) u->restTimer = 0;
  if (u->restTimer == 0) Em35CommonChoice(u);
}

void Approach(Em35* u) {
  if (EmEnterStep(u)) {
    const bool far = !Within(u, 7000.0f);
    // Argument 2 starts the walk partway through its cycle, at a frame that depends on which of
    // the two gaits is used; other arguments start it at 0.
    const int start = u->routine[3] == 2 ? (far ? 76 : 93) : 0;
    EmTypePlay(u, far ? 12 : 10, far ? 13 : 11, 10, Em35KeepMirror(u, kPlay5), start);
    u->choice = static_cast<int32_t>(EmTypeRand() % 3);
  }
  u->typeFlags |= EM35_ACT_LOOK;
  Em35TurnToAim(u, kPi / 64.0f);
  EmTypeStep(u);
  const EnemyBase* p = Player();
  // A player more than 2000 higher is out of reach of the normal attacks, so Pick is skipped and
  // only the upward reach or a charge is considered.
  if (p && p->position.y - u->position.y > 2000.0f) {
    if (Within(u, 4000.0f)) return EmSetMoveState(u, EM35_REACH_UP);
    Em35ChargeCheck(u);
    return;
  }
  Pick(u, true);
}

void Charge(Em35* u) {
  if (EmEnterStep(u)) {
    const bool far = u->targetDist2 > 9000.0f * 9000.0f;
    // Remembers which of the two charge motions is running, so that the later effect matches it.
    u->routine[3] = far ? 1 : 0;
    EmTypePlay(u, far ? 65 : 67, far ? 66 : 68, 10, Em35KeepMirror(u, kPlay5));
    u->choice = static_cast<int32_t>(EmTypeRand() % 3);
  }
  u->typeFlags |= EM35_ACT_LOOK;
  const uint16_t s = EmTypeStep(u);
  const uint8_t ev = Ev(u);
  if (ev & EM35_EV2) {
    Pick(u, false);
    // Pick reports nothing, so a changed sub-state is the sign that an attack was chosen. This
    // frame must then stop, or the charge's effects and end would run on top of it.
    if (u->routine[1] != EM35_CHARGE) return;
  }
  if (ev & EM35_EV0) Em35Effect(u, 28);
  if (ev & EM35_EV1) Em35Effect(u, u->routine[3] ? 29 : 30);
  if (EmCycled(s)) Em35CommonChoice(u);
}

void Turn(Em35* u) {
  if (EmEnterStep(u)) {
    const bool mirrored = Em35Mirrored(u);
    uint32_t m;
    // Over 130 degrees there is a single turn motion. For the side turns, the two numbers are
    // swapped while mirrored, because mirroring turns each motion to the other side.
    if (u->aimYawAbs > 2.268928f) m = 14, u->routine[3] = 1;
    else if (u->aimYaw < 0.0f) m = mirrored ? 18 : 16, u->routine[3] = 2;
    else m = mirrored ? 16 : 18, u->routine[3] = 3;
    EmTypePlay(u, m, m + 1, 10, Em35KeepMirror(u, kPlay1));
  }
  if (Ev(u) & EM35_EV3) u->typeFlags |= EM35_ACT_LOOK;
  if (!EmCycled(EmTypeStep(u))) return;
  if (Within(u, 1500.0f) && u->relYawAbs < kPi / 4.0f) return EmSetMoveState(u, EM35_SHOVE, 1);
  Em35CommonChoice(u, true);
}

void Sweep(Em35* u) {
  if (EmEnterStep(u)) {
    const bool right = u->relYaw >= 0.0f;
    // The side is fixed at the start and chooses both the limbs and the strike type, so the player
    // crossing over midway does not change them.
    u->routine[3] = right ? 1 : 0;
    const bool near = u->relYawAbs < kPi / 2.0f;
    EmTypePlay(u, near ? 24 : 26, near ? 25 : 27, 10, right ? kMirror1 : kPlay1);
    if (!near) Em35Effect(u, 19);
    u->timerC = 60;
    u->strikeLanded = u->promptTaken = 0;
  }
  Armour(u);
  const uint16_t s = EmTypeStep(u);
  const uint8_t ev = Ev(u);
  if ((ev & EM35_EV2) && u->relYawAbs < kPi / 2.0f && Within(u, 5000.0f)) Em35Prompt(u, 19, Em35DodgeReach, 1, 3);
  if (ev & EM35_EV0) {
    if (u->routine[3]) Limbs(u, 1, kRight);
    else Limbs(u, 0, kLeft);
  }
  if (EmCycled(s)) AfterAttack(u);
}

void Smash(Em35* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 28, 29, 10, kPlay1);
    // The attack follows the player for 15 frames at up to 2.8 degrees each, about 42 degrees in
    // all, and is committed after that.
    u->timerA = 15, u->timerC = 60, u->strikeLanded = 0, u->rushCooldown = 450;
  }
  Armour(u);
  if (u->timerA > 0) {
    --u->timerA;
    Em35TurnToAim(u, kPi / 64.0f);
  }
  const uint16_t s = EmTypeStep(u);
  const uint8_t ev = Ev(u);
  if ((ev & EM35_EV2) && u->relYawAbs < kPi / 2.0f && Within(u, 8000.0f)) Em35Prompt(u, 37, Em35DodgeSmash, 1, 3);
  if (ev & EM35_EV5) Em35Effect(u, 18);
  if (ev & EM35_EV0) AllLimbs(u, 2);
  if (EmCycled(s)) AfterAttack(u);
}

void ReachCatch(Em35* u) {
  // At step 0 Reach has not yet cleared strikeLanded, so a hit left from the move before would
  // otherwise be taken for a catch.
  if (u->routine[2] == 0) return;
  const uint8_t ev = Ev(u);
  if (ev & EM35_EV0) {
    for (int p : {17, 18, 19, 20, 44, 45, 46, 47}) Em35Strike(u, 3, p);
    // The right limbs join in only while the second event is up as well, and only if the left ones
    // have not caught him.
    if (!u->strikeLanded && (ev & EM35_EV1))
      for (int p : {23, 24, 25, 26, 38, 39, 40, 41}) Em35Strike(u, 3, p);
  }
  if (u->strikeLanded) EmSetMoveState(u, EM35_HOLD);
}

void Reach(Em35* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 22, 23, 10, kPlay1);
    u->rushCooldown = 450, u->strikeLanded = u->promptTaken = 0, u->choice = 0, u->timerC = 60;
  }
  Armour(u);
  const uint16_t s = EmTypeStep(u);
  // choice is reused here to remember that the first prompt was taken; the second prompt then gets
  // 2 instead of 1.
  if (u->promptTaken) u->choice = 1;
  const uint8_t ev = Ev(u);
  const bool inRange = u->relYawAbs < kPi / 2.0f && Within(u, 5000.0f);
  if ((ev & EM35_EV2) && inRange) Em35Prompt(u, 19, Em35DodgeReach, 1, 3);
  if ((ev & EM35_EV4) && !u->strikeLanded && inRange) Em35Prompt(u, 19, Em35DodgeReach, u->choice == 1 ? 2 : 1, 4);
  if (EmCycled(s)) AfterAttack(u);
}

void Swing(Em35* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 43, 44, 10, kPlay1);
    u->timerA = 15, u->strikeLanded = 0, u->rushCooldown = 450;
  }
  if (u->timerA > 0) {
    --u->timerA;
    Em35TurnToAim(u, kPi / 64.0f);
  }
  const uint16_t s = EmTypeStep(u);
  if (Ev(u) & EM35_EV0) AllLimbs(u, 4);
  if (!EmCycled(s)) return;
  // A landed swing can be followed up at once: a shove when he is close and in front, on a won
  // coin, or else a sweep within 3500. A swing that hit nothing goes back to the general choice.
  if (!u->strikeLanded) return Em35CommonChoice(u);
  if (Within(u, 1500.0f) && u->relYawAbs < kPi / 4.0f && Em35Coin()) return EmSetMoveState(u, EM35_SHOVE);
  if (Within(u, 3500.0f)) return EmSetMoveState(u, EM35_SWEEP);
  Em35CommonChoice(u);
}

// Runs beside Lunge and tests only the four outer joints of the left list. Step 0 is skipped for
// the same reason as in ReachCatch.
void LungeBite(Em35* u) {
  if (u->routine[2] == 0 || u->hp <= 0 || !(Ev(u) & EM35_EV0) || u->strikeLanded) return;
  for (int p : {44, 45, 46, 47}) Em35Strike(u, 7, p);
  if (!u->strikeLanded) return;
  EmTypeVibrate(11);
  EmHitSetTimer(&u->hitRecord, 0, 2);
  EmSetMoveState(u, EM35_DEVOUR);
}

void LungeTurn(Em35* u) {
  const EnemyBase* p = Player();
  if (u->timerA <= 0 || !p) return;
  --u->timerA;
  // The goal is set 3 degrees past the direct bearing, and the turn is at most 5.6 degrees a frame
  // for as long as timerA lasts.
  const float goal = MathWrapAngle(u->rotation.y + MathYawStepTo(&u->position, &p->position, u->rotation.y, kPi) +
                                   0.05235988f);
  u->rotation.y = MathWrapAngle(u->rotation.y + MathAngleStep(u->rotation.y, goal, kPi / 32.0f));
}

void Lunge(Em35* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 33, 34, 10, kPlay1);
    u->timerA = 40, u->strikeLanded = 0, u->rushCooldown = 450;
  }
  // EmEnterStep leaves the step at 1, so this run-up branch begins on the entering frame. It is
  // armoured throughout; the second motion gets its own short turn and a timed armour window.
  if (u->routine[2] == 1) {
    u->typeFlags |= EM35_ACT_ARMOURED;
    LungeTurn(u);
    if (!EmCycled(EmTypeStep(u))) return;
    EmTypePlay(u, 35, 36, 10, kPlay1);
    u->timerA = 10, u->strikeLanded = 0, u->rushCooldown = 450, u->timerC = 60;
    u->routine[2] = 2;
    return;
  }
  Armour(u);
  LungeTurn(u);
  const uint16_t s = EmTypeStep(u);
  if (Ev(u) & EM35_EV2) Em35Prompt(u, 37, Em35DodgeSmash, 1, 3);
  if (!EmCycled(s)) return;
  GameRankEvent(kRankMissed);
  if (u->strikeLanded) {
    u->restTimer = 90;
    return EmSetMoveState(u, EM35_STAND);
  }
  EmSetMoveState(u, EM35_APPROACH);
}

void ReachUp(Em35* u) {
  // Read before the entry below rewrites the argument, so the entry works out its own mirroring
  // and these flags serve the later steps.
  const uint32_t flags = u->routine[3] ? kMirror1 : kPlay1;
  if (EmEnterStep(u)) {
    u->strikeLanded = 0;
    const EnemyBase* p = Player();
    const float a = p ? MathYawTo(&u->position, &p->position) : 0.0f;
    // The bearing is rounded to a quarter turn: within 45 degrees gives 0, beyond 135 gives pi,
    // and the rest a right angle on its side. A bearing of 2.0 gives pi/2.
    u->turnGoal = a < 0.0f ? -kPi / 2.0f : kPi / 2.0f;
    if (std::fabs(a) < kPi / 4.0f) u->turnGoal = 0.0f;
    if (std::fabs(a) > 3.0f * kPi / 4.0f) u->turnGoal = kPi;
    // The player's side is judged from that rounded heading, not from the present one. A bearing
    // of 1.3 against a goal of 1.571 is -0.271, so it is mirrored.
    u->routine[3] = MathAngleStep(u->turnGoal, a, kPi) < 0.0f ? 1 : 0;
    EmTypePlay(u, 37, 38, 10, u->routine[3] ? kMirror1 : kPlay1);
    return;
  }
  const uint16_t s = EmTypeStep(u);
  switch (u->routine[2]) {
    case 1:
      u->rotation.y = MathWrapAngle(u->rotation.y + MathAngleStep(u->rotation.y, u->turnGoal, kPi / 16.0f));
      if (!EmCycled(s)) return;
      if (u->relYawAbs < kPi / 4.0f && Em35Coin()) EmTypePlay(u, 20, 21, 10, flags);
      else EmTypePlay(u, 39, 40, 10, flags);
      Em35Sound(u, 102);
      u->strikeLanded = 0;
      u->routine[2] = 2;
      return;
    case 2:
      if (Ev(u) & EM35_EV0) {
        // The limbs of each side have their own strike type, but PlayerStruck treats the two alike
        // apart from the effect.
        for (int p : {44, 45, 46, 47}) Em35Strike(u, 5, p);
        for (int p : {38, 39, 40, 41}) Em35Strike(u, 6, p);
      }
      if (!EmCycled(s)) return;
      if (!u->strikeLanded) GameRankEvent(kRankMissed);
      EmTypePlay(u, 41, 42, 10, flags);
      u->strikeLanded = 0;
      u->routine[2] = 3;
      return;
    default:
      if (EmCycled(s)) Em35CommonChoice(u);
      return;
  }
}

// The shove connects by touch, not through Em35Strike; a contact moves straight to the crush, with
// the current mirroring passed on.
void ShoveTest(Em35* u) {
  if (u->routine[2] == 0 || u->hp <= 0 || !(Ev(u) & EM35_EV1) || !Em35ContactTest(u)) return;
  EmTypeVibrate(7);
  EmSetRoutine(u, EM_ROUTINE_NORMAL, EM35_CRUSH, 0, Em35Mirrored(u) ? 1 : 0);
}

void Shove(Em35* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 30, 31, 10, u->relYaw < 0.0f ? kPlay1 : kMirror1);
    u->timerC = 45;
  }
  Armour(u);
  if (!EmCycled(EmTypeStep(u))) return;
  // A contact would have left this state through ShoveTest, so reaching the end of the motion
  // means a miss.
  GameRankEvent(kRankMissed);
  Em35CommonChoice(u);
}

void Climb(Em35* u) { Em35ClimbState(u); }

}  // namespace

// Tests one joint's path from its last to its present position and returns 1 on a hit. After the
// first hit the attack's further calls return at once, which lets callers loop over whole limb
// lists without checking.
int Em35Strike(Em35* u, int type, int part) {
  if (u->strikeLanded || type < 0 || type >= EM35_STRIKES) return 0;
  const ModelPart* pt = ModelGetJoint(u, part);
  if (!pt) return 0;
  const int r = EmAttackPlayer(&Em35StrikeTable[type], &pt->jointWorld, &pt->jointPrev, 0);
  if (!r) return 0;
  // The two result bits stand for the player and the partner, and both can be set by one blow.
  if (r & 1) {
    u->strikeLanded = 1;
    PlayerStruck(u, type, pt->jointWorld);
  }
  if (r & 2) {
    PartnerSpawnHitEffect(&pt->jointWorld, 1, EM_EFFECT_DEFAULT_BANK, EM_EFFECT_DEFAULT_BANK);
    u->strikeLanded = 1;
  }
  CamShakeStart(0, 0, 5, 22.0f, 2);
  EmTypeVibrate(7);
  return 1;
}

int Em35ChargeCheck(Em35* u) {
  if (u->aimYawAbs > kPi / 6.0f || u->targetDist2 < 7500.0f * 7500.0f) return 0;
  // The division comes first and is whole: hpMax 1005 gives 100 * 8 = 800 as the limit. The rank
  // must be 4 or more.
  if (u->hp > (u->hpMax / 10) * 8 || g_SystemWork->game.rank <= 3) return 0;
  const Vec4 from = EmFramePoint(u, 0.0f, 500.0f, 0.0f), to = EmFramePoint(u, 0.0f, 500.0f, 10000.0f);
  Vec4 hit{};
  // The charge needs a clear line of 10000 units straight ahead at a height of 500.
  if (HitCheckLine(&HitSysSat, &from, &to, &hit, nullptr, 0, 0xFFFFFFFFu)) return 0;
  EmSetMoveState(u, EM35_CHARGE);
  return 1;
}

int Em35PlayerPinned(Em35* u) {
  EnemyBase* p = Player();
  if (!p || p->routine[0] != 0 || p->routine[1] != 3 || g_SystemWork->game.rank < 4) return 0;
  if (std::fabs(MathYawStepTo(&u->position, &p->position, u->rotation.y, kPi)) > kPi / 2.0f) return 0;
  Mtx44 inv{};
  MtxInverseAffine(&p->world, &inv);
  Vec4 local{};
  // Puts this unit into the player's own frame, so the 1000 limit is measured sideways from him
  // whichever way he faces.
  MtxApplyPoint(&inv, &u->position, &local);
  return local.x >= -1000.0f && local.x <= 1000.0f ? 1 : 0;
}

int Em35ContactTest(Em35* u) {
  EnemyBase* p = Player();
  if (!p || (p->hitRecord.state & EM_HIT_PENDING) || p->hitRecord.timer) return 0;
  if (g_SystemWork->game.playerHp <= 0 || !(Ev(u) & EM35_EV1) || StatFlagTest(EM35_STAT_HELD)) return 0;
  // The touch point lies 1600 above the player's position, and a part must come within 400 of it.
  const Vec4 top{p->position.x, p->position.y + 1600.0f, p->position.z, 1.0f};
  static const int kMirrored[4] = {77, 26, 25, 24}, kPlain[4] = {74, 20, 19, 18};
  for (int n : Em35Mirrored(u) ? kMirrored : kPlain) {
    if (EmDist2(Em35PartPos(u, n), top) >= 400.0f * 400.0f) continue;
    // Both hit timers are set together, so the player and this unit enter the follow-up with the
    // same hold on further hits.
    EmHitSetTimer(&p->hitRecord, 0, 2);
    EmHitSetTimer(&u->hitRecord, 0, 2);
    EmTypeVibrate(7);
    return 1;
  }
  return 0;
}

void Em35AttackPick(Em35* u, bool withCharge) { Pick(u, withCharge); }

void Em35RunMove(Em35* u) {
  // Indexed by sub-state, so the order must match the constants. The first of a pair is an
  // optional hit test that can change the state, the second the state itself. Entries 15 to 34 all
  // lead to Em35ClimbState, which picks again from its own table.
  static const EmStatePair<Em35> kMove[EM35_MOVE_STATES] = {
      {nullptr, Stand},      {nullptr, Approach}, {nullptr, Charge},     {nullptr, Turn},
      {nullptr, Sweep},      {nullptr, Smash},    {ReachCatch, Reach},   {nullptr, Em35Hold},
      {nullptr, Swing},      {LungeBite, Lunge},  {nullptr, Em35Devour}, {nullptr, ReachUp},
      {ShoveTest, Shove},    {nullptr, Em35Crush}, {nullptr, Em35Remains}, {nullptr, Climb},
      {nullptr, Climb},      {nullptr, Climb},    {nullptr, Climb},      {nullptr, Climb},
      {nullptr, Climb},      {nullptr, Climb},    {nullptr, Climb},      {nullptr, Climb},
      {nullptr, Climb},      {nullptr, Climb},    {nullptr, Climb},      {nullptr, Climb},
      {nullptr, Climb},      {nullptr, Climb},    {nullptr, Climb},      {nullptr, Climb},
      {nullptr, Climb},      {nullptr, Climb},    {nullptr, Climb},
  };
  EmDispatchPairs(u, kMove);
}
