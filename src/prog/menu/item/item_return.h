// The items the other character's visit marked for return, given back to the inventory when the
// player character changes back (a room's step after a chapter that swapped them).
#pragma once

// 1 when a case item was turned back into the inventory (the case screen should open), else 0.
int ItemReturnMarked();
