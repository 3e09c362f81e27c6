// Key configuration and pad emulation: one binding per game action from the sections "KEYBOARD" and
// "PAD" of "SetupTool.ini", evaluated every frame against the keyboard and joystick snapshots into the
// 32-byte console pad record (active-low buttons at bytes 2 and 3, stick bytes 4 to 7).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class DwrKeyboard;
class DwrJoystick;
struct DwrJoyState;

// Pad bits: the index of the emulated state and of both binding arrays.
enum : int {
  DWR_PAD_UP, DWR_PAD_RIGHT, DWR_PAD_DOWN, DWR_PAD_LEFT,
  DWR_PAD_TRIANGLE, DWR_PAD_CIRCLE, DWR_PAD_CROSS, DWR_PAD_SQUARE,
  DWR_PAD_L1, DWR_PAD_R1, DWR_PAD_L2, DWR_PAD_R2, DWR_PAD_SELECT, DWR_PAD_START,
  DWR_PAD_SUB_RIGHT, DWR_PAD_SUB_LEFT, DWR_PAD_SUB_DOWN, DWR_PAD_SUB_UP,
  DWR_PAD_MAIN_RIGHT, DWR_PAD_MAIN_LEFT, DWR_PAD_MAIN_DOWN, DWR_PAD_MAIN_UP,
  DWR_PAD_SUB_X_BYTE, DWR_PAD_SUB_Y_BYTE, DWR_PAD_MAIN_X_BYTE, DWR_PAD_MAIN_Y_BYTE,
  DWR_PAD_BITS
};

enum DwrBindingKind : int32_t {
  DWR_BIND_NONE = -1,
  DWR_BIND_KEY = 0,           // code: scan code
  DWR_BIND_BUTTON = 1,        // code: joystick button number, 1-based
  DWR_BIND_AXIS_PLUS = 2,     // code: 0 X, 1 Y, 2 Z
  DWR_BIND_AXIS_MINUS = 3,
  DWR_BIND_ROTATION_PLUS = 4, // code: 0 X, 1 Y, 2 Z rotation
  DWR_BIND_ROTATION_MINUS = 5,
  DWR_BIND_SLIDER_PLUS = 6,   // code: slider number
  DWR_BIND_SLIDER_MINUS = 7,
};

struct DwrBinding {
  int32_t kind = DWR_BIND_KEY;
  int32_t code = 0;
  bool operator==(const DwrBinding&) const = default;
};

// What a joystick binding gives on a joystick state: 0 ... 127 (kinds key and none give 0).
int32_t DwrBindingAmount(const DwrBinding& binding, const DwrJoyState& state);

class DwrPadEmulation {
 public:
  // Rebuilds the emulated state from zero: fixed number-pad keys, the keyboard bindings of pad bits
  // 0 to 17, the joystick's hat and its bindings of pad bits 4 to 21, then the four stick bytes. A
  // device that is null or not valid contributes nothing.
  void Update(const DwrKeyboard* keyboard, const DwrJoystick* joystick);
  // On the global devices.
  void Update();

  int32_t State(int padBit) const { return padBit >= 0 && padBit < DWR_PAD_BITS ? state_[padBit] : 0; }
  const DwrBinding& PadBinding(int padBit) const { return pad_[padBit]; }
  const DwrBinding& KeyboardBinding(int padBit) const { return keyboard_[padBit]; }

 protected:
  int32_t state_[DWR_PAD_BITS] = {};
  DwrBinding pad_[DWR_PAD_BITS];
  DwrBinding keyboard_[DWR_PAD_BITS];
};

class DwrKeyConfig : public DwrPadEmulation {
 public:
  // Reads "SetupTool.ini" in the program's folder; every action whose value is missing or unfit gets
  // its built-in default. 1, or 0 when a built-in default does not resolve.
  int Load();
  int LoadFrom(const std::string& path);
  // The same from the text of the file, already read (the start-up reads it once for all sections).
  // A value present but unfit for its section (in "KEYBOARD" anything but a key name, in "PAD" a key
  // name or a text of no form) adds one line to `complaints`, naming the file, the section, the
  // action, the value and the default used instead.
  int LoadText(std::string_view text, std::vector<std::string>* complaints = nullptr);
  // The built-in defaults of every keyboard action, then of every pad action; the file is not read.
  int LoadDefaults();

  // "none", a key name ("DIK_W"), a button number ("3"), "ax+", "ry-", "s0+" ...; 1, or 0 when the
  // text fits no form. Case-sensitive.
  static int ParseValue(const std::string& text, DwrBinding& out);
  // The scan code of a key name; 0 for a name the table does not hold.
  static int KeyCodeOfName(const std::string& name);

  // The joystick button number bound to a pad bit in "PAD"; 0 when that binding is not a button.
  int GetKeyCode(int padBit) const;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

DwrKeyConfig& DwrTheKeyConfig();

// The pad emulation into a console pad record (32 bytes, preset by the caller): the global key
// configuration on the global devices, or the next step of an installed pad script (dwr_pad_script.h),
// which then reads no device. Also renews a running controller motor.
void DwrPadRead(uint8_t* record);
// The fixed-key pad read: both devices read now, then the button bytes of the record (2 high, 3 low)
// from fixed keys, active-low: Q L2, O R2, W L1, I R1, J triangle, K circle, M cross, N square,
// F select, G start, S up, X right, Z down, A left. Answers the active-low word. With a pad script
// installed the buttons and sticks are its next step's. Nothing in the game calls it.
uint16_t DwrKeyboardPadRead(uint8_t* record);
