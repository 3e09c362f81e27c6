/*
 * Runs one melee enemy as a two-level state machine: routine[0] picks init, normal, damage, dying
 * or removal, and routine[1] picks the move within the normal routine. Each Move takes the pending
 * hit first, then measures the way to the player, then runs one state function, then poses the
 * model and settles collisions. States hand over through Routine, which rewinds the step byte so
 * that the next state's Enter fires once. Attack states share hitDone, which lets a swing land
 * once, and read the hit frames from the motion's key table. The prolog installs Em09Create as the
 * hook the enemy pool constructs this character through.
 */
#include "prog/enemy/modules/em09/em09.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "kbn/kbn_endian.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/runtime/reader/read.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

const char EM09_MODULE_FILE[] = "rel\\em09.rel";

namespace {

constexpr float kPi = 3.14159265f;
enum : uint8_t {
  kIdle = 0, kWalk = 1, kVanish = 2, kTurn = 3, kLook = 4, kTurnToTarget = 5, kRun = 6, kAttack = 7, kCombo = 8,
  kSideAttack = 9,
};
enum : uint8_t { kWeakKind = 2, kHitFrame = 0x1 };
enum : int { kRunLoops = 5 };
// Held as a square so that it compares with playerDist2 without a root: 1500 units is 2,250,000
// here.
constexpr float kNear2 = 1500.0f * 1500.0f;

// Change state through here: the default step of 0 is what makes Enter true in the next state. The
// argument lands in routine[3], whose meaning belongs to the receiving state, such as Walk's start
// frame.
void Routine(Em09* u, uint8_t main, uint8_t sub, uint8_t step = 0, uint8_t argument = 0) {
  u->routine[0] = main, u->routine[1] = sub, u->routine[2] = step, u->routine[3] = argument;
}

// Starts a motion of the package (with its key table when given); an unbound one plays nothing.
void Play(Em09* u, uint32_t slot, uint32_t blend, uint32_t flags, uint32_t keys = 0, int start = 0) {
  if (slot >= EM09_SLOTS || !u->motions[slot].base) return;
  // Key slot 0 means that no table is wanted. A table that was asked for but has no entries also
  // becomes null, so the motion still plays, only without its keys.
  const MotFrameTable* table = keys && keys < EM09_SLOTS && u->keys[keys].entries ? &u->keys[keys] : nullptr;
  MotSet(u, &u->motion, &u->motions[slot], table, blend, flags, start);
}
bool Ended(uint16_t status) { return (status & MOT_STATUS_AT_END) != 0; }
// The first frame of a sub-state: its step byte moves from 0 to 1.
bool Enter(Em09* u) {
  if (u->routine[2] != 0) return false;
  u->routine[2] = 1;
  return true;
}
// Turns toward moveTarget, the point the route gave, which need not be the player's own position.
// max is the limit in radians for one call, so callers choose the turning speed per frame.
void Turn(Em09* u, float max) {
  u->rotation.y = MathWrapAngle(u->rotation.y + MathYawStepTo(&u->position, &u->moveTarget, u->rotation.y, max));
}
bool TargetLeft(const Em09* u) { return u->yawToTarget > 0.0f; }
bool PlayerAlive() { return g_SystemWork->game.playerHp > 0; }

// Only marks the unit. Move sees the removal routine after RunRoutine returns and releases it
// there, so the caller must return at once but may still touch the unit.
void Refuse(Em09* u, const char* fault) {
  ReadErrorPrint("enemy", EM09_MODULE_FILE, fault);
  u->routine[0] = EM_ROUTINE_REMOVE;
}

void Perceive(Em09* u) {
  u->behaviourBits &= ~EM09_FRAME_BITS;
  // The first frame has no measurement yet, so the player is put far away: 1.0e8 is a distance of
  // 10000, well outside the 1500 reach, and the Idle call at the end of Em09Init cannot start a
  // blow.
  if (u->routine[0] == EM_ROUTINE_INIT) {
    u->yawToTarget = u->absYawToTarget = 0.0f;
    u->playerDist2 = 1.0e8f;
    return;
  }
  const ModelObject* player = g_PlayerUnit;
  // With the unit dead or no player, the yaw values and moveTarget keep what the last measured
  // frame left, while the reachable bit stays cleared.
  if (u->hp <= 0 || !player) return;
  RouteAgent agent{u->position, u->body.flags, u->id, &u->route};
  if (RouteNextPoint(agent, &player->position, &u->moveTarget, 0, nullptr)) u->behaviourBits |= EM09_REACHABLE;
  // The sign gives the side (positive is left, as TargetLeft reads it) and the absolute value is
  // kept apart for the angle limits in the states.
  u->yawToTarget = MathYawDelta(&u->position, &u->moveTarget, u->rotation.y);
  u->absYawToTarget = std::fabs(u->yawToTarget);
}

void DamageCheck(Em09* u) {
  EmHitRecord& hit = u->hitRecord;
  if (hit.state == 0) return;
  const uint8_t state = hit.state;
  // Cleared before the damage is applied so that one record is not counted again next frame; the
  // local copy still carries the state bits for Em09HitDamage.
  hit.state = 0;
  EmApplyDamage(u, Em09HitDamage(hit.kind, state), 0);
  EmSpawnBloodBurst(u);
  // Death is tested first, so a kind 2 hit can still kill. A kind 2 hit that leaves hit points
  // changes no routine, and the current move goes on uninterrupted.
  if (u->hp <= 0)
    Routine(u, EM_ROUTINE_DYING, 0);
  else if (hit.kind != kWeakKind)
    Routine(u, EM_ROUTINE_DAMAGE, 0);
}

// ---- Main routine 1 ----------------------------------------------------------------------------

void Idle(Em09* u) {
  if (Enter(u)) Play(u, EM09_SLOT_IDLE, 5, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
  MotUpdate(u);
  if (!PlayerAlive()) return;
  // Within reach, a player no more than 45 degrees off the facing gets the combo and a wider angle
  // gets the side blow. The choice is made in the same call that starts the idle motion, so idle
  // lasts one frame while the player lives.
  if (u->playerDist2 <= kNear2)
    Routine(u, EM_ROUTINE_NORMAL, u->absYawToTarget <= kPi / 4.0f ? kCombo : kSideAttack);
  else
    Routine(u, EM_ROUTINE_NORMAL, kWalk);
}

// The walk ends at the player's death, or (the implementer's choice) when the player comes within
// reach, so that the idle state picks the blow.
void Walk(Em09* u) {
  if (Enter(u)) {
    Play(u, EM09_SLOT_WALK, 5, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    // The start frame is used only when the first Play gave a motion with frames. TurnAround
    // passes 8 or 42 here, so that the walk picks up partway through its cycle.
    const float count = MotGetFrameCount(&u->motion);
    if (u->routine[3] && count > 0.0f)
      Play(u, EM09_SLOT_WALK, 5, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP, 0, u->routine[3]);
  }
  Turn(u, kPi / 64.0f);
  MotUpdate(u);
  if (!PlayerAlive() || u->playerDist2 <= kNear2) Routine(u, EM_ROUTINE_NORMAL, kIdle);
}

void Vanish(Em09* u) {
  if (Enter(u)) {
    Play(u, EM09_SLOT_IDLE, 5, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    u->hp = 0;
    u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  }
  MotUpdate(u);
  u->fade = u->fade > 0.1f ? u->fade - 0.1f : 0.0f;
  u->factors[1] = u->fade;
  if (u->fade <= 0.0f) u->flags &= ~0x2u;
}

void TurnAround(Em09* u) {
  // The side is chosen on the first frame and then read back from routine[3], because yawToTarget
  // changes while the body turns and could flip sign before the motion ends.
  const bool left = u->routine[2] == 0 ? TargetLeft(u) : u->routine[3] == 1;
  if (Enter(u)) {
    u->routine[3] = left ? 1 : 0;
    Play(u, left ? 18 : 19, 3, MOT_PLAY_ROOT_MOTION);
  }
  if (Ended(MotUpdate(u))) Routine(u, EM_ROUTINE_NORMAL, kWalk, 0, left ? 8 : 42);
}

void Look(Em09* u) {
  if (Enter(u)) {
    const uint8_t a = u->routine[3];
    // Arguments 1, 2 and 3 force a motion; any other value picks slot 8 or 15 at random.
    const uint32_t slot = a == 1 ? 16 : a == 2 ? 17 : a == 3 ? 15 : (MathRand() & 1) ? 8 : 15;
    Play(u, slot, 5, MOT_PLAY_ROOT_MOTION);
  }
  if (Ended(MotUpdate(u))) Routine(u, EM_ROUTINE_NORMAL, (u->behaviourBits & EM09_REACHABLE) ? kTurnToTarget : kWalk);
}

void TurnToTarget(Em09* u) {
  // Tested before Enter on every frame, so a player who comes close and in front cuts the turn
  // short.
  if (u->absYawToTarget <= kPi / 4.0f && u->playerDist2 <= kNear2) return Routine(u, EM_ROUTINE_NORMAL, kAttack);
  if (Enter(u)) {
    const float a = u->yawToTarget;
    uint32_t slot = EM09_SLOT_TURN_RIGHT;
    uint8_t next = 1;
    // Sorts the yaw into ahead (up to 45 degrees), back (over 135) and the two sides. For example
    // 2.0 rad lies between 0.785 and 2.356 and is positive, so the left turn is played.
    if (std::fabs(a) <= kPi / 4.0f) slot = EM09_SLOT_TURN_AHEAD, next = 0;
    else if (std::fabs(a) > 3.0f * kPi / 4.0f) slot = EM09_SLOT_TURN_BACK, next = 7;
    else if (a > 0.0f) slot = EM09_SLOT_TURN_LEFT, next = 4;
    Play(u, slot, 3, MOT_PLAY_ROOT_MOTION);
    u->turnRemaining = a;
    u->routine[3] = next;
  }
  // Pays out the angle stored on entry at no more than pi/32 a frame: a yaw of pi/2 is used up
  // after 16 frames and later steps are 0. What is left when the motion ends is dropped.
  const float step = u->turnRemaining > kPi / 32.0f ? kPi / 32.0f : u->turnRemaining < -kPi / 32.0f ? -kPi / 32.0f
                                                                                                     : u->turnRemaining;
  u->rotation.y = MathWrapAngle(u->rotation.y + step);
  u->turnRemaining -= step;
  if (Ended(MotUpdate(u))) Routine(u, EM_ROUTINE_NORMAL, kRun, 0, u->routine[3]);
}

void Run(Em09* u) {
  if (Enter(u)) {
    Play(u, EM09_SLOT_RUN, 5, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    u->runLoops = kRunLoops;
  }
  // Step 1 is the run itself and step 2 the stopping motion; the code after this block belongs to
  // step 2 only.
  if (u->routine[2] == 1) {
    if (u->absYawToTarget <= kPi / 2.0f && u->playerDist2 <= 3000.0f * 3000.0f)
      return Routine(u, EM_ROUTINE_NORMAL, kAttack);
    const ModelObject* player = g_PlayerUnit;
    if ((u->behaviourBits & EM09_REACHABLE) && player) {
      // Aims 600 units in front of the player rather than at the player, so the run leads a moving
      // target.
      const Vec4 ahead = EmFramePoint(player, 0.0f, 0.0f, 600.0f);
      const float off = std::fabs(MathYawDelta(&u->position, &ahead, u->rotation.y));
      // The quicker 5.6 degrees a frame is allowed only within 5500 units and when already almost
      // on line; otherwise the limit is 4 degrees.
      const float max = (u->playerDist2 > 5500.0f * 5500.0f || off > kPi / 32.0f) ? kPi / 45.0f : kPi / 32.0f;
      u->rotation.y = MathWrapAngle(u->rotation.y + MathYawStepTo(&u->position, &ahead, u->rotation.y, max));
    } else {
      Turn(u, kPi / 32.0f);
    }
    if (MotUpdate(u) & MOT_STATUS_WRAPPED) --u->runLoops;
    // The run gives up after five wraps of its motion or once the target is more than 90 degrees
    // off. routine[3] then remembers whether it was over 135 degrees, which sends the stop into
    // TurnAround instead of Walk.
    if (u->runLoops <= 0 || u->absYawToTarget > kPi / 2.0f) {
      u->routine[2] = 2;
      u->routine[3] = u->absYawToTarget > 3.0f * kPi / 4.0f ? 1 : 0;
      Play(u, EM09_SLOT_RUN_STOP, 5, MOT_PLAY_ROOT_MOTION);
    }
    return;
  }
  if (Ended(MotUpdate(u))) Routine(u, EM_ROUTINE_NORMAL, u->routine[3] ? kTurn : kWalk);
}

void Strike(Em09* u, uint32_t row) {
  // Reads the events of the frame just stepped, so callers run MotUpdate first.
  if (u->motion.current.events & kHitFrame) Em09AttackCheck(u, row);
}

void Attack(Em09* u) {
  if (Enter(u)) {
    u->hitDone = 0;
    Play(u, 21, 3, MOT_PLAY_ROOT_MOTION, 32);
  }
  const uint16_t status = MotUpdate(u);
  Strike(u, 2);
  if (Ended(status)) Routine(u, EM_ROUTINE_NORMAL, kIdle);
}

// routine[2] marks the entry to the whole combo, while routine[3] marks the start of each blow: 0
// starts one, 1 lets it run. The turn toward the target goes on during the swings.
void Combo(Em09* u) {
  static const uint32_t kBlows[3][2] = {{20, 31}, {24, 35}, {25, 36}};
  if (Enter(u)) u->blow = 0, u->lastBlowHit = 0, u->routine[3] = 0;
  if (u->routine[3] == 0) {  // a blow starts; a landed one before it lets this one land too
    if (u->lastBlowHit)
      if (EnemyBase* player = static_cast<EnemyBase*>(g_PlayerUnit)) EmHitSetTimer(&player->hitRecord, 0, 0);
    u->hitDone = 0;
    Play(u, kBlows[u->blow][0], 5, MOT_PLAY_ROOT_MOTION, kBlows[u->blow][1]);
    u->routine[3] = 1;
  }
  Turn(u, kPi / 16.0f);
  const uint16_t status = MotUpdate(u);
  Strike(u, u->blow == 0 ? 0 : 1);
  if (!Ended(status)) return;
  // Saved before the next blow clears hitDone, since the timer reset at that blow's start depends
  // on it. With blow at 2 the increment gives 3 and the combo ends, so kBlows is never indexed
  // past its last row.
  u->lastBlowHit = u->hitDone;
  if (++u->blow >= 3) return Routine(u, EM_ROUTINE_NORMAL, kIdle);
  u->routine[3] = 0;
}

void SideAttack(Em09* u) {
  if (Enter(u)) {
    u->hitDone = 0;
    if (TargetLeft(u))
      Play(u, 23, 3, MOT_PLAY_ROOT_MOTION, 34);
    else
      Play(u, 22, 3, MOT_PLAY_ROOT_MOTION, 33);
  }
  const uint16_t status = MotUpdate(u);
  Strike(u, 3);
  if (Ended(status)) Routine(u, EM_ROUTINE_NORMAL, kIdle);
}

void Damage(Em09* u) {
  if (Enter(u)) Play(u, EM09_SLOT_DAMAGE, 3, MOT_PLAY_ROOT_MOTION);
  if (Ended(MotUpdate(u))) Routine(u, EM_ROUTINE_NORMAL, kIdle);
}

void Death(Em09* u) {
  if (Enter(u)) Play(u, EM09_SLOT_DEATH, 3, MOT_PLAY_ROOT_MOTION);
  // Step 2 is the resting corpse: the motion is no longer stepped, and the body's collision stays
  // on until the death motion has finished.
  if (u->routine[2] == 1 && Ended(MotUpdate(u))) {
    u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    u->routine[2] = 2;
  }
}

void RunRoutine(Em09* u) {
  // Indexed by routine[1], so the order must match the sub-state enum, kIdle to kSideAttack; a
  // value past the end runs nothing.
  static void (*const kMove[])(Em09*) = {Idle, Walk, Vanish, TurnAround, Look, TurnToTarget, Run, Attack, Combo,
                                         SideAttack};
  switch (u->routine[0]) {
    case EM_ROUTINE_INIT: Em09Init(u); break;
    case EM_ROUTINE_NORMAL:
      if (u->routine[1] < sizeof kMove / sizeof kMove[0]) kMove[u->routine[1]](u);
      break;
    case EM_ROUTINE_DAMAGE: Damage(u); break;
    case EM_ROUTINE_DYING: Death(u); break;
    default: break;
  }
}

}  // namespace

int Em09HitDamage(uint8_t kind, uint8_t state) {
  // Kind 2 gives 33, or 165 with state bit 1; any other kind gives 150 or 750.
  const int base = kind == kWeakKind ? 33 : 150;
  return (state & 0x2) ? base * 5 : base;
}

bool Em09ReadAttacks(const uint8_t* block, uint32_t length, EmAttackParam out[EM09_ATTACK_ROWS]) {
  if (!block || length < EM09_ATTACK_ROWS * EM09_ATTACK_ROW_SIZE) return false;
  for (uint32_t r = 0; r < EM09_ATTACK_ROWS; ++r) {
    const uint8_t* p = block + r * EM09_ATTACK_ROW_SIZE;
    const uint32_t reach = KbnLoadU32(p);
    float f;
    static_assert(sizeof f == sizeof reach);
    __builtin_memcpy(&f, &reach, sizeof f);
    // One bad reach rejects the whole table, though earlier rows may already be written to out;
    // use out only after true.
    if (!std::isfinite(f) || f < 0.0f) return false;
    // The 16-bit flags split into two bytes, low one first: 0x1234 gives 0x34, then 0x12.
    const uint16_t flags = KbnLoadU16(p + 10);
    out[r] = EmAttackParam{f, KbnLoadU32(p + 4), KbnLoadU16(p + 8), static_cast<uint8_t>(flags & 0xFF),
                           static_cast<uint8_t>(flags >> 8), KbnLoadU32(p + 12)};
  }
  return true;
}

int Em09AttackCheck(Em09* u, uint32_t row) {
  if (u->hitDone || row >= EM09_ATTACK_ROWS) return 0;
  for (int joint : {14, 15, 18, 19}) {
    const ModelPart* p = ModelGetJoint(u, joint);
    if (!p) continue;
    // Sweeps each joint from its previous to its current place, so a fast swing does not skip over
    // the player between frames. The first joint to hit ends the check and sets hitDone, which
    // blocks this swing's later frames.
    if (EmAttackAlong(&u->attacks[row], p->jointPrev, p->jointWorld, 1) & 1) {
      PlSpawnHitEffect(0, EM_EFFECT_DEFAULT_BANK, EM_EFFECT_DEFAULT_NUMBER);
      if (const uint8_t* table = CoreDataSlot(CORE_SLOT_VIBRATION)) PadVibratePattern(table, 7, 1);
      u->hitDone = 1;
      return 1;
    }
  }
  return 0;
}

void Em09Init(Em09* u) {
  const EmBlock body = EmPackSlot(u, EM09_SLOT_BODY), texture = EmPackSlot(u, EM09_SLOT_TEXTURE);
  if (!body || !texture || !ModelSetData(u, body.data, body.length, texture.data, texture.length))
    return Refuse(u, "its body (entries 4 and 5) is absent or no model: the character is refused");
  const EmBlock attacks = EmPackSlot(u, EM09_SLOT_ATTACKS);
  if (!Em09ReadAttacks(attacks.data, attacks.length, u->attacks)) {
    char text[112];
    std::snprintf(text, sizeof text, "the attack table (entry 26) holds %u bytes of the 64 it needs: the character is refused",
                  attacks.length);
    return Refuse(u, text);
  }
  for (uint32_t s = EM09_SLOT_IDLE; s < EM09_SLOT_KEYS_FIRST; ++s)
    if (s != EM09_SLOT_ATTACKS) EmPackMotion(u, EmPackSlotOffset(s), &u->motions[s]);
  for (uint32_t s = EM09_SLOT_KEYS_FIRST; s < EM09_SLOTS; ++s) EmPackKeys(u, EmPackSlotOffset(s), &u->keys[s]);
  u->hp = u->hpMax = 1000;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{1000.0f, 1000.0f, 0.0f, 1.0f};
  ModelVolumeSet(&u->volume, 0, 1, &centre, &size, 2);
  u->aimPart = 2;
  u->aimOffset[0] = u->aimOffset[1] = u->aimOffset[2] = 0.0f;
  HitBodyInit(&u->body, 0.0f, -1250.0f, 0.0f, 300.0f, 450.0f, 450, 1250.0f, 0, 0x2000, 10);
  HitShapeInit(u, 0, 0, 0, 300, 400, 2, HIT_SHAPE_ACTIVE);
  HitShapeAdd(u, &u->shapes[0], 0, -250, 0, 200, 100, 5, HIT_SHAPE_ACTIVE);
  HitShapeAdd(u, &u->shapes[1], 0, -100, 0, 100, 100, 11, HIT_SHAPE_ACTIVE);
  HitShapeAdd(u, &u->shapes[2], 0, -100, 0, 100, 100, 16, HIT_SHAPE_ACTIVE);
  HitShapeAdd(u, &u->shapes[3], 0, -100, 0, 200, 300, 24, HIT_SHAPE_ACTIVE);
  HitShapeAdd(u, &u->shapes[4], 0, -100, 0, 200, 300, 28, HIT_SHAPE_ACTIVE);
  u->behaviourBits = 0;
  Routine(u, EM_ROUTINE_NORMAL, kIdle);
  if (u->motions[EM09_SLOT_LAYER].base)
    MotSet(u, &u->secondLayer, &u->motions[EM09_SLOT_LAYER], nullptr, 0, MOT_PLAY_LOOP, 0);
  // Gives the new unit a stepped pose in its first frame, before Move links the part matrices.
  Idle(u);
}

void Em09::Move() {
  // Damage comes before the routine so that a reaction or death starts in the frame of the hit.
  DamageCheck(this);
  Perceive(this);
  RunRoutine(this);
  if (routine[0] == EM_ROUTINE_REMOVE) {
    g_EnemyPool.ReleaseNow(this);  // destroys this unit: nothing more of it is touched
    return;
  }
  if (secondLayer.data) MotStepLayer(this, &secondLayer);
  ModelLinkPartMatrices(this);
  UnitPushApart(this);
  HitBodyStep(&body);
  HitBodyCheckBg(&HitSysSat, this, 0);
}

Em09* Em09Construct(void* slot) { return slot ? new (slot) Em09() : nullptr; }
int Em09Create(void* slot) { return Em09Construct(slot) ? 1 : 0; }

int Em09Prolog(int, ModuleRecord*) {
  EnemyCreateHook = Em09Create;
  return 1;
}

MODULE_REGISTER("rel\\em09.rel", Em09Prolog, nullptr, nullptr);

void Em09Register() { ModuleRegister(EM09_MODULE_FILE, ModuleEntries{Em09Prolog, nullptr, nullptr}); }
