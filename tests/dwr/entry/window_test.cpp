/*
 * Drives DwrWindow on the null host through its message handlers, its closing and its sizing, then
 * tests the single-instance lock and the raise request between two copies. The fixture installs a
 * new null platform for each window test. The windows are locals of the test body, so they are
 * gone before TearDown removes that platform.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dwr/entry/dwr_instance.h"
#include "dwr/entry/dwr_window.h"
#include "host/host.h"

namespace dwr_entry_window_test {

namespace {

std::vector<int> g_calls;

int First(DwrWindow*, uint32_t, uintptr_t, intptr_t) { return g_calls.push_back(1), 1; }
int Second(DwrWindow*, uint32_t, uintptr_t, intptr_t) { return g_calls.push_back(2), 0; }
int KeepOpen(DwrWindow*, uint32_t, uintptr_t, intptr_t) { return 0; }
// A thrown value is matched by its exact type, without integer conversion; a plain 42 would be
// thrown as an int.
int Answer42(DwrWindow*, uint32_t, uintptr_t, intptr_t) { throw intptr_t{42}; }

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    host::Install(host::CreateNullPlatform());
    g_calls.clear();
  }
  void TearDown() override { host::Install(nullptr); }
};

TEST_F(Window, OnlyTheFirstHandlerOfAMessageIsCalled) {
  DwrWindow w;
  w.AddHandler(WM_COMMAND, First);
  w.AddHandler(WM_COMMAND, Second);
  ASSERT_TRUE(w.Create("abc"));
  w.WindowProc(WM_COMMAND, 0, 0);
  EXPECT_EQ(g_calls, std::vector<int>{1});
  w.RemoveHandler(WM_COMMAND, First);
  w.WindowProc(WM_COMMAND, 0, 0);
  // The list is not cleared between the two messages, so it holds the whole history: First alone
  // took the first, and Second was reached once First was removed.
  EXPECT_EQ(g_calls, (std::vector<int>{1, 2}));
  // The class name is built from the bytes of the title in hexadecimal: a, b and c are 61, 62 and
  // 63.
  EXPECT_EQ(w.ClassName(), "UTF8_616263");

  w.AddHandler(WM_SYSCOMMAND, Answer42);  // a thrown integer is the result, no default processing
  EXPECT_EQ(w.WindowProc(WM_SYSCOMMAND, 0xF140, 0), 42);
}

TEST_F(Window, CloseEndsTheMessageLoopUnlessAHandlerKeepsTheWindow) {
  DwrWindow w;
  w.AddHandler(WM_CLOSE, KeepOpen);
  ASSERT_TRUE(w.Create("t"));
  // Post only queues the message; the handler runs inside PumpMessages.
  w.Post(WM_CLOSE);
  EXPECT_TRUE(w.PumpMessages());
  EXPECT_TRUE(w.IsCreated());

  w.RemoveHandler(WM_CLOSE, KeepOpen);
  w.Post(WM_CLOSE);
  EXPECT_FALSE(w.PumpMessages());  // destroyed, WM_QUIT posted and fetched
  EXPECT_FALSE(w.IsCreated());
  EXPECT_EQ(w.GetExitCode(), 0u);
  // The end is remembered: WM_QUIT was fetched by the earlier call, and pumping still reports that
  // the loop is over.
  EXPECT_FALSE(w.PumpMessages());

  DwrWindow child;
  // Any address that is not null will do as the parent here; it only makes the window a child.
  int parent = 0;
  ASSERT_TRUE(child.CreateEx(&parent, "child"));
  child.WindowProc(WM_DESTROY, 0, 0);  // a child's destruction does not end the loop
  EXPECT_TRUE(child.PumpMessages());
}

TEST_F(Window, SizingKeepsTheClientAreaAndTheWindowInsideTheWorkArea) {
  DwrWindow w;
  w.SetSize(1000, 700);
  ASSERT_TRUE(w.Create("t"));
  EXPECT_EQ(w.SetClientSize(1024, 768), 1);
  int cw = 0, ch = 0, x = 0, y = 0, ww = 0, wh = 0;
  host::Current().GetClientSize(cw, ch);
  EXPECT_EQ(cw, 1024);
  EXPECT_EQ(ch, 768);
  host::Current().GetWindowRect(x, y, ww, wh);
  int ax = 0, ay = 0, aw = 0, ah = 0;
  host::Current().GetWorkArea(ax, ay, aw, ah);
  EXPECT_EQ(x, (aw - ww) / 2);
  EXPECT_EQ(y, (ah - wh) / 2);

  // Larger than the work area: placed at its top-left corner.
  w.SetClientSize(4000, 3000);
  host::Current().GetWindowRect(x, y, ww, wh);
  EXPECT_EQ(x, ax);
  EXPECT_EQ(y, ay);

  // Each side is raised on its own: the width grows from 4000 to 5000, while the height of 3000 is
  // already above 100 and stays.
  w.SetMinClientSize(5000, 100);
  w.EnforceMinClientSize();
  host::Current().GetClientSize(cw, ch);
  EXPECT_EQ(cw, 5000);
  EXPECT_EQ(ch, 3000);
}

TEST(SingleInstance, TheSecondCopyFindsTheLockAndRaisesTheFirst) {
  const std::string key = "game-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed());
  DwrMutex first;
  ASSERT_EQ(first.Create(key), 1);
  DwrInstanceChannel channel;
  ASSERT_TRUE(channel.Listen(key));
  EXPECT_FALSE(channel.PollRaise());

  // A second object in the same process stands in for the second copy, since the lock refuses it
  // just the same.
  DwrMutex second;
  EXPECT_EQ(second.Create(key), 0);
  EXPECT_TRUE(DwrInstanceRequestRaise(key));
  EXPECT_TRUE(channel.PollRaise());
  // The poll that reports a request also uses it up, so one request raises the window once.
  EXPECT_FALSE(channel.PollRaise());

  first.Close();
  EXPECT_EQ(second.Create(key), 1);  // the lock goes with its holder
}

}  // namespace

}  // namespace dwr_entry_window_test
