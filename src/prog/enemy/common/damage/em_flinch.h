// The damage sub-states that leave a struck common enemy on its feet or put it briefly down without a
// fall: the flinch by hit joint (0), the head flinch (1), the flinches of a moving enemy (2, 3), the
// hit while lying (10), the drop of a held partner (12), the daze loop (13) and the turns to the
// shooter (14, 15, 17).
#pragma once

#include <cstdint>

class EmCommon;
class EnemyBase;

// The flinch case (0 to 12) of sub-state 0 by the hit joint and side.
int EmFlinchCase(const EmCommon* unit, int joint, bool front);

void EmDamageFlinch(EnemyBase* unit);         // 0
void EmDamageHeadFlinch(EnemyBase* unit);     // 1
void EmDamageMovingFlinch(EnemyBase* unit);   // 2
void EmDamageLegHit(EnemyBase* unit);         // 3
void EmDamageLyingHit(EnemyBase* unit);       // 10
void EmDamageDropPartner(EnemyBase* unit);    // 12
void EmDamageDazed(EnemyBase* unit);          // 13
void EmDamageTurnArmoured(EnemyBase* unit);   // 14
void EmDamageTurnCore(EnemyBase* unit);       // 15
void EmDamageTurnVariant2(EnemyBase* unit);   // 17
