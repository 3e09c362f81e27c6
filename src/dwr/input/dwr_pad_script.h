// A scripted pad: a list of steps, each holding buttons and sticks for a number of frames. While a
// script is installed every pad read takes the next frame's step from it instead of the keyboard and
// the controller, on every host, so that a run is a function of its script and its data.
//
// The text form has one step a line: `<frames> <buttons>[ main=x,y][ sub=x,y]`, the buttons `-` for
// none or names joined by `+` (`cross`, `r1+cross`), the sticks -127 .. 127 from the centre (+x right,
// +y down). `#` starts a comment; blank lines are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dwr/input/dwr_keyconfig.h"

// One step: `frames` frames (>= 1) with these buttons held and these sticks.
struct DwrPadStep {
  uint32_t frames = 1;
  uint16_t buttons = 0;  // DWR_PAD_BUTTON_* bits (active high), the buttons held
  int8_t mainX = 0, mainY = 0, subX = 0, subY = 0;  // -127 .. 127 from the centre; +x right, +y down
  bool operator==(const DwrPadStep&) const = default;
};

// The pad's buttons, one bit per pad bit of the key configuration.
enum : uint16_t {
  DWR_PAD_BUTTON_UP = 1u << DWR_PAD_UP,
  DWR_PAD_BUTTON_RIGHT = 1u << DWR_PAD_RIGHT,
  DWR_PAD_BUTTON_DOWN = 1u << DWR_PAD_DOWN,
  DWR_PAD_BUTTON_LEFT = 1u << DWR_PAD_LEFT,
  DWR_PAD_BUTTON_TRIANGLE = 1u << DWR_PAD_TRIANGLE,
  DWR_PAD_BUTTON_CIRCLE = 1u << DWR_PAD_CIRCLE,
  DWR_PAD_BUTTON_CROSS = 1u << DWR_PAD_CROSS,
  DWR_PAD_BUTTON_SQUARE = 1u << DWR_PAD_SQUARE,
  DWR_PAD_BUTTON_L1 = 1u << DWR_PAD_L1,
  DWR_PAD_BUTTON_R1 = 1u << DWR_PAD_R1,
  DWR_PAD_BUTTON_L2 = 1u << DWR_PAD_L2,
  DWR_PAD_BUTTON_R2 = 1u << DWR_PAD_R2,
  DWR_PAD_BUTTON_SELECT = 1u << DWR_PAD_SELECT,
  DWR_PAD_BUTTON_START = 1u << DWR_PAD_START,
  DWR_PAD_BUTTONS_ALL = (1u << (DWR_PAD_START + 1)) - 1u,
};

class DwrPadScript {
 public:
  void Clear();
  // Appends; buttons outside DWR_PAD_BUTTONS_ALL are dropped and a stick at -128 is taken as -127.
  // A step of 0 frames adds nothing.
  void Add(const DwrPadStep& step);
  void Add(uint32_t frames, uint16_t buttons);  // sticks centred
  // Appends the text's steps; false on the first bad line (the steps before it are kept), with
  // `error` naming its number and the fault ("line 3: ...").
  bool Parse(std::string_view text, std::string* error);
  // Replaces the steps with the file's; the error names the file, then the line or why it cannot be
  // read.
  bool LoadFile(const std::string& path, std::string* error);
  // The text form (Parse of it gives the same steps).
  std::string Text() const;
  // All steps' frames.
  uint64_t Frames() const { return frames_; }
  const std::vector<DwrPadStep>& Steps() const { return steps_; }

  // The name of a single button bit ("cross"), or null for a value that is not one.
  static const char* ButtonName(uint16_t bit);

 private:
  std::vector<DwrPadStep> steps_;
  uint64_t frames_ = 0;
};

// While a script is installed, every pad read takes frame n's step from it (n counts the reads since
// the install; past its end the pad is released: no button, sticks centred) instead of the keyboard
// and the controller, on every host. Null uninstalls. The script must outlive its installation.
// Installing also puts the sound device in its paced mode (and uninstalling takes it out).
void DwrPadScriptInstall(const DwrPadScript* script);
bool DwrPadScripted();
// Reads taken since the install.
uint64_t DwrPadScriptFrame();
// Frame ends of the frame pacer counted when the script was installed (the game clock's origin).
uint64_t DwrPadScriptOriginFrameEnd();
// The step of the next read, counted as taken (a released step past the end or without a script).
DwrPadStep DwrPadScriptNext();
