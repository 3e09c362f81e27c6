// Type 0x32's hit intake, damage rules, reaction points, the damage routine and the death at the
// arena's corpse place. In phases 0 and 1 no hit takes its last hit point.
#include <initializer_list>

#include "prog/em/em32.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"

namespace {

// Takes one hit at a time from hitRecord, applies its damage, and then chooses between death, the
// second phase, a reaction or nothing. Em32TakeHits adds reaction points to reactTotal, and weaker
// kinds interrupt the creature only when that total passes 100. Em32Damage plays the reaction and
// picks the next state. Em32Die moves the body to a fixed place, drops the item, then shrinks,
// sinks and fades it.
constexpr float kTurn = 1.3089969f, kAside = 0.5235988f;
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION;
enum : uint32_t { kHiddenBit = 0x4000 };
enum : uint8_t { kAlertKind = 22, kQuietKind = 23 };

bool In(uint32_t kind, std::initializer_list<uint32_t> kinds) {
  for (uint32_t k : kinds)
    if (k == kind) return true;
  return false;
}

float ShotDist2(const Em32* u) {
  const HitShape* s = EmTypeHitShape(u);
  // With no hit shape the distance counts as huge, so each range test below takes the far branch.
  return s ? s->lastDistance[0] : 1.0e16f;
}

bool AtHalf(const Em32* u) { return u->hp - u->hpMax * 4 / 8 <= 0; }
// Outside phase 2 damage leaves one hit point, so the creature can die only in phase 2.
uint32_t KeepFlags(const Em32* u) { return u->phase != 2 ? uint32_t{EM_DAMAGE_KEEP_ONE} : 0u; }

void HitEffect(Em32* u) {
  const uint32_t k = u->hitRecord.kind;
  // Zero means no effect, which is what a kind outside the lists gets.
  int number = 0;
  if (In(k, {1, 2, 3, 4, 14, 16, 17, 38, 43})) number = 1;
  else if (In(k, {11, 12, 27, 29, 39})) number = 2;
  else if (In(k, {5, 6, 9, 10, 13, 15, 18, 19, 21, 40, 41, 44, 45})) number = 3;
  else if (In(k, {7, 8, 33})) number = ShotDist2(u) < 3.6e7f ? 3 : 1;
  if (number) EmSpawnHitEffect(u, EM32_BANK, number, 0, 0, 0);
}

void Dies(Em32* u) {
  EmTypeRecordKill(u);
  EmCountKill();
  EmSetRoutine(u, EM_ROUTINE_DYING, 0);
}

// Kinds that react only once the total passes 100.
bool Gathers(uint32_t k) {
  // A kind not listed here, such as 5 or 13, reacts on its first hit, except 14, which
  // Em32TakeHits rules out.
  return k <= 4 || (k >= 7 && k <= 12) || In(k, {16, 17, 20, 21, 27, 29, 33, 38, 39, 40, 43});
}

}  // namespace

int Em32DamageAmount(Em32* u) {
  const uint32_t kind = u->hitRecord.kind;
  if (kind > 48) return 20;
  // The last argument is 1 for shots from within 4000.
  const int d = EmGetDamage(u, kind, ShotDist2(u) < 1.6e7f ? 1 : 0);
  // Integer halving rounds down, so 15 becomes 7.
  return kind == 5 || kind == 6 ? d / 2 : d;
}

int Em32ReactionPoints(Em32* u, uint32_t k) {
  const uint32_t r = EmTypeRand() & 0xFF;
  if (In(k, {0, 1, 2, 3, 4, 17, 38, 43})) return static_cast<int>(r % 10 + 10);
  if (In(k, {5, 6, 44})) return static_cast<int>(r % 100 + 50);
  // Gives 50 to 119 points from within 6000 and 10 to 29 from further away.
  if (In(k, {7, 8, 33})) return static_cast<int>(ShotDist2(u) < 3.6e7f ? r % 70 + 50 : r % 20 + 10);
  if (In(k, {9, 10, 16, 20, 21, 40})) return static_cast<int>(r % 25 + 25);
  if (In(k, {11, 27, 29, 39})) return static_cast<int>(r % 10 + 5);
  if (k == 12) return static_cast<int>(r % 20 + 20);
  if (k == 14) return 0;
  // More than enough to pass 100 even after the division by 4 in phase 2.
  return 1000;
}

void Em32TakeHits(Em32* u) {
  const bool pending = (u->hitRecord.state & EM_HIT_PENDING) != 0;
  if (u->hp > 0 && !pending && u->hitRecord.timer == 0) {
    // With no hit waiting, an alert kill can still cost 500 points, but not again until hitPause
    // is back at 0.
    if (!EmTypeAlertKills(u) || u->hitPause != 0) return;
    u->hitPause = 120;
    const bool guarded = (u->typeFlags & EM32_GUARDED) != 0;
    // While guarded, the last hit point is kept even in phase 2, and no reaction follows.
    EmApplyDamageEx(u, 500, 0, guarded ? uint32_t{EM_DAMAGE_KEEP_ONE} : KeepFlags(u));
    if (guarded) return;
    if (u->hp <= 0) return Dies(u);
    u->reactTotal = 0;
    u->hitRecord.kind = kAlertKind;
    EmSetRoutine(u, EM_ROUTINE_DAMAGE, 0);
    return;
  }
  // Kinds 25, 31 and 32 leave it untouched (not even the hit time the watch reads is kept).
  if (!EmTypeTakeHarmfulHit(u)) return;
  const uint32_t kind = u->hitRecord.kind;
  EmApplyDamageEx(u, Em32DamageAmount(u), 0, KeepFlags(u));
  HitEffect(u);
  Em32Sound(u, 10);
  if (u->hp <= 0) return Dies(u);
  // The damage above still counts in these states; only the reaction and its points are dropped.
  if (u->typeFlags & (EM32_NO_REACT | EM32_GUARDED | EM32_IN_DAMAGE)) return;
  // Comes before the reaction points, so crossing half health in phase 1 starts the second phase
  // instead of a flinch.
  if (u->phase == 1 && (u->typeFlags & EM32_HALF_PHASE) && AtHalf(u)) return EmSetRoutine(u, EM_ROUTINE_NORMAL, EM32_PHASE_TWO);
  int points = Em32ReactionPoints(u, kind);
  if (u->phase == 1) points /= 2;
  if (u->phase == 2) points /= 4;
  // A kind 1 hit gives 10 to 19 points, so phase 0 takes 6 to 11 such hits to pass 100. In phase 2
  // each is cut to 2 to 4, which takes 26 to 51.
  u->reactTotal += points;
  if (kind == 14 || (Gathers(kind) && u->reactTotal <= 100)) return;
  u->reactTotal = 0;
  EmSetRoutine(u, EM_ROUTINE_DAMAGE, 0);
}

void Em32Damage(Em32* u) {
  u->typeFlags |= EM32_LOOK;
  if (EmEnterStep(u)) {
    Em32StopLoopSound(u);
    static const uint32_t kMotions[3] = {36, 104, 106};
    static const int kEffects[3] = {29, 31, 32};
    // Phases above 2 share the last entry, which keeps the index inside both tables.
    const int phase = u->phase > 2 ? 2 : u->phase;
    EmTypePlay(u, kMotions[phase], kMotions[phase] + 1, 3, kPlay1);
    Em32Sound(u, 32);
    if (u->hitRecord.kind != kQuietKind) Em32Effect(u, kEffects[phase]);
    // The lash, the lash-grab and the lunge put their effects in this group; a reaction cuts them
    // off, so they are removed here.
    Em32KillGroup(u, u->effGroupC);
    Em32Effect(u, 8);
    return;
  }
  const uint16_t s = EmTypeStep(u);
  if (EmTypeEvents(u) & EM32_EV4) {
    // Outside phase 2 the creature is held at one hit point, and this is where it leaves for the
    // ceiling, if it is on the right side of the line and a point is found.
    if (u->hp <= 1 && u->position.x <= EM32_CEILING_LINE && Em32FindCeilingPoint(u)) return;
    if (u->phase == 2) {
      // Half the rolls go to the ambush; the rest sweep early if the route is within 30 degrees,
      // or else let the motion finish.
      if (EmTypeRand() % 10 >= 5) return Em32To(u, EM32_AMBUSH);
      if (u->routeYawAbs < kAside) return Em32To(u, EM32_SWEEP);
    }
  }
  if (!EmEnded(s)) return;
  if (u->playerDist2 < 2.5e7f && Em32FindLeapPointNear(u)) return;
  if (u->routeYawAbs > kTurn) return Em32To(u, EM32_TURN);
  if (u->phase == 2) return Em32To(u, EM32_SWEEP);
  Em32MoveChoice(u);
}

void Em32Die(Em32* u) {
  u->typeFlags |= EM32_NO_IDLE_LAYER;
  uint8_t& step = u->routine[2];
  switch (step) {
    case 0: {
      Em32Collisions(u, false);
      const Vec4 at{54602.0f, 4315.0f, 10346.0f, 1.0f};
      ModelSetPos(u, &at);
      u->rotation.y = 0.0f;
      CamClearCurrent();
      EmTypePlay(u, 118, 119, 3, kPlay1);
      Em32KillGroup(u, u->effGroupC);
      Em32KillGroup(u, u->effGroupA);
      // Group B must be emptied before effect 39 joins it on the next line, or the new effect
      // would go too.
      Em32KillGroup(u, u->effGroupB);
      Em32Effect(u, 39, u->effGroupB);
      EmFlagClear(u, 5);
      u->stretch = 1.0f;
      step = 1;
      break;
    }
    case 1:
      if (!EmEnded(EmTypeStep(u))) break;
      EmFlagSet(u, 8);
      EmDropItem(u);
      // The drop and this flag belong to a step that is left at once, so they happen a single
      // time.
      u->typeFlags |= EM32_DEATH_DONE;
      step = 2;
      break;
    case 2:
      u->typeFlags |= EM32_STRETCH;
      u->timerA = 30, u->timerB = 150;
      u->stretch = 1.0f;
      Em32Sound(u, 56);
      Em32Effect(u, 43, u->effGroupB);
      step = 3;
      break;
    case 3:
      if (u->timerA > 0) {
        --u->timerA;
      } else {
        // Shrinking starts after timerA's 30 frames while timerB's 150 run alongside. By the time
        // the fade begins it has had 120 frames, which leaves the stretch near 0.64 and the body
        // 720 lower.
        u->stretch = u->stretch - 0.003f < 0.1f ? 0.1f : u->stretch - 0.003f;
        u->position.y -= 6.0f;
        // The position was changed directly, so the matrix has to be rebuilt.
        u->CalcMatrix();
      }
      if (u->timerB > 0) {
        --u->timerB;
        break;
      }
      u->opacity -= 0.1f;
      if (u->opacity > 0.0f) {
        ModelSetOpacity(u, u->opacity);
        break;
      }
      // The last subtraction can fall below zero, so the value is set to exactly 0 before the
      // model is hidden; step 4 then does nothing.
      u->opacity = 0.0f;
      ModelSetOpacity(u, 0.0f);
      Em32Drawn(u, false);
      u->flags |= kHiddenBit;
      step = 4;
      break;
    default:
      break;
  }
}
