// Type 0x39's hits and area damage, its flinches, the retreat at the damage threshold of its script
// mode, its two deaths, and the scripted stands and poses the room scripts put it in.
#include <cmath>

#include "prog/em/em39.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/runtime/seam/rt_sound_port.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"

namespace {

constexpr float kPi = kMathPi;
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION;
constexpr uint16_t kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
// A head hit adds the bonus of 200, one short of the flinch mark, so the bonus alone does not
// reach it but any counted damage on top does. kNear2 is 6000 squared, for comparison with a
// squared distance.
enum : int32_t { kFlinchAt = 201, kHeadBonus = 200, kNear2 = 36000000 };
enum : uint8_t { kKindSpecial = 46 };
// The item it leaves with is a flash charge whose fuse it waits out before it goes.
enum : int { kDropFuse = 28 };

EnemyBase* Player() { return Em39Player(); }
// Starts the state at step 0; the argument goes in the last slot, which the target state reads for
// itself.
void To(Em39* u, uint8_t state, uint8_t argument = 0) { EmSetRoutine(u, EM_ROUTINE_NORMAL, state, 0, argument); }
uint8_t Events(const Em39* u) { return EmTypeEvents(u); }
bool Final() { return g_SystemWork->game.currentRoom == EM39_ROOM_FINAL; }

bool Alerted(const Em39* u) {
  if (!g_AlertEventPool.entries) return false;
  switch (AlertEventFind(&g_AlertEventPool, u->position, nullptr)) {
    case 1: case 4: case 5: case 7: return true;
    default: return false;
  }
}

// The kill is recorded and counted in every room, but in the final room the routine is left as it
// is, so the dying states are not entered from here.
void Dead(Em39* u) {
  EmRecordKill(u);
  EmCountKill();
  if (!Final()) EmSetRoutine(u, EM_ROUTINE_DYING, EM39_DIE);
}

void Damage(Em39* u, uint8_t sub) { EmSetRoutine(u, EM_ROUTINE_DAMAGE, sub); }

// The hit effect of bank 47 by the weapon kind (-1 none).
int HitEffect(uint8_t k, bool near) {
  // Distance matters for kinds 7, 8 and 33 alone: near gives effect 2, far gives 0. Kinds above 45
  // fall to the default and show nothing.
  switch (k) {
    case 1: case 2: case 3: case 4: case 14: case 16: case 17: case 38: case 43: return 0;
    case 11: case 12: case 27: case 29: case 39: return 1;
    case 7: case 8: case 33: return near ? 2 : 0;
    case 0: case 20: case 22: case 23: case 24: case 25: case 26: case 28: case 30: case 31: case 32: case 34:
    case 35: case 36: case 37: case 42:
      return -1;
    default: return k > 45 ? -1 : 2;
  }
}

// The early form's reaction group by kind: 0 none, 1 light (head: hard), 2 hard, 3 the knock-down, 4 other.
int EarlyGroup(uint8_t k) {
  // Group 1 is the only one that waits for the damage total to reach kFlinchAt; the others that
  // react do so at once. Kinds above 45 knock down, so kind 46 gives 3 and kind 5 gives 4.
  switch (k) {
    case 25: case 31: case 32: case 14: return 0;
    case 0: case 1: case 2: case 3: case 4: case 7: case 8: case 11: case 12: case 17: case 20: case 21: case 27:
    case 29: case 33: case 38: case 39: case 43:
      return 1;
    case 23: case 42: return 2;
    case 13: case 18: case 22: case 24: case 28: case 30: case 34: case 35: case 36: case 37: return 3;
    default: return k > 45 ? 3 : 4;
  }
}

}  // namespace

bool Em39ArmourShape(uint16_t joint) {
  return joint == 14 || joint == 15 || (joint >= 98 && joint <= 102) || (joint >= 123 && joint <= 127);
}

// Handles at most one source per call. Area damage is looked at only while it is alive with no hit
// pending and the hit timer at zero; otherwise the call goes on to the weapon hit.
void Em39CheckDamage(Em39* u) {
  const bool pending = (u->hitRecord.state & EM_HIT_PENDING) != 0;
  if (u->hp > 0 && !pending && u->hitRecord.timer == 0) {
    if (Alerted(u) && u->areaDamagePause == 0 && !(u->typeFlags & EM39_EVADING)) {
      // The pause must be back at zero before area damage counts again, so standing in an alert
      // area does not hurt on every call.
      u->areaDamagePause = 120;
      const int32_t amount = u->Late() ? 100 : 200;
      EmApplyDamageEx(u, amount, 0, u->Late() ? 0u : uint32_t{EM_DAMAGE_KEEP_ONE});
      // The total is kept in 16 bits and wraps: 65500 plus 100 is stored as 64.
      u->damageTotal = static_cast<uint16_t>(u->damageTotal + amount);
      u->hitSinceFlinch += amount, u->damageScript += amount;
      if (u->hp > 0) {
        // A flinch already under way is not restarted, though the damage above has been taken and
        // counted.
        if (u->typeFlags & EM39_DAMAGED) return;
        if (u->Late()) {
          u->hitSinceFlinch = 0;
          return Damage(u, (u->typeFlags & EM39_LATE_BUSY) ? EM39_FLINCH_HARD : EM39_LATE_STAGGER);
        }
        return Damage(u, EM39_FLINCH);
      }
      return Dead(u);
    }
    return;
  }
  if (!EmTypeTakeHit(u)) return;
  const uint8_t kind = u->hitRecord.kind;
  // A nonzero timer also keeps the area damage branch out, for longer after kind 16 than after the
  // rest.
  u->hitRecord.timer = kind == 16 ? 17 : 1;
  const HitShape* shape = EmTypeHitShape(u);
  const uint16_t joint = shape ? shape->joint : 0;
  // In the late form an armoured joint stops the hit completely: no damage, no flinch total, no
  // script total. Kinds 25, 31 and 32 do not even give the effect and sound. A hit without a shape
  // has joint 0 and so never counts as armour.
  if (u->Late() && Em39ArmourShape(joint)) {
    if (kind != 25 && kind != 31 && kind != 32) {
      EmTypeEffectAt(u, EM39_BANK, 45, u->position);
      EmTypeSound(u, 76, &u->position);
    }
    return;
  }
  const bool near = shape && shape->lastDistance[0] < static_cast<float>(kNear2);
  const bool head = joint == EM39_HEAD_JOINT;
  int32_t amount = kind > 48 ? 100 : EmGetDamage(u, kind, near ? 1 : 0);
  // The doubling applies to real damage, the bonus only to the flinch total. A head hit of 50
  // costs 100 and adds 300 to the total once the amount is counted below.
  if (head) amount *= 2, u->hitSinceFlinch += kHeadBonus;
  // Comes after the head doubling, so the amount is 9999 wherever the hit lands outside the
  // armour.
  if (kind == kKindSpecial && u->Late()) amount = 9999;
  EmApplyDamageEx(u, amount, 0, u->Late() ? 0u : uint32_t{EM_DAMAGE_KEEP_ONE});
  u->damageTotal = static_cast<uint16_t>(u->damageTotal + amount);
  const int effect = HitEffect(kind, near);
  if (effect >= 0) EmSpawnHitEffect(u, EM39_BANK, effect, 0, 0, 0);
  if (kind != 25 && kind != 31 && kind != 32) EmTypeSound(u, 13, &u->position);
  // Death is tested before the evading flag, so evading cannot hold it off.
  if (u->hp <= 0) return Dead(u);
  // While evading it still loses health, but the hit brings no flinch and does not count towards
  // the retreat.
  if (u->typeFlags & EM39_EVADING) return;
  u->hitSinceFlinch += amount, u->damageScript += amount;
  // A head hit reacts every time, and becomes the head stagger only while the stagger is open.
  // Body hits must add up: two of 100 make 200 and do nothing, a third passes 201. While busy the
  // total keeps growing and can fire on the first hit afterwards.
  if (u->Late()) {
    if (head) {
      u->hitSinceFlinch = 0;
      return Damage(u, (u->typeFlags & EM39_STAGGER_OPEN) ? EM39_LATE_HEAD_STAGGER : EM39_LATE_FLINCH);
    }
    if (!(u->typeFlags & EM39_LATE_BUSY) && u->hitSinceFlinch >= kFlinchAt) {
      u->hitSinceFlinch = 0;
      Damage(u, EM39_LATE_STAGGER);
    }
    return;
  }
  if (u->typeFlags & EM39_DAMAGED) return;
  switch (EarlyGroup(kind)) {
    case 0: return;
    case 1:
      if (head) return Damage(u, EM39_FLINCH_HARD);
      if (u->hitSinceFlinch >= kFlinchAt) {
        u->hitSinceFlinch = 0;
        Damage(u, EM39_FLINCH);
      }
      return;
    case 2: return Damage(u, EM39_FLINCH_HARD);
    case 3: return Damage(u, EM39_KNOCK_DOWN);
    default: return Damage(u, head ? EM39_FLINCH_HARD : EM39_FLINCH);
  }
}

// ---- The flinches ---------------------------------------------------------------------------------------------

namespace {

void DropWorn(Em39* u) {
  ModelObject* worn = u->wornObject.Get();
  if (!worn) return;
  const EnemyBase* p = Player();
  // The yaw runs from the player to the enemy, and the minus signs below turn it round, so the
  // worn object flies towards the player. With the enemy 1000 further along z the yaw is 0 and the
  // vector is (0, 40, -50). Without a player its own facing is used.
  const float yaw = p ? std::atan2(u->position.x - p->position.x, u->position.z - p->position.z) : u->rotation.y;
  const float s = std::sin(yaw), c = std::cos(yaw);
  const Vec4 v{-50.0f * s, 40.0f, -50.0f * c, 0.0f};
  EmObjectPortGet().ObjScatter(worn, &v, 2);
  u->wornObject.Clear();
}

void TossHeld(Em39* u) {
  ModelObject* o = u->heldThrow.Get();
  // The handle is emptied before the toss, so the object can no longer be reached as held. The
  // hands are reset below even if nothing was held.
  u->heldThrow.Clear();
  if (o) {
    const Vec4 v = EmFramePoint(u, 0.0f, 10.0f, 50.0f);
    Em39TossCharge(u, o, Vec4{v.x - u->position.x, v.y - u->position.y, v.z - u->position.z, 0.0f}, 60);
  }
  Em39SelectHeld(u, EM39_HELD_NONE);
}

// The flinches' leaving at cue 4 (or the end).
void AfterFlinch(Em39* u) {
  // The first match wins: the route area, then a goal, then the retreat, then evading the player.
  // It may also choose nothing, so the caller must check whether the routine has changed.
  EmiPoint area;
  if (u->routeArea >= 0 && EmiPointGet(static_cast<uint32_t>(u->routeArea), &area) && area.subKind == 0)
    return To(u, EM39_HESITATE);
  if (u->goalActive) return To(u, EM39_GO_TO_POINT);
  // damageScript grows with each counted hit and is not reset by a flinch, so damage from several
  // flinches adds up to the retreat.
  if (u->damageScript >= Em39LeaveThreshold(u->scriptMode)) return To(u, EM39_RETREAT);
  if (Em39CheckPlayerAim(u) || EmWithin(u->playerDist2, 2000.0f)) {
    // Three times in ten it tries for a landing; if none is found it falls through to the sidestep
    // or dodge.
    if (Em39Rand() % 10 < 3 && Em39FindLanding(u)) return;
    return To(u, Em39Distance(u) < 5000.0f ? EM39_SIDESTEP : EM39_DODGE);
  }
}

// Step 0 sets up and starts the motion, step 1 plays it, and step 2 is the second motion of a
// knock-down. hitSeen makes sure the choice at the cue is taken once.
void EarlyFlinch(Em39* u) {
  const uint8_t sub = u->routine[1];
  u->typeFlags |= EM39_LOOK;
  if (u->routine[2] == 0) {
    u->hitSinceFlinch = 0;
    // The side of the hit is the shooter's, the player's.
    const EnemyBase* p = Player();
    // Front means the player is less than 90 degrees off its facing; with no player the hit counts
    // as front.
    const bool front =
        !p || std::fabs(MathYawStepTo(&u->position, &p->position, u->rotation.y, kPi)) < kPi / 2.0f;
    if (sub == EM39_FLINCH) {
      const bool first = Em39Rand() % 10 < 6;
      if (front) Em39Play(u, first ? 87 : 85, first ? 88 : 86, 3, kPlay1);
      else Em39Play(u, 91, 92, 3, kPlay1);
    } else if (sub == EM39_FLINCH_HARD) {
      Em39Play(u, 95, 96, 3, kPlay1);
    } else {
      Em39Play(u, front ? 89 : 93, front ? 90 : 94, 3, kPlay1);
      Em39Effect(u, front ? 21 : 22);
      // The side is stored because the second knock-down motion is chosen later, when the player
      // may have moved round.
      if (front) u->typeFlags |= EM39_KNOCKED_FRONT;
      else u->typeFlags &= ~EM39_KNOCKED_FRONT;
    }
    // A knock-down sheds the worn object at once; other flinches use up one hit. With 2 left, the
    // first flinch leaves 1 and the second drops it.
    u->wornHits = sub == EM39_KNOCK_DOWN ? 0 : u->wornHits - 1;
    if (u->wornHits <= 0) DropWorn(u);
    TossHeld(u);
    Em39KillEffects(u, u->effectGroupA);
    Em39KillEffects(u, u->effectGroupB);
    Em39PlayVoice(u, sub == EM39_FLINCH ? 6 : 9);
    const uint32_t r = Em39Rand() % 3;
    // One draw sets both delay and voice: 0, 1 or 2 gives 30, 60 or 90 with voice 46, 47 or 48.
    u->delayedVoice = static_cast<uint16_t>(30 * (r + 1));
    u->delayedVoiceId = static_cast<uint8_t>(46 + r);
    u->quietFrames = 0;
    Em39BodyFlags(u, true);
    u->hitSeen = 0;
    u->routine[2] = 1;
  }
  const uint16_t status = EmTypeStep(u);
  const uint8_t ev = Events(u);
  // hitSeen is still 0 here, so the cue of the second motion can still trigger the choice of what
  // follows.
  if (sub == EM39_KNOCK_DOWN && u->routine[2] == 1 && (EmEnded(status) || (ev & EM39_EV_CUE))) {
    const bool front = (u->typeFlags & EM39_KNOCKED_FRONT) != 0;
    Em39Play(u, front ? 118 : 120, front ? 119 : 121, 3, kPlay1);
    if (front) Em39Effect(u, 43);
    u->routine[2] = 2;
    return;
  }
  if (sub == EM39_KNOCK_DOWN && u->routine[2] == 1) {
    u->typeFlags |= EM39_EVADING;
    return;
  }
  // It evades until the cue; from then on hits can start a new reaction.
  if (!u->hitSeen && !(ev & EM39_EV_CUE)) u->typeFlags |= EM39_EVADING;
  if (((ev & EM39_EV_CUE) || EmEnded(status)) && !u->hitSeen) {
    u->hitSeen = 1;
    AfterFlinch(u);
    // If nothing was chosen the routine is still the damage one, and the motion plays on below.
    if (u->routine[0] != EM_ROUTINE_DAMAGE) return;
  }
  // A coin toss lets it leave early at this flag; otherwise the flinch runs to its end and then
  // walks. Facing more than 135 degrees away from the target, it turns round first.
  if ((ev & EM39_EV_HIT) && Em39Coin()) {
    EmiPoint area;
    if (u->routeArea >= 0 && EmiPointGet(static_cast<uint32_t>(u->routeArea), &area) && area.subKind == 0)
      return To(u, EM39_HESITATE);
    if (Em39CheckGoal(u)) return;
    if (u->targetYawAbs > 3.0f * kPi / 4.0f) return To(u, EM39_TURN_AROUND);
    return To(u, EmWithin(u->targetDist2, 3000.0f) ? EM39_RECOVER : EM39_WALK, EmWithin(u->targetDist2, 3000.0f) ? 1 : 0);
  }
  if (EmEnded(status)) To(u, EM39_WALK, 10);
}

// The body stagger marks itself busy, so body hits do not restart it but head hits still get
// through. The other two evade throughout, so hits during them bring no reaction.
void LateFlinch(Em39* u) {
  const uint8_t sub = u->routine[1];
  u->typeFlags |= EM39_LOOK;
  if (sub != EM39_LATE_STAGGER) u->typeFlags |= EM39_EVADING;
  if (sub == EM39_LATE_STAGGER) u->typeFlags |= EM39_LATE_BUSY;
  if (u->routine[2] == 0) {
    u->hitSinceFlinch = 0;
    Em39KillEffects(u, u->effectGroupA);
    Em39PlayVoice(u, sub == EM39_LATE_STAGGER ? 6 : 9);
    if (sub == EM39_LATE_FLINCH) Em39Play(u, 95, 96, 3, kPlay1);
    else if (sub == EM39_LATE_STAGGER) Em39Play(u, 247, 248, 3, kPlay1);
    else Em39Play(u, 249, 250, 3, kPlay1), Em39Effect(u, 66);
    u->routine[2] = 1;
  }
  const uint16_t status = EmTypeStep(u);
  const uint8_t ev = Events(u);
  // Until the fall flag comes, a head hit turns this stagger into the head stagger in
  // Em39CheckDamage.
  if (sub == EM39_LATE_STAGGER && !(ev & EM39_EV_FALL)) u->typeFlags |= EM39_STAGGER_OPEN;
  if (ev & EM39_EV_HIT) u->faceStep = 8;
  if (ev & EM39_EV_CUE) {
    // Below rank 4 it recovers at the cue regardless. From 4 up it cuts the motion short only if
    // the player is aiming, with a sidestep at rank 10 and the recovery at 4 to 9.
    if (Em39Rank() < 4) return To(u, EM39_RECOVER, 1);
    if (Em39CheckPlayerAim(u)) return To(u, Em39Rank() == 10 ? EM39_SIDESTEP : EM39_RECOVER, Em39Rank() == 10 ? 0 : 1);
  }
  if (EmEnded(status) && !Em39ChooseAttack(u)) Em39WalkOrRun(u);
}

}  // namespace

void Em39RunDamage(Em39* u) {
  // The rows must keep the order of the damage sub-states: the three early reactions first, then
  // the three late ones.
  static void (*const kDamage[EM39_DAMAGE_STATES])(Em39*) = {EarlyFlinch, EarlyFlinch, EarlyFlinch,
                                                             LateFlinch,  LateFlinch,  LateFlinch};
  EmDispatchDamage(u, kDamage);
}

// ---- The retreat and the deaths --------------------------------------------------------------------------------

namespace {

void TakeDrop(Em39* u) {
  // The old handle goes first, so if a block is missing or creation fails, heldDrop stays empty.
  // The callers carry on either way, since LetDropGo accepts an empty handle.
  u->heldDrop.Clear();
  const EmBlock model = Em39PlayerSlot(u, 105), texture = Em39PlayerSlot(u, 110);
  if (model && texture) {
    const Vec4 zero{0.0f, 0.0f, 0.0f, 1.0f};
    EmObjemPort& objem = EmObjemPortGet();
    if (ModelObject* o = objem.EmHeldObjectCreate(model, texture, &zero, &zero, 0, 116)) {
      ModelPmdAttach("XFile\\Em\\wep\\wep2300.pmd", o, nullptr, MODEL_PMD_CLASS_ROOM);
      objem.EmHeldObjectAttach(o, u, 10, 0);
      u->heldDrop.Set(o);
    }
  }
  Em39SelectHeld(u, EM39_HELD_NONE);
  u->heldKind = EM39_HELD_ITEM;
}

// Lets the drop go at the release flag; true once it is let go.
bool LetDropGo(Em39* u) {
  // waitFrames doubles as the guard against a second release: once the fuse is running the flag is
  // ignored.
  if (!(Events(u) & EM39_EV_HIT) || u->waitFrames > 0) return false;
  if (ModelObject* o = u->heldDrop.Get()) {
    const Vec4 v = EmFramePoint(u, 0.0f, 100.0f, 150.0f);
    const Vec4 d{v.x - u->position.x, v.y - u->position.y, v.z - u->position.z, 0.0f};
    EmObjemPortGet().EmHeldObjectLaunchFlash(o, &d, kDropFuse);
  }
  u->heldDrop.Clear();
  // The wait starts even when there was no object to launch, so the timing of the exit is the
  // same.
  u->waitFrames = kDropFuse;
  return true;
}

void PlainDie(Em39* u) {
  u->typeFlags |= EM39_LOOK | EM39_EVADING;
  Em39SetHands(u, 0);
  if (u->routine[2] == 0) {
    Em39Play(u, 154, 155, 6, kPlay1);
    TakeDrop(u);
    EmUpdateDropItem(u);
    u->waitFrames = 0;
    u->routine[2] = 1;
  }
  // Step 3 is the resting state: the motion is no longer stepped, but the flags and hands above
  // are still set on each call.
  if (u->routine[2] == 3) return;
  const uint16_t status = EmTypeStep(u);
  const bool letGo = LetDropGo(u);
  bool done = EmEnded(status);
  // letGo skips the countdown in the call that set it, so a fuse of 28 runs out on the 28th call
  // after the release.
  if (!letGo && u->waitFrames > 0 && --u->waitFrames == 0) {
    EmFlagClear(u, 5);
    EmFlagSet(u, 8);
    EmDropItem(u);
    done = true;
  }
  if (!done) return;
  Em39BodyFlags(u, false);
  EmFlagSet(u, 1);
  u->flags &= ~UNIT_FLAG_HITTABLE;
  u->routine[2] = 3;
}

void ScriptedDie(Em39* u) {
  const bool six = u->startKind == 6;
  switch (u->routine[2]) {
    case 0: {
      Em39BodyFlags(u, false);
      // Both positions are set together, so the jump to the scripted spot does not look like
      // movement from the old one.
      u->position = u->prevPosition = six ? Vec4{-26250.0f, 15937.0f, 33785.0f, 1.0f} : Vec4{6640.0f, 12050.0f, -14796.0f, 1.0f};
      u->rotation = Vec4{0.0f, six ? -2.98f : 1.57f, 0.0f, 0.0f};
      u->CalcMatrix();
      Em39Play(u, six ? 232 : 230, EM_NO_KEYS, 0, kPlay1);
      Em39KillEffects(u, u->effectGroupA);
      Em39Effect(u, 63);
      u->faceStep = 16;
      if (!six) {
        const EmBlock m = EmPackSlot(u, 32), t = EmPackSlot(u, 33);
        // The new model data is built before the old block is given up; if a slot, the list or the
        // creation fails, the present model stays.
        if (m && t && u->dataList) {
          if (ModelData* d = ModelDataCreate(g_DataPool, m.data, m.length, t.data, t.length)) {
            ModelRemoveData(u, u->dataList->block, d);
            ModelPmdAttach("XFile\\Em\\em39\\em3900c.pmd", u, d, MODEL_PMD_CLASS_ROOM);
          }
        }
      }
      // The handle is kept because step 2 needs it to control this same music.
      u->musicHandle = RtSoundPortGet().BgmPlay(1, 231, BGM_FLAGS_SCREEN_MUSIC, 0, 0);
      u->routine[2] = 1;
      return;
    }
    case 1:
      if (EmEnded(EmTypeStep(u))) u->routine[2] = 2;
      return;
    // Runs for a single call: step 3 lands in the default case, so the item drop and the effect
    // are not repeated.
    case 2:
      Em39Play(u, 230, EM_NO_KEYS, 0, MOT_PLAY_NO_CAMERA, EM39_LAST_FRAME);
      EmTypeStep(u);
      EmFlagClear(u, 5);
      EmFlagSet(u, 8);
      EmDropItem(u);
      Em39KillEffects(u, u->effectGroupA);
      EmTypeEffectAt(u, EM39_BANK, 70, u->position);
      u->faceStep = 18;
      RtSoundPortGet().BgmControl(u->musicHandle, 8, 0, 0);
      u->routine[2] = 3;
      return;
    default: return;
  }
}

}  // namespace

void Em39RunDie(Em39* u) {
  static void (*const kDie[EM39_DIE_STATES])(Em39*) = {ScriptedDie, PlainDie};
  EmDispatchDamage(u, kDie);
}

// Shares the drop and its fuse with PlainDie, but goes on to vanish. Whichever comes first, the
// fuse or the end of the motion, starts that.
void Em39Retreat(Em39* u) {
  u->typeFlags |= EM39_LOOK | EM39_EVADING;
  Em39SetHands(u, 0);
  if (EmEnterStep(u)) {
    Em39Play(u, 154, 155, 6, kPlay1);
    TakeDrop(u);
    u->waitFrames = 0;
  }
  const uint16_t status = EmTypeStep(u);
  const bool letGo = LetDropGo(u);
  const bool later = !letGo && u->waitFrames > 0 && --u->waitFrames == 0;
  if (later || EmEnded(status)) {
    u->awayTimer = 200;
    To(u, EM39_VANISH);
  }
}

// ---- The scripted stands and poses ------------------------------------------------------------------------------

void Em39ScriptStand(Em39* u) {
  // Has no way out of its own: the looping motion goes on until other code changes the routine.
  u->typeFlags |= EM39_LOOK;
  Em39NoHit(u, 2);
  if (EmEnterStep(u)) {
    const bool a = u->routine[1] == EM39_SCRIPT_STAND_A;
    u->position = u->prevPosition = a ? Vec4{29231.0f, 8658.0f, -10844.0f, 1.0f} : Vec4{-719.0f, 2000.0f, -4022.0f, 1.0f};
    u->rotation = Vec4{0.0f, a ? 1.865408f : -1.9547688f, 0.0f, 0.0f};
    u->CalcMatrix();
    Em39Play(u, 170, EM_NO_KEYS, 0, kPlay5);
    u->flags |= UNIT_FLAG_HITTABLE;
    Em39BodyFlags(u, false);
    Em39SelectHeld(u, EM39_HELD_NONE);
    // The mask node is optional, so it is tested before its flag is set.
    if (u->maskNode) u->maskNode->flags |= MODEL_DATA_FLAG8;
  }
  EmTypeStep(u);
}

// Pose A ends by itself, pose B loops until it is released through placeFlags.
void Em39ScriptPose(Em39* u) {
  const bool a = u->routine[1] == EM39_SCRIPT_POSE_A;
  if (EmEnterStep(u)) {
    Em39Play(u, a ? 309 : 310, EM_NO_KEYS, 0, a ? kPlay1 : kPlay5);
    u->waitFrames = 0;
  }
  const uint16_t status = EmTypeStep(u);
  if (a) {
    // waitFrames counts finished plays here, not frames. Ends one and two restart the motion, the
    // third makes the count 3 and goes to idle, so it is played three times.
    if (EmEnded(status) && ++u->waitFrames < 3) Em39Play(u, 309, EM_NO_KEYS, 0, kPlay1);
    else if (u->waitFrames >= 3) To(u, EM39_IDLE);
    return;
  }
  // Calls EmSetRoutine directly because To() passes 0 in the slot that has to be 1 here.
  if (u->placeFlags & 1) EmSetRoutine(u, EM_ROUTINE_NORMAL, EM39_IDLE, 1);
}
