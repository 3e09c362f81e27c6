// The spring trap's hold on the player and the partner: the routines it hands them while they are
// caught, the action prompt by which the player frees the partner and his routine while he does, and
// the two cameras of a catch. Each routine plays the trap's motions on its character and gives the
// character's own data block back at the end of every call.
#pragma once

#include <cstdint>

class Em2a;
class EnemyBase;

// The caught player: hurt (never below 1 hit point) and held until his motion ends.
void Em2aPlayerCaught(EnemyBase* player);
// The caught partner: hurt, then held losing 3 hit points a frame (never below 1), calling out, with
// the prompt offered to the player within 3000 in sight, until he frees her.
void Em2aPartnerCaught(EnemyBase* partner);
// The prompt's callback (target the partner): the player frees her.
void Em2aFreePartnerPrompt(void* partner, int32_t user);
// The player's routine while he frees her.
void Em2aPlFreePartner(EnemyBase* player);
// The catch camera of the player's catch: eased a tenth of the way from the room's view a frame.
void Em2aCatchCamera(Em2a* trap);
