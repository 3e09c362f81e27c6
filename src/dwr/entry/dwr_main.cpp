#include "dwr/entry/dwr_main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dwr/entry/dwr_config.h"
#include "dwr/entry/dwr_exception.h"
#include "dwr/entry/dwr_frame.h"
#include "dwr/entry/dwr_instance.h"
#include "dwr/entry/dwr_window.h"
#include "dwr/files/dwr_path.h"
#include "dwr/input/dwr_input.h"
#include "dwr/input/dwr_keyconfig.h"
#include "dwr/render/dwr_device.h"
#include "dwr/shell/dwr_api.h"
#include "dwr/text/dwr_ini.h"
#include "dwr/thread/dwr_clock.h"
#include "dwr/thread/dwr_thread.h"
#include "host/host.h"

namespace {

const char* const kInstanceKey = "DIRAZA7ZE";
const char* const kConfigFile = "SetupTool.ini";
constexpr uint32_t kCommandVersion = 40001;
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

int OnCommand(DwrWindow*, uint32_t, uintptr_t wParam, intptr_t) {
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
  const uint32_t command = static_cast<uint32_t>(wParam) & 0xFFF0;
  if (command == SC_SCREENSAVE || command == SC_MONITORPOWER) throw intptr_t{1};
  return 1;
}

int OnPowerBroadcast(DwrWindow*, uint32_t, uintptr_t wParam, intptr_t) {
  if (wParam == PBT_APMQUERYSUSPEND) throw intptr_t{BROADCAST_QUERY_DENY};
  return 0;
}

int OnSize(DwrWindow*, uint32_t, uintptr_t wParam, intptr_t) {
  if (wParam == SIZE_RESTORED && DwrTheDevice().IsCreated()) DwrTheDevice().Reset();
  return 1;
}

int OnClose(DwrWindow*, uint32_t, uintptr_t, intptr_t) {
  const int language = DwrPlatformSettings.languageIndex;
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

void PollInstanceChannel() {
  if (g_channel.PollRaise()) DwrTheWindow().Post(kMsgRaise);
}

void InstallPlatform() {
  const char* choice = std::getenv("GAME_HOST");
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
  const int count = DwrPlatformSettings.quitTextCount;
  g_strings.quitQuestions.assign(count, {});
  g_strings.quitCaptions.assign(count, {});
  for (int i = 0; i < count; ++i) {
    g_strings.quitQuestions[i] = DwrLoadString(200 + i);
    g_strings.quitCaptions[i] = DwrLoadString(220 + i);
  }
}

const std::string& DwrWindowTitle() { return g_strings.title; }

void DwrReadScreenConfig(const std::string& path) {
  DwrIniFile ini;
  ini.Load(path, "SCREEN");
  DwrScreenConfig.SizeX = ini.GetInt("SizeX", 800);
  DwrScreenConfig.SizeY = ini.GetInt("SizeY", 600);
  if (DwrScreenConfig.SizeX <= 800) DwrScreenConfig.SizeX = 800;
  if (DwrScreenConfig.SizeY <= 600) DwrScreenConfig.SizeY = 600;
  DwrScreenConfig.Mode = ini.GetInt("Mode", 1);
  DwrScreenConfig.Type = ini.GetInt("Type", 1);
}

void DwrRegisterWindowHandlers(DwrWindow& window) {
  window.AddHandler(WM_COMMAND, OnCommand);
  window.AddHandler(WM_DISPLAYCHANGE, OnDisplayChange);
  window.AddHandler(WM_SYSCOMMAND, OnSysCommand);
  window.AddHandler(WM_POWERBROADCAST, OnPowerBroadcast);
  window.AddHandler(WM_SIZE, OnSize);
  window.AddHandler(WM_CLOSE, OnClose);
  window.AddHandler(kMsgRaise, OnRaise);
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
  if (!DwrTheDevice().SetParams(params)) return 0;
  // The keyboard is required; a controller is optional and one plugged in later is picked up.
  if (!DwrTheKeyboard().Create(nullptr, DwrTheWindow().GetHandle())) return 0;
  DwrTheJoystick().Create(nullptr, DwrTheWindow().GetHandle());
  DwrFrameSetInputRings(&DwrTheKeyboard(), &DwrTheJoystick());
  DwrPlatformSettings.vertexShaderEnable = 1;
  DwrPlatformSettings.pixelShaderEnable = 1;
  DwrPlatformSettings.glowStep = 1.0f / 256.0f;
  DwrPlatformSettings.bloomStep = 1.0f / 512.0f;

  DwrFrameResetPacing();
  DwrTimerThread& timer = DwrTheTimerThread();
  if (!timer.Start(DwrTimerTick)) return 0;
  timer.SetRate(30);
  timer.SetArgument(0);
  timer.Resume();
  return 1;
}

void DwrPlatformShutdown() {
  DwrTheTimerThread().Pause();
  DwrFrameSetInputRings(nullptr, nullptr);
  DwrTheKeyboard().Release();
  DwrTheJoystick().Release();
  DwrTheDevice().Release();
}

int DwrProgramMain(const DwrGameEntry& game) {
  DwrMutex mutex;
  if (!mutex.Create(kInstanceKey)) {
    // Another copy runs: bring its window forward and end.
    DwrInstanceRequestRaise(kInstanceKey);
    return 0;
  }
  g_channel.Listen(kInstanceKey);
  InstallPlatform();

  DwrSetBaseDirectoryToExeDir();
  const std::string configPath = DwrPathJoin(DwrGetBaseDirectory(), kConfigFile);
  DwrReadScreenConfig(configPath);
  DwrLoadStrings();

  DwrWindow& window = DwrTheWindow();
  DwrRegisterWindowHandlers(window);
  window.SetPumpHook(PollInstanceChannel);
  window.SetClassName(kInstanceKey);
  window.SetStyle(DwrScreenConfig.Mode == 0 ? WS_POPUP : (WS_CAPTION | WS_SYSMENU));
  window.SetSize(DwrScreenConfig.SizeX, DwrScreenConfig.SizeY);
  if (!window.Create(g_strings.title)) {
    std::fprintf(stderr, "The game window could not be opened (host: %s).\n", host::Current().Name());
    g_channel.Close();
    return 1;
  }
  window.SetMinClientSize(DwrScreenConfig.SizeX, DwrScreenConfig.SizeY);
  window.EnforceMinClientSize();
  DwrTheKeyConfig().Load();
  window.SetTitle(g_strings.title);
  DwrPlatformSettings.archiveCache = 1;
  if (DwrScreenConfig.Mode == 0) host::Current().ShowCursor(false);

  if (!DwrPlatformInit()) {
    // Going on would run the game into devices that do not exist.
    std::fprintf(stderr, "%s\n", DwrTheDevice().IsCreated() ? "The platform services could not be started."
                                                             : "No display device could be created; the game stops.");
    DwrPlatformShutdown();
    window.Destroy();
    g_channel.Close();
    return 1;
  }

  if (const char* quit = std::getenv("GAME_QUIT_AFTER_FRAMES"))
    DwrFrameSetQuitAfter(static_cast<uint32_t>(std::strtoul(quit, nullptr, 10)));
  const uint32_t startMs = DwrTimeMs();

  if (game.viewSetup) game.viewSetup();
  try {
    if (game.gameMain) game.gameMain();
  } catch (const DwrException& e) {
    if (e.GetMessage() != "EXIT") std::fprintf(stderr, "%s\n", e.GetMessage().c_str());
  }
  if (game.teardown) game.teardown();

  const uint32_t elapsedMs = DwrTimeMs() - startMs;
  const uint32_t frames = DwrFrameCount();
  std::printf("%s: %u frames in %.1f s (%.1f per second)\n", g_strings.title.c_str(), frames,
              elapsedMs / 1000.0, elapsedMs ? frames * 1000.0 / elapsedMs : 0.0);

  DwrPlatformShutdown();
  window.Destroy();
  const int code = static_cast<int>(window.GetExitCode());
  host::Install(nullptr);
  g_channel.Close();
  return code;
}
