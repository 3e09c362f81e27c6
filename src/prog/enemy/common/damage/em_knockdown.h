// The damage sub-states that put a struck common enemy on the ground: the knock-downs that may carry it
// over an edge (4 to 7), the falls after a stagger or a head kill (8, 9), burning (11), the player's
// throw and finishing moves (16, 19, 20, 21) and the blow that sends it flying (18). Most share one
// fall and landing with the fall damage: 50 a frame of falling, a kill beyond 60 frames (30 in 18),
// and a kill below the height -99000, where a fall with no floor under it lands.
#pragma once

#include <cstdint>

class EmCommon;
class EnemyBase;

// A body below this height has fallen out of the world: it lands there and dies.
constexpr float EM_FALL_FLOOR_LIMIT = -99000.0f;
enum : int32_t { EM_FALL_DAMAGE_PER_FRAME = 50, EM_FALL_FRAMES_LIMIT = 60, EM_FLIGHT_FRAMES_LIMIT = 30 };
constexpr float EM_LEDGE_DROP = 300.0f;

void EmDamageKnockDown(EnemyBase* unit);    // 4
void EmDamageFallBack(EnemyBase* unit);     // 5
void EmDamageFallClimb(EnemyBase* unit);    // 6
void EmDamageOverRailing(EnemyBase* unit);  // 7
void EmDamageStagger(EnemyBase* unit);      // 8
void EmDamageCollapse(EnemyBase* unit);     // 9
void EmDamageBurning(EnemyBase* unit);      // 11
void EmDamageThrown(EnemyBase* unit);       // 16
void EmDamageBlownAway(EnemyBase* unit);    // 18
void EmDamageStruck(EnemyBase* unit);       // 19
void EmDamageFinisher(EnemyBase* unit);     // 20
void EmDamageKillingGrab(EnemyBase* unit);  // 21
