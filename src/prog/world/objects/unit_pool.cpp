#include "prog/world/objects/unit_pool.h"

#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "prog/runtime/memory/main_mem.h"

namespace {

// Units hold 16-byte aligned vectors and matrices.
constexpr uint32_t kUnitAlign = 16;

// One counter for every pool, never reset; 0 is skipped when it wraps.
uint32_t g_slotSerial = 0;
uint32_t NextSlotSerial() {
  if (++g_slotSerial == 0) ++g_slotSerial;
  return g_slotSerial;
}

// Beside every pool's live list (the units' next links): its last unit and, per slot, whether the slot
// is on the list and its predecessor there, so that appending and unlinking need no walk. Kept per
// pool instance, reset by its Init; the last pool asked for is remembered, as one pool is worked at a time.
struct SlotLink {
  BaseObject* prev = nullptr;
  bool linked = false;
};
struct PoolLinks {
  BaseObject* tail = nullptr;
  std::vector<SlotLink> slots;
};

std::unordered_map<const UnitPool*, PoolLinks>& AllLinks() {
  static std::unordered_map<const UnitPool*, PoolLinks> links;
  return links;
}
thread_local const UnitPool* g_lastPool = nullptr;
thread_local PoolLinks* g_lastLinks = nullptr;

PoolLinks& LinksOf(const UnitPool* pool) {
  if (pool != g_lastPool) {
    g_lastLinks = &AllLinks()[pool];
    g_lastPool = pool;
  }
  return *g_lastLinks;
}

uint32_t IndexOf(const UnitPool* pool, const BaseObject* unit) {
  uint32_t index = 0;
  pool->Holds(unit, &index);
  return index;
}

// Rebuilds a pool's link records from its live list itself.
void ResyncLinks(const UnitPool* pool, PoolLinks& links) {
  for (SlotLink& link : links.slots) link = SlotLink{};
  links.tail = nullptr;
  for (BaseObject* unit = pool->LiveHead(); unit; unit = unit->next) {
    links.slots[IndexOf(pool, unit)] = SlotLink{links.tail, true};
    links.tail = unit;
  }
}

}  // namespace

UnitPool::UnitPool(uint32_t unitSize, uint8_t deleteMode)
    : unitSize_((unitSize + kUnitAlign - 1) & ~(kUnitAlign - 1)), deleteMode_(deleteMode) {}

void* UnitPool::AllocArray(uint32_t bytes) { return MemAlloc(bytes, nullptr, 0, 0, MEM_AREA_CURRENT, kUnitAlign); }

void UnitPool::FreeArray(void* buffer) { MemFree(buffer); }

void UnitPool::ClearSlot(void* unit, uint32_t size) { std::memset(unit, 0, size); }

BaseObject* UnitPool::Slot(uint32_t index) const {
  return reinterpret_cast<BaseObject*>(buffer_ + static_cast<size_t>(index) * unitSize_);
}

void UnitPool::Init(uint32_t capacity) {
  if (buffer_ && (bufferHeap_ == MEM_HEAP_NOT_FOUND || HeapBulkFreeMark(bufferHeap_) == bufferHeapMark_))
    FreeArray(buffer_);
  Forget();
  const uint64_t bytes = uint64_t{capacity} * unitSize_;
  if (capacity == 0 || bytes > UINT32_MAX) return;
  buffer_ = static_cast<uint8_t*>(AllocArray(static_cast<uint32_t>(bytes)));
  if (!buffer_) return;
  bufferHeap_ = HeapRecordFind(buffer_);
  bufferHeapMark_ = HeapBulkFreeMark(bufferHeap_);
  capacity_ = capacity;
  PoolLinks& links = LinksOf(this);
  links.tail = nullptr;
  links.slots.assign(capacity, SlotLink{});
  for (uint32_t i = 0; i < capacity; ++i) {
    ClearSlot(Slot(i), unitSize_);
    new (Slot(i)) BaseObject();
  }
}

void UnitPool::Forget() {
  buffer_ = nullptr;
  capacity_ = 0;
  liveHead_ = nullptr;
}

BaseObject* UnitPool::Build(uint32_t index, uintptr_t argument, bool atEnd) {
  BaseObject* slot = Slot(index);
  PoolLinks& links = LinksOf(this);
  // A free slot still on the list (its flags were cleared while it was live) keeps its place; its
  // clearing cuts the list after it, so the records are rebuilt from the list then.
  const bool wasLinked = links.slots[index].linked;
  slot->~BaseObject();
  ClearSlot(slot, unitSize_);
  if (wasLinked) ResyncLinks(this, links);
  if (!Construct(slot, argument)) {
    new (slot) BaseObject();
    if (wasLinked) ResyncLinks(this, LinksOf(this));
    return nullptr;
  }
  BaseObject* unit = slot;
  unit->slotSerial = NextSlotSerial();
  OnCreate(unit);
  // The construction may have made units of other pools.
  PoolLinks& after = LinksOf(this);
  if (wasLinked) ResyncLinks(this, after);
  SlotLink& link = after.slots[index];
  if (link.linked) return unit;
  link.linked = true;
  if (atEnd || !liveHead_) {
    unit->next = nullptr;
    link.prev = after.tail;
    (after.tail ? after.tail->next : liveHead_) = unit;
    after.tail = unit;
  } else {
    unit->next = liveHead_;
    link.prev = nullptr;
    after.slots[IndexOf(this, liveHead_)].prev = unit;
    liveHead_ = unit;
  }
  return unit;
}

BaseObject* UnitPool::Create(uintptr_t argument) {
  for (uint32_t i = 0; i < capacity_; ++i)
    if (UnitSlotIsFree(Slot(i))) return Build(i, argument, false);
  return nullptr;
}

BaseObject* UnitPool::CreateFromEnd(uintptr_t argument) {
  for (uint32_t i = capacity_; i-- > 0;)
    if (UnitSlotIsFree(Slot(i))) return Build(i, argument, true);
  return nullptr;
}

BaseObject* UnitPool::CreateAt(uintptr_t argument, uint32_t index) {
  if (index >= capacity_ || !UnitSlotIsFree(Slot(index))) return nullptr;
  return Build(index, argument, false);
}

BaseObject* UnitPool::CreateRun(uint32_t count) {
  // Start indexes 0 to capacity - count - 2; computed wide so that a count near the capacity cannot
  // wrap the limit.
  const int64_t limit = int64_t{capacity_} - count - 1;
  if (count == 0) return nullptr;
  for (int64_t start = 0; start < limit; ++start) {
    const uint32_t s = static_cast<uint32_t>(start);
    bool free = true;
    for (uint32_t j = 0; j < count && free; ++j) free = UnitSlotIsFree(Slot(s + j));
    if (!free) continue;
    BaseObject* first = nullptr;
    BaseObject* previous = nullptr;
    for (uint32_t j = 0; j < count; ++j) {
      BaseObject* unit = CreateAt(0, s + j);
      if (!unit) {
        // A construction refused: give back what the run took.
        for (uint32_t k = 0; k < j; ++k) Release(Slot(s + k));
        return nullptr;
      }
      if (previous) LinkRun(previous, unit);
      if (!first) first = unit;
      previous = unit;
    }
    return first;
  }
  return nullptr;
}

void UnitPool::Unlink(BaseObject* unit) {
  uint32_t index = 0;
  if (!Holds(unit, &index)) return;
  PoolLinks& links = LinksOf(this);
  if (!links.slots[index].linked) return;
  BaseObject* prev = links.slots[index].prev;
  BaseObject* next = unit->next;
  (prev ? prev->next : liveHead_) = next;
  if (next)
    links.slots[IndexOf(this, next)].prev = prev;
  else
    links.tail = prev;
  links.slots[index] = SlotLink{};
  unit->next = nullptr;
}

void UnitPool::ReleaseByMode(BaseObject* unit) {
  const bool live = UnitIsLive(unit);
  if (live) Unlink(unit);
  switch (deleteMode_) {
    case POOL_DELETE_AT_ONCE:
      if (live) {
        UnitDestroy(unit);
        unit->flags = 0;
      }
      break;
    case POOL_DELETE_MARKED: unit->flags |= UNIT_DELETE_REQUESTED | UNIT_DELETING; break;
    case POOL_DELETE_DEFERRED: unit->flags |= UNIT_DELETE_REQUESTED; break;
    default: break;
  }
}

int UnitPool::Release(BaseObject* unit) {
  if (!SysIsValidPtr(unit)) return 0;
  ReleaseByMode(unit);
  return 1;
}

void UnitPool::Sweep() {
  for (uint32_t i = 0; i < capacity_; ++i) {
    BaseObject* unit = Slot(i);
    if (UnitSlotIsFree(unit)) continue;
    if (unit->flags & UNIT_DELETING) {
      unit->flags = 0;
      UnitDestroy(unit);
    } else if (unit->flags & UNIT_DELETE_REQUESTED) {
      unit->flags |= UNIT_DELETING;
    }
  }
}

BaseObject* UnitPool::UnitAt(uint32_t index) const { return index < capacity_ ? Slot(index) : nullptr; }

bool UnitPool::Holds(const void* unit, uint32_t* index) const {
  const uintptr_t p = reinterpret_cast<uintptr_t>(unit), base = reinterpret_cast<uintptr_t>(buffer_);
  if (!buffer_ || p < base) return false;
  const uintptr_t offset = p - base;
  if (offset % unitSize_ != 0 || offset / unitSize_ >= capacity_) return false;
  if (index) *index = static_cast<uint32_t>(offset / unitSize_);
  return true;
}
