// Vibration: requests fill ten slots held in channel 0's record; every frame the strongest level of
// the running slots drives a pulse-density accumulator whose overflow frames switch the motor on.
#include "prog/runtime/input/vibration.h"

#include <algorithm>

#include "dwr/files/dwr_stream.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"

namespace {

constexpr uint32_t kConstScale = 128;      // PadVibrateConst and PadVibrateRamp levels
constexpr uint32_t kPatternScale = 4096;   // pattern step levels
constexpr size_t kStepSize = 8;

// The part of a full unit left over from earlier frames; it stays below PAD_VIBRATION_FULL between
// updates.
uint32_t g_accumulator = 0;

bool OptionOn() { return (g_OptionWork->optionBits & OPTION_VIBRATION) != 0; }

PadVibrationSlot* Slots() { return g_PadChannels[0].slots; }

// Null when all ten slots are busy; callers then drop the request instead of replacing a running
// one.
PadVibrationSlot* FirstFree() {
  for (int i = 0; i < PAD_VIBRATION_SLOTS; ++i)
    if (Slots()[i].remaining == 0) return &Slots()[i];
  return nullptr;
}

// (end - start) x scale / duration, truncated toward zero; a duration of 0 takes no slot, so nothing
// is divided by it.
int32_t RampStep(uint32_t start, uint32_t end, uint32_t scale, uint32_t duration) {
  // Signed 64-bit arithmetic lets a falling ramp give a negative step: 255 to 0 at scale 128 over
  // 100 frames is -32640 / 100, or -326.
  const int64_t span = (static_cast<int64_t>(end) - static_cast<int64_t>(start)) * scale;
  return static_cast<int32_t>(span / static_cast<int64_t>(duration));
}

void ResetAll() {
  // Clearing remaining is enough to free a slot, since every request writes all the other fields.
  for (int i = 0; i < PAD_VIBRATION_SLOTS; ++i) Slots()[i].remaining = 0;
  g_PadChannels[0].motor = PAD_MOTOR_RESET;
  PadActuatorSet(0, PAD_MOTOR_RESET);
  g_accumulator = 0;
}

}  // namespace

uint32_t PadVibrateAccumulator() { return g_accumulator; }
void PadVibrateAccumulatorReset() { g_accumulator = 0; }

// Switching the option off blocks new requests only; slots already running play to their end.
PadVibrationSlot* PadVibrateFindFree() { return OptionOn() ? FirstFree() : nullptr; }

void PadVibrateConst(uint32_t frames, uint32_t level, uint16_t delay, uint16_t flags) {
  PadVibrationSlot* slot = PadVibrateFindFree();
  if (!slot) return;
  slot->flags = flags;
  // Zero frames leave the slot free, so such a request does nothing.
  slot->remaining = static_cast<uint16_t>(std::min<uint32_t>(frames, 255));
  slot->delay = delay;
  slot->level = level * kConstScale;
  slot->step = 0;
}

void PadVibrateRamp(uint32_t frames, uint32_t start, uint32_t end, uint16_t delay, uint16_t flags) {
  if (frames == 0) return;
  PadVibrationSlot* slot = PadVibrateFindFree();
  if (!slot) return;
  // 255 x 128 is 32640, so the cap is exactly a full unit.
  start = std::min<uint32_t>(start, 255);
  end = std::min<uint32_t>(end, 255);
  // The slot counts in 16 bits; uncapped, 65536 frames would become 0 and free the slot.
  frames = std::min<uint32_t>(frames, 0xFFFF);
  slot->remaining = static_cast<uint16_t>(frames);
  slot->delay = delay;
  slot->flags = flags;
  slot->level = start * kConstScale;
  slot->step = RampStep(start, end, kConstScale, frames);
}

void PadVibrateSteps(const uint8_t* pattern, uint16_t flags) {
  if (!pattern) return;
  const uint32_t count = DwrLoadLE32(pattern);
  for (uint32_t i = 0; i < count; ++i) {
    // A step holds flags, delay and duration as 16-bit words, then the start and end levels as
    // bytes. Each step takes its own slot, so they all count down together and only their delays
    // put them in sequence.
    const uint8_t* step = pattern + 4 + static_cast<size_t>(i) * kStepSize;
    const uint16_t duration = DwrLoadLE16(step + 4);
    if (duration == 0) continue;  // nothing to play
    PadVibrationSlot* slot = PadVibrateFindFree();
    if (!slot) return;
    const uint32_t start = step[6], end = step[7];
    slot->flags = static_cast<uint16_t>(DwrLoadLE16(step) | flags);
    slot->remaining = duration;
    slot->delay = DwrLoadLE16(step + 2);
    // At this scale level 7 is 28672, just under a full unit, and 8 already exceeds it.
    slot->level = start * kPatternScale;
    slot->step = RampStep(start, end, kPatternScale, duration);
  }
}

void PadVibratePattern(const uint8_t* table, uint32_t index, uint16_t flags) {
  if (!table || index >= DwrLoadLE32(table)) return;
  // Offsets count from the start of the table; 0 marks an index with no pattern.
  const uint32_t offset = DwrLoadLE32(table + 4 + static_cast<size_t>(index) * 4);
  if (offset != 0) PadVibrateSteps(table + offset, flags);
}

void PadVibrateStop(uint32_t portMask) {
  for (int i = 0; i < PAD_VIBRATION_SLOTS; ++i)
    if (Slots()[i].flags & portMask & 0xFu) Slots()[i].remaining = 0;
}

void PadVibrateReset() { ResetAll(); }

void PadVibrateUpdate() {
  PadChannel& c = g_PadChannels[0];
  // Kept so that the actuator is called only on a change. After ResetAll the state is
  // PAD_MOTOR_RESET, which differs from both on and off, so the next ordinary update sends its
  // state.
  const uint8_t old = c.motor;
  uint32_t strongest = 0;
  for (int i = 0; i < PAD_VIBRATION_SLOTS; ++i) {
    PadVibrationSlot& slot = c.slots[i];
    if (slot.remaining == 0) continue;
    if (slot.delay != 0) {
      --slot.delay;
      continue;
    }
    // The step is added before the level is used, so a ramp ends on its end level: 0 to 100 over 4
    // frames at scale 128 plays 3200, 6400, 9600 and 12800.
    slot.level = static_cast<uint32_t>(static_cast<int64_t>(slot.level) + slot.step);
    --slot.remaining;
    uint32_t v = slot.level;
    if (slot.flags & PAD_VIBRATE_JITTER) {
      const uint32_t first = MathRand() & 0xFF;
      const uint32_t second = MathRand() & 0xFF;
      // Gives a value from 0 to the level. The 64-bit addition keeps the divisor from wrapping to
      // 0 at the largest level.
      v = static_cast<uint32_t>((first * 256 + second) % (static_cast<uint64_t>(slot.level) + 1));
    }
    strongest = std::max(strongest, v);
  }
  // A level above a full unit keeps the motor on in every frame; carrying the excess would keep it
  // running long after the request ended.
  g_accumulator += std::min<uint32_t>(strongest, PAD_VIBRATION_FULL);
  // The sum is below two full units, so one subtraction is enough. A steady 24480, three quarters
  // of a unit, runs the motor in three of every four frames.
  if (g_accumulator >= PAD_VIBRATION_FULL) {
    g_accumulator -= PAD_VIBRATION_FULL;
    c.motor = PAD_MOTOR_ON;
  } else {
    c.motor = PAD_MOTOR_OFF;
  }
  // Tested last, so while the flag is up the slots are emptied again in each update.
  if (g_SystemWork->room.gameFlags & GAME_FLAG_NO_VIBRATION) {
    ResetAll();
  } else if (c.motor != old) {
    PadActuatorSet(0, c.motor);
  }
}
