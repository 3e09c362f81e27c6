/*
 * Keeps the time left as a frame count and derives the displayed digits from it. CountdownUpdate
 * decides whether the clock is held, adds the seconds asked for, takes one frame off, then splits
 * the rest into digits for the layout. The setters and the save and restore pair work on the one
 * Countdown inside g_HudWork. Running and being visible are separate: starting or stopping the
 * clock does not show or hide its element.
 */
#include "prog/world/hud/countdown.h"

#include "prog/runtime/memory/work.h"
#include "prog/world/hud/hud.h"
#include "prog/world/hud/hud_layout.h"

uint16_t g_CountdownAddSeconds = 0;

namespace {

// The third status word's bits under which the countdown is never held (the others are work.h's:
// the system pause and the player freeze hold it, the layouts-under-no-draw bit stops its frames).
enum : uint32_t { STATUS3_COUNTDOWN_NOT_HELD = 0xA0000u };
enum : int { DIGIT_SEPARATOR_FIRST = 11, DIGIT_SEPARATOR_SECOND = 12, FRAMES_PER_SECOND = 30 };

constexpr float kJitter[6] = {0.0f, 1.0f, -1.0f, 0.0f, 1.5f, -0.5f};

Countdown& Current() { return g_HudWork.countdown; }
HudLayoutPort& L() { return HudLayoutPortGet(); }

// A frame is 100/30 hundredths, and the 0.5 rounds to the nearest: 100 frames give 333.83, so 333.
int Centiseconds(uint32_t frames) { return static_cast<int>(frames * 3.3333333f + 0.5f); }

}  // namespace

// The inverse of Centiseconds, also rounded: 1 minute, 30 seconds and 50 hundredths are 9050
// hundredths, so 2715 frames.
int CountdownToFrames(int minutes, int seconds, int hundredths) {
  return static_cast<int>(((minutes * 60 + seconds) * 100 + hundredths) * 0.3f + 0.5f);
}

// 9050 splits into 1, 30 and 50. Minutes are not wrapped at 60, and a null output is skipped.
void CountdownSplit(int e, int* minutes, int* seconds, int* hundredths) {
  if (minutes) *minutes = e / 6000;
  if (seconds) *seconds = e / 100 % 60;
  if (hundredths) *hundredths = e % 100;
}

// At 30 frames a second the units digit would only go through 0, 3 and 7, so an offset from
// kJitter varies it. For 100 frames the units are 3.83; index 1 makes that 4.83 and shows 4. The
// lowest offset leaves more than -1, which the cast turns into 0, and the final remainder wraps
// values of 10 and above.
int CountdownLastDigit(uint32_t frames, int jitterIndex) {
  if (frames == 0) return 0;
  const int e = Centiseconds(frames);
  return static_cast<int>(frames * 3.3333333f + 0.5f - static_cast<float>(e - e % 10) + kJitter[jitterIndex % 6]) % 10;
}

// Sets the time and puts white back after a warning colour, but leaves the flags and the threshold
// alone, so it does not start the clock.
void CountdownInit(int minutes, int seconds, int hundredths) {
  Countdown& c = Current();
  c.minutes = static_cast<uint8_t>(minutes);
  c.seconds = static_cast<uint8_t>(seconds);
  c.hundredths = static_cast<uint8_t>(hundredths);
  c.frames = static_cast<uint32_t>(CountdownToFrames(minutes, seconds, hundredths));
  c.jitter = 0;
  const uint8_t white[2][4] = {{255, 255, 255, 255}, {255, 255, 255, 255}};
  L().SetColours(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT, white);
}

void CountdownSetWarning(int minutes, int seconds, int hundredths) {
  Current().warning = static_cast<uint32_t>(CountdownToFrames(minutes, seconds, hundredths));
}

void CountdownSetFrames(int frames) { Current().frames = static_cast<uint32_t>(frames < 0 ? 0 : frames); }

void CountdownGetTime(int* minutes, int* seconds, int* hundredths) {
  const Countdown& c = Current();
  if (minutes) *minutes = c.minutes;
  if (seconds) *seconds = c.seconds;
  if (hundredths) *hundredths = c.hundredths;
}

int CountdownGetFrames() { return static_cast<int>(Current().frames); }

void CountdownSetFlags(uint32_t flags) { Current().flags = flags; }

void CountdownShow() {
  L().Show(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT, true);
  L().SetTracks(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT, HUD_TRACKS_ALL);
}

// The element stays shown; its tracks are stopped and its frame is set to the fade mark.
// CountdownSetVisible with mode 0 is the call that turns it off.
void CountdownHide() {
  L().Show(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT, true);
  L().SetTracks(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT, 0);
  L().SetFrame(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT, COUNTDOWN_FADE_FRAMES);
}

int CountdownSetVisible(int mode) {
  Countdown& c = Current();
  if (mode == 1) {
    L().SetTracks(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT, HUD_TRACKS_ALL);
    L().Show(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT, true);
    c.flags &= ~COUNTDOWN_HIDDEN_BY_SCREEN;
  } else if (mode == 0) {
    L().SetTracks(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT, 0);
    L().Show(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT, false);
    c.flags |= COUNTDOWN_HIDDEN_BY_SCREEN;
  } else {
    // Other modes change nothing and come back less one, so mode 2 answers 1.
    return mode - 1;
  }
  return 0;
}

void CountdownSaveState(CountdownSave* out) {
  Countdown& c = Current();
  *out = CountdownSave{};
  // The flags are copied before the hidden bit is set below, so CountdownRestore brings back the
  // state from before the hiding.
  out->flags = c.flags;
  out->frames = c.frames;
  out->warning = c.warning;
  if ((c.flags & COUNTDOWN_RUNNING) && L().Shown(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT)) {
    out->wasShown = 1;
    out->tracks = L().Tracks(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT);
    out->frame = L().Frame(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT);
    L().Show(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT, false);
    c.flags |= COUNTDOWN_HIDDEN_BY_SCREEN;
  }
}

void CountdownRestore(const CountdownSave& saved) {
  Countdown& c = Current();
  c.flags = saved.flags;
  c.frames = saved.frames;
  c.warning = saved.warning;
  // A countdown that was not running or not shown when saved gets its numbers back, and the layout
  // is left untouched.
  if ((c.flags & COUNTDOWN_RUNNING) && saved.wasShown) {
    L().SetFrame(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT, COUNTDOWN_FADE_FRAMES);
    L().Show(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT, true);
    L().SetTracks(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT, saved.tracks);
    L().SetFrame(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT, saved.frame);
  }
}

void CountdownLayoutInit(Countdown& c) {
  L().Load(HUD_SLOT_COUNTDOWN, HUD_LAYOUT_ALL, HUD_SET_COUNTDOWN);
  L().Show(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT, false);
  L().SetTracks(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT, 0);
  c.flags = 0;
  c.minutes = c.seconds = c.hundredths = 0;
  c.frames = 0;
  c.warning = 0;
}

// While the clock is not running, added seconds stay in g_CountdownAddSeconds until an update
// finds it running.
void CountdownUpdate(Countdown& c) {
  if (!(c.flags & COUNTDOWN_RUNNING)) return;
  const SystemWork& sw = *g_SystemWork;
  // The bits that forbid holding are tested first, so they win over a pause or a frozen player.
  if (sw.game.status3 & STATUS3_COUNTDOWN_NOT_HELD)
    c.flags &= ~COUNTDOWN_HELD;
  else if ((sw.game.status2 & STATUS2_SYSTEM_PAUSE) || (sw.room.gameFlags & GAME_FLAG_FREEZE_PLAYER))
    c.flags |= COUNTDOWN_HELD;
  else
    c.flags &= ~COUNTDOWN_HELD;
  // Added time counts even while the clock is held. It goes in before the step, so 2 seconds on a
  // free clock give 60 - 1 = 59 more frames.
  c.frames += uint32_t{g_CountdownAddSeconds} * FRAMES_PER_SECOND;
  g_CountdownAddSeconds = 0;
  if (!(sw.game.status1 & STATUS1_LAYOUT_UNDER_NO_DRAW) && !(c.flags & COUNTDOWN_HELD) && c.frames > 0) --c.frames;
  // With a threshold of 300 the colour changes at 299. It is copied from the warning element every
  // frame.
  if (c.frames < c.warning) {
    uint8_t colours[2][4];
    L().GetColours(HUD_SET_COUNTDOWN, COUNTDOWN_WARNING_ELEMENT, colours);
    L().SetColours(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT, colours);
  }
  const int e = Centiseconds(c.frames);
  int minutes, seconds, hundredths;
  CountdownSplit(e, &minutes, &seconds, &hundredths);
  // This must come before the new time is stored, since it compares with the previous tenths. The
  // jitter index moves on when the tenths digit changes, not every frame.
  if (hundredths / 10 != c.hundredths / 10) c.jitter = static_cast<uint8_t>((c.jitter + 1) % 6);
  c.minutes = static_cast<uint8_t>(minutes);
  c.seconds = static_cast<uint8_t>(seconds);
  c.hundredths = static_cast<uint8_t>(hundredths);
  // Minutes above 99 show their last two digits. Only the last image takes the jitter; the stored
  // hundredths stay exact.
  const int digits[6] = {minutes / 10 % 10, minutes % 10, seconds / 10, seconds % 10, hundredths / 10,
                         CountdownLastDigit(c.frames, c.jitter)};
  for (int i = 0; i < 6; ++i) L().SetImageFrame(HUD_SET_COUNTDOWN, i, digits[i]);
  L().SetImageFrame(HUD_SET_COUNTDOWN, 6, DIGIT_SEPARATOR_FIRST);
  L().SetImageFrame(HUD_SET_COUNTDOWN, 7, DIGIT_SEPARATOR_SECOND);
}

// The game states' and the scenario engine's forms.
void CountdownGetInit(int* minutes, int* seconds, int* hundredths) { CountdownGetTime(minutes, seconds, hundredths); }

// Replaces all flags, so an old held or hidden bit is dropped along with the rest.
void CountdownStart(int frames) {
  CountdownSetFrames(frames);
  Current().warning = COUNTDOWN_START_WARNING;
  Current().flags = COUNTDOWN_RUNNING;
}

void CountdownStop() {
  Current().flags = 0;
  Current().frames = 0;
}

int CountdownRunning() { return (Current().flags & COUNTDOWN_RUNNING) ? 1 : 0; }
