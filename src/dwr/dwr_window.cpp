/*
 * Keeps the window's state and routes host messages to the registered handlers. PumpMessages
 * fetches messages and passes each to Dispatch, which runs the handler and then, unless that
 * returned 0, DefaultProcessing. An accepted WM_CLOSE destroys the window and posts WM_QUIT, and
 * fetching that ends the loop until Create opens a new window.
 */
#include "dwr_window.h"

void DwrWindow::SetHandler(uint32_t message, Handler handler) {
  handlers_[message] = std::move(handler);
}

void DwrWindow::SetTitle(const std::string& title) {
  desc_.title = title;
  if (created_) host::Current().SetTitle(title);
}

bool DwrWindow::Create() {
  if (created_) return true;
  if (!host::Current().CreateWindow(desc_)) return false;
  created_ = true;
  ended_ = false;
  quitCode_ = 0;
  return true;
}

void DwrWindow::Destroy() {
  if (!created_) return;
  // Cleared before the host call, so a nested Destroy returns at once.
  created_ = false;
  host::Current().DestroyWindow();
}

void DwrWindow::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  host::Current().PostMessage({message, wParam, lParam});
}

bool DwrWindow::PumpMessages() {
  if (ended_) return false;
  host::Message msg;
  while (host::Current().PeekMessage(msg)) {
    if (msg.message == WM_QUIT) {
      quitCode_ = msg.wParam;
      ended_ = true;
      return false;
    }
    Dispatch(msg.message, msg.wParam, msg.lParam);
  }
  return true;
}

intptr_t DwrWindow::Dispatch(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  auto it = handlers_.find(message);
  if (it != handlers_.end()) {
    try {
      // Only a value thrown as exactly intptr_t is caught below; on a 64-bit build a thrown plain
      // int passes through.
      if (it->second(*this, message, wParam, lParam) == 0) return 0;
    } catch (intptr_t result) {
      // A handler that must answer with a value of its own and skip the default processing.
      return result;
    }
  }
  return DefaultProcessing(message, wParam, lParam);
}

intptr_t DwrWindow::DefaultProcessing(uint32_t message, uintptr_t, intptr_t) {
  if (message == WM_CLOSE) {
    // Closing a top-level window destroys it, which ends the message loop.
    Destroy();
    // The second argument becomes QuitCode, so a normal close ends the program with 0.
    Post(WM_QUIT, 0, 0);
  }
  return 0;
}

DwrWindow& DwrTheWindow() {
  static DwrWindow window;
  return window;
}
