// The room's scenery placements by instance number (0 to 63): the slot table that EtcCreate fills,
// the current named package ("ETM"), the typed accessors room scripts and object enemies use, and
// each instance's persistent word in the room's state.
//
// A slot keeps its unit's slot serial: once the slot of the character pool (or room-object pool) is
// built again for another unit, the accessors answer 0 and null for it.
#pragma once

#include <cstdint>

#include "prog/object/etc/etc_types.h"

class EnemyBase;
class ModelObject;
class ObjDevice;

enum : uint32_t { ETC_SLOTS = 64 };
// The persistent word's bit every class reads: destroyed, broken open or used up.
enum : uint16_t { ETC_WORD_USED_UP = 0x1 };

struct EtcSlot {
  uint32_t used = 0;
  const uint8_t* record = nullptr;  // the placement record in the room buffer
  ModelObject* unit = nullptr;
  uint32_t serial = 0;              // the unit's slot serial when it was recorded
};

// EtcReset (below) empties the slots and forgets the package.
// Records a created placement under its instance: the first one stays (1 when this one was taken).
int EtcSlotRecord(uint32_t instance, const uint8_t* record, ModelObject* unit);
const EtcSlot* EtcSlotGet(uint32_t instance);

// The current package (null when none) and its length.
void EtcPackageSet(const uint8_t* package, uint32_t length);
const uint8_t* EtcPackage(uint32_t* length = nullptr);
// Room scripts: writes the package (null when none); 1 when there is one. The first argument is not read.
int EtcGetPackage(int ignored, const uint8_t** out);

// RoomGetEtcWord (n, room) (prog/scenario/room/roomdata.h): word n of a room's persistent state.

// The unit of instance n when its slot is used, still holds the same unit and the record's type is
// exactly `type` (EtcGetUnitOfType) or of the class (the typed accessors): 1 with the unit, else 0
// with null.
int EtcGetUnitOfType(int n, int type, ModelObject** out);
int EtcGetVaultPanel(int n, EnemyBase** out);
int EtcGetItemBox(int n, EnemyBase** out);
int EtcGetDoor(int n, EnemyBase** out);
int EtcGetToppler(int n, EnemyBase** out);
int EtcGetDevice(int n, ObjDevice** out);
int EtcGetEm57(int n, EnemyBase** out);
int EtcGetLever(int n, EnemyBase** out);
int EtcGetGate(int n, EnemyBase** out);
int EtcGetEm58(int n, EnemyBase** out);
int EtcGetBreakProp(int n, EnemyBase** out);
// EtcGetAnyUnit: the vault panel, item box, door, object 0x57, toppler or explosive of
// instance n, tried in that order.

// The room's scenery placements emptied (every soft reset and room load).
void EtcReset();

// The room's placed scenery object n: clear bits of its unit's flags word; whether its unit has no hit
// points left.
void EtcUnitFlagClear(int n, uint32_t mask);
bool EtcUnitDead(int n);

// The vault panel, item box, door, object 0x57, toppler or explosive placed as instance n: 1 with its
// unit, else 0 with null.
int EtcGetAnyUnit(int n, ModelObject** out);

// 1 with the unit when placement instance n is an interactive scenery model, else 0 with null.
class ModelObject;
int EtcIsEm57(int n, ModelObject** out);
