/*
 * Runs the program from installing the host to the exit code. DwrProgramMain opens the window,
 * starts the device and the timer, runs the game until a DwrException leaves it, then shuts down
 * the services, the window and the host in that order. A close request arrives as WM_CLOSE and
 * goes through OnClose, whose answer decides whether the message loop ends. The host has to be
 * installed first, because the window and the message box work through host::Current().
 */
#include "dwr_main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dwr_api.h"
#include "dwr_clock.h"
#include "dwr_config.h"
#include "dwr_device.h"
#include "dwr_exception.h"
#include "dwr_frame.h"
#include "dwr_thread.h"
#include "dwr_window.h"
#include "host/host.h"

namespace {

const char* const kTitle = "vesperine 4";

// Strings 200 to 215 and 220 to 235 of the string table: the quit question and its caption.
const char* const kQuitQuestions[] = {
    "ゲームを終了しますか？", "Quit Game ?",         "Quit Game ?",         "Spiel verlassen?",
    "Quitter la partie ?",    "?Abandonar partida?", "Abbandonare la partita?",
};
const char* const kQuitCaptions[] = {"Exit", "Exit", "Exit", "Verlassen", "Quitter", "Salir", "Esci"};

// Returns 1 on Yes, so Dispatch goes on to the default processing that destroys the window and
// posts WM_QUIT; 0 counts as handled and the game runs on. In full screen the hidden cursor is
// shown just while the question is open.
int OnClose(DwrWindow&, uint32_t, uintptr_t, intptr_t) {
  const int language = DwrPlatformSettings.languageIndex;
  if (DwrScreenConfig.Mode == 0) host::Current().ShowCursor(true);
  const int answer = DwrApiMessageBox(DwrQuitQuestion(language), DwrQuitCaption(language), MB_YESNO);
  if (DwrScreenConfig.Mode == 0) host::Current().ShowCursor(false);
  return answer == IDYES ? 1 : 0;
}

void InstallPlatform() {
  const char* choice = std::getenv("GAME_HOST");
  if (choice && std::strcmp(choice, "null") == 0)
    host::Install(host::CreateNullPlatform());
  else
    host::Install(host::CreateSdlPlatform());
}

}  // namespace

std::string DwrQuitQuestion(int index) {
  // The table holds seven languages: 6 is the last valid index, while 7 or -1 gives an empty
  // string.
  if (index < 0 || index >= static_cast<int>(std::size(kQuitQuestions))) return {};
  return kQuitQuestions[index];
}

std::string DwrQuitCaption(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kQuitCaptions))) return {};
  return kQuitCaptions[index];
}

void DwrSetLanguage(int index) { DwrPlatformSettings.languageIndex = index; }

void DwrPostClose() { DwrTheWindow().Post(WM_CLOSE); }

int DwrPlatformInit() {
  DwrDeviceParams params;
  params.width = static_cast<uint32_t>(DwrScreenConfig.SizeX);
  params.height = static_cast<uint32_t>(DwrScreenConfig.SizeY);
  params.windowed = DwrScreenConfig.Mode == 1;
  if (!DwrTheDevice().Create(params)) return 0;
  DwrPlatformSettings.vertexShaderEnable = 1;
  DwrPlatformSettings.pixelShaderEnable = 1;
  DwrPlatformSettings.glowStep = 1.0f / 256.0f;
  DwrPlatformSettings.bloomStep = 1.0f / 512.0f;

  // The pacing is cleared before the timer runs, so the first ticks count from zero.
  DwrFrameResetPacing();
  DwrTimerThread& timer = DwrTheTimerThread();
  if (!timer.Start(DwrTimerTick)) return 0;
  timer.SetRate(30);
  timer.SetArgument(0);
  timer.Resume();
  return 1;
}

// Also called after a failed DwrPlatformInit, when the timer may not have been started.
void DwrPlatformShutdown() {
  DwrTheTimerThread().Pause();
  DwrTheDevice().Release();
}

int DwrProgramMain(const DwrGameEntry& game) {
  InstallPlatform();

  DwrWindow& window = DwrTheWindow();
  window.SetHandler(WM_CLOSE, OnClose);
  host::WindowDesc desc;
  desc.width = DwrScreenConfig.SizeX;
  desc.height = DwrScreenConfig.SizeY;
  desc.fullscreen = DwrScreenConfig.Mode == 0;
  desc.caption = DwrScreenConfig.Mode != 0;
  desc.title = kTitle;
  window.SetDesc(desc);
  if (!window.Create()) {
    std::fprintf(stderr, "The game window could not be opened (video driver: %s).\n",
                 host::Current().Name());
    return 1;
  }
  if (DwrScreenConfig.Mode == 0) host::Current().ShowCursor(false);

  if (!DwrPlatformInit()) {
    std::fprintf(stderr, "The platform services could not be started.\n");
    DwrPlatformShutdown();
    window.Destroy();
    return 1;
  }

  // Has to follow DwrPlatformInit, whose pacing reset sets this count back to 0. Text that is not
  // a number parses as 0, which means never quit.
  if (const char* quit = std::getenv("GAME_QUIT_AFTER_FRAMES"))
    DwrFrameSetQuitAfter(static_cast<uint32_t>(std::strtoul(quit, nullptr, 10)));
  const uint32_t startMs = DwrTimeMs();

  if (game.viewSetup) game.viewSetup();
  try {
    if (game.gameMain) game.gameMain();
  } catch (const DwrException& e) {
    // "EXIT" is the normal end, thrown by the frame end once the message loop is over. Any other
    // message is printed, and the teardown follows in both cases.
    if (e.GetMessage() != "EXIT") std::fprintf(stderr, "%s\n", e.GetMessage().c_str());
  }
  if (game.teardown) game.teardown();

  const uint32_t elapsedMs = DwrTimeMs() - startMs;
  const uint32_t frames = DwrFrameCount();
  // For example, 300 frames in 10000 ms print as 10.0 s and 30.0 per second; an elapsed time of 0
  // prints a rate of 0 instead of dividing by it.
  std::printf("%s: %u frames in %.1f s (%.1f per second)\n", kTitle, frames, elapsedMs / 1000.0,
              elapsedMs ? frames * 1000.0 / elapsedMs : 0.0);

  DwrPlatformShutdown();
  // Does nothing if the confirmed close has already destroyed the window. The quit code stays
  // readable afterwards.
  window.Destroy();
  const int code = static_cast<int>(window.QuitCode());
  host::Install(nullptr);
  return code;
}
