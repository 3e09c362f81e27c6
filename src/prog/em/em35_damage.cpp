// Type 0x35's hits and alerts: the two per-frame damage checks (ground and climbing form), the damage
// with its head bonus, the six damage states, the two die states and the ground form's remains.
#include <cmath>

#include "prog/em/em35.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/view/camera_view.h"

namespace {

constexpr float kPi = kMathPi;
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION;
constexpr uint16_t kMirror1 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED;
// The total has to exceed this: 400 exactly brings no reaction, 401 does.
constexpr int32_t kReact = 400;

enum class Group { Ignored, Light, Ranged, Scatter, Mixed, Special, Heavy };

// Sorts a hit kind into the group that decides its effects and reaction. Kinds not listed count as
// Heavy, so a new kind gets the strongest reaction until it is added here.
Group GroupOf(uint8_t k) {
  switch (k) {
    case 25: case 31: case 32: return Group::Ignored;
    case 0: case 1: case 2: case 3: case 4: case 11: case 12: case 14: case 16: case 17: case 20: case 21: case 27:
    case 29: case 38: case 39: case 43:
      return Group::Light;
    case 7: case 8: case 33: return Group::Ranged;
    case 9: case 10: case 40: return Group::Scatter;
    case 5: case 6: case 15: case 44: return Group::Mixed;
    case 23: case 42: return Group::Special;
    default: return Group::Heavy;
  }
}

// Only four event codes near the unit count as an alert, and none do while the pool has no
// entries.
bool Alerted(const Em35* u) {
  if (!g_AlertEventPool.entries) return false;
  switch (AlertEventFind(&g_AlertEventPool, u->position, nullptr)) {
    case 1: case 4: case 5: case 7: return true;
    default: return false;
  }
}

// The distance is squared, so callers compare it with squares. With no source shape it is 1.0e12,
// or 1,000,000 units, and tests for a near hit fail.
float Range(const Em35* u) {
  const auto* s = static_cast<const HitShape*>(u->hitRecord.source);
  return s ? s->lastDistance[0] : 1.0e12f;
}

bool Idle(const Em35* u) { return !(u->hitRecord.state & EM_HIT_PENDING) && u->hitRecord.timer == 0; }

void Flinch(Em35* u, uint8_t sub) { EmSetRoutine(u, EM_ROUTINE_DAMAGE, sub); }
void Clear(Em35* u) { u->hitDamage = u->headDamage = 0; }

// The hit's effect and sound by its kind and form.
void HitShow(Em35* u, uint8_t kind, Group g, float range) {
  const bool climber = u->variant == EM35_CLIMBER;
  const ModelPart* root = ModelGetJoint(u, 0);
  const Vec4 at = root ? root->jointWorld : u->position;
  // The heavy effect has two versions, chosen by whether the camera is within 4000 of the unit's
  // root joint rather than by the shooter's distance.
  const bool close = EmWithin(EmDist2(g_SystemWork->camera.eye, at), 4000.0f);
  const auto show = [&](int number, int sound) {
    EmSpawnHitEffect(u, EM35_BANK, number, 0, 0, 0);
    Em35Sound(u, sound);
  };
  const auto heavy = [&] { show(close ? 2 : 1, climber ? 4 : 6); };
  switch (g) {
    case Group::Light:
      if (!climber && (kind == 11 || kind == 12 || kind == 27 || kind == 29 || kind == 39)) {
        show(10, 4);
        if (EmTypeRand() % 4 == 0) {
          Vec4 p{};
          if (EmGetHitPos(u, &p, nullptr)) EmTypeEffectAt(u, EM35_BANK, 11, p);
        }
        return;
      }
      return show(!climber && kind == 16 ? 23 : 0, 4);
    case Group::Ranged:
      // From this distance on, a ranged hit looks and sounds like a light one. The climbing form's
      // limit is 4000, the ground form's 6000.
      if (range >= (climber ? 4000.0f * 4000.0f : 6000.0f * 6000.0f)) return show(0, 4);
      return heavy();
    case Group::Special: return;
    default: return heavy();
  }
}

// The common intake: false when nothing is pending or the kind is ignored; else the damage taken.
bool Intake(Em35* u, int* dmg, Group* g) {
  // The hit is taken before its kind is looked at, so an ignored kind is used up without damage or
  // effect.
  if (!EmTypeTakeHit(u)) return false;
  *g = GroupOf(u->hitRecord.kind);
  if (*g == Group::Ignored) return false;
  // Idle stays false while this timer runs, which also holds back the alert reaction. Kind 16
  // keeps it for 17, the others for 1.
  u->hitRecord.timer = u->hitRecord.kind == 16 ? 17 : 1;
  *dmg = Em35GetDamage(u);
  // Damage is applied here, so both damage checks see the lowered hp when they test for death.
  EmApplyDamageEx(u, *dmg, 0, 0);
  HitShow(u, u->hitRecord.kind, *g, Range(u));
  return true;
}

// The looping voice replaced: the first sound once, the second kept as the voice (-1: the first is it).
void Voice(Em35* u, int first, int second = -1) {
  // The old voice is stopped first, because its handle is about to be overwritten and could not be
  // stopped afterwards.
  EmTypeSoundStop(&u->voice);
  if (second < 0) {
    u->voice = Em35Sound(u, first);
    return;
  }
  Em35Sound(u, first);
  u->voice = Em35Sound(u, second);
}

// The side test: mirrored (argument 1) when part 30 lies nearer the back than part 34.
uint32_t SideFlags(Em35* u) {
  Mtx44 inv{};
  // Part positions are in world space; the inverse brings them into the unit's own frame, where z
  // runs from back to front whichever way it faces. With part 30 at -300 and part 34 at 200 the
  // motion is mirrored.
  MtxInverseAffine(&u->world, &inv);
  Vec4 a = Em35PartPos(u, 30), b = Em35PartPos(u, 34), la{}, lb{};
  MtxApplyPoint(&inv, &a, &la);
  MtxApplyPoint(&inv, &b, &lb);
  const bool mirrored = la.z < lb.z;
  u->routine[3] = mirrored ? 1 : 0;
  return mirrored ? kMirror1 : kPlay1;
}

// Sends the unit back to the nearest floor lair. It looks up the first route point as Retreat
// does, and turns round first when that point is more than 120 degrees off.
void Lair(Em35* u) {
  const int lair = Em35NearestFloorLair(u->position);
  Vec4 route = Em35LairPoints[lair];
  RouteAgent agent{u->position, u->body.flags, u->id, &u->route};
  RouteNextPoint(agent, &Em35LairPoints[lair], &route, 0, nullptr);
  const float t = MathYawStepTo(&u->position, &route, u->rotation.y, kPi);
  if (std::fabs(t) > 2.0f * kPi / 3.0f) {
    EmSetMoveState(u, EM35_RETREAT_TURN);
    EmTypeStep(u);
  } else {
    EmSetMoveState(u, EM35_RETREAT);
  }
}

// Leaves a dead unit lying where it is, with its hit body off and no fade. The two climbing damage
// states that can end in death share it.
void StaysDead(Em35* u) {
  EmFlagClear(u, 5);
  EmFlagSet(u, 8);
  u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
}

// ---- Damage states -----------------------------------------------------------------------------------------

void FlinchLight(Em35* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 49, EM_NO_KEYS, 3, SideFlags(u));
    Voice(u, 41, 50);
    // Retreat may have switched background collision off, so a reaction that moves the unit by
    // root motion turns it on again.
    u->body.flags |= HIT_BODY_BACKGROUND;
  }
  if (EmCycled(EmTypeStep(u))) Em35CommonChoice(u);
}

void Stagger(Em35* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 47, 48, 3, kPlay1);
    EmTypeSoundStop(&u->voice);
    Em35Sound(u, 47);
    Em35Sound(u, 52);
    u->body.flags |= HIT_BODY_BACKGROUND;
  }
  const uint16_t s = EmTypeStep(u);
  if (EmTypeEvents(u) & EM35_EV0) {
    EmTypeSoundStop(&u->voice);
    Em35Sound(u, 58);
    Em35Sound(u, 55);
  }
  if (EmCycled(s)) Em35CommonChoice(u);
}

void Recoil(Em35* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 45, 46, 3, SideFlags(u));
    Voice(u, 44, 51);
    u->body.flags |= HIT_BODY_BACKGROUND;
  }
  if (EmCycled(EmTypeStep(u))) Em35CommonChoice(u);
}

void Startled(Em35* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 45, 46, 3, SideFlags(u));
    Voice(u, 44, 51);
    u->body.flags |= HIT_BODY_BACKGROUND;
    // The alert asks for 100 damage at once and 10 on each of the next 50 timer frames, 600 in
    // all. The countdown starts on this same frame, and a motion that ends early cuts the rest
    // off.
    EmApplyDamageEx(u, 100, 0, 0);
    u->timerA = 50;
  }
  if (u->timerA > 0) {
    --u->timerA;
    EmApplyDamageEx(u, 10, 0, 0);
    // Death is looked for when the last tick falls and again at the motion's end, not on every
    // tick, so the unit may play on for a while with no hp.
    if (u->timerA == 0 && u->hp <= 0) return EmSetRoutine(u, EM_ROUTINE_DYING, EM35_DIE_FADE);
  }
  if (!EmCycled(EmTypeStep(u))) return;
  if (u->hp < 1) return EmSetRoutine(u, EM_ROUTINE_DYING, EM35_DIE_FADE);
  Em35CommonChoice(u);
}

void KnockedOff(Em35* u) {
  // The fall runs in steps: choose the motion, drop until it lands, sound once, lie there, then
  // get up to retreat or stay dead.
  switch (u->routine[2]) {
    case 0: {
      Vec4 hit = u->hitRecord.position;
      const float t = MathYawStepTo(&u->position, &hit, u->rotation.y, kPi);
      const Vec4 from = EmFramePoint(u, 0.0f, 500.0f, 0.0f), to = EmFramePoint(u, 0.0f, 500.0f, -2000.0f);
      Vec4 p{};
      // The line runs 2000 units backwards at a height of 500. If something blocks it, or the hit
      // came from more than 90 degrees off the front, the other fall is played.
      const bool blocked = HitCheckLine(&HitSysSat, &from, &to, &p, nullptr, 0, 0x100800) != 0;
      const bool back = blocked || std::fabs(t) > kPi / 2.0f;
      EmTypePlay(u, back ? 118 : 115, back ? 119 : 116, 3, kPlay1);
      Voice(u, 59);
      u->routine[2] = 1;
      return;
    }
    case 1: {
      const uint16_t s = EmTypeStep(u);
      if (EmTypeEvents(u) & EM35_EV0) {
        // The floor is looked for from 2000 above the last height, so it is still found if the
        // unit has sunk below it. The result can only raise the unit, not lower it.
        const Vec4 from{u->position.x, u->prevPosition.y + 2000.0f, u->position.z, 1.0f};
        const float floor = HitGetFloorY(&HitSysSat, &from, nullptr, 0.0f, 100000.0f, 0);
        if (floor > u->position.y) u->position.y = floor;
      }
      if ((EmTypeEvents(u) & EM35_EV0) || EmCycled(s)) {
        EmTypePlay(u, 117, EM_NO_KEYS, 3, kPlay1);
        EmTypeStep(u);
        u->routine[2] = 2;
      }
      return;
    }
    case 2:
      // Sounds once on the first frame of lying down, then falls through so that the motion is
      // stepped in the same frame.
      Em35Sound(u, 62);
      u->routine[2] = 3;
      [[fallthrough]];
    default:
      u->typeFlags |= EM35_ACT_GUARD;
      if (!EmCycled(EmTypeStep(u))) return;
      if (u->hp < 1) {
        StaysDead(u);
        // Step 4 is the dead end: later frames still come through here, but the test below keeps
        // them from starting a retreat.
        u->routine[2] = 4;
        return;
      }
      if (u->routine[2] != 4) Lair(u);
      return;
  }
}

void ClimbFlinch(Em35* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 120, 121, 3, kPlay1);
    Voice(u, 41);
    u->body.flags |= HIT_BODY_BACKGROUND;
  }
  u->typeFlags |= EM35_ACT_GUARD;
  const uint16_t s = EmTypeStep(u);
  // This event cuts the flinch short and starts the way to the lair. If it does not come, the end
  // of the motion leads to Retreat instead, started at frame 10.
  if (EmTypeEvents(u) & EM35_EV2) return Lair(u);
  if (!EmCycled(s)) return;
  if (u->hp < 1) {
    StaysDead(u);
    return;
  }
  EmSetRoutine(u, EM_ROUTINE_NORMAL, EM35_RETREAT, 0, 10);
}

// ---- Die states -----------------------------------------------------------------------------------------

void DieFade(Em35* u) {
  // The hit body stays on until the death motion has ended; only then does the 30-frame timer
  // start for the fade.
  switch (u->routine[2]) {
    case 0:
      EmTypePlay(u, 9, EM_NO_KEYS, 3, kPlay1);
      EmFlagClear(u, 5);
      EmFlagSet(u, 8);
      Em35KillEffects(u, false);
      u->routine[2] = 1;
      return;
    case 1:
      if (!EmCycled(EmTypeStep(u))) return;
      u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
      u->timerA = 30;
      u->routine[2] = 2;
      return;
    default: EmTypeFade(u, &u->timerA); return;
  }
}

void DieCorpse(Em35* u) {
  if (u->routine[2] != 0) return;
  u->PlaceCorpse();
  Em35KillEffects(u, true);
}

}  // namespace

// Kinds from 49 up do not reach the damage lookup and count a flat 20. The lookup's last argument
// is 1 for hits from under 4000. The ground form doubles head hits, so 60 becomes 120.
int Em35GetDamage(Em35* u) {
  const uint8_t kind = u->hitRecord.kind;
  int dmg = kind < 49 ? EmGetDamage(u, kind, Range(u) < 4000.0f * 4000.0f ? 1 : 0) : 20;
  if (u->variant == EM35_GROUND && Em35HeadHit(u)) dmg *= 2;
  return dmg;
}

// Joints 3 to 6 are the head. The source must also be one of this unit's own shapes, so that a
// joint number from another shape is not mistaken for it.
bool Em35HeadHit(const Em35* u) {
  const auto* s = static_cast<const HitShape*>(u->hitRecord.source);
  return s && s->joint >= 3 && s->joint <= 6 && (s == &u->hitShape || (s >= u->shapes && s < u->shapes + 26));
}

// The ground form's check. With no hit pending it looks for an alert; otherwise it takes the hit,
// then tests death, head, and the hit's group in that order.
void Em35DamageCheck(Em35* u) {
  if (u->hp > 0 && Idle(u)) {
    if (Alerted(u) && u->alertCooldown == 0) {
      // The cooldown starts even if the unit is already in a damage state, so an alert that comes
      // then is spent without a reaction.
      u->alertCooldown = 120;
      if (!(u->typeFlags & EM35_ACT_DAMAGED)) {
        Clear(u);
        Flinch(u, EM35_STARTLED);
      }
    }
    return;
  }
  int dmg = 0;
  Group g{};
  if (!Intake(u, &dmg, &g)) return;
  const bool busy = (u->typeFlags & EM35_ACT_DAMAGED) != 0;
  if (g == Group::Special) {
    if (!busy) {
      Clear(u);
      Flinch(u, EM35_RECOIL);
    }
    return;
  }
  if (u->hp <= 0) {
    EmRecordKill(u);
    return EmSetRoutine(u, EM_ROUTINE_DYING, EM35_DIE_FADE);
  }
  u->hitDamage += dmg;
  // Head hits keep a total of their own beside the common one. At 300 each, already doubled, the
  // second makes 600 and staggers the unit, armoured or not. Below the limit they return here and
  // cause no body reaction.
  if (Em35HeadHit(u)) {
    u->headDamage += dmg;
    if (u->headDamage > kReact) {
      Clear(u);
      return Flinch(u, EM35_STAGGER);
    }
    return;
  }
  const bool armoured = (u->typeFlags & EM35_ACT_ARMOURED) != 0;
  switch (g) {
    case Group::Light:
    case Group::Scatter:
      if (busy) return;
      if (u->hitDamage > kReact && !armoured) u->hitDamage = 0, Flinch(u, EM35_FLINCH_LIGHT);
      return;
    case Group::Ranged:
      if (busy) return;
      // A near hit flinches one time in three, and one in eight of those is a recoil, 1/24 in all.
      // Armour stops this roll only; a total over 400 still flinches below.
      if (Range(u) < 6000.0f * 6000.0f && EmTypeRand() % 3 == 0 && !armoured) {
        u->hitDamage = 0;
        Flinch(u, EmTypeRand() % 8 == 0 ? EM35_RECOIL : EM35_FLINCH_LIGHT);
      } else if (u->hitDamage > kReact) {
        u->hitDamage = 0;
        Flinch(u, EM35_FLINCH_LIGHT);
      }
      return;
    case Group::Mixed:
      // Mixed and heavy hits react every time, whatever the armour or the current damage state,
      // and start both totals afresh.
      Clear(u);
      return Flinch(u, EmTypeRand() % 4 == 0 ? EM35_RECOIL : EM35_FLINCH_LIGHT);
    default:
      Clear(u);
      return Flinch(u, EM35_STAGGER);
  }
}

void Em35DamageCheckClimb(Em35* u) {
  const bool guarding = (u->typeFlags & EM35_ACT_GUARD) != 0;
  if (u->hp > 0 && Idle(u)) {
    // A guarding unit takes no notice of alerts. Otherwise an alert costs 300 and ends in a flinch
    // or, if that kills, in the fall.
    if (!guarding && Alerted(u) && u->alertCooldown == 0) {
      u->alertCooldown = 120;
      EmApplyDamageEx(u, 300, 0, 0);
      if (u->hp > 0) return Flinch(u, EM35_CLIMB_FLINCH);
      EmRecordKill(u);
      EmCountKill();
      Flinch(u, EM35_KNOCKED_OFF);
    }
    return;
  }
  int dmg = 0;
  Group g{};
  if (!Intake(u, &dmg, &g)) return;
  u->hitDamage += dmg;
  if (u->hp <= 0) {
    // A climber's death carries on as the knocked-off damage state, not as a die state; KnockedOff
    // finds hp below 1 and leaves it dead.
    EmRecordKill(u);
    EmCountKill();
    return Flinch(u, EM35_KNOCKED_OFF);
  }
  const float range = Range(u);
  const bool near = range < 4000.0f * 4000.0f;
  // Returns true when the total has used up its limit and already started the fall, so that the
  // callers do not roll a second time. For example, 250 and then 200 make 450, which falls and
  // resets the total.
  const auto spent = [&] {
    if (u->hitDamage <= kReact) return false;
    u->hitDamage = 0;
    Flinch(u, EM35_KNOCKED_OFF);
    return true;
  };
  // While guarding, a hit that does not kill can only flinch the unit, not knock it off. Light and
  // mixed hits do nothing visible beyond their effects, though their damage still adds to the
  // total.
  if (guarding) {
    switch (g) {
      case Group::Light: case Group::Mixed: return;
      case Group::Ranged:
        if (!near) return;
        [[fallthrough]];
      case Group::Scatter:
        if (EmTypeRand() % 3 == 0) Flinch(u, EM35_CLIMB_FLINCH);
        return;
      default: return Flinch(u, EM35_CLIMB_FLINCH);
    }
  }
  switch (g) {
    case Group::Light: spent(); return;
    case Group::Ranged:
      if (!spent() && near && EmTypeRand() % 4 == 0) Flinch(u, EM35_KNOCKED_OFF);
      return;
    case Group::Scatter:
      if (!spent() && EmTypeRand() % 4 == 0) Flinch(u, EM35_KNOCKED_OFF);
      return;
    // Mixed, special and heavy hits knock an unguarded climber off at once, without a look at the
    // total.
    default: return Flinch(u, EM35_KNOCKED_OFF);
  }
}

void Em35RunDamage(Em35* u) {
  // The order must match the damage sub-state constants, since the sub-state picks the entry.
  static void (*const kDamage[EM35_DAMAGE_STATES])(Em35*) = {FlinchLight, Stagger, Recoil, Startled, KnockedOff,
                                                             ClimbFlinch};
  EmDispatchDamage(u, kDamage);
}

void Em35RunDie(Em35* u) {
  static void (*const kDie[EM35_DIE_STATES])(Em35*) = {DieFade, DieCorpse};
  EmDispatchDamage(u, kDie);
}

void Em35Remains(Em35* u) {
  if (EmEnterStep(u)) {
    if (g_SystemWork->game.currentRoom == EM35_ROOM) {
      u->rotation = Vec4{0.0f, kPi, 0.0f, 0.0f};
      u->position = Vec4{36500.0f, -8000.0f, -57970.0f, 1.0f};
      // As in the entrance, the matrix is rebuilt before the offset is taken from it, and
      // prevPosition follows so that the jump is not seen as movement.
      u->CalcMatrix();
      u->position = EmFramePoint(u, 0.0f, 0.0f, -243.39f);
      u->prevPosition = u->position;
    }
    EmTypePlay(u, 69, 70, 0, kPlay1);
    u->hp = 0;
    EmFlagClear(u, 5);
    u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    u->timerA = 0;
    EmEffectSpawn(u, -1, nullptr, nullptr, EM35_BANK, 24, 1, 0, u);
    return;
  }
  if (u->routine[2] != 1) return;
  if (EmTypeEvents(u) & EM35_EV0) {
    if (u->timerA > 0) --u->timerA;
    // The timer starts at 0, so the first frame with the event sounds at once; reset to 3, it then
    // sounds on every third such frame.
    if (u->timerA == 0) {
      u->timerA = 3;
      Em35Sound(u, 12);
    }
  }
  if (!EmCycled(EmTypeStep(u))) return;
  Em35KillEffects(u, true);
  // Step 2 matches neither test above, so the remains do nothing more after their effects have
  // been spawned once.
  u->routine[2] = 2;
}
