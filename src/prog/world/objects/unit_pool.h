// UnitPool: a fixed-capacity buffer of equal-size units (BaseObjects) with a singly linked list of the
// live ones. Every character, room object, model part, model-data node and collision object lives in
// one. A pool instance says how big its units are (the largest class it holds) and builds them in
// Construct; the pool itself reads and writes only a unit's flags word and its live-list link.
//
// Release follows the pool's delete mode:
//   POOL_DELETE_AT_ONCE (0)   the unit is destroyed and its slot free at once;
//   POOL_DELETE_MARKED (1)    flags |= 0x600, destroyed by the next Sweep;
//   POOL_DELETE_DEFERRED (2)  flags |= 0x200, destroyed by the second Sweep after the release.
// Between release and destruction the unit is off the live list and not live, but its storage still
// holds the object, so pointers other units keep for a frame stay safe to test.
//
// A derived pool (the character pool, for example):
//   class MyPool : public UnitPool {
//    public:
//     MyPool() : UnitPool(sizeof(MyUnit), POOL_DELETE_DEFERRED) {}
//     int Construct(void* slot, uintptr_t argument) override { new (slot) MyUnit(argument); return 1; }
//   };
// Units are never moved: an address is stable from creation to destruction.
#pragma once

#include <cstdint>
#include <vector>

#include "prog/world/objects/base_object.h"

enum : uint8_t { POOL_DELETE_AT_ONCE = 0, POOL_DELETE_MARKED = 1, POOL_DELETE_DEFERRED = 2 };

class UnitPool {
 public:
  UnitPool(uint32_t unitSize, uint8_t deleteMode);
  virtual ~UnitPool() = default;
  UnitPool(const UnitPool&) = delete;
  UnitPool& operator=(const UnitPool&) = delete;

  // ---- Operations a pool instance may replace ----
  // The unit buffer: from the current memory area, 16-byte aligned, and back to it.
  virtual void* AllocArray(uint32_t bytes);
  virtual void FreeArray(void* buffer);
  // Fills a unit with zero bytes before it is constructed.
  virtual void ClearSlot(void* unit, uint32_t size);
  // After a successful construction; empty.
  virtual void OnCreate(BaseObject*) {}
  // By the delete mode (above). 0 for a pointer that is not valid (SysIsValidPtr), else 1.
  virtual int Release(BaseObject* unit);
  // Builds the unit's class in the cleared slot (placement new); non-zero on success.
  virtual int Construct(void* slot, uintptr_t argument) = 0;
  // Links unit to next in a run made by CreateRun (the part chain of a model's parts); empty.
  virtual void LinkRun(BaseObject*, BaseObject*) {}

  // Frees the old buffer (if any, unless its memory area was freed whole since: then it is gone and
  // its address may be another block's) and allocates capacity units, cleared; the live list starts
  // empty. A buffer that cannot be had leaves the pool with capacity 0.
  void Init(uint32_t capacity);
  // Forgets the buffer without freeing it (it belonged to the previous room's memory area).
  void Forget();
  // The first free unit from the front, cleared, constructed and pushed at the head of the live list;
  // null when none is free or the construction refused (the unit then stays free).
  BaseObject* Create(uintptr_t argument);
  // The same searching from the last unit, appended at the end of the live list.
  BaseObject* CreateFromEnd(uintptr_t argument);
  // The unit at index when it is free; null otherwise or for an index past the capacity.
  BaseObject* CreateAt(uintptr_t argument, uint32_t index);
  // count consecutive free units, each created with argument 0 and linked to the next (LinkRun); the
  // first. The last two possible runs are never used; null when no run can be had.
  BaseObject* CreateRun(uint32_t count);
  // Completes deferred releases: a unit with 0x400 is destroyed (its slot free), one with 0x200 gets
  // 0x400. Run once per frame before the units are updated.
  void Sweep();

  // The unit at index; null past the capacity.
  BaseObject* UnitAt(uint32_t index) const;
  BaseObject* LiveHead() const { return liveHead_; }
  // Whether the pointer is the start of one of this pool's units; its index then.
  bool Holds(const void* unit, uint32_t* index = nullptr) const;

  uint32_t Capacity() const { return capacity_; }
  uint32_t UnitSize() const { return unitSize_; }
  uint8_t DeleteMode() const { return deleteMode_; }
  void SetDeleteMode(uint8_t mode) { deleteMode_ = mode; }

 protected:
  // Releases by the delete mode without the validity test (the default Release's steps 2 and 3).
  void ReleaseByMode(BaseObject* unit);

 private:
  BaseObject* Slot(uint32_t index) const;
  // Clears, constructs and links the free unit at index; null when the construction refused.
  BaseObject* Build(uint32_t index, uintptr_t argument, bool atEnd);
  void Unlink(BaseObject* unit);
  // Rebuilds the link records from the live list itself.
  void ResyncLinks();

  // Beside the live list (the units' next links): per slot, whether it is on the list and its
  // predecessor there, so that appending and unlinking need no walk.
  struct SlotLink {
    BaseObject* prev = nullptr;
    bool linked = false;
  };

  uint8_t* buffer_ = nullptr;
  int bufferHeap_ = -1;        // the heap that recorded the buffer (MEM_HEAP_NOT_FOUND: none)
  uint32_t bufferHeapMark_ = 0;  // that heap's bulk-free mark when the buffer was taken
  uint32_t capacity_ = 0;
  uint32_t unitSize_;
  uint8_t deleteMode_;
  BaseObject* liveHead_ = nullptr;
  BaseObject* liveTail_ = nullptr;
  std::vector<SlotLink> links_;  // one per slot
};
