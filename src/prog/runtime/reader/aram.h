// Auxiliary memory and its transfer service. Auxiliary memory is a buffer of its own, addressed by
// numbers from AUX_MEMORY_BASE on (0 is never an address, so 0 means none); data get there and back
// only by transfers, each of which copies exactly its size and completes within the call that starts
// it. The queue of transfer requests is aram_queue.h's.
#pragma once

#include <cstdint>

// An address in auxiliary memory: a number, never a host pointer.
using AuxAddress = uint32_t;

enum : uint32_t {
  AUX_MEMORY_BASE = 0x10000,
  AUX_MEMORY_SIZE_DEFAULT = 0x1000000,  // 16 MB
  ARAM_QUEUE_SLOTS = 16,  // request slots of the transfer queue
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
