// The partner's main routines 1 to 6 (damage, death, own routine, script, player down; the external
// routine runs in Move) and the two per-frame checks that turn hits and hazards into them.
#include "prog/player/partner/partner_damage.h"

#include <bit>
#include <cmath>

#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/player/base/player_base.h"
#include "prog/player/partner/partner_internal.h"
#include "prog/player/seam/pl_effect_port.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/scenario/route/route.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr int kBankPartner = 4;
constexpr uint32_t kOnce = MOT_PLAY_ROOT_MOTION;
// Compared with the hit's value read as a float: a blast above this only sends her into cover,
// without damage.
constexpr float kBlastOnlyCover = 9000000.0f;
enum : int { kTimerHeld = EM_HIT_TIMER_HOLD };

// Reactions (the action kind of the damage routine).
enum : int {
  kFront = 0, kBack = 1, kHeavyFront = 2, kNone = 6, kBlastFront = 7, kBlastFrontUp = 8, kBlastBack = 9,
  kBlastBackUp = 10, kDropped = 11,
};

// The timer also holds off hazards, since PartnerHazardCheck returns while the hit record's timer
// is not zero.
void NoHit(PartnerBase* p, int frames) { EmHitSetTimer(&p->hitRecord, 0, frames); }

// The effect of bank 4 by the weather at her position.
void WeatherEffect(PartnerBase* p, int dry, int wet) {
  PlEffectPortGet().EffSpawn(p, -1, nullptr, nullptr, kBankPartner,
                             PlEffectPortGet().EffWeatherExposed(&p->position) ? wet : dry, 0, 0, p, nullptr);
}

// Only queues the reaction: PartnerDamageRoutine reads actionKind at its step 0 and picks the
// motion, effect and ending from it.
void React(PartnerBase* p, int reaction) {
  PtRoutine(p, PARTNER_MAIN_DAMAGE, 0);
  p->actionKind = reaction;
}

void Die(PartnerBase* p) {
  NoHit(p, kTimerHeld);
  PtRoutine(p, PARTNER_MAIN_DIE, 0);
}

// In these two rooms an armoured partner loses her push bit while reacting, and a blast holds off
// further hits for 90 frames instead of 1.
bool ArmouredRoom() {
  const uint16_t room = g_SystemWork->game.currentRoom;
  return PtArmoured() && (room == 0x200 || room == 0x118);
}

bool InOwnSubState(const PartnerBase* p) {
  return p->routine[0] == PARTNER_MAIN_NORMAL && p->routine[1] == PARTNER_OWN_ROUTINE;
}

}  // namespace

// ---- 1: damage ---------------------------------------------------------------------------------------

void PartnerDamageRoutine(PartnerBase* p) {
  // An override replaces the whole routine, so it gets none of the step 0 setup below, such as the
  // cancelled action and the restored capsules.
  if (p->damageOverride) return p->damageOverride(p);
  // Steps: 0 starts the reaction, 1 plays it, 2 is the landing after a drop, 3 is getting up, 4 is
  // lying with no way out from here.
  uint8_t& step = p->routine[2];
  // A reference, because step 0 may rewrite the kind and the switch at the end of the motion must
  // see the rewritten one.
  int& kind = p->actionKind;
  if (step == 0) {
    PartnerCancelAction(p);
    PtRestoreCapsules(p);
    PtCollision(p, true);
    // The armour turns a deadly blast into one she gets up from: kind 7 becomes 8 and 9 becomes
    // 10, so the ending plays a get-up motion instead of zeroing her hit points.
    if (PtArmoured()) {
      if (kind == kBlastFront) kind = kBlastFrontUp;
      if (kind == kBlastBack) kind = kBlastBackUp;
    }
    const uint32_t flags = PtArmoured() ? 0u : kOnce;
    if (ArmouredRoom()) p->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
    switch (kind) {
      case 0: case 2: case 4: PtPlay(p, PT_SLOT_FRONT_HIT, 0, 3, flags); break;
      case 1: case 3: case 5: PtPlay(p, PT_SLOT_BACK_HIT, 0, 3, flags); break;
      case kBlastFront:
      case kBlastFrontUp:
        PtPlay(p, PT_SLOT_BLAST_FRONT, 0, 3, flags);
        WeatherEffect(p, 5, 6);
        break;
      case kBlastBack:
      case kBlastBackUp:
        PtPlay(p, PT_SLOT_BLAST_BACK, 0, 3, flags);
        WeatherEffect(p, 7, 8);
        break;
      // Turns off again the collision enabled at the top of this step, for the length of the fall.
      case kDropped:
        PtPlay(p, PT_SLOT_DROPPED, 0, 3, flags);
        PtCollision(p, false);
        break;
      default: break;
    }
    p->SetFace(1);
    PartnerVoice(p, 8, 9);
    step = 1;
  }
  const uint16_t status = PtStep(p);
  // The fall ends by height, not by the motion's end. The floor is ignored until the motion
  // reaches position 10; then she lands once she is at most 10 above it. With the floor at 200, a
  // height of 209 snaps to 200 while 215 keeps falling, as does finding no floor.
  if (step == 1 && kind == kDropped) {
    if (p->motion.position < 10.0f) return;
    const float floor = HitGetFloorY(&HitSysSat, &p->position, nullptr, 600.0f, 100000.0f, 0);
    if (floor != kHitNoFloor && p->position.y <= floor + 10.0f) {
      p->position.y = floor;
      PtPlay(p, PT_SLOT_DROPPED_LAND, 0, 3, kOnce);
      WeatherEffect(p, 9, 10);
      step = 2;
    }
    return;
  }
  if (step == 3) {  // getting up
    if (PtEnded(status)) PtRoutine(p, PARTNER_MAIN_NORMAL, PARTNER_STAND, 0, 1);
    return;
  }
  if (step == 4 || !PtEnded(status)) return;  // lying
  switch (kind) {
    // Both copies are zeroed because the unit's hit points follow those in SystemWork; clearing
    // only the unit's would be undone.
    case kBlastFront:
    case kBlastBack:
      p->hp = 0;
      g_SystemWork->game.partnerHp = 0;
      step = 4;
      break;
    case kNone: step = 4; break;
    case kBlastFrontUp:
    case kBlastBackUp:
      PtPlay(p, kind == kBlastFrontUp ? PT_SLOT_GET_UP_FRONT : PT_SLOT_GET_UP_BACK, 0, 3, kOnce);
      step = 3;
      break;
    case kDropped:
      if (PtArmoured()) {
        PtPlay(p, PT_SLOT_GET_UP_FRONT, 0, 3, kOnce);
        step = 3;
      } else {
        step = 4;
      }
      break;
    // The plain front and back hits (0 to 5) have no lying phase, so she goes straight back to
    // standing.
    default:
      p->SetFace(0);
      PtRoutine(p, PARTNER_MAIN_NORMAL, PARTNER_STAND, 0, 1);
      break;
  }
}

// ---- 2: death ----------------------------------------------------------------------------------------

void PartnerDieRoutine(PartnerBase* p) {
  uint8_t& step = p->routine[2];
  if (step == 0) {
    // If she was already covering her head, the death motion gets 50 instead of 0 as its last
    // argument and the weather effect is left out.
    const bool covering = p->requestBits & PARTNER_REQUEST_COVERING;
    PtPlay(p, PT_SLOT_DEATH, PT_KEYS_DEATH, 3, 0x81, covering ? 50 : 0);
    if (!covering) WeatherEffect(p, 3, 4);
    PartnerVoice(p, 8, 13);
    p->body.flags = 4;
    step = 1;
  }
  // The step is tested first, so the motion is advanced only in step 1. Once it has ended, her
  // collision goes off and step 2 does nothing more.
  if (step == 1 && PtEnded(PtStep(p))) {
    PtCollision(p, false);
    step = 2;
  }
}

// ---- 3 and 5: her own routine and the script -------------------------------------------------------

void PartnerOwnRoutine(PartnerBase* p) {
  if (p->partnerRoutine)
    p->partnerRoutine(p);
  else
    PtStand(p);
}

void PartnerScriptRoutine(PartnerBase* p) {
  // Sub-state 0 just keeps the current motion running; any other walks her to actionDestination.
  if (p->routine[1] == 0) {
    PtStep(p);
    return;
  }
  uint8_t& step = p->routine[2];
  RouteAgent agent{p->position, p->body.flags, p->id, &p->route};
  Vec4 next;
  // Asked anew each frame, so she heads for the next point of the route, not straight for the
  // goal.
  RouteNextPoint(agent, &p->actionDestination, &next, 0, nullptr);
  const float turn = PtTurnToward(p, &next, step == 0 ? 0.3f : 0.2f);
  // She turns on the spot until the next point is within 12 degrees of her facing, and only then
  // starts walking; from there on the turn is the gentler 0.2.
  if (step == 0 && std::fabs(MathYawDelta(&p->position, &next, p->rotation.y)) < 12.0f * kPtDegree) {
    PtPlay(p, PT_SLOT_WALK, PT_KEYS_WALK, 7, MOT_PLAY_LOOP);
    step = 1;
  }
  (void)turn;
  PtStep(p);
  // She moves 100 a frame along her facing, not toward the point, so the turn above is what steers
  // her. At yaw 0 that adds 100 to z, at 90 degrees 100 to x.
  if (step == 1) {
    p->position.x += std::sin(p->rotation.y) * 100.0f;
    p->position.z += std::cos(p->rotation.y) * 100.0f;
  }
  // Measured to the final goal, ignoring height, and in both steps, so a goal already near ends
  // the walk at once. The limit is exclusive: 300 off in x and 400 in z gives exactly 500 and she
  // keeps going. Sub-state 0 then holds the idle loop.
  if (MathDistSqXZ(&p->position, &p->actionDestination) < 500.0f * 500.0f) {
    PtPlayIdle(p, 7, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    PtRoutine(p, PARTNER_MAIN_SCRIPT, 0);
  }
}

// ---- 6: the player is down ---------------------------------------------------------------------------

void PartnerPlayerDownRoutine(PartnerBase* p) {
  uint8_t& step = p->routine[2];
  if (step == 0) {
    PtPlay(p, PT_SLOT_COVER_IN, 0, 7, kOnce);
    step = 1;
  }
  // PtStep comes first in the condition so that it runs in step 2 as well; with the operands
  // swapped the looped cover motion would freeze.
  if (PtEnded(PtStep(p)) && step == 1) {
    PtPlay(p, PT_SLOT_COVER, 0, 7, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    step = 2;
  }
}

// ---- The hit check ---------------------------------------------------------------------------------

namespace {

// Kinds that end at the armour with only an effect and a sound. The blast kinds 13, 18 and 19 are
// not among them, so blasts still reach her.
bool ArmourStops(uint8_t kind) {
  return kind <= 11 || kind == 14 || kind == 16 || kind == 17 || (kind >= 20 && kind <= 33) ||
         (kind >= 45 && kind <= 47);
}

// Chooses the effect and sound on the armour, not the damage; each kind listed here is also one
// that ArmourStops accepts.
bool SoftEffectKind(uint8_t kind) {
  return kind <= 4 || kind == 11 || kind == 17 || kind == 20 || kind == 21 || kind == 26 || kind == 27 || kind == 29;
}

bool Blast(uint8_t kind) { return kind == 13 || kind == 18 || kind == 19; }

}  // namespace

void PartnerHitCheck(PartnerBase* p) {
  EmHitRecord& hit = p->hitRecord;
  if (!(hit.state & EM_HIT_PENDING)) return;
  const uint8_t kind = hit.kind;
  const auto clear = [&hit] { hit.state &= static_cast<uint8_t>(~EM_HIT_PENDING); };
  if (PtArmoured()) {
    // While a hit stays pending, PartnerHazardCheck returns early too.
    if (kind == 25 || kind == 31 || kind == 32) return;  // left pending
    clear();
    const bool soft = SoftEffectKind(kind);
    PlEffectPortGet().EffSpawn(p, 254, &hit.position, nullptr, kBankPartner, soft ? 15 : 14, 0, 0, p, nullptr);
    SndSeRequest(8, Blast(kind) ? 84 : soft ? 76 : 77, &hit.position.x, p->id, 0, nullptr);
    if (ArmourStops(kind)) return;
  }
  // An armoured partner gets here only with a kind her armour does not stop. The hit is used up
  // here and the override decides what it does.
  if (p->damageOverride) {
    clear();
    PtRoutine(p, PARTNER_MAIN_DAMAGE, 0);
    return;
  }
  if (kind == 25 || kind == 31 || kind == 32) {
    if (p->routine[0] == PARTNER_MAIN_SCRIPT) return clear();
    if (InOwnSubState(p)) return;  // stays pending: no further hit is accepted in it
  }
  if (kind == 14 || kind == 23) return clear();
  PartnerCancelAction(p);
  SystemWorkGame& g = g_SystemWork->game;
  if (Blast(kind)) {
    NoHit(p, ArmouredRoom() ? 90 : 1);
    // Blast kinds carry a float's bits in the integer value, so it must be reinterpreted, not
    // converted.
    if (std::bit_cast<float>(hit.value) > kBlastOnlyCover) {
      PtRoutine(p, PARTNER_MAIN_NORMAL, PARTNER_COVER);
    } else {
      EmApplyDamageEx(p, EM_DAMAGE_KILL, 0, 0);
      // The side is judged before the next line changes her yaw; swapping the two would test the
      // new facing.
      React(p, UnitIsFacingPoint(p, &hit.position, kMathHalfPi) ? kBlastFront : kBlastBack);
      p->rotation.y = MathWrapAngle(p->rotation.y + MathYawDelta(&p->position, &hit.position, kPtPi));
    }
    StatFlagClear(PT_STAT_LIFTED);
  } else if (kind == EM_KIND_PARTNER_BLOW) {
    NoHit(p, 60);
    EmApplyDamageEx(p, 300, 0, 0);
    if (g.partnerHp <= 0)
      Die(p);
    else
      React(p, 2);
    StatFlagClear(PT_STAT_LIFTED);
  } else if (kind == 25 || kind == 31 || kind == 32) {
    const bool facing = g_PlayerUnit && UnitIsFacing(p, g_PlayerUnit, kMathHalfPi);
    React(p, facing ? 2 : 3);
  } else {
    NoHit(p, 1);
    EmApplyDamageEx(p, EM_DAMAGE_KILL, 0, 0);
    // Being lifted is tested before her hit points, so she falls instead of entering the death
    // routine. The flag may be cleared only after this test.
    if (StatFlagTest(PT_STAT_LIFTED))
      React(p, kDropped);
    else if (g.partnerHp <= 0)
      Die(p);
    else
      React(p, 2);
    StatFlagClear(PT_STAT_LIFTED);
  }
  clear();
}

// ---- The hazard check --------------------------------------------------------------------------------

void PartnerHazardCheck(PartnerBase* p) {
  if ((p->hitRecord.state & EM_HIT_PENDING) || p->hitRecord.timer || !PtPlayerAlive()) return;
  if (StatFlagTest(PT_STAT_SPECIAL)) return;
  // Looked up at the position of joint 0, not at the unit's own position.
  const int kind = AlertEventFind(&g_AlertEventPool, PtJoint(p, 0), nullptr);
  if (!kind) return;
  // Tested before the armour, so an override also answers hazards 1 and 4 for an armoured partner;
  // other hazards are ignored with one.
  if (p->damageOverride) {
    if (kind == 1 || kind == 4) PtRoutine(p, PARTNER_MAIN_DAMAGE, 0);
    return;
  }
  if (PtArmoured() || p->routine[0] == PARTNER_MAIN_SCRIPT || InOwnSubState(p)) return;
  SystemWorkGame& g = g_SystemWork->game;
  // Must run after the damage is applied, as it reads what is left in SystemWork. If she survives,
  // the 90 frames keep the same hazard from hitting her again on the next frame.
  const auto outcome = [p, &g] {
    if (g.partnerHp <= 0) return Die(p);
    React(p, 2);
    NoHit(p, 90);
  };
  switch (kind) {
    case 1:
    case 4:
      PartnerCancelAction(p);
      EmApplyDamageEx(p, g.partnerHpMax, 0, 0);
      if (StatFlagTest(PT_STAT_LIFTED))
        React(p, kDropped);
      else
        outcome();
      break;
    case 2:
    case 8:
      PartnerCancelAction(p);
      EmApplyDamageEx(p, g.partnerHpMax, 0, 0);
      // Cleared before the outcome, so unlike hazards 1 and 4 these never lead to the dropped
      // reaction.
      StatFlagClear(PT_STAT_LIFTED);
      outcome();
      break;
    case 5:
      PartnerCancelAction(p);
      EmApplyDamageEx(p, 300, 0, 0);
      outcome();
      break;
    default: break;
  }
}

// ---- The sound events of her motion -----------------------------------------------------------------

void PartnerMotionSounds(PartnerBase* p) {
  MotFrameEntry& cue = p->motion.current;
  const int e = cue.soundCue;
  if (!e) return;
  // Consumed in the motion's own entry, hence the reference above; otherwise the same cue would
  // sound again on the next call.
  cue.soundCue = 0;
  const int kind = cue.events & 3;
  const auto at = [p](int joint) { return joint < 0 ? p->position : PtJoint(p, joint); };
  int category = 8, number = e - 1, joint = -1;
  // Kind 0 remaps certain cues to category 5: cue 1 becomes number 7 at joint 20, cue 4 number 10
  // at joint 24, cue 5 number 11 at her position. An unlisted cue such as 8 stays in category 8 as
  // number 7.
  if (kind == 0) {
    if (e == 1 || e == 3) category = 5, number = e + 6, joint = 20;
    else if (e == 2 || e == 4) category = 5, number = e + 6, joint = 24;
    else if (e == 5 || e == 6) category = 5, number = e + 6;
    else if (e == 7) category = 5, number = 6;
    else if (e == 22 || e == 23) category = 5, number = e - 1, joint = 20;
    else if (e == 24) category = 5, number = 23, joint = 24;
  } else {
    category = kind == 1 ? 8 : kind == 2 ? 6 : 1;
  }
  const Vec4 where = at(joint);
  SndSeRequest(category, number, &where.x, p->id, 0, nullptr);
  if (!PtArmoured()) return;
  int clank = 0;
  // Goes by the remapped number, whatever its category: cue 2 of kind 0 became 8 and adds sound
  // 67, while cue 1 became 7 and adds none.
  switch (number) {
    case 1: case 2: case 8: case 9: case 22: clank = 67; break;
    case 3: case 4: case 10: case 11: clank = 69; break;
    case 14: case 15: case 23: case 24: clank = 80; break;
    case 67: case 68: case 70: case 71: case 97: case 98: case 99: case 100: clank = 83; break;
    default: break;
  }
  if (clank) SndSeRequest(8, clank, &p->position.x, p->id, 0, nullptr);
}

// ---- The damage areas --------------------------------------------------------------------------------

// A damage area's hit: the light reaction, or the heavy one with the area's heavy bit; turned to the
// side the direction comes from (none: 123.0). Hit points used up end in the death routine.
void PartnerDamage(int, int damage, int heavy, int, float direction) {
  PartnerBase* p = PartnerCurrent();
  if (!p) return;
  PartnerTakeDamage(p, damage, direction, heavy ? kHeavyFront : kFront);
  // Checked after the damage is taken, so that death replaces the reaction just requested.
  if (g_SystemWork->game.partnerHp <= 0) Die(p);
}
