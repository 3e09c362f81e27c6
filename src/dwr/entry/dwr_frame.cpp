#include "dwr/entry/dwr_frame.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "dwr/entry/dwr_config.h"
#include "dwr/entry/dwr_exception.h"
#include "dwr/entry/dwr_window.h"
#include "dwr/input/dwr_pad_script.h"
#include "dwr/render/dwr_device.h"
#include "dwr/render/dwr_node.h"
#include "dwr/render/dwr_render_env.h"
#include "dwr/render/post/dwr_post_effects.h"
#include "dwr/sound/dwr_sound_device.h"
#include "dwr/thread/dwr_clock.h"
#include "dwr/thread/dwr_lock.h"
#include "dwr/thread/dwr_thread.h"
#include "dwr/tweak/dwr_tweak.h"

namespace {

DwrPacingState g_pacing{};
DwrRingBuffer* g_keyboard = nullptr;
DwrRingBuffer* g_joystick = nullptr;
DwrTimerThread* g_timer = nullptr;
uint32_t g_quitAfter = 0;
uint32_t g_frameCount = 0;
uint64_t g_frameEnds = 0;
// Frame ends that took their frame (returned), and when the first, second and latest of them did.
uint32_t g_framesTaken = 0;
uint32_t g_firstTakenMs = 0;
uint32_t g_secondTakenMs = 0;
uint32_t g_lastTakenMs = 0;
// Signalled by every tick; the frame end sleeps on it under the global lock.
std::condition_variable_any g_tickSignal;
// A wait that sees no tick (the timer paused or not started) still pumps the messages this often.
constexpr std::chrono::milliseconds kTickWaitLimit{50};

void FrameTaken() {
  g_lastTakenMs = DwrTimeMs();
  ++g_framesTaken;
  if (g_framesTaken == 1) g_firstTakenMs = g_lastTakenMs;
  if (g_framesTaken == 2) g_secondTakenMs = g_lastTakenMs;
}

// Under the global lock.
void TakeSnapshots(uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (g_keyboard) g_keyboard->Pop();
    if (g_joystick) g_joystick->Pop();
  }
}

// Under the global lock: the oldest snapshots of a late frame go, their presses carried on.
void DiscardSnapshots(uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (g_keyboard) g_keyboard->Discard();
    if (g_joystick) g_joystick->Discard();
  }
}

}  // namespace

void DwrFrameSetInputRings(DwrRingBuffer* keyboard, DwrRingBuffer* joystick) {
  std::lock_guard<DwrCriticalSection> lock(DwrGlobalLock());
  g_keyboard = keyboard;
  g_joystick = joystick;
}

void DwrFrameSetTimer(DwrTimerThread* timer) {
  std::lock_guard<DwrCriticalSection> lock(DwrGlobalLock());
  g_timer = timer;
}

DwrPacingState DwrFrameGetPacing() {
  std::lock_guard<DwrCriticalSection> lock(DwrGlobalLock());
  return g_pacing;
}

void DwrFrameResetPacing() {
  std::lock_guard<DwrCriticalSection> lock(DwrGlobalLock());
  g_pacing = {};
  g_frameCount = 0;
  g_framesTaken = 0;
  g_quitAfter = 0;  // a count belongs to the run that set it
}

uint32_t DwrFrameSkipsDraw() { return g_pacing.skipDraw; }

void DwrFrameSetQuitAfter(uint32_t frames) { g_quitAfter = frames; }

uint32_t DwrFrameCount() { return g_frameCount; }

uint64_t DwrFrameEnds() { return g_frameEnds; }

double DwrGameSeconds() {
  if (DwrPadScripted())
    return static_cast<double>(g_frameEnds - DwrPadScriptOriginFrameEnd()) / DWR_GAME_FRAME_RATE;
  return DwrTimeMs() / 1000.0;
}

uint32_t DwrFrameFirstMs() { return g_framesTaken ? g_firstTakenMs : 0; }

double DwrFramePacedRate() {
  const uint32_t ms = g_lastTakenMs - g_secondTakenMs;
  return g_framesTaken >= 3 && ms ? (g_framesTaken - 2) * 1000.0 / ms : 0.0;
}

void DwrTimerTick(uint32_t) {
  {
    std::lock_guard<DwrCriticalSection> lock(DwrGlobalLock());
    ++g_pacing.tickCounter;
    if (g_keyboard) g_keyboard->Push();
    if (g_joystick) g_joystick->Push();
  }
  g_tickSignal.notify_all();
}

void DwrFrameEnd() {
  // The game clock and a paced mixer move by one frame at every frame end, drawn or not.
  ++g_frameEnds;
  if (host::AudioDevice* audio = DwrSoundHost(); audio && audio->Paced())
    audio->MixPaced(host::kOutputRate / DWR_GAME_FRAME_RATE);
  // The unattended quit is asked and answered in the frame that reaches the count, also when the
  // frame is skipped (a skipped frame pumps no messages), so runs end after exactly that many frames.
  if (++g_frameCount == g_quitAfter) {
    DwrTheWindow().Post(WM_CLOSE);
    if (!DwrTheWindow().PumpMessages()) throw DwrException("EXIT");
  }
  if (g_pacing.framesLeftToSkip != 0) {
    if (--g_pacing.framesLeftToSkip == 0) g_pacing.skipDraw = 0;
    {
      std::lock_guard<DwrCriticalSection> lock(DwrGlobalLock());
      TakeSnapshots(1);
    }
    FrameTaken();
    return;
  }

  // Sleeps until a tick has come, then pumps the messages once and takes the ticks. With no tick yet
  // the timer's own wait is the sleep (it ticks as it wakes); a paused timer, or none, leaves the
  // wait for a tick from elsewhere.
  g_pacing.ticksTaken = 0;
  for (;;) {
    {
      std::unique_lock<DwrCriticalSection> lock(DwrGlobalLock());
      if (g_pacing.tickCounter == 0 && g_timer) {
        DwrTimerThread* timer = g_timer;
        lock.unlock();
        timer->Drive();
        lock.lock();
      }
      g_tickSignal.wait_for(lock, kTickWaitLimit, [] { return g_pacing.tickCounter != 0; });
    }
    if (!DwrTheWindow().PumpMessages()) throw DwrException("EXIT");
    {
      std::lock_guard<DwrCriticalSection> lock(DwrGlobalLock());
      g_pacing.ticksTaken = g_pacing.tickCounter;
      g_pacing.tickCounter = 0;
    }
    if (g_pacing.ticksTaken != 0) break;
  }
  FrameTaken();

  const uint32_t n = g_pacing.ticksTaken;
  // A scripted run draws every frame: what a frame does must not depend on how late it was.
  if (n < 2 || DwrPadScripted()) {
    g_pacing.skipDraw = 0;
    g_pacing.framesLeftToSkip = 0;
  } else {
    g_pacing.skipDraw = 1;
    g_pacing.framesLeftToSkip = n - 1 > 2 ? 2 : n - 1;
  }
  {
    std::lock_guard<DwrCriticalSection> lock(DwrGlobalLock());
    if (n >= 4) DiscardSnapshots(n - 3);  // the oldest snapshots are dropped
    TakeSnapshots(1);                  // this frame's input
  }

  DwrDevice& device = DwrTheDevice();
  DwrSetDeviceViewport(0, 0, static_cast<uint32_t>(DwrScreenConfig.SizeX), static_cast<uint32_t>(DwrScreenConfig.SizeY),
                       0.0f, 1.0f);

  if (g_pacing.afterimageOn) {
    // The back buffer still holds the previous frame: the copy before it goes over it, then it is
    // copied in its turn.
    if (g_pacing.afterimageHasPrevious)
      DwrAfterimageDraw(DwrPlatformSettings.afterimageAlpha, DwrPlatformSettings.afterimageZoom);
    DwrAfterimageCopy();
    g_pacing.afterimageHasPrevious = 1;
  }

  // The tweak panel is an overlay here (a window of its own on the console's desktop host), so it is
  // refreshed and drawn over the window's picture as the frame is shown.
  device.SetPresentOverlay(DwrTweakPanelRefresh);
  device.Present();
  device.Clear();
}

void DwrLetterbox(int sizeX, int sizeY, int& y, int& height) {
  height = sizeX * 9 / 16;
  y = (sizeY - height) / 2;
}

void DwrFrameDraw(DwrNode* root) {
  if (g_pacing.skipDraw) return;
  int y = 0, h = 0;
  DwrLetterbox(DwrScreenConfig.SizeX, DwrScreenConfig.SizeY, y, h);
  DwrDevice& device = DwrTheDevice();
  DwrSetDeviceViewport(0, static_cast<uint32_t>(y), static_cast<uint32_t>(DwrScreenConfig.SizeX), static_cast<uint32_t>(h),
                       0.0f, 1.0f);
  if (DwrCurrentEnv) {
    DwrCurrentEnv->Prepare();
    DwrCurrentEnv->ApplyDefaults();
  }
  if (DwrD3DDevice* d = DwrSharedDevice) {
    d->SetRenderState(host::d3d::D3DRS_ALPHAFUNC, host::d3d::D3DCMP_GREATEREQUAL);
    d->SetRenderState(host::d3d::D3DRS_ALPHAREF, static_cast<uint32_t>(DwrPlatformSettings.alphaRef));
    d->SetRenderState(host::d3d::D3DRS_ALPHATESTENABLE, 1);
    d->SetRenderState(host::d3d::D3DRS_SPECULARENABLE, 0);
  }
  device.BeginScene();
  if (root) root->Invoke(3);
  device.EndScene();
}

void DwrSetAfterimage(int on, float alpha, float zoom) {
  g_pacing.afterimageOn = on != 0;
  DwrPlatformSettings.afterimageAlpha = alpha;
  DwrPlatformSettings.afterimageZoom = zoom;
  if (!on) g_pacing.afterimageHasPrevious = 0;
}

void DwrSetGlowParams(int enable, float level, float sigma, float r, float g, float b) {
  DwrPlatformSettings.glowEnable = enable;
  DwrPlatformSettings.glowLevel = level;
  DwrPlatformSettings.glowSigma = sigma;
  DwrPlatformSettings.glowScale[0] = r;
  DwrPlatformSettings.glowScale[1] = g;
  DwrPlatformSettings.glowScale[2] = b;
}

void DwrSetBloomParams(float sigma, float zoom) {
  DwrPlatformSettings.bloomSigma = sigma;
  DwrPlatformSettings.bloomZoom = zoom;
}
