// Type 0x2B: its attacks (stomp, hand blow, sweeps, kick, charge, pound, smash), the poles it picks up,
// swings and throws, the props it takes from pick-up points and throws, the ledge strike, and the room's
// breakable points its blows and body destroy, raising the global flags the room scripts read.
#pragma once

#include <cstdint>

#include "prog/enemy/family/path/emi_block.h"
#include "prog/runtime/memory/vecmath.h"

class Em2b;
class EnemyBase;
struct EmAttackParam;

// Attack kinds: the records by kind, the player routine each installs.
enum : int {
  EM2B_ATTACK_STOMP = 0, EM2B_ATTACK_BLOW = 1, EM2B_ATTACK_SWEEP = 2, EM2B_ATTACK_SWEEP_B = 3, EM2B_ATTACK_KICK = 4,
  EM2B_ATTACK_CHARGE = 5, EM2B_ATTACK_PROP = 6, EM2B_ATTACKS = 7,
};
// The record of a kind prepared for use: bit 2 (leave 1 hit point) while the player has 2 or more.
EmAttackParam* Em2bAttackRecord(int kind);
// The blow of a kind along the segment from the previous point to the point: true when it connected
// (the player, or only the partner); the player's routine installed for kinds 0 to 5.
bool Em2bAttackTest(Em2b* unit, const Vec4& point, int kind, const Vec4& previous);

// The move sub-states of this file.
void Em2bStomp(Em2b* unit);
void Em2bHandBlow(Em2b* unit);
void Em2bHandSweep(Em2b* unit);
void Em2bBackSweep(Em2b* unit);
void Em2bKick(Em2b* unit);
void Em2bCharge(Em2b* unit);
void Em2bPound(Em2b* unit);
void Em2bSmash(Em2b* unit);
void Em2bPolePickup(Em2b* unit);
void Em2bPoleSwing(Em2b* unit);
void Em2bPickup(Em2b* unit);
void Em2bThrow(Em2b* unit);
void Em2bLedge(Em2b* unit);

// The held pole thrown off (the flinches); both poles destroyed (the forced end); the carried prop
// dropped with record 6.
void Em2bThrowPole(Em2b* unit);
void Em2bDestroyPoles(Em2b* unit);
void Em2bDropProp(Em2b* unit);
// The swung pole's countdown (126 frames from the swing's start, whatever state follows): at its end the
// pole bursts (effect 14 broken, 13 intact) and is destroyed.
void Em2bSwingPoleCount(Em2b* unit);
// The ledge strike's fall of a player standing 2000 above.
void Em2bFallTrigger(Em2b* unit);

// ---- Breakable points ----
// The two rules: room 0x119's (a damaged point sets flag index, an intact one index and index + 3) and
// rooms 0x11E and 0x50A's (an intact point: 0 sets 2, 1 sets 3, 2 sets 0, 3 sets 1). Either leaves the
// point destroyed. An index outside the rule destroys the point but sets no flag (one line naming the
// room and the point). True when the point was destroyed.
bool Em2bBreakRoom119(uint32_t n, const EmiPoint& point);
bool Em2bBreakWalls(uint32_t n, const EmiPoint& point);
// Room 0x119's rule in room 0x119, the walls' in 0x11E and 0x50A, else only the destroyed state.
bool Em2bBreakByRoom(uint32_t n, const EmiPoint& point);
// The long pound's crack: flag 3 + index (indices 0 to 2), the point damaged.
void Em2bCrackPoint(uint32_t n, const EmiPoint& point);
// The points the walk meets ahead, a blow near a point, the thrown player's body, a crushing body, the
// pole's sweep (true when one broke).
void Em2bBreakPointsAhead(Em2b* unit);
void Em2bBreakPointsNear(Em2b* unit, const Vec4& at, float range);
void Em2bBodyBreakPoints(Em2b* unit);
void Em2bCrushNear(Em2b* unit, const Vec4& at, float range);
bool Em2bPoleSweepPoints(Em2b* unit);
