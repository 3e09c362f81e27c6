// Type 0x2B: the damage states that show and close its weak point, the counter-attack in which the
// player climbs the giant and stabs it, the die states, and the arena room 0x224.
#pragma once

#include <cstdint>

class Em2b;
class EnemyBase;

// The damage and die routines (the reaction lock set before the sub-state runs).
void Em2bRunDamage(Em2b* unit);
void Em2bRunDie(Em2b* unit);
// The arena stand (move sub-state 22).
void Em2bArenaStand(Em2b* unit);

// The counter-attack's prompt window by rank (frames before the prompt), the stab counter's step by
// rank, and the stab speed level of a counter (0 to 7).
int Em2bCounterWindow(uint8_t rank);
int Em2bStabStep(uint8_t rank);
int Em2bStabLevel(int counter);
// The stab prompt's callback (the giant as target): the counter-attack begins.
void Em2bStabPromptTaken(void* giant, int32_t user);
// The player's routine of the counter-attack.
void Em2bPlayerClimbStab(EnemyBase* player);
// The falling body's crush of the player and the partner.
void Em2bCrushPlayer(Em2b* unit);
void Em2bCrushPartner(Em2b* unit);

// Room 0x224: the material the arena's giant takes, and its kill test (true when it killed the giant).
void Em2bArenaSetup(Em2b* unit);
bool Em2bArenaCheck(Em2b* unit);
