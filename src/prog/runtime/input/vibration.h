// Vibration: requests go into the ten slots of pad channel 0 and are stepped at the end of every
// PadRead, which drives the motor from their summed level.
#pragma once

#include <cstdint>

#include "prog/runtime/input/pad.h"

// Vibration pattern: u32 step count, then 8-byte steps {u16 flags, u16 delay, u16 duration, u8 start
// level, u8 end level}. Pattern table: u32 count, then u32 offsets from the table's start (0 none).
// Both little-endian.

// Levels 0 ... 255; all requests are ignored while the vibration option is off.
void PadVibrateConst(uint32_t frames, uint32_t level, uint16_t delay, uint16_t flags);
void PadVibrateRamp(uint32_t frames, uint32_t start, uint32_t end, uint16_t delay, uint16_t flags);
void PadVibrateSteps(const uint8_t* pattern, uint16_t flags);
void PadVibratePattern(const uint8_t* table, uint32_t index, uint16_t flags);
// Frees every slot whose ports meet the mask.
void PadVibrateStop(uint32_t portMask);
// Frees all slots and stops the motor.
void PadVibrateReset();
// The first free slot, or null (also while the option is off).
PadVibrationSlot* PadVibrateFindFree();
// The end of every PadRead.
void PadVibrateUpdate();
// The accumulator, and PadInit's reset of it.
uint32_t PadVibrateAccumulator();
void PadVibrateAccumulatorReset();
