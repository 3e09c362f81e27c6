// The rooms of stage 7: r700's placeholder pair is the stage's only code, and no row binds it, so every
// stage-7 room has no script (st7.cpp registers the module with no rows).
#pragma once

#include "prog/scenario/stage/stage_module.h"

void R700Init();
void R700Frame();

// The stage table's link anchor (st7.cpp): the roof names it, so that the table is linked in.
void Stage7TableAnchor();
