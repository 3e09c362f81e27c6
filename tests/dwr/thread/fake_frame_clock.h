// A frame clock whose time moves only when it sleeps or when the test says so.
#pragma once

#include <cstdint>
#include <vector>

#include "dwr/thread/dwr_clock.h"

class FakeClock : public DwrFrameClock {
 public:
  uint32_t NowMs() override { return now; }
  void SleepFor(uint32_t ms) override {
    sleeps.push_back(ms);
    now += ms;
  }
  uint32_t now = 0;
  std::vector<uint32_t> sleeps;
};
