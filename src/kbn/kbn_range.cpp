/*
 * Settles the range encoder's carries as bytes leave low_, ends its stream, and raises the
 * decoder's error for a stream that is too short.
 */
#include "kbn/kbn_range.h"

#include "kbn/kbn_exception.h"

void KbnRangeEncoder::Shift() {
  if (low_ < 0x7F800000u) {
    out_.push_back(static_cast<uint8_t>(buffer_));
    if (pending_ != 0) out_.insert(out_.end(), pending_, 0xFF);
    pending_ = 0;
    buffer_ = low_ >> kRangeShift;
  } else if (low_ >= kRangeTop) {
    // The carry adds 1 to the held byte and rolls the waiting 0xFF bytes over to 0x00.
    out_.push_back(static_cast<uint8_t>(buffer_ + 1));
    if (pending_ != 0) out_.insert(out_.end(), pending_, 0x00);
    pending_ = 0;
    buffer_ = low_ >> kRangeShift;
  } else {
    ++pending_;  // a 0xFF byte that may still take a carry
  }
  low_ = (low_ & (kRangeBottom - 1)) << 8;
  range_ <<= 8;
}

void KbnRangeEncoder::Flush() {
  Normalize();
  if (low_ >= kRangeTop) {
    out_.push_back(static_cast<uint8_t>(buffer_ + 1));
    out_.insert(out_.end(), pending_, 0x00);
  } else {
    out_.push_back(static_cast<uint8_t>(buffer_));
    out_.insert(out_.end(), pending_, 0xFF);
  }
  pending_ = 0;
  out_.push_back(static_cast<uint8_t>(low_ >> kRangeShift));
  // Padding for the decoder, which reads ahead of the bits it decodes.
  out_.insert(out_.end(), 4, 0xFF);
}

void KbnRangeDecoder::Overrun() {
  throw KbnException(KbnException::kCodeRead, "GCF block: coded stream ends early");
}
