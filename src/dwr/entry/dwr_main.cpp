/*
 * Starts the program, runs the game inside it and takes everything down again. DwrProgramMain
 * checks the environment settings, takes the single-instance lock, installs a host platform, reads
 * the configuration, opens the window and starts the devices before it calls the game's functions.
 * The window's handlers, defined here, decide what closing, resizing and system commands do.
 * Requests from a second copy and ending signals enter through the window's pump hook, which turns
 * them into window messages. DwrScreenConfig carries the size and mode through all of this, so it
 * has to be read and fitted before the window and the device use it.
 */
#include "dwr/entry/dwr_main.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "dwr/entry/dwr_config.h"
#include "dwr/entry/dwr_exception.h"
#include "dwr/entry/dwr_fps.h"
#include "dwr/entry/dwr_frame.h"
#include "dwr/entry/dwr_instance.h"
#include "dwr/entry/dwr_window.h"
#include "dwr/files/dwr_path.h"
#include "dwr/input/dwr_input.h"
#include "dwr/input/dwr_keyconfig.h"
#include "dwr/input/dwr_pad_script.h"
#include "dwr/render/dwr_device.h"
#include "dwr/render/dwr_texture.h"
#include "dwr/render/post/dwr_post_effects.h"
#include "dwr/render/shader/dwr_pixel_shader.h"
#include "dwr/render/text/dwr_text_sprite.h"
#include "dwr/shell/dwr_api.h"
#include "dwr/sound/dwr_sound_device.h"
#include "dwr/text/dwr_ini.h"
#include "dwr/thread/dwr_clock.h"
#include "dwr/thread/dwr_thread.h"
#include "host/host.h"

namespace {

// Names the lock file, the socket and the window class. Two copies find each other only when they
// use the same key.
const char* const kInstanceKey = "DIRAZA7ZE";
const char* const kConfigFile = "SetupTool.ini";
constexpr uint32_t kCommandVersion = 40001;
// WM_APP begins the range reserved for a program's own messages, so this value cannot collide with
// a system message.
constexpr uint32_t kMsgRaise = WM_APP + 1;

enum : uint32_t {
  SC_SCREENSAVE = 0xF140,
  SC_MONITORPOWER = 0xF170,
  PBT_APMQUERYSUSPEND = 0x0000,
  BROADCAST_QUERY_DENY = 0x424D5144,
  SIZE_RESTORED = 0,
};

// The string table: 103 title, 104 version, 105 rights; 200 + language the quit question, 220 +
// language its caption.
struct StringEntry {
  int id;
  const char* text;
};
const StringEntry kStrings[] = {
    {103, "vesperine 4"},
    {104, "vesperine 4 Ver.1.0.0"},
    {105, "All rights reserved."},
    {200, "ゲームを終了しますか？"},
    {201, "Quit Game ?"},
    {202, "Quit Game ?"},
    {203, "Spiel verlassen?"},
    {204, "Quitter la partie ?"},
    {205, "?Abandonar partida?"},
    {206, "Abbandonare la partita?"},
    {220, "Exit"},
    {221, "Exit"},
    {222, "Exit"},
    {223, "Verlassen"},
    {224, "Quitter"},
    {225, "Salir"},
    {226, "Esci"},
};

struct Strings {
  std::string title = "zeph";
  std::string version;
  std::string rights;
  std::vector<std::string> quitQuestions;
  std::vector<std::string> quitCaptions;
};
Strings g_strings;

DwrInstanceChannel g_channel;
// GAME_PAD_SCRIPT's steps, installed for the whole run.
DwrPadScript g_padScript;

int OnCommand(DwrWindow*, uint32_t, uintptr_t wParam, intptr_t) {
  // The command id is in the low 16 bits of wParam; the high bits say where the command came from
  // and are masked off.
  if ((wParam & 0xFFFF) == kCommandVersion)
    DwrApiMessageBox(g_strings.version + "\n" + g_strings.rights, "", MB_OK);
  return 0;
}

int OnDisplayChange(DwrWindow*, uint32_t, uintptr_t, intptr_t) {
  DwrDevice& device = DwrTheDevice();
  if (device.IsWindowed() && device.IsCreated()) device.Reset();
  return 0;
}

int OnSysCommand(DwrWindow*, uint32_t, uintptr_t wParam, intptr_t) {
  // The system uses the low four bits of a system command itself, so they are cleared before
  // comparing: 0xF142 becomes 0xF140 and still matches SC_SCREENSAVE.
  const uint32_t command = static_cast<uint32_t>(wParam) & 0xFFF0;
  // A thrown intptr_t is caught in DwrWindow::WindowProc and becomes the message's result, so no
  // default handling follows. A plain return could not do this, since any value but 0 passes the
  // message on.
  if (command == SC_SCREENSAVE || command == SC_MONITORPOWER) throw intptr_t{1};
  return 1;
}

int OnPowerBroadcast(DwrWindow*, uint32_t, uintptr_t wParam, intptr_t) {
  // Thrown for the same reason as in OnSysCommand: the refusal has to reach the sender as the
  // result itself.
  if (wParam == PBT_APMQUERYSUSPEND) throw intptr_t{BROADCAST_QUERY_DENY};
  return 0;
}

int OnSize(DwrWindow*, uint32_t, uintptr_t wParam, intptr_t) {
  if (wParam == SIZE_RESTORED && DwrTheDevice().IsCreated()) DwrTheDevice().Reset();
  // Not 0, so the window's default handling still sees the message.
  return 1;
}

// Returning 1 lets the message go on to DefWindowProc, which destroys the window; returning 0 ends
// it here and the game continues. Only a yes gives 1, so an answer of any other kind keeps the
// game running.
int OnClose(DwrWindow*, uint32_t, uintptr_t, intptr_t) {
  if (!host::Current().ShowsBoxes()) {
    const int answer = host::UnattendedAnswer(MB_YESNO);
    std::fprintf(stderr, "quit question answered %s (no display)\n", host::AnswerName(answer));
    return answer == IDYES ? 1 : 0;
  }
  const int language = DwrPlatformSettings.languageIndex;
  // In mode 0 the cursor is hidden during play, so it is shown for as long as the question is open
  // and hidden again afterwards.
  if (DwrScreenConfig.Mode == 0) {
    DwrTheDevice().Reset();
    host::Current().ShowCursor(true);
  }
  const int answer = DwrApiMessageBox(DwrQuitQuestion(language), DwrQuitCaption(language), MB_YESNO);
  if (DwrScreenConfig.Mode == 0) host::Current().ShowCursor(false);
  return answer == IDYES ? 1 : 0;
}

int OnRaise(DwrWindow*, uint32_t, uintptr_t, intptr_t) {
  host::Current().Raise();
  return 0;
}

// SIGINT, SIGTERM and SIGHUP end the game as the end of the message loop does: the frame pacer
// throws, the game and the platform are torn down, and the exit code is 128 + the signal's number. A
// second signal ends the process at once. A signal the process was started to ignore stays ignored.
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
// A signal handler may interrupt any statement, so it does no more than store into this volatile
// sig_atomic_t. PollInstanceChannel does the real work later, on the thread that pumps messages.
volatile sig_atomic_t g_endingSignal = 0;

void OnEndingSignal(int signal) { g_endingSignal = signal; }

class EndingSignals {
 public:
  EndingSignals() {
    g_endingSignal = 0;
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
      struct sigaction current {};
      // The first call only reads the present action. An ignored signal is skipped, and its
      // installed_ entry stays false so the destructor leaves it alone too.
      if (sigaction(kEndingSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
      struct sigaction ending {};
      ending.sa_handler = OnEndingSignal;
      // SA_RESETHAND puts the default action back as soon as the first signal arrives, which is
      // why a second one of the same kind ends the process. SA_RESTART lets many interrupted
      // system calls resume instead of failing with EINTR.
      ending.sa_flags = SA_RESTART | SA_RESETHAND;
      sigemptyset(&ending.sa_mask);
      installed_[i] = sigaction(kEndingSignals[i], &ending, &saved_[i]) == 0;
    }
  }
  ~EndingSignals() {
    // Only signals whose handler was really installed are restored; for the others saved_ holds
    // nothing but zeros.
    for (size_t i = 0; i < std::size(kEndingSignals); ++i)
      if (installed_[i]) sigaction(kEndingSignals[i], &saved_[i], nullptr);
  }
  EndingSignals(const EndingSignals&) = delete;
  EndingSignals& operator=(const EndingSignals&) = delete;

 private:
  struct sigaction saved_[std::size(kEndingSignals)] = {};
  bool installed_[std::size(kEndingSignals)] = {};
};

// Runs at the start of every DwrWindow::PumpMessages that has not already ended, before the queue
// is read. The signal is cleared once taken, so it posts one WM_QUIT. SIGINT is 2 and gives exit
// code 130; SIGTERM is 15 and gives 143.
void PollInstanceChannel() {
  if (g_channel.PollRaise()) DwrTheWindow().Post(kMsgRaise);
  if (const int signal = g_endingSignal) {
    g_endingSignal = 0;
    DwrTheWindow().Post(WM_QUIT, static_cast<uintptr_t>(128 + signal));
  }
}

// The base folder must be a folder that exists; the setting that chose it is named.
bool BaseDirectoryUsable(std::string& error) {
  const std::string base = DwrGetBaseDirectory();
  const char* setting = std::getenv("GAME_BASE_DIR");
  const std::string named = setting && *setting ? std::string("GAME_BASE_DIR names ") + base : "The program's folder " + base;
  struct stat st;
  // stat follows symbolic links, so a link to a folder is accepted.
  if (::stat(base.c_str(), &st) != 0) {
    error = named + ", which cannot be used (" + std::strerror(errno) + ")";
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = named + ", which is not a folder";
    return false;
  }
  return true;
}

// Fits the configured window to what the host allows; a refusal is reported once.
void FitWindowSize() {
  int largestX = 0, largestY = 0;
  host::Current().GetLargestClientSize(largestX, largestY);
  std::string message;
  if (!DwrFitScreenSize(largestX, largestY, message)) std::fprintf(stderr, "%s\n", message.c_str());
}

// The frames, the boot (until the first frame) and the paced rate after it.
void PrintSummary(uint32_t startMs) {
  const uint32_t endMs = DwrTimeMs();
  const uint32_t firstMs = DwrFrameFirstMs();
  // A first-frame time of 0 stands for no frame yet, and the boot then lasts the whole run. The
  // subtraction is done in unsigned 32-bit arithmetic, so it stays right if the millisecond count
  // wraps once in between.
  const double bootS = ((firstMs ? firstMs : endMs) - startMs) / 1000.0;
  const double rate = DwrFramePacedRate();
  std::printf("%s: %u frames in %.1f s (boot %.2f s", g_strings.title.c_str(), DwrFrameCount(),
              (endMs - startMs) / 1000.0, bootS);
  // The rate is left out when there is none to report.
  if (rate > 0) std::printf(", then %.1f per second", rate);
  std::printf(")\n");
  std::fflush(stdout);
}

void InstallPlatform() {
  const char* choice = std::getenv("GAME_HOST");
  // Only the exact text "null" selects the null platform; unset, empty or any other text gives
  // SDL.
  if (choice && std::strcmp(choice, "null") == 0)
    host::Install(host::CreateNullPlatform());
  else
    host::Install(host::CreateSdlPlatform());
}

}  // namespace

std::string DwrLoadString(int id) {
  for (const StringEntry& e : kStrings)
    if (e.id == id) return e.text;
  return {};
}

std::string DwrQuitQuestion(int index) {
  // The vectors are empty until DwrLoadStrings has run, so before that every index gives an empty
  // string.
  if (index < 0 || index >= static_cast<int>(g_strings.quitQuestions.size())) return {};
  return g_strings.quitQuestions[index];
}

std::string DwrQuitCaption(int index) {
  if (index < 0 || index >= static_cast<int>(g_strings.quitCaptions.size())) return {};
  return g_strings.quitCaptions[index];
}

void DwrLoadStrings() {
  g_strings.title = DwrLoadString(103);
  g_strings.version = DwrLoadString(104);
  g_strings.rights = DwrLoadString(105);
  // Question and caption share one index: language 2 takes its question from id 202 and its
  // caption from id 222. An id missing from the table leaves an empty string in its place, so
  // later languages keep their positions.
  const int count = DwrPlatformSettings.quitTextCount;
  g_strings.quitQuestions.assign(count, {});
  g_strings.quitCaptions.assign(count, {});
  for (int i = 0; i < count; ++i) {
    g_strings.quitQuestions[i] = DwrLoadString(200 + i);
    g_strings.quitCaptions[i] = DwrLoadString(220 + i);
  }
}

const std::string& DwrWindowTitle() { return g_strings.title; }

bool DwrParseQuitAfter(const char* text, uint32_t& frames, std::string& error) {
  frames = 0;
  if (text == nullptr || *text == '\0') return true;
  uint64_t value = 0;
  const char* p = text;
  // The loop stops as soon as the value passes 32 bits, so the 64-bit sum cannot overflow however
  // long the text is. "4294967296" is read to its end and fails the range test; with more digits
  // after it the loop stops early and the unread digit fails the end test. A sign, a space or a
  // letter also stops the loop and is refused.
  for (; *p >= '0' && *p <= '9' && value <= 0xFFFFFFFFu; ++p) value = value * 10 + static_cast<uint64_t>(*p - '0');
  if (*p != '\0' || value == 0 || value > 0xFFFFFFFFu) {
    error = std::string("GAME_QUIT_AFTER_FRAMES=") + text + " is not a number of frames (a whole number from 1 to " +
            std::to_string(0xFFFFFFFFu) + ")";
    return false;
  }
  frames = static_cast<uint32_t>(value);
  return true;
}

bool DwrLoadPadScriptSetting(const char* path, DwrPadScript& script, std::string& error) {
  // Cleared first, so an unset path cannot leave the steps of an earlier load behind.
  script.Clear();
  if (path == nullptr || *path == '\0') return true;
  if (script.LoadFile(path, &error)) return true;
  error = "GAME_PAD_SCRIPT: " + error;
  return false;
}

bool DwrFitScreenSize(int largestX, int largestY, std::string& message) {
  // The display's limit is applied first and the least size last, so the least size wins. A
  // configured 1920 by 1080 with 1280 by 1024 allowed becomes 1280 by 1024. A configured 800 by
  // 600 with only 640 by 480 allowed stays as it is and counts as fitting.
  const int fitX = std::max(800, std::min(DwrScreenConfig.SizeX, largestX));
  const int fitY = std::max(600, std::min(DwrScreenConfig.SizeY, largestY));
  if (fitX == DwrScreenConfig.SizeX && fitY == DwrScreenConfig.SizeY) return true;
  message = std::string(kConfigFile) + ": [SCREEN] SizeX=" + std::to_string(DwrScreenConfig.SizeX) +
            " SizeY=" + std::to_string(DwrScreenConfig.SizeY) + " is larger than the display allows (" +
            std::to_string(largestX) + " by " + std::to_string(largestY) + "); the window is " +
            std::to_string(fitX) + " by " + std::to_string(fitY) + " instead";
  // Written back after the message is built, because the message quotes the configured values.
  DwrScreenConfig.SizeX = fitX;
  DwrScreenConfig.SizeY = fitY;
  return false;
}

std::vector<std::string> DwrReadScreenConfig(const std::string& path, std::string* text) {
  DwrIniFile ini;
  // Only [SCREEN] is parsed here, but the text handed back is the whole file, from which
  // DwrProgramMain later loads the key configuration.
  ini.Load(path, "SCREEN");
  if (text) *text = ini.Text();
  std::vector<std::string> complaints;
  auto complain = [&](const char* key, const char* fault, int32_t used) {
    complaints.push_back(std::string(kConfigFile) + ": [SCREEN] " + key + "=" + ini.GetString(key, "") + " " +
                         fault + "; " + std::to_string(used) + " is used");
  };
  // The values are GetInt's reading; a size is then raised to its least.
  auto size = [&](const char* key, int32_t least) {
    // The least size is also the fallback, so a missing key gives it without a complaint.
    // SizeX=640 gives 800 and the complaint "is below 800". Text that is not a whole number gets
    // that complaint alone, even if its reading is also too small.
    const int32_t value = std::max(ini.GetInt(key, least), least);
    if (ini.Pairs().count(key) == 0) return value;
    if (!ini.IsWholeNumber(key))
      complain(key, "is not a whole number", value);
    else if (ini.GetInt(key, least) < least)
      complain(key, ("is below " + std::to_string(least)).c_str(), value);
    return value;
  };
  auto number = [&](const char* key, int32_t fallback) {
    const int32_t value = ini.GetInt(key, fallback);
    // A missing key takes the fallback silently; only a key that is present can be complained
    // about.
    if (ini.Pairs().count(key) != 0 && !ini.IsWholeNumber(key)) complain(key, "is not a whole number", value);
    return value;
  };
  DwrScreenConfig.SizeX = size("SizeX", 800);
  DwrScreenConfig.SizeY = size("SizeY", 600);
  DwrScreenConfig.Mode = number("Mode", 1);
  DwrScreenConfig.Type = number("Type", 1);
  return complaints;
}

namespace {

const struct {
  uint32_t message;
  DwrWindow::HandlerFn handler;
} kHandlers[] = {
    {WM_COMMAND, OnCommand}, {WM_DISPLAYCHANGE, OnDisplayChange}, {WM_SYSCOMMAND, OnSysCommand},
    {WM_POWERBROADCAST, OnPowerBroadcast}, {WM_SIZE, OnSize}, {WM_CLOSE, OnClose}, {kMsgRaise, OnRaise},
};

}  // namespace

// Registration and removal walk the same table, so a handler added to kHandlers is also taken out
// again.
void DwrRegisterWindowHandlers(DwrWindow& window) {
  for (const auto& h : kHandlers) window.AddHandler(h.message, h.handler);
}

void DwrUnregisterWindowHandlers(DwrWindow& window) {
  for (const auto& h : kHandlers) window.RemoveHandler(h.message, h.handler);
}

void DwrSetLanguage(int index) { DwrPlatformSettings.languageIndex = index; }

void DwrPostClose() { DwrTheWindow().Post(WM_CLOSE); }

int DwrPlatformInit() {
  DwrDeviceParams params;
  params.width = static_cast<uint32_t>(DwrScreenConfig.SizeX);
  params.height = static_cast<uint32_t>(DwrScreenConfig.SizeY);
  params.windowed = DwrScreenConfig.Mode == 1;
  params.stencil = 1;
  params.hardwareVertexProcessing = 1;
  // Nothing is undone on this or a later failure return. The caller has to call
  // DwrPlatformShutdown after a 0 as well, as DwrProgramMain does.
  if (!DwrTheDevice().SetParams(params)) return 0;
  DwrPlatformSettings.vertexShaderEnable = 1;
  DwrPlatformSettings.pixelShaderEnable = 1;
  DwrTheLutColorShader().Create();
  DwrTheLutShader().Create();
  DwrTheBlurShader().Create();
  // Uses the same fitted size as the device above, so both depend on FitWindowSize having run.
  DwrPostEffectsCreate(DwrScreenConfig.SizeX, DwrScreenConfig.SizeY);
  DwrPlatformSettings.glowStep = 1.0f / 256.0f;
  DwrPlatformSettings.bloomStep = 1.0f / 512.0f;
  // Without a sound device the game runs silent rather than not at all.
  DwrSoundDeviceParams sound;
  // The sound device and both input devices take the window's handle, so the window must have been
  // created by now.
  sound.window = DwrTheWindow().GetHandle();
  DwrTheSoundDevice().Create(sound);
  // The keyboard is required; a controller is optional and one plugged in later is picked up.
  if (!DwrTheKeyboard().Create(nullptr, DwrTheWindow().GetHandle())) return 0;
  DwrTheJoystick().Create(nullptr, DwrTheWindow().GetHandle());
  DwrFrameSetInputRings(&DwrTheKeyboard(), &DwrTheJoystick());
  // The face is found before the timer starts: the first frame should not find ticks of the search.
  DwrTheTextSprite().SetFontSize(16);

  DwrFrameResetPacing();
  DwrFpsReset();
  // The timer has no thread: the frame end drives it, sleeping to each tick's time on this thread.
  DwrTimerThread& timer = DwrTheTimerThread();
  // The timer is set up fully and resumed before the frame code receives it, so a frame end never
  // drives a half-prepared timer.
  timer.SetCallback(DwrTimerTick);
  timer.SetRate(30);
  timer.SetArgument(0);
  if (!timer.Resume()) return 0;
  DwrFrameSetTimer(&timer);
  return 1;
}

// Also runs after a failed DwrPlatformInit, so some of these objects may never have been created.
// The frame code is given null for the timer and the input rings before the keyboard and joystick
// are released, so it keeps no pointer to a released device. The display device goes last, after
// the shaders and the texture.
void DwrPlatformShutdown() {
  DwrTheLutColorShader().Release();
  DwrTheLutShader().Release();
  DwrColorRampTexture().Release();
  DwrTheTimerThread().Pause();
  DwrFrameSetTimer(nullptr);
  DwrFrameSetInputRings(nullptr, nullptr);
  DwrTheKeyboard().Release();
  DwrTheJoystick().Release();
  DwrTheSoundDevice().ReleaseDevice();
  DwrTheDevice().Release();
}

int DwrProgramMain(const DwrGameEntry& game) {
  // The settings of unattended runs and the base folder are checked before anything starts.
  uint32_t quitAfter = 0;
  std::string error;
  if (!DwrParseQuitAfter(std::getenv("GAME_QUIT_AFTER_FRAMES"), quitAfter, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  if (!DwrLoadPadScriptSetting(std::getenv("GAME_PAD_SCRIPT"), g_padScript, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  DwrSetBaseDirectoryToExeDir();
  if (!BaseDirectoryUsable(error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }

  // The lock lasts until this function returns. Every way out below calls leave first, so the
  // socket file is removed while the lock is still held and cannot be one that a newly started
  // copy has just made.
  DwrMutex mutex;
  const int locked = mutex.Create(kInstanceKey);
  if (locked == 0) {
    // Another copy runs: bring its window forward and end, saying so.
    if (DwrInstanceRequestRaise(kInstanceKey))
      std::printf("%s is running already: its window was brought forward\n", DwrLoadString(103).c_str());
    else
      std::printf("%s is running already (its window could not be asked to come forward)\n", DwrLoadString(103).c_str());
    std::fflush(stdout);
    return 0;
  }
  if (locked < 0) {
    std::fprintf(stderr, "%s: the single-instance lock cannot be made (%s); the game runs without it\n",
                 DwrInstancePath(kInstanceKey, ".lock").c_str(), std::strerror(errno));
  } else {
    // Done only with the lock held, since Listen deletes the existing socket file and without the
    // lock that could belong to a running copy. If listening fails the game still runs, but cannot
    // be asked to come forward.
    g_channel.Listen(kInstanceKey);
  }
  EndingSignals signals;
  // Before the devices: a scripted run's sound device is paced from the start.
  const char* scriptPath = std::getenv("GAME_PAD_SCRIPT");
  // The installed pointer refers to a global, which outlives every user of it; leave takes it out
  // again.
  DwrPadScriptInstall(scriptPath && *scriptPath ? &g_padScript : nullptr);
  // Everything below that uses host::Current, beginning with FitWindowSize, needs the platform
  // installed here.
  InstallPlatform();

  const std::string configPath = DwrPathJoin(DwrGetBaseDirectory(), kConfigFile);
  std::string configText;  // the file is read once per start, for every section
  for (const std::string& line : DwrReadScreenConfig(configPath, &configText)) std::fprintf(stderr, "%s\n", line.c_str());
  FitWindowSize();
  DwrLoadStrings();

  DwrWindow& window = DwrTheWindow();
  DwrRegisterWindowHandlers(window);
  window.SetPumpHook(PollInstanceChannel);
  window.SetClassName(kInstanceKey);
  // WS_POPUP is what makes DwrWindow::CreateEx ask the host for a fullscreen window.
  window.SetStyle(DwrScreenConfig.Mode == 0 ? WS_POPUP : (WS_CAPTION | WS_SYSMENU));
  window.SetSize(DwrScreenConfig.SizeX, DwrScreenConfig.SizeY);
  // What every way out undoes.
  auto leave = [&] {
    DwrPadScriptInstall(nullptr);
    DwrUnregisterWindowHandlers(window);
    window.SetPumpHook(nullptr);
    // Removes the platform that DwrWindow::Destroy calls, so a created window must be destroyed
    // before leave runs.
    host::Install(nullptr);
    g_channel.Close();
  };
  if (!window.Create(g_strings.title)) {
    std::fprintf(stderr, "The game window could not be opened (host: %s).\n", host::Current().Name());
    leave();
    return 1;
  }
  // With its GL context the window knows the GL limits too.
  const int configuredX = DwrScreenConfig.SizeX, configuredY = DwrScreenConfig.SizeY;
  FitWindowSize();
  // The window was opened at the earlier size, so it is resized only if the second fit changed
  // something.
  if (DwrScreenConfig.SizeX != configuredX || DwrScreenConfig.SizeY != configuredY)
    window.SetClientSize(DwrScreenConfig.SizeX, DwrScreenConfig.SizeY);
  // The minimum is set after the second fit; set earlier, it could hold the window at a size the
  // display does not allow.
  window.SetMinClientSize(DwrScreenConfig.SizeX, DwrScreenConfig.SizeY);
  window.EnforceMinClientSize();
  std::vector<std::string> keyComplaints;
  DwrTheKeyConfig().LoadText(configText, &keyComplaints);
  for (const std::string& line : keyComplaints) std::fprintf(stderr, "%s\n", line.c_str());
  window.SetTitle(g_strings.title);
  DwrPlatformSettings.archiveCache = 1;
  if (DwrScreenConfig.Mode == 0) host::Current().ShowCursor(false);

  if (!DwrPlatformInit()) {
    // Going on would run the game into devices that do not exist.
    std::fprintf(stderr, "%s\n", DwrTheDevice().IsCreated() ? "The platform services could not be started."
                                                             : "No display device could be created; the game stops.");
    DwrPlatformShutdown();
    window.Destroy();
    leave();
    return 1;
  }

  DwrFrameSetQuitAfter(quitAfter);
  const uint32_t startMs = DwrTimeMs();

  if (game.viewSetup) game.viewSetup();
  try {
    if (game.gameMain) game.gameMain();
  } catch (const DwrException& e) {
    // "EXIT" is the message of an ordinary end and is not printed. Either way the game's teardown
    // and the platform's shutdown follow.
    if (e.GetMessage() != "EXIT") std::fprintf(stderr, "%s\n", e.GetMessage().c_str());
  }
  if (game.teardown) game.teardown();
  PrintSummary(startMs);

  DwrPlatformShutdown();
  window.Destroy();
  const int code = static_cast<int>(window.GetExitCode());
  // Comes after the window is destroyed, because destroying it still needs the host platform.
  leave();
  return code;
}
