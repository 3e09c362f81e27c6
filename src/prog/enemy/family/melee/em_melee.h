// The blows of the common family and its holds on the player: one strike (EmCommonAttackHit) tests a
// sphere of the attack kind's row against the player and the partner, scales and caps the damage, sets
// the room's attack pause and plays the kind's reaction (effects, sound, shake, knock-back or a paired
// motion on the player); the checks of sub-states 45, 47, 49, 51 and 57 turn attacks into holds; the
// grab zones take the player by the throat; and the gory kills sever the player's head.
#pragma once

#include <array>
#include <cstdint>

#include "prog/enemy/lib/em_damage.h"
#include "prog/runtime/memory/vecmath.h"

class EmCommon;
class EnemyBase;

// A zone object that some variants are given by their module: whether it is active, and whether it
// contains a point.
struct EmGrabZone {
  virtual ~EmGrabZone() = default;
  virtual bool Active() const = 0;
  virtual bool Contains(const Vec4& point) const = 0;
};

enum : uint32_t { EM_ATTACK_KINDS = 19 };
// System flag 26 (bit 0x20 of the system flag word): the blows and holds of placement flag 0x4 are not
// halved.
enum : uint32_t { EM_SYS_FLAG_FULL_BLOW = 26 };
// The body motion's key bits the strikes and holds read: the strike frame and the grab frame.
enum : uint8_t { EM_KEY_STRIKE = 0x1, EM_KEY_GRAB = 0x2 };
// The attack rows by kind (the record EmAttackPlayer takes).
extern const std::array<EmAttackParam, EM_ATTACK_KINDS> EmAttackHitTable;
// The damage factor by variant: 7 1.1, 8 1.5, 9 1.3, 14 to 21 and 23 to 25 1.6, else 1.0.
float EmCommonStrengthFactor(const EmCommon* unit);
// The damage of a strike before the hit test: the row's by the factor (kind 13 by the script value),
// halved for placement flag 0x4 unless system flag 26; 9999 (leaving 1 hit point) while the player is
// held in a weapons-hiding hold above rank 3. The record's flags come back in flags.
int EmCommonStrikeDamage(const EmCommon* unit, uint32_t kind, uint8_t* flags);

// One strike; 1 when the player or the partner was hit. hitPoint is the sphere's centre, origin where
// the blow comes from; part (kind 13) the enemy's part whose movement orients the effects.
int EmCommonAttackHit(EmCommon* unit, const Vec4* hitPoint, const Vec4* origin, uint32_t kind, int part);
void EmCommonTouchObjects(uint32_t kind, const Vec4* hitPoint, EmCommon* unit);
// The checks of sub-states 45, 47, 49, 51 and 57.
void EmCommonCheckSweep(EnemyBase* unit);
void EmCommonCheckHoldFront(EnemyBase* unit);
void EmCommonCheckHoldSide(EnemyBase* unit);
void EmCommonCheckSeize(EnemyBase* unit);
void EmCommonCheckSeizeB(EnemyBase* unit);
// The grab zone ahead of the member (x -500 to 500, z 0 to 3500, y -500 to 1500, bounds included); 1
// when the player was taken.
int EmCommonCheckGrabZone(EmCommon* unit);
void EmCommonGrabObjectZone(EmCommon* unit);
// The player's head severed (only with the gore byte set): sounds, effects, the second head variant and a
// loose body part from the player's own package (entries read through the checked accessor: an absent
// entry makes no body part).
void EmCommonDetachPlayerHead();
