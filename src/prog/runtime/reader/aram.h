// Auxiliary memory and its transfer queue. Auxiliary memory is a buffer of its own, addressed by
// numbers from AUX_MEMORY_BASE on (0 is never an address, so 0 means none); data get there and back
// only by transfers, each of which copies exactly its size and completes within the call that starts
// it.
#pragma once

#include <cstdint>

// An address in auxiliary memory: a number, never a host pointer.
using AuxAddress = uint32_t;

enum : uint32_t {
  AUX_MEMORY_BASE = 0x10000,
  AUX_MEMORY_SIZE_DEFAULT = 0x1000000,  // 16 MB
  ARAM_QUEUE_SLOTS = 16,
  ARAM_TO_AUX = 0,   // main memory to auxiliary memory
  ARAM_TO_MAIN = 1,  // auxiliary memory to main memory
};

// Sets the size of auxiliary memory (drops its contents); the default until then.
void AuxMemorySetSize(uint32_t size);
// One past the last auxiliary address.
uint32_t AuxMemoryEnd();
// The bytes of [address, address + size), or null unless the range lies inside auxiliary memory.
uint8_t* AuxMemoryAt(uint32_t address, uint32_t size);

// One transfer: where it goes, and the routine that runs when it is done.
struct AramTransfer;
using AramDone = void (*)(AramTransfer* transfer);
struct AramTransfer {
  void* owner;
  uint32_t direction;  // ARAM_TO_AUX or ARAM_TO_MAIN
  uint32_t priority;
  uint8_t* main;       // the main-memory side
  uint32_t aux;        // the auxiliary side
  uint32_t size;
  AramDone done;
  uint8_t failed;      // 1 when the auxiliary range lay outside auxiliary memory (nothing moved)
};

// Fills the descriptor and carries the transfer out; the completion routine (when given) runs before
// the call returns. Returns the descriptor.
AramTransfer* AramPost(AramTransfer* transfer, void* owner, uint32_t direction, uint32_t priority,
                       uint8_t* main, uint32_t aux, uint32_t size, AramDone done);

// The queue of 16 transfer slots: one current transfer and a list of waiting ones, started one at a
// time by AramQueueService (the reader's per-frame service).
void AramQueueInit();
// Returns the slot, or -1 when all 16 are in use or the auxiliary range is outside auxiliary memory.
// With `immediate` the transfer runs at once and its slot is free again on return.
int AramQueuePost(uint32_t direction, uint8_t* main, uint32_t aux, uint32_t size, bool immediate);
// Starts the first waiting transfer when none is current.
void AramQueueService();
// True when the slot is free or done (a done slot is freed), false while it waits.
bool AramQueuePoll(int slot);
// Drops a waiting transfer or finishes the current one; false when the slot is neither.
bool AramQueueCancel(int slot);
// Finishes the current transfer and drops every waiting one.
void AramQueueFlush();
// Slots in use (posted, not yet polled free).
int AramQueueInUse();
