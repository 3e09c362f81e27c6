// The character pool: one UnitPool of EnemyBase units (the player, the partner, allies, enemies and
// object enemies), 60 by default (room constant 0), 6,304 bytes a unit, deleting deferred. Its
// factory builds a unit from a character id: the player by the player kind, module characters
// through their code module's creator, the built-in object enemies (both through the constructors
// their libraries register) and the placeholder.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/world/objects/unit_pool.h"

// A unit's slot: the console's 6,304 bytes held its largest class with 4-byte pointers; the 64-bit
// pointers and the wider model record of this build need more (every class asserts that it fits).
enum : uint32_t {
  ENEMY_UNIT_SIZE = 7680,
  ENEMY_POOL_DEFAULT = 60,
};
static_assert(sizeof(EnemyBase) <= ENEMY_UNIT_SIZE);

// Character ids the factory knows without a module.
enum : uint8_t {
  EM_ID_PLAYER = 0,
  EM_ID_MODULE_LAST = 0x4F,
  EM_ID_OBJECT_FIRST = 0x50,
  EM_ID_OBJECT_NONE = 0x54,  // no class
  EM_ID_OBJECT_LAST = 0x61,
  EM_ID_PLACEHOLDER = 0xFF,
};

// The creator a player-kind module registers (kinds 2 to 5): builds its class in the slot, 1 when built.
using PlayerKindCreator = int (*)(void* slot);
extern PlayerKindCreator PlayerKindCreateHook;
// The partner while a room script has taken her out of the partner pointer.
extern ModelObject* ParkedPartner;

class EnemyPool : public UnitPool {
 public:
  EnemyPool() : UnitPool(ENEMY_UNIT_SIZE, POOL_DELETE_DEFERRED) {}
  int Construct(void* slot, uintptr_t id) override;
  // ModelRelease of a live unit, then the release by the delete mode.
  int Release(BaseObject* unit) override;
  // The same at once: the unit is destroyed and its slot free before this returns.
  int ReleaseNow(BaseObject* unit);

  // A new array of capacity units; the player, partner and parked partner pointers cleared.
  void InitRoom(uint32_t capacity);
  void ReleaseAllButPlayer();
  EnemyBase* FindById(uint8_t id, const EnemyBase* start) const;
  bool AnyStateBit0() const;
  // The per-frame pass: the sweep, the route planner (among the live units in storage order), then
  // every unit but the player.
  void MoveAll();
  uint32_t Serial() const { return serial_; }

 private:
  uint32_t serial_ = 0;  // never reset
};

extern EnemyPool g_EnemyPool;

// A unit as a 32-bit word (a task argument): its slot index in the low 16 bits and the low 16 bits of
// its slot serial above; and back, null unless that slot holds a live unit with that serial.
uint32_t EnemyPoolTicket(const EnemyBase* unit);
EnemyBase* EnemyPoolFromTicket(uint32_t ticket);

// The classes the factory builds without a module, from the libraries that define them: the player
// classes of kinds 0 and 1 (by the kind; the player subsystem) and the built-in object enemies (by the
// id, 0x50 to 0x61; prog/objem). Each library registers its constructor at start-up; a group with
// none registered builds nothing. A constructor builds its class in the slot, 1 when built.
using EnemyClassConstructor = int (*)(void* slot, uint8_t which);
enum EnemyClassGroup : uint8_t { ENEMY_CLASSES_PLAYER, ENEMY_CLASSES_OBJECT, ENEMY_CLASS_GROUPS };
// Sets the group's constructor (the last one registered holds); false for a group outside the list.
bool EnemyClassesRegister(EnemyClassGroup group, EnemyClassConstructor construct);
EnemyClassConstructor EnemyClassesOf(EnemyClassGroup group);

struct EmHitRecord;

// Every unit of the pool released (a soft reset).
void EnemyPoolClear();

// The character pool as the area shading and the frame draw see it: each unit in pool order.
struct ShadingUnit;
struct DrawCandidate;
void EnemyPoolShadingVisit(void (*visit)(const ShadingUnit& unit, void* context), void* context);
void EnemyPoolDrawVisit(void (*visit)(const DrawCandidate& unit, void* context), void* context);

void EnemyPoolInit(uint32_t count);  // units of ENEMY_UNIT_SIZE bytes; clears the player and partner pointers
void EnemyPoolMoveAll();
bool PlayerExists();
bool PartnerExists();

// The player's unit flags: of them the room state reads these.
enum : uint32_t { UNIT_FLAG_HITTABLE = 0x20, UNIT_FLAG_RUNS_PAUSED = 0x800 };
uint32_t PlayerFlagsGet();
void PlayerMove();  // PlayerBase::Move

// The player's live position (x, y, z, w) and yaw; false when there is no player.
bool PlayerPlacementGet(float position[4], float* yaw);
// The player's and the partner's hit records (null without the unit).
EmHitRecord* PlayerHitRecord();
EmHitRecord* PartnerHitRecord();

// A unit without hit points in its dying routine (main routine 3).
bool EmUnitDying(const void* unit);

// Whether a live character of the pool has state bit 0 (the alert set).
bool EmPoolAnyStateBit0();
