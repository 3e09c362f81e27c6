// What the menus and sub-screens use of the scenario engine's parts under the names those parts give
// it: the item showcase and the scenery pairs. The screens reach all of it through their seams
// (prog/menu/seam). The HUD's overlay and animated showing are the HUD's (prog/world/hud/hud.h).
#pragma once

#include <cstdint>

#include "prog/scenario/showcase/showcase.h"

class ModelObject;
struct SsContext;
struct ModuleRecord;

// ---- The item showcase (scenario/showcase/showcase.cpp) ------------------------------------------
void ShowcaseDraw();

// ---- Scenery pairs (scenario/stage/stage.cpp) ----------------------------------------------------
// True when the visit value is 1 and neither scenery placement of collectible i has its state bit 0.
bool SceneryPairUnset(int visitValue, int collectible);

