// Least body until the inventory keeps the other character's marks: nothing is marked, nothing turns.
#include "prog/menu/item/item_return.h"

int ItemReturnMarked() { return 0; }
