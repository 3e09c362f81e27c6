#include "prog/runtime/reader/aram.h"

#include <cstring>
#include <memory>

#include "console/sys_assert.h"

namespace {

std::unique_ptr<uint8_t[]> g_auxMemory;
uint32_t g_auxSize = AUX_MEMORY_SIZE_DEFAULT;

enum : uint32_t { SLOT_FREE = 0, SLOT_POSTED = 1, SLOT_DONE = 0x4000000u };

struct AramSlot {
  uint32_t state;
  uint32_t direction;
  uint8_t* main;
  uint32_t aux;
  uint32_t size;
  int next;  // waiting list link, -1 at the end
  AramTransfer transfer;
};

AramSlot g_slots[ARAM_QUEUE_SLOTS];
int g_current = -1;
int g_waiting = -1;

bool RangeValid(uint32_t address, uint32_t size) {
  if (address < AUX_MEMORY_BASE) return false;
  const uint64_t end = uint64_t{address} + size;
  return end <= uint64_t{AUX_MEMORY_BASE} + g_auxSize;
}

void SlotDone(AramTransfer* transfer) {
  AramSlot* slot = static_cast<AramSlot*>(transfer->owner);
  slot->state |= SLOT_DONE;
  if (g_current == slot - g_slots) g_current = -1;
}

void Start(int index) {
  AramSlot& s = g_slots[index];
  g_current = index;
  AramPost(&s.transfer, &s, s.direction, 1, s.main, s.aux, s.size, SlotDone);
}

void SlotFree(int index) { g_slots[index] = AramSlot{SLOT_FREE, 0, nullptr, 0, 0, -1, {}}; }

bool Unlink(int index) {
  for (int* link = &g_waiting; *link >= 0; link = &g_slots[*link].next) {
    if (*link != index) continue;
    *link = g_slots[index].next;
    return true;
  }
  return false;
}

}  // namespace

void AuxMemorySetSize(uint32_t size) {
  g_auxMemory.reset();
  g_auxSize = size;
}

uint32_t AuxMemoryEnd() { return AUX_MEMORY_BASE + g_auxSize; }

uint8_t* AuxMemoryAt(uint32_t address, uint32_t size) {
  if (!RangeValid(address, size)) return nullptr;
  if (!g_auxMemory) g_auxMemory = std::make_unique<uint8_t[]>(g_auxSize);  // zero-filled
  return g_auxMemory.get() + (address - AUX_MEMORY_BASE);
}

AramTransfer* AramPost(AramTransfer* transfer, void* owner, uint32_t direction, uint32_t priority,
                       uint8_t* main, uint32_t aux, uint32_t size, AramDone done) {
  *transfer = AramTransfer{owner, direction, priority, main, aux, size, done, 0};
  uint8_t* auxBytes = AuxMemoryAt(aux, size);
  if (!auxBytes || (!main && size)) {
    transfer->failed = 1;
  } else if (size) {
    if (direction == ARAM_TO_AUX)
      std::memmove(auxBytes, main, size);
    else
      std::memmove(main, auxBytes, size);
  }
  if (done) done(transfer);
  return transfer;
}

void AramQueueInit() {
  for (int i = 0; i < int{ARAM_QUEUE_SLOTS}; ++i) SlotFree(i);
  g_current = -1;
  g_waiting = -1;
}

int AramQueuePost(uint32_t direction, uint8_t* main, uint32_t aux, uint32_t size, bool immediate) {
  if (!RangeValid(aux, size) || !main) {
    SysLogPrint("ARAM: transfer outside auxiliary memory\n");
    return -1;
  }
  int index = 0;
  while (index < int{ARAM_QUEUE_SLOTS} && g_slots[index].state != SLOT_FREE) ++index;
  if (index == int{ARAM_QUEUE_SLOTS}) {
    SysLogPrint("No ARAM Queue\n");
    return -1;
  }
  AramSlot& s = g_slots[index];
  s = AramSlot{SLOT_POSTED, direction, main, aux, size, -1, {}};
  if (immediate) {
    const int saved = g_current;
    Start(index);
    g_current = saved;
    SlotFree(index);
    return index;
  }
  int* link = &g_waiting;
  while (*link >= 0) link = &g_slots[*link].next;
  *link = index;
  return index;
}

void AramQueueService() {
  if (g_current >= 0 || g_waiting < 0) return;
  const int index = g_waiting;
  g_waiting = g_slots[index].next;
  g_slots[index].next = -1;
  Start(index);
}

bool AramQueuePoll(int slot) {
  if (slot < 0 || slot >= int{ARAM_QUEUE_SLOTS}) return true;
  AramSlot& s = g_slots[slot];
  if (s.state == SLOT_FREE) return true;
  if (!(s.state & SLOT_DONE)) return false;
  SlotFree(slot);
  return true;
}

bool AramQueueCancel(int slot) {
  if (slot < 0 || slot >= int{ARAM_QUEUE_SLOTS}) return false;
  if (slot == g_current) {
    // Transfers complete within their start, so the current one is already done.
    g_current = -1;
    SlotFree(slot);
    return true;
  }
  if (!Unlink(slot)) {
    if (g_slots[slot].state & SLOT_DONE) {
      SlotFree(slot);
      return true;
    }
    return false;
  }
  SlotFree(slot);
  return true;
}

void AramQueueFlush() {
  if (g_current >= 0) SlotFree(g_current);
  g_current = -1;
  while (g_waiting >= 0) {
    const int next = g_slots[g_waiting].next;
    SlotFree(g_waiting);
    g_waiting = next;
  }
}

int AramQueueInUse() {
  int n = 0;
  for (const AramSlot& s : g_slots) n += s.state != SLOT_FREE;
  return n;
}
