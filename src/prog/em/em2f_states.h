// The lake beast's states (type 0x2F, em2f.h): the move table (wait, approach, lurk, swim, veer, dive,
// roar, the two rams, the charge and the trap), the damage table (flinch, death) and the die table (the
// death), each run by the sub-state.
#pragma once

class Em2f;

// The move state of the sub-state (the move dispatcher's table; its event bits are the dispatcher's).
void Em2fRunMove(Em2f* unit);
// The damage and die routines' dispatchers (status bit 3, then the sub-state's state).
void Em2fRunDamage(Em2f* unit);
void Em2fRunDie(Em2f* unit);
