// Type 0x32's attack test, the charge's side effects on props and gates, and its attack states. The
// holds that the lash-grab, the snap and the drop lead to are in em32_grab.cpp.
#include <cmath>

#include "prog/em/em32.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/rank.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/cam_shake.h"

namespace {

// Runs each attack as a function called once a frame: on entry it starts a motion and clears
// hitDone, then it steps the motion, tests for contact while an event bit is up, and picks the
// next state when the motion ends. Contact goes through Em32AttackHit, which sets hitDone on the
// player or his partner and refuses further tests until a state clears it. The tentacle attacks
// share FollowUp as their way out, while the sweep, perch and ambush are small step machines over
// routine[2]. The timers are reused by each state with its own meaning, so a state must set the
// ones it reads.
constexpr float kPi = kMathPi;
// In degrees, kTurn is 75 and kQuarter is 45; the route yaw is compared with them in radians.
constexpr float kTurn = 1.3089969f, kAside = 0.5235988f, kQuarter = 0.7853982f;
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION;
constexpr uint16_t kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
enum : uint8_t { kTopplerId = 0x55, kGateId = 0x5E };
enum : int { kRankMissed = 11, kDodgePrompt = 37 };

float Dist(const Em32* u) { return u->playerDist2; }
uint8_t Rank() { return g_SystemWork->game.rank; }
uint8_t& Step(Em32* u) { return u->routine[2]; }
uint32_t Rand10() { return EmTypeRand() % 10; }
bool Event(const Em32* u, uint8_t mask) { return (EmTypeEvents(u) & mask) != 0; }

void Play(Em32* u, uint32_t motion, uint32_t keys, uint32_t blend, uint32_t flags = kPlay1) {
  EmTypePlay(u, motion, keys, blend, flags);
}
// Reads hitDone, so it must run before the next state clears it. A hit on the partner also counts
// as no miss.
void Missed(const Em32* u) {
  if (!u->hitDone) GameRankEvent(kRankMissed);
}
void FacePlayer(Em32* u, float max) {
  if (EnemyBase* p = EmTypePlayer()) EmTypeTurnTo(u, p->position, max);
}

// Record `record` at each part of a range, stopping at the first hit.
void PartsHit(Em32* u, int first, int last, int record) {
  // Relies on the state having cleared hitDone; if it is still set from an earlier attack, no part
  // is tested at all.
  for (int part = first; part <= last && !u->hitDone; ++part) Em32AttackHitAtPart(part, u, record);
}
// The head and jaw parts, and the jaw tips (0, 500, 0) of parts 90 and 93.
void HeadHit(Em32* u, int record, bool tips) {
  PartsHit(u, 84, 93, record);
  if (!tips) return;
  for (int part : {90, 93}) {
    if (u->hitDone) return;
    const Vec4 at = EmTypeJointPoint(u, part, 0.0f, 500.0f, 0.0f);
    // The tip is passed as both points, unlike the joints, which pass their jointPrev as the
    // second one.
    Em32AttackHit(record, u, at, at);
  }
}

// After a tentacle attack: the ceiling or a near leap, else turn, threat or run.
void FollowUp(Em32* u, bool sideLash, bool hitRule) {
  // The roll comes first, so the search runs only in half of the cases after a side lash and in
  // two of ten otherwise (8 or 9). A search that succeeds ends the choice here.
  const bool ceiling = u->phase == 0 && (sideLash ? Rand10() >= 5 : Rand10() > 7) && Em32FindCeilingPoint(u);
  if (ceiling) return;
  // After a hit the leap is tried without luck; after a miss it needs a roll of 5 to 9. Both need
  // the player within 4000.
  if ((u->hitDone || Rand10() > 4) && Dist(u) < 1.6e7f && Em32FindLeapPointNear(u)) return;
  if (u->routeYawAbs > kTurn) return Em32To(u, EM32_TURN);
  // After a side lash only the 5000 limit counts. For the others, a lash that hit leads to the
  // threat even from 7000 away, while a snap, which passes hitRule as false, would run from there.
  const bool threat = sideLash ? Dist(u) < 2.5e7f : (Dist(u) < 2.5e7f && Rank() < 10) || (hitRule && u->hitDone);
  if (threat) {
    u->decideTimer = 60;
    return Em32To(u, EM32_THREAT);
  }
  Em32To(u, EM32_RUN);
}

// The player in the lunge's reach: the creature's local box -1000 < x < 1000, -500 < z < 7000.
bool PlayerAhead(const Em32* u) {
  const EnemyBase* p = EmTypePlayer();
  if (!p) return false;
  const float dx = p->position.x - u->position.x, dz = p->position.z - u->position.z;
  const float c = std::cos(u->rotation.y), sn = std::sin(u->rotation.y);
  // Turns the world offset into the creature's frame. With a yaw of 90 degrees and the player at
  // dx 3000, dz 0, this gives x 0 and z 3000, which is straight ahead and in reach.
  const float x = dx * c - dz * sn, z = dx * sn + dz * c;
  return x > -1000.0f && x < 1000.0f && z > -500.0f && z < 7000.0f;
}

// Clearing hitDone here gives each part of the sweep its own chance to hit. The effect joins group
// B so that EndSweep can remove it, and only the second part loops.
void SweepPart(Em32* u, bool second) {
  static const uint32_t kFirst[4] = {108, 109, 110, 111}, kSecond[4] = {78, 79, 80, 81};
  Em32StartBlend(u, second ? kSecond : kFirst, second ? kPlay5 : kPlay1, false);
  Em32Effect(u, second ? 38 : 37, u->effGroupB);
  u->hitDone = 0;
}

void EndSweep(Em32* u, uint8_t sub) {
  Em32KillGroup(u, u->effGroupB);
  Em32To(u, sub);
}

// Ambush: the place 2500 behind the player's predicted position, facing his way.
void BehindPlayer(Em32* u) {
  EnemyBase* p = EmTypePlayer();
  if (!p) return;
  Vec4 out = p->position;
  EmGetRootOffsetPos(&out, 18.0f, p);
  const float yaw = p->rotation.y;
  // Subtracts the facing vector, so with yaw 0 and a predicted z of 1000 the creature stands at z
  // -1500.
  const Vec4 at{out.x - 2500.0f * std::sin(yaw), out.y, out.z - 2500.0f * std::cos(yaw), 1.0f};
  ModelSetPos(u, &at);
  u->rotation.y = yaw;
}

}  // namespace

// ---- The attack test ---------------------------------------------------------------------------------------

int Em32AttackHit(int record, Em32* u, const Vec4& point, const Vec4& from) {
  if (u->hitDone || record < 0 || record >= EM32_ATTACKS) return 0;
  const int r = EmAttackPlayer(&Em32AttackTable[record], &point, &from, 0);
  if (r == 0) return 0;
  EnemyBase* p = EmTypePlayer();
  if ((r & 1) && p) {
    u->hitDone = 1;
    // Record 6 is left out because it places its own effect at the hit position below.
    if (record != 6) PlSpawnHitEffectToward(&point, 1, EM32_BANK, 42);
    // The player is turned towards the creature before the hit reaction starts.
    const auto knock = [&] {
      p->rotation.y = MathYawTo(&p->position, &u->position);
      PlTakeHit(8, 0, 0);
    };
    // Records 0 and 2, used by the tentacle attacks, knock the player back on each hit. Records 4
    // and 6 do so only when he has no hit points left.
    if (record == 0 || record == 2) {
      Em32Sound(u, 7);
      knock();
    } else if (record == 4 || record == 6) {
      if (record == 6) {
        Vec4 at{}, rot{};
        if (EmGetHitPos(p, &at, &rot)) {
          const Vec4 turn{0.0f, p->rotation.y, 0.0f, 0.0f};
          EmEffectSpawn(nullptr, -1, &at, &turn, EM32_BANK, 49, 0, 0, nullptr);
        }
        // The bite and the sweep share record 6, so the current state in routine[1] decides which
        // extra effect plays.
        if (u->routine[1] == EM32_BITE) Em32Effect(u, 47);
        if (u->routine[1] == EM32_SWEEP) Em32Effect(u, 48);
      }
      Em32Sound(u, 27);
      // Read after EmAttackPlayer, so the order matters. At zero or below, the language2 option
      // selects either the beheading or an effect with the usual knock.
      if (g_SystemWork->game.playerHp <= 0) {
        if (g_OptionWork->language2 != 0) {
          Em32BeheadPlayer(u);
        } else {
          EmTypeEffect(p, EM32_BANK, 46);
          knock();
        }
      }
    }
  }
  // A partner hit uses up the attack as well, so the player can't be struck by it on a later
  // frame.
  if (r & 2) {
    PartnerSpawnHitEffect(&point, 1, 255, 255);
    u->hitDone = 1;
  }
  CamShakeStart(0, 0, 5, 22.0f, 2);
  EmTypeVibrate(7);
  return 1;
}

int Em32AttackHitAtPart(int part, Em32* u, int record) {
  const FrameObject* f = ModelGetPart(u, part);
  // A missing part, or a lookup that gives back the creature itself, counts as no contact.
  if (!f || f == u) return 0;
  return Em32AttackHit(record, u, f->jointWorld, f->jointPrev);
}

void Em32TopplePropsAhead(Em32* u) {
  // The circle's centre lies 2000 ahead and its radius is 3000, so along the facing line it
  // reaches from 1000 behind the creature to 5000 in front.
  const Vec4 ahead = EmFramePoint(u, 0.0f, 0.0f, 2000.0f);
  EmObjemPort& objem = EmObjemPortGet();
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* e = static_cast<EnemyBase*>(o);
    if (e->id == kTopplerId && e->hp > 0 && EmDist2(e->position, ahead) <= 3000.0f * 3000.0f) objem.EmTopplerCollapse(e);
  }
}

void Em32BreakGates(Em32* u) {
  EmObjemPort& objem = EmObjemPortGet();
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* e = static_cast<EnemyBase*>(o);
    if (e->id != kGateId || e->hp <= 0) continue;
    const Vec4 l = EmToYawFrame(u->position, u->rotation.y, e->position);
    // The box is measured in the creature's yaw frame: 2000 to either side, 500 up or down and up
    // to 1500 ahead, with gates behind it left alone.
    if (!(l.x > -2000.0f && l.x < 2000.0f && l.y > -500.0f && l.y < 500.0f && l.z > 0.0f && l.z < 1500.0f)) continue;
    objem.EmGateBreak(e, &u->position);
    e->rotation.y = u->rotation.y;
    SndSeRequest(6, 13, &e->position.x, 0, 0, nullptr);
  }
}

// ---- Tentacle attacks ----------------------------------------------------------------------------------------

void Em32Lash(Em32* u) {
  u->typeFlags |= EM32_LOOK;
  if (EmEnterStep(u)) {
    Play(u, 68, 69, 15);
    Em32Effect(u, 11, u->effGroupC);
    u->hitDone = 0;
  }
  const uint16_t s = EmTypeStep(u);
  if (!EmEnded(s)) {
    if (Event(u, EM32_EV1)) PartsHit(u, 18, 25, 0);
    return;
  }
  Missed(u);
  FollowUp(u, false, true);
}

void Em32SideLash(Em32* u) {
  u->typeFlags |= EM32_LOOK;
  if (EmEnterStep(u)) {
    // Argument 1 selects the mirrored lash, with its own motion and the opposite side yaw.
    const bool other = u->routine[3] == 1;
    Play(u, other ? 74 : 72, other ? 75 : 73, 10);
    // sideYaw points 90 degrees off the body, along the side that strikes.
    u->sideYaw = MathWrapAngle(u->rotation.y + (other ? -kPi / 2.0f : kPi / 2.0f));
    u->hitDone = 0, u->timerB = 24, u->timerC = 0;
  }
  const uint16_t s = EmTypeStep(u);
  if (!EmEnded(s)) {
    if (Event(u, EM32_EV8)) {
      // The same step, at most 5.6 degrees a frame, goes to both sideYaw and the body. The 90
      // degree offset is kept while the striking side swings round to moveTarget.
      const float step = MathYawStepTo(&u->position, &u->moveTarget, u->sideYaw, kPi / 32.0f);
      u->sideYaw = MathWrapAngle(u->sideYaw + step);
      u->rotation.y = MathWrapAngle(u->rotation.y + step);
    }
    if (Event(u, EM32_EV1)) PartsHit(u, 18, 25, 0);
    // timerC starts at 0, so the prompt may show at once. timerB's 24 frames are spent only while
    // the player is within 6000 and not yet hit.
    if (u->timerC > 0) {
      --u->timerC;
    } else if (u->timerB > 0 && !u->hitDone && Dist(u) < 3.6e7f) {
      --u->timerB;
      Em32Prompt(u, kDodgePrompt, Em32OnSideDodge, 1, 3);
    }
    return;
  }
  Missed(u);
  FollowUp(u, true, true);
}

void Em32LashGrab(Em32* u) {
  u->typeFlags |= EM32_LOOK;
  if (EmEnterStep(u)) {
    Play(u, 18, 19, 15);
    Em32Effect(u, 21, u->effGroupC);
    u->hitDone = 0;
  }
  if (!EmEnded(EmTypeStep(u))) return;
  // No hit test is made in this state, so playing the motion to its end is reported as a miss
  // without looking at hitDone.
  GameRankEvent(kRankMissed);
  FollowUp(u, false, true);
}

void Em32Lunge(Em32* u) {
  u->typeFlags |= EM32_LOOK;
  const bool entered = EmEnterStep(u);
  if (entered) {
    Play(u, 70, 71, 0);
    Em32Effect(u, 10, u->effGroupC);
    u->hitDone = 0, u->lungePause = 600, u->timerA = 10;
    // The prompt's frames and delay by rank (the last rule that applies wins).
    const uint8_t rank = Rank();
    // Each pair adds up to 40, so the rank moves the opening of the prompt but not its end: ranks
    // 0 and 1 get 30 frames after 10, rank 5 gets 25 after 15 and rank 10 gets 20 after 20.
    int32_t frames = 25, delay = 15;
    if (rank < 4) frames = 27, delay = 13;
    if (rank < 2) frames = 30, delay = 10;
    if (rank > 6) frames = 22, delay = 18;
    if (rank == 10) frames = 20, delay = 20;
    u->timerB = frames, u->timerC = delay;
  }
  // Tracks the player for the first 10 frames at up to 11.25 degrees each; after that this state
  // no longer turns the body.
  if (u->timerA > 0) {
    --u->timerA;
    FacePlayer(u, kPi / 16.0f);
  }
  const uint16_t s = EmTypeStep(u);
  if (!EmEnded(s)) {
    if (Event(u, EM32_EV1)) PartsHit(u, 18, 25, 2);
    // The prompt's delay counts from the frame after the start.
    if (!entered && u->timerC > 0) {
      --u->timerC;
    } else if (!entered && u->timerB > 0 && !u->hitDone) {
      // Counts down even while the player is outside the box, so stepping out and back in does not
      // lengthen the window.
      --u->timerB;
      if (PlayerAhead(u)) Em32Prompt(u, kDodgePrompt, Em32OnLungeDodge, 1, 3);
    }
    return;
  }
  Missed(u);
  FollowUp(u, false, true);
}

// ---- Head attacks --------------------------------------------------------------------------------------------

void Em32Bite(Em32* u) {
  u->typeFlags |= EM32_LOOK;
  if (EmEnterStep(u)) {
    Play(u, 112, 113, 10);
    Em32Effect(u, 30);
    u->timerA = 15, u->hitDone = 0;
  }
  // Fifteen frames at up to 5.6 degrees allow about 84 degrees of turning in all.
  if (u->timerA > 0) {
    --u->timerA;
    FacePlayer(u, kPi / 32.0f);
  }
  const uint16_t s = EmTypeStep(u);
  if (!EmEnded(s)) {
    if (Event(u, EM32_EV1)) HeadHit(u, 6, true);
    return;
  }
  Missed(u);
  if (u->hitDone) {
    u->decideTimer = 60;
    return Em32To(u, EM32_RECOVER);
  }
  // Bites again when the route is within 45 degrees and the player within 3000.
  if (u->routeYawAbs < kQuarter && Dist(u) < 9.0e6f) return Em32To(u, EM32_BITE);
  Em32MoveChoice(u);
}

void Em32Snap(Em32* u) {
  u->typeFlags |= EM32_LOOK;
  if (EmEnterStep(u)) {
    Play(u, 162, 163, 15);
    u->hitDone = 0;
  }
  if (!EmEnded(EmTypeStep(u))) return;
  GameRankEvent(kRankMissed);
  FollowUp(u, false, false);
}

void Em32Smash(Em32* u) {
  u->typeFlags |= EM32_LOOK;
  if (EmEnterStep(u)) {
    Play(u, 132, 133, 10);
    Em32Effect(u, 36, u->effGroupB);
    u->hitDone = 0;
  }
  const uint16_t s = EmTypeStep(u);
  if (!EmEnded(s)) {
    if (Event(u, EM32_EV1)) {
      HeadHit(u, 4, true);
      // Gates are tested in each frame of the window, whether or not the player was hit.
      Em32BreakGates(u);
    }
    return;
  }
  // A smash that touches nobody sends no rank event, unlike the bite.
  Em32MoveChoice(u);
}

void Em32Sweep(Em32* u) {
  u->typeFlags |= EM32_LOOK;
  switch (Step(u)) {
    case 0:
      SweepPart(u, false);
      Step(u) = 1;
      break;
    case 1: {
      Em32BlendWalk(u);
      const uint16_t s = EmTypeStep(u);
      if (Event(u, EM32_EV1)) HeadHit(u, 6, false);
      if (!EmEnded(s)) break;
      if (u->hitDone) {
        u->decideTimer = 60;
        Em32To(u, EM32_THREAT);
      } else if (u->routeYawAbs > kTurn) {
        Em32To(u, EM32_TURN);
      } else {
        // Step 1 plays once and passes straight to the looping part, which the default case
        // handles as step 3.
        SweepPart(u, true);
        Step(u) = 3;
      }
      break;
    }
    default: {
      Em32BlendWalk(u);
      const uint16_t s = EmTypeStep(u);
      if (Event(u, EM32_EV1)) HeadHit(u, 6, false);
      // Decisions are taken only at the end of a cycle or on event 4. Until then the loop just
      // walks the blend and tests the head, without the jaw tips.
      if (!EmCycled(s) && !Event(u, EM32_EV4)) break;
      Missed(u);
      if (u->hitDone) {
        u->decideTimer = 60;
        EndSweep(u, EM32_THREAT);
        break;
      }
      if (u->routeYawAbs > kTurn) {
        EndSweep(u, EM32_TURN);
        break;
      }
      // The count is cleared whatever the roll, so a failed roll needs more than 30 blocked frames
      // again before the next chance to smash.
      if (u->blockedFrames > 30) {
        u->blockedFrames = 0;
        if (Rand10() >= 5) {
          EndSweep(u, EM32_SMASH);
          break;
        }
      }
      // Below rank 10 this gives 20 percent ambush, then 16 percent threat; the other 64 percent
      // run if the player is beyond 8000 and otherwise loop on. At rank 10 the sweep goes on
      // whenever the ambush roll fails. hitDone is still 0 when looping, since a hit has already
      // left above.
      if (Rand10() >= 8) {
        EndSweep(u, EM32_AMBUSH);
      } else if (Rank() == 10) {
        Em32Effect(u, 38, u->effGroupB);
      } else if (Rand10() >= 8) {
        EndSweep(u, EM32_THREAT);
      } else if (Dist(u) > 6.4e7f) {
        EndSweep(u, EM32_RUN);
      } else {
        Em32Effect(u, 38, u->effGroupB);
      }
      break;
    }
  }
  // Runs in every step, so props fall throughout the sweep and not just in its hit windows.
  Em32TopplePropsAhead(u);
}

// ---- The perch attack and the ambush -------------------------------------------------------------------------

namespace {
void JumpPrompt(Em32* u) { Em32Prompt(u, kDodgePrompt, Em32OnJumpDodge, 3, u->stateValue == 1 ? 4 : 3); }
}  // namespace

void Em32Perch(Em32* u) {
  u->typeFlags |= EM32_LOOK | EM32_NO_BG | EM32_PERCHED | EM32_GUARDED;
  switch (Step(u)) {
    case 0: {
      static const uint32_t kWatch[3] = {76, 61, 9};
      Play(u, kWatch[u->phase > 2 ? 2 : u->phase], EM_NO_KEYS, u->phase == 0 ? 10 : 30, kPlay5);
      u->promptUsed = 0, u->hitDone = 0;
      const uint8_t rank = Rank();
      // The wait before the attack shrinks with rank: 20 frames at ranks 0 and 1, 15 at rank 5 and
      // 10 at rank 10.
      int32_t t = 15;
      if (rank < 4) t = 18;
      if (rank < 2) t = 20;
      if (rank > 6) t = 12;
      if (rank == 10) t = 10;
      u->timerA = t;
      // Picked once per perch, so the prompt keeps the same variant over all its frames.
      u->stateValue = static_cast<int32_t>(EmTypeRand() & 1);
      JumpPrompt(u);
      Step(u) = 1;
      break;
    }
    case 1:
      if (!u->promptUsed) JumpPrompt(u);
      // An answered prompt cuts the wait short and the attack starts on the next frame.
      if (u->promptUsed) u->timerA = 0;
      EmTypeStep(u);
      if (u->timerA > 0) --u->timerA;
      if (u->timerA == 0) Step(u) = 2;
      break;
    case 2:
      Play(u, 84, 85, 10);
      Em32Effect(u, 33);
      // The single count allows one last prompt on the first frame of the attack motion.
      u->hitDone = 0, u->timerA = 1;
      Step(u) = 3;
      break;
    default: {
      const uint16_t s = EmTypeStep(u);
      if (EmEnded(s)) return Em32To(u, EM32_LEAP_LAND);
      if (Event(u, EM32_EV4) && !u->hitDone && u->routine[3] == 0) {
        EmiPoint p{};
        // The tag is taken from the current point before the search for the next one; without a
        // valid point the old tag stays.
        if (u->curPoint != EM32_NO_POINT && EmiPointGet(u->curPoint, &p)) u->leapTag = p.paramB;
        // One chained perch attack at most: the new one runs with argument 1.
        if (Em32FindPerchPoint(u)) u->routine[3] = 1;
        return;
      }
      if (Event(u, EM32_EV1)) {
        PartsHit(u, 84, 93, 5);
        // Marking the prompt as used keeps a dodge from being offered after the hit.
        if (u->hitDone) u->promptUsed = 1;
      }
      if (u->timerA > 0 && !u->hitDone && !u->promptUsed) JumpPrompt(u);
      u->timerA = 0;
      break;
    }
  }
}

void Em32Ambush(Em32* u) {
  u->typeFlags |= EM32_LOOK | EM32_GUARDED | EM32_FADE_IN;
  switch (Step(u)) {
    case 0:
      Play(u, 124, 125, 10);
      u->timerA = 30, u->timerC = Rank() < 4 ? 25 : 20;
      // Gives 90 to 179 frames of waiting for the first strike.
      u->timerB = static_cast<int32_t>(EmTypeRand() % 90) + 90;
      Em32Effect(u, 26);
      Step(u) = 1;
      break;
    case 1: {
      const uint16_t s = EmTypeStep(u);
      if (u->timerA > 0 && --u->timerA == 0) Em32Collisions(u, false);
      if (EmEnded(s)) Step(u) = 2;
      break;
    }
    case 2:
      // Repeated here because step 1 may end before its 30 frames have run out, and later rounds
      // start at this step.
      Em32Collisions(u, false);
      u->hitDone = u->promptUsed = 0;
      u->stateValue = static_cast<int32_t>(EmTypeRand() & 1);
      BehindPlayer(u);
      Play(u, 126, EM_NO_KEYS, 0);
      Step(u) = 3;
      break;
    case 3:
      u->typeFlags |= EM32_CHAINS_FROZEN;
      // Follows the player until he answers the prompt, then holds its place while the wait runs
      // on.
      if (!u->promptUsed) BehindPlayer(u);
      EmTypeStep(u);
      if (u->timerB > 0) --u->timerB;
      // The prompt shows over the last frames of the wait. With timerC at 20 it starts when timerB
      // falls to 19, so a repeat round with the shortest wait of 20 shows it from its first frame.
      if (u->timerB < u->timerC && !u->hitDone && !u->promptUsed) JumpPrompt(u);
      if (u->timerB == 0) Step(u) = 4;
      break;
    case 4:
      if (!u->promptUsed) BehindPlayer(u);
      Play(u, 126, 127, 0);
      Em32Effect(u, 27);
      u->hitDone = 0;
      Step(u) = 5;
      break;
    case 5: {
      u->typeFlags |= EM32_CHAINS_FROZEN;
      const uint16_t s = EmTypeStep(u);
      if (Event(u, EM32_EV1)) PartsHit(u, 84, 93, 4);
      if (!EmEnded(s)) break;
      // Half of the strikes end the ambush; the others go back to step 2 with a shorter wait of 20
      // to 79 frames.
      if (Rand10() < 5) {
        Step(u) = 6;
      } else {
        u->timerB = static_cast<int32_t>(EmTypeRand() % 60) + 20;
        Step(u) = 2;
      }
      break;
    }
    case 6:
      Em32SnapToRestPoint(u);
      Play(u, 128, 129, 0);
      Em32Effect(u, 28);
      u->timerA = 30, u->hitDone = 0;
      Step(u) = 7;
      break;
    default: {
      const uint16_t s = EmTypeStep(u);
      if (u->timerA > 0 && --u->timerA == 0) Em32Collisions(u, true);
      if (EmEnded(s)) {
        // Makes sure that collisions are back on before the state changes, even if the motion is
        // shorter than the 30 frame timer.
        Em32Collisions(u, true);
        Em32To(u, EM32_THREAT);
      }
      break;
    }
  }
}
