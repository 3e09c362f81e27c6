// The seven-position dial that rooms 0x108, 0x118 and 0x502 set up on three set objects: the dial's
// first part turns 51.43 degrees a stop, each stop toggling the lamp of its row (a global flag shown by
// an effect of bank 1 in a group of its own), the puzzle is solved when the lamps match the table, and
// two gates slide 220 apart (or together) once it is.
#pragma once

#include <cstdint>

enum : int { ROOM_DIAL_POSITIONS = 7 };

struct RoomDial {
  int dial = 0, gateA = 0, gateB = 0, message = 0;
  uint8_t position = 0;
  uint8_t lastAnswer = 1;  // the question's cursor: the last turn answered in this try
  uint32_t groups[ROOM_DIAL_POSITIONS] = {};
};

// The dial on set objects dial, gateA and gateB (each given its update bit) with its message base and
// seven fresh effect groups.
void RoomDialSetUp(RoomDial* d, int dial, int gateA, int gateB, int message);
// Whether every lamp's global flag is as the table wants (on at stops 0, 2 and 3).
bool RoomDialSolved();
// In an event task: the lamps' flags cleared, the position 0, camera `camera` and a frame, then the
// base message and the turning question asked again and again (cursor on the first answer, then on
// the last turn of this try): answer 1 turns 3 stops, 2 turns 4, 3 or a
// cancel leaves (false); true as soon as a turn solves it. Each stop sounds room sound 3; a turn's end
// wraps the position modulo 7, toggles that stop's lamp (traced "Dial at n") and waits 15 frames.
bool RoomDialAsk(RoomDial* d, int camera);
// The dial's part back at 0, the position 0 and every lamp's effects ended.
void RoomDialRest(RoomDial* d);
// In an event task: 15 frames, room sound 4, the gates moved 10 a frame up to 220 apart (sign 1) or
// together (-1), 15 frames.
void RoomDialGates(const RoomDial& d, float sign);
// Gate A's place moved by `by` along x and gate B's by -by at once (a return visit's open gates).
void RoomDialGatesAt(const RoomDial& d, float by);
