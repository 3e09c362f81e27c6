// The SDL2 platform: a window with an OpenGL 3.3 core context. With SDL_VIDEODRIVER=offscreen it
// runs with no display and still draws (EGL on the software rasteriser).
#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "host.h"
#include "host/box/drawn_box.h"

namespace host {
namespace {

intptr_t PackSize(int width, int height) {
  return static_cast<intptr_t>((static_cast<uint32_t>(height & 0xFFFF) << 16) |
                               static_cast<uint32_t>(width & 0xFFFF));
}

constexpr int I(int v) { return v; }
static_assert(I(kScancodeCount) == I(SDL_NUM_SCANCODES));
static_assert(I(kAxisCount) == I(SDL_CONTROLLER_AXIS_MAX) &&
              I(kAxisTriggerRight) == I(SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
static_assert(I(kButtonCount) == I(SDL_CONTROLLER_BUTTON_MAX) && I(kButtonWest) == I(SDL_CONTROLLER_BUTTON_X));
static_assert(I(kButtonLeftShoulder) == I(SDL_CONTROLLER_BUTTON_LEFTSHOULDER) &&
              I(kButtonDpadRight) == I(SDL_CONTROLLER_BUTTON_DPAD_RIGHT));
static_assert(I(kDeviceAdded) == I(SDL_CONTROLLERDEVICEADDED) && I(kDeviceRemoved) == I(SDL_CONTROLLERDEVICEREMOVED));

bool HeadlessDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
         std::strcmp(driver, "dummy") == 0;
}

class SdlPlatform final : public Platform {
 public:
  ~SdlPlatform() override {
    CloseController();
    if (controllerInit_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    DestroyWindow();
  }

  const char* Name() const override { return "sdl"; }
  bool HasGL() const override { return context_ != nullptr; }

  bool CreateWindow(const WindowDesc& desc) override {
    if (window_) return false;
    if (!StartVideo()) return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL;
    if (desc.fullscreen) flags |= SDL_WINDOW_FULLSCREEN;
    if (!desc.caption && !desc.fullscreen) flags |= SDL_WINDOW_BORDERLESS;
    window_ = SDL_CreateWindow(desc.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               desc.width, desc.height, flags);
    if (!window_) {
      std::fprintf(stderr, "host: the window could not be created: %s\n", SDL_GetError());
      return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
      std::fprintf(stderr, "host: no OpenGL 3.3 core context: %s\n", SDL_GetError());
      SDL_DestroyWindow(window_);
      window_ = nullptr;
      return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    SDL_GL_SetSwapInterval(0);  // the timer thread paces the frames
    // The input method is off for the game window: keys go straight to the game, none is held back
    // or consumed on the way to a composed text.
    SDL_StopTextInput();
    return true;
  }

  void DestroyWindow() override {
    if (context_) SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (video_) {
      SDL_DelEventWatch(&SdlPlatform::InputWatch, this);
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    video_ = false;
    std::lock_guard<std::mutex> lock(inputMutex_);
    std::memset(keys_, 0, sizeof keys_);
    std::memset(pressed_, 0, sizeof pressed_);
  }

  bool HasWindow() const override { return window_ != nullptr; }

  void SetTitle(const std::string& title) override {
    if (window_) SDL_SetWindowTitle(window_, title.c_str());
  }

  void SetClientSize(int width, int height) override {
    if (window_) SDL_SetWindowSize(window_, width, height);
  }

  void GetClientSize(int& width, int& height) const override {
    width = height = 0;
    if (window_) SDL_GetWindowSize(window_, &width, &height);
  }

  void GetDisplaySize(int& width, int& height) const override {
    SDL_DisplayMode mode{};
    const int index = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (SDL_GetDesktopDisplayMode(index < 0 ? 0 : index, &mode) == 0) {
      width = mode.w;
      height = mode.h;
    } else {
      width = 1920;
      height = 1080;
    }
  }

  void GetLargestClientSize(int& width, int& height) override {
    StartVideo();
    GetDisplaySize(width, height);
    if (!context_) return;
    GLint viewport[2] = {0, 0};
    GLint buffer = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &buffer);
    if (viewport[0] > 0 && viewport[0] < width) width = viewport[0];
    if (viewport[1] > 0 && viewport[1] < height) height = viewport[1];
    if (buffer > 0 && buffer < width) width = buffer;
    if (buffer > 0 && buffer < height) height = buffer;
  }

  void GetWindowRect(int& x, int& y, int& width, int& height) const override {
    x = y = width = height = 0;
    if (!window_) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &width, &height);
    x -= left;
    y -= top;
    width += left + right;
    height += top + bottom;
  }

  void MoveWindow(int x, int y, int width, int height) override {
    if (!window_) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
    SDL_SetWindowPosition(window_, x + left, y + top);
    SDL_SetWindowSize(window_, width - left - right, height - top - bottom);
  }

  void GetWorkArea(int& x, int& y, int& width, int& height) const override {
    SDL_Rect r{0, 0, 1920, 1080};
    const int index = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    SDL_GetDisplayUsableBounds(index < 0 ? 0 : index, &r);
    x = r.x;
    y = r.y;
    width = r.w;
    height = r.h;
  }

  void ShowCursor(bool show) override { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

  void Raise() override {
    if (!window_) return;
    SDL_RestoreWindow(window_);
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
  }

  bool PeekMessage(Message& out) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!posted_.empty()) {
        out = posted_.front();
        posted_.pop_front();
        return true;
      }
    }
    if (!video_) return false;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      if (Translate(ev, out)) {
        RefreshInput();
        return true;
      }
    }
    RefreshInput();
    return false;
  }

  void PostMessage(const Message& msg) override {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.push_back(msg);
  }

  void MakeCurrent() override {
    if (window_ && context_) SDL_GL_MakeCurrent(window_, context_);
  }

  void SwapBuffers() override {
    if (window_ && context_) SDL_GL_SwapWindow(window_);
  }

  bool ShowsBoxes() const override {
    return video_ && !HeadlessDriver() && SDL_getenv("GAME_BOX_ANSWER") == nullptr;
  }

  int MessageBox(const std::string& text, const std::string& caption, uint32_t buttons) override {
    if (!ShowsBoxes()) return AnswerUnattended(text, caption, buttons);
    SDL_MessageBoxButtonData data[3];
    int count = 0;
    auto add = [&](int answer, const char* label) {
      data[count].flags = count == 0 ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
      data[count].buttonid = answer;
      data[count].text = label;
      ++count;
    };
    switch (buttons & 0xF) {
      case kBoxOkCancel: add(kAnswerOk, "OK"); add(kAnswerCancel, "Cancel"); break;
      case kBoxAbortRetryIgnore:
        add(kAnswerAbort, "Abort"); add(kAnswerRetry, "Retry"); add(kAnswerIgnore, "Ignore");
        break;
      case kBoxYesNoCancel: add(kAnswerYes, "Yes"); add(kAnswerNo, "No"); add(kAnswerCancel, "Cancel"); break;
      case kBoxYesNo: add(kAnswerYes, "Yes"); add(kAnswerNo, "No"); break;
      case kBoxRetryCancel: add(kAnswerRetry, "Retry"); add(kAnswerCancel, "Cancel"); break;
      default: add(kAnswerOk, "OK"); break;
    }
    data[count - 1].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_ERROR;
    box.window = nullptr;
    box.title = caption.c_str();
    box.message = text.c_str();
    box.numbuttons = count;
    box.buttons = data;
    int answer = 0;
    // Closing the box: the escape button's answer, as the system box does.
    if (SDL_ShowMessageBox(&box, &answer) == 0) return answer < 0 ? data[count - 1].buttonid : answer;
    // SDL's box is drawn with the display's own means (on X11 core fonts that a server may lack, and
    // the reason is lost in its child process); the platform's drawn box needs only a window.
    const std::string sdlError = SDL_GetError();
    std::vector<BoxChoice> choices;
    for (int i = 0; i < count; ++i) choices.push_back({data[i].buttonid, data[i].text});
    std::string error;
    const int drawn = ShowDrawnBox(text, caption, choices, error);
    MakeCurrent();  // the box's window leaves no GL context current
    if (drawn) return drawn;
    return AnswerUnattended(text, caption, buttons,
                            "no box could be shown: " + (sdlError.empty() ? std::string("SDL's failed") : sdlError) +
                                "; " + error);
  }

  void TakeKeyboardState(uint8_t* keys, int count) override {
    // The sample is the keyboard as it is now, not as the last message pump left it: the events the
    // window system holds go through the key watch first (they stay queued for the pump).
    if (video_ && std::this_thread::get_id() == videoThread_) SDL_PumpEvents();
    std::lock_guard<std::mutex> lock(inputMutex_);
    for (int i = 0; i < count; ++i) {
      keys[i] = 0;
      if (i >= kScancodeCount) continue;
      if (keys_[i]) keys[i] |= kKeyHeld;
      if (pressed_[i]) keys[i] |= kKeyPressed;
      pressed_[i] = 0;
    }
  }

  bool OpenController() override {
    if (controller_ && SDL_GameControllerGetAttached(controller_)) return true;
    CloseController();
    if (!controllerInit_) {
      if (controllerInitFailed_) return false;
      if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "host: no game controller support: %s\n", SDL_GetError());
        controllerInitFailed_ = true;
        return false;
      }
      controllerInit_ = true;
    }
    for (int i = 0; i < SDL_NumJoysticks() && !controller_; ++i)
      if (SDL_IsGameController(i)) controller_ = SDL_GameControllerOpen(i);
    if (!controller_) return false;
    RefreshInput();
    return true;
  }

  void CloseController() override {
    if (controller_) SDL_GameControllerClose(controller_);
    controller_ = nullptr;
    std::lock_guard<std::mutex> lock(inputMutex_);
    padAttached_ = false;
  }

  bool GetControllerState(ControllerState& out) const override {
    std::lock_guard<std::mutex> lock(inputMutex_);
    if (!padAttached_) return false;
    out = padState_;
    return true;
  }

  bool TakeControllerState(ControllerState& out) override {
    std::lock_guard<std::mutex> lock(inputMutex_);
    if (!padAttached_) return false;
    out = padState_;
    std::memcpy(out.pressed, padPressed_, sizeof out.pressed);
    std::memset(padPressed_, 0, sizeof padPressed_);
    return true;
  }

  bool RumbleController(uint16_t low, uint16_t high, uint32_t ms) override {
    // The joystick calls take SDL's own joystick lock.
    return controller_ && SDL_GameControllerRumble(controller_, low, high, ms) == 0;
  }

 private:
  // The video and event subsystems, once. The program handles the ending signals itself, so SDL
  // installs no handlers of its own.
  bool StartVideo() {
    if (video_) return true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      std::fprintf(stderr, "host: video start-up failed: %s\n", SDL_GetError());
      return false;
    }
    video_ = true;
    videoThread_ = std::this_thread::get_id();
    SDL_AddEventWatch(&SdlPlatform::InputWatch, this);
    return true;
  }

  // Every key event as it enters SDL's queue, whoever pumps it: the held keys, and each key that
  // went down, kept until a sample takes it (the controller's buttons that went down likewise). SDL's
  // keyboard array only tells how a pump left the keys, so a key that went down and up within one
  // pump was never seen held. Keys typed into another window of the program (a message box) are not
  // the game's.
  static int InputWatch(void* self, SDL_Event* ev) {
    if (ev->type == SDL_CONTROLLERBUTTONDOWN) {
      static_cast<SdlPlatform*>(self)->ButtonDown(ev->cbutton);
      return 1;
    }
    if (ev->type != SDL_KEYDOWN && ev->type != SDL_KEYUP) return 1;
    const int code = ev->key.keysym.scancode;
    if (code < 0 || code >= kScancodeCount) return 1;
    auto* platform = static_cast<SdlPlatform*>(self);
    if (ev->key.windowID != 0 && platform->window_ && ev->key.windowID != SDL_GetWindowID(platform->window_)) return 1;
    std::lock_guard<std::mutex> lock(platform->inputMutex_);
    if (ev->type == SDL_KEYUP) {
      platform->keys_[code] = 0;
    } else {
      if (!ev->key.repeat && !platform->keys_[code]) platform->pressed_[code] = 1;
      platform->keys_[code] = 1;
    }
    return 1;
  }

  // A button of the open controller that went down, kept until a sample takes it (the main thread).
  void ButtonDown(const SDL_ControllerButtonEvent& ev) {
    if (!controller_ || ev.button >= kButtonCount ||
        ev.which != SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_)))
      return;
    std::lock_guard<std::mutex> lock(inputMutex_);
    padPressed_[ev.button] = 1;
  }

  // On the main thread, after events were pumped: the controller's cached state is copied for the
  // timer thread, which must not read it itself.
  void RefreshInput() {
    ControllerState pad;
    const bool attached = controller_ && SDL_GameControllerGetAttached(controller_);
    if (attached) {
      for (int a = 0; a < kAxisCount; ++a)
        pad.axes[a] = SDL_GameControllerGetAxis(controller_, static_cast<SDL_GameControllerAxis>(a));
      for (int b = 0; b < kButtonCount; ++b)
        pad.buttons[b] = SDL_GameControllerGetButton(controller_, static_cast<SDL_GameControllerButton>(b));
    }
    std::lock_guard<std::mutex> lock(inputMutex_);
    padState_ = pad;
    padAttached_ = attached;
  }

  bool Translate(const SDL_Event& ev, Message& out) {
    switch (ev.type) {
      case SDL_QUIT:
        out = {kMsgClose, 0, 0};
        return true;
      case SDL_WINDOWEVENT:
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_CLOSE: out = {kMsgClose, 0, 0}; return true;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            out = {kMsgSize, maximised_ ? 2u : 0u, PackSize(ev.window.data1, ev.window.data2)};
            return true;
          case SDL_WINDOWEVENT_MINIMIZED: out = {kMsgSize, 1, 0}; return true;
          case SDL_WINDOWEVENT_MAXIMIZED: maximised_ = true; return false;
          case SDL_WINDOWEVENT_RESTORED: {
            maximised_ = false;
            int w = 0, h = 0;
            SDL_GetWindowSize(window_, &w, &h);
            out = {kMsgSize, 0, PackSize(w, h)};
            return true;
          }
          case SDL_WINDOWEVENT_FOCUS_GAINED: out = {kMsgActivate, 1, 0}; return true;
          case SDL_WINDOWEVENT_FOCUS_LOST: out = {kMsgActivate, 0, 0}; return true;
          default: return false;
        }
      case SDL_DISPLAYEVENT: {
        int w = 0, h = 0;
        GetDisplaySize(w, h);
        out = {kMsgDisplayChange, 32, PackSize(w, h)};
        return true;
      }
      case SDL_KEYDOWN:
        out = {kMsgKeyDown, static_cast<uintptr_t>(ev.key.keysym.scancode), ev.key.repeat};
        return true;
      case SDL_KEYUP:
        out = {kMsgKeyUp, static_cast<uintptr_t>(ev.key.keysym.scancode), 0};
        return true;
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED:
      case SDL_JOYDEVICEADDED:
      case SDL_JOYDEVICEREMOVED:
        out = {kMsgDeviceChange, ev.type, 0};
        return true;
      default:
        return false;
    }
  }

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool video_ = false;
  std::thread::id videoThread_;
  bool maximised_ = false;
  std::mutex mutex_;
  std::deque<Message> posted_;

  SDL_GameController* controller_ = nullptr;
  bool controllerInit_ = false;
  bool controllerInitFailed_ = false;
  mutable std::mutex inputMutex_;  // guards the copies below
  uint8_t keys_[kScancodeCount] = {};     // held, as the key events left them
  uint8_t pressed_[kScancodeCount] = {};  // went down since the last sample
  ControllerState padState_;
  uint8_t padPressed_[kButtonCount] = {};  // went down since the last sample
  bool padAttached_ = false;
};

}  // namespace

std::unique_ptr<Platform> CreateSdlPlatform() { return std::make_unique<SdlPlatform>(); }

}  // namespace host
