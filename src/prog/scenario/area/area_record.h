// The trigger-area system's records, shared by the area pass (area.cpp), the kind handlers
// (area_handlers.cpp) and the item areas (area_items.cpp): the side record of each entry, the one
// AreaSystem, and the little-endian field accessors of the entry bytes.
#pragma once

#include <bit>
#include <cstdint>
#include <deque>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "prog/runtime/memory/vecmath.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/scenario/area/area.h"
#include "prog/world/areas/area_shape.h"

class HitObject;

// A unit held by an area: answered only while it is live and still the unit the area took.
struct AreaUnitRef {
  ModelObject* unit = nullptr;
  uint32_t serial = 0;
  void Set(ModelObject* u);
  ModelObject* Get() const;
};

enum : uint32_t { AREA_PRESENCE_SLOTS = 16 };

// What the system keeps beside an entry's bytes.
struct AreaRecord {
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  AreaRecord* next = nullptr;  // in its bucket
  uint8_t bucket = 0;          // the priority it was pushed with
  uint8_t idBias = 0;          // AREA_ITEM_ID_BIAS for "ITA" entries
  bool linked = false;
  bool runtime = false;        // the bytes came from the room's memory area
  TaskEntry callback = nullptr;
  TaskEntry exitHook = nullptr;     // doors (AreaSetDoorHook)
  TaskEntry partnerHook = nullptr;  // partner points (AreaSetPartnerHook)
  AreaUnitRef unit;                 // the attached unit
  AreaUnitRef pickup;               // item areas: the pickup unit
  AreaUnitRef setAside;             // items 149 and 151: their own pickup unit during the dialogue
  AreaUnitRef statusUnit;           // unit-status areas made on a unit
  HitObject* walls[2] = {};         // wall areas: main and enemy-only system
  bool wallsPresent = false;
  ModelObject* presence[AREA_PRESENCE_SLOTS] = {};  // presence areas: this frame's units
  int partnerCountdown = 0;         // partner points' step 3
  void* dialogueData[2] = {};       // item areas: the pickup-screen model's two files
  float fallSpeed = 0.0f;           // item areas: a falling pickup's speed
  AreaShape passShape{};            // the world shape, decoded once per pass (stamp 0: none)
  uint32_t passStamp = 0;
  bool breakSounded = false;        // item areas: the prop's break sound has played
  int16_t etcLink = -1;             // AreaLinkEtc: the scenery instance it waits on, -1 none
  uint8_t etcLinkMode = 0;
};

// One dropped-item pair of an enemy that carries a recorded item, and one delayed free.
struct AreaDropPair {
  AreaUnitRef unit;
  int16_t record = -1;
};
struct AreaDelayedFree {
  int countdown = 0;
  void* blocks[2] = {};
};

enum : uint32_t { AREA_DROP_PAIRS = 16, AREA_DELAYED_FREES = 8 };

struct AreaSystem {
  uint8_t* aev = nullptr;
  uint8_t* ita = nullptr;
  uint32_t touched[AREA_IDS / 32] = {};
  uint32_t triggered[AREA_IDS / 32] = {};
  AreaRecord* buckets[AREA_PRIORITIES] = {};
  std::deque<AreaRecord> records;      // stable addresses
  std::vector<AreaRecord*> spare;      // records of removed run-time areas
  std::vector<uint32_t> contact;       // the character pool's area-contact words, by slot
  uint32_t latch = 0;
  uint32_t savedGameFlags = 0;
  uint8_t partnerBusy = 0;
  const uint8_t* lookTarget = nullptr;  // kind data of a look area, or the player-based record
  AreaRecord* lookArea = nullptr;
  float playerLook[8] = {};             // the player-based look record: x, y, z, w, yaw
  AreaDropPair dropPairs[AREA_DROP_PAIRS];
  AreaDelayedFree delayed[AREA_DELAYED_FREES];
};
extern AreaSystem g_AreaSystem;

// ---- Entry fields -------------------------------------------------------------------------------------
inline uint8_t AreaU8(const AreaRecord* a, uint32_t at) { return a->bytes[at]; }
inline void AreaSetU8(AreaRecord* a, uint32_t at, uint8_t v) { a->bytes[at] = v; }
inline int8_t AreaS8(const AreaRecord* a, uint32_t at) { return static_cast<int8_t>(a->bytes[at]); }
inline uint16_t AreaU16(const AreaRecord* a, uint32_t at) { return DwrLoadLE16(a->bytes + at); }
inline int16_t AreaS16(const AreaRecord* a, uint32_t at) { return static_cast<int16_t>(DwrLoadLE16(a->bytes + at)); }
inline void AreaSetU16(AreaRecord* a, uint32_t at, uint16_t v) { DwrStoreLE16(a->bytes + at, v); }
inline uint32_t AreaU32(const AreaRecord* a, uint32_t at) { return DwrLoadLE32(a->bytes + at); }
inline void AreaSetU32(AreaRecord* a, uint32_t at, uint32_t v) { DwrStoreLE32(a->bytes + at, v); }
inline float AreaF32(const AreaRecord* a, uint32_t at) { return std::bit_cast<float>(DwrLoadLE32(a->bytes + at)); }
inline void AreaSetF32(AreaRecord* a, uint32_t at, float v) { DwrStoreLE32(a->bytes + at, std::bit_cast<uint32_t>(v)); }
inline Vec4 AreaVec(const AreaRecord* a, uint32_t at) {
  return Vec4{AreaF32(a, at), AreaF32(a, at + 4), AreaF32(a, at + 8), AreaF32(a, at + 12)};
}
inline void AreaSetVec3(AreaRecord* a, uint32_t at, const Vec4& v) {
  AreaSetF32(a, at, v.x), AreaSetF32(a, at + 4, v.y), AreaSetF32(a, at + 8, v.z);
}

// A float truncated toward zero into [low, high] (NaN gives 0), and a coordinate in a unit's space.
inline int32_t AreaTruncate(float v, int32_t low, int32_t high) {
  if (!(v == v)) return 0;
  if (v <= static_cast<float>(low)) return low;
  if (v >= static_cast<float>(high)) return high;
  return static_cast<int32_t>(v);
}
inline uint16_t AreaS16Bits(float v) { return static_cast<uint16_t>(static_cast<int16_t>(AreaTruncate(v, -32768, 32767))); }
inline float AreaToLocal(float v, float origin, float scale) { return scale == 0.0f ? 0.0f : (v - origin) / scale; }

inline uint8_t AreaKindOf(const AreaRecord* a) { return a->bytes[AREA_KIND]; }
inline bool AreaEnabled(const AreaRecord* a) { return a->bytes[AREA_STATE] & AREA_ENABLED; }
inline int AreaIdOf(const AreaRecord* a) { return (a->bytes[AREA_ID] + a->idBias) & 0xFF; }
AreaShape AreaShapeOf(const AreaRecord* a);
void AreaShapeStore(AreaRecord* a, const AreaShape& shape);

// A record as a task argument: its index among the system's records, and back (null for an index that
// names no live record).
uint32_t AreaRecordIndex(const AreaRecord* a);
AreaRecord* AreaRecordAt(uint32_t index);

// ---- Shared steps ------------------------------------------------------------------------------------
// Sets or clears the enabled bit with its side effects (an item area's pickup, a wall area's walls).
void AreaSwitch(AreaRecord* a, bool on);
// The area's shape in the world: moved by its attached unit's matrix (translation only with state bit 3).
AreaShape AreaWorldShape(const AreaRecord* a);
// The same, decoded once per area pass (units do not move during the pass; a shape written since is
// decoded again).
const AreaShape& AreaPassShape(AreaRecord* a);
// The facing direction in radians (the attached unit's yaw added unless translation only).
float AreaFacing(const AreaRecord* a);
// A new run-time area of the size (zero-filled, id, state bits 0x07), pushed onto its bucket; null when
// no memory or no id is left.
// The lowest id 0 to 255 that no area of the list carries, or -1 when all are taken.
int AreaCountFreeId();
AreaRecord* AreaNew(uint32_t size, uint8_t kind, uint8_t priority);
// Unlinks the area and frees a run-time area's bytes.
void AreaUnlinkFree(AreaRecord* a);
// Sets bit 0 of a character's area-contact word.
void AreaUnitContactSet(const ModelObject* unit);
// Whether the character's kill bit is set in the current map area's kill array.
bool AreaSetEntryKilled(int setNumber);
// The character pool's live character with the set number (null when none).
ModelObject* AreaFindBySetNo(int setNumber);
// Standard message window place: window 0 at x 100 and y base minus the message layout's offsets.
int AreaMessageY(int base);
// The area's handler by the kind table; 1 when it took over the frame.
int AreaDispatchRun(AreaRecord* a, ModelObject* unit, uint8_t kind);
bool AreaDispatchExclusive(uint8_t kind);
// The dispatch kind: 2 when a callback is attached, else the area's kind.
uint8_t AreaDispatchKind(const AreaRecord* a);
