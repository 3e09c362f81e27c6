/*
 * Turns key names, button numbers and axis forms from a settings text into bindings, then turns
 * device state into the bytes of a pad record. Loading passes from LoadFrom through LoadText to
 * LoadSection, which falls back action by action on the built-in default tables. Afterwards each
 * DwrPadRead has Update rebuild state_ from zero out of those bindings and packs the result with
 * WriteButtons. Both read functions first ask whether a pad script is installed; if so, its next
 * step fills the record and the bindings play no part.
 */
#include "dwr/input/dwr_keyconfig.h"

#include <algorithm>
#include <cstring>

#include "dwr/files/dwr_fs.h"
#include "dwr/files/dwr_path.h"
#include "dwr/files/dwr_wide.h"
#include "dwr/input/dwr_dik.h"
#include "dwr/input/dwr_input.h"
#include "dwr/input/dwr_pad_script.h"

namespace {

const char* const kConfigFile = "SetupTool.ini";
// Handed to the profile as the fallback and compared afterwards, so a line in the file that really
// says "Error" counts as missing and draws no complaint.
const char* const kAbsent = "Error";
constexpr size_t kValueBuffer = 1024;

// The row holding DWR_PAD_BITS ends a table; loops test padBit, not a length. The name is also the
// key looked up in the file, so respelling "Foward" would stop existing files from matching.
// Neither table has a row for L2 or R2, which stay unbound after LoadText.
struct ActionRow {
  int padBit;
  const char* name;
};

// Rows must keep the order of the matching action table. LoadSection takes defaults[i] for
// actions[i], but StoreDefault stores under the row's own name, so with two rows swapped a missing
// value would fill the other action's binding.
struct DefaultRow {
  const char* name;
  const char* value;
};

// The two tables differ only in the four movement actions: the keyboard moves with the d-pad, the
// joystick with the main stick.
const ActionRow kKeyboardActions[] = {
    {DWR_PAD_L1, "ReadyKnife"},       {DWR_PAD_R1, "ReadyWeapon"},     {DWR_PAD_TRIANGLE, "Status"},
    {DWR_PAD_CIRCLE, "CommandMorwen"}, {DWR_PAD_SQUARE, "Action"},      {DWR_PAD_CROSS, "Run"},
    {DWR_PAD_SELECT, "Option"},        {DWR_PAD_START, "Map"},          {DWR_PAD_SUB_UP, "CameraUp"},
    {DWR_PAD_SUB_DOWN, "CameraDown"},  {DWR_PAD_SUB_LEFT, "CameraLeft"}, {DWR_PAD_SUB_RIGHT, "CameraRight"},
    {DWR_PAD_UP, "Foward"},            {DWR_PAD_DOWN, "Back"},          {DWR_PAD_RIGHT, "RightTurn"},
    {DWR_PAD_LEFT, "LeftTurn"},        {DWR_PAD_BITS, ""},
};

const ActionRow kPadActions[] = {
    {DWR_PAD_L1, "ReadyKnife"},        {DWR_PAD_R1, "ReadyWeapon"},      {DWR_PAD_TRIANGLE, "Status"},
    {DWR_PAD_CIRCLE, "CommandMorwen"},  {DWR_PAD_SQUARE, "Action"},       {DWR_PAD_CROSS, "Run"},
    {DWR_PAD_SELECT, "Option"},         {DWR_PAD_START, "Map"},           {DWR_PAD_SUB_UP, "CameraUp"},
    {DWR_PAD_SUB_DOWN, "CameraDown"},   {DWR_PAD_SUB_LEFT, "CameraLeft"}, {DWR_PAD_SUB_RIGHT, "CameraRight"},
    {DWR_PAD_MAIN_UP, "Foward"},        {DWR_PAD_MAIN_DOWN, "Back"},      {DWR_PAD_MAIN_RIGHT, "RightTurn"},
    {DWR_PAD_MAIN_LEFT, "LeftTurn"},    {DWR_PAD_BITS, ""},
};

const DefaultRow kKeyboardDefaults[] = {
    {"ReadyKnife", "DIK_LSHIFT"}, {"ReadyWeapon", "DIK_RSHIFT"}, {"Status", "DIK_I"},
    {"CommandMorwen", "DIK_F"},   {"Action", "DIK_RETURN"},      {"Run", "DIK_RCONTROL"},
    {"Option", "DIK_ESCAPE"},     {"Map", "DIK_M"},              {"CameraUp", "DIK_UP"},
    {"CameraDown", "DIK_DOWN"},   {"CameraLeft", "DIK_LEFT"},    {"CameraRight", "DIK_RIGHT"},
    {"Foward", "DIK_W"},          {"Back", "DIK_S"},             {"RightTurn", "DIK_D"},
    {"LeftTurn", "DIK_A"},        {"", ""},
};

const DefaultRow kPadDefaults[] = {
    {"ReadyKnife", "5"},   {"ReadyWeapon", "6"},  {"Status", "2"},       {"CommandMorwen", "4"},
    {"Action", "1"},       {"Run", "3"},          {"Option", "11"},      {"Map", "12"},
    {"CameraUp", "rz-"},   {"CameraDown", "rz+"}, {"CameraLeft", "az-"}, {"CameraRight", "az+"},
    {"Foward", "ay-"},     {"Back", "ay+"},       {"RightTurn", "ax+"},  {"LeftTurn", "ax-"},
    {"", ""},
};

// Searched from the top, exactly. The second "DIK_UP", "DIK_DOWN" and "DIK_LEFT" are never reached.
struct KeyRow {
  int code;
  const char* name;
};
const KeyRow kKeyTable[] = {
    {DIK_1, "DIK_1"}, {DIK_2, "DIK_2"}, {DIK_3, "DIK_3"}, {DIK_4, "DIK_4"}, {DIK_5, "DIK_5"},
    {DIK_6, "DIK_6"}, {DIK_7, "DIK_7"}, {DIK_8, "DIK_8"}, {DIK_9, "DIK_9"}, {DIK_0, "DIK_0"},
    {DIK_A, "DIK_A"}, {DIK_B, "DIK_B"}, {DIK_C, "DIK_C"}, {DIK_D, "DIK_D"}, {DIK_E, "DIK_E"},
    {DIK_F, "DIK_F"}, {DIK_G, "DIK_G"}, {DIK_H, "DIK_H"}, {DIK_I, "DIK_I"}, {DIK_J, "DIK_J"},
    {DIK_K, "DIK_K"}, {DIK_L, "DIK_L"}, {DIK_M, "DIK_M"}, {DIK_N, "DIK_N"}, {DIK_O, "DIK_O"},
    {DIK_P, "DIK_P"}, {DIK_Q, "DIK_Q"}, {DIK_R, "DIK_R"}, {DIK_S, "DIK_S"}, {DIK_T, "DIK_T"},
    {DIK_U, "DIK_U"}, {DIK_V, "DIK_V"}, {DIK_W, "DIK_W"}, {DIK_X, "DIK_X"}, {DIK_Y, "DIK_Y"},
    {DIK_Z, "DIK_Z"},
    {DIK_MINUS, "DIK_MINUS"}, {DIK_PREVTRACK, "DIK_PREVTRACK"}, {DIK_YEN, "DIK_YEN"},
    {DIK_AT, "DIK_AT"}, {DIK_LBRACKET, "DIK_LBRACKET"}, {DIK_RBRACKET, "DIK_RBRACKET"},
    {DIK_COMMA, "DIK_COMMA"}, {DIK_PERIOD, "DIK_PERIOD"}, {DIK_SLASH, "DIK_SLASH"},
    {DIK_BACKSLASH, "DIK_BACKSLASH"}, {DIK_COLON, "DIK_COLON"}, {DIK_SEMICOLON, "DIK_SEMICOLON"},
    {DIK_UP, "DIK_UP"}, {DIK_DOWN, "DIK_DOWN"}, {DIK_LEFT, "DIK_LEFT"},
    {DIK_LSHIFT, "DIK_LSHIFT"}, {DIK_RSHIFT, "DIK_RSHIFT"}, {DIK_LCONTROL, "DIK_LCONTROL"},
    {DIK_RCONTROL, "DIK_RCONTROL"}, {DIK_SPACE, "DIK_SPACE"}, {DIK_RETURN, "DIK_RETURN"},
    {DIK_ESCAPE, "DIK_ESCAPE"},
    {DIK_UP, "DIK_UP"}, {DIK_DOWN, "DIK_DOWN"}, {DIK_LEFT, "DIK_LEFT"}, {DIK_RIGHT, "DIK_RIGHT"},
    {DIK_EQUALS, "DIK_EQUALS"}, {DIK_APOSTROPHE, "DIK_APOSTROPHE"},
    {0, ""},
};
// 64 named rows and the terminator. KeyCodeOfName stops at the first code 0, so a named row with
// that code would hide everything below it.
static_assert(sizeof kKeyTable / sizeof kKeyTable[0] == 65);

// The console button values of pad bits 0 to 13, as bytes 2 and 3 of the record read big-endian.
constexpr uint16_t kButtonValues[14] = {
    0x1000, 0x2000, 0x4000, 0x8000,  // up, right, down, left
    0x0010, 0x0020, 0x0040, 0x0080,  // triangle, circle, cross, square
    0x0004, 0x0008, 0x0001, 0x0002,  // L1, R1, L2, R2
    0x0100, 0x0800,                  // select, start
};

// The terminator ends the loop before its empty name is compared, so an empty name gives -1 like
// an unknown one.
int PadBitOf(const ActionRow* actions, const char* name) {
  for (const ActionRow* row = actions; row->padBit != DWR_PAD_BITS; ++row)
    if (std::strcmp(row->name, name) == 0) return row->padBit;
  return -1;
}

// The built-in default of row i into the bindings; 0 when its name or value does not resolve.
int StoreDefault(const ActionRow* actions, const DefaultRow& row, DwrBinding* bindings) {
  const int bit = PadBitOf(actions, row.name);
  DwrBinding parsed;
  // Parsing goes into a temporary, so a row that fails leaves the existing binding alone.
  if (bit < 0 || !DwrKeyConfig::ParseValue(row.value, parsed)) return 0;
  bindings[bit] = parsed;
  return 1;
}

// One section: a value from the file when it is present, parses and is of the wanted sort (a key in
// "KEYBOARD", anything but a key in "PAD"); otherwise the row's default.
int LoadSection(const DwrProfile& profile, const char* section, const ActionRow* actions,
                const DefaultRow* defaults, bool keys, DwrBinding* bindings, std::vector<std::string>* complaints) {
  for (int i = 0; actions[i].padBit != DWR_PAD_BITS; ++i) {
    std::string value = profile.Get(section, actions[i].name, kAbsent);
    // Values are cut to 1023 characters before parsing, and a complaint quotes the cut text.
    if (value.size() > kValueBuffer - 1) value.resize(kValueBuffer - 1);
    DwrBinding parsed;
    // The last test compares two truths. For "KEYBOARD" a value of "none" parses but is not a key,
    // so the default is used and a keyboard action cannot be unbound this way; for "PAD" the same
    // "none" is kept.
    if (value != kAbsent && DwrKeyConfig::ParseValue(value, parsed) &&
        (parsed.kind == DWR_BIND_KEY) == keys) {
      bindings[actions[i].padBit] = parsed;
      continue;
    }
    if (value != kAbsent && complaints)
      complaints->push_back(std::string(kConfigFile) + ": [" + section + "] " + actions[i].name + "=" + value +
                            (keys ? " is not a key name" : " is not a button number, an axis or none") + "; " +
                            defaults[i].value + " is used");
    // A failure here ends the load at once, with the bindings of earlier rows already stored.
    if (!StoreDefault(actions, defaults[i], bindings)) return 0;
  }
  return 1;
}

// Scales one half of an axis so that 1000 gives 127; the other half gives 0. The division
// truncates: 500 * 127 / 1000 = 63, and 7 still gives 0 while 8 gives 1. The 64-bit parameter
// keeps the product from overflowing. Nothing is capped here; Update does that for the stick
// directions.
int32_t AxisAmount(int64_t v, bool plus) {
  // Exactly -8 is taken as rest. Without this the minus half would give -8 * -127 / 1000 = 1,
  // enough to count as a pressed button.
  if (v == -8) v = 0;
  if (plus) return v >= 0 ? static_cast<int32_t>(v * 127 / 1000) : 0;
  return v <= 0 ? static_cast<int32_t>(v * -127 / 1000) : 0;
}

}  // namespace

int32_t DwrBindingAmount(const DwrBinding& b, const DwrJoyState& s) {
  const int32_t axes[3] = {s.x, s.y, s.z};
  const int32_t rotations[3] = {s.rx, s.ry, s.rz};
  // ParseValue limits axis letters to x, y and z, but a binding can come from elsewhere, so the
  // index is checked before the arrays are read.
  const bool inAxes = b.code >= 0 && b.code <= 2;
  switch (b.kind) {
    case DWR_BIND_BUTTON:
      // The number is 1-based and the array 0-based. ParseValue accepts "0" and numbers above 128,
      // which give 0 here; bit 0x80 marks a button as down.
      return b.code >= 1 && b.code <= 128 && (s.buttons[b.code - 1] & 0x80) ? 127 : 0;
    case DWR_BIND_AXIS_PLUS:
    case DWR_BIND_AXIS_MINUS:
      return inAxes ? AxisAmount(axes[b.code], b.kind == DWR_BIND_AXIS_PLUS) : 0;
    case DWR_BIND_ROTATION_PLUS:
    case DWR_BIND_ROTATION_MINUS:
      return inAxes ? AxisAmount(rotations[b.code], b.kind == DWR_BIND_ROTATION_PLUS) : 0;
    case DWR_BIND_SLIDER_PLUS:
    case DWR_BIND_SLIDER_MINUS:
      // The plus form takes the slider's upper half and the minus form its lower half, each as an
      // amount 0 ... 127 like the axes.
      return b.code == 0 || b.code == 1 ? AxisAmount(s.slider[b.code], b.kind == DWR_BIND_SLIDER_PLUS) : 0;
    default:
      return 0;
  }
}

// --- DwrPadEmulation ---------------------------------------------------------------------------------

void DwrPadEmulation::Update(const DwrKeyboard* keyboard, const DwrJoystick* joystick) {
  std::fill(std::begin(state_), std::end(state_), 0);
  if (keyboard && keyboard->IsValid()) {
    // The number pad always moves and acts, whatever the bindings.
    if (keyboard->IsKeyDown(DIK_NUMPAD8)) state_[DWR_PAD_UP] = 1;
    if (keyboard->IsKeyDown(DIK_NUMPAD6)) state_[DWR_PAD_RIGHT] = 1;
    // Down is the 5 of the number pad, in one row with left and right; the 2 is not read here.
    if (keyboard->IsKeyDown(DIK_NUMPAD5)) state_[DWR_PAD_DOWN] = 1;
    if (keyboard->IsKeyDown(DIK_NUMPAD4)) state_[DWR_PAD_LEFT] = 1;
    if (keyboard->IsKeyDown(DIK_NUMPADENTER)) state_[DWR_PAD_SQUARE] = 1;
    // Stops before the main stick bits, so the keyboard never moves the main stick: its movement
    // actions land on the d-pad bits.
    for (int b = 0; b <= DWR_PAD_SUB_UP; ++b) {
      const DwrBinding& k = keyboard_[b];
      if (k.kind != DWR_BIND_KEY || k.code == 0 || !keyboard->IsKeyDown(k.code)) continue;
      // Buttons are merged with OR, as only zero or nonzero matters for them. The camera
      // directions are amounts to which the joystick may add its share, so they are summed and
      // capped further down.
      if (b <= DWR_PAD_START)
        state_[b] |= 127;
      else
        state_[b] += 127;
    }
  }
  if (joystick && joystick->IsValid()) {
    const DwrJoyState s = joystick->Current();
    // A centred hat reports 0xFFFFFFFF, which becomes -1 when signed and is skipped below.
    const int32_t pov = static_cast<int32_t>(s.pov[0]);
    if (pov >= 0) {
      // Angles are hundredths of a degree clockwise from up. The ranges share their end points so
      // that diagonals press two directions: 4500 sets up and right, 9000 only right.
      if (pov <= 4500 || pov >= 31500) state_[DWR_PAD_UP] |= 1;
      if (pov >= 4500 && pov <= 13500) state_[DWR_PAD_RIGHT] |= 1;
      if (pov >= 13500 && pov <= 22500) state_[DWR_PAD_DOWN] |= 1;
      if (pov >= 22500 && pov <= 31500) state_[DWR_PAD_LEFT] |= 1;
    }
    // Starts at triangle because the d-pad bits take only the hat from the joystick; pad_ entries
    // of bits 0 to 3 are not evaluated.
    for (int b = DWR_PAD_TRIANGLE; b <= DWR_PAD_START; ++b) state_[b] |= DwrBindingAmount(pad_[b], s);
    for (int b = DWR_PAD_SUB_RIGHT; b <= DWR_PAD_MAIN_UP; ++b) state_[b] += DwrBindingAmount(pad_[b], s);
  }
  // Key and joystick together can reach 127 + 127 = 254 on one direction. The cap must come before
  // the subtractions below, or a stick value could leave 0 to 254 and wrap when stored as a byte.
  for (int b = DWR_PAD_SUB_RIGHT; b <= DWR_PAD_MAIN_UP; ++b) state_[b] = std::min(state_[b], 127);
  // Rest is 127, full right 127 - 0 + 127 = 254 and full left 0. Opposite directions held fully
  // cancel out to 127.
  state_[DWR_PAD_SUB_X_BYTE] = state_[DWR_PAD_SUB_RIGHT] - state_[DWR_PAD_SUB_LEFT] + 127;
  state_[DWR_PAD_SUB_Y_BYTE] = state_[DWR_PAD_SUB_DOWN] - state_[DWR_PAD_SUB_UP] + 127;
  state_[DWR_PAD_MAIN_X_BYTE] = state_[DWR_PAD_MAIN_RIGHT] - state_[DWR_PAD_MAIN_LEFT] + 127;
  state_[DWR_PAD_MAIN_Y_BYTE] = state_[DWR_PAD_MAIN_DOWN] - state_[DWR_PAD_MAIN_UP] + 127;
}

// Does not call the devices' own Update, so it works on the state they hold at this moment.
void DwrPadEmulation::Update() { Update(&DwrTheKeyboard(), &DwrTheJoystick()); }

// --- DwrKeyConfig ------------------------------------------------------------------------------------

int DwrKeyConfig::KeyCodeOfName(const std::string& name) {
  for (const KeyRow* row = kKeyTable; row->code != 0; ++row)
    if (name == row->name) return row->code;
  return 0;
}

// Writes `out` only on success. "none" and key names must match whole, while the number and axis
// forms ignore what follows them: "12abc" is button 12 and "ax+1" is "ax+".
int DwrKeyConfig::ParseValue(const std::string& text, DwrBinding& out) {
  if (text == "none") {
    out = {DWR_BIND_NONE, -1};
    return 1;
  }
  if (const int code = KeyCodeOfName(text)) {
    out = {DWR_BIND_KEY, code};
    return 1;
  }
  if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
    // Leading digits, as the C library reads a number; one too large for 32 bits fails.
    int64_t n = 0;
    for (size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      n = n * 10 + (text[i] - '0');
      // Tested after every digit, so n stays far below the 64-bit limit however long the text is.
      if (n > INT32_MAX) return 0;
    }
    out = {DWR_BIND_BUTTON, static_cast<int32_t>(n)};
    return 1;
  }
  if (text.size() < 3) return 0;
  const char form = text[0], which = text[1], sign = text[2];
  if (sign != '+' && sign != '-') return 0;
  const bool plus = sign == '+';
  int32_t code = 0;
  if (form == 'a' || form == 'r') {
    if (which < 'x' || which > 'z') return 0;
    code = which - 'x';
  } else if (form == 's') {
    // Only the lower bound is checked, so "s7+" parses as slider 7; DwrBindingAmount gives 0 for
    // sliders other than 0 and 1.
    if (which < '0') return 0;
    code = which - '0';
  } else {
    return 0;
  }
  // Relies on each minus kind directly following its plus kind in DwrBindingKind. "ry-" takes base
  // 4, becomes kind 5 and has code 'y' - 'x' = 1.
  const int32_t base = form == 'a' ? DWR_BIND_AXIS_PLUS : form == 'r' ? DWR_BIND_ROTATION_PLUS : DWR_BIND_SLIDER_PLUS;
  out = {plus ? base : base + 1, code};
  return 1;
}

int DwrKeyConfig::Load() { return LoadFrom(DwrPathJoin(DwrGetBaseDirectory(), kConfigFile)); }

int DwrKeyConfig::LoadFrom(const std::string& path) {
  path_ = path;
  std::string text;
  // An unreadable file is treated as an empty one, so all actions get their defaults and the call
  // can still answer 1.
  if (!DwrReadWholeFile(path, text)) text.clear();
  return LoadText(text);
}

int DwrKeyConfig::LoadText(std::string_view text, std::vector<std::string>* complaints) {
  DwrProfile profile;
  profile.Parse(text);
  // Key code 0 means unbound. The reset covers bits without a table row and keeps bindings of an
  // earlier load from surviving.
  for (int b = 0; b < DWR_PAD_BITS; ++b) keyboard_[b] = pad_[b] = DwrBinding{DWR_BIND_KEY, 0};
  if (!LoadSection(profile, "KEYBOARD", kKeyboardActions, kKeyboardDefaults, true, keyboard_, complaints)) return 0;
  if (!LoadSection(profile, "PAD", kPadActions, kPadDefaults, false, pad_, complaints)) return 0;
  return 1;
}

// Writes only the bits named in the tables and, unlike LoadText, resets nothing first.
int DwrKeyConfig::LoadDefaults() {
  for (const DefaultRow* row = kKeyboardDefaults; row->name[0]; ++row)
    if (!StoreDefault(kKeyboardActions, *row, keyboard_)) return 0;
  for (const DefaultRow* row = kPadDefaults; row->name[0]; ++row)
    if (!StoreDefault(kPadActions, *row, pad_)) return 0;
  return 1;
}

int DwrKeyConfig::GetKeyCode(int padBit) const {
  if (padBit < 0 || padBit >= DWR_PAD_BITS) return 0;
  // With the built-in defaults, triangle gives 2 from "Status", while a direction bound to an axis
  // gives 0.
  return pad_[padBit].kind == DWR_BIND_BUTTON ? pad_[padBit].code : 0;
}

DwrKeyConfig& DwrTheKeyConfig() {
  // Built on the first call and not loaded here. Until a load fills it, the bindings are all key
  // code 0, and only the number pad and the hat have an effect.
  static DwrKeyConfig config;
  return config;
}

namespace {

// Bytes 2 and 3 of the record, active low, from the pad bits 0 to 13 set in `held`; the word.
uint16_t WriteButtons(uint8_t* record, uint16_t held) {
  uint16_t word = 0;
  for (int b = 0; b <= DWR_PAD_START; ++b)
    if (held & (1u << b)) word = static_cast<uint16_t>(word | kButtonValues[b]);
  // A pressed button is a 0 bit. Up and select give 0x1100, inverted 0xEEFF, so the record gets
  // 0xEE and 0xFF; with nothing held both bytes are 0xFF.
  const uint16_t low = static_cast<uint16_t>(~word);
  record[2] = static_cast<uint8_t>(low >> 8);
  record[3] = static_cast<uint8_t>(low & 0xFF);
  return low;
}

// A scripted read: the next step's buttons, and its sticks as the emulation gives them (127 centred).
uint16_t ScriptedRead(uint8_t* record) {
  // Each call uses up one frame of the script, so a second read within a frame would run it ahead.
  const DwrPadStep step = DwrPadScriptNext();
  const uint16_t low = WriteButtons(record, step.buttons);
  // Same order as the four stick byte entries of the pad bits, so scripted and emulated reads fill
  // bytes 4 to 7 alike.
  const int8_t sticks[4] = {step.subX, step.subY, step.mainX, step.mainY};
  for (int i = 0; i < 4; ++i) record[4 + i] = static_cast<uint8_t>(sticks[i] + 127);
  return low;
}

}  // namespace

uint16_t DwrKeyboardPadRead(uint8_t* record) {
  if (DwrPadScripted()) return ScriptedRead(record);
  static constexpr struct {
    int key;
    uint16_t bit;
  } kKeys[] = {
      {DIK_Q, 0x0001}, {DIK_O, 0x0002}, {DIK_W, 0x0004}, {DIK_I, 0x0008}, {DIK_J, 0x0010},
      {DIK_K, 0x0020}, {DIK_M, 0x0040}, {DIK_N, 0x0080}, {DIK_F, 0x0100}, {DIK_G, 0x0800},
      {DIK_S, 0x1000}, {DIK_X, 0x2000}, {DIK_Z, 0x4000}, {DIK_A, 0x8000},
  };
  DwrKeyboard& keyboard = DwrTheKeyboard();
  keyboard.Update();
  // The joystick is refreshed but not consulted for the record. Without a script the stick bytes
  // keep what the caller put there.
  DwrTheJoystick().Update();
  uint16_t word = 0;
  for (const auto& k : kKeys)
    if (keyboard.IsKeyDown(k.key)) word = static_cast<uint16_t>(word | k.bit);
  const uint16_t low = static_cast<uint16_t>(~word);
  record[2] = static_cast<uint8_t>(low >> 8);
  record[3] = static_cast<uint8_t>(low & 0xFF);
  return low;
}

void DwrPadRead(uint8_t* record) {
  if (DwrPadScripted()) {
    ScriptedRead(record);
  } else {
    DwrKeyConfig& config = DwrTheKeyConfig();
    config.Update();
    uint16_t held = 0;
    // Any nonzero amount counts as pressed, so a button bound to "ax+" is already held at an axis
    // value of 8.
    for (int b = 0; b <= DWR_PAD_START; ++b)
      if (config.State(b) != 0) held = static_cast<uint16_t>(held | (1u << b));
    WriteButtons(record, held);
    // Depends on the four stick byte entries being consecutive in the pad bit enum, sub stick
    // first.
    for (int i = 0; i < 4; ++i) record[4 + i] = static_cast<uint8_t>(config.State(DWR_PAD_SUB_X_BYTE + i) & 0xFF);
  }
  DwrTheJoystick().RefreshMotor();
}
