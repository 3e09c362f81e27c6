/*
 * Holds the platform the program runs on and supplies a null one without window or GL. Current
 * returns the installed platform, creating a NullPlatform when the slot is empty. The Null...
 * functions script keyboard and controller input into one shared, mutex-guarded state, which the
 * null platform's input methods read. Presses are latched there until a Take call collects them,
 * so a press shorter than the polling interval still shows. Message boxes on the null platform are
 * answered at once, by an environment variable or the first button.
 */
#include "host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <strings.h>

namespace host {
namespace {

struct ButtonSet {
  int answers[3];
  int count;
};

// Only the low four bits choose the buttons; other bits are ignored and an unlisted value gives a
// lone OK. The first answer of each set is also the unattended default, so the order matters.
ButtonSet ButtonsOf(uint32_t buttons) {
  switch (buttons & 0xF) {
    case kBoxOkCancel: return {{kAnswerOk, kAnswerCancel}, 2};
    case kBoxAbortRetryIgnore: return {{kAnswerAbort, kAnswerRetry, kAnswerIgnore}, 3};
    case kBoxYesNoCancel: return {{kAnswerYes, kAnswerNo, kAnswerCancel}, 3};
    case kBoxYesNo: return {{kAnswerYes, kAnswerNo}, 2};
    case kBoxRetryCancel: return {{kAnswerRetry, kAnswerCancel}, 2};
    default: return {{kAnswerOk}, 1};
  }
}

const struct {
  const char* name;
  int answer;
} kAnswerNames[] = {
    {"ok", kAnswerOk},       {"cancel", kAnswerCancel}, {"abort", kAnswerAbort}, {"retry", kAnswerRetry},
    {"ignore", kAnswerIgnore}, {"yes", kAnswerYes},       {"no", kAnswerNo},
};

int AnswerNamed(const char* name) {
  for (const auto& n : kAnswerNames)
    if (strcasecmp(n.name, name) == 0) return n.answer;
  return 0;
}

// The scripted input of the null platform.
struct NullInputState {
  std::mutex mutex;
  uint8_t keys[kScancodeCount] = {};
  uint8_t pressed[kScancodeCount] = {};  // went down since the last take
  ControllerState controller;
  uint8_t buttonsPressed[kButtonCount] = {};  // went down since the last take
  bool plugged = false;
  uint32_t generation = 1;  // a new controller each time one is plugged in
  NullRumble rumble;
};

NullInputState& NullInput() {
  static NullInputState state;
  return state;
}

// No window and no GL: messages are only those posted to it; boxes are unattended.
class NullPlatform final : public Platform {
 public:
  const char* Name() const override { return "null"; }
  bool HasGL() const override { return false; }
  bool CreateWindow(const WindowDesc& desc) override {
    window_ = true;
    width_ = desc.width;
    height_ = desc.height;
    return true;
  }
  void DestroyWindow() override { window_ = false; }
  bool HasWindow() const override { return window_; }
  void SetTitle(const std::string&) override {}
  void SetClientSize(int width, int height) override {
    width_ = width;
    height_ = height;
  }
  void GetClientSize(int& width, int& height) const override {
    width = width_;
    height = height_;
  }
  void GetDisplaySize(int& width, int& height) const override {
    width = 1920;
    height = 1080;
  }
  void GetLargestClientSize(int& width, int& height) override { GetDisplaySize(width, height); }
  // Adds the frame to the client size: a 640 x 480 client gives 640 + 8 = 648 by 480 + 28 + 4 =
  // 512. The caption covers the whole top edge. MoveWindow subtracts the same amounts, so the two
  // must change together.
  void GetWindowRect(int& x, int& y, int& width, int& height) const override {
    x = x_;
    y = y_;
    width = width_ + 2 * kBorder;
    height = height_ + kCaption + kBorder;
  }
  void MoveWindow(int x, int y, int width, int height) override {
    x_ = x;
    y_ = y;
    width_ = width - 2 * kBorder;
    height_ = height - kCaption - kBorder;
  }
  void GetWorkArea(int& x, int& y, int& width, int& height) const override {
    x = 0;
    y = 0;
    width = 1920;
    height = 1040;
  }
  void ShowCursor(bool) override {}
  void Raise() override {}
  // Takes the message off the queue as it returns it. The lock lets other threads post meanwhile.
  bool PeekMessage(Message& out) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) return false;
    out = queue_.front();
    queue_.pop_front();
    return true;
  }
  void PostMessage(const Message& msg) override {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(msg);
  }
  void MakeCurrent() override {}
  void SwapBuffers() override {}
  int MessageBox(const std::string& text, const std::string& caption, uint32_t buttons) override {
    return AnswerUnattended(text, caption, buttons);
  }
  bool ShowsBoxes() const override { return false; }

  // A key pressed and released since the last call reports kKeyPressed without kKeyHeld. Reading
  // clears the latch, so a second reader would miss the press. Entries beyond kScancodeCount are
  // set to 0.
  void TakeKeyboardState(uint8_t* keys, int count) override {
    NullInputState& in = NullInput();
    std::lock_guard<std::mutex> lock(in.mutex);
    for (int i = 0; i < count; ++i) {
      keys[i] = 0;
      if (i >= kScancodeCount) continue;
      if (in.keys[i]) keys[i] |= kKeyHeld;
      if (in.pressed[i]) keys[i] |= kKeyPressed;
      in.pressed[i] = 0;
    }
  }
  // Remembers which controller was opened. Opened at generation 2, then unplugged and plugged in
  // again, the controller is generation 3, and the calls below fail until it is opened anew.
  bool OpenController() override {
    NullInputState& in = NullInput();
    std::lock_guard<std::mutex> lock(in.mutex);
    if (in.plugged) openGeneration_ = in.generation;
    return in.plugged;
  }
  void CloseController() override { openGeneration_ = 0; }
  // A plain look at the state: unlike TakeControllerState it leaves the latched button presses in
  // place.
  bool GetControllerState(ControllerState& out) const override {
    NullInputState& in = NullInput();
    std::lock_guard<std::mutex> lock(in.mutex);
    if (!in.plugged || openGeneration_ != in.generation) return false;
    out = in.controller;
    return true;
  }
  bool TakeControllerState(ControllerState& out) override {
    NullInputState& in = NullInput();
    std::lock_guard<std::mutex> lock(in.mutex);
    if (!in.plugged || openGeneration_ != in.generation) return false;
    out = in.controller;
    // Replaces whatever pressed flags the scripted state carried with the latched ones, then
    // clears the latch.
    std::memcpy(out.pressed, in.buttonsPressed, sizeof out.pressed);
    std::memset(in.buttonsPressed, 0, sizeof in.buttonsPressed);
    return true;
  }
  bool RumbleController(uint16_t low, uint16_t high, uint32_t ms) override {
    NullInputState& in = NullInput();
    std::lock_guard<std::mutex> lock(in.mutex);
    if (!in.plugged || openGeneration_ != in.generation) return false;
    in.rumble.low = low;
    in.rumble.high = high;
    in.rumble.ms = ms;
    // Counts accepted calls, so two identical rumbles can be told apart.
    ++in.rumble.count;
    return true;
  }

 private:
  // A frame like a captioned desktop window's, so that outer and client sizes differ.
  static constexpr int kBorder = 4;
  static constexpr int kCaption = 28;
  bool window_ = false;
  int x_ = 0;
  int y_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::mutex mutex_;
  std::deque<Message> queue_;
  uint32_t openGeneration_ = 0;  // the plugged-in controller this platform opened; 0 none
};

// A function-local static, built on first use, so it is ready even for calls made during static
// initialization.
std::unique_ptr<Platform>& Slot() {
  static std::unique_ptr<Platform> platform;
  return platform;
}

}  // namespace

// GAME_BOX_ANSWER counts only if the box has that button: "no" answers a kBoxYesNo box with
// kAnswerNo, while a kBoxOkCancel box falls back to its first button, kAnswerOk.
int UnattendedAnswer(uint32_t buttons) {
  const ButtonSet set = ButtonsOf(buttons);
  if (const char* env = std::getenv("GAME_BOX_ANSWER")) {
    const int wanted = AnswerNamed(env);
    for (int i = 0; i < set.count; ++i)
      if (set.answers[i] == wanted) return wanted;
  }
  return set.answers[0];
}

const char* AnswerName(int answer) {
  for (const auto& n : kAnswerNames)
    if (n.answer == answer) return n.name;
  return "?";
}

int AnswerUnattended(const std::string& text, const std::string& caption, uint32_t buttons, const std::string& why) {
  const int answer = UnattendedAnswer(buttons);
  std::fprintf(stderr, "%s\n%s\nanswered %s (%s)\n", caption.c_str(), text.c_str(), AnswerName(answer), why.c_str());
  return answer;
}

// Only the change from up to down latches a press, so repeating held = true adds none. Scancodes
// out of range are ignored.
void NullSetKey(int scancode, bool held) {
  NullInputState& in = NullInput();
  std::lock_guard<std::mutex> lock(in.mutex);
  if (scancode < 0 || scancode >= kScancodeCount) return;
  if (held && !in.keys[scancode]) in.pressed[scancode] = 1;
  in.keys[scancode] = held ? 1 : 0;
}

// Compares with the previous state before overwriting it; a button that stays down latches no
// second press.
void NullSetController(const ControllerState& state) {
  NullInputState& in = NullInput();
  std::lock_guard<std::mutex> lock(in.mutex);
  for (int b = 0; b < kButtonCount; ++b)
    if (state.buttons[b] && !in.controller.buttons[b]) in.buttonsPressed[b] = 1;
  in.controller = state;
}

// Repeating the current plug state does nothing and posts no message. The input lock is released
// before Current().PostMessage, so the installed platform's code never runs under it.
void NullPlugController(bool plugged) {
  {
    NullInputState& in = NullInput();
    std::lock_guard<std::mutex> lock(in.mutex);
    if (in.plugged == plugged) return;
    in.plugged = plugged;
    if (plugged) ++in.generation;
  }
  Current().PostMessage({kMsgDeviceChange, plugged ? kDeviceAdded : kDeviceRemoved, 0});
}

NullRumble NullLastRumble() {
  NullInputState& in = NullInput();
  std::lock_guard<std::mutex> lock(in.mutex);
  return in.rumble;
}

// The generation is left as it is: setting it back could make a controller opened earlier match a
// newly plugged one. No device message is posted either.
void NullInputReset() {
  NullInputState& in = NullInput();
  std::lock_guard<std::mutex> lock(in.mutex);
  std::memset(in.keys, 0, sizeof in.keys);
  std::memset(in.pressed, 0, sizeof in.pressed);
  in.controller = {};
  std::memset(in.buttonsPressed, 0, sizeof in.buttonsPressed);
  in.plugged = false;
  in.rumble = {};
}

std::unique_ptr<Platform> CreateNullPlatform() { return std::make_unique<NullPlatform>(); }

// The slot has no lock, so installing, removing and first use must not overlap between threads.
Platform& Current() {
  auto& slot = Slot();
  if (!slot) slot = CreateNullPlatform();
  return *slot;
}

// Destroys the platform that was installed before, so references obtained from Current end here.
void Install(std::unique_ptr<Platform> platform) { Slot() = std::move(platform); }

// Hands ownership to the caller and leaves the slot empty; the next Current call then makes a
// fresh null platform.
std::unique_ptr<Platform> Uninstall() { return std::move(Slot()); }

}  // namespace host
