// Type 0x2D's damage: the per-frame intake of hits and blasts, the damage of a hit with the weak
// point's rule, the hit effects by weapon kind, the choice among the seven reactions (main routine 2)
// and the six deaths (main routine 3), and the corpse's sinking and fading. The unit is never released
// by the module: the room scripts poll IsGone.
#pragma once

#include <cstdint>

class Em2d;

// The weapon kinds the rules name.
enum : uint8_t { EM2D_KIND_SLOW = 16, EM2D_KIND_KNIFE_A = 9, EM2D_KIND_KNIFE_B = 10 };
// The weak point's damage for knife kinds, and its factor for the others.
enum : int { EM2D_WEAK_POINT_KILL = 9999 };
constexpr float EM2D_WEAK_POINT_FACTOR = 1.25f;
// The blast's damage and the frames in which no other blast hurts.
enum : int { EM2D_BLAST_DAMAGE = 500, EM2D_BLAST_PAUSE = 120 };
// The frames a hit of kinds 23 and 42 keeps the creature unseen: 450 and a random byte.
enum : int { EM2D_CLOAK_FRAMES = 450 };

// The intake (step 2 of the step, once the set-up has run).
void Em2dCheckDamage(Em2d* unit);
// The damage of the pending hit (a source that is none of the unit's shapes counts as no shape, far).
int Em2dCalcDamage(Em2d* unit);

// Reactions.
void Em2dFlinch(Em2d* unit);
void Em2dStagger(Em2d* unit);
void Em2dRecoil(Em2d* unit);
void Em2dKnockedDown(Em2d* unit);
void Em2dShotOffSurface(Em2d* unit);
void Em2dFloatHit(Em2d* unit);
void Em2dShotOffHang(Em2d* unit);
// Deaths.
void Em2dDissolve(Em2d* unit);
void Em2dFallDead(Em2d* unit);
void Em2dCollapse(Em2d* unit);
void Em2dDieFromSurface(Em2d* unit);
void Em2dDieFloating(Em2d* unit);
void Em2dDieFromHang(Em2d* unit);
