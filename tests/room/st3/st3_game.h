// Stage 3's rooms in the real game loop: the stage-2 suite fixture with a golden trace and the case run
// twice from a new game.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "room/golden_trace.h"
#include "room/st2/st2_game.h"

namespace room_test {

class St3Game : public St2Game {
 protected:
  // `play` run twice from a new game: each run's table is its golden one (beside `testFile`), both
  // tables are the same, no error line names one of `rooms` and no fault line is traced.
  void TwoRuns(const char* testFile, std::initializer_list<const char*> rooms, const std::function<void()>& play) {
    std::vector<std::string> tables[2];
    for (auto& table : tables) {
      Trace().clear();
      NewRun();
      golden_.Start();
      testing::internal::CaptureStderr();
      play();
      const std::string errors = testing::internal::GetCapturedStderr();
      for (const char* room : rooms) EXPECT_EQ(errors.find(room), std::string::npos) << room << ": " << errors;
      EXPECT_FALSE(TracedPrefix("RoomFault"));
      if (HasFatalFailure()) return;
      golden_.Sample();
      golden_.ExpectGolden(testFile);
      table = golden_.Rows();
    }
    EXPECT_EQ(tables[0], tables[1]);
  }
  // A run's start: a new game from the title's main menu.
  virtual void NewRun() { StartNewGame(); }
  GoldenTrace golden_;
};

}  // namespace room_test
