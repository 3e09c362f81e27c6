// What the runtime calls of the enemy framework and of the player (the player's services are defined
// in prog/player).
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

void EnemyPoolInit(uint32_t count);  // units of ENEMY_UNIT_SIZE bytes; clears the player and partner pointers
void EnemyPoolMoveAll();
bool PlayerExists();
bool PartnerExists();
// The boot installs the player's answers to the enemy code (EmPlayerPort) and his weapons' (EmShotPort).
void PlayerPortsInstall();
void WepShotPortInstall();
void PlayerCreate();  // unit 0 as the player, with its start operation
void PlayerWaterEffectsSet();
// The player's unit flags: of them the room state reads these.
enum : uint32_t { UNIT_FLAG_HITTABLE = 0x20, UNIT_FLAG_RUNS_PAUSED = 0x800 };
uint32_t PlayerFlagsGet();
void PlayerMove();  // PlayerBase::Move
// The playback speed of the main player's body motion and main weapon (slow motion).
void PlSetMotionSpeed(float speed);
// The player's live position (x, y, z, w) and yaw; false when there is no player.
bool PlayerPlacementGet(float position[4], float* yaw);
struct EmHitRecord;
EmHitRecord* PlayerHitRecord();
EmHitRecord* PartnerHitRecord();
int EmHitGetState(const EmHitRecord* hit);
void EmHitSetTimer(EmHitRecord* hit, int state, int timer);
// The costume index by the player kind and costume setting (the player modules reload at the next
// room load).
int PlSelectCostume();
void PlCancelAim();
// Hit points at a game start by player kind; the weapon module released and the player modules
// reloaded at the next room load.
void PlGameStartInit();
// The effect (bank, number) of the player's footsteps of step kind 0 or 1 from its current data
// record; false without one (the effects' footsteps on surface 4).
bool PlFootstepEffect(int stepKind, int* bank, int* number);

// ---- Used by the scenario engine ------------------------------------------------------------------

// A unit without hit points in its dying routine (main routine 3).
bool EmUnitDying(const void* unit);
// The partner of a type (1 the escorted partner, 2 the armed ally, others the companion of id 2) at a
// position and yaw, and a command (0 to 7) with its flags.
void PartnerSpawn(int type, const float position[4], float yaw);
void PartnerCommand(int command, int flags);
// The room's enemies from the placement table; and the room load's reset of the entries' created bits.
void EmSpawnRoomSet();
void EmSetEntriesResetCreated();
// The room's enemy marker points ("EMI") as the room load hands them over (null: none): the block back
// when it is kept, null when it is refused (too short for its count; the room plays on without markers).
void* EmiBlockTake(void* block, uint32_t length);
