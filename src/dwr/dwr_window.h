// The game window: created over the host platform, with a handler registry for window messages.
// A handler returns 0 when it has handled the message; otherwise the default processing follows.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "host/host.h"

enum : uint32_t {
  WM_SIZE = 0x0005,
  WM_ACTIVATE = 0x0006,
  WM_CLOSE = 0x0010,
  WM_QUIT = 0x0012,
  WM_DISPLAYCHANGE = 0x007E,
  WM_COMMAND = 0x0111,
  WM_SYSCOMMAND = 0x0112,
  WM_POWERBROADCAST = 0x0218,
};

class DwrWindow {
 public:
  using Handler = std::function<int(DwrWindow& window, uint32_t message, uintptr_t wParam, intptr_t lParam)>;

  void SetHandler(uint32_t message, Handler handler);
  void SetTitle(const std::string& title);
  void SetDesc(const host::WindowDesc& desc) { desc_ = desc; }
  const host::WindowDesc& Desc() const { return desc_; }

  bool Create();
  void Destroy();
  bool IsCreated() const { return created_; }

  // Handles every waiting message; false once WM_QUIT has been fetched (the message loop ended).
  bool PumpMessages();
  // The wParam of the WM_QUIT that ended the loop.
  uintptr_t QuitCode() const { return quitCode_; }

  void Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
  // Runs the handler and, unless it handled the message, the default processing.
  intptr_t Dispatch(uint32_t message, uintptr_t wParam, intptr_t lParam);

 private:
  intptr_t DefaultProcessing(uint32_t message, uintptr_t wParam, intptr_t lParam);

  host::WindowDesc desc_;
  std::map<uint32_t, Handler> handlers_;
  bool created_ = false;
  bool ended_ = false;
  uintptr_t quitCode_ = 0;
};

DwrWindow& DwrTheWindow();
