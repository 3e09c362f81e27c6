// What the menus and sub-screens use of parts not built yet, as those parts will name it: the item
// showcase, the scenery pairs and the HUD's overlay.
// The screens reach all of it through their seams (prog/menu/seam); the least bodies live in the
// owners' pending.cpp.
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


// ---- The HUD's overlay and animation (world/pending.cpp) ------------------------------------------
void HudOverlaySave();
void HudOverlayRestore();
void HudShowAnimated();
