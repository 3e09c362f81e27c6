// The game's render mode, 0 to 14, from the light environment and from sequences that switch to a
// mode for their duration and return afterwards; and the console graphics start-up and packet-buffer
// swap beside it. Each mode has a console register block (zero here) handed to the transfer service
// whenever a mode is set.
#pragma once

#include <cstdint>

#include "prog/runtime/services/svc_render.h"

enum : int32_t {
  RENDER_MODES = 15,
  RENDER_MODE_NONE = 15,  // no mode set yet
};
enum : uint32_t { RENDER_MODE_BLOCK_SIZE = 128, RENDER_MODE_BLOCKS = 13 };

// The console register block of a mode (modes 3 and 5 share one, 4 and 6 another); null outside 0
// to 14.
const uint8_t* RenderModeBlock(int mode);
// The transfer service: records the block (and sends its place in the register table through the
// console's channel); the wait answers 0.
void ConsoleDmaSend(const uint8_t* block);
int ConsoleDmaWait();
// The block ConsoleDmaSend was given last, and how many it was given; for tests.
const uint8_t* ConsoleDmaLastBlock();
uint32_t ConsoleDmaSendCount();
