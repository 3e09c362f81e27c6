// The sound system's start-up, soft reset and shutdown.
#pragma once

#include <cstdint>

// At boot: the sound work, the banks and the room sound table.
void SndInit();
// The memory-card screen data that SndInit read after the room sound table (size written); null when
// they could not be read.
const uint8_t* SndCardScreenData(uint32_t* size);
void SndResetWork();     // every soft reset
void SndGameShutdown();  // the soft-reset teardown
void SndShutdown();      // when the game is left
