// The host platform: one window with an OpenGL 3.3 core context, its events turned into window
// messages, message boxes and the cursor. Two implementations: SDL2 (a real or offscreen window) and
// null (no window, no GL) for tests and tools that need no device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace host {

// Window message numbers, as the platform layer's handlers know them (the one table of them: the
// platform layer's WM_ names in dwr/entry/dwr_window.h stand for these).
enum : uint32_t {
  kMsgDestroy = 0x0002,
  kMsgSize = 0x0005,           // wParam: 0 restored, 1 minimised, 2 maximised; lParam: height << 16 | width
  kMsgActivate = 0x0006,       // wParam: 0 inactive, 1 active
  kMsgClose = 0x0010,
  kMsgQuit = 0x0012,
  kMsgDisplayChange = 0x007E,  // lParam: height << 16 | width of the display
  kMsgKeyDown = 0x0100,        // wParam: SDL scancode
  kMsgKeyUp = 0x0101,
  kMsgCommand = 0x0111,
  kMsgSysCommand = 0x0112,
  kMsgPowerBroadcast = 0x0218,
  kMsgDeviceChange = 0x0219,   // a game controller was added or removed
  kMsgApp = 0x8000,            // kMsgApp + 1: another instance asked this one to come forward
};

struct Message {
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

// Input. Keys are SDL scancodes (the USB keyboard usages). The first game controller is read in the
// standard controller layout: sticks -32768 to 32767 with y positive downwards, triggers 0 to 32767.
enum : int { kScancodeCount = 512 };
enum KeyState : uint8_t { kKeyHeld = 0x1, kKeyPressed = 0x2 };
enum ControllerAxis : int {
  kAxisLeftX, kAxisLeftY, kAxisRightX, kAxisRightY, kAxisTriggerLeft, kAxisTriggerRight, kAxisCount
};
enum ControllerButton : int {
  kButtonSouth, kButtonEast, kButtonWest, kButtonNorth, kButtonBack, kButtonGuide, kButtonStart,
  kButtonLeftStick, kButtonRightStick, kButtonLeftShoulder, kButtonRightShoulder,
  kButtonDpadUp, kButtonDpadDown, kButtonDpadLeft, kButtonDpadRight,
  kButtonMisc, kButtonPaddle1, kButtonPaddle2, kButtonPaddle3, kButtonPaddle4, kButtonTouchpad,
  kButtonCount
};
struct ControllerState {
  int16_t axes[kAxisCount] = {};
  uint8_t buttons[kButtonCount] = {};  // 1 held
  uint8_t pressed[kButtonCount] = {};  // 1 went down since the last TakeControllerState
};
// wParam of kMsgDeviceChange when a controller was added or removed.
enum : uintptr_t { kDeviceAdded = 0x653, kDeviceRemoved = 0x654 };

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
  // The largest client size a window may have: the display's size and, once the window has a GL
  // context, the GL limits on viewports and render buffers.
  virtual void GetLargestClientSize(int& width, int& height) = 0;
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

  // Shows a modal box; returns one of BoxAnswer. Unless boxes are shown, AnswerUnattended answers.
  // On SDL: SDL's own box, else (SDL cannot show one on this display) a box the platform draws in a
  // window of its own; only when neither opens does AnswerUnattended answer, saying why.
  virtual int MessageBox(const std::string& text, const std::string& caption, uint32_t buttons) = 0;
  // False when boxes are answered unattended: no display, a headless video driver, or
  // GAME_BOX_ANSWER set.
  virtual bool ShowsBoxes() const = 0;

  // Input state is kept or copied on the main thread while messages are pumped, so any thread may
  // read it.
  // The keys of scancodes 0 to count - 1 as a sample of the keyboard takes them (KeyState bits):
  // held, and pressed when the key went down since the last take, also when it is up again, so no
  // press between two samples is lost; the pressed marks are cleared. Any thread; on the one that
  // runs the window, what the window system has delivered meanwhile is taken in first.
  virtual void TakeKeyboardState(uint8_t* keys, int count) = 0;
  // Opens the first attached game controller; true when one is open. Main thread.
  virtual bool OpenController() = 0;
  virtual void CloseController() = 0;
  // False unless a controller is open and still attached.
  virtual bool GetControllerState(ControllerState& out) const = 0;
  // The same as a sample takes it: also the buttons pressed since the last take, however briefly;
  // those marks are cleared.
  virtual bool TakeControllerState(ControllerState& out) = 0;
  // Motor strengths for a time (0, 0 stops); false when no open controller has motors.
  virtual bool RumbleController(uint16_t low, uint16_t high, uint32_t ms) = 0;
};

std::unique_ptr<Platform> CreateSdlPlatform();
std::unique_ptr<Platform> CreateNullPlatform();

// The process-wide platform. Until one is installed, a null platform answers.
Platform& Current();
void Install(std::unique_ptr<Platform> platform);
std::unique_ptr<Platform> Uninstall();

// The null platform's input, scripted by tests: key states (a key set held is pressed for the next
// TakeKeyboardState, even when it is released before; a controller's buttons likewise), one controller that can be plugged in and
// out (each change posts kMsgDeviceChange to the installed platform), and the rumble it was sent.
struct NullRumble {
  uint16_t low = 0, high = 0;
  uint32_t ms = 0;
  uint32_t count = 0;  // rumble requests received
};
void NullSetKey(int scancode, bool held);
void NullSetController(const ControllerState& state);
void NullPlugController(bool plugged);
NullRumble NullLastRumble();
// Keys released, controller unplugged without a message, rumble record cleared.
void NullInputReset();

// The answer a box without a display gives: from GAME_BOX_ANSWER when it names one of the buttons,
// else the first button.
int UnattendedAnswer(uint32_t buttons);
// "ok", "cancel", "abort", "retry", "ignore", "yes" or "no".
const char* AnswerName(int answer);
// A box without a display: its caption and text go to standard error with the answer given and why
// no box was shown ("answered yes (no display)").
int AnswerUnattended(const std::string& text, const std::string& caption, uint32_t buttons,
                     const std::string& why = "no display");

}  // namespace host
