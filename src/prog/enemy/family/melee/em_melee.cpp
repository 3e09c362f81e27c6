/*
 * Resolves an enemy's melee blows and grabs against the player and the partner. The check
 * functions wait for an event bit of the current motion, then strike or test a grab and pick the
 * enemy's next move. EmCommonAttackHit copies a row of the attack table, works out the damage,
 * applies it, and passes the result on to cooldowns, effects, reactions and sounds. attackHitDone
 * is the latch between them: once a blow lands, later strikes and EmCommonCheckGrabZone are
 * refused while it stays set, and nothing here clears it.
 */
#include "prog/enemy/family/melee/em_melee.h"

#include <cmath>

#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/family/checks.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/family/sense/em_crowd.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/family/sense/em_sense.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/enemy/family/victims.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/data/read.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/cam_shake.h"

namespace {

enum : uint32_t { kStatusWeaponsHidden = 50 };
enum : uint32_t { kPlaceHalfBlow = 0x4, kPlaceLeftHanded = 0x1000000 };
enum : uint8_t {
  kMoveHoldFront = 48, kMoveSevered = 50, kMoveHoldBite = 52, kMoveHoldUnarmed = 55, kMoveHoldBomb = 56,
  kMoveHoldThrow = 54, kMoveFinishHold = 46, kStepSweep = 5,
};
enum : uint8_t { kKindBreakAway = 20 };
enum : uint8_t { kCostumeArmoured = 2, kPlayerKindPartner = 1 };

// The row of a kind: radius, 8, damage, flags, 10.
constexpr EmAttackParam Row(float radius, uint16_t damage, uint8_t flags = 0) {
  return EmAttackParam{radius, 8, damage, flags, 0, 10};
}

void SoundAt(EmCommon* u, int category, int number, const Vec4& at) { EmSoundRequest(u, category, number, at); }

// Falls back on the unit's own position when it has no part 0.
Vec4 RootOf(ModelObject* unit) {
  const ModelPart* root = ModelGetJoint(unit, 0);
  return root ? root->jointWorld : unit->position;
}

bool KeyBit(const EmCommon* u, uint8_t bit) { return u->motion.current.events & bit; }

void FaceEnemy(EmCommon* u) {
  if (ModelObject* p = g_PlayerUnit) {
    p->rotation.y = MathYawTo(&p->position, &u->position);
    // The matrices still hold the old facing after the yaw is written, so they are rebuilt at
    // once.
    p->CalcMatrix();
  }
}

// The player faces the enemy within 90 degrees (argument 0) or turns his back to it (1); a
// left-handed enemy swaps the two.
void SideRule(EmCommon* u) {
  ModelObject* p = g_PlayerUnit;
  if (!p) return;
  const float toward = MathYawTo(&p->position, &u->position);
  const bool front = std::fabs(MathWrapAngle(toward - p->rotation.y)) <= kMathHalfPi;
  // The yaw snaps to straight at or straight away from the enemy. With the enemy at 170 degrees, a
  // player at 100 is 70 off and turns to 170; one at -60 is 230 off, wrapped to -130, so he turns
  // to 350, wrapped to -10.
  p->rotation.y = front ? toward : MathWrapAngle(toward + kMathPi);
  p->CalcMatrix();
  uint8_t argument = front ? 0 : 1;
  if (u->placeFlags & kPlaceLeftHanded) argument ^= 1;
  // This byte belongs to the player's routine, so SideRule has to run after Grip has installed
  // that routine, as both callers do.
  p->routine[3] = argument;
}

void OnPlayer(int number) {
  if (g_PlayerUnit) EmEffectSpawn(g_PlayerUnit, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, number, 0, 0, g_PlayerUnit);
}
void OnHeld(EmCommon* u, int bank, int number) {
  if (ModelObject* held = u->heldObject.Get()) EmObjemPortGet().EmHeldObjectEffect(held, bank, number);
}

// Kind 13's pair of effects along the movement of the enemy's part since the last frame.
void SwingEffects(EmCommon* u, int part) {
  EnemyBase* player = EmPlayer();
  Vec4 at, rotation;
  if (player && EmGetHitPos(player, &at, &rotation)) {
    const ModelPart* p = ModelGetJoint(u, part);
    Vec4 move{};
    // If the part is missing the move stays zero and the effects come out with yaw 0.
    if (p) move = Vec4{p->jointWorld.x - p->jointPrev.x, p->jointWorld.y - p->jointPrev.y, p->jointWorld.z - p->jointPrev.z, 0};
    const float yaw = std::atan2(move.x, move.z), pitch = -MathPitch(&move);
    const Vec4 pitched{pitch, yaw, 0.0f, 0.0f}, flat{0.0f, yaw, 0.0f, 0.0f};
    EmEffectSpawn(nullptr, -1, &at, &pitched, EM_EFFECT_BANK_ENEMY, 129, 0, 0, u);
    EmEffectSpawn(nullptr, -1, &at, &flat, EM_EFFECT_BANK_ENEMY, 130, 0, 0, u);
  }
  // These two need no hit point and appear even when EmGetHitPos finds none.
  OnPlayer(104);
  EmEffectSpawn(u, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 121, 0, 0, u);
}

void PlayerEffects(EmCommon* u, uint32_t kind, int part) {
  switch (kind) {
    case 1: PlSpawnHitEffect(static_cast<int>(kind), EM_EFFECT_BANK_ENEMY, 84); break;
    case 2:
      // The hit record is moved to the enemy's position before the effect is spawned.
      if (EnemyBase* p = EmPlayer()) p->hitRecord.position = u->position;
      PlSpawnHitEffect(static_cast<int>(kind), EM_EFFECT_BANK_ENEMY, (u->motion.playFlags & MOT_PLAY_MIRRORED) ? 102 : 103);
      OnPlayer(104);
      if (u->heldKind == 11) OnHeld(u, EM_EFFECT_BANK_ENEMY, 105);
      break;
    case 3:
      OnHeld(u, 209, 1);
      // Replaces what EmCommonAttackHit set just before: a kind 3 hit on the player leaves a
      // cooldown of 90 at every rank, not 60, 45 or 30. This works only while the effects run
      // after those settings.
      u->attackCooldown = 90;
      EmSharedSet(u->sharedCounters, 6, 90);
      EmSharedSet(u->sharedCounters, 8, 120);
      break;
    case 4: PlSpawnHitEffect(static_cast<int>(kind), EM_EFFECT_BANK_ENEMY, 90); break;
    case 8: PlSpawnHitEffect(static_cast<int>(kind), EM_EFFECT_BANK_ENEMY, 7); break;
    case 9: case 10:
      PlSpawnHitEffect(static_cast<int>(kind), EM_EFFECT_BANK_ENEMY, kind == 9 ? 57 : 107);
      if (u->heldKind == 6) OnHeld(u, EM_EFFECT_BANK_ENEMY, 106);
      break;
    case 12:
      PlSpawnHitEffect(static_cast<int>(kind), EM_EFFECT_BANK_ENEMY, 151);
      OnHeld(u, EM_EFFECT_BANK_ENEMY, 154);
      break;
    case 13: SwingEffects(u, part); break;
    case 18: PlSpawnHitEffect(static_cast<int>(kind), EM_EFFECT_BANK_ENEMY, 153); break;
    default: PlSpawnHitEffect(static_cast<int>(kind), EM_EFFECT_BANK_ENEMY, 11); break;
  }
}

void Grip(EmCommon* u, EmRoutine routine) { EmPlayerPortGet().PlSetExtRoutine(u, routine); }

// A killing blow: the head severed with the gore byte, else a voice and blood.
void KillingBlow(int blood) {
  if (EmGoreOn()) {
    EmCommonDetachPlayerHead();
  } else {
    EmPlayerPortGet().PlPlayVoice(13);
    OnPlayer(blood);
  }
}

// Runs after the damage is applied, so playerHp at or below 0 means this blow killed. Kinds 2 and
// 13 grip a living player only, while 9 and 12 do nothing unless he is dead.
void Reaction(EmCommon* u, uint32_t kind) {
  const bool alive = g_SystemWork->game.playerHp > 0;
  switch (kind) {
    case 2:
      if (!alive) break;
      EmPlayerPortGet().PlSetFaceAnim(1);
      Grip(u, PlRoutineMeleeA);
      SideRule(u);
      break;
    case 3: Grip(u, PlRoutineMeleeB); break;
    case 4: case 14:
      FaceEnemy(u);
      PlTakeHit(PL_REACT_BLAST, 0, 0);
      if (kind == 14) {
        EmVibrate(13);
        // Health is read again here, after PlTakeHit, and not taken from the value at the top.
        if (g_SystemWork->game.playerHp > 0) EmEffectSpawn(u, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 121, 0, 0, u);
      }
      break;
    case 9: case 12:
      if (alive) break;
      // Brings a health that fell below zero back to exactly zero.
      g_SystemWork->game.playerHp = 0;
      KillingBlow(164);
      break;
    case 13:
      if (!alive) {
        KillingBlow(163);
        break;
      }
      EmPlayerPortGet().PlSetFaceAnim(1);
      Grip(u, PlRoutineMeleeA);
      SideRule(u);
      break;
    case 16: case 18:
      FaceEnemy(u);
      PlTakeHit(PL_REACT_BLAST, 0, 0);
      break;
    default: break;
  }
}

void HitSound(EmCommon* u, uint32_t kind, ModelObject* victim, bool player) {
  // The tests run in order of priority: a member holding kind 7 makes this sound whatever the
  // attack kind.
  if (u->heldKind == 7) return SoundAt(u, 8, 70, u->position);
  if (kind == 3) return SoundAt(u, 8, 70, RootOf(victim));
  if (kind == 4 && player) return SoundAt(u, 8, u->familyStyle == 1 ? 62 : 176, u->position);
  if (kind == 14) return SoundAt(u, 6, 110, RootOf(u));
  SoundAt(u, 8, 62, u->position);
}

// Follows PlayerEffects, but without its changes to cooldowns. Kinds 4 and 18 show nothing, and
// the armoured costume drops kind 13 and the effects on the held object.
void PartnerEffects(EmCommon* u, uint32_t kind, const Vec4* hitPoint) {
  if (kind == 4 || kind == 18) return;
  const bool armoured = g_SystemWork->game.costumeChoice == kCostumeArmoured;
  if (kind == 13 && armoured) return;
  const auto show = [&](int number) { PartnerSpawnHitEffect(hitPoint, static_cast<int>(kind), EM_EFFECT_BANK_ENEMY, number); };
  switch (kind) {
    case 1: show(84); break;
    case 2: show((u->motion.playFlags & MOT_PLAY_MIRRORED) ? 102 : 103); break;
    case 3: if (!armoured) OnHeld(u, 209, 1); break;
    case 8: show(7); break;
    case 9: case 10:
      show(kind == 9 ? 57 : 107);
      if (u->heldKind == 6 && !armoured) OnHeld(u, EM_EFFECT_BANK_ENEMY, 106);
      break;
    case 12:
      show(151);
      if (!armoured) OnHeld(u, EM_EFFECT_BANK_ENEMY, 154);
      break;
    case 13: show(129); break;
    default: show(11); break;
  }
}

// The three strikes of the sweep along the enemy's part 10.
bool Sweep(EmCommon* u) {
  const ModelPart* arm = ModelGetJoint(u, 10);
  if (!arm) return false;
  Vec4 origin, point;
  const Vec4 from{500.0f, 0.0f, 0.0f, 1.0f};
  MtxApplyPoint(&arm->world, &from, &origin);
  bool landed = false;
  for (float x : {0.0f, -300.0f, -600.0f}) {
    const Vec4 local{x, 0.0f, 0.0f, 1.0f};
    MtxApplyPoint(&arm->world, &local, &point);
    // All three points are tried. Once one lands, attackHitDone makes the later calls return 0,
    // yet each call still reaches EmCommonTouchObjects, so objects along the whole arm are tested.
    if (EmCommonAttackHit(u, &point, &origin, 14, 10)) landed = true;
  }
  return landed;
}

// Headings less than 90 degrees apart; for an enemy within grabbing reach this stands for coming
// from behind.
bool FacingSameWay(const EmCommon* u) {
  return g_PlayerUnit && std::fabs(MathWrapAngle(u->rotation.y - g_PlayerUnit->rotation.y)) < kMathHalfPi;
}

// Dead, still under an active hit record, or without a record at all: none of these can be taken.
bool PlayerTakeable() {
  const EmHitRecord* hit = PlayerHitRecord();
  return g_SystemWork->game.playerHp > 0 && hit && !EmHitIsActive(hit);
}

// Makes no test of its own, so callers must have checked PlayerTakeable first.
void Strangle(EmCommon* u) {
  if (g_PlayerUnit) SoundAt(u, 8, 143, g_PlayerUnit->position);
  EmSharedSet(u->sharedCounters, 9, 30);
  Grip(u, PlRoutineStrangled);
  if (EmHitRecord* hit = PlayerHitRecord()) EmHitSetTimer(hit, 0, 30);
}

}  // namespace

// Indexed by attack kind, so rows must keep their places. Kind 13's damage here is not the one
// dealt, since EmCommonStrikeDamage takes that from stateWord, but its radius is still in use.
const std::array<EmAttackParam, EM_ATTACK_KINDS> EmAttackHitTable = {
    Row(250, 380), Row(250, 380), Row(500, 480), Row(350, 480), Row(350, 480), Row(250, 380), Row(750, 700),
    Row(250, 400), Row(250, 380), Row(250, 700), Row(250, 700), Row(500, 10), Row(500, 9999, EM_ATTACK_KILL),
    Row(400, 640), Row(400, 1400), Row(400, 900), Row(400, 800), Row(400, 0), Row(250, 570),
};

float EmCommonStrengthFactor(const EmCommon* u) {
  const uint8_t v = u->variant;
  if (v == 7) return 1.1f;
  if (v == 8) return 1.5f;
  if (v == 9) return 1.3f;
  // Variant 22 lies between the two ranges and keeps the factor 1.0.
  if ((v >= 14 && v <= 21) || (v >= 23 && v <= 25)) return 1.6f;
  return 1.0f;
}

int EmCommonStrikeDamage(const EmCommon* u, uint32_t kind, uint8_t* flags) {
  // A kind beyond the table falls back on row 0.
  const EmAttackParam& row = EmAttackHitTable[kind < EM_ATTACK_KINDS ? kind : 0];
  *flags = row.flags;
  // Kind 13 goes by stateWord and skips the strength factor: 0 gives 640, 1 gives 320, other
  // values 160. The rest are scaled and cut to a whole number: kind 2 from variant 8 deals 480 *
  // 1.5 = 720.
  int damage;
  if (kind == 13)
    damage = u->stateWord == 0 ? 640 : u->stateWord == 1 ? 320 : 160;  // the script value
  else
    damage = static_cast<int>(static_cast<float>(row.damage) * EmCommonStrengthFactor(u));
  // The added 1 keeps a halved blow from coming out as 0; 720 becomes 361.
  if ((u->placeFlags & kPlaceHalfBlow) && !SysFlagTest(EM_SYS_FLAG_FULL_BLOW)) damage = damage / 2 + 1;
  // Comes last because it overrides everything above, replacing both the damage and the row's
  // flags, even the kill flag of kind 12.
  if (StatFlagTest(kStatusWeaponsHidden) && EmRank() > 3) {
    damage = EM_DAMAGE_KILL;
    *flags = EM_ATTACK_KEEP_ONE;
  }
  return damage;
}

int EmCommonAttackHit(EmCommon* u, const Vec4* hitPoint, const Vec4* origin, uint32_t kind, int part) {
  // Done before the latch is tested, so a blow that has already landed can still set off objects.
  // Kinds out of range are turned away there too.
  EmCommonTouchObjects(kind, hitPoint, u);
  if (u->attackHitDone || kind >= EM_ATTACK_KINDS) return 0;
  // Works on a copy, so the scaled damage and changed flags do not reach the table.
  EmAttackParam record = EmAttackHitTable[kind];
  record.damage = static_cast<uint16_t>(EmCommonStrikeDamage(u, kind, &record.flags));
  const int hit = EmAttackPlayer(&record, hitPoint, origin, 0);
  // Bit 1 stands for the player and bit 2 for the partner. If both are set, both blocks below run.
  if (!(hit & 3)) return 0;
  const uint8_t r = EmRank();
  // Higher ranks wait less: 60 up to rank 3, 45 up to rank 6, 30 above. The same value goes to
  // shared counter 6.
  const int16_t cool = r <= 3 ? 60 : r <= 6 ? 45 : 30;
  u->attackCooldown = cool;
  EmSharedSet(u->sharedCounters, 6, static_cast<uint16_t>(cool));
  EmSharedSet(u->sharedCounters, 8, r <= 6 ? 120 : 90);
  if ((hit & 1) && g_PlayerUnit) {
    PlayerEffects(u, kind, part);
    Reaction(u, kind);
    u->attackHitDone = 1;
    EmSharedSet(u->sharedCounters, 9, 30);
    // Read after the damage and the reaction, so the stronger number goes with a blow that killed.
    EmVibrate(g_SystemWork->game.playerHp > 0 ? 7 : 11);
    CamShakeStart(0, 0, 5, 22.0f, 2);
    HitSound(u, kind, g_PlayerUnit, true);
  }
  if ((hit & 2) && g_PartnerUnit) {
    PartnerEffects(u, kind, hitPoint);
    u->attackHitDone = 1;
    EmSharedSet(u->sharedCounters, 9, 30);
    HitSound(u, kind, g_PartnerUnit, false);
  }
  return 1;
}

void EmCommonTouchObjects(uint32_t kind, const Vec4* hitPoint, EmCommon* u) {
  if (kind != 13 && kind != 14) return;
  // Both kinds have a table radius of 400, so an object answers within 700 units of the hit point.
  const float reach = EmAttackHitTable[kind].reach + 300.0f;
  EmForEachObjectOfKind(kKindBreakAway, [&](ModelObject* o) {
    // Only objects in state 1, step 0 respond. Setting step 1 below makes later strikes pass over
    // them.
    if (o->routine[0] != 1 || o->routine[1] != 0) return false;
    const ModelPart* p = ModelGetJoint(o, 1);
    if (!p) return false;
    Vec4 at;
    const Vec4 local{0.0f, -650.0f, 0.0f, 1.0f};
    MtxApplyPoint(&p->world, &local, &at);
    if (EmDist2(at, *hitPoint) >= reach * reach) return false;
    o->routine[0] = 1, o->routine[1] = 1, o->routine[2] = o->routine[3] = 0;
    SoundAt(u, 6, 15, u->position);
    // False keeps the walk going, so one blow can set off several objects.
    return false;
  });
}

void EmCommonCheckSweep(EnemyBase* base) {
  auto* u = static_cast<EmCommon*>(base);
  if (u->hp <= 0 || u->routine[2] != kStepSweep || !KeyBit(u, EM_KEY_STRIKE)) return;
  // The sweep strikes whatever the player kind; the kind, gore and health tests only decide
  // whether the finishing move follows.
  const bool landed = Sweep(u);
  const uint8_t kind = g_SystemWork->game.playerKind;
  if ((kind == 0 || kind == 3 || kind == 5) && EmGoreOn() && landed && g_SystemWork->game.playerHp <= 0) {
    // The sweep has just killed him, so health goes back to 1 and the finishing move starts on a
    // living player.
    g_SystemWork->game.playerHp = 1;
    EmSetMove(u, kMoveFinishHold);
  }
}

void EmCommonCheckHoldFront(EnemyBase* base) {
  auto* u = static_cast<EmCommon*>(base);
  if (u->hp > 0 && KeyBit(u, EM_KEY_STRIKE) && EmHolds(u) && EmCommonHeldStrike(u)) EmSetMove(u, kMoveHoldFront);
}

void EmCommonCheckHoldSide(EnemyBase* base) {
  auto* u = static_cast<EmCommon*>(base);
  if (u->hp <= 0 || !KeyBit(u, EM_KEY_STRIKE) || !EmHolds(u) || !EmCommonHeldStrike(u)) return;
  // A height difference above 50 units either way falls back on the front hold, move 48; on nearly
  // level ground move 50 is used.
  EmSetMove(u, std::fabs(EmPlayerHeightDiff(u)) > 50.0f ? kMoveHoldFront : kMoveSevered);
}

void EmCommonCheckSeize(EnemyBase* base) {
  auto* u = static_cast<EmCommon*>(base);
  if (u->hp <= 0 || !KeyBit(u, EM_KEY_GRAB)) return;
  // The player is tried first, and the partner only when that grab misses.
  if (!EmGrabTestPlayer(u)) {
    EmGrabTestPartner(u);
    return;
  }
  if (g_SystemWork->game.playerKind == kPlayerKindPartner) {
    EmPlayerPortGet().PlSetFaceAnim(1);
    EmSetMove(u, kMoveHoldThrow);
    return;
  }
  // Held kind 9 is enough by itself here, from any side; otherwise the enemy must come from behind
  // with an ally near or a partner present. A burning fuse picks move 56 over 55, and all other
  // cases bite.
  if ((FacingSameWay(u) && (EmAllyNear(u) || g_PartnerUnit)) || u->heldKind == 9)
    EmSetMove(u, EmFuseBurns(u) ? kMoveHoldBomb : kMoveHoldUnarmed);
  else
    EmSetMove(u, kMoveHoldBite);
}

void EmCommonCheckSeizeB(EnemyBase* base) {
  auto* u = static_cast<EmCommon*>(base);
  if (u->hp <= 0 || !KeyBit(u, EM_KEY_GRAB) || !EmGrabTestPlayer(u)) return;
  // Here held kind 9 counts only from behind: a carrier meeting the player face to face bites,
  // where EmCommonCheckSeize would choose move 55 or 56.
  if (FacingSameWay(u) && (EmAllyNear(u) || g_PartnerUnit || u->heldKind == 9))
    EmSetMove(u, EmFuseBurns(u) ? kMoveHoldBomb : kMoveHoldUnarmed);
  else
    EmSetMove(u, kMoveHoldBite);
}

int EmCommonCheckGrabZone(EmCommon* u) {
  if (!PlayerTakeable() || u->attackHitDone || !g_PlayerUnit) return 0;
  // The box is measured in the enemy's own frame, so it turns with him: 500 to either side, 3500
  // along z, and -500 to 1500 in y.
  const Vec4 p = EmToFrame(u, g_PlayerUnit->position);
  if (p.x < -500.0f || p.x > 500.0f || p.z < 0.0f || p.z > 3500.0f || p.y < -500.0f || p.y > 1500.0f) return 0;
  // Taking the latch here stops the same attack from grabbing again or landing a strike.
  u->attackHitDone = 1;
  Strangle(u);
  return 1;
}

void EmCommonGrabObjectZone(EmCommon* u) {
  const EmGrabZone* zone = u->grabZone;
  if (!zone || !zone->Active()) return;
  // attackHitDone is not consulted in this one; the player's own hit record is what guards against
  // a repeated grab.
  if (PlayerTakeable() && g_PlayerUnit && zone->Contains(g_PlayerUnit->position)) {
    // Turns the player towards the enemy before the routine starts, which EmCommonCheckGrabZone
    // does not do.
    FaceEnemy(u);
    Strangle(u);
  }
  EmForEachMember(u, true, [&](EmCommon* m) {
    // Other members in the zone are caught as well, unless their hit record is still active. Each
    // goes to damage sub-state 11 from its first step.
    if (!EmHitIsActive(&m->hitRecord) && zone->Contains(m->position)) {
      EmHitSetTimer(&m->hitRecord, 0, 30);
      m->recoverTimer = 120;
      m->routine[0] = EM_ROUTINE_DAMAGE, m->routine[1] = 11, m->routine[2] = m->routine[3] = 0;
    }
    return false;
  });
}

void EmCommonDetachPlayerHead() {
  EnemyBase* player = EmPlayer();
  // Tested here as well as in KillingBlow, so a direct call with gore off does nothing.
  if (!EmGoreOn() || !player) return;
  EmSoundRequest(player, 1, 62, player->position);
  OnPlayer(69);
  // Sound, blood and the changed head come before the model lookup, so they happen even if no
  // flying part can be made.
  EmPlayerPortGet().PlHeadVariantSecond(0);
  const SystemWorkGame& g = g_SystemWork->game;
  // Player kind 2 uses entry 12, kind 0 in costume 2 uses 136, and everyone else 6.
  const uint32_t modelEntry = g.playerKind == 2 ? 12 : (g.playerKind == 0 && g.costumeChoice == kCostumeArmoured) ? 136 : 6;
  // The package's base data (slot 11) and the head part's model: absent from the player's own
  // package, no body part.
  const EmBlock data = EmPackSlot(player, 11), part = EmPackSlot(player, modelEntry);
  if (!data || !part) return;
  const ModelPart* head = ModelGetJoint(player, 3);
  const Vec4 local = g.playerKind == 2 ? Vec4{0.0f, 84.0f, 0.0f, 1.0f} : Vec4{0.0f, 68.0f, 28.0f, 1.0f};
  // The player's position serves if he has no part 3; otherwise the start is a point offset from
  // that part.
  Vec4 start = player->position;
  if (head) MtxApplyPoint(&head->world, &local, &start);
  const Vec4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  // Built from a zero origin, so the result is a direction in the player's yaw frame: 50 along y
  // and 25 backwards. The w of 0 marks it as one.
  Vec4 velocity = EmYawFramePoint(origin, player->rotation.y, 0.0f, 50.0f, -25.0f);
  velocity.w = 0.0f;
  const float parameters[4] = {10.0f, 150.0f, 1000.0f, 17.0f};
  // Creation may return null; the parameters and the trailing effect are set only on a part that
  // exists.
  if (ModelObject* head = EmObjectPortGet().ObjCreateBodyPart(data, part, &start, &player->rotation, &velocity, parameters)) {
    EmObjectPortGet().ObjBodyPartSetParams(head, 1, 4);
    EmEffectSpawn(head, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 70, 0, 0, head);
  }
}
