#include "prog/world/objects/unit_pool.h"

#include <cstddef>
#include <cstring>
#include <new>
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

uint32_t IndexOf(const UnitPool* pool, const BaseObject* unit) {
  uint32_t index = 0;
  pool->Holds(unit, &index);
  return index;
}

// A slot's live-list link read from its storage: the slot may hold no built object (cleared for a
// construction), and then reads null. The link's place is measured on a built object.
BaseObject* StoredNext(const BaseObject* slot) {
  static const ptrdiff_t nextOffset = [] {
    const BaseObject probe;
    return reinterpret_cast<const uint8_t*>(&probe.next) - reinterpret_cast<const uint8_t*>(&probe);
  }();
  BaseObject* next = nullptr;
  std::memcpy(&next, reinterpret_cast<const uint8_t*>(slot) + nextOffset, sizeof next);
  return next;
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

void UnitPool::ResyncLinks() {
  for (SlotLink& link : links_) link = SlotLink{};
  liveTail_ = nullptr;
  for (BaseObject* unit = liveHead_; unit; unit = StoredNext(unit)) {
    links_[IndexOf(this, unit)] = SlotLink{liveTail_, true};
    liveTail_ = unit;
  }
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
  links_.assign(capacity, SlotLink{});
  for (uint32_t i = 0; i < capacity; ++i) {
    ClearSlot(Slot(i), unitSize_);
    new (Slot(i)) BaseObject();
  }
}

void UnitPool::Forget() {
  buffer_ = nullptr;
  capacity_ = 0;
  liveHead_ = nullptr;
  liveTail_ = nullptr;
  links_.clear();
}

BaseObject* UnitPool::Build(uint32_t index, uintptr_t argument, bool atEnd) {
  BaseObject* slot = Slot(index);
  // A free slot still on the list (its flags were cleared while it was live) keeps its place; its
  // clearing cuts the list after it, so the records are rebuilt from the list then.
  const bool wasLinked = links_[index].linked;
  slot->~BaseObject();
  ClearSlot(slot, unitSize_);
  if (wasLinked) ResyncLinks();
  if (!Construct(slot, argument)) {
    new (slot) BaseObject();
    if (wasLinked) ResyncLinks();
    return nullptr;
  }
  BaseObject* unit = slot;
  unit->slotSerial = NextSlotSerial();
  OnCreate(unit);
  // The construction may have made further units, of this pool too.
  if (wasLinked) ResyncLinks();
  SlotLink& link = links_[index];
  if (link.linked) return unit;
  link.linked = true;
  if (atEnd || !liveHead_) {
    unit->next = nullptr;
    link.prev = liveTail_;
    (liveTail_ ? liveTail_->next : liveHead_) = unit;
    liveTail_ = unit;
  } else {
    unit->next = liveHead_;
    link.prev = nullptr;
    links_[IndexOf(this, liveHead_)].prev = unit;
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
  // Every slot above the last free one is read: code outside the pool frees slots through their
  // flags, so no record of the pool's can vouch for one.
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
  if (!Holds(unit, &index) || !links_[index].linked) return;
  BaseObject* prev = links_[index].prev;
  BaseObject* next = unit->next;
  (prev ? prev->next : liveHead_) = next;
  if (next)
    links_[IndexOf(this, next)].prev = prev;
  else
    liveTail_ = prev;
  links_[index] = SlotLink{};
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
