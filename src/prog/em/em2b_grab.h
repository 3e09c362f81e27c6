// Type 0x2B: the grab with its squeeze of the player and its carrying off of the partner, the routines
// the giant installs on the player (held, squeezed, stomped, swept, knocked back, falling, ducking,
// dodging) and on the partner (held, carried, released, crushed), the prompts' callbacks, the place it
// takes for a sequence, and its cameras.
#pragma once

#include <cstdint>

class Em2b;
class EnemyBase;

// The move sub-states of this file.
void Em2bGrab(Em2b* unit);
void Em2bSqueeze(Em2b* unit);
void Em2bCarry(Em2b* unit);

// The player's routines.
void Em2bPlayerHeld(EnemyBase* player);
void Em2bPlayerSqueezed(EnemyBase* player);
void Em2bPlayerStomped(EnemyBase* player);
void Em2bPlayerSwept(EnemyBase* player);
void Em2bPlayerKnockBack(EnemyBase* player);
void Em2bPlayerFall(EnemyBase* player);
void Em2bPlayerDuck(EnemyBase* player);
void Em2bPlayerDodge(EnemyBase* player);
// The partner's routines.
void Em2bPartnerHeld(EnemyBase* partner);
void Em2bPartnerCarried(EnemyBase* partner);
void Em2bPartnerReleased(EnemyBase* partner);
void Em2bPartnerCrushed(EnemyBase* partner);

// The callbacks of the dodge (37) and duck (19) prompts, with the giant as target.
void Em2bDodgePromptTaken(void* giant, int32_t user);
void Em2bDuckPromptTaken(void* giant, int32_t user);

// The giant put for a sequence: room 0x119's place; elsewhere the yaw (and, with state 1, the place) of
// the placement point nearest the player.
void Em2bPlaceForSequence(Em2b* unit);
// The knife the player holds in the squeeze and the climb, made once on his joint 10.
void Em2bMakeKnife(Em2b* unit, EnemyBase* player);
// The held character placed in the giant's hand (joint 10).
void Em2bHandGrip(Em2b* unit, EnemyBase* held);
// The partner no higher than the height.
void Em2bClampPartner(float height);

// The cameras: following the player (the target eased toward him by t), the stomp's, the dodge's and
// the climb's.
void Em2bCamFollowPlayer(Em2b* unit, float t);
void Em2bCamStomped(Em2b* unit);
void Em2bCamDodge(Em2b* unit);
void Em2bCamClimb(Em2b* unit);
