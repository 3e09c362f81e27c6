// The move start of a common enemy: resets the AI work, draws its random timers, lights its start
// effect, makes the props some variants work with and picks the first move sub-state from its start
// kind. The set-up runs it once the body is built, and ResetToHome again.
#pragma once

#include <cstdint>

class EmCommon;

void EmCommonMoveStart(EmCommon* unit);

// The first move sub-state of a start kind (the table of the move start): sub-state, step, argument,
// whether the awake bit stays set, and whether the stand motion starts.
struct EmStartChoice {
  uint8_t subState;
  uint8_t step;
  uint8_t argument;
  bool awake;
};
EmStartChoice EmStartKindChoice(uint8_t startKind, uint8_t behaviourKind, uint8_t variant);
