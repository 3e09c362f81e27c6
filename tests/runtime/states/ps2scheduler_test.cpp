#include "prog/runtime/states/ps2scheduler.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/reader_fixture.h"

namespace runtime_states_ps2scheduler_test {

namespace {

using reader_test::ReaderTest;

class TaskInterface : public ReaderTest {};

// What TaskIsEventTask answered to each task, by level.
std::vector<std::pair<int, int>> g_answers;

void Asks(uint32_t level) {
  for (;;) {
    g_answers.emplace_back(static_cast<int>(level), TaskIsEventTask());
    TaskSleep(1);
  }
}

void StepsLevelNine(uint32_t) {
  for (;;) {
    TaskStep(&g_TaskControls[9]);
    g_answers.emplace_back(0, TaskIsEventTask());
    TaskSleep(1);
  }
}

TEST_F(TaskInterface, OnlyTheEventLevelsAreEventTasks) {
  g_answers.clear();
  TaskCreate(3, Asks, 3);
  TaskCreate(6, Asks, 6);  // the reserved event task's level
  TaskCreate(9, Asks, 9);  // an event-script level, stepped by the event system
  TaskCreate(0, StepsLevelNine, 0);
  TaskRunFrame();
  EXPECT_EQ(g_answers, (std::vector<std::pair<int, int>>{{9, 1}, {0, 0}, {3, 0}, {6, 1}}));
  EXPECT_EQ(TaskIsEventTask(), 0) << "outside every task";
}

}  // namespace

}  // namespace runtime_states_ps2scheduler_test
