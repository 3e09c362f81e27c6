// The scenario engine's data files (the builders of data_packs.h and tag_file.h) and a fixture that
// runs code inside a task on the reader test's work memory and data folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "console/c_task.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "runtime/reader_fixture.h"
#include "scenario/data_packs.h"

namespace scenario_test {

// The reader fixture with a way to run code as the root task (level 0), frame by frame.
class ScenarioTest : public reader_test::ReaderTest {
 protected:
  // Runs `body` inside a task; false when it did not end within `limit` frames.
  bool RunInTask(std::function<void()> body, int limit = 400) {
    Body() = std::move(body);
    Done() = false;
    TaskCreate(0, Entry, 0);
    for (int frame = 0; frame < limit && !Done(); ++frame) Frame();
    return Done();
  }
  void Put(const std::string& relative, const Bytes& bytes) const { File(relative, Text(bytes)); }

 private:
  static std::function<void()>& Body() {
    static std::function<void()> body;
    return body;
  }
  static bool& Done() {
    static bool done = false;
    return done;
  }
  static void Entry(uint32_t) {
    Body()();
    Done() = true;
    TaskExit();
  }
};

}  // namespace scenario_test
