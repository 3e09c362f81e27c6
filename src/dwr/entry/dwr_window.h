// The game window over the host platform: settings, creation, an ordered list of message handlers
// registered by message number, the message pump the frame pacer runs, and the minimum client size.
// A handler returns 0 when it has handled the message (the window procedure returns 0); any other
// value lets the default processing follow. A handler may instead throw an intptr_t: that value is
// the message's result and no default processing follows.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"

// The window messages by their platform names (numbers: host/host.h).
enum : uint32_t {
  WM_DESTROY = host::kMsgDestroy,
  WM_SIZE = host::kMsgSize,
  WM_ACTIVATE = host::kMsgActivate,
  WM_CLOSE = host::kMsgClose,
  WM_QUIT = host::kMsgQuit,
  WM_DISPLAYCHANGE = host::kMsgDisplayChange,
  WM_KEYDOWN = host::kMsgKeyDown,
  WM_KEYUP = host::kMsgKeyUp,
  WM_COMMAND = host::kMsgCommand,
  WM_SYSCOMMAND = host::kMsgSysCommand,
  WM_POWERBROADCAST = host::kMsgPowerBroadcast,
  WM_DEVICECHANGE = host::kMsgDeviceChange,
  WM_APP = host::kMsgApp,
};

enum : uint32_t {
  WS_POPUP = 0x80000000u,
  WS_CAPTION = 0x00C00000u,
  WS_SYSMENU = 0x00080000u,
};

enum : int { CW_USEDEFAULT = static_cast<int>(0x80000000u) };

class DwrWindow {
 public:
  using HandlerFn = int (*)(DwrWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

  DwrWindow() = default;
  DwrWindow(const DwrWindow&) = delete;
  DwrWindow& operator=(const DwrWindow&) = delete;
  virtual ~DwrWindow();

  // WM_DESTROY of a window without parent posts WM_QUIT; 0 handled, 1 default processing.
  virtual int DefaultHandler(uint32_t message, uintptr_t wParam, intptr_t lParam);
  // The first handler registered for the message; -1 when there is none.
  virtual int DispatchToHandlers(uint32_t message, uintptr_t wParam, intptr_t lParam);

  bool CreateEx(void* parent, const std::string& title);
  bool Create(const std::string& title) { return CreateEx(nullptr, title); }
  bool CreateUnique(void* parent);
  void Destroy();
  bool IsCreated() const { return created_; }

  // Handles every waiting message; false once WM_QUIT has been fetched (the message loop ended).
  bool PumpMessages();
  uintptr_t GetExitCode() const { return current_.wParam; }

  // Called at the start of every pump (the single-instance channel).
  void SetPumpHook(void (*hook)()) { pumpHook_ = hook; }

  void AddHandler(uint32_t message, HandlerFn fn);
  void RemoveHandler(uint32_t message, HandlerFn fn);

  // The window procedure: handlers, then the default processing of the system.
  intptr_t WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam);
  // Queues a message for this window.
  void Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);

  int ApplySize();
  // Sizes the window so that its client area is w by h; tries a few times, then keeps what the
  // window manager granted. Returns 1 when the size was granted.
  int SetClientSize(int w, int h);
  void CentreInWorkArea();
  int EnforceMinWindowSize();
  int EnforceMinClientSize();

  void SetStyle(uint32_t style) { style_ = style; }
  uint32_t GetStyle() const { return style_; }
  void SetTitle(const std::string& title);
  const std::string& Title() const { return title_; }
  void SetClassName(const std::string& name) { className_ = name; }
  const std::string& ClassName() const { return className_; }
  void SetCentred(int on) { centred_ = on; }
  void SetPosition(int x, int y) { x_ = x; y_ = y; }
  void SetSize(int w, int h) { width_ = w; height_ = h; }
  void SetMinWindowSizeEnabled(int on) { minWindowEnabled_ = on; }
  void SetMinClientSizeEnabled(int on) { minClientEnabled_ = on; }
  void SetMinWindowSize(int w, int h) { minWindowW_ = w; minWindowH_ = h; }
  void SetMinClientSize(int w, int h) { minClientW_ = w; minClientH_ = h; }
  void SetUserValue(uint64_t v) { userValue_ = v; }
  uint64_t GetUserValue() const { return userValue_; }
  void* GetHandle() const { return created_ ? const_cast<DwrWindow*>(this) : nullptr; }

 private:
  intptr_t DefWindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam);

  host::Message current_{};
  void* parent_ = nullptr;
  int centred_ = 1;
  int x_ = CW_USEDEFAULT, y_ = CW_USEDEFAULT;
  int width_ = CW_USEDEFAULT, height_ = CW_USEDEFAULT;
  uint32_t style_ = WS_CAPTION | WS_SYSMENU;
  std::string title_;
  std::string className_;
  int minWindowEnabled_ = 0;
  int minClientEnabled_ = 1;
  int minWindowW_ = 0, minWindowH_ = 0;
  int minClientW_ = 0, minClientH_ = 0;
  uint64_t userValue_ = 0;
  std::vector<std::pair<uint32_t, HandlerFn>> handlers_;
  bool created_ = false;
  bool ended_ = false;
  void (*pumpHook_)() = nullptr;
};

// The class name the window registers when none is set: "UTF8_" and the hex of the title's bytes.
std::string DwrWindowClassNameFromTitle(const std::string& title);

DwrWindow& DwrTheWindow();
