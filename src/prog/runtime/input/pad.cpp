/*
 * Turns raw pad records into per-channel button words and, for channel 0, into 64-bit words in
 * which each bit is one game action. PadRead runs the whole chain in a fixed order: read and
 * clamp, reset lost ports, update the channels, map buttons to actions, apply the lock masks, then
 * step the vibration. PadInit restarts the pad layer, and PadSetMask and PadLock cut bits from the
 * finished words. The results sit in globals that other code reads directly, and vibration shares
 * channel 0's record.
 */
#include "prog/runtime/input/pad.h"

#include <cmath>
#include <cstdio>

#include "console/sys_assert.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"

PadStatus g_PadStatus[4];
PadChannel g_PadChannels[4];
PadWork g_PadWork;

// Several bits follow the same button so that each game context tests a bit of its own.
const uint32_t PadWordMaskTable[64] = {
    0x00080008, 0x00040004, 0x00020002, 0x00010001,  // 0-3: up, down, right, left (buttons or stick)
    0x00000020, 0x00000040, 0x00000200, 0x00000800,  // 4-7: R1, L1, cross, square
    0,          0x00000100, 0x00000800, 0x00000040,  // 8-11: never, circle, square, L1
    0x00001000, 0x00000010, 0x00800000, 0x00400000,  // 12-15: start, select, second stick up, down
    0x00000800, 0x00000400, 0x00000200, 0x00000100,  // 16-19: square, triangle, cross, circle
    0x00000400, 0x00001000, 0x00000040, 0x00000020,  // 20-23: triangle, start, L1, R1
    0x00080008, 0x00040004, 0x00020002, 0x00010001,  // 24-27: up, down, right, left
    0x00000010, 0x00000010, 0x00000200, 0x00000800,  // 28-31: select, select, cross, square
    0x00000001, 0x00000002, 0x00000004, 0x00000008,  // 32-35: left, right, down, up buttons only
    0x00200000, 0x00100000, 0x00000100, 0x00008000,  // 36-39: second stick right, left, circle, R2
    0x00000800, 0x00000200, 0x00000200,              // 40-42: square, cross, cross
};

namespace {

// Opposite directions held together read as neither.
const uint8_t kOpposites[][2] = {{0, 1}, {2, 3}, {24, 25}, {26, 27}, {34, 35}, {32, 33}, {14, 15}, {36, 37}};

// Ports waiting for a reset, port 0 in the top bit. The bits stay until PadPortReset answers
// nonzero, so a reset that did not go through is tried again next frame.
uint32_t g_pendingReset = 0;
// The last nonzero mask pair given to PadSetMask. Both halves start at 0, which lets no bit
// through.
uint32_t g_maskLow = 0;
uint32_t g_maskHigh = 0;

// REP on the press and then after the first delay at the first period, REP2 at the second.
template <typename Word, size_t N>
void StepRepeat(Word held, Word fresh, int8_t (&c1)[N], int8_t (&c2)[N], Word& rep, Word& rep2, int step) {
  rep = rep2 = 0;
  for (size_t b = 0; b < N; ++b) {
    const Word bit = Word{1} << b;
    if (!(held & bit)) {
      // Rewinding while the bit is up gives the next press its full first delay.
      c1[b] = PAD_REP_DELAY;
      c2[b] = PAD_REP2_DELAY;
      continue;
    }
    if (fresh & bit) {
      rep |= bit;
      rep2 |= bit;
    } else {
      // With a step of 1, REP fires on frames 0, 24, 30 and 36 of a hold, and REP2 on 0, 18, 21
      // and 24.
      if (c1[b] <= 0) {
        rep |= bit;
        c1[b] = PAD_REP_PERIOD;
      }
      if (c2[b] <= 0) {
        rep2 |= bit;
        c2[b] = PAD_REP2_PERIOD;
      }
    }
    // Also runs on the frames that fire, so the gaps come out as exactly the delay and the period.
    c1[b] = static_cast<int8_t>(c1[b] - step);
    c2[b] = static_cast<int8_t>(c2[b] - step);
  }
}

uint32_t StickDirections(int x, int y) {
  // Compares squares to avoid a root. A deflection of (18, 24) has length 30 and still counts as
  // rest.
  if (x * x + y * y <= PAD_STICK_RADIUS * PAD_STICK_RADIUS) return 0;
  // The angle is 0 straight up, negative to the right and positive to the left.
  const float a = -std::atan2(static_cast<float>(x), static_cast<float>(y));
  constexpr float k10 = 0.17453294f, k70 = 1.2217305f, k110 = 1.9198623f, k150 = 2.6179938f;
  uint32_t bits = 0;
  // The sectors overlap to give diagonals: up reaches to 70 degrees, sideways runs from 10 to 150,
  // and down starts at 110. Stick (50, 50) is at -45 degrees and sets both up and right.
  if (a < 0) {
    if (a > -k70) bits |= PAD_STICK_UP;
    if (a < -k110) bits |= PAD_STICK_DOWN;
    if (a > -k150 && a < -k10) bits |= PAD_STICK_RIGHT;
  } else {
    if (a < k70) bits |= PAD_STICK_UP;
    if (a > k110) bits |= PAD_STICK_DOWN;
    if (a > k10 && a < k150) bits |= PAD_STICK_LEFT;
  }
  return bits;
}

void ClearStatusFlags() {
  StatFlagClear(17);
  StatFlagClear(1);
  StatFlagClear(2);
}

uint64_t Mask64(uint32_t low, uint32_t high) { return static_cast<uint64_t>(high) << 32 | low; }

// previousON is left unmasked on purpose of the edge test: a button held through a lock does not
// read as newly pressed when the lock ends.
void MaskWords(uint64_t mask) {
  g_PadWork.ON &= mask;
  g_PadWork.TRG &= mask;
  g_PadWork.REL &= mask;
  g_PadWork.REP &= mask;
  g_PadWork.REP2 &= mask;
}

void ReadChannel(int n, int step) {
  PadChannel& c = g_PadChannels[n];
  const PadStatus& s = g_PadStatus[n];
  c.status = s.status;
  if (s.status != 0) {
    // The motor of a port that goes away is stopped rather than left running.
    if (n == 0 && c.motor == PAD_MOTOR_ON) PadActuatorSet(0, PAD_MOTOR_OFF);
    // Clearing the record also frees channel 0's vibration slots and forgets the held buttons, so
    // a button still down when the port returns reads as newly pressed.
    c = PadChannel{};
    c.status = s.status;
    return;
  }
  // Must come before button is overwritten, because TRG and REL are the differences between the
  // two.
  c.previousButton = c.button;
  uint32_t button = s.buttons;
  c.STICK_X = s.STICK_X;
  c.STICK_Y = s.STICK_Y;
  c.SUB_STICK_X = s.SUB_STICK_X;
  c.SUB_STICK_Y = s.SUB_STICK_Y;
  c.TRIGGER_LEFT = s.TRIGGER_LEFT;
  c.TRIGGER_RIGHT = s.TRIGGER_RIGHT;
  c.analogA = s.analogA;
  c.analogB = s.analogB;
  // Any trigger pressure at all counts as the button.
  if (c.TRIGGER_LEFT != 0) button |= PAD_L1;
  if (c.TRIGGER_RIGHT != 0) button |= PAD_R1;
  button |= StickDirections(c.STICK_X, c.STICK_Y);
  if (c.SUB_STICK_X < -PAD_SUB_DEAD_BAND)
    button |= PAD_SUB_LEFT;
  else if (c.SUB_STICK_X > PAD_SUB_DEAD_BAND)
    button |= PAD_SUB_RIGHT;
  else
    c.SUB_STICK_X = 0;
  if (c.SUB_STICK_Y < -PAD_SUB_DEAD_BAND)
    button |= PAD_SUB_DOWN;
  else if (c.SUB_STICK_Y > PAD_SUB_DEAD_BAND)
    button |= PAD_SUB_UP;
  else
    c.SUB_STICK_Y = 0;
  c.button = button;
  c.TRG = button & ~c.previousButton;
  c.REL = c.previousButton & ~button;
  StepRepeat<uint32_t>(button, c.TRG, c.repCounter, c.rep2Counter, c.REP, c.REP2, step);
}

}  // namespace

void PadRememberedMasks(uint32_t& low, uint32_t& high) {
  low = g_maskLow;
  high = g_maskHigh;
}

void PadInit() {
  PadStatusInit();
  // The top four bits name the four ports, as in g_pendingReset.
  PadPortReset(0xF0000000u);
  PadAnalogModeSet(3);
  PadVibrateAccumulatorReset();
  g_PadWork.previousON = 0;
}

void PadRead() {
  PadStatusRead(g_PadStatus);
  PadStatusClamp(g_PadStatus);
  // Port n takes bit 31 - n, so port 1 adds 0x40000000.
  for (int n = 0; n < 4; ++n)
    if (g_PadStatus[n].status == -1) g_pendingReset |= 0x80000000u >> n;
  if (g_pendingReset != 0 && PadPortReset(g_pendingReset) != 0) g_pendingReset = 0;

  const int step = FrameStepGet();
  for (int n = 0; n < 4; ++n) ReadChannel(n, step);

  PadWork& w = g_PadWork;
  uint64_t on = 0;
  const uint32_t button = g_PadChannels[0].button;
  // One matching bit is enough, so entry 0 answers to the up button or the stick. Entries after 42
  // are zero and never set a bit.
  for (int k = 0; k < 64; ++k)
    if (button & PadWordMaskTable[k]) on |= uint64_t{1} << k;
  // Done before the edges are taken: pressing right while left is held drops both and reports left
  // in REL, and letting go of right makes left read as newly pressed.
  for (const auto& pair : kOpposites) {
    const uint64_t both = uint64_t{1} << pair[0] | uint64_t{1} << pair[1];
    if ((on & both) == both) on &= ~both;
  }
  w.ON = on;
  w.TRG = on & ~w.previousON;
  w.REL = w.previousON & ~on;
  w.previousON = on;
  StepRepeat<uint64_t>(on, w.TRG, w.repCounter, w.rep2Counter, w.REP, w.REP2, step);

  SystemWork& sw = *g_SystemWork;
  const PadChannel& c0 = g_PadChannels[0];
  if (!(sw.room.gameFlags & GAME_FLAG_INPUT_LOCKED)) {
    w.STICK_X = c0.STICK_X;
    w.STICK_Y = c0.STICK_Y;
    w.SUB_STICK_X = c0.SUB_STICK_X;
    w.SUB_STICK_Y = c0.SUB_STICK_Y;
    w.TRIGGER_LEFT = c0.TRIGGER_LEFT;
    w.TRIGGER_RIGHT = c0.TRIGGER_RIGHT;
  } else {
    w.SUB_STICK_X = 0;
    w.SUB_STICK_Y = 0;
    // The words were just rebuilt from the raw buttons, so the masks have to be applied again in
    // every locked frame.
    MaskWords(Mask64(g_maskLow, g_maskHigh));
    w.TRIGGER_LEFT = 0;
    w.TRIGGER_RIGHT = 0;
    ClearStatusFlags();
  }
  w.reserved[0] = w.reserved[1] = 0;
  if (sw.room.gameFlags & GAME_FLAG_FREEZE_PLAYER) ClearStatusFlags();
  // Runs after ReadChannel, which may have emptied the slots of a lost port.
  PadVibrateUpdate();
}

void PadSetMask(uint32_t low, uint32_t high) {
  if (low != 0 || high != 0) {
    g_maskLow = low;
    g_maskHigh = high;
  } else {
    low = g_maskLow;
    high = g_maskHigh;
  }
  // Acts at once on the current frame's words. Without the input-locked flag it lasts only until
  // the next PadRead rebuilds them.
  MaskWords(Mask64(low, high));
  g_PadWork.TRIGGER_LEFT = 0;
  g_PadWork.TRIGGER_RIGHT = 0;
  ClearStatusFlags();
}

void PadLock(uint32_t low, uint32_t high) {
  g_SystemWork->room.gameFlags |= GAME_FLAG_INPUT_LOCKED;
  PadSetMask(low, high);
}

namespace {

// A byte as eight hex digits, one 0 or 1 per bit.
uint32_t BitDigits(uint32_t byte) {
  uint32_t v = 0;
  // Each bit takes one hex digit: 0xA5 becomes 0x10100101, which %08x prints as binary.
  for (int i = 7; i >= 0; --i) v = v << 4 | ((byte >> i) & 1u);
  return v;
}

// The debug text service draws nothing on this platform.
void DebugText(int x, int y, const char* text) { SysLogPrint("%d %d %s\n", x, y, text); }

}  // namespace

void PadDebugPrint() {
  const PadChannel& c = g_PadChannels[0];
  const struct {
    const char* label;
    uint32_t word;
  } rows[] = {{"ON  ", c.button}, {"TRG ", c.TRG}, {"REL ", c.REL}, {"REP ", c.REP}, {"REP2", c.REP2}};
  char line[96];
  int y = 90;
  for (const auto& row : rows) {
    const uint32_t w = row.word;
    std::snprintf(line, sizeof line, "%s %08x %08x %08x %08x", row.label, BitDigits(w >> 24),
                  BitDigits((w >> 16) & 0xFF), BitDigits((w >> 8) & 0xFF), BitDigits(w & 0xFF));
    DebugText(32, y, line);
    y += 15;
  }
  const struct {
    const char* format;
    int value;
  } values[] = {{"STICK_X       %d", c.STICK_X},           {"STICK_Y       %d", c.STICK_Y},
                {"SUB_STICK_X   %d", c.SUB_STICK_X},       {"SUB_STICK_Y   %d", c.SUB_STICK_Y},
                {"TRIGGER_LEFT  %d", c.TRIGGER_LEFT},      {"TRIGGER_RIGHT %d", c.TRIGGER_RIGHT}};
  y = 180;
  for (const auto& v : values) {
    std::snprintf(line, sizeof line, v.format, v.value);
    DebugText(32, y, line);
    y += 15;
  }
}

void PadFrameCountersReset() {}
