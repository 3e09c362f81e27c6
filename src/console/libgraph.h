// The console graphics services kept here: the double-buffered packet buffer, the register-word
// packing and the display-mode queries.
#pragma once

#include <cstdint>

enum : uint32_t {
  PACKET_BUFFER_SIZE = 2048,
  PACKET_HALF_SIZE = 1024,  // 64 quadwords
  PACKET_QUADWORD = 16,
};

// The frame-parity word (bit 0) that selects the half; bound by the runtime. Unbound means half 0.
void PacketParityWordBind(const uint32_t* parityWord);

// Allocates the 2,048-byte buffer from the process heap (once; a second call keeps the buffer) and puts
// the cursor at its start.
void PacketBufferCreate();
// The cursor := the start of the half selected by the frame parity.
void PacketBufferBegin();
// Returns the cursor and advances it by n quadwords. A request that would run past the end of the
// buffer returns null and leaves the cursor where it is; so does a buffer never created.
void* PacketAlloc(uint32_t n);
void* PacketCursorGet();
void PacketCursorSet(void* cursor);
// Zeroes the next 24 quadwords at the cursor and advances it (nothing when they do not fit).
void PacketClear24();
// The start of the buffer (half 0), or null before PacketBufferCreate.
uint8_t* PacketBufferStart();

// ((c << 5 | b | 0x1C) << 26) | a.
uint64_t GsRegisterPack(uint64_t a, uint64_t b, uint64_t c);

// The two display-mode queries of the colour state set-up: 6 and 8.
int SysDisplayModeQuery();
int SysDisplayFormatQuery();
