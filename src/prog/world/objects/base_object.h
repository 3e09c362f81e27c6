// The root of every object of the game world: BaseObject (a flags word with the liveness bits and the
// link of its pool's live list) and FrameObject (a coordinate frame: world and local matrix, position,
// Euler rotation, scale). Objects are never freed one by one: they live in UnitPool slots or static
// records, and destroying one leaves the storage in place with the liveness bits cleared.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

// The flags word bits the world core defines (subclasses use further bits of their own).
enum : uint32_t {
  UNIT_LIVE = 0x1,
  UNIT_DATA_BOUND = 0x2,       // model data bound (ModelSetData), cleared by ModelRelease
  UNIT_SKELETON = 0x4,         // skeleton built together with UNIT_DATA_BOUND
  UNIT_ROOM_LIT = 0x10,        // the per-model light set-up applies (model kind 0)
  UNIT_ACTIVE = 0x20,          // room objects: updated
  UNIT_DELETE_REQUESTED = 0x200,
  UNIT_DELETING = 0x400,
  UNIT_PAUSE_RUNNER = 0x800,   // keeps running while the world pause holds
  UNIT_FIXED_BOUND = 0x1000,   // drawn with the fixed bounding radius 999999
  UNIT_PARTS_IN_ARRAY = 0x2000,  // the parts occupy consecutive part-pool slots

  UNIT_LIVENESS_MASK = UNIT_LIVE | UNIT_DELETE_REQUESTED,
  UNIT_IN_USE_MASK = UNIT_LIVE | UNIT_DELETE_REQUESTED | UNIT_DELETING,
};

class BaseObject {
 public:
  BaseObject() = default;
  explicit BaseObject(uint32_t initialFlags) : flags(initialFlags) {}
  // Every destructor of the chain ends here: the liveness bits are cleared, nothing is freed.
  virtual ~BaseObject() { flags &= ~UNIT_IN_USE_MASK; }
  // Two operations kept empty in every class.
  virtual void Reserved1(uintptr_t) {}
  virtual void Reserved2(uintptr_t) {}

  uint32_t flags = 0;
  // Stamped by the pool at every construction in a slot (never 0 for a built unit), so a holder of
  // the unit's address can tell the unit it took from a later one built in the same slot.
  uint32_t slotSerial = 0;
  BaseObject* next = nullptr;  // the owning pool's live list
};
static_assert(sizeof(BaseObject) == 24, "the slot serial sits in the padding after the flags word");

// Live while bit 0x1 is set and 0x200 clear.
inline bool UnitIsLive(const BaseObject* unit) { return (unit->flags & UNIT_LIVENESS_MASK) == UNIT_LIVE; }
// A pool slot is free while none of 0x1, 0x200 and 0x400 is set.
inline bool UnitSlotIsFree(const BaseObject* unit) { return (unit->flags & UNIT_IN_USE_MASK) == 0; }

// The destroy operation of a unit in a pool slot: runs its destructor chain and leaves a root object
// in the storage whose flags are the unit's without the liveness bits.
void UnitDestroy(BaseObject* unit);

class FrameObject : public BaseObject {
 public:
  FrameObject();
  // The matrix update operation: a plain frame refreshes its own matrix, a model its whole skeleton.
  virtual void MatrixUpdate() { CalcMatrix(); }
  // local = S(scale) x rotation (X, then Y, then Z) with the position as translation; world = local.
  void CalcMatrix();

  // The position and the rotation share the first cache line with the flags and the live-list link:
  // the push-apart reads them of every member of a pool for every unit that pushes.
  Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};    // of a part: relative to its parent joint
  Vec4 rotation{0.0f, 0.0f, 0.0f, 0.0f};    // Euler x, y, z in radians; y is the yaw
  Mtx44 world;
  Mtx44 local;
  Vec4 jointWorld{0.0f, 0.0f, 0.0f, 1.0f};  // of a part: its joint's world position
  Vec4 jointPrev{0.0f, 0.0f, 0.0f, 1.0f};   // at the previous ModelStorePrevPos
  Vec4 jointOlder{0.0f, 0.0f, 0.0f, 1.0f};  // the one before
  Vec4 scale{1.0f, 1.0f, 1.0f, 1.0f};
  Vec4 accScale{1.0f, 1.0f, 1.0f, 1.0f};    // of a part: the scales from the model down to it
  FrameObject* parent = nullptr;
};

// Whether B (or the point) lies within +-halfAngle of A's yaw.
bool UnitIsFacing(const FrameObject* a, const FrameObject* b, float halfAngle);
bool UnitIsFacingPoint(const FrameObject* a, const Vec4* point, float halfAngle);
// position += offset turned by the object's rotation.
void ModelMoveLocal(FrameObject* object, const Vec4* offset);
