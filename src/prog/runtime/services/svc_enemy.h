// What the runtime calls of the enemy framework. Defined in prog/enemy.
#pragma once

void EnemyPoolClear();

// The character pool as the area shading and the frame draw see it: each unit in pool order.
struct ShadingUnit;
struct DrawCandidate;
void EnemyPoolShadingVisit(void (*visit)(const ShadingUnit& unit, void* context), void* context);
void EnemyPoolDrawVisit(void (*visit)(const DrawCandidate& unit, void* context), void* context);

// ---- The character pool and its player and partner (units 0 and 1); used by the game state machine
// and the game over ------------------------------------------------------------------------------

#include <cstdint>

void EnemyPoolInit(uint32_t count);  // units of 6,304 bytes; clears the player and partner pointers
void EnemyPoolMoveAll();
bool PlayerExists();
bool PartnerExists();
void PlayerCreate();  // unit 0 as the player, with its start operation
void PlayerWaterEffectsSet();
// The player's unit flags: of them the room state reads these.
enum : uint32_t { UNIT_FLAG_HITTABLE = 0x20, UNIT_FLAG_RUNS_PAUSED = 0x800 };
uint32_t PlayerFlagsGet();
void PlayerMove();  // PlayerBase::Move
void PlayerTimeScaleSet(float scale);
// The player's live position (x, y, z, w) and yaw; false when there is no player.
bool PlayerPlacementGet(float position[4], float* yaw);
struct EmHitRecord;
EmHitRecord* PlayerHitRecord();
EmHitRecord* PartnerHitRecord();
int EmHitGetState(const EmHitRecord* hit);
void EmHitSetTimer(EmHitRecord* hit, int state, int timer);
void PlSelectCostume();
void PlCancelAim();
void PlNewGameHitPoints();

// ---- Used by the scenario engine ------------------------------------------------------------------

// A unit without hit points in its dying routine (main routine 3).
bool EmUnitDying(const void* unit);
// The partner at a position and yaw, and a command to her.
void PartnerSpawn(const float position[4], float yaw);
void PartnerCommand(int command);
// The room's enemies from the placement table; and the room load's reset of the entries' created bits.
void EmSpawnRoomSet();
void EmSetEntriesResetCreated();
