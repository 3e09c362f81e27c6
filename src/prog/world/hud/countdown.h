// The countdown of the HUD: frames left at 30 a second, shown as minutes, seconds and hundredths on
// layout set 35, held while the world pauses, warned in another colour below its threshold.
#pragma once

#include <cstdint>

enum : uint32_t { COUNTDOWN_RUNNING = 0x1, COUNTDOWN_HELD = 0x8, COUNTDOWN_HIDDEN_BY_SCREEN = 0x10 };
enum : int { COUNTDOWN_ELEMENT = 16, COUNTDOWN_WARNING_ELEMENT = 8, COUNTDOWN_FADE_FRAMES = 30 };
enum : uint32_t { COUNTDOWN_START_WARNING = 300 };  // CountdownStart's mark: ten seconds

struct Countdown {
  uint32_t flags = 0;
  uint8_t minutes = 0, seconds = 0, hundredths = 0;  // the last displayed time
  uint32_t frames = 0;
  uint32_t warning = 0;
  uint8_t jitter = 0;  // 0 to 5
};

struct CountdownSave {
  uint32_t flags = 0, frames = 0, warning = 0;
  uint8_t wasShown = 0;
  uint8_t tracks = 0;
  uint16_t frame = 0;
};

// Seconds that scripts add, taken as 30 frames each by the next update (the word is then cleared).
extern uint16_t g_CountdownAddSeconds;

int CountdownToFrames(int minutes, int seconds, int hundredths);
void CountdownSplit(int centiseconds, int* minutes, int* seconds, int* hundredths);
// The last digit shown while frames are left: the hundredths' units with the display's jitter.
int CountdownLastDigit(uint32_t frames, int jitterIndex);

void CountdownInit(int minutes, int seconds, int hundredths);
void CountdownSetWarning(int minutes, int seconds, int hundredths);
void CountdownSetFrames(int frames);
void CountdownGetTime(int* minutes, int* seconds, int* hundredths);
int CountdownGetFrames();
void CountdownSetFlags(uint32_t flags);
void CountdownShow();
void CountdownHide();
int CountdownSetVisible(int mode);
void CountdownSaveState(CountdownSave* out);
void CountdownRestore(const CountdownSave& saved);
// The per-frame step (the HUD's fourth), and the layout's set-up at HudInit.
void CountdownUpdate(Countdown& countdown);
void CountdownLayoutInit(Countdown& countdown);

// The countdown display: frames = ((minutes * 60 + seconds) * 100 + hundredths) * 0.3 + 0.5.
void CountdownGetInit(int* minutes, int* seconds, int* hundredths);

// The countdown run by frames: start (running, with its 10-second mark), stop and clear, running.
void CountdownStart(int frames);
void CountdownStop();
int CountdownRunning();
