/*
 * Keeps auxiliary memory as one heap buffer, made on first use, and carries transfers out as plain
 * copies to or from it. AramPost gets its pointer from AuxMemoryAt, whose range check bounds each
 * copy.
 */
#include "prog/runtime/reader/aram.h"

#include <cstring>
#include <memory>


namespace {

std::unique_ptr<uint8_t[]> g_auxMemory;
uint32_t g_auxSize = AUX_MEMORY_SIZE_DEFAULT;

bool RangeValid(uint32_t address, uint32_t size) {
  if (address < AUX_MEMORY_BASE) return false;
  // The sum is taken in 64 bits: in 32, 0xFFFFFFF0 + 0x20 would wrap to 0x10 and pass.
  const uint64_t end = uint64_t{address} + size;
  return end <= uint64_t{AUX_MEMORY_BASE} + g_auxSize;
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
  // Runs after a failed transfer too, so `failed` must be set before it.
  if (done) done(transfer);
  return transfer;
}
