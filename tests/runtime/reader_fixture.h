// A data folder in a temporary directory, a work-memory heap with its areas, the task levels and a
// fresh reader: what the reader, link-file and data-control tests run on. Frames are real task passes
// followed by the reader's service, as in the frame loop.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console/c_task.h"
#include "console/sys_assert.h"
#include "console/sys_memory.h"
#include "dwr/dwr_temp_tree.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/aram.h"
#include "prog/runtime/reader/datactrl.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/states/ps2scheduler.h"

namespace reader_test {

inline std::vector<std::string>& Asserts() {
  static std::vector<std::string> list;
  return list;
}

inline int RecordAssert(const char*, const char* text) {
  Asserts().emplace_back(text);
  return 5;  // ignore
}

inline std::string Bytes(size_t n, uint8_t seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7);
  return s;
}

class ReaderTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kRegion = 0x1000000;  // 16 MB

  void SetUp() override {
    Asserts().clear();
    SysAssertSetHandler(RecordAssert);
    region_ = static_cast<uint8_t*>(std::aligned_alloc(64, kRegion));
    ASSERT_EQ(SysHeapInit(region_, kRegion), 1);
    MemSystemClear();
    MemBootMap();
    WorkRecordsClear();
    TaskInit();
    DvdInit();
    DataCtrlInit();
    AuxMemorySetSize(AUX_MEMORY_SIZE_DEFAULT);
    base_ = std::make_unique<DwrBaseScope>(tree_.Root());
  }

  void TearDown() override {
    DvdStop();
    DataCtrlInit();
    TaskSchedulerShutdown();
    base_.reset();
    MemSystemClear();
    SysHeapReset();
    std::free(region_);
    SysAssertSetHandler(nullptr);
  }

  // One frame: the task pass, then the reader's service.
  static void Frame() {
    TaskRunFrame();
    DvdService();
  }

  // Frames until the id answers something other than 0 (at most `limit`); the answer.
  static int PollUntilDone(int id, uint32_t* mainBytes = nullptr, void** data = nullptr, int limit = 200) {
    for (int frame = 0; frame < limit; ++frame) {
      const int answer = DvdPoll(id, mainBytes, nullptr, data);
      if (answer != DVD_PENDING) return answer;
      Frame();
    }
    return DVD_PENDING;
  }

  void File(const std::string& relative, const std::string& content) const { tree_.File(relative, content); }

  DwrTempTree tree_;
  std::unique_ptr<DwrBaseScope> base_;
  uint8_t* region_ = nullptr;
};

}  // namespace reader_test
