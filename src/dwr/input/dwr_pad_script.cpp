/*
 * Reads, stores and plays back a list of pad steps, each holding buttons and stick positions for a
 * number of frames. Text passes from LoadFile to Parse, which splits it into lines for ParseLine
 * and hands each finished step to Add, where its values are brought into range. Playback needs
 * DwrPadScriptInstall first; each DwrPadScriptNext then gives one frame and moves the shared
 * position in g_installed. The installed script is only pointed to, so it must stay alive until
 * another script or null is installed.
 */
#include "dwr/input/dwr_pad_script.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dwr/entry/dwr_frame.h"
#include "dwr/sound/dwr_sound_device.h"

namespace {

// In pad-bit order.
const char* const kButtonNames[DWR_PAD_START + 1] = {
    "up", "right", "down", "left", "triangle", "circle", "cross", "square",
    "l1", "r1", "l2", "r2", "select", "start",
};

// One less than int8_t reaches below zero, so that both directions are equally long and adding 127
// gives 0 to 254.
constexpr int kStickLimit = 127;

struct Installed {
  const DwrPadScript* script = nullptr;
  uint64_t reads = 0;
  size_t step = 0;       // the step of the next read
  uint32_t intoStep = 0; // frames of it already read
  uint64_t originFrameEnd = 0;
};
Installed g_installed;

// The carriage return counts as a blank, so files with Windows line ends parse the same.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Whitespace-separated words of a line.
std::vector<std::string_view> Words(std::string_view line) {
  // The words are views into the line and are valid only as long as the text behind it.
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsSpace(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !IsSpace(line[i])) ++i;
    // Blanks at the end of a line leave an empty range here, which must not become a word.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Decimal digits only, at most `limit`.
bool ParseCount(std::string_view text, uint64_t limit, uint64_t& value) {
  if (text.empty()) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Checked after every digit, so value cannot overflow for the 32-bit limits used here. On
    // failure it holds a partial number.
    if (value > limit) return false;
  }
  return true;
}

// An optional sign, then digits; values beyond the stick's reach give `range`.
bool ParseAxis(std::string_view text, int& value, bool& range) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  uint64_t magnitude = 0;
  if (!ParseCount(text, UINT32_MAX, magnitude)) {
    // Digits too many for 32 bits are still a number, just out of range.
    bool digits = !text.empty();
    // Tells the two faults apart for the message: "99999999999" is out of range, whereas "12a" or
    // a lone sign is a malformed stick.
    for (const char c : text) digits = digits && c >= '0' && c <= '9';
    range = digits;
    return false;
  }
  if (magnitude > kStickLimit) {
    range = true;
    return false;
  }
  value = negative ? -static_cast<int>(magnitude) : static_cast<int>(magnitude);
  return true;
}

// Names are joined by '+' and matched exactly: "up+cross" gives bits 0 and 6, 0x0041. A repeated
// name changes nothing, and a trailing '+' leaves an empty name, which is refused as unknown.
bool ParseButtons(std::string_view text, uint16_t& buttons, std::string& fault) {
  buttons = 0;
  if (text == "-") return true;
  size_t start = 0;
  for (;;) {
    const size_t plus = text.find('+', start);
    const std::string_view name = text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    int bit = -1;
    for (int b = 0; b <= DWR_PAD_START; ++b)
      if (name == kButtonNames[b]) bit = b;
    if (bit < 0) {
      fault = "unknown button " + Quoted(name);
      return false;
    }
    buttons = static_cast<uint16_t>(buttons | (1u << bit));
    if (plus == std::string_view::npos) return true;
    start = plus + 1;
  }
}

// `main=x,y` or `sub=x,y` into the step.
bool ParseStick(std::string_view word, DwrPadStep& step, bool seen[2], std::string& fault) {
  const size_t eq = word.find('=');
  const std::string_view which = word.substr(0, eq);
  const int index = which == "main" ? 0 : which == "sub" ? 1 : -1;
  // The '=' is tested as well as the name, because a bare "main" would otherwise pass as a stick
  // word.
  if (eq == std::string_view::npos || index < 0) {
    fault = "unexpected " + Quoted(word) + " after the buttons";
    return false;
  }
  if (seen[index]) {
    fault = "the " + std::string(which) + " stick given twice";
    return false;
  }
  seen[index] = true;
  const std::string_view value = word.substr(eq + 1);
  const size_t comma = value.find(',');
  int x = 0, y = 0;
  bool range = false;
  // Both numbers must parse before the step is touched. In "1,2,3" the second part is "2,3", which
  // is refused as malformed.
  if (comma == std::string_view::npos || !ParseAxis(value.substr(0, comma), x, range) ||
      !ParseAxis(value.substr(comma + 1), y, range)) {
    fault = range ? "stick " + Quoted(word) + " out of range (-127 to 127)"
                  : "bad stick " + Quoted(word) + " (x,y wanted)";
    return false;
  }
  (index == 0 ? step.mainX : step.subX) = static_cast<int8_t>(x);
  (index == 0 ? step.mainY : step.subY) = static_cast<int8_t>(y);
  return true;
}

// One line without its comment; false with the fault. `empty` when it holds no step.
bool ParseLine(std::string_view line, DwrPadStep& step, bool& empty, std::string& fault) {
  const std::vector<std::string_view> words = Words(line);
  empty = words.empty();
  if (empty) return true;
  step = DwrPadStep{};
  uint64_t frames = 0;
  if (!ParseCount(words[0], UINT32_MAX, frames)) {
    fault = "bad count " + Quoted(words[0]) + " (a whole number of frames wanted)";
    return false;
  }
  if (frames == 0) {
    fault = "0 frames";
    return false;
  }
  step.frames = static_cast<uint32_t>(frames);
  if (words.size() < 2) {
    fault = "no buttons (`-` for none)";
    return false;
  }
  if (!ParseButtons(words[1], step.buttons, fault)) return false;
  bool seen[2] = {false, false};
  for (size_t i = 2; i < words.size(); ++i)
    if (!ParseStick(words[i], step, seen, fault)) return false;
  return true;
}

// Steps added from code can hold -128, which plus 127 would be -1 and wrap to 255, the opposite
// end, in the record byte.
int8_t StickValue(int8_t v) { return v < -kStickLimit ? static_cast<int8_t>(-kStickLimit) : v; }

}  // namespace

// Wants exactly one bit; zero or a combination gives null.
const char* DwrPadScript::ButtonName(uint16_t bit) {
  for (int b = 0; b <= DWR_PAD_START; ++b)
    if (bit == (1u << b)) return kButtonNames[b];
  return nullptr;
}

void DwrPadScript::Clear() {
  steps_.clear();
  frames_ = 0;
}

void DwrPadScript::Add(const DwrPadStep& step) {
  // A step without frames is dropped silently here, while ParseLine reports it as a fault.
  if (step.frames == 0) return;
  DwrPadStep s = step;
  s.buttons = static_cast<uint16_t>(s.buttons & DWR_PAD_BUTTONS_ALL);
  s.mainX = StickValue(s.mainX);
  s.mainY = StickValue(s.mainY);
  s.subX = StickValue(s.subX);
  s.subY = StickValue(s.subY);
  steps_.push_back(s);
  frames_ += s.frames;
}

void DwrPadScript::Add(uint32_t frames, uint16_t buttons) {
  DwrPadStep step;
  step.frames = frames;
  step.buttons = buttons;
  Add(step);
}

// Appends to the steps already present. On a fault the steps of earlier lines stay, so a caller
// who wants all or nothing must clear, as LoadFile does.
bool DwrPadScript::Parse(std::string_view text, std::string* error) {
  uint64_t number = 0;
  for (size_t start = 0; start <= text.size();) {
    // Blank and comment lines are counted too, so the number in a message matches an editor's.
    ++number;
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Without a final newline, end is the text size and start passes it, which ends the loop.
    // After a final newline one more empty line is parsed and ignored.
    start = end + 1;
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    DwrPadStep step;
    bool empty = false;
    std::string fault;
    if (!ParseLine(line, step, empty, fault)) {
      if (error) *error = "line " + std::to_string(number) + ": " + fault;
      return false;
    }
    if (!empty) Add(step);
  }
  return true;
}

bool DwrPadScript::LoadFile(const std::string& path, std::string* error) {
  // Cleared before reading and again after a parse fault, so a failed load leaves no steps. An
  // empty file succeeds with none.
  Clear();
  std::string text;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  bool read = f != nullptr;
  if (f) {
    char buffer[1 << 14];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
    read = !std::ferror(f);
    std::fclose(f);
  }
  if (!read) {
    if (error) *error = path + ": cannot be read (" + std::strerror(errno) + ")";
    return false;
  }
  std::string fault;
  if (Parse(text, &fault)) return true;
  Clear();
  if (error) *error = path + ": " + fault;
  return false;
}

// Writes the form that ParseLine reads, one step a line, for example "30 up+cross main=0,-127". A
// stick at 0,0 is left out.
std::string DwrPadScript::Text() const {
  std::string text;
  for (const DwrPadStep& s : steps_) {
    text += std::to_string(s.frames) + ' ';
    if (s.buttons == 0) text += '-';
    bool first = true;
    for (int b = 0; b <= DWR_PAD_START; ++b) {
      if (!(s.buttons & (1u << b))) continue;
      if (!first) text += '+';
      text += kButtonNames[b];
      first = false;
    }
    if (s.mainX || s.mainY) text += " main=" + std::to_string(s.mainX) + ',' + std::to_string(s.mainY);
    if (s.subX || s.subY) text += " sub=" + std::to_string(s.subX) + ',' + std::to_string(s.subY);
    text += '\n';
  }
  return text;
}

void DwrPadScriptInstall(const DwrPadScript* script) {
  // Everything restarts, even when the same script is installed again; null ends scripted reading.
  g_installed = Installed{};
  g_installed.script = script;
  g_installed.originFrameEnd = DwrFrameEnds();
  // Audio pacing follows the script: on while one is installed, off after null. Without a sound
  // host this is skipped.
  if (host::AudioDevice* audio = DwrSoundHost()) audio->SetPaced(script != nullptr);
}

bool DwrPadScripted() { return g_installed.script != nullptr; }

uint64_t DwrPadScriptFrame() { return g_installed.reads; }

uint64_t DwrPadScriptOriginFrameEnd() { return g_installed.originFrameEnd; }

DwrPadStep DwrPadScriptNext() {
  Installed& in = g_installed;
  if (!in.script) return DwrPadStep{};
  // Counted before the end is tested, so DwrPadScriptFrame keeps rising after the last step.
  ++in.reads;
  const std::vector<DwrPadStep>& steps = in.script->Steps();
  // A used-up step is left only on the following read. With steps of 2 and 1 frames, reads 1 and 2
  // give the first, read 3 the second, and read 4 finds the end.
  while (in.step < steps.size() && in.intoStep >= steps[in.step].frames) {
    ++in.step;
    in.intoStep = 0;
  }
  // The script stays installed after its end, so DwrPadScripted remains true and the pad reads
  // keep getting a default step instead of the devices.
  if (in.step >= steps.size()) return DwrPadStep{};
  ++in.intoStep;
  return steps[in.step];
}
