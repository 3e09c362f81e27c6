// The partner's main routines 1 to 6 (damage, death, own routine, script, player down) and the hits
// and hazards that start them.
#pragma once

// The partner's reaction to a damage area: the damage with the direction (123.0: none), the heavy bit
// choosing the heavy reaction; nothing without a live partner.
void PartnerDamage(int kind, int damage, int heavy, int stagger, float direction);
