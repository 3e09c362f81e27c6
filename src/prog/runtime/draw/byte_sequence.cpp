/*
 * Steps through a byte table, looping or holding at its end mark, and measures strings ended by
 * 0xFF. ByteSequenceInit must come first and keeps only pointers to the data.
 */
#include "prog/runtime/draw/byte_sequence.h"

int ByteSequenceInit(ByteSequence* s, const uint8_t* data, uint32_t length, uint32_t flags) {
  s->start = data;
  s->cursor = data;
  s->end = data + length;
  s->flags = flags;
  return 1;
}

int ByteSequenceNext(ByteSequence* s) {
  constexpr uint8_t kEnd = 0xFF;
  auto at = [s](const uint8_t* p) { return p < s->end ? *p : kEnd; };
  int v = at(s->cursor);
  if (v > static_cast<int>(BYTESEQ_END_ABOVE)) {
    // The cursor stays put, so later calls return the same mark, not inverted.
    if (s->flags & BYTESEQ_STOP_AT_END) return v;
    s->cursor = s->start;
    v = at(s->cursor);
  }
  if (s->cursor < s->end) ++s->cursor;
  return (s->flags & BYTESEQ_INVERT) ? static_cast<int>(BYTESEQ_END_ABOVE) - v : v;
}

// The 0xFF is counted too.
uint32_t ByteStringLength(const uint8_t* bytes, uint32_t limit) {
  for (uint32_t i = 0; i < limit; ++i)
    if (bytes[i] == 0xFF) return i + 1;
  return limit;
}
