// The host platform: one window with an OpenGL 3.3 core context, its events turned into window
// messages, message boxes and the cursor. Two implementations: SDL2 (a real or offscreen window) and
// null (no window, no GL) for tests and tools that need no device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace host {

// Window message numbers, as the platform layer's handlers know them.
enum : uint32_t {
  kMsgSize = 0x0005,           // wParam: 0 restored, 1 minimised, 2 maximised; lParam: height << 16 | width
  kMsgActivate = 0x0006,       // wParam: 0 inactive, 1 active
  kMsgClose = 0x0010,
  kMsgQuit = 0x0012,
  kMsgDisplayChange = 0x007E,  // lParam: height << 16 | width of the display
  kMsgKeyDown = 0x0100,        // wParam: SDL scancode
  kMsgKeyUp = 0x0101,
  kMsgSysCommand = 0x0112,
  kMsgDeviceChange = 0x0219,   // a game controller was added or removed
  kMsgApp = 0x8000,            // kMsgApp + 1: another instance asked this one to come forward
};

struct Message {
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

struct WindowDesc {
  int width = 800;         // client size
  int height = 600;
  bool fullscreen = false;
  bool caption = true;     // a captioned, movable window
  std::string title;
};

// Message box buttons and answers, with the numbers the platform layer's callers use.
enum BoxButtons : uint32_t {
  kBoxOk = 0x0,
  kBoxOkCancel = 0x1,
  kBoxAbortRetryIgnore = 0x2,
  kBoxYesNoCancel = 0x3,
  kBoxYesNo = 0x4,
  kBoxRetryCancel = 0x5,
};
enum BoxAnswer : int {
  kAnswerOk = 1,
  kAnswerCancel = 2,
  kAnswerAbort = 3,
  kAnswerRetry = 4,
  kAnswerIgnore = 5,
  kAnswerYes = 6,
  kAnswerNo = 7,
};

class Platform {
 public:
  virtual ~Platform() = default;

  virtual const char* Name() const = 0;
  // True when the window has a GL context that can draw.
  virtual bool HasGL() const = 0;

  virtual bool CreateWindow(const WindowDesc& desc) = 0;
  virtual void DestroyWindow() = 0;
  virtual bool HasWindow() const = 0;
  virtual void SetTitle(const std::string& title) = 0;
  virtual void SetClientSize(int width, int height) = 0;
  virtual void GetClientSize(int& width, int& height) const = 0;
  virtual void GetDisplaySize(int& width, int& height) const = 0;
  // The outer rectangle (client area plus frame) in screen coordinates, and the usable area of the
  // window's display (the desktop without its panels).
  virtual void GetWindowRect(int& x, int& y, int& width, int& height) const = 0;
  virtual void MoveWindow(int x, int y, int width, int height) = 0;
  virtual void GetWorkArea(int& x, int& y, int& width, int& height) const = 0;
  virtual void ShowCursor(bool show) = 0;
  // Shows, restores and raises the window.
  virtual void Raise() = 0;

  // Takes the next window message, translating host events on the way; false when none is waiting.
  virtual bool PeekMessage(Message& out) = 0;
  // Queues a message for this window (PostMessage); WM_QUIT ends the message loop.
  virtual void PostMessage(const Message& msg) = 0;

  virtual void MakeCurrent() = 0;
  virtual void SwapBuffers() = 0;

  // Shows a modal box; returns one of BoxAnswer. Without a display the text goes to standard error
  // and the answer comes from the setting GAME_BOX_ANSWER (ok, cancel, abort, retry, ignore, yes, no)
  // or, when that is unset or does not fit the buttons, the box's first button.
  virtual int MessageBox(const std::string& text, const std::string& caption, uint32_t buttons) = 0;
};

std::unique_ptr<Platform> CreateSdlPlatform();
std::unique_ptr<Platform> CreateNullPlatform();

// The process-wide platform. Until one is installed, a null platform answers.
Platform& Current();
void Install(std::unique_ptr<Platform> platform);
std::unique_ptr<Platform> Uninstall();

// The answer a box without a display gives: from GAME_BOX_ANSWER when it names one of the buttons,
// else the first button.
int UnattendedAnswer(uint32_t buttons);

}  // namespace host
