// Every world test process gets a work-memory heap of its own (the pools and collision systems take
// their buffers from the current memory area) and cleared work records.
#include <gtest/gtest.h>

#include <cstdlib>

#include "console/sys_memory.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"

namespace {

constexpr uint32_t kHeapBytes = 16u << 20;

class WorldEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    region_ = static_cast<uint8_t*>(std::aligned_alloc(64, kHeapBytes));
    SysHeapInit(region_, kHeapBytes);
    MemSystemClear();
    MemBootMap();
    WorkRecordsClear();
  }
  void TearDown() override {
    MemSystemClear();
    SysHeapReset();
    std::free(region_);
  }

 private:
  uint8_t* region_ = nullptr;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new WorldEnvironment);

}  // namespace
