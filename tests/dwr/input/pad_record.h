// The pad library's 32-byte record as the game reads it: one tick's sample of the null platform, then
// the record preset (buttons all up, sticks centred) and filled by the pad read.
#pragma once

#include <cstdint>

#include "dwr/input/dwr_keyconfig.h"
#include "null_platform.h"

struct PadRecord {
  void Read() {
    NullPlatformSample();
    for (uint8_t& b : record_) b = 0;
    record_[2] = record_[3] = 0xFF;
    for (int i = 4; i < 8; ++i) record_[i] = 128;
    DwrPadRead(record_);
  }
  // The pressed buttons (the record holds them active low, high byte first).
  uint16_t Buttons() const { return static_cast<uint16_t>(~(record_[2] << 8 | record_[3])); }
  uint8_t record_[32];
};
