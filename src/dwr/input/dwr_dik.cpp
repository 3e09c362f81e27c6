/*
 * Translates the host's key states, indexed by USB usage, into 256-byte snapshots indexed by DIK_*
 * code. One list of pairs is expanded at compile time into a 512-entry table, and both the single
 * lookup and the snapshot read that table, so they agree. Code 0 stands for "no key" throughout.
 */
#include "dwr/input/dwr_dik.h"

#include <array>
#include <cstring>

#include "host/host.h"

namespace {

// Host scancodes are USB keyboard usages: a key's position, not its label. The few scan codes that a
// keyboard layout gives to a position of its own (DIK_AT, DIK_COLON) are not produced.
struct Pair {
  uint16_t scancode;
  uint8_t dik;
};

// Two positions may share a code: 49 and 50 both give DIK_BACKSLASH, 127 and 262 both DIK_MUTE.
// The mapping therefore cannot be inverted without choosing one of them.
constexpr Pair kPairs[] = {
    {4, DIK_A},   {5, DIK_B},   {6, DIK_C},   {7, DIK_D},   {8, DIK_E},   {9, DIK_F},
    {10, DIK_G},  {11, DIK_H},  {12, DIK_I},  {13, DIK_J},  {14, DIK_K},  {15, DIK_L},
    {16, DIK_M},  {17, DIK_N},  {18, DIK_O},  {19, DIK_P},  {20, DIK_Q},  {21, DIK_R},
    {22, DIK_S},  {23, DIK_T},  {24, DIK_U},  {25, DIK_V},  {26, DIK_W},  {27, DIK_X},
    {28, DIK_Y},  {29, DIK_Z},
    {30, DIK_1},  {31, DIK_2},  {32, DIK_3},  {33, DIK_4},  {34, DIK_5},  {35, DIK_6},
    {36, DIK_7},  {37, DIK_8},  {38, DIK_9},  {39, DIK_0},
    {40, DIK_RETURN}, {41, DIK_ESCAPE}, {42, DIK_BACK}, {43, DIK_TAB}, {44, DIK_SPACE},
    {45, DIK_MINUS}, {46, DIK_EQUALS}, {47, DIK_LBRACKET}, {48, DIK_RBRACKET}, {49, DIK_BACKSLASH},
    {50, DIK_BACKSLASH},  // the key left of Return on ISO keyboards
    {51, DIK_SEMICOLON}, {52, DIK_APOSTROPHE}, {53, DIK_GRAVE}, {54, DIK_COMMA}, {55, DIK_PERIOD},
    {56, DIK_SLASH}, {57, DIK_CAPITAL},
    {58, DIK_F1}, {59, DIK_F2}, {60, DIK_F3}, {61, DIK_F4}, {62, DIK_F5}, {63, DIK_F6},
    {64, DIK_F7}, {65, DIK_F8}, {66, DIK_F9}, {67, DIK_F10}, {68, DIK_F11}, {69, DIK_F12},
    {70, DIK_SYSRQ}, {71, DIK_SCROLL}, {72, DIK_PAUSE}, {73, DIK_INSERT}, {74, DIK_HOME},
    {75, DIK_PRIOR}, {76, DIK_DELETE}, {77, DIK_END}, {78, DIK_NEXT}, {79, DIK_RIGHT},
    {80, DIK_LEFT}, {81, DIK_DOWN}, {82, DIK_UP}, {83, DIK_NUMLOCK}, {84, DIK_DIVIDE},
    {85, DIK_MULTIPLY}, {86, DIK_SUBTRACT}, {87, DIK_ADD}, {88, DIK_NUMPADENTER},
    {89, DIK_NUMPAD1}, {90, DIK_NUMPAD2}, {91, DIK_NUMPAD3}, {92, DIK_NUMPAD4}, {93, DIK_NUMPAD5},
    {94, DIK_NUMPAD6}, {95, DIK_NUMPAD7}, {96, DIK_NUMPAD8}, {97, DIK_NUMPAD9}, {98, DIK_NUMPAD0},
    {99, DIK_DECIMAL}, {100, DIK_OEM_102}, {101, DIK_APPS}, {102, DIK_POWER}, {103, DIK_NUMPADEQUALS},
    {104, DIK_F13}, {105, DIK_F14}, {106, DIK_F15},
    {127, DIK_MUTE}, {128, DIK_VOLUMEUP}, {129, DIK_VOLUMEDOWN}, {133, DIK_NUMPADCOMMA},
    {135, DIK_ABNT_C1}, {136, DIK_KANA}, {137, DIK_YEN}, {138, DIK_CONVERT}, {139, DIK_NOCONVERT},
    {224, DIK_LCONTROL}, {225, DIK_LSHIFT}, {226, DIK_LMENU}, {227, DIK_LWIN},
    {228, DIK_RCONTROL}, {229, DIK_RSHIFT}, {230, DIK_RMENU}, {231, DIK_RWIN},
    {258, DIK_NEXTTRACK}, {259, DIK_PREVTRACK}, {260, DIK_MEDIASTOP}, {261, DIK_PLAYPAUSE},
    {262, DIK_MUTE},
};

constexpr int kHostKeys = 512;

// The table starts zeroed, so an unlisted scancode yields 0. A pair at 512 or above would index
// outside it and fail the constant evaluation, hence the build.
constexpr std::array<uint8_t, kHostKeys> BuildTable() {
  std::array<uint8_t, kHostKeys> table{};
  for (const Pair& p : kPairs) table[p.scancode] = p.dik;
  return table;
}

constexpr std::array<uint8_t, kHostKeys> kTable = BuildTable();

}  // namespace

int DwrDikFromScancode(int scancode) {
  return scancode >= 0 && scancode < kHostKeys ? kTable[static_cast<size_t>(scancode)] : 0;
}

// A hostCount above 512 is cut to the table's size; zero or less leaves the snapshot blank.
void DwrDikSnapshot(const uint8_t* hostKeys, int hostCount, uint8_t* snapshot) {
  std::memset(snapshot, 0, 256);
  const int count = hostCount < kHostKeys ? hostCount : kHostKeys;
  for (int i = 0; i < count; ++i)
    if (const uint8_t code = kTable[static_cast<size_t>(i)]; code && hostKeys[i]) {
      // The bits are OR-ed because of the shared codes: with 49 just pressed and 50 merely held,
      // the byte ends as 0x81 in either order, where an assignment would let the later key erase
      // the mark.
      snapshot[code] |= DIK_STATE_HELD;
      if (hostKeys[i] & host::kKeyPressed) snapshot[code] |= DIK_STATE_PRESSED;
    }
}
