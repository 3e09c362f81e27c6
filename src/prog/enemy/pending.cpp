// The least body of what the scenario engine asks of the object enemies before they are built: the
// breakable prop's state (0). The enemy code's own upward calls go through its ports (prog/enemy/seam).
#include "prog/scenario/pending.h"

int SceBreakPropState(const ModelObject*) { return 0; }
