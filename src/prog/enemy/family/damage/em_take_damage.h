// What a hit does to a member of the common family: the damage rule (by weapon kind, hit part,
// variant, strength and held object), the armoured parts, the hit handlers of kinds 23 and 42 and of
// kinds 46 and 47, the fall over a ledge, the hit effects and voices and the timed-combat score.
#pragma once

#include <cstdint>

class EmCommon;
class EnemyBase;

// The damage of the current hit, 0 to 9999: the rule on the damage table's amount for its kind.
int EmCommonTakeDamage(EmCommon* unit);
// The rule on a table amount c of weapon kind k hitting part (a stored joint, 5 the head, 0 none).
int EmCommonDamageRule(EmCommon* unit, int c, uint32_t kind, int part, bool near);
// The hit part of the current hit (the stored joint of the unit's own shape that was hit; 0 none), and
// whether the hit came from closer than 6000.
int EmCommonHitPart(const EmCommon* unit);
bool EmCommonHitNear(const EmCommon* unit);
// The squared distance the hit test recorded in the struck shape (0 when it is none of the unit's).
float EmCommonHitDistance2(const EmCommon* unit);
int EmIsArmouredPart(const EmCommon* unit, int part);
void EmCommonDecideDamage(EmCommon* unit);
void EmCommonDecideDie(EmCommon* unit);
int EmTryFallOver(EmCommon* unit);
void EmCommonHitEffects(EmCommon* unit, int close);
void EmCommonHitEffectsB(EmCommon* unit, int close);
void EmCommonHitVoice(EmCommon* unit, int painVoice, int dyingVoice);
void EmScoreKill(EmCommon* unit);
// The score class of a member (variant 2: 8, ...; placement flag 0x10000000: 2).
int EmCommonScoreClass(const EmCommon* unit);

// Routine (2, sub, 0, argument) and (3, sub, 0, argument).
void EmSetDamage(EmCommon* unit, uint8_t subState, uint8_t argument = 0);
void EmSetDying(EmCommon* unit, uint8_t subState, uint8_t argument = 0);
