/*
 * Turns hits and blasts into lost hit points and picks the reaction or death that follows.
 * Em2dCheckDamage handles at most one blast or hit per call; Killed, Alive and Blasted look at the
 * posture bits first and at the weapon kind or the braced bit after that, then switch the main
 * routine through Em2dTo. The functions after the intake are the states of those routines, run
 * every frame until their motion ends. Survivors return to a move state, and the deaths lead into
 * Em2dDissolve. damageSum gathers damage between reactions, and routine[2] holds the step inside a
 * state.
 */
#include "prog/em/em2d_damage.h"

#include <cmath>
#include <initializer_list>

#include "prog/em/em2d.h"
#include "prog/em/em2d_floor.h"
#include "prog/em/em2d_senses.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

namespace {

constexpr float kPi = kMathPi;
enum : uint16_t {
  kPlay1 = MOT_PLAY_ROOT_MOTION, kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP, kPlay65 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED,
};
enum : int { kHitSound = 6, kHurtSound = 15, kDeathSound = 9, kDissolveSound = 14 };
// Equals 6000 squared.
constexpr float kNearShot2 = 3.6e7f;

bool Among(uint8_t kind, std::initializer_list<uint8_t> kinds) {
  for (uint8_t k : kinds)
    if (k == kind) return true;
  return false;
}
// Em2dCheckDamage returns on these kinds before it works out damage, alert or reaction.
bool Ignored(uint8_t k) { return Among(k, {25, 31, 32}); }
bool Close(uint8_t k) { return Among(k, {7, 8, 33}); }
bool GroupA(uint8_t k) { return Among(k, {5, 6, 9, 10, 13, 15, 18, 19, 20, 21, 24, 40, 41, 44, 45}); }
// Shares kinds 13, 15, 18, 19 and 45 with GroupA but adds 14, so the groups are no partition and
// the order of the tests in each caller matters.
bool BracedGroup(uint8_t k) { return Among(k, {13, 14, 15, 18, 19, 45}); }
bool BlastReaction(uint8_t k) { return Among(k, {0, 1, 2, 3, 4, 11, 12, 16, 17, 27, 29, 38, 39, 43}); }
bool Cloaking(uint8_t k) { return k == 23 || k == 42; }

// The hit's shape when it is one of the unit's own (null for none or a foreign one).
const HitShape* OwnShape(const Em2d* u) {
  // The source is only compared by address and not read through, so it may point at something that
  // is no HitShape.
  const auto* source = static_cast<const HitShape*>(u->hitRecord.source);
  for (const HitShape* s = &u->hitShape; s; s = s->next)
    if (s == source) return s;
  return nullptr;
}
bool Near(const Em2d* u) {
  const HitShape* shape = OwnShape(u);
  return shape && shape->lastDistance[0] < kNearShot2;
}

void Reaction(Em2d* u, uint8_t r) { Em2dTo(u, EM_ROUTINE_DAMAGE, r); }
void Death(Em2d* u, uint8_t d) { Em2dTo(u, EM_ROUTINE_DYING, d); }

bool Flag(const Em2d* u, uint32_t bit) { return (u->typeFlags & bit) != 0; }

// The rules shared by a hit and a blast while the creature clings, hangs, floats, rears or drops; false
// when none of them applies.
bool KilledPosture(Em2d* u) {
  // The comma runs the routine change and then yields true. The first matching bit wins, so a
  // creature with both the surface and the floating bit dies from the surface.
  if (Flag(u, EM2D_ON_SURFACE)) return Death(u, EM2D_DIE_FROM_SURFACE), true;
  if (Flag(u, EM2D_HANGING)) return Death(u, EM2D_DIE_FROM_HANG), true;
  if (Flag(u, EM2D_FLOATING)) return Death(u, EM2D_DIE_FLOATING), true;
  // A reaction although no hit points are left: KnockEnd finds hp at or below 0 after the landing
  // and goes on to death 2.
  if (Flag(u, EM2D_REARING | EM2D_DROPPING)) return Reaction(u, EM2D_KNOCKED_DOWN), true;
  return false;
}
// Alive: the same postures' reactions; true when one applied (a shot off a steep surface waits for 200
// damage).
bool AlivePosture(Em2d* u) {
  // A normal with y below 0.5 leans more than 60 degrees from upright, which means walls and
  // ceilings. On flatter ground the later tests still run.
  if (Flag(u, EM2D_ON_SURFACE) && u->surfaceNormal.y < 0.5f) {
    if (u->damageSum >= 200) {
      u->damageSum = 0;
      Reaction(u, EM2D_SHOT_OFF_SURFACE);
    }
    // True even below 200 damage, so the hit is absorbed: the creature keeps its hold and Alive
    // picks nothing else.
    return true;
  }
  if (Flag(u, EM2D_HANGING)) return Reaction(u, EM2D_SHOT_OFF_HANG), true;
  if (Flag(u, EM2D_FLOATING)) return Reaction(u, EM2D_FLOAT_HIT), true;
  if (Flag(u, EM2D_REARING | EM2D_DROPPING)) return Reaction(u, EM2D_KNOCKED_DOWN), true;
  return false;
}

void Killed(Em2d* u, uint8_t kind, bool near) {
  EmTypeRecordKill(u);
  if (KilledPosture(u)) return;
  const bool braced = Flag(u, EM2D_BRACED);
  // The stagger is only a detour here: Em2dStagger finds no hit points at its end and goes to
  // death 2.
  if (GroupA(kind)) return braced ? Death(u, EM2D_COLLAPSE) : Reaction(u, EM2D_STAGGER);
  if (Close(kind)) return braced ? Death(u, EM2D_COLLAPSE) : near ? Reaction(u, EM2D_STAGGER) : Death(u, EM2D_FALL_DEAD);
  Death(u, braced ? EM2D_COLLAPSE : EM2D_FALL_DEAD);
}

void Alive(Em2d* u, uint8_t kind, bool near) {
  if (AlivePosture(u)) return;
  // Tested before EM2D_IN_DAMAGE, so a braced creature can recoil again while it is still in a
  // reaction.
  if (Flag(u, EM2D_BRACED)) {
    // Close kinds recoil only when near, and the braced group does so each time. Other kinds do it
    // on a draw of 0 in 4, and the draw is made for them alone.
    if ((Close(kind) && near) || BracedGroup(kind) || (!Close(kind) && !BracedGroup(kind) && Em2dDraw4() == 0))
      Reaction(u, EM2D_RECOIL);
    return;
  }
  // A running reaction is not restarted; the damage has already been taken and summed by then.
  if (Flag(u, EM2D_IN_DAMAGE)) return;
  if (BlastReaction(kind)) {
    // Small hits add up: three hits of 70 make 210 and react on the third. An attack that began
    // with a sum of 200 reacts on the first.
    if (u->damageSum < 200) return;
    u->damageSum = 0;
    // Three draws in four flinch and one staggers; the close kinds below have the odds the other
    // way round.
    return Reaction(u, Em2dDraw4() != 0 ? EM2D_FLINCH : EM2D_STAGGER);
  }
  if (Close(kind)) {
    if (!near && u->damageSum < 200) return;
    u->damageSum = 0;
    return Reaction(u, Em2dDraw4() != 0 ? EM2D_STAGGER : EM2D_FLINCH);
  }
  if (kind == 14) return Reaction(u, EM2D_FLINCH);
  // Unlike the default below, this leaves damageSum as it stands, so the damage still counts
  // toward the next threshold.
  if (Cloaking(kind)) return Reaction(u, EM2D_STAGGER);
  u->damageSum = 0;
  Reaction(u, EM2D_STAGGER);
}

// A blast at the creature's place.
void Blasted(Em2d* u) {
  if (u->hp <= 0) {
    EmTypeRecordKill(u);
    if (KilledPosture(u)) return;
    return Death(u, Flag(u, EM2D_BRACED) ? EM2D_COLLAPSE : EM2D_FALL_DEAD);
  }
  if (AlivePosture(u)) return;
  if (Flag(u, EM2D_BRACED)) return Reaction(u, EM2D_RECOIL);
  if (Flag(u, EM2D_IN_DAMAGE)) return;
  Reaction(u, EM2D_FLINCH);
}

// The particle elements of an effect started at the hit's point.
void HitParticles(Em2d* u, int number) {
  Vec4 at, turn;
  // Without a hit position there is nowhere to put the particles, so none are started.
  if (EmGetHitPos(u, &at, &turn)) EmEffectPortGet().EffParticlesAt(EM2D_BANK, number, &at);
}

void HitEffects(Em2d* u, uint8_t kind, bool near) {
  // Each kind has a pair of effect numbers, the first for a place exposed to the weather and the
  // second for the rest.
  const bool weather = EmEffectPortGet().EffWeatherExposed(&u->position) != 0;
  const auto spawn = [&](int inWeather, int otherwise) {
    EmSpawnHitEffect(u, EM2D_BANK, weather ? inWeather : otherwise, 0, 0, 0);
  };
  if (Among(kind, {0, 1, 2, 3, 4, 14, 17, 20, 21, 38, 43})) {
    spawn(24, 40);
    HitParticles(u, 36);
  } else if (Close(kind)) {
    near ? spawn(25, 41) : spawn(24, 40);
  } else if (Among(kind, {11, 12, 27, 29, 39})) {
    spawn(30, 34);
    HitParticles(u, 37);
  } else if (kind == EM2D_KIND_SLOW) {
    spawn(35, 43);
  } else if (Cloaking(kind)) {
    // These kinds show no hit effect; they set the timer to 450 plus 0 to 255, so 450 to 705.
    u->cloakTimer = static_cast<int32_t>(EM2D_CLOAK_FRAMES + Em2dRandByte());
  } else {
    spawn(25, 41);
  }
}

// Whether the hit position lies behind the creature (the turn toward it at least pi/2).
bool FromBehind(const Em2d* u) {
  // With a step limit of pi the call returns the whole signed turn to the hit, not a clipped one.
  // A hit at 100 degrees to either side therefore counts as behind.
  return std::fabs(MathYawStepTo(&u->position, &u->hitRecord.position, u->rotation.y, kPi)) >= kPi / 2.0f;
}

// Faces the hit from the front, or turns away from it from behind, at once.
bool FaceHit(Em2d* u) {
  // Must be read before rotation.y is overwritten, since the answer depends on the old heading.
  const bool behind = FromBehind(u);
  const float toward = MathYawTo(&u->position, &u->hitRecord.position);
  u->rotation.y = MathWrapAngle(behind ? toward + kPi : toward);
  return behind;
}

bool WaterRoom(const Em2d* u) {
  const uint16_t room = g_SystemWork->game.currentRoom;
  return Flag(u, EM2D_IN_WATER) && (room == EM2D_ROOM_WATER_A || room == EM2D_ROOM_WATER_B);
}

// The end of a knock-down: death 2 without hit points, else the pause.
void KnockEnd(Em2d* u, bool dies) {
  if (dies || u->hp <= 0) Death(u, EM2D_COLLAPSE);
  else Em2dState(u, EM2D_PAUSE);
}

// The knock-downs' fall: step 1 the first motion's fall (with `second`, the first motion's end starts
// motion 83 and step 2), step 3 the landing motion; the landing sounds of the two falls; with `floorTest`
// no floor ends in death 0.
struct Knock {
  bool second;
  // The landing is heavy in whichever step it comes.
  bool heavyFirst;
  bool floorTest;
  // Ends in death 2 whatever the hit points say.
  bool dies;
};
void KnockFall(Em2d* u, const Knock& k) {
  // After the landing there is no more falling, only the wait for the end of motion 84.
  if (u->routine[2] == 3) {
    if (EmEnded(EmTypeStep(u))) KnockEnd(u, k.dies);
    return;
  }
  // Raised each frame, because the step does not carry this bit over.
  u->typeFlags |= EM2D_AIRBORNE;
  EmFlagSet(u, 3);
  const Em2dFallResult r = Em2dFall(u, true);
  // Without floorTest a missing floor is treated as a landing by the test below.
  if (r == EM2D_NO_FLOOR && k.floorTest) return Em2dNoFloor(u);
  if (r != EM2D_FALLING) {
    // The starts that turn the world matrix directly leave rotation.y behind, so the heading is
    // read back from the matrix before the landing motion plays.
    u->rotation.y = Em2dMatrixYaw(u);
    Em2dPlay(u, 84, 85, 5, kPlay1);
    // For Em2dKnockedDown, touching the floor in step 1 is light and in step 2 heavy.
    const bool heavy = (u->routine[2] == 2 && k.second) || k.heavyFirst;
    heavy ? Em2dLandSoundHeavy(u) : Em2dLandSound(u);
    u->typeFlags &= ~EM2D_AIRBORNE;
    u->routine[2] = 3;
    return;
  }
  Em2dUpright(u);
  if (EmCycled(EmTypeStep(u)) && k.second && u->routine[2] == 1) {
    Em2dPlay(u, 83, EM_NO_KEYS, 0, kPlay5);
    u->routine[2] = 2;
  }
}

// The knock-down's start: toward the hit, lowered to the body point, thrown back.
void KnockStart(Em2d* u, bool sound) {
  u->rotation.y = MathYawTo(&u->position, &u->hitRecord.position);
  // Em2dBodyPoint reads the world matrix, so the matrix must take in the new heading first, and
  // the lowered place before the velocity is derived from it.
  u->CalcMatrix();
  u->position = Em2dBodyPoint(u, 0.0f, -1028.32f, 0.0f);
  u->CalcMatrix();
  // Backward in a body that faces the hit, so away from it. Em2dFall adds the velocity twice a
  // frame, which makes about 200 units a frame.
  u->velocity = Em2dBodyVector(u, 0.0f, 0.0f, -100.0f);
  Em2dPlay(u, 82, EM_NO_KEYS, 0, kPlay5);
  if (sound) EmTypeSound(u, kHurtSound);
  u->typeFlags |= EM2D_HURT;
  u->routine[2] = 1;
}

// The shot off a surface's start: away from it, turned over.
void ShotOffStart(Em2d* u, bool sound) {
  const Vec4& n = u->surfaceNormal;
  u->velocity = Vec4{n.x * 100.0f, n.y * 100.0f, n.z * 100.0f, 0.0f};
  // Moves the body 700 units clear of the surface. From a ceiling with normal (0, -1, 0) it starts
  // 700 lower and moves down at 100.
  u->position = Vec4{u->position.x + n.x * 700.0f, u->position.y + n.y * 700.0f, u->position.z + n.z * 700.0f, 1.0f};
  Mtx44 turn, turned;
  MtxMakeRotAxis(&turn, 'x', kPi);
  MtxMul(&u->world, &turn, &turned);
  u->world = turned;
  MtxSetTrans(&u->world, &u->position);
  // The turned-over pose exists only in the matrix, not in the rotation, so the matrix has to be
  // kept.
  u->motion.stateFlags |= MOT_STATE_KEEP_MATRIX;
  Em2dPlay(u, 83, EM_NO_KEYS, 0, kPlay5);
  if (sound) EmTypeSound(u, kHurtSound);
  u->typeFlags |= EM2D_HURT;
  // Skips step 1, because the looping fall motion 83 is already playing.
  u->routine[2] = 2;
}

// The falls of the deaths 1 and 2: the height by the fall speed, held at the floor.
void DeadFall(Em2d* u) {
  // From the starting speed of -15 the drops are 15, 30 and 45 units, 90 after three frames. On
  // the floor the speed restarts at -15, so the body follows a floor that sinks away.
  u->position.y += u->stateValue;
  const float floor = Em2dFloorBelow(u->position);
  if (u->position.y <= floor) {
    u->position.y = floor;
    u->stateValue = 0.0f;
  }
  u->stateValue -= 15.0f;
}

}  // namespace

// ---- The intake -------------------------------------------------------------------------------------------

int Em2dCalcDamage(Em2d* u) {
  const uint8_t kind = u->hitRecord.kind;
  // Kinds above 48 do not go to EmGetDamage and count a flat 100.
  int damage = kind > 48 ? 100 : EmGetDamage(u, kind, Near(u) ? 1 : 0);
  // The head of the shape chain is the weak point. The factor's result is cut to a whole number,
  // so 50 becomes 62.
  if (OwnShape(u) == &u->hitShape)
    damage = kind == EM2D_KIND_KNIFE_A || kind == EM2D_KIND_KNIFE_B ? EM2D_WEAK_POINT_KILL
                                                                    : static_cast<int>(damage * EM2D_WEAK_POINT_FACTOR);
  // Applied after the weak point's rule, so 100 there becomes 125 and then 2250 or 3125.
  if (u->variant == EM2D_VARIANT_PALE && Flag(u, EM2D_FLOATING)) damage *= Em2dRandBit() ? 18 : 25;
  return damage;
}

void Em2dCheckDamage(Em2d* u) {
  if (Em2dCheckCall(u)) return;
  // The pause keeps a blast that lasts several frames from taking its 500 again on each of them.
  if (u->hp > 0 && u->explosionPause == 0 && EmTypeAlertKills(u)) {
    u->explosionPause = EM2D_BLAST_PAUSE;
    EmApplyDamageEx(u, EM2D_BLAST_DAMAGE, 0, 0);
    return Blasted(u);
  }
  if (!EmTypeTakeHit(u)) return;
  const uint8_t kind = u->hitRecord.kind;
  if (Ignored(kind)) return;
  EmTypeAlertRaise(u->position);
  u->hitRecord.timer = kind == EM2D_KIND_SLOW ? 17 : 1;
  u->typeFlags |= EM2D_ALERTED;
  // Ends a running Em2dPause at its next timer check, so the creature gets up sooner.
  u->pauseTimer = 0;
  const bool near = Near(u);
  const int damage = Em2dCalcDamage(u);
  EmApplyDamageEx(u, damage, 0, 0);
  u->damageSum += damage;
  HitEffects(u, kind, near);
  EmTypeSound(u, kHitSound);
  if (u->hp <= 0) Killed(u, kind, near);
  else Alive(u, kind, near);
}

// ---- Reactions ----------------------------------------------------------------------------------------------

void Em2dFlinch(Em2d* u) {
  u->typeFlags |= EM2D_VISIBLE;
  if (EmEnterStep(u)) {
    const bool behind = FromBehind(u);
    if (Em2dRandBit()) Em2dPlay(u, 80, EM_NO_KEYS, 5, kPlay1);
    else if (behind) Em2dPlay(u, 41, 42, 5, kPlay1);
    else Em2dPlay(u, 39, 40, 5, kPlay1);
    EmTypeSound(u, kHurtSound);
    // Only ever lengthens the timer; a long one set by kinds 23 or 42 is left alone.
    if (u->cloakTimer < 10) u->cloakTimer = 10;
  }
  if (!EmEnded(EmTypeStep(u))) return;
  // The next reaction needs a fresh 200 damage.
  u->damageSum = 0;
  if (Em2dPlayerAimsAtMe(u)) {
    if (!Em2dTryCeilingJumpSide(u) && !Em2dTryRearUp(u)) Em2dState(u, EM2D_LEAP_TO_WALL);
    return;
  }
  if (Em2dDraw4() == 0 && (Em2dTryCeilingJumpSide(u) || Em2dTryRearUp(u))) return;
  if (u->goalYawAbs > 2.0f * kPi / 3.0f) Em2dState(u, EM2D_TURN_AROUND);
  else Em2dState(u, EM2D_APPROACH, 1);
}

void Em2dStagger(Em2d* u) {
  if (EmEnterStep(u)) {
    const bool behind = FaceHit(u);
    Em2dPlay(u, behind ? 37 : 35, behind ? 38 : 36, 5, kPlay1);
    // A killed creature can pass through here too, hence the choice of sound and the second ending
    // below.
    EmTypeSound(u, u->hp > 0 ? kHurtSound : kDeathSound);
    if (WaterRoom(u)) EmTypeEffect(u, 1, 22);
    u->typeFlags |= EM2D_HURT;
  }
  if (!EmEnded(EmTypeStep(u))) return;
  if (u->hp > 0) Em2dState(u, EM2D_PAUSE);
  else Death(u, EM2D_COLLAPSE);
}

void Em2dRecoil(Em2d* u) {
  if (EmEnterStep(u)) {
    if (Flag(u, EM2D_HURT)) Em2dPlay(u, 47, 48, 5, kPlay1);
    else Em2dPlay(u, 86, 87, 5, kPlay1);
    EmTypeSound(u, kHurtSound);
  }
  // damageSum is not cleared here; Em2dRecover does that if no ceiling jump is found.
  if (!EmEnded(EmTypeStep(u))) return;
  if (!Em2dTryCeilingJump(u)) Em2dState(u, EM2D_RECOVER);
}

void Em2dKnockedDown(Em2d* u) {
  if (u->routine[2] == 0) KnockStart(u, true);
  KnockFall(u, Knock{true, false, true, false});
}

void Em2dShotOffSurface(Em2d* u) {
  if (u->routine[2] == 0) ShotOffStart(u, true);
  KnockFall(u, Knock{false, true, true, false});
}

void Em2dFloatHit(Em2d* u) {
  u->typeFlags |= EM2D_FLOATING | EM2D_AIRBORNE | EM2D_MAY_CALL;
  EmFlagSet(u, 3);
  if (EmEnterStep(u)) {
    const bool behind = FaceHit(u);
    Em2dPlay(u, behind ? 114 : 113, EM_NO_KEYS, 5, Em2dRandBit() ? kPlay65 : kPlay1);
    EmTypeSound(u, kHurtSound);
  }
  Em2dRaiseToFloor(u);
  // Goes back to a glide, not to a floor state, since the creature is still in the air.
  if (EmEnded(EmTypeStep(u))) Em2dState(u, EM2D_GLIDE_C);
}

void Em2dShotOffHang(Em2d* u) {
  if (u->routine[2] == 0) {
    Em2dPlay(u, 81, EM_NO_KEYS, 0, kPlay5);
    EmTypeSound(u, kHurtSound);
    u->typeFlags |= EM2D_HURT;
    u->routine[2] = 1;
  }
  if (u->routine[2] == 1) {
    u->typeFlags |= EM2D_AIRBORNE;
    EmFlagSet(u, 3);
    const uint16_t status = EmTypeStep(u);
    const FrameObject* j0 = ModelGetPart(u, 0);
    // During motion 81 the fall is measured at part 0, not at the unit's position, which is only
    // brought to that height once the motion has cycled.
    const Vec4 joint = j0 ? j0->jointWorld : u->position;
    const float floor = Em2dFloorBelow(joint);
    if (joint.y <= floor) {
      Em2dPlay(u, 84, 85, 5, kPlay1);
      Em2dLandSound(u);
      u->typeFlags &= ~EM2D_AIRBORNE;
      u->routine[2] = 3;
      return;
    }
    if (!EmCycled(status)) return;
    u->velocity = Vec4{0.0f, -200.0f, 0.0f, 0.0f};
    // Takes over the joint's height so that the switch to motion 83 does not jump: a joint at 1250
    // puts the unit at 1000.
    u->position.y = joint.y - 250.0f;
    Em2dPlay(u, 83, EM_NO_KEYS, 0, kPlay5);
    u->routine[2] = 2;
    return;
  }
  KnockFall(u, Knock{false, true, true, false});
}

// ---- Deaths ------------------------------------------------------------------------------------------------

void Em2dDissolve(Em2d* u) {
  switch (u->routine[2]) {
    case 0: {
      u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
      // Em2dNoFloor leads here with hit points left, so they are cleared for that case.
      u->hp = 0;
      EmTypeRecordKill(u);
      // Step 0 runs once, so each corpse is counted and drops its item a single time, whichever
      // death led here.
      EmCountKill();
      EmFlagClear(u, 5);
      EmFlagSet(u, 8);
      EmDropItem(u);
      EmEffectKillGroup(u->deathGroup, u);
      EmTypeSound(u, kDissolveSound);
      EmTypeEffect(u, EM2D_BANK, EmEffectPortGet().EffWeatherExposed(&u->position) ? 33 : 42);
      u->stateTimer = 30, u->stateCount = 150;
      u->squash = 1.0f;
      u->routine[2] = 1;
      [[fallthrough]];
    }
    case 1:
      // Once the first 30 frames have run out, squash loses 0.01 a frame and stops at 0.1 after 90
      // frames, while the body sinks 3 units a frame until the fade is done.
      if (EmTimerRun(u->stateTimer)) {
        u->squash = std::fmax(u->squash - 0.01f, 0.1f);
        u->position.y -= 3.0f;
      }
      // With the matrix kept, the sinking shows only if the new position is written into it by
      // hand.
      MtxSetTrans(&u->world, &u->position);
      u->motion.stateFlags |= MOT_STATE_KEEP_MATRIX;
      // Both timers start together, so the fade begins around frame 150. From a factor of 1 it
      // takes about ten frames.
      if (!EmTimerRun(u->stateCount)) return;
      u->factors[1] -= 0.1f;
      if (u->factors[1] > 0.0f) return;
      u->flags &= ~EM_OBJ_DRAWN;
      u->factors[1] = 0.0f;
      // Set only when nothing is drawn any more; the unit then stays in step 2 for good.
      u->goneFlag = 1;
      u->flags |= EM_OBJ_INERT;
      u->routine[2] = 2;
      return;
    default: return;
  }
}

void Em2dFallDead(Em2d* u) {
  if (EmEnterStep(u)) {
    Em2dPlay(u, 49, 50, 5, kPlay1);
    EmTypeSound(u, kDeathSound);
    u->stateValue = -15.0f;
  }
  DeadFall(u);
  if (EmEnded(EmTypeStep(u))) Death(u, EM2D_DISSOLVE);
}

void Em2dCollapse(Em2d* u) {
  if (EmEnterStep(u)) {
    // The hurt bit, set by the stagger and the knock-downs and kept between frames, picks the
    // motion that follows on from their last pose.
    if (Flag(u, EM2D_HURT)) Em2dPlay(u, 45, 46, 5, kPlay1);
    else Em2dPlay(u, 88, 89, 5, kPlay1);
    EmTypeSound(u, kDeathSound);
    u->stateValue = -15.0f;
  }
  DeadFall(u);
  if (EmEnded(EmTypeStep(u))) Death(u, EM2D_DISSOLVE);
}

void Em2dDieFromSurface(Em2d* u) {
  if (u->routine[2] == 0) ShotOffStart(u, false);
  // Needs no death sound of its own: KnockEnd goes to Em2dCollapse, which plays it.
  KnockFall(u, Knock{false, false, false, true});
}

void Em2dDieFloating(Em2d* u) {
  // Left off in step 3, when the body lies on the floor.
  if (u->routine[2] != 3) u->typeFlags |= EM2D_AIRBORNE | EM2D_FLOATING;
  if (u->routine[2] == 0) KnockStart(u, true);
  KnockFall(u, Knock{true, false, false, true});
}

void Em2dDieFromHang(Em2d* u) {
  if (u->routine[2] == 0) {
    u->velocity = Vec4{0.0f, -200.0f, 0.0f, 0.0f};
    u->position.y -= 1000.0f;
    Mtx44 turn, turned;
    MtxMakeRotAxis(&turn, 'y', kPi);
    MtxSetTrans(&u->world, &u->position);
    MtxMul(&u->world, &turn, &turned);
    u->world = turned;
    u->motion.stateFlags |= MOT_STATE_KEEP_MATRIX;
    Em2dPlay(u, 83, EM_NO_KEYS, 0, kPlay5);
    u->typeFlags |= EM2D_HURT;
    // Starts in step 2 with a downward speed of 200, since the hanging body has no first motion to
    // play out.
    u->routine[2] = 2;
  }
  KnockFall(u, Knock{false, false, false, true});
}
