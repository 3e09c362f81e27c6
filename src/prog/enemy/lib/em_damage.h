// The damage table and the damage rules every character of the character pool loses hit points
// through. EmGetDamage turns a damage kind into hit points for a character (a base row by the
// character's damage group, a factor by the firepower level of the player's weapon); EmApplyDamageEx
// takes an amount from the right store (the player's and the partner's hit points live in SystemWork,
// every other character's in its unit) with a random spread, the difficulty scaling and the rules that
// keep one hit point, and raises the rank events. Around them: the player's side of being hit
// (PlTakeHit and its forms) and the tests by which an enemy's blow or blast reaches the player and the
// partner.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class EnemyBase;
class ModelObject;
struct HitShape;

enum : uint32_t {
  EM_DAMAGE_KINDS = 49,  // kinds 0 to 48; a kind above counts as EM_DAMAGE_KIND_DEFAULT
  EM_DAMAGE_KIND_DEFAULT = 2,
  EM_DAMAGE_GROUPS = 12,
  EM_FIREPOWER_LEVELS = 7,
};
// An amount that large always kills (it is not scaled down by the rank).
enum : int32_t { EM_DAMAGE_KILL = 9999, EM_DAMAGE_SPECIAL = 29999 };
// The damage kinds the rules name.
enum : uint8_t {
  EM_KIND_PLAYER_SCALED = 20,  // scaled by the player kind
  EM_KIND_WEAPON_MODE = 46,    // 29999 while the player's weapon is in its alternative mode
  EM_KIND_PARTNER_BLOW = 24,   // what a blow posts into the partner
};
// The flags of EmApplyDamageEx and of an attack.
enum : uint32_t { EM_DAMAGE_KEEP_ONE = 0x1 };
enum : uint8_t { EM_ATTACK_KEEP_ONE = 0x04, EM_ATTACK_KILL = 0x08 };
// Rank events raised here.
enum : int { EM_RANK_PLAYER_HURT = 2, EM_RANK_PLAYER_HURT_BADLY = 3, EM_RANK_ENEMY_HURT = 12, EM_RANK_ENEMY_DOWN = 13 };
// Player reactions: 0 to 5 height class x 2 + from behind; 6 to 8 special (8 acts as 7 at 0 hit
// points); 9 the blast stagger.
enum : int { PL_REACT_HOLD_DEATH = 6, PL_REACT_KNOCK_BACK = 7, PL_REACT_BLAST = 8, PL_REACT_STAGGER = 9 };

// One enemy blow (16 bytes).
struct EmAttackParam {
  float reach;        // the attack sphere's radius
  uint32_t unused4;
  uint16_t damage;
  uint8_t flags;      // EM_ATTACK_*
  uint8_t unused11;
  uint32_t unused12;
};
static_assert(sizeof(EmAttackParam) == 16);

// The damage group (G0 to G11) of a character id.
int EmDamageGroup(uint8_t id);
// The firepower level of the equipped weapon (SystemWork's first equipment byte), held to 6.
int EmFirepowerLevel();
// The hit points a hit of the kind takes from the unit; near: within the weapon's full-power range.
int EmGetDamage(const EnemyBase* unit, uint32_t kind, int near);

// Takes amount (+- spread) from the unit's store; the hit points left (0 when the store was empty).
int EmApplyDamageEx(EnemyBase* unit, int32_t amount, int32_t spread, uint32_t flags);
int EmApplyDamage(EnemyBase* unit, int32_t amount, int32_t spread);

// The player's reaction to a hit (amount 0: no damage).
void PlTakeHit(int reaction, int32_t amount, uint32_t flags);
// The reaction of the height class, from behind when the point lies outside +-90 degrees of the
// player's facing.
void PlTakeHitFrom(const Vec4* point, int heightClass, int32_t amount, uint32_t flags);
// The player struck by the attacker's blow from origin toward end.
void PlTakeAttack(ModelObject* attacker, const EmAttackParam* attack, const Vec4* origin, const Vec4* end);
// 0, or the player's reaction index + 1.
int EmAttackTestPlayer(const EmAttackParam* attack, const Vec4* centre, const Vec4* from);
// The partner's shape the blow touches, or null.
HitShape* EmAttackTestPartner(const EmAttackParam* attack, const Vec4* centre, const Vec4* from);
// Bit 0: the player was hit; bit 1: the partner (unless playerOnly).
int EmAttackPlayer(const EmAttackParam* attack, const Vec4* centre, const Vec4* from, int playerOnly);
// Posts the blow into the partner (when there is one).
void PartnerPostHit(HitShape* shape, const EmAttackParam* attack, const Vec4* position);
// A blast against the player; 1 when it reached the player.
int EmBlastPlayer(const Vec4* centre, float radius);

// The player's and the partner's root joint (the position without parts).
Vec4 EmRootJointPosition(ModelObject* unit);
