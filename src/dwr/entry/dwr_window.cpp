/*
 * Wraps the host's one window in a message procedure modelled on Win32. PumpMessages runs the
 * hook, then takes each queued message to WindowProc, which tries the registered handlers, the
 * built-in handler and the default action in that order. Closing travels the same way: WM_CLOSE
 * leads to WM_DESTROY, which posts the WM_QUIT that ends the pump. The sizing methods work through
 * the host's window and client rectangles, so a host platform must be installed while the window
 * exists.
 */
#include "dwr/entry/dwr_window.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

// Attempts at a client size before keeping what the window manager granted.
constexpr int kClientSizeAttempts = 8;

}  // namespace

std::string DwrWindowClassNameFromTitle(const std::string& title) {
  std::string name = "UTF8_";
  char hex[3];
  // The bytes are read as unsigned, so those from 0x80 up also print as two digits and fit the
  // buffer. The title "Ab" gives "UTF8_4162".
  for (unsigned char c : title) {
    std::snprintf(hex, sizeof hex, "%02x", c);
    name += hex;
  }
  return name;
}

DwrWindow::~DwrWindow() { Destroy(); }

int DwrWindow::DefaultHandler(uint32_t message, uintptr_t, intptr_t) {
  // Only a window without a parent ends the program when it is destroyed.
  if (message == WM_DESTROY && parent_ == nullptr) {
    Post(WM_QUIT, 0, 0);
    return 0;
  }
  return 1;
}

int DwrWindow::DispatchToHandlers(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // The first handler registered for a message is the only one called, even when it returns
  // something other than 0. The -1 for no handler lets WindowProc carry on.
  for (const auto& [msg, fn] : handlers_)
    if (msg == message) return fn(this, message, wParam, lParam);
  return -1;
}

void DwrWindow::AddHandler(uint32_t message, HandlerFn fn) { handlers_.emplace_back(message, fn); }

void DwrWindow::RemoveHandler(uint32_t message, HandlerFn fn) {
  // Removes every entry with this message and function, so a handler added twice is gone after one
  // call.
  std::erase(handlers_, std::make_pair(message, fn));
}

void DwrWindow::SetTitle(const std::string& title) {
  title_ = title;
  if (created_) host::Current().SetTitle(title);
}

bool DwrWindow::CreateEx(void* parent, const std::string& title) {
  if (created_) return false;  // one window per object, as one class per name
  parent_ = parent;
  if (className_.empty()) className_ = DwrWindowClassNameFromTitle(title);
  if (title_.empty()) title_ = title;
  host::WindowDesc desc;
  desc.width = width_ == CW_USEDEFAULT ? 800 : width_;
  desc.height = height_ == CW_USEDEFAULT ? 600 : height_;
  desc.fullscreen = (style_ & WS_POPUP) != 0;
  desc.caption = (style_ & WS_CAPTION) != 0;
  desc.title = title_;
  if (!host::Current().CreateWindow(desc)) return false;
  created_ = true;
  // Lets PumpMessages work again for a window created after an earlier one ended.
  ended_ = false;
  current_ = {};
  if (parent_ == nullptr) {
    // The minimum sizes come before centring, since the position is worked out from the final
    // size.
    if (minWindowEnabled_) EnforceMinWindowSize();
    if (minClientEnabled_) EnforceMinClientSize();
    CentreInWorkArea();
  }
  host::Current().Raise();
  return true;
}

bool DwrWindow::CreateUnique(void* parent) {
  // The process id and the object's address, each as 8 little-endian bytes in hex.
  auto hex64 = [](uint64_t v) {
    std::string s;
    char b[3];
    for (int i = 0; i < 8; ++i) {
      std::snprintf(b, sizeof b, "%02x", static_cast<unsigned>((v >> (8 * i)) & 0xFF));
      s += b;
    }
    return s;
  };
  const auto pid = static_cast<uint64_t>(getpid());
  const auto self = static_cast<uint64_t>(reinterpret_cast<intptr_t>(this));
  // The result is 32 hex digits. Process id 0x1234 begins it with 3412000000000000, lowest byte
  // first.
  return CreateEx(parent, hex64(pid) + hex64(self));
}

void DwrWindow::Destroy() {
  if (!created_) return;
  // Cleared before the host is called, so a repeated call, such as the destructor's, does nothing.
  created_ = false;
  host::Current().DestroyWindow();
}

void DwrWindow::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  host::Current().PostMessage({message, wParam, lParam});
}

bool DwrWindow::PumpMessages() {
  if (ended_) return false;
  if (pumpHook_) pumpHook_();
  host::Message msg;
  while (host::Current().PeekMessage(msg)) {
    current_ = msg;
    if (msg.message == WM_QUIT) {
      // Messages behind WM_QUIT stay unread, and every later pump returns false at once until a
      // window is created again.
      ended_ = true;
      return false;
    }
    WindowProc(msg.message, msg.wParam, msg.lParam);
  }
  return true;
}

intptr_t DwrWindow::WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  try {
    // A result of 0 means the message is dealt with. Anything else passes it on, and a thrown
    // intptr_t skips the remaining stages and becomes the result.
    if (DispatchToHandlers(message, wParam, lParam) == 0) return 0;
    if (DefaultHandler(message, wParam, lParam) == 0) return 0;
  } catch (intptr_t result) {
    return result;
  }
  return DefWindowProc(message, wParam, lParam);
}

intptr_t DwrWindow::DefWindowProc(uint32_t message, uintptr_t, intptr_t) {
  // The created_ test makes a WM_CLOSE that arrives after destruction harmless: no second
  // WM_DESTROY, so no second WM_QUIT.
  if (message == WM_CLOSE && created_) {
    // Closing destroys the window; its WM_DESTROY goes through the procedure first.
    WindowProc(WM_DESTROY, 0, 0);
    Destroy();
  }
  return 0;
}

int DwrWindow::ApplySize() {
  // Both sizes must be set; with either left at its default the window keeps its size and this
  // still reports success.
  if (width_ != CW_USEDEFAULT && height_ != CW_USEDEFAULT) return SetClientSize(width_, height_);
  return 1;
}

int DwrWindow::SetClientSize(int w, int h) {
  host::Platform& p = host::Current();
  for (int attempt = 0; attempt < kClientSizeAttempts; ++attempt) {
    int cw = 0, ch = 0, x = 0, y = 0, ow = 0, oh = 0;
    p.GetClientSize(cw, ch);
    if (cw == w && ch == h) {
      CentreInWorkArea();
      return 1;
    }
    p.GetWindowRect(x, y, ow, oh);
    // The outer size changes by what the client area lacks. For a wanted client of 1280 by 720, a
    // present one of 1024 by 768 and an outer size of 1040 by 807, the request is 1296 by 759. The
    // next pass measures again, since the window manager may grant something else.
    p.MoveWindow(x, y, ow + (w - cw), oh + (h - ch));
  }
  CentreInWorkArea();
  return 0;
}

void DwrWindow::CentreInWorkArea() {
  host::Platform& p = host::Current();
  int wx = 0, wy = 0, ww = 0, wh = 0, x = 0, y = 0, w = 0, h = 0;
  p.GetWorkArea(wx, wy, ww, wh);
  p.GetWindowRect(x, y, w, h);
  if (centred_) {
    x = wx + (ww - w) / 2;
    y = wy + (wh - h) / 2;
  }
  // The right and bottom edges are corrected first and the left and top last, so a window larger
  // than the work area keeps its top left corner visible. In a work area 1920 wide starting at 0,
  // a window 2000 wide is centred at -40, moved to -80 and finally set to 0.
  if (x + w > wx + ww) x = wx + ww - w;
  if (y + h > wy + wh) y = wy + wh - h;
  x = std::max(x, wx);
  y = std::max(y, wy);
  p.MoveWindow(x, y, w, h);
}

int DwrWindow::EnforceMinWindowSize() {
  host::Platform& p = host::Current();
  int x = 0, y = 0, w = 0, h = 0;
  p.GetWindowRect(x, y, w, h);
  p.MoveWindow(x, y, std::max(w, minWindowW_), std::max(h, minWindowH_));
  return 1;
}

int DwrWindow::EnforceMinClientSize() {
  host::Platform& p = host::Current();
  int cw = 0, ch = 0, x = 0, y = 0, w = 0, h = 0;
  p.GetClientSize(cw, ch);
  p.GetWindowRect(x, y, w, h);
  // Each direction grows only by its shortfall and never shrinks. A 700 by 650 client with a
  // minimum of 800 by 600 gains 100 in width and nothing in height.
  const int dw = cw < minClientW_ ? minClientW_ - cw : 0;
  const int dh = ch < minClientH_ ? minClientH_ - ch : 0;
  if (dw || dh) p.MoveWindow(x, y, w + dw, h + dh);
  return 1;
}

DwrWindow& DwrTheWindow() {
  // Built on first use and destroyed at program exit, where its destructor calls Destroy. The
  // window should be destroyed before the host platform is removed, so that this last call finds
  // nothing to do.
  static DwrWindow window;
  return window;
}
