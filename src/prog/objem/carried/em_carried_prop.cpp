/*
 * Builds a prop, ties it to a holder's joint, releases it into one of three flights and takes it
 * away again. Callers act through free functions that resolve the unit with EmCarriedPropOf and
 * then change its state; Move runs the body of that state through Dispatch. The usual path is
 * rest, held, then dropped, thrown or bursting, then removal, where the pool slot is given up
 * after a countdown. A state's body keeps its own step in routine[2] and expects 0 on its first
 * pass. A release reads the position back from the world matrix, because that is what holding
 * moves. The chase and the two traps are dispatched here, but their bodies are in
 * em_carried_sequence.cpp.
 */
#include "prog/objem/carried/em_carried_prop.h"

#include <cmath>

#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/common/obj_calls.h"
#include "prog/objem/carried/em_carried_sequence.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

// Shared and written at run time: Release puts the prop's radius in reach and hands out this
// address. EmCarriedPropHitPlayer works on a copy with the flying prop's own radius, so a later
// release does not change the reach of a prop already in the air.
EmAttackParam EmCarriedPropDefaultAttack = {CARRIED_RADIUS, 8, EM_DAMAGE_KILL, 0, 0, 10};

namespace {

constexpr float kPi = 3.1415927f;
// The step comes to about 0.00126 per unit travelled: 100 units in a frame give 0.126, and the 500
// cap holds a frame's turn to 0.628.
constexpr float kRollStep = 0.002f * 0.62831855f, kRollReach = 500.0f;
const char* const kModels[3] = {"XFile\\Obj\\obm\\obm1800.pmd", "XFile\\Obj\\obm\\obm1F00.pmd", "XFile\\Obj\\obm\\obm4400.pmd"};
enum : uint32_t { kMoveFlags = 0x2001, kVibrationHit = 7 };
enum : int { kBankProp = 1, kEffectGone = 8, kEffectBreak = 2, kEffectBurstFloor = 1, kEffectBurstWall = 2 };
enum : int { kSoundBreak = 7, kSoundBurstThrow = 73, kSoundBurst = 74 };
// The burst: an explosion hitting every target within 5000 of the point 1000 above it.
enum : int { kBurstKind = 18, kBurstFlags = 3 };
constexpr float kBurstReach = 5000.0f, kBurstRaise = 1000.0f, kBurstKeepsOneAbove = 500.0f;
constexpr float kFloorUp = 600.0f, kFloorDown = 100000.0f, kBounceLoud = 50.0f;

// 255 in either byte means unset, so a half-filled record counts as none.
bool Set(const ObjemSoundRecord& s) { return s.category != 255 && s.index != 255; }
bool Set(const ObjemEffectPair& e) { return e.bank != 255 && e.number != 255; }

// An unset record leaves *handle as it was, so an older sound can still be stopped through it.
void Play(EmCarriedProp* p, const ObjemSoundRecord& s, uint32_t* handle = nullptr) {
  if (!Set(s)) return;
  const uint32_t h = ObjSound(s.category, s.index, &p->position, s.subBank);
  if (handle) *handle = h;
}

// The matrix from the rotation and the position, laid on its side (a quarter turn about z first).
void SideMatrix(EmCarriedProp* p) {
  // CalcMatrix rebuilds world from rotation and position, so both must be final before this call;
  // Release sets them first.
  p->CalcMatrix();
  Mtx44 quarter, turned;
  MtxMakeRotAxis(&quarter, 'z', kPi / 2.0f);
  MtxMul(&p->world, &quarter, &turned);
  p->world = turned;
}

// The first pass in the state just marks it entered, so the chase trigger is not tested before the
// second. EmCarriedPropCreate makes one such pass itself to pose the new prop.
void Rest(EmCarriedProp* p) {
  if (p->motion.data) {
    MotUpdate(p);
  } else {
    p->CalcMatrix();
    ModelCalcPartMatrices(p);
  }
  ModelLinkPartMatrices(p);
  if (p->routine[2] == 0) {
    p->routine[2] = 1;
    return;
  }
  if (p->variant == CARRIED_KIND_ROLLING && !p->triggered) EmCarriedPropChaseTrigger(p);
}

// The first pass also counts: 30 becomes 29 at once, and the slot is released on the 30th pass.
// Move must not touch the prop after that, hence its live test behind Dispatch.
void Removal(EmCarriedProp* p) {
  if (p->routine[2] == 0) {
    p->flags &= ~OBJEM_FLAG_DRAWN;
    p->hp = 0;
    EmFlagClear(p, OBJEM_STATE_INTACT);
    ObjEffectsKill(0, p->effectGroup, p);
    p->countdown = CARRIED_REMOVAL_FRAMES;
    p->routine[2] = 1;
  }
  if (--p->countdown <= 0) g_EnemyPool.Release(p);
}

// The joint's matrix is taken over anew on each pass. Release later derives the flight's start
// from this world matrix, not from the position field.
void Held(EmCarriedProp* p) {
  ObjemCarryMatrix(p, p->holder.Get(), p->joint, p->holdFlags & CARRIED_KEEP_SCALE);
  ObjemStepParts(p);
}

// The flight's end: at rest where the matrix is, effect 1/8 (unless silent), removal.
void End(EmCarriedProp* p, bool effect) {
  // Inside a flight this runs before Tumble, so world still holds the last completed frame. On a
  // contact the position therefore steps back from the contact point to where the prop was last
  // placed, and the effect appears there.
  p->position = ObjemMatrixPoint(p->world);
  MtxToEulerXYZ(&p->world, &p->rotation);
  if (effect) ObjEffect(nullptr, -1, &p->position, &p->rotation, kBankProp, kEffectGone);
  ObjemSetState(p, CARRIED_REMOVAL);
}

// The flight sound, restarted every interval frames.
void FlightSound(EmCarriedProp* p) {
  // With the counter at 0 and an interval of 4 the sound starts on passes 1, 5 and 9. An interval
  // of 0 or 1 starts it on each pass. The handle keeps the latest start.
  if (--p->flightCounter > 0) return;
  p->flightCounter = p->flightInterval;
  Play(p, p->flightSound, &p->flightHandle);
}

// Gravity and velocity, then the level's sphere test: the contact normal (zero: none).
Vec4 Fly(EmCarriedProp* p) {
  // Gravity is added before the move, so a prop let go at rest with gravity 20 falls 20, 40 and 60
  // units in its first three frames, 120 in all.
  p->velocity.y -= p->gravity;
  p->prevPosition = p->position;
  p->position = Vec4{p->position.x + p->velocity.x, p->position.y + p->velocity.y, p->position.z + p->velocity.z, 1.0f};
  // The normal must start at zero: Touches reads a vector that is still zero as no contact.
  Vec4 normal{};
  HitMoveSphere(&HitSysEat, &normal, &p->prevPosition, &p->position, p->radius, kMoveFlags, 0);
  return normal;
}
bool Touches(const Vec4& n) { return n.x != 0.0f || n.y != 0.0f || n.z != 0.0f; }

// The roll along the path (at most 500 a frame counts), the matrix at the position, the marker points.
void Tumble(EmCarriedProp* p) {
  // Measured after the level test, so the roll follows the way actually covered, including a
  // position changed by the contact.
  const Vec4 d{p->position.x - p->prevPosition.x, p->position.y - p->prevPosition.y,
               p->position.z - p->prevPosition.z, 0.0f};
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  ObjemRollAlong(&p->world, d, std::fmin(length, kRollReach) * kRollStep);
  // The translation is written after the roll, so the matrix ends exactly at the position whatever
  // the turn did to it.
  MtxSetTrans(&p->world, &p->position);
  ModelLinkPartMatrices(p);
  EmCarriedPropMarkPoints(p);
}

// The lifetime of 60 is counted down before the move, which gives 59 moves at most; the 60th pass
// ends the flight. Unlike a throw, a drop ends at its first contact, floor or wall, without a
// bounce.
void Dropped(EmCarriedProp* p) {
  if (p->routine[2] == 0) p->lifetime = CARRIED_DROP_LIFE, p->routine[2] = 1;
  if (--p->lifetime <= 0) return End(p, true);
  if (Touches(Fly(p))) {
    p->flags &= ~OBJEM_FLAG_DRAWN;
    return End(p, true);
  }
  if (p->attack) EmCarriedPropHitPlayer(p->attack, p, 0);
  Tumble(p);
}

// The flight counter starts at 0 so that the flight sound is heard on the first frame. Floors
// bounce the prop until its lifetime runs out, while walls and ceilings end the flight.
void Thrown(EmCarriedProp* p) {
  if (p->routine[2] == 0) p->flightCounter = 0, p->lifetime = CARRIED_DROP_LIFE, p->routine[2] = 1;
  FlightSound(p);
  if (--p->lifetime <= 0) return End(p, true);
  const Vec4 normal = Fly(p);
  if (Touches(normal)) {
    // The speed is taken before the reflection. The reflected vector serves as a direction and
    // gets 0.99 of that speed, so 100 goes on as 99.
    const float speed = std::sqrt(p->velocity.x * p->velocity.x + p->velocity.y * p->velocity.y +
                                  p->velocity.z * p->velocity.z);
    Vec4 away{};
    VecReflect(&p->velocity, &normal, &away);
    const float k = speed * CARRIED_BOUNCE;
    p->velocity = Vec4{away.x * k, away.y * k, away.z * k, 0.0f};
    // An upward normal part of 0.5 belongs to a slope of 60 degrees; anything steeper counts as a
    // wall.
    if (normal.y < CARRIED_WALL_NORMAL_Y) {  // a wall or a ceiling
      p->flags &= ~OBJEM_FLAG_DRAWN;
      return End(p, true);
    }
    // Tested on the reflected velocity, so small bounces with 50 or less upward stay silent and do
    // not shake the view.
    if (p->velocity.y > kBounceLoud) {
      Play(p, p->bounceSound);
      if (Set(p->landingEffect)) {
        Vec4 floor = p->position;
        // The effect belongs on the ground, while the prop's position is its centre, so the floor
        // height below replaces y.
        floor.y = HitGetFloorY(&HitSysEat, &p->position, nullptr, kFloorUp, kFloorDown, 0);
        ObjEffect(nullptr, -1, &floor, &p->rotation, p->landingEffect.bank, p->landingEffect.number);
      }
      ObjShake(0, 5, 22.0f, 2);
    }
  }
  if (p->attack) EmCarriedPropHitPlayer(p->attack, p, 1);
  Tumble(p);
}

// No hit on the player is tested on the way; the harm comes from the explosion at the first
// contact. A burst that meets nothing within its 180 passes is removed without effect or
// explosion.
void Burst(EmCarriedProp* p) {
  if (p->routine[2] == 0) {
    p->flightCounter = 0, p->lifetime = CARRIED_BURST_LIFE;
    p->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    ObjSound(OBJEM_ROOM_SOUND, kSoundBurstThrow, &p->position, 0);
    p->routine[2] = 1;
  }
  FlightSound(p);
  if (--p->lifetime <= 0) return End(p, false);
  const Vec4 normal = Fly(p);
  if (!Touches(normal)) return Tumble(p);
  if (p->attack) {
    // Decided at the moment of impact from the player's current health: 501 sets the flag, 500
    // clears it. The write goes into the caller's record, not a copy.
    if (g_SystemWork->game.playerHp > kBurstKeepsOneAbove)
      p->attack->flags |= EM_ATTACK_KEEP_ONE;
    else
      p->attack->flags &= static_cast<uint8_t>(~EM_ATTACK_KEEP_ONE);
  }
  const Vec4 above{p->position.x, p->position.y + kBurstRaise, p->position.z, 1.0f};
  ObjShoot(nullptr, &above, &above, kBurstKind, kBurstFlags, kBurstReach);
  ObjEffectsKill(0, p->effectGroup, p);
  // 0.7 is a slope of about 45 degrees: flatter ground gets the floor effect, steeper surfaces the
  // wall effect.
  ObjEffect(nullptr, -1, &p->position, &p->rotation, kBankProp, normal.y > 0.7f ? kEffectBurstFloor : kEffectBurstWall);
  ObjSound(OBJEM_ROOM_SOUND, kSoundBurst, &p->position, 0);
  p->flags &= ~OBJEM_FLAG_DRAWN;
  // End is bypassed, so the position stays at the contact instead of returning to the last matrix.
  ObjemSetState(p, CARRIED_REMOVAL);
}

// Outside the init and normal routines nothing runs, and an unknown state is ignored.
void Dispatch(EmCarriedProp* p) {
  if (p->routine[0] == EM_ROUTINE_INIT) return ObjemSetState(p, CARRIED_REST);
  if (p->routine[0] != EM_ROUTINE_NORMAL) return;
  switch (p->routine[1]) {
    case CARRIED_REST: return Rest(p);
    case CARRIED_REMOVAL: return Removal(p);
    case CARRIED_HELD: return Held(p);
    case CARRIED_DROPPED: return Dropped(p);
    case CARRIED_THROWN: return Thrown(p);
    case CARRIED_BURST: return Burst(p);
    case CARRIED_CHASE: return EmCarriedPropChase(p);
    case CARRIED_FALL_TRAP: return EmCarriedPropFallTrap(p);
    case CARRIED_DODGE_TRAP: return EmCarriedPropDodgeTrap(p);
    default: return;
  }
}

// What the three releases share: free of the holder at its matrix's place, a hit shape, the attack.
void Release(EmCarriedProp* p, uint8_t state, const Vec4* velocity, EmAttackParam* attack) {
  // Must come before SideMatrix, which rebuilds world from the position and would otherwise use a
  // stale one.
  p->position = ObjemMatrixPoint(p->world);
  p->prevPosition = p->position;
  EnemyBase* holder = p->holder.Get();
  if (state == CARRIED_DROPPED) {
    SideMatrix(p);
    p->velocity = Vec4{};
  } else {
    Vec4 v{};
    if (velocity) {
      v = *velocity;
    } else {
      // A throw without a velocity uses about (20, 75, 350) in the holder's axes, each with a
      // small random part, or in the prop's own axes when the holder is gone. Without the random
      // part that is a speed of roughly 358.
      const Vec4 local{20.0f + 10.0f * MathRandSF(), 75.0f + 10.0f * MathRandSF(), 350.0f + 10.0f * MathRandSF(), 0.0f};
      MtxApplyVector(holder ? &holder->world : &p->world, &local, &v);
    }
    p->velocity = Vec4{v.x, v.y, v.z, 0.0f};
    // The yaw turns local z along the flight: a velocity along +z gives 0, along +x a quarter
    // turn. It is set before SideMatrix so that the matrix takes it up.
    p->rotation = Vec4{0.0f, std::atan2(v.x, v.z), 0.0f, 0.0f};
    SideMatrix(p);
  }
  // Saved before the holder is cleared, as EmCarriedPropGetThrower answers from it during the
  // flight.
  p->lastHolder = p->holder;
  p->holder.Clear();
  HitShapeInitEx(p, 0.0f, -400.0f, 0.0f, 400.0f, 800.0f, 400.0f, 0, HIT_SHAPE_ACTIVE);
  p->hp = 1;
  if (!attack) {
    EmCarriedPropDefaultAttack.reach = p->radius;
    attack = &EmCarriedPropDefaultAttack;
  }
  // The pointer is kept, so a caller's record must live as long as the flight.
  p->attack = attack;
  ObjemSetState(p, state);
}

}  // namespace

void EmCarriedProp::Move() {
  hitRecord.state &= static_cast<uint8_t>(~EM_HIT_PENDING);  // it takes no hits
  Dispatch(this);
  // Removal may have given the slot back during Dispatch.
  if (!UnitIsLive(this)) return;
  HitBodyStep(&body);
  if (routine[1] == CARRIED_HELD)
    if (const EnemyBase* h = holder.Get()) ObjemFollowLook(this, h);
  // Applied after the state's body, so hiding wins over whatever the state did, and before the
  // colliders, which follow the drawn flag.
  if (holdFlags & CARRIED_HIDDEN) flags &= ~OBJEM_FLAG_DRAWN;
  EmCarriedPropUpdateColliders(this);
}

// Null, dead units and units of another class give null, which turns the commands below into
// no-ops. The live test comes before the cast because the cast reads the object.
EmCarriedProp* EmCarriedPropOf(ModelObject* o) { return o && UnitIsLive(o) ? dynamic_cast<EmCarriedProp*>(o) : nullptr; }

EnemyBase* EmCarriedPropCreate(const EmBlock& model, const EmBlock& texture, const Vec4* position, const Vec4* rotation,
                               int kind, int modelIndex) {
  const PlacementData data{model.data, model.length, texture.data, texture.length};
  auto* p = static_cast<EmCarriedProp*>(ObjemTake(OBJEM_CARRIED_PROP, true, data, position, rotation));
  if (!p) return nullptr;
  // Wraps any index into 0 to 2, negatives too: 4 gives 1 and -1 gives 2.
  const int index = ((modelIndex % 3) + 3) % 3;
  ModelPmdAttach(kModels[index], p, nullptr, MODEL_PMD_CLASS_ROOM);
  p->variant = static_cast<uint8_t>(kind);
  if (kind == CARRIED_KIND_ROLLING) p->scale = Vec4{CARRIED_ROLLING_SCALE, CARRIED_ROLLING_SCALE, CARRIED_ROLLING_SCALE, 1.0f};
  // Needs the scale set above: the rolling kind gets 600 * 4.2 = 2520 for radius and height, and
  // an offset of -2520.
  float offset = -CARRIED_RADIUS * p->scale.y, r = CARRIED_RADIUS * p->scale.y, height = CARRIED_RADIUS * p->scale.y;
  if (kind == CARRIED_KIND_TRAP) offset = 2000.0f, r = 2700.0f, height = 2000.0f;
  HitBodyInit(&p->body, 0.0f, offset, 0.0f, r, r, static_cast<int32_t>(r), height, 0, 0x2000, 10);
  p->hp = p->hpMax = OBJEM_HP_FULL;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{10000.0f, 10000.0f, 10000.0f, 1.0f};
  ModelVolumeSet(&p->volume, 0, 0, &centre, &size, kind == CARRIED_KIND_ROLLING || kind == CARRIED_KIND_TRAP ? 8 : 16);
  p->unitClass = 0;
  EmFlagSet(p, OBJEM_STATE_HITTABLE);
  EmFlagSet(p, OBJEM_STATE_OBJECT);
  p->flags &= ~OBJEM_FLAG_CLEARED;
  HitBodySetMode(&p->body, 3);
  p->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
  p->radius = kind == CARRIED_KIND_TRAP ? CARRIED_TRAP_RADIUS : CARRIED_RADIUS * p->scale.x;
  EmFlagSet(p, OBJEM_STATE_INTACT);
  // Both traps wait for this bit, so it starts cleared and has to be raised afterwards.
  p->placeFlags &= ~CARRIED_TRIGGER;
  ObjemSetState(p, CARRIED_REST);
  Rest(p);
  return p;
}

// A holder that is not in the enemy pool is stored as null, yet the prop still enters the held
// state and 1 is returned. The hidden bit survives, since the keep-scale bit alone is replaced.
int EmCarriedPropAttach(EnemyBase* prop, ModelObject* holder, int joint, int keepScale) {
  EmCarriedProp* p = EmCarriedPropOf(prop);
  if (!p) return 0;
  p->holder.Set(g_EnemyPool.Holds(holder) ? static_cast<EnemyBase*>(holder) : nullptr);
  p->joint = joint;
  p->holdFlags = (p->holdFlags & ~CARRIED_KEEP_SCALE) | (keepScale ? CARRIED_KEEP_SCALE : 0u);
  p->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
  ObjemSetState(p, CARRIED_HELD);
  return 1;
}

void EmCarriedPropDrop(EnemyBase* prop, EmAttackParam* attack) {
  // No velocity is passed because a drop starts from rest.
  if (EmCarriedProp* p = EmCarriedPropOf(prop)) Release(p, CARRIED_DROPPED, nullptr, attack);
}
void EmCarriedPropThrow(EnemyBase* prop, const Vec4* velocity, EmAttackParam* attack) {
  if (EmCarriedProp* p = EmCarriedPropOf(prop)) Release(p, CARRIED_THROWN, velocity, attack);
}
void EmCarriedPropThrowBurst(EnemyBase* prop, const Vec4* velocity, EmAttackParam* attack) {
  if (EmCarriedProp* p = EmCarriedPropOf(prop)) Release(p, CARRIED_BURST, velocity, attack);
}

// Works from any state. The hidden bit keeps the prop out of sight through the removal countdown.
void EmCarriedPropBreak(EnemyBase* prop) {
  EmCarriedProp* p = EmCarriedPropOf(prop);
  if (!p) return;
  const Vec4 first = p->parts ? ObjemMatrixPoint(p->parts->world) : p->position;
  ObjEffect(nullptr, -1, &first, &p->rotation, kBankProp, kEffectBreak);
  ObjSound(OBJEM_ROOM_SOUND, kSoundBreak, &p->position, 0);
  p->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
  p->holdFlags |= CARRIED_HIDDEN;
  p->hp = 0;
  ObjEffectsKill(0, p->effectGroup, p);
  ObjemSetState(p, CARRIED_REMOVAL);
}

// Showing just stops Move from clearing the drawn flag; it does not raise that flag itself.
void EmCarriedPropShow(EnemyBase* prop, int on) {
  EmCarriedProp* p = EmCarriedPropOf(prop);
  if (!p) return;
  if (on)
    p->holdFlags &= ~CARRIED_HIDDEN;
  else
    p->holdFlags |= CARRIED_HIDDEN;
}

void EmCarriedPropSpawnEffect(EnemyBase* prop, int bank, int number) {
  // Spawned in the prop's effect group with the prop as owner, so that the kills in Removal, Burst
  // and EmCarriedPropBreak find it.
  if (EmCarriedProp* p = EmCarriedPropOf(prop)) ObjEffect(p, -1, nullptr, nullptr, bank, number, 0, p->effectGroup, p);
}

namespace {
// The narrowing makes -1 into 255, so passing -1 as category or index unsets a sound.
ObjemSoundRecord Triple(int c, int i, int b) { return ObjemSoundRecord{uint8_t(c), uint8_t(i), uint8_t(b)}; }
}  // namespace

void EmCarriedPropSetBounceSound(EnemyBase* prop, int c, int i, int b) {
  if (EmCarriedProp* p = EmCarriedPropOf(prop)) p->bounceSound = Triple(c, i, b);
}
void EmCarriedPropSetHitSound(EnemyBase* prop, int c, int i, int b) {
  if (EmCarriedProp* p = EmCarriedPropOf(prop)) p->hitSound = Triple(c, i, b);
}
void EmCarriedPropSetFlightSound(EnemyBase* prop, int c, int i, int b, int interval) {
  // The interval is cut to a byte: 256 becomes 0, which restarts the sound on each pass.
  if (EmCarriedProp* p = EmCarriedPropOf(prop)) p->flightSound = Triple(c, i, b), p->flightInterval = uint8_t(interval);
}
void EmCarriedPropSetLandingEffect(EnemyBase* prop, int bank, int number) {
  if (EmCarriedProp* p = EmCarriedPropOf(prop)) p->landingEffect = ObjemEffectPair{uint8_t(bank), uint8_t(number)};
}
void EmCarriedPropSetHitEffect(EnemyBase* prop, int bank, int number) {
  if (EmCarriedProp* p = EmCarriedPropOf(prop)) p->hitEffect = ObjemEffectPair{uint8_t(bank), uint8_t(number)};
}
void EmCarriedPropSetScale(EnemyBase* prop, float scale) {
  EmCarriedProp* p = EmCarriedPropOf(prop);
  if (!p) return;
  p->scale = Vec4{scale, scale, scale, 1.0f};
  // The flight radius follows the scale, 2 giving 1200, for the trap kind as well. The hit body
  // made at creation is not resized.
  p->radius = scale * CARRIED_RADIUS;
}
void EmCarriedPropSetGravity(EnemyBase* prop, float gravity) {
  // Positive values pull down, since Fly subtracts them.
  if (EmCarriedProp* p = EmCarriedPropOf(prop)) p->gravity = gravity;
}

void EmCarriedPropSetHitShape(EnemyBase* prop, float radius, float length, const Vec4* offset) {
  EmCarriedProp* p = EmCarriedPropOf(prop);
  if (!p) return;
  const Vec4 o = offset ? *offset : Vec4{};
  HitShapeInit(p, o.x, o.y, o.z, radius, length, 0, HIT_SHAPE_ACTIVE);
  p->hp = 1;
}
void EmCarriedPropSetHitShapeEx(EnemyBase* prop, float radius, float length, float second, const Vec4* offset) {
  EmCarriedProp* p = EmCarriedPropOf(prop);
  if (!p) return;
  const Vec4 o = offset ? *offset : Vec4{0.0f, -400.0f, 0.0f, 0.0f};
  // Release makes a shape with this same call, so a shape meant for the flight has to be set after
  // the release.
  HitShapeInitEx(p, o.x, o.y, o.z, radius, length, second, 0, HIT_SHAPE_ACTIVE);
  p->hp = 1;
}

EnemyBase* EmCarriedPropGetThrower(EnemyBase* prop) {
  EmCarriedProp* p = EmCarriedPropOf(prop);
  return p && p->routine[1] == CARRIED_THROWN ? p->lastHolder.Get() : nullptr;
}

// The attack must not be null. Both ends of the frame's move are passed, so the test can cover the
// way between them. The flight is not ended by a hit; a thrown prop's sound stops here and returns
// at its next interval.
int EmCarriedPropHitPlayer(EmAttackParam* attack, EmCarriedProp* p, int react) {
  EmAttackParam copy = *attack;
  copy.reach = p->radius;
  if (!EmAttackPlayer(&copy, &p->position, &p->prevPosition, 1)) return 0;
  ObjVibrate(kVibrationHit);
  Play(p, p->hitSound);
  ObjSoundStop(&p->flightHandle);
  ObjShake(0, 5, 22.0f, 2);
  if (react) PlTakeHit(PL_REACT_BLAST, 0, 0);
  // The effect is handed over as a whole pair or as 255/255, never mixed.
  const bool own = Set(p->hitEffect);
  PlSpawnHitEffect(0, own ? p->hitEffect.bank : 255, own ? p->hitEffect.number : 255);
  return 1;
}

void EmCarriedPropSetMotions(EnemyBase* prop, const EmBlock blocks[7]) {
  EmCarriedProp* p = EmCarriedPropOf(prop);
  if (!p || !blocks) return;
  const MotionData* bound[7] = {};
  for (int k = 0; k < 7; ++k) {
    // The slot is emptied first, so a block that fails to bind cannot leave an earlier motion
    // behind. The bound motions live in the prop, and the pointers passed on stay good as long as
    // it does.
    MotionData& m = p->dodgeTrapBlocks[k];
    m = MotionData{};
    if (blocks[k].data && MotionDataBind(&m, blocks[k].data, blocks[k].length, "carried prop") == 1) bound[k] = &m;
  }
  EmCarriedPropStartDodgeTrap(p, bound[0], bound[1], bound[2], bound[3], bound[4], bound[5], bound[6]);
}
