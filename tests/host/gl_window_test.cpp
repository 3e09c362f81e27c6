#include <gtest/gtest.h>

#include <cstdlib>

#include "host/gfx.h"
#include "host/host.h"

namespace host_gl_window_test {

namespace {

TEST(HostWindow, OffscreenWindowClearsTheBackBufferAndReadsItBack) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  host::Install(host::CreateSdlPlatform());
  host::Platform& p = host::Current();
  host::WindowDesc desc;
  desc.width = 320;
  desc.height = 180;
  desc.title = "test";
  ASSERT_TRUE(p.CreateWindow(desc)) << "no offscreen GL context";
  ASSERT_TRUE(p.HasGL());
  int w = 0, h = 0;
  p.GetClientSize(w, h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 180);

  host::gfx::Viewport(0, 0, w, h, 0.0f, 1.0f);
  host::gfx::Clear(host::gfx::kClearTarget | host::gfx::kClearDepth, 0xFF336699u, 1.0f, 0);
  EXPECT_EQ(host::gfx::ReadPixel(10, 10), 0xFF336699u);

  // A clear fills the viewport only: a letterbox band keeps the old colour.
  host::gfx::Viewport(0, 45, w, 90, 0.0f, 1.0f);
  host::gfx::Clear(host::gfx::kClearTarget, 0xFFFF0000u, 1.0f, 0);
  EXPECT_EQ(host::gfx::ReadPixel(5, 60), 0xFFFF0000u);
  EXPECT_EQ(host::gfx::ReadPixel(5, 10), 0xFF336699u);
  EXPECT_EQ(host::gfx::ReadPixel(5, 170), 0xFF336699u);
  p.SwapBuffers();

  // Posted messages come back in order before host events.
  p.PostMessage({host::kMsgClose, 0, 0});
  p.PostMessage({host::kMsgQuit, 7, 0});
  host::Message m;
  ASSERT_TRUE(p.PeekMessage(m));
  EXPECT_EQ(m.message, host::kMsgClose);
  ASSERT_TRUE(p.PeekMessage(m));
  EXPECT_EQ(m.message, host::kMsgQuit);
  EXPECT_EQ(m.wParam, 7u);

  p.DestroyWindow();
  EXPECT_FALSE(p.HasGL());
  host::Install(nullptr);
}

TEST(HostBox, UnattendedAnswerComesFromTheSettingWhenItFitsTheButtons) {
  struct Case {
    const char* setting;
    uint32_t buttons;
    int answer;
  };
  const Case cases[] = {
      {"ignore", host::kBoxAbortRetryIgnore, host::kAnswerIgnore},
      {"RETRY", host::kBoxAbortRetryIgnore, host::kAnswerRetry},
      {"yes", host::kBoxAbortRetryIgnore, host::kAnswerAbort},  // not a button: the first one
      {"no", host::kBoxYesNo, host::kAnswerNo},
      {nullptr, host::kBoxYesNo, host::kAnswerYes},
      {nullptr, host::kBoxOk, host::kAnswerOk},
  };
  for (const Case& c : cases) {
    if (c.setting)
      setenv("GAME_BOX_ANSWER", c.setting, 1);
    else
      unsetenv("GAME_BOX_ANSWER");
    EXPECT_EQ(host::UnattendedAnswer(c.buttons), c.answer) << (c.setting ? c.setting : "unset");
  }
  // An unattended box says what it answered.
  setenv("GAME_BOX_ANSWER", "no", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(host::AnswerUnattended("Go on?", "Caption", host::kBoxYesNo), host::kAnswerNo);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption\nGo on?\nanswered no (no display)\n");
  setenv("GAME_BOX_ANSWER", "ignore", 1);
}

}  // namespace

// The GL drivers keep a few blocks when they are unloaded at exit; leak checks would report only them.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

}  // namespace host_gl_window_test
