// The game's render mode, 0 to 14, from the light environment and from sequences that switch to a
// mode for their duration and return afterwards; and the console graphics start-up and packet-buffer
// swap beside it. Each mode has a console register block (zero here) handed to the transfer service
// whenever a mode is set.
#pragma once

#include <cstdint>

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

// Render mode 0 to 14 (above 14 means 0); type 0 set, 1 set and remember, 2 return to the
// remembered mode. A refused call (the mode already set, a remembered mode waiting for its return,
// or mode 0 once any mode is set) answers the current mode and changes nothing; else 0.
enum : int { RENDER_MODE_SET = 0, RENDER_MODE_REMEMBER = 1, RENDER_MODE_RETURN = 2 };
int RenderModeSet(int mode, int type);
extern int32_t RenderModeCurrent;   // 15 until the first mode is set
extern int32_t RenderModeSaved;
extern int32_t RenderModeLastType;  // the type of the last accepted call
extern uint8_t RenderModeSpecular;  // 1 in modes 10 to 13
void RenderStartup();                 // packet buffer, frame parity 0
void RenderBuffersSelect(uint32_t parity);
