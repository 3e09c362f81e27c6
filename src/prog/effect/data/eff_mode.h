// The effect mode's bits as room scripts test them (the byte EffModeGet answers).
#pragma once

// Bit n (0 to 7) of the mode byte: bits 0 and 1 mark a lightning flash; false without effect work.
bool EffModeTest(int n);
