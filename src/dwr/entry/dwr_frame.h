// Frame pacing: the game's frame loop calls DwrFrameEnd at the top of every turn and DwrFrameDraw at
// its end. The timer calls DwrTimerTick 30 times a second; in the program the frame end drives it.
#pragma once

#include <cstdint>

class DwrNode;
class DwrRingBuffer;
class DwrTimerThread;

// Sleeps until at least one tick has come (a frame end that finds none drives the timer it was given,
// which sleeps on this thread to the next tick's time and ticks; otherwise it waits for a tick from
// elsewhere, pumping the window's messages once per wake-up, and at
// least every 50 ms when no tick comes), decides which coming frames are not drawn, takes the frame's
// input snapshots, presents and clears the previous frame. Throws DwrException("EXIT") once the
// message loop has ended. While a pad script is installed every frame is drawn, however many ticks a
// late frame finds, and a paced sound device mixes the frame's 1/30 s.
void DwrFrameEnd();
// Draws the root node into the 16:9 letterboxed viewport, unless this frame is skipped.
void DwrFrameDraw(DwrNode* root);
// Timer callback: under the global lock, one more tick and one snapshot pushed into each input ring.
void DwrTimerTick(uint32_t unused);

void DwrSetAfterimage(int on, float alpha, float zoom);
void DwrSetGlowParams(int enable, float level, float sigma, float r, float g, float b);
void DwrSetBloomParams(float sigma, float zoom);

// The timer a frame end that finds no tick drives (thread-less and resumed, or it does nothing);
// null: the frame end only waits for ticks.
void DwrFrameSetTimer(DwrTimerThread* timer);

// The rings DwrTimerTick fills and DwrFrameEnd takes from; either may be null.
void DwrFrameSetInputRings(DwrRingBuffer* keyboard, DwrRingBuffer* joystick);

struct DwrPacingState {
  uint32_t tickCounter;
  uint32_t ticksTaken;
  uint32_t skipDraw;
  uint32_t framesLeftToSkip;
  uint32_t afterimageOn;
  uint32_t afterimageHasPrevious;
};
DwrPacingState DwrFrameGetPacing();
// 1 while the current frame is not drawn (main thread; no lock).
uint32_t DwrFrameSkipsDraw();
// Also forgets an unattended-quit count.
void DwrFrameResetPacing();
// After this many frame ends the window is asked to close (0: never); for unattended runs.
void DwrFrameSetQuitAfter(uint32_t frames);
// Frame ends since the pacing was reset.
uint32_t DwrFrameCount();
// Frame ends since the program started (never reset).
uint64_t DwrFrameEnds();
// The game's clock in seconds: the monotonic clock (DwrTimeMs / 1000), or while a pad script is
// installed its frames, the frame ends since the install / 30, whatever the wall clock does.
double DwrGameSeconds();
// The game frames a second of the game clock holds while scripted.
inline constexpr uint32_t DWR_GAME_FRAME_RATE = 30;
// When (DwrTimeMs) the first frame end took its frame, the end of the boot; 0 before.
uint32_t DwrFrameFirstMs();
// Frames a second from the second frame taken to the latest (the first may catch up with the boot's
// ticks); 0 until three were taken.
double DwrFramePacedRate();

// The 16:9 viewport of the frame draw for a back buffer of the given size.
void DwrLetterbox(int sizeX, int sizeY, int& y, int& height);
