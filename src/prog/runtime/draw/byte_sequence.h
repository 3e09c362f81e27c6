// Byte strings with end codes: the looping byte sequences of the light animations, and the length of
// a 0xFF-terminated string.
#pragma once

#include <cstdint>

enum : uint32_t { BYTESEQ_STOP_AT_END = 0x1, BYTESEQ_INVERT = 0x2, BYTESEQ_END_ABOVE = 200 };

struct ByteSequence {
  const uint8_t* start;
  const uint8_t* cursor;
  const uint8_t* end;  // one past the data: reaching it counts as the end code
  uint32_t flags;
};

int ByteSequenceInit(ByteSequence* s, const uint8_t* data, uint32_t length, uint32_t flags);
// The next value: a byte above 200 ends the sequence; with STOP_AT_END it is answered again and
// again, otherwise the sequence starts over. INVERT answers 200 - value.
int ByteSequenceNext(ByteSequence* s);

// Bytes up to and including the first 0xFF, looking at most at limit bytes (limit when none).
uint32_t ByteStringLength(const uint8_t* bytes, uint32_t limit);
