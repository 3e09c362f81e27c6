/*
 * Hands out quadword-sized pieces of one zeroed heap buffer split into two halves.
 * PacketBufferCreate must come first; each PacketBufferBegin then moves the shared cursor to the
 * half picked by the bound parity word, and PacketAlloc moves it on from there.
 */
#include "libgraph.h"

#include <cstdlib>
#include <cstring>

#include "sys_assert.h"

namespace {

const uint32_t* g_parityWord = nullptr;
uint8_t* g_buffer = nullptr;
uint8_t* g_halves[2] = {nullptr, nullptr};
uint8_t* g_cursor = nullptr;

}  // namespace

void PacketParityWordBind(const uint32_t* parityWord) { g_parityWord = parityWord; }

void PacketBufferCreate() {
  if (!g_buffer) g_buffer = static_cast<uint8_t*>(std::calloc(1, PACKET_BUFFER_SIZE));
  if (!g_buffer) {
    SysWarnPrint("packet buffer: no memory\n");
    return;
  }
  g_halves[0] = g_buffer;
  g_halves[1] = g_buffer + PACKET_HALF_SIZE;
  g_cursor = g_buffer;
}

void PacketBufferBegin() {
  const uint32_t parity = g_parityWord ? (*g_parityWord & 1u) : 0u;
  g_cursor = g_halves[parity];
}

void* PacketAlloc(uint32_t n) {
  uint8_t* at = g_cursor;
  if (!at) return nullptr;
  if (g_buffer && at >= g_buffer && at <= g_buffer + PACKET_BUFFER_SIZE) {
    const auto left = static_cast<size_t>(g_buffer + PACKET_BUFFER_SIZE - at);
    // Dividing the space left avoids overflow in n * 16: from the start of half 1, 1,024 bytes are
    // left, so n may be at most 64.
    if (n > left / PACKET_QUADWORD) {
      SysWarnPrint("packet buffer: %u quadwords do not fit\n", n);
      return nullptr;
    }
  }
  g_cursor = at + size_t{n} * PACKET_QUADWORD;
  return at;
}

void* PacketCursorGet() { return g_cursor; }

void PacketCursorSet(void* cursor) { g_cursor = static_cast<uint8_t*>(cursor); }

void PacketClear24() {
  void* at = PacketAlloc(24);
  if (at) std::memset(at, 0, 24 * PACKET_QUADWORD);
}

uint8_t* PacketBufferStart() { return g_buffer; }

// For a = 0, b = 0, c = 1 this is 0x3C << 26 = 0xF0000000.
uint64_t GsRegisterPack(uint64_t a, uint64_t b, uint64_t c) { return ((c << 5 | b | 0x1C) << 26) | a; }

int SysDisplayModeQuery() { return 6; }
int SysDisplayFormatQuery() { return 8; }
